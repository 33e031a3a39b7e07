/*
 * Draws the scan layers' images over the piano roll's grid, lined up with its beats and note rows,
 * and then a grip tab for the active layer. Three helpers turn bins and frequencies into rows and
 * pitches and find where a layer's strong content ends at the top. The paint also fills painted
 * with the tab's rectangle and a list of requests, which ask for a sharper image of the current
 * view or cancel one.
 */
#include "appearance/Theme.h"
#include "gui/paint/OverlayPasses.h"
#include "gui/paint/ScanLayerPaint.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

// Works out where a layer image must sit so that its bins, four to a semitone, meet the note rows.
// With 12 pixel rows and y108 = 0 the outer centres are 9 and 1050, a bin is 3 high, and the image
// runs from 7.5 for 1044, which is 348 bins.
SpectrogramRows spectrogramRows (const RollGeometry& geometry) noexcept
{
    SpectrogramRows rows;
    rows.rowHeight = geometry.pixelsPerRow ();
    rows.y108 = geometry.noteNumberToY (108);
    const float h = rows.rowHeight / 2.0f;
    const float P = rows.y108 + h + 0.25f * rows.rowHeight; // the highest bin's centre (107.75)
    const float Q = rows.y108 + h + 87.0f * rows.rowHeight; // the lowest's (21)
    // Half a bin: the image's edges lie that far beyond the centres of its outermost bins.
    const float R = (Q - P) / 347.0f * 0.5f;
    rows.top = P - R;
    rows.height = Q + R - rows.top;
    return rows;
}

// The reference frequency maps to pitch 69, and each doubling or octave shift adds 12: 880 against
// 440 with a shift of -1 gives 69 again. hz must be positive for the logarithm; the paint checks
// its band limits before it calls.
double scanBandPitch (double hz, double referenceHz, int octaveShift) noexcept
{
    return 12.0 * std::log2 (hz / juce::jmax (1.0, referenceHz)) + 69.0 + 12.0 * octaveShift;
}

// Takes the highest strong bin of each loud enough frame and returns one near the 90th percentile,
// so a few stray peaks do not decide. values holds the frames one after another, bins values each;
// the result is -1 when nothing qualifies.
int spectralTopContentBin (const float* values, int frames, int bins, const float* levels, int levelCount) noexcept
{
    if (values == nullptr || frames <= 0 || bins <= 0)
        return -1;
    levelCount = levels != nullptr ? juce::jmax (0, levelCount) : 0;
    float maxLevel = 0.0f;
    for (int f = 0; f < levelCount; ++f)
        maxLevel = juce::jmax (maxLevel, levels[f]);
    // Kept per thread so its storage is reused between calls, which is why it has to be cleared
    // first.
    thread_local std::vector<int> found;
    found.clear ();
    // Frames under a quarter of the loudest level are left out: with a largest level of 0.8, those
    // below 0.2.
    for (int f = 0; f < frames; ++f)
    {
        // Frames past the level list count as loud.
        if (f < levelCount && levels[f] < 0.25f * maxLevel)
            continue;
        const float* frame = values + (size_t) f * (size_t) bins;
        for (int b = bins - 1; b >= 0; --b)
            if (frame[b] >= 0.6f)
            {
                found.push_back (b);
                break;
            }
    }
    if (found.empty ())
        return -1;
    std::sort (found.begin (), found.end ());
    // Integer arithmetic rounds the index down: 11 entries give index 9, passing over the highest,
    // and a single entry gives index 0.
    return found[(found.size () - 1) * 9 / 10];
}

void SpectrogramPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    // Reset ahead of every return, so neither a tab nor requests of an earlier paint remain.
    painted.scanGripTab = {};
    painted.scanFineRequests.clear ();
    const auto& layers = view.scanLayerPaint;
    if (layers.empty ())
        return;
    settleBackground (); // the grid's held rows go under the layers
    const auto& geo = geometry;
    const auto area = geo.noteArea ();
    const float W0 = (float) getWidth (), H0 = (float) getHeight ();
    juce::Graphics::ScopedSaveState outer (g);
    const float clipTop = juce::jmin (H0, area.getY ());
    g.reduceClipRegion (juce::Rectangle<float> (area.getX (), clipTop, area.getWidth (), H0 - clipTop).toNearestInt ());

    const auto rows = spectrogramRows (geo);
    // Written as a negated test so that a height that is not a number also ends here.
    if (! (rows.height > 1.0f))
        return;
    const float scale = juce::jmax (1.0f, g.getInternalContext ().getPhysicalPixelScaleFactor ());
    const double beatLeft = geo.xToBeat (area.getX ()), beatRight = geo.xToBeat (area.getRight ());
    const double pitchTop = rows.pitchAt (area.getY ()), pitchBottom = rows.pitchAt (area.getBottom ());
    const int W = (int) std::lround (area.getWidth () * scale), H = (int) std::lround (area.getHeight () * scale);
    // Follows the row height in device pixels and is held between 0.8 and 2.5: scale 2 with 20
    // pixel rows gives 1.8.
    float detail = scale * rows.rowHeight * 0.045f;
    detail = detail < 0.8f ? 0.8f : juce::jmin (detail, 2.5f);
    // One view's worth of pixels is set aside for the active layer, which is never tested against
    // the budget. For a view of 2000 by 1000, seven other layers then fit and an eighth does not.
    std::int64_t budget = 16777216 - (std::int64_t) W * H;
    const bool anySolo = std::any_of (layers.begin (), layers.end (), [] (const ScanLayerPaint& l) { return l.solo; });
    auto cancel = [this] (const ScanLayerPaint& l) { painted.scanFineRequests.push_back ({l.id, true}); };

    float tabX = 0.0f, topContentY = 0.0f;
    bool tabKnown = false, topKnown = false;
    for (const auto& layer : layers)
    {
        if (! layer.visible || (anySolo && ! layer.solo))
        {
            cancel (layer);
            continue;
        }
        if (layer.image.isNull ())
            continue;
        // Undoes the active layer's drag translation before the next layer is drawn.
        juce::Graphics::ScopedSaveState state (g);
        const bool active = layer.id == view.activeScanLayerId;
        float e = 0.0f;
        if (active)
        {
            if (view.scanLayerDragging)
                e = geo.beatToX (layer.startBeat + view.scanLayerDragBeats) - geo.beatToX (layer.startBeat);
            if (e != 0.0f)
                g.addTransform (juce::AffineTransform::translation (e, 0.0f));
            if (const int bin = layer.topContentBin; bin >= 0)
            {
                topContentY = rows.yOf (bin * 0.25 + 21.0 + 12.0 * layer.octaveShift);
                topKnown = true;
            }
            // The drag offset is added by hand because the tab is drawn after the loop, outside
            // the translation.
            tabX = geo.beatToX (layer.startBeat) + e;
            tabKnown = true;
        }
        const float x0 = geo.beatToX (layer.startBeat), width = geo.beatToX (layer.endBeat) - x0;
        if (! (width > 1.0f))
            continue;
        bool fine = W > 0 && H > 0 && beatRight > beatLeft && pitchTop > pitchBottom && layer.fineRendering;
        if (fine && ! layer.analysisComplete)
            fine = false;
        else if (fine && ! active)
        {
            if (budget < (std::int64_t) W * H)
                fine = false;
            else
                budget -= (std::int64_t) W * H;
        }
        if (! fine)
            cancel (layer);

        juce::Graphics::ScopedSaveState inner (g);
        if (view.scanBandHighHz > view.scanBandLowHz && view.scanBandLowHz > 0.0)
        {
            // The higher frequency gives the smaller y, so it is the top of the band left visible.
            const float yHigh = rows.yOf (scanBandPitch (view.scanBandHighHz, layer.referenceHz, layer.octaveShift));
            const float yLow = rows.yOf (scanBandPitch (view.scanBandLowHz, layer.referenceHz, layer.octaveShift));
            g.reduceClipRegion ((int) area.getX (), (int) std::lround (yHigh), (int) area.getWidth (),
                                (int) std::lround (juce::jmax (0.0f, yLow - yHigh)));
        }
        g.setOpacity (juce::jlimit (0.0f, 1.0f, layer.opacity));
        const auto* sharp = layer.fine.get ();
        // A sharp image counts only while its generation matches the layer's; otherwise the coarse
        // image is drawn over the layer's full range.
        if (fine && sharp != nullptr && sharp->image.isValid () && sharp->generation == layer.generation)
        {
            // Placed by the beats and pitches it was made for, so one rendered for an earlier
            // scroll or zoom still lands where it belongs.
            const float fx0 = geo.beatToX (sharp->startBeat), fx1 = geo.beatToX (sharp->endBeat);
            const float fy0 = rows.yOf (sharp->topPitch), fy1 = rows.yOf (sharp->bottomPitch);
            if (fx1 - fx0 > 1.0f && fy1 - fy0 > 1.0f)
                g.drawImageTransformed (sharp->image,
                                        juce::AffineTransform::scale ((fx1 - fx0) / (float) sharp->image.getWidth (),
                                                                      (fy1 - fy0) / (float) sharp->image.getHeight ())
                                            .translated (fx0, fy0));
        }
        else
            g.drawImageTransformed (layer.image,
                                    juce::AffineTransform (width / (float) layer.image.getWidth (), 0.0f, x0, 0.0f,
                                                           rows.height / (float) layer.image.getHeight (), rows.top));
        // Asked for again on each paint, even when a sharp image was just drawn, and for the whole
        // visible range.
        if (fine)
            painted.scanFineRequests.push_back (
                {layer.id, false, beatLeft, beatRight, pitchTop, pitchBottom, W, H, detail});
    }

    if (! tabKnown)
        return;
    const float s = geo.uiScale, B = 18.0f * s, header = (float) geo.headerHeight;
    float T = header;
    if (topKnown)
    {
        // The tab aims to end 2 above the top content, within header and window. With s = 1,
        // header 30 and H0 = 600, content at 200 gives T = 180, at 40 gives 30, and at 700 gives
        // 582.
        const float D = topContentY - B - 2.0f * s;
        if (D >= header)
            T = juce::jmin (juce::jmax (H0 - B, header), D);
    }
    const float u = tabX - 7.0f * s, r = u + 14.0f * s;
    // A tab wholly behind the keys or past the right edge is not drawn, and its recorded rectangle
    // stays empty.
    if (! (r > (float) geo.keysWidth && u < W0))
        return;
    const float c = juce::jmin (7.0f * s, 3.0f * s, 9.0f * s);
    juce::Path tab;
    tab.startNewSubPath (u, T);
    tab.lineTo (r, T);
    tab.lineTo (r, T + B - c);
    tab.cubicTo (r, T + B - 0.45f * c, r - 0.45f * c, T + B, r - c, T + B);
    tab.lineTo (u + c, T + B);
    tab.cubicTo (u + 0.45f * c, T + B, u, T + B - 0.45f * c, u, T + B - c);
    tab.closeSubPath ();
    const auto accent = Theme::get ().accent ();
    g.setColour (view.scanLayerDragging ? accent : accent.withAlpha (0.85f));
    g.fillPath (tab);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.strokePath (tab, juce::PathStrokeType (s));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    for (int i = 0; i < 3; ++i)
        g.fillEllipse (tabX - s, T + (float) (4 * i + 4) * s, 2.0f * s, 2.0f * s);
    if (view.scanLayerDragging && T + B < H0)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x59));
        g.fillRect ((float) (int) tabX, T + B, 1.0f, H0 - (T + B));
    }
    painted.scanGripTab = {u, T, 14.0f * s, B};
}

} // namespace quirkstave
