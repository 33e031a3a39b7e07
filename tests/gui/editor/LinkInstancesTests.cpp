#include "gui/roll/PianoRollEditor.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/TempHome.h"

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
        ASSERT_EQ (roll.link.rowHits.size (), 1u);
        click (roll, roll.link.rowHits[0].edit.getCentre ());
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
    EXPECT_EQ (rollB.tick.linkMessage,
               a.getParts ().getRollHost ().linkInstanceName (&a) + " is already editing your notes");

    // An edit in A reaches B at A's next tick, not before.
    a.getParts ().getMainSequence ().addNote (test::noteOf (74, 2.0, 1.0));
    EXPECT_EQ (b.getParts ().getMainSequence ().getNoteCount (), 2);
    rollA.tick.step ();
    EXPECT_EQ (pitchesOf (b.getParts ().getMainSequence ().getNotesCopy ()), (std::vector<int>{70, 72, 74}));

    // B's ghosts in A are hidden until its eye opens; A's own notes stay what a save keeps.
    EXPECT_EQ (pitchesOf (a.getOwnNotes ()), std::vector<int>{40});

    // EDIT again: A gets its own notes back.
    paint (rollA);
    click (rollA, rollA.link.rowHits[0].edit.getCentre ());
    EXPECT_EQ (a.getNoteLinkedInstance (), nullptr);
    EXPECT_EQ (pitchesOf (rollA.getNotes ()), std::vector<int>{40});
}

TEST_F (TwoInstances, AMergeCopiesTheOtherInstancesNotesIntoThisOne)
{
    b.getParts ().getMainSequence ().setNotes ({test::noteOf (60, 0.0, 1.0), test::noteOf (64, 1.0, 1.0)});
    rollA.panels.linkPanelOpen = true;
    paint (rollA);
    const auto thumb = rollA.link.panelBounds.getPosition () + juce::Point<float> (240.0f, 100.0f);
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
