/*
 * Fills the voice engine's route table, answers a route's default smoothing by name and ends the
 * note sounding on channel 16.
 */
#include "processor/VoiceInput.h"

#include <cstring>

namespace quirkstave
{

VoiceEngine::VoiceEngine ()
    : routes{{{"loud", {true}, {-1}, {0.35f}},
              {"mouth", {true}, {74}, {0.1f}},
              {"jaw", {false}, {76}, {0.1f}},
              {"tongue", {false}, {75}, {0.1f}},
              {"noise", {false}, {2}, {0.25f}},
              {"pitch", {false}, {11}, {0.15f}},
              {"growl", {false}, {16}, {0.15f}},
              {"reso", {false}, {3}, {0.3f}},
              {"bend", {false}, {1}, {0.25f}},
              {"clip", {false}, {2}, {0.35f}},
              {"punch", {false}, {16}, {0.2f}}}}
{
}

float VoiceEngine::defaultSmoothing (const char* routeName) noexcept
{
    // Built once, on the first call, so the answers come from the constructor's table and no
    // second list has to match it.
    static const VoiceEngine defaults;
    for (const auto& r : defaults.routes)
        if (std::strcmp (r.name, routeName) == 0)
            return r.smoothing.load ();
    return 0.1f;
}

void VoiceEngine::releaseNote (int sampleOffset)
{
    juce::ignoreUnused (sampleOffset);
    // The exchange leaves -1 behind, so a repeated release sends nothing.
    const int note = soundingNote.exchange (-1);
    if (note < 0 || ! midiOutput)
        return;
    midiOutput (juce::MidiMessage::noteOff (16, note));
    midiOutput (juce::MidiMessage::pitchWheel (16, 8192));
}

} // namespace quirkstave
