#include "model/ThreadContract.h"
#include "processor/BlockState.h"
#include "processor/EnginePart.h"
#include "processor/ProcessorCore.h"
#include "processor/ProcessorServices.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/TriggerPart.h"

namespace quirkstave
{

namespace
{
struct MappedParameterPush final : CCLanePlayer::ParameterTarget
{
    explicit MappedParameterPush (QuirkstaveAudioProcessor& p) noexcept : processor (p) {}

    void applyMappedParameter (int index, float value) noexcept override
    {
        processor.applyMappedParameter (index, value);
    }

    QuirkstaveAudioProcessor& processor;
};
} // namespace

// Plays the CC lanes of the pattern whose notes this block plays (the main sequence unless a song or another
// pattern plays) over [startBeat, startBeat + lengthBeats) into numSamples samples of out. Audio thread.
void QuirkstaveAudioProcessor::renderCCLanes (double startBeat, double lengthBeats, int numSamples,
                                              juce::MidiBuffer& out) noexcept
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    core->renderCCLanesAt (startBeat, lengthBeats, numSamples, out, 0);
}

void ProcessorCore::renderCCLanesAt (double startBeat, double lengthBeats, int numSamples, juce::MidiBuffer& out,
                                     int firstSample) noexcept
{
    // A preview or the edit overlay plays notes of the main pattern, so its lanes go on; a song or
    // another pattern brings lanes of its own, which would otherwise never be heard.
    auto* source = (engine->playedSequence == &previewSequence || engine->playedSequence == &overlaySequence
                    || engine->playedSequence == nullptr)
                       ? &mainSequence
                       : engine->playedSequence;
    if (source != engine->laneSource)
    {
        // The output last heard the other pattern's values: every lane of this one says its own.
        if (engine->laneSource != nullptr)
            CCLanePlayer::resend (*source);
        engine->laneSource = source;
    }

    MappedParameterPush push (owner);
    engine->lanePlayer.render (*source, startBeat, lengthBeats, numSamples, out, push, firstSample);
}

void ProcessorCore::runCCLanes (const BlockRange& r, int numSamples) noexcept
{
    if (! r.playing)
        return;
    if (! r.split)
    {
        // Poly trigger playback: the lanes follow the latest slot through its region.
        double start = r.start;
        if (isTriggerPlayback (sketch.playbackMode.load ()) && triggerPart->player.polyMode.load () == 1)
            triggerPart->player.laneStart (r.blockStart, start);
        owner.renderCCLanes (start, r.length, numSamples, blockState->engineBuffer);
        return;
    }
    // The second piece goes straight into place after the split point.
    const int m = r.splitSample;
    owner.renderCCLanes (r.start, r.loopEnd - r.start, m, blockState->engineBuffer);
    renderCCLanesAt (r.loopStart, r.length - (r.loopEnd - r.start), numSamples - m, blockState->engineBuffer, m);
}

} // namespace quirkstave
