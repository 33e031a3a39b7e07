/*
 * Answers what lies under a point, or at a pitch and beat, by walking the view's notes afresh on
 * each call; nothing is cached. Notes are first turned into pixels, and the press tests then
 * measure against those, so hits follow scroll and zoom. Notes without pitch points are hit by
 * their row, the others by their curve.
 */
#include "roll/pointer/PressHits.h"

#include "model/CurveMath.h"

#include <cmath>

namespace quirkstave::presshits
{

NoteBox noteBox (const RollView& view, const NoteData& note) noexcept
{
    const auto& g = view.geometry;
    NoteBox box;
    // scrollX is in beats: with 60 px of keys, scroll 4 and 20 px per beat, a note at beat 6
    // starts at 60 + 2 * 20 = 100.
    box.x = (float) (g.keysWidth + (note.start - (double) g.scrollX) * (double) g.pixelsPerBeat ());
    box.width = (float) (note.len * (double) g.pixelsPerBeat ());
    box.rowTop = g.pitchToY (note.exactPitch ());
    box.rowHeight = g.pixelsPerRow ();
    return box;
}

// Starts from the middle of the note's row, then adds the offset's distance in pixels.
float curveLineY (const RollView& view, const NoteData& note, double offset) noexcept
{
    const auto& g = view.geometry;
    return g.pitchToY (note.exactPitch ()) + g.pixelsPerRow () * 0.5f
           + g.pitchOffsetToDeltaY (note.exactPitch (), offset);
}

bool noteContainsPoint (const RollView& view, const NoteData& note, float x, float y, bool curveBandOnly) noexcept
{
    const auto box = noteBox (view, note);
    if (x < box.x || x > box.right ())
        return false;
    // Without pitch points the whole row counts, edges included; with them, the row itself is no
    // target.
    if (note.PP.empty ())
        return y >= box.rowTop && y <= box.rowTop + box.rowHeight;

    // A note of zero width uses its start, which avoids dividing by zero.
    const double u = box.width > 0.0f ? juce::jlimit (0.0, 1.0, (double) (x - box.x) / box.width) : 0.0;
    const float cy = curveLineY (view, note, note.pitchOffsetAtBeat (note.start + note.len * u));
    // Half a row, but at least 8 px: a 10 px row gives 8, a 24 px row 12.
    const float tol = juce::jmax (8.0f, box.rowHeight * 0.5f);
    if (y >= cy - tol && y <= cy + tol)
        return true;
    if (curveBandOnly)
        return false;

    // Where the curve is steep, a press can be near it yet far above or below its height at x.
    // Distance to the straight line between neighbouring points catches this: from (0, 0) to (10,
    // 40), a press at (10, 20) is 20 px off vertically but under 5 px from the line.
    for (size_t i = 0; i + 1 < note.PP.size (); ++i)
    {
        const juce::Point<float> a (box.x + box.width * (float) note.PP[i].t, curveLineY (view, note, note.PP[i].p));
        const juce::Point<float> b (box.x + box.width * (float) note.PP[i + 1].t,
                                    curveLineY (view, note, note.PP[i + 1].p));
        const auto ab = b - a;
        const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
        // Points that nearly coincide give no direction to project on, and the division below
        // would blow up.
        if (lengthSquared < 0.001f)
            continue;
        const float t = juce::jlimit (0.0f, 1.0f, ((x - a.x) * ab.x + (y - a.y) * ab.y) / lengthSquared);
        if (juce::Point<float> (x, y).getDistanceFrom (a + ab * t) < tol)
            return true;
    }
    return false;
}

int noteAt (const RollView& view, float x, float y, bool curveBandOnly, bool includeGhosts) noexcept
{
    const NoteData* best = nullptr;
    for (const auto& n : view.notes)
    {
        if ((n.ghosted && ! includeGhosts) || ! noteContainsPoint (view, n, x, y, curveBandOnly))
            continue;
        // The focused note wins outright, even over selected ones.
        if (n.id == view.focusedNoteId)
            return n.id;
        if (best == nullptr)
        {
            best = &n;
            continue;
        }
        const bool selected = view.isNoteSelected (n.id), bestSelected = view.isNoteSelected (best->id);
        // Selection decides first, then later start, higher nn and shorter length, so a short note
        // stays reachable on top of a long one with the same start. On a full tie the later note
        // in the list wins.
        bool wins;
        if (selected != bestSelected)
            wins = selected;
        else if (n.start != best->start)
            wins = n.start > best->start;
        else if (n.nn != best->nn)
            wins = n.nn > best->nn;
        else if (n.len != best->len)
            wins = n.len < best->len;
        else
            wins = true;
        if (wins)
            best = &n;
    }
    return best != nullptr ? best->id : -1;
}

// Selected notes are searched before the rest, and the first point within reach is returned, not
// the nearest. Gives {-1, -1} on a miss.
std::pair<int, int> pitchPointAt (const RollView& view, float x, float y, float uiScale) noexcept
{
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& n : view.notes)
        {
            if (n.ghosted || view.isNoteSelected (n.id) != (pass == 0) || n.PP.empty ())
                continue;
            const auto box = noteBox (view, n);
            const auto positionOf = [&] (size_t i)
            {
                const auto& p = n.PP[i];
                return juce::Point<float> (box.x + box.width * (float) p.t,
                                           curveLineY (view, n, p.org ? evaluatePitchCurve (n.PP, p.t) : p.p));
            };
            for (size_t i = 0; i < n.PP.size (); ++i)
            {
                const auto at = positionOf (i);
                float nearest = -1.0f;
                if (i > 0)
                    nearest = at.getDistanceFrom (positionOf (i - 1));
                if (i + 1 < n.PP.size ())
                {
                    const float next = at.getDistanceFrom (positionOf (i + 1));
                    nearest = nearest < 0.0f ? next : juce::jmin (nearest, next);
                }
                // Reach shrinks as points crowd: a neighbour 100 px away gives the 12 px cap, 25
                // px gives 10, and 5 px at scale 1 gives the floor of 5. A lone point gets 12.
                const float radius =
                    nearest < 0.0f ? 12.0f : juce::jmin (12.0f, juce::jmax (0.4f * nearest, uiScale * 5.0f));
                if (at.getDistanceFrom ({x, y}) < radius)
                    return {n.id, (int) i};
            }
        }
    return {-1, -1};
}

bool isPitchOccupiedAt (const RollView& view, double pitch, double beat) noexcept
{
    // The small margin keeps a pitch exactly between two steps from counting as occupied by
    // either.
    const double halfStep = view.naming.grid.pitchDivisionStep () * 0.5 - 0.000001;
    for (const auto& n : view.notes)
        if (! n.ghosted && std::abs (n.exactPitch () - pitch) <= halfStep && n.start <= beat && beat < n.endBeat ()
            && (n.PP.empty () || std::abs (n.pitchOffsetAtBeat (beat)) <= 1.0))
            return true;
    return false;
}

juce::Rectangle<float> selectionBounds (const RollView& view) noexcept
{
    double first = 0.0, last = 0.0, high = 0.0, low = 0.0;
    // Marks whether the zeros above have been replaced by a real note's values.
    bool any = false;
    for (const auto& n : view.notes)
    {
        if (view.selectedNoteIds.count (n.id) == 0)
            continue;
        first = any ? juce::jmin (first, n.start) : n.start;
        last = any ? juce::jmax (last, n.endBeat ()) : n.endBeat ();
        high = any ? juce::jmax (high, n.exactPitch ()) : n.exactPitch ();
        low = any ? juce::jmin (low, n.exactPitch ()) : n.exactPitch ();
        any = true;
    }
    if (! any)
        return {};
    const auto& g = view.geometry;
    // Rounds outward to whole rows: a lone note at 60.4 spans from the top of row 61 to the bottom
    // of row 60.
    const float top = g.pitchToY (std::ceil (high)), bottom = g.pitchToY (std::floor (low)) + g.pixelsPerRow ();
    return juce::Rectangle<float>::leftTopRightBottom (g.beatToX (first), top, g.beatToX (last), bottom);
}

// The pointer refers into the view's own list, so it must not be kept across changes to the notes.
// Null when no note has the id.
const NoteData* findNote (const RollView& view, int id) noexcept
{
    for (const auto& n : view.notes)
        if (n.id == id)
            return &n;
    return nullptr;
}

} // namespace quirkstave::presshits
