/*
 * Paints the roll's background grid: row shades, scale tints, and bar, beat, subdivision and
 * groove lines. paint leads to drawGridThroughCache, which compares gridCacheKey with the key of
 * the stored picture and then shows that picture, rebuilds it, or draws afresh through
 * paintGridDirect. Both ways of making new pixels end in paintGridContent, which sends its
 * rectangles either straight to the Graphics or into a RectanglesFill for the painting threads. A
 * fill can stay in heldFrame after the pass, for the notes' pass to use, and holdGrid then marks
 * the grid as held. Inside paintGridContent the sections run back to front, later fills blending
 * over earlier ones.
 */
#include "appearance/Theme.h"
#include "gui/paint/GridPass.h"
#include "gui/paint/GridShades.h"
#include "gui/paint/NoteNaming.h"

#include <cmath>
#include <cstring>

namespace quirkstave
{

namespace
{
constexpr int straightLevels[] = {2, 4, 8, 16, 32};
constexpr int tripletLevels[] = {3, 6, 12, 24};
// One factor for each triplet level; it multiplies the gridAppear threshold from which that level
// begins to brighten.
constexpr float tripletFactors[] = {10.0f / 7.0f, 18.0f / 13.0f, 16.0f / 11.0f, 1.44f};
constexpr float intervalWeights[] = {1.0f, 0.1f, 0.35f, 0.65f, 0.7f, 0.8f, 0.08f, 0.9f, 0.4f, 0.5f, 0.3f, 0.15f};

// The % operator keeps the sign of a, so -1 % 12 is -1; adding n and reducing again gives 11,
// which can index a table. n must be positive.
int mod (int a, int n) noexcept
{
    return ((a % n) + n) % n;
}

// A colour with its alpha scaled, the result capped at 255.
juce::Colour scaledAlpha (juce::Colour c, float factor) noexcept
{
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (c.getAlpha () * factor)));
}

// Folds values in one after another, xor then multiply, so their order counts. Multiplying by an
// odd number loses nothing, so a change in a single value always changes the result. Floating
// values go in by their bits, which means even the smallest scroll gives a new key.
struct KeyHash
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    void add (std::uint64_t v) noexcept { h = (h ^ v) * 0x100000001b3ull; }
    void add (double v) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        add (bits);
    }
    void add (float v) noexcept { add ((double) v); }
    void add (int v) noexcept { add ((std::uint64_t) (std::int64_t) v); }
    void add (bool v) noexcept { add ((std::uint64_t) (v ? 1 : 0)); }
    void add (juce::Colour c) noexcept { add ((std::uint64_t) c.getARGB ()); }
};
// Where a beat's line lies once the groove has moved it; beatToX of the beat itself while no
// groove is active.
float groovedBeatToX (const RollGeometry& geometry, const TimeGridState& grid, double beat)
{
    return geometry.beatToX (grid.warp (beat));
}
} // namespace

// The cached picture is reused for as long as this number stays the same, so an input left out
// would let an outdated grid stay on screen. The folded rows' hash and the focused note's number
// and colours go in only while they matter, which spares needless rebuilds.
std::uint64_t GridPass::gridCacheKey () const
{
    const auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    const auto& grid = view.timeGrid;
    const auto& pitch = naming.grid;
    KeyHash k;
    k.add (getWidth ());
    k.add (getHeight ());
    k.add (geometry.keysWidth);
    k.add (geometry.headerHeight);
    k.add (geometry.noteArea ().getBottom ());
    k.add (geometry.zoomX);
    k.add (geometry.zoomY);
    k.add (geometry.scrollX);
    k.add (geometry.scrollY);
    k.add (geometry.timelineBeats);
    k.add (grid.counting.beatsPerBar ());
    k.add (grid.counting.beatUnit ());
    k.add (grid.counting.preRollBeats ());
    k.add (grid.division.division);
    k.add (grid.division.triplet);
    k.add (grid.division.dotted);
    k.add (view.perThemeOpacity);
    k.add (grid.flatBackground);
    k.add (barGroupShading ());
    k.add (pitch.scaleHighlight);
    k.add (pitch.scaleRoot);
    k.add (pitch.scaleMode);
    k.add (pitch.pitchDivision);
    k.add (geometry.rowsFolded);
    if (geometry.rowsFolded)
        k.add (view.foldedRowsHash);
    k.add (settings.gridDetail);
    k.add (settings.gridBeatPct);
    k.add (settings.gridRowPct);
    for (float v : settings.gridSubPct)
        k.add (v);
    for (float v : settings.gridAppear)
        k.add (v);
    k.add (settings.scaleWashBrightness);
    k.add (theme.skinIndex ());
    k.add (theme.identity ());
    k.add (juce::Colour (skin.gridLine));
    k.add (theme.background ());
    k.add (rowShade (0, theme.background (), theme.isLight ()));
    k.add (blackKeyRowShade ());
    k.add (oddBandRowShade ());
    k.add (oddBandBlackKeyRowShade ());
    k.add (theme.accent ());
    k.add (juce::Colour (skin.rollBottom));
    k.add (skin.rollSpan);
    for (const auto& stop : skin.rollStops)
    {
        k.add (stop.position);
        k.add (juce::Colour (stop.colour));
    }
    k.add (grid.grooveActive);
    k.add (grid.grooveHash);
    k.add (grid.grooveDialogOpen);
    k.add (grid.scalePredictor);
    k.add (focusedNoteId);
    if (grid.scalePredictor)
        for (const auto& n : notes)
            if (n.id == focusedNoteId)
            {
                k.add (n.nn);
                k.add (n.hasCustomColours);
                k.add ((std::uint64_t) n.colA);
                break;
            }
    return k.h;
}

void GridPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const bool timed = profile.active;
    const double started = timed ? juce::Time::getMillisecondCounterHiRes () : 0.0;
    drawGridThroughCache (g);
    // Keeps a slowly sinking peak: after a frame of 10 ms a faster one still shows 9.95, so a
    // single slow frame stays readable.
    if (timed)
        profile.groupMs[PaintProfile::grid] =
            juce::jmax (profile.groupMs[PaintProfile::grid] * 0.995f,
                        (float) (juce::Time::getMillisecondCounterHiRes () - started));
}

void GridPass::drawGridThroughCache (juce::Graphics& g)
{
    // The picture is stored in device pixels: 801 units at a scale of 1.5 need 1201.5, rounded up
    // to 1202. A scale outside 1 to 4 is clamped, and the context's own transform makes up the
    // difference when the picture is shown.
    const float s = juce::jlimit (1.0f, 4.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ());
    const int W = juce::jmax (1, (int) std::ceil ((float) getWidth () * s));
    const int H = juce::jmax (1, (int) std::ceil ((float) getHeight () * s));
    const auto key = gridCacheKey ();

    if (settings.useSoftwareRenderer)
    {
        gridCacheSeenKey = key;
        paintGridDirect (g);
        return;
    }
    // A stored picture serves again after a short detour: if the key goes from A to B and back
    // before B is built, A's picture is still there. The scale is compared on its own because the
    // key does not contain it.
    const bool hit = gridCacheImage.isValid () && key == gridCacheImageKey && s == gridCacheScale
                     && gridCacheImage.getWidth () == W && gridCacheImage.getHeight () == H;
    if (! hit)
    {
        const double now = nowMs ();
        // A rebuild waits until the key has held still for 150 ms, so scrolling and zooming draw
        // directly instead of filling a whole picture for each frame. The first sight of a key
        // starts the clock. Nothing here asks for a repaint, so the build comes with whichever
        // paint follows the wait.
        if (key != gridCacheSeenKey)
        {
            gridCacheSeenKey = key;
            gridCacheKeyChangedMs = now;
            paintGridDirect (g);
            return;
        }
        if (now - gridCacheKeyChangedMs < 150.0)
        {
            paintGridDirect (g);
            return;
        }
        // An image of the right size is wiped and used again. The wipe is needed because the
        // translucent fills would otherwise blend over the old grid.
        if (gridCacheImage.isValid () && gridCacheImage.getWidth () == W && gridCacheImage.getHeight () == H)
            gridCacheImage.clear (gridCacheImage.getBounds ());
        else
            gridCacheImage = juce::Image (juce::Image::ARGB, W, H, true, juce::SoftwareImageType ());
        if (! gridCacheImage.isValid ())
        {
            gridCacheImageKey = 0;
            paintGridDirect (g);
            return;
        }
        {
            juce::Graphics ig (gridCacheImage);
            ig.addTransform (juce::AffineTransform::scale (s));
            paintGridContentInStrips (ig);
        }
        // gridCacheRows belongs to the finished picture and both blends below read through it, so
        // it is found after painting. The key and scale are stored last, once there is a complete
        // picture for them to vouch for.
        gridCacheRows.find (gridCacheImage);
        gridCacheImageKey = key;
        gridCacheScale = s;
        ++gridCacheRebuilds;
    }

    // The picture is blended row by row with the held background, in the notes' pass when
    // there is one.
    const auto toRoll = juce::AffineTransform::scale (1.0f / s);
    // JUCE draws images with the opacity of the current colour, so an opaque one is set first.
    g.setColour (juce::Colours::black);
    // From 200000 pixels, such as 500 by 400, the picture is left in heldFrame and the pass ends
    // without blending it here. pixels is asked only after prepare has succeeded.
    if (strips.writesInStrips () && heldFrame.gridImage.prepare (g, gridCacheImage, toRoll)
        && heldFrame.gridImage.pixels () >= 200000)
    {
        heldFrame.gridImage.readRowsThrough (gridCacheRows);
        holdGrid (g);
        return;
    }
    // A prepared fill that was too small is given up and the background settled before prepare is
    // tried again, this time for a blend that happens at once.
    heldFrame.gridImage.release ();
    settleBackground ();
    // The renderer's own blend of a whole picture costs more than drawing the grid afresh.
    if (heldFrame.gridImage.prepare (g, gridCacheImage, toRoll))
    {
        heldFrame.gridImage.readRowsThrough (gridCacheRows);
        heldFrame.gridImage.blendRows (heldFrame.gridImage.top (), heldFrame.gridImage.bottom ());
        heldFrame.gridImage.release ();
        return;
    }
    heldFrame.gridImage.release ();
    if (! g.getClipBounds ().isEmpty ())
        g.drawImageTransformed (gridCacheImage, toRoll);
}

// Expects a prepared gridImage or gridFill in heldFrame. With no held background to join, or while
// the probe is active, the work is settled at once; otherwise the marks are prepared so that the
// passes in between can add to the held rows.
void GridPass::holdGrid (juce::Graphics& g)
{
    heldFrame.gridHeld = true;
    if (! heldFrame.backgroundHeld || profile.probe.active)
    {
        settleBackground ();
        return;
    }
    // The passes up to the notes add their rectangles to the held rows.
    heldFrame.marksHeld = heldFrame.marks.prepare (g);
}

// Equal divisions stay off the held route because their steps can carry text, which a list of
// rectangles cannot take.
void GridPass::paintGridDirect (juce::Graphics& g)
{
    // With nothing but rectangles to fill, a large frame gets them from the painting threads,
    // held with the background for the notes' pass.
    if (! naming.grid.isEdoGrid () && strips.writesInStrips () && heldFrame.gridFill.prepare (g)
        && heldFrame.gridFill.pixels () >= 200000)
    {
        paintGridContent (g, &heldFrame.gridFill);
        holdGrid (g);
        return;
    }
    heldFrame.gridFill.release ();
    settleBackground ();
    paintGridContent (g, nullptr);
}

// Fills the cached picture, which has to be complete on return, so nothing is left in heldFrame:
// the local fill is written in strips and then released. The lambda captures nothing and gets the
// fill back through its void pointer.
void GridPass::paintGridContentInStrips (juce::Graphics& g)
{
    RectanglesFill fill;
    if (! naming.grid.isEdoGrid () && strips.writesInStrips () && fill.prepare (g) && fill.pixels () >= 200000)
    {
        paintGridContent (g, &fill);
        strips.writeRowsInStrips (fill.top (), fill.bottom (), &fill,
                                  [] (const void* f, int top, int bottom)
                                  { static_cast<const RectanglesFill*> (f)->fillRows (top, bottom); });
        fill.release ();
        return;
    }
    paintGridContent (g, nullptr);
}

// With held null, rectangles go to g at once. Otherwise they are collected in held in the same
// order, and g is asked only for its clip and scale.
void GridPass::paintGridContent (juce::Graphics& g, RectanglesFill* held)
{
    const auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    const auto& grid = view.timeGrid;
    const auto& pitchGrid = naming.grid;
    const int width = getWidth (), height = getHeight ();
    const int keysWidth = geometry.keysWidth, headerHeight = geometry.headerHeight;
    const auto area = geometry.noteArea ();
    const float rowHeight = geometry.pixelsPerRow (), ppb = geometry.pixelsPerBeat ();
    // The negated comparisons also turn away NaN, which a plain test for <= 0 would let through to
    // the arithmetic below.
    if (! (rowHeight > 0.0f) || ! (ppb > 0.0f) || width <= keysWidth)
        return;

    const double beatsPerBar = grid.counting.beatsPerBar (), beatUnit = grid.counting.beatUnit ();
    const int numerator = grid.counting.numerator;
    const double detailPx = settings.gridDetail * ppb;
    const float lineAlpha = view.perThemeOpacity;
    // The square root lifts faint settings: a lineAlpha of 0.25 counts as 0.35 and gives about
    // 0.54, while from 0.49 upwards the plain value is the larger one, so 0.5 gives 0.775.
    const float gridAlpha =
        juce::jlimit (0.0f, 1.0f, 1.55f * juce::jmax (lineAlpha, 0.7f * std::sqrt (juce::jmax (0.0f, lineAlpha))));
    const int subdivisions = gridSubdivisions ();
    // The visible span in whole beats, with one more at the end for a partly visible beat: 400
    // beats at zoomX 10 and scrollX 20.5 run from 20 to 61. The rows below follow the same plan
    // with 128 in place of the beats.
    const int firstBeat = (int) std::floor (geometry.scrollX);
    const int lastBeat = juce::jmin (geometry.timelineBeats,
                                     (int) ((float) geometry.timelineBeats / geometry.zoomX + geometry.scrollX) + 1);
    const int rowCount = geometry.rowCount ();
    const int firstRow = juce::jmax (0, (int) geometry.scrollY);
    const int lastRow = juce::jmin ((int) (128.0f / geometry.zoomY + geometry.scrollY) + 1, rowCount - 1);
    // Read from the context, so while the cached picture is being built this is that picture's
    // scale and lines snap to its pixels.
    const float S = juce::jmax (1.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ());
    const auto clip = g.getClipBounds ().toFloat ();
    const float bandTop = clip.getY () - 4.0f, bandBottom = clip.getBottom () + 4.0f;
    const bool light = theme.isLight ();
    const auto background = theme.background (), accent = theme.accent ();
    const auto gridLine = juce::Colour (skin.gridLine);
    const float noteTop = area.getY ();
    const bool edo = pitchGrid.isEdoGrid ();

    auto fill = [&] (juce::Rectangle<float> r, juce::Colour c)
    {
        if (held != nullptr)
            held->add (r, c);
        else
        {
            g.setColour (c);
            g.fillRect (r);
        }
    };
    auto snap = [S] (float v) { return (float) std::round (S * v) / S; };
    // A vertical line of w device pixels at x, from the note area's top to the bottom.
    auto vertical = [&] (float x, float w, juce::Colour c)
    {
        // Centres the line on the middle of the unit holding x, then moves its left edge to a
        // device pixel. With x 100.3, S 2 and w 2 the left edge is 100 and the width 1, exactly
        // two device pixels.
        const float left = (float) std::round ((std::floor (x) + 0.5f) * S - w / 2.0f) / S;
        fill ({left, noteTop, w / S, (float) height - noteTop}, c);
    };
    auto rowTop = [&] (int r) -> float
    {
        // Unfolded rows are evenly spaced, so the index is enough; folded rows are placed by the
        // note number each one stands for.
        if (! geometry.rowsFolded)
            return (float) headerHeight + rowHeight * ((float) r - geometry.scrollY);
        return geometry.pitchToY ((double) geometry.rowNoteNumber (r));
    };
    auto rowVisible = [&] (float y) {
        return y + rowHeight >= juce::jmax ((float) headerHeight, bandTop)
               && y <= juce::jmin ((float) height, bandBottom);
    };

    // 1. The steps of an equal division.
    if (edo)
    {
        const int n = pitchGrid.pitchDivision;
        // The size of one step in semitones: 24 to the octave gives 0.5. Steps are counted from
        // pitch 60, so i is negative below it.
        const double t = 12.0 / n;
        const int rootDegree = pitchGrid.edoRootDegree ();
        const float stepHeight = rowHeight * (float) t, half = rowHeight / 2.0f;
        const float u = geometry.uiScale;
        // The bottom edge has the lowest pitch and so supplies the start. One extra step at either
        // end covers those cut by an edge.
        const int from = (int) std::floor ((geometry.yToPitch ((float) height) - 60.0) / t) - 1;
        const int to = (int) std::ceil ((geometry.yToPitch ((float) headerHeight) - 60.0) / t) + 1;
        for (int i = from; i <= to; ++i)
        {
            const double p = 60.0 + i * t;
            if (p < -0.6 || p > 127.6)
                continue;
            // pitchToY gives the top of a full row, so half a row is added to reach the pitch's
            // centre; the band then extends half a step to either side.
            const float top = geometry.pitchToY (p + t / 2.0) + half, bottom = geometry.pitchToY (p - t / 2.0) + half;
            if (bottom < (float) headerHeight || top > (float) height)
                continue;
            // With n 19 and a root degree of 3, an i of -1 is degree 18 and lies 15 steps above
            // the root. Odd degrees take the black keys' shade.
            const int degree = mod (i, n), rel = mod (degree - rootDegree, n);
            auto colour = (degree % 2 != 0) ? blackKeyRowShade () : rowShade (0, background, light);
            if (rel == 0)
                colour = colour.overlaidWith (accent.withAlpha (0.07f));
            fill ({(float) keysWidth, top, (float) (width - keysWidth), bottom - top}, colour);
            // The line lies on the step's top edge. For rel n - 1, the step just below a root,
            // that edge is the root's lower boundary, so the octave's start gets the stronger
            // line.
            if (top >= (float) headerHeight)
                fill ({area.getX (), (float) (int) top, area.getWidth (), 1.0f},
                      scaledAlpha (gridLine, (rel == n - 1 ? 1.1f : 0.5f) * lineAlpha));
            if (stepHeight >= 9.0f * u && held == nullptr)
            {
                const auto text = juce::String (rel) + "\\" + juce::String (n) + "  " + naming.edoNoteName (p);
                const auto font = fonts.get (RollFonts::ui, juce::jlimit (7.5f, 11.0f, 0.62f * stepHeight / u));
                const float centre = geometry.pitchToY (p) + half;
                g.setColour ((rel == 0 ? accent : juce::Colour (0xff64748b))
                                 .withAlpha (stepHeight >= 13.0f * u ? 0.85f : 0.55f));
                g.setFont (font);
                g.drawText (text,
                            juce::Rectangle<int> (
                                (int) ((float) keysWidth + 5.0f * u), (int) (centre - stepHeight / 2.0f),
                                (int) std::ceil (font.getStringWidthFloat (text) + 6.0f * u), (int) stepHeight),
                            juce::Justification::centredLeft, true);
            }
        }
    }

    // 2. The pitch rows, shaded by key and by bands of bars.
    if (! edo)
    {
        const RollGradient gradient (skin);
        const bool spanPitches = skin.rollSpan == 1;
        int bars = 4;
        // Bands double in length until they are at least 96 wide or reach 64 bars: with 4 beats to
        // the bar and 5 pixels to the beat, 4 bars make 80, so 8 bars are used. This keeps the
        // bands from flickering past as thin stripes when zoomed out.
        while ((double) bars * beatsPerBar * ppb < 96.0 && bars < 64)
            bars *= 2;
        const double bandBeats = bars * beatsPerBar;
        const int firstBand = (int) std::floor (firstBeat / bandBeats),
                  lastBand = (int) std::floor (lastBeat / bandBeats);
        for (int r = firstRow; r <= lastRow; ++r)
        {
            const int p = geometry.rowNoteNumber (r);
            const float y = rowTop (r);
            if (! rowVisible (y))
                continue;
            const bool shaded = RollNaming::isBlackKey (mod (p, 12)) && ! grid.flatBackground;
            // Spanning the pitches, the gradient is fixed to the notes, from 0 at pitch 127 to 1
            // at pitch 0, and scrolls with them. Otherwise it follows the row's centre on screen
            // and stays put.
            const auto base =
                gradient.hasRollGradient ()
                    ? gradient.rollGradientColourAt (spanPitches ? (float) (127 - p) / 127.0f
                                                                 : (y + rowHeight / 2.0f - (float) headerHeight)
                                                                       / (float) juce::jmax (1, height - headerHeight))
                    : background;
            for (int b = firstBand; b <= lastBand; ++b)
            {
                // Bit 1 tells odd bands from even ones and bit 0 the shaded black keys, so kind
                // runs from 0 to 3. The & also gives 1 for negative odd bands.
                const int kind = 2 * (b & 1) + (shaded ? 1 : 0);
                const float x0 = juce::jmax ((float) keysWidth, geometry.beatToX (b * bandBeats));
                const float x1 = juce::jmin ((float) width, geometry.beatToX ((b + 1) * bandBeats));
                if (x1 > x0)
                {
                    // Edges are snapped first and sizes taken from the snapped edges, so two
                    // neighbouring bands meet on the same device pixel without a gap or overlap.
                    const float l = snap (x0), t = snap (y), rr = snap (x1), bb = snap (y + rowHeight);
                    fill ({l, t, rr - l, bb - t}, rowShade (kind, base, light));
                }
            }
        }
    }

    // The switched-on bar groups: every other band of bars is tinted over the whole note area, a
    // step stronger than the rows' own band shades so the groups read at a glance.
    if (barGroupShading ())
    {
        // The same doubling as for the row shades, so the tint falls exactly on their odd bands.
        // It is worked out again because this section also runs for equal divisions, which skip
        // the rows.
        int bars = 4;
        while ((double) bars * beatsPerBar * ppb < 96.0 && bars < 64)
            bars *= 2;
        const double bandBeats = bars * beatsPerBar;
        const auto tint = light ? juce::Colours::black.withAlpha (0.05f) : juce::Colours::white.withAlpha (0.045f);
        const float top = juce::jmax (noteTop, bandTop), bottom = juce::jmin ((float) height, bandBottom);
        for (int b = (int) std::floor (firstBeat / bandBeats); b <= (int) std::floor (lastBeat / bandBeats); ++b)
        {
            if ((b & 1) == 0)
                continue;
            const float x0 = juce::jmax ((float) keysWidth, geometry.beatToX (b * bandBeats));
            const float x1 = juce::jmin ((float) width, geometry.beatToX ((b + 1) * bandBeats));
            if (x1 > x0 && bottom > top)
                fill ({snap (x0), top, snap (x1) - snap (x0), bottom - top}, tint);
        }
    }

    // 3. The highlighted scale.
    const float wash = settings.scaleWashBrightness;
    if (pitchGrid.scaleHighlight && ! edo && ! geometry.rowsFolded && wash > 0.001f)
    {
        // A wash of 1 gives alphas of 0.115 and 0.04. The caps keep a bright setting from hiding
        // the row shades underneath.
        const auto root = brighterBy (accent, 0.35f).withAlpha (juce::jlimit (0.0f, 0.45f, 0.115f * wash));
        const auto member = accent.withAlpha (juce::jlimit (0.0f, 0.3f, 0.04f * wash));
        for (int r = firstRow; r <= lastRow; ++r)
        {
            const int p = geometry.rowNoteNumber (r);
            const float y = rowTop (r);
            if (rowVisible (y) && pitchGrid.isPitchInScale (p))
                fill ({(float) keysWidth, y, (float) (width - keysWidth), rowHeight},
                      mod (p, 12) == pitchGrid.scaleRoot ? root : member);
        }
    }

    // 4. The predictor's tint by interval to the focused note.
    if (grid.scalePredictor && focusedNoteId >= 0)
        for (const auto& note : notes)
            if (note.id == focusedNoteId)
            {
                if (note.nn < 0)
                    break;
                const auto colour = note.hasCustomColours ? juce::Colour (note.colA) : accent;
                for (int r = firstRow; r <= lastRow; ++r)
                {
                    const int p = geometry.rowNoteNumber (r);
                    const float y = rowTop (r);
                    if (! rowVisible (y) || (pitchGrid.scaleHighlight && ! pitchGrid.isPitchInScale (p)))
                        continue;
                    // The weight is looked up by the semitones from the focused note up to the
                    // row, octaves dropped. For note 60, row 67 is 7 up and weighs 0.9, giving a
                    // row alpha of 0.135 and 0.45 for the strip at its left; row 59 counts as 11
                    // up and weighs 0.15.
                    const float w = intervalWeights[mod (mod (p, 12) - note.nn % 12, 12)];
                    fill ({(float) keysWidth, y, (float) (width - keysWidth), rowHeight}, colour.withAlpha (0.15f * w));
                    fill ({(float) keysWidth, y, 3.0f, rowHeight}, colour.withAlpha (0.5f * w));
                }
                break;
            }

    // 5. Row lines.
    if (! edo || geometry.rowsFolded)
    {
        const auto colour = scaledAlpha (gridLine, gridAlpha * settings.gridRowPct);
        // One row further than lastRow, and up to rowCount itself, because the line at a row's top
        // also closes the row above it.
        const int next = (int) (128.0f / geometry.zoomY + geometry.scrollY) + 2;
        const int end = next < rowCount ? next : rowCount;
        for (int r = firstRow; r <= end; ++r)
        {
            const float y = rowTop (r);
            if (y >= (float) headerHeight && y <= (float) height && area.getWidth () > 0.0f)
                fill ({area.getX (), (float) (int) y, area.getWidth (), 1.0f}, colour);
        }
    }

    // 6. Bar and beat lines.
    const float barFade = detailPx < 5.0 ? 0.0f : detailPx < 10.0 ? (float) (detailPx - 5.0) / 5.0f : 1.0f;
    // Nothing below 14, full from 24, and a straight ramp between: a detailPx of 19 gives 0.5. Bar
    // lines ramp earlier, from 5 to 10, so they outlast beat lines when zooming out.
    const float beatFade = detailPx < 14.0 ? 0.0f : detailPx < 24.0 ? (float) (detailPx - 14.0) / 10.0f : 1.0f;
    {
        const int firstBar = (int) std::floor (firstBeat / beatsPerBar),
                  lastBar = (int) std::floor (lastBeat / beatsPerBar);
        const auto strong = (light ? darkerBy (gridLine, 0.25f) : brighterBy (gridLine, 0.25f));
        const auto strongColour = scaledAlpha (strong, juce::jmin (1.0f, 1.1f * gridAlpha));
        const auto barColour = scaledAlpha (gridLine, barFade * gridAlpha);
        const auto beatColour = scaledAlpha (gridLine, gridAlpha * settings.gridBeatPct * beatFade);
        // Widths are whole device pixels, and the added 0.25 lets a scale just short of the next
        // whole pixel reach it. At S 1 the three widths are 2, 1 and 1; at S 1.5 they are 3, 2 and
        // 1.
        const float strongW = juce::jmax (1.0f, std::floor (2.0f * S + 0.25f));
        const float barW = juce::jmax (1.0f, std::floor (1.5f * S + 0.25f));
        const float beatW = juce::jmax (1.0f, std::floor (S + 0.25f));
        for (int k = firstBar; k <= lastBar; ++k)
        {
            const float x = geometry.beatToX (k * beatsPerBar);
            if (x >= (float) keysWidth && x <= (float) width)
            {
                // Every fourth bar is drawn at any zoom, so some orientation remains once the
                // other bar lines have faded out.
                if (mod (k, 4) == 0)
                    vertical (x, strongW, strongColour);
                else if (barFade > 0.01f)
                    vertical (x, barW, barColour);
            }
            // j starts at 1 because beat 0 is the bar line itself.
            if (subdivisions > 0 && beatFade > 0.01f && numerator > 1)
                for (int j = 1; j < numerator; ++j)
                {
                    const float bx = geometry.beatToX (k * beatsPerBar + j * beatUnit);
                    if (bx >= (float) keysWidth && bx <= (float) width)
                        vertical (bx, beatW, beatColour);
                }
        }
    }

    // 7. Subdivision lines, finer levels fading in with the zoom.
    {
        const bool triplet = grid.division.triplet;
        const int levels = triplet ? 4 : 5;
        for (int level = 0; level < levels; ++level)
        {
            const int c = triplet ? tripletLevels[level] : straightLevels[level];
            // Levels run from coarse to fine, so the first one that is finer than the chosen
            // division, or whose lines would stand less than 4 apart, rules out the rest as well.
            if (subdivisions < c || ppb / (float) c < 4.0f)
                break;
            const float A =
                settings.gridAppear[(size_t) juce::jmin (level, 4)] * (triplet ? tripletFactors[level] : 1.0f);
            // A level has 0.3 of its strength up to its threshold A and all of it from twice A:
            // with A 20 a detailPx of 30 gives 0.65. The division picked by the user is shown in
            // full whatever the zoom.
            float fade = juce::jlimit (0.3f, 1.0f, 0.3f + 0.7f * (float) (detailPx - A) / A);
            if (grid.division.division >= 0 && subdivisions == c)
                fade = 1.0f;
            const float a = gridAlpha * settings.gridSubPct[(size_t) juce::jmin (level, 4)] * fade;
            if (a < 0.004f)
                continue;
            const auto colour = gridLine.withAlpha (a);
            const bool grooved = grid.grooveActive;
            for (int j = firstBeat; j < lastBeat; ++j)
                for (int m = 1; m < c; ++m)
                {
                    // Even positions reduce to a coarser level, as 2/4 is 1/2, and drawing them
                    // again would darken those lines.
                    if (level > 0 && m % 2 == 0)
                        continue;
                    const double position = j + (double) m / c;
                    const float x = groovedBeatToX (geometry, grid, position);
                    if (x < (float) keysWidth || x > (float) width)
                        continue;
                    auto lineColour = colour;
                    if (grooved)
                    {
                        // q is the position in groove steps: with a grooveDivision of 4, 1.25 is
                        // step 5 and 1.125 is 4.5, between steps. While the dialog is open, odd
                        // steps that the groove really moves take the accent; lines between steps
                        // are weakened, and the remaining ones keep the level's colour.
                        const double q = position * juce::jmax (1, grid.grooveDivision);
                        const bool onStep = std::abs (q - std::round (q)) < 1e-6;
                        if (grid.grooveDialogOpen && onStep && ((long long) std::round (q)) % 2 != 0
                            && std::abs (grid.warp (position) - position) > 1e-9)
                            lineColour = accent.withAlpha (juce::jlimit (0.35f, 0.9f, 3.0f * a + 0.25f));
                        else if (! onStep)
                            lineColour = gridLine.withAlpha (0.45f * a);
                    }
                    // The same placing as in vertical, for a line one device pixel wide.
                    const float left = (float) std::round ((std::floor (x) + 0.5f) * S - 0.5f) / S;
                    fill ({left, noteTop, 1.0f / S, (float) height - noteTop}, lineColour);
                }
        }
    }

    // 8. Dotted values, restarting at every bar.
    if (grid.division.dotted && grid.division.division >= 1)
    {
        const auto colour = accent.withAlpha (juce::jmax (0.3f, 0.5f * lineAlpha));
        forEachDottedGridLine (
            firstBeat, lastBeat, beatsPerBar, grid.division.division,
            [&] (double position)
            {
                const float x = groovedBeatToX (geometry, grid, position);
                if (x >= (float) keysWidth && x <= (float) width)
                    fill ({(float) std::round (x) - 0.5f, noteTop, 1.0f, (float) height - noteTop}, colour);
            });
    }

    // 9. Groove steps.
    if (grid.grooveActive)
    {
        const int steps = juce::jmax (1, grid.grooveDivision);
        // A division read from a file is kept as stored; past this many lines a beat is solid anyway,
        // and painting them would take forever.
        constexpr int mostPaintedSteps = 1024;
        const auto colour =
            accent.withAlpha (juce::jlimit (0.0f, 1.0f, (grid.grooveDialogOpen ? 0.55f : 0.3f) * lineAlpha));
        const float L = grid.grooveDialogOpen ? 1.4f : 1.1f;
        // Only odd steps are visited, the ones a groove's accent marks also use: 4 steps give 0.25
        // and 0.75. The margin above 1 lets s equal steps, so a single step to the beat is tested
        // at the beat's end. Past the limit no groove lines are drawn.
        for (int j = firstBeat; j < lastBeat && steps <= mostPaintedSteps; ++j)
            for (int s = 1; (double) s / steps < 1.000000001; s += 2)
            {
                const double position = j + (double) s / steps;
                const double warped = grid.warp (position);
                const float x = geometry.beatToX (warped);
                // Steps the groove leaves in place get no line of their own, since the ordinary
                // grid already covers them.
                if (std::abs (warped - position) >= 1e-9 && x >= (float) keysWidth && x <= (float) width)
                    fill ({x - L / 2.0f, noteTop, L, (float) height - noteTop}, colour);
            }
    }

    // 10. Before the start bar.
    const double preRoll = grid.counting.preRollBeats ();
    // Drawn last so that the translucent black also darkens the lines of the pre-roll, from beat 0
    // to its end.
    if (preRoll > 0.0)
    {
        const float x0 = juce::jmax ((float) keysWidth, geometry.beatToX (0.0)), x1 = geometry.beatToX (preRoll);
        if (x1 > x0)
            fill ({x0, (float) headerHeight, x1 - x0, (float) height - noteTop}, juce::Colour (0x50000000));
    }
}

} // namespace quirkstave
