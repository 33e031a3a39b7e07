/*
 * Drives the pitch-point context menu and the Set Pitch panel of the piano roll against one note
 * with five pitch points, and checks the result in the sequence. Menu tests either build the menu
 * and read its items, or replace the popup with a callback that keeps the menu's handler, then
 * call that handler with an item id as a pick would. Panel tests open the panel, write into its
 * text fields, paint, and press at the centre of a painted rectangle. Notes changed directly on
 * the sequence reach the roll through syncFromModel, which therefore comes before the step under
 * test.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/generators/LFODialog.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct PointEditingFixture : test::RollFixture
{
    int id = 0;

    // A point's t is a fraction of the note's length, not a beat. With a length of 2 beats the
    // five points fall 0, 0.5, 1, 1.5 and 2 beats after the note's start. The curve is flat on key
    // 60 except for point 2, which peaks at 62.4.
    PointEditingFixture ()
    {
        NoteData n;
        n.nn = 60;
        n.len = 2.0;
        for (int i = 0; i < 5; ++i)
        {
            PitchPoint p;
            p.t = i / 4.0;
            p.p = i == 2 ? 2.4 : 0.0;
            n.PP.push_back (p);
        }
        // The id is kept because selections and panel targets name a point by the pair {note id,
        // point index}.
        id = sequence.addNote (n);
        roll.syncFromModel ();
    }

    /** (id, text, enabled) of every item, separators as id 0. */
    std::vector<std::tuple<int, juce::String, bool>> items (int pointIndex)
    {
        PitchPointMenuAction action;
        // The menu is built without being shown, so its items can be read with no popup on screen.
        const auto menu = roll.pointEditing.buildPitchPointMenu (id, pointIndex, action);
        std::vector<std::tuple<int, juce::String, bool>> out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        {
            const auto& item = it.getItem ();
            out.emplace_back (item.isSeparator ? 0 : item.itemID, item.text, item.isEnabled);
        }
        return out;
    }
};
} // namespace

// Three menu layouts are compared. With nothing selected there is one delete item and Set Pitch
// has id 2. In a plain selection a second delete item pushes the later ids up by one. A selection
// made with the box gesture has one delete item for the whole group, so the ids fall back to the
// first layout.
TEST_F (PointEditingFixture, MenuItemsFollowTheSelection)
{
    auto one = items (1);
    // This has to be an ASSERT: the lines below index up to 7 and would read past the end of a
    // shorter list.
    ASSERT_EQ (one.size (), 8u);
    EXPECT_EQ (std::get<1> (one[0]), "Delete Point");
    EXPECT_EQ (std::get<0> (one[1]), 0);
    EXPECT_EQ (std::get<0> (one[2]), 2);
    EXPECT_EQ (std::get<1> (one[2]), "Set Pitch...");
    EXPECT_TRUE (std::get<1> (one[3]).startsWith ("Adjust Timing...  ("));
    EXPECT_FALSE (std::get<2> (one[5])) << "Paste Pitch waits for a copied pitch";
    EXPECT_EQ (std::get<1> (one[7]), "Smooth");
    EXPECT_EQ (std::get<0> (one[7]), 7);

    // Written straight into the set, with no gesture behind it. In this state deleting the clicked
    // point and deleting the selection are two separate items.
    roll.rollView.selectedPoints = {{id, 1}, {id, 2}, {id, 3}};
    auto plain = items (2);
    EXPECT_EQ (std::get<1> (plain[0]), "Delete Point");
    EXPECT_EQ (std::get<1> (plain[1]), "Delete the 3 selected points");
    EXPECT_EQ (std::get<0> (plain[3]), 3) << "Set Pitch moves to id 3";
    EXPECT_EQ (std::get<1> (plain.back ()), "Add LFO...");

    // A Ctrl + right-button box around the same three points selects them as a group: the menu
    // then acts on all of them.
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f); // beats 0..32, pitch 60 in the middle
    const auto& g = roll.getGeometry ();
    // The wanted points lie at beats 0.5, 1 and 1.5, so a box from 0.35 to 1.65 takes them and
    // leaves out the end points at 0 and 2. Pitches 64 down to 58 cover both the flat key 60 and
    // the peak at 62.4.
    const juce::Point<float> from{g.beatToX (0.35), g.pitchToY (64.0)}, to{g.beatToX (1.65), g.pitchToY (58.0)};
    test::PointerDriver pointer (roll);
    pointer.press (from,
                   juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier));
    pointer.dragAlong (to, 4);
    pointer.release (to);
    // The set is equal to the one written by hand above, so the different menu that follows comes
    // from how the points were selected, not from which points they are.
    ASSERT_EQ (roll.rollView.selectedPoints, (PitchPointMenuHost::PointSet{{id, 1}, {id, 2}, {id, 3}}));
    auto group = items (2);
    EXPECT_EQ (std::get<1> (group[0]), "Delete 3 Points");
    EXPECT_EQ (std::get<0> (group[2]), 2) << "no second delete item in whole-selection mode";

    roll.pointEditing.pitchClipboard = 62.5;
    // Index 5 is Paste Pitch because the group layout has no second delete item; in the plain
    // layout it would sit one place further on.
    EXPECT_TRUE (std::get<2> (items (1)[5]));
}

TEST_F (PointEditingFixture, MenuShowsThroughTheRollsMenusAndAddLfoTakesTheRange)
{
    juce::PopupMenu shown;
    std::function<void (int)> handler;
    // Takes the place of the popup: the menu and its callback are kept in locals, and the test
    // answers the menu later by calling handler with an item id.
    roll.menus.menuShownOverride = [&] (const juce::PopupMenu& m, RollMenus::Kind kind, std::function<void (int)> f)
    {
        EXPECT_EQ (kind, RollMenus::Kind::pitchPoint);
        shown = m;
        handler = std::move (f);
    };
    // Point 2 is left out of the selection, yet the LFO range runs from the first selected point
    // to the last. Its span is in fractions of the note, t = 1/4 and 3/4, not in beats 0.5 and
    // 1.5.
    roll.rollView.selectedPoints = {{id, 1}, {id, 3}};
    roll.menus.showPitchPointMenu (id, 3);
    ASSERT_TRUE (handler != nullptr);
    EXPECT_EQ (roll.menus.pointMenuRequests, 1);
    handler (9); // Add LFO... (after the second delete item)
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr) << "the LFO Generator opens over the selected points";
    EXPECT_TRUE (window->isVisible ());
    EXPECT_EQ (window->spanStart, 0.25);
    EXPECT_EQ (window->spanEnd, 0.75);
    EXPECT_EQ (roll.lfoWindow.pitchSession ().startIndex, 1);
    EXPECT_EQ (roll.lfoWindow.pitchSession ().endIndex, 3);
    window->cancel ();
    // Gives work posted to the message thread 20 ms to run after the cancel, before the next menu
    // opens the dialog again.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);

    // With segments selected, the first run of them: segments 1 and 3 give points 1 to 2.
    roll.rollView.selectedPoints = {{id, 1}, {id, 2}, {id, 3}, {id, 4}};
    // Segment i joins points i and i + 1, so segment 1 gives the run 1 to 2 and segment 3 the run
    // 3 to 4. The click below is on point 3, in the second run, and the first run is still the one
    // taken.
    roll.rollView.selectedSegments = {{id, 1}, {id, 3}};
    EXPECT_EQ (roll.selectedPointRuns (id), (std::vector<std::pair<int, int>>{{1, 2}, {3, 4}}));
    roll.menus.showPitchPointMenu (id, 3);
    handler (9);
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    EXPECT_EQ (roll.lfoWindow.pitchSession ().startIndex, 1);
    EXPECT_EQ (roll.lfoWindow.pitchSession ().endIndex, 2);
    roll.lfoWindow.dialog ()->cancel ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
}

// "Smooth" on an end marker keeps it an end marker and writes the curve's value there as its value.
TEST_F (PointEditingFixture, SmoothingAnEndMarkerKeepsItAMarker)
{
    NoteData n;
    ASSERT_TRUE (sequence.getNote (id, n));
    // Point 4 still stores 0.0 as its own value here, so finding 1.5 in it after the smoothing
    // shows that the value was written from point 3.
    n.PP[4].org = true;
    n.PP[3].p = 1.5;
    sequence.setPitchPoints (id, n.PP);
    roll.syncFromModel ();
    std::function<void (int)> handler;
    roll.menus.menuShownOverride = [&] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)> f)
    { handler = std::move (f); };
    // Read after the setup edit, which may push a step of its own, so that the + 1 at the end
    // counts just the smoothing.
    const auto undo = sequence.getUndoPushCount ();
    roll.menus.showPitchPointMenu (id, 4);
    ASSERT_TRUE (handler != nullptr);
    handler (7); // Smooth
    ASSERT_TRUE (sequence.getNote (id, n));
    EXPECT_TRUE (n.PP[4].org);
    EXPECT_DOUBLE_EQ (n.PP[4].p, 1.5) << "an end marker carries the last ordinary point's value";
    // A handle reaches a third of the way to the neighbouring point. Points 3 and 4 are 0.25 apart
    // in t, which gives -0.25 / 3, about -0.0833, on the incoming side.
    EXPECT_NEAR (n.PP[4].hix, -0.25 / 3.0, 1e-12);
    EXPECT_EQ (n.PP[4].hox, 0.0) << "nothing after the last point";
    EXPECT_EQ (sequence.getUndoPushCount (), undo + 1);
}

// The menu's item follows the clicked point: "Smooth" gives it handles, after which the same
// point's menu offers "Remove Smoothing", which takes them away again.
TEST_F (PointEditingFixture, SmoothAndRemoveSmoothingFollowTheClickedPointsHandles)
{
    juce::String smoothText;
    std::function<void (int)> handler;
    roll.menus.menuShownOverride = [&] (const juce::PopupMenu& m, RollMenus::Kind, std::function<void (int)> f)
    {
        for (juce::PopupMenu::MenuItemIterator it (m); it.next ();)
            if (it.getItem ().itemID == 7)
                smoothText = it.getItem ().text;
        handler = std::move (f);
    };
    NoteData n;
    // Item 7 is a toggle whose text tells what it will do next, so three passes see the handles
    // appear, go and appear again.
    for (const auto* expected : {"Smooth", "Remove Smoothing", "Smooth"})
    {
        // Cleared so that a pass in which no menu was shown fails at the ASSERT instead of running
        // the handler of the pass before.
        handler = nullptr;
        roll.menus.showPitchPointMenu (id, 3);
        ASSERT_TRUE (handler != nullptr);
        EXPECT_EQ (smoothText, expected);
        const auto undo = sequence.getUndoPushCount ();
        handler (7);
        EXPECT_EQ (sequence.getUndoPushCount (), undo + 1);
        ASSERT_TRUE (sequence.getNote (id, n));
        const bool smoothed = juce::String (expected) == "Smooth";
        // Points 2 and 4 are equally far from point 3, so the two handles have the same length
        // with opposite signs.
        EXPECT_NEAR (n.PP[3].hix, smoothed ? -0.25 / 3.0 : 0.0, 1e-12) << expected;
        EXPECT_NEAR (n.PP[3].hox, smoothed ? 0.25 / 3.0 : 0.0, 1e-12) << expected;
        EXPECT_EQ (n.PP[3].hiy, 0.0) << "a point after a peak keeps a flat slope";
        // The loop has no call to syncFromModel: the menu action itself has to bring the roll's
        // copy of the note up to date.
        EXPECT_TRUE (roll.getNotes ().front ().PP[3].hox == n.PP[3].hox) << "the roll shows the new handles";
    }
}

// Apply sets an absolute pitch, not a shift. G#5 is key 68, so points of a note on key 60 get 68 -
// 60 = 8 whatever offset they had before.
TEST_F (PointEditingFixture, SetPitchPanelAppliesTypedPitchesAndRefusesNonsense)
{
    roll.pointEditing.showSetPitchPanel ({{id, 2}}, {});
    ASSERT_TRUE (roll.pointEditing.isSetPitchOpen ());
    // Key 60 is named C5 here, so 60 + 2.4 = 62.4 reads as D5 (key 62) plus 40 cents. The two
    // escaped bytes are the cent sign in UTF-8.
    EXPECT_EQ (roll.pointEditing.pitchField->getText (), "D5 +40" + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2")));
    // The paint comes before the rectangles are read, since the presses below aim at the centre of
    // one of them.
    const auto image = paintOnce ();
    juce::PNGImageFormat png;
    auto file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots").getChildFile ("set-pitch-panel.png");
    file.getParentDirectory ().createDirectory ();
    file.deleteFile ();
    if (auto out = file.createOutputStream ())
        png.writeImageToStream (image, *out);
    const auto& rects = roll.pointEditing.rects;
    ASSERT_FALSE (rects.apply.isEmpty ());
    EXPECT_TRUE (rects.panel.contains (rects.apply));
    const auto backdrop = image.getPixelAt (5, 5),
               panel = image.getPixelAt ((int) rects.panel.getX () + 6, (int) rects.panel.getCentreY ());
    EXPECT_NE (backdrop, panel);

    // A frequency of "inf" changes nothing and closes the panel.
    const auto undo = sequence.getUndoPushCount ();
    // Mode 1 makes Apply read the frequency field; in the other mode the typed text would go
    // unread.
    roll.pointEditing.setPitchMode = 1;
    roll.pointEditing.frequencyField->setText ("inf");
    roll.pointEditing.pressSetPitchPanel (rects.apply.getCentre ());
    EXPECT_FALSE (roll.pointEditing.isSetPitchOpen ());
    EXPECT_EQ (sequence.getUndoPushCount (), undo);

    // The panel was last used in mode 1, but after reopening it is the pitch text that applies, to
    // both points at once.
    roll.pointEditing.showSetPitchPanel ({{id, 2}, {id, 4}}, {});
    roll.pointEditing.pitchField->setText ("G#5");
    // 1e400 is beyond the largest double, about 1.8e308, so it gives no finite reference. The
    // typed pitch is still applied and just the reference is dropped.
    roll.pointEditing.referenceField->setText ("1e400");
    paintOnce ();
    roll.pointEditing.pressSetPitchPanel (roll.pointEditing.rects.apply.getCentre ());
    NoteData n;
    sequence.getNote (id, n);
    EXPECT_DOUBLE_EQ (n.PP[2].p, 8.0);
    EXPECT_DOUBLE_EQ (n.PP[4].p, 8.0);
    EXPECT_DOUBLE_EQ (roll.getTuneSnap ().hz, 440.0) << "an unreadable reference keeps A4";

    roll.pointEditing.showSetPitchPanel ({{id, 1}}, {});
    // Escape arrives through the roll's own keyPressed. Closing also clears pitchField, so a
    // pointer to the field must not be kept across a close.
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (roll.pointEditing.isSetPitchOpen ());
    EXPECT_EQ (roll.pointEditing.pitchField, nullptr);
}

TEST_F (PointEditingFixture, ANewReferenceFromSetPitchSaysWhichNotesFollowTheOldTuning)
{
    // A note held 30 cents off its key: tuned by the old reference.
    NoteData tuned;
    tuned.nn = 64;
    tuned.start = 4.0;
    tuned.len = 1.0;
    tuned.PP = PitchCurve (2);
    tuned.PP[0].p = tuned.PP[1].p = 0.3;
    tuned.PP[1].t = 1.0;
    sequence.addNote (tuned);
    roll.syncFromModel ();

    roll.pointEditing.showSetPitchPanel ({{id, 2}}, {});
    // D5 moves point 2 from 62.4 to 62, which puts this note on whole keys. The notice then counts
    // just the other one, held at 64.3.
    roll.pointEditing.pitchField->setText ("D5");
    roll.pointEditing.referenceField->setText ("432");
    paintOnce ();
    roll.pointEditing.pressSetPitchPanel (roll.pointEditing.rects.apply.getCentre ());
    EXPECT_DOUBLE_EQ (roll.getTuneSnap ().hz, 432.0) << "the roll tunes against it";
    EXPECT_EQ (roll.notices.toastText (), "1 note follows the old tuning - open Tuning Snap to update");

    // The same reference again says nothing new.
    roll.showToast ({}, 1);
    // The reference field is left alone this time, so the panel applies the 432 it opened with.
    // The toast was emptied beforehand because the text of the first change could otherwise still
    // stand at the end.
    roll.pointEditing.showSetPitchPanel ({{id, 2}}, {});
    roll.pointEditing.pitchField->setText ("D5");
    paintOnce ();
    roll.pointEditing.pressSetPitchPanel (roll.pointEditing.rects.apply.getCentre ());
    EXPECT_TRUE (roll.notices.toastText ().isEmpty ());
}

// Each field gives its number, a unit after it or not, and a reference counts whatever its value:
// the frequency is read against it, while the roll's A4 keeps its own bounds.
TEST_F (PointEditingFixture, SetPitchReadsEachFieldsNumberWithItsUnit)
{
    // point is the expected offset from key 60 in semitones, and rollA4 is the reference the roll
    // holds after Apply.
    struct Case
    {
        const char *frequency, *reference;
        double point, rollA4;
    };
    // A frequency equal to its reference is key 69, 9 above key 60, so 220 against 220 gives 9
    // just as 432 against 432 does. 1200 against 600 is an octave higher, 9 + 12 = 21. In the last
    // two cases the roll's A4 stops at 380 and 480, while the point follows the typed 220 and 600.
    const Case cases[] = {
        {"277.18 Hz", "440 Hz", 1.0, 440.0}, // C#5
        {"432Hz", "432.0", 9.0, 432.0},
        {"220 Hz", "220 Hz", 9.0, 380.0},
        {"1200 Hz", "600", 21.0, 480.0},
    };
    for (const auto& c : cases)
    {
        // Puts the roll's reference back, since the case before may have left its own there.
        roll.tuningSnap.setReferencePitch (440.0);
        roll.pointEditing.showSetPitchPanel ({{id, 1}}, {});
        paintOnce ();
        roll.pointEditing.pressSetPitchPanel (roll.pointEditing.rects.frequencyToggle.getCentre ());
        ASSERT_EQ (roll.pointEditing.setPitchMode, 1);
        roll.pointEditing.frequencyField->setText (c.frequency);
        roll.pointEditing.referenceField->setText (c.reference);
        // Painted again after the mode changed, so that the rectangle of Apply comes from the
        // panel as it now stands.
        paintOnce ();
        roll.pointEditing.pressSetPitchPanel (roll.pointEditing.rects.apply.getCentre ());
        EXPECT_FALSE (roll.pointEditing.isSetPitchOpen ());
        NoteData n;
        ASSERT_TRUE (sequence.getNote (id, n));
        // The tolerance of a thousandth of a semitone leaves room for 277.18 being a rounded
        // frequency.
        EXPECT_NEAR (n.PP[1].p, c.point, 1e-3) << c.frequency << " against " << c.reference;
        EXPECT_DOUBLE_EQ (roll.getTuneSnap ().hz, c.rollA4) << c.reference;
    }
}

// The panel works against the roll's A4 (Tuning Snap's reference, which the sketch saves), and a
// reference typed in it becomes that A4.
TEST_F (PointEditingFixture, SetPitchReadsAndSetsTheRollsA4)
{
    roll.tuningSnap.setReferencePitch (432.0);
    roll.pointEditing.showSetPitchPanel ({{id, 1}}, {});
    EXPECT_EQ (roll.pointEditing.referenceField->getText (), "432.0");
    // C5 lies nine semitones below the reference pitch: 432 x 2^(-9/12) = 256.87.
    EXPECT_EQ (roll.pointEditing.frequencyField->getText (), "256.87") << "C5 against A4 = 432";
    paintOnce ();
    roll.pointEditing.pressSetPitchPanel (roll.pointEditing.rects.frequencyToggle.getCentre ());
    ASSERT_EQ (roll.pointEditing.setPitchMode, 1);
    roll.pointEditing.frequencyField->setText ("432");
    paintOnce ();
    roll.pointEditing.pressSetPitchPanel (roll.pointEditing.rects.apply.getCentre ());
    NoteData n;
    ASSERT_TRUE (sequence.getNote (id, n));
    EXPECT_NEAR (n.PP[1].p, 9.0, 1e-9) << "432 Hz is A against the roll's A4";

    roll.pointEditing.showSetPitchPanel ({{id, 1}}, {});
    // Just the reference changes here. Were the frequency read instead, 432 Hz against 440 would
    // put the point at about 8.68, not 9.
    roll.pointEditing.referenceField->setText ("440");
    paintOnce ();
    roll.pointEditing.pressSetPitchPanel (roll.pointEditing.rects.apply.getCentre ());
    EXPECT_DOUBLE_EQ (roll.getTuneSnap ().hz, 440.0);
    ASSERT_TRUE (sequence.getNote (id, n));
    EXPECT_NEAR (n.PP[1].p, 9.0, 1e-9) << "the unchanged pitch text applies again";
}
