#include "instruments/BuiltInInstruments.h"
#include "processor/ProcessorParameters.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchRecords.h"
#include "sketch/SketchDocument.h"
#include "tests/support/DenseSketchState.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace quirkstave;

namespace
{
// What a host hears: JUCE's VST3 wrapper turns this notice into setDirty, ours for CLAP into
// clap_host_state.mark_dirty.
struct NoticeCounter : juce::AudioProcessorListener
{
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        stateChanged += details.nonParameterStateChanged ? 1 : 0;
        parameterInfo += details.parameterInfoChanged ? 1 : 0;
    }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    int stateChanged = 0, parameterInfo = 0;
};

struct Rig
{
    Rig ()
    {
        p.addListener (&heard);
        settle ();
    }
    ~Rig () { p.removeListener (&heard); }

    // Runs the message loop until the instance has looked at its state twice more (a look that
    // was due and one after it), so that everything done before was seen.
    void settle ()
    {
        const int from = p.getSavedStateLooks ();
        const auto deadline = juce::Time::getMillisecondCounter () + 20000;
        while (p.getSavedStateLooks () < from + 2 && juce::Time::getMillisecondCounter () < deadline)
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
        ASSERT_GE (p.getSavedStateLooks (), from + 2) << "the instance never looked";
    }

    // Runs the message loop until the instance has looked at its state once more.
    void lookOnce ()
    {
        const int from = p.getSavedStateLooks ();
        const auto deadline = juce::Time::getMillisecondCounter () + 20000;
        while (p.getSavedStateLooks () < from + 1 && juce::Time::getMillisecondCounter () < deadline)
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    }

    // Settles until the restore's own changes are behind it as well.
    void settleAfterRestore ()
    {
        for (int i = 0; i < 4; ++i)
            settle ();
    }

    QuirkstaveAudioProcessor p;
    NoticeCounter heard;
};
} // namespace

// One edit of each kind a user makes in the window: the host hears of each once.
TEST (ProcessorHostNotice, EachEditOfTheSavedStateIsToldOnce)
{
    Rig rig;
    auto& p = rig.p;
    rig.settleAfterRestore ();
    ASSERT_EQ (rig.heard.stateChanged, 0) << "a new instance has changed nothing";

    const std::pair<const char*, std::function<void ()>> edits[] = {
        {"a note added", [&] { p.getParts ().getMainSequence ().addNote (test::noteOf (64, 1.0, 1.0)); }},
        {"the synth's octave", [&]
         { p.getParts ().getBuiltInSynth ().setOctave (p.getParts ().getBuiltInSynth ().getSettings ().octave + 1); }},
        {"the synth's level", [&] { p.getParts ().getBuiltInSynth ().setLevel (-12.5f); }},
        {"the output mode",
         [&]
         {
             p.getParts ().getSketchSettings ().midiOutputMode.exchange (
                 1 - p.getParts ().getSketchSettings ().midiOutputMode.load ());
         }},
    };
    int expected = 0;
    for (const auto& [what, edit] : edits)
    {
        edit ();
        rig.settle ();
        EXPECT_EQ (rig.heard.stateChanged, ++expected) << what;
        rig.settle ();
        EXPECT_EQ (rig.heard.stateChanged, expected) << what << ": told once, not again";
    }

    // Several edits before the next look: one notice for them all.
    p.getParts ().getMainSequence ().addNote (test::noteOf (65, 2.0, 1.0));
    p.getParts ().getBuiltInSynth ().setLevel (-3.0f);
    p.tellHostStateChanged ();
    rig.settle ();
    EXPECT_EQ (rig.heard.stateChanged, expected + 1);
}

// One action that writes the state over several looks (a choice and what follows from it) is one
// change to the host; a knob turned for a long while is told about once a second, not at every look.
TEST (ProcessorHostNotice, AnEditSpreadOverSeveralLooksIsToldOnce)
{
    Rig rig;
    auto& p = rig.p;
    rig.settleAfterRestore ();
    p.getParts ().getMainSequence ().addNote (test::noteOf (64, 1.0, 1.0));
    rig.lookOnce ();
    p.getParts ().getBuiltInSynth ().setLevel (-9.0f);
    rig.lookOnce ();
    p.getParts ().getSketchSettings ().midiOutputMode.exchange (
        1 - p.getParts ().getSketchSettings ().midiOutputMode.load ());
    rig.settle ();
    rig.settle ();
    EXPECT_EQ (rig.heard.stateChanged, 1);

    const auto started = juce::Time::getMillisecondCounter ();
    int looks = 0;
    for (float level = -20.0f; juce::Time::getMillisecondCounter () - started < 2500; level += 0.1f, ++looks)
    {
        p.getParts ().getBuiltInSynth ().setLevel (level);
        rig.lookOnce ();
    }
    rig.settle ();
    const auto seconds = (int) ((juce::Time::getMillisecondCounter () - started) / 1000);
    const int told = rig.heard.stateChanged - 1;
    EXPECT_GE (told, 2) << "a long turn is still told while it lasts";
    EXPECT_LE (told, seconds + 1) << told << " notices for " << looks << " looks";
}

// A restore is the host's own state: no notice, on the message thread or on a host thread, while
// the parameter-information notice of the restore stays. A host parameter that moves a synth
// knob is the host's own change too.
TEST (ProcessorHostNotice, ARestoreOrAHostParameterIsNoNews)
{
    juce::MemoryBlock saved;
    {
        QuirkstaveAudioProcessor source;
        source.getParts ().getMainSequence ().addNote (test::noteOf (60, 0.0, 2.0));
        source.getParts ().getBuiltInSynth ().setLevel (-20.0f);
        source.getParts ().getSketchSettings ().midiOutputMode.exchange (1);
        source.getStateInformation (saved);
    }

    Rig rig;
    rig.settleAfterRestore ();
    const int infoBefore = rig.heard.parameterInfo;
    rig.p.setStateInformation (saved.getData (), (int) saved.getSize ());
    rig.settleAfterRestore ();
    EXPECT_EQ (rig.heard.stateChanged, 0) << "restored on the message thread";
    EXPECT_GT (rig.heard.parameterInfo, infoBefore) << "the restore's parameter notice stays";
    EXPECT_EQ (rig.p.getParts ().getMainSequence ().getNoteCount (), 1);

    // The message loop runs meanwhile, as in a host, so the instance may look while it restores.
    std::atomic<bool> restored{false};
    std::thread host (
        [&]
        {
            rig.p.setStateInformation (saved.getData (), (int) saved.getSize ());
            restored = true;
        });
    while (! restored.load ())
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (1);
    host.join ();
    rig.settleAfterRestore ();
    EXPECT_EQ (rig.heard.stateChanged, 0) << "restored on a host thread";

    // The host parameter that the default mappings give the synth's level.
    rig.p.setParamMapping (7, 7, "Level", -1);
    rig.settle ();
    const int before = rig.heard.stateChanged;
    rig.p.getMappableParameter (7)->setValueNotifyingHost (0.25f);
    rig.settle ();
    EXPECT_EQ (rig.p.getParts ().getBuiltInSynth ().getLevelDb (), 66.0f * 0.25f - 60.0f)
        << "the parameter moved the level";
    EXPECT_EQ (rig.heard.stateChanged, before) << "a host parameter moved the synth's level";

    // After all that, the user's own edit is still heard.
    rig.p.getParts ().getBuiltInSynth ().setOctave (rig.p.getParts ().getBuiltInSynth ().getSettings ().octave - 1);
    rig.settle ();
    EXPECT_EQ (rig.heard.stateChanged, before + 1);
}

// A host's project whose sketch was cut at the note cap on load: the host's saves get the state
// back as it came, so the project keeps the notes this instance could not take, until the sketch is
// edited (an edit seen by a look, or one made since the last look); from then on the instance's own.
TEST (ProcessorHostNotice, ACutRestoreGoesBackToTheHostWholeUntilTheSketchIsEdited)
{
    const auto big = test::manyNotesState ((int) sketchlimits::maxNotes + 5);
    const auto save = [] (QuirkstaveAudioProcessor& p)
    {
        juce::MemoryBlock b;
        p.getStateInformation (b);
        return b;
    };
    const auto notesIn = [] (const juce::MemoryBlock& state)
    {
        QuirkstaveAudioProcessor reader;
        reader.setStateInformation (state.getData (), (int) state.getSize ());
        return reader.getParts ().getMainSequence ().getNoteCount () + reader.sketchDoc.notesLeftOut.load ();
    };
    struct Edit
    {
        const char* what;
        std::function<void (QuirkstaveAudioProcessor&)> make;
        int notesAfter;
    };
    const Edit edits[] = {
        {"a note added",
         [] (QuirkstaveAudioProcessor& p) { p.getParts ().getMainSequence ().addNote (test::noteOf (64, 1.0, 1.0)); },
         (int) sketchlimits::maxNotes + 1},
        {"the output mode",
         [] (QuirkstaveAudioProcessor& p)
         {
             p.getParts ().getSketchSettings ().midiOutputMode.exchange (
                 1 - p.getParts ().getSketchSettings ().midiOutputMode.load ());
         },
         (int) sketchlimits::maxNotes},
    };
    for (const auto& edit : edits)
        for (const bool looked : {true, false})
        {
            SCOPED_TRACE (std::string (edit.what) + (looked ? ", seen by a look" : ", before the next look"));
            Rig rig;
            auto& p = rig.p;
            rig.settleAfterRestore ();
            ASSERT_TRUE (p.restoreHostState (big.getData (), (int) big.getSize ()));
            EXPECT_EQ (p.getParts ().getMainSequence ().getNoteCount (), (int) sketchlimits::maxNotes);
            EXPECT_EQ (p.sketchDoc.notesLeftOut.load (), 5);
            EXPECT_TRUE (save (p) == big) << "at once";
            rig.settleAfterRestore ();
            EXPECT_TRUE (save (p) == big) << "once the restore has settled";
            EXPECT_EQ (rig.heard.stateChanged, 0);

            // A state refused leaves the sketch, and what the host gets, as they were.
            const juce::MemoryBlock half (big.getData (), big.getSize () / 2);
            EXPECT_FALSE (p.restoreHostState (half.getData (), (int) half.getSize ()));
            rig.settleAfterRestore ();
            EXPECT_TRUE (save (p) == big) << "after a refused state";

            edit.make (p);
            if (looked)
                rig.settle ();
            const auto after = save (p);
            EXPECT_FALSE (after == big);
            EXPECT_EQ (notesIn (after), edit.notesAfter);
            rig.settle ();
            EXPECT_FALSE (save (p) == big) << "never again for this restore";
        }

    // A whole state restored after a cut one is the host's from then on, and so is the sketch's file.
    Rig rig;
    ASSERT_TRUE (rig.p.restoreHostState (big.getData (), (int) big.getSize ()));
    const auto small = test::manyNotesState (3);
    ASSERT_TRUE (rig.p.restoreHostState (small.getData (), (int) small.getSize ()));
    EXPECT_EQ (notesIn (save (rig.p)), 3);
    ASSERT_TRUE (rig.p.restoreHostState (big.getData (), (int) big.getSize ()));
    juce::MemoryBlock own;
    rig.p.writeCurrentState (own);
    EXPECT_FALSE (own == big) << "the sketch's own files get what the instance holds";
    EXPECT_EQ (notesIn (own), (int) sketchlimits::maxNotes);
}
