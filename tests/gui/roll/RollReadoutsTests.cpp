/*
 * Checks what the roll tells its user from state held elsewhere: the sounding chord, the key,
 * pitches at the playhead, the row card, parameter lanes, the reason for a block, the timeline's
 * length and the width of the keys. A real processor is attached as the roll's host, and the tests
 * set its observed keys, feed it MIDI blocks or change its settings, then read the roll's answers.
 * Other tests change the sequence, the roll's view state or its dialogs directly. Settings are
 * shared by the whole process, so what a test changes there is put back. Dialogs that close
 * themselves do so on the message loop, which has to be pumped.
 */
#include "gui/paint/RollFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "processor/BlockObservation.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchLists.h"
#include "processor/TransportAndPreview.h"
#include "settings/AppSettings.h"
#include "sketch/CCLaneXml.h"
#include "tests/support/NoteBuilder.h"
#include "tools/ChordNaming.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace quirkstave;
using test::noteOf;

namespace
{
/** A roll with a processor of its own; the interface scale that the processor sets for its kind
    of host is given back afterwards, so later tests see 100 %. */
struct ReadoutFixture : ::testing::Test
{
    // Members are built in this order and destroyed in reverse, so JUCE is up before the processor
    // and roll exist and goes down after them.
    juce::ScopedJuceInitialiser_GUI juce;
    AppSettings& settings = AppSettings::instance ();
    // Has to stand above the processor, whose constructor changes these settings. Further down it
    // would keep the changed values.
    std::tuple<bool, int, int, int> keptScale{settings.pluginContext, settings.uiScale, settings.uiScaleFit,
                                              settings.uiScaleDefault};
    QuirkstaveAudioProcessor processor;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};

    ReadoutFixture ()
    {
        // Undoes the processor's change before the roll is given its size, so layout and text
        // widths are those of the kept scale.
        restoreScale ();
        roll.setBounds (0, 0, 1200, 700);
        roll.setHost (&processor.getParts ().getRollHost ());
    }

    ~ReadoutFixture () override
    {
        // Detaches the roll before the members go, while the processor it points into is still
        // alive.
        roll.setHost (nullptr);
        restoreScale ();
    }

    void restoreScale ()
    {
        std::tie (settings.pluginContext, settings.uiScale, settings.uiScaleFit, settings.uiScaleDefault) = keptScale;
    }

    void hold (std::initializer_list<int> keys)
    {
        // One bit per key in two 64-bit words: key 60 is bit 60 of the low word, key 64 is bit 0
        // of the high one. The cast comes before the shift, as an int could not hold the higher
        // bits.
        juce::uint64 lo = 0, hi = 0;
        for (int k : keys)
            (k < 64 ? lo : hi) |= (juce::uint64) 1 << (k % 64);
        processor.getParts ().getObservation ().heldNoteView.lo = lo;
        processor.getParts ().getObservation ().heldNoteView.hi = hi;
    }

    // Gives the message loop 20 ms, enough for a card that has asked to be closed to be deleted.
    static void pump () { juce::MessageManager::getInstance ()->runDispatchLoopUntil (20); }
};
} // namespace

TEST_F (ReadoutFixture, TheSoundingChordComesFromHeldKeysPreviewsAndBentVoices)
{
    EXPECT_EQ (roll.readouts.soundingChordText (), ""); // nothing sounds

    // The lowest key is E while the chord is C major, so the bass is named after the slash. Key 60
    // reads C4 here.
    hold ({52, 55, 60});
    EXPECT_EQ (roll.readouts.soundingChordText (), "Chord: Cmaj/E  |  Notes: E3 G3 C4");

    // Keys played on the MIDI input sound moved by their channel's bend.
    hold ({});
    // The bend range in semitones. With 2, a wheel at 8192 + 4096 stands halfway up and moves a
    // key by 1.
    processor.getParts ().getObservation ().recordBendRange = 2;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> audio (processor.getTotalNumOutputChannels (), 256);
    // All messages of a call sit at sample 0 of one block and keep their order, so a wheel move
    // given first is in force when the note starts.
    const auto play = [&] (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent (m, 0);
        audio.clear ();
        processor.processBlock (audio, midi);
    };
    // One voice per channel: the bent one a semitone up (half the range of 2), the other as played.
    play ({juce::MidiMessage::pitchWheel (2, 8192 + 4096), juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100),
           juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100)});
    // Key 60 is raised to 61 while 64 on the other channel stays. These two notes form no named
    // chord, so the text has the note list alone.
    EXPECT_EQ (roll.readouts.soundingChordText (), "Notes: C#4 E4");
    roll.readouts.heldPreviewNotes = {61}; // the same pitch twice counts once
    EXPECT_EQ (roll.readouts.soundingChordText (), "Notes: C#4 E4");
    roll.readouts.heldPreviewNotes.clear ();
    // The keys are released and the wheel is centred again, so neither a note nor a bend reaches
    // the next step.
    play ({juce::MidiMessage::noteOff (2, 60), juce::MidiMessage::noteOff (3, 64),
           juce::MidiMessage::pitchWheel (2, 8192)});
    // A chord on one channel bends as a whole.
    play ({juce::MidiMessage::pitchWheel (1, 8192 + 4096), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),
           juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100)});
    // 60, 64 and 67 each go up one semitone to 61, 65 and 68, and the chord's name moves with them
    // from C to C#.
    EXPECT_EQ (roll.readouts.soundingChordText (), "Chord: C#maj  |  Notes: C#4 F4 G#4");
    play ({juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::noteOff (1, 64), juce::MidiMessage::noteOff (1, 67),
           juce::MidiMessage::pitchWheel (1, 8192)});

    // With a single pitch the text says "Note" instead of "Notes".
    roll.readouts.heldPreviewNotes = {61};
    EXPECT_EQ (roll.readouts.soundingChordText (), "Note: C#4");

    processor.getParts ().getSketchSettings ().playbackMode = 1; // trigger playback shows no chord
    EXPECT_EQ (roll.readouts.soundingChordText (), "");
    processor.getParts ().getSketchSettings ().playbackMode = 0;

    // The readout spells in the roll's key.
    PianoRollEditor::Scale flats;
    flats.highlight = true;
    flats.root = 5; // F major
    flats.flats = true;
    roll.setScale (flats);
    roll.readouts.heldPreviewNotes = {70};
    EXPECT_EQ (roll.readouts.soundingChordText (), "Note: Bb4");
    EXPECT_EQ (pitchClassName (10), "Bb"); // the roll's spelling is the registered one

    // The preview note is still held, yet the text is empty: without a host the readout shows
    // nothing at all.
    roll.setHost (nullptr);
    EXPECT_EQ (roll.readouts.soundingChordText (), "");
}

TEST_F (ReadoutFixture, TheKeyReadoutShowsOnlyWhilePlaying)
{
    for (int p : {60, 64, 67})
        sequence.addNote (noteOf (p, 0.0, 4.0));
    roll.syncFromModel ();
    // The three notes sound from 0 to 4, so the playhead is already inside the chord. The first
    // check shows that its position alone brings up no text.
    roll.rollView.playheadBeat = 1.0;
    EXPECT_EQ (roll.readouts.playheadKeyText (), "");
    roll.rollView.isPlaying = true;
    EXPECT_TRUE (roll.readouts.playheadKeyText ().startsWith ("Chord: Cmaj  |  Key: C maj 100%"))
        << roll.readouts.playheadKeyText ();
    roll.rollView.isPlaying = false;
}

TEST_F (ReadoutFixture, KeysHeldOnTheInputSoundAtThePlayheadWithTheirBend)
{
    sequence.addNote (noteOf (60, 0.0, 4.0));
    roll.syncFromModel ();
    roll.rollView.playheadBeat = 1.0;
    roll.rollView.isPlaying = true;
    // One pitch per channel with the bend already in it, hence the half semitone. A pitch counts
    // while its channel's bit is set in the mask, here bits 2 and 9.
    processor.getParts ().getObservation ().heldNoteView.pitch[2] = 67.5f;
    processor.getParts ().getObservation ().heldNoteView.pitch[9] = 40.0f;
    processor.getParts ().getObservation ().heldNoteView.channelMask = (1u << 2) | (1u << 9);
    auto sounding = roll.soundingPitchesAtPlayhead ();
    // Two held keys and one written note, sorted from the lowest up. An id of -1 tells a held key
    // from a note of the sequence.
    ASSERT_EQ (sounding.size (), 3u);
    EXPECT_DOUBLE_EQ (sounding[0].pitch, 40.0);
    EXPECT_EQ (sounding[0].noteId, -1);
    EXPECT_DOUBLE_EQ (sounding[1].pitch, 60.0);
    EXPECT_DOUBLE_EQ (sounding[2].pitch, 67.5);

    // Stopped, held keys still sound, and they stand in for the selection.
    roll.rollView.isPlaying = false;
    roll.rollView.selectedNoteIds = {roll.getNotes ().front ().id};
    sounding = roll.soundingPitchesAtPlayhead ();
    ASSERT_EQ (sounding.size (), 2u);
    EXPECT_EQ (sounding[1].noteId, -1);
    // The pitches stay in the array. Clearing the mask is enough to silence them, and the selected
    // note then takes their place.
    processor.getParts ().getObservation ().heldNoteView.channelMask = 0;
    sounding = roll.soundingPitchesAtPlayhead ();
    ASSERT_EQ (sounding.size (), 1u);
    EXPECT_TRUE (sounding[0].fromSelection);
}

TEST_F (ReadoutFixture, ThePitchesAtThePlayheadFollowCurvesWhilePlayingAndTheSelectionWhileStopped)
{
    const int bent =
        sequence.addNote (noteOf (60, 0.0, 4.0).withMicroPitch (0.25).withPitch ({{0.0, 0.0}, {1.0, 4.0}}));
    sequence.addNote (noteOf (55, 0.0, 4.0));
    // At 50 it would be the lowest pitch of all, so it would show up as the first result if ghosts
    // were counted.
    auto ghost = noteOf (50, 0.0, 4.0).build ();
    ghost.ghosted = true;
    sequence.addNote (ghost);
    // Starts at beat 2, so it is not sounding when the playhead stands at 1.
    const int later = sequence.addNote (noteOf (72, 2.0, 1.0));
    // Ten more notes from 80 to 89 make twelve sounding ones. The eight lowest are 55, the bent
    // note and 80 to 85, which is why the last result is 85.
    for (int k = 0; k < 10; ++k)
        sequence.addNote (noteOf (80 + k, 0.0, 8.0));
    roll.syncFromModel ();

    roll.rollView.isPlaying = true;
    roll.rollView.playheadBeat = 1.0;
    auto sounding = roll.soundingPitchesAtPlayhead ();
    ASSERT_EQ (sounding.size (), 8u); // the lowest eight of twelve; the ghost is silent
    EXPECT_DOUBLE_EQ (sounding[0].pitch, 55.0);
    // 60 for the note, 0.25 micro pitch and 4 x 1/4 of bend at beat 1 of 4 give 61.25.
    EXPECT_NEAR (sounding[1].pitch, 61.25, 1e-9); // a quarter of the way up a 4-semitone bend
    EXPECT_EQ (sounding[1].noteId, bent);
    EXPECT_DOUBLE_EQ (sounding[1].beat, 1.0);
    EXPECT_FALSE (sounding[1].fromSelection);
    EXPECT_DOUBLE_EQ (sounding[7].pitch, 85.0);

    roll.rollView.isPlaying = false;
    EXPECT_TRUE (roll.soundingPitchesAtPlayhead ().empty ()); // stopped, nothing chosen
    roll.rollView.focusedNoteId = later;
    sounding = roll.soundingPitchesAtPlayhead ();
    ASSERT_EQ (sounding.size (), 1u);
    EXPECT_EQ (sounding[0].noteId, later);
    // It starts at 2 and is 1 long, so its end is beat 3. The playhead is still at 1 and plays no
    // part.
    EXPECT_DOUBLE_EQ (sounding[0].beat, 3.0); // shown at its end
    EXPECT_TRUE (sounding[0].fromSelection);
    roll.rollView.selectedNoteIds = {bent}; // a selection outranks the focus
    sounding = roll.soundingPitchesAtPlayhead ();
    ASSERT_EQ (sounding.size (), 1u);
    EXPECT_NEAR (sounding[0].pitch, 60.25, 1e-9); // the curve at the note's start
}

TEST_F (ReadoutFixture, TheProcessorGetsEveryNewKeySpelling)
{
    EXPECT_EQ (processor.getParts ().getEditorHandOver ().processorNamingKey,
               roll.getNaming ().spellingKey ()); // copied on attach

    PianoRollEditor::Scale d;
    d.highlight = true;
    d.root = 2; // D major: F# and C#
    roll.setScale (d);
    roll.getNaming ().noteNaming ();
    EXPECT_EQ (processor.getParts ().getEditorHandOver ().processorNamingKey, roll.getNaming ().spellingKey ());
    // With 0 as the last argument key 60 is C5, so 66 reads F#5. The chord readout above counts
    // its octaves one lower.
    EXPECT_EQ (spellNoteName (processor.getParts ().getEditorHandOver ().processorNaming, 66, 0), "F#5");
    EXPECT_EQ (spellNoteName (processor.getParts ().getEditorHandOver ().processorNaming, 61, 0), "C#5");
}

TEST_F (ReadoutFixture, TheRowSettingsCardOpensBesideTheKeysAndAppliesItsResult)
{
    const int onRow = sequence.addNote (noteOf (62, 0.0, 1.0));
    const int otherRow = sequence.addNote (noteOf (64, 1.0, 1.0));
    roll.syncFromModel ();
    const int headerBottom = roll.getGeometry ().headerHeight;

    struct Case
    {
        float y;
        int expectedTop;
    };
    // The card is 190 high and centred on y, so 400 gives 400 - 95. At 10 the top would be -85 and
    // is held below the header. At 690 the card would run past the roll's 700 and is held 4 px
    // above the bottom.
    const Case cases[] = {{400.0f, 400 - 95}, {10.0f, headerBottom}, {690.0f, 700 - 190 - 4}};
    for (const auto& c : cases)
    {
        roll.openRowSettings (62, c.y);
        ASSERT_NE (roll.rowCard.dialog, nullptr);
        EXPECT_EQ (roll.rowCard.dialog->getBounds (),
                   juce::Rectangle<int> (roll.getKeysWidth () + 4, c.expectedTop, 300, 190))
            << c.y;
        EXPECT_EQ (roll.rowCard.dialog->getParentComponent (), &roll);
    }
    EXPECT_EQ (roll.getNumChildComponents (), 1); // a new card replaced the old one
    EXPECT_EQ (roll.rowCard.dialog->noteLabel, "D5");

    roll.openRowSettings (62, 400.0f);
    // A plain pointer may be kept across the clicks below, Apply included, because the card is
    // deleted by the message loop and not inside its own click. It must not be used after the
    // pump.
    auto* card = roll.rowCard.dialog.get ();
    card->clickAt (card->toggleRect.getCentre ()); // the colour section grows the card
    EXPECT_EQ (roll.rowCard.dialog->getHeight (), 260);

    const auto undoSteps = sequence.getUndoPushCount ();
    // The spaces around the name have to be gone from the label and from the stored setting.
    card->nameEditor.setText ("  Snare ");
    card->clickAt (card->swatchRects[1].getCentre ());
    EXPECT_EQ (card->colour, 0xFF3B82F6u);
    card->clickAt (card->applyRect.getCentre ());
    EXPECT_EQ (sequence.getUndoPushCount (), undoSteps + 1);
    NoteData n;
    ASSERT_TRUE (sequence.getNote (onRow, n));
    EXPECT_TRUE (n.hasCustomColours);
    EXPECT_EQ (n.colA, 0xFF3B82F6u);
    ASSERT_TRUE (sequence.getNote (otherRow, n));
    EXPECT_FALSE (n.hasCustomColours);
    EXPECT_EQ (roll.getNaming ().rowLabel (62), "Snare");
    {
        // The processor's map is guarded by this lock, which the braces release before the test
        // goes on.
        const juce::ScopedLock sl (processor.getParts ().getSketchLists ().customNoteLock);
        // Counted before it is indexed, since operator[] would insert an empty entry for a missing
        // key.
        ASSERT_EQ (processor.getParts ().getSketchLists ().customNoteSettings.count (62), 1u);
        EXPECT_EQ (processor.getParts ().getSketchLists ().customNoteSettings[62].name, "Snare");
    }
    // The keys widen to the name's width in the bold 10 px face plus 10, but are never narrower
    // than 46.
    const int nameWidth =
        (int) RollFonts::installed (currentUiScale ()).get (RollFonts::appBold, 10.0f).getStringWidthFloat ("Snare")
        + 10;
    EXPECT_EQ (roll.getKeysWidth (), juce::jmax (46, nameWidth));
    pump ();
    EXPECT_EQ (roll.rowCard.dialog, nullptr); // the card closed itself afterwards
    EXPECT_EQ (roll.getNumChildComponents (), 0);

    sequence.undo (); // the recolouring was one step
    ASSERT_TRUE (sequence.getNote (onRow, n));
    EXPECT_FALSE (n.hasCustomColours);

    // Clearing removes the entry and leaves the notes' colours alone; so does Cancel's close.
    roll.openRowSettings (62, 400.0f);
    roll.rowCard.dialog->clickAt (roll.rowCard.dialog->clearRect.getCentre ());
    EXPECT_EQ (roll.rowCard.customNoteSettings.count (62), 0u);
    // With its entry gone the row falls back to the plain note name.
    EXPECT_EQ (roll.getNaming ().rowLabel (62), roll.getNaming ().noteName (62));
    pump ();
    roll.openRowSettings (62, 400.0f);
    roll.rowCard.dialog->clickAt (roll.rowCard.dialog->cancelRect.getCentre ());
    pump ();
    EXPECT_EQ (roll.rowCard.dialog, nullptr);
}

TEST_F (ReadoutFixture, AParameterLaneIsMadeOnceAndOpened)
{
    roll.showParameterLane (0, {});
    auto lanes = sequence.getCCLanesCopy ();
    ASSERT_EQ (lanes.size (), 1u);
    // Parameter lanes use numbers from -1000 downwards: index 0 gives -1000 and index 5 gives
    // -1005. The default name counts from one, so index 0 is "Param 1".
    EXPECT_EQ (lanes[0].cc, -1000);
    EXPECT_EQ (lanes[0].name, "Param 1");
    EXPECT_EQ (lanes[0].ch, -1) << "a parameter lane is on any channel";
    // The channel of -1 has to survive being written and read back, or a reloaded lane would be
    // tied to another channel.
    if (const auto xml = writeCCLanesXml (lanes); xml != nullptr)
    {
        const auto reloaded = readCCLanesXml (*xml);
        ASSERT_EQ (reloaded.size (), 1u);
        EXPECT_EQ (reloaded[0].ch, lanes[0].ch);
    }
    else
    {
        ADD_FAILURE () << "the lanes were not written";
    }
    EXPECT_EQ (roll.lanePanel.state ().activeCcLaneId, lanes[0].id);
    EXPECT_EQ (roll.lanePanel.state ().activeLaneTab, 4);
    EXPECT_TRUE (roll.exprPanelOpen);
    EXPECT_EQ (roll.getLanes ().size (), 1u);

    // The active lane is cleared first, so the check below proves that the second call selected
    // the lane again. The name passed in does not rename it.
    roll.lanePanel.state ().activeCcLaneId = -1;
    roll.showParameterLane (0, "ignored"); // found: selected, not made again
    EXPECT_EQ (sequence.getCCLanesCopy ().size (), 1u);
    EXPECT_EQ (roll.lanePanel.state ().activeCcLaneId, lanes[0].id);

    processor.setParamMapping (5, 3, "Cutoff", -1);
    roll.showParameterLane (5, {}); // named after the mapping
    lanes = sequence.getCCLanesCopy ();
    ASSERT_EQ (lanes.size (), 2u);
    EXPECT_EQ (lanes[1].name, "Cutoff");
    EXPECT_EQ (lanes[1].cc, -1005);
    roll.showParameterLane (7, "Resonance");
    // This index has no mapping, so the name handed in is used.
    EXPECT_EQ (sequence.getCCLanesCopy ().back ().name, "Resonance");
}

TEST_F (ReadoutFixture, TheBlockReasonIsTheFirstThatHolds)
{
    EXPECT_EQ (roll.modalBlockReason (), "");
    roll.perform.strokeActive = true; // a Perform take (driven from its tool in RollPerformTests)
    EXPECT_EQ (roll.modalBlockReason (), "Stop recording first");
    // The stroke is still active, so both reasons hold at once and Free Transform is the one
    // named.
    roll.toolWindows.freeTransformPending = true;
    EXPECT_EQ (roll.modalBlockReason (), "Apply or cancel Free Transform first (Enter / Esc)");
    roll.toolWindows.freeTransformPending = roll.perform.strokeActive = false;

    // The dialog is built by hand and shown in the roll, as being visible is what makes it block.
    // Hidden further down, it still exists but no longer counts.
    roll.toolWindows.lfoDialog = std::make_unique<LFODialog> ();
    roll.addAndMakeVisible (*roll.toolWindows.lfoDialog);
    // An Expression panel with edits not yet applied.
    auto& expression = roll.expression.exprPanel;
    expression = std::make_unique<ExpressionToolDialog> ();
    roll.addAndMakeVisible (*expression);
    // The roll's expression part owns the panel, and the tool windows are told about it
    // separately.
    roll.toolWindows.expressionPanel = expression.get ();
    expression->hasUnappliedChanges = true;
    EXPECT_EQ (roll.modalBlockReason (), "Close the LFO Generator first");
    roll.toolWindows.lfoDialog->setVisible (false);
    EXPECT_EQ (roll.modalBlockReason (), "Apply or cancel the Expression panel first");
    expression->hasUnappliedChanges = false;
    EXPECT_EQ (roll.modalBlockReason (), "");
    // Taken out of the roll before it is deleted. The child count at the end confirms that neither
    // dialog is left behind.
    roll.removeChildComponent (expression.get ());
    expression.reset ();
    roll.toolWindows.closeToolDialog (roll.toolWindows.lfoDialog);
    EXPECT_EQ (roll.getNumChildComponents (), 0);

    // The second processor is local and goes before the fixture's own, so the link to it has to be
    // ended within the test.
    QuirkstaveAudioProcessor other;
    processor.startNoteLink (&other);
    EXPECT_EQ (roll.modalBlockReason (), "Switch back from the Link edit first - states are per instance");
    processor.endNoteLink ();

    processor.recordArmed = true; // armed alone does not record
    EXPECT_EQ (roll.modalBlockReason (), "");
    // Recording means armed and running together: the reason appears once the transport starts,
    // although no Perform stroke is active.
    processor.getTransportAndPreview ().start (0.0);
    EXPECT_EQ (roll.modalBlockReason (), "Stop recording first");
    processor.getTransportAndPreview ().stop ();
    processor.recordArmed = false;
}

TEST_F (ReadoutFixture, TheTimelineReachesThePlayheadUnlessTriggersPlay)
{
    sequence.addNote (noteOf (60, 0.0, 10.0));
    roll.syncFromModel ();
    EXPECT_DOUBLE_EQ (roll.timelineContentBeats (), 10.0);
    roll.rollView.isPlaying = true;
    roll.rollView.playheadBeat = 300.0;
    // Playing far past the last note's end at 10 stretches the content to the playhead.
    EXPECT_DOUBLE_EQ (roll.timelineContentBeats (), 300.0);
    // Bars have 4 beats, so 8 bars add 32. 300 is itself a whole number of bars, and 332 needs no
    // rounding up.
    EXPECT_EQ (roll.timelineViewBeats (), 332); // 300 and 8 bars, in whole bars
    // In trigger mode the playhead is left out even while it stands at 300, so the length is the
    // notes' own again.
    processor.getParts ().getSketchSettings ().playbackMode = 1;
    EXPECT_DOUBLE_EQ (roll.timelineContentBeats (), 10.0);
    processor.getParts ().getSketchSettings ().playbackMode = 0;
    roll.rollView.isPlaying = false;
}

TEST_F (ReadoutFixture, RatioLabelsWidenTheKeysOnlyForARootDependentSnap)
{
    // A process-wide setting, so it is kept here and written back at the end.
    const int userWidth = settings.pianoKeyUserWidth;
    settings.pianoKeyUserWidth = 0;
    roll.setView (0.0f, 55.0f, 2.0f, 2.0f); // tall rows: the labels use the 12 px face
    // The label's face follows the row height and stops at 12 px. The expected width is measured
    // with the same size, plus 12 px of room.
    const float rowH = roll.getGeometry ().pixelsPerRow ();
    const int ratioWidth = (int) RollFonts::installed (currentUiScale ())
                               .get (RollFonts::appBold, juce::jmin (rowH - 1.0f, 12.0f))
                               .getStringWidthFloat ("G#5  11/8")
                           + 12;
    // Were the label no wider than 46, the first case could not be told from the others.
    ASSERT_GT (ratioWidth, 46);

    struct Case
    {
        bool snapOn, loaded, rootDependent;
        int expected;
    };
    // The keys widen when the snap is on, a preset is loaded and it depends on the root. The last
    // three cases each fail one of these and fall back to 46.
    const Case cases[] = {
        {true, true, true, ratioWidth}, {false, true, true, 46}, {true, true, false, 46}, {true, false, false, 46}};
    for (const auto& c : cases)
    {
        auto snap = roll.getTuneSnap ();
        snap.on = c.snapOn;
        roll.setTuneSnap (snap);
        // Otherwise the preset of the case before would still be there in the one that wants none.
        roll.tuningSnap.loadedPreset.reset ();
        if (c.loaded)
        {
            // A copy, so changing its flag leaves the built-in preset as it is for the next case.
            auto preset = builtInTuningPresets ()[3]; // "11-Limit"
            preset.rootDependent = c.rootDependent;
            roll.tuningSnap.loadedPreset = preset;
        }
        // The preset was written straight into the field, so the width is asked for explicitly
        // before it is read.
        roll.updateKeysWidth ();
        EXPECT_EQ (roll.getKeysWidth (), c.expected) << c.snapOn << c.loaded << c.rootDependent;
    }
    settings.pianoKeyUserWidth = userWidth;
}
