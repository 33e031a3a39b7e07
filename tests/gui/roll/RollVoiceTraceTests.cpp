/*
 * Appends hand-made samples to the roll's voice trace, paints it, and reads pixels back at the
 * places the roll's geometry gives for a beat and a pitch. Some tests paint the whole roll through
 * the fixture; others paint the trace alone onto a transparent image, where a non-zero alpha means
 * the trace drew there. The trace belongs to the fixture's roll, so a test resets it first and
 * appends its samples before it paints. The checks that count missing columns also demand a
 * minimum of columns, since an empty loop would otherwise pass.
 */
#include "gui/roll/PianoRollEditor.h"

#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace quirkstave;

namespace
{
struct TraceFixture : test::RollFixture
{
    TraceFixture () { paintOnce (); }
    // count samples of the output line spread evenly over [from, to], at pitchAt(0..1).
    template <typename PitchAt>
    void sweep (double from, double to, int count, PitchAt pitchAt, float pressure = RollVoiceTrace::Sample{}.pressure)
    {
        for (int i = 0; i < count; ++i)
        {
            // The count must be 2 or more, since 1 would divide zero by zero here. With from 2, to
            // 6 and count 5 the beats come out as 2, 3, 4, 5 and 6, both ends included.
            const double t = (double) i / (count - 1);
            RollVoiceTrace::Sample s;
            s.beat = (float) (from + t * (to - from));
            s.output = pitchAt (t);
            s.pressure = pressure;
            roll.voiceTrace.append (s, -1);
        }
    }
    // Tracked and output get the same pitch. A pitch of -1 makes a gated sample, and the default
    // pressure of -1 makes one that carries no pressure value.
    RollVoiceTrace::Sample at (float beat, float pitch, float pressure = -1.0f)
    {
        RollVoiceTrace::Sample s;
        s.beat = beat;
        s.tracked = s.output = pitch;
        s.pressure = pressure;
        return s;
    }
    // pitchToY gives the top edge of a pitch's row, so half a row is added to reach the centre,
    // where the output line runs.
    juce::Point<int> point (float beat, float pitch) const
    {
        const auto& g = roll.getGeometry ();
        return {juce::roundToInt (g.beatToX (beat)), juce::roundToInt (g.pitchToY (pitch) + g.pixelsPerRow () / 2.0f)};
    }
    // Green has to lead red by more than 40 and blue by more than 20: (100, 141, 120) passes,
    // (100, 140, 120) does not.
    static bool green (juce::Colour c) { return c.getGreen () > c.getRed () + 40 && c.getGreen () > c.getBlue () + 20; }
};
} // namespace

TEST_F (TraceFixture, TheOutputLineJoinsVoicedSamplesAndAGateLeavesAGap)
{
    auto& trace = roll.voiceTrace;
    trace.reset ();
    const float pitch = (float) roll.getGeometry ().yToPitch (roll.getGeometry ().noteArea ().getCentreY ());
    // Nine samples a quarter beat apart, from beat 0.5 to 2.5; the one at i = 4, beat 1.5, is
    // gated.
    for (int i = 0; i <= 8; ++i)
        trace.append (at (0.25f * (float) i + 0.5f, i == 4 ? -1.0f : pitch, 0.8f), -1);
    const auto image = paintOnce ();
    test::writePng (image, "roll-voice-trace");
    // Beat 0.625 lies half way between the first two samples, so green there proves that they are
    // joined and not just marked one by one.
    const auto voiced = point (0.5f + 0.125f, pitch);
    const auto gated = point (0.5f + 1.0f, pitch);
    EXPECT_TRUE (green (image.getPixelAt (voiced.x, voiced.y))) << image.getPixelAt (voiced.x, voiced.y).toString ();
    EXPECT_FALSE (green (image.getPixelAt (gated.x, gated.y))) << "no line into a gated sample";
    // The pressure band widens the trace around the line.
    const int dy = juce::jmax (2, (int) (roll.getGeometry ().pixelsPerRow () * 0.3f));
    // The probe sits 0.3 of a row above the line, at least 2 pixels; with rows of 20 pixels that
    // is 6. The same pixel is read again from samples without pressure, so the band alone accounts
    // for a difference.
    const auto banded = image.getPixelAt (voiced.x, voiced.y - dy);
    trace.reset ();
    for (int i = 0; i <= 8; ++i)
        trace.append (at (0.25f * (float) i + 0.5f, i == 4 ? -1.0f : pitch), -1);
    const auto bare = paintOnce ().getPixelAt (voiced.x, voiced.y - dy);
    EXPECT_NE (banded.getARGB (), bare.getARGB ()) << "the band shows only with a pressure value";
}

TEST_F (TraceFixture, TheTraceIsCappedAndALaneChangeBlanksTheEarlierLaneValues)
{
    auto& trace = roll.voiceTrace;
    trace.reset ();
    auto s = at (1.0f, 60.0f);
    s.lane = 0.5f;
    trace.append (s, 1);
    trace.append (s, 1);
    EXPECT_FLOAT_EQ (trace.samples ()[0].lane, 0.5f);
    // Going from lane 1 to lane 4 sets the lane values already stored to -1, while the new sample
    // keeps its 0.5. Old levels would otherwise be drawn as if they belonged to the new lane.
    trace.append (s, 4);
    EXPECT_FLOAT_EQ (trace.samples ()[0].lane, -1.0f);
    EXPECT_FLOAT_EQ (trace.samples ()[1].lane, -1.0f);
    EXPECT_FLOAT_EQ (trace.samples ()[2].lane, 0.5f);
    // Three samples are already stored, so these appends go 13 past the capacity.
    for (int i = 0; i < RollVoiceTrace::capacity + 10; ++i)
        trace.append (s, 4);
    EXPECT_EQ ((int) trace.samples ().size (), RollVoiceTrace::capacity);
}

TEST_F (TraceFixture, AFullTraceDrawsItsLineThroughEveryColumnAtItsPitch)
{
    auto& trace = roll.voiceTrace;
    trace.reset ();
    const auto& g = roll.getGeometry ();
    const auto area = g.noteArea ();
    const float centre = (float) g.yToPitch (area.getCentreY ());
    const double from = g.xToBeat (area.getX () + 20.0f), to = g.xToBeat (area.getRight () - 20.0f);
    // Four to five samples a pixel column, the pitch swinging two semitones.
    const auto pitchAt = [&] (double t) { return centre + 2.0f * (float) std::sin (t * 30.0); };
    sweep (from, to, RollVoiceTrace::capacity, pitchAt, 0.6f);
    const auto image = paintOnce ();
    test::writePng (image, "roll-voice-trace-full");
    int missing = 0, columns = 0;
    for (int x = (int) g.beatToX ((float) from) + 2; x < (int) g.beatToX ((float) to) - 2; x += 3)
    {
        ++columns;
        // Undoes what sweep did: the column's centre becomes a beat and then its share of the
        // range, so pitchAt returns the pitch stored there. With from 2 and to 10, beat 4 gives t
        // = 0.25.
        const double t = (g.xToBeat ((float) x + 0.5f) - from) / (to - from);
        const int y = juce::roundToInt (g.pitchToY (pitchAt (t)) + g.pixelsPerRow () / 2.0f);
        // Under the pressure band the line is green over orange.
        bool found = false;
        // Three pixels either way allow for rounding and for the line's slope within a column.
        for (int dy = -3; dy <= 3 && ! found; ++dy)
        {
            const auto c = image.getPixelAt (x, y + dy);
            found = c.getGreen () > c.getRed () + 16 && c.getGreen () > c.getBlue () + 16;
        }
        missing += found ? 0 : 1;
    }
    EXPECT_GT (columns, 100);
    EXPECT_EQ (missing, 0) << "columns without the output line near its pitch";
}

// The trace at the device's pixels: at twice the scale its line lands at twice the place, and a
// context it cannot write into directly (here one that mirrors) still shows it where it belongs.
TEST_F (TraceFixture, TheLineLandsAtItsPitchThroughEveryKindOfContext)
{
    auto& trace = roll.voiceTrace;
    trace.reset ();
    const auto& g = roll.getGeometry ();
    const auto area = g.noteArea ();
    const float centre = (float) g.yToPitch (area.getCentreY ());
    const double from = g.xToBeat (area.getX () + 20.0f), to = g.xToBeat (area.getRight () - 20.0f);
    const auto pitchAt = [&] (double t) { return centre + 1.5f * (float) std::sin (t * 12.0); };
    sweep (from, to, 2000, pitchAt);
    const struct
    {
        const char* what;
        float scale;
        bool mirrored;
    } cases[] = {{"at its own scale", 1.0f, false}, {"at twice the scale", 2.0f, false}, {"mirrored", 1.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Image image (juce::Image::ARGB, (int) (roll.getWidth () * c.scale), (int) (roll.getHeight () * c.scale),
                           true, juce::SoftwareImageType ());
        {
            juce::Graphics graphics (image);
            // The mirror turns x into -x, and the shift by the image's width brings the result
            // back into view.
            graphics.addTransform (
                c.mirrored ? juce::AffineTransform::scale (-1.0f, 1.0f).translated ((float) image.getWidth (), 0.0f)
                           : juce::AffineTransform::scale (c.scale));
            trace.paint (graphics);
        }
        int missing = 0, stray = 0, columns = 0;
        for (int x = (int) g.beatToX ((float) from) + 2; x < (int) g.beatToX ((float) to) - 2; x += 5)
        {
            ++columns;
            const double t = (g.xToBeat ((float) x + 0.5f) - from) / (to - from);
            const float y = g.pitchToY (pitchAt (t)) + g.pixelsPerRow () / 2.0f;
            // Pixel x covers x to x + 1, which mirrors to width - x - 1 up to width - x. In an
            // 800-pixel image column 100 is therefore found at 699; at twice the scale its centre,
            // 100.5, lands at 201.
            const int dx = c.mirrored ? image.getWidth () - 1 - x : juce::roundToInt (((float) x + 0.5f) * c.scale);
            bool found = false;
            for (int dy = -3; dy <= 3 && ! found; ++dy)
                found = green (image.getPixelAt (dx, juce::roundToInt (y * c.scale) + dy));
            missing += found ? 0 : 1;
            // Two rows off the line nothing is drawn.
            stray += image.getPixelAt (dx, juce::roundToInt ((y - 2.0f * g.pixelsPerRow ()) * c.scale)).getAlpha () > 0;
        }
        EXPECT_GT (columns, 100);
        EXPECT_EQ (missing, 0) << "columns without the output line near its pitch";
        EXPECT_EQ (stray, 0) << "columns with paint far from the line";
    }
}

// The strip one appended sample repaints comes out as the whole trace's paint does there.
TEST_F (TraceFixture, AStripRepaintMatchesTheWholePaintThere)
{
    auto& trace = roll.voiceTrace;
    trace.reset ();
    const auto& g = roll.getGeometry ();
    const float centre = (float) g.yToPitch (g.noteArea ().getCentreY ());
    for (int i = 0; i < 600; ++i)
    {
        RollVoiceTrace::Sample s;
        s.beat = 0.5f + 0.01f * (float) i;
        s.tracked = centre + 0.5f * (float) std::sin (i * 0.3);
        s.output = centre + 2.0f * (float) std::sin (i * 0.05);
        s.pressure = 0.5f + 0.5f * (float) std::sin (i * 0.02);
        s.slide = 0.4f;
        s.pan = 0.7f;
        trace.append (s, -1);
    }
    const auto paintTrace = [&] (std::optional<juce::Rectangle<int>> strip)
    {
        juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
        juce::Graphics graphics (image);
        // Only the clip differs between the two paints. Both images have the roll's full size, so
        // a pixel has the same coordinates in each.
        if (strip)
            graphics.reduceClipRegion (*strip);
        trace.paint (graphics);
        return image;
    };
    const auto whole = paintTrace (std::nullopt);
    // The first, an inner and the last sample. At either end half of the strip lies beyond the
    // samples, so the trace's ends are compared too.
    for (const int i : {0, 250, 599})
    {
        const int x = juce::roundToInt (g.beatToX (trace.samples ()[(size_t) i].beat));
        const juce::Rectangle<int> strip (x - 24, 0, 48, roll.getHeight ());
        const auto part = paintTrace (strip);
        int painted = 0;
        for (int y = 0; y < roll.getHeight (); ++y)
            for (int px = strip.getX (); px < strip.getRight (); ++px)
            {
                painted += part.getPixelAt (px, y).getAlpha () > 0 ? 1 : 0;
                ASSERT_EQ (part.getPixelAt (px, y).getARGB (), whole.getPixelAt (px, y).getARGB ())
                    << "sample " << i << " at " << px << ", " << y;
            }
        // Two blank strips would match as well, so the strip has to hold real paint.
        EXPECT_GT (painted, 100) << "sample " << i;
    }
}

// The bottom panel's level graph is drawn in the panel's plot, below its tab strip, at the
// lane value's height; nothing of it lands on the strip.
TEST_F (TraceFixture, TheLevelGraphLiesInTheBottomPanelsPlot)
{
    roll.setExpressionPanelOpen (true);
    paintOnce ();
    auto& trace = roll.voiceTrace;
    trace.reset ();
    const auto& g = roll.getGeometry ();
    const auto area = g.noteArea ();
    const float pitch = (float) g.yToPitch (area.getCentreY ());
    for (int i = 0; i <= 80; ++i)
    {
        // The samples run from beat 2 to 10 at a steady level, which puts the probe at beat 6 well
        // inside the graph.
        auto s = at (2.0f + 0.1f * (float) i, pitch);
        s.lane = 0.5f;
        trace.append (s, 1);
    }
    juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
    {
        juce::Graphics graphics (image);
        trace.paint (graphics);
    }
    const float plotTop = area.getBottom () + (float) g.expressionTabStripHeight + 18.0f;
    const float plotHeight = (float) g.expressionLaneHeight;
    const int x = juce::roundToInt (g.beatToX (6.0f));
    // A lane value counts upwards from the plot's bottom: in a plot 80 pixels high, 0.5 lies 40
    // pixels above it.
    const int y = juce::roundToInt (plotTop + plotHeight - plotHeight * 0.5f);
    bool graph = false;
    for (int dy = -2; dy <= 2 && ! graph; ++dy)
        graph = image.getPixelAt (x, y + dy).getAlpha () > 0;
    EXPECT_TRUE (graph) << "no level line at half the plot's height (y " << y << ")";
    int onStrip = 0;
    for (int yy = (int) area.getBottom (); yy < (int) area.getBottom () + g.expressionTabStripHeight; ++yy)
        for (int xx = 0; xx < roll.getWidth (); ++xx)
            onStrip += image.getPixelAt (xx, yy).getAlpha () > 0 ? 1 : 0;
    EXPECT_EQ (onStrip, 0) << "pixels of the level graph over the panel's tab strip";
}
