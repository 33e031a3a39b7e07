/*
 * Opens a CustomChordEditor over a pretend roll and works it by presses at points of its panel.
 * The fixture turns panel points into editor points and records each save and close, so a test can
 * tell what reached the owner. Every test starts from a nameless chord holding only the root, and
 * some reopen the editor with another chord. The tests cover placing and dragging, the keys, the
 * conditions for saving, and the painted result.
 */
#include "gui/tools/harmony/CustomChordEditor.h"
#include "tests/gui/tools/timing/TimingWindowSupport.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
struct ChordEditor : ::testing::Test
{
    test::ScopedUiScale scale{100};
    CustomChordEditor editor;
    // The -2 is an index no test opens with, so reading -1 later proves that it came through
    // onSave.
    int closes = 0, saves = 0, savedIndex = -2;
    CustomChord saved;

    ChordEditor ()
    {
        editor.setSize (1200, 800);
        // The panel's limits: it may not rise above 40 or reach past 1160 on the right.
        editor.areaTop = 40.0f;
        editor.areaRight = 1160.0f;
        editor.onClose = [this] { ++closes; };
        editor.onSave = [this] (const CustomChord& c, int i)
        {
            ++saves;
            saved = c;
            savedIndex = i;
        };
        editor.open (-1, CustomChord{"", {0}, "Custom", true});
    }
    /** A press at a point of the panel. */
    void press (juce::Point<float> inPanel)
    {
        // The panel's current position is added on every press, so points stay valid wherever the
        // panel has been moved.
        editor.mouseDown (test::pressAtLogical (editor, inPanel + editor.panelBounds ().getPosition (), 1.0f));
    }
    juce::Point<float> key (int interval) const
    {
        // White keys are aimed at one fixed height and black ones a little above their centre. An
        // interval that has no key gives the point 0, 0.
        for (const auto& k : CustomChordEditor::keys ())
            if (k.interval == interval)
                return k.black ? k.area.getCentre ().translated (0.0f, -10.0f) : k.area.getCentre ().withY (165.0f);
        return {};
    }
};

TEST_F (ChordEditor, OpensCentredAndStaysInsideTheRoll)
{
    // Centred in the whole editor, not in the limited area: (1200 - 340) / 2 = 430 and (800 - 360)
    // / 2 = 220.
    EXPECT_EQ (editor.panelBounds (), juce::Rectangle<float> (430.0f, 220.0f, 340.0f, 360.0f));
    // The limits are applied when the bounds are asked for, so even a wild offset gives a panel
    // inside the area.
    editor.offset = {-5000.0f, -5000.0f};
    EXPECT_EQ (editor.panelBounds ().getPosition (), juce::Point<float> (0.0f, 40.0f)) << "not above the area";
    editor.offset = {5000.0f, 5000.0f};
    EXPECT_EQ (editor.panelBounds ().getPosition (), juce::Point<float> (1160.0f - 340.0f, 800.0f - 360.0f));
    editor.open (2, CustomChord{"x", {0, 4}, "Custom", true});
    EXPECT_EQ (editor.offset, juce::Point<float> ()) << "opening resets the drag";

    // A drag by the header moves it.
    editor.mouseDown (test::pressAtLogical (editor, {500.0f, 230.0f}, 1.0f));
    editor.mouseDrag (test::pressAtLogical (editor, {520.0f, 260.0f}, 1.0f));
    editor.mouseUp (test::pressAtLogical (editor, {520.0f, 260.0f}, 1.0f));
    EXPECT_EQ (editor.offset, juce::Point<float> (20.0f, 30.0f));
}

TEST_F (ChordEditor, KeysToggleIntervalsInOrderAndTheRootStays)
{
    // Pressed out of order on purpose: 7 comes before 3, yet the list must stay ascending.
    press (key (7));
    press (key (3)); // black
    press (key (24));
    EXPECT_EQ (editor.intervals, (std::vector<int>{0, 3, 7, 24}));
    press (key (7));
    EXPECT_EQ (editor.intervals, (std::vector<int>{0, 3, 24}));
    press (key (0));
    EXPECT_EQ (editor.intervals, (std::vector<int>{0, 3, 24})) << "the root is no toggle";
    press (key (22)); // the last black key
    // Interval 22 goes in before 24, so the last entry is unchanged and only the size shows the
    // addition.
    EXPECT_EQ (editor.intervals.back (), 24);
    EXPECT_EQ (editor.intervals.size (), 4u);
}

TEST_F (ChordEditor, SaveNeedsANameAndTwoIntervals)
{
    const juce::Point<float> save (275.0f, 242.0f), cancel (173.0f, 242.0f), name (100.0f, 72.0f);
    press (key (4));
    press (save);
    EXPECT_EQ (saves, 0) << "no name yet";

    juce::String asked = "?";
    // Answers at once in place of a name prompt. Three spaces count as a name, because the text is
    // neither trimmed nor refused.
    editor.askName = [&asked] (const juce::String& current, std::function<void (const juce::String&)> done)
    {
        asked = current;
        done ("   ");
    };
    press (name);
    EXPECT_EQ (asked, "");
    EXPECT_EQ (editor.name, "   ") << "not trimmed";
    // The box for inversions; it starts on, so one press turns it off.
    press ({27.0f, 211.0f});
    EXPECT_FALSE (editor.allowInversions);
    press (save);
    ASSERT_EQ (saves, 1);
    EXPECT_EQ (saved.name, "   ");
    EXPECT_EQ (saved.intervals, (std::vector<int>{0, 4}));
    EXPECT_EQ (saved.family, "Custom");
    EXPECT_FALSE (saved.allowInversions);
    EXPECT_EQ (savedIndex, -1);

    // Now the name is there and the second interval is missing, the reverse of the first refusal.
    editor.open (1, CustomChord{"Mine", {0}, "Custom", true});
    press (save);
    EXPECT_EQ (saves, 1) << "the root alone is not a chord";
    press (cancel);
    EXPECT_EQ (closes, 1);
    editor.mouseDown (test::pressAtLogical (editor, {5.0f, 5.0f}, 1.0f));
    EXPECT_EQ (closes, 2) << "a click outside closes";
}

TEST_F (ChordEditor, PaintsTheKeysAndTheButtons)
{
    editor.open (-1, CustomChord{"Sus", {0, 5, 7}, "Custom", true});
    const auto image = test::paintWindow (editor, "custom-chord-editor.png");
    const auto at = editor.panelBounds ().getPosition ();
    const auto pixel = [&] (juce::Point<float> p) { return image.getPixelAt ((int) (at.x + p.x), (int) (at.y + p.y)); };
    // Both keys are white and only 5 belongs to the chord, so the difference in brightness comes
    // from the choice alone.
    const auto plainWhite = pixel (key (2)), chosenWhite = pixel (key (5));
    EXPECT_GT (plainWhite.getBrightness (), 0.8f);
    EXPECT_LT (chosenWhite.getBrightness (), plainWhite.getBrightness () - 0.05f) << "a chosen key is tinted";
    EXPECT_LT (image.getPixelAt (5, 5).getBrightness (), 0.1f) << "the roll is dimmed";
    // Each point lies 35 to the left of the spot pressed for that button in the save test, so like
    // is compared with like.
    const auto save = pixel ({240.0f, 242.0f}), cancel = pixel ({138.0f, 242.0f});
    EXPECT_NE (save, cancel) << "Save is lit";
}
} // namespace
} // namespace quirkstave
