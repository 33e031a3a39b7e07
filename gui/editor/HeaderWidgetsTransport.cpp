// The transport cluster (Sound, Play, Mic, Record), the Loop button and the metronome button.
#include "appearance/Theme.h"
#include "gui/editor/HeaderWidgets.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/PaintHelpers.h"
#include "processor/Metronome.h"
#include "settings/UiScale.h"

#include <cmath>

namespace quirkstave
{
namespace
{
using Fires = HeaderButtonBase::Fires;
using Rules = HeaderButtonBase::Rules;
// The flags are positional, so their order must match the fields of Rules. Both split variants set
// the fourth value, and quietReleaseSplit also clears the second, which the other three set.
constexpr Rules releaseButton{Fires::onReleaseInside, true, false, false, false};
constexpr Rules releaseSplit{Fires::onReleaseInside, true, false, true, false};
constexpr Rules quietReleaseSplit{Fires::onReleaseInside, false, false, true, false};
constexpr Rules pressOnly{Fires::onPress, true, false, false, false};

// Clamps before the cast, because a bare cast to uint8 would wrap: 256 would turn into 0 and make
// the colour vanish. The cast also selects the byte overload of withAlpha, not the float one that
// expects 0 to 1.
juce::Colour withAlphaByte (juce::Colour c, int alpha) noexcept
{
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha));
}

juce::Colour shadowBlack (int alpha)
{
    return withAlphaByte (juce::Colours::black, alpha);
}

/** W and H of the transport buttons: the size less two, not below 0. */
float inner (int v) noexcept
{
    return juce::jmax ((float) v - 2.0f, 0.0f);
}

// Negative sizes count as 0, so callers may subtract margins from a small button without checking
// the result first.
void fillRounded (juce::Graphics& g, float x, float y, float w, float h, float r)
{
    g.fillRoundedRectangle (x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f), r);
}

/** The plain rounded key behind Record, Mic and Sound when they are not flat. */
void paintKey (juce::Graphics& g, float W, float H, juce::Colour fill, juce::Colour outline, float outlineWidth)
{
    g.setColour (fill);
    // Starting at 1, 1 with the size from inner () leaves one pixel free on each side, which gives
    // the outline room: its stroke is centred on the edge, so a 1.4 wide line reaches 0.7 outside.
    // The corner radius follows the height, so H = 20 gives 8.
    fillRounded (g, 1.0f, 1.0f, W, H, 0.4f * H);
    if (outlineWidth > 0.0f)
    {
        g.setColour (outline);
        g.drawRoundedRectangle (1.0f, 1.0f, W, H, 0.4f * H, outlineWidth);
    }
}

/** A circular arc around a centre, angles clockwise from 12 o'clock, as its own sub-path. */
void addArc (juce::Path& p, float cx, float cy, float r, float from, float to, bool newSubPath)
{
    // With newSubPath false the arc is joined by a line to the path's current point, which lets
    // MicButton draw its cradle as one unbroken stroke.
    p.addCentredArc (cx, cy, r, r, 0.0f, from, to, newSubPath);
}
} // namespace

//==================================================================================================
PlayButton::PlayButton () : HeaderButtonBase (">", "Play / Pause", releaseButton) {}

// Three pictures share this method: pause bars without a key (playing and flat), pause bars on a
// lit key (playing), and the play triangle with or without a key (stopped). The two playing cases
// return early, so everything after them may assume playback is stopped.
void PlayButton::paint (juce::Graphics& g)
{
    const auto p = Theme::get ().playColour ();
    const bool hover = isMouseOver (false);
    const float W = inner (getWidth ()), H = inner (getHeight ());
    if (playing && flat)
    {
        const float Wp = juce::jmax (W - 6.0f, 0.0f), Hp = juce::jmax (H - 6.0f, 0.0f);
        // The 4.0 offset undoes the shrinking by 6 and the one-pixel margin, so cx is the middle
        // of the button: width 34 gives W = 32, Wp = 26 and cx = 17. The bars run from cx - 5.5 to
        // cx - 2.5 and from cx + 2.5 to cx + 5.5, symmetrical about it.
        const float cx = Wp / 2.0f + 4.0f, b = juce::jmin (Wp, Hp) * 0.52f, y0 = Hp / 2.0f + 4.0f - b / 2.0f;
        // The shadow is the same pair of bars moved by 0.6 and 0.8. It has to be painted first, or
        // it would darken the bars themselves.
        g.setColour (shadowBlack (76));
        fillRounded (g, cx - 5.5f + 0.6f, y0 + 0.8f, 3.0f, b, 1.0f);
        fillRounded (g, cx + 2.5f + 0.6f, y0 + 0.8f, 3.0f, b, 1.0f);
        g.setColour (hover ? lightened (p, 0.6666667f) : p);
        fillRounded (g, cx - 5.5f, y0, 3.0f, b, 1.0f);
        fillRounded (g, cx + 2.5f, y0, 3.0f, b, 1.0f);
        return;
    }
    // Size of the key face, which sits at 2.5, 2.5. Its centre Wp / 2 + 2.5 is again the middle of
    // the button: width 34 gives Wp = 29 and 17.
    const float Wp = juce::jmax (W - 3.0f, 0.0f), Hp = juce::jmax (H - 3.0f, 0.0f);
    if (playing)
    {
        g.setColour (shadowBlack (82));
        fillRounded (g, 2.5f, 5.0f, Wp, Hp, 3.0f);
        g.setColour (shadowBlack (38));
        fillRounded (g, 2.5f, 6.5f, Wp, Hp, 3.0f);
        g.setGradientFill (juce::ColourGradient::vertical (lightened (p, 0.6666667f), 2.5f, p, Hp + 2.5f));
        fillRounded (g, 2.5f, 2.5f, Wp, Hp, 3.0f);
        // The edge lines start at 4.5 and are Wp - 4 long, so this test is the same as asking for
        // a positive length.
        if (Wp + 0.5f > 4.5f)
        {
            g.setColour (withAlphaByte (juce::Colours::white, 102));
            g.fillRect (juce::Rectangle<float> (4.5f, 2.0f, Wp - 4.0f, 1.0f));
            g.setColour (shadowBlack (89));
            // Truncating to int puts the one-pixel line on a whole pixel row so that it stays
            // sharp. Height 34 gives Hp = 29 and row 30, just inside the face, which ends at 31.5.
            g.fillRect (juce::Rectangle<float> (4.5f, (float) (int) (Hp + 1.5f), Wp - 4.0f, 1.0f));
        }
        const float cx = Wp / 2.0f + 2.5f, b = Hp * 0.42f, y0 = Hp / 2.0f + 2.5f - b / 2.0f;
        g.setColour (shadowBlack (64));
        fillRounded (g, cx - 5.0f + 0.6f, y0 + 0.8f, 2.5f, b, 1.0f);
        fillRounded (g, cx + 2.5f + 0.6f, y0 + 0.8f, 2.5f, b, 1.0f);
        g.setColour (juce::Colours::white);
        fillRounded (g, cx - 5.0f, y0, 2.5f, b, 1.0f);
        fillRounded (g, cx + 2.5f, y0, 2.5f, b, 1.0f);
        return;
    }
    // Both branches below must set all three: the centre of the triangle and its height t. They
    // have no starting value.
    float cx, cy, t;
    if (! flat)
    {
        g.setColour (juce::Colour (0xff0e1420));
        // A dark base half a pixel larger than the face on every side; what stays visible of it
        // forms a thin rim.
        fillRounded (g, 2.0f, 2.0f, Wp + 1.0f, Hp + 1.0f, 4.0f);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (hover ? 0xff2a3345u : 0xff1e2738u), 2.5f,
                                                           juce::Colour (hover ? 0xff232d3eu : 0xff181f2eu),
                                                           Hp + 2.5f));
        fillRounded (g, 2.5f, 2.5f, Wp, Hp, 3.0f);
        if (Wp + 0.5f > 4.5f)
        {
            // The dark line is on top and the light one at the bottom, the reverse of the playing
            // key, so the stopped key looks sunken and the playing one raised.
            g.setColour (shadowBlack (89));
            g.fillRect (juce::Rectangle<float> (4.5f, 2.0f, Wp - 4.0f, 1.0f));
            g.setColour (withAlphaByte (juce::Colours::white, 15));
            g.fillRect (juce::Rectangle<float> (4.5f, (float) (int) (Hp + 1.5f), Wp - 4.0f, 1.0f));
        }
        g.setColour (juce::Colour (hover ? 0xff3a4558u : 0xff2a3345u));
        g.drawRoundedRectangle (2.5f, 2.5f, Wp, Hp, 3.0f, 0.8f);
        cx = Wp / 2.0f + 2.5f, cy = Hp / 2.0f + 2.5f, t = Hp * 0.48f;
    }
    else
        cx = W / 2.0f + 1.0f, cy = H / 2.0f + 1.0f, t = juce::jmin (W, H) * 0.46f;
    // The triangle is 0.8 t wide and placed 35 % left and 65 % right of the centre, because its
    // mass lies near the flat side; centring its bounding box would make it look shifted to the
    // left. With t = 10 it runs from cx - 2.8 to cx + 5.2.
    const float k = 0.8f * t, left = cx - 0.35f * k, right = cx + 0.65f * k;
    juce::Path tri;
    tri.addTriangle (left, cy - t / 2.0f, left, cy + t / 2.0f, right, cy);
    g.setColour (shadowBlack (76));
    g.fillPath (tri, juce::AffineTransform::translation (0.6f, 0.8f));
    // The outline below is derived from base too, so hovering changes the fill and the edge
    // together.
    const auto base = hover ? p : juce::Colour (0xffb4b4b4);
    g.setColour (hover ? withAlphaByte (lightened (p, 0.6666667f), 230) : base);
    g.fillPath (tri);
    g.setColour (withAlphaByte (scaledChannels (base, 0.71428573f), 102));
    g.strokePath (tri, juce::PathStrokeType (0.7f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==================================================================================================
RecordButton::RecordButton ()
    : HeaderButtonBase ("o", "Arm recording. Red ring = armed, filled + pulsing = recording now.", releaseSplit)
{
}

// Paints from back to front: key, pulsing halo, then the disc or ring. The phase of the pulse is
// only read here, so the halo moves only if something else advances pulsePhase and repaints.
void RecordButton::paint (juce::Graphics& g)
{
    const bool hover = isMouseOver (false);
    // Keeps the hover state that the pixels now on screen were drawn with.
    paintedHover = hover;
    const float W = inner (getWidth ()), H = inner (getHeight ()), s = currentUiScale ();
    if (! flat)
    {
        const auto fill =
            armed ? juce::Colour (hover ? 0xff3a1214u : 0xe63a1214u) : juce::Colour (hover ? 0xff334155u : 0xff1a2235u);
        const auto outline = armed ? juce::Colour (0xe6ef4444) : juce::Colour (hover ? 0xff475569u : 0xff334155u);
        paintKey (g, W, H, fill, outline, armed ? 1.4f : 0.8f);
    }
    // The dot is 14 units wide at most and leaves 8 units of the shorter side free. At scale 1 a
    // side of 32 gives 14 and a side of 18 gives 10; at 8 or less nothing but the key is drawn.
    const float D = juce::jmin (14.0f * s, juce::jmin (W, H) - 8.0f * s);
    if (D <= 0.0f)
        return;
    const float o = D / 2.0f, cx = W / 2.0f + 1.0f, cy = H / 2.0f + 1.0f;
    if (recording)
    {
        // Maps the sine from -1..1 to 0..1. The halo's alpha then swings between 0.2 and 0.5, and
        // its radius between 3 and 5 pixels beyond the dot; these pixels do not follow the UI
        // scale.
        const float r = std::sin (pulsePhase) * 0.5f + 0.5f;
        g.setColour (juce::Colour (0xffef4444).withAlpha (juce::jlimit (0.0f, 1.0f, 0.2f + 0.3f * r)));
        const float halo = o + 3.0f + 2.0f * r;
        g.fillEllipse (cx - halo, cy - halo, 2.0f * halo, 2.0f * halo);
    }
    if (armed)
    {
        g.setColour (juce::Colour (0xffef4444));
        g.fillEllipse (cx - o, cy - o, D, D);
    }
    else
    {
        g.setColour (juce::Colour (hover ? 0xffef4444u : 0xffb4b4b4u));
        g.drawEllipse (cx - o, cy - o, D, D, hover ? 2.0f : 1.6f);
    }
}

//==================================================================================================
MicButton::MicButton ()
    : HeaderButtonBase ("m", "Voice / audio recording - click to enable, right-click for settings", quietReleaseSplit)
{
}

// Draws the microphone as line art in one colour. The states are tested in order of importance:
// monitoring wins over voiceOn, and hover changes the glyph only when both are off. The key still
// reacts to hover in every state.
void MicButton::paint (juce::Graphics& g)
{
    const bool hover = isMouseOver (false);
    const float W = inner (getWidth ()), H = inner (getHeight ());
    // A width of 0 makes paintKey skip the outline, so the empty colour is never used.
    if (! flat)
        paintKey (g, W, H, juce::Colour (hover ? 0xff334155u : 0xff1a2235u), {}, 0.0f);
    juce::Colour c;
    if (monitoring)
        c = juce::Colour (0xffef4444);
    else if (voiceOn)
        c = Theme::get ().playColour ();
    else if (hover)
        c = Theme::get ().currentSkin ().isToolbarLight () ? juce::Colour (0xe60b1220)
                                                           : withAlphaByte (juce::Colours::white, 230);
    else
        c = juce::Colour (0xffb4b4b4);
    // The glyph is laid out on a 24-unit grid that covers 62 % of the shorter side; a side of 32
    // gives u = 0.83. Vertically it reaches from 10 units above the centre to 10 below.
    const float u = juce::jmin (W, H) * 0.62f / 24.0f, cx = W / 2.0f + 1.0f, cy = H / 2.0f + 1.0f;
    // The line keeps at least 1.2 pixels so that it does not fade on small buttons. The floor
    // takes over once u is under 0.6, that is, for a side below about 23.
    const float lw = juce::jmax (2.0f * u, 1.2f);
    g.setColour (c);
    g.drawRoundedRectangle (cx - 3.0f * u, cy - 10.0f * u, 6.0f * u, 13.0f * u, 3.0f * u, lw);
    juce::Path cradle;
    cradle.startNewSubPath (cx + 7.0f * u, cy - 2.0f * u);
    cradle.lineTo (cx + 7.0f * u, cy);
    // Runs clockwise from 3 o'clock through 6 to 9 o'clock, so it is the lower half of the circle.
    // The lines before and after it add the two short upright ends, which makes a U.
    addArc (cradle, cx, cy, 7.0f * u, juce::MathConstants<float>::halfPi, 1.5f * juce::MathConstants<float>::pi, false);
    cradle.lineTo (cx - 7.0f * u, cy - 2.0f * u);
    g.strokePath (cradle, juce::PathStrokeType (lw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The stem starts at the lowest point of the cradle, 7 units down, so a new cradle radius has
    // to be repeated here.
    g.drawLine (cx, cy + 7.0f * u, cx, cy + 10.0f * u, lw);
}

//==================================================================================================
SoundButton::SoundButton () : HeaderButtonBase ("S", "Toggle audio output", releaseButton) {}

// Draws the speaker in its own small coordinate system and maps it to the button with one
// transform. Sound waves follow when output is on, a cross when it is off. Hover recolours the
// glyph only while muted; otherwise hasSignal chooses its colour.
void SoundButton::paint (juce::Graphics& g)
{
    const auto p = Theme::get ().playColour ();
    const bool hover = isMouseOver (false);
    const float W = inner (getWidth ()), H = inner (getHeight ());
    const auto glyph =
        soundOn ? (hasSignal ? p : juce::Colour (0xffb4b4b4)) : juce::Colour (hover ? 0xffef4444u : 0xffdc2626u);
    if (! flat)
        paintKey (g, W, H, juce::Colour (hover ? 0xff334155u : 0xff1a2235u),
                  juce::Colour (hover ? 0xff475569u : 0xff334155u), 0.8f);
    // Pixels per glyph unit, limited by width and height separately because the glyph is wider
    // than tall. W = H = 32 gives the smaller of 1.152 and 1.44, so 1.152.
    const float u = juce::jmin (W * 0.036f, H * 0.045f);
    if (u <= 0.0f)
        return;
    // With its waves the glyph spans x from -5 to 7.8, whose middle is 1.4. Moving it left by 1.4
    // u after scaling therefore centres it in the button.
    const auto t = juce::AffineTransform::scale (u).translated (W / 2.0f + 1.0f - 1.4f * u, H / 2.0f + 1.0f);
    juce::Path speaker;
    speaker.addRectangle (-5.0f, -2.5f, 3.0f, 5.0f);
    speaker.startNewSubPath (-2.0f, -2.5f);
    speaker.lineTo (2.0f, -5.0f);
    speaker.lineTo (2.0f, 5.0f);
    speaker.lineTo (-2.0f, 2.5f);
    speaker.closeSubPath ();
    if (soundOn)
    {
        g.setColour (shadowBlack (64));
        g.fillPath (speaker, t.translated (0.8f, 1.0f));
        g.setColour (glyph);
        g.fillPath (speaker, t);
        g.setColour (withAlphaByte (hasSignal ? lightened (p, 0.71428573f) : juce::Colour (0xffc5c5c5), 102));
        // The transform is applied to the points before stroking, so the 0.8 stays in pixels
        // whatever u is.
        g.strokePath (speaker, juce::PathStrokeType (0.8f), t);
        juce::Path waves;
        // Angles count clockwise from 12 o'clock, so these arcs open 0.6 radians to either side of
        // 3 o'clock and face away from the speaker.
        const float from = juce::MathConstants<float>::halfPi - 0.6f, to = juce::MathConstants<float>::halfPi + 0.6f;
        waves.addCentredArc (4.0f, 0.0f, 2.0f, 2.0f, 0.0f, from, to, true);
        waves.addCentredArc (4.0f, 0.0f, 3.8f, 3.8f, 0.0f, from, to, true);
        waves.applyTransform (t);
        g.setColour (hasSignal ? withAlphaByte (lightened (p, 0.71428573f), 217) : juce::Colour (0x73b4b4b4));
        // The path has already been transformed, so the width must carry the scale itself: u is
        // one glyph unit.
        g.strokePath (waves, juce::PathStrokeType (u, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    else
    {
        g.setColour (shadowBlack (76));
        g.fillPath (speaker, t.translated (0.5f, 0.8f));
        g.setColour (glyph);
        g.fillPath (speaker, t);
        juce::Path cross;
        cross.startNewSubPath (3.5f, -2.5f);
        cross.lineTo (7.0f, 2.5f);
        cross.startNewSubPath (7.0f, -2.5f);
        cross.lineTo (3.5f, 2.5f);
        cross.applyTransform (t);
        g.strokePath (cross,
                      juce::PathStrokeType (1.3f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

//==================================================================================================
LoopButton::LoopButton () : HeaderButtonBase ("L", {}, pressOnly) {}

namespace
{
// Halves away from zero, as the pixel snapping wants.
float roundAway (float v) noexcept
{
    // The negative side is mirrored, because floor (v + 0.5) alone would turn -2.5 into -2 instead
    // of -3.
    return v < 0.0f ? -std::floor (-v + 0.5f) : std::floor (v + 0.5f);
}
} // namespace

// Works out the loop's measures in whole pixels, so that its straight lines stay sharp at any UI
// scale. With W = H = 32 and s = 1 the stroke is 2, the half width 7 (from 6.5), the half height 4
// (from 3.5), the cut 2, the arrow 3 and the gap 2.
LoopButton::Glyph LoopButton::glyphFor (float W, float H, float s) noexcept
{
    Glyph m{};
    m.stroke = juce::jmax (1.0f, roundAway (1.5f * s));
    // A line with an odd width covers whole pixels only if its centre lies on a half pixel. At s =
    // 2 the stroke is 3 and the offset 0.5; at s = 1 the stroke is 2 and needs none.
    m.offset = ((int) m.stroke % 2) == 1 ? 0.5f : 0.0f;
    m.halfWidth = roundAway (juce::jmin (6.5f * s, 0.3f * juce::jmin (W, H)));
    m.halfHeight = roundAway (juce::jmin (0.54f * m.halfWidth, 3.5f * s));
    m.cut = roundAway (2.0f * s);
    m.arrow = roundAway (2.5f * s);
    m.gap = roundAway (1.5f * s);
    return m;
}

// Draws a rectangle with cut corners, open at the top right, where the arrow head sits. All
// coordinates come from glyphFor and a rounded centre; an unrounded centre would undo the pixel
// snapping.
void LoopButton::paint (juce::Graphics& g)
{
    const auto accent = Theme::get ().accent ();
    const bool hover = isMouseOver (false);
    const float W = inner (getWidth ()), H = inner (getHeight ()), s = currentUiScale ();
    const auto colour =
        loopOn ? (hover ? lightened (accent, 0.7692308f) : accent) : juce::Colour (hover ? 0xffcbd5e1u : 0xff8fa0b5u);
    const auto m = glyphFor (W, H, s);
    const float t = m.stroke, d = m.offset, hw = m.halfWidth, hh = m.halfHeight, c = m.cut, a = m.arrow, gap = m.gap;
    const float cx = roundAway (W / 2.0f + 1.0f), cy = roundAway (H / 2.0f + 1.0f);
    // Stroke centres of the four sides, moved inwards by the offset, and X, where the top line
    // ends. For a 34 by 34 button at scale 1, cx = cy = 17 gives R = 24, L = 10, T = 13, B = 21
    // and X = 20.
    const float R = cx + hw - d, L = cx - hw + d, T = cy - hh + d, B = cy + hh - d, X = R - c - gap;
    juce::Path loop;
    loop.startNewSubPath (R - c, B);
    loop.lineTo (L + c, B);
    loop.lineTo (L, B - c);
    loop.lineTo (L, T + c);
    loop.lineTo (L + c, T);
    loop.lineTo (X, T);
    // The second piece starts below the opening and ends where the first one began, at R - c, B.
    // In the example above it goes from 24, 16 down to 24, 19 and on to 22, 21.
    loop.startNewSubPath (R, T + c + roundAway (s));
    loop.lineTo (R, B - c);
    loop.lineTo (R - c, B);
    g.setColour (colour);
    g.strokePath (loop, juce::PathStrokeType (t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    juce::Path head;
    // The base of the head stands on the end of the top line and its tip points right into the
    // opening: from 20 to 23.6 in the example.
    head.addTriangle (X, T - a, X + 1.2f * a, T, X, T + a);
    g.fillPath (head);
    if (hasLoopRange)
    {
        // The marker for a set loop range is drawn last so that it lies over everything else. It
        // keeps a fixed size of 5 pixels, 2 pixels from the top and right edges.
        g.setColour (juce::Colour (0xfff59e0b));
        g.fillEllipse ((float) getWidth () - 7.0f, 2.0f, 5.0f, 5.0f);
    }
}

//==================================================================================================
namespace
{
/** The key caps behind the metronome glyph, drawn once per process and kept in the image cache. */
juce::Image metronomeCap (bool on)
{
    // The lookup goes by hash alone, so the two values must differ from each other and from every
    // other key in the shared image cache. On a miss the cap is simply drawn again.
    const juce::int64 hash = on ? 0x6d65746f6e31 : 0x6d65746f6e30;
    auto image = juce::ImageCache::getFromHashCode (hash);
    if (image.isValid ())
        return image;
    // The "on" cap is two pixels shorter. paint () aligns both at the bottom, so the top edge
    // drops when the button is on and the key looks pressed.
    const int w = on ? 27 : 26, h = on ? 27 : 29;
    image = juce::Image (juce::Image::ARGB, w, h, true);
    {
        // The inner scope ends the Graphics object before the image is cached and returned, so
        // that all drawing into it is finished by then.
        juce::Graphics g (image);
        const auto top = juce::Colour (on ? 0xff34d399u : 0xff3b4658u),
                   bottom = juce::Colour (on ? 0xff047857u : 0xff1c2431u);
        g.setColour (juce::Colour (on ? 0xff065f46u : 0xff0f141c));
        // The darker base reaches down to h - 0.5 and the face only to h - 3, which leaves a strip
        // of 2.5 pixels visible below as the side of the key.
        g.fillRoundedRectangle (0.5f, 1.5f, (float) w - 1.0f, (float) h - 2.0f, 4.0f);
        g.setGradientFill (juce::ColourGradient::vertical (top, 0.5f, bottom, (float) h - 3.0f));
        g.fillRoundedRectangle (1.0f, 0.5f, (float) w - 2.0f, (float) h - 3.5f, 3.5f);
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.fillRect (3.0f, 1.0f, (float) w - 6.0f, 1.0f);
    }
    juce::ImageCache::addImageToCache (image, hash);
    return image;
}

// Three closed shapes, the right one, the body and the left one, in a box of 22 by 15 units. paint
// () relies on that size: it centres the glyph by moving it by -11 and -7.5, so a changed outline
// needs new numbers there.
juce::Path metronomeGlyph ()
{
    juce::Path p;
    p.startNewSubPath (15.0f, 7.0f);
    p.lineTo (15.0f, 5.0f);
    p.quadraticTo (19.0f, 5.0f, 22.0f, 10.0f);
    p.quadraticTo (18.0f, 8.0f, 15.0f, 7.0f);
    p.closeSubPath ();
    static constexpr float body[][2] = {{12, 8}, {12, 15}, {10, 15}, {10, 8}, {8, 8},  {6, 2},
                                        {10, 2}, {10, 0},  {12, 0},  {12, 2}, {15, 2}, {13, 8}};
    p.startNewSubPath (body[0][0], body[0][1]);
    for (size_t i = 1; i < std::size (body); ++i)
        p.lineTo (body[i][0], body[i][1]);
    p.closeSubPath ();
    p.startNewSubPath (6.0f, 7.0f);
    p.quadraticTo (4.0f, 8.0f, 0.0f, 10.0f);
    p.quadraticTo (3.0f, 5.0f, 6.0f, 5.0f);
    p.lineTo (6.0f, 7.0f);
    p.closeSubPath ();
    return p;
}
} // namespace

MetronomeButton::MetronomeButton ()
    : HeaderButtonBase ("M",
                        juce::String::fromUTF8 ("Metronome \xe2\x80\x94 click to toggle click track during playback"),
                        releaseSplit)
{
    // Called only for their effect on the image cache: both caps are drawn now, so the first paint
    // need not do it.
    metronomeCap (true);
    metronomeCap (false);
}

// Layers from back to front: beat flash, key cap, glyph. Unlike the other buttons here, it
// measures with the full component size and not with inner ().
void MetronomeButton::paint (juce::Graphics& g)
{
    const float W = (float) getWidth (), H = (float) getHeight ();
    const double since = juce::Time::getMillisecondCounterHiRes () - lastBeatMs;
    // The flash lasts 180 ms after a beat and fades in a straight line, from 0.55 on a downbeat
    // and 0.28 on other beats; after 90 ms these are 0.275 and 0.14. A beat time still ahead gives
    // a negative value and no flash. Nothing here asks for the next repaint, so the fade needs
    // repaints from elsewhere.
    if (on && since >= 0.0 && since < 180.0)
    {
        const float alpha = (1.0f - (float) since / 180.0f) * (downbeat ? 0.55f : 0.28f);
        g.setColour (Theme::get ().accent ().withAlpha (alpha));
        g.fillRoundedRectangle (1.5f, 1.5f, juce::jmax (W - 3.0f, 0.0f), juce::jmax (H - 3.0f, 0.0f), 3.0f);
    }
    if (! flat)
    {
        const auto cap = metronomeCap (on);
        // Aligned at the bottom: with a height of 32 the "off" cap starts at row 3 and the "on"
        // cap at row 5. The caps are not scaled to the button.
        g.drawImageAt (cap, 0, getHeight () - cap.getHeight ());
    }
    const float k = juce::jmin (W, H) * 0.028f;
    // On a key the glyph sits two pixels lower when on, the same distance by which the top of the
    // cap drops. A flat button has no cap and keeps the glyph centred.
    const float dx = flat ? 0.0f : (on ? 1.5f : 0.0f), dy = flat ? 0.0f : (on ? -1.0f : -3.0f);
    // The order matters: the glyph's centre goes to the origin first, so that scaling leaves it
    // there, and then to the middle of the button.
    const auto t =
        juce::AffineTransform::translation (-11.0f, -7.5f).scaled (k).translated (W / 2.0f + dx, H / 2.0f + dy);
    const auto glyph = metronomeGlyph ();
    if (on)
    {
        g.setColour (withAlphaByte (juce::Colours::black, 128));
        g.fillPath (glyph, t.translated (0.5f, 1.0f));
        g.setColour (Theme::get ().playColour ());
        g.fillPath (glyph, t);
    }
    else
    {
        g.setColour (juce::Colour (0xff2a2d3c));
        // Stroked before the fill, which then covers the inner half of the line; about 0.6 pixels
        // remain as a dark edge.
        g.strokePath (glyph, juce::PathStrokeType (1.2f), t);
        g.setColour (juce::Colour (0xffb4b4b4));
        g.fillPath (glyph, t);
    }
}

} // namespace quirkstave
