#pragma once

#include "model/CurvePoints.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quirkstave
{

struct NoteData;

/** A pitch curve's times and values side by side, and which of its segments are straight, made
    once for a curve read again and again (a drawn note's, every frame): a cursor given one walks
    a few dense arrays instead of the points, and learns nothing of the order as it reads.

    It belongs to one curve and stays right only while that curve is unchanged: whoever keeps one
    makes it again when the curve changes. Made on any thread (allocates); read by any number of
    threads while nobody makes it again.
*/
struct PitchCurveTable
{
    std::vector<double> times, values;
    std::vector<std::uint8_t> straight; // straight[k]: the segment ending at point k has no handles
    std::size_t points = 0;             // the curve's size, checked by the cursor
    std::size_t count = 0;              // points before the trailing org ones
    bool rising = false;                // the times before the trailing org points never fall

    void build (const std::vector<PitchPoint>& curve);
};

/** The tables of a note's pitch curve and of its first LFOs' points, as NotePitchCursor reads them. */
struct NotePitchTables
{
    static constexpr std::size_t keptLfos = 4;
    PitchCurveTable pitch;
    std::array<PitchCurveTable, keptLfos> lfos;

    /** Any thread; allocates. */
    void build (const NoteData& note);
};

/** Reads a pitch curve at times that mostly rise (a line drawn along a note, a block of audio),
    with exactly the results of evaluatePitchCurve: it keeps the segment the last time fell in
    and steps on from there instead of searching the curve again.

    Any time in any order is answered correctly; only rising times (or repeated ones) are fast.
    A curve whose times are not in order is read through evaluatePitchCurve itself.

    Any thread, the audio thread included; no allocation, lock or throw. The points must outlive
    the cursor and stay unchanged while it is used; a cursor is used by one thread at a time.
*/
class PitchCurveCursor
{
public:
    /** Reads nothing: every value is 0, like an empty curve. */
    PitchCurveCursor () noexcept = default;
    explicit PitchCurveCursor (const std::vector<PitchPoint>& points) noexcept;
    /** Reads the points through their table when it is one of them (the same size); it must
        outlive the cursor. */
    PitchCurveCursor (const std::vector<PitchPoint>& points, const PitchCurveTable* table) noexcept;

    /** evaluatePitchCurve (points, t). */
    double valueAt (double t) noexcept;

    /** valueAt (t), read without steps from the last read when t lies near the time of the
        given point (the curve's own points read one by one); any point index is answered. */
    double valueNear (double t, std::size_t point) noexcept;

    /** values[i] = valueAt (times[i]) for i < n, in order; the two may be one array. */
    void valuesAt (const double* times, double* values, std::size_t n) noexcept;

    /** values[i] = valueNear (times[i], points[i]) for i < n; the two may be one array. */
    void valuesNear (const double* times, const std::size_t* points, double* values, std::size_t n) noexcept;

private:
    const std::vector<PitchPoint>* curve = nullptr;
    const PitchCurveTable* table = nullptr;
    std::size_t count = 0; // points before the trailing org ones
    std::size_t upper = 0; // the first point later than the last time asked; 0 before any
    // Whether the times rise is found out a few points a read, so that a cursor over a long curve
    // read only a few times costs no more than the evaluator; until then it reads as the evaluator.
    enum class Order
    {
        unknown,
        rising,
        notRising
    };
    Order order = Order::unknown;
    std::size_t checked = 1; // points [0, checked) are known to rise
    bool ordered () noexcept { return order == Order::rising || (order == Order::unknown && learnOrder ()); }
    bool learnOrder () noexcept;

    // The segment ending at upper, as the evaluator works it out; none until a single read needs it.
    enum class Segment
    {
        none,
        level,
        straight,
        curved
    };
    Segment segment = Segment::none;
    double from = 0.0, width = 1.0, start = 0.0, rise = 0.0;

    double segmentAt (double t) const noexcept;
    void enterSegment () noexcept;

    // Zeros for an empty curve (then true), else the order a batch of n reads pays to learn.
    bool readEmptyOrLearnOrder (double* values, std::size_t n) noexcept;
    // The batch reads' walks over the points or their table (Reads gives times and values).
    template <typename Reads>
    void readNear (const Reads& reads, const double* times, const std::size_t* near, double* values,
                   std::size_t n) noexcept;
    template <typename Reads>
    void readRising (const Reads& reads, const double* times, double* values, std::size_t n) noexcept;
};

/** A note's pitch offset at beats that mostly rise, exactly equal to NoteData::pitchOffsetAtBeat
    (and pitchOffsetAt): one cursor over the pitch curve and one over each of the first LFOs'
    points. Further LFOs are evaluated from scratch.

    Any thread, the audio thread included; no allocation, lock or throw. The note must outlive the
    cursor and stay unchanged while it is used; one thread at a time.
*/
class NotePitchCursor
{
public:
    explicit NotePitchCursor (const NoteData& note) noexcept;
    /** Reads the note's curves through tables made from it (may be null); they must outlive the cursor. */
    NotePitchCursor (const NoteData& note, const NotePitchTables* tables) noexcept;

    /** note.pitchOffsetAtBeat (beat). */
    double offsetAtBeat (double beat) noexcept;

    /** offsets[i] = note.pitchOffsetAtBeat (beats[i]) for i < count; the two may be one array. */
    void offsetsAtBeats (const double* beats, double* offsets, std::size_t count) noexcept;

    /** note.pitchOffsetAtBeat (beat), for a beat near the time of point `point` of one of the
        note's curves (curve -1: its pitch curve, k: its k-th LFO's points), read without steps
        from the last read; any curve and point are answered. */
    double offsetAtBeatNear (double beat, int curve, std::size_t point) noexcept;

    /** offsets[i] = offsetAtBeatNear (beats[i], curve, points[i]) for i < count: many points of
        one curve read at once; beats and offsets may be one array. */
    void offsetsAtBeatsNear (const double* beats, int curve, const std::size_t* points, double* offsets,
                             std::size_t count) noexcept;

    /** note.pitchOffsetAt (position). */
    double offsetAt (double position) noexcept;

private:
    static constexpr std::size_t keptLfos = NotePitchTables::keptLfos;

    // positions[i]: where beats[i] lies along the note, or 0 for a note too short to have
    // positions (then false); the two may be one array.
    bool positionsOf (const double* beats, double* positions, std::size_t count) const noexcept;
    // The LFO whose points the note reads at a position 0..1, or -1 for its pitch curve.
    int curveAt (double position) const noexcept;
    // The first of positions[from..count) that curve `reads` does not read, or count.
    std::size_t runEnd (const double* positions, std::size_t from, std::size_t count, int reads) const noexcept;

    const NoteData& note;
    double origin = 0.0, length = 0.0;
    bool timed = false; // long enough to have positions
    PitchCurveCursor pitch;
    std::array<PitchCurveCursor, keptLfos> lfos;
};

} // namespace quirkstave
