#pragma once

#include "hosting/SynthHost.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <memory>

namespace quirkstave::test
{

inline void pump (int milliseconds)
{
    pumpMessagesFor (milliseconds);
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
