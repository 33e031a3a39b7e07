/*
 * Finds what lies under a pointer position in the piano roll, or which notes a box touches, by
 * reading a RollView without changing it. Most functions turn a note into pixels with noteBox,
 * place its pitch curve through curveY and xAt, and compare distances there. Nothing is cached, so
 * an answer holds only for the view's current scroll, zoom and selection. Misses come back as -1,
 * a pair of -1, a default HandleHit or an empty rectangle. Where notes overlap, some finders take
 * the first hit in list order, while others rank the candidates.
 */
#include "gui/roll/pointer/RollHitTests.h"

#include "gui/paint/RollQueries.h"
#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quirkstave::hit
{

namespace
{
bool isActive (const RollView& view, int id)
{
    return view.isNoteSelected (id);
}

// The pitch offset the drawn curve shows at a note time, through the note's curve origin.
double offsetAtNoteTime (const NoteData& n, double t) noexcept
{
    // The time t is a fraction of the note's length: for a note at beat 4 with length 2, t = 0.25
    // asks for beat 4.5.
    return n.pitchOffsetAtBeat (n.start + n.len * t);
}

// Smallest grab radius for a pitch point, so crowded points stay clickable. pitchPointAt still
// caps the result at 12 px, so a uiScale of 3 gives 12, not 15.
float pointRadiusFloor (const RollGeometry& g) noexcept
{
    return g.uiScale * 5.0f;
}
} // namespace

float NoteBox::curveY (const RollGeometry& g, const NoteData& n, double offset) const noexcept
{
    // Starts from the middle of the note's row, as rowY is its top edge. The offset is relative to
    // the note's own exact pitch, not an absolute pitch.
    return rowY + rowH * 0.5f + g.pitchOffsetToDeltaY (n.exactPitch (), offset);
}

NoteBox noteBox (const RollGeometry& g, const NoteData& n) noexcept
{
    NoteBox b;
    const double ppb = g.pixelsPerBeat ();
    // The scroll is subtracted in double and only the result is narrowed to float, which keeps
    // precision far into a long song. With keysWidth 60, scrollX 4 and 50 px per beat, a note at
    // beat 6 gets x = 160. The width is not checked here, so callers that divide by it must test
    // it first.
    b.x = (float) (g.keysWidth + (n.start - g.scrollX) * ppb);
    b.w = (float) (n.len * ppb);
    b.rowY = g.pitchToY (n.exactPitch ());
    b.rowH = g.pixelsPerRow ();
    return b;
}

// A note without points is hit on its flat bar. A note with points is hit near its curve instead,
// first by vertical distance and then, unless curveBandOnly is set, by distance to the lines
// joining its points.
bool noteContainsPoint (const RollView& view, const NoteData& note, float x, float y, bool curveBandOnly)
{
    const auto& g = view.geometry;
    const auto b = noteBox (g, note);
    // Written as a negated comparison so that a NaN width is rejected along with zero and negative
    // ones; the width is a divisor below.
    if (! (b.w > 0.0f) || ! std::isfinite (b.x) || x < b.x || x > b.x + b.w)
        return false;
    if (note.PP.empty ())
        return y >= b.rowY && y <= b.rowY + b.rowH;

    const double u = std::clamp ((double) (x - b.x) / (double) b.w, 0.0, 1.0);
    const float cy = b.curveY (g, note, note.pitchOffsetAtBeat (note.start + note.len * u));
    // Half a row, but at least 8 px so that thin rows can still be hit: a 20 px row gives 10, a 10
    // px row gives 8.
    const float tol = std::max (8.0f, b.rowH * 0.5f);
    if (y >= cy - tol && y <= cy + tol)
        return true;
    // On a steep stretch the curve crosses many rows within a few pixels, so the vertical test can
    // miss a pointer that is right beside it. The walk over the segments below catches that case.
    if (curveBandOnly || note.PP.size () < 2)
        return false;

    for (size_t i = 0; i + 1 < note.PP.size (); ++i)
    {
        const float ax = b.xAt (note.PP[i].t), ay = b.curveY (g, note, note.PP[i].p);
        const float bx = b.xAt (note.PP[i + 1].t), by = b.curveY (g, note, note.PP[i + 1].p);
        const float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        // Two points at nearly the same place would make the division below blow up.
        if (len2 < 0.001f)
            continue;
        // Projects the pointer onto the segment and clamps to its ends. From (0, 0) to (10, 0)
        // with the pointer at (4, 3), s is 0.4 and the distance is 3.
        const float s = std::clamp (((x - ax) * dx + (y - ay) * dy) / len2, 0.0f, 1.0f);
        const float px = ax + s * dx - x, py = ay + s * dy - y;
        if (std::sqrt (px * px + py * py) < tol)
            return true;
    }
    return false;
}

namespace
{
// The tie-break of noteAt over the notes a walk hands it, in list order.
struct NoteChoice
{
    // A reference, so a NoteChoice must not outlive the view it was built from. The same goes for
    // the note that best points to.
    const RollView& view;
    float x, y;
    bool curveBandOnly, includeGhosts;
    const NoteData* best = nullptr;
    bool bestSelected = false, current = false;

    /** False once the current note is found: nothing beats it. */
    bool offer (const NoteData& n)
    {
        // True here means "keep walking", not "hit"; a note that is filtered out or missed leaves
        // the choice as it was.
        if ((n.ghosted && ! includeGhosts) || ! noteContainsPoint (view, n, x, y, curveBandOnly))
            return true;
        // The focused note wins even over a better ranked note found earlier, so the walk can
        // stop.
        if (n.id == view.focusedNoteId)
        {
            best = &n, current = true;
            return false;
        }
        const bool selected = view.selectedNoteIds.count (n.id) != 0;
        if (best == nullptr)
        {
            best = &n, bestSelected = selected;
            return true;
        }
        // Ranks by selected, later start, higher nn, shorter length, then later in the list. Of
        // two unselected notes starting at beats 4 and 6 under the pointer, the one at 6 wins, so
        // a note lying over a longer one can still be reached.
        bool wins;
        if (selected != bestSelected)
            wins = selected;
        else if (n.start != best->start)
            wins = n.start > best->start; // a NaN start never wins
        else if (n.nn != best->nn)
            wins = n.nn > best->nn;
        else if (n.len != best->len)
            wins = n.len < best->len;
        else
            wins = true;
        // bestSelected describes best, so the two must change together or the next comparison uses
        // the wrong state.
        if (wins)
            best = &n, bestSelected = selected;
        return true;
    }
    int id () const noexcept { return best != nullptr ? best->id : -1; }
};
} // namespace

int noteAt (const RollView& view, float x, float y, bool curveBandOnly, bool includeGhosts)
{
    NoteChoice choice{view, x, y, curveBandOnly, includeGhosts};
    for (const auto& n : view.notes)
        if (! choice.offer (n))
            break;
    return choice.id ();
}

// Same ranking as noteAt over a list the caller has already narrowed, with ghosts left out. The
// pointers must not be null, and full ties go to the later entry, so the list needs the order of
// view.notes to agree with noteAt.
int noteAmong (const RollView& view, const std::vector<const NoteData*>& notes, float x, float y)
{
    NoteChoice choice{view, x, y, false, false};
    for (const auto* n : notes)
        if (! choice.offer (*n))
            break;
    return choice.id ();
}

// Fills both rectangles only when it returns true; on false they keep whatever they held.
bool noteEndChevronBox (const RollView& view, const NoteData& note, juce::Rectangle<float>& box,
                        juce::Rectangle<float>& hitBox)
{
    if (! isActive (view, note.id))
        return false;
    // A note without pitch points still gets a chevron if one of its LFO entries has a non-empty
    // GP.
    const bool lfoPoints =
        std::any_of (note.LFO.begin (), note.LFO.end (), [] (const auto& l) { return ! l.GP.empty (); });
    if (note.PP.empty () && ! lfoPoints)
        return false;
    const auto& g = view.geometry;
    const auto b = noteBox (g, note);
    const double oe = note.pitchOffsetAtBeat (note.start + note.len);
    const float s = std::min (b.rowH + 2.0f, 24.0f);
    box = {b.x + b.w + 12.0f, b.curveY (g, note, oe) - s * 0.5f, s, s};
    // Pads small chevrons to a 28 px tall target: a 16 px box gets 6 px above and below, a 24 px
    // box gets the minimum of 4. The left side grows by just 1 px, so the target starts 11 px past
    // the note's end.
    const float m = std::max (4.0f, (28.0f - s) * 0.5f);
    hitBox = juce::Rectangle<float>::leftTopRightBottom (box.getX () - 1.0f, box.getY () - m, box.getRight () + m,
                                                         box.getBottom () + m);
    return true;
}

int noteEndChevronAt (const RollView& view, float x, float y)
{
    // Skips the walk when no note can be active. This relies on isNoteSelected being true only for
    // a focused or selected note.
    if (view.focusedNoteId < 0 && view.selectedNoteIds.empty ())
        return -1;
    for (const auto& n : view.notes)
    {
        juce::Rectangle<float> box, hitBox;
        if (noteEndChevronBox (view, n, box, hitBox) && hitBox.contains (x, y))
            return n.id;
    }
    return -1;
}

namespace
{
// Lets the point and segment finders pass over a note whose own chevron is under the pointer, so
// the chevron wins there.
bool inChevron (const RollView& view, const NoteData& n, float x, float y)
{
    juce::Rectangle<float> box, hitBox;
    return noteEndChevronBox (view, n, box, hitBox) && hitBox.contains (x, y);
}

// The LFO Generator's edit range on a note hides the points strictly inside it.
bool hiddenByLfoRange (const RollView& view, const NoteData& n, double t)
{
    const auto& lfo = view.lfo;
    // A negative first index, or a range whose first index is not below its last, hides nothing.
    if (! view.lfoDialogShown || view.lfoDialogNoteId != n.id || lfo.generatorFirstIndex < 0
        || lfo.generatorFirstIndex >= lfo.generatorLastIndex)
        return false;
    // The small margin keeps the points on the range's ends visible: with a span of 0.25 to 0.75,
    // a point at 0.25 stays and one at 0.5 is hidden.
    return t > lfo.generatorSpanStart + 0.0001 && t < lfo.generatorSpanEnd - 0.0001;
}
} // namespace

// Returns the note id and point index of the first hit, which is not necessarily the nearest
// point. Active notes are tried in a first pass, so their points win over those of inactive notes
// drawn in the same place.
std::pair<int, int> pitchPointAt (const RollView& view, float x, float y)
{
    const auto& g = view.geometry;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& n : view.notes)
        {
            if (n.ghosted || isActive (view, n.id) != (pass == 0) || n.PP.empty ())
                continue;
            if (inChevron (view, n, x, y))
                continue;
            const auto b = noteBox (g, n);
            const int count = (int) n.PP.size ();
            // All positions are worked out before any test, because a point's radius depends on
            // its neighbours on both sides.
            std::vector<juce::Point<float>> at ((size_t) count);
            std::vector<bool> shown ((size_t) count);
            for (int i = 0; i < count; ++i)
            {
                const auto& p = n.PP[(size_t) i];
                // A point flagged org is placed on the evaluated curve rather than at its stored
                // pitch.
                const double offset = p.org ? evaluatePitchCurve (n.PP, p.t) : p.p;
                at[(size_t) i] = {b.xAt (p.t), b.curveY (g, n, offset)};
                shown[(size_t) i] = ! hiddenByLfoRange (view, n, p.t);
            }
            for (int i = 0; i < count; ++i)
            {
                if (! shown[(size_t) i])
                    continue;
                // Stays negative while no visible neighbour is found. Hidden points are stepped
                // over, so they do not shrink the radius of the visible ones.
                float nearest = -1.0f;
                for (int j = i - 1; j >= 0; --j)
                    if (shown[(size_t) j])
                    {
                        nearest = at[(size_t) i].getDistanceFrom (at[(size_t) j]);
                        break;
                    }
                for (int j = i + 1; j < count; ++j)
                    if (shown[(size_t) j])
                    {
                        const float d = at[(size_t) i].getDistanceFrom (at[(size_t) j]);
                        nearest = nearest < 0.0f ? d : std::min (nearest, d);
                        break;
                    }
                // Taking 0.4 of the gap keeps neighbouring circles apart: points 20 px apart get 8
                // px each. At uiScale 1, points 5 px apart get the floor of 5; their circles then
                // overlap and the lower index wins. A lone point gets 12.
                const float radius =
                    nearest < 0.0f ? 12.0f : std::min (12.0f, std::max (0.4f * nearest, pointRadiusFloor (g)));
                if (at[(size_t) i].getDistanceFrom ({x, y}) < radius)
                    return {n.id, i};
            }
        }
    return {-1, -1};
}

namespace
{
// Looks for a handle tip of one note within 11 px of the pointer. The note must be selected or own
// a selected point, and only highlighted points, or the one at draggedIndex, offer their handles.
HandleHit handleTipOf (const RollView& view, const NoteData* n, float x, float y, int draggedIndex)
{
    const int tool = view.currentTool;
    if (tool != 0 && tool != 1 && tool != 4 && tool != 5)
        return {};
    if (n == nullptr || n->ghosted || n->PP.empty ())
        return {};
    const int noteId = n->id;
    // The set is ordered by note id and then index, so the smallest possible index lands on this
    // note's first selected point, if it has one. Otherwise the iterator is at another note or the
    // end, which the next line checks.
    const auto firstOfNote = view.selectedPoints.lower_bound ({noteId, std::numeric_limits<int>::min ()});
    const bool ownsSelected = firstOfNote != view.selectedPoints.end () && firstOfNote->first == noteId;
    if (! view.isNoteSelected (noteId) && ! ownsSelected)
        return {};
    const auto& g = view.geometry;
    const auto b = noteBox (g, *n);
    // Handles are in note time and semitones, drawn on the straight row scale even on folded rows.
    const float straightRowH = (float) (g.height - g.headerHeight) / (128.0f / g.zoomY);
    const juce::Point<float> pointer{x, y};
    for (int i = 0; i < (int) n->PP.size (); ++i)
    {
        const auto& p = n->PP[(size_t) i];
        // A handle with both components zero counts as absent.
        const bool hasIn = p.hix != 0.0 || p.hiy != 0.0, hasOut = p.hox != 0.0 || p.hoy != 0.0;
        if ((! hasIn && ! hasOut) || ! (view.isPointHighlighted (noteId, i) || i == draggedIndex))
            continue;
        const juce::Point<float> at{b.xAt (p.t), b.curveY (g, *n, p.p)};
        // The x part is a fraction of the note's width and the y part is in semitones, negated
        // because y grows downwards. With a 200 px note and 16 px rows, a handle of (0.1, 2) ends
        // 20 px right of its point and 32 px above it.
        auto tip = [&] (double hx, double hy)
        { return at + juce::Point<float> (b.w * (float) hx, -straightRowH * (float) hy); };
        // The incoming handle is tested first, so it wins when both tips are within reach.
        if (hasIn && tip (p.hix, p.hiy).getDistanceFrom (pointer) < 11.0f)
            return {noteId, i, true};
        if (hasOut && tip (p.hox, p.hoy).getDistanceFrom (pointer) < 11.0f)
            return {noteId, i, false};
    }
    return {};
}
} // namespace

HandleHit bezierHandleAt (const RollView& view, int noteId, float x, float y, int draggedIndex)
{
    for (const auto& note : view.notes)
        if (note.id == noteId)
            return handleTipOf (view, &note, x, y, draggedIndex);
    return {};
}

// Passes -1 as the dragged index, which matches no point, so only highlighted points count.
HandleHit bezierHandleAtAnyNote (const RollView& view, float x, float y)
{
    // One walk: a lookup by id per note would make a press on 10,000 notes take tens of milliseconds.
    for (const auto& n : view.notes)
        if (const auto found = handleTipOf (view, &n, x, y, -1); found.found ())
            return found;
    return {};
}

// Returns the note id and the index of the segment's left point. Unlike pitchPointAt it compares
// all candidates and keeps the closest.
std::pair<int, int> curveSegmentAt (const RollView& view, float x, float y, bool activeOnly)
{
    const auto& g = view.geometry;
    std::pair<int, int> found{-1, -1};
    // Both the reach limit and the best distance so far: a first hit must be nearer than 12 px,
    // later ones nearer than the last.
    float best = 12.0f;
    for (const auto& n : view.notes)
    {
        if (n.ghosted || n.PP.size () < 2 || (activeOnly && ! isActive (view, n.id)) || inChevron (view, n, x, y))
            continue;
        const auto b = noteBox (g, n);
        if (! (b.w > 0.0f) || x < b.x - 2.0f || x > b.x + b.w + 2.0f)
            continue;
        for (size_t i = 0; i + 1 < n.PP.size (); ++i)
        {
            const double t0 = n.PP[i].t, t1 = n.PP[i + 1].t;
            // Both ends must be hidden to drop a segment, so one running from the range's boundary
            // to an inner point can still be hit.
            if (hiddenByLfoRange (view, n, t0) && hiddenByLfoRange (view, n, t1))
                continue;
            const juce::Point<float> a{b.xAt (t0), b.curveY (g, n, n.PP[i].p)};
            const juce::Point<float> c{b.xAt (t1), b.curveY (g, n, n.PP[i + 1].p)};
            // Samples about every 4 px of the straight distance between the points: 400 px gives
            // 100 steps. The lower limit of 40 matters because the curve between two close points
            // can be longer than that distance.
            const int steps = std::clamp ((int) (a.getDistanceFrom (c) / 4.0f), 40, 200);
            for (int k = 0; k <= steps; ++k)
            {
                const double t = t0 + (t1 - t0) * k / steps;
                const float sx = b.xAt (t), sy = b.curveY (g, n, offsetAtNoteTime (n, t));
                const float d = juce::Point<float> (sx, sy).getDistanceFrom ({x, y});
                if (d < best)
                    best = d, found = {n.id, (int) i};
            }
        }
    }
    return found;
}

namespace
{
// Active notes are tried before the others, so a selected note's edge wins where edges coincide.
int edgeAt (const RollView& view, float x, float y, bool endEdge)
{
    const auto& g = view.geometry;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& n : view.notes)
        {
            if (isActive (view, n.id) != (pass == 0))
                continue;
            const auto b = noteBox (g, n);
            if (! (b.w > 0.0f))
                continue;
            // The grab band reaches this far to each side of the edge: 15% of the width, kept
            // between 3 and 6 px. A 30 px note gives 4.5.
            const float e = std::clamp (0.15f * b.w, 3.0f, 6.0f);
            const float edgeX = endEdge ? b.x + b.w : b.x;
            if (std::abs (x - edgeX) > e)
                continue;
            bool inBand;
            if (n.PP.empty ())
                inBand = y >= b.rowY && y <= b.rowY + b.rowH;
            else
            {
                // A note of almost no length uses a zero offset instead of asking the curve.
                const double offset = n.len < 0.0001 ? 0.0 : offsetAtNoteTime (n, endEdge ? 1.0 : 0.0);
                const float cy = b.curveY (g, n, offset);
                inBand = y >= cy - b.rowH * 0.5f && y <= cy + b.rowH * 0.5f;
            }
            if (inBand)
                return n.id;
        }
    return -1;
}
} // namespace

bool isOnPlayheadMarker (const RollView& view, float x, float y)
{
    const auto& g = view.geometry;
    // Loaded once, so all the tests below see the same playhead position even if playback moves it
    // meanwhile.
    const float px = g.beatToX (view.playheadBeat.load ());
    if (px < (float) g.keysWidth || px > (float) g.width)
        return false;
    const float top = (float) g.headerHeight;
    // Two zones: a cap 14 px tall and 7 px to either side around the header's lower edge, and
    // below it the line with 3 px to either side.
    return (std::abs (x - px) <= 7.0f && y >= top - 10.0f && y <= top + 4.0f) || (std::abs (x - px) <= 3.0f && y > top);
}

int noteStartEdgeAt (const RollView& view, float x, float y)
{
    return edgeAt (view, x, y, false);
}

int smartLinkBadgeAt (const RollView& view, float x, float y)
{
    const auto& g = view.geometry;
    if (g.pixelsPerBeat () < 8.0f)
        return -1;
    for (const auto& n : view.notes)
    {
        if (n.ghosted || n.sgrp <= 0)
            continue;
        const auto b = noteBox (g, n);
        const float cy0 = b.curveY (g, n, n.PP.empty () ? 0.0 : n.PP.front ().p);
        // The badge is a 20 px square ending 4 px left of the note: a note at x = 100 has it from
        // 76 to 96. It is centred on the first pitch point's height when there is one.
        if (juce::Rectangle<float> (b.x - 24.0f, cy0 - 10.0f, 20.0f, 20.0f).contains (x, y))
            return n.id;
    }
    return -1;
}

bool isPitchOccupiedAt (const RollView& view, double pitch, double beat)
{
    const int division = view.naming.grid.pitchDivision;
    // Divisions below 2 fall back to whole semitones, which also keeps zero out of the divisor. A
    // division of 24 gives steps of 0.5.
    const double step = division < 2 || division == 12 ? 1.0 : 12.0 / division;
    // The tolerance is just under half a step, so a pitch midway between two steps belongs to
    // neither. The end beat is excluded: a note from 4 to 6 leaves beat 6 free. A bent note counts
    // only while its curve is within a semitone of its own pitch.
    for (const auto& n : view.notes)
        if (! n.ghosted && std::abs (n.exactPitch () - pitch) <= step * 0.5 - 0.000001 && n.start <= beat
            && beat < n.start + n.len && (n.PP.empty () || std::abs (n.pitchOffsetAtBeat (beat)) <= 1.0))
            return true;
    return false;
}

std::set<int> notesInBox (const RollView& view, float x1, float y1, float x2, float y2)
{
    const auto& g = view.geometry;
    // The corners may come in any order, as a drag can go in any direction.
    const float left = std::min (x1, x2), right = std::max (x1, x2), top = std::min (y1, y2),
                bottom = std::max (y1, y2);
    const double b1 = g.xToBeat (left), b2 = g.xToBeat (right);
    std::set<int> ids;
    for (const auto& n : view.notes)
    {
        // A cheap test in beats first, so notes outside the time range cost no curve evaluation.
        if (n.ghosted || ! (n.start < b2 && n.start + n.len > b1))
            continue;
        const auto b = noteBox (g, n);
        bool touched = false;
        if (! n.PP.empty ())
        {
            // Samples the curve about every 8 px, and at least 8 steps: a 160 px note takes 20.
            const int steps = std::max (8, (int) (b.w * 0.125f));
            for (int i = 0; i <= steps && ! touched; ++i)
            {
                const double t = (double) i / steps;
                const float sx = b.xAt (t);
                if (sx < left || sx > right)
                    continue;
                const float cy = b.curveY (g, n, n.pitchOffsetAtBeat (n.start + n.len * t));
                // The box has to reach within 0.3 of a row of the curve's centre line.
                touched = cy - 0.3f * b.rowH < bottom && cy + 0.3f * b.rowH > top;
            }
        }
        else
            touched =
                left < b.x + b.w - 2.0f && right > b.x + 2.0f && top < b.rowY + b.rowH - 2.0f && bottom > b.rowY + 2.0f;
        if (touched)
            ids.insert (n.id);
    }
    return ids;
}

juce::Rectangle<float> selectionBoundsRect (const RollView& view)
{
    double first = 0.0, last = 0.0, high = 0.0, low = 0.0;
    bool any = false;
    for (const auto& n : view.notes)
    {
        if (view.selectedNoteIds.count (n.id) == 0)
            continue;
        // The first selected note sets the limits outright; comparing with the initial zeros would
        // stretch the box to beat 0 and pitch 0.
        first = any ? juce::jmin (first, n.start) : n.start;
        last = any ? juce::jmax (last, n.endBeat ()) : n.endBeat ();
        high = any ? juce::jmax (high, n.exactPitch ()) : n.exactPitch ();
        low = any ? juce::jmin (low, n.exactPitch ()) : n.exactPitch ();
        any = true;
    }
    if (! any)
        return {};
    const auto& g = view.geometry;
    // Rounds outwards to whole pitches so that fractional ones are covered: 60.5 gives 61 at the
    // top and 60 at the bottom. A row height is added because pitchToY gives a row's top edge.
    const float top = g.pitchToY (std::ceil (high)), bottom = g.pitchToY (std::floor (low)) + g.pixelsPerRow ();
    return juce::Rectangle<float>::leftTopRightBottom (g.beatToX (first), top, g.beatToX (last), bottom);
}

juce::Rectangle<float> selectionBox (const RollView& view)
{
    if (view.selectedNoteIds.empty ())
        return {};
    const auto& g = view.geometry;
    const auto bounds = selectionBounds (view.notes, view.selectedNoteIds);
    const float rowH = g.pixelsPerRow ();
    const float left = g.beatToX (bounds.minStart), right = g.beatToX (bounds.maxEnd);
    // Draws the box in by 15% of a row at top and bottom: with 20 px rows it starts 3 px below the
    // top row's upper edge and ends 17 px into the lowest row.
    const float top = g.pitchToY (bounds.maxPitch) + 0.15f * rowH, bottom = g.pitchToY (bounds.minPitch) + 0.85f * rowH;
    return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
}

namespace
{
int boxHandleAt (juce::Rectangle<float> box, float x, float y, bool centre)
{
    const float l = box.getX (), r = box.getRight (), t = box.getY (), b = box.getBottom ();
    const float xm = (l + r) * 0.5f, ym = (t + b) * 0.5f;
    // The position in this array is the returned handle number, clockwise from the top left, so
    // reordering it changes what callers receive.
    const juce::Point<float> handles[] = {{l, t}, {xm, t}, {r, t}, {r, ym}, {r, b}, {xm, b}, {l, b}, {l, ym}};
    for (int i = 0; i < 8; ++i)
        if (std::abs (x - handles[i].x) <= 6.0f && std::abs (y - handles[i].y) <= 6.0f)
            return i;
    // Tested last, so on a small box the corner and side handles win over the centre.
    if (centre && std::abs (x - xm) <= 6.0f && std::abs (y - ym) <= 6.0f)
        return 8;
    return -1;
}
} // namespace

int selectionBoxHandleAt (const RollView& view, float x, float y)
{
    // An empty rectangle sits at the origin, so without this check a pointer near (0, 0) would hit
    // a handle.
    if (view.selectedNoteIds.empty ())
        return -1;
    return boxHandleAt (selectionBox (view), x, y, false);
}

PointBounds selectedPointsBounds (const RollView& view)
{
    PointBounds out;
    for (const auto& [id, index] : view.selectedPoints)
    {
        // The id is copied into the lambda by name because C++17 does not allow a structured
        // binding to be captured directly.
        const auto found =
            std::find_if (view.notes.begin (), view.notes.end (), [id = id] (const auto& n) { return n.id == id; });
        // The selection may still name a note or point that no longer exists; such entries are
        // skipped.
        if (found == view.notes.end () || index < 0 || index >= (int) found->PP.size ())
            continue;
        const auto& p = found->PP[(size_t) index];
        // Turns the point into an absolute beat and pitch, so points of different notes can share
        // one box. A point at t = 0.5 and p = 1.5 in a note at beat 4, length 2, pitch 60 lies at
        // beat 5, pitch 61.5.
        const double beat = found->start + found->len * p.t, pitch = found->exactPitch () + p.p;
        if (! out.any)
            out = {beat, beat, pitch, pitch, true};
        else
        {
            out.startBeat = std::min (out.startBeat, beat), out.endBeat = std::max (out.endBeat, beat);
            out.lowPitch = std::min (out.lowPitch, pitch), out.highPitch = std::max (out.highPitch, pitch);
        }
    }
    return out;
}

int pointBoxHandleAt (const RollView& view, float x, float y, bool boxHasPoints,
                      const std::set<std::pair<int, int>>& selectedSegments)
{
    const int tool = view.currentTool;
    if (! hasPointGroupSelection (tool, view.selectedPoints.size (), boxHasPoints, selectedSegments.empty ()))
        return -1;
    const auto bounds = selectedPointsBounds (view);
    if (! bounds.any)
        return -1;
    const auto& g = view.geometry;
    const float m = view.pointSize * 0.5f + 4.0f, half = g.pixelsPerRow () * 0.5f;
    float l = g.beatToX (bounds.startBeat) - m, r = g.beatToX (bounds.endBeat) + m;
    // pitchToY gives a row's top, so half a row is added to reach the centre where points are
    // drawn, before the margin goes outwards.
    float t = g.pitchToY (bounds.highPitch) + half - m, b = g.pitchToY (bounds.lowPitch) + half + m;
    // Widens a narrow box to 12 px about its centre, as for a single small point. The left side
    // must be set first, since the right is derived from it.
    if (r - l < 12.0f)
        l = (l + r) * 0.5f - 6.0f, r = l + 12.0f;
    if (b - t < 12.0f)
        t = (t + b) * 0.5f - 6.0f, b = t + 12.0f;
    return boxHandleAt (juce::Rectangle<float>::leftTopRightBottom (l, t, r, b), x, y, true);
}

} // namespace quirkstave::hit
