/*
 * Drives the panels that thin out the points of pitch curves, expression lanes and CC lanes, and
 * checks what they leave in the model. A panel keeps the curves as it found them and writes
 * reduced previews straight into the sequence, starting from the kept curves and not from the last
 * preview. Apply leaves the preview there, while Cancel writes the kept curves back. Changes made
 * directly in the sequence reach the roll through syncFromModel, and closed windows are deleted by
 * the message loop, so the tests run that loop for a few milliseconds.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/simplify/PitchSimplifyDialog.h"
#include "gui/tools/simplify/SimplifyDialog.h"
#include "tests/gui/roll/RollNotesFixture.h"
#include "tests/support/StoredForms.h"
#include "tests/support/TempHome.h"
#include "tools/simplify/PointReduction.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Gives n points spread evenly over 0..1, with a small sine that no straight line fits from three
// points up, so a reduction has something to weigh. n must be at least 2, because the spacing
// divides by n - 1.
PitchCurve wobble (int n)
{
    PitchCurve curve;
    for (int i = 0; i < n; ++i)
        curve.push_back ({(double) i / (n - 1), 0.02 * std::sin (i * 1.3)});
    return curve;
}

// Times run evenly over 0..1 while the values jump between 0.2 and 0.8, so each inner point is a
// corner. As in wobble, n must be at least 2.
std::vector<AutomationPoint> ramp (int n)
{
    std::vector<AutomationPoint> points;
    for (int i = 0; i < n; ++i)
    {
        AutomationPoint p;
        p.t = (double) i / (n - 1);
        p.v = i % 2 == 0 ? 0.2 : 0.8;
        points.push_back (p);
    }
    return points;
}

struct SimplifyFixture : test::RollNotesFixture
{
    // Closed windows go on the message loop; they are deleted before the loop itself goes.
    ~SimplifyFixture () override { juce::MessageManager::getInstance ()->runDispatchLoopUntil (20); }
    test::TempHome home;
    RollSimplify& simplify = roll.simplify;

    PitchSimplifyDialog* pitchPanel ()
    {
        return dynamic_cast<PitchSimplifyDialog*> (roll.toolWindows.pitchSimplifyDialog.get ());
    }
    SimplifyDialog* lanePanel () { return dynamic_cast<SimplifyDialog*> (roll.toolWindows.simplifyDialog.get ()); }
    void showLane (int tab)
    {
        roll.setExpressionPanelOpen (true);
        roll.lanePanel.state ().activeLaneTab = tab;
    }
};

TEST_F (SimplifyFixture, PitchPreviewsStartFromTheSavedCurveApplyIsOneStepCancelRestores)
{
    const int a = add (60, 0.0, 2.0, wobble (24));
    const int b = add (64, 2.0, 2.0, wobble (12));
    roll.rollView.selectedNoteIds = {a, b};
    const auto before = notesXml ();
    const auto depth = undoDepth ();

    // Opening already previews with the panel's own settings, so the counts below are reduced
    // before anything is changed. The 36 points before are 24 in the first note and 12 in the
    // second.
    simplify.simplifyPitchPoints ();
    auto* panel = pitchPanel ();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getParentComponent (), &roll);
    EXPECT_EQ (panel->getBounds (), simplify.pitchSimplifyDialogBounds ());
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_EQ (panel->noteCount, 2);
    EXPECT_EQ (panel->pointsBefore, 36);
    EXPECT_LT (panel->pointsAfter, 36);
    EXPECT_LT (note (a).PP.size (), 24u) << "the preview is in the model";

    // A second launch while open does nothing; each preview starts over from the saved curves.
    simplify.simplifyPitchPoints ();
    EXPECT_EQ (undoDepth (), depth + 1);
    panel->settings.strength = 0.0;
    panel->notifyChanged ();
    const auto gentle = note (a).PP.size ();
    // If previews built on one another, this strong pass would drop points that the return to 0.0
    // could not bring back, and the count would differ from gentle.
    panel->settings.strength = 1.0;
    panel->notifyChanged ();
    panel->settings.strength = 0.0;
    panel->notifyChanged ();
    EXPECT_EQ (note (a).PP.size (), gentle);

    panel->cancel ();
    EXPECT_EQ (notesXml (), before);
    // Neither the previews nor Cancel add a step of their own.
    EXPECT_EQ (undoDepth (), depth + 1) << "the opening step stays";
    EXPECT_EQ (roll.toolWindows.pitchSimplifyDialog, nullptr);

    // Apply keeps the preview; undo goes back to before the panel opened. The settings are
    // remembered for the next panel.
    sequence.undo ();
    simplify.simplifyPitchPoints ();
    ASSERT_NE (pitchPanel (), nullptr);
    // The first panel was cancelled at strength 0.0, so the settings are remembered on Cancel too,
    // unlike the previewed curves.
    EXPECT_DOUBLE_EQ (pitchPanel ()->settings.strength, 0.0);
    pitchPanel ()->apply ();
    EXPECT_EQ (pitchPanel (), nullptr);
    EXPECT_NE (notesXml (), before);
    sequence.undo ();
    EXPECT_EQ (notesXml (), before);
}

TEST_F (SimplifyFixture, ARunOfPointsLeavesTheRestOfTheCurveExactly)
{
    const int a = add (60, 0.0, 4.0, wobble (20));
    const auto original = note (a).PP;
    std::set<std::pair<int, int>> run;
    // Points 5 to 14, both included, are 10 of the 20; five stay in front of them and five behind.
    for (int i = 5; i <= 14; ++i)
        run.insert ({a, i});
    roll.rollView.selectedPoints = run;
    roll.rollView.currentTool = 1; // the Point tool
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0)));
    auto* panel = pitchPanel ();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->noteCount, 1);
    EXPECT_EQ (panel->pointsBefore, 10);
    const auto after = note (a).PP;
    ASSERT_LT (after.size (), original.size ());
    const auto tail = original.size () - 15;
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (after[i].t, original[i].t);
    // Counted from the end, because the thinned run shifts the indices of the points after it.
    for (size_t i = 0; i < tail; ++i)
        EXPECT_EQ (after[after.size () - 1 - i].p, original[original.size () - 1 - i].p);
    panel->apply ();
    // The selection is held as index pairs, and after the reduction 5 to 14 no longer name the
    // same points.
    EXPECT_TRUE (roll.rollView.selectedPoints.empty ());
}

TEST_F (SimplifyFixture, CtrlQTakesTheFirstCaseThatApplies)
{
    const int a = add (60, 0.0, 2.0, wobble (12));
    const int b = add (64, 2.0, 2.0, wobble (12));
    sequence.setPressurePoints (a, ramp (6));
    const int lane = sequence.addCCLane (1, "Mod", 0);
    sequence.appendCCLanePoints (lane, ramp (8));
    roll.syncFromModel ();
    const juce::KeyPress ctrlQ ('q', juce::ModifierKeys::ctrlModifier, 0);
    // Selected points are pairs of note id and point index; both ends of the range are included.
    const auto points = [] (int id, int from, int to)
    {
        std::set<std::pair<int, int>> run;
        for (int i = from; i <= to; ++i)
            run.insert ({id, i});
        return run;
    };
    enum Opened
    {
        none,
        pitch,
        expression
    };
    // Selected lane points win over the note selection, and selected pitch points count only with
    // tool 1. A row that is consumed but opens none means the key was taken although no panel came
    // up, as with a focused note while the CC tab is shown.
    const struct
    {
        const char* what;
        int tab, tool;
        std::set<int> selected;
        int focused;
        std::set<std::pair<int, int>> points;
        bool lanePoints, consumed;
        Opened opened;
        int pitchNotes;
    } cases[] = {
        {"nothing chosen, no CC lane", pressureTab, 0, {}, -1, {}, false, false, none, 0},
        {"a focused note beats the CC lane", ccTab, 0, {}, a, {}, false, true, none, 0},
        {"points without the Point tool", pressureTab, 0, {}, -1, points (a, 2, 6), false, false, none, 0},
        {"points of two notes with the Point tool", pressureTab, 1, {}, -1, points (a, 1, 2), false, true, pitch, 2},
        {"selected notes", pressureTab, 0, {a}, -1, {}, false, true, pitch, 1},
        {"selected notes with lane points", pressureTab, 0, {a}, -1, {}, true, true, expression, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        showLane (c.tab);
        roll.lanePanel.state ().activeCcLaneId = lane;
        roll.rollView.currentTool = c.tool;
        roll.rollView.selectedNoteIds = c.selected;
        roll.rollView.focusedNoteId = c.focused;
        roll.rollView.selectedPoints = c.points;
        // A run made by the points lambda covers one note, so the second note's point is added
        // here: points 1 and 2 of a plus point 3 of b make two notes.
        if (c.opened == pitch && c.pitchNotes == 2)
            roll.rollView.selectedPoints.insert ({b, 3});
        roll.lanePanel.state ().expressionMarks.selected.clear ();
        // The marks are bare indices, so the owner has to say whose lane they belong to. Rows
        // without lane points set it to -1, which also clears what an earlier row left.
        roll.lanePanel.state ().expressionMarks.selectedOwner = c.lanePoints ? a : -1;
        if (c.lanePoints)
            roll.lanePanel.state ().expressionMarks.selected = {1, 2};
        EXPECT_EQ (roll.keyPressed (ctrlQ), c.consumed);
        EXPECT_EQ (pitchPanel () != nullptr, c.opened == pitch);
        EXPECT_EQ (lanePanel () != nullptr, c.opened == expression) << "the CC lane opens only with no note";
        if (auto* panel = pitchPanel ())
        {
            EXPECT_EQ (panel->noteCount, c.pitchNotes);
            // Puts the previewed curves back, so the next row meets the full point counts again.
            panel->cancel ();
        }
        if (auto* panel = lanePanel ())
            panel->cancel ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    }
}

TEST_F (SimplifyFixture, NothingToSimplifyToastsOrOffersTheExpressionLane)
{
    const int a = add (60, 0.0, 1.0, wobble (2));
    roll.rollView.selectedNoteIds = {a};
    simplify.simplifyPitchPoints ();
    EXPECT_EQ (roll.notices.toastText (), "Nothing to simplify: selection has fewer than 3 pitch points");
    EXPECT_EQ (pitchPanel (), nullptr);

    sequence.setPressurePoints (a, ramp (5));
    roll.syncFromModel ();
    showLane (pressureTab);
    // The same note still has two pitch points, one short of the three needed. Now the pressure
    // lane is shown and has 5 points, so Ctrl+Q falls through to it.
    roll.keyPressed (juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ (roll.notices.toastText (), "Pitch is already simple - opening Expression Simplify");
    ASSERT_NE (lanePanel (), nullptr);
    EXPECT_EQ (lanePanel ()->maxPoints, 5);
    EXPECT_EQ (lanePanel ()->targetPoints, pointreduction::defaultTargetPoints (5, -1));
}

TEST_F (SimplifyFixture, LanePreviewsAreStraightAndCancelWritesTheLaneBack)
{
    const int a = add (60, 0.0, 1.0);
    auto curvy = ramp (12);
    // One point gets a nonzero hox, so the check for zeros in the preview means something and
    // Cancel has a value to bring back.
    curvy[3].hox = 0.05;
    sequence.setSlidePoints (a, curvy);
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a};
    showLane (slideTab);
    const auto before = notesXml ();
    const auto depth = undoDepth ();

    roll.simplify.simplifyShownLane ();
    auto* panel = lanePanel ();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds (), simplify.simplifyDialogBounds ());
    EXPECT_EQ (undoDepth (), depth + 1);
    panel->targetPoints = 3;
    panel->onChange (3);
    EXPECT_LE (note (a).SlideP.size (), 3u);
    for (const auto& p : note (a).SlideP)
        EXPECT_EQ (p.hox, 0.0);
    // The target is remembered as soon as it is previewed, before Apply or Cancel; the panel
    // opened again below relies on it.
    EXPECT_EQ (simplify.lastSimplifyTarget, 3);

    panel->cancel ();
    EXPECT_EQ (notesXml (), before);

    // Opened again, it starts from the lane written back, at the remembered target.
    roll.simplify.showSimplifyDialog ();
    ASSERT_NE (lanePanel (), nullptr);
    EXPECT_EQ (lanePanel ()->totalPoints, 12);
    EXPECT_EQ (lanePanel ()->targetPoints, 3) << "the remembered target";
    lanePanel ()->cancel ();
    EXPECT_EQ (notesXml (), before);
}

TEST_F (SimplifyFixture, CcLaneCancelBringsBackAnLfoAPreviewDropped)
{
    const int lane = sequence.addCCLane (1, "Mod", 0);
    sequence.appendCCLanePoints (lane, ramp (10));
    auto lanes = sequence.getCCLanesCopy ();
    LaneLfo lfo;
    const auto& points = lanes.front ().CCP;
    // The LFO spans points 3 to 5, given both as indices and as the times read from those points.
    // The lanes are a copy, so it reaches the model only through setCCLanes.
    lfo.ai0 = 3;
    lfo.ai1 = 5;
    lfo.t0 = points[3].t;
    lfo.t1 = points[5].t;
    lanes.front ().CCLFO.push_back (lfo);
    sequence.setCCLanes (lanes);
    roll.syncFromModel ();
    showLane (ccTab);
    roll.lanePanel.state ().activeCcLaneId = lane;
    const auto before = sequence.getCCLanesCopy ();

    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0))) << "Ctrl+Q";
    auto* panel = lanePanel ();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->noteCount, 1);
    EXPECT_EQ (panel->totalPoints, 10);
    // With 2 points left, indices 3 and 5 have nothing to refer to, so a preview this strong
    // cannot keep the LFO.
    panel->onChange (2);
    EXPECT_EQ (sequence.getCCLanesCopy ().front ().CCP.size (), 2u);
    panel->cancel ();
    const auto after = sequence.getCCLanesCopy ().front ();
    EXPECT_EQ (after.CCP.size (), before.front ().CCP.size ());
    EXPECT_EQ (after.CCLFO.size (), before.front ().CCLFO.size ());
    EXPECT_EQ (lanePanel (), nullptr);
}
} // namespace

namespace
{
/** Opens one of the three panels on a roll and previews a strong reduction into the model. */
enum class Panel
{
    pitch,
    lane,
    ccLane
};
// Leaves the panel open with its preview in the model. An ASSERT here returns only from this
// helper, so the caller has to check for itself that the curves changed.
void openAndPreview (PianoRollEditor& r, NoteSequence& s, Panel panel, int noteId, int laneId)
{
    r.syncFromModel ();
    r.rollView.selectedNoteIds = {noteId};
    if (panel == Panel::pitch)
    {
        r.simplify.simplifyPitchPoints ();
        auto* dialog = dynamic_cast<PitchSimplifyDialog*> (r.toolWindows.pitchSimplifyDialog.get ());
        ASSERT_NE (dialog, nullptr);
        dialog->settings.strength = 1.0;
        dialog->notifyChanged ();
        return;
    }
    r.setExpressionPanelOpen (true);
    r.lanePanel.state ().activeLaneTab = panel == Panel::lane ? slideTab : ccTab;
    if (panel == Panel::ccLane)
    {
        // The CC lane has its turn only when no note is chosen, so the selection made above is
        // emptied again.
        r.rollView.selectedNoteIds.clear ();
        r.lanePanel.state ().activeCcLaneId = laneId;
    }
    r.simplify.simplifyShownLane ();
    auto* dialog = dynamic_cast<SimplifyDialog*> (r.toolWindows.simplifyDialog.get ());
    ASSERT_NE (dialog, nullptr);
    dialog->onChange (2);
    juce::ignoreUnused (s);
}

// Builds one text for comparing before and after. Notes go in as their full stored XML but CC
// lanes as point counts alone, so a change of CC values with the same count does not show.
juce::String curvesOf (NoteSequence& s)
{
    juce::String text;
    for (const auto& n : s.getNotesCopy ())
        text << test::storedNoteXml (n)->toString () << "\n";
    for (const auto& lane : s.getCCLanesCopy ())
        text << (int) lane.CCP.size () << " ";
    return text;
}

/** A note with a pitch curve and a slide lane, and a CC lane; returns the note's id. */
int fillCurves (NoteSequence& s, int& lane)
{
    const int id = s.addNoteAt (60, 0.0, 2.0);
    s.setPitchPoints (id, wobble (24));
    s.setSlidePoints (id, ramp (12));
    lane = s.addCCLane (1, "Mod", 0);
    s.appendCCLanePoints (lane, ramp (10));
    return id;
}
} // namespace

// Closing the roll cancels an open panel: the previewed curves go back. Another pattern shown
// removes the panel without Apply or Cancel: the previewed curves stay in the pattern left.
TEST (SimplifyTeardown, ClosingTheRollPutsThePreviewedCurvesBackShowingAnotherPatternKeepsThem)
{
    // There is no fixture here: each pass builds and destroys its own roll, so the JUCE set-up
    // must come first to outlive them all.
    juce::ScopedJuceInitialiser_GUI gui;
    test::TempHome home;
    for (const auto panel : {Panel::pitch, Panel::lane, Panel::ccLane})
        for (const bool close : {true, false})
        {
            // Declared outside the roll's block, because s is read again after the roll is gone.
            NoteSequence s, other;
            int lane = -1;
            const int id = fillCurves (s, lane);
            const auto before = curvesOf (s);
            // Closing is expected to restore the curves; only the switch branch changes this to
            // the previewed text.
            auto after = before;
            {
                PianoRollEditor r (s);
                r.setBounds (0, 0, 1200, 700);
                openAndPreview (r, s, panel, id, lane);
                const auto previewed = curvesOf (s);
                // Without a real change the comparisons below could not tell restored curves from
                // kept ones.
                ASSERT_NE (previewed, before) << "the preview is in the model";
                if (! close)
                {
                    r.showSequence (other, 0.0);
                    EXPECT_EQ (curvesOf (s), previewed) << "a pattern switch, panel " << (int) panel;
                    EXPECT_EQ (r.toolWindows.pitchSimplifyDialog, nullptr);
                    EXPECT_EQ (r.toolWindows.simplifyDialog, nullptr);
                    after = previewed;
                }
            }
            // The roll has been destroyed by now. Closed with its panel open, it must have done
            // the Cancel in its teardown; after a switch no panel is left, and destroying the roll
            // must not touch s.
            EXPECT_EQ (curvesOf (s), after)
                << (close ? "closed" : "closed after the switch") << ", panel " << (int) panel;
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
        }
}

namespace
{
struct SimplifyReopen : test::RollNotesFixture
{
    ~SimplifyReopen () override { juce::MessageManager::getInstance ()->runDispatchLoopUntil (20); }
    test::TempHome home;
    SimplifyDialog* lanePanel () { return dynamic_cast<SimplifyDialog*> (roll.toolWindows.simplifyDialog.get ()); }
};
} // namespace

// A second Expression Simplify (or CC Simplify) opened over an open one counts and keeps the lane
// as the model holds it (the first panel's preview) and replaces the first panel without its Cancel.
TEST_F (SimplifyReopen, ASecondLanePanelStartsFromTheModelAsItIs)
{
    // A smooth sine between 0.1 and 0.9 at times i / 11. Asked for 5 points, it must still leave
    // at least 3 and fewer than 12.
    std::vector<AutomationPoint> wave;
    for (int i = 0; i < 12; ++i)
    {
        AutomationPoint p;
        p.t = i / 11.0;
        p.v = 0.5 + 0.4 * std::sin (p.t * 9.4);
        wave.push_back (p);
    }
    const int a = add (60, 0.0, 1.0);
    sequence.setSlidePoints (a, wave);
    const int lane = sequence.addCCLane (1, "Mod", 0);
    sequence.appendCCLanePoints (lane, wave);
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {a};
    roll.setExpressionPanelOpen (true);
    roll.lanePanel.state ().activeCcLaneId = lane;
    // Both passes go through the same steps on different lanes, so the slide preview left by the
    // first does not affect the count in the second.
    for (const bool cc : {false, true})
    {
        SCOPED_TRACE (cc ? "CC lane" : "slide lane");
        roll.lanePanel.state ().activeLaneTab = cc ? ccTab : slideTab;
        const auto open = [&]
        {
            if (cc)
                roll.simplify.showCCLaneSimplifyDialog ();
            else
                roll.simplify.showSimplifyDialog ();
        };
        const auto count = [&]
        { return cc ? (int) sequence.getCCLanesCopy ().front ().CCP.size () : (int) note (a).SlideP.size (); };
        open ();
        ASSERT_NE (lanePanel (), nullptr);
        lanePanel ()->targetPoints = 5;
        lanePanel ()->onChange (5);
        const int previewed = count ();
        // A count below 12 sets the preview apart from the original lane, so the checks below can
        // tell which of the two the second panel started from.
        ASSERT_GE (previewed, 3);
        ASSERT_LT (previewed, 12);

        open ();
        ASSERT_NE (lanePanel (), nullptr);
        EXPECT_EQ (lanePanel ()->totalPoints, previewed) << "the lane as the model holds it";
        EXPECT_EQ (count (), previewed) << "the first panel's preview stays";
        // Only the second panel is left to cancel. Going back to 12 points would mean that the
        // curve kept by the first panel had been used.
        lanePanel ()->cancel ();
        EXPECT_EQ (count (), previewed) << "Cancel goes back to what the second panel found";
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    }
}
