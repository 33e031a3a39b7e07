#include "model/ThreadContract.h"
#include "processor/ProcessorCore.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RecordingPart.h"
#include "processor/TriggerLearnMailbox.h"

namespace quirkstave
{

// Learning a trigger cue's key from a played note: the block posts the first note-on it sees while
// a cue is armed, the editor tick takes it. The counter around every change of the armed cue lets
// the tick drop a learn that raced with such a change.

namespace
{
bool isNoteOnBytes (const juce::uint8* data, int numBytes) noexcept
{
    return numBytes >= 3 && (data[0] & 0xf0) == 0x90 && data[2] > 0;
}
} // namespace

bool QuirkstaveAudioProcessor::postTriggerLearn (int cue, int note, int channel, juce::uint64 counter) noexcept
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    auto& box = core->triggerLearn->pendingLearn;
    if (box.full.load (std::memory_order_acquire))
        return false;
    box.counter = counter;
    box.cue = cue;
    box.note = note;
    box.channel = channel;
    box.full.store (true, std::memory_order_release);
    return true;
}

// Message thread: empties the mailbox; true, with the cue and note, only when the learn still belongs to the armed
// cue (nothing changed since) and fits a list of cueCount cues.
bool QuirkstaveAudioProcessor::takePendingTriggerLearn (int cueCount, int& cue, int& note) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& box = core->triggerLearn->pendingLearn;
    if (! box.full.load (std::memory_order_acquire))
        return false;
    const bool current = box.counter == core->triggerLearn->triggerLearnSequence.load ()
                         && box.cue == core->triggerLearn->triggerLearnSlot.load ();
    const bool fits = box.cue >= 0 && box.cue < cueCount && box.note >= 0 && box.note <= 127;
    if (current && fits)
    {
        cue = box.cue;
        note = box.note;
    }
    box.full.store (false, std::memory_order_release);
    return current && fits;
}

// Message thread (the editor tick, until it returns false): applies a pending learn to its cue and publishes, frees
// retired trigger snapshots, then moves one finished recorded note into out; false when no recorded note waits.
bool QuirkstaveAudioProcessor::applyPendingTriggerLearn (quirkstave::NoteData& out)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (core->triggerLearn->pendingLearn.full.load (std::memory_order_acquire))
    {
        bool learned = false;
        {
            const juce::ScopedLock sl (sketchDoc.triggerLock);
            int cue = -1, note = -1;
            if (takePendingTriggerLearn ((int) sketchDoc.cues.size (), cue, note))
            {
                auto& learnedCue = sketchDoc.cues[(size_t) cue];
                learnedCue.note = note;
                learnedCue.anyKey = false;
                learned = true;
            }
        }
        if (learned)
        {
            publishTriggerCues ();
            ++core->triggerLearn->triggerLearnSequence;
            core->triggerLearn->triggerLearnSlot = -1;
            ++core->triggerLearn->triggerLearnSequence;
        }
    }
    purgeRetiredTriggerCues ();
    purgeRetiredTriggerModRoutes ();
    core->recording->recorder.topUp ();
    if (! core->popRecordedNote (out))
        return false;
    // A recorded curve arrives in storage reserved to the point cap; the model keeps only its points.
    out.PP.shrink_to_fit ();
    out.PressP.shrink_to_fit ();
    out.SlideP.shrink_to_fit ();
    out.PanP.shrink_to_fit ();
    return true;
}

// Audio thread: notes the block's last controller, pitch-wheel or channel-pressure input.
void ProcessorCore::scanControllerLearn (const juce::MidiBuffer& midi) noexcept
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    for (const auto m : midi)
    {
        if (m.numBytes < 2)
            continue;
        const int status = m.data[0] & 0xf0, channel = (m.data[0] & 0x0f) + 1;
        int number = 0;
        if (status == 0xb0 && m.numBytes >= 3)
            number = m.data[1];
        else if (status == 0xe0 && m.numBytes >= 3)
            number = CCAutomationLane::pitchBend;
        else if (status == 0xd0)
            number = CCAutomationLane::channelPressure;
        else
            continue;
        owner.ccLearnCc.store (number, std::memory_order_relaxed);
        owner.ccLearnMidiChannel.store (channel, std::memory_order_relaxed);
        owner.ccLearnCount.fetch_add (1, std::memory_order_release);
    }
}

void ProcessorCore::scanTriggerLearn (const juce::MidiBuffer& midi) noexcept
{
    // The armed cue counts only when no change of it was under way while it was read.
    const auto armed = triggerLearn->readArmedLearnCue ([] {});
    const int cue = armed.cue;
    const auto before = armed.counter;
    if (cue < 0 || cue > 15 || triggerLearn->pendingLearn.full.load (std::memory_order_acquire))
        return;

    for (const auto m : midi)
        if (isNoteOnBytes (m.data, m.numBytes))
        {
            owner.postTriggerLearn (cue, m.data[1], (m.data[0] & 0x0f) + 1, before);
            return;
        }

    // The interface's own notes count as well; they are only looked at here, the ring is taken later.
    if (triggerLearn->pendingLearn.full.load (std::memory_order_acquire))
        return;
    bool posted = false;
    guiRing.forEachWaiting (
        [&] (const juce::MidiMessage& msg)
        {
            if (posted || ! isNoteOnBytes (msg.getRawData (), msg.getRawDataSize ()))
                return;
            posted = true;
            owner.postTriggerLearn (cue, msg.getNoteNumber (), msg.getChannel (), before);
        });
}

} // namespace quirkstave
