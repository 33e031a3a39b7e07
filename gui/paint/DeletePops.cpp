/*
 * Makes pictures of notes that are being deleted and plays them as a short pop. captureDeletePops
 * draws each note into an image of its own, sized by deletePopCaptureScale, and derives a rim mask
 * from it. DeletePopsPass later reads the pops from the view, places them by the current geometry
 * and fades them out by the clock.
 */
#include "appearance/Theme.h"
#include "gui/paint/DeletePopBudget.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollTheme.h"
#include "model/CurveMath.h"

#include <cmath>

namespace quirkstave
{

// With one note of 1000 by 100 the budget is 4 M, the root of 40 is about 6.3, and a cap of 2
// decides. With 64 notes each has 125000 pixels, so a box of 2000 by 500 gets about 0.35. The
// negated comparison also turns away NaN.
float deletePopCaptureScale (int batchSize, float boxWidth, float boxHeight, float scaleCap) noexcept
{
    const double pixels = (double) boxWidth * (double) boxHeight;
    if (batchSize < 1 || ! (pixels > 0.0) || ! std::isfinite (pixels))
        return 0.0f;
    const double budget = juce::jmin (deletePopBatchPixels / (double) batchSize, deletePopNotePixels);
    return (float) juce::jmin (std::sqrt (budget / pixels), (double) scaleCap);
}

// Marks in white the solid pixels that have a clear one within reach to the left, right, above or
// below. Alpha from 128 up counts as solid. Everything beyond the image counts as clear, so a
// shape cut off by the picture's edge has a rim there too.
juce::Image deletePopRimMask (const juce::Image& snapshot, int reach)
{
    const int w = snapshot.getWidth (), h = snapshot.getHeight ();
    juce::Image mask (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true, juce::SoftwareImageType ());
    if (w < 1 || h < 1)
        return mask;
    std::vector<bool> solid ((size_t) w * (size_t) h);
    {
        const juce::Image::BitmapData src (snapshot, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                solid[(size_t) y * (size_t) w + (size_t) x] = src.getPixelColour (x, y).getAlpha () >= 128;
    }
    const auto clearAt = [&] (int x, int y)
    { return x < 0 || y < 0 || x >= w || y >= h || ! solid[(size_t) y * (size_t) w + (size_t) x]; };
    juce::Image::BitmapData dst (mask, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (clearAt (x, y))
                continue;
            for (int d = 1; d <= reach; ++d)
                if (clearAt (x - d, y) || clearAt (x + d, y) || clearAt (x, y - d) || clearAt (x, y + d))
                {
                    dst.setPixelColour (x, y, juce::Colours::white);
                    break;
                }
        }
    return mask;
}

// Has to run while the doomed notes are still in notes, since ids not found there are ignored. The
// time passed as now must come from the same clock that drawDeletePops reads through nowMs.
std::vector<DeletePop> RollPainter::captureDeletePops (const std::vector<int>& noteIds, double now)
{
    std::vector<DeletePop> pops;
    shapes.sizeNoteTables ();
    std::vector<const NoteData*> doomed;
    for (const auto& n : notes)
        if (std::find (noteIds.begin (), noteIds.end (), n.id) != noteIds.end ())
            doomed.push_back (&n);
    // The order sets the stagger: pops run from left to right and, at equal starts, from low to
    // high pitch.
    std::stable_sort (doomed.begin (), doomed.end (),
                      [] (const NoteData* a, const NoteData* b)
                      { return a->start != b->start ? a->start < b->start : a->nn + a->mp < b->nn + b->mp; });
    const int count = (int) doomed.size ();
    if (count == 0)
        return pops;

    const auto area = geometry.noteArea ();
    const float clipTop = juce::jmin ((float) getHeight (), area.getY ());
    const float rowH = geometry.pixelsPerRow ();
    const float ppb = geometry.pixelsPerBeat ();
    const float cap = juce::jlimit (1.0f, 3.0f, lastPaintPixelScale);
    const bool solo = soloInForce ();
    int k = 0;

    for (auto* note : doomed)
    {
        const auto ng = noteGeometry (*note);
        // Starting both at 0 keeps the note's unbent pitch inside the range.
        double lo = 0.0, hi = 0.0;
        for (const auto& p : note->PP)
            lo = juce::jmin (lo, p.p), hi = juce::jmax (hi, p.p);
        bool rendered = false;
        for (const auto& lfo : note->LFO)
            for (const auto& p : lfo.GP)
                lo = juce::jmin (lo, p.p), hi = juce::jmax (hi, p.p), rendered = true;
        // The curve may swing beyond its points, so 65 samples across the note widen the range
        // further.
        if (! note->PP.empty () || rendered)
            for (int i = 0; i <= 64; ++i)
            {
                const double v = noteCurveOffsetAt (*note, i / 64.0);
                lo = juce::jmin (lo, v), hi = juce::jmax (hi, v);
            }
        const float yHi = ng.centreY + geometry.pitchOffsetToDeltaY (ng.exact, hi);
        const float yLo = ng.centreY + geometry.pitchOffsetToDeltaY (ng.exact, lo);
        const float top = juce::jmin (ng.pitchY, yHi, yLo);
        const float bottom = juce::jmax (ng.pitchY + rowH, yHi, yLo);
        const float lw = juce::jmax (1.0f, note->lineW >= 0.0f ? note->lineW : 1.0f);
        // Room for what is drawn outside the row: a row of 20 at line width 1 gives 14 + 10 = 24.
        const float margin = 0.7f * rowH * lw + 10.0f;

        const float left = std::floor (juce::jmax (area.getX (), ng.x - 10.0f));
        const float right = std::ceil (juce::jmin (area.getRight (), ng.x + ng.w + 10.0f));
        const float boxTop = std::floor (juce::jmax (clipTop, top - margin));
        const float boxBottom = std::ceil (juce::jmin ((float) getHeight (), bottom + margin));
        const float bw = right - left, bh = boxBottom - boxTop;
        // Drops notes that lie outside the visible area; written so that NaN fails as well.
        if (! (bw >= 2.0f) || ! (bh >= 2.0f))
            continue;

        const float s = deletePopCaptureScale (count, bw, bh, cap);
        if (s < 0.5f)
            continue;

        DeletePop pop;
        const int iw = juce::jmax (1, (int) std::ceil (s * bw)), ih = juce::jmax (1, (int) std::ceil (s * bh));
        pop.snapshot = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType ());
        {
            juce::Graphics g (pop.snapshot);
            // Shifts first and scales second, so the box's corner lands on pixel 0, 0 and
            // paintNote can go on using roll coordinates.
            g.addTransform (juce::AffineTransform::translation (-left, -boxTop).scaled (s));
            paintNote (g, *note, isNoteSelected (note->id));
            if (! pitchPointsHidden)
                paintPitchPoints (g, *note, notePaintGeometry (geometry), solo); // as the notes layer marks it
        }

        // The rim is about one roll pixel thick at the capture's scale, and never less than one
        // image pixel. The Graphics above must be gone before the image is read.
        pop.rimMask = deletePopRimMask (pop.snapshot, juce::jmax (1, juce::roundToInt (s)));

        pop.startBeat = note->start;
        pop.pitch = ng.exact;
        // The offsets are relative to the note and not to the screen, so the pop can be placed
        // anew when the view moves.
        pop.offsetX = left - ng.x;
        pop.offsetY = boxTop - ng.pitchY;
        pop.boxWidth = bw;
        pop.boxHeight = bh;
        pop.captureBeatWidth = juce::jmax (0.001f, ppb);
        pop.captureRowHeight = juce::jmax (0.001f, rowH);
        pop.alpha = solo && ! note->solo ? 0.28f : 1.0f;
        // k counts only captured notes, so a skipped one leaves no gap in the 12 ms rhythm.
        pop.startMs = now + 12.0 * k;
        pop.lastRect = juce::Rectangle<float> (left, boxTop, bw, bh).getSmallestIntegerContainer ();
        pops.push_back (std::move (pop));
        ++k;
    }
    return pops;
}

void DeletePopsPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    drawDeletePops (g);
}

void DeletePopsPass::drawDeletePops (juce::Graphics& g)
{
    const auto& deletePops = view.deletePops;
    if (deletePops.empty ())
        return;
    const auto area = geometry.noteArea ();
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (
        juce::Rectangle<float> (area.getX (), area.getY (), area.getWidth (), (float) getHeight () - area.getY ())
            .getSmallestIntegerContainer ());

    auto glow = Theme::get ().accent ();
    if (perceivedBrightness (glow) < 0.6f)
        glow = glow.brighter (0.5f);

    const double now = nowMs ();
    for (const auto& pop : deletePops)
    {
        const auto rect = deletePopArea (pop, geometry);
        if (! deletePopReach (rect).intersects (g.getClipBounds ()))
            continue;
        const auto centre = rect.getCentre ();
        auto zoomed = [&] (float z)
        {
            return juce::AffineTransform::scale (rect.getWidth () / (float) pop.snapshot.getWidth (),
                                                 rect.getHeight () / (float) pop.snapshot.getHeight ())
                .translated (rect.getX (), rect.getY ())
                .scaled (z, z, centre.x, centre.y);
        };
        // The note is already deleted but waits for its turn, so its picture stands in unchanged.
        if (now < pop.startMs)
        {
            g.setOpacity (pop.alpha);
            g.drawImageTransformed (pop.snapshot, zoomed (1.0f));
            continue;
        }
        const float G = (float) juce::jlimit (0.0, 1.0, (now - pop.startMs) / 240.0);
        const float I = 1.0f - G;
        const float H = std::sin (juce::jmin (G / 0.4f, 1.0f) * juce::MathConstants<float>::halfPi);
        const float opacity = I * I * I * pop.alpha;
        if (opacity <= 0.004f)
            continue;
        g.setOpacity (opacity);
        g.drawImageTransformed (pop.snapshot, zoomed (1.0f + 0.05f * H));
        g.setColour (glow.withAlpha (0.9f * pop.alpha * I * I));
        // The last argument fills the mask's shape with the current colour instead of drawing its
        // white pixels.
        g.drawImageTransformed (pop.rimMask, zoomed (1.02f + 0.1f * (1.0f - I * I)), true);
    }
}

} // namespace quirkstave
