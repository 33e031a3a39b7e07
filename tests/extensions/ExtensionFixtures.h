#pragma once

#include "extensions/runtime/Extension.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace quirkstave::test
{

/** An extension folder in the user's Extensions folder, written from a manifest and a main
    script. */
juce::File writeExtension (const juce::String& folderName, const juce::String& manifestJson,
                           const juce::String& mainScript, const juce::String& mainName = "main.js");

/** A manifest with the id and name (and anything more, as JSON members). */
juce::String manifestFor (const juce::String& id, const juce::String& more = {});

/** Loads a script straight into an extension (no scan, no trust); the error text on failure. */
std::unique_ptr<Extension> loadScript (const juce::String& script, juce::String& error,
                                       ExtensionHostCallbacks callbacks = {}, const juce::String& more = {});

/** A fresh temporary home for every test. */
class ExtensionTest : public ::testing::Test
{
protected:
    TempHome home;
};

} // namespace quirkstave::test
