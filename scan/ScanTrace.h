#pragma once

#include "model/NoteData.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quirkstave::scan
{

struct SpectralAnalysisSnapshot;

/** The quarter-semitone grid of one layer as the trace reads it: frames x bins, row-major by
    frame, owned by whoever built it. Bin b is MIDI pitch lowestPitch + b / binsPerSemitone. */
struct ScanTraceInput
{
    const float* grid = nullptr;
    int frames = 0;
    int bins = 348;
    double binsPerSemitone = 4.0;
    double lowestPitch = 21.0;
    double startBeat = 0.0, endBeat = 0.0;
    double tempo = 120.0;
    const float* frameLevels = nullptr; // one loudness per frame, or none
};

/** A layer snapshot's grid (it must outlive the input). Any thread. */
ScanTraceInput makeScanTraceInput (const SpectralAnalysisSnapshot& snapshot);

/** How the trace finds, links, splits and weighs notes; a plain value. */
struct TraceSettings
{
    bool monophonic = true;
    int maxVoices = 4;
    float peakFloor = 0.04f;
    float minSalience = 0.06f;
    double maxFlatness = 0.45;
    int harmonics = 8;
    double harmonicExponent = 0.8;
    double subOctaveRatio = 0.35;
    double harmonicExclusionCents = 60.0;
    double trackToleranceCents = 85.0;
    int confirmFrames = 3;
    double maxGapMillis = 45.0;
    double minNoteMillis = 60.0;
    double splitCents = 80.0;
    double splitMaxMillis = 90.0;
    double splitStableMillis = 70.0;
    double medianMillis = 35.0;
    double simplifyCents = 5.0;
    double handleFitCents = 8.0;
    bool fitHandles = true;
    int minVelocity = 60, maxVelocity = 115;
};

/** One traced note: its pitch curve as offsets from the pitch over time 0..1 of the note. */
struct TracedNote
{
    struct Point
    {
        double t = 0.0, offset = 0.0;
        bool handles = false;
        double inDt = 0.0, inDy = 0.0, outDt = 0.0, outDy = 0.0;
    };
    int pitch = 60;
    double start = 0.0, length = 1.0;
    int velocity = 100;
    double level = 1.0;
    std::vector<Point> points;
};

/** The whole layer: harmonic candidates per frame, linked into tracks, split into notes, with
    velocities from their strength. An empty list when cancelled (never a partial one). Any thread. */
std::vector<TracedNote> traceScanToNotes (const ScanTraceInput& input, const TraceSettings& settings,
                                          const std::atomic<bool>* cancel = nullptr,
                                          const std::function<void (float)>& progress = {});

/** A point of a dragged trace: its frame position in the layer image and its fractional MIDI pitch. */
struct ScanTracePoint
{
    double frame = 0.0, pitch = 0.0;
};

/** Along a dragged path of points (at least two): the best
    peak near the path in each frame under it, within tolerance semitones. Any thread. */
std::vector<TracedNote> tracePathToNotes (const ScanTraceInput& input, const TraceSettings& settings,
                                          std::vector<ScanTracePoint> path, double tolerance);

/** Notes as the sketch keeps them, in the same order; weak ones (level < 0.1) in translucent amber.
    Any thread. */
NoteData tracedNoteToNoteData (const TracedNote& traced, bool ghosted);
std::vector<NoteData> tracedNotesToNoteData (const std::vector<TracedNote>& traced, bool ghosted);

/** Runs the whole-layer trace on the process worker pool: one run at a time, a new start cancels
    the one running; the callback gets the notes (empty when cancelled or none) on the message
    thread. The flags are read and set from the message thread. */
class ScanTraceWorker
{
public:
    ScanTraceWorker ();
    ~ScanTraceWorker ();
    /** Message thread. */
    void start (std::vector<float> grid, std::vector<float> frameLevels, int frames, double startBeat, double endBeat,
                double tempo, const TraceSettings& settings, bool ghosted,
                std::function<void (std::vector<NoteData>)> callback);
    void cancel () noexcept;
    bool isRunning () const noexcept;

    struct Run;

private:
    std::shared_ptr<Run> current;
};

} // namespace quirkstave::scan
