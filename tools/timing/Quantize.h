#pragma once

#include "model/NoteData.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace quirkstave
{

/** What the Quantize dialog sets; a plain value. Divisions are grid steps per beat. */
struct QuantizeSettings
{
    std::int32_t startDivision = 4;
    bool inferStartDivision = true;
    std::int32_t endDivision = 4;
    bool inferEndDivision = true;
    std::int32_t tupletMode = 0; // 0 straight, 1 triplet, 2 each note picks
    float startStrength = 0.8f;
    float endStrength = 0.0f;
    bool anchorEnd = false;
    bool anchorMiddle = false;

    QuantizeSettings () = default;
};

struct TimingResult
{
    std::vector<NoteData> notes; // sorted by input start; ids kept
    std::vector<double> startShifts;
    std::int32_t startDivisionUsed = 4;
    std::int32_t endDivisionUsed = 4;
};

// Pure functions over copies of notes: any thread.

/** Pulls the notes toward the grid: starts by a strength (chords kept together, scooped notes
    placed by their arrival), optionally ends, optionally keeping the end or the midpoint. The seed
    is for a random drift, which these settings do not ask for: no result depends on it yet. */
TimingResult applyTimingEngine (std::vector<NoteData> notes, const QuantizeSettings& settings, double tempoBpm,
                                std::uint32_t seed = 0);

/** The seed a quantize of these notes runs with, the same for the same ids in the same order:
    FNV-1a over the ids, each whole 32-bit id at once. */
std::uint32_t noteIdHash (const std::vector<NoteData>& notes) noexcept;

/** The coarsest of 1, 2, 4 and 8 steps per beat that explains 85 % of the starts (or the ends);
    1 and 2 only for at least four notes over two beats or more; else 4. */
int inferGridDivision (const std::vector<NoteData>& notes, bool ends);

/** Where, as a fraction of the note, a scooped pitch arrives on its steady target; 0 for none. */
double findScoopArrival (const NoteData& note, double windowFraction);

/** Re-times everything inside the note through a piecewise-linear map of note time (points
    between the implicit (0, 0) and (1, 1)); an empty map does nothing. */
void warpNoteContent (NoteData& note, const std::vector<std::pair<double, double>>& map);

/** The move from x onto the grid of step s by the settings' tuplet mode, 0 outside the catch radius. */
double snapToTimingGrid (double x, double step, const QuantizeSettings& settings) noexcept;

} // namespace quirkstave
