#pragma once

#include "processor/VoiceInput.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quirkstave
{

/** The voice input as the processor holds it: the take recorder, the voice engine, the voice bus
    from another program, and the scratch the sidechain is copied into. Each part states its own
    threads. */
struct VoicePart
{
    InputRecorder inputRecorder;
    VoiceEngine voiceEngine;
    VoiceProfile voiceProfile;
    VoiceBus voiceBus;
    juce::AudioBuffer<float> sidechainScratch; // resized by prepareToPlay, read by the block
    juce::SpinLock sidechainLock;              // prepareToPlay resizes the scratch; the block only tries
};

} // namespace quirkstave
