#include "instruments/SoundFontPlayer.h"

namespace quirkstave
{

bool SoundFontPlayer::loadFont (const juce::String& path, juce::String& error)
{
    const juce::File file (path);
    if (! file.existsAsFile ())
    {
        error = "file not found";
        return false;
    }
    // No SoundFont reader yet: the file is remembered as a one-preset font.
    setFilePath (path);
    loaded = true;
    presetCount = 1;
    return true;
}

} // namespace quirkstave
