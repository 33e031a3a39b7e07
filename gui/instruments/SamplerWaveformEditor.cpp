/*
 * Paints a sample's waveform with its play, loop and crossfade markers, and turns mouse gestures
 * on it into pans of the view or edits on the sampler. Painting leaves a hit box in handles for
 * the markers it shows; waveformMouseDown tests those boxes and records either a dragHandle or a
 * pan, which waveformMouseDrag then acts on. Painting and dragging share viewStart and viewEnd,
 * where a viewEnd of 0 stands for the end of the sample. Dragging maps pixels through waveArea, so
 * it agrees with the picture only when the waveform is drawn into that same rectangle.
 */
#include "appearance/Theme.h"
#include "gui/instruments/BuiltInSamplerPanel.h"
#include "gui/instruments/InstrumentPanelHelpers.h"
#include "gui/kit/UiFonts.h"
#include "instruments/BuiltInSampler.h"

#include <cmath>

namespace quirkstave
{

void BuiltInSamplerPanel::drawWaveformEditor (juce::Graphics& g, juce::Rectangle<float> area, const SampleData& sample)
{
    const int n = sample.numSamples;
    // Frames in view, the scale behind every x position below. Below one there is nothing to
    // divide by, so painting stops before it touches any handle.
    const int S = (viewEnd > 0 ? viewEnd : n) - viewStart;
    if (S < 1)
        return;
    const float x0 = area.getX (), y0 = area.getY (), W = area.getWidth (), H = area.getHeight (), m = y0 + H / 2.0f;
    const auto accent = Theme::get ().accent ();
    auto xOf = [&] (int f) { return x0 + (float) (f - viewStart) / (float) S * W; };

    juce::Path upper, lower;
    upper.startNewSubPath (x0, m);
    lower.startNewSubPath (x0, m);
    const int columns = (int) W, per = std::max (1, S / columns);
    // The block cache pays off only when a column spans several blocks. Closer in, the frames are
    // read directly and the cache is neither built nor consulted.
    if (per >= 4 * peakBlock)
        updatePeaks (sample);
    const bool useBlocks = per >= 4 * peakBlock && ! peakMin.empty ();
    for (int i = 0; i < columns; ++i)
    {
        const int first = juce::jlimit (0, n - 1, (int) ((float) i / W * (float) S) + viewStart);
        const int last = std::min (n, first + per);
        // Both extremes start at zero, so the upper outline never dips below the centre line and
        // the lower never rises above it.
        float lo = 0.0f, hi = 0.0f;
        auto scan = [&] (int from, int to)
        {
            for (int f = from; f < to; ++f)
            {
                lo = std::min (lo, sample.left[f]);
                hi = std::max (hi, sample.left[f]);
            }
        };
        if (useBlocks)
        {
            // Whole blocks from the cache, the frames at either end from the sample itself.
            const int firstBlock = (first + peakBlock - 1) / peakBlock, endBlock = last / peakBlock;
            // Were a block 100 frames, a column from 250 to 1020 would scan 250 to 299, take
            // blocks 3 to 9, then scan 1000 to 1019. A column cut short by the sample's end may
            // hold no whole block; the min here and the max below then keep both scans inside it.
            scan (first, std::min (last, firstBlock * peakBlock));
            for (int b = firstBlock; b < endBlock; ++b)
            {
                lo = std::min (lo, peakMin[(size_t) b]);
                hi = std::max (hi, peakMax[(size_t) b]);
            }
            scan (std::max (first, endBlock * peakBlock), last);
        }
        else
            scan (first, last);
        // Screen y grows downwards, so peaks are subtracted. At a height of 100, a full-scale peak
        // of 1.0 lands 45 pixels above the middle, leaving a small margin.
        upper.lineTo (x0 + (float) i, m - H * hi * 0.45f);
        lower.lineTo (x0 + (float) i, m - H * lo * 0.45f);
    }
    // Ending on the centre line, where each path began, makes the fill close flat along the
    // middle.
    upper.lineTo (x0 + W, m);
    lower.lineTo (x0 + W, m);
    for (auto* p : {&upper, &lower})
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x40));
        g.fillPath (*p);
        g.setColour (accent.withAlpha ((juce::uint8) 0xb2));
        g.strokePath (*p, juce::PathStrokeType (1.0f));
    }
    g.setColour (accent.withAlpha ((juce::uint8) 0x26));
    g.drawLine (x0, m, x0 + W, m, 0.5f);

    // The parts outside the play range are darkened, with the edges clamped to the area because
    // either end can be scrolled out of view.
    const float s = xOf (sample.playStart), e = xOf (sample.effectivePlayEnd ());
    g.setColour (juce::Colour (0xaa000000));
    if (s > x0)
        g.fillRect (juce::Rectangle<float> (x0, y0, std::min (s, x0 + W) - x0, H));
    if (e < x0 + W)
        g.fillRect (juce::Rectangle<float> (std::max (e, x0), y0, x0 + W - std::max (e, x0), H));
    // The grab box is 10 pixels wide around a 2 pixel line. Handle numbers start at 1, leaving 0
    // for no drag, hence the minus one on the index.
    auto marker = [&] (float x, juce::Colour c, bool pointsLeft, int handle)
    {
        g.setColour (c);
        g.fillRect (x - 1.0f, y0, 2.0f, H);
        juce::Path flag;
        flag.addTriangle (x, y0, x + (pointsLeft ? -6.0f : 6.0f), y0, x, y0 + 8.0f);
        g.fillPath (flag);
        handles[(size_t) handle - 1] = {x - 5.0f, y0, 10.0f, H};
    };
    if (s >= x0 && s <= x0 + W)
        marker (s, juce::Colour (0xff22c55e), false, 1);
    if (e >= x0 && e <= x0 + W)
        marker (e, juce::Colour (0xffef4444), true, 2);

    if (sample.loopMode != 0)
    {
        const auto blue = juce::Colour (0xff38bdf8);
        const float l = xOf (sample.loopStart), r = xOf (sample.loopEnd);
        // Clipped to the view; a loop lying wholly to one side gives bandR no greater than bandL
        // and draws no band.
        const float bandL = std::max (l, x0), bandR = std::min (r, x0 + W);
        if (bandR > bandL)
        {
            g.setColour (blue.withAlpha (0.08f));
            g.fillRect (juce::Rectangle<float> (bandL, y0, bandR - bandL, H));
        }
        g.setFont (scaledUiFont (appBoldFont (7.0f)));
        const bool showL = l >= x0 && l <= x0 + W, showR = r >= x0 && r <= x0 + W;
        if (showL)
        {
            g.setColour (blue);
            g.drawLine (l, y0, l, y0 + H, 1.5f);
            g.drawText ("L", juce::Rectangle<int> ((int) (l + 1.0f), (int) (y0 + H - 10.0f), 8, 10),
                        juce::Justification::centredLeft, false);
            handles[2] = {l - 5.0f, y0, 10.0f, H};
        }
        if (showR)
        {
            g.setColour (blue);
            g.drawLine (r, y0, r, y0 + H, 1.5f);
            g.drawText ("L", juce::Rectangle<int> ((int) (r - 9.0f), (int) (y0 + H - 10.0f), 8, 10),
                        juce::Justification::centredRight, false);
            handles[3] = {r - 5.0f, y0, 10.0f, H};
        }
        // The wedge shows the length of the crossfade audio that exists, not the requested
        // crossfadeLength. With loopEnd at 48000 and 1000 frames of it, the wedge runs from 47000
        // to 48000.
        const int k = sample.crossfadeAudio.getNumSamples ();
        if (k >= 1)
        {
            const float c = xOf (sample.loopEnd - k), left = std::max (c, x0), right = std::min (r, x0 + W);
            if (right > left)
            {
                g.setGradientFill (juce::ColourGradient (blue.withAlpha (0.0f), left, 0.0f, blue.withAlpha (0.2f),
                                                         right, 0.0f, false));
                g.fillRect (juce::Rectangle<float> (left, y0, right - left, H));
                g.setColour (blue.withAlpha (0.15f));
                for (float x = left; x < right; x += 6.0f)
                    g.drawLine (x, y0 + H, std::min (x + 0.3f * H, right), y0, 0.5f);
                g.setColour (juce::Colour (0xcc38bdf8));
                g.drawText (juce::String (k) + " xf", juce::Rectangle<float> (left, y0 + 1.0f, right - left, 10.0f),
                            juce::Justification::centred, false);
            }
        }
        else if (sample.loopMode == 1 && sample.crossfadeLength >= 1 && showR)
        {
            // A crossfade length is set but there is no crossfade audio to show, so a hint takes
            // the wedge's place.
            g.setColour (blue.withAlpha (0.7f));
            g.drawText ("xf: move loop start right",
                        juce::Rectangle<int> ((int) (r - 120.0f), (int) (y0 + 1.0f), 116, 10),
                        juce::Justification::centredRight, false);
        }
        if (showR)
        {
            // Sits on the loop end even without a crossfade, so one can be dragged out from zero.
            // It lies inside the loop end's own grab strip.
            const juce::Rectangle<float> square (r - 4.0f, y0 + H - 10.0f, 8.0f, 8.0f);
            g.setColour (juce::Colour (0xfff59e0b));
            g.fillRoundedRectangle (square, 2.0f);
            g.setColour (juce::Colour (0xfffbbf24));
            g.drawRoundedRectangle (square, 2.0f, 1.0f);
            handles[4] = square;
        }
    }

    const auto tag = "Root: " + samplerNoteName (sample.rootNote);
    const auto tagFont = scaledUiFont (appBoldFont (9.0f));
    const juce::Rectangle<float> box (x0 + 4.0f, y0 + H - 18.0f,
                                      std::max (tagFont.getStringWidthFloat (tag) + 10.0f, 50.0f), 14.0f);
    g.setColour (juce::Colour (0xcc000000));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (accent);
    g.setFont (tagFont);
    g.drawText (tag, box, juce::Justification::centred, false);
}

// Rebuilds the per-block minima and maxima when the sample's audio buffer changes. The cache is
// keyed on the buffer's identity, so samples altered in place would not refresh it.
void BuiltInSamplerPanel::updatePeaks (const SampleData& sample)
{
    if (sample.audio == nullptr)
    {
        // An empty cache makes drawWaveformEditor scan frames directly, and also forces a rebuild
        // once audio is present again.
        peakMin.clear ();
        peakMax.clear ();
        return;
    }
    if (peaksAudio.lock () == sample.audio && ! peakMin.empty ())
        return;
    peaksAudio = sample.audio;
    // Rounds down: frames after the last whole block are not cached, and drawWaveformEditor scans
    // them itself. A sample shorter than one block leaves the cache empty.
    const int blocks = sample.numSamples / peakBlock;
    peakMin.assign ((size_t) blocks, 0.0f);
    peakMax.assign ((size_t) blocks, 0.0f);
    for (int b = 0; b < blocks; ++b)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (sample.left + b * peakBlock, peakBlock);
        peakMin[(size_t) b] = range.getStart ();
        peakMax[(size_t) b] = range.getEnd ();
    }
}

// Returns true when the press starts a gesture. A press on a marker takes precedence over panning.
bool BuiltInSamplerPanel::waveformMouseDown (juce::Point<float> p)
{
    // The crossfade square, 5, must be tested before the loop end, 4, whose strip covers it;
    // otherwise it could never be grabbed. Where play and loop markers overlap, the play marker
    // wins.
    const int order[] = {5, 1, 2, 3, 4};
    for (int h : order)
    {
        const auto& a = handles[(size_t) h - 1];
        if (! a.isEmpty () && a.contains (p))
        {
            dragHandle = h;
            return true;
        }
    }
    if (waveArea.contains (p))
    {
        panning = true;
        panStartX = p.x;
        panStartView = viewStart;
        return true;
    }
    return false;
}

// Returns false only when no gesture is under way; a missing or empty sample still counts as
// handled.
bool BuiltInSamplerPanel::waveformMouseDrag (juce::Point<float> p, bool shift)
{
    if (! panning && dragHandle == 0)
        return false;
    const auto* sample = sampler->displaySample ();
    if (sample == nullptr || sample->numSamples < 1)
        return true;
    const int n = sample->numSamples;
    const int S = (viewEnd > 0 ? viewEnd : n) - viewStart;
    const float x0 = waveArea.getX (), W = waveArea.getWidth ();
    if (panning)
    {
        if (! waveArea.isEmpty ())
        {
            // Measured from the press point rather than the previous event, so rounding does not
            // build up. With 10000 frames across 500 pixels, dragging 50 pixels left moves the
            // view 1000 frames later. The clamp keeps the view within the sample, and with
            // everything in view it cannot move.
            const int start =
                juce::jlimit (0, std::max (0, n - S), (int) ((panStartX - p.x) / W * (float) S) + panStartView);
            viewStart = start;
            viewEnd = start + S;
        }
        return true;
    }
    // The upper limit is n, not n - 1, so an end marker can be placed just past the last frame.
    int f = juce::jlimit (0, n, viewStart + (int) ((float) S * (p.x - x0) / W));
    // Shift snaps play and loop points to a zero crossing. The crossfade handle is left out
    // because it sets a length, not a cut point.
    if (shift && dragHandle != 5)
        f = sampler->nearestZeroCrossing (f);
    // Each setter takes both ends of a range, so the end not being dragged is passed back as
    // currently set.
    const auto settings = sampler->getSettings ();
    switch (dragHandle)
    {
        case 1:
            sampler->setPlayRange (f, settings.playEnd);
            break;
        case 2:
            sampler->setPlayRange (settings.playStart, f);
            break;
        case 3:
            sampler->setLoopPoints (f, settings.loopEnd);
            break;
        case 4:
            sampler->setLoopPoints (settings.loopStart, f);
            break;
        case 5:
            // The length is the distance back from the loop end: 48000 with the pointer at 47000
            // gives 1000. Dragging past the loop end gives 0.
            sampler->setCrossfade (std::max (0, settings.loopEnd - f));
            break;
        default:
            break;
    }
    return true;
}

} // namespace quirkstave
