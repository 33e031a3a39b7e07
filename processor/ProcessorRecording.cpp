/*
 * Moves live recording between the audio block and the interface. Each block, runRecording gathers
 * the transport, tempo and bend settings into one struct and hands it to the recorder with the
 * block's MIDI. The recorder answers through the Sink, which puts finished notes and controller
 * events into rings and can restart a key in the engine's buffer. The interface drains those rings
 * with the pop methods. Notes from the on-screen keyboard never enter the ring: they wait in a
 * separate queue that popRecordedNote reads second.
 */
#include "engine/EngineDebugLog.h"
#include "model/ThreadContract.h"
#include "processor/BlockState.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorCore.h"
#include "processor/ProcessorRollHost.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RecordingPart.h"

namespace quirkstave
{

// Live recording as the block runs it, after the engine and the interface rings.

void ProcessorCore::runRecording (const BlockRange& range, const TransportSnapshot::Values& loop,
                                  const juce::MidiBuffer& midi, int numSamples) noexcept
{
    // Each setting is loaded once here, so the recorder works with one value for the whole block
    // even if the interface changes it meanwhile.
    Recorder::Block b;
    b.armed = owner.recordArmed.load ();
    b.playing = range.playing;
    b.preview = ownTransport.isPreviewActive ();
    b.start = range.blockStart;
    b.length = range.blockLength;
    b.tempo = playHead.tempo.load ();
    b.numSamples = numSamples;
    // A section whose end is not after its start counts as off: start 8 and end 8 give false even
    // with the switch on.
    b.sectionOn = loop.sectionOn && loop.sectionEnd > loop.sectionStart;
    b.sectionEnd = loop.sectionEnd;
    b.loopEnd = loop.loopEnd;
    b.wheelEnabled = sketch.mpeWheelEnabled.load ();
    b.managerBendRange = sketch.mpeManagerBendRange.load ();
    // Already resolved from Auto, so the recorder gets a range above 0.
    b.recordBendRange = rollHost->inputBendRange ();
    b.offsetMs = owner.recordOffsetMs.load ();
    b.liveBend = &blockState->liveBend;
    b.nowMs = juce::Time::getMillisecondCounter ();
    // Stored ahead of process, so a changed setting takes effect in this block and not the next.
    recording->recorder.highSampleRecording.store (handOver->highSampleRateRecording.load (std::memory_order_relaxed),
                                                   std::memory_order_relaxed);
    recording->recorder.process (midi, b, recording->sink);
}

bool RecordingPart::Sink::pushNote (quirkstave::NoteData&& note) noexcept
{
    auto& ring = processor.core->recording->notes;
    if (! ring.isCaptureEnabled ())
        return true; // no interface takes notes: nothing is lost that anyone waits for
    // False means the ring did not take the note, unlike the true above for a ring that is not
    // capturing.
    return ring.push (std::move (note));
}

void RecordingPart::Sink::restartKey (int channel, int note, int velocity) noexcept
{
    // Channels count from 1 here but from 0 in the status byte, so channel 3 gives 0x92. Velocity
    // is held to at least 1 because a note-on with velocity 0 means note-off in MIDI.
    const juce::uint8 bytes[] = {(juce::uint8) (0x90 | (channel - 1)), (juce::uint8) note,
                                 (juce::uint8) juce::jlimit (1, 127, velocity)};
    processor.core->blockState->engineBuffer.addEvent (bytes, 3, 0);
    // Marked as held together with the event, so the table agrees with what the engine is about to
    // hear.
    processor.core->blockState->heldNotes[(size_t) channel - 1][(size_t) note] = true;
}

float RecordingPart::Sink::exactValue (int kind, int channel, int raw, int tolerance) noexcept
{
    return processor.lookupExactValue (kind, channel, raw, tolerance);
}

bool RecordingPart::Sink::pushLaneEvent (int code, int channel, double beat, double value) noexcept
{
    return processor.pushAudioToGuiMidiEvent (CCEventRecord{code, channel, beat, value});
}

void RecordingPart::Sink::log (const char* line) noexcept
{
    engineDebugLogStream ().write (line);
}

bool RecordingPart::Sink::logging () const noexcept
{
    return engineDebugLogStream ().isEnabled ();
}

// Audio to interface: notes that live recording finished, and captured controller events.
bool ProcessorCore::popRecordedNote (quirkstave::NoteData& out)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Hands over one note per call, so a caller repeats until false. The keyboard's queue is
    // reached only once the ring is empty.
    if (recording->notes.pop (out))
        return true;
    auto& keyboard = recording->keyboardNotes;
    if (keyboard.empty ())
        return false;
    // Moved out before pop_front, which destroys the element.
    out = std::move (keyboard.front ());
    keyboard.pop_front ();
    return true;
}

bool QuirkstaveAudioProcessor::pushAudioToGuiMidiEvent (const CCEventRecord& e) noexcept
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    return core->recording->ccEvents.push (e);
}

bool QuirkstaveAudioProcessor::popAudioToGuiMidiEvent (CCEventRecord& out) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return core->recording->ccEvents.pop (out);
}

// False leaves the note unmoved with the caller. Both this and popRecordedNote belong to the
// message thread, which is why the queue needs no lock.
bool QuirkstaveAudioProcessor::pushKeyboardRecordedNote (quirkstave::NoteData&& note)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The same bound as the audio thread's ring: a window that stopped draining keeps no backlog.
    if (! core->rollHost->isRecordingTake () || ! core->recording->notes.isCaptureEnabled ()
        || (int) core->recording->keyboardNotes.size () >= RecordedNoteRing::capacity ())
        return false;
    core->recording->keyboardNotes.push_back (std::move (note));
    return true;
}

} // namespace quirkstave
