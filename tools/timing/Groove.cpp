/*
 * Shifts beats and notes onto a swung or templated grid and back again. grooveStepOffset gives
 * each step boundary its offset, and grooveWarpBeat blends the offsets of a step's two ends
 * through grooveTensionCurve. grooveUnwarpBeat inverts that by search, and applyGrooveToNotes uses
 * both directions. Nothing is stored between calls.
 */
#include "tools/timing/Groove.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

bool GrooveSettings::isActive () const noexcept
{
    return on && amount > 0.0001f
           && (! templateOffsets.empty () || std::abs (swing) > 0.0001f || std::abs (accent) > 0.0001f);
}

double GrooveSettings::stepLength () const noexcept
{
    return 1.0 / std::max (division, 1);
}

double grooveStepOffset (std::int64_t step, const GrooveSettings& groove) noexcept
{
    // When the cycle holds a whole number of steps, the step is folded into it first, so a
    // template restarts with the cycle. Adding n before the second remainder keeps negative steps
    // in range: with n = 16, step -1 becomes 15.
    const double m = std::max (groove.division, 1) * groove.cycleBeats;
    const double whole = std::round (m);
    if (whole >= 1.0 && std::abs (m - whole) <= 1e-9 && whole < 9.0e18)
    {
        const auto n = (std::int64_t) whole;
        step = ((step % n) + n) % n;
    }
    // Full swing delays odd steps by a third of a step: at two steps per beat, 0.5 moves to 0.667.
    if (groove.templateOffsets.empty ())
        return (step & 1) != 0 ? groove.swing / 3.0 * groove.amount : 0.0;
    const auto t = (std::int64_t) groove.templateOffsets.size ();
    return groove.templateOffsets[(size_t) (((step % t) + t) % t)] * groove.amount;
}

double grooveTensionCurve (double position, float tighten) noexcept
{
    if (tighten <= 0.0001f)
        return position;
    // Dividing by d keeps 0, 0.5 and 1 fixed, so tightening never moves a step's ends; a larger c
    // holds positions nearer to the closer end's offset.
    const double c = 1.0 + 2.4 * std::clamp ((double) tighten, 0.0, 1.0);
    const double d = std::tanh (c / 2.0);
    if (d < 1e-9)
        return position;
    return 0.5 + std::tanh ((position - 0.5) * c) / (2.0 * d);
}

double grooveWarpBeat (double beat, const GrooveSettings& groove) noexcept
{
    if (! groove.isActive () || ! std::isfinite (beat))
        return beat;
    const double q = groove.stepLength ();
    const double k = std::floor (beat / q);
    const double u = beat / q - k;
    const auto step = (std::int64_t) k;
    const double o0 = grooveStepOffset (step, groove), o1 = grooveStepOffset (step + 1, groove);
    return (k + u + o0 + grooveTensionCurve (u, groove.tighten) * (o1 - o0)) * q;
}

double grooveUnwarpBeat (double beat, const GrooveSettings& groove) noexcept
{
    if (! groove.isActive () || ! std::isfinite (beat))
        return beat;
    const double q = groove.stepLength ();
    const double c = beat / q;
    // Offsets can carry a boundary outside its own step, so two steps on either side are tried as
    // well.
    const auto r = (std::int64_t) std::floor (c);
    for (std::int64_t k = r - 2; k <= r + 2; ++k)
    {
        const double d0 = grooveStepOffset (k, groove), d1 = grooveStepOffset (k + 1, groove);
        const double lo = (double) k + d0, hi = (double) k + 1.0 + d1;
        if (lo >= hi || c < lo - 1e-9 || c > hi + 1e-9)
            continue;
        double p = 0.0, e = 1.0;
        for (int i = 0; i < 24; ++i)
        {
            const double mid = (p + e) / 2.0;
            const double g = (double) k + mid + d0 + (d1 - d0) * grooveTensionCurve (mid, groove.tighten);
            if (c > g)
                p = mid;
            else
                e = mid;
        }
        return ((double) k + (p + e) / 2.0) * q;
    }
    return beat;
}

void applyGrooveToNotes (std::vector<NoteData>& notes, const GrooveSettings& groove, bool remove)
{
    if (! groove.isActive ())
        return;
    const double q = groove.stepLength ();
    const double tail = std::clamp ((double) groove.tail, -1.0, 1.0);
    for (auto& note : notes)
    {
        const double s = remove ? grooveUnwarpBeat (note.start, groove) : note.start;
        if (std::abs (groove.accent) >= 0.0001f)
        {
            // The parity comes from the straight position s, so removing the groove finds the same
            // step that was accented.
            const double step = std::round (s / q);
            if (std::fmod (std::abs (step), 2.0) == 1.0)
            {
                const int h = (int) std::round (groove.accent * groove.amount * 28.0);
                if (h != 0)
                    note.vel = std::clamp (remove ? note.vel - h : note.vel + h, 1, 127);
            }
        }
        const double w = grooveWarpBeat (s, groove);
        // With tail 1 the length stays and the end moves along; with tail 0 the end stays put. A
        // 0.1 beat delay at tail 0.5 shortens the note by 0.05.
        if (tail < 0.9999 && std::abs (w - s) > 1e-12)
        {
            const double length = remove ? note.len + (1.0 - tail) * (w - s) : note.len - (1.0 - tail) * (w - s);
            if (length > 0.001)
                note.len = length;
        }
        note.start = std::max (remove ? s : w, 0.0);
    }
}

} // namespace quirkstave
