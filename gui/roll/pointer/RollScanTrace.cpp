/*
 * Turns a path drawn over the scan's spectral image into one note. Start, drag and finish share a
 * ScanTraceStroke kept in the scan panel's state: each drag extends its path and traces it again,
 * drawTracedNotes previews the result, and finish commits it. The stroke holds on to the image it
 * began with, because its points are measured in that image's columns. If the current image is no
 * longer the same one, the stroke is dropped with a notice instead of being committed.
 */
#include "gui/roll/pointer/RollScanTrace.h"

#include "appearance/Theme.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollScanLayers.h"
#include "gui/roll/RollScanPanel.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "scan/SpectralAnalyzer.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// How far from the drawn path (semitones) the trace looks for the layer's peak.
constexpr double pathTolerance = 1.5;
// A trace follows the pointer a little faster than the roll's usual tick.
constexpr int traceTickMs = 30;

bool traceSwitchOn (const RollScanLayers& scans)
{
    return scans.panel != nullptr && scans.panel->traceOn;
}

std::shared_ptr<const scan::SpectralAnalysisSnapshot> imageFor (const ScanTraceParts& parts)
{
    return spectralImageOf (parts.scans);
}

// Traces the whole path again rather than only its new end. A single point is no path yet, so
// nothing is previewed until the pointer has moved.
void retrace (const ScanTraceParts& parts, ScanTraceStroke& t)
{
    if (t.points.size () < 2 || t.image == nullptr)
        return;
    t.traced = scan::tracePathToNotes (scan::makeScanTraceInput (*t.image), parts.scans.traceSettings, t.points,
                                       pathTolerance);
}

void dropTrace (const ScanTraceParts& parts, ScanTraceStroke& t, bool scanChanged)
{
    t.active = false;
    t.points.clear ();
    t.traced.clear ();
    // Releasing the image lets scanTracePointAt measure against the current scan again.
    t.image.reset ();
    if (scanChanged)
        parts.ctx.edits.showNotice ("Scan changed", "Trace again over the new scan", 0.0f);
    parts.gestures.restoreToolCursor ();
    parts.ctx.surface.repaint ();
}
} // namespace

// Created on first use and then kept for later strokes, which is why startScanTrace has to empty
// it first.
ScanTraceStroke& scanTraceStroke (RollScanLayers& scans)
{
    auto& panel = scanPanelState (scans);
    if (panel.traceStroke == nullptr)
        panel.traceStroke = std::make_shared<ScanTraceStroke> ();
    return *panel.traceStroke;
}

bool isOverScanLayer (const ScanTraceParts& parts, float x, float y)
{
    const auto image = imageFor (parts);
    if (image == nullptr)
        return false;
    const auto& geo = parts.ctx.view.geometry;
    if (! geo.noteArea ().contains (x, y))
        return false;
    const double beat = geo.xToBeat (x);
    return beat >= image->startBeat && beat <= image->endBeat;
}

// Converts a pixel position to a column of the image and a pitch. An image over beats 4 to 12 with
// 800 columns puts beat 6 at frame 200. Without a usable image the frame stays 0.
scan::ScanTracePoint scanTracePointAt (const ScanTraceParts& parts, float x, float y)
{
    const auto& scans = parts.scans;
    const auto* held = scans.panel != nullptr && scans.panel->traceStroke != nullptr
                           ? scans.panel->traceStroke->image.get ()
                           : nullptr;
    // This shared pointer keeps the current image alive while the raw pointer below refers to it.
    const auto current = held == nullptr ? imageFor (parts) : nullptr;
    const auto* image = held != nullptr ? held : current.get ();
    double frame = 0.0;
    if (image != nullptr && image->endBeat > image->startBeat && image->columns > 0)
        frame = (parts.ctx.view.geometry.xToBeat (x) - image->startBeat) / (image->endBeat - image->startBeat)
                * image->columns;
    return {frame, parts.gestures.brushPitchAtY (y)};
}

bool startScanTrace (const ScanTraceParts& parts, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! traceSwitchOn (parts.scans) || mods.isCtrlDown () || ! isOverScanLayer (parts, p.x, p.y))
        return false;
    auto& t = scanTraceStroke (parts.scans);
    t.points.clear ();
    t.traced.clear ();
    // The image has to be stored before the first point is taken, so that all points of the stroke
    // are measured against the same one.
    t.image = imageFor (parts);
    t.phase = 0.0f;
    t.points.push_back (scanTracePointAt (parts, p.x, p.y));
    t.active = true;
    parts.gestures.restoreToolCursor ();
    parts.tick.restartAt (traceTickMs);
    parts.ctx.surface.repaint ();
    return true;
}

bool dragScanTrace (const ScanTraceParts& parts, juce::Point<float> p)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* panel = parts.scans.panel.get ();
    if (panel == nullptr || panel->traceStroke == nullptr || ! panel->traceStroke->active)
        return false;
    auto& t = *panel->traceStroke;
    // Compares pointers, not contents: a new snapshot ends the stroke even if it looks the same.
    // The drag still counts as handled, and later ones find the stroke inactive.
    if (imageFor (parts) != t.image)
    {
        dropTrace (parts, t, true);
        return true;
    }
    const auto point = scanTracePointAt (parts, p.x, p.y);
    // Skips movements too small to matter, at most 0.1 frame and 0.05 in pitch, so a resting
    // pointer doesn't pile up points.
    if (t.points.empty () || std::abs (point.frame - t.points.back ().frame) > 0.1
        || std::abs (point.pitch - t.points.back ().pitch) > 0.05)
        t.points.push_back (point);
    retrace (parts, t);
    t.phase += 0.15f;
    parts.ctx.surface.repaint ();
    return true;
}

bool finishScanTrace (const ScanTraceParts& parts)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* panel = parts.scans.panel.get ();
    if (panel == nullptr || panel->traceStroke == nullptr || ! panel->traceStroke->active)
        return false;
    auto& t = *panel->traceStroke;
    const bool changed = imageFor (parts) != t.image;
    if (! changed)
        commitScanTrace (parts);
    // Runs after a commit as well, since the held image and the tool cursor still have to be
    // released and restored.
    dropTrace (parts, t, changed);
    return true;
}

// Joins the pieces into one note that takes its pitch, velocity and level from the earliest. Gaps
// between pieces lie inside the merged length, and an empty list gives a default note.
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
    // The lower limit also keeps the division below from dividing by zero.
    const double length = std::max (0.01, e - s);
    merged.pitch = first.pitch;
    merged.start = s;
    merged.length = length;
    merged.velocity = first.velocity;
    merged.level = first.level;
    for (const auto& n : pieces)
        for (const auto& p : n.points)
            merged.points.push_back ({(n.length * p.t + n.start - s) / length, n.pitch - first.pitch + p.offset});
    std::stable_sort (merged.points.begin (), merged.points.end (),
                      [] (const auto& a, const auto& b) { return a.t < b.t; });
    return merged;
}

// Drops inner points that lie close to the straight line between the last kept point and the next
// original one. The first and last points stay, so the curve keeps its ends.
void thinTracedPitchPoints (PitchCurve& points, double smoothing)
{
    if (points.size () <= 2)
        return;
    PitchCurve kept{points.front ()};
    for (std::size_t i = 1; i + 1 < points.size (); ++i)
    {
        const auto& k = kept.back ();
        const auto& next = points[i + 1];
        // Points at the same time would divide by zero; a weight of 0 compares with the kept pitch
        // instead.
        const double w = next.t > k.t ? (points[i].t - k.t) / (next.t - k.t) : 0.0;
        // With smoothing 0.1 the limit is 0.2: on a line from 0 to 1, a middle point at 0.6 is
        // dropped and one at 0.8 is kept.
        if (std::abs (points[i].p - (k.p + (next.p - k.p) * w)) > 2.0 * smoothing)
            kept.push_back (points[i]);
    }
    kept.push_back (points.back ());
    points = std::move (kept);
}

// Consumes the traced pieces, so a second call without a new trace adds nothing.
void commitScanTrace (const ScanTraceParts& parts)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& t = scanTraceStroke (parts.scans);
    if (t.traced.empty ())
        return;
    const auto& panel = scanPanelState (parts.scans);
    auto note = scan::tracedNoteToNoteData (mergeTracedNotes (std::move (t.traced)), false);
    t.traced.clear ();
    if (panel.traceSmoothing > 0.001f)
        thinTracedPitchPoints (note.PP, panel.traceSmoothing);
    if (const double u = panel.traceQuantize; u > 0.001)
    {
        const double s0 = note.start, e0 = note.start + note.len;
        const double s = parts.ctx.edits.snapBeatToGrid (s0, false);
        double e = parts.ctx.edits.snapBeatToGrid (e0, false);
        // Both ends of a short note can snap to the same line, so the end is tried again a little
        // later.
        if (s >= e)
            e = parts.ctx.edits.snapBeatToGrid (s + 0.25, false);
        // The strength blends between drawn and snapped ends: at 0.5, a note from 1.2 to 2.9 whose
        // ends snap to 1 and 3 starts at 1.1 and ends at 2.95.
        note.start = s0 + (s - s0) * u;
        note.len = e0 + (e - e0) * u - note.start;
        // On a coarse grid the second try can land on the start again, which at full strength
        // leaves no length.
        if (note.len < 0.01)
            note.len = 0.25;
    }
    auto& sequence = parts.ctx.edits.sequence ();
    // The snapshot has to come before addNote, so that undo returns to the state without the
    // traced note.
    sequence.pushUndoSnapshot ();
    auto& view = parts.ctx.view;
    view.selectedNoteIds.clear ();
    view.selectedPoints.clear ();
    view.selectedNoteIds.insert (sequence.addNote (std::move (note)));
    view.focusedNoteId = *view.selectedNoteIds.begin ();
    parts.ctx.edits.syncFromModel ();
    t.points.clear ();
    t.active = false;
    parts.ctx.surface.repaint ();
}

void drawTracedNotes (const RollScanLayers& scans, const RollGeometry& geo, juce::Graphics& g)
{
    auto* panel = scans.panel.get ();
    if (panel == nullptr || panel->traceStroke == nullptr || ! panel->traceStroke->active)
        return;
    const auto& t = *panel->traceStroke;
    if (t.traced.empty ())
        return;
    const float row = geo.pixelsPerRow ();
    // Swings between 0 and 1 as dragScanTrace advances the phase, which makes the two wider
    // strokes pulse.
    const float a = 0.5f + 0.5f * std::sin (t.phase);
    const auto accent = Theme::get ().accent ();
    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
    for (const auto& n : t.traced)
    {
        const float x0 = geo.beatToX (n.start);
        const float w = geo.beatToX (n.start + n.length) - x0;
        if (w < 1.0f || n.points.empty ())
            continue;
        const float centre = geo.noteNumberToY (n.pitch) + row / 2.0f;
        // Offsets are subtracted because y grows downwards while pitch grows upwards.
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
                const auto from = at (prev);
                // The curve leaves the previous point by its out handle and arrives by this
                // point's in handle. Handles are relative to their points, in fractions of the
                // note's width and in rows.
                path.cubicTo (from.x + w * (float) prev.outDt, from.y - row * (float) prev.outDy,
                              here.x + w * (float) p.inDt, here.y - row * (float) p.inDy, here.x, here.y);
            }
            else
                path.lineTo (here);
        }
        g.setColour (accent.withAlpha (0.15f + 0.15f * a));
        g.strokePath (path, juce::PathStrokeType (6.0f, joint, juce::PathStrokeType::rounded));
        g.setColour (accent.withAlpha (0.35f + 0.1f * a));
        g.strokePath (path, juce::PathStrokeType (3.0f, joint, juce::PathStrokeType::rounded));
        // The cast selects the overload that takes alpha as a byte, here 230 of 255; the thin core
        // line keeps this strength while the glow around it pulses.
        g.setColour (accent.withAlpha ((juce::uint8) 0xe6));
        g.strokePath (path, juce::PathStrokeType (1.5f, joint, juce::PathStrokeType::rounded));
    }
}

} // namespace quirkstave
