/*
 * Works the brush, the stamp and the pitch painting tool through a simulated pointer, and checks
 * the notes, settings, selection and pixels that result. Painting lays out the panels: each paint
 * leaves the rectangles of the controls in tools.brushRects and tools.pitchRects, and presses are
 * aimed at those, so a test paints after changing the tool or moving a panel. Painted takes also
 * depend on the playhead, which the tests set by hand before they call perform.step or release the
 * pointer. The settings are one shared instance, so the fixture puts back the values it saved.
 */
#include "appearance/Theme.h"
#include "gui/paint/RollTheme.h"
#include "gui/roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollNotesFixture.h"
#include "tests/support/Snapshots.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Member order matters here: home is in place before the settings are fetched, and the saved
// copies follow the settings reference because their initialisers read through it. They are all
// taken before the constructor's body changes anything.
struct PaintToolsFixture : test::RollNotesFixture
{
    test::TempHome home;
    test::PointerDriver pointer{roll};
    AppSettings& settings = AppSettings::instance ();
    RollPaintTools& tools = roll.paintTools;
    float savedSimplify = settings.brushSimplify, savedStrength = settings.recordSimplifyStrength,
          savedExpression = settings.recordSimplifyStrengthExpr;
    bool savedSnap = settings.brushSnapStart2, savedCapture = settings.recordCaptureLFOs;
    juce::uint32 savedColour = settings.brushColour;
    juce::Array<juce::uint32> savedRecent = settings.brushRecentColours;
    int savedMode = settings.recordSimplifyMode;

    // Gives each test the same start: a fixed view, automatic brush colour (0), no recent colours,
    // and a slider at 0.3.
    PaintToolsFixture ()
    {
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        settings.brushColour = 0;
        settings.brushRecentColours.clear ();
        settings.brushSimplify = 0.3f;
        settings.brushSnapStart2 = false;
    }
    // The settings instance lives on after the test, so a value left behind would reach the tests
    // that run later. A new test that changes another setting needs a saved copy above and a line
    // here.
    ~PaintToolsFixture () override
    {
        settings.brushSimplify = savedSimplify;
        settings.recordSimplifyStrength = savedStrength;
        settings.recordSimplifyStrengthExpr = savedExpression;
        settings.brushSnapStart2 = savedSnap;
        settings.recordCaptureLFOs = savedCapture;
        settings.brushColour = savedColour;
        settings.brushRecentColours = savedRecent;
        settings.recordSimplifyMode = savedMode;
    }
    // Adds half a row to pitchToY, so a whole pitch lands in the middle of its row. Fractions work
    // too: 61.4 lies four tenths of the way from the centre of 61 to that of 62.
    float rowCentre (double pitch)
    {
        const auto& g = roll.getGeometry ();
        return g.pitchToY (pitch) + g.pixelsPerRow () * 0.5f;
    }
    void click (juce::Point<float> p)
    {
        pointer.press (p);
        pointer.release (p);
    }
};
} // namespace

TEST_F (PaintToolsFixture, TheBrushPanelShowsOnlyWithTheBrushAndItsControlsAct)
{
    roll.setTool (0, 0);
    paintOnce ();
    EXPECT_TRUE (tools.brushRects.panel.isEmpty ()) << "another tool: nothing to hit";
    roll.setTool (4, 0);
    // Set before the paint, since the paint decides which slots can be hit: two colours fill slots
    // 0 and 1 and leave slot 2 empty.
    settings.brushRecentColours = {0xff22c55e, 0xffef4444};
    const auto image = paintOnce ();
    // A reference, so it shows the layout of the latest paint and not a copy of this one.
    const auto& r = tools.brushRects;
    ASSERT_FALSE (r.panel.isEmpty ());
    EXPECT_EQ (r.panel.getWidth (), 236.0f);
    EXPECT_EQ (r.panel.getHeight (), 129.0f + 93.0f);
    // The right edge is at 1148, so the panel, 236 wide, starts at x = 912.
    EXPECT_EQ (r.panel.getRight (), 1200.0f - 52.0f);
    EXPECT_EQ (r.panel.getY (), (float) roll.getGeometry ().headerHeight + 6.0f);
    EXPECT_EQ (roll.rollView.gestures.brushPanelBounds, r.panel);
    EXPECT_FALSE (r.recent[1].isEmpty ());
    EXPECT_TRUE (r.recent[2].isEmpty ()) << "an empty slot has nothing to hit";
    test::writePng (image, "roll-brush-panel-1x");
    test::writePng (test::paintRoll (roll, 2.0f), "roll-brush-panel-2x");
    // The panel's own dark fill, and the slider's accent up to 0.30 of its travel.
    const auto fill = image.getPixelAt ((int) r.panel.getX () + 6, (int) r.panel.getBottom () - 6);
    EXPECT_LT (fill.getBrightness (), 0.12f);
    const auto accent = Theme::get ().accent ();
    const auto slid =
        image.getPixelAt ((int) (r.slider.getX () + 0.1f * r.slider.getWidth ()), (int) r.slider.getY () + 8);
    EXPECT_LT (std::abs (slid.getHue () - accent.getHue ()), 0.05f);

    // Taken before the clicks on the panel; the same depth at the end shows that none of them
    // reached the notes.
    const int undos = (int) undoDepth ();
    click ({r.snap.getX () + 4.0f, r.snap.getCentreY ()});
    EXPECT_TRUE (settings.brushSnapStart2);
    // One pixel inside the end, because a rectangle's right edge does not belong to it. The value
    // comes out just under 1, hence the tolerance.
    click ({r.slider.getRight () - 1.0f, r.slider.getCentreY ()});
    EXPECT_NEAR (settings.brushSimplify, 1.0f, 0.01f);
    // The drag goes 50 px past the left end: the slider keeps following a pointer that has left
    // it, and holds the value at its minimum.
    pointer.press ({r.slider.getX (), r.slider.getCentreY ()});
    pointer.dragTo ({r.slider.getX () - 50.0f, r.slider.getCentreY ()});
    pointer.release ();
    EXPECT_FLOAT_EQ (settings.brushSimplify, 0.05f) << "never below 0.05";
    // Slot 1 holds 0xffef4444. Picking it moves it to slot 0 without adding a second copy, so the
    // list still has two entries below.
    click (r.recent[1].getCentre ());
    EXPECT_EQ (settings.brushColour, 0xffef4444u);
    EXPECT_EQ (settings.brushRecentColours[0], 0xffef4444u) << "a picked colour moves to the front";
    click (r.autoSwatch.getCentre ());
    EXPECT_EQ (settings.brushColour, 0u);
    EXPECT_EQ (settings.brushRecentColours.size (), 2) << "Auto leaves Recent alone";
    // The grip drags the panel; a press anywhere in the panel paints nothing.
    pointer.press (r.grip.getCentre ());
    pointer.dragTo (r.grip.getCentre () + juce::Point<float> (-100.0f, 40.0f));
    pointer.release ();
    // The offset is the pointer's movement since the press. It reaches the rectangles with the
    // next paint, when the right edge goes from 1148 to 1048.
    EXPECT_EQ (tools.brushPanelOffset, juce::Point<float> (-100.0f, 40.0f));
    paintOnce ();
    EXPECT_EQ (tools.brushRects.panel.getRight (), 1200.0f - 152.0f);
    EXPECT_EQ ((int) undoDepth (), undos) << "no stroke was started";
    EXPECT_TRUE (sequence.getNotesCopy ().empty ());
    // Uses the rectangles of the paint just made; the swatch's place from before the drag would be
    // 100 px off.
    click (tools.brushRects.customSwatch.getCentre ());
    EXPECT_TRUE (roll.noteDesignPanel.open);
    EXPECT_TRUE (roll.noteDesignPanel.design.designForBrush);
}

TEST_F (PaintToolsFixture, BrushColoursFollowTheSettingTheRowOrTheTheme)
{
    // The theme's brush colour is halfway between the top and bottom colours of an unselected
    // note.
    const auto theme =
        RollTheme::noteColour (false).interpolatedWith (RollTheme::themeNoteBottomColour (), 0.5f).getARGB ();
    EXPECT_EQ (tools.brushColourForPitch (60), theme);
    // A row's own colour wins over the theme for that pitch only.
    roll.rollView.keys.rowColours[60] = 0xff123456;
    EXPECT_EQ (tools.brushColourForPitch (60), 0xff123456u);
    EXPECT_EQ (tools.brushColourForPitch (300), theme) << "clamped to 127, which has no colour";
    // A colour other than 0 in the setting wins over both the row and the theme; pitch 60 still
    // has its row colour here.
    settings.brushColour = 0xffabcdef;
    EXPECT_EQ (tools.brushColourForPitch (60), 0xffabcdefu);
    struct Case
    {
        juce::uint32 colour, text;
    };
    // The first two cases pin the switch from both sides: 0x8d is 141/255 = 0.553 and gets black
    // text, 0x8c is 140/255 = 0.549 and gets white. Pure blue gets black text, although a measure
    // weighted by luminance would call it dark, so the choice follows the strongest channel.
    for (const auto c : {Case{0xff8d8d8d, 0xff000000}, Case{0xff8c8c8c, 0xffffffff}, Case{0xff0000ff, 0xff000000},
                         Case{0xff202020, 0xffffffff}})
        EXPECT_EQ (RollPaintTools::contrastTextColour (juce::Colour (c.colour)).getARGB (), c.text) << c.colour;
}

// Sweeps right along pitch 60 from beat 2 to 6, then back left to beat 3 while climbing to 64. The
// turn splits the stroke: the first note is 4 beats long from beat 2. The second was drawn
// backwards from 6 to 3, but is stored from its left end, with start 3 and length 3.
TEST_F (PaintToolsFixture, ABackAndForthStrokeMakesOneSelectedNotePerSweep)
{
    roll.setTool (4, 0);
    paintOnce ();
    const auto& g = roll.getGeometry ();
    const int undos = (int) undoDepth ();
    pointer.press ({g.beatToX (2.0), rowCentre (60.0)});
    pointer.dragAlong ({g.beatToX (6.0), rowCentre (60.0)}, 20);
    // Kept apart because pointer.last moves with every dragTo; each step below is i/20 of the way
    // from this fixed point.
    const auto turn = pointer.last;
    for (int i = 1; i <= 20; ++i)
        pointer.dragTo (turn + juce::Point<float> (g.beatToX (3.0) - turn.x, rowCentre (64.0) - turn.y) * (i / 20.0f));
    // Painted before the release, to see the stroke while it is still being drawn.
    const auto image = paintOnce ();
    test::writePng (image, "roll-brush-stroke");
    EXPECT_GT (image.getPixelAt ((int) g.beatToX (4.0), (int) rowCentre (60.0)).getAlpha (), 0);
    pointer.release ();
    auto notes = sequence.getNotesCopy ();
    ASSERT_EQ (notes.size (), 2u);
    // Sorted by id, so that the note made first comes first whatever order the copy has.
    std::sort (notes.begin (), notes.end (), [] (const auto& a, const auto& b) { return a.id < b.id; });
    EXPECT_NEAR (notes[0].start, 2.0, 0.05);
    EXPECT_NEAR (notes[0].len, 4.0, 0.05);
    EXPECT_EQ (notes[0].nn, 60);
    EXPECT_NEAR (notes[1].start, 3.0, 0.05);
    EXPECT_NEAR (notes[1].len, 3.0, 0.05);
    EXPECT_EQ (roll.rollView.selectedNoteIds, (std::set<int>{notes[0].id, notes[1].id}));
    EXPECT_EQ (roll.rollView.focusedNoteId, notes[1].id) << "the last note made";
    EXPECT_EQ ((int) undoDepth (), undos + 1) << "one undo step for the stroke";
    EXPECT_LE (notes[0].PP.size (), 3u) << "a flat sweep keeps few points";
}

TEST_F (PaintToolsFixture, ThePerformPanelOpensAtTheGearAndSetsTheSharedReduction)
{
    roll.setTool (6, 0);
    roll.rollView.mouse = {400.0f, rowCentre (62.0)};
    auto image = paintOnce ();
    // A copy: the panel's place is later measured from the gear as this paint drew it.
    const auto gear = tools.pitchRects.gear;
    ASSERT_FALSE (gear.isEmpty ());
    EXPECT_TRUE (tools.pitchRects.panel.isEmpty ());
    click (gear.getCentre ());
    EXPECT_TRUE (tools.pitchPaintPanelOpen);
    image = paintOnce ();
    test::writePng (image, "roll-pitch-paint-panel-1x");
    test::writePng (test::paintRoll (roll, 2.0f), "roll-pitch-paint-panel-2x");
    const auto r = tools.pitchRects;
    ASSERT_FALSE (r.panel.isEmpty ());
    EXPECT_EQ (r.panel.getWidth (), 300.0f);
    EXPECT_EQ (r.panel.getY (), gear.getBottom () + 6.0f);

    click (r.segments[1].getCentre ());
    EXPECT_EQ (settings.recordSimplifyMode, 1);
    // The fixture does not set this one to a known value, so the test checks that the click flips
    // it, whichever way it stood.
    const bool capture = settings.recordCaptureLFOs;
    click (r.lfoRow.getCentre ());
    EXPECT_EQ (settings.recordCaptureLFOs, ! capture);
    pointer.press ({r.track.getX () + 0.25f * r.track.getWidth (), r.track.getCentreY ()});
    // While a slider is held this is its index, 0 for the pitch detail track; after the release it
    // is -1.
    EXPECT_EQ (tools.pitchPaintSlider, 0);
    pointer.dragTo ({r.track.getX () + 0.75f * r.track.getWidth (), r.track.getCentreY ()});
    pointer.release ();
    EXPECT_NEAR (settings.recordSimplifyStrength, 0.75f, 1e-4f);
    EXPECT_EQ (tools.pitchPaintSlider, -1);
    click ({r.panel.getX () + 4.0f, r.panel.getBottom () - 4.0f});
    EXPECT_TRUE (tools.pitchPaintPanelOpen) << "a press on no control is swallowed";
    // Outside the panel it closes, and the press goes on: stopped, the press waits for playback.
    pointer.press ({600.0f, rowCentre (62.0)});
    EXPECT_FALSE (tools.pitchPaintPanelOpen);
    EXPECT_TRUE (roll.perform.strokeStartRequest);
    pointer.release ();
    EXPECT_FALSE (roll.perform.strokeStartRequest) << "the release ends the wait";
    roll.setTool (0, 0);
    paintOnce ();
    EXPECT_TRUE (tools.pitchRects.gear.isEmpty ());
}

TEST_F (PaintToolsFixture, ThePerformPanelShowsPitchDetailThenLFOCaptureAndNoExpressionSlider)
{
    roll.setTool (6, 0);
    // Known values, so that the switch is painted off at first and the first click turns it on.
    settings.recordSimplifyMode = 0;
    settings.recordCaptureLFOs = false;
    roll.rollView.mouse = {-100.0f, -100.0f}; // no pitch tag over the panel
    const auto closed = paintOnce ();
    const auto gear = tools.pitchRects.gear;
    click (gear.getCentre ());
    ASSERT_TRUE (tools.pitchPaintPanelOpen);
    const auto open = paintOnce ();
    test::writePng (open, "roll-pitch-paint-panel-layout");
    const float keysEdge = (float) roll.getGeometry ().keysWidth + 4.0f;
    // The panel lines up with the gear's right edge but stays 4 px inside the roll. With a roll
    // 1200 wide, a gear ending at 1190 gives left = 890, while one ending at 1200 would give 900
    // and is held at 896. On the left the panel stops at keysEdge, and that limit wins if both
    // apply.
    float left = std::min (gear.getRight () - 300.0f, std::max ((float) roll.getWidth () - 304.0f, keysEdge));
    if (gear.getRight () - 300.0f < keysEdge)
        left = keysEdge;
    const float top = gear.getBottom () + 6.0f;
    EXPECT_EQ (tools.pitchRects.panel, juce::Rectangle<float> (left, top, 300.0f, 138.0f));
    // The panel's fill ends 138 px down: the pixels just under it are the roll's own.
    const auto px = [] (const juce::Image& image, float x, float y) { return image.getPixelAt ((int) x, (int) y); };
    EXPECT_NE (px (open, left + 40.0f, top + 134.0f), px (closed, left + 40.0f, top + 134.0f));
    EXPECT_EQ (px (open, left + 40.0f, top + 141.0f), px (closed, left + 40.0f, top + 141.0f));

    // The LFO switch sits at the right end of the row 107 px down; it shows its state.
    const juce::Point<float> lfoSwitch{left + 14.0f + 272.0f - 8.0f, top + 107.0f + 9.0f};
    const float expression = settings.recordSimplifyStrengthExpr;
    const auto switchOff = px (open, lfoSwitch.x, lfoSwitch.y);
    // The point is 278 px across and 116 px down in the panel: the content is inset by 14 on each
    // side, which leaves rows 272 wide, and the switch is 8 px in from their right end.
    click (lfoSwitch);
    EXPECT_TRUE (settings.recordCaptureLFOs) << "the row 107 px down is LFO Capture";
    EXPECT_NE (px (paintOnce (), lfoSwitch.x, lfoSwitch.y), switchOff);
    // Where a second slider's track would lie, the press is LFO Capture's row, and no strength moves.
    click ({left + 14.0f + 80.0f + 40.0f, top + 107.0f + 8.0f});
    // This press is at left + 134, far from the switch at left + 278, yet it turns capture off
    // again: the whole row is the control.
    EXPECT_FALSE (settings.recordCaptureLFOs);
    EXPECT_EQ (tools.pitchPaintSlider, -1);
    EXPECT_FLOAT_EQ (settings.recordSimplifyStrengthExpr, expression) << "the expression strength is not shown here";
    // The Pitch detail track, 83 px down, is the one slider.
    click ({left + 14.0f + 80.0f + 0.5f * 154.0f, top + 83.0f + 8.0f});
    // The track starts 94 px in and is 154 wide, so the press at left + 171 is its middle and sets
    // 0.5.
    EXPECT_NEAR (settings.recordSimplifyStrength, 0.5f, 0.01f);
    EXPECT_FLOAT_EQ (settings.recordSimplifyStrengthExpr, expression);
    // Below the panel's end the press is outside: it closes.
    pointer.press ({left + 40.0f, top + 141.0f});
    EXPECT_FALSE (tools.pitchPaintPanelOpen);
    pointer.release ();
    roll.setTool (0, 0);
}

// Each take has three samples: one at the press, one from step and one at the release. The
// expected notes fit their mean: 62, 62, 65 give 63; 62, 62, 61.4 give 61.8, rounded to 62; 62,
// 62, 64 give 62.67, rounded to 63. Without the sample at the release the first and last cases
// would give 62. Lengths run to the playhead at the release, as in 1.8 - 1.0 = 0.8; after a wrap
// they run to the loop's end, 4.0 - 3.0 = 1.0.
TEST_F (PaintToolsFixture, TheReleaseEndsThePaintedTakeAtThePlayheadWithThePointersOwnPitch)
{
    struct Case
    {
        const char* name;
        double secondBeat, releaseBeat, releasePitch;
        bool playingAtRelease, loopOn, scaleLock;
        double start, length;
        int note;
    };
    // The take starts at beat 1 (or 3 for the wrap) on 62 and holds 62 at its second sample.
    const Case cases[] = {
        {"stopped while held", 1.5, 1.5, 65.0, false, false, false, 1.0, 0.5, 63},
        {"moved back a little", 2.0, 1.8, 62.0, true, false, false, 1.0, 0.8, 62},
        {"off the scale under Scale Lock", 2.0, 2.5, 61.4, true, false, true, 1.0, 1.5, 62},
        {"wrapped at the loop's end", 3.5, 0.2, 64.0, true, true, false, 3.0, 1.0, 63},
    };
    settings.recordSimplifyMode = 2;
    settings.recordCaptureLFOs = false;
    roll.setTool (6, 0);
    // Stands in for the real keyboard, so that a key held on the machine cannot change the take.
    roll.perform.modifiers = [] { return juce::ModifierKeys (); };
    const auto keptScale = roll.getScale ();
    for (const auto& c : cases)
    {
        // Starts from the kept scale in each round, so one case's lock does not carry over into
        // the next.
        auto scale = keptScale;
        scale.lock = scale.highlight = c.scaleLock;
        scale.root = 0;
        scale.mode = 0;
        roll.setScale (scale);
        roll.rollView.loopRangeOn = c.loopOn;
        roll.rollView.loopRangeEnd = 4.0;
        const double first = c.loopOn ? 3.0 : 1.0;
        juce::Point<float> mouse{300.0f, rowCentre (62.0)};
        // Captures mouse by reference: assigning to it below moves the pointer that the take
        // reads. It is set anew in each round because mouse belongs to that round.
        roll.perform.pointer = [&mouse] { return mouse; };
        // Playback has to run before the press; on a stopped roll the press would only wait and no
        // stroke would be active.
        roll.rollView.isPlaying = true;
        roll.rollView.playheadBeat = first;
        // Notes from earlier rounds stay in the sequence, so each round expects one more than it
        // found.
        const auto count = sequence.getNotesCopy ().size ();
        pointer.press (mouse);
        ASSERT_TRUE (roll.perform.strokeActive) << c.name;
        roll.rollView.playheadBeat = c.secondBeat;
        roll.perform.step ();
        // Playback, playhead and pointer change with no step in between, so the release itself has
        // to take the last sample.
        roll.rollView.isPlaying = c.playingAtRelease;
        roll.rollView.playheadBeat = c.releaseBeat;
        mouse = {300.0f, rowCentre (c.releasePitch)};
        pointer.release (mouse);
        auto notes = sequence.getNotesCopy ();
        ASSERT_EQ (notes.size (), count + 1) << c.name;
        // The note with the highest id is the one this round made, wherever it stands in the copy.
        const auto made =
            *std::max_element (notes.begin (), notes.end (), [] (const auto& a, const auto& b) { return a.id < b.id; });
        EXPECT_DOUBLE_EQ (made.start, c.start) << c.name;
        EXPECT_NEAR (made.len, c.length, 1e-9) << c.name;
        EXPECT_EQ (made.nn, c.note) << c.name << ": the mean counts the last sample";
        // Adds the curve's offset at the note's end to its own pitch. Under Scale Lock the note is
        // 62, but its curve must still end at 61.4.
        EXPECT_NEAR (made.exactPitch () + made.pitchOffsetAt (1.0), c.releasePitch, 0.05)
            << c.name << ": the last sample is the pointer's pitch, not snapped";
    }
    roll.setScale (keptScale);
    roll.setTool (0, 0);
}

TEST_F (PaintToolsFixture, AHighlightSelectPressOffTheNotesFramesThemWithTheBoxCursor)
{
    // The Brush and the Stamp frame notes alike, and neither paints nor places anything.
    for (const int tool : {4, 5})
    {
        roll.setTool (tool, 0);
        paintOnce ();
        const auto count = sequence.getNotesCopy ().size ();
        const juce::Point<float> empty{700.0f, rowCentre (60.0)};
        // Ctrl makes this press frame notes instead of using the tool. The test adds no notes, so
        // no note can lie under the pointer.
        pointer.press (empty, juce::ModifierKeys::ctrlModifier);
        EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::CrosshairCursor)) << tool;
        EXPECT_FALSE (roll.gestures.brush.active) << "no stroke is painted";
        EXPECT_FALSE (roll.clicks.stamp.placementArmed) << "no chord waits to be placed";
        pointer.dragTo (empty + juce::Point<float> (60.0f, 40.0f));
        EXPECT_TRUE (roll.rollView.gestures.marqueeActive) << "the frame follows the pointer: " << tool;
        EXPECT_EQ (roll.rollView.gestures.marqueeEnd, empty + juce::Point<float> (60.0f, 40.0f)) << tool;
        pointer.release ();
        EXPECT_EQ (sequence.getNotesCopy ().size (), count) << tool;
        EXPECT_FALSE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::CrosshairCursor))
            << "the release gives the tool's cursor back: " << tool;
    }
    roll.setTool (0, 0);
}

TEST_F (PaintToolsFixture, APaintedTakeCarriesItsExpressionAndBecomesTheSelection)
{
    roll.setTool (6, 0);
    juce::Point<float> mouse{300.0f, rowCentre (62.0)};
    roll.perform.pointer = [&mouse] { return mouse; };
    roll.perform.modifiers = [] { return juce::ModifierKeys (); };
    roll.perform.expressionTarget = 1;
    roll.perform.expressionValue = 0.5;
    roll.rollView.isPlaying = true;
    roll.rollView.playheadBeat = 1.0;
    pointer.press (mouse);
    ASSERT_TRUE (roll.perform.strokeActive);
    // The second sample is taken at beat 1.5 with the expression raised from 0.5 to 1.0, so the
    // curve has a change to keep.
    roll.rollView.playheadBeat = 1.5;
    roll.perform.expressionValue = 1.0;
    roll.perform.step ();
    // Moves the end of the take: the release closes it here, which gives the length of 1.0 from
    // beat 1.
    roll.rollView.playheadBeat = 2.0;
    roll.rollView.mouse = mouse;
    test::writePng (paintOnce (), "roll-pitch-paint-stroke");
    pointer.release (mouse);
    const auto notes = sequence.getNotesCopy ();
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_EQ (notes[0].nn, 62);
    EXPECT_NEAR (notes[0].len, 1.0, 1e-6);
    ASSERT_FALSE (notes[0].PressP.empty ());
    // The last point holds the value in force at the release, not the 0.5 that the take began
    // with.
    EXPECT_NEAR (notes[0].PressP.back ().v, 1.0, 1e-6);
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int>{notes[0].id});
    EXPECT_EQ (roll.rollView.focusedNoteId, notes[0].id);
}
