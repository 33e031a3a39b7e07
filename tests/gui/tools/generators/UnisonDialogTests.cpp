/*
 * Checks a UnisonDialog from both ends: the voices it hands to its preview callback, and the
 * pixels it paints for the voice spread. The fixture keeps the latest voices and counts the
 * hand-overs. Tests change sliders, pills and labels; a synchronous notification makes the dialog
 * react at once, while a silent change is used where only the next painting matters. The painting
 * tests repeat the dialog's stage geometry, so they have to move with it.
 */
#include "gui/kit/UiFonts.h"
#include "gui/tools/generators/UnisonDialog.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
struct UnisonWindow : ::testing::Test
{
    test::ScopedUiScale scale{100};
    UnisonDialog dialog;
    std::vector<NoteData> voices;
    int previews = 0;

    UnisonWindow ()
    {
        // Keeps the history independent of the real mouse buttons during a run.
        dialog.history.anyMouseButtonDown = [] { return false; };
        dialog.setSize (420, 352);
        // The voices arrive by value and are moved into the fixture, so a test can inspect them
        // after the call has ended.
        dialog.onPreview = [this] (std::vector<NoteData> v)
        {
            voices = std::move (v);
            ++previews;
        };
    }
    void press (juce::Rectangle<float> r) { dialog.mouseDown (test::pressAt (dialog, r.getCentre ().roundToInt ())); }
};

// The window's own first values are no change: the voices come with the user's first one.
TEST_F (UnisonWindow, TheFirstVoicesComeWithTheFirstChangeAndTheHeightSnaps)
{
    // The fixture asked for 352; the dialog settles on 349 by itself.
    EXPECT_EQ (dialog.getHeight (), 349);
    previews = 0;
    test::pumpMessages (200);
    EXPECT_EQ (previews, 0);
    dialog.voicesSlider.setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (previews, 1);
    EXPECT_EQ (voices.size (), 4u);
}

// A window its owner has let go still answers a pending change, but hands its voices to no one.
TEST_F (UnisonWindow, AWindowLetGoHandsItsVoicesToNoOne)
{
    dialog.detachFromOwner ();
    previews = 0;
    dialog.voicesSlider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (previews, 0);
    EXPECT_EQ (dialog.voiceCount (), 5);
}

TEST_F (UnisonWindow, UnitsConvertAndTypedValuesAreChecked)
{
    press (dialog.centsPill);
    // One semitone is 100 cents, so the starting detune of 2 st becomes 200 c.
    EXPECT_TRUE (dialog.centsMode);
    EXPECT_EQ (dialog.detuneValueLabel.getText (), "200 c");
    dialog.detuneSlider.setValue (150.0, juce::sendNotificationSync);
    // Converting a second time would multiply the 150 by 100 again, so pressing the unit already
    // in use has to be ignored.
    press (dialog.centsPill);
    EXPECT_EQ (dialog.detuneSlider.getValue (), 150.0) << "the active pill changes nothing";
    press (dialog.semitonesPill);
    EXPECT_EQ (dialog.detuneValueLabel.getText (), "1.50 st");
    EXPECT_NEAR (dialog.detuneSemitones (), 1.5, 1e-12);

    // The sign is dropped and a trailing unit is skipped, but at least one digit is required: a
    // lone point gives no value. Where found is false, value is not looked at.
    struct Case
    {
        const char* text;
        bool found;
        double value;
    } parses[] = {{"-3", true, 3.0}, {"2.5 st", true, 2.5}, {".5", true, 0.5}, {"", false, 0},
                  {"st", false, 0},  {".", false, 0},       {"abc", false, 0}};
    for (const auto& k : parses)
    {
        const auto v = UnisonDialog::parseDetune (k.text);
        EXPECT_EQ (v.has_value (), k.found) << k.text;
        // The expectation above does not stop the test, so an empty result must be kept from being
        // read here.
        if (v)
        {
            EXPECT_EQ (*v, k.value) << k.text;
        }
    }

    // A number above the range is accepted and limited to 12 semitones. The messages are run
    // first, so an update that is posted for later is seen as well.
    dialog.detuneValueLabel.setText ("20", juce::sendNotificationSync);
    test::pumpMessages (30);
    EXPECT_EQ (dialog.detuneValueLabel.getText (), "12.00 st");
    // Text without a number is refused, and the last good text must be back before the call
    // returns, hence no pumping.
    dialog.detuneValueLabel.setText ("letters", juce::sendNotificationSync);
    EXPECT_EQ (dialog.detuneValueLabel.getText (), "12.00 st");

    // Unlike the detune, a voice count out of range is refused and not limited: the label goes
    // back to 3, the count in force.
    dialog.voicesValueLabel.setText ("12", juce::sendNotificationSync);
    EXPECT_EQ (dialog.voicesValueLabel.getText (), "3");
    dialog.voicesValueLabel.setText ("5", juce::sendNotificationSync);
    test::pumpMessages (30);
    EXPECT_EQ (dialog.voiceCount (), 5);
    EXPECT_EQ (voices.size (), 5u);
}

TEST_F (UnisonWindow, TheDetentHoldsWholeStepsOnlyWhileDragging)
{
    using Drag = juce::Slider::DragMode;
    // In semitones the pull is towards whole numbers: 2.08 is close enough to become 2.0 in a
    // drag, 2.2 is not. Outside a drag the value passes through exactly, so typed fractions
    // survive.
    EXPECT_EQ (dialog.detuneSlider.snapValue (2.08, Drag::notDragging), 2.08);
    EXPECT_EQ (dialog.detuneSlider.snapValue (2.08, Drag::absoluteDrag), 2.0);
    EXPECT_EQ (dialog.detuneSlider.snapValue (2.2, Drag::absoluteDrag), 2.2);
    // In cents the whole steps are hundreds, so 1195 goes to 1200, which is also the new maximum.
    dialog.setCentsMode (true);
    EXPECT_EQ (dialog.detuneSlider.snapValue (1195.0, Drag::absoluteDrag), 1200.0);
    EXPECT_EQ (dialog.detuneSlider.getMaximum (), 1200.0);
}

TEST_F (UnisonWindow, AFlatZeroDepthKeepsEveryVoiceOnTheSourcePitchAndUndoRestores)
{
    // Pending start-up messages are handled before the baseline is committed, so that they do not
    // become part of the step undone below.
    test::pumpMessages (40);
    dialog.history.commit ();
    AutomationPoint a, b;
    b.t = 1.0;
    dialog.depthCanvas.setPoints ({a, b});
    for (const auto& v : voices)
        EXPECT_NEAR (v.pitchOffsetAt (0.5), 0.0, 1e-9);
    dialog.history.commit ();
    EXPECT_TRUE (dialog.stepHistory (false));
    EXPECT_EQ (dialog.depthCanvas.points[0].v, 1.0);
}

TEST_F (UnisonWindow, PaintsTheSpreadAndDropsInnerLabelsWhenCrowded)
{
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        dialog.setSize (420 * percent / 100, 352 * percent / 100);
        dialog.resized ();
        EXPECT_EQ (dialog.getHeight (), 349 * percent / 100);
        // Set silently: painting has to read the sliders themselves, not a result prepared by a
        // change callback.
        dialog.voicesSlider.setValue (3.0, juce::dontSendNotification);
        dialog.detuneSlider.setValue (2.0, juce::dontSendNotification);
        test::paintWindow (dialog, "unison-window-" + juce::String (percent) + ".png");
        // Read after the painting, which is where the labels are laid out and may be dropped.
        EXPECT_TRUE (dialog.allLabelsDrawn);
    }
    // Below 0.1 st the stage stops zooming in: nine voices crowd together.
    dialog.setSize (420, 352);
    dialog.voicesSlider.setValue (9.0, juce::dontSendNotification);
    dialog.detuneSlider.setValue (0.02, juce::dontSendNotification);
    test::paintWindow (dialog, "unison-window-crowded.png");
    EXPECT_FALSE (dialog.allLabelsDrawn);
}

// The voice-spread stage grows with the interface: at 200 % a voice is twice as wide and
// stands twice as high above the baseline as at 100 %.
TEST_F (UnisonWindow, TheSpreadsBarsGrowWithTheScale)
{
    for (const int percent : {100, 200})
    {
        const float s = percent / 100.0f;
        test::ScopedUiScale scaled (percent);
        dialog.setSize (420 * percent / 100, 352 * percent / 100);
        dialog.resized ();
        dialog.voicesSlider.setValue (3.0, juce::dontSendNotification);
        dialog.detuneSlider.setValue (0.0, juce::dontSendNotification); // every voice at the centre, full height
        const auto image = test::paintWindow (dialog, "unison-spread-bars-" + juce::String (percent) + ".png");

        // The middle of the stage between two margins of 12: at 100 %, 12 + (420 - 24) / 2 = 210.
        const int cx = juce::roundToInt (12.0f * s + (dialog.getWidth () - 24.0f * s) / 2.0f);
        const float baseline = (float) (dialog.spreadTop + dialog.spreadHeight) - 20.0f * s;
        const float barHeight = (float) dialog.spreadHeight - 42.0f * s;
        // Takes the strongest channel, so a coloured bar counts as lit whatever its hue.
        const auto level = [&] (int x, int y)
        {
            const auto c = image.getPixelAt (x, y);
            return std::max ({c.getRed (), c.getGreen (), c.getBlue ()});
        };
        // Across the bar's middle: the voice (its bar in its glow) is 8 wide at 100 %.
        const int midY = juce::roundToInt (baseline - barHeight / 2.0f);
        // The reference pixel is 12 to the right of the centre, well outside a voice that reaches
        // about 4 to each side.
        const int lit = level (cx + (int) (12 * s), midY) + 30; // above the dark panel
        int width = 0;
        for (int x = cx - (int) (12 * s); x <= cx + (int) (12 * s); ++x)
            width += level (x, midY) > lit;
        EXPECT_NEAR (width, 8.0f * s, 1.5f) << percent << " %";

        // Up the centre from above the tick: the bar, then its head, then the dark panel.
        int top = (int) (baseline - 4.0f * s);
        // Climbs while the next pixel up is lit and stops at the stage's top edge at the latest,
        // so top ends on the highest lit pixel.
        while (top > dialog.spreadTop && level (cx, top - 1) > lit)
            --top;
        // The head adds 2.4 above the bar at 100 %; the tolerance grows with the scale as well.
        EXPECT_NEAR (baseline - (float) top, barHeight + 2.4f * s, 2.0f * s) << percent << " %";
    }
}

// At no detune every voice stands at 0 and each is labelled "+0.00st": a voice below the centre
// by nothing is no negative number, so no label under the centre is wider than that text.
TEST_F (UnisonWindow, AtNoDetuneEveryVoiceIsLabelledPlusZero)
{
    dialog.setSize (420, 352);
    dialog.resized ();
    dialog.voicesSlider.setValue (3.0, juce::dontSendNotification);
    dialog.detuneSlider.setValue (0.0, juce::dontSendNotification);
    const auto painted = test::paintWindow (dialog, "unison-no-detune-labels.png");

    const float P = 12.0f, Wp = (float) dialog.getWidth () - 24.0f;
    const float cx = P + Wp / 2.0f, baseline = (float) (dialog.spreadTop + dialog.spreadHeight) - 20.0f;
    // The box is 60 wide and centred under the baseline, x 180 to 240 here. All three voices stand
    // at the centre, so their labels lie on top of each other and the widest one sets the measured
    // width.
    const auto label = juce::Rectangle<float> (cx - 30.0f, baseline + 5.0f, 60.0f, 12.0f).toNearestInt ();
    // Both ends start outside the box on the wrong side, so the first bright pixel sets them both
    // and later ones only widen the span.
    int left = label.getRight (), right = label.getX () - 1;
    for (int y = label.getY (); y < label.getBottom (); ++y)
        for (int x = label.getX (); x < label.getRight (); ++x)
            if (painted.getPixelAt (x, y).getBrightness () > 0.3f)
                left = std::min (left, x), right = std::max (right, x);
    const float inked = (float) (right - left + 1);
    const auto font = appBoldFont (9.0f);
    // One extra pixel allows for soft glyph edges.
    EXPECT_LE (inked, font.getStringWidthFloat ("+0.00st") + 1.0f)
        << "the labels are " << inked << " px wide; \"+-0.00st\" would be " << font.getStringWidthFloat ("+-0.00st");
}

} // namespace
} // namespace quirkstave
