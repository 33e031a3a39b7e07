#include "processor/BlockState.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/engine/EngineDebugLog.h"

namespace quirkstave
{

// Live recording as the block runs it, after the engine and the interface rings.

void QuirkstaveAudioProcessor::runRecording (const BlockRange& range, const TransportSnapshot::Values& loop,
                                             const juce::MidiBuffer& midi, int numSamples) noexcept
{
    Recorder::Block b;
    b.armed = recordArmed.load ();
    b.playing = range.playing;
    b.preview = isPreviewActive ();
    b.start = range.blockStart;
    b.length = range.blockLength;
    b.tempo = playHead.tempo.load ();
    b.numSamples = numSamples;
    b.sectionOn = loop.sectionOn && loop.sectionEnd > loop.sectionStart;
    b.sectionEnd = loop.sectionEnd;
    b.loopEnd = loop.loopEnd;
    b.wheelEnabled = sketch.mpeWheelEnabled.load ();
    b.managerBendRange = sketch.mpeManagerBendRange.load ();
    b.recordBendRange = inputBendRange ();
    b.offsetMs = recordOffsetMs.load ();
    b.liveBend = &blockState->liveBend;
    b.nowMs = juce::Time::getMillisecondCounter ();
    recorder.highSampleRecording.store (highSampleRateRecording.load (std::memory_order_relaxed),
                                        std::memory_order_relaxed);
    recorder.process (midi, b, recorderSink);
}

bool QuirkstaveAudioProcessor::RecorderSink::pushNote (quirkstave::NoteData&& note) noexcept
{
    auto& ring = processor.recordedNotes;
    if (! ring.isCaptureEnabled ())
        return true; // no interface takes notes: nothing is lost that anyone waits for
    return ring.push (std::move (note));
}

void QuirkstaveAudioProcessor::RecorderSink::restartKey (int channel, int note, int velocity) noexcept
{
    const juce::uint8 bytes[] = {(juce::uint8) (0x90 | (channel - 1)), (juce::uint8) note,
                                 (juce::uint8) juce::jlimit (1, 127, velocity)};
    processor.blockState->engineBuffer.addEvent (bytes, 3, 0);
    processor.blockState->heldNotes[(size_t) channel - 1][(size_t) note] = true;
}

float QuirkstaveAudioProcessor::RecorderSink::exactValue (int kind, int channel, int raw, int tolerance) noexcept
{
    return processor.lookupExactValue (kind, channel, raw, tolerance);
}

bool QuirkstaveAudioProcessor::RecorderSink::pushLaneEvent (int code, int channel, double beat, double value) noexcept
{
    return processor.pushAudioToGuiMidiEvent (CCEventRecord{code, channel, beat, value});
}

void QuirkstaveAudioProcessor::RecorderSink::log (const char* line) noexcept
{
    engineDebugLogStream ().write (line);
}

bool QuirkstaveAudioProcessor::RecorderSink::logging () const noexcept
{
    return engineDebugLogStream ().isEnabled ();
}

} // namespace quirkstave
