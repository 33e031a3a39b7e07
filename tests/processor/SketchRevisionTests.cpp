/*
 * Checks the identity a processor stamps on its sketch when it saves. Both tests open a revision
 * with beginRevision and close it with commitRevision; the first also reads the document XML
 * between the two calls, where the stamp of the open revision shows. The helpers at the top judge
 * the form of ids and times, so the tests compare shapes and relations instead of fixed values.
 */
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
bool isDashedUuid (const juce::String& s)
{
    if (s.length () != 36)
        return false;
    for (int i = 0; i < 36; ++i)
    {
        const auto c = s[i];
        // The dashes split the 36 characters into groups of 8, 4, 4, 4 and 12. Elsewhere a
        // lower-case hex digit must stand, so an upper-case id fails.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : ! juce::String ("0123456789abcdef").containsChar (c))
            return false;
    }
    return true;
}

// "2026-12-19T11:02:07.123+01:00" or "...07.123Z"
bool isIsoLocalTime (const juce::String& s)
{
    const auto body = s.substring (0, 23);
    const auto zone = s.substring (23);
    const juce::String shape = "dddd-dd-ddTdd:dd:dd.ddd";
    for (int i = 0; i < 23; ++i)
        if (shape[i] == 'd' ? ! juce::CharacterFunctions::isDigit (body[i]) : body[i] != shape[i])
            return false;
    // "+01:00" has its sign at index 0 and its colon at index 3; a UTC time ends in a bare "Z".
    return zone == "Z" || (zone.length () == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':');
}
} // namespace

TEST (SketchRevision, TheDocumentOfASaveCarriesANewDashedIdAndTheLocalTime)
{
    QuirkstaveAudioProcessor p (QuirkstaveAudioProcessor::Edition::instrument);
    p.beginRevision ("saveas");
    const auto during = test::xmlOf (p);
    const auto id = during->getStringAttribute ("revisionId");
    EXPECT_TRUE (isDashedUuid (id)) << id;
    EXPECT_TRUE (isIsoLocalTime (during->getStringAttribute ("createdAt"))) << during->getStringAttribute ("createdAt");
    EXPECT_EQ (during->getStringAttribute ("revisionKind"), "saveas");
    EXPECT_TRUE (isDashedUuid (during->getStringAttribute ("sketchId")));
    p.commitRevision (true);

    // The first revision was committed with true, so its id is the parent of this one.
    p.beginRevision ("autosave");
    const auto next = test::xmlOf (p);
    EXPECT_NE (next->getStringAttribute ("revisionId"), id);
    EXPECT_EQ (next->getStringAttribute ("parentRevisionId"), id);
    EXPECT_EQ (next->getStringAttribute ("revisionKind"), "autosave");
    p.commitRevision (true);
}

TEST (SketchRevision, TheProcessorKeepsItsSketchIdAcrossSaves)
{
    QuirkstaveAudioProcessor p (QuirkstaveAudioProcessor::Edition::instrument);
    p.beginRevision ("save");
    const auto id = p.getSketchId ();
    EXPECT_TRUE (isDashedUuid (id)) << id;
    p.getParts ().getMainSequence ().addNoteAt (60, 0.0, 1.0);
    p.commitRevision (true);
    p.beginRevision ("save");
    // A commit with false stands between two with true: neither outcome may change the sketch id.
    p.commitRevision (false);
    p.beginRevision ("save");
    p.commitRevision (true);
    EXPECT_EQ (p.getSketchId (), id);
}
