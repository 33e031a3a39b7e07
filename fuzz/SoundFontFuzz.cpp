// SoundFont files loaded by the player and rendered: each of the first presets plays low, middle
// and high keys, bent and released, for a few blocks. The output stays finite.

#include "fuzz/FuzzSupport.h"
#include "instruments/soundfont/SoundFontPlayer.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace quirkstave;

    static SoundFontPlayer player;
    // The comma expression yields true after the call, so the static's initialisation prepares the
    // player once, on the first input.
    static const bool prepared = (player.prepareToPlay (44100.0, 256), true);
    juce::ignoreUnused (prepared);

    juce::String error;

    // A refused file ends the input here, with nothing rendered.
    if (! player.loadFont (fuzz::inputFile (data, size, "font.sf2"), error))
        return 0;

    juce::AudioBuffer<float> audio (2, 256);

    for (int preset = 0; preset < std::min (player.getPresetCount (), 3); ++preset)
    {
        player.selectPreset (preset);

        for (int block = 0; block < 6; ++block)
        {
            juce::MidiBuffer midi;

            // Key 60 sounds at full velocity and the two outermost keys at the lowest, 1.
            if (block == 0)
                for (const int key : {0, 60, 127})
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) (key == 60 ? 127 : 1)), 0);

            // 16383 is the top of the 14-bit range; it arrives at sample 10, so the bend changes
            // inside a block.
            if (block == 2)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 10);

            // Blocks 4 and 5 are left for the release, 512 samples.
            if (block == 4)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            audio.clear ();
            player.renderBlock (audio, midi);

            for (int c = 0; c < audio.getNumChannels (); ++c)
                for (int i = 0; i < audio.getNumSamples (); ++i)
                    fuzz::require (std::isfinite (audio.getSample (c, i)), "the output is finite");
        }
    }

    // The player outlives this call, so the font is unloaded before the next input loads its own.
    player.unloadFont ();
    player.releaseRetiredFonts ();
    return 0;
}
