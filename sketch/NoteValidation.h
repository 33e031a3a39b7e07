#pragma once

#include "model/NoteData.h"
#include "sketch/XmlValues.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstddef>

namespace quirkstave
{

/** The one check that every note read from untrusted text passes: sketch documents, host state,
    States and the extraction tool. Numbers are either brought into range or make the whole note
    unacceptable, counts are bounded, and every curve point is charged to a budget shared by the
    whole read so that a hostile file cannot make it walk unbounded curves.
*/
struct NoteLimits
{
    std::size_t maxCurvePoints; // points per curve, also slice times and rhythm ranges per chop
};

/** The extraction tool's limit. */
constexpr NoteLimits extractionNoteLimits{4096};

/** The program's own documents: what the reader keeps of one curve, above what a take can hold. */
constexpr NoteLimits storedNoteLimits{sketchxml::maxCurvePointsRead};

/** The budget of one extraction. */
constexpr std::size_t extractionPointBudget = 250000;

/** The farthest start and the longest length, in beats either way, that the program's own documents
    keep: a note past either is refused when read back, so an edit must not put one there. */
constexpr double maxStoredNoteStart = 1000000.0;
constexpr double maxStoredNoteLength = 100000.0;

/** Whether the documents keep a note of this start and length (a number that is not finite is not
    kept). Any thread. */
inline bool keepsNoteTiming (double start, double length) noexcept
{
    return std::abs (start) <= maxStoredNoteStart && std::abs (length) <= maxStoredNoteLength;
}

constexpr std::size_t maxGradientStops = 64;
constexpr std::size_t maxLfosPerKind = 32;
constexpr std::size_t maxExpressionLayers = 16;

enum class PointRule
{
    unit,  // t, value 0..1; x handles -8..8, y handles -1..1
    wide,  // t 0..1; value and y handles -128..128; x handles -8..8
    stored // every number as stored, held within ten thousand either way
};

/** Clamps the point in place; false when one of its numbers is not finite. */
bool applyPointRule (AutomationPoint& point, PointRule rule) noexcept;
bool applyPointRule (PitchPoint& point, PointRule rule) noexcept;

/** False when the curve is longer than the limit or the budget left (the budget then is not
    charged) or when a point is not finite (the budget stays charged). Clamps the points. */
bool checkPointBudget (std::vector<AutomationPoint>& curve, PointRule rule, std::size_t& pointBudget,
                       const NoteLimits& limits) noexcept;
bool checkPointBudget (std::vector<PitchPoint>& curve, PointRule rule, std::size_t& pointBudget,
                       const NoteLimits& limits) noexcept;

/** Clamps the note in place, or refuses it: false with a fixed reason ("impossible timing",
    "non-finite micro tuning", ...). Clamps made before a refusal stay in the note. Regenerates the
    expression layers through the model's layer hook when one is set. Any thread. */
bool validateNote (NoteData& note, std::size_t& pointBudget, juce::String& reason, const NoteLimits& limits);

/** validateNote for the program's own documents, which keep the note's own numbers as stored:
    pitch, micro-offset, velocities, start, length and opacity come back as the text holds them
    (a consumer that cannot use one plays, exports or draws nothing for it, or limits it where it
    leaves). Only a start or length that is not finite or beyond a million (a hundred thousand)
    beats either way, and a micro-offset that is not finite, refuse the note; a key, velocity or
    micro-offset beyond a million either way is held at a million, and a thickness or opacity that
    is not finite reads as its default. The pitch, pressure, slide and pan points and the
    colour-by-expression stops are kept as stored too, held within ten thousand either way; a
    point or stop that is not finite refuses the note. The LFOs, layers and chop keep their numbers
    and curves as stored too (a number that is not finite refuses the note; anchors that name no
    point become -1 and the slice count stays 1..256), a layer's stored generated curve is kept,
    and no count of stops, LFOs or layers refuses a note. Any thread. */
bool checkStoredNote (NoteData& note, std::size_t& pointBudget, juce::String& reason, const NoteLimits& limits);

} // namespace quirkstave
