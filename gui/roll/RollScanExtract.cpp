/*
 * Turns the active audio layer into notes for the sketch: a request goes to a background job, its
 * answer becomes a preview, and accepting inserts that preview. The shared state is the
 * ScanPanelState of the roll, used on the message thread. Analysing fills a request and starts the
 * job, onExtractionResult stores the answer and builds the preview notes, the paint function draws
 * them and acceptExtraction adds them to the sequence. Generation, job id, layer and sequence
 * revision travel with the request, so a late answer or an outdated preview is refused instead of
 * applied.
 */
#include "appearance/Theme.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollScanLayers.h"
#include "gui/roll/RollScanPanel.h"
#include "gui/roll/ScanLayerCalls.h"
#include "gui/roll/ScanPanelParts.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "scan/AudioLayerSet.h"
#include "scan/SpectralAnalyzer.h"
#include "voice/ExtractJob.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Null without a host, so callers test the result before they touch the analyzer.
AudioLayer* activeLayerOf (const ScanPanelParts& parts)
{
    RollSketchHost* host = parts.ctx.host ();
    return host != nullptr ? host->getAudioLayers ().activeLayer () : nullptr;
}

// Clears the result, its notes and its warnings together, so no notes outlive the result they came
// from. The status text and the running flag are left to the caller.
void dropPreview (ScanPanelState& s)
{
    s.extractResult = nullptr;
    s.previewNotes.clear ();
    s.extractWarnings.clear ();
}

// The trajectory's value at t (cents), linear between its points, the end values outside.
double centsAt (const std::vector<extract::ExtractedCurvePoint>& curve, double t)
{
    // The curve must not be empty and its positions must rise. With points (0.2, 0 cents) and
    // (0.6, 40 cents), t = 0.3 gives 0 + 40 * 0.1 / 0.4 = 10 cents, and t = 0.9 gives the end
    // value 40.
    if (t <= curve.front ().position)
        return curve.front ().cents;
    if (t >= curve.back ().position)
        return curve.back ().cents;
    for (size_t i = 1; i < curve.size (); ++i)
        if (t <= curve[i].position)
        {
            const auto& a = curve[i - 1];
            const auto& b = curve[i];
            const double span = std::max (1e-9, b.position - a.position);
            return a.cents + (b.cents - a.cents) * (t - a.position) / span;
        }
    return curve.back ().cents;
}
} // namespace

// First and one-past-last sample of a beat range, each clamped to 0..sampleCount. A range wholly
// before or after the audio gives two equal numbers, so its length is 0.
std::pair<int, int> scanSelectionSamples (const SpectralSourceContext& source, double startBeat, double endBeat)
{
    const double bpm = source.projectBpm > 0.0 ? source.projectBpm : 120.0;
    const double firstBeat = source.firstSampleBeat ();
    const int count = juce::jmax (0, source.sampleCount);
    // In doubles until clamped: a selection far from the audio must not overflow.
    auto sampleAt = [&] (double beat)
    {
        // At 120 BPM and 48000 Hz, with the first sample on beat 1, beat 3 is (3 - 1) * 60 / 120 *
        // 48000 = sample 48000.
        const double v = std::round ((beat - firstBeat) * 60.0 / bpm * source.sampleRate);
        // Written as "not above 0" so that a NaN also gives 0 and never reaches the cast to int.
        return ! (v > 0.0) ? 0 : (v >= (double) count ? count : (int) v);
    };
    return {sampleAt (startBeat), sampleAt (endBeat)};
}

// Drops the running analysis and the preview at once, without waiting for the job.
void cancelScanExtraction (const ScanPanelParts& parts)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = scanPanelState (parts.scans);
    // Raising the generation makes the answer of a job still under way stale, so
    // onExtractionResult ignores it. That answer will therefore not clear the running flag, which
    // is why it is cleared below.
    ++s.extractGeneration;
    if (s.job != nullptr)
    {
        s.job->setGeneration (s.extractGeneration);
        s.job->cancel ();
    }
    s.extractRunning = false;
    dropPreview (s);
    s.extractStatus = {};
    parts.ctx.surface.repaint ();
}

void analyseScanSelection (const ScanPanelParts& parts)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = scanPanelState (parts.scans);
    auto* layer = activeLayerOf (parts);
    if (layer == nullptr)
        return;
    if (s.job == nullptr)
    {
        s.job = std::make_shared<extract::ExtractJob> ();
        // The generation may have been raised by cancels before any job existed; a new job has to
        // start from the current one or its answers would be dropped as stale.
        s.job->setGeneration (s.extractGeneration);
    }
    // While an analysis runs, a second call asks it to stop. The generation stays the same here,
    // so the job's own answer is still accepted and ends the running state, unlike in
    // cancelScanExtraction.
    if (s.extractRunning)
    {
        s.job->cancel ();
        s.extractStatus = "Cancelling...";
        parts.ctx.surface.repaint ();
        return;
    }
    const auto snapshot = layer->analyzer->analysisSnapshot ();
    const auto source = snapshot != nullptr ? snapshot->source : nullptr;
    if (source == nullptr || source->samples == nullptr || source->sampleCount <= 0)
    {
        s.extractStatus = "Scan a file first.";
        parts.ctx.surface.repaint ();
        return;
    }
    extract::ExtractionRequest request;
    request.source = source;
    request.layerSerial = snapshot->generation;
    request.layerId = layer->id;
    s.extractRequestLayerId = layer->id;
    auto& sequence = parts.ctx.edits.sequence ();
    // The address says which sequence the request was made for and the revision which state of it.
    // acceptExtraction compares both with the sequence then on show.
    request.sequenceRef = (std::int64_t) reinterpret_cast<std::intptr_t> (&sequence);
    request.sequenceRevision = (std::int64_t) sequence.getVersion ();
    request.startSample = 0;
    request.lengthSamples = source->sampleCount;
    const auto& range = parts.ruler.selection;
    // A selection of practically no length counts as none, and the whole file is analysed.
    const bool selected = range.exists && range.end - range.start > 1e-6;
    if (selected)
    {
        const auto [first, last] = scanSelectionSamples (*source, range.start, range.end);
        // At 48000 Hz the limit is 2400 samples. A selection outside the audio has length 0 after
        // clamping and ends here too, before any running state is set.
        if (last - first < (int) (source->sampleRate * 0.05))
        {
            s.extractStatus =
                "The time selection is outside the audio or shorter than 50 ms - clear it or select more.";
            parts.ctx.surface.repaint ();
            return;
        }
        request.startSample = first;
        request.lengthSamples = last - first;
    }
    request.mode = juce::jlimit (0, 2, s.extractNoteShape);
    s.extractRunning = true;
    s.extractSequence = &sequence;
    const double seconds = (double) request.lengthSamples / std::max (1.0, source->sampleRate);
    s.extractStatus =
        juce::String (selected ? "Analyzing the selection, " : "Analyzing ") + juce::String (seconds, 1) + " s...";
    // The answer can arrive after the roll component is gone; the safe pointer is then null and
    // the answer is discarded.
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    s.extractJobId = s.job->start (std::move (request),
                                   [safe, parts] (std::shared_ptr<const extract::ExtractionResult> result)
                                   {
                                       if (safe != nullptr)
                                           onExtractionResult (parts, std::move (result));
                                   });
    parts.ctx.surface.repaint ();
}

void onExtractionResult (const ScanPanelParts& parts, std::shared_ptr<const extract::ExtractionResult> result)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = scanPanelState (parts.scans);
    using R = extract::ExtractionResult;
    // Older generations (a cancel came between) and other jobs are stale.
    if (result == nullptr || result->generation != s.extractGeneration || result->requestId != s.extractJobId)
        return;
    // Leaves before the running flag is cleared, so a superseded request does not end the running
    // state.
    if (result->status == R::superseded)
        return;
    s.extractRunning = false;
    // Only answers that describe the audio depend on the layer. A cancel or a failure is reported
    // whichever layer is active by now.
    if (result->status == R::notesFound || result->status == R::noNotes)
    {
        auto* layer = activeLayerOf (parts);
        const auto snapshot = layer != nullptr ? layer->analyzer->analysisSnapshot () : nullptr;
        if (layer == nullptr || result->layerId != layer->id || snapshot == nullptr
            || snapshot->generation != result->layerSerial)
        {
            dropPreview (s);
            s.extractStatus = "The layer changed while analyzing - analyze again.";
            parts.ctx.surface.repaint ();
            return;
        }
    }
    switch (result->status)
    {
        case R::notesFound:
            // Must be set before the rebuild, which reads its notes from here. The layer id and
            // snapshot generation are kept for the check in acceptExtraction.
            s.extractResult = result;
            s.extractLayerId = result->layerId;
            s.extractSnapshotGeneration = result->layerSerial;
            rebuildExtractionPreview (parts);
            s.extractStatus = juce::String ((int) result->notes.size ()) + " notes previewed ("
                              + juce::String (juce::roundToInt (result->analysisMs + result->segmentMs))
                              + " ms). Accept inserts them.";
            break;
        case R::noNotes:
            dropPreview (s);
            s.extractStatus = "No notes found in this layer.";
            break;
        // Only the status changes, so a preview from an earlier analysis stays on show.
        case R::noAnswer:
        case R::cancelledBeforeStart:
            s.extractStatus = "Cancelled.";
            break;
        case R::failed:
            dropPreview (s);
            s.extractStatus = "Failed: " + juce::String (result->message);
            break;
        default:
            return;
    }
    parts.ctx.surface.repaint ();
}

// Builds the preview notes from the stored result, using the note shape chosen now rather than the
// mode sent with the request. The shape can therefore change without a new analysis. Without a
// result the preview is just emptied.
void rebuildExtractionPreview (const ScanPanelParts& parts)
{
    auto& s = scanPanelState (parts.scans);
    s.previewNotes.clear ();
    s.extractWarnings.clear ();
    if (s.extractResult == nullptr)
        return;
    s.extractBendRange = parts.ctx.host () != nullptr ? parts.ctx.host ()->pitchBendRange () : 48;
    const double range = std::max (1, s.extractBendRange);
    // Shape 0 gives a flat note on its semitone, 1 a flat note shifted by one constant offset, 2 a
    // note with the whole pitch curve. Shape 2 with an empty curve ends up flat and unshifted.
    const int shape = juce::jlimit (0, 2, s.extractNoteShape);
    int k = 0;
    for (const auto& e : s.extractResult->notes)
    {
        ++k;
        NoteData n;
        n.nn = juce::jlimit (0, 127, e.pitch);
        n.start = e.startBeat;
        n.len = std::max (0.001, e.lengthBeats);
        n.vel = juce::jlimit (1, 127, e.velocity);
        n.mp = 0.0;
        n.PP.clear ();
        if (shape == 2 && ! e.curve.empty ())
        {
            double widest = 0.0;
            for (const auto& c : e.curve)
            {
                PitchPoint p;
                p.t = juce::jlimit (0.0, 1.0, c.position);
                // Cents to semitones: 150 cents become 1.5.
                p.p = c.cents / 100.0;
                widest = std::max (widest, std::abs (p.p));
                n.PP.push_back (p);
            }
            // Clamping can put several points on the same t; a stable sort keeps those in their
            // extracted order.
            std::stable_sort (n.PP.begin (), n.PP.end (), [] (const auto& a, const auto& b) { return a.t < b.t; });
            // The first and last values are extended to t = 0 and t = 1, so the curve covers the
            // whole note.
            if (n.PP.front ().t > 0.0)
            {
                auto first = n.PP.front ();
                first.t = 0.0;
                n.PP.insert (n.PP.begin (), first);
            }
            if (n.PP.back ().t < 1.0)
            {
                auto last = n.PP.back ();
                last.t = 1.0;
                n.PP.push_back (last);
            }
            // The bend is only reported, not clipped. With a range of 48, a widest bend of 50
            // semitones is shown as 5000 cents beyond 4800.
            if (widest > range + 1e-9)
                s.extractWarnings.add (
                    "note " + juce::String (k) + " bends " + juce::String (juce::roundToInt (widest * 100.0))
                    + " cents, beyond the receiver's " + juce::String (juce::roundToInt (range * 100.0))
                    + " - kept as extracted; split it or raise the bend range");
        }
        else
        {
            PitchPoint a, b;
            b.t = 1.0;
            n.PP = {a, b};
            if (shape == 1)
            {
                if (e.curve.empty ())
                    n.mp = e.centsOffset / 100.0;
                else if (e.curve.size () == 1)
                    n.mp = e.curve.front ().cents / 100.0;
                else
                {
                    std::vector<double> samples;
                    // Takes 121 values between 20% and 80% of the note, so slides at its start and
                    // end do not count; i = 60 reads the middle, t = 0.5.
                    for (int i = 0; i <= 120; ++i)
                        samples.push_back (centsAt (e.curve, 0.2 + 0.6 * i / 120.0));
                    // With an odd count, element 60 is the median itself. Unlike a mean, it is
                    // hardly moved by a short excursion in pitch.
                    std::nth_element (samples.begin (), samples.begin () + 60, samples.end ());
                    n.mp = samples[60] / 100.0;
                }
            }
        }
        // A curve holding one value throughout, made of two points with the second at t = 1.
        auto flat = [] (double v)
        {
            AutomationCurve c;
            AutomationPoint p0, p1;
            p0.v = p1.v = v;
            p1.t = 1.0;
            c.push_back (p0);
            c.push_back (p1);
            return c;
        };
        n.PressP = flat (1.0);
        n.SlideP = flat (0.5);
        n.PanP = flat (0.5);
        s.previewNotes.push_back (std::move (n));
    }
    for (const auto& w : s.extractResult->warnings)
        s.extractWarnings.add (juce::String (w));
}

void acceptExtraction (const ScanPanelParts& parts)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = scanPanelState (parts.scans);
    if (s.extractResult == nullptr || s.previewNotes.empty ())
        return;
    auto& sequence = parts.ctx.edits.sequence ();
    using R = extract::ExtractionResult;
    // The same sequence is not enough: edits since the request give it another revision, and the
    // preview is then refused. It stays on show, with the status saying why.
    if (s.extractResult->status != R::notesFound
        || s.extractResult->sequenceRef != (std::int64_t) reinterpret_cast<std::intptr_t> (&sequence)
        || s.extractResult->sequenceRevision != (std::int64_t) sequence.getVersion ())
    {
        s.extractStatus = "The sketch changed since this preview - analyze again.";
        parts.ctx.surface.repaint ();
        return;
    }
    auto* layer = activeLayerOf (parts);
    const auto snapshot = layer != nullptr ? layer->analyzer->analysisSnapshot () : nullptr;
    // The id catches a switch to another layer, the snapshot generation a new analysis of the same
    // one.
    if (layer == nullptr || layer->id != s.extractLayerId || snapshot == nullptr
        || snapshot->generation != s.extractSnapshotGeneration)
    {
        s.extractStatus = "The layer changed since this preview - analyze again.";
        parts.ctx.surface.repaint ();
        return;
    }
    // Taken once, before the first note goes in, so a single undo removes the whole insertion.
    sequence.pushUndoSnapshot ();
    auto& view = parts.ctx.view;
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    sequence.beginBatch ();
    // The inserted notes become the new selection and the first of them takes the focus. A
    // negative id means no note was added, so it is not selected.
    for (const auto& n : s.previewNotes)
        if (const int id = sequence.addNote (n); id >= 0)
        {
            view.selectedNoteIds.insert (id);
            if (view.focusedNoteId < 0)
                view.focusedNoteId = id;
        }
    sequence.endBatch ();
    // Read before dropPreview empties the list.
    const int count = (int) s.previewNotes.size ();
    dropPreview (s);
    s.extractStatus = "Inserted " + juce::String (count) + " notes (Ctrl+Z undoes all of them).";
    parts.ctx.edits.syncFromModel ();
    parts.ctx.surface.repaint ();
}

void paintExtractionPreview (const ScanPanelParts& parts, juce::Graphics& g)
{
    auto& s = scanPanelState (parts.scans);
    // Another pattern on show: the preview was of the one it was made for.
    if (s.extractSequence != nullptr && s.extractSequence != &parts.ctx.edits.sequence ()
        && (s.extractRunning || ! s.previewNotes.empty ()))
    {
        juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
        // Posted to run after this paint, so the state is not changed in the middle of drawing.
        // Nothing of the preview is drawn in this pass.
        juce::MessageManager::callAsync (
            [safe, parts]
            {
                if (safe != nullptr)
                    parts.calls.cancelExtraction ();
            });
        return;
    }
    if (s.previewNotes.empty ())
        return;
    const auto& geo = parts.ctx.view.geometry;
    const float u = geo.uiScale;
    const auto accent = Theme::get ().accent ();
    const double left = geo.xToBeat (geo.noteArea ().getX ()), right = geo.xToBeat (geo.noteArea ().getRight ());
    juce::Graphics::ScopedSaveState keep (g);
    g.reduceClipRegion (geo.noteArea ().toNearestInt ());
    const float rowHeight = geo.pixelsPerRow ();
    for (const auto& n : s.previewNotes)
    {
        // Skips notes wholly outside the visible beats; those partly inside are cut by the clip
        // region.
        if (n.start + n.len < left || n.start > right)
            continue;
        const float x0 = geo.beatToX (n.start), x1 = geo.beatToX (n.start + n.len);
        // The constant offset moves the box by a fraction of a row: note 60 with an offset of 0.25
        // is drawn at pitch 60.25. The added unit and the reduced height leave a small gap above
        // and below.
        const float y = geo.pitchToY (n.nn + n.mp) + u;
        // A minimum width keeps very short notes visible.
        const juce::Rectangle<float> r (x0, y, std::max (2.0f * u, x1 - x0), std::max (1.0f, rowHeight - 2.0f * u));
        g.setColour (accent.withAlpha ((juce::uint8) 0x47));
        g.fillRoundedRectangle (r, 3.0f * u);
        g.setColour (accent.withAlpha ((juce::uint8) 0xd9));
        g.drawRoundedRectangle (r.reduced (0.5f * u), 3.0f * u, 1.2f * u);
        // A two-point note without bend gets no line, since the box already shows its pitch.
        const bool curved =
            n.PP.size () > 2
            || std::any_of (n.PP.begin (), n.PP.end (), [] (const auto& p) { return std::abs (p.p) > 1e-6; });
        if (! curved)
            continue;
        juce::Path path;
        for (size_t i = 0; i < n.PP.size (); ++i)
        {
            // One semitone is one row, and y grows downwards, hence the minus. With rows 12 pixels
            // high, a bend of 0.5 lies 6 pixels above the middle of the box; larger bends may
            // leave the box.
            const juce::Point<float> p (r.getX () + (float) n.PP[i].t * r.getWidth (),
                                        r.getCentreY () - (float) n.PP[i].p * rowHeight);
            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xd9));
        g.strokePath (path, juce::PathStrokeType (1.5f * u));
    }
}

} // namespace quirkstave
