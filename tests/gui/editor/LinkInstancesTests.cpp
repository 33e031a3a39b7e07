#include "gui/kit/UiFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollScanPanel.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/SketchRecords.h"
#include "settings/AppSettings.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/TempHome.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
std::vector<int> pitchesOf (const std::vector<NoteData>& notes)
{
    std::vector<int> out;
    for (const auto& n : notes)
        out.push_back (n.nn);
    return out;
}

/** Two instances of one process, each with its own roll, as two plug-in windows in one host. */
struct TwoInstances : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    test::TempHome home;
    QuirkstaveAudioProcessor a, b;
    PianoRollEditor rollA{a.getParts ().getMainSequence ()}, rollB{b.getParts ().getMainSequence ()};

    TwoInstances ()
    {
        for (auto* roll : {&rollA, &rollB})
        {
            roll->setBounds (0, 0, 1200, 700);
            roll->menus.menuShownOverride = [] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>) {};
        }
        rollA.setHost (&a.getParts ().getRollHost ());
        rollB.setHost (&b.getParts ().getRollHost ());
    }
    ~TwoInstances () override
    {
        rollA.setHost (nullptr);
        rollB.setHost (nullptr);
    }
    static void paint (PianoRollEditor& roll)
    {
        juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
        juce::Graphics g (image);
        roll.paint (g);
    }
    static juce::MouseEvent event (PianoRollEditor& roll, juce::Point<float> p, juce::ModifierKeys mods)
    {
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, time, p,
                                 time, 1, false);
    }
    static void click (PianoRollEditor& roll, juce::Point<float> p)
    {
        roll.mouseDown (event (roll, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
        roll.mouseUp (event (roll, p, {}));
    }
    /** Opens the roll's Link panel and clicks EDIT on the other instance's row. */
    static void clickEdit (PianoRollEditor& roll)
    {
        roll.panels.linkPanelOpen = true;
        paint (roll);
        ASSERT_EQ (roll.link.linkRowHits.size (), 1u);
        click (roll, roll.link.linkRowHits[0].edit.getCentre ());
    }
};
} // namespace

TEST_F (TwoInstances, EditingTheOtherInstanceWritesBackAtTheTickAndARefusalIsShown)
{
    a.getParts ().getMainSequence ().setNotes ({test::noteOf (40, 0.0, 1.0)});
    b.getParts ().getMainSequence ().setNotes ({test::noteOf (70, 0.0, 1.0), test::noteOf (72, 1.0, 1.0)});
    rollA.syncFromModel ();

    clickEdit (rollA);
    EXPECT_EQ (a.getNoteLinkedInstance (), &b);
    EXPECT_EQ (pitchesOf (rollA.getNotes ()), (std::vector<int>{70, 72})) << "b's notes are edited in a's roll";

    // B tries to edit A back: refused, with the notice under its panel; nothing changes.
    clickEdit (rollB);
    EXPECT_EQ (b.getNoteLinkedInstance (), nullptr);
    EXPECT_EQ (rollB.tick.linkNotice, a.getParts ().getRollHost ().nameOf (&a) + " is already editing your notes");

    // An edit in A reaches B at A's next tick, not before.
    a.getParts ().getMainSequence ().addNote (test::noteOf (74, 2.0, 1.0));
    EXPECT_EQ (b.getParts ().getMainSequence ().getNoteCount (), 2);
    rollA.tick.step ();
    EXPECT_EQ (pitchesOf (b.getParts ().getMainSequence ().getNotesCopy ()), (std::vector<int>{70, 72, 74}));

    // B's ghosts in A are hidden until its eye opens; A's own notes stay what a save keeps.
    EXPECT_EQ (pitchesOf (a.getOwnNotes ()), std::vector<int>{40});

    // EDIT again: A gets its own notes back.
    paint (rollA);
    click (rollA, rollA.link.linkRowHits[0].edit.getCentre ());
    EXPECT_EQ (a.getNoteLinkedInstance (), nullptr);
    EXPECT_EQ (pitchesOf (rollA.getNotes ()), std::vector<int>{40});
}

TEST_F (TwoInstances, AMergeCopiesTheOtherInstancesNotesIntoThisOne)
{
    b.getParts ().getMainSequence ().setNotes ({test::noteOf (60, 0.0, 1.0), test::noteOf (64, 1.0, 1.0)});
    rollA.panels.linkPanelOpen = true;
    paint (rollA);
    const auto thumb = rollA.link.linkPanelBounds.getPosition () + juce::Point<float> (240.0f, 100.0f);
    const auto grid = rollA.getGeometry ().noteArea ().getCentre ();
    rollA.mouseDown (event (rollA, thumb, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    rollA.mouseDrag (event (rollA, grid, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    rollA.mouseUp (event (rollA, grid, {}));
    EXPECT_EQ (pitchesOf (a.getParts ().getMainSequence ().getNotesCopy ()), (std::vector<int>{60, 64}));
    EXPECT_EQ (b.getParts ().getMainSequence ().getNoteCount (), 2) << "the source keeps its notes";
}

TEST_F (TwoInstances, ALinkEditIsWrittenBackOnlyAfterANoteDesignDragEnds)
{
    b.getParts ().getMainSequence ().setNotes ({test::noteOf (70, 0.0, 1.0)});
    rollA.syncFromModel ();
    clickEdit (rollA);
    ASSERT_EQ (a.getNoteLinkedInstance (), &b);
    rollA.tick.step ();
    auto colouredInB = [this] { return b.getParts ().getMainSequence ().getNotesCopy ().front ().hasCustomColours; };
    ASSERT_FALSE (colouredInB ());

    // The picker's square previews its colour on the edited note while the button is held.
    auto& design = rollA.noteDesignPanel;
    design.openForNote (rollA.getNotes ().front ().id);
    paint (rollA);
    const auto square = design.layout.svSquare;
    ASSERT_FALSE (square.isEmpty ());
    ASSERT_TRUE (design.press (square.getCentre (), juce::ModifierKeys::leftButtonModifier));
    design.drag (square.getCentre () + juce::Point<float> (10.0f, 10.0f), juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (rollA.getNotes ().front ().hasCustomColours) << "the preview is on the note in this roll";
    rollA.tick.step ();
    rollA.tick.step ();
    EXPECT_FALSE (colouredInB ()) << "nothing goes over while the picker is dragged";

    design.release ();
    rollA.tick.step ();
    EXPECT_TRUE (colouredInB ()) << "the drag is written back once it ends";
}

// The start bar and the loop count Playback Settings hand the processor survive a save and a
// reload as they were typed, past bar 9999 too.
TEST_F (TwoInstances, AStartBarAndALoopCountPastNineThousandSurviveASaveAndAReload)
{
    auto& sketch = a.getParts ().getSketchSettings ();
    sketch.loopStartBar = 12000.5;
    sketch.loopCount = 20000.0;
    juce::MemoryBlock saved;
    a.getStateInformation (saved);
    b.setStateInformation (saved.getData (), (int) saved.getSize ());
    EXPECT_EQ (b.getParts ().getSketchSettings ().loopStartBar.load (), 12000.5);
    EXPECT_EQ (b.getParts ().getSketchSettings ().loopCount.load (), 20000.0);
}

// Why a stretch that would push notes past the timeline is refused: a sketch read back drops a
// note that far out, so the stretched notes would be lost at the next reload.
TEST_F (TwoInstances, ANoteStretchedPastTheTimelineWouldNotSurviveASaveAndAReload)
{
    a.getParts ().getMainSequence ().setNotes ({test::noteOf (60, 8.0, 2.0), test::noteOf (62, 8.0e7, 2.0e7)});
    juce::MemoryBlock saved;
    a.getStateInformation (saved);
    b.setStateInformation (saved.getData (), (int) saved.getSize ());
    EXPECT_EQ (pitchesOf (b.getParts ().getMainSequence ().getNotesCopy ()), (std::vector<int>{60}));
}

namespace
{
/** A scan layer on a's roll (the Scan panel needs no decoded audio), its panel moved by `offset`. */
struct TwoInstancesWithAScan : TwoInstances
{
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("qs-link-scan-" + juce::Uuid ().toString () + ".wav");

    TwoInstancesWithAScan ()
    {
        AppSettings::instance ().scanPanelTab = 0;
        file.replaceWithText ("RIFF");
        rollA.scans.addScanLayer (file.getFullPathName (), 120.0, 0.0, {}, 0, false, false, 0.0, 0, 4);
    }
    ~TwoInstancesWithAScan () override
    {
        rollA.scans.clearActiveScan ();
        file.deleteFile ();
    }
    /** Moves the Scan panel so that its area holds p; true when it does. */
    bool scanPanelUnder (juce::Point<float> p)
    {
        auto& state = scanPanelState (rollA.scans);
        for (int i = 0; i < 2; ++i)
        {
            paint (rollA);
            state.offset += p - state.bounds.getCentre ();
        }
        paint (rollA);
        return state.bounds.contains (p);
    }
};
} // namespace

// The Link card is drawn over the Scan panel, so a press on its EDIT button is the card's.
TEST_F (TwoInstancesWithAScan, AnEditPressOnTheLinkCardOverTheScanPanelIsTheCards)
{
    b.getParts ().getMainSequence ().setNotes ({test::noteOf (70, 0.0, 1.0)});
    rollA.panels.linkPanelOpen = true;
    paint (rollA);
    ASSERT_EQ (rollA.link.linkRowHits.size (), 1u);
    const auto edit = rollA.link.linkRowHits[0].edit.getCentre ();
    ASSERT_TRUE (scanPanelUnder (edit));
    ASSERT_TRUE (rollA.link.linkRowHits[0].edit.contains (edit));
    click (rollA, edit);
    EXPECT_EQ (a.getNoteLinkedInstance (), &b);
}

// The synth swap card is drawn over the Scan panel and takes every press: its buttons work there.
TEST_F (TwoInstancesWithAScan, TheSynthSwapCardsButtonsOverTheScanPanelAnswer)
{
    rollA.panels.linkPanelOpen = true;
    paint (rollA);
    ASSERT_EQ (rollA.link.linkRowHits.size (), 1u);
    click (rollA, rollA.link.linkRowHits[0].synth.getCentre ());
    ASSERT_TRUE (rollA.panels.synthSwapOpen);
    paint (rollA);
    const auto cancel = rollA.painter.painted.synthSwapCancelBounds.getCentre ();
    ASSERT_TRUE (scanPanelUnder (cancel));
    ASSERT_TRUE (rollA.painter.painted.synthSwapCancelBounds.contains (cancel));
    click (rollA, cancel);
    EXPECT_FALSE (rollA.panels.synthSwapOpen) << "Cancel closes the card";
}

namespace
{
struct RollClicksWindow : TwoInstancesWithAScan
{
};
} // namespace

// Under the real pointer, where the Scan panel lies under them: a click on the synth swap card's
// Cancel closes the card, and a click on the Link card's EDIT starts the edit.
TEST_F (RollClicksWindow, ClicksOnTheLinkCardAndTheSwapCardOverTheScanPanelAreTheCards)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    b.getParts ().getMainSequence ().setNotes ({test::noteOf (70, 0.0, 1.0)});
    auto shown = std::make_optional (screen.show (rollA, {40, 40, 1200, 700}));
    ASSERT_TRUE (screen.click (rollA, {20.0f, 400.0f})); // brings the window to the pointer
    rollA.panels.linkPanelOpen = true;
    paint (rollA);
    ASSERT_EQ (rollA.link.linkRowHits.size (), 1u);
    ASSERT_TRUE (screen.click (rollA, rollA.link.linkRowHits[0].synth.getCentre ()));
    ASSERT_TRUE (rollA.panels.synthSwapOpen);
    paint (rollA);
    const auto cancel = rollA.painter.painted.synthSwapCancelBounds.getCentre ();
    ASSERT_TRUE (scanPanelUnder (cancel));
    ASSERT_TRUE (rollA.painter.painted.synthSwapCancelBounds.contains (cancel));
    rollA.repaint ();
    screen.turn (200);
    ASSERT_TRUE (screen.click (rollA, cancel));
    EXPECT_FALSE (rollA.panels.synthSwapOpen) << "Cancel closes the card";

    paint (rollA);
    ASSERT_EQ (rollA.link.linkRowHits.size (), 1u);
    const auto edit = rollA.link.linkRowHits[0].edit.getCentre ();
    ASSERT_TRUE (scanPanelUnder (edit));
    ASSERT_TRUE (rollA.link.linkRowHits[0].edit.contains (edit));
    rollA.repaint ();
    screen.turn (200);
    ASSERT_TRUE (screen.click (rollA, edit));
    EXPECT_EQ (a.getNoteLinkedInstance (), &b) << "the click on EDIT starts the edit";
    shown.reset ();
}

// The Link card's close button is the multiplication-sign glyph in the bold UI font at 14, slate,
// centred in its box.
TEST_F (TwoInstances, TheLinkCardsCloseButtonIsTheMultiplicationGlyph)
{
    rollA.panels.linkPanelOpen = true;
    juce::Image painted (juce::Image::ARGB, rollA.getWidth (), rollA.getHeight (), true, juce::SoftwareImageType ());
    {
        juce::Graphics g (painted);
        rollA.paint (g);
    }
    const auto box = rollA.link.linkCloseBounds.toNearestInt ();
    ASSERT_FALSE (box.isEmpty ());
    // The same card with the box's rows cleared to the card's own colour and the glyph drawn there.
    auto expected = painted.createCopy ();
    {
        juce::Graphics g (expected);
        for (int y = box.getY (); y < box.getBottom (); ++y)
        {
            g.setColour (painted.getPixelAt (box.getX () - 2, y));
            g.fillRect (box.getX (), y, box.getWidth (), 1);
        }
        g.setColour (juce::Colour (0xff64748b));
        g.setFont (appBoldFont (14.0f));
        g.drawText (juce::String::charToString ((juce::juce_wchar) 0x2715), box, juce::Justification::centred, false);
    }
    int differing = 0, inked = 0;
    for (int y = box.getY (); y < box.getBottom (); ++y)
        for (int x = box.getX (); x < box.getRight (); ++x)
        {
            const auto want = expected.getPixelAt (x, y), got = painted.getPixelAt (x, y);
            const auto background = painted.getPixelAt (box.getX () - 2, y);
            const auto distance = [] (juce::Colour one, juce::Colour other)
            {
                return std::abs (one.getRed () - other.getRed ()) + std::abs (one.getGreen () - other.getGreen ())
                       + std::abs (one.getBlue () - other.getBlue ());
            };
            if (distance (want, background) > 40 || distance (got, background) > 40)
                ++inked;
            if (distance (want, got) > 40)
                ++differing;
        }
    ASSERT_GT (inked, 0);
    EXPECT_LT (differing * 10, inked) << differing << " of " << inked << " inked pixels differ from the glyph";
}
