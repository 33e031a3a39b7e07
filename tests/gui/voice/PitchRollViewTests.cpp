/*
 * Paints the panel's pitch roll, pitch wheel and TUNE page into transparent images and judges the
 * pixels. Each test builds a View, puts readings into the fake engine or the panel, paints once or
 * more and then compares images or reads back the view state that painting changed. The roll's
 * centre and the wheel's needle angle carry over from one paint to the next, so tests set them by
 * hand where a known start matters.
 */
#include "FakeVoicePanelHost.h"
#include "gui/kit/UiFonts.h"
#include "gui/voice/VoiceSettingsComponent.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
using test::FakeVoicePanelHost;

// The host comes before the panel, which is built on it; members are destroyed in reverse, so the
// panel goes first.
struct View
{
    FakeVoicePanelHost host;
    std::unique_ptr<VoiceSettingsComponent> panel;
    View ()
    {
        panel = std::make_unique<VoiceSettingsComponent> (host);
        panel->setSize (480, 850);
    }
    void fillTrace (float pitch, int heldNote)
    {
        // The held note is stored one higher, so -1, no note, becomes 0 and note 60 becomes 61.
        // Every entry is the same, which makes the position in the ring irrelevant.
        for (auto& e : host.engine.trace)
            e = {pitch, pitch, (std::uint8_t) (heldNote + 1)};
        // Counts the ring as filled once, so that the painted history has entries.
        host.engine.traceCount = (std::uint32_t) VoiceEngine::traceRingSize;
    }
};

// Works because the images start cleared to transparent: a pixel with any alpha must have been
// drawn.
bool anythingDrawn (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight (); ++y)
        for (int x = 0; x < image.getWidth (); ++x)
            if (image.getPixelAt (x, y).getAlpha () != 0)
                return true;
    return false;
}

// `centre` is read and written by the paint, so calling this again with the same variable acts as
// the next pass of a running view.
juce::Image rollImage (View& v, int w, int h, float span, float& centre, bool labels = false, bool mask = false)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    v.panel->paintPitchRoll (g, {0, 0, w, h}, span, centre, labels, mask);
    return image;
}

juce::Image wheelImage (View& v, int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    v.panel->paintPitchWheel (g, {0, 0, size, size});
    return image;
}
juce::Image panelImage (View& v)
{
    juce::Image image (juce::Image::ARGB, v.panel->getWidth (), v.panel->getHeight (), true);
    juce::Graphics g (image);
    v.panel->paintEntireComponent (g, true);
    return image;
}

// Pixels of `text` as the TUNE page draws its played-note readout into `box`.
juce::Image readoutText (const juce::String& text, juce::Rectangle<int> box)
{
    juce::Image image (juce::Image::ARGB, box.getWidth (), box.getHeight (), true);
    juce::Graphics g (image);
    g.setFont (appBoldFont (12.0f));
    g.setColour (juce::Colours::white);
    g.drawText (text, image.getBounds (), juce::Justification::centredRight, true);
    return image;
}
} // namespace

TEST (PitchRollView, TooNarrowARollDrawsNothing)
{
    View v;
    v.fillTrace (60.0f, 60);
    float centre = 60.0f;
    EXPECT_FALSE (anythingDrawn (rollImage (v, 5, 40, 12.0f, centre))) << "three columns";
    EXPECT_TRUE (anythingDrawn (rollImage (v, 6, 40, 12.0f, centre))) << "four columns";
}

TEST (PitchRollView, TheCentreFollowsThePitchAFewPercentAPass)
{
    View v;
    float centre = -1.0f;
    rollImage (v, 200, 100, 14.0f, centre);
    EXPECT_FLOAT_EQ (centre, -1.0f) << "no pitch seen yet";
    v.fillTrace (72.0f, 72);
    rollImage (v, 200, 100, 14.0f, centre);
    EXPECT_FLOAT_EQ (centre, 72.0f) << "the first pitch is taken as it is";
    centre = 60.0f;
    rollImage (v, 200, 100, 12.0f, centre);
    // The view moves 8 % of the way to the edge of a still zone of 0.17 * 12 = 2.04 semitones.
    // From 60 the goal is 69.96, so one pass ends at about 60.8.
    EXPECT_NEAR (centre, 60.0f + 0.08f * (72.0f - 0.17f * 12.0f - 60.0f), 1e-4);
    centre = 70.0f;
    rollImage (v, 200, 100, 12.0f, centre);
    // The pitch is 2 semitones away, just inside the 2.04 of the still zone.
    EXPECT_FLOAT_EQ (centre, 70.0f) << "within 0.17 of the span the view stays";
    // Masked: frames without a sounding note have no pitch, so nothing moves the view.
    v.fillTrace (40.0f, -1);
    rollImage (v, 200, 100, 12.0f, centre, false, true);
    EXPECT_FLOAT_EQ (centre, 70.0f);
}

TEST (PitchRollView, TheWheelNeedleWrapsTheShortWayAndColoursItsCents)
{
    View v;
    v.panel->painter.wheelAngle = 0.2f;
    v.host.engine.displayOutput = 60.0f + 11.6f;
    wheelImage (v, 120);
    // The pitch sits at 11.6 on the wheel, 0.6 back from 0.2. One paint covers 35 % of that: 0.2 -
    // 0.21 = -0.01, which wraps to 11.99.
    EXPECT_NEAR (v.panel->painter.wheelAngle, 11.99f, 1e-3) << "backwards through 12, not forwards through 6";

    struct Case
    {
        float pitch;
        bool green;
    };
    // The limit lies between 12 and 13 cents, and is tried on both sides of the note.
    for (const auto c : {Case{60.12f, true}, Case{60.13f, false}, Case{59.88f, true}, Case{59.87f, false}})
    {
        // A negative angle means no needle yet, so it goes straight to the pitch. Otherwise it
        // would glide from the last case and miss the spot sampled below.
        v.panel->painter.wheelAngle = -1.0f;
        v.host.engine.displayOutput = c.pitch;
        const auto image = wheelImage (v, 120);
        // Just inside the ring on the needle's angle, where only the needle draws.
        const float q = std::fmod (c.pitch, 12.0f), a = juce::MathConstants<float>::twoPi * q / 12.0f;
        const float radius = 0.62f * 58.0f - 1.2f;
        const int cx = juce::roundToInt (60.0f + radius * std::sin (a)),
                  cy = juce::roundToInt (60.0f - radius * std::cos (a));
        // Takes the most opaque of the nine pixels around the spot, since rounding the position
        // can land on the needle's soft edge, where the colour is too faint to judge.
        auto px = image.getPixelAt (cx, cy);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.getPixelAt (cx + dx, cy + dy).getAlpha () > px.getAlpha ())
                    px = image.getPixelAt (cx + dx, cy + dy);
        EXPECT_EQ (px.getRed () < 0x80, c.green) << c.pitch << " " << px.toDisplayString (true);
        EXPECT_GT (px.getAlpha (), 0x80) << c.pitch;
    }
}

TEST (PitchRollView, ASmallWheelOrNoPitchDrawsLittle)
{
    View v;
    v.host.engine.displayOutput = -1.0f;
    v.host.engine.displayTracked = -1.0f;
    EXPECT_FALSE (anythingDrawn (wheelImage (v, 27))) << "not even the dashes";
    // Set to a real angle first, so that the -1 below must come from the paint.
    v.panel->painter.wheelAngle = 3.0f;
    EXPECT_TRUE (anythingDrawn (wheelImage (v, 28)));
    EXPECT_FLOAT_EQ (v.panel->painter.wheelAngle, -1.0f) << "no pitch forgets the needle";
}

TEST (PitchRollView, HeldNotesAndTheRangeBandDraw)
{
    View v;
    v.host.engine.bendPolicy = 1;
    v.host.engine.voiceRangeLow = 58.0f;
    v.host.engine.voiceRangeHigh = 62.0f;
    v.fillTrace (60.0f, 60);
    float centre = 60.0f;
    // 120 pixels for 12 semitones make 10 a semitone, with note 60 at y = 60. The sample at y = 5
    // is then about note 65.5, well above the upper limit of 62.
    const auto image = rollImage (v, 300, 120, 12.0f, centre, true);
    // Row of note 60 in the middle: the held bar (accent) sits there; rows far above the range are
    // covered by the red band.
    const auto mid = image.getPixelAt (150, 60);
    const auto high = image.getPixelAt (150, 5);
    EXPECT_GT (mid.getAlpha (), 0);
    EXPECT_GT (high.getRed (), high.getBlue ()) << high.toDisplayString (true);
}

TEST (PitchRollView, TheTunePageNamesThePlayedNoteWithSixtyAsC4)
{
    View v;
    v.panel->setTab (VoiceSettingsComponent::tuneTab);
    const auto area = v.panel->getLayout ().tunePitchView;
    ASSERT_FALSE (area.isEmpty ());
    // Has to match the place where the page draws its readout, as the comparison is made pixel by
    // pixel.
    const juce::Rectangle<int> box (area.getRight () - 74, area.getBottom () - 16, 70, 14);
    // The first pass has no played note, so what differs in the second is the readout, whatever
    // the roll draws behind it.
    v.host.engine.displayScaleNote = -1;
    const auto without = panelImage (v);
    v.host.engine.displayScaleNote = 60;
    const auto with = panelImage (v);
    // The readout's own pixels are where the two passes differ; count how far each candidate text is off.
    const auto mismatches = [&] (const juce::String& text)
    {
        const auto ref = readoutText (text, box);
        int wrong = 0;
        for (int y = 0; y < box.getHeight (); ++y)
            for (int x = 0; x < box.getWidth (); ++x)
            {
                const auto a = with.getPixelAt (box.getX () + x, box.getY () + y),
                           b = without.getPixelAt (box.getX () + x, box.getY () + y);
                // Small colour differences from soft glyph edges are ignored; the alpha limit
                // below does the same for the reference text.
                const bool drawn = std::abs (a.getGreen () - b.getGreen ()) > 40;
                wrong += drawn != (ref.getPixelAt (x, y).getAlpha () > 100) ? 1 : 0;
            }
        return wrong;
    };
    const auto arrow = juce::String::fromUTF8 ("\xe2\x86\x92 ");
    const int c4 = mismatches (arrow + "C4"), c5 = mismatches (arrow + "C5");
    // Both texts share the arrow and the C and differ only in the digit, so the right one must be
    // clearly better, with less than half the misses, and not just ahead by chance.
    EXPECT_LT (c4, c5 / 2) << "C4 " << c4 << " C5 " << c5;
}

TEST (PitchRollView, TheZoomCaptionNamesTheSpanWithNoDecimals)
{
    View v;
    v.panel->setTab (VoiceSettingsComponent::tuneTab);
    const auto area = v.panel->getLayout ().tunePitchView;
    ASSERT_FALSE (area.isEmpty ());
    v.panel->tuneRollSpan = 9.6f; // one notch in from 12
    const auto image = panelImage (v);
    const juce::Rectangle<int> box (area.getRight () - 112, area.getY () + 1, 108, 10);
    // Drawing the caption again over itself changes hardly a pixel; another text changes many.
    const auto changedBy = [&] (const juce::String& text)
    {
        // A real copy is needed, because assigning a juce::Image shares its pixels and the second
        // text would be drawn over the first.
        juce::Image copy = image.createCopy ();
        {
            // The inner block ends the Graphics before the pixels are read.
            juce::Graphics g (copy);
            g.setFont (appFont (9.0f));
            g.setColour (juce::Colour (0xff475569));
            g.drawText (text, box, juce::Justification::centredRight, true);
        }
        int changed = 0;
        for (int y = box.getY (); y < box.getBottom (); ++y)
            for (int x = box.getX (); x < box.getRight (); ++x)
            {
                const auto a = copy.getPixelAt (x, y), b = image.getPixelAt (x, y);
                changed += std::abs (a.getRed () - b.getRed ()) + std::abs (a.getGreen () - b.getGreen ()) > 30 ? 1 : 0;
            }
        return changed;
    };
    const int whole = changedBy ("10 st  (scroll to zoom)"), decimal = changedBy ("9.6 st  (scroll to zoom)");
    EXPECT_LT (whole, decimal) << "10 st: " << whole << ", 9.6 st: " << decimal;
}

TEST (PitchRollView, TheTunePageDrawsNoFrameOfItsOwnWhileTheTuneBindIsLit)
{
    View v;
    v.panel->setTab (VoiceSettingsComponent::tuneTab);
    const auto area = v.panel->getLayout ().tunePitchView;
    ASSERT_FALSE (area.isEmpty ());
    v.panel->readings.tuneBindLit = false;
    const auto off = panelImage (v);
    v.panel->readings.tuneBindLit = true;
    const auto on = panelImage (v);
    int differing = 0;
    // Compares the area's top and bottom rows, where a frame round the roll would show along the
    // whole width.
    for (int x = area.getX (); x < area.getRight (); ++x)
        differing += (on.getPixelAt (x, area.getY ()) != off.getPixelAt (x, area.getY ()) ? 1 : 0)
                     + (on.getPixelAt (x, area.getBottom () - 1) != off.getPixelAt (x, area.getBottom () - 1) ? 1 : 0);
    EXPECT_EQ (differing, 0) << "the lit Tune Bind shows on its button, not as a frame round the roll";
}

} // namespace quirkstave
