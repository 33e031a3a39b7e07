/*
 * Draws the synth panel's oscillator, unison, envelope and filter sections, along with the knobs
 * they share with the rest of the panel. Each section paints a display box, then a graph read from
 * the engine's settings, then a row of knobs, and returns the height it takes up. Painting is
 * split in two: drawsStill gates the parts that change with settings, drawsMoving the parts that
 * follow sounding voices, and one call may serve either. Places the mouse code needs, such as knob
 * centres, route handles and the release handle, are stored whichever part is drawn. A knob's id
 * is its place in the drawing order, so sections must be painted in the order of their ids.
 */
#include "gui/instruments/BuiltInSynthPanel.h"
#include "gui/instruments/InstrumentPanelHelpers.h"
#include "gui/kit/UiFonts.h"
#include "instruments/BuiltInSynth.h"
#include "instruments/Wavetable.h"

#include <cmath>

namespace quirkstave
{
namespace
{
// Settings and voice displays are read one value at a time with no ordering between them, so a
// frame may mix values from just before and just after a change. Nothing here may rely on two
// loads belonging together.
constexpr auto relaxed = std::memory_order_relaxed;
// Angles in radians, clockwise from twelve o'clock: 225 degrees, 495 degrees and the 270 between
// them. The end runs past a full turn so that it stays greater than the start, and half travel
// gives 3.927 + 2.356 = 6.283, straight up.
constexpr float arcStart = 3.926991f, arcEnd = 8.63938f, arcSpan = 4.7123895f;

// Butt caps end the stroke exactly at the given angles, so an arc does not reach past the value it
// shows. The arc starts its own sub-path, with no line leading in from the origin.
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float thickness)
{
    juce::Path p;
    p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Sine for x and negated cosine for y match the angles of addCentredArc, so points found here lie
// on the arcs of strokeArc. An angle of 0 or a full turn gives the top of the circle.
juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    return {cx + radius * std::sin (angle), cy - radius * std::cos (angle)};
}
} // namespace

void BuiltInSynthPanel::drawDisplayBox (juce::Graphics& g, juce::Rectangle<float> box) const
{
    // The box is opaque, so painting it in a pass for moving parts alone would cover the graph
    // already there.
    if (! drawsStill ())
        return;
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (juce::Colour (0xff27324a));
    // Pulling the outline in by half its thickness keeps the whole stroke inside the box.
    g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);
}

// Looks up the value text and position by id, while drawKnob takes the id for its highlight and
// rings from the length of knobCentres. The two must agree, and the assertion checks this in debug
// builds only; in a release build a wrong order would mix two knobs' data.
void BuiltInSynthPanel::drawKnobById (juce::Graphics& g, float centreX, float rowY, int id, const juce::String& caption)
{
    // Knob ids are the order of drawing: this keeps the list in step with the table.
    jassert ((int) knobCentres.size () == id);
    drawKnob (g, centreX, rowY, caption, knobValueText (id), knobPosition (id));
}

// Draws one knob and registers its centre as a side effect, so it has to be called for every knob
// in both passes, even when little of it is painted. The modulation rings around the dial are
// worked out here too, from the engine's route list.
void BuiltInSynthPanel::drawKnob (juce::Graphics& g, float cx, float rowY, const juce::String& caption,
                                  const juce::String& valueText, float position)
{
    // The dial's centre lies 26 below the row's top. A caller that knows the centre it wants
    // passes that value less 26.
    const float cy = rowY + 26.0f;
    // Must be read before the centre is appended, or the id would be one too high.
    const int id = (int) knobCentres.size ();
    // The list never grows past knobCount, even if more knobs are drawn before it is emptied.
    if (knobCentres.size () < (size_t) knobCount)
        knobCentres.emplace_back (cx, cy);
    const juce::Point<float> centre (cx, cy);
    // While a knob is being dragged it alone is lit, wherever the pointer goes. Without a drag,
    // the knob within 26 units of the mouse is lit.
    const bool active = draggedKnob == id || (draggedKnob < 0 && mouse.getDistanceFrom (centre) < 26.0f);

    // A negative position leaves the pointer at the start with no value arc, and one above 1 stops
    // at the end. A position of 0.25 gives 3.927 + 1.178 = 5.105.
    const float a = position >= 0.0f ? arcStart + arcSpan * std::min (position, 1.0f) : arcStart;
    if (drawsStill ())
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (active ? 0xff232c3eu : 0xff1b2232u), cx, cy - 24.0f,
                                                 juce::Colour (active ? 0xff141b2au : 0xff111726u), cx, cy + 24.0f,
                                                 false));
        g.fillEllipse (cx - 19.5f, cy - 19.5f, 39.0f, 39.0f);
        g.setColour (juce::Colour (active ? 0xff46546eu : 0xff2c3750u));
        g.drawEllipse (cx - 19.5f, cy - 19.5f, 39.0f, 39.0f, 1.0f);

        g.setColour (juce::Colour (0xff10151f));
        strokeArc (g, cx, cy, 22.5f, arcStart, arcEnd, 2.6f);
    }
    // An arc of almost no length is left out, so a knob at its minimum shows just the dark track.
    if (drawsStill () && a - arcStart > 0.001f)
    {
        g.setColour (juce::Colour (accent).withAlpha (active ? 1.0f : 0.85f));
        strokeArc (g, cx, cy, 22.5f, arcStart, a, 2.6f);
    }

    // Knobs that cannot be modulated give -1 and get no rings.
    const int target = knobModTarget (id);
    if (engine != nullptr && target >= 0)
    {
        const auto& routes = engine->modRoutes ();
        // A source being dragged takes precedence over one merely hovered; -1 means that no source
        // is singled out.
        const int focus = draggedSource >= 0 ? draggedSource : hoveredSource;
        int ring = 0;
        std::array<double, 16> values{};
        // Three rings fit around a knob. Further routes to the same target get neither ring nor
        // handle, and the ring hit test in modulationMouseDown is limited to three in the same
        // way.
        for (size_t r = 0; r < routes.size () && ring < 3; ++r)
        {
            const auto& route = routes[r];
            if (route.target != target)
                continue;
            // The ring number advances only for routes that match, giving radii of 28, 31.4 and
            // 34.8. modulationMouseDown turns a distance back into a ring with the same 28 and
            // 3.4, so change them together.
            const float radius = 28.0f + 3.4f * (float) ring++;
            // Depth becomes an angle as a share of the knob's full travel. A depth of 0.5 sweeps
            // 2.356 radians, but on target 6, the level knob, the factor brings it down to about
            // 0.429.
            const float sweep = (float) route.depth * arcSpan * (target == 6 ? 0.182f : 1.0f);
            const auto colour = modSourceColour (route.source);
            float h, from, to;
            if (route.bipolar)
            {
                // A bipolar route reaches equally far to both sides of the knob's value, each side
                // cut off at the end of travel. The handle sits at the upper end even when the
                // depth is negative.
                from = std::max (a - std::abs (sweep), arcStart);
                to = std::min (a + std::abs (sweep), arcEnd);
                h = to;
            }
            else
            {
                // A one-sided route puts its handle where full modulation would take the knob.
                // With a negative depth that is below the knob's value, hence the sorting of the
                // two ends.
                h = juce::jlimit (arcStart, arcEnd, a + sweep);
                from = std::min (a, h);
                to = std::max (a, h);
            }
            float thickness, alpha;
            // With no source singled out, a route's weight shows whether it is enabled. Once one
            // is, its own routes stand out and the others fade, enabled or not.
            if (focus < 0)
            {
                thickness = route.enabled ? 2.2f : 1.2f;
                alpha = route.enabled ? 0.85f : 0.18f;
            }
            else if (focus == route.source)
            {
                thickness = 3.0f;
                alpha = 1.0f;
            }
            else
            {
                thickness = 1.6f;
                alpha = 0.22f;
            }
            const auto hp = onCircle (cx, cy, radius, h);
            // Stored before the pass check below, so a handle can be grabbed whichever pass ran
            // last. The index refers to the route list as it is now, which is why
            // modulationMouseDown checks it again.
            routeHandles.push_back ({hp.x, hp.y, (int) r, route.source});
            // Rings carry the voices' live values on top, so they are drawn with them every frame.
            if (! drawsMoving ())
                continue;
            g.setColour (colour.withAlpha (alpha));
            // Zero depth, or a sweep cut off entirely at the end of travel, leaves no arc to
            // stroke; the handle is still drawn.
            if (to > from)
                strokeArc (g, cx, cy, radius, from, to, thickness);
            // The ends of a two-sided arc do not show where the knob itself stands, so its value
            // gets a small mark of its own.
            if (route.bipolar)
            {
                const auto dot = onCircle (cx, cy, radius, a);
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
                g.fillRect (dot.x - 1.5f, dot.y - 1.5f, 3.0f, 3.0f);
            }
            // The radius of 8 is also the one modulationMouseDown accepts, so a handle lights up
            // where a press would take it. During a depth drag it stays lit even if the pointer
            // leaves it.
            const bool hovered = mouse.getDistanceFrom (hp) < 8.0f || depthDragRoute == (int) r;
            const float hr = hovered ? 5.5f : 4.5f;
            g.setColour (juce::Colour (0xff0d1322));
            g.fillEllipse (hp.x - hr, hp.y - hr, 2.0f * hr, 2.0f * hr);
            g.setColour (colour.withAlpha (hovered ? 1.0f : alpha));
            g.drawEllipse (hp.x - hr, hp.y - hr, 2.0f * hr, 2.0f * hr, 1.6f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (hovered ? 0xff : 0xcc)));
            g.fillRect (hp.x - 1.5f, hp.y - 1.5f, 3.0f, 3.0f);

            const int count = engine->collectModSourceValues (route.source, values);
            for (int i = 0; i < count; ++i)
            {
                const double y = values[(size_t) i];
                // For a bipolar route a source value of 0.5 means no shift: 0.75 becomes +0.5 and
                // moves the dot by half the sweep. A one-sided route uses the value directly.
                const float angle =
                    juce::jlimit (arcStart, arcEnd, a + sweep * (float) (route.bipolar ? 2.0 * y - 1.0 : y));
                const auto dp = onCircle (cx, cy, radius, angle);
                g.setColour (juce::Colours::white);
                g.fillRect (dp.x - 2.0f, dp.y - 2.0f, 4.0f, 4.0f);
                g.setColour (colour);
                g.drawEllipse (dp.x - 2.6f, dp.y - 2.6f, 5.2f, 5.2f, 1.0f);
            }
        }
    }

    // The pointer and label depend on settings and mouse alone, so a pass for moving parts ends
    // here.
    if (! drawsStill ())
        return;
    g.setColour (active ? juce::Colours::white : juce::Colour (0xffdfe7f2));
    g.drawLine (juce::Line<float> (onCircle (cx, cy, 14.5f, a), onCircle (cx, cy, 20.5f, a)), 1.7f);

    const juce::Rectangle<int> label ((int) (cx - 36.0f), (int) (cy + 27.0f), 72, 14);
    // While the knob is lit its value takes the caption's place in the same rectangle.
    if (active)
    {
        g.setColour (juce::Colour (accent));
        g.setFont (scaledUiFont (appBoldFont (10.0f)));
        g.drawFittedText (valueText, label, juce::Justification::centred, 1, 0.7f);
    }
    else
    {
        g.setColour (juce::Colour (0xff8496ad));
        g.setFont (scaledUiFont (makeUiFont (9.0f)));
        g.drawFittedText (caption, label, juce::Justification::centred, 1, 0.7f);
    }
}

//==============================================================================
float BuiltInSynthPanel::paintOscillatorSection (juce::Graphics& g, float cardX, float top, float width)
{
    // The unison and envelope sections use this same layout: a box 146 high, knobs starting 158
    // below the top and a total height of 230, so their rows line up side by side.
    const juce::Rectangle<float> box (cardX + 14.0f, top, width - 28.0f, 146.0f);
    drawDisplayBox (g, box);
    const float bx = box.getX (), by = box.getY (), bw = box.getWidth (), bh = box.getHeight ();
    // Without an installed table the box stays empty apart from the phase marker.
    const auto* table = drawsStill () ? engine->installedWavetable (0) : nullptr;
    if (table != nullptr)
    {
        // One point for each unit of width, less a margin of 3 on both sides.
        const int n = (int) (bw - 6.0f);
        juce::Path wave;
        for (int i = 0; i < n; ++i)
        {
            // One cycle is spread over the width. The sample is subtracted because y grows
            // downwards; in a box 146 high a sample of 1 rises about 52.6 above the middle.
            const float y = by + bh / 2.0f - 0.36f * bh * table->readCubic ((double) i / n, 3);
            if (i == 0)
                wave.startNewSubPath (bx + 3.0f, y);
            else
                wave.lineTo (bx + 3.0f + (float) i, y);
        }
        g.setColour (juce::Colour (0xff44dd66));
        g.strokePath (wave, juce::PathStrokeType (2.0f));
        g.setColour (juce::Colour (0xff22c55e).withAlpha (0.12f));
        // The wide, faint second stroke gives the line a glow.
        g.strokePath (wave, juce::PathStrokeType (5.0f));
    }
    if (drawsStill ())
        paintPhaseMarker (g, box);

    // Spacing shrinks with the card but stops growing at 66, and the row is centred. A width of
    // 300 gives a spacing of 46.7 and puts the first knob 33.3 from the card's edge.
    const float s = std::min ((width - 20.0f) / 6.0f, 66.0f), first = cardX + (width - 5.0f * s) / 2.0f;
    const char* const captions[] = {"WAVE", "OCT", "SEMI", "LEVEL", "PHASE", "RAND"};
    // These knobs take ids 0 to 5, so this section has to be painted first, and in the moving pass
    // as well, or later ids would shift.
    for (int i = 0; i < 6; ++i)
        drawKnobById (g, first + s * (float) i, top + 158.0f, i, captions[i]);
    return 230.0f;
}

// Shows the start phase as a fraction of the drawn cycle: 0.25 lands a quarter of the way across
// and reads 90 degrees. It is painted after the wave so that the line stays visible on top of it.
void BuiltInSynthPanel::paintPhaseMarker (juce::Graphics& g, juce::Rectangle<float> box)
{
    const float bx = box.getX (), by = box.getY (), bw = box.getWidth (), bh = box.getHeight ();
    g.setColour (juce::Colour (0x20ffffffu));
    // Truncating the coordinate puts the one-unit line on a whole position instead of smearing it
    // across two.
    g.fillRect (bx + 3.0f, std::trunc (by + bh / 2.0f), bw - 6.0f, 1.0f);

    const double phase = engine->getSettings ().phase.load (relaxed);
    const float px = bx + 3.0f + (bw - 6.0f) * (float) phase;
    g.setColour (juce::Colour (0xb2fbbf24));
    g.fillRect (std::trunc (px), by + 3.0f, 1.0f, bh - 6.0f);
    juce::Path marker;
    marker.addTriangle (px - 3.0f, by + 2.0f, px + 3.0f, by + 2.0f, px, by + 7.0f);
    g.setColour (juce::Colour (0xfffbbf24));
    g.fillPath (marker);
    // The cast drops the fraction, so a phase of 0.999 reads 359 and not 360. The two bytes are
    // the degree sign in UTF-8.
    const auto degrees = juce::String ((int) (360.0 * phase)) + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0"));
    const auto font = scaledUiFont (appFont (7.0f));
    const float w = std::max (font.getStringWidthFloat (degrees) + 4.0f, 28.0f);
    g.setColour (juce::Colour (0x99fbbf24));
    g.setFont (font);
    g.drawText (
        degrees,
        juce::Rectangle<float> (std::trunc (px - w / 2.0f), std::trunc (by + bh - 12.0f), std::trunc (w), 10.0f),
        juce::Justification::centred, false);
}

// Takes knob ids 6 to 9, so it follows the oscillator section.
float BuiltInSynthPanel::paintUnisonSection (juce::Graphics& g, float cardX, float top, float width)
{
    const juce::Rectangle<float> box (cardX + 14.0f, top, width - 28.0f, 146.0f);
    drawDisplayBox (g, box);
    if (drawsStill ())
        paintUnisonSpread (g, box);

    const float s = std::min ((width - 20.0f) / 4.0f, 70.0f), first = cardX + (width - 3.0f * s) / 2.0f;
    const char* const captions[] = {"VOICES", "DETUNE", "BLEND", "WIDTH"};
    for (int i = 0; i < 4; ++i)
        drawKnobById (g, first + s * (float) i, top + 158.0f, 6 + i, captions[i]);
    return 230.0f;
}

// Draws one bar for each unison voice, with its detuning across, its gain as height and its stereo
// place as a small dot near the top edge. The formulas work from the settings, so the picture
// needs no sounding note.
void BuiltInSynthPanel::paintUnisonSpread (juce::Graphics& g, juce::Rectangle<float> box)
{
    const float bx = box.getX (), by = box.getY (), bw = box.getWidth (), bh = box.getHeight ();
    const auto& a = engine->getSettings ().osc[0];
    // At least one voice is needed for the spread below, and the upper limit bounds the number of
    // bars.
    const int n = juce::jlimit (1, 16, a.unisonCount.load (relaxed));
    const double detune = a.detuneCents.load (relaxed), b = a.blend.load (relaxed), width2 = a.width.load (relaxed);

    g.setColour (juce::Colour (0x18ffffffu));
    g.fillRect (std::trunc (bx + bw / 2.0f), by + 2.0f, 1.0f, bh - 4.0f);
    // Gain of the centre and the side voices against blend. At 0 they are about 0.998 and 0.044,
    // at 1 about 0.444 and 0.591, so the sides overtake the centre on the way.
    const double gc = 0.99785 - 0.55366 * b, gs = 1.2841 * b - 0.73764 * b * b + 0.044372;
    // Dividing by the larger gain makes the strongest bars full height, so heights compare the
    // voices with each other and not with other blend settings. The 0.05 keeps the divisor above
    // zero.
    const double gmax = std::max ({gc, gs, 0.05});
    for (int i = 0; i < n; ++i)
    {
        double o = 0.0;
        // Spreads the voices evenly from -1 to 1. Five voices give -1, -0.5, 0, 0.5, 1 and four
        // give -1, -1/3, 1/3, 1. A single voice stays at 0, where the odd formula would divide by
        // zero.
        if (n > 1)
            o = n % 2 == 1 ? (i - (n - 1) / 2.0) / ((n - 1) / 2.0) : (2.0 * (i - n / 2) + 1.0) / (n - 1);
        // Offsets above the centre are drawn at 97 percent, so the right side is slightly narrower
        // than the left, for the bars and the stereo dots alike.
        const double shown = o > 0.0 ? 0.97 * o : o;
        // An odd count has one centre voice and an even count has two: with four voices, indices 1
        // and 2.
        const bool centreVoice = n == 1 || (n % 2 == 1 ? i == (n - 1) / 2 : (i == n / 2 - 1 || i == n / 2));
        const auto colour = juce::Colour (0xff22d3ee).withAlpha ((juce::uint8) (centreVoice ? 0xff : 0xb2));
        const double weight = (centreVoice ? gc : gs) / gmax;
        // A detune of 100 cents puts the outermost left voice 0.45 of the box width from the
        // middle, and 50 cents half as far.
        const float x = bx + bw / 2.0f + 0.45f * bw * (float) (detune / 100.0 * shown);
        // Even a nearly silent voice keeps a bar 4 high. The 18 taken off the height leaves room
        // for the bar's head and the stereo dots above it.
        const float hb = std::max ((bh - 18.0f) * (float) weight, 4.0f), barTop = by + bh - 7.0f - hb;
        g.setColour (colour);
        g.fillRoundedRectangle (x - 1.5f, barTop, 3.0f, hb, 1.5f);
        g.fillEllipse (x - 3.0f, barTop - 0.5f - 3.0f, 6.0f, 6.0f);
        // Zero width stacks the dots in the middle. Full width runs from 0 on the left to 0.985 on
        // the right, because of the reduced offset.
        const double p = n == 1 ? 0.5 : 0.5 + 0.5 * width2 * shown;
        g.setColour (juce::Colour (0x5922d3ee));
        g.fillEllipse (bx + 10.0f + (bw - 20.0f) * (float) p - 1.5f, by + 5.5f, 3.0f, 3.0f);
    }
    g.setColour (juce::Colour (0xff5b6c84));
    g.setFont (scaledUiFont (makeUiFont (8.0f)));
    const auto cents = juce::String ((int) detune) + "ct";
    g.drawText ("-" + cents,
                juce::Rectangle<float> (std::trunc (bx) + 2.0f, std::trunc (by + bh - 12.0f), 40.0f, 10.0f),
                juce::Justification::centredLeft, false);
    g.drawText ("+" + cents,
                juce::Rectangle<float> (std::trunc (bx + bw - 42.0f), std::trunc (by + bh - 12.0f), 40.0f, 10.0f),
                juce::Justification::centredRight, false);
}

// Takes knob ids 10 to 14. The graph is called in both passes, since it sorts out for itself what
// to draw and also stores where the release can be grabbed.
float BuiltInSynthPanel::paintEnvelopeSection (juce::Graphics& g, float cardX, float top, float width)
{
    const juce::Rectangle<float> box (cardX + 14.0f, top, width - 28.0f, 146.0f);
    drawDisplayBox (g, box);
    paintEnvelopeGraph (g, box.reduced (3.0f));
    const float s = std::min ((width - 20.0f) / 5.0f, 62.0f), first = cardX + (width - 4.0f * s) / 2.0f;
    const char* const captions[] = {"ATK", "HOLD", "DEC", "SUS", "REL"};
    for (int i = 0; i < 5; ++i)
        drawKnobById (g, first + s * (float) i, top + 158.0f, 10 + i, captions[i]);
    return 230.0f;
}

// Turns the stage times into widths, builds the outline, stores the release areas, then places the
// dot of the newest voice by working the same curves backwards. The outline and the dot must keep
// using the same formulas, or the dot would leave the line.
void BuiltInSynthPanel::paintEnvelopeGraph (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto& st = engine->getSettings ();
    const double A = st.attack.load (relaxed), Hd = st.hold.load (relaxed), D = st.decay.load (relaxed),
                 S = juce::jlimit (0.0, 1.0, st.sustain.load (relaxed)), R = st.release.load (relaxed),
                 c = st.releaseCurve.load (relaxed);
    const float x = area.getX (), y = area.getY (), W = area.getWidth (), H = area.getHeight ();
    // Sustain has no duration of its own, so it is given 0.2 as its share. With times of zero or
    // more this also keeps the total well above zero.
    double T = A + Hd + D + R + 0.2;
    if (T < 0.001)
        T = 1.0;
    // Stages are as wide as their share of the time, but short ones stay visible at 4 units;
    // attack and hold may vanish. Times of 0.3, 0, 0.5 and 1 total 2.0, so a width of 200 splits
    // into 30, 0, 50, 20 and 100.
    std::array<float, 5> w{
        A <= 0.0001 ? 0.0f : std::max ((float) (A / T) * W, 4.0f),
        std::max ((float) (Hd / T) * W, Hd > 0.0001 ? 4.0f : 0.0f),
        std::max ((float) (D / T) * W, 4.0f),
        std::max ((float) (0.2 / T) * W, 4.0f),
        std::max ((float) (R / T) * W, 4.0f),
    };
    const float sum = w[0] + w[1] + w[2] + w[3] + w[4];
    // The minimum widths can push the total past the graph, so all are scaled back to fill it
    // exactly. The sum cannot be zero, as three stages have at least 4 each.
    for (auto& v : w)
        v *= W / sum;
    // Entry i is the left edge of stage i, and the sixth entry is the right edge of the release.
    std::array<float, 6> start{};
    start[0] = x;
    for (int i = 0; i < 5; ++i)
        start[(size_t) i + 1] = start[(size_t) i] + w[(size_t) i];
    const float topY = y + 2.0f, bottom = y + H;
    auto level = [&] (double L) { return bottom - (H - 4.0f) * (float) L; };

    // The peak touches the graph's top edge; levels below it keep a margin of two units.
    juce::Path shape;
    shape.startNewSubPath (x, bottom);
    shape.lineTo (start[1], topY);
    shape.lineTo (start[2], topY);
    // Decay falls exponentially towards sustain. The constant is the natural logarithm of 1000, so
    // at the last step a thousandth of the drop remains.
    for (int k = 1; k <= 16; ++k)
        shape.lineTo (start[2] + w[2] * (float) k / 16.0f, level (S + (1.0 - S) * std::exp (-6.907755 * k / 16.0)));
    shape.lineTo (start[4], level (S));
    // Release follows a power of the remaining time: a curve of 1 is a straight line, and with 2
    // the level halfway through is a quarter of sustain.
    for (int j = 1; j <= 16; ++j)
        shape.lineTo (start[4] + w[4] * (float) j / 16.0f, level (S * std::pow (1.0 - j / 16.0, c)));
    // Only the copy is closed along the bottom, so the stroked outline gets no base line.
    juce::Path fill (shape);
    fill.lineTo (start[5], bottom);
    fill.lineTo (x, bottom);
    fill.closeSubPath ();
    if (drawsStill ())
    {
        g.setColour (juce::Colour (0x1af59e0b));
        g.fillPath (fill);
        g.setColour (juce::Colour (0xccfbbf24));
        g.strokePath (shape, juce::PathStrokeType (1.8f));
    }

    releaseArea = {start[4], topY, w[4], bottom - topY};
    // The handle sits on the release curve at half its width. With sustain at 0.02 or less the
    // curve is too flat to shape, so the handle is moved outside the graph.
    if (S > 0.02)
        releaseHandle = {start[4] + w[4] / 2.0f, bottom - (H - 4.0f) * (float) (S * std::pow (0.5, c))};
    else
        releaseHandle = {-100.0f, -100.0f};
    if (drawsStill () && S > 0.02)
    {
        const bool active = releaseDrag || mouse.getDistanceFrom (releaseHandle) < 9.0f;
        const float outer = active ? 6.5f : 5.2f;
        juce::Path star;
        star.addStar (releaseHandle, 4, 0.62f * outer, outer);
        g.setColour (juce::Colour (0xff0d1322));
        g.fillPath (star);
        g.setColour (juce::Colour (0xfffbbf24).withAlpha ((juce::uint8) (active ? 0xff : 0xcc)));
        g.strokePath (star, juce::PathStrokeType (1.5f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (active ? 0xff : 0xbf)));
        g.fillRect (releaseHandle.x - 1.5f, releaseHandle.y - 1.5f, 3.0f, 3.0f);
    }

    // The sounding voice's dot, and the letters it may pass over.
    if (! drawsMoving ())
        return;
    const int voice = engine->newestEnvelopeVoice ();
    // A negative voice means there is none to show, so it must not be used as an index; stage 0
    // then skips the dot.
    const int stage = voice < 0 ? 0 : engine->voiceDisplay (voice).ampStage.load (relaxed);
    if (stage != 0)
    {
        const auto& d = engine->voiceDisplay (voice);
        const double V = d.ampLevel.load (relaxed);
        float px = x;
        switch (stage)
        {
            case 1:
                // The attack is drawn as a straight line, so the level itself tells how far along
                // it is.
                px = start[0] + (float) V * w[0];
                break;
            case 2:
                // The level is constant during hold and gives no progress, so the dot waits in the
                // middle. Sustain does the same.
                px = start[1] + w[1] / 2.0f;
                break;
            case 3:
                // Solves the decay formula for time. With sustain 0.5 and a level of 0.55, ln(0.5
                // / 0.05) / 6.908 is about 0.33, a third of the way. The small floors keep the
                // division and the logarithm defined once the level has reached sustain.
                px = start[2]
                     + w[2]
                           * (float) juce::jlimit (
                               0.0, 1.0, std::log (std::max (1.0 - S, 0.0001) / std::max (V - S, 0.0001)) / 6.907755);
                break;
            case 4:
                px = start[3] + w[3] / 2.0f;
                break;
            case 5:
            {
                // A voice that has been cut off stays at the start of the release, whatever its
                // progress says.
                const double q = d.cutOff.load (relaxed) ? 0.0 : d.releaseProgress.load (relaxed);
                px = start[4] + w[4] * (float) juce::jlimit (0.0, 1.0, q);
                break;
            }
            default:
                break;
        }
        px = juce::jlimit (x, x + W, px);
        const float py = level (V);
        g.setColour (juce::Colour (0xfffbbf24));
        g.fillEllipse (px - 3.0f, py - 3.0f, 6.0f, 6.0f);
        g.setColour (juce::Colour (0x4cf59e0b));
        g.fillEllipse (px - 6.0f, py - 6.0f, 12.0f, 12.0f);
    }

    const auto letters = scaledUiFont (makeUiFont (7.5f));
    g.setColour (juce::Colour (0xff5b6c84));
    g.setFont (letters);
    const char* const names[] = {"A", "H", "D", "S", "R"};
    for (int i = 0; i < 5; ++i)
    {
        // Hold can have no width at all, so its letter is drawn only if it fits with 2 units to
        // spare.
        if (i == 1 && w[1] < letters.getStringWidthFloat ("H") + 2.0f)
            continue;
        g.drawText (names[i],
                    juce::Rectangle<float> (start[(size_t) i], std::trunc (bottom + 1.0f), w[(size_t) i], 10.0f),
                    juce::Justification::centred, false);
    }
}

// Takes knob ids 15 to 18. The box is 30 lower than in the other sections to make room for the
// type selector: that ends at 148 and the knobs still start at 158, level with the neighbouring
// rows.
float BuiltInSynthPanel::paintFilterSection (juce::Graphics& g, float cardX, float top, float width)
{
    const juce::Rectangle<float> box (cardX + 14.0f, top, width - 28.0f, std::max (146.0f - 30.0f, 44.0f));
    drawDisplayBox (g, box);
    paintFilterResponse (g, box.reduced (3.0f));

    const float sw = std::min (width - 20.0f, 124.0f), sx = cardX + (width - sw) / 2.0f, sy = box.getBottom () + 12.0f;
    const juce::Rectangle<float> selector (sx, sy, sw, 20.0f);
    if (drawsStill ())
        paintTypeSelector (g, selector);
    // Kept in both passes, as are the knob centres.
    typeSelector = selector;

    const float centre = cardX + width / 2.0f, row = std::max (selector.getBottom () + 8.0f, top + 158.0f);
    // Calls run in id order, not from left to right. On screen the row reads RES, CUTOFF, DRIVE,
    // MIX; sorting the calls by position would break the ids.
    drawKnobById (g, centre - 31.0f, row, 15, "CUTOFF");
    drawKnobById (g, centre - 93.0f, row, 16, "RES");
    drawKnobById (g, centre + 31.0f, row, 17, "DRIVE");
    drawKnobById (g, centre + 93.0f, row, 18, "MIX");
    return 230.0f;
}

void BuiltInSynthPanel::paintTypeSelector (juce::Graphics& g, juce::Rectangle<float> selector)
{
    const float sx = selector.getX (), sy = selector.getY (), sw = selector.getWidth ();
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRoundedRectangle (selector, 6.0f);
    g.setColour (juce::Colour (0xff2c3750));
    g.drawRoundedRectangle (selector.reduced (0.5f), 6.0f, 1.0f);
    g.setColour (juce::Colour (0xff8fa0b5));
    g.setFont (scaledUiFont (appBoldFont (11.0f)));
    // The bytes are a left-pointing triangle in UTF-8, and those further down a right-pointing
    // one. Each arrow has a square of 20 at its end, and the name gets the width between.
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x80")), juce::Rectangle<float> (sx, sy, 20.0f, 20.0f),
                juce::Justification::centred, false);
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xb6")),
                juce::Rectangle<float> (std::trunc (sx + sw - 20.0f), sy, 20.0f, 20.0f), juce::Justification::centred,
                false);
    // The position in this list is the number stored in filterType, so the order must not change.
    static const char* const types[] = {"LP 12", "LP 24", "HP 12", "BP 12",  "Notch",
                                        "HP 24", "BP 24", "Peak",  "Comb +", "Comb -"};
    const int type = engine->getSettings ().filterType.load (relaxed);
    g.setColour (juce::Colour (0xffe2e8f0));
    g.setFont (scaledUiFont (makeUiFont (11.0f)));
    g.drawText (type >= 0 && type <= 9 ? types[type] : "?",
                juce::Rectangle<float> (std::trunc (sx + 20.0f), sy, std::trunc (sw - 40.0f), 20.0f),
                juce::Justification::centred, false);
}

// Draws the response for the knob's cutoff in the still pass and one curve for each differing
// voice in the moving pass. Both come from the same helper, so they share type, resonance, mix and
// scale.
void BuiltInSynthPanel::paintFilterResponse (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto& st = engine->getSettings ();
    const int type = st.filterType.load (relaxed);
    const double cutoff = st.cutoff.load (relaxed), resonance = st.resonance.load (relaxed),
                 drive = st.drive.load (relaxed), mix = juce::jlimit (0.0, 1.0, st.filterMix.load (relaxed));
    const bool on = st.filterEnabled.load (relaxed);
    const float x = area.getX (), y = area.getY (), W = area.getWidth (), H = area.getHeight (), mid = y + H / 2.0f;
    const int columns = (int) W;
    auto response = [&] (double u)
    {
        juce::Path p;
        for (int i = 0; i < columns; ++i)
        {
            // The horizontal scale is logarithmic, from 20 Hz at the left to 20 kHz at the right;
            // the middle is about 632 Hz.
            const double f = 20.0 * std::pow (1000.0, (double) i / W);
            // Decibels become a plain factor first, because the dry share can be added only on a
            // linear scale. A mix of 0 gives a factor of 1, a flat line at 0 dB.
            const double m = std::pow (10.0, filterResponseDb (type, u, resonance, f, 48000.0) / 20.0);
            const double mixed = mix * m + (1.0 - mix);
            // The floor keeps the logarithm finite at a deep notch, and the limits keep the curve
            // inside the box.
            const double d = juce::jlimit (-24.0, 18.0, 20.0 * std::log10 (std::max (mixed, 0.001)));
            // 24 dB takes up 0.45 of the height, so -24 dB lies near the bottom and the upper
            // limit of 18 dB about a third of the height above the middle.
            const float py = mid - 0.45f * H * (float) (d / 24.0);
            if (i == 0)
                p.startNewSubPath (x, py);
            else
                p.lineTo (x + (float) i, py);
        }
        return p;
    };
    if (drawsStill ())
    {
        const auto curve = response (cutoff);
        juce::Path fill (curve);
        fill.lineTo (x + W, y + H);
        fill.lineTo (x, y + H);
        fill.closeSubPath ();
        g.setColour (juce::Colour (0xff3b82f6).withAlpha (on ? 0.1f : 0.04f));
        g.fillPath (fill);
        // Drive warms the blue line towards amber, by 45 percent at a drive of 1. A disabled
        // filter keeps its curve, but fainter.
        g.setColour (juce::Colour (0xff3b82f6)
                         .interpolatedWith (juce::Colour (0xfff59e0b), (float) (0.45 * drive))
                         .withAlpha (on ? 0.7f : 0.25f));
        g.strokePath (curve, juce::PathStrokeType (1.5f));
    }
    // The voices' curves, and the lines drawn over them.
    if (! drawsMoving ())
        return;
    if (on)
    {
        int shown = 0;
        for (int i = 0; i < BuiltInSynth::numVoices && shown < 16; ++i)
        {
            const auto& d = engine->voiceDisplay (i);
            if (! d.active.load (relaxed))
                continue;
            // Counts sounding voices, including those whose curve is skipped below, so at most
            // sixteen are looked at in a frame.
            ++shown;
            const double u = d.cutoff.load (relaxed);
            // A voice within about 2 percent of the knob's cutoff would only retrace the main
            // curve: against 1000 Hz, 1010 gives 0.00995 and is skipped. The test for a positive
            // cutoff comes first because of the logarithm.
            if (u > 0.0 && std::abs (std::log (u / std::max (cutoff, 1.0))) >= 0.02)
            {
                g.setColour (juce::Colour (0x737dd3fc));
                g.strokePath (response (u), juce::PathStrokeType (1.1f));
            }
        }
    }
    g.setColour (juce::Colour (0x15ffffffu));
    g.fillRect (x, std::trunc (mid), W, 1.0f);
    g.setColour (juce::Colour (0x4c3b82f6));
    // The inverse of the frequency scale in the response helper, so the line meets the curve at
    // its cutoff: 632 Hz gives 0.5. The floor of 1 keeps the logarithm defined.
    g.fillRect (std::trunc (x + W * (float) (std::log (std::max (cutoff, 1.0) / 20.0) / std::log (1000.0))), y, 1.0f,
                H);
}

} // namespace quirkstave
