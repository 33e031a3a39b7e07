/*
 * Paints the whole window: paint lays out its parts from the state's scale, hands the display area
 * to the painter of the current mode and then draws the controls over it. Layout and drawing
 * happen together, so the rectangles stored in the shared State describe what the last paint laid
 * out, and a control left out has an empty one. Wave and XY fade and redraw a kept image once per
 * new frame, Cymatics renders its plate when the state says it changed, and Groove and Chord draw
 * straight from the state.
 */
#include "gui/kit/UiFonts.h"
#include "gui/visualizer/Oscilloscope.h"
#include "gui/visualizer/OscilloscopeState.h"
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace quirkstave
{

namespace
{
using State = Oscilloscope::State;
using Mode = Oscilloscope::Mode;

// Rounds up, so that a box made this wide does not cut its text.
int textWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}

// The circle takes the shorter side less 5 scaled pixels, so an 18 by 16 box at scale 1 holds one
// 11 across. Dashed gives an outline alone, which the header uses while the background shows;
// otherwise the ring is solid with a faint disc inside. A box too small for a circle draws
// nothing.
void drawBackgroundToggle (juce::Graphics& g, juce::Rectangle<int> r, bool dashed, juce::Colour colour, float s)
{
    const float d = (float) std::min (r.getWidth (), r.getHeight ()) - 5.0f * s;
    if (d <= 0.0f)
        return;
    const auto circle = juce::Rectangle<float> (d, d).withCentre (r.toFloat ().getCentre ());
    juce::Path ring;
    ring.addEllipse (circle);
    g.setColour (colour);
    if (dashed)
    {
        juce::Path dashes;
        // Dash and gap lengths. createDashedStroke already yields the outline of the stroked
        // dashes, so the result is filled; stroking it would outline each dash.
        const float pattern[] = {2.2f * s, 1.8f * s};
        juce::PathStrokeType (1.2f * s).createDashedStroke (dashes, ring, pattern, 2);
        g.fillPath (dashes);
        return;
    }
    g.strokePath (ring, juce::PathStrokeType (1.2f * s));
    g.setColour (colour.withMultipliedAlpha (0.35f));
    g.fillEllipse (circle.reduced (2.0f * s));
}

// The offscreen image a mode keeps between frames, at the context's physical scale.
bool ensureImage (juce::Image& image, juce::Rectangle<int> area, float physical, juce::Image::PixelFormat format)
{
    // At least one pixel each way, as an image of size 0 would be invalid.
    const int w = std::max (1, (int) std::round (area.getWidth () * physical));
    const int h = std::max (1, (int) std::round (area.getHeight () * physical));
    // The format counts too, because switching the background between opaque and hidden changes it
    // while the size may stay. Returning true tells the caller that the earlier frames are gone
    // and the picture has to be laid down again.
    if (image.isValid () && image.getWidth () == w && image.getHeight () == h && image.getFormat () == format)
        return false;
    image = juce::Image (format, w, h, true);
    return true;
}

// Fades the picture in place by a factor of 0 to 1. Rounding down takes at least one step off any
// value above 0 while f is below 256, so old traces vanish completely instead of leaving a stain.
void multiplyAlpha (juce::Image& image, float factor)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // Fixed point in 256ths: 0.55 becomes 141, so a byte of 200 goes to 200 * 141 >> 8 = 110. The
    // largest product is 255 * 256 = 65280, which fits the 16 bits used below.
    const auto f = (juce::uint16) std::lround (factor * 256.0f);
    const int rowBytes = data.width * data.pixelStride, height = data.height;
    for (int y = 0; y < height; ++y)
    {
        auto* row = data.getLinePointer (y);
        for (int x = 0; x < rowBytes; ++x)
            row[x] = (juce::uint8) ((juce::uint16) (row[x] * f) >> 8); // premultiplied: every channel scales with alpha
    }
}

// The background laid over an opaque image at an alpha, as a blended fill would, in one pass.
void fadeTowards (juce::Image& image, juce::Colour background, int alpha)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // Maps 0..255 to 0..256 so that 255 replaces the picture entirely and the two shares sum to
    // 256. An alpha of 0x73 gives a = 115 and keep = 141, the same share that multiplyAlpha keeps
    // for 0.55, so the wave's trail fades at one rate over either background.
    const int a = (alpha * 256 + 127) / 255, keep = 256 - a;
    // Bytes of a pixel in memory order, whatever the format: each channel's own target.
    juce::PixelARGB target (255, background.getRed (), background.getGreen (), background.getBlue ());
    juce::uint8 bytes[4];
    if (data.pixelFormat == juce::Image::RGB)
    {
        juce::PixelRGB rgb;
        rgb.set (target);
        std::memcpy (bytes, &rgb, 3);
    }
    else
        std::memcpy (bytes, &target, 4);
    // One row of the target's share, so that the pass over the bytes is a plain (vectorised) loop.
    const int rowBytes = data.width * data.pixelStride;
    // Kept between calls so that a fade does not allocate for each frame, and one per thread so
    // that no two threads write the same row.
    static thread_local std::vector<juce::uint16> share;
    share.resize ((size_t) rowBytes);
    for (int i = 0; i < rowBytes; ++i)
        share[(size_t) i] = (juce::uint16) (bytes[i % data.pixelStride] * a);
    const auto* add = share.data ();
    const int height = data.height;
    // Rounding down ends exactly on the background for values above it: while a is above 0, a byte
    // one step over its target drops onto it. The sum before the shift stays within 255 * 256.
    for (int y = 0; y < height; ++y)
    {
        auto* row = data.getLinePointer (y);
        for (int i = 0; i < rowBytes; ++i)
            row[i] = (juce::uint8) ((row[i] * keep + add[i]) >> 8);
    }
}

// Uses the same 0.45 of the height as traceWave, so the lines mark sample values of 0.25, 0.5,
// 0.75 and 1 on both sides of zero. Flooring starts each line on a whole unit instead of smearing
// it over two rows.
void drawWaveGrid (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float cy = area.getCentreY (), a = 0.45f * area.getHeight ();
    g.setColour (juce::Colour (0x0CFFFFFFu));
    for (float k : {0.25f, 0.5f, 0.75f, 1.0f})
    {
        g.fillRect (area.getX (), std::floor (cy - a * k), area.getWidth (), 1.0f);
        g.fillRect (area.getX (), std::floor (cy + a * k), area.getWidth (), 1.0f);
    }
    for (int i = 1; i <= 7; ++i)
        g.fillRect (std::floor (area.getX () + i * area.getWidth () / 8.0f), area.getY (), 1.0f, area.getHeight ());
    g.setColour (juce::Colour (0x1AFFFFFFu));
    g.fillRect (area.getX (), std::floor (cy), area.getWidth (), 1.0f);
}

// Draws window samples of the ring from position start, one column per unit of width. When filled
// is not negative it tells how many samples of the window are new; the rest of the width then
// shows older ones.
void traceWave (const State& s, juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, double start,
                float window, int filled)
{
    if (window < 2.0f || area.getWidth () <= 1.0f)
        return;
    const float centre = area.getY () + area.getHeight () / 2.0f, amplitude = area.getHeight () * 0.45f;
    const int columns = (int) area.getWidth ();
    // Samples per column: 4410 samples over 300 columns give 14.7 and take the minimum and maximum
    // branch, 200 over 400 give 0.5 and take the interpolating one.
    const double spp = window / area.getWidth ();
    const auto y = [&] (float v) { return centre - amplitude * v; };
    const auto sample = [&] (std::int64_t i) { return s.ringA[(size_t) State::wrap (i)]; };
    juce::Path path;
    for (int i = 0; i < columns; ++i)
    {
        const float x = area.getX () + (float) i;
        // Columns beyond the filled part show the samples one window earlier, so the old sweep
        // stays until the new one overwrites it. With a window of 1000, 500 columns and 400
        // filled, column 200 onwards reads from start + 400 - 1000.
        const double offset = (filled >= 0 && i * spp >= filled) ? -window : 0.0;
        const double t = start + i * spp + offset;
        if (spp > 1.0)
        {
            const auto from = (std::int64_t) t;
            // The end is the next column's start, so neighbouring columns leave no sample out and
            // short peaks stay visible; the maximum guarantees at least one sample per column.
            const auto to = std::max (from + 1, (std::int64_t) (start + (i + 1) * spp + offset));
            float lo = 1.0f, hi = -1.0f;
            for (auto k = from; k < to; ++k)
            {
                lo = std::min (lo, sample (k));
                hi = std::max (hi, sample (k));
            }
            if (i == 0)
                path.startNewSubPath (x, y (hi));
            else
                path.lineTo (x, y (hi));
            // Going to the high and then the low value in one path joins the columns into a
            // continuous trace.
            path.lineTo (x, y (lo));
        }
        else
        {
            // No more samples than columns: the value is read between two neighbours, at t = 10.25
            // three quarters of sample 10 and one quarter of sample 11.
            const double base = std::floor (t);
            const auto k = (std::int64_t) base;
            const float v = sample (k) + (sample (k + 1) - sample (k)) * (float) (t - base);
            if (i == 0)
                path.startNewSubPath (x, y (v));
            else
                path.lineTo (x, y (v));
        }
    }
    // A wide faint stroke under the bright narrow one gives the trace its glow.
    g.setColour (colour.withAlpha ((juce::uint8) 0x26));
    g.strokePath (path, juce::PathStrokeType (4.0f));
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (1.8f));
    // Marks the edge between new and old samples, at the same place where the offset above sets
    // in: 400 filled at 2 samples per column puts it 200 from the left.
    if (filled >= 0)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        g.fillRect ((float) (int) (area.getX () + filled / spp), area.getY () + 2.0f, 1.0f, area.getHeight () - 4.0f);
    }
}

// Keeps the trace in an image so that earlier sweeps fade out behind the newest. The work is split
// in two: the image moves on only with a new frame, while the copy to the window is made on every
// call that has room to draw.
void drawWave (State& s, juce::Graphics& g, juce::Rectangle<int> area, juce::Colour background)
{
    if (area.getWidth () < 4 || area.getHeight () < 4)
        return;
    // Working at the display's real pixel scale keeps the trace sharp; a scale below 1 is treated
    // as 1.
    const float physical = std::max (1.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ());
    const bool opaque = background.isOpaque ();
    const bool recreated = ensureImage (s.traceImage, area, physical, opaque ? juce::Image::RGB : juce::Image::ARGB);
    // A new RGB image is not yet in the background's colour, and after a colour change the old
    // colour still lies under the trail. Fading would take several frames to get there, so the
    // image is filled at once.
    if (opaque && (recreated || s.traceBackground != background))
        s.traceImage.clear (s.traceImage.getBounds (), background);
    s.traceBackground = background;
    // A paint can come without a new frame, for instance when a hover state changes. Without this
    // check each such paint would fade the trail once more and shorten it.
    if (recreated || s.waveFrame != s.drawnWaveFrame)
    {
        s.drawnWaveFrame = s.waveFrame;
        juce::Graphics ig (s.traceImage);
        if (opaque)
            fadeTowards (s.traceImage, background, 0x73);
        else
            multiplyAlpha (s.traceImage, 0.55f);
        // The fade works on raw pixels and must come before the trace, or it would dim the new one
        // too. From here on the drawing uses the window's units, scaled to the image.
        ig.addTransform (juce::AffineTransform::scale (physical));
        traceWave (s, ig, area.withZeroOrigin ().toFloat (), s.drawColour, s.waveStart, s.waveWindow, s.snapFilled);
    }
    g.drawImage (s.traceImage, area.toFloat ());
    // Drawn on the window, not in the image, where it would pile up frame by frame. With the
    // background hidden the trace stands alone.
    if (opaque)
        drawWaveGrid (g, area.toFloat ());
}

void strokeXYPath (const State& s, juce::Graphics& g, juce::Rectangle<float> area)
{
    const float k = 0.42f * std::min (area.getWidth (), area.getHeight ());
    auto path = s.xyPath;
    path.applyTransform (juce::AffineTransform::scale (k).translated (area.getCentre ()));
    const auto colour = s.hasCustomColour ? s.customColour : s.drawColour;
    if (s.xyGlow > 0.3f)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x14));
        g.strokePath (path, juce::PathStrokeType (s.xyGlow * 2.5f));
    }
    g.setColour (colour.withAlpha ((juce::uint8) 0xD9));
    g.strokePath (path, juce::PathStrokeType (std::max (s.xyGlow * 0.7f, 0.8f)));
}

void drawXY (State& s, juce::Graphics& g, juce::Rectangle<int> area, juce::Colour background)
{
    if (area.getWidth () < 4 || area.getHeight () < 4)
        return;
    // Practically no persistence: the figure goes straight to the window. Letting go of the image
    // also means that a trail switched on later starts on a new one, without old figures.
    if (s.xyPersist < 0.001f)
    {
        s.xyImage = {};
        strokeXYPath (s, g, area.toFloat ());
    }
    else
    {
        const float physical = std::max (1.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ());
        // Over the opaque display the figures are kept composited on its fill: fading them towards
        // it is the same as fading their alpha, and the image is then copied, not blended.
        const bool opaque = background.isOpaque ();
        const bool recreated = ensureImage (s.xyImage, area, physical, opaque ? juce::Image::RGB : juce::Image::ARGB);
        if (opaque && (recreated || s.xyBackground != background))
            s.xyImage.clear (s.xyImage.getBounds (), background);
        s.xyBackground = background;
        // One fade per new frame, as for the wave, however often the window is painted.
        if (recreated || s.xyFrame != s.drawnXyFrame)
        {
            s.drawnXyFrame = s.xyFrame;
            // The square root stretches the trail: a persistence of 0.64 keeps 0.8 of it per
            // frame, which is an alpha of 51 here and a factor of 0.8 below.
            if (opaque)
                fadeTowards (s.xyImage, background, juce::roundToInt ((1.0f - std::sqrt (s.xyPersist)) * 255.0f));
            else
                multiplyAlpha (s.xyImage, std::sqrt (s.xyPersist));
            juce::Graphics ig (s.xyImage);
            ig.addTransform (juce::AffineTransform::scale (physical));
            strokeXYPath (s, ig, area.withZeroOrigin ().toFloat ());
        }
        g.drawImage (s.xyImage, area.toFloat ());
    }
    // Axes and diagonals go over the image on each paint, so they neither fade nor gather in the
    // trail.
    const auto a = area.toFloat ();
    g.setColour (juce::Colour (0x10FFFFFFu));
    g.fillRect (a.getX (), std::floor (a.getCentreY ()), a.getWidth (), 1.0f);
    g.fillRect (std::floor (a.getCentreX ()), a.getY (), 1.0f, a.getHeight ());
    g.setColour (juce::Colour (0x08FFFFFFu));
    g.drawLine ({a.getTopLeft (), a.getBottomRight ()}, 0.5f);
    g.drawLine ({a.getBottomLeft (), a.getTopRight ()}, 0.5f);
}

// Draws a clock whose angle runs from the bottom, phase 0, over the right at 0.25 and the top at
// 0.5, because the sine goes to x and the cosine to the downward y. Marks further out have a
// higher velocity.
void drawGroove (const State& s, juce::Graphics& g, juce::Rectangle<int> area)
{
    const float sc = s.scale;
    const auto a = area.toFloat ();
    const float r = std::min (a.getWidth (), a.getHeight ()) * 0.5f - 14.0f * sc;
    if (r < 20.0f * sc)
        return;
    // 0.7071 is the sine of 45 degrees, so the diagonals end on the outer circle.
    const float cx = a.getCentreX (), cy = a.getCentreY (), d = 0.7071f * r;
    g.setColour (juce::Colour (0x16FFFFFFu));
    g.drawLine (cx - d, cy - d, cx + d, cy + d, 1.0f);
    g.drawLine (cx - d, cy + d, cx + d, cy - d, 1.0f);
    g.setColour (juce::Colour (0x0AFFFFFFu));
    for (float k : {0.333f, 0.667f, 1.0f})
        g.drawEllipse (cx - r * k, cy - r * k, 2.0f * r * k, 2.0f * r * k, 1.0f);

    const auto font = appBoldFont (9.0f);
    g.setFont (font);
    g.setColour (juce::Colour (0x38FFFFFFu));
    const float h = 12.0f * sc;
    // The width follows the text with a minimum, so the labels fit whatever font is in use.
    const float wide = (float) std::max (textWidth (font, "DOWN") + 8.0f * sc, 60.0f * sc);
    g.drawText ("DOWN", juce::Rectangle<float> (cx - wide / 2, cy + r - h, wide, h), juce::Justification::centred);
    g.drawText ("UP", juce::Rectangle<float> (cx - wide / 2, cy - r + sc, wide, h), juce::Justification::centred);
    const float syncWide = (float) std::max (textWidth (font, "SYNC") + 6.0f * sc, 34.0f * sc);
    g.drawText ("SYNC", juce::Rectangle<float> (cx - r + 2.0f * sc, cy - h / 2, syncWide, h),
                juce::Justification::centredLeft);
    g.drawText ("SYNC", juce::Rectangle<float> (cx + r - 2.0f * sc - syncWide, cy - h / 2, syncWide, h),
                juce::Justification::centredRight);
    g.setColour (juce::Colour (0x50FFFFFFu));
    g.fillEllipse (cx - 2.0f * sc, cy - 2.0f * sc, 4.0f * sc, 4.0f * sc);

    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    for (const auto& mark : s.grooveMarks)
    {
        // Brightness left, from 1 to 0 over fadeSeconds; the times are in milliseconds. At a fade
        // of 2 s a mark 500 ms old has 0.75. A sustaining mark stays at 1, and one that has run
        // out is skipped although it may still be in the list.
        const float f = mark.sustaining ? 1.0f : 1.0f - (float) ((s.grooveNow - mark.time) / (s.fadeSeconds * 1000.0));
        if (f <= 0.0f)
            continue;
        // Velocity 0 lands at 0.22 of the radius and 1 on the rim, so soft hits do not collapse
        // onto the centre.
        const float radius = (mark.velocity * 0.78f + 0.22f) * r;
        const float px = cx + mark.sinA * radius, py = cy + mark.cosA * radius;
        if (mark.sustaining)
        {
            // The arc runs from the note's start at phase to the mark's present angle. atan2 gives
            // -pi..pi, so whole turns are added until the end is not before the start: a start at
            // phase 0.75 is 4.71, an end at 1.57 becomes 7.85, and the arc is half a turn. The
            // angle holds no turn count, so a note held past a full turn shows only the remainder.
            const float a0 = twoPi * mark.phase;
            float angle = std::atan2 (mark.sinA, mark.cosA);
            while (angle < a0)
                angle += twoPi;
            const float span = std::min (twoPi, angle - a0);
            if (span > 0.02f)
            {
                // About 12 segments per radian, at least 4: half a turn gets 37.
                int n = (int) (span * 12.0f);
                if (n < 5)
                    n = 4;
                juce::Path arc;
                for (int i = 0; i <= n; ++i)
                {
                    const float at = a0 + i * span / n;
                    const juce::Point<float> q (cx + std::sin (at) * radius, cy + std::cos (at) * radius);
                    if (i == 0)
                        arc.startNewSubPath (q);
                    else
                        arc.lineTo (q);
                }
                g.setColour (s.drawColour.withAlpha (mark.velocity * 0.22f + 0.18f));
                g.strokePath (arc, juce::PathStrokeType (std::max (1.5f * sc, 1.0f)));
            }
        }
        // The fade is squared, so a mark loses brightness quickly at first: 0.75 left shows as
        // 0.56. Velocity weighs in with a floor of 0.3, which keeps soft hits visible.
        const float w = (0.3f + 0.7f * mark.velocity) * f * f;
        const float z = (4.0f + 8.0f * mark.velocity) * sc;
        g.setColour (s.drawColour.withAlpha (0.22f * w));
        g.fillEllipse (px - 2.2f * z, py - 2.2f * z, 4.4f * z, 4.4f * z);
        g.setColour (s.drawColour.withAlpha (w));
        g.fillEllipse (px - z, py - z, 2.0f * z, 2.0f * z);
    }
}

// Fits the chord curve into the display and strokes it in six depth layers, from low z to high, so
// that near parts cover far ones without sorting the segments.
void drawChord (State& s, juce::Graphics& g, juce::Rectangle<int> area)
{
    const float sc = s.scale;
    const auto a = area.toFloat ();
    // chordScale divides, so a figure reaching that far from the centre takes 0.46 of the shorter
    // side; the minimum prevents a division by zero.
    const float k = std::min (a.getWidth (), a.getHeight ()) * 0.46f / std::max (s.chordScale, 0.001f);
    if (6.0f * sc > k)
        return;
    if (s.chordPitches.empty ())
    {
        g.setFont (appFont (11.0f));
        g.setColour (juce::Colour (0x55FFFFFFu));
        g.drawText ("Play or select notes", area, juce::Justification::centred);
        return;
    }
    const float cx = a.getCentreX (), cy = a.getCentreY ();
    // Window y grows downwards, the figure's upwards.
    const auto map = [&] (const ChordPoint& p) { return juce::Point<float> (cx + k * p.x, cy - k * p.y); };
    // The layer paths live in the state and still hold the last figure.
    for (auto& path : s.chordLayers)
        path.clear ();
    int previous = -1;
    for (size_t i = 1; i < s.chordCurve.size (); ++i)
    {
        const auto& p0 = s.chordCurve[i - 1];
        const auto& p1 = s.chordCurve[i];
        // The segment's mean depth goes from -1..1 to 0..1, capped at 0.999 so that the layer
        // index stays at 5 or below. Depths 0.2 and 0.4 average 0.3, which gives 0.65 and layer 3.
        const float d = juce::jlimit (0.0f, 0.999f, ((p0.z + p1.z) / 2.0f + 1.0f) / 2.0f);
        const int layer = (int) (6.0f * d);
        auto& path = s.chordLayers[(size_t) layer];
        // On a change of layer the new path has to start at p0; its last point belongs to an
        // earlier stretch, and lineTo would draw a stray line from there.
        if (layer != previous)
            path.startNewSubPath (map (p0));
        path.lineTo (map (p1));
        previous = layer;
    }
    // Layer 0 comes first, thin and faint at alpha 0.25 and width 0.73 before scaling; layer 5
    // ends on top at alpha 0.91 and width 2.07.
    for (int j = 0; j < 6; ++j)
    {
        const float u = (j + 0.5f) / 6.0f;
        g.setColour (s.drawColour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.18f + 0.8f * u)));
        g.strokePath (s.chordLayers[(size_t) j], juce::PathStrokeType ((0.6f + 1.6f * u) * sc));
    }
}

// The glow drawn up to the sand's size (bilinear, as a resampled draw would) with the sand over it:
// done once per rendered frame, so that a paint is one plain copy, not a resampled one per image.
void composePlate (juce::Image& plate, const juce::Image& sand, const juce::Image& glow)
{
    // Sand and glow have to be ARGB, four bytes to a pixel; the glow may be of another size or
    // missing.
    const int d = sand.getWidth ();
    if (! plate.isValid () || plate.getWidth () != d || plate.getHeight () != sand.getHeight ())
        plate = juce::Image (juce::Image::ARGB, d, sand.getHeight (), true);
    // Opened for writing alone, so nothing may rely on the plate's old pixels: the glow pass, or
    // the clearing that replaces it, fills each row before the sand pass reads it back.
    juce::Image::BitmapData out (plate, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData in (sand, juce::Image::BitmapData::readOnly);
    const int rowBytes = d * 4;
    if (glow.isValid ())
    {
        const juce::Image::BitmapData haze (glow, juce::Image::BitmapData::readOnly);
        const int n = haze.width, rows = haze.height;
        // Every glow row stretched across d columns once, then two of them blended per plate row.
        static thread_local std::vector<juce::uint8> wide;
        // Stretching sideways first costs one pass per glow row instead of one per plate row; the
        // plate rows then mix two finished rows.
        wide.resize ((size_t) rows * (size_t) rowBytes);
        for (int y = 0; y < rows; ++y)
        {
            const auto* src = haze.getLinePointer (y);
            auto* dst = wide.data () + (size_t) y * (size_t) rowBytes;
            for (int x = 0; x < d; ++x)
            {
                // Pixel centres are matched. From 4 to 8 columns, x = 1 falls at 0.25, a quarter
                // of the way from glow pixel 0 to 1, and w is 64. x = 0 falls at -0.25, where both
                // indices are limited to 0, so the edge pixel simply repeats.
                const double at = (x + 0.5) * n / d - 0.5;
                const int x0 = juce::jlimit (0, n - 1, (int) std::floor (at));
                const int x1 = juce::jlimit (0, n - 1, (int) std::floor (at) + 1);
                const int w = juce::jlimit (0, 256, (int) std::lround ((at - std::floor (at)) * 256.0));
                for (int c = 0; c < 4; ++c)
                    dst[x * 4 + c] = (juce::uint8) ((src[x0 * 4 + c] * (256 - w) + src[x1 * 4 + c] * w + 128) >> 8);
            }
        }
        for (int y = 0; y < out.height; ++y)
        {
            // The same mapping downwards, with one weight for the entire row, so the inner loop is
            // plain arithmetic on bytes.
            const double at = (y + 0.5) * rows / out.height - 0.5;
            const int y0 = juce::jlimit (0, rows - 1, (int) std::floor (at));
            const int y1 = juce::jlimit (0, rows - 1, (int) std::floor (at) + 1);
            const int w = juce::jlimit (0, 256, (int) std::lround ((at - std::floor (at)) * 256.0)), keep = 256 - w;
            const auto* a = wide.data () + (size_t) y0 * (size_t) rowBytes;
            const auto* b = wide.data () + (size_t) y1 * (size_t) rowBytes;
            auto* row = out.getLinePointer (y);
            for (int i = 0; i < rowBytes; ++i)
                row[i] = (juce::uint8) ((a[i] * keep + b[i] * w + 128) >> 8);
        }
    }
    else
        for (int y = 0; y < out.height; ++y)
            std::memset (out.getLinePointer (y), 0, (size_t) rowBytes);
    // The sand over the haze (premultiplied: the haze keeps what the grain's alpha leaves).
    for (int y = 0; y < out.height; ++y)
    {
        const auto* grains = in.getLinePointer (y);
        auto* row = out.getLinePointer (y);
        for (int x = 0; x < d; ++x)
        {
            const auto* p = grains + x * 4;
            juce::uint32 word;
            std::memcpy (&word, p, 4);
            // An all-zero pixel holds no sand and leaves the haze as it is; reading it as one word
            // makes the test cheap.
            if (word == 0)
                continue;
            // The position of alpha within the pixel's bytes depends on the platform, so the index
            // comes from PixelARGB.
            const int alpha = p[juce::PixelARGB::indexA];
            // Premultiplied channels do not exceed their alpha, so grain and remaining haze
            // together stay within 255. A grain channel of 100 with alpha 128 over a haze of 60
            // gives 100 + 30 = 130.
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = (juce::uint8) (p[c] + (row[x * 4 + c] * (255 - alpha) + 127) / 255);
        }
    }
}

// Renders the sand and the glow only when the state is marked as changed, and otherwise shows the
// last plate again. The plate's side is 0.9 of the display's shorter side, counted in physical
// pixels.
void drawCymatics (State& s, juce::Graphics& g, juce::Rectangle<int> area)
{
    const float physical = std::max (1.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ());
    const int side = std::min (area.getWidth (), area.getHeight ());
    const int size = (int) std::floor (side * physical * 0.9f);
    // Below 8 pixels nothing is rendered and the mark stays set, so the pending picture is made
    // once there is room.
    if (size >= 8 && s.cymaticsChanged)
    {
        s.cymatics.render (s.sandImage, s.glowImage, size, (int) std::round (physical), s.drawColour);
        s.cymaticsChanged = false;
        if (s.sandImage.isValid ())
            composePlate (s.plateImage, s.sandImage, s.glowImage);
    }
    if (! s.sandImage.isValid () || ! s.plateImage.isValid ())
        return;
    // Whole physical pixels, so that the plate is copied, not resampled.
    const auto centre = area.toFloat ().getCentre () * physical;
    const int w = s.plateImage.getWidth (), h = s.plateImage.getHeight ();
    const juce::Rectangle<float> plate (std::round (centre.x - (float) w / 2.0f),
                                        std::round (centre.y - (float) h / 2.0f), (float) w, (float) h);
    // Dividing by the scale returns the rounded rectangle to the window's units; the context
    // multiplies it back onto the same whole pixels.
    g.drawImage (s.plateImage, plate / physical);
    if (s.chordPitches.empty () && ! s.cymatics.hasNotes)
    {
        g.setFont (appFont (11.0f));
        g.setColour (juce::Colour (0x55FFFFFFu));
        g.drawText ("Play or select notes", area, juce::Justification::centred);
    }
}

// A small toggle-style button of the control rows.
void drawChip (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool on, juce::Colour accent,
               const juce::Font& font, float s, juce::uint8 onAlpha, juce::uint32 offFill, juce::uint32 offText,
               bool outlined = true)
{
    g.setColour (on ? accent.withAlpha (onAlpha) : juce::Colour (offFill));
    g.fillRoundedRectangle (r.toFloat (), 3.0f * s);
    if (on && outlined)
    {
        g.setColour (accent);
        // Drawn half a unit inside, so that the line does not spill over the fill's edge.
        g.drawRoundedRectangle (r.toFloat ().reduced (0.5f), 3.0f * s, 1.0f);
    }
    g.setFont (font);
    g.setColour (on ? juce::Colours::white : juce::Colour (offText));
    g.drawText (text, r, juce::Justification::centred);
}

// Places the four timebase buttons from the row's right edge, then the controls of the chosen
// timebase: LEARN to their left for MIDI, the divisions or Low and High at the row's left end.
// Free has none.
void drawWaveControls (State& s, juce::Graphics& g, juce::Rectangle<int> row)
{
    const float sc = s.scale;
    const auto accent = s.accent ();
    // In the order of WaveSync, whose value is compared with the index.
    static const char* const names[] = {"Follow", "MIDI", "Snap", "Free"};
    const auto font = appBoldFont (8.5f);
    int widest = 0;
    for (auto* n : names)
        widest = std::max (widest, textWidth (font, n));
    // All four share the widest label's width, so the group stays even with any font.
    const int w = std::max ((int) (44.0f * sc), widest + (int) (12.0f * sc)), h = (int) (16.0f * sc);
    const int gap = (int) (3.0f * sc);
    int x = row.getRight () - 4 * w - 3 * gap;
    const int y = row.getCentreY () - h / 2;
    const int groupLeft = x;
    for (int i = 0; i < 4; ++i, x += w + gap)
    {
        s.timebaseButtons[(size_t) i] = {x, y, w, h};
        drawChip (g, s.timebaseButtons[(size_t) i], names[i], (int) s.waveSync == i, accent, font, sc, 0x4C, 0x22FFFFFF,
                  0x88FFFFFF);
    }
    s.learnButton = {};
    for (auto& r : s.divisionButtons)
        r = {};
    for (auto& r : s.followButtons)
        r = {};
    if (s.waveSync == Oscilloscope::WaveSync::MIDI)
    {
        const int lw = std::max ((int) (48.0f * sc), textWidth (font, "LEARN") + (int) (12.0f * sc));
        s.learnButton = {groupLeft - (int) (6.0f * sc) - lw, y, lw, h};
        const auto box = s.learnButton.toFloat ();
        g.setFont (font);
        if (s.learning)
        {
            // The border pulses between alpha 0.4 and 0.8, one cycle in about 785 ms. It reads the
            // clock, so it moves only as long as repaints keep coming.
            const float pulse =
                (float) ((std::sin (juce::Time::getMillisecondCounter () * 0.008) * 0.5 + 0.5) * 0.4 + 0.4);
            g.setColour (accent.withAlpha ((juce::uint8) 0x4C));
            g.fillRoundedRectangle (box, 3.0f * sc);
            g.setColour (accent.withAlpha (pulse));
            g.drawRoundedRectangle (box.reduced (0.5f), 3.0f * sc, 1.0f);
            g.drawText ("LEARN", s.learnButton, juce::Justification::centred);
        }
        else if (s.lockedNoteId >= 0)
        {
            // Locked and not learning: the note's name, which paint has just refreshed, replaces
            // the word LEARN.
            g.setColour (accent.withAlpha (0.2f));
            g.fillRoundedRectangle (box, 3.0f * sc);
            g.setColour (accent);
            g.drawRoundedRectangle (box.reduced (0.5f), 3.0f * sc, 1.0f);
            g.drawText (s.lockedNoteName, s.learnButton, juce::Justification::centred);
        }
        else
        {
            g.setColour (juce::Colour (0x15FFFFFFu));
            g.fillRoundedRectangle (box, 3.0f * sc);
            g.setColour (juce::Colour (0x88FFFFFFu));
            g.drawText ("LEARN", s.learnButton, juce::Justification::centred);
        }
    }
    else if (s.waveSync == Oscilloscope::WaveSync::Snap)
    {
        const auto small = appBoldFont (8.0f);
        int widestDivision = 0;
        for (int i = 0; i < 5; ++i)
            widestDivision = std::max (widestDivision, textWidth (small, snapDivisionLabel (i)));
        const int dw = std::max ((int) (32.0f * sc), widestDivision + (int) (8.0f * sc));
        int dx = row.getX ();
        for (int i = 0; i < 5; ++i, dx += dw + (int) (2.0f * sc))
        {
            s.divisionButtons[(size_t) i] = {dx, y, dw, h};
            drawChip (g, s.divisionButtons[(size_t) i], snapDivisionLabel (i), s.snapDivision == i, accent, small, sc,
                      0x40, 0x15FFFFFF, 0x77FFFFFF, false);
        }
    }
    else if (s.waveSync == Oscilloscope::WaveSync::Follow)
    {
        const auto followFont = appBoldFont (9.0f);
        const int fw =
            std::max ((int) (44.0f * sc),
                      std::max (textWidth (followFont, "Low"), textWidth (followFont, "High")) + (int) (12.0f * sc));
        const int fh = std::min (row.getHeight (), (int) (18.0f * sc));
        int fx = row.getX ();
        for (int i = 0; i < 2; ++i, fx += fw + gap)
        {
            s.followButtons[(size_t) i] = {fx, row.getCentreY () - fh / 2, fw, fh};
            // Low lights while followTop is false, High while it is true.
            drawChip (g, s.followButtons[(size_t) i], i == 0 ? "Low" : "High", s.followTop == (i == 1), accent,
                      followFont, sc, 0x4C, 0x22FFFFFF, 0x88FFFFFF);
        }
    }
}

// A row of pills, each a value bar with a handle at its end and its text over it.
template <size_t N>
void drawPills (State& s, juce::Graphics& g, int rowLeft, int rowTop, int rowWidth, const float (&values)[N],
                const juce::String (&texts)[N], std::array<juce::Rectangle<int>, N>& rects)
{
    // N comes from the arrays, so the number of values, texts and rectangles has to agree at
    // compile time.
    const float sc = s.scale;
    const auto accent = s.accent ();
    const int gap = (int) (4.0f * sc);
    // Whole pixels, with the remainder left free at the right: 300 for 3 pills with gaps of 4
    // gives 97 each and 1 over.
    const int w = (rowWidth - (int) (N - 1) * gap) / (int) N, h = (int) (14.0f * sc);
    g.setFont (appBoldFont (8.5f));
    for (size_t i = 0; i < N; ++i)
    {
        const juce::Rectangle<int> pill (rowLeft + (int) i * (w + gap), rowTop, w, h);
        rects[i] = pill;
        g.setColour (juce::Colour (0x15FFFFFFu));
        g.fillRoundedRectangle (pill.toFloat (), 3.0f * sc);
        const float barWidth = (pill.getWidth () - 4.0f * sc) * juce::jlimit (0.0f, 1.0f, values[i]);
        g.setColour (accent.withAlpha ((juce::uint8) 0x38));
        g.fillRoundedRectangle (pill.getX () + 2.0f * sc, pill.getY () + 2.0f * sc, barWidth, 10.0f * sc, 2.0f * sc);
        g.setColour (accent);
        // The handle is 4 wide and centred on the bar's end, so at 0 it starts at the pill's left
        // edge and at 1 it ends at the right one, without leaving the pill.
        g.fillRoundedRectangle (pill.getX () + 2.0f * sc + barWidth - 2.0f * sc, pill.getY () + sc, 4.0f * sc,
                                12.0f * sc, 2.0f * sc);
        g.setColour (juce::Colour (0xBBFFFFFFu));
        g.drawText (texts[i], pill, juce::Justification::centred);
    }
}

void drawXYParams (State& s, juce::Graphics& g, int rowLeft, int rowTop, int rowWidth)
{
    // The divisors are the full scale of the bars: 10 ms, 0.98 and 4. A persistence of 0.98 thus
    // fills its bar although the text reads 98.0%.
    const float values[] = {s.xyOffsetMs / 10.0f, s.xyPersist / 0.98f, s.xyGlow / 4.0f};
    const juce::String texts[] = {"Offset " + juce::String (s.xyOffsetMs, 1) + "ms",
                                  "Persist " + juce::String (s.xyPersist * 100.0f, 1) + "%",
                                  "Glow " + juce::String (s.xyGlow, 1)};
    // Three pills 4 apart over the row, as (rowWidth - 8) / 3 each.
    drawPills (s, g, rowLeft, rowTop, rowWidth, values, texts, s.xyPillRects);
}

void drawCymaticsParams (State& s, juce::Graphics& g, int rowLeft, int rowTop, int rowWidth)
{
    float values[State::cymaticsControls];
    juce::String texts[State::cymaticsControls];
    // Index i has to mean the same control here as in setCymaticsParam, since the pill's rectangle
    // is stored under it.
    for (int i = 0; i < State::cymaticsControls; ++i)
    {
        values[i] = s.cymaticsFraction (i);
        texts[i] = s.cymaticsText (i);
    }
    drawPills (s, g, rowLeft, rowTop, rowWidth, values, texts, s.cymaticsPillRects);
}

// The fill's width is not limited here; callers pass a small minimum so that a sliver shows at the
// low end.
void drawSlider (juce::Graphics& g, juce::Rectangle<int> r, float fillWidth, juce::Colour accent, float s)
{
    g.setColour (juce::Colour (0x30FFFFFFu));
    g.fillRoundedRectangle (r.toFloat (), 3.0f * s);
    g.setColour (accent.withAlpha (0.8f));
    g.fillRoundedRectangle (r.toFloat ().withWidth (fillWidth), 3.0f * s);
}

// The info line's left part for the modes that put controls there; returns its right edge.
void drawGrooveInfo (State& s, juce::Graphics& g, juce::Rectangle<int> line)
{
    const float sc = s.scale;
    const auto accent = s.accent ();
    const auto font = appFont (9.0f);
    g.setFont (font);
    g.setColour (juce::Colour (0xFF94A3B8u));
    int x = line.getX ();
    const int labelWidth = textWidth (font, "FADE") + (int) (6.0f * sc);
    g.drawText ("FADE", juce::Rectangle<int> (x, line.getY (), labelWidth, line.getHeight ()),
                juce::Justification::centredLeft);
    x += labelWidth + (int) (2.0f * sc);
    s.fadeSlider = {x, line.getY () + (int) (5.0f * sc), (int) (86.0f * sc), (int) (6.0f * sc)};
    // 0.15 to 4 s cover the 86 units of the track: 2.075 s fills half of it, 43.
    drawSlider (g, s.fadeSlider, std::max (4.0f * sc, 86.0f * sc * (s.fadeSeconds - 0.15f) / 3.85f), accent, sc);
    x = s.fadeSlider.getRight () + (int) (6.0f * sc);
    const auto value = juce::String (s.fadeSeconds, 1) + " s";
    g.setColour (juce::Colour (0xFF94A3B8u));
    g.drawText (value, juce::Rectangle<int> (x, line.getY (), textWidth (font, value) + 2, line.getHeight ()),
                juce::Justification::centredLeft);
    // What stands to the right follows the value's text width, so its place can move with the
    // value and has to be stored on each paint.
    x += textWidth (font, value) + (int) (10.0f * sc);
    const int box = (int) (9.0f * sc);
    const juce::Rectangle<float> square ((float) x, (float) (line.getCentreY () - box / 2), (float) box, (float) box);
    if (s.sustainHits)
    {
        g.setColour (accent.withAlpha (0.25f));
        g.fillRoundedRectangle (square, 2.0f * sc);
        g.setColour (accent);
        g.drawRoundedRectangle (square, 2.0f * sc, 1.0f);
        juce::Path tick;
        tick.startNewSubPath (square.getRelativePoint (0.22f, 0.52f));
        tick.lineTo (square.getRelativePoint (0.44f, 0.75f));
        tick.lineTo (square.getRelativePoint (0.8f, 0.28f));
        g.strokePath (tick, juce::PathStrokeType (1.4f * sc));
    }
    else
    {
        g.setColour (juce::Colour (0x18FFFFFFu));
        g.fillRoundedRectangle (square, 2.0f * sc);
        g.setColour (juce::Colour (0xFF64748Bu));
        g.drawRoundedRectangle (square, 2.0f * sc, 1.0f);
    }
    const int labelX = x + box + (int) (4.0f * sc);
    g.setColour (juce::Colour (s.sustainHits ? 0xFFCBD5E1u : 0xFF94A3B8u));
    g.drawText ("SUSTAIN",
                juce::Rectangle<int> (labelX, line.getY (), textWidth (font, "SUSTAIN") + 2, line.getHeight ()),
                juce::Justification::centredLeft);
    // Covers box and label over the full line height, so both belong to the switch.
    s.sustainBox = {x, line.getY (), box + (int) (8.0f * sc) + textWidth (font, "SUSTAIN"), line.getHeight ()};
}

void drawChordInfo (State& s, juce::Graphics& g, juce::Rectangle<int> line)
{
    const float sc = s.scale;
    const auto accent = s.accent ();
    const auto font = appFont (9.0f);
    g.setFont (font);
    g.setColour (juce::Colour (0xFF94A3B8u));
    int x = line.getX ();
    const int labelWidth = textWidth (font, "SPIN");
    g.drawText ("SPIN", juce::Rectangle<int> (x, line.getY (), labelWidth + 2, line.getHeight ()),
                juce::Justification::centredLeft);
    x += labelWidth + (int) (2.0f * sc);
    s.spinSlider = {x, line.getY () + (int) (5.0f * sc), (int) (70.0f * sc), (int) (6.0f * sc)};
    // Synced, the five ratios fill fifths: index 0 gives 0.2, index 4 gives 1. Otherwise a spin of
    // 0.02 is full, while the text counts in units of 0.004, so 0.02 reads 5.0x.
    const float w = s.orbitSync ? (s.syncRatioIndex + 1) / 5.0f : juce::jlimit (0.0f, 1.0f, s.spin / 0.02f);
    drawSlider (g, s.spinSlider, std::max (2.0f * sc, 70.0f * sc * w), accent, sc);
    x = s.spinSlider.getRight () + (int) (6.0f * sc);
    const auto value = s.orbitSync
                           ? syncRatioLabel (s.syncRatioIndex)
                           : (s.spin < 0.00001f ? juce::String ("Off") : juce::String (s.spin / 0.004f, 1) + "x");
    g.setColour (juce::Colour (0xFF94A3B8u));
    g.drawText (value, juce::Rectangle<int> (x, line.getY (), textWidth (font, value) + 2, line.getHeight ()),
                juce::Justification::centredLeft);
    x += textWidth (font, value) + (int) (4.0f * sc);
    s.syncToggle = {x, line.getY () + (int) (2.0f * sc), textWidth (font, "SYNC") + (int) (10.0f * sc),
                    (int) (12.0f * sc)};
    const auto r = s.syncToggle.toFloat ();
    g.setColour (s.orbitSync ? accent.withAlpha (0.22f) : juce::Colour (0x18FFFFFFu));
    g.fillRoundedRectangle (r, 2.0f * sc);
    g.setColour (s.orbitSync ? accent : juce::Colour (0x40FFFFFFu));
    g.drawRoundedRectangle (r.reduced (0.5f), 2.0f * sc, 1.0f);
    g.setColour (s.orbitSync ? accent.brighter (0.3f) : juce::Colour (0xFF94A3B8u));
    g.drawText ("SYNC", s.syncToggle, juce::Justification::centred);
}

// Hangs the colour picker under the swatch and stores the rectangles of its parts. It relies on
// the swatch having been placed earlier in the same paint.
void drawPicker (State& s, juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const float sc = s.scale;
    const int w = (int) (160.0f * sc), h = (int) (130.0f * sc), pad = (int) (4.0f * sc);
    int x = s.swatch.getCentreX () - w / 2;
    // Keeps the panel inside the window. In a window narrower than the panel the upper limit would
    // fall below the lower one; the inner maximum then pins the panel to the left padding.
    x = juce::jlimit (pad, std::max (pad, bounds.getWidth () - pad - w), x);
    const int y = s.swatch.getBottom () + pad;
    s.picker = {x, y, w, h};
    g.setColour (juce::Colour (0xF0101824u));
    g.fillRect (s.picker);
    g.setColour (juce::Colour (0x44FFFFFFu));
    g.drawRect (s.picker, 1);

    const int inset = (int) (8.0f * sc);
    s.pickerSquare = {x + inset, y + inset, w - 2 * inset, (int) (70.0f * sc)};
    s.pickerHueBar = {x + inset, s.pickerSquare.getBottom () + (int) (6.0f * sc), w - 2 * inset, (int) (10.0f * sc)};
    // Filling the square pixel by pixel is slow, 144 by 70 at scale 1, so it is repeated only for
    // a new hue or width. Saturation grows to the right and brightness falls downwards.
    if (! s.pickerSquareImage.isValid () || s.pickerImageHue != s.pickerHue
        || s.pickerSquareImage.getWidth () != s.pickerSquare.getWidth ())
    {
        s.pickerImageHue = s.pickerHue;
        s.pickerSquareImage = juce::Image (juce::Image::RGB, std::max (1, s.pickerSquare.getWidth ()),
                                           std::max (1, s.pickerSquare.getHeight ()), false);
        for (int py = 0; py < s.pickerSquareImage.getHeight (); ++py)
            for (int px = 0; px < s.pickerSquareImage.getWidth (); ++px)
                s.pickerSquareImage.setPixelAt (
                    px, py,
                    juce::Colour::fromHSV (s.pickerHue, (float) px / s.pickerSquareImage.getWidth (),
                                           1.0f - (float) py / s.pickerSquareImage.getHeight (), 1.0f));
    }
    // One row is enough, as drawing stretches it to the bar's height. It shows the whole range of
    // hues and so depends on the width alone.
    if (! s.pickerHueImage.isValid () || s.pickerHueImage.getWidth () != s.pickerHueBar.getWidth ())
    {
        s.pickerHueImage = juce::Image (juce::Image::RGB, std::max (1, s.pickerHueBar.getWidth ()), 1, false);
        for (int px = 0; px < s.pickerHueImage.getWidth (); ++px)
            s.pickerHueImage.setPixelAt (
                px, 0, juce::Colour::fromHSV ((float) px / s.pickerHueImage.getWidth (), 1.0f, 1.0f, 1.0f));
    }
    g.drawImage (s.pickerSquareImage, s.pickerSquare.toFloat ());
    g.drawImage (s.pickerHueImage, s.pickerHueBar.toFloat ());
    g.setColour (juce::Colours::white);
    // The ring is centred on the chosen point with the value turned round, since 1 lies at the
    // top.
    g.drawEllipse (s.pickerSquare.getX () + s.pickerSaturation * s.pickerSquare.getWidth () - 3.0f * sc,
                   s.pickerSquare.getY () + (1.0f - s.pickerValue) * s.pickerSquare.getHeight () - 3.0f * sc, 6.0f * sc,
                   6.0f * sc, 1.0f);
    g.fillRect (s.pickerHueBar.getX () + (int) (s.pickerHue * s.pickerHueBar.getWidth ()) - 1, s.pickerHueBar.getY (),
                2, s.pickerHueBar.getHeight ());

    const int rowY = s.pickerHueBar.getBottom () + (int) (6.0f * sc), rowH = (int) (16.0f * sc);
    const auto font = appFont (9.0f);
    g.setFont (font);
    s.pickerReset = {x + inset, rowY, textWidth (font, "Reset") + (int) (12.0f * sc), rowH};
    g.setColour (juce::Colour (0x22FFFFFFu));
    g.fillRoundedRectangle (s.pickerReset.toFloat (), 3.0f * sc);
    g.setColour (juce::Colour (0x88FFFFFFu));
    g.drawText ("Reset", s.pickerReset, juce::Justification::centred);
    const int box = (int) (9.0f * sc);
    s.pickerByVolume = {s.pickerReset.getRight () + (int) (10.0f * sc), rowY,
                        box + (int) (4.0f * sc) + textWidth (font, "By volume") + 2, rowH};
    const juce::Rectangle<float> square ((float) s.pickerByVolume.getX (),
                                         (float) (s.pickerByVolume.getCentreY () - box / 2), (float) box, (float) box);
    // Dimmed while a custom colour is set; whether the box is ticked still shows.
    const juce::Colour text (s.hasCustomColour ? 0x55FFFFFFu : 0xAAFFFFFFu);
    g.setColour (text);
    g.drawRoundedRectangle (square, 2.0f * sc, 1.0f);
    if (s.colourByVolume)
        g.fillRoundedRectangle (square.reduced (2.0f * sc), 1.0f * sc);
    g.drawText ("By volume", s.pickerByVolume.withTrimmedLeft (box + (int) (4.0f * sc)),
                juce::Justification::centredLeft);
}

// Three parallel diagonals across the lower right corner, each reaching 4 less far than the one
// before: 14, 10 and 6 for a grip of 14. The width serves for both directions, so the grip has to
// be square.
void drawGrip (juce::Graphics& g, juce::Rectangle<int> grip, float s)
{
    g.setColour (juce::Colour (0x44FFFFFFu));
    const auto r = grip.toFloat ();
    for (float d : {0.0f, 4.0f * s, 8.0f * s})
        g.drawLine (r.getRight () - (r.getWidth () - d), r.getBottom (), r.getRight (),
                    r.getBottom () - (r.getWidth () - d), 1.0f);
}

// Has to run before the painters, which set the rectangles of the controls they draw. What they
// leave out stays empty and contains no point, so a control of another mode cannot be hit.
void clearControlRects (State& s)
{
    s.fadeSlider = s.sustainBox = s.spinSlider = s.syncToggle = s.learnButton = {};
    for (auto& r : s.timebaseButtons)
        r = {};
    for (auto& r : s.divisionButtons)
        r = {};
    for (auto& r : s.followButtons)
        r = {};
    for (auto& r : s.xyPillRects)
        r = {};
    for (auto& r : s.cymaticsPillRects)
        r = {};
}

} // namespace

// Sets the common rectangles, then takes one of two paths: with the background hidden the mode
// gets the full window and few controls, otherwise header, display, bottom bar and picker are
// drawn, later ones over earlier ones.
void Oscilloscope::paint (juce::Graphics& g)
{
    auto& s = *st;
    const float sc = s.scale;
    const auto bounds = getLocalBounds ();
    const auto accent = s.accent ();
    // Children count as part of the window, and a drag that leaves it keeps the controls up.
    const bool hover = isMouseOverOrDragging (true);
    const int grip = (int) (14.0f * sc), inset3 = (int) (3.0f * sc);
    // Set before the two paths part, so the grip also has its place with the background hidden,
    // where it is not drawn.
    s.resizeGrip = {bounds.getRight () - inset3 - grip, bounds.getBottom () - inset3 - grip, grip, grip};
    // feed.noteName may be empty; then the plain MIDI name is used, with sharps and 60 as C4. A
    // negative pitch means no locked note and is raised to 0 here just to have a valid number.
    s.lockedNoteName = (s.lockedNotePitch >= 0 && feed.noteName)
                           ? feed.noteName (s.lockedNotePitch)
                           : juce::MidiMessage::getMidiNoteName (std::max (0, s.lockedNotePitch), true, true, 4);
    clearControlRects (s);

    // The colour decides how the wave and XY images are kept: over an opaque one they are composed
    // on it, over a transparent one they carry alpha.
    const auto drawMode = [&] (juce::Rectangle<int> area, juce::Colour background)
    {
        s.display = area;
        switch (s.mode)
        {
            case Mode::Wave:
                drawWave (s, g, area, background);
                break;
            case Mode::XY:
                drawXY (s, g, area, background);
                break;
            case Mode::Groove:
                drawGroove (s, g, area);
                break;
            case Mode::Chord:
                drawChord (s, g, area);
                break;
            case Mode::Cymatics:
                drawCymatics (s, g, area);
                break;
        }
    };

    if (s.backgroundHidden)
    {
        // These parts are not drawn on this path; their places are emptied so that none left from
        // a normal paint remains.
        s.modeButton = s.closeButton = s.swatch = s.picker = s.pickerSquare = s.pickerHueBar = s.pickerReset =
            s.pickerByVolume = {};
        drawMode (bounds, juce::Colours::transparentBlack);
        s.moveHandle = s.backgroundToggle = {};
        // Handle and toggle exist only while the mouse is over the window and it is unlocked.
        if (hover && ! s.locked)
        {
            const int handle = (int) (18.0f * sc), in4 = (int) (4.0f * sc);
            s.moveHandle = {in4, in4, handle, handle};
            const bool onHandle = s.moveHandle.contains (getMouseXYRelative ());
            const auto c = s.moveHandle.toFloat ().getCentre ();
            const float arm = 6.0f * sc;
            juce::Path arrows;
            arrows.startNewSubPath (c.x - arm, c.y);
            arrows.lineTo (c.x + arm, c.y);
            arrows.startNewSubPath (c.x, c.y - arm);
            arrows.lineTo (c.x, c.y + arm);
            const float head = 2.5f * sc;
            static constexpr float directions[4][2] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}};
            // One formula turns the arrowhead: for the direction (1, 0) its ends lie 2.5 back from
            // the tip and 2.5 above and below it, before scaling.
            for (const auto& direction : directions)
            {
                const float dx = direction[0], dy = direction[1];
                const juce::Point<float> tip (c.x + dx * arm, c.y + dy * arm);
                arrows.startNewSubPath (tip.x - dx * head - dy * head, tip.y - dy * head - dx * head);
                arrows.lineTo (tip);
                arrows.lineTo (tip.x - dx * head + dy * head, tip.y - dy * head + dx * head);
            }
            g.setColour (juce::Colour (onHandle ? 0x88FFFFFFu : 0x33FFFFFFu));
            g.strokePath (arrows, juce::PathStrokeType (1.2f * sc));
            s.backgroundToggle = {bounds.getRight () - (int) (28.0f * sc), bounds.getBottom () - (int) (24.0f * sc),
                                  (int) (20.0f * sc), (int) (18.0f * sc)};
            const bool onToggle = s.backgroundToggle.contains (getMouseXYRelative ());
            drawBackgroundToggle (g, s.backgroundToggle, false, juce::Colour (onToggle ? 0xAAFFFFFFu : 0x44FFFFFFu),
                                  sc);
        }
        if (s.locked)
        {
            g.setFont (appBoldFont (9.0f));
            g.setColour (juce::Colour (0xAAF59E0Bu));
            g.drawText ("LOCKED",
                        bounds.withTrimmedRight ((int) (4.0f * sc))
                            .withTrimmedTop ((int) (4.0f * sc))
                            .withHeight ((int) (14.0f * sc)),
                        juce::Justification::centredRight);
        }
        return;
    }

    s.moveHandle = {};
    const int header = (int) (32.0f * sc), in8 = (int) (8.0f * sc);
    // 32 of header and 8 below make the 40 taken off the height. The limits at 0 keep a very small
    // window from giving a negative size.
    const juce::Rectangle<int> display (in8, header, std::max (0, bounds.getWidth () - 2 * in8),
                                        std::max (0, bounds.getHeight () - (int) (40.0f * sc)));
    {
        // The display is filled by itself: the window's fill goes round it.
        const juce::Graphics::ScopedSaveState keep (g);
        g.excludeClipRegion (display);
        g.fillAll (juce::Colour (0xFF0A1520u));
    }
    g.setColour (juce::Colour (0x30FFFFFFu));
    g.drawRect (bounds, 1);
    const auto mouse = getMouseXYRelative ();

    // Header.
    const auto modeFont = appBoldFont (10.0f);
    // The small down triangle after the name is drawn: the app's font has no such glyph.
    const auto modeText = modeName (s.mode);
    const int triangle = (int) (8.0f * sc);
    s.modeButton = {(int) (8.0f * sc), header / 2 - (int) (10.0f * sc),
                    textWidth (modeFont, modeText + "  ") + triangle + (int) (18.0f * sc), (int) (20.0f * sc)};
    // The mouse position is reported even when the mouse is outside or over another component,
    // hence the hover test beside it.
    const bool onMode = s.modeButton.contains (mouse) && hover;
    g.setColour (juce::Colour (onMode ? 0x26FFFFFFu : 0x14FFFFFFu));
    g.fillRoundedRectangle (s.modeButton.toFloat (), 3.0f * sc);
    g.setColour (accent.withAlpha (onMode ? 0.8f : 0.5f));
    g.drawRoundedRectangle (s.modeButton.toFloat ().reduced (0.5f), 3.0f * sc, 1.0f);
    g.setFont (modeFont);
    g.setColour (juce::Colours::white.withAlpha (0.92f));
    const auto label = s.modeButton.withTrimmedRight (triangle);
    g.drawText (modeText, label, juce::Justification::centred);
    const float tx = (float) label.getRight () - 4.0f * sc, ty = (float) s.modeButton.getCentreY ();
    juce::Path down;
    down.addTriangle (tx, ty - 2.0f * sc, tx + 6.0f * sc, ty - 2.0f * sc, tx + 3.0f * sc, ty + 2.0f * sc);
    g.fillPath (down);

    const int close = (int) (20.0f * sc);
    // The header's right side is placed from the edge inwards; the toggle and the swatch each
    // measure from their neighbour, so this order matters.
    s.closeButton = {bounds.getRight () - (int) (28.0f * sc), header / 2 - close / 2, close, close};
    // The app's font has no multiplication sign: the cross is drawn at the glyph's size.
    g.setColour (juce::Colour (0x66FFFFFFu));
    const auto cross = s.closeButton.toFloat ().withSizeKeepingCentre (7.0f * sc, 7.0f * sc);
    g.drawLine ({cross.getTopLeft (), cross.getBottomRight ()}, 1.4f * sc);
    g.drawLine ({cross.getBottomLeft (), cross.getTopRight ()}, 1.4f * sc);
    s.backgroundToggle = {s.closeButton.getX () - (int) (24.0f * sc), header / 2 - (int) (8.0f * sc),
                          (int) (18.0f * sc), (int) (16.0f * sc)};
    drawBackgroundToggle (g, s.backgroundToggle, true,
                          juce::Colour (s.backgroundToggle.contains (mouse) && hover ? 0xDDFFFFFFu : 0x88FFFFFFu), sc);
    const int sw = (int) (16.0f * sc);
    s.swatch = {s.backgroundToggle.getX () - (int) (22.0f * sc), header / 2 - sw / 2, sw, sw};
    g.setColour (s.baseColour ());
    g.fillRect (s.swatch);
    g.setColour (s.pickerOpen ? juce::Colours::white : juce::Colour (0x66FFFFFFu));
    g.drawRect (s.swatch, 1);

    // Display.
    g.setColour (juce::Colour (0xFF060E18u));
    g.fillRect (display);
    // The same colour as the fill above. The kept images are composed on it, and if the two
    // differed they would show as a block of another shade.
    drawMode (display, juce::Colour (0xFF060E18u));

    // Bottom bar.
    if (hover || s.pickerOpen)
    {
        const bool controlRow = s.mode == Mode::Wave || s.mode == Mode::XY || s.mode == Mode::Cymatics;
        const int barHeight = (int) ((24.0f + (controlRow ? 22.0f : 0.0f)) * sc);
        // The bar lies over the display rather than taking room from it, so hovering does not
        // resize the kept images and break their trails. At scale 1 it is 24 high, or 46 with a
        // control row.
        const juce::Rectangle<int> bar (0, bounds.getBottom () - barHeight, bounds.getWidth (), barHeight);
        g.setColour (juce::Colour (0xE0060A12u));
        g.fillRect (bar);
        g.setColour (juce::Colour (0x18FFFFFFu));
        g.fillRect (bar.withHeight (1));
        const int left = (int) (12.0f * sc);
        const juce::Rectangle<int> line (left, bounds.getBottom () - (int) (4.0f * sc) - (int) (16.0f * sc),
                                         display.getWidth () - in8, (int) (16.0f * sc));
        if (controlRow)
        {
            const juce::Rectangle<int> row (left, bar.getY () + inset3, line.getWidth (), (int) (20.0f * sc));
            // Centres the 14 high pills in the 20 high row, 3 from its top at scale 1.
            const int pillTop = row.getY () + (row.getHeight () - (int) (14.0f * sc)) / 2;
            if (s.mode == Mode::Wave)
                drawWaveControls (s, g, row);
            else if (s.mode == Mode::XY)
                drawXYParams (s, g, row.getX (), pillTop, row.getWidth ());
            else
                drawCymaticsParams (s, g, row.getX (), pillTop, row.getWidth ());
        }
        juce::String leftText, rightText;
        switch (s.mode)
        {
            case Mode::Wave:
                leftText = s.waveLeftText ();
                rightText = s.waveRightText ();
                break;
            case Mode::XY:
                leftText = "XY Lissajous";
                // The level shown is the inverse of the gain: a gain of 10 reads -20.0 dB. A gain
                // of 0 has no finite logarithm and reads -80.0.
                rightText = juce::String (s.xyGain > 0.0f ? -20.0 * std::log10 ((double) s.xyGain) : -80.0, 1) + " dB";
                break;
            case Mode::Groove:
                // Groove and Chord draw their own controls at the left and leave leftText empty.
                drawGrooveInfo (s, g, line);
                rightText = "down / up / sync";
                break;
            case Mode::Chord:
                drawChordInfo (s, g, line);
                rightText = chordIntervalText (s.chordPitches);
                break;
            case Mode::Cymatics:
                leftText = "Cymatics";
                rightText = s.cymatics.dissonance > 0 ? juce::String (s.cymatics.dissonance) + " out of tune" : "";
                break;
        }
        g.setFont (appFont (9.0f));
        g.setColour (juce::Colour (0xFF94A3B8u));
        if (leftText.isNotEmpty ())
            g.drawText (leftText, line, juce::Justification::centredLeft);
        g.drawText (rightText, line, juce::Justification::centredRight);
    }

    drawGrip (g, s.resizeGrip, sc);
    // Last, so that the open picker lies over everything else; when closed, its places are
    // emptied.
    if (s.pickerOpen)
        drawPicker (s, g, bounds);
    else
        s.picker = s.pickerSquare = s.pickerHueBar = s.pickerReset = s.pickerByVolume = {};
}

} // namespace quirkstave
