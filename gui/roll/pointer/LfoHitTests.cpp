/*
 * Finds which pitch LFO, or which pitch segment beneath one, lies under the pointer by measuring
 * against the geometry the painter uses. The tests for the depth line, rate handle and band first
 * check that the roll is zoomed in far enough, then walk the notes in view order and return the
 * first match; the segment test instead keeps the nearest. They read the view and change nothing,
 * so the caller decides which test goes first. Two small helpers at the end settle the depth and
 * speed anchor values.
 */
#include "gui/roll/pointer/LfoHitTests.h"

#include "gui/roll/pointer/RollHitTests.h"

#include "model/CurveMath.h"

#include <cmath>

namespace quirkstave
{

namespace
{
bool lfoItemsShown (const RollView& view)
{
    return view.geometry.pixelsPerBeat () >= 8.0f;
}

// The result holds a pointer to the view's selected segments, so it must not outlive the view.
LfoSelection selectionOf (const RollView& view)
{
    const auto [noteId, index] = view.lfo.selected ();
    return {noteId, index, view.lfo.grabbedNoteId, view.lfo.grabbedIndex, &view.selectedSegments};
}

constexpr std::pair<int, int> none{-1, -1};
} // namespace

std::pair<int, int> hit::lfoBaseSegmentAt (const RollView& view, float x, float y, bool activeOnly)
{
    const auto& g = view.geometry;
    std::pair<int, int> found = none;
    // The square of the 12 px reach, which saves a square root per sample. A sample exactly 12 px
    // away does not count.
    float best = 144.0f; // squared px
    for (const auto& note : view.notes)
    {
        if (note.LFO.empty () || note.PP.size () < 2 || (activeOnly && ! view.isNoteSelected (note.id)))
            continue;
        const auto box = noteBox (g, note);
        for (const auto& lfo : note.LFO)
        {
            if (lfo.GP.empty () || x < box.xAt (lfo.t0) - 12.0f || x > box.xAt (lfo.t1) + 12.0f)
                continue;
            for (int s = 0; s + 1 < (int) note.PP.size (); ++s)
            {
                const double ta = note.PP[(size_t) s].t, tb = note.PP[(size_t) s + 1].t;
                const float xa = box.xAt (ta), xb = box.xAt (tb);
                // Skips segments outside the LFO's time range, with 0.01 of tolerance, and those
                // more than 12 px to the side, before the costly sampling.
                if (tb < lfo.t0 - 0.01 || ta > lfo.t1 + 0.01 || x < xa - 12.0f || x > xb + 12.0f)
                    continue;
                // About one sample every 8 px and at least six: a segment 80 px wide gets ten
                // steps, one of 16 px gets six.
                const int steps = juce::jmax (6, (int) ((xb - xa) * 0.125f));
                for (int k = 0; k <= steps; ++k)
                {
                    const double t = ta + (tb - ta) * k / steps;
                    const float dx = box.xAt (t) - x, dy = box.curveY (g, note, evaluatePitchCurve (note.PP, t)) - y;
                    if (dx * dx + dy * dy < best)
                        best = dx * dx + dy * dy, found = {note.id, s};
                }
            }
        }
    }
    return found;
}

bool hit::isLfoShown (const RollView& view, const NoteData& note, int i)
{
    if (i < 0 || i >= (int) note.LFO.size ())
        return false;
    return showsLfoDepthHandles (note, i, selectionOf (view));
}

std::pair<int, int> hit::lfoEnvelopeAt (const RollView& view, const LfoGeometry& geo, float x, float y)
{
    if (! lfoItemsShown (view))
        return none;
    for (const auto& note : view.notes)
    {
        if (note.ghosted)
            continue;
        for (int i = 0; i < (int) note.LFO.size (); ++i)
        {
            float x0, x1, handleY;
            if (! isLfoShown (view, note, i) || ! geo.lfoSegmentSpan (note, i, x0, x1, handleY))
                continue;
            if (x >= x0 - 4.0f && x <= x1 + 4.0f && std::abs (y - geo.lfoEnvelopeY (note, i, x)) <= 7.0f)
                return {note.id, i};
        }
    }
    return none;
}

std::pair<int, int> hit::lfoHandleAt (const RollView& view, const LfoGeometry& geo, float x, float y)
{
    if (! lfoItemsShown (view))
        return none;
    auto onHandle = [&] (const NoteData& note, int i)
    {
        float hx, top, bottom;
        return geo.lfoHandlePosition (note, i, hx, top, bottom) && std::abs (x - hx) <= 7.0f && y >= top - 5.0f
               && y <= bottom + 5.0f;
    };
    const auto& lfo = view.lfo;
    const auto onButton = [&] ()
    { return ! geo.selectedButton.isEmpty () && geo.selectedButton.expanded (3.0f).contains (x, y); };
    const auto [pickedId, picked] = lfo.selected ();
    // The active LFO is tried first, so it wins where handles overlap, and its note need not be
    // selected. The button counts for this LFO alone.
    if (pickedId >= 0)
        for (const auto& note : view.notes)
            if (note.id == pickedId && ! note.ghosted && picked >= 0 && picked < (int) note.LFO.size ()
                && (onButton () || onHandle (note, picked)))
                return {note.id, picked};
    for (const auto& note : view.notes)
    {
        // The active LFO's note is passed over whole, its other LFOs included.
        if (note.ghosted || note.id == pickedId || ! view.isNoteSelected (note.id))
            continue;
        for (int i = 0; i < (int) note.LFO.size (); ++i)
            if (onHandle (note, i))
                return {note.id, i};
    }
    return none;
}

std::pair<int, int> hit::lfoBandAt (const RollView& view, const LfoGeometry& geo, float x, float y)
{
    if (! lfoItemsShown (view))
        return none;
    for (const auto& note : view.notes)
    {
        if (note.ghosted || note.len <= 0.0)
            continue;
        for (int i = 0; i < (int) note.LFO.size (); ++i)
        {
            float x0, x1, handleY;
            if (! geo.lfoSegmentSpan (note, i, x0, x1, handleY) || x < x0 || x > x1)
                continue;
            // Mirrored around what the note sounds there: inside the span that is the wave itself.
            const float curve = geo.curveY (note, note.pitchOffsetAtBeat (geo.geometry.xToBeat (x)));
            // The mirror of the depth line around the curve: with the curve at y 100 and the line
            // at 80 it lies at 120, so the band takes y from 74 to 126. Min and max are needed as
            // either line may be the upper one.
            const float c = geo.lfoEnvelopeY (note, i, x), g = 2.0f * curve - c;
            if (y >= juce::jmin (g, c) - 6.0f && y <= juce::jmax (g, c) + 6.0f)
                return {note.id, i};
        }
    }
    return none;
}

double pullToWholeSemitone (double x) noexcept
{
    // 2.1 becomes 2 and 0.9 becomes 1, while 2.2 stays. Near zero nothing is pulled, so 0.05 stays
    // and small depths remain possible.
    const double a = std::round (x);
    return a >= 1.0 && std::abs (x - a) <= 0.12 ? a : x;
}

int toggledSpeedAnchor (int anchor, bool endLock) noexcept
{
    // 0 locks the start, 1 the end and 2 both; other values are limited to that range first.
    const int s = juce::jlimit (0, 2, anchor);
    bool start = s == 0 || s == 2, end = s == 1 || s == 2;
    if (endLock)
        end = ! end;
    else
        start = ! start;
    // At least one lock stays on. From anchor 0 a click on the start lock would clear both, so the
    // end comes on and the result is 1; from 2 a click on the end lock gives 0.
    if (! start && ! end)
        (endLock ? start : end) = true;
    return start && end ? 2 : start ? 0 : 1;
}

} // namespace quirkstave
