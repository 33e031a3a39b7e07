#pragma once

#include "model/NoteData.h"
#include "scan/ScanTrace.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace quirkstave
{

class RollGestures;
class RollScanLayers;
class RollTick;
struct RollGeometry;
struct RollPointerContext;
namespace scan
{
struct SpectralAnalysisSnapshot;
}

/** A Brush trace along the active scan layer while TRACE is on: the drawn (frame, pitch) points,
    the layer image it started on (a new analysis ends it) and the notes the path trace found so
    far, shown with a glow that pulses with each drag event. Message thread. */
struct ScanTraceStroke
{
    bool active = false;
    std::vector<scan::ScanTracePoint> points;
    std::shared_ptr<const scan::SpectralAnalysisSnapshot> image;
    std::vector<scan::TracedNote> traced;
    float phase = 0.0f;
};

/** What a trace reads and acts on: the pointer context (the view, where the note goes, the
    repaint), the scan layers (the Scan panel's switches and the active layer), the gestures (the
    Brush's pitch under the pointer and the tool cursor) and the tick it keeps running. Message thread. */
struct ScanTraceParts
{
    RollPointerContext& ctx;
    RollScanLayers& scans;
    RollGestures& gestures;
    RollTick& tick;
};

/** The roll's trace, made on first use. Message thread. */
ScanTraceStroke& scanTraceStroke (RollScanLayers& scans);

/** Whether the point lies in the note area over the beats of the active layer's image (both ends
    included). Message thread. */
bool isOverScanLayer (const ScanTraceParts& parts, float x, float y);
/** The image frame under x (the held image, else the active layer's; not clamped, so a path may
    run off the image) and the pointer's pitch. Message thread. */
scan::ScanTracePoint scanTracePointAt (const ScanTraceParts& parts, float x, float y);

/** A Brush press, or a Select press on empty space: starts a trace when TRACE is on, Ctrl is not held and the press
   lies over the active layer; false (nothing done) otherwise. Message thread. */
bool startScanTrace (const ScanTraceParts& parts, juce::Point<float> p, const juce::ModifierKeys& mods);
/** One drag event of a trace: the path grows and is traced again; false when no trace is under way.
    Message thread. */
bool dragScanTrace (const ScanTraceParts& parts, juce::Point<float> p);
/** The release: the trace becomes a note unless the scan changed meanwhile; false when no trace
    is under way. Message thread. */
bool finishScanTrace (const ScanTraceParts& parts);
/** The traced pieces merged into one note, thinned and pulled to the grid by the Scan panel's
    trace settings, added as one undo step and selected; nothing without traced notes. Message
    thread. */
void commitScanTrace (const ScanTraceParts& parts);
/** The pending trace's notes with their glow (the roll's paint stage). Message thread. */
void drawTracedNotes (const RollScanLayers& scans, const RollGeometry& geometry, juce::Graphics& g);

/** The pieces as one note from the earliest start to the latest end at the first piece's pitch
    (by start), the others' pitches as offsets, points sorted by time, no handles. Any thread. */
scan::TracedNote mergeTracedNotes (std::vector<scan::TracedNote> pieces);
/** Drops the inner pitch points that lie within 2 x smoothing semitones of the line between the
    last kept point and the next one (the ends stay). Any thread. */
void thinTracedPitchPoints (PitchCurve& points, double smoothing);

} // namespace quirkstave
