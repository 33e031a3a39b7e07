#pragma once

#include "appearance/Theme.h"

#include <juce_core/juce_core.h>

#include <zlib.h>

namespace quirkstave::test
{

/** Puts the process-wide theme back as it found it: skin index, the Custom skin and its name. */
class ThemeGuard
{
public:
    ThemeGuard () : saved (Theme::get ().toXml ()), name (Theme::get ().customSkin ().name) {}
    ~ThemeGuard ()
    {
        auto& theme = Theme::get ();
        theme.fromXml (*saved);
        theme.setCustomName (name);
        theme.gridTone = 0.0f;
    }

private:
    std::unique_ptr<juce::XmlElement> saved;
    juce::String name;
};

/** The process-wide theme as a fresh process has it for its lifetime (the first skin current, the
    Custom skin as built in, no grid tone), then put back as it was found: a test that reads or
    edits the theme starts from its own state, whatever an earlier test in the process left. */
class FreshTheme : ThemeGuard
{
public:
    FreshTheme ()
    {
        auto& theme = Theme::get ();
        const auto custom = buildSkins ()[(size_t) Theme::customSkinIndex ()];
        theme.setCustomSkin (custom);
        theme.setCustomName (custom.name);
        theme.setSkinIndex (0);
        theme.gridTone = 0.0f;
    }
};

/** Runs a program with an argument list (no shell) and returns its exit code; output gets what it
    printed. */
inline int runProgram (const juce::StringArray& command, juce::String* output = nullptr)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    const auto text = process.readAllProcessOutput ();
    process.waitForProcessToFinish (60000);
    if (output != nullptr)
        *output = text;
    return (int) process.getExitCode ();
}

/** A PNG whose header is rewritten to state another size, with a valid checksum, so that only a
    size check can refuse it. */
inline juce::MemoryBlock pngStatingSize (juce::MemoryBlock png, juce::uint32 w, juce::uint32 h)
{
    auto* b = static_cast<juce::uint8*> (png.getData ());
    for (int i = 0; i < 4; ++i)
    {
        b[16 + i] = (juce::uint8) (w >> (24 - 8 * i));
        b[20 + i] = (juce::uint8) (h >> (24 - 8 * i));
    }
    const auto crc = (juce::uint32) crc32 (0, b + 12, 17);
    for (int i = 0; i < 4; ++i)
        b[29 + i] = (juce::uint8) (crc >> (24 - 8 * i));
    return png;
}

/** A fresh folder under the temporary folder, deleted afterwards. */
class ScratchDir
{
public:
    ScratchDir () : dir (juce::File::createTempFile ("appearance")) { dir.createDirectory (); }
    ~ScratchDir ()
    {
        dir.setReadOnly (false, true);
        dir.deleteRecursively ();
    }
    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
    juce::File path () const { return dir; }

private:
    juce::File dir;
};

} // namespace quirkstave::test
