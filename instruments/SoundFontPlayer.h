/*
 * Keeps a font's path behind a lock and its load state and preset choice in atomics, so that
 * threads can read them while another loads or unloads.
 */
#pragma once

#include "instruments/SilentInstrument.h"

namespace quirkstave
{

class SoundFontPlayer : public TwoRangeInstrument
{
public:
    bool loadFont (const juce::String& path, juce::String& error);
    // With three presets, index 7 gives 2; with none, the upper limit is still 0, so every index
    // gives 0.
    void selectPreset (int index) { selectedPreset = juce::jlimit (0, juce::jmax (0, presetCount.load () - 1), index); }
    void setFilePath (const juce::String& path)
    {
        const juce::ScopedLock sl (pathLock);
        filePath = path;
    }
    // any thread but the audio thread: state saving may run on the host's own thread
    juce::String getFilePath () const
    {
        const juce::ScopedLock sl (pathLock);
        return filePath;
    }
    void unloadFont ()
    {
        setFilePath ({});
        loaded = false;
        presetCount = 0;
    }

    std::atomic<bool> loaded{false};
    std::atomic<int> presetCount{0};
    std::atomic<int> selectedPreset{0};
    std::atomic<bool> presetChanged{false};

private:
    juce::CriticalSection pathLock;
    juce::String filePath;
};

} // namespace quirkstave
