/*
 * Paints the visualizer window into images and drives its ticks and mouse input, checking pixels,
 * positions and repaint counts. The paint tests fill the window's State, run the step of the mode
 * by hand, since no timer does it for them, and then read pixels from what paintAt returns. Some
 * compare against fixed colours, others against a second image drawn here with the same steps. The
 * window tests put the component in a parent roll, on the desktop where ticks depend on being
 * visible, and count repaints through repaintsAsked. Button rectangles are read from the State
 * after a paint.
 */
#include "gui/visualizer/OscilloscopeState.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"

#include "tests/support/InkRows.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
using Mode = Oscilloscope::Mode;

// The window keeps its logical size while the image is scale times larger, so at scale 2 the
// logical point (10, 34) is pixel (20, 68). The image starts out transparent, so each pixel
// checked was put there by paint.
juce::Image paintAt (Oscilloscope& scope, int scale)
{
    juce::Image image (juce::Image::ARGB, scope.getWidth () * scale, scope.getHeight () * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    scope.paint (g);
    return image;
}

// The brightest pixel of a region: where a trace passed.
int brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    // Green stands for brightness because it is the strongest channel of the trace colour used
    // here, while the display's fill has just 0x0E of it.
    int best = 0;
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            best = std::max (best, (int) c.getGreen ());
        }
    return best;
}

// The ring is filled by slot number, so the sine may jump between the last slot and slot 0. With
// writeIndex at 12345 the newest 8192 samples are slots 4153 to 12344 and do not cross that seam.
void fillSine (Oscilloscope::State& s, double hz)
{
    for (int i = 0; i < Oscilloscope::State::ringSize; ++i)
        s.ringA[(size_t) i] = s.ringB[(size_t) i] =
            0.8f * (float) std::sin (i * juce::MathConstants<double>::twoPi * hz / 44100.0);
    s.writeIndex = 12345;
    s.afterCopy (true);
}
} // namespace

class VisualizerPaint : public ::testing::TestWithParam<int>
{
};

TEST_P (VisualizerPaint, EachModeDrawsIntoItsDisplay)
{
    // This is the scale of the image. The interface scale stays at 100, so the logical layout is
    // the same in both runs.
    const int ui = GetParam ();
    test::ScopedUiScale uiScale (100);
    for (auto mode : {Mode::Wave, Mode::XY, Mode::Groove, Mode::Chord, Mode::Cymatics})
    {
        Oscilloscope scope;
        scope.setBounds (0, 0, 420, 220);
        auto& s = scope.state ();
        s.mode = mode;
        // 441 Hz gives a period of exactly 100 samples at 44100 Hz.
        fillSine (s, 441.0);
        s.liveFrequency = 441.0f;
        s.waveSync = Oscilloscope::WaveSync::MIDI;
        switch (mode)
        {
            case Mode::Wave:
                s.waveStep ();
                break;
            case Mode::XY:
                s.xyStep ();
                break;
            case Mode::Groove:
                s.grooveStep (
                    0.5, [] (double, double) { return std::vector<Oscilloscope::GrooveHit> (); }, 0.0);
                // The step has no notes to place, so one mark is added by hand, after the step, to
                // be painted as it stands here.
                s.grooveMarks.push_back ({0.0f, 1.0f, 1.0f, 0.0, 0.0f, 1.0, 2.0, true}); // straight down
                break;
            case Mode::Chord:
                s.chordPitches = {60.0, 64.0, 67.0};
                s.chordStep (0.0);
                break;
            case Mode::Cymatics:
                s.cymaticsStep ({60.0, 67.0}, 0.5f, 0.0);
                break;
        }
        s.drawColour = juce::Colour (0xFF4ADE80);
        const auto image = paintAt (scope, ui);
        // Mode and scale are both in the name, so no run overwrites the picture of another.
        test::writePng (image, "visualizer-" + Oscilloscope::modeName (mode).toLowerCase () + "-x" + juce::String (ui));

        // The window's own fill at the top left, inside the outline; the display's below the header.
        EXPECT_EQ (image.getPixelAt (3 * ui, 3 * ui).getARGB (), 0xFF0A1520u) << Oscilloscope::modeName (mode);
        // Two pixels inside the display's corner, where no trace passes. One level of difference
        // per channel is allowed.
        const auto fill = image.getPixelAt (10 * ui, 34 * ui);
        EXPECT_NEAR (fill.getRed (), 0x06, 1) << Oscilloscope::modeName (mode);
        EXPECT_NEAR (fill.getGreen (), 0x0E, 1) << Oscilloscope::modeName (mode);
        EXPECT_NEAR (fill.getBlue (), 0x18, 1) << Oscilloscope::modeName (mode);
        // The display is the 420 x 220 window less 8 at the left, right and bottom and 32 for the
        // header at the top.
        const juce::Rectangle<int> display (8 * ui, 32 * ui, 404 * ui, 180 * ui);
        EXPECT_GT (brightest (image, display), 0x80) << Oscilloscope::modeName (mode) << " draws nothing";
        if (mode == Mode::Groove)
        {
            // The dot of a full-velocity note on the beat sits on the circle's bottom.
            const float r = 90.0f - 14.0f;
            // The display's centre is (210, 122) and the circle's radius 76, so the dot lies at y
            // 198.
            const int x = (int) (210 * ui), y = (int) ((32 + 90 + r) * ui);
            EXPECT_GT (image.getPixelAt (x, y).getGreen (), 0xA0);
        }
        if (mode == Mode::XY)
        {
            // Mono: the diagonal through the centre is lit, the other one is not.
            const int cx = 210 * ui, cy = 122 * ui, d = 40 * ui;
            // The boxes are 4 x 4 round points 40 up and 40 to either side of the centre. The
            // limit for the unlit one is 0x40 and not the fill's own level, because faint guide
            // lines run along both diagonals.
            EXPECT_GT (brightest (image, {cx + d - 2 * ui, cy - d - 2 * ui, 4 * ui, 4 * ui}), 0x80);
            EXPECT_LT (brightest (image, {cx - d - 2 * ui, cy - d - 2 * ui, 4 * ui, 4 * ui}), 0x40);
        }
    }
}

// The prefix makes this suite Scales/VisualizerPaint, which keeps it apart from the plain TEST
// cases named VisualizerPaint; GoogleTest does not allow one suite to mix fixture classes.
INSTANTIATE_TEST_SUITE_P (Scales, VisualizerPaint, ::testing::Values (1, 2));

// The chosen timebase is outlined in the accent; the chosen Snap division is only filled.
TEST (VisualizerPaint, TheChosenSnapDivisionIsFilledWithoutAnOutline)
{
    test::ScopedUiScale uiScale (100);
    Oscilloscope scope;
    scope.setBounds (0, 0, 420, 220);
    auto& s = scope.state ();
    s.mode = Mode::Wave;
    s.waveSync = Oscilloscope::WaveSync::Snap;
    s.snapDivision = 2;
    s.pickerOpen = true; // the bottom bar shows while the picker is open, as under the mouse
    const auto image = paintAt (scope, 1);
    // Adds up the channel differences between the chip's left edge and a point two pixels further
    // in, on its middle row. An outline makes the two differ, a plain fill leaves them almost
    // equal.
    const auto distance = [&image] (juce::Rectangle<int> chip)
    {
        const auto edge = image.getPixelAt (chip.getX (), chip.getCentreY ());
        const auto inside = image.getPixelAt (chip.getX () + 2, chip.getCentreY ());
        return std::abs ((int) edge.getRed () - inside.getRed ())
               + std::abs ((int) edge.getGreen () - inside.getGreen ())
               + std::abs ((int) edge.getBlue () - inside.getBlue ());
    };
    const auto division = s.divisionButtons[2], timebase = s.timebaseButtons[2];
    // An empty rectangle would make the pixel comparison meaningless, so the test stops here if a
    // chip was not laid out.
    ASSERT_FALSE (division.isEmpty ());
    ASSERT_FALSE (timebase.isEmpty ());
    EXPECT_GT (distance (timebase), 60) << "the chosen timebase has its accent outline";
    EXPECT_LE (distance (division), 6) << "the chosen division is filled edge to edge, no outline";
}

TEST (VisualizerWindow, ItKeepsAGripInsideTheRollAndRestsWhenIdle)
{
    test::ScopedUiScale uiScale (100);
    juce::Component roll;
    roll.setBounds (0, 0, 800, 600);
    Oscilloscope scope;
    roll.addAndMakeVisible (scope);
    scope.setBounds (-1000, 10, 420, 220);
    scope.parentSizeChanged ();
    // 80 pixels stay inside the roll, so the left edge may go to -340. With the background hidden
    // 40 are enough, giving -380 and, at the top, -180.
    EXPECT_EQ (scope.getX (), 80 - 420);
    scope.state ().backgroundHidden = true;
    scope.setBounds (-1000, -1000, 420, 220);
    scope.parentSizeChanged ();
    EXPECT_EQ (scope.getX (), 40 - 420);
    EXPECT_EQ (scope.getY (), 40 - 220);
    scope.state ().backgroundHidden = false;
    scope.setBounds (5000, 5000, 420, 220);
    scope.parentSizeChanged ();
    // At the lower right a piece 80 wide and 32 high, the height of the header, stays within
    // reach.
    EXPECT_EQ (scope.getPosition (), juce::Point<int> (800 - 80, 600 - 32));

    // On screen, silent and without the mouse: two frames, then nothing.
    test::makeXErrorsLenient ();
    // Ticks do nothing while the window is off screen, so the roll has to be a real, visible
    // desktop window before they are counted.
    roll.setTopLeftPosition (900, 700);
    roll.addToDesktop (0);
    roll.setVisible (true);
    scope.setBounds (10, 10, 420, 220);
    for (int i = 0; i < 20; ++i)
        scope.tick (i * 16.0);
    // The count reached after 20 ticks must not grow over the next 40. That it is above zero shows
    // that repaints are counted at all.
    const int settled = scope.repaintsAsked ();
    for (int i = 20; i < 60; ++i)
        scope.tick (i * 16.0);
    EXPECT_EQ (scope.repaintsAsked (), settled) << "an idle window asks for no repaints";
    EXPECT_GT (settled, 0);

    // Hidden with its roll, the open window's timer keeps running and its ticks ask for nothing;
    // shown again, it draws at once.
    scope.active = true;
    // The timer is started just to see that it stays running; the ticks themselves are made by
    // hand, with their own times.
    scope.startTimer (16);
    roll.setVisible (false);
    // The count is taken after hiding and before the change of mode, so a repaint asked for by
    // setMode while hidden would show up in the comparison.
    const int hidden = scope.repaintsAsked ();
    scope.setMode (Oscilloscope::Mode::XY);
    for (int i = 60; i < 70; ++i)
        scope.tick (i * 16.0);
    scope.timerCallback ();
    EXPECT_TRUE (scope.isTimerRunning ());
    EXPECT_EQ (scope.repaintsAsked (), hidden) << "off screen a tick returns at once";
    roll.setVisible (true);
    scope.tick (70 * 16.0);
    EXPECT_GT (scope.repaintsAsked (), hidden) << "back on screen, the changed mode is drawn";
    scope.active = false;
    // The timer is stopped and the desktop window removed before both components are destroyed at
    // the end of the test.
    scope.stopTimer ();
    roll.removeFromDesktop ();
}

TEST (VisualizerWindow, LearningTakesTheRollsFocusedNote)
{
    test::ScopedUiScale uiScale (100);
    juce::Component roll;
    roll.setBounds (0, 0, 800, 600);
    Oscilloscope scope;
    roll.addAndMakeVisible (scope);
    scope.setBounds (10, 10, 420, 220);
    test::makeXErrorsLenient ();
    roll.addToDesktop (0);
    roll.setVisible (true);

    // The pair is a note's id and its pitch, with -1 for no note. The callback captures it by
    // reference, so the later assignment is what the next tick sees.
    std::pair<int, int> focus{-1, -1};
    scope.focusNote = [&] { return focus; };
    // The frequency depends on the id alone, so 440 Hz below shows that the window asked for note
    // 7.
    scope.getNoteFrequency = [] (int id) { return id == 7 ? 440.0f : 0.0f; };
    auto& s = scope.state ();
    s.learning = true;
    // With no note in focus the learning goes on waiting; it ends on the tick that finds one.
    scope.tick (0.0);
    EXPECT_TRUE (s.learning);
    focus = {7, 69};
    scope.tick (16.0);
    EXPECT_FALSE (s.learning);
    EXPECT_EQ (s.waveSync, Oscilloscope::WaveSync::MIDI);
    EXPECT_EQ (s.lockedNoteId, 7);
    EXPECT_FLOAT_EQ (s.noteFrequency, 440.0f);
    scope.tick (32.0);
    EXPECT_EQ (s.waveLeftText (), "440.0 Hz (locked)");
    roll.removeFromDesktop ();
}

// A timebase button sets the timebase and nothing else: the period trigger keeps its memory, so a
// tone that stays locks on where it was.
TEST (VisualizerWindow, ChoosingATimebaseKeepsTheTriggerMemory)
{
    test::ScopedUiScale uiScale (100);
    Oscilloscope scope;
    scope.setBounds (0, 0, 420, 220);
    auto& s = scope.state ();
    s.pickerOpen = true; // the bottom bar shows without the mouse over the window
    // Painting lays out the bottom bar's buttons, and without it there would be no rectangle to
    // click.
    paintAt (scope, 1);
    const auto midi = s.timebaseButtons[1];
    ASSERT_FALSE (midi.isEmpty ());
    // The memory is set after the paint, so that the click is the one thing between these values
    // and the check.
    s.lastTrigger = 5000;
    s.lastPeriod = 100;
    scope.mouseDown (test::leftClickAt (scope, midi.getCentre ().toFloat ()));
    EXPECT_EQ (s.waveSync, Oscilloscope::WaveSync::MIDI);
    EXPECT_EQ (s.lastTrigger, 5000);
}

// With glow the XY figure's wide faint stroke follows the whole figure, as the core stroke does.
TEST (VisualizerPaint, TheXYGlowIsStrokedAlongTheWholeFigure)
{
    test::ScopedUiScale uiScale (100);
    Oscilloscope scope;
    scope.setBounds (0, 0, 420, 220);
    scope.setMode (Mode::XY);
    auto& s = scope.state ();
    for (int i = 0; i < Oscilloscope::State::ringSize; ++i)
    {
        const double t = i / 44100.0 * juce::MathConstants<double>::twoPi;
        // 440 and 1100 Hz stand at 2:5, so the figure closes and repeats every 1/220 s, several
        // times within what is drawn.
        s.ringA[(size_t) i] = 0.8f * (float) std::sin (t * 440.0);
        s.ringB[(size_t) i] = 0.8f * (float) std::sin (t * 1100.0 + 0.3);
    }
    s.writeIndex = 9000;
    s.afterCopy (true);
    s.setXYParam (2, 1.0f); // Glow 4: a 10 px faint stroke
    s.xyStep ();
    const auto painted = paintAt (scope, 1);
    const auto area = s.display;
    ASSERT_FALSE (area.isEmpty ());

    // The expected picture repeats the painting in the same order. The strokes and lines are
    // translucent, so another order would blend to other colours where they cross.
    juce::Image expected (juce::Image::ARGB, 420, 220, true);
    {
        juce::Graphics g (expected);
        g.setColour (juce::Colour (0xFF060E18u));
        g.fillRect (area);
        const auto a = area.toFloat ();
        // A copy is transformed, because the State's path must stay in its own unit coordinates.
        auto path = s.xyPath;
        // The display is 180 high, so one unit of the path becomes 0.42 x 180 = 75.6 pixels from
        // the centre.
        path.applyTransform (juce::AffineTransform::scale (0.42f * std::min (a.getWidth (), a.getHeight ()))
                                 .translated (a.getCentre ()));
        g.setColour (s.drawColour.withAlpha ((juce::uint8) 0x14));
        g.strokePath (path, juce::PathStrokeType (s.xyGlow * 2.5f));
        g.setColour (s.drawColour.withAlpha ((juce::uint8) 0xD9));
        // At Glow 4 the core is 2.8 pixels wide inside the 10 pixel faint stroke; the lower limit
        // of 0.8 keeps it visible at small glows.
        g.strokePath (path, juce::PathStrokeType (std::max (s.xyGlow * 0.7f, 0.8f)));
        g.setColour (juce::Colour (0x10FFFFFFu));
        g.fillRect (a.getX (), std::floor (a.getCentreY ()), a.getWidth (), 1.0f);
        g.fillRect (std::floor (a.getCentreX ()), a.getY (), 1.0f, a.getHeight ());
        g.setColour (juce::Colour (0x08FFFFFFu));
        g.drawLine ({a.getTopLeft (), a.getBottomRight ()}, 0.5f);
        g.drawLine ({a.getBottomLeft (), a.getTopRight ()}, 0.5f);
    }
    int worst = 0, differing = 0;
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
        {
            // The resize grip is painted over the display's corner and is not part of the expected
            // picture.
            if (s.resizeGrip.contains (x, y))
                continue;
            const auto p = painted.getPixelAt (x, y), e = expected.getPixelAt (x, y);
            const int d = std::max ({std::abs (p.getRed () - e.getRed ()), std::abs (p.getGreen () - e.getGreen ()),
                                     std::abs (p.getBlue () - e.getBlue ())});
            worst = std::max (worst, d);
            differing += d > 1 ? 1 : 0;
        }
    EXPECT_LE (worst, 1) << differing << " pixels differ by more than one level";
}

// The plate is painted as one copy of the haze drawn up with the sand over it: it must look as
// the two images drawn by the renderer one over the other would.
TEST (VisualizerPaint, TheCymaticsPlateLooksAsItsTwoImagesDrawnByTheRenderer)
{
    test::ScopedUiScale uiScale (100);
    Oscilloscope scope;
    scope.setBounds (0, 0, 420, 220);
    auto& s = scope.state ();
    s.mode = Mode::Cymatics;
    s.cymaticsStep ({60.0, 64.0, 67.0}, 0.5f, 0.0);
    s.drawColour = juce::Colour (0xFF4ADE80);
    const auto painted = paintAt (scope, 2);
    // The haze image must exist once the plate is painted; without it the comparison below would
    // lack one of its two layers.
    ASSERT_TRUE (s.glowImage.isValid ());

    juce::Image expected (juce::Image::ARGB, painted.getWidth (), painted.getHeight (), true);
    {
        juce::Graphics g (expected);
        g.fillAll (juce::Colour (0xFF060E18u));
        // At scale 2 the display's centre is (420, 244), and half of 324 less gives the corner
        // (258, 82).
        const juce::Rectangle<float> plate (258.0f, 82.0f, 324.0f, 324.0f); // 162 x 162 round the display's centre
        g.drawImage (s.glowImage, plate);
        g.drawImage (s.sandImage, plate);
    }
    int worst = 0;
    double total = 0.0;
    const juce::Rectangle<int> plate (258, 82, 324, 324);
    for (int y = plate.getY (); y < plate.getBottom (); ++y)
        for (int x = plate.getX (); x < plate.getRight (); ++x)
        {
            const auto a = painted.getPixelAt (x, y), b = expected.getPixelAt (x, y);
            const int d = std::max ({std::abs (a.getRed () - b.getRed ()), std::abs (a.getGreen () - b.getGreen ()),
                                     std::abs (a.getBlue () - b.getBlue ())});
            worst = std::max (worst, d);
            total += d;
        }
    // The two ways of enlarging and blending may round differently, so single pixels may be off by
    // 6 levels. The mean limit of half a level catches a small shift spread over the whole plate,
    // which the first limit would let through.
    EXPECT_LE (worst, 6);
    EXPECT_LT (total / plate.getWidth () / plate.getHeight (), 0.5);
}

// The font functions take the interface scale themselves: at twice the scale the header's mode
// name is twice as tall, not four times.
TEST (VisualizerPaint, AtTwiceTheScaleTheModeNameIsTwiceAsTall)
{
    const auto inkHeight = [] (const juce::Image& image, juce::Rectangle<int> area)
    { return test::inkHeight (image, area, 0.6f); };
    int heights[2] = {};
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale uiScale (percent);
        Oscilloscope scope;
        // The bounds grow with the interface scale while the image is painted at scale 1. The font
        // is thus enlarged by the interface scale alone, and a second enlargement would show as a
        // ratio of 4.
        scope.setBounds (0, 0, 420 * percent / 100, 220 * percent / 100);
        auto& s = scope.state ();
        s.mode = Mode::Wave;
        const auto image = paintAt (scope, 1);
        const float k = (float) percent / 100.0f;
        // The name, left of the drawn triangle.
        const auto name = s.modeButton.withTrimmedRight ((int) (16.0f * k)).reduced (3);
        ASSERT_FALSE (name.isEmpty ());
        heights[percent / 100 - 1] = inkHeight (image, name);
    }
    EXPECT_GT (heights[0], 5);
    // The tolerance leaves room for heights in whole pixels, such as 6 and 11 with a ratio of
    // 1.83, and is still far from 4. The check before it does not stop the test, so the divisor is
    // held at 1 or more.
    EXPECT_NEAR ((double) heights[1] / std::max (heights[0], 1), 2.0, 0.35)
        << "at 100 %: " << heights[0] << ", at 200 %: " << heights[1];
}

} // namespace quirkstave
