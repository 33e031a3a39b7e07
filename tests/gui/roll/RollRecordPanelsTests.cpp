/*
 * Tests the roll's recording modal and arming panel by painting, pressing inside the rectangles
 * found after that paint, and then checking settings, armed flags, rows and pixels. The fixture
 * gives the roll a fake host and a facts struct that a test may change between paints. Order
 * matters: a test paints before its first click, and click() paints again so that the next check
 * sees the new layout. The settings are one shared instance, so the fixture sets the values under
 * test afresh. Two plain tests cover the text helpers without a roll.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollPanelHelpers.h"
#include "model/CCAutomationLane.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
using Mods = juce::ModifierKeys;
const Mods left (Mods::leftButtonModifier), right (Mods::rightButtonModifier);

/** A roll on a fake host with the settings in a temporary home, pressed with real events. */
struct RecordPanelFixture : test::RollFixture
{
    // Members are built in declaration order, so the temporary home is in place before the fixture
    // asks for the settings instance two lines down.
    test::TempHome home;
    test::FakeRollHost host;
    AppSettings& settings = AppSettings::instance ();
    RecordPanelFacts facts;

    RecordPanelFixture ()
    {
        // The roll holds the address of a member here, which the destructor has to take back.
        roll.setHost (&host);
        // Captures this and returns a copy at each call, so a test can change facts and the next
        // query sees the new values.
        roll.recordPanels.facts = [this] { return facts; };
        // The settings instance outlives a single fixture, so values left by an earlier test are
        // overwritten here.
        settings.recordOffsetMs = 0;
        settings.mpeHighSampleRecording = false;
        settings.recordSimplifyMode = 0;
        settings.recordSimplifyStrength = 1.0f;
    }
    // The roll belongs to the base class and outlives host, so the pointer is cleared before host
    // is destroyed.
    ~RecordPanelFixture () override { roll.setHost (nullptr); }

    juce::MouseEvent event (juce::Point<float> p, Mods mods) const
    {
        // One time and one position serve for both the event and its mouse-down, so an event made
        // here reports no drag distance of its own. The casts are needed because this method is
        // const while juce::MouseEvent takes non-const component pointers.
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 const_cast<PianoRollEditor*> (&roll), const_cast<PianoRollEditor*> (&roll), time, p,
                                 time, 1, false);
    }
    // Takes the area by value, so press and release hit the same point even if the press changes
    // the rectangle it was copied from. The release carries no buttons.
    void click (juce::Rectangle<float> area, Mods mods = left)
    {
        // A fatal assertion leaves just this helper: after an empty area the calling test still
        // runs on, without the press.
        ASSERT_FALSE (area.isEmpty ());
        roll.mouseDown (event (area.getCentre (), mods));
        roll.mouseUp (event (area.getCentre (), {}));
        paintOnce ();
    }
    bool inkIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY (); y < area.getBottom (); ++y)
            for (int x = area.getX (); x < area.getRight (); ++x)
                if (image.getPixelAt (x, y).getAlpha () > 0)
                    return true;
        return false;
    }
    // The pointers lead into roll.recordArm.hits, so fetch them again after a click or paint
    // instead of keeping them. In these tests kind 0 is the Notes row, 1 an expression row, 2 a
    // lane row and 4 a suggestion chip.
    std::vector<const RecordArmClicks::RecArmHit*> rowsOfKind (int kind)
    {
        std::vector<const RecordArmClicks::RecArmHit*> out;
        for (const auto& row : roll.recordArm.hits)
            if (row.kind == kind)
                out.push_back (&row);
        return out;
    }
};
} // namespace

TEST (RollPanelHelpers, MinutesSeconds)
{
    // The expected texts round to whole seconds before splitting off the minutes: 59.5 becomes 60
    // and so "1:00", not "0:60", while 125.4 becomes 125, which is 2 * 60 + 5.
    const std::pair<double, const char*> times[] = {{125.4, "2:05"}, {59.5, "1:00"}, {0.4, "0:00"}, {600.0, "10:00"}};
    for (const auto& [seconds, text] : times)
        EXPECT_EQ (formatMinutesSeconds (seconds), text) << seconds;
}

TEST (RollPanelHelpers, ScanRowLabelSitsLowerWithoutAHintAndEndsInsideItsWidth)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto inkRows = [] (const juce::String& label, const juce::String& hint)
    {
        // The image starts out transparent, so a pixel with some alpha was drawn by the label or
        // the hint.
        juce::Image image (juce::Image::ARGB, 600, 100, true, juce::SoftwareImageType ());
        {
            // The inner scope ends the Graphics context before the pixels are read.
            juce::Graphics g (image);
            drawScanRowLabel (g, 10.0f, 20.0f, 1.0f, label, hint);
        }
        int top = 1000, bottom = -1, rightmost = -1;
        for (int y = 0; y < image.getHeight (); ++y)
            for (int x = 0; x < image.getWidth (); ++x)
                if (image.getPixelAt (x, y).getAlpha () > 0)
                    top = std::min (top, y), bottom = std::max (bottom, y), rightmost = std::max (rightmost, x);
        return std::tuple{top, bottom, rightmost};
    };
    const auto [top, bottom, width] = inkRows ("Section", {});
    EXPECT_GE (top, 30); // 10 below the row's top
    EXPECT_LT (bottom, 50);
    juce::ignoreUnused (width);

    const auto [hintTop, hintBottom, hintWidth] = inkRows ("Section", "Which part of the file");
    // The row's top is at y = 20, so with a hint the label may start 3 below it instead of 10.
    EXPECT_GE (hintTop, 23);
    EXPECT_GE (hintBottom, 44); // the hint, 22 below the top
    EXPECT_LT (hintBottom, 56);
    juce::ignoreUnused (hintWidth);

    const auto [longTop, longBottom, longRight] =
        inkRows (juce::String::repeatedString ("Match project tempo ", 8), {});
    juce::ignoreUnused (longTop, longBottom);
    // The label is 20 characters repeated 8 times, far wider than its space; ink must end before x
    // = 10 plus the 260 allowed at scale 1.
    EXPECT_LT (longRight, 10 + 260);
}

TEST_F (RecordPanelFixture, TheRecordModalPaintsItsControlsAndTheyWriteTheSettings)
{
    roll.showMpeRecordModal ();
    paintOnce ();
    paintOnce (); // the second paint fits the measured height
    // A reference, so each later paint shows up in r; values needed from before a change have to
    // be copied out.
    auto& r = roll.settingsModals.record;
    ASSERT_FALSE (r.frame.isEmpty ());
    EXPECT_GT (roll.recordPanels.mpeRecordPanelHeight, 200.0f);
    // The frame keeps 4 pixels clear of the roll's bottom edge, with half a pixel of tolerance for
    // rounding.
    EXPECT_LE (r.frame.getBottom (), (float) roll.getHeight () - 4.0f + 0.5f);

    // One press adds 5 ms. Forty more would reach 5 + 40 * 5 = 205, so the 150 expected below
    // shows the upper limit holding.
    click (r.offsetPlus);
    EXPECT_EQ (settings.recordOffsetMs, 5);
    for (int i = 0; i < 40; ++i)
        click (r.offsetPlus);
    EXPECT_EQ (settings.recordOffsetMs, 150);

    // High sample hides the simplify controls: presses where they were do nothing.
    const auto musical = r.simplifyModes[1];
    click (r.capture[1]);
    EXPECT_TRUE (settings.mpeHighSampleRecording);
    EXPECT_TRUE (r.simplifyModes[1].isEmpty ());
    EXPECT_TRUE (r.strengthSliders[0].isEmpty ());
    // Uses the rectangle copied before the switch, since the current one is empty and click()
    // would fail on it. The mode staying at 0 shows that the old place no longer reacts.
    click (musical);
    EXPECT_EQ (settings.recordSimplifyMode, 0);
    click (r.capture[0]);
    EXPECT_FALSE (settings.mpeHighSampleRecording);

    // RECORD EXPRESSION: Pan starts off and toggles.
    EXPECT_FALSE (roll.recordArm.armed[RecordArmClicks::pan]);
    // Pan is index 2 among the modal's switches, but index 3 among the arm panel's expression
    // rows.
    click (r.expressionSwitches[2]);
    EXPECT_TRUE (roll.recordArm.armed[RecordArmClicks::pan]);

    // Done closes; the dragged place is kept across reopening.
    const auto strip = juce::Point<float> (r.frame.getCentreX (), r.frame.getY () + 10.0f);
    // Press, drag and release follow the order of a real gesture, starting 10 pixels below the
    // frame's top and moving 60 to the left.
    roll.mouseDown (event (strip, left));
    roll.mouseDrag (event (strip + juce::Point<float> (-60.0f, 0.0f), left));
    roll.mouseUp (event (strip + juce::Point<float> (-60.0f, 0.0f), {}));
    paintOnce ();
    // Copied, because r.frame changes with later paints and the reopened modal is compared with
    // this value.
    const float movedX = r.frame.getX ();
    click (r.closeBoxes[1]);
    EXPECT_FALSE (roll.panels.mpeRecordModalOpen);
    roll.showMpeRecordModal ();
    paintOnce ();
    EXPECT_FLOAT_EQ (r.frame.getX (), movedX);
}

TEST_F (RecordPanelFixture, TheRecordModalCardTellsWhereMidiComesFrom)
{
    // A PNG of the modal at scale 1 and 2 in the build folder.
    facts = {true, true, true, true, true, 1900.0, {"Keys"}, 48, 48};
    roll.showMpeRecordModal ();
    for (const float scale : {1.0f, 2.0f})
    {
        paintOnce ();
        const auto image = test::paintRoll (roll, scale);
        juce::PNGImageFormat png;
        const auto folder = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots");
        folder.createDirectory ();
        const auto file = folder.getChildFile ("record-modal-" + juce::String ((int) scale) + ".png");
        // juce::FileOutputStream appends to an existing file, so an old snapshot has to go first
        // or the new PNG would land behind it.
        file.deleteFile ();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (png.writeImageToStream (image, out));
        EXPECT_FALSE (roll.settingsModals.record.midiSettings.isEmpty ());
    }
    // The live dot at 1.9 s, the grey one at 2.0 s.
    const auto card = roll.settingsModals.record.midiSettings;
    // Paints with the current facts and samples one pixel: 24 + 14 = 38 scaled units right of the
    // frame's left edge, at the card's middle height.
    const auto dotAt = [&]
    {
        const auto image = paintOnce ();
        const auto frame = roll.settingsModals.record.frame;
        const float s = currentUiScale (settings);
        return image.getPixelAt ((int) (frame.getX () + 24.0f * s + 14.0f * s), (int) card.getCentreY ());
    };
    const auto liveDot = dotAt ();
    // The limit is pinned from both sides: 1900 ms since the last input still counts as live,
    // exactly 2000 ms already counts as idle.
    facts.msSinceMidiInput = 2000.0;
    const auto idleDot = dotAt ();
    EXPECT_NE (liveDot, idleDot);
    EXPECT_EQ (idleDot, juce::Colour (0xff475569));
}

TEST_F (RecordPanelFixture, TheArmPanelListsStreamsLanesAndSuggestions)
{
    // The chip and the panel need an armed host; the open flag alone shows nothing, as the end of
    // this test checks.
    host.armed = true;
    roll.panels.recArmPanelOpen = true;
    paintOnce ();
    paintOnce ();
    ASSERT_FALSE (roll.painter.painted.recArmChipBounds.isEmpty ());
    ASSERT_FALSE (roll.recordArm.frame.isEmpty ());
    EXPECT_GE (roll.recordArm.frame.getX (), (float) roll.getKeysWidth () + 4.0f);

    // No lanes: six suggestions, the four expression rows under Notes.
    EXPECT_EQ (rowsOfKind (4).size (), 6u);
    EXPECT_EQ (rowsOfKind (1).size (), 4u);
    // Kept as a number so that the height after adding a lane can be compared with it.
    const float emptyHeight = roll.recordArm.frame.getHeight ();

    // Adding Mod Wheel makes an armed lane for controller 1 and drops that suggestion.
    click (rowsOfKind (4).front ()->area);
    ASSERT_EQ (roll.getLanes ().size (), 1u);
    EXPECT_EQ (roll.getLanes ().front ().cc, 1);
    EXPECT_TRUE (roll.recordArm.isLaneArmed (roll.getLanes ().front ().id));
    EXPECT_EQ (rowsOfKind (4).size (), 5u);
    EXPECT_EQ (rowsOfKind (2).size (), 1u);
    // Five suggestions still take three chip rows; the lane row replaces "No CC lanes yet".
    EXPECT_FLOAT_EQ (roll.recordArm.frame.getHeight (), emptyHeight);

    // A parameter lane is listed but not clickable.
    sequence.addCCLane (CCAutomationLane::firstParameter - 3, "", -1);
    // The lane went straight into the sequence, so the roll has to read its lanes again before
    // painting.
    roll.syncLanesFromModel ();
    paintOnce ();
    // The parameter lane adds no row of either kind, so the count of kind 2 stays at the one CC
    // lane.
    EXPECT_EQ (rowsOfKind (3).size (), 0u);
    EXPECT_EQ (rowsOfKind (2).size (), 1u);

    // Notes off: the expression rows go.
    click (rowsOfKind (0).front ()->area);
    EXPECT_FALSE (roll.recordArm.armed[RecordArmClicks::notes]);
    EXPECT_TRUE (rowsOfKind (1).empty ());

    // Disarmed: no chip, no panel, but it stays open for the next arming.
    host.armed = false;
    paintOnce ();
    EXPECT_TRUE (roll.recordArm.frame.isEmpty ());
    EXPECT_TRUE (roll.panels.recArmPanelOpen);
}

TEST_F (RecordPanelFixture, TheArmPanelPaintsItsChecksRowsAndChipsAtEachScale)
{
    host.armed = true;
    facts.mpeOutput = true;
    roll.panels.recArmPanelOpen = true;
    // Added through the model and not through a chip, so the lane stays unarmed; the grey label
    // checked at the end depends on that.
    sequence.addCCLane (74, "", -1);
    roll.syncLanesFromModel ();
    const auto accent = Theme::get ().accent ();
    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        // Sum of the three channel differences, from 0 for equal colours to 765 for black against
        // white; alpha is ignored.
        return std::abs (a.getRed () - b.getRed ()) + std::abs (a.getGreen () - b.getGreen ())
               + std::abs (a.getBlue () - b.getBlue ());
    };
    for (const int percent : {100, 200})
    {
        // Lives for one pass of the loop, so each pass paints and measures at its own scale.
        test::UiScale scale (percent);
        const float s = (float) percent / 100.0f;
        paintOnce ();
        auto image = paintOnce ();
        test::writePng (image, "record-arm-panel-" + juce::String (percent));
        const auto& arm = roll.recordArm;
        const auto frame = arm.frame;
        ASSERT_FALSE (frame.isEmpty ());
        EXPECT_FLOAT_EQ (frame.getWidth (), 250.0f * s);
        // The gap of 6 below the chip is the same at both scales, unlike the panel's own measures,
        // which are multiplied by s.
        EXPECT_FLOAT_EQ (frame.getY (), roll.painter.painted.recArmChipBounds.getBottom () + 6.0f);
        // Notes, four expression rows, the heading, one lane, then "ADD + ARM A LANE" over six chips
        // in three rows (CC 74 is no suggestion, so all six are offered).
        const auto lanes = rowsOfKind (2), notes = rowsOfKind (0), expressions = rowsOfKind (1), chips = rowsOfKind (4);
        ASSERT_EQ (notes.size (), 1u);
        ASSERT_EQ (expressions.size (), 4u);
        ASSERT_EQ (lanes.size (), 1u);
        ASSERT_EQ (chips.size (), 6u);
        // r is the height of a row; p is both the panel's padding and the side of a check box.
        const float r = 20.0f * s, p = 12.0f * s;
        EXPECT_FLOAT_EQ (notes[0]->area.getY (), frame.getY () + 29.0f * s);
        // At scale 1 this is 140 + 22 + 12 + 15 + 60 + 15 + 12 = 276, and twice that at scale 2.
        // The seven rows are Notes, four expressions, the heading and the lane; the other three
        // hold the chips.
        EXPECT_FLOAT_EQ (frame.getHeight (), 7.0f * r + 22.0f * s + p + 15.0f * s + 3.0f * r + 15.0f * s + p);
        EXPECT_FLOAT_EQ (chips[1]->area.getX () - chips[0]->area.getRight (), 6.0f * s);

        // A check box at the row's left: filled in the accent when armed, empty when not, with
        // the tick in the accent.
        const auto boxOf = [&] (const RecordArmClicks::RecArmHit& row, bool indented)
        {
            // Expression rows sit 14 units further in. The box is centred in its row: (20 - 12) /
            // 2 = 4 units from the top at scale 1.
            return juce::Rectangle<float> (frame.getX () + p + (indented ? 14.0f * s : 0.0f),
                                           row.area.getY () + (r - p) / 2.0f, p, p);
        };
        const auto at = [&] (juce::Rectangle<float> box, float fx, float fy) {
            // Takes the place as fractions of the box, so the same spot is sampled at either
            // scale.
            return image.getPixelAt ((int) (box.getX () + fx * box.getWidth ()),
                                     (int) (box.getY () + fy * box.getHeight ()));
        };
        const auto notesBox = boxOf (*notes[0], false), panBox = boxOf (*expressions[3], true);
        // This spot is up and left of the one used for the tick, so it shows the fill alone.
        const auto armedFill = at (notesBox, 0.3f, 0.25f), emptyFill = at (panBox, 0.3f, 0.25f);
        EXPECT_FALSE (roll.recordArm.armed[RecordArmClicks::pan]);
        // Compares the two boxes with each other, so the armed fill need not equal the accent
        // exactly.
        EXPECT_LT (distance (armedFill, accent), distance (emptyFill, accent)) << percent;
        EXPECT_LT (distance (at (notesBox, 0.44f, 0.72f), accent), 60) << "the tick, " << percent;
        EXPECT_GT (distance (at (panBox, 0.44f, 0.72f), accent), 120) << "no tick on Pan, " << percent;
        // The close cross in its grey while the mouse is elsewhere.
        EXPECT_LT (distance (image.getPixelAt ((int) arm.closeBox.getCentreX (), (int) arm.closeBox.getCentreY ()),
                             juce::Colour (0xff64748b)),
                   60);
        // A suggestion chip's face, left of its centred label.
        const auto chip = chips[0]->area;
        EXPECT_LT (
            distance (image.getPixelAt ((int) chip.getX () + 3, (int) chip.getCentreY ()), juce::Colour (0xff1a2230)),
            24);
        // The armed Notes row's label in white, the unarmed lane's ("CC 74") in grey.
        const auto brightInk = [&] (const RecordArmClicks::RecArmHit& row)
        {
            int ink = 0;
            // Counts nearly white pixels in the same columns for either row, from 6 to 60 units
            // right of the Notes box, which leaves out the box and its tick.
            for (int y = (int) row.area.getY (); y < (int) row.area.getBottom (); ++y)
                for (int x = (int) (notesBox.getRight () + 6.0f * s); x < (int) (notesBox.getRight () + 60.0f * s); ++x)
                    ink += image.getPixelAt (x, y).getBrightness () > 0.85f ? 1 : 0;
            return ink;
        };
        EXPECT_GT (brightInk (*notes[0]), 5) << percent;
        EXPECT_EQ (brightInk (*lanes[0]), 0) << percent;
    }
}

TEST_F (RecordPanelFixture, MovesOverTheOpenPanelsShowTheHandOnTheirControls)
{
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor), normal (juce::MouseCursor::NormalCursor);
    // No button is held, so these are plain hovers.
    const auto move = [this] (juce::Point<float> p) { roll.mouseMove (event (p, {})); };
    roll.showMpeRecordModal ();
    paintOnce ();
    const auto& r = roll.settingsModals.record;
    move (r.midiSettings.getCentre ());
    EXPECT_TRUE (roll.getMouseCursor () == hand);
    move (r.bendRanges[2].getCentre ());
    EXPECT_TRUE (roll.getMouseCursor () == hand);
    // A corner 3 pixels inside the frame, with no control under it: being over the modal is not
    // enough for the hand.
    move ({r.frame.getX () + 3.0f, r.frame.getBottom () - 3.0f});
    EXPECT_TRUE (roll.getMouseCursor () == normal);
    click (r.closeBoxes[1]);
    ASSERT_FALSE (roll.panels.mpeRecordModalOpen);

    host.armed = true;
    roll.panels.recArmPanelOpen = true;
    paintOnce ();
    ASSERT_FALSE (roll.recordArm.frame.isEmpty ());
    // The centre of the frame has to fall on a row, since the hint checked below is the one for
    // rows.
    move (roll.recordArm.frame.getCentre ());
    EXPECT_TRUE (roll.getMouseCursor () == hand);
    EXPECT_EQ (roll.gestures.contextHint, "Click a row to arm or disarm it");
}

TEST_F (RecordPanelFixture, WithoutTheEditorsFactsThePanelsReadTheHost)
{
    // Without a callback, currentFacts() has to build its answer from the host.
    roll.recordPanels.facts = nullptr;
    host.armed = true;
    host.output = OutputMode::monoBend;
    auto f = roll.recordPanels.currentFacts ();
    EXPECT_TRUE (f.hasProcessor);
    EXPECT_TRUE (f.recordArmed);
    EXPECT_FALSE (f.mpeOutput) << "one-channel output records bends on the pitch wheel";
    host.output = OutputMode::mpe;
    // Asked again instead of reusing f, which still holds the answer from before the output
    // changed.
    EXPECT_TRUE (roll.recordPanels.currentFacts ().mpeOutput);
    host.armed = false;
}

// Adding a lane from the "ADD + ARM A LANE" chips adds, arms and shows the lane; it takes no
// undo step of its own.
TEST_F (RecordPanelFixture, AddingALaneFromTheArmPanelTakesNoUndoStep)
{
    host.armed = true;
    roll.panels.recArmPanelOpen = true;
    paintOnce ();
    paintOnce ();
    auto undoSteps = [this]
    {
        // The step count is read through an edit scope, which is left at once without publishing
        // anything.
        NoteSequence::ScopedEdit edit (sequence);
        return edit.getUndoStepCount ();
    };
    const auto depth = undoSteps ();
    // Checked first because front() on an empty vector is undefined.
    ASSERT_FALSE (rowsOfKind (4).empty ());
    click (rowsOfKind (4).front ()->area);
    ASSERT_EQ (roll.getLanes ().size (), 1u);
    EXPECT_EQ (undoSteps (), depth);
}
