#pragma once

#include "hosting/SynthHost.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace quirkstave::test
{

inline void pump (int milliseconds)
{
    pumpMessagesFor (milliseconds);
}

/** A hosted plug-in's saved state as bytes, with our own instrument's unsaved mark set back to "0"
    (a restore replaces its notes, so its next document says "1"; the bytes are otherwise the same). */
inline juce::MemoryBlock pluginStateWithoutDirtyMark (const juce::XmlElement& hostState)
{
    juce::MemoryBlock bytes;
    if (const auto* state = hostState.getChildByName ("PluginState"))
        bytes.fromBase64Encoding (state->getAllSubText ());
    const juce::String marked (" dirty=\"1\""), clean (" dirty=\"0\"");
    auto* data = static_cast<char*> (bytes.getData ());
    const std::string_view text (data, bytes.getSize ());
    if (const auto at = text.find (marked.toRawUTF8 ()); at != std::string_view::npos)
        std::copy_n (clean.toRawUTF8 (), clean.length (), data + at);
    return bytes;
}

struct LoadCompletion
{
    bool called = false;
    int result = -1;
    juce::String message;
};

/** Starts a load and runs the message loop until its completion arrives (at most 30 s); the
    completion must come on the message thread. */
inline LoadCompletion loadAndWait (SynthHost& host, const juce::String& path)
{
    auto done = std::make_shared<LoadCompletion> ();
    host.loadPluginFromFile (path,
                             [done] (int result, const juce::String& message)
                             {
                                 EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread ());
                                 done->called = true;
                                 done->result = result;
                                 done->message = message;
                             });
    for (int i = 0; i < 3000 && ! done->called; ++i)
        pump (10);
    return *done;
}

} // namespace quirkstave::test
