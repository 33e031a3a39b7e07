/*
 * Copies, pastes and deletes automation points on the lane the panel shows. A copy scales the
 * points of the ruler range to times 0..1 and keeps the range's width; a paste stretches them over
 * the target through spliced and hands the finished curve to one of the two replace functions.
 * Only those two write to the model here: they push the undo snapshot before the write, then drop
 * the marks and refresh the view. Copy, paste and delete each try the CC lane first and the note
 * lane after it, and a false result lets the caller go on with its own note command.
 */
#include "gui/roll/RollLaneClipboard.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollLanePanel.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/CurveMath.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"

#include <algorithm>
#include <cmath>

namespace quirkstave::laneclipboard
{
namespace
{
// Empty points mean that nothing has been copied yet, which both pastes test for. Once filled, the
// first point sits at 0 and the last at 1, so a paste always spans its whole target.
struct Clipboard
{
    AutomationCurve points; // times 0..1 of the copied span
    int kind = 0;           // 1 pressure, 2 slide, 3 pan, 4 CC lane
    double span = 0.0;      // beats for a CC lane, a part of the note for a note's lane
};

// The static has no lock; the public functions assert the message thread, and the helpers that
// reach it rely on that.
Clipboard& clipboard ()
{
    static Clipboard c;
    return c;
}

/** A CC lane's value read as its points join: straight lines between them, flat beyond. */
double ccLaneValueAt (const AutomationCurve& points, double beat)
{
    if (points.empty ())
        return 0.5;
    if (beat <= points.front ().t)
        return points.front ().v;
    if (beat >= points.back ().t)
        return points.back ().v;
    for (size_t i = 1; i < points.size (); ++i)
        if (beat <= points[i].t)
        {
            const auto& a = points[i - 1];
            const auto& b = points[i];
            const double w = b.t - a.t;
            // Two points at practically the same beat would divide by zero, so the later one's
            // value counts. Otherwise, points (1, 0.2) and (3, 0.6) read at beat 2 give 0.2 + 0.4
            // * 1 / 2 = 0.4.
            return w <= 1e-12 ? b.v : a.v + (b.v - a.v) * (beat - a.t) / w;
        }
    return points.back ().v;
}

// Null when the panel is closed, another tab is active, or the active id is not among the view's
// lanes. The pointer leads into roll.view.lanes, so callers finish with it before the lanes are
// synced again.
const CCAutomationLane* shownCcLane (RollPointerContext& roll, RollLanePanel& lanePanel)
{
    const auto& s = lanePanel.state ();
    if (! lanePanel.isOpen () || s.activeLaneTab != ccTab)
        return nullptr;
    for (const auto& lane : roll.view.lanes)
        if (lane.id == s.activeCcLaneId)
            return &lane;
    return nullptr;
}

/** The shown note lane's tab (1..3), or 0 when the panel does not show one. */
int shownNoteLane (const RollLanePanel& lanePanel)
{
    const int tab = lanePanel.state ().activeLaneTab;
    return lanePanel.isOpen () && tab >= pressureTab && tab <= panTab ? tab : 0;
}

// The reference is into the note itself. Any tab other than pressure or slide reads as pan, so
// callers rule out 0 first.
const AutomationCurve& laneOf (const NoteData& note, int tab)
{
    return tab == pressureTab ? note.PressP : tab == slideTab ? note.SlideP : note.PanP;
}

/** The copied points laid over [from, from + length] between the lane's points outside it; a
    point landing on a kept one moves by nudge towards the middle, so neither is lost. */
AutomationCurve spliced (const AutomationCurve& lane, double from, double to, double length, double nudge,
                         bool clampToUnit)
{
    AutomationCurve out;
    // Points lying on either edge of the range are kept, not replaced; they are what the first and
    // last pasted points usually collide with.
    for (const auto& p : lane)
        if (p.t <= from + 1e-6 || p.t >= to - 1e-6)
            out.push_back (p);
    // Only the lane's own points are checked for collisions below; out grows with pasted points,
    // so their number is fixed here.
    const size_t kept = out.size ();
    const double middle = from + length * 0.5;
    for (auto p : clipboard ().points)
    {
        p.t = from + length * p.t;
        p.t = clampToUnit ? juce::jlimit (0.0, 1.0, p.t) : std::max (0.0, p.t);
        // The handles' x parts are offsets in the same unit as the times, so they stretch by the
        // same factor.
        p.hix *= length;
        p.hox *= length;
        for (size_t i = 0; i < kept; ++i)
            if (std::abs (out[i].t - p.t) < 0.001)
            {
                // With a range of 4..8, kept points on both edges and a nudge of 0.002, the copied
                // ends land on 4.002 and 7.998.
                p.t += p.t < middle ? nudge : -nudge;
                break;
            }
        out.push_back (p);
    }
    std::stable_sort (out.begin (), out.end (),
                      [] (const AutomationPoint& a, const AutomationPoint& b) { return a.t < b.t; });
    return out;
}

bool copyCcRange (RollPointerContext& roll, RollLanePanel& lanePanel)
{
    const auto& ruler = lanePanel.state ().ccRuler;
    const auto* lane = shownCcLane (roll, lanePanel);
    if (! ruler.rangeShown || lane == nullptr)
        return false;
    const double x = std::min (ruler.rangeAnchor, ruler.rangeEnd), y = std::max (ruler.rangeAnchor, ruler.rangeEnd);
    // A range over a lane without points copies nothing, and the note copy does not run either.
    if (! (x < y) || lane->CCP.empty ())
        return true;
    Clipboard c;
    // The range's edges become points of their own, read from the joined line, so the copy keeps
    // its shape even where no point lies on an edge. The loop below compares strictly, so a point
    // exactly on an edge is not copied twice. For a range of 2..6, a point at beat 3 is stored at
    // 0.25.
    c.points.push_back ({0.0, ccLaneValueAt (lane->CCP, x)});
    for (auto p : lane->CCP)
        if (x < p.t && p.t < y)
        {
            p.t = (p.t - x) / (y - x);
            c.points.push_back (p);
        }
    c.points.push_back ({1.0, ccLaneValueAt (lane->CCP, y)});
    c.kind = ccTab;
    c.span = y - x;
    clipboard () = std::move (c);
    return true;
}

bool copyNoteRange (RollPointerContext& roll, RollLanePanel& lanePanel)
{
    const auto& ruler = lanePanel.state ().noteRuler;
    const int tab = shownNoteLane (lanePanel);
    const auto* note = roll.edits.findCachedNote (ruler.rangeNoteId);
    if (! ruler.rangeShown || ruler.rangeNoteId < 0 || tab == 0 || note == nullptr)
        return false;
    const auto& lane = laneOf (*note, tab);
    const double x = std::min (ruler.rangeAnchor, ruler.rangeEnd), z = std::max (ruler.rangeAnchor, ruler.rangeEnd);
    if (! (x < z) || lane.empty ())
        return true;
    // Stretches handle offsets from parts of the note to parts of the range: for 0.25..0.75 k is
    // 2, and an offset of 0.1 becomes 0.2.
    const double k = z - x > 1e-9 ? 1.0 / (z - x) : 1.0;
    // An end of the range on a point takes that point with its handles; elsewhere the curve's value.
    const auto endPoint = [&] (double at, double time)
    {
        for (auto p : lane)
            if (std::abs (p.t - at) <= 1e-6)
            {
                p.t = time;
                p.hix *= k;
                p.hox *= k;
                return p;
            }
        return AutomationPoint{time, evaluateUnitCurve (lane, at)};
    };
    Clipboard c;
    c.points.push_back (endPoint (x, 0.0));
    for (auto p : lane)
        if (x + 1e-6 < p.t && p.t < z - 1e-6)
        {
            p.t = (p.t - x) / (z - x);
            p.hix *= k;
            p.hox *= k;
            c.points.push_back (p);
        }
    c.points.push_back (endPoint (z, 1.0));
    c.kind = tab;
    c.span = z - x;
    clipboard () = std::move (c);
    return true;
}

/** The CC lane's points as one undo step, its LFOs kept on their points; the lane's marks are
    let go. */
bool replaceCcLanePoints (RollPointerContext& roll, RollLanePanel& lanePanel, int laneId, const AutomationCurve& points)
{
    auto& s = lanePanel.state ();
    auto& sequence = roll.edits.sequence ();
    // The snapshot has to come before the change, or undo would bring back the new points.
    sequence.pushUndoSnapshot ();
    sequence.reanchorCCLaneLfos (laneId, points);
    // The marks are indices into the old curve and would point at other points in the new one.
    s.ccMarks.selectedOwner = -1;
    s.ccMarks.selected.clear ();
    roll.edits.syncLanesFromModel ();
    roll.surface.repaint ();
    return true;
}

bool pasteIntoCcLane (RollPointerContext& roll, RollLanePanel& lanePanel)
{
    const auto* lane = shownCcLane (roll, lanePanel);
    const auto& c = clipboard ();
    if (lane == nullptr || c.points.empty ())
        return false;
    auto& s = lanePanel.state ();
    const auto& ruler = s.ccRuler;
    const double span = c.span; // a note lane's copy pastes as that many beats
    double start = 0.0, end = 0.0;
    // A shown range sets the width, whatever was copied: four beats pasted over 8..10 are squeezed
    // to two, and a copied point at 0.25 lands on 8.5. Without a range the copied span is the
    // width.
    if (ruler.rangeShown)
    {
        start = std::min (ruler.rangeAnchor, ruler.rangeEnd);
        end = std::max (ruler.rangeAnchor, ruler.rangeEnd);
    }
    else
    {
        start = ruler.cursorShown ? ruler.cursorBeat : roll.view.playheadBeat.load ();
        end = start + span;
    }
    // A start before beat 0 is cut off, and the points are then squeezed into what is left up to
    // end.
    const double from = std::max (0.0, start);
    double length = end - from;
    // A range narrower than 0.001 beat gives no usable width, so the copied one is taken.
    if (length < 0.001)
        length = span;
    return replaceCcLanePoints (roll, lanePanel, lane->id, spliced (lane->CCP, from, end, length, 0.002, false));
}

/** The note's points of the lane shown as one undo step; the lane's marks are let go and its
    LFOs drawn again over the new points. */
bool replaceNoteLanePoints (RollPointerContext& roll, RollLanePanel& lanePanel, RollPitchOps& pitchOps, int id, int tab,
                            const AutomationCurve& points)
{
    auto& s = lanePanel.state ();
    auto& sequence = roll.edits.sequence ();
    sequence.pushUndoSnapshot ();
    if (tab == pressureTab)
        sequence.setPressurePoints (id, points);
    else if (tab == slideTab)
        sequence.setSlidePoints (id, points);
    else
        sequence.setPanPoints (id, points);
    s.expressionMarks.selectedOwner = -1;
    s.expressionMarks.selected.clear ();
    // The LFOs are drawn from the points just set, and the sync after it then picks up both
    // changes.
    pitchOps.rerenderExpressionLfos (id);
    roll.edits.syncFromModel ();
    roll.surface.repaint ();
    return true;
}

bool pasteIntoNoteLane (RollPointerContext& roll, RollLanePanel& lanePanel, RollPitchOps& pitchOps)
{
    const int tab = shownNoteLane (lanePanel);
    // The target is the focused note. A ruler range or cursor that belongs to another note is
    // passed over below.
    const int id = roll.view.focusedNoteId;
    const auto* note = roll.edits.findCachedNote (id);
    const auto& c = clipboard ();
    if (tab == 0 || note == nullptr || c.points.empty ())
        return false;
    auto& s = lanePanel.state ();
    const auto& ruler = s.noteRuler;
    double from = 0.0, to = 0.0;
    if (ruler.rangeShown && ruler.rangeNoteId == id)
    {
        from = std::min (ruler.rangeAnchor, ruler.rangeEnd);
        to = std::max (ruler.rangeAnchor, ruler.rangeEnd);
    }
    else
    {
        // The playhead's beat becomes a part of the note: beat 5 in a note starting at 4 with
        // length 2 gives 0.5. Outside the note it is held at the nearer end.
        from = ruler.cursorShown && ruler.cursorNoteId == id
                   ? ruler.cursorBeat
                   : juce::jlimit (0.0, 1.0, (roll.view.playheadBeat.load () - note->start) / note->len);
        // A CC copy's span is in beats but is used here as a part of the note, so one of 4 beats
        // fills the note from the cursor to its end. Spans of 0.01 or less are widened to 0.2.
        to = std::min (1.0, from + (c.span > 0.01 ? c.span : 0.2));
    }
    const auto points = spliced (laneOf (*note, tab), from, to, to - from, 0.0015, true);
    return replaceNoteLanePoints (roll, lanePanel, pitchOps, id, tab, points);
}
} // namespace

bool deleteSelectedPoints (RollPointerContext& roll, RollLanePanel& lanePanel, RollPitchOps& pitchOps)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = lanePanel.state ();
    // A lane keeps its two end points.
    const auto thinned = [] (AutomationCurve points, const std::set<int>& selected)
    {
        // Going from the highest index down keeps the remaining indices valid after each erase. It
        // stops at two points: with four points all selected, 3 and 2 go while 0 and 1 stay.
        // Indices outside the curve are skipped.
        for (auto it = selected.rbegin (); it != selected.rend () && points.size () > 2; ++it)
            if (*it >= 0 && *it < (int) points.size ())
                points.erase (points.begin () + *it);
        return points;
    };
    if (const auto* lane = shownCcLane (roll, lanePanel); lane != nullptr && s.ccMarks.selectedOwner == lane->id
                                                          && ! s.ccMarks.selected.empty () && lane->CCP.size () > 2)
        return replaceCcLanePoints (roll, lanePanel, lane->id, thinned (lane->CCP, s.ccMarks.selected));
    const int tab = shownNoteLane (lanePanel);
    // The owner of the marks is looked up here, which need not be the focused note that a paste
    // goes to.
    const auto* note = roll.edits.findCachedNote (s.expressionMarks.selectedOwner);
    if (tab == 0 || note == nullptr || s.expressionMarks.selected.empty () || laneOf (*note, tab).size () <= 2)
        return false;
    return replaceNoteLanePoints (roll, lanePanel, pitchOps, note->id, tab,
                                  thinned (laneOf (*note, tab), s.expressionMarks.selected));
}

bool copyRange (RollPointerContext& roll, RollLanePanel& lanePanel)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // An empty CC range also counts as handled, so the note lane is not tried after it.
    return copyCcRange (roll, lanePanel) || copyNoteRange (roll, lanePanel);
}

bool paste (RollPointerContext& roll, RollLanePanel& lanePanel, RollPitchOps& pitchOps)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return pasteIntoCcLane (roll, lanePanel) || pasteIntoNoteLane (roll, lanePanel, pitchOps);
}

bool clearRulers (RollPointerContext& roll, RollLanePanel& lanePanel)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = lanePanel.state ();
    // Read before the reset, which clears these flags along with the anchors and note ids.
    const bool shown =
        s.ccRuler.rangeShown || s.ccRuler.cursorShown || s.noteRuler.rangeShown || s.noteRuler.cursorShown;
    s.ccRuler = {};
    s.noteRuler = {};
    if (shown)
        roll.surface.repaint ();
    return shown;
}

} // namespace quirkstave::laneclipboard
