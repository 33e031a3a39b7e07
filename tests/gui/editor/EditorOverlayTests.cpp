/*
 * Paints the editor into images and checks what lies on top of its normal content: the callout
 * beside the output mode pill, the bevelled window frame and the performance box over the roll. A
 * test builds a processor and an editor, paints, and only then reads bounds or pixels, because
 * painting is what brings the overlay geometry up to date. Settings shared by the whole process
 * are held by scoped guards declared ahead of the editor, so they outlive it and are put back
 * after it is gone.
 */
#include "gui/editor/EditorPerfTrace.h"
#include "gui/editor/OutputModeCallout.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/kit/UiFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/BlockObservation.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Forces the dismissed flag for one scope. The old value is copied in the initialiser list, before
// the constructor body overwrites it.
struct ScopedCalloutSetting
{
    explicit ScopedCalloutSetting (bool dismissed) : saved (AppSettings::instance ().pillCalloutDismissed)
    {
        AppSettings::instance ().pillCalloutDismissed = dismissed;
    }
    ~ScopedCalloutSetting ()
    {
        AppSettings::instance ().pillCalloutDismissed = saved;
        // Saves as well, so that a value stored by the code under test, such as a click on the
        // close box, does not outlast the scope.
        AppSettings::instance ().save ();
    }
    bool saved;
};

// Paints twice: the first snapshot is thrown away and only triggers the posted updates, the second
// shows their result. The last pump lets the messages of the second paint run too, so the hit area
// is current when the caller reads it.
juce::Image paintOnce (QuirkstaveAudioProcessorEditor& editor)
{
    (void) editor.createComponentSnapshot (editor.getLocalBounds ());
    test::pumpMessages (60); // the relayout and the hit-area update the paint posts
    // At scale factor 1.0 an image pixel has the same coordinates as the editor, so callers can
    // sample with component bounds.
    auto image = editor.createComponentSnapshot (editor.getLocalBounds (), true, 1.0f);
    test::pumpMessages (30);
    return image;
}

// The largest difference among red, green and blue; alpha is ignored. For example 0x060a12 against
// 0x080a0f differs by 2, 0 and 3, which gives 3.
int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed () - b.getRed ()), std::abs (a.getGreen () - b.getGreen ()),
                       std::abs (a.getBlue () - b.getBlue ()));
}

// overlaidWith takes the foreground as its argument, so the two are swapped here to read as top
// over below.
juce::Colour over (juce::Colour top, juce::Colour below)
{
    return below.overlaidWith (top);
}

// A single click without drag or modifiers. The position is in the coordinates of c, which is both
// the event's component and its originator.
juce::MouseEvent overlayEventAt (juce::Component& c, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), position, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, position,
                             now, 1, false);
}
} // namespace

TEST (EditorCallout, SitsLeftOfThePillAtEveryScaleWithItsFixedGeometry)
{
    ScopedCalloutSetting callout (false);
    struct Row
    {
        // The height is 40 times the scale: 40 at 100 %, 60 at 150 %, 80 at 200 %.
        int percent, width, height;
        float expectedHeight;
    };
    // Only a wide header leaves the pill 125 x s of room on its left.
    const Row rows[] = {{100, 2400, 850, 40.0f}, {150, 3600, 1000, 60.0f}, {200, 4800, 1400, 80.0f}};
    for (const auto& row : rows)
    {
        // Stands before the processor and the editor, so both are built and destroyed under this
        // scale.
        test::ScopedUiScale scale (row.percent);
        QuirkstaveAudioProcessor processor;
        // The output mode chooser opens 600 ms after the window and hides the callout: on a slow
        // machine the paint below can come later than that.
        processor.getParts ().getEditorHandOver ().outputModeChosen = true;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (row.width, row.height);
        const auto image = paintOnce (editor);
        test::writePng (image, "callout-" + juce::String (row.percent));

        const float s = (float) row.percent / 100.0f;
        const auto R = editor.getCallout ().getBounds ();
        const auto pill = editor.getHeader ().outputModePill.getBounds ().toFloat ();
        // Stops the test here, since an empty rectangle would make the geometry checks below
        // meaningless; the message tells whether the pill itself was missing.
        ASSERT_FALSE (R.isEmpty ()) << row.percent << " pill "
                                    << editor.getHeader ().outputModePill.getBounds ().toString () << " visible "
                                    << (int) editor.getHeader ().outputModePill.isVisible ();
        EXPECT_FLOAT_EQ (R.getHeight (), row.expectedHeight) << row.percent;
        EXPECT_LE (R.getWidth (), 300.0f * s + 0.01f);
        // The width may vary between these limits, for example 187.5 to 450 at 150 %.
        EXPECT_GE (R.getWidth (), 125.0f * s);
        // The gap to the pill grows with the scale: 17 px at 100 %, 34 px at 200 %.
        EXPECT_NEAR (R.getRight (), pill.getX () - 17.0f * s, 0.01f);
        EXPECT_NEAR (R.getCentreY (), pill.getCentreY (), 0.01f);
        const auto close = editor.getCallout ().getCloseBounds ();
        // The box is 14 wide and begins 18 before the right edge, which leaves 4 beside it, all
        // times the scale.
        EXPECT_NEAR (close.getX (), R.getRight () - 18.0f * s, 0.01f);
        EXPECT_NEAR (close.getY (), R.getY () + 3.0f * s, 0.01f);
        EXPECT_NEAR (close.getWidth (), 14.0f * s, 0.01f);
        // Its cross: light strokes through the middle of the dark box, not an empty box.
        int cross = 0, throughMiddle = 0;
        // Taking a third off each side leaves the central third, about 4.7 px wide at 100 %.
        const auto middle = close.reduced (close.getWidth () / 3.0f);
        for (int y = (int) close.getY (); y < (int) close.getBottom (); ++y)
            for (int x = (int) close.getX (); x < (int) close.getRight (); ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness () > 0.35f)
                {
                    ++cross;
                    // The half pixel tests the centre of the pixel, not its top left corner.
                    throughMiddle += middle.contains ((float) x + 0.5f, (float) y + 0.5f) ? 1 : 0;
                }
        // The least number of bright pixels grows with the scale: 8, 12 and 16 for the three rows.
        EXPECT_GE (cross, 8 * row.percent / 100) << row.percent;
        EXPECT_GE (throughMiddle, 2) << row.percent;
        // The cross is the glyph in the bold face at 11, centred in the box on whole pixels.
        const auto box = close.toNearestInt ();
        // Draws the glyph alone at the given font height in an image the size of the box, and
        // counts bright pixels with the threshold used on the editor's image. The two counts can
        // then be compared directly.
        const auto inkOf = [&] (float height)
        {
            juce::Image glyph (juce::Image::ARGB, box.getWidth (), box.getHeight (), true, juce::SoftwareImageType ());
            juce::Graphics gg (glyph);
            // Starts from the callout's own colour at the box's corner, so the soft edges of the
            // glyph blend with a matching background.
            gg.fillAll (image.getPixelAt (box.getX (), box.getY ()));
            gg.setColour (juce::Colour (0xff94a3b8));
            gg.setFont (appBoldFont (height));
            gg.drawText (juce::CharPointer_UTF8 ("\xe2\x9c\x95"), glyph.getBounds (), juce::Justification::centred,
                         false);
            int ink = 0;
            for (int y = 0; y < glyph.getHeight (); ++y)
                for (int x = 0; x < glyph.getWidth (); ++x)
                    ink += glyph.getPixelAt (x, y).getPerceivedBrightness () > 0.35f ? 1 : 0;
            return ink;
        };
        // Counted afresh over the rounded box, because the loop above ran over truncated edges and
        // may cover other pixels.
        int drawn = 0;
        for (int y = box.getY (); y < box.getBottom (); ++y)
            for (int x = box.getX (); x < box.getRight (); ++x)
                drawn += image.getPixelAt (x, y).getPerceivedBrightness () > 0.35f ? 1 : 0;
        // If both heights gave the same count, the equality below would also pass for a glyph
        // drawn at 12.
        ASSERT_NE (inkOf (11.0f), inkOf (12.0f)) << "the probe tells the two sizes apart";
        EXPECT_EQ (drawn, inkOf (11.0f)) << row.percent;

        // The hit area follows the paint, in its own coordinates.
        const auto& hit = editor.getCallout ().getHit ();
        EXPECT_TRUE (hit.isVisible ());
        // The callout has fractional bounds but a component has whole ones, so the hit area is the
        // smallest whole rectangle around it. That shifts the origin from which closeArea is
        // measured.
        EXPECT_EQ (hit.getBounds (), R.getSmallestIntegerContainer ());
        EXPECT_NEAR (hit.closeArea.getX (), close.getX () - (float) hit.getX (), 0.01f);

        // Body: the dark gradient; arrow: the accent.
        const auto body =
            image.getPixelAt ((int) R.getX () + (int) (12.0f * s), (int) R.getBottom () - (int) (2.0f * s));
        EXPECT_LE (channelDistance (body, juce::Colour (0xff060a12)), 12) << body.toDisplayString (true);
        const auto accent = Theme::get ().accent ();
        // Sampled just right of the callout's edge, in the gap before the pill, where the arrow
        // lies.
        const auto arrow = image.getPixelAt ((int) (R.getRight () + 2.0f * s), (int) R.getCentreY ());
        EXPECT_LE (channelDistance (arrow, accent), 40) << arrow.toDisplayString (true);
    }
}

TEST (EditorCallout, StaysAwayWhenDismissedInTheSynthViewUnderAModalOrWithoutRoom)
{
    {
        ScopedCalloutSetting callout (true);
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        paintOnce (editor);
        EXPECT_TRUE (editor.getCallout ().getBounds ().isEmpty ()) << "dismissed";
        EXPECT_FALSE (editor.getCallout ().getHit ().isVisible ());
    }
    // From here on the callout is allowed, so an empty rectangle in the blocks below has to come
    // from the condition each one sets up.
    ScopedCalloutSetting callout (false);
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
        paintOnce (editor);
        EXPECT_TRUE (editor.getCallout ().getBounds ().isEmpty ()) << "synth view";
    }
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.showConfirm ("T", "M", "OK", false, "Cancel", nullptr);
        paintOnce (editor);
        EXPECT_TRUE (editor.getCallout ().getBounds ().isEmpty ()) << "modal";
    }
    {
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        paintOnce (editor);
        // Proves that the callout was showing at the opening size, so that its absence after the
        // resize is due to the lack of room.
        ASSERT_FALSE (editor.getCallout ().getBounds ().isEmpty ());
        editor.setSize (600, 400); // the header keeps no 125 px for it
        paintOnce (editor);
        EXPECT_TRUE (editor.getCallout ().getBounds ().isEmpty ()) << "no room";
        EXPECT_FALSE (editor.getCallout ().getHit ().isVisible ()) << "the hit area follows";
    }
}

TEST (EditorCallout, ItsCloseBoxDismissesItForGood)
{
    ScopedCalloutSetting callout (false);
    QuirkstaveAudioProcessor processor;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        paintOnce (editor);
        // getHit returns a const reference; the cast is there only to deliver mouse events to it.
        auto& hit = const_cast<QuirkstaveAudioProcessorEditor::PillCalloutHit&> (editor.getCallout ().getHit ());
        ASSERT_TRUE (hit.isVisible ());
        hit.mouseDown (overlayEventAt (hit, {2.0f, 2.0f}));
        EXPECT_FALSE (AppSettings::instance ().pillCalloutDismissed) << "a click beside the box does nothing";
        // closeArea is already in the hit component's coordinates, as the event expects.
        hit.mouseDown (overlayEventAt (hit, hit.closeArea.getCentre ()));
        EXPECT_TRUE (AppSettings::instance ().pillCalloutDismissed);
        // Checked before the next paint: the click itself hides the hit area.
        EXPECT_FALSE (hit.isVisible ());
        paintOnce (editor);
        EXPECT_TRUE (editor.getCallout ().getBounds ().isEmpty ());
    }
    // A new editor on the same processor, made after the first was destroyed, so the dismissal
    // cannot come from the old editor's state.
    QuirkstaveAudioProcessorEditor reopened (processor);
    paintOnce (reopened);
    EXPECT_TRUE (reopened.getCallout ().getBounds ().isEmpty ()) << "remembered";
}

TEST (EditorFrame, BevelsTheWindowEdges)
{
    ScopedCalloutSetting callout (true);
    test::ScopedStatusHints hints (false); // the hint line lies over the roll's foot
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (900, 600);
    const auto framed = paintOnce (editor);
    test::writePng (framed, "editor-frame");
    const int w = framed.getWidth (), h = framed.getHeight ();
    const int y = h / 2 + 40; // beside the roll, below the header
    // What lies under the frame: the same column two pixels further in, painted by the same layers.
    EXPECT_EQ (framed.getPixelAt (0, y).getARGB () | 0xff000000u, 0xff01030au);
    // Setting the alpha bits on the sampled pixel limits the comparison to red, green and blue.
    EXPECT_EQ (framed.getPixelAt (w - 1, 5).getARGB () | 0xff000000u, 0xff01030au);
    EXPECT_EQ (framed.getPixelAt (w / 2, h - 1).getARGB () | 0xff000000u, 0xff01030au);
    // A few rows in: the strip above the roll's lowest rows ends nine rows up at the opening view.
    const auto inside = framed.getPixelAt (w / 2, h - 5);
    const auto bottom = framed.getPixelAt (w / 2, h - 2);
    // Alpha 0x9e is 158 of 255, about 62 % black: a channel of 100 inside becomes about 38 in this
    // row.
    EXPECT_LE (channelDistance (bottom, over (juce::Colour (0x9e000000u), inside)), 3)
        << bottom.toDisplayString (true) << " over " << inside.toDisplayString (true);
    // One row further in the shade is weaker: 0x38 is about 22 % black, so 100 becomes about 78.
    const auto innerBottom = framed.getPixelAt (w / 2, h - 3);
    EXPECT_LE (channelDistance (innerBottom, over (juce::Colour (0x38000000u), inside)), 3);
}

TEST (EditorPerformanceOverlay, F10ShowsItOverTheRollsCornerAndHidesIt)
{
    ScopedCalloutSetting callout (true);
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scale (percent);
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1200 * percent / 100, 800 * percent / 100);
        // A false return means that the editor did not consume the key; the trace flag has to stay
        // off as well.
        EXPECT_FALSE (
            editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_FALSE (processor.getParts ().getObservation ().performanceTrace.load ()) << "Shift+F10 is another key";
        ASSERT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key)));
        ASSERT_TRUE (processor.getParts ().getObservation ().performanceTrace.load ());
        const auto image = paintOnce (editor);
        test::writePng (image, "perf-overlay-" + juce::String (percent));

        const float s = (float) percent / 100.0f;
        const auto o = editor.getPerfTrace ().getOverlayBounds ();
        const auto roll = editor.getPianoRoll ().getBounds ();
        // Size and margins scale together: at 200 % the box is 520 wide, 20 from the roll's right
        // edge and 104 above its foot.
        EXPECT_EQ (o.getWidth (), (int) (260.0f * s));
        EXPECT_EQ (o.getRight (), roll.getRight () - (int) (10.0f * s));
        EXPECT_EQ (o.getBottom (), roll.getBottom () - (int) (52.0f * s));
        // Before any audio block the load is 0: a green border.
        const auto border = image.getPixelAt (o.getX (), o.getCentreY ());
        EXPECT_LE (channelDistance (border, juce::Colour (0xff22c55e)), 60) << border.toDisplayString (true);
        // Four pixels in from the corner is past the border, on the plain fill.
        const auto fill = image.getPixelAt (o.getRight () - 4, o.getBottom () - 4);
        EXPECT_LE (channelDistance (fill, juce::Colour (0xff060a12)), 14) << fill.toDisplayString (true);

        ASSERT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::F10Key)));
        EXPECT_FALSE (processor.getParts ().getObservation ().performanceTrace.load ());
        const auto hidden = paintOnce (editor);
        // Reads the pixel where the border was, using the bounds copied while the box was showing.
        // The limit is the one that counted as green above, now the other way round.
        EXPECT_GT (channelDistance (hidden.getPixelAt (o.getX (), o.getCentreY ()), juce::Colour (0xff22c55e)), 60)
            << "gone";
    }
}

TEST (EditorPerformanceOverlay, StopsBelowTheHeaderWhenTheRollIsShort)
{
    ScopedCalloutSetting callout (true);
    test::ScopedUiScale scale (100);
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (900, 400);
    processor.getParts ().getObservation ().performanceTrace = true;
    paintOnce (editor);
    // Comes after paintOnce, whose message pump may run a relayout that would replace these
    // bounds. For the same reason a bare snapshot follows, with no pumping.
    editor.getPianoRoll ().setBounds (0, 48, 900, 200); // as a tall playlist leaves it
    (void) editor.createComponentSnapshot (editor.getLocalBounds ());
    // The roll ends at 48 + 200 = 248, so the 52 px margin would put the foot of the box at 196. A
    // box taller than 152 would then begin above 44, and this is where its top is held.
    EXPECT_EQ (editor.getPerfTrace ().getOverlayBounds ().getY (), 44);
    processor.getParts ().getObservation ().performanceTrace = false;
}
