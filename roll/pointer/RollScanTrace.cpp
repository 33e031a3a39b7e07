/*
 * Turns a stroke drawn over the scan image into one note with a pitch curve. Starting captures the
 * current image and the first point, each drag retraces the whole path so far, and finishing
 * merges the traced pieces into a single note before the stroke is dropped. A stroke belongs to
 * the image it began on: if the current image is a different one, the stroke is discarded with a
 * notice and not committed. The state is kept in the scan panel state, where drawTracedNotes ()
 * reads it for the preview.
 */
#include "roll/pointer/RollScanTrace.h"

#include "appearance/Theme.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "roll/RollScanPanel.h"
#include "scan/SpectralAnalyzer.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// How far from the drawn path (semitones) the trace looks for the layer's peak.
constexpr double pathTolerance = 1.5;

bool traceSwitchOn (PianoRollEditor& roll)
{
    return roll.scans.panel != nullptr && roll.scans.panel->traceOn;
}

std::shared_ptr<const scan::SpectralAnalysisSnapshot> imageFor (PianoRollEditor& roll)
{
    return spectralImageOf (roll);
}

// Recomputes the result from all points each time, so earlier pieces can still change as the
// stroke grows. A single point makes no path and leaves the result untouched.
void retrace (PianoRollEditor& roll, ScanTraceStroke& t)
{
    if (t.points.size () < 2 || t.image == nullptr)
        return;
    t.traced =
        scan::tracePathToNotes (scan::makeScanTraceInput (*t.image), roll.scans.traceSettings, t.points, pathTolerance);
}

void dropTrace (PianoRollEditor& roll, ScanTraceStroke& t, bool scanChanged)
{
    t.active = false;
    t.points.clear ();
    t.traced.clear ();
    // Lets go of the shared image, so a finished stroke does not keep an old scan alive.
    t.image.reset ();
    if (scanChanged)
        roll.showNotice ("Scan changed", "Trace again over the new scan", 0.0f);
    roll.gestures.restoreToolCursor ();
    roll.repaint ();
}
} // namespace

// Creates the stroke on first use. Dragging, finishing and drawing test the pointer themselves, so
// they do not create one just to find it inactive.
ScanTraceStroke& scanTraceStroke (PianoRollEditor& roll)
{
    auto& panel = scanPanelState (roll.scans);
    if (panel.traceStroke == nullptr)
        panel.traceStroke = std::make_shared<ScanTraceStroke> ();
    return *panel.traceStroke;
}

bool isOverScanLayer (PianoRollEditor& roll, float x, float y)
{
    const auto image = imageFor (roll);
    if (image == nullptr)
        return false;
    const auto& geo = roll.getGeometry ();
    if (! geo.noteArea ().contains (x, y))
        return false;
    const double beat = geo.xToBeat (x);
    return beat >= image->startBeat && beat <= image->endBeat;
}

scan::ScanTracePoint scanTracePointAt (PianoRollEditor& roll, float x, float y)
{
    // The image held by the stroke is preferred, so that its points share one frame scale; the
    // current image serves only when none is held.
    const auto* held = roll.scans.panel != nullptr && roll.scans.panel->traceStroke != nullptr
                           ? roll.scans.panel->traceStroke->image.get ()
                           : nullptr;
    // This shared pointer keeps the image alive while the raw pointer below is in use.
    const auto current = held == nullptr ? imageFor (roll) : nullptr;
    const auto* image = held != nullptr ? held : current.get ();
    double frame = 0.0;
    // Maps beats linearly to columns: for an image from beat 4 to 12 with 800 columns, beat 6
    // gives frame 200. Nothing is clamped, so a pointer left of the image gives a negative frame.
    // An image without width or columns gives 0.
    if (image != nullptr && image->endBeat > image->startBeat && image->columns > 0)
        frame =
            (roll.getGeometry ().xToBeat (x) - image->startBeat) / (image->endBeat - image->startBeat) * image->columns;
    return {frame, roll.gestures.brushPitchAtY (y)};
}

bool startScanTrace (PianoRollEditor& roll, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Returning false leaves the press unused, which is also how a Ctrl press gets past the trace.
    if (! traceSwitchOn (roll) || mods.isCtrlDown () || ! isOverScanLayer (roll, p.x, p.y))
        return false;
    auto& t = scanTraceStroke (roll);
    t.points.clear ();
    t.traced.clear ();
    // Set before the first point is computed, since scanTracePointAt () maps against the held
    // image.
    t.image = imageFor (roll);
    t.phase = 0.0f;
    t.points.push_back (scanTracePointAt (roll, p.x, p.y));
    t.active = true;
    roll.gestures.restoreToolCursor ();
    roll.tick.restart ();
    roll.repaint ();
    return true;
}

bool dragScanTrace (PianoRollEditor& roll, juce::Point<float> p)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* panel = roll.scans.panel.get ();
    if (panel == nullptr || panel->traceStroke == nullptr || ! panel->traceStroke->active)
        return false;
    auto& t = *panel->traceStroke;
    // Compares pointers, not contents: a new snapshot counts as a changed scan even if it looks
    // the same. The drag still returns true, because the event belonged to the stroke.
    if (imageFor (roll) != t.image)
    {
        dropTrace (roll, t, true);
        return true;
    }
    const auto point = scanTracePointAt (roll, p.x, p.y);
    // Drops jitter: a point is added only when it moved more than 0.1 frame or 0.05 in pitch from
    // the last one kept. Going from 60.00 to 60.03 in the same frame adds nothing.
    if (t.points.empty () || std::abs (point.frame - t.points.back ().frame) > 0.1
        || std::abs (point.pitch - t.points.back ().pitch) > 0.05)
        t.points.push_back (point);
    retrace (roll, t);
    t.phase += 0.15f;
    roll.repaint ();
    return true;
}

bool finishScanTrace (PianoRollEditor& roll)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* panel = roll.scans.panel.get ();
    if (panel == nullptr || panel->traceStroke == nullptr || ! panel->traceStroke->active)
        return false;
    auto& t = *panel->traceStroke;
    // Decided before the commit and reused below, so one answer controls both the commit and the
    // notice.
    const bool changed = imageFor (roll) != t.image;
    if (! changed)
        commitScanTrace (roll);
    dropTrace (roll, t, changed);
    return true;
}

// Joins the pieces into one note that spans from the earliest start to the latest end. Pitch,
// velocity and level come from the earliest piece; empty input returns a default note. The vector
// is taken by value because it is sorted in place.
scan::TracedNote mergeTracedNotes (std::vector<scan::TracedNote> pieces)
{
    scan::TracedNote merged;
    if (pieces.empty ())
        return merged;
    std::stable_sort (pieces.begin (), pieces.end (), [] (const auto& a, const auto& b) { return a.start < b.start; });
    const auto& first = pieces.front ();
    const double s = first.start;
    double e = s;
    for (const auto& n : pieces)
        e = std::max (e, n.start + n.length);
    // The floor keeps the division below away from zero.
    const double length = std::max (0.01, e - s);
    merged.pitch = first.pitch;
    merged.start = s;
    merged.length = length;
    merged.velocity = first.velocity;
    merged.level = first.level;
    // Point times are rescaled to the merged length and offsets are rebased on the first pitch.
    // For pieces at pitch 60 (beats 0 to 1) and 62 (beats 1 to 2), a point in the second with t
    // 0.5 and offset 0.1 becomes t 0.75 and offset 2.1.
    for (const auto& n : pieces)
        for (const auto& p : n.points)
            merged.points.push_back ({(n.length * p.t + n.start - s) / length, n.pitch - first.pitch + p.offset});
    // Pieces may overlap in time, so sorting them by start does not by itself put their points in
    // order.
    std::stable_sort (merged.points.begin (), merged.points.end (),
                      [] (const auto& a, const auto& b) { return a.t < b.t; });
    return merged;
}

void thinTracedPitchPoints (PitchCurve& points, double smoothing)
{
    if (points.size () <= 2)
        return;
    PitchCurve kept{points.front ()};
    for (std::size_t i = 1; i + 1 < points.size (); ++i)
    {
        const auto& k = kept.back ();
        const auto& next = points[i + 1];
        // Points at the same time would divide by zero, so the weight falls back to 0 and the
        // comparison uses the last kept pitch.
        const double w = next.t > k.t ? (points[i].t - k.t) / (next.t - k.t) : 0.0;
        if (std::abs (points[i].p - (k.p + (next.p - k.p) * w)) > 2.0 * smoothing)
            kept.push_back (points[i]);
    }
    kept.push_back (points.back ());
    points = std::move (kept);
}

void commitScanTrace (PianoRollEditor& roll)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& t = scanTraceStroke (roll);
    if (t.traced.empty ())
        return;
    const auto& panel = scanPanelState (roll.scans);
    auto note = scan::tracedNoteToNoteData (mergeTracedNotes (std::move (t.traced)), false);
    // The vector was moved from and its content is unspecified, so it is cleared explicitly.
    t.traced.clear ();
    if (panel.traceSmoothing > 0.001f)
        thinTracedPitchPoints (note.PP, panel.traceSmoothing);
    // traceQuantize is a strength: both ends move that fraction of the way to the grid. A note
    // from 1.1 to 2.3 whose ends snap to 1 and 2 at strength 0.5 becomes 1.05 to 2.15.
    if (const double u = panel.traceQuantize; u > 0.001)
    {
        const double s0 = note.start, e0 = note.start + note.len;
        const double s = roll.snapBeatToGrid (s0, false);
        double e = roll.snapBeatToGrid (e0, false);
        // Both ends can snap to the same line. The retry a quarter beat later may land there again
        // on a coarse grid, in which case the minimum below sets the length to 0.25.
        if (s >= e)
            e = roll.snapBeatToGrid (s + 0.25, false);
        note.start = s0 + (s - s0) * u;
        note.len = e0 + (e - e0) * u - note.start;
        if (note.len < 0.01)
            note.len = 0.25;
    }
    auto& sequence = roll.getSequence ();
    // Comes after the empty check, so a stroke that traced nothing adds no undo step.
    sequence.pushUndoSnapshot ();
    auto& view = roll.rollView;
    view.selectedNoteIds.clear ();
    view.selectedPoints.clear ();
    view.selectedNoteIds.insert (sequence.addNote (std::move (note)));
    view.focusedNoteId = *view.selectedNoteIds.begin ();
    roll.syncFromModel ();
    t.points.clear ();
    t.active = false;
    roll.repaint ();
}

void drawTracedNotes (PianoRollEditor& roll, juce::Graphics& g)
{
    auto* panel = roll.scans.panel.get ();
    if (panel == nullptr || panel->traceStroke == nullptr || ! panel->traceStroke->active)
        return;
    const auto& t = *panel->traceStroke;
    if (t.traced.empty ())
        return;
    const auto& geo = roll.getGeometry ();
    const float row = geo.pixelsPerRow ();
    // Brings the sine into the range 0 to 1; dragScanTrace () moves the phase with each event, so
    // the glow pulses as the pointer moves.
    const float a = 0.5f + 0.5f * std::sin (t.phase);
    const auto accent = Theme::get ().accent ();
    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
    for (const auto& n : t.traced)
    {
        const float x0 = geo.beatToX (n.start);
        const float w = geo.beatToX (n.start + n.length) - x0;
        // Besides skipping slivers under a pixel wide, this guards the front () call below.
        if (w < 1.0f || n.points.empty ())
            continue;
        const float centre = geo.noteNumberToY (n.pitch) + row / 2.0f;
        // Offsets are in rows and are subtracted, because a higher pitch lies at a smaller y.
        auto at = [&] (const scan::TracedNote::Point& p)
        { return juce::Point<float> (x0 + w * (float) p.t, centre - (float) p.offset * row); };
        juce::Path path;
        path.startNewSubPath (at (n.points.front ()));
        for (std::size_t i = 1; i < n.points.size (); ++i)
        {
            const auto& prev = n.points[i - 1];
            const auto& p = n.points[i];
            const auto here = at (p);
            if (p.handles)
            {
                // Handles are relative to their own point, in fractions of the note's width and in
                // rows, so the curve leaves by the previous point's out handle and arrives by this
                // point's in handle.
                const auto from = at (prev);
                path.cubicTo (from.x + w * (float) prev.outDt, from.y - row * (float) prev.outDy,
                              here.x + w * (float) p.inDt, here.y - row * (float) p.inDy, here.x, here.y);
            }
            else
                path.lineTo (here);
        }
        // Strokes go from widest to narrowest, so the thin core ends up on top of its glow. Only
        // the two wide ones pulse.
        g.setColour (accent.withAlpha (0.15f + 0.15f * a));
        g.strokePath (path, juce::PathStrokeType (6.0f, joint, juce::PathStrokeType::rounded));
        g.setColour (accent.withAlpha (0.35f + 0.1f * a));
        g.strokePath (path, juce::PathStrokeType (3.0f, joint, juce::PathStrokeType::rounded));
        // The cast selects the 0 to 255 overload of withAlpha (); 0xe6 is about 90 percent opaque.
        g.setColour (accent.withAlpha ((juce::uint8) 0xe6));
        g.strokePath (path, juce::PathStrokeType (1.5f, joint, juce::PathStrokeType::rounded));
    }
}

} // namespace quirkstave
