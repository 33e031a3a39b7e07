/*
 * Checks how a note-on from the host or the interface becomes the learned key of a trigger cue.
 * Arming changes a slot between two increments of a counter; a processed block reads the slot and
 * puts the first note-on into a one-entry mailbox with its cue, channel and counter.
 * takePendingTriggerLearn then empties the mailbox and hands over the key if the arming still
 * matches. The tests therefore depend on the order arm, run or post, take.
 */
#include "processor/ProcessorParts.h"
#include "processor/TriggerLearnMailbox.h"
#include "tests/processor/ProcessorBlockSupport.h"

#include <functional>

using namespace quirkstave;

using namespace quirkstave::test;

namespace
{
// What the trigger editor does to learn a cue's key (or to cancel with -1).
void armLearn (QuirkstaveAudioProcessor& p, int cue)
{
    // The counter is odd while the slot changes and even once it has settled, so a reader can tell
    // a half-done change. On a new processor one call leaves the counter at 2 and a second leaves
    // it at 4.
    ++p.getParts ().getTriggerLearn ().triggerLearnSequence;
    p.getParts ().getTriggerLearn ().triggerLearnSlot = cue;
    ++p.getParts ().getTriggerLearn ().triggerLearnSequence;
}

juce::MidiBuffer hostNotes ()
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (4, 1, 20), 0);
    midi.addEvent (juce::MidiMessage::noteOn (3, 50, (juce::uint8) 0), 1); // a release, not a key
    // Note 64 on channel 4 is the expected key; note 70 one sample later shows that the first one
    // wins.
    midi.addEvent (juce::MidiMessage::noteOn (4, 64, (juce::uint8) 90), 2);
    midi.addEvent (juce::MidiMessage::noteOn (5, 70, (juce::uint8) 90), 3);
    return midi;
}
} // namespace

TEST (TriggerLearn, AStableArmedCueTakesTheFirstHostNoteOnAndKeepsIt)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    armLearn (p, 2);
    rig.run (hostNotes ());
    ASSERT_TRUE (p.getParts ().getTriggerLearn ().pendingLearn.full.load ());
    EXPECT_EQ (p.getParts ().getTriggerLearn ().pendingLearn.cue, 2);
    EXPECT_EQ (p.getParts ().getTriggerLearn ().pendingLearn.note, 64);
    EXPECT_EQ (p.getParts ().getTriggerLearn ().pendingLearn.channel, 4);
    // The counter value travels with the key, so a later take can notice that a cue was armed
    // again.
    EXPECT_EQ (p.getParts ().getTriggerLearn ().pendingLearn.counter, 2u);

    juce::MidiBuffer later;
    later.addEvent (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 90), 0);
    rig.run (later);
    EXPECT_EQ (p.getParts ().getTriggerLearn ().pendingLearn.note, 64) << "a full mailbox keeps the first key";
    // Cue and counter still match here, so the refusal comes from the full mailbox.
    EXPECT_FALSE (p.postTriggerLearn (2, 30, 1, 2));

    int cue = -1, note = -1;
    EXPECT_TRUE (p.takePendingTriggerLearn (16, cue, note));
    EXPECT_EQ (cue, 2);
    EXPECT_EQ (note, 64);
    EXPECT_FALSE (p.getParts ().getTriggerLearn ().pendingLearn.full.load ());
}

TEST (TriggerLearn, NothingIsPostedUnlessACueIsArmedAndSettled)
{
    struct Case
    {
        const char* what;
        int cue;
        bool changeUnderWay;
    };
    // Cues run from 0 to 15, so 16 is the first value past the range.
    for (auto c : {Case{"a change under way", 2, true}, Case{"no cue", -1, false}, Case{"beyond 16 cues", 16, false}})
    {
        ProcessorRig rig;
        auto& p = rig.processor;
        armLearn (p, c.cue);
        if (c.changeUnderWay)
            ++p.getParts ().getTriggerLearn ().triggerLearnSequence; // odd: the editor is between its two increments
        rig.run (hostNotes ());
        EXPECT_FALSE (p.getParts ().getTriggerLearn ().pendingLearn.full.load ()) << c.what;
    }
}

TEST (TriggerLearn, ACueArmedWhileTheBlockReadsTheArmedCuePostsNothing)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    armLearn (p, 2);
    EXPECT_EQ (p.getParts ().getTriggerLearn ().readArmedLearnCue ([] {}).cue, 2);
    // The test plays the block's read, with no block running, and the editor arming another cue
    // in the middle of it.
    const auto raced = p.getParts ().getTriggerLearn ().readArmedLearnCue ([&p] { armLearn (p, 3); });
    // Arming cue 3 inside the read moves the counter from 2 to 4. Both are even, so evenness alone
    // would not show the change; the read has to notice that the counter moved.
    EXPECT_EQ (raced.cue, -1) << "a cue read across a change is no cue, which the block skips as it skips no cue";

    rig.run (hostNotes ());
    ASSERT_TRUE (p.getParts ().getTriggerLearn ().pendingLearn.full.load ());
    EXPECT_EQ (p.getParts ().getTriggerLearn ().pendingLearn.cue, 3);
    int cue = -1, note = -1;
    EXPECT_TRUE (p.takePendingTriggerLearn (16, cue, note));
    EXPECT_EQ (cue, 3);
}

TEST (TriggerLearn, TheInterfaceRingIsLookedAtWithoutTakingItsNotes)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    p.setPreviewsToMidiOut (1);
    armLearn (p, 5);
    p.pushGuiMidiMessage (juce::MidiMessage::controllerEvent (2, 74, 10));
    p.pushGuiMidiMessage (juce::MidiMessage::noteOn (2, 72, (juce::uint8) 100));
    // With no host MIDI in this run, the key has to come from the interface ring, where the
    // controller ahead of the note is passed over.
    const auto out = rig.run ();
    ASSERT_TRUE (p.getParts ().getTriggerLearn ().pendingLearn.full.load ());
    EXPECT_EQ (p.getParts ().getTriggerLearn ().pendingLearn.cue, 5);
    EXPECT_EQ (p.getParts ().getTriggerLearn ().pendingLearn.note, 72);
    EXPECT_EQ (p.getParts ().getTriggerLearn ().pendingLearn.channel, 2);
    const auto played = notesOn (out, 2);
    ASSERT_EQ (played.size (), 1u) << "the audition still sounds in the same block";
    EXPECT_EQ (played[0].getNoteNumber (), 72);
}

TEST (TriggerLearn, TheTickDropsALearnThatNoLongerFits)
{
    struct Case
    {
        const char* what;
        int cueCount;
        int note;
        std::function<void (QuirkstaveAudioProcessor&)> meanwhile;
        bool taken;
    };
    const std::vector<Case> cases{
        {"unchanged", 16, 64, [] (auto&) {}, true},
        {"another cue armed", 16, 64, [] (auto& p) { armLearn (p, 3); }, false},
        {"the same cue armed again", 16, 64, [] (auto& p) { armLearn (p, 2); }, false},
        {"learning cancelled", 16, 64, [] (auto& p) { armLearn (p, -1); }, false},
        {"a cue beyond the list", 2, 64, [] (auto&) {}, false},
        {"no cue list yet", 0, 64, [] (auto&) {}, false},
        {"no MIDI note", 16, 128, [] (auto&) {}, false},
    };
    for (const auto& c : cases)
    {
        QuirkstaveAudioProcessor p;
        armLearn (p, 2);
        // The mailbox is filled directly, with the counter at 2. Arming again moves it to 4, so
        // even arming cue 2 a second time drops the key.
        ASSERT_TRUE (p.postTriggerLearn (2, c.note, 1, p.getParts ().getTriggerLearn ().triggerLearnSequence.load ()));
        c.meanwhile (p);
        // Both outputs start at -1, which shows that a dropped learn leaves note untouched. With a
        // cue count of 2 the valid cues are 0 and 1, so cue 2 is refused.
        int cue = -1, note = -1;
        EXPECT_EQ (p.takePendingTriggerLearn (c.cueCount, cue, note), c.taken) << c.what;
        EXPECT_EQ (note, c.taken ? c.note : -1) << c.what;
        EXPECT_FALSE (p.getParts ().getTriggerLearn ().pendingLearn.full.load ())
            << c.what << ": the mailbox is emptied in every case";
    }
}
