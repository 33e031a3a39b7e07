/*
 * Drives the piano roll editor headlessly and checks the state and pixels that come out. Most
 * tests take a roll and its note sequence from a shared fixture, set fields directly instead of
 * sending mouse events, then run the tick or a paint by hand and read the result back. The order
 * matters: notes go into the sequence first, the roll copies them through syncFromModel or a tick,
 * and painting works from that copy. Tests with a processor lend its host to the roll and take it
 * back before the processor is destroyed. Two tests need no roll and check the stacked-note search
 * on plain lists, one of them against a slow pairwise version.
 */
#include "appearance/GradientPresets.h"
#include "appearance/Theme.h"
#include "gui/paint/RollQueries.h"
#include "gui/roll/CustomNoteSettingsDialog.h"
#include "gui/roll/HostMarkerRepaint.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/Recorder.h"
#include "settings/AppSettings.h"
#include "settings/SettingsLocation.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Snapshots.h"
#include "tools/edits/DuplicateNotes.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

using namespace quirkstave;
using test::noteOf;

namespace
{
// Adds hand-driven time to the shared roll fixture, so that a test decides how many ticks have run
// instead of waiting for the timer.
struct ComponentFixture : test::RollFixture
{
    /** Runs the roll's tick a number of times straight away, each as if the full 33 ms had
        passed since the one before (the panel slide follows the clock). */
    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            // Moving the stored time back by one interval makes the next callback measure at least
            // 33 ms, although almost none has passed. Without it a run of ticks would hardly
            // advance the slide. The subtraction is unsigned, so it wraps without undefined
            // behaviour when the value is small.
            roll.tick.bottomPanelAnimMs -= (juce::uint32) RollTick::intervalMs;
            // Called directly, so a tick runs even when the timer has stopped. That lets a test
            // check isTimerRunning afterwards for what the tick itself decided.
            roll.timerCallback ();
        }
    }
    /** Delivers the messages the tick posted. */
    static void deliverPosted () { juce::MessageManager::getInstance ()->runDispatchLoopUntil (10); }

    // The margin of 0.05 keeps rounding and faint antialiasing from counting as a change. A false
    // result therefore does not mean that b is the brighter one; the two may just be close.
    static bool brighter (juce::Colour a, juce::Colour b)
    {
        return a.getPerceivedBrightness () > b.getPerceivedBrightness () + 0.05f;
    }
};

/** A processor for the tests that need one; the interface scale it sets is given back. */
struct ScaleKeeper
{
    // Must be declared before kept: members are initialised in declaration order, and kept reads
    // its four values through this reference.
    AppSettings& settings = AppSettings::instance ();
    // Copies of the values, taken when the keeper is built. It has to be constructed before the
    // processor, or it would record the scale the processor has already set.
    std::tuple<bool, int, int, int> kept{settings.pluginContext, settings.uiScale, settings.uiScaleFit,
                                         settings.uiScaleDefault};
    ~ScaleKeeper () { restore (); }
    void restore ()
    {
        // std::tie makes a tuple of references, so this one assignment writes all four settings.
        // Their order must match the initialiser of kept; three of them are ints, and swapping two
        // would still compile. Calling it twice does no harm, which the tests rely on: once by
        // hand after the processor is built, once from the destructor.
        std::tie (settings.pluginContext, settings.uiScale, settings.uiScaleFit, settings.uiScaleDefault) = kept;
    }
};
} // namespace

// Checks what the constructor alone sets up, before any tick or paint: a running timer, the file
// types accepted for dropping, the status text and the gradient list.
TEST_F (ComponentFixture, TheRollIsBuiltWithItsTickPresetsAndDropTarget)
{
    EXPECT_TRUE (roll.isTimerRunning ());
    EXPECT_EQ (roll.getTimerInterval (), 33);
    EXPECT_TRUE (roll.getTooltip ().isEmpty ());
    EXPECT_TRUE (roll.isInterestedInFileDrag ({"/tmp/a.mid"}));
    EXPECT_FALSE (roll.isInterestedInFileDrag ({"/tmp/a.txt"}));
    EXPECT_EQ (roll.tick.linkStatusText, "Not connected");
    EXPECT_EQ (roll.toolWindows.extState, nullptr);

    const auto presets = buildGradientPresets ();
    // An assertion rather than an expectation, because the lines below index up to entry 6 and
    // would read past the end of a shorter list.
    ASSERT_EQ (presets.size (), 8u);
    EXPECT_EQ (presets[5].name, "Mono Fade");
    EXPECT_EQ (presets[5].stops.size (), 2u);
    EXPECT_EQ (presets[6].name, "Rainbow");
    EXPECT_EQ (presets[6].stops.size (), 7u);
    // Index 7 is the last of the eight presets, and 99 is past the end, so the two lookups cover
    // both sides of the range check.
    EXPECT_EQ (gradientPreset (roll.rollView.gradientPresets, 7).name, "Thermal");
    EXPECT_EQ (gradientPreset (roll.rollView.gradientPresets, 99).name, presets[0].name); // out of range: the first
}

TEST_F (ComponentFixture, ThePlayheadPictureComesOnlyFromThePlayheadFolder)
{
    // The settings object is shared by the whole process, so the stored file name is kept here and
    // written back on the last line of the test.
    auto& settings = AppSettings::instance ();
    const auto keep = settings.playheadImageFile;
    const auto folder = settingsFolder ().getChildFile ("Playhead");
    ASSERT_TRUE (folder.createDirectory ());
    juce::Image picture (juce::Image::ARGB, 12, 20, true);
    picture.setPixelAt (3, 4, juce::Colours::red);
    {
        // The inner scope closes the stream before the roll opens the file; FileOutputStream
        // buffers, and the tail of the picture might otherwise still be in memory.
        juce::FileOutputStream out (folder.getChildFile ("head.png"));
        ASSERT_TRUE (juce::PNGImageFormat ().writeImageToStream (picture, out));
    }
    {
        // A real, readable picture one level above the Playhead folder. It is what the name with
        // the leading dots points to further down, so a refusal there cannot be put down to a
        // missing file.
        juce::FileOutputStream out (folder.getSiblingFile ("outside.png"));
        ASSERT_TRUE (juce::PNGImageFormat ().writeImageToStream (picture, out));
    }

    settings.playheadImageFile = "head.png";
    // The setting has to be written before this line, because the constructor is what loads the
    // picture. The later cases reuse the same editor and call restorePlayheadImage themselves.
    PianoRollEditor withPicture (sequence);
    ASSERT_TRUE (withPicture.playheadPicture.playheadPicture.image.isValid ());
    EXPECT_EQ (withPicture.playheadPicture.playheadPicture.image.getWidth (), 12);

    // A copy of the picture that has just loaded, so the file name is the one difference between
    // success and refusal.
    folder.getChildFile ("head.png").copyFileTo (folder.getChildFile ("cursor.png"));
    settings.playheadImageFile = "cursor.png"; // only the names the roll itself writes are read
    // The editor still holds the first picture at this point. The check that follows therefore
    // also shows that a refused name drops the old picture instead of leaving it in place.
    withPicture.restorePlayheadImage ();
    EXPECT_FALSE (withPicture.playheadPicture.playheadPicture.hasPicture ());

    settings.playheadImageFile = "../outside.png"; // a stored name cannot leave the folder
    withPicture.restorePlayheadImage ();
    EXPECT_FALSE (withPicture.playheadPicture.playheadPicture.hasPicture ());
    settings.playheadImageFile = "missing.png";
    withPicture.restorePlayheadImage ();
    EXPECT_FALSE (withPicture.playheadPicture.playheadPicture.hasPicture ());
    // A header stating 30000 x 30000 pixels is refused before anything is decoded.
    const juce::uint8 huge[] = {0x89, 'P', 'N', 'G',  0x0d, 0x0a, 0x1a, 0x0a, 0,    0, 0, 13, 'I', 'H', 'D',
                                'R',  0,   0,   0x75, 0x30, 0,    0,    0x75, 0x30, 8, 6, 0,  0,   0};
    // Reuses the name that loaded at the start of the test, so the refusal this time comes from
    // the content and not from the name.
    ASSERT_TRUE (folder.getChildFile ("head.png").replaceWithData (huge, sizeof (huge)));
    settings.playheadImageFile = "head.png";
    withPicture.restorePlayheadImage ();
    EXPECT_FALSE (withPicture.playheadPicture.playheadPicture.hasPicture ());
    settings.playheadImageFile = keep;
}

// The timer stops itself when a tick finds nothing to do and has to be started again for new work.
// The test goes through that cycle twice: once with a model change, once with a fading message and
// a sliding panel.
TEST_F (ComponentFixture, TheTickFollowsTheModelAndStopsWhenIdle)
{
    // Two notes share group 5 and one stands alone in group 7. The start is the list's size before
    // the note is added, which places them at beats 0, 1 and 2.
    std::vector<NoteData> notes;
    for (int group : {5, 5, 7})
        notes.push_back (noteOf (60, (double) notes.size (), 1.0).with ([group] (NoteData& n) { n.sgrp = group; }));
    sequence.setNotes (notes);

    tick ();
    ASSERT_EQ (roll.getNotes ().size (), 3u);
    EXPECT_EQ (roll.getNotes ()[2].sgrp, 0); // alone in its group: dissolved by the tick
    EXPECT_EQ (roll.getNotes ()[0].sgrp, 5);
    EXPECT_FALSE (roll.isTimerRunning ()); // nothing moves

    roll.tick.linkNotice = "Linked";
    // Nearly faded already, so that the end of the fade is reached within a few ticks: the text
    // must survive the second and be gone after the third.
    roll.tick.linkNoticeAlpha = 0.06f;
    roll.getGeometry ().expressionPanelOpen = true; // the bottom panel slides in
    // The timer stopped itself above, and the fields written here are plain values that wake
    // nothing. Code that starts an animation this way has to call restart as well.
    roll.tick.restart ();
    EXPECT_TRUE (roll.isTimerRunning ());
    tick (2);
    EXPECT_FALSE (roll.tick.linkNotice.isEmpty ()) << "the message fades over three ticks";
    tick ();
    EXPECT_TRUE (roll.tick.linkNotice.isEmpty ());
    EXPECT_EQ (roll.tick.linkNoticeAlpha, 0.0f);
    // Five more ticks add 165 ms, which makes eight ticks or 264 ms since the panel was opened.
    // The reveal must then be exactly 1, not merely close to it, and with the message gone as well
    // the timer has no reason to go on.
    tick (5); // 0.17 s of slide
    EXPECT_EQ (roll.getGeometry ().expressionPanelReveal, 1.0f);
    EXPECT_FALSE (roll.isTimerRunning ());
    roll.getGeometry ().expressionPanelOpen = false;
}

// Holds are timed by the tick and not by a mouse event: each stores its start time, and the tick
// acts once enough time has passed. The test puts the start times in the past instead of waiting.
TEST_F (ComponentFixture, TheTickCompletesHoldsAndLongPresses)
{
    // The first point is broken, with an out-handle of (0.1, 0.5) and an in-handle of zero.
    // Linking must keep the first and turn the second into its mirror, (-0.1, -0.5).
    const int id = sequence.addNote (
        noteOf (60, 0.0, 4.0)
            .withPitch ({{0.0, 0.0, 0.0, 0.0, 0.1, 0.5, true, false}, {1.0, 2.0, -0.1, -0.3, 0.0, 0.0, false, false}}));
    // Brings the new note into the roll's own copy before the gesture fields refer to it by id.
    roll.syncFromModel ();

    // A held handle of a broken point links its handles: the held out-handle stays, the in-handle mirrors it.
    roll.gestures.handleDragActive = true;
    roll.gestures.handleDragNoteId = id;
    roll.gestures.handleDragPointIndex = 0;
    roll.rollView.hold.action = 1;
    roll.rollView.hold.targetId = id;
    roll.rollView.hold.pointIndex = 0;
    roll.rollView.hold.handleSide = 0;
    // 450 ms ago, past the 400 ms a handle hold needs, with 50 ms to spare. The test thus does not
    // depend on how long the lines between take.
    roll.rollView.hold.startMs = juce::Time::getMillisecondCounter () - 450;
    tick ();
    NoteData n;
    ASSERT_TRUE (sequence.getNote (id, n));
    EXPECT_FALSE (n.PP[0].broken);
    EXPECT_DOUBLE_EQ (n.PP[0].hix, -0.1);
    EXPECT_DOUBLE_EQ (n.PP[0].hiy, -0.5);
    EXPECT_EQ (roll.notices.toastText (), "Handles linked");
    EXPECT_EQ (roll.rollView.hold.action, 1) << "the fired candidate stays until the pointer leaves";
    // armed records that the hold has fired. While it is set, further ticks leave the point alone;
    // without it the handles would switch between linked and independent on every tick of one long
    // press.
    EXPECT_TRUE (roll.rollView.hold.armed);
    tick ();
    ASSERT_TRUE (sequence.getNote (id, n));
    EXPECT_FALSE (n.PP[0].broken) << "a fired hold acts once";

    // Held again: the handles part.
    roll.rollView.hold.action = 1;
    // Clearing armed and setting an old start time again makes this a new hold on the same point.
    // As the handles are linked now, the same action parts them.
    roll.rollView.hold.armed = false;
    roll.rollView.hold.startMs = juce::Time::getMillisecondCounter () - 450;
    tick ();
    ASSERT_TRUE (sequence.getNote (id, n));
    EXPECT_TRUE (n.PP[0].broken);
    EXPECT_EQ (roll.notices.toastText (), "Handles independent");

    // A hold that has not lasted 400 ms waits.
    roll.rollView.hold.action = 1;
    roll.rollView.hold.startMs = juce::Time::getMillisecondCounter ();
    tick ();
    EXPECT_EQ (roll.rollView.hold.action, 1);
    // Action 0 means that no hold is pending, which keeps the handle hold out of the menu and
    // point checks that follow.
    roll.rollView.hold.action = 0;

    // Two separate holds are made due in the same tick, each with its own start time 300 ms ago,
    // to show that one does not swallow the other.
    roll.gestures.noteMenuHoldArmed = true;
    roll.gestures.noteMenuHoldNoteId = id;
    roll.gestures.noteMenuHoldStartMs = juce::Time::getMillisecondCounter () - 300;
    roll.gestures.pointSelectHoldArmed = true;
    roll.gestures.pointSelectHoldNoteId = id;
    roll.gestures.pointSelectHoldStartMs = juce::Time::getMillisecondCounter () - 300;
    tick ();
    // The tick posts the menu request as a message instead of opening the menu from inside the
    // timer callback, so the message loop has to run briefly before the request can be counted.
    deliverPosted ();
    EXPECT_EQ (roll.menus.noteMenuRequests, 1);
    EXPECT_FALSE (roll.gestures.noteMenuHoldArmed);
    // The entries are pairs of note id and point index. The note has two points, and the hold
    // selects both.
    EXPECT_EQ (roll.rollView.selectedPoints, (std::set<std::pair<int, int>>{{id, 0}, {id, 1}}));
}

// Data flows both ways in the tick: the roll's solo count goes out to the processor, while the
// held keys and the armed state come in from it.
TEST_F (ComponentFixture, TheTickTellsTheProcessorTheSoloCountAndTheHeldKeys)
{
    // Built before the processor and so destroyed after it, which undoes whatever the processor
    // does to these settings during its whole life.
    ScaleKeeper scale;
    QuirkstaveAudioProcessor processor;
    // Puts the scale back at once, so that the rest of the test runs at the scale the fixture's
    // roll was built with.
    scale.restore ();
    roll.setHost (&processor.getParts ().getRollHost ());
    sequence.addNote (noteOf (60, 0.0, 1.0).soloed ());
    sequence.addNote (noteOf (62, 1.0, 1.0).soloed ());
    // The held keys form a bit set, here with bit 60 on. The tick is expected to copy the word
    // unchanged into the first element of the roll's own array.
    processor.getParts ().getObservation ().heldNoteView.lo = (juce::uint64) 1 << 60;
    processor.recordArmed = true;
    roll.tick.restart ();
    tick (2); // the first copies the new notes, the second counts them
    EXPECT_EQ (processor.getSoloCount (), 2);
    EXPECT_EQ (roll.tick.heldInputNotes[0], (juce::uint64) 1 << 60);
    EXPECT_TRUE (roll.panels.recArmPanelOpen);
    EXPECT_TRUE (roll.isTimerRunning ()); // a held key keeps it going
    processor.getParts ().getObservation ().heldNoteView.lo = 0;
    processor.recordArmed = false;
    tick ();
    EXPECT_FALSE (roll.panels.recArmPanelOpen);
    EXPECT_FALSE (roll.isTimerRunning ());
    // The roll belongs to the fixture and outlives the processor, so it has to let go of the host
    // before the processor is destroyed at the end of this scope.
    roll.setHost (nullptr);
}

// Tool windows, previews and half-finished strokes refer to notes of the pattern on show. Left
// open across a switch, they would act on ids that belong to another sequence.
TEST_F (ComponentFixture, AnotherPatternClosesEverythingThatHungOffTheOldOne)
{
    NoteSequence other;
    roll.toolWindows.lfoDialog = std::make_unique<LFODialog> ();
    roll.toolWindows.quantizeDialog = std::make_unique<QuantizeDialog> ();
    roll.toolWindows.jiRatioDialog = std::make_unique<JiRatioDialog> (std::vector<JiRatioDialog::Row>{});
    for (juce::Component* d : std::initializer_list<juce::Component*>{roll.toolWindows.lfoDialog.get (),
                                                                      roll.toolWindows.quantizeDialog.get (),
                                                                      roll.toolWindows.jiRatioDialog.get ()})
        roll.addAndMakeVisible (d);
    roll.toolWindows.extState = std::make_shared<RollToolWindows::ExtState> ();
    roll.toolWindows.extState->openToolPanel = std::make_unique<juce::Component> ();
    roll.addAndMakeVisible (*roll.toolWindows.extState->openToolPanel);
    roll.toolWindows.freeTransformPending = roll.toolWindows.brushStrokeActive = true;
    roll.toolWindows.stateNameEditing = true;
    // Inserts an entry for note 3 with an empty list. The container itself is then not empty, so
    // the later check proves that the entry was removed.
    roll.rollView.lfoPreviewLfos[3] = {};

    roll.resized (); // the Tune from... window covers the roll
    EXPECT_EQ (roll.toolWindows.jiRatioDialog->getBounds (), roll.getLocalBounds ());

    roll.showSequence (other, 0.0);
    EXPECT_EQ (roll.toolWindows.lfoDialog, nullptr);
    EXPECT_EQ (roll.toolWindows.quantizeDialog, nullptr);
    EXPECT_EQ (roll.toolWindows.jiRatioDialog, nullptr);
    // The extension state stays and just its panel goes; the check reads the panel through
    // extState, so that pointer must still be valid after the switch.
    EXPECT_EQ (roll.toolWindows.extState->openToolPanel, nullptr);
    // Deleting a juce::Component also takes it off its parent. Zero children therefore means that
    // the three dialogs and the extension panel are really gone, not merely hidden.
    EXPECT_EQ (roll.getNumChildComponents (), 0);
    EXPECT_FALSE (roll.toolWindows.freeTransformPending || roll.toolWindows.brushStrokeActive);
    EXPECT_FALSE (roll.toolWindows.stateNameEditing);
    EXPECT_TRUE (roll.rollView.lfoPreviewLfos.empty ());
    EXPECT_EQ (&roll.getSequence (), &other);
}

// No layout call stands between setBounds and the check, so the roll must correct the position in
// answer to the move itself. The same goes for a user dragging the panel out of view.
TEST_F (ComponentFixture, AnExtensionPanelStaysInsideTheFloatingArea)
{
    roll.toolWindows.extState = std::make_shared<RollToolWindows::ExtState> ();
    roll.toolWindows.extState->openToolPanel = std::make_unique<juce::Component> ();
    auto& panel = *roll.toolWindows.extState->openToolPanel;
    roll.addAndMakeVisible (panel);
    panel.setBounds (-50, -50, 200, 100);
    const auto area = roll.getGeometry ().floatingPanelArea ();
    EXPECT_EQ (panel.getPosition (), area.getPosition ());
    juce::Component plain;
    roll.addAndMakeVisible (plain);
    plain.setBounds (-50, -50, 20, 20); // not a floating tool: left alone
    EXPECT_EQ (plain.getPosition (), juce::Point<int> (-50, -50));
    roll.removeChildComponent (&plain);
}

// The paint pass also maintains the rectangles used for hit testing. An area left over from a
// closed panel would still catch clicks where nothing is drawn, so each is filled with a dummy
// here and must be empty after one paint.
TEST_F (ComponentFixture, ClosedPanelsLeaveNoHitAreasAndOpenModalsTheirMarks)
{
    roll.painter.painted.keyboardBanner = {1, 2, 3, 4};
    roll.painter.painted.playbackOffsetChip = {1, 2, 3, 4};
    roll.panels.statesRowRects = {{1, 1, 5, 5}};
    roll.panels.statesPanelHitRects[0] = {1, 1, 5, 5};
    roll.panels.linkRowRects = {{1, 1, 5, 5}};
    roll.panels.linkPanelRect = {1, 1, 5, 5};
    // Scroll position and the seeded flag belong to one opening of their window. A paint with the
    // windows closed resets both, so that the next opening starts afresh.
    roll.modals.playbackScroll = 0.7f;
    roll.panels.tuningModalSeeded = true;
    paintOnce ();
    EXPECT_TRUE (roll.painter.painted.keyboardBanner.isEmpty () && roll.painter.painted.playbackOffsetChip.isEmpty ());
    EXPECT_TRUE (roll.panels.statesRowRects.empty () && roll.panels.statesPanelHitRects[0].isEmpty ());
    EXPECT_TRUE (roll.panels.linkRowRects.empty ()
                 && roll.panels.linkPanelRect.isEmpty ()); // no Link panel outside a plug-in
    EXPECT_EQ (roll.modals.playbackScroll, 0.0f);
    EXPECT_FALSE (roll.panels.tuningModalSeeded);

    // An open STATES panel keeps its areas unless the help bar hides it.
    roll.panels.statesPanelOpen = true;
    roll.panels.statesRowRects = {{1, 1, 5, 5}};
    paintOnce ();
    EXPECT_EQ (roll.panels.statesRowRects.size (), 1u);
    roll.panels.helpBarOpen = true;
    paintOnce ();
    EXPECT_TRUE (roll.panels.statesRowRects.empty ());
    roll.panels.helpBarOpen = roll.panels.statesPanelOpen = false;

    roll.panels.tuningSnapModalOpen = roll.panels.mpeRecordModalOpen = roll.panels.playbackSettingsOpen = true;
    // The probe lists the names of the drawing steps in the order they ran. A smaller position in
    // the joined text means painted earlier, hence lying underneath.
    const auto report = roll.runPaintProbe (600, 400).joinIntoString ("\n");
    EXPECT_TRUE (roll.panels.tuningModalSeeded);
    // The recording panel and the stretch window are expected in the list although this test opens
    // neither, whereas the Set Pitch mark must appear with its panel open and be absent otherwise.
    const int rec = report.indexOf ("drawRecArmPanel"), mpe = report.indexOf ("drawMpeRecordModal"),
              snap = report.indexOf ("drawTuningSnapModal"), stretch = report.indexOf ("drawStretchBpmModal"),
              playback = report.indexOf ("drawPlaybackSettingsModal");
    // indexOf gives -1 for a missing name. Testing the first position against zero is enough,
    // since every later one has to be greater than the one before it.
    EXPECT_TRUE (rec >= 0 && rec < mpe && mpe < snap && snap < stretch && stretch < playback) << report;
    EXPECT_EQ (report.indexOf ("drawSetPitchModal"), -1) << "no mark for a closed Set Pitch panel";

    const int id = sequence.addNote (noteOf (60, 1.0, 2.0).withPitch ({{0.0, 0.0}, {1.0, 0.0}}));
    roll.syncFromModel ();
    // The panel needs an existing point to work on, here point 0 of the note just added, given as
    // a pair of note id and point index.
    roll.pointEditing.showSetPitchPanel ({{id, 0}}, {});
    ASSERT_TRUE (roll.pointEditing.isSetPitchOpen ());
    const auto withPanel = roll.runPaintProbe (600, 400).joinIntoString ("\n");
    const int setPitch = withPanel.indexOf ("drawSetPitchModal");
    EXPECT_TRUE (withPanel.indexOf ("drawTuningSnapModal") < setPitch
                 && setPitch < withPanel.indexOf ("drawStretchBpmModal"))
        << withPanel;
    roll.pointEditing.closeSetPitchPanel ();
}

// Five notes on separate rows and beats each carry one overlay, so a pixel probed for one effect
// is not touched by the others. Every check compares with a picture taken before any overlay was
// switched on.
TEST_F (ComponentFixture, TheNotesLayerShowsHoldsStacksGhostsAndPreviews)
{
    roll.setView (0.0f, 40.0f, 4.0f, 4.0f);
    const int bent = sequence.addNote (
        noteOf (72, 1.0, 2.0).withPitch ({{0.0, 0.0, 0.0, 0.0, 0.15, 0.0, false, false}, {1.0, 0.0}}));
    const int hidden = sequence.addNote (noteOf (70, 4.0, 2.0));
    const int moved = sequence.addNote (noteOf (68, 8.0, 1.0));
    const int previewed = sequence.addNote (noteOf (66, 11.0, 2.0));
    const int tinted = sequence.addNote (noteOf (64, 14.0, 2.0));
    roll.syncFromModel ();
    // The reference picture. It has to be painted before the overlay fields are set, and the view
    // must stay the same, or pixels at equal coordinates could not be compared.
    const auto plain = paintOnce ();
    const auto& geo = roll.getGeometry ();
    const float rowH = geo.pixelsPerRow ();

    // An armed hold on the out-handle of the first point: a full orange ring around the handle.
    roll.rollView.hold.action = 1;
    roll.rollView.hold.targetId = bent;
    roll.rollView.hold.pointIndex = 0;
    roll.rollView.hold.armed = true;
    // Expected centre of the handle: the note starts at beat 1, is 2 beats long and its out-handle
    // reaches 0.15 of that, which gives beat 1.3. The handle has no pitch offset, so it sits on
    // the middle of the row.
    const float hx = geo.beatToX (1.0) + (float) (geo.pixelsPerBeat () * 2.0 * 0.15),
                hy = geo.pitchToY (72.0) + rowH / 2.0f;
    const float radius = 6.0f + 5.2f;

    // Set by hand, as this note has no twin. The value lasts through the paint because neither the
    // notes nor the selection have changed since the reference picture, and the sets are not
    // worked out again.
    roll.painter.hiddenDuplicateIds = {hidden};
    roll.toolWindows.quantizeDialog = std::make_unique<QuantizeDialog> ();
    // The snapshot holds the same note at beat 9 while the model has it at beat 8; the outline of
    // the old place therefore falls on empty grid.
    roll.rollView.quantizeSnapshot = {noteOf (68, 9.0, 1.0).withId (moved)};

    roll.toolWindows.lfoDialog = std::make_unique<LFODialog> ();
    roll.addAndMakeVisible (*roll.toolWindows.lfoDialog);
    // An empty size keeps the open dialog from covering the pixels that are examined.
    roll.toolWindows.lfoDialog->setBounds (0, 0, 0, 0);
    roll.rollView.lfoDialogNoteId = previewed;
    PitchLfo lfo;
    lfo.t0 = 0.0;
    lfo.t1 = 1.0;
    // A sine of 3 semitones with two full swings over the note, in 41 points. At i = 5 the angle
    // is half of pi and the value 3, which puts the first crest at an eighth of the note, beat
    // 11.25.
    for (int i = 0; i <= 40; ++i)
        lfo.GP.push_back ({i / 40.0, 3.0 * std::sin (i / 40.0 * 4.0 * M_PI), 0, 0, 0, 0, false, false});
    roll.rollView.lfoPreviewLfos[previewed] = {lfo};

    juce::Component panel;
    roll.addAndMakeVisible (panel);
    roll.toolWindows.expressionPanel = &panel;
    roll.rollView.expressionPanelNoteIds = {tinted};
    roll.rollView.expressionPanelLane = 1; // slide: violet

    const auto shown = paintOnce ();
    test::writePng (shown, "roll-notes-layer-overlays");

    const auto ringPixel = shown.getPixelAt ((int) (hx + radius), (int) hy);
    EXPECT_GT (ringPixel.getRed (), 200) << ringPixel.toString ();
    EXPECT_LT (ringPixel.getBlue (), 120) << ringPixel.toString ();

    // The hidden stacked note is hatched: some of its pixels are darker than before.
    int darker = 0;
    // The middle line of the row, scanned from beat 4.2 to 5.8 so that the borders at both ends of
    // the note do not count. The arguments of brighter are turned round here to find pixels that
    // became darker.
    const int hy0 = (int) (geo.pitchToY (70.0) + rowH / 2.0f);
    for (int x = (int) geo.beatToX (4.2); x < (int) geo.beatToX (5.8); ++x)
        darker += brighter (plain.getPixelAt (x, hy0), shown.getPixelAt (x, hy0)) ? 1 : 0;
    EXPECT_GT (darker, 5);

    // The quantized note's old place is outlined in the accent colour where nothing was before.
    const int gx = (int) geo.beatToX (9.5), gy = (int) (geo.pitchToY (68.0) + 1.0f);
    EXPECT_TRUE (brighter (shown.getPixelAt (gx, gy), plain.getPixelAt (gx, gy)))
        << shown.getPixelAt (gx, gy).toString ();

    // The previewed note swings with the LFO: pixels well above its row are painted now.
    int swung = 0;
    // One and a half rows above the top of row 66 is the middle of the row two higher. The preview
    // rises 3 semitones, so its curve crosses this line on the way up and down.
    const int above = (int) (geo.pitchToY (66.0) - 1.5f * rowH);
    for (int x = (int) geo.beatToX (11.0); x < (int) geo.beatToX (13.0); ++x)
        swung += shown.getPixelAt (x, above) != plain.getPixelAt (x, above) ? 1 : 0;
    EXPECT_GT (swung, 3);

    // The tint lies just left of the note, where only the grid was.
    const int tx = (int) geo.beatToX (14.0) - 1, ty = (int) (geo.noteNumberToY (64) + rowH / 2.0f);
    const auto tint = shown.getPixelAt (tx, ty);
    // getBlue returns a byte, but the sum is worked out as int and cannot wrap, even when the
    // reference pixel is close to 255.
    EXPECT_GT (tint.getBlue (), plain.getPixelAt (tx, ty).getBlue () + 10) << tint.toString ();

    roll.removeChildComponent (&panel);
    roll.toolWindows.closeToolDialog (roll.toolWindows.lfoDialog);
}

// Goes through the card as a user would, by clicking the centres of the rectangles the card lays
// out. Picture checks and result checks follow each other on the same card, so its state carries
// on from step to step.
TEST_F (ComponentFixture, TheRowCardDrawsItsControlsAndReportsItsChoice)
{
    CustomNoteSettingsDialog card (62, "D5", "", false, 0xFF3B82F6u);
    EXPECT_EQ (card.colour, 0xFF22C55Eu); // without the automatic colour the given colour is not kept
    card.setBounds (0, 0, 300, noteSettingsDialogHeight (false));
    EXPECT_EQ (card.getHeight (), 190);
    card.resized ();
    bool changed = false;
    card.onAutoColourChanged = [&] (bool on) { changed = on; };
    card.clickAt (card.swatchRects[2].getCentre ()); // no swatches while the colour is off
    EXPECT_EQ (card.colour, 0xFF22C55Eu);
    card.clickAt (card.toggleRect.getCentre ());
    EXPECT_TRUE (changed);
    // The card is 190 pixels high without the automatic colour and 260 with it. The new size has
    // to be set before the swatches are clicked, since their rectangles depend on the layout.
    card.setSize (300, noteSettingsDialogHeight (true));
    EXPECT_EQ (card.getHeight (), 260);
    card.clickAt (card.swatchRects[2].getCentre ());
    EXPECT_EQ (card.colour, 0xFFEF4444u);

    // A software image keeps its pixels in main memory, so they can be read back without depending
    // on the platform's own renderer.
    juce::Image image (juce::Image::ARGB, 300, 260, true, juce::SoftwareImageType ());
    {
        juce::Graphics g (image);
        card.paintEntireComponent (g, true);
    }
    test::writePng (image, "roll-note-settings-card");
    const auto swatch = card.swatchRects[3].getCentre ().toInt ();
    EXPECT_EQ (image.getPixelAt (swatch.x, swatch.y).getARGB (), 0xFFF59E0Bu);
    const auto chosen = card.swatchRects[2];
    // One pixel to the left of the swatch, because the ring is drawn around it and not on its
    // edge.
    EXPECT_EQ (image.getPixelAt ((int) chosen.getX () - 1, (int) chosen.getCentreY ()).getARGB (),
               0xFFFFFFFFu); // its white ring
    EXPECT_GT (image.getPixelAt (5, 130).getBlue (),
               image.getPixelAt (5, 130).getRed ()); // the card's dark blue ground

    CustomNoteSettingsDialog::Result got;
    card.onResult = [&] (const CustomNoteSettingsDialog::Result& r) { got = r; };
    card.nameEditor.setText ("   ");
    card.clickAt (card.applyRect.getCentre ());
    EXPECT_EQ (got.name, ""); // spaces only: the empty name
    EXPECT_TRUE (got.autoColour);
    EXPECT_FALSE (got.cleared);
    // The card still shows the red swatch and the automatic colour as on. Clear must ignore both
    // and deliver the default green with the colour off.
    card.clickAt (card.clearRect.getCentre ());
    EXPECT_TRUE (got.cleared);
    EXPECT_FALSE (got.autoColour);
    EXPECT_EQ (got.colour, 0xFF22C55Eu);

    ScaleKeeper scale;
    AppSettings::instance ().uiScale = 150;
    AppSettings::instance ().pluginContext = false;
    // The stored scale is a request, and the percentage in force may differ from it. The heights
    // are checked only when 150 is really in use: 190 x 1.5 = 285 and 260 x 1.5 = 390.
    if (AppSettings::instance ().uiScalePercent () == 150)
    {
        EXPECT_EQ (noteSettingsDialogHeight (false), 285);
        EXPECT_EQ (noteSettingsDialogHeight (true), 390);
    }
}

namespace
{
// The processor's side of the recorder as the live-take test needs it: notes are kept, nothing else.
struct TakeSink final : Recorder::Sink
{
    bool pushNote (NoteData&&) noexcept override { return true; }
    void restartKey (int, int, int) noexcept override {}
    // Gives back NaN instead of a number, so no made-up reading enters the take.
    float exactValue (int, int, int, int) noexcept override { return std::numeric_limits<float>::quiet_NaN (); }
    bool pushLaneEvent (int, int, double, double) noexcept override { return true; }
    void log (const char*) noexcept override {}
    bool logging () const noexcept override { return false; }
};
} // namespace

// The recorder is fed blocks by hand and the roll is then painted twice. The take must show
// because recording is armed, not merely because the recorder holds one.
TEST_F (ComponentFixture, ANoteBeingRecordedShowsAsALiveTake)
{
    ScaleKeeper scale;
    QuirkstaveAudioProcessor processor;
    scale.restore ();
    roll.setHost (&processor.getParts ().getRollHost ());
    roll.setView (0.0f, 40.0f, 4.0f, 4.0f);

    // Half-beat blocks with a key held from beat 0: the recorder shows it every eighth block.
    auto& recorder = processor.getParts ().getRecorder ();
    recorder.prepare ();
    TakeSink sink;
    Recorder::Block block;
    block.armed = block.playing = true;
    block.length = 0.5;
    block.numSamples = 12000;
    // The sixteen half-beat blocks end at beat 8, well before the loop end at 64, so the take is
    // not split by a loop.
    block.loopEnd = 64.0;
    // Sixteen zero bends. The block keeps a pointer to this array, which therefore has to live as
    // long as the process calls.
    std::array<float, 16> bend{};
    block.liveBend = &bend;
    // Just the first block carries a note-on and no note-off follows, so the key counts as held
    // throughout. Each block starts where the one before ended. Sixteen blocks cover two of the
    // recorder's rounds of eight.
    for (int i = 0; i < 16; ++i)
    {
        juce::MidiBuffer midi;
        if (i == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 0);
        block.start = 0.5 * i;
        recorder.process (midi, block, sink);
    }
    LiveTakes view{};
    ASSERT_TRUE (recorder.readView (view));
    ASSERT_TRUE (view[0].active);

    const auto& geo = roll.getGeometry ();
    // The middle of the take, halfway between its start and the beat it has reached, away from any
    // border at its ends.
    const int x = (int) geo.beatToX (0.5 * (view[0].startBeat + view[0].currentBeat));
    const int y = (int) (geo.noteNumberToY (67) + geo.pixelsPerRow () / 2.0f);
    // The recorder already holds the take here, but recordArmed is still false, so this pixel
    // shows the plain grid to compare with.
    const auto before = paintOnce ().getPixelAt (x, y);
    processor.recordArmed = true;
    const auto during = paintOnce ();
    test::writePng (during, "roll-live-take");
    const auto fill = during.getPixelAt (x, y);
    EXPECT_GT (fill.getGreen (), before.getGreen () + 40) << fill.toString (); // the take in the note colour
    processor.recordArmed = false;
    roll.setHost (nullptr);
}

// The file is read in the constructor, so every case writes the text first and then builds a new
// editor. A damaged entry falls back to defaults, while a damaged file gives an empty list.
TEST_F (ComponentFixture, TheUsersChordsAreReadWhenTheRollIsBuilt)
{
    const auto file = settingsFolder ().getChildFile ("custom_chords.json");
    ASSERT_TRUE (file.getParentDirectory ().createDirectory ());
    ASSERT_TRUE (file.replaceWithText (
        R"([{"name":"Mu"},5,{"name":"Odd","family":"Mine","allowInversions":false,"intervals":[7,0,4]},{"intervals":[]}])"));
    {
        PianoRollEditor withChords (sequence);
        const auto& chords = withChords.toolState.customChords;
        ASSERT_EQ (chords.size (), 4u);
        EXPECT_EQ (chords[0].name, "Mu");
        // A chord with no intervals, whether the key is missing or the list is empty, becomes the
        // single interval 0, the root alone. Code that uses a chord can thus count on at least one
        // interval.
        EXPECT_EQ (chords[0].intervals, std::vector<int>{0});
        EXPECT_EQ (chords[0].family, "Custom");
        EXPECT_TRUE (chords[0].allowInversions);
        EXPECT_EQ (chords[1].name, "Custom");                         // not an object: every default
        EXPECT_EQ (chords[2].intervals, (std::vector<int>{7, 0, 4})); // kept as stored
        EXPECT_EQ (chords[2].family, "Mine");
        EXPECT_FALSE (chords[2].allowInversions);
        EXPECT_EQ (chords[3].intervals, std::vector<int>{0});
    }
    // Nested far past any chord list: JUCE's parser would recurse once per bracket.
    const auto deep = juce::String::repeatedString ("[", 200000) + juce::String::repeatedString ("]", 200000);
    for (const juce::String& bad : {juce::String (R"({"name":"Mu"})"), juce::String ("not json at all"), deep})
    {
        ASSERT_TRUE (file.replaceWithText (bad));
        PianoRollEditor without (sequence);
        // The failure message shows just the first 40 characters, since the nested text is 400000
        // long.
        EXPECT_TRUE (without.toolState.customChords.empty ()) << bad.substring (0, 40);
    }
    // Neither large value fits an int, and converting such a double is undefined in C++. They have
    // to be limited to -127..127 while still doubles; the 4 is in range and stays as it is.
    ASSERT_TRUE (file.replaceWithText (R"([{"intervals":[1e300,-1e300,4]}])"));
    {
        PianoRollEditor huge (sequence);
        ASSERT_EQ (huge.toolState.customChords.size (), 1u);
        EXPECT_EQ (huge.toolState.customChords[0].intervals, (std::vector<int>{127, -127, 4}))
            << "root + interval stays a pitch";
    }
    file.deleteFile ();
}

TEST (StackedNotes, ANoteUnderAnotherThatSoundsTheSameIsHidden)
{
    // Numbers the notes from 1 in list order, so that the expected sets below can be read as
    // positions in each list.
    auto ids = [] (std::vector<NoteData> notes)
    {
        for (size_t i = 0; i < notes.size (); ++i)
            notes[i].id = (int) i + 1;
        return notes;
    };
    const auto none = [] (int) { return false; };
    struct Case
    {
        const char* what;
        std::vector<NoteData> notes;
        std::set<int> hidden, covering;
    };
    // Two limits decide these cases: 1/32 beat (0.03125) of slack in time and 0.35 semitone in
    // pitch. So 0.02 beat passes and 0.05 does not; 0.3 semitone passes and 0.5 does not. In the
    // expected sets, hidden comes first and covering second.
    const Case cases[] = {
        {"twins: the first drawn is hidden", ids ({noteOf (60, 0.0, 2.0), noteOf (60, 0.0, 2.0)}), {1}, {2}},
        // The long note still shows around the short one: it is not hidden, the short one keeps.
        {"inside a longer one", ids ({noteOf (60, 1.0, 1.0), noteOf (60, 0.0, 4.0)}), {}, {1}},
        {"starts 1/50 beat late", ids ({noteOf (60, 0.0, 2.0), noteOf (60, 0.02, 1.98)}), {1}, {2}},
        {"inside, 1/20 beat after the start", ids ({noteOf (60, 0.05, 1.95), noteOf (60, 0.0, 2.0)}), {}, {1}},
        {"reaching 1/20 beat past the end", ids ({noteOf (60, 0.05, 2.0), noteOf (60, 0.0, 2.0)}), {}, {}},
        {"a third of a semitone apart",
         ids ({noteOf (60, 0.0, 2.0), noteOf (60, 0.0, 2.0).withMicroPitch (0.3)}),
         {1},
         {2}},
        {"half a semitone apart", ids ({noteOf (60, 0.0, 2.0), noteOf (60, 0.0, 2.0).withMicroPitch (0.5)}), {}, {}},
        {"one bends away",
         ids ({noteOf (60, 0.0, 2.0), noteOf (60, 0.0, 2.0).withPitch ({{0.0, 0.0}, {1.0, 2.0}})}),
         {},
         {}},
        {"one note alone", ids ({noteOf (60, 0.0, 2.0)}), {}, {}},
        {"overlapping only", ids ({noteOf (60, 0.0, 2.0), noteOf (60, 1.0, 2.0)}), {}, {}},
    };
    for (const auto& c : cases)
    {
        const auto got = findStackedNotes (c.notes, none);
        EXPECT_EQ (got.hidden, c.hidden) << c.what;
        EXPECT_EQ (got.covering, c.covering) << c.what;
    }

    // Notes with no finite place among many twins: they take no part, and the rest still pair up.
    std::vector<NoteData> mixed;
    // The integer division puts two notes on each beat from 0 to 31. Every fifth one loses its
    // start or its length, which still leaves whole pairs such as those at i = 2 and 3.
    for (int i = 0; i < 64; ++i)
    {
        auto note = noteOf (60, (double) (i / 2), 1.0).build ();
        // NaN compares false with everything, so a note like this would break the strict ordering
        // that sorting relies on and could spoil the result for sound notes too. Its start is
        // damaged when i is a multiple of 10, its length otherwise.
        if (i % 5 == 0)
            (i % 10 == 0 ? note.start : note.len) = std::numeric_limits<double>::quiet_NaN ();
        mixed.push_back (note);
    }
    const auto got = findStackedNotes (ids (mixed), none);
    // The ids are i + 1, so a remainder of 0 here picks out exactly the damaged notes.
    for (int id : got.hidden)
        EXPECT_NE ((id - 1) % 5, 0) << id;
    EXPECT_FALSE (got.hidden.empty ());

    // A selected twin is drawn last, so the unselected one is hidden under it.
    const auto twins = ids ({noteOf (60, 0.0, 2.0), noteOf (60, 0.0, 2.0)});
    const auto selectedFirst = findStackedNotes (twins, [] (int id) { return id == 1; });
    EXPECT_EQ (selectedFirst.hidden, std::set<int>{2});
    EXPECT_EQ (selectedFirst.covering, std::set<int>{1});
}

// Compares the search with a direct version that tests every pair, on a crowded random pattern.
// The direct version is slow but simple enough to check by reading, and serves as the definition
// when the fast one is changed.
TEST (StackedNotes, TwinsPairUpAsEveryPairOfNotesWould)
{
    // Every pair tested on its own, as the definition reads: a covered note drawn before a note
    // that covers it and sounds alike is hidden; drawn after one, and before none, it keeps.
    auto reference = [] (const std::vector<NoteData>& notes, const std::function<bool (int)>& isSelected)
    {
        StackedNotes sets;
        // Collects notes that cover another one drawn earlier. A note can also end up in hidden
        // through a third note; the set difference at the end settles that.
        std::set<int> won;
        auto drawnBefore = [&] (size_t a, size_t b)
        {
            const auto& x = notes[a];
            const auto& y = notes[b];
            // Unselected notes are drawn first, whatever their start, so a selected note lies on
            // top of its twin.
            if (isSelected (x.id) != isSelected (y.id))
                return ! isSelected (x.id);
            // The order is by start, then note number, then the longer note first through the
            // negated length. The list index comes last, so that two notes equal in everything
            // else still have a definite order.
            return std::make_tuple (x.start, x.nn, -x.len, a) < std::make_tuple (y.start, y.nn, -y.len, b);
        };
        auto pitchAt = [] (const NoteData& note, double beat)
        {
            // Place within the note from 0 to 1. A note without length uses 0, which avoids
            // dividing by zero.
            const double t = note.len > 0.0 ? juce::jlimit (0.0, 1.0, (beat - note.start) / note.len) : 0.0;
            return (double) note.nn + note.mp + noteCurveOffsetAt (note, t);
        };
        for (size_t d = 0; d < notes.size (); ++d)
            for (size_t c = 0; c < notes.size (); ++c)
            {
                // D is the note that may be covered and N the one that may cover it. N has to span
                // D, with 1/32 beat allowed at either end.
                const auto& D = notes[d];
                const auto& N = notes[c];
                if (c == d || ! (N.start <= D.start + 1.0 / 32.0 && N.start + N.len >= D.start + D.len - 1.0 / 32.0))
                    continue;
                bool same = true;
                // Compares the pitch at seven evenly spaced places, both ends included, and stops
                // at the first that differs too much.
                for (int k = 0; k <= 6 && same; ++k)
                {
                    const double beat = D.start + D.len * k / 6.0;
                    // The slack lets D reach slightly past N, so the beat is limited to N's own
                    // span before its pitch is read.
                    same = std::abs (pitchAt (D, beat) - pitchAt (N, juce::jlimit (N.start, N.start + N.len, beat)))
                           <= 0.35;
                }
                if (! same)
                    continue;
                (drawnBefore (d, c) ? sets.hidden : won).insert (D.id);
            }
        // Being hidden outweighs covering. Of three equal notes the first two are hidden, although
        // the second also lies over the first; only the third remains in covering. std::set keeps
        // its ids sorted, as set_difference requires.
        std::set_difference (won.begin (), won.end (), sets.hidden.begin (), sets.hidden.end (),
                             std::inserter (sets.covering, sets.covering.end ()));
        return sets;
    };
    // Seeded piles of twins, notes inside longer ones, near misses in pitch and time, and bends.
    juce::Random random (7);
    std::vector<NoteData> notes;
    // No bend, one of 0.3 semitone that stays within the limit of 0.35, and one of 2 that clearly
    // leaves it. Adding the micro pitch of 0.2 to the small bend gives 0.5, again too far.
    const PitchCurve bends[] = {{}, {{0.0, 0.0}, {1.0, 0.3}}, {{0.0, 0.0}, {1.0, 2.0}}};
    // Three pitches, six starts and three lengths for 240 notes force many overlaps. The fixed
    // seed gives the same pattern on each run, so a failure can be repeated.
    for (int i = 0; i < 240; ++i)
    {
        auto note = noteOf (60 + random.nextInt (3), random.nextInt (6) * 0.5, 0.5 + random.nextInt (3) * 0.5)
                        .withPitch (bends[random.nextInt (3)])
                        .withId (i + 1)
                        .build ();
        if (random.nextInt (5) == 0)
            note.mp = 0.2;
        // A shift of 0.02 beat is below the slack of 1/32 and should leave most stacks together.
        if (random.nextInt (7) == 0)
            note.start += 0.02;
        notes.push_back (note);
        if (random.nextInt (3) == 0)
        {
            notes.push_back (note); // a twin
            // The twin needs an id of its own. The ids above run from 1 to 240, so starting at
            // 1000 avoids a clash.
            notes.back ().id = 1000 + i;
        }
    }
    for (const auto& isSelected :
         std::vector<std::function<bool (int)>>{[] (int) { return false; }, [] (int id) { return id % 5 == 0; }})
    {
        const auto got = findStackedNotes (notes, isSelected);
        const auto want = reference (notes, isSelected);
        // Guards against an empty success: if the pattern held no stacks, two empty sets would
        // agree and prove nothing.
        EXPECT_FALSE (want.hidden.empty ());
        EXPECT_EQ (got.hidden, want.hidden);
        EXPECT_EQ (got.covering, want.covering);

        // The note menu's duplicates are the painter's.
        std::set<int> selected;
        // findDuplicateSets takes a set of selected ids where the painter's search takes a test
        // function, so the same selection is written out for it. If the two drifted apart, the
        // menu would act on other notes than those shown as stacked.
        for (const auto& note : notes)
            if (isSelected (note.id))
                selected.insert (note.id);
        const auto menus = findDuplicateSets (notes, selected);
        EXPECT_EQ (menus.hidden, got.hidden);
        EXPECT_EQ (menus.covering, got.covering);
    }
}

// The painter keeps its stacked sets between paints, so they have to be renewed when either the
// notes or the selection change. Both causes are tried here.
TEST_F (ComponentFixture, TheStackedSetsFollowTheNotesOncePerChange)
{
    const int a = sequence.addNote (noteOf (60, 0.0, 2.0));
    const int b = sequence.addNote (noteOf (60, 0.0, 2.0));
    paintOnce ();
    EXPECT_EQ (roll.painter.hiddenDuplicateIds, std::set<int>{a});
    EXPECT_EQ (roll.painter.duplicateKeeperIds, std::set<int>{b});
    // The sequence is untouched, so a cache that looked at the sequence version alone would still
    // report the first note as hidden.
    roll.rollView.selectedNoteIds = {a}; // selected notes are drawn last: the order turns round
    paintOnce ();
    EXPECT_EQ (roll.painter.hiddenDuplicateIds, std::set<int>{b});
    sequence.addNote (noteOf (72, 4.0, 1.0));
    sequence.setNoteVelocity (a, 30); // an edit that changes nothing stacked
    paintOnce ();
    EXPECT_EQ (roll.painter.hiddenDuplicateIds, std::set<int>{b});
}

TEST_F (ComponentFixture, TheHiddenTwinIsHatchedUnderTheOutlineOfTheNoteOverItWhicheverComesFirst)
{
    // The selected twin is drawn last, so it covers the other wherever the two stand in the
    // pattern; its outline goes over the other's hatching either way.
    roll.setView (0.0f, 40.0f, 4.0f, 4.0f);
    // Builds the same pair each time and selects the note given. The ids are 1 and 2, so 3 - over
    // is the other one.
    const auto scene = [this] (int over)
    {
        sequence.setNotes ({noteOf (66, 1.0, 3.0).withId (1), noteOf (66, 1.0, 3.0).withId (2)});
        roll.rollView.selectedNoteIds = {over};
        roll.syncFromModel ();
        const auto image = paintOnce ();
        EXPECT_EQ (roll.painter.duplicateKeeperIds, std::set<int>{over});
        EXPECT_EQ (roll.painter.hiddenDuplicateIds, std::set<int>{3 - over});
        return image;
    };
    const auto overFirst = scene (1), overSecond = scene (2);
    test::writePng (overFirst, "roll-stacked-twins");
    const auto& geo = roll.getGeometry ();
    // Four extra pixels on each side take in the outline, which may reach beyond the note itself.
    const int top = (int) geo.pitchToY (66.0) - 4, bottom = (int) (geo.pitchToY (66.0) + geo.pixelsPerRow ()) + 4;
    int differing = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = (int) geo.beatToX (1.0) - 4; x < (int) geo.beatToX (4.0) + 4; ++x)
            differing += overFirst.getPixelAt (x, y) != overSecond.getPixelAt (x, y) ? 1 : 0;
    // The twins are equal in all but id, so the two pictures have to match pixel for pixel. A
    // hatching drawn over the outline in one of the two orders would show up here.
    EXPECT_EQ (differing, 0);
}

// The tint is measured as the gain in blue on one pixel just left of the note, where it lies on
// bare grid. Solo and reveal are then switched on in turn and the same pixel is measured again.
TEST_F (ComponentFixture, TheLaneTintStepsBackWithTheNotesUnderSoloAndWaitsForTheRevealingPlayhead)
{
    roll.setView (0.0f, 40.0f, 4.0f, 4.0f);
    test::FakeRollHost host;
    roll.setHost (&host);
    NoteData soloed = noteOf (70, 1.0, 1.0).withId (2);
    soloed.solo = true;
    sequence.setNotes ({noteOf (64, 4.0, 2.0).withId (1), soloed});
    roll.syncFromModel ();
    const auto& geo = roll.getGeometry ();
    const int tx = (int) geo.beatToX (4.0) - 1, ty = (int) (geo.noteNumberToY (64) + geo.pixelsPerRow () / 2.0f);
    const auto plain = paintOnce ().getPixelAt (tx, ty);

    juce::Component panel;
    roll.addAndMakeVisible (panel);
    roll.toolWindows.expressionPanel = &panel;
    roll.rollView.expressionPanelNoteIds = {1, 2};
    roll.rollView.expressionPanelLane = 1; // slide: violet
    // Paints afresh on each call, so a field changed between two calls takes effect without
    // further steps.
    const auto lift = [&] { return paintOnce ().getPixelAt (tx, ty).getBlue () - plain.getBlue (); };
    const int full = lift ();
    // A strong tint is needed for the next check: 28 % of a very small gain would disappear in its
    // tolerance of 3 levels.
    ASSERT_GT (full, 20);
    host.soloCount = 1;
    EXPECT_NEAR (lift (), 0.28 * full, 3.0) << "at the 28 % of the notes out of the solo";
    const int sx = (int) geo.beatToX (1.0) - 1, sy = (int) (geo.noteNumberToY (70) + geo.pixelsPerRow () / 2.0f);
    roll.rollView.expressionPanelNoteIds = {1};
    const auto untinted = paintOnce ().getPixelAt (sx, sy);
    // The same pixel is painted with and without the soloed note in the panel's list; equal
    // results mean that its tint is not drawn at all while a solo is on.
    roll.rollView.expressionPanelNoteIds = {1, 2};
    EXPECT_EQ (paintOnce ().getPixelAt (sx, sy), untinted) << "the soloed note is drawn apart, untinted";
    host.soloCount = 0;

    // Reveal while playing: nothing right of the playhead, the tint included.
    roll.rollView.followMode = 0; // the view stays where it is
    roll.rollView.revealMode = true;
    roll.rollView.isPlaying = true;
    // The note runs from beat 4 to 6. With the playhead at 3 it still lies ahead and has no tint;
    // at 7 it is fully past and the whole tint is back.
    roll.rollView.displayPlayheadBeat = 3.0;
    EXPECT_EQ (lift (), 0);
    roll.rollView.displayPlayheadBeat = 7.0;
    EXPECT_EQ (lift (), full);
    roll.rollView.isPlaying = false;
    roll.rollView.revealMode = false;
    roll.removeChildComponent (&panel);
    // The panel is a local variable, so the roll must drop both the child and this pointer before
    // the scope ends. The same holds for the host on the next line.
    roll.toolWindows.expressionPanel = nullptr;
    roll.setHost (nullptr);
}

// Covers the plug-in side of the scale, where uiScalePlugin applies, and a card opened for a pitch
// that already has a name and a colour.
TEST_F (ComponentFixture, TheRowCardSizesWithTheScaleAndMarksItsColour)
{
    auto& settings = AppSettings::instance ();
    const auto context = settings.pluginContext;
    const auto percent = settings.uiScalePlugin;
    settings.pluginContext = true;
    settings.uiScalePlugin = 150;
    EXPECT_EQ (noteSettingsDialogHeight (false), 285);
    EXPECT_EQ (noteSettingsDialogHeight (true), 390);
    settings.pluginContext = context;
    settings.uiScalePlugin = percent;

    // With the automatic colour on, the given colour is kept, and it matches the first swatch. The
    // ring and the tick are therefore expected there without any click.
    CustomNoteSettingsDialog card (60, "C5", "Kick", true, 0xff22c55eu);
    EXPECT_EQ (card.nameEditor.getText (), "Kick");
    card.setBounds (0, 0, 300, noteSettingsDialogHeight (true));
    juce::Image image (juce::Image::ARGB, 300, 260, true, juce::SoftwareImageType ());
    {
        juce::Graphics g (image);
        card.paintEntireComponent (g, true);
    }
    const auto first = card.swatchRects[0];
    EXPECT_EQ (image.getPixelAt ((int) first.getX () - 1, (int) first.getCentreY ()).getARGB (), 0xFFFFFFFFu)
        << "the colour the pitch has is ringed";
    bool tick = false;
    // The swatch's green has 197 of 255 as its strongest channel, a brightness of about 0.77, so a
    // pixel above 0.9 must come from the white tick.
    for (int y = (int) first.getY (); y < (int) first.getBottom (); ++y)
        for (int x = (int) first.getX (); x < (int) first.getRight (); ++x)
            tick = tick || image.getPixelAt (x, y).getBrightness () > 0.9f;
    EXPECT_TRUE (tick) << "and carries the white tick";

    CustomNoteSettingsDialog::Result got;
    card.onResult = [&] (const CustomNoteSettingsDialog::Result& r) { got = r; };
    // Chooses another colour first, so that the default green in the result can come from Clear
    // alone.
    card.clickAt (card.swatchRects[5].getCentre ());
    card.clickAt (card.clearRect.getCentre ());
    EXPECT_TRUE (got.cleared && ! got.autoColour && got.name.isEmpty () && got.colour == 0xff22c55eu)
        << "Clear delivers the same whatever the fields show";
    bool cancelled = false;
    card.onCancel = [&] { cancelled = true; };
    card.clickAt (card.cancelRect.getCentre ());
    EXPECT_TRUE (cancelled);
}

// Linked copies normally receive an edit when it is made. This covers edits that bypass that path
// and are caught by the tick, which compares and carries over the focused note.
TEST_F (ComponentFixture, TheTickCarriesTheFocusedNotesEditToItsSmartLinkedCopies)
{
    const int a = sequence.addNoteAt (60, 0.0, 1.0);
    auto copy = sequence.getNotesCopy ().front ();
    copy.start = 4.0;
    // Puts the original into a link group and returns the group's number; giving the same number
    // to the copy is what links the two.
    copy.sgrp = sequence.ensureSmartLinkGroup (a);
    const int b = sequence.addNote (copy);
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = a;
    // Lets the roll take in the linked notes once before the edit, so that the next tick sees a
    // change and not a first look.
    tick ();

    // An edit that did not carry itself over (an undo step, a tool): the next tick does, and a
    // first point two semitones up becomes the notes' pitch.
    sequence.setPitchPoints (a, {{0.0, 2.0}, {0.5, 3.0}, {1.0, 2.0}});
    tick ();
    NoteData na, nb;
    ASSERT_TRUE (sequence.getNote (a, na));
    ASSERT_TRUE (sequence.getNote (b, nb));
    EXPECT_EQ (na.nn, 62);
    ASSERT_EQ (nb.PP.size (), 3u);
    EXPECT_DOUBLE_EQ (nb.PP[1].p, na.PP[1].p);
    EXPECT_DOUBLE_EQ (nb.start, 4.0) << "the copy keeps its own place";
    const auto version = sequence.getVersion ();
    tick ();
    // If a tick published without need, the version would rise each time and everything that
    // follows the sequence would keep working for nothing.
    EXPECT_EQ (sequence.getVersion (), version) << "nothing left to carry: no publication";
}

// Moving the marker repaints narrow strips instead of the whole roll. The old and the new place
// each need two: a column in the note area and a mark in the navigation bar.
TEST_F (ComponentFixture, AHostMarkerMoveRepaintsBothColumnsAndTheirDockMarks)
{
    const auto& geo = roll.rollView.geometry;
    ASSERT_GT (geo.headerNavRowHeight, 0) << "the navigation bar is docked";
    const int width = roll.getWidth ();
    const auto areas = hostMarkerRepaintAreas (geo, width, 2.0, 6.0);
    ASSERT_EQ (areas.size (), 4u);
    const int y = (int) geo.noteArea ().getCentreY ();
    EXPECT_TRUE (areas[0].contains ((int) geo.beatToX (2.0), y));
    // The upper limit matters as much as the containment, since an area as wide as the roll would
    // pass the other checks and defeat the purpose.
    EXPECT_LE (areas[0].getWidth (), 11);
    EXPECT_EQ (areas[1], navBarPlayheadMarkerBounds (2.0, true, geo.timelineBeats, width, geo.keysWidth,
                                                     geo.headerToolRowHeight, geo.headerNavRowHeight));
    EXPECT_EQ (areas[1].getY (), geo.headerToolRowHeight);
    EXPECT_TRUE (areas[2].contains ((int) geo.beatToX (6.0), y));

    // The first move comes from no marker: only the new place is repainted.
    EXPECT_EQ (hostMarkerRepaintAreas (geo, width, -1.0e9, 2.0).size (), 2u);
}

// The root is worked out during painting, so every check paints first and then reads it. The value
// is a pitch class from 0 to 11, with -1 for none.
TEST_F (ComponentFixture, TheKeysMarkARootDependentTuningFromTheScaleKeyOrTheBass)
{
    const auto rootNow = [this]
    {
        paintOnce ();
        return roll.rollView.keys.tuningRoot;
    };
    EXPECT_EQ (rootNow (), -1) << "no tuning in force";

    // Change and write back: the snap settings, like the scale further down, take effect through
    // their setters.
    auto snap = roll.getTuneSnap ();
    snap.on = true;
    snap.rootSource = 0; // the bass
    roll.setTuneSnap (snap);
    roll.tuningSnap.loadedPreset = makeRatioPreset (
        "Just", "Test", {"1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8"});
    ASSERT_TRUE (roll.tuningSnap.loadedPreset->rootDependent);

    const int d = sequence.addNoteAt (62, 2.0, 1.0);
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = d;
    // Note 62 gives 62 mod 12 = 2.
    EXPECT_EQ (rootNow (), 2) << "the focused note alone is its own root";
    // Runs from beat 1 to 3 and so sounds at beat 2, where the focused note starts. As the lower
    // of the two it becomes the root: 57 mod 12 = 9.
    sequence.addNoteAt (57, 1.0, 2.0);
    roll.syncFromModel ();
    EXPECT_EQ (rootNow (), 9) << "the bass sounding at its start";

    // Nothing focused: the bass under the playhead's marker.
    roll.rollView.focusedNoteId = -1;
    roll.rollView.selectedNoteIds.clear ();
    // At beat 1.5 just the note 57 sounds, as 62 starts at beat 2, so the root is 9 again.
    roll.playheadMarker = 1.5;
    EXPECT_EQ (rootNow (), 9);

    // Following the scale key.
    snap.rootSource = 1;
    roll.setTuneSnap (snap);
    auto scale = roll.getScale ();
    scale.root = 5;
    roll.setScale (scale);
    EXPECT_EQ (rootNow (), 5);
    // Without a preset the root goes back to -1 although snapping is still on and the scale still
    // has its key.
    roll.tuningSnap.loadedPreset.reset ();
    EXPECT_EQ (rootNow (), -1);
}

// Three equal notes stacked, the ghosted one starting between the other two: the removal takes
// each hidden note's first partner in list order, so two notes go and one stays.
TEST_F (ComponentFixture, RemovingAThreeNoteStackLeavesOneNote)
{
    // All three starts lie within 0.02 beat, inside the slack of 1/32, so each note covers the
    // others. Drawn by start, the order is q, g, p, which differs from the list order q, p, g, and
    // p ends up on top.
    const int q = sequence.addNote (noteOf (60, 0.0, 1.0));
    const int p = sequence.addNote (noteOf (60, 0.02, 1.0));
    const int g = sequence.addNote (noteOf (60, 0.01, 1.0).with ([] (NoteData& n) { n.ghosted = true; }));
    roll.syncFromModel ();
    // The empty selection applies the removal to the whole pattern. The result is the number of
    // notes removed.
    EXPECT_EQ (roll.removeDuplicateNotes ({}), 2);
    NoteData left;
    EXPECT_FALSE (sequence.getNote (q, left));
    EXPECT_FALSE (sequence.getNote (g, left));
    EXPECT_TRUE (sequence.getNote (p, left));
}
