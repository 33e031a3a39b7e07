/*
 * Draws the navigation map of the whole timeline, either as a strip in the header or in a floating
 * popup, with the notes in miniature, the cues, the visible part of the roll and the playhead.
 * Both forms first settle the pitch range from the notes, then draw notes, cues and viewport in
 * that order, so the viewport's dimming lies over the rest. They share the drawing helpers, which
 * map beats and pitches into whatever rectangle they are given. The strip keeps its notes in a
 * cached image, while the popup draws them afresh. Button, map and viewport bounds go into the
 * shared painted state.
 */
#include "appearance/Theme.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RulerPasses.h"
#include "model/CurveMath.h"

#include <cmath>

namespace quirkstave
{

namespace
{
juce::Colour withAlphaByte (juce::Colour c, int a) noexcept
{
    return c.withAlpha ((juce::uint8) a);
}

// A curve of 32 points or more is read straight between its points.
double navCurveAt (const std::vector<PitchPoint>& points, double t) noexcept
{
    // Shorter curves go through the full curve evaluation. From 32 points on, the points are dense
    // enough for a map this small to join them with straight lines.
    if (points.size () < 32)
        return evaluatePitchCurve (points, t);
    // Outside the curve's ends the first or last value is held. The search below takes the first
    // point at or after t, so the points must be in rising order of t.
    if (t <= points.front ().t)
        return points.front ().p;
    for (size_t i = 1; i < points.size (); ++i)
        if (t <= points[i].t)
        {
            const auto& a = points[i - 1];
            const auto& b = points[i];
            // Two points at practically the same time would make the division below blow up, so
            // the earlier one's value is used.
            if (b.t - a.t < 1e-9 || t < a.t)
                return a.p;
            return a.p + (b.p - a.p) * (t - a.t) / (b.t - a.t);
        }
    return points.back ().p;
}
} // namespace

// Finds the lowest and highest pitch that the notes reach and adds three semitones on each side.
// The result is kept until view.notesVersion changes, so anything that alters the notes' pitches
// must also change that version. A negative version is never taken as current and forces the work
// on each call.
void NavDockPass::updateNavPitchRange ()
{
    if (view.notesVersion == navPitchRangeVersion && navPitchRangeVersion >= 0)
        return;
    navPitchRangeVersion = view.notesVersion;
    const auto& geo = geometry;
    const float rows = geo.visibleRows ();
    // The limits start crossed over, so the first note that counts sets both, and a range that is
    // still crossed afterwards shows that no note did.
    int hi = 0, lo = 127;
    for (const auto& n : notes)
    {
        if (n.ghosted)
            continue;
        // Both start at 0, so the note's own pitch is part of the range even if its curve stays
        // wholly above or below it.
        double up = 0.0, down = 0.0;
        for (const auto& p : n.PP)
        {
            up = juce::jmax (up, p.p);
            down = juce::jmin (down, p.p);
        }
        // LFO points are measured from the note's number like the curve's points; the two are not
        // added together.
        for (const auto& lfo : n.LFO)
            for (const auto& p : lfo.GP)
            {
                up = juce::jmax (up, p.p);
                down = juce::jmin (down, p.p);
            }
        // Rounding goes outwards. Note 60 with points from -0.5 to 2.3 gives 59 to 63, which the
        // margin of 3 turns into 56 to 66.
        hi = juce::jmax (hi, n.nn + (int) std::ceil (up));
        lo = juce::jmin (lo, n.nn + (int) std::floor (down));
    }
    // Only a sketch without notes follows the view; ghosted notes alone leave hi below lo, the
    // whole range.
    if (notes.empty ())
    {
        if (geo.rowsFolded && ! geo.rowNotes.empty ())
        {
            // Row positions grow downwards while pitch falls, so the lowest pitch comes from the
            // bottom of the view and the highest from its top.
            navPitchLow = juce::jmax (0, (int) std::floor (geo.rowPositionToPitch (geo.scrollY + rows)) - 2);
            navPitchHigh = juce::jmin (127, (int) std::ceil (geo.rowPositionToPitch (geo.scrollY)) + 2);
        }
        else
        {
            // Unfolded, row 0 is pitch 127, so these are the view's edges with two semitones to
            // spare: scrollY 40 with 30 rows gives 55 to 89.
            navPitchLow = juce::jmax (0, 125 - (int) (geo.scrollY + rows));
            navPitchHigh = juce::jmin (127, 129 - (int) geo.scrollY);
        }
        return;
    }
    const int e = juce::jmin (hi, 127), m = juce::jmax (lo, 0);
    if (m > e)
    {
        navPitchLow = 0;
        navPitchHigh = 127;
        return;
    }
    navPitchLow = juce::jmax (0, m - 3);
    navPitchHigh = juce::jmin (127, e + 3);
}

// Draws the notes that are not ghosted into R, with beats first to last across and pitches low to
// high upwards. R may be an image of its own or a part of the window, as all positions are taken
// from its edges. Pitches outside the range are not clamped but cut off by the clip.
void NavDockPass::drawNavNotes (juce::Graphics& g, juce::Rectangle<float> R, double first, double last, int low,
                                int high)
{
    // Without these checks an empty timeline or pitch range would lead to a division by zero
    // below.
    if (notes.empty () || last - first < 0.01 || high - low + 1 < 1)
        return;
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (R.toNearestInt ());
    const float px = R.getWidth () / (float) (last - first), py = R.getHeight () / (float) (high - low + 1);
    const auto accent = Theme::get ().accent ();
    juce::Path curve;
    for (const auto& n : notes)
    {
        if (n.ghosted)
            continue;
        // Very short notes keep a width of 1 px, or they would vanish on a long timeline.
        const float x = (float) (n.start - first) * px + R.getX (), w = juce::jmax (1.0f, (float) n.len * px);
        if (R.getX () > x + w || x > R.getRight ())
            continue;
        g.setColour (n.hasCustomColours ? withAlphaByte (juce::Colour (n.colA), 0xbf) : withAlphaByte (accent, 0xa6));
        if (n.PP.empty ())
        {
            // With R 60 px high and a range of 54 to 68, a semitone is 60 / 15 = 4 px, so note 60
            // starts 28 px above the bottom and is 2.8 px high.
            g.fillRect (juce::Rectangle<float> (x, R.getBottom () - (float) (n.nn - low + 1) * py, w,
                                                juce::jmax (1.0f, 0.7f * py)));
            continue;
        }
        // One segment for about every 3 px of width, but at least 4, so a short note still shows
        // its bend. A note 60 px wide gets 20.
        int c = (int) (w / 3.0f);
        if (c < 5)
            c = 4;
        curve.clear ();
        for (int j = 0; j <= c; ++j)
        {
            // Only the note's own curve is traced. LFO points widen the pitch range but are not
            // drawn here.
            const double v = n.nn + navCurveAt (n.PP, (double) j / c);
            // The added 0.5 puts the line in the middle of its semitone's row.
            const float cx = x + w * (float) j / (float) c, cy = R.getBottom () - (float) (v - low + 0.5) * py;
            j == 0 ? curve.startNewSubPath (cx, cy) : curve.lineTo (cx, cy);
        }
        g.strokePath (curve, juce::PathStrokeType (juce::jmax (1.0f, 0.5f * py), juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
    }
}

// Marks which part of R the roll shows now and records that rectangle in
// painted.navViewportBounds. In the docked strip the frame spans the full height and shows only
// the beats; in the popup it follows the visible pitches too. The range passed in must be the one
// the notes were drawn with, or the frame will not lie over the right notes.
void NavDockPass::drawNavViewport (juce::Graphics& g, juce::Rectangle<float> R, double first, double last, int low,
                                   int high)
{
    if (last - first < 0.01 || high - low + 1 < 1)
        return;
    const auto& geo = geometry;
    const float px = R.getWidth () / (float) (last - first), py = R.getHeight () / (float) (high - low + 1);
    const float rows = geo.visibleRows ();
    const float u = (float) (geo.scrollX - first) * px + R.getX (), v = geo.visibleBeats () * px;
    const float left = juce::jmax (R.getX (), u), right = juce::jmin (R.getRight (), u + v);
    float top = R.getY (), bottom = R.getBottom ();
    const bool popup = geo.navBarPoppedOut;
    if (popup)
    {
        if (geo.rowsFolded && ! geo.rowNotes.empty ())
        {
            const double P = geo.rowPositionToPitch (geo.scrollY);
            // Folded rows are not evenly spaced in pitch, so both edges are turned into pitches
            // before they are placed on the map.
            top = (float) (high - P) * py + R.getY ();
            bottom = top + (float) (P - geo.rowPositionToPitch (geo.scrollY + rows)) * py;
        }
        else
        {
            // The offset is the number of rows between the map's top pitch and the view's top.
            // With high 68 the map starts at row 59, so scrollY 70 puts the frame 11 rows down.
            top = (float) (geo.scrollY - (127 - high)) * py + R.getY ();
            bottom = top + rows * py;
        }
        top = juce::jmax (R.getY (), top);
        bottom = juce::jmin (R.getBottom (), bottom);
    }
    // A view that lies outside the map, or is under 1 px in either direction, gets empty bounds
    // instead of a stale or inverted frame.
    if (right - left < 1.0f || bottom - top < 1.0f)
    {
        painted.navViewportBounds = {};
        return;
    }
    const juce::Rectangle<float> V (left, top, right - left, bottom - top);
    painted.navViewportBounds = V;
    const auto accent = Theme::get ().accent ();
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (R.toNearestInt ());
    g.setColour (juce::Colour (0x40000000));
    // Four rectangles above, below, left and right of the frame, none overlapping, so the
    // translucent black is not laid on twice. In the strip the first two have no height.
    g.fillRect (R.withBottom (V.getY ()));
    g.fillRect (R.withTop (V.getBottom ()));
    g.fillRect (juce::Rectangle<float> (R.getX (), V.getY (), V.getX () - R.getX (), V.getHeight ()));
    g.fillRect (juce::Rectangle<float> (V.getRight (), V.getY (), R.getRight () - V.getRight (), V.getHeight ()));
    g.setColour (withAlphaByte (accent, 0x14));
    g.fillRect (V);
    g.setColour (withAlphaByte (accent, 0xb2));
    g.drawRect (V, 1.0f);
    if (popup)
    {
        const double centreBeat = geo.scrollX + geo.visibleBeats () / 2.0;
        const double rowPosition = geo.scrollY + rows / 2.0;
        const double pitch = geo.rowsFolded ? geo.rowPositionToPitch (rowPosition) : 127.0 - rowPosition;
        // The cross is held to the map's edges, so it still shows the direction when the view's
        // centre lies off the map.
        const float x = juce::jlimit (R.getX (), R.getRight (), (float) (centreBeat - first) * px + R.getX ());
        const float y = juce::jlimit (R.getY (), R.getBottom (), R.getBottom () - (float) (pitch - low + 0.5) * py);
        // Each arm is up to 5 px long, less on a map under about 17 px high, and leaves a small
        // gap around the centre.
        const float q = juce::jmin (0.3f * R.getHeight (), 5.0f);
        g.setColour (withAlphaByte (accent, 0x80));
        g.fillRect (juce::Rectangle<float> (x - 1.5f - q, y, q, 1.0f));
        g.fillRect (juce::Rectangle<float> (x + 1.5f, y, q, 1.0f));
        g.fillRect (juce::Rectangle<float> (x, y - 1.5f - q, 1.0f, q));
        g.fillRect (juce::Rectangle<float> (x, y + 1.5f, 1.0f, q));
    }
    // Read once, so the range test and the line's position use the same value while playback moves
    // it.
    const double playhead = view.playheadBeat.load ();
    if (first <= playhead && playhead <= last)
    {
        const float x = (float) (playhead - first) * px + R.getX ();
        g.setColour (withAlphaByte (juce::Colour (view.playheadColour), 0xcc));
        g.fillRect (juce::Rectangle<float> (x, R.getY (), 1.0f, R.getHeight ()));
    }
}

void NavDockPass::drawNavArrow (juce::Graphics& g, juce::Rectangle<float> r, bool pointsLeft, bool lit)
{
    const auto& theme = Theme::get ();
    const auto accent = theme.accent ();
    // Sizes grow with the button only up to a limit: at a height of 20 the margin is 2, the face
    // 16 high, the corner radius 3 and the chevron 8 high.
    const float m = juce::jmin (0.12f * r.getHeight (), 2.0f);
    const juce::Rectangle<float> face (r.getX () + m, r.getY () + m, juce::jmax (0.0f, r.getWidth () - 2.0f * m),
                                       juce::jmax (0.0f, r.getHeight () - 2.0f * m));
    const float radius = juce::jmin (0.25f * face.getHeight (), 3.0f);
    g.setGradientFill (juce::ColourGradient (theme.buttonColour (juce::Colour (0xf00a0e18), lit), face.getX (),
                                             face.getY (), theme.buttonBorderColour (juce::Colour (0xf0050810)),
                                             face.getX (), face.getBottom (), false));
    g.fillRoundedRectangle (face, radius);
    const auto& skin = theme.currentSkin ();
    // A bright button face gets a faint dark top edge, others a faint light one. A buttonBg of 0
    // counts as not bright.
    g.setColour (juce::Colour (skin.buttonBg != 0 && hsbBrightness (juce::Colour (skin.buttonBg)) > 0.5f ? 0x10000000
                                                                                                         : 0x15ffffff));
    g.fillRect (juce::Rectangle<float> (face.getX () + radius, face.getY (), face.getWidth () - 2.0f * radius, 1.0f));
    g.setColour (lit ? accent : theme.buttonHoverColour (juce::Colour (0xff475569)));
    g.drawRoundedRectangle (face, radius, 0.8f);
    const float C = face.getCentreX (), F = face.getCentreY (), D = juce::jmin (0.28f * face.getHeight (), 4.0f);
    // The sign of e puts the tip on the left or the right, so one path serves both arrows.
    const float e = (pointsLeft ? -D : D) / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (C - e, F - D);
    chevron.lineTo (C + e, F);
    chevron.lineTo (C - e, F + D);
    g.setColour (lit ? accent : juce::Colour (0xffdbe4f0));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Draws the docked strip: background, pop-out icon, the two arrows, then the map between them.
void NavDockPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& geo = geometry;
    const float width = (float) getWidth (), keys = (float) geo.keysWidth;
    const float top = (float) geo.headerToolRowHeight, h = (float) geo.headerNavRowHeight;
    const float barWidth = width - keys;
    // These bounds are recorded before the clip test, so they follow the layout even when the
    // strip itself needs no drawing.
    painted.navBarBounds = {keys, top, barWidth, h};
    painted.navBarPopOutButton = {0.0f, top, keys, h};
    if (! g.getClipBounds ().intersects (juce::Rectangle<int> (
            geo.keysWidth - 2, (int) top - 2, juce::jmax (0, (int) barWidth + 4), juce::jmax (0, (int) h + 4))))
        return;
    settleRowsOf (g, {0.0f, top, width, h});

    const auto& theme = Theme::get ();
    const auto accent = theme.accent ();
    const auto background = theme.currentSkin ().navBarColour ();
    g.setColour (background);
    g.fillRect (juce::Rectangle<float> (0.0f, top, width, h));
    const auto line = hsbBrightness (background) > 0.5f ? scaledChannels (background, 0.8f)
                                                        : withAlphaByte (lightened (background, 0.5263158f), 0x99);
    if (width > 0.0f)
    {
        g.setColour (line);
        g.fillRect (juce::Rectangle<float> (0.0f, (float) (int) (top + h - 1.0f), width, 1.0f));
    }

    // The pop-out icon, turning with the playhead while playing.
    {
        const auto c = painted.navBarPopOutButton.getCentre ();
        // A quarter turn for each beat. The icon looks the same after every quarter turn, so it
        // stands upright on each whole beat.
        const auto turn = isPlaying.load () ? juce::AffineTransform::rotation (
                              (float) (view.playheadBeat.load () * juce::MathConstants<double>::halfPi), c.x, c.y)
                                            : juce::AffineTransform ();
        juce::Path icon;
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
            {
                icon.startNewSubPath (c.x + sx * 1.5f, c.y + sy * 1.5f);
                icon.lineTo (c.x + sx * 5.5f, c.y + sy * 5.5f);
            }
        g.setColour (withAlphaByte (accent, 0xb2));
        g.strokePath (icon, juce::PathStrokeType (1.2f), turn);
        juce::Path square;
        square.addRectangle (c.x - 2.5f, c.y - 2.5f, 5.0f, 5.0f);
        g.strokePath (square, juce::PathStrokeType (0.8f), turn);
    }

    painted.navBarLeftButton = {keys, top, 18.0f, h};
    painted.navBarRightButton = {keys + barWidth - 18.0f, top, 18.0f, h};
    drawNavArrow (g, painted.navBarLeftButton, true, view.navDock.hoverButton == -1);
    drawNavArrow (g, painted.navBarRightButton, false, view.navDock.hoverButton == 1);

    // The map is what remains between the two 18 px arrows, with 1 px free above and below.
    const juce::Rectangle<float> S (keys + 18.0f, top + 1.0f, barWidth - 36.0f, h - 2.0f);
    const int B = geo.timelineBeats;
    updateNavPitchRange ();
    // Two semitones are added to the range's own margin, so notes reaching 59 to 63 are shown on a
    // map from 54 to 68. The popup must use the same margin, since both write the limits to the
    // same painted fields.
    const int low = juce::jmax (0, navPitchLow - 2), high = juce::jmin (127, navPitchHigh + 2);
    painted.navMapLow = low, painted.navMapHigh = high;

    // The notes, from a picture made again only when what it shows changed (the notes at most
    // four times a second).
    const int iw = juce::jmax (1, (int) std::ceil (S.getWidth ())),
              ih = juce::jmax (1, (int) std::ceil (S.getHeight ()));
    auto& cache = navStripCache;
    // Everything except the notes that shapes the picture is compared here and takes effect at
    // once, including a pitch range moved by an edit. Anything new that drawNavNotes depends on
    // must join this test.
    const bool keysChanged = ! cache.image.isValid () || cache.width != iw || cache.height != ih || cache.low != low
                             || cache.high != high || cache.beats != B || cache.accent != accent.getARGB ();
    const auto nowCounter = juce::Time::getMillisecondCounter ();
    // After a render at 1000 ms, an edit painted at 1100 ms keeps the old picture, and a paint
    // from 1250 ms on renders the new one.
    if (keysChanged || (cache.version != view.notesVersion && nowCounter - cache.renderedMs >= 250))
    {
        // An image of the right size is reused but must be cleared first, as the notes are
        // translucent and would build up over the old ones.
        if (cache.image.isValid () && cache.image.getWidth () == iw && cache.image.getHeight () == ih)
            cache.image.clear (cache.image.getBounds ());
        else
            cache.image = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType ());
        {
            juce::Graphics ig (cache.image);
            drawNavNotes (ig, {0.0f, 0.0f, (float) iw, (float) ih}, 0.0, (double) B, low, high);
        }
        cache.width = iw;
        cache.height = ih;
        cache.low = low;
        cache.high = high;
        cache.beats = B;
        cache.accent = accent.getARGB ();
        cache.version = view.notesVersion;
        cache.renderedMs = nowCounter;
        ++navStripRenders;
    }
    // JUCE draws an image at the current colour's opacity, so a translucent colour set between the
    // arrows and this line would fade the notes.
    g.drawImageAt (cache.image, (int) S.getX (), (int) S.getY ());

    const auto& timeline = view.timeline;
    // B must be above 0 because it divides the cue's beat. Cues that fall outside the map are
    // skipped.
    if (timeline.triggerPlayback && ! timeline.cues.empty () && B > 0)
        for (const auto& cue : timeline.cues)
        {
            if (! cue.enabled)
                continue;
            const float x = S.getX () + (float) cue.beat * S.getWidth () / (float) B;
            if (x < S.getX () || x > S.getRight ())
                continue;
            g.setColour (withAlphaByte (juce::Colour (cuePalette[paletteIndex (cue.colorIndex)]), 0x99));
            g.fillRect (juce::Rectangle<float> ((float) (int) x, S.getY (), 1.0f, S.getHeight ()));
        }

    const auto& cursor = view.cursor;
    if (! isPlaying.load () && settings.showStopLine3 && cursor.plugin && cursor.hostPositionMarker.has_value ())
    {
        const auto& counting = view.timeGrid.counting;
        // Host positions count from the host's start, the map from startBar. With 4 beats in a bar
        // and a startBar of 3, a marker at beat 10 lands on beat 2.
        const double b = *cursor.hostPositionMarker - counting.beatsPerBar () * (counting.startBar - 1.0);
        if (b >= 0.0 && b <= B && B > 0)
        {
            const float x = S.getX () + (float) (b / B) * S.getWidth ();
            const float dashes[] = {3.0f, 3.0f};
            g.setColour (withAlphaByte (juce::Colour (view.playheadColour), 0x8c));
            g.drawDashedLine ({x, S.getY (), x, S.getBottom ()}, dashes, 2, 1.2f);
        }
    }
    drawNavViewport (g, S, 0.0, (double) B, low, high);
}

// Draws the floating form of the map: frame, title, grip, dock button, then the map itself. It
// works out the pitch range on its own, so it does not need the strip to be painted first.
void NavDockPass::paintPopup (juce::Graphics& g)
{
    settleBackground ();
    const float s = geometry.uiScale, width = (float) getWidth (), height = (float) getHeight ();
    // A copy: the stored popup position stays as it is, and the place actually used is published
    // in painted.navPopupBounds.
    auto P = view.navDock.popupBounds;
    // Keeps 52 px (scaled) free on the right: a popup 400 wide in a window of 1000 gets no further
    // than 548. If it is too large for the window, the outer limit of 0 wins and it overruns on
    // the right or bottom.
    P.setX (juce::jmax (0.0f, juce::jmin (P.getX (), width - P.getWidth () - 52.0f * s)));
    P.setY (juce::jmax (0.0f, juce::jmin (P.getY (), height - P.getHeight ())));
    painted.navPopupBounds = P;
    const auto accent = Theme::get ().accent ();

    g.setColour (juce::Colour (0xf0080d18));
    g.fillRoundedRectangle (P, 8.0f);
    g.setColour (juce::Colour (0xff1e293b));
    g.drawRoundedRectangle (P, 8.0f, 1.0f);
    if (P.getWidth () > 16.0f)
    {
        g.setColour (withAlphaByte (accent, 0x4c));
        g.fillRect (
            juce::Rectangle<float> (P.getX () + 8.0f, (float) (int) (P.getY () + 1.0f), P.getWidth () - 16.0f, 1.0f));
    }
    const auto titleFont = fonts.get (RollFonts::appBold, 11.0f);
    g.setColour (juce::Colours::white);
    g.setFont (titleFont);
    g.drawText ("Navigation",
                juce::Rectangle<int> ((int) (P.getX () + 10.0f * s), (int) (P.getY () + 2.0f * s),
                                      (int) std::ceil (titleFont.getStringWidthFloat ("Navigation") + 4.0f * s),
                                      (int) (22.0f * s)),
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));
    // Three dots at steps of 6 span 12 + 2.5, so half of that is taken off to centre the grip.
    const float gripLeft = P.getX () + P.getWidth () / 2.0f - (12.0f * s + 2.5f * s) / 2.0f;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            g.fillEllipse (gripLeft + 6.0f * s * (float) column, P.getY () + 7.0f * s + 5.0f * s * (float) row,
                           2.5f * s, 2.5f * s);

    painted.navPopupDockButton = {P.getRight () - 50.0f * s - 6.0f * s, P.getY () + 5.0f * s, 50.0f * s, 16.0f * s};
    g.setColour (withAlphaByte (accent, 0x33));
    g.fillRoundedRectangle (painted.navPopupDockButton, 3.0f * s);
    g.setColour (accent);
    g.drawRoundedRectangle (painted.navPopupDockButton, 3.0f * s, 0.8f);
    g.setFont (fonts.get (RollFonts::appBold, 9.0f));
    g.drawText ("DOCK", painted.navPopupDockButton.toNearestInt (), juce::Justification::centred, true);

    // The top 24 px (scaled) are left to the title, grip and dock button; the map takes the rest.
    const juce::Rectangle<float> M (P.getX () + 6.0f * s, P.getY () + 24.0f * s, P.getWidth () - 12.0f * s,
                                    P.getHeight () - 26.0f * s);
    painted.navPopupMapBounds = M;
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRoundedRectangle (M, 4.0f);
    g.setColour (juce::Colour (0xff1a2438));
    g.drawRoundedRectangle (M, 4.0f, 0.6f);
    const int B = geometry.timelineBeats;
    updateNavPitchRange ();
    const int low = juce::jmax (0, navPitchLow - 2), high = juce::jmin (127, navPitchHigh + 2);
    painted.navMapLow = low, painted.navMapHigh = high;
    drawNavNotes (g, M, 0.0, (double) B, low, high);

    const auto& timeline = view.timeline;
    if (timeline.triggerPlayback && ! timeline.cues.empty () && B > 0)
    {
        const auto labelFont = fonts.get (RollFonts::appBold, 8.0f);
        for (const auto& cue : timeline.cues)
        {
            if (! cue.enabled)
                continue;
            const float x = M.getX () + (float) cue.beat * M.getWidth () / (float) B;
            if (x < M.getX () || x > M.getRight ())
                continue;
            const auto colour = juce::Colour (cuePalette[paletteIndex (cue.colorIndex)]);
            g.setColour (withAlphaByte (colour, 0x80));
            g.fillRect (juce::Rectangle<float> ((float) (int) x, M.getY (), 1.0f, M.getHeight ()));
            const auto label =
                cue.anyKey ? juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")) : naming.rowLabel (cue.note);
            // The label's box is sized from its text and centred on the cue's line, so it can
            // reach past the map's edge for a cue near either end.
            const float w = labelFont.getStringWidthFloat (label) + 6.0f * s;
            const juce::Rectangle<float> box (x - w / 2.0f, M.getY () + s, w, 11.0f * s);
            g.setColour (withAlphaByte (colour, 0xb2));
            g.fillRoundedRectangle (box, 2.5f * s);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
            g.setFont (labelFont);
            g.drawText (label, box.toNearestInt (), juce::Justification::centred, true);
        }
    }
    drawNavViewport (g, M, 0.0, (double) B, low, high);
    // No zoom buttons are drawn here, so their bounds are emptied.
    painted.navPopupZoomOutButton = painted.navPopupZoomInButton = {};

    const float U = juce::jmin (12.0f, 10.0f * s), Z = P.getRight () - U - 2.0f, T = P.getBottom () - U - 2.0f;
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));
    // Corner grip of three parallel diagonals that shorten towards the corner: with U at 10 they
    // span 10, 7 and 4 px each way.
    for (int i = 0; i < 3; ++i)
        g.drawLine (Z + 0.3f * U * (float) i, T + U, Z + U, T + 0.3f * U * (float) i, 0.8f);
}

} // namespace quirkstave
