/*
 * Follows a switch between stored states from the host's select parameter to the notes that sound.
 * A typical test sets the parameter, runs a block that picks the request up, and then calls
 * handleAsyncUpdate by hand or pumps the message loop so that the switch is carried out. With no
 * editor open, that update first commits a state that has already played and only then looks at
 * the new request. Other tests start a state directly on the sequence to check committing and loop
 * ends, and the remaining ones cover the poll's pace and controller learning.
 */
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/RollHost.h"
#include "processor/SketchRecords.h"
#include "processor/StateSwitchAsync.h"
#include "processor/StateSwitchPoll.h"
#include "processor/TransportAndPreview.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/support/Waits.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace quirkstave;

using namespace quirkstave::test;
using Edition = QuirkstaveAudioProcessor::Edition;

namespace
{
// Giving each state as many notes as its id makes their contents differ; one note is enough where
// a test looks only at ids.
enum class NotesPerState
{
    one,
    asItsId
};

// States 1..count named "S1".., the first current; each holds one note or as many as its id.
void installStates (quirkstave::NoteSequence& seq, int count, NotesPerState notes)
{
    quirkstave::NoteSequence::StateList states;
    for (int i = 1; i <= count; ++i)
    {
        quirkstave::NoteSequence::SequenceState st;
        st.id = i;
        st.name = "S" + juce::String (i);
        const auto n = notes == NotesPerState::one ? 1 : (std::size_t) i;
        st.notes = std::make_shared<const std::vector<quirkstave::NoteData>> (std::vector<quirkstave::NoteData> (n));
        states.push_back (st);
    }
    // State 1 is current, and the last argument is one past the highest id in use.
    seq.setStates (states, 1, count + 1);
}
} // namespace

TEST (ProcessorBlock, StateSelectRequestsAStoredStateAndIgnoresOnesBeyondTheList)
{
    ProcessorRig rig;
    auto& seq = rig.processor.getParts ().getMainSequence ();
    installStates (seq, 3, NotesPerState::one);

    // The parameter runs from 0 to 1 in steps of an eighth, so state n is asked for with n *
    // 0.125; here 0.625 gives 5.
    rig.processor.getStateSelectParameter ()->setValueNotifyingHost (5 * 0.125f);
    rig.run ();
    EXPECT_EQ (rig.processor.getPendingStateNumber (), 5);
    rig.processor.getParts ().getStateSwitchAsync ().handleAsyncUpdate ();
    EXPECT_EQ (seq.getPlayingStateId (), 0) << "state 5 of three does nothing";

    rig.processor.getStateSelectParameter ()->setValueNotifyingHost (2 * 0.125f);
    rig.run ();
    rig.processor.getParts ().getStateSwitchAsync ().handleAsyncUpdate ();
    EXPECT_EQ (seq.getPlayingStateId (), 2);
    EXPECT_NE (rig.processor.getRequestedStateNotes (), 0);

    // State 2 is only playing at this point and not yet current. Arming now separates the two
    // halves of the update: the commit of 2 still happens, while the request for 3 is dropped,
    // which leaves nothing playing.
    rig.processor.recordArmed = true;
    rig.processor.getStateSelectParameter ()->setValueNotifyingHost (3 * 0.125f);
    rig.run (); // plays state 2, which the update then commits, as no editor is open
    rig.processor.getParts ().getStateSwitchAsync ().handleAsyncUpdate ();
    EXPECT_EQ (seq.getPlayingStateId (), 0);
    EXPECT_EQ (seq.getCurrentStateId (), 2) << "a record-armed sketch does not switch to 3";
}

TEST (ProcessorBlock, StoredStateSwitchWaitsForTheNextBarWhenAsked)
{
    struct Case
    {
        int timing;
        double firstOnAfter;
    };
    // With timing 0 the state takes over at once, so its first note heard is the one on beat 1.
    // With timing 1 it waits for the bar line at beat 4.
    for (auto c : {Case{0, 0.5}, Case{1, 4.0}})
    {
        ProcessorRig rig (Edition::instrument, 48000.0, 240); // 0.01 beats a block
        auto& seq = rig.processor.getParts ().getMainSequence ();
        std::vector<quirkstave::NoteData> stateNotes;
        for (int b = 0; b < 8; ++b)
        {
            quirkstave::NoteData n;
            n.start = b;
            n.len = 0.5;
            stateNotes.push_back (n);
        }
        quirkstave::NoteSequence::SequenceState st;
        st.id = 1;
        st.name = "A";
        st.notes = std::make_shared<const std::vector<quirkstave::NoteData>> (stateNotes);
        quirkstave::NoteSequence::SequenceState other = st;
        other.id = 2;
        other.notes = std::make_shared<const std::vector<quirkstave::NoteData>> ();
        // The parameter picks by place in the list and not by id. Asking for 2 below therefore
        // reaches the second entry, which has id 1 and the eight notes, while the current state
        // with id 2 is empty. Any note-on that is heard must come from the switch.
        seq.setStates ({other, st}, 2, 3);
        rig.processor.getParts ().getSketchSettings ().stateAutoTiming = c.timing;
        rig.processor.setLoopRange (0.0, 16.0);
        rig.processor.getTransportAndPreview ().start (0.6);
        rig.run ();

        rig.processor.getStateSelectParameter ()->setValueNotifyingHost (2 * 0.125f);
        rig.run ();
        rig.processor.getParts ().getStateSwitchAsync ().handleAsyncUpdate ();
        double firstOn = -1.0;
        // 500 blocks of 0.01 beats cover 5 beats, enough to get from about 0.62 past the bar line
        // at 4. If no note sounds, firstOn stays at -1 and the lower bound fails.
        for (int b = 0; b < 500 && firstOn < 0.0; ++b)
        {
            // Read before the block runs, so the value can lie up to one block ahead of the note
            // itself; the 0.02 allowed below covers that.
            const double before = rig.processor.getTransportAndPreview ().getPosition ();
            for (const auto m : rig.run ())
                if (m.getMessage ().isNoteOn ())
                    firstOn = before;
        }
        EXPECT_GE (firstOn, c.firstOnAfter - 0.02) << "timing " << c.timing;
        EXPECT_LT (firstOn, c.firstOnAfter + 1.0) << "timing " << c.timing;
    }
}

TEST (ProcessorBlock, RequestingTheCurrentStateOnlyActsWhileAnotherPlays)
{
    ProcessorRig rig;
    auto& seq = rig.processor.getParts ().getMainSequence ();
    installStates (seq, 2, NotesPerState::asItsId);
    auto* select = rig.processor.getStateSelectParameter ();

    select->setValueNotifyingHost (0.125f); // state 1 is current and nothing else plays
    rig.run ();
    rig.processor.getParts ().getStateSwitchAsync ().handleAsyncUpdate ();
    EXPECT_EQ (seq.getPlayingStateId (), 0);

    ASSERT_TRUE (seq.playStateNotes (2)); // another state plays
    // The parameter already stands at an eighth from the first request, so it goes through 0 to
    // make the second one a change of value.
    select->setValueNotifyingHost (0.0f);
    rig.run ();
    select->setValueNotifyingHost (0.125f);
    rig.run ();
    // Without an editor the update first commits the state that played, then switches back.
    rig.processor.getParts ().getStateSwitchAsync ().handleAsyncUpdate ();
    EXPECT_EQ (seq.getCurrentStateId (), 2);
    EXPECT_EQ (seq.getPlayingStateId (), 1);
}

TEST (ProcessorBlock, AStateChosenByTheHostSwitchesFromTheMessageThread)
{
    // Declared before the rig so that the message manager exists for the rig's whole life,
    // including its destruction.
    juce::ScopedJuceInitialiser_GUI gui;
    ProcessorRig rig;
    auto& seq = rig.processor.getParts ().getMainSequence ();
    installStates (seq, 2, NotesPerState::asItsId);
    rig.processor.getStateSelectParameter ()->setValueNotifyingHost (2 * 0.125f);
    rig.run (); // the block only raises the flag
    EXPECT_EQ (seq.getPlayingStateId (), 0);
    test::pumpUntil ([&] { return seq.getPlayingStateId () != 0; });
    EXPECT_EQ (seq.getPlayingStateId (), 2);
}

TEST (ProcessorBlock, AStateChosenByTheHostIsTakenUpByTheTurnThatDeliversAMessagePostedAfterItsBlock)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ProcessorRig rig;
    auto& seq = rig.processor.getParts ().getMainSequence ();
    installStates (seq, 2, NotesPerState::asItsId);
    rig.processor.getStateSelectParameter ()->setValueNotifyingHost (2 * 0.125f);
    rig.run ();
    // The block hands the switch to the message thread at once: the loop's turn that delivers a message
    // posted after the block has taken it up (within that turn JUCE's queue may run first).
    const auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    test::pumpUntil ([&] { return delivered->load (); });
    EXPECT_EQ (seq.getPlayingStateId (), 2);
}

TEST (ProcessorBlock, StatesCommitAgainAfterAnEditorWasOpen)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ProcessorRig rig;
    auto& seq = rig.processor.getParts ().getMainSequence ();
    installStates (seq, 3, NotesPerState::asItsId);
    {
        // The inner scope destroys the editor before state 3 is played, so the same update that
        // must leave state 2 uncommitted here has to commit again afterwards.
        std::unique_ptr<juce::AudioProcessorEditor> editor (rig.processor.createEditorIfNeeded ());
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (seq.playStateNotes (2));
        rig.run ();
        rig.processor.getParts ()
            .getStateSwitchAsync ()
            .handleAsyncUpdate (); // the editor is open: nothing is committed
        EXPECT_EQ (seq.getCurrentStateId (), 1);
        // Ends state 2 while it is still uncommitted, so the commit checked at the end can only
        // come from state 3.
        seq.stopPlayingState ();
        rig.run ();
    }
    ASSERT_TRUE (seq.playStateNotes (3));
    rig.run ();
    rig.processor.getParts ().getStateSwitchAsync ().handleAsyncUpdate ();
    EXPECT_EQ (seq.getCurrentStateId (), 3);
}

TEST (ProcessorBlock, ALoopEndIsNotSplitWhileAStoredStateWaitsForItsSwitchPoint)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480); // 0.02 beats a block
    RenderLog log;
    log.attach (rig.processor);
    auto& seq = rig.processor.getParts ().getMainSequence ();
    installStates (seq, 2, NotesPerState::asItsId);
    rig.processor.getParts ().getSketchSettings ().stateAutoTiming = 2; // the state waits for a restart
    rig.processor.setLoopRange (0.0, 4.0);
    // The positions are counted in blocks of 0.02 beats: 3.95 becomes 3.97 after the first run and
    // 3.99 after the second, so the logged third block covers 3.99 to 4.01 and ends at 0.01 in the
    // loop.
    rig.processor.getTransportAndPreview ().start (3.95);
    rig.run ();
    ASSERT_TRUE (seq.playStateNotes (2));
    rig.run ();
    log.renders.clear ();
    rig.run (); // from 3.99 across the loop end
    ASSERT_EQ (log.renders.size (), 1u) << "waiting for its switch point, the block plays on whole";
    EXPECT_NEAR (log.renders[0].start, 3.99, 1e-9);
    EXPECT_NEAR (log.renders[0].end, 4.01, 1e-9);
    EXPECT_NEAR (rig.processor.getTransportAndPreview ().getPosition (), 0.01, 1e-9);

    rig.run (); // the wrap was the restart: the state plays from here on
    // Goes back to the same spot before the loop end, now with no state waiting. The log is
    // cleared after the extra block, so it holds just the two parts, 3.99 to 4.0 and the rest from
    // 0.0.
    rig.processor.getTransportAndPreview ().start (3.99);
    log.renders.clear ();
    rig.run ();
    ASSERT_EQ (log.renders.size (), 2u) << "with no state waiting the loop end splits the block";
    EXPECT_NEAR (log.renders[0].end, 4.0, 1e-9);
    EXPECT_NEAR (log.renders[1].start, 0.0, 1e-9);
}

TEST (ProcessorBlock, TheStatePollSlowsWhileNothingChangesAndQuickensWhenTheNotesDo)
{
    // An idle instance once woke fifty times a second to look for work.
    ProcessorRig rig;
    using Poll = QuirkstaveAudioProcessor::StateSwitchPoll;
    auto& poll = rig.processor.getParts ().getStateSwitchPoll ();
    // The callback is called directly, so the test sees each choice of interval without waiting
    // for the timer.
    poll.timerCallback ();
    EXPECT_EQ (poll.getTimerInterval (), Poll::busyMs);
    // A real wait, a little longer than the second without changes after which the poll slows
    // down.
    std::this_thread::sleep_for (std::chrono::milliseconds (1100));
    poll.timerCallback ();
    EXPECT_EQ (poll.getTimerInterval (), Poll::idleMs) << "a second with nothing new";
    rig.processor.getParts ().getMainSequence ().setNotes (std::vector<quirkstave::NoteData> (2));
    poll.timerCallback ();
    EXPECT_EQ (poll.getTimerInterval (), Poll::busyMs) << "the notes changed";
}

TEST (ProcessorBlock, AHostStateRequestIsDroppedWhileRecordingABusyEditAPreviewOrTheSong)
{
    enum class Why
    {
        none,
        armed,
        busy,
        preview,
        song
    };
    // The case none is the control: it shows that the same request does switch when nothing stands
    // in the way. Each case has its own rig, so no flag, preview or song carries over.
    for (const auto why : {Why::none, Why::armed, Why::busy, Why::preview, Why::song})
    {
        ProcessorRig rig;
        auto& p = rig.processor;
        auto& seq = p.getParts ().getMainSequence ();
        installStates (seq, 2, NotesPerState::one);
        if (why == Why::armed)
            p.recordArmed = true;
        if (why == Why::busy)
            p.getParts ().getEditorHandOver ().modalQuery = [] { return true; }; // a window's modal
        if (why == Why::preview)
            p.getTransportAndPreview ().startPreviewRun (0.0, 4.0, true, 1);
        if (why == Why::song)
        {
            auto& arr = p.getParts ().getArrangement ();
            arr.tracks ().clear ();
            auto& other = arr.addPattern ("Two", 4.0);
            auto& track = arr.addTrack ("Track");
            auto& clip = arr.addClip (track, arr.nextClipId (), other.id);
            clip.start = 0.0;
            clip.len = 8.0;
            other.getSequence ().setNotes ({NoteData ()});
            p.setSongMode (true);
            p.rebuildSongSequence ();
            // The song sequence must be finished and active before the request, or this case would
            // run like the control.
            ASSERT_TRUE (p.waitForSongBuild ());
            ASSERT_TRUE (p.songPlaybackActive ());
        }
        p.getStateSelectParameter ()->setValueNotifyingHost (2 * 0.125f);
        rig.run ();
        p.getParts ().getStateSwitchAsync ().handleAsyncUpdate ();
        EXPECT_EQ (seq.getPlayingStateId (), why == Why::none ? 2 : 0) << (int) why;
    }
}

TEST (ProcessorBlock, AToolDialogsHearDoesNotHoldBackAHostStateRequest)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    auto& seq = p.getParts ().getMainSequence ();
    installStates (seq, 2, NotesPerState::one);
    // Differs from the preview case above only in the last argument, 0 in place of 1, so the id
    // alone decides whether the request is held back.
    p.getTransportAndPreview ().startPreviewRun (0.0, 4.0, true, 0); // a tool window's Hear, id 0
    ASSERT_FALSE (p.isPreviewPlaying ()) << "only chord auditions and an extension's Hear count as a preview playing";
    p.getStateSelectParameter ()->setValueNotifyingHost (2 * 0.125f);
    rig.run ();
    p.getParts ().getStateSwitchAsync ().handleAsyncUpdate ();
    EXPECT_EQ (seq.getPlayingStateId (), 2);
}

TEST (ProcessorBlock, ControllerWheelAndPressureInputIsOfferedForLearningNotesAreNot)
{
    ProcessorRig rig;
    auto& p = rig.processor;
    const int before = p.getParts ().getRollHost ().ccLearnCounter ();
    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (2, 60, 0.5f), 0);
    rig.run (in);
    EXPECT_EQ (p.getParts ().getRollHost ().ccLearnCounter (), before) << "a note is not a controller";

    struct Case
    {
        juce::MidiMessage message;
        int number, channel;
    };
    // Controllers report their own number, while the wheel and channel pressure use -1 and -2,
    // which no MIDI controller number can equal. Channels count from 1, so 16 comes back as 16.
    for (const auto& c : {Case{juce::MidiMessage::controllerEvent (3, 11, 90), 11, 3},
                          Case{juce::MidiMessage::pitchWheel (5, 9000), -1, 5},
                          Case{juce::MidiMessage::channelPressureChange (16, 40), -2, 16}})
    {
        juce::MidiBuffer one;
        one.addEvent (c.message, 3);
        // Read again for each message, as the rig is shared and the counter keeps rising by one
        // per message.
        const int counter = p.getParts ().getRollHost ().ccLearnCounter ();
        rig.run (one);
        EXPECT_EQ (p.getParts ().getRollHost ().ccLearnCounter (), counter + 1);
        EXPECT_EQ (p.getParts ().getRollHost ().ccLearnNumber (), c.number);
        EXPECT_EQ (p.getParts ().getRollHost ().ccLearnChannel (), c.channel);
    }
}
