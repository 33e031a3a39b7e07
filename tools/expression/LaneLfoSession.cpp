/*
 * Runs an LFO dialog session over a stretch between two points of a lane, either an expression
 * lane of a note or a CC lane. Opening saves a copy of the lane and its two anchor points; a
 * preview rebuilds the lane from that copy, and apply or cancel first puts the copy back. Apply
 * then stores the LFO as a record with its rendered curve, leaving the lane points as they were
 * saved. Editing an existing LFO takes its record out of the model and holds it until the session
 * ends. The free functions at the end bake or delete stored records without a session.
 */
#include "tools/expression/LaneLfoSession.h"

#include "model/CurveMath.h"
#include "model/NoteSequenceEdit.h"

#include <algorithm>

namespace quirkstave
{

// Maps the dialog's value range of -6 to 6 onto the lane's 0 to 1, and its time onto a span that
// begins at start. With start 2 and length 4, a point at time 0.25 and value 3 lands at time 3 and
// value 0.75.
std::vector<AutomationPoint> dialogPointsToLane (const PitchCurve& rendered, double start, double length)
{
    std::vector<AutomationPoint> out;
    out.reserve (rendered.size ());
    for (const auto& p : rendered)
    {
        AutomationPoint a;
        a.t = start + p.t * length;
        a.v = juce::jlimit (0.0, 1.0, (p.p + 6.0) / 12.0);
        // Handles are offsets, so they are scaled but get neither the start nor the +6 shift. Only
        // the point's value is clamped; a handle may still reach beyond 0 to 1.
        a.hix = p.hix * length;
        a.hox = p.hox * length;
        a.hiy = p.hiy / 12.0;
        a.hoy = p.hoy / 12.0;
        a.broken = p.broken;
        out.push_back (a);
    }
    return out;
}

namespace
{
// Never returns null: a type that names no lane gets a shared empty curve, so callers can
// dereference at once and their size checks reject it. Otherwise the pointer leads into the note
// passed in and must not outlive it.
const AutomationCurve* laneOfType (const NoteData& note, int type) noexcept
{
    static const AutomationCurve none;
    if (! namesExpressionTarget (type))
        return &none;
    return type == 0 ? &note.PressP : type == 1 ? &note.SlideP : &note.PanP;
}

// Selectors count from 1 and types from 0, so selector 2 gives type 1. Editing a stored LFO goes
// the other way by passing its type plus 1.
int typeOfSelector (int selector) noexcept
{
    return selector == 1 ? 0 : selector == 2 ? 1 : 2;
}

void setLaneOfType (NoteSequence& sequence, int noteId, int type, const std::vector<AutomationPoint>& points)
{
    if (type == 0)
        sequence.setPressurePoints (noteId, points);
    else if (type == 1)
        sequence.setSlidePoints (noteId, points);
    else if (namesExpressionTarget (type))
        sequence.setPanPoints (noteId, points);
}

/** Changes a CC lane under the lock and publishes it; its points stay in the order written. */
template <typename Change>
bool changeCcLane (NoteSequence& sequence, int laneId, Change&& change)
{
    NoteSequence::ScopedEdit edit (sequence);
    // The lane is looked up again by id inside the edit, as it may have gone since the caller saw
    // it. In that case nothing is published and the callback doesn't run.
    auto* lane = edit.editCCLane (laneId);
    if (lane == nullptr)
        return false;
    change (*lane);
    edit.republishCCLanes ();
    return true;
}

/** The anchors of an LFO's span: its own when both index the lane, else the last points at or
    before each end (0 and the last index when there are none). */
std::pair<int, int> anchorsFor (const std::vector<AutomationPoint>& points, int ai0, int ai1, double t0, double t1,
                                double slack)
{
    // Stored indices win whenever both fit the lane; the times serve only as a fallback. With
    // points at 0, 0.5 and 1 and a slack of 0.001, a start of 0.4995 still finds index 1. The
    // search runs to the end of the list, so of several points at the same time the last is
    // chosen. The result can have equal or reversed ends, which callers must refuse.
    const int n = (int) points.size ();
    if (ai0 >= 0 && ai0 < n && ai1 >= 0 && ai1 < n)
        return {ai0, ai1};
    auto lastAtOrBefore = [&] (double t, int none)
    {
        int found = none;
        for (int j = 0; j < n; ++j)
            if (points[(size_t) j].t <= t + slack)
                found = j;
        return found;
    };
    return {lastAtOrBefore (t0, 0), lastAtOrBefore (t1, n - 1)};
}

// End values are converted to the dialog's scale, but times pass through untouched. The caller
// picks the time base: lane time for an expression lane, 0 to 1 for a CC lane.
PitchLfo renderingLfo (double t0, double t1, double v0, double v1, const LfoDialogValues& values)
{
    PitchLfo lfo;
    lfo.t0 = t0, lfo.t1 = t1;
    lfo.p0 = laneValueToDialog (v0), lfo.p1 = laneValueToDialog (v1);
    lfo.cy = values.cycles, lfo.dp = values.depth;
    lfo.tied = values.tied, lfo.perp = values.perp;
    lfo.SP = values.shape, lfo.DP = values.depthCurve, lfo.EP = values.speedCurve;
    return lfo;
}
} // namespace

//============================================================================== opening
bool LaneLfoSession::openExpression (int id, int laneSelector, int first, int last)
{
    // Ends the running session before the note is read, so the copy saved below holds restored
    // points and not a preview. It also means that a failed open leaves no session at all.
    if (active)
        cancel ();
    NoteData note;
    if (! sequence.getNote (id, note))
        return false;
    const auto& lane = *laneOfType (note, typeOfSelector (laneSelector));
    // At least two distinct points are needed, since the span runs from one anchor to the other.
    // The same test rejects an empty lane.
    if (first < 0 || last >= (int) lane.size () || first >= last)
        return false;
    active = true, ccLane = false;
    noteId = id, selector = laneSelector, laneId = -1;
    // Two points is the count before any preview: just the anchors.
    i0 = first, i1 = last, pointCount = 2;
    savedPoints = lane;
    t0 = lane[(size_t) first].t, v0 = lane[(size_t) first].v;
    t1 = lane[(size_t) last].t, v1 = lane[(size_t) last].v;
    noteLength = note.len;
    endpointsValid = false;
    return true;
}

bool LaneLfoSession::openCc (int id, int first, int last)
{
    if (active)
        cancel ();
    // Taken after the cancel above, so a preview on this same lane has already been undone in the
    // copy.
    const auto lanes = sequence.getCCLanesCopy ();
    const auto it =
        std::find_if (lanes.begin (), lanes.end (), [id] (const CCAutomationLane& l) { return l.id == id; });
    if (it == lanes.end () || first < 0 || last >= (int) it->CCP.size () || first >= last)
        return false;
    const auto& points = it->CCP;
    // A hundredth of a beat opens: the comparison keeps what the float arithmetic of 0.01 gives.
    if (points[(size_t) last].t - points[(size_t) first].t < 0.01 - 1e-12)
        return false;
    active = true, ccLane = true;
    noteId = -1, selector = 0, laneId = id;
    i0 = first, i1 = last, pointCount = 2;
    savedPoints = points;
    t0 = points[(size_t) first].t, v0 = points[(size_t) first].v;
    t1 = points[(size_t) last].t, v1 = points[(size_t) last].v;
    // A CC session is shown to the dialog as a span from 0 to 1, whatever its length in beats.
    noteLength = 1.0;
    endpointsValid = false;
    return true;
}

// The returned function owns copies of the points and times, so it stays usable when later
// previews change the lane or the session closes. For a CC lane x is a fraction of the span: over
// beats 4 to 6, x = 0.25 reads the curve at 4.5. For an expression lane x is already lane time.
LfoBaseFunction LaneLfoSession::baseFunction () const
{
    if (ccLane)
        return [points = savedPoints, a = t0, b = t1] (double x)
        { return laneValueToDialog (evaluateUnitCurve (points, a + (b - a) * juce::jlimit (0.0, 1.0, x))); };
    return [points = savedPoints] (double x) { return laneValueToDialog (evaluateUnitCurve (points, x)); };
}

PitchLfo LaneLfoSession::dialogSpan () const
{
    PitchLfo span;
    // Must use the same time base as baseFunction, or the dialog would draw the LFO over the wrong
    // part of the curve.
    span.t0 = ccLane ? 0.0 : t0;
    span.t1 = ccLane ? 1.0 : t1;
    span.p0 = laneValueToDialog (v0);
    span.p1 = laneValueToDialog (v1);
    return span;
}

//============================================================================== preview, apply, cancel
void LaneLfoSession::writeLane (const std::vector<AutomationPoint>& points)
{
    if (ccLane)
        changeCcLane (sequence, laneId, [&points] (CCAutomationLane& lane) { lane.CCP = points; });
    else
        setLaneOfType (sequence, noteId, typeOfSelector (selector), points);
}

// Replaces the points from i0 to i1, both included, with the rendered run. It starts from the
// saved points each time, so repeated previews don't pile up and i0 and i1 stay valid. With six
// saved points, i0 = 1, i1 = 3 and a run of five, the lane gets 1 + 5 + 2 = 8 points and the run
// ends at index 5.
void LaneLfoSession::preview (const PitchCurve& rendered)
{
    if (! active || i0 < 0 || i1 >= (int) savedPoints.size () || i0 >= i1)
        return;
    std::vector<AutomationPoint> lane (savedPoints.begin (), savedPoints.begin () + i0);
    // One point can't span the stretch, so a shorter run leaves the two saved anchors standing in
    // for it.
    if (rendered.size () < 2)
    {
        lane.push_back (savedPoints[(size_t) i0]);
        lane.push_back (savedPoints[(size_t) i1]);
    }
    else
    {
        // A CC rendering covers 0 to 1 and has to be stretched over the span; an expression
        // rendering is already in lane time.
        const auto run = ccLane ? dialogPointsToLane (rendered, t0, t1 - t0) : dialogPointsToLane (rendered);
        lane.insert (lane.end (), run.begin (), run.end ());
    }
    lane.insert (lane.end (), savedPoints.begin () + i1 + 1, savedPoints.end ());
    pointCount = std::max (2, (int) rendered.size ());
    endpointsValid = i0 + pointCount - 1 < (int) lane.size ();
    if (endpointsValid)
        firstPoint = lane[(size_t) i0], lastPoint = lane[(size_t) (i0 + pointCount - 1)];
    writeLane (lane);
}

// Returns the record that an edit took out of the model. At most one of the two is set, and
// neither when the session began with a plain open, so the call then does nothing. The index is
// clamped because the list may have become shorter meanwhile.
void LaneLfoSession::putEditedBack (bool atEnd)
{
    if (editedExpression)
    {
        NoteSequence::ScopedEdit edit (sequence);
        if (auto* note = edit.findNoteForEdit (noteId))
        {
            auto& list = note->ExprLFO;
            const int at = atEnd ? (int) list.size () : std::clamp (editedIndex, 0, (int) list.size ());
            list.insert (list.begin () + at, *editedExpression);
            edit.publish ();
        }
    }
    if (editedCc)
        changeCcLane (sequence, laneId,
                      [this, atEnd] (CCAutomationLane& lane)
                      {
                          auto& list = lane.CCLFO;
                          const int at = atEnd ? (int) list.size () : std::clamp (editedIndex, 0, (int) list.size ());
                          list.insert (list.begin () + at, *editedCc);
                      });
}

// The order matters: saved points and the edited record go back first, then the undo snapshot is
// taken, and only then does the new record go in. A snapshot taken earlier would capture the
// preview, or a list lacking the edited LFO.
void LaneLfoSession::apply (const LfoDialogValues& values)
{
    if (! active)
        return;
    const auto saved = savedPoints;
    const bool hadEdited = editedExpression.has_value () || editedCc.has_value ();
    sequence.beginBatch ();
    writeLane (saved);
    putEditedBack (false); // the undo step gives the lane as it was before the Edit
    bool stored = false;
    if (ccLane)
    {
        const auto lanes = sequence.getCCLanesCopy ();
        if (std::any_of (lanes.begin (), lanes.end (), [this] (const CCAutomationLane& l) { return l.id == laneId; }))
        {
            sequence.pushUndoSnapshot ();
            LaneLfo lfo;
            // These indices refer to the saved lane, which is in place again by now. The previewed
            // lane could have a different number of points, and i1 would then name another one.
            lfo.t0 = t0, lfo.t1 = t1, lfo.v0 = v0, lfo.v1 = v1, lfo.ai0 = i0, lfo.ai1 = i1;
            lfo.cy = values.cycles, lfo.dp = values.depth, lfo.tied = values.tied, lfo.perp = values.perp;
            lfo.CSP = values.shape, lfo.CDP = values.depthCurve, lfo.CEP = values.speedCurve;
            // Renders over 0 to 1, the range baseFunction expects for a CC lane, and then lays the
            // result over t0 to t1.
            lfo.CGP = dialogPointsToLane (renderPitchLfo (renderingLfo (0.0, 1.0, v0, v1, values), baseFunction ()), t0,
                                          t1 - t0);
            changeCcLane (sequence, laneId,
                          [&] (CCAutomationLane& lane)
                          {
                              // The old record is in the list again after the step above, so it
                              // has to be removed here or both would remain. The replacement goes
                              // to the end: editing index 0 of three LFOs makes it index 2.
                              if (hadEdited && editedIndex >= 0 && editedIndex < (int) lane.CCLFO.size ())
                                  lane.CCLFO.erase (lane.CCLFO.begin () + editedIndex);
                              lane.CCLFO.push_back (lfo);
                          });
            stored = true;
        }
    }
    else
    {
        NoteData note;
        sequence.pushUndoSnapshot ();
        if (sequence.getNote (noteId, note))
        {
            ExpressionLfo lfo;
            lfo.type = typeOfSelector (selector);
            lfo.t0 = t0, lfo.t1 = t1, lfo.v0 = v0, lfo.v1 = v1, lfo.ai0 = i0, lfo.ai1 = i1;
            lfo.cy = values.cycles, lfo.dp = values.depth, lfo.tied = values.tied, lfo.perp = values.perp;
            lfo.xe = false;
            lfo.ESP = values.shape, lfo.EDP = values.depthCurve, lfo.EEP = values.speedCurve;
            lfo.EAP = dialogPointsToLane (renderPitchLfo (renderingLfo (t0, t1, v0, v1, values), baseFunction ()));
            if (hadEdited)
                sequence.deleteExpressionLfo (noteId, editedIndex);
            sequence.addExpressionLfo (noteId, lfo);
            sequence.syncSmartLinkedNotes (noteId);
            stored = true;
        }
    }
    sequence.endBatch ();
    juce::ignoreUnused (stored);
    close ();
}

// Takes no undo snapshot, as the session's previews took none either. Calling it without an active
// session does nothing.
void LaneLfoSession::cancel ()
{
    if (! active)
        return;
    sequence.beginBatch ();
    writeLane (savedPoints);
    putEditedBack (true);
    sequence.endBatch ();
    close ();
}

// Must come last in apply and cancel, because both still need the held record and its index. The
// saved points and anchors stay behind, but with the active flag off preview, apply and cancel
// ignore them.
void LaneLfoSession::close ()
{
    active = false;
    editedExpression.reset ();
    editedCc.reset ();
    editedIndex = -1;
    endpointsValid = false;
}

//============================================================================== Edit
std::optional<PitchLfo> LaneLfoSession::editExpressionLfo (int id, int lfoIndex)
{
    if (active)
        cancel ();
    NoteData note;
    if (! sequence.getNote (id, note) || lfoIndex < 0 || lfoIndex >= (int) note.ExprLFO.size ())
        return std::nullopt;
    const auto record = note.ExprLFO[(size_t) lfoIndex];
    const auto& lane = *laneOfType (note, record.type);
    if (lane.empty ())
        return std::nullopt;
    // The tolerance lets an LFO whose stored times differ slightly from the points still find
    // them.
    const auto [a, b] = anchorsFor (lane, record.ai0, record.ai1, record.t0, record.t1, 0.001);
    if (a >= b)
        return std::nullopt;
    // The tests above come before this deletion, so a refused edit leaves the record where it was.
    sequence.deleteExpressionLfo (id, lfoIndex);
    if (! openExpression (id, record.type + 1, a, b))
    {
        // The session didn't open, so nothing else holds the record; it goes back to its old place
        // at once.
        NoteSequence::ScopedEdit edit (sequence);
        if (auto* n = edit.findNoteForEdit (id))
            n->ExprLFO.insert (n->ExprLFO.begin () + std::min (lfoIndex, (int) n->ExprLFO.size ()), record);
        edit.publish ();
        return std::nullopt;
    }
    // Set only after a successful open. From here on, apply or cancel is responsible for returning
    // the record to the model.
    editedExpression = record;
    editedIndex = lfoIndex;
    PitchLfo load =
        renderingLfo (record.t0, record.t1, record.v0, record.v1,
                      {record.cy, record.dp, record.tied, record.perp, 0, record.ESP, record.EDP, record.EEP});
    return load;
}

std::optional<PitchLfo> LaneLfoSession::editCcLfo (int id, int lfoIndex)
{
    if (active)
        cancel ();
    const auto lanes = sequence.getCCLanesCopy ();
    const auto it =
        std::find_if (lanes.begin (), lanes.end (), [id] (const CCAutomationLane& l) { return l.id == id; });
    if (it == lanes.end () || lfoIndex < 0 || lfoIndex >= (int) it->CCLFO.size ())
        return std::nullopt;
    const auto record = it->CCLFO[(size_t) lfoIndex];
    const auto& points = it->CCP;
    if (points.empty ())
        return std::nullopt;
    const auto [a, b] = anchorsFor (points, record.ai0, record.ai1, record.t0, record.t1, 0.001);
    // Makes the same width test as openCc, before the record is removed. The result of openCc
    // isn't looked at below, so a span it would refuse has to be turned away here.
    if (a >= b || points[(size_t) b].t - points[(size_t) a].t < 0.01 - 1e-12)
        return std::nullopt;
    changeCcLane (sequence, id,
                  [lfoIndex] (CCAutomationLane& lane) { lane.CCLFO.erase (lane.CCLFO.begin () + lfoIndex); });
    openCc (id, a, b);
    editedCc = record;
    editedIndex = lfoIndex;
    // The span is 0 to 1, matching what dialogSpan gives for a CC lane; the record's own beat
    // times aren't passed on.
    return renderingLfo (0.0, 1.0, record.v0, record.v1,
                         {record.cy, record.dp, record.tied, record.perp, 0, record.CSP, record.CDP, record.CEP});
}

//============================================================================== the menus' actions
void bakeExpressionLfo (NoteSequence& sequence, int noteId, int lfoIndex)
{
    NoteData note;
    if (! sequence.getNote (noteId, note) || lfoIndex < 0 || lfoIndex >= (int) note.ExprLFO.size ())
        return;
    sequence.pushUndoSnapshot ();
    const auto lfo = note.ExprLFO[(size_t) lfoIndex];
    sequence.beginBatch ();
    // Without a rendered curve the lane keeps its points and only the record goes.
    if (! lfo.EAP.empty ())
    {
        std::vector<AutomationPoint> lane;
        // Points inside the span or within 0.0001 of its ends give way to the rendering. For a
        // span from 0.25 to 0.75, a point at exactly 0.25 is dropped and one at 0.2 stays, so old
        // anchors don't double up with the curve's ends. Both loops read the note copy, which the
        // edits don't touch.
        for (const auto& p : *laneOfType (note, lfo.type))
            if (p.t < lfo.t0 - 0.0001)
                lane.push_back (p);
        lane.insert (lane.end (), lfo.EAP.begin (), lfo.EAP.end ());
        for (const auto& p : *laneOfType (note, lfo.type))
            if (p.t > lfo.t1 + 0.0001)
                lane.push_back (p);
        setLaneOfType (sequence, noteId, lfo.type, lane);
    }
    sequence.deleteExpressionLfo (noteId, lfoIndex);
    sequence.endBatch ();
}

void deleteExpressionLfoWithUndo (NoteSequence& sequence, int noteId, int lfoIndex)
{
    sequence.pushUndoSnapshot ();
    sequence.deleteExpressionLfo (noteId, lfoIndex);
}

void bakeCCLaneLfo (NoteSequence& sequence, int laneId, int lfoIndex)
{
    const auto lanes = sequence.getCCLanesCopy ();
    const auto it =
        std::find_if (lanes.begin (), lanes.end (), [laneId] (const CCAutomationLane& l) { return l.id == laneId; });
    if (it == lanes.end () || lfoIndex < 0 || lfoIndex >= (int) it->CCLFO.size ())
        return;
    sequence.pushUndoSnapshot ();
    // Points and record change in a single callback, so they are published together and no reader
    // sees the baked curve with the LFO still listed.
    changeCcLane (sequence, laneId,
                  [lfoIndex] (CCAutomationLane& lane)
                  {
                      // A copy, since the record is erased below.
                      const auto lfo = lane.CCLFO[(size_t) lfoIndex];
                      if (! lfo.CGP.empty ())
                      {
                          AutomationCurve points;
                          // The lane isn't sorted afterwards, so the pieces must be joined in time
                          // order: before the span, the rendering, after the span.
                          for (const auto& p : lane.CCP)
                              if (p.t < lfo.t0 - 0.0001)
                                  points.push_back (p);
                          points.insert (points.end (), lfo.CGP.begin (), lfo.CGP.end ());
                          for (const auto& p : lane.CCP)
                              if (p.t > lfo.t1 + 0.0001)
                                  points.push_back (p);
                          lane.CCP = std::move (points);
                      }
                      lane.CCLFO.erase (lane.CCLFO.begin () + lfoIndex);
                  });
}

void deleteCcLaneLfo (NoteSequence& sequence, int laneId, int lfoIndex)
{
    sequence.pushUndoSnapshot ();
    changeCcLane (sequence, laneId,
                  [lfoIndex] (CCAutomationLane& lane)
                  {
                      // The index is tested against the live list inside the edit; one out of
                      // range leaves the LFOs unchanged.
                      if (lfoIndex >= 0 && lfoIndex < (int) lane.CCLFO.size ())
                          lane.CCLFO.erase (lane.CCLFO.begin () + lfoIndex);
                  });
}

} // namespace quirkstave
