#pragma once

#include "model/NoteData.h"

#include <cstdint>
#include <vector>

namespace quirkstave
{

/** A groove: offbeat steps moved in time and played harder or softer. A plain value, copied freely. */
struct GrooveSettings
{
    bool on = false;
    int division = 4; // steps per beat; below 1 counts as 1
    float swing = 0.0f, amount = 1.0f, tighten = 0.0f, accent = 0.0f;
    float tail = 1.0f;                   // share of a note's start shift its end follows; not stored
    std::vector<double> templateOffsets; // per step, in steps; empty: swing alone
    double cycleBeats = 4.0;             // the template's cycle
    double secondLength = 4.0;

    /** Anything to do: on, an amount, and swing, accent or a template. Any thread. */
    bool isActive () const noexcept;
    double stepLength () const noexcept;
};

// Pure arithmetic on doubles: any thread, no allocation, no locks.

/** The offset, in steps, of the boundary at the start of a step (counted from beat 0). */
double grooveStepOffset (std::int64_t step, const GrooveSettings& groove) noexcept;
/** How a position 0..1 inside a step shares the offsets of the step's two ends. */
double grooveTensionCurve (double position, float tighten) noexcept;
/** The grooved position of a straight beat. */
double grooveWarpBeat (double beat, const GrooveSettings& groove) noexcept;
/** The straight beat whose grooved position is the beat. */
double grooveUnwarpBeat (double beat, const GrooveSettings& groove) noexcept;

/** Applies the groove to straight notes, or takes it back from grooved ones: start, length (the
    tail) and the accent on odd steps. Message thread (the caller's notes). */
void applyGrooveToNotes (std::vector<NoteData>& notes, const GrooveSettings& groove, bool remove);

} // namespace quirkstave
