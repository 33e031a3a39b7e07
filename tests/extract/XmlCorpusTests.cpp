#include "fuzz/XmlPrecheckProperty.h"

#include <gtest/gtest.h>

// Every text the pre-check fuzzer kept (fuzz/corpus): the nesting walks and the fast reader keep
// their promises about JUCE's reader on each, and the reader finishes on every text they pass.
TEST (XmlPrecheckCorpus, EveryKeptTextKeepsThePromises)
{
    const juce::File corpus (QUIRKSTAVE_SOURCE_DIR "/fuzz/corpus/xml_precheck_fuzz");
    const auto files = corpus.findChildFiles (juce::File::findFiles, false);
    ASSERT_GT (files.size (), 5);

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto* broken =
            quirkstave::fuzz::brokenXmlPrecheckPromise (static_cast<const char*> (bytes.getData ()), bytes.getSize ());
        EXPECT_EQ (broken, nullptr) << file.getFileName () << ": " << broken;
    }
}
