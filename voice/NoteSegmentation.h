#pragma once

#include "voice/YinPitch.h"

#include <atomic>
#include <vector>

namespace quirkstave::extract
{

struct ExtractedCurvePoint
{
    double position = 0.0; // 0..1 of the note's length
    double cents = 0.0;    // relative to the note's pitch
    double confidence = 0.0;
};

struct ExtractedNote
{
    int pitch = 0; // may lie outside 0..127
    double startBeat = 0.0;
    double lengthBeats = 0.001;
    int velocity = 64;
    double confidence = 0.0;
    double centsOffset = 0.0;
    std::vector<ExtractedCurvePoint> curve; // first point at 0, last at 1
};

/** How eagerly notes are cut. */
struct SegmentationOptions
{
    double onsetSensitivity = 0.5; // 0..1; higher splits at weaker onsets
    double minNoteMs = 40.0;       // shortest note, and shortest stretch before an onset may split
    double gapMs = 30.0;           // unvoiced time that ends a note
    double vibratoCents = 120.0;   // largest half-excursion that still counts as vibrato
};

/** One pitch per frame (a MIDI pitch with fraction, -1 unvoiced), from a Viterbi search over the
    frames' candidates, then median-smoothed. A worker thread. */
std::vector<double> decodePitchPath (const PitchEvidence& evidence, const std::atomic<bool>* cancel);

/** Notes in time order, cut on stable pitch, onsets, verified pitch changes and gaps; none for bad
    evidence or when cancel is seen set. The times become beats at bpm from startBeat. A worker
    thread. */
std::vector<ExtractedNote> segmentNotes (const PitchEvidence& evidence, const SegmentationOptions& options, double bpm,
                                         double startBeat, const std::atomic<bool>* cancel);

} // namespace quirkstave::extract
