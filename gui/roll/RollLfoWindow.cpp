/*
 * Runs the LFO window for a span of a note's pitch curve or for a lane: it creates and places the
 * window and ties its callbacks to a PitchLfoSession or to the lane's session. In a pitch edit,
 * previewPitch writes each rendered curve through the session, and finishPitch applies, bakes,
 * removes or cancels the edit and then closes the window. The session belongs to one sequence, and
 * pitchSession replaces it when the roll shows another. Edits made to the note meanwhile are
 * mapped into the session's originalPoints, the curve the window uses as its base, and reach the
 * window through handBaseToWindow.
 */
#include "gui/roll/RollLfoWindow.h"

#include "gui/paint/PassState.h"
#include "gui/paint/RollQueries.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollLaneLfos.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/generators/LFODialog.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/CurveMath.h"
#include "model/LfoRendering.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "tools/expression/LfoOtherPreviews.h"

#include <limits>
#include <utility>

namespace quirkstave
{
namespace
{
/** Cycles per beat every span takes when the window matches their speed, else 0 (each keeps the
    window's cycles). The window's own cycles: each span renders them through its speed curve again. */
double lfoMatchSpeedRate (const LFODialog& window, const PitchLfoSession& session, const LfoDialogValues& values)
{
    // Span times are fractions of the note, so 0.25 to 0.75 of a note of 4 beats is 2 beats, and 6
    // cycles over it give a rate of 3. The negated test below also turns away a length that is not
    // a number, and keeps the division from a zero span.
    const double beats = (session.spanEndTime - session.spanStartTime) * session.noteLength;
    if (! window.sameSpeedActive () || ! (beats > 1e-6))
        return 0.0;
    return values.cycles / beats;
}
} // namespace

RollLfoWindow::RollLfoWindow (const RollPointerContext& c, RollToolWindows& w, RollLaneLfos& l)
    : ctx (c), toolWindows (w), laneLfos (l)
{
}

RollLfoWindow::~RollLfoWindow () = default;

LFODialog* RollLfoWindow::dialog () const
{
    // The window belongs to toolWindows; the result is null when its slot is empty or holds
    // another type of window.
    return dynamic_cast<LFODialog*> (toolWindows.lfoDialog.get ());
}

PitchLfoSession& RollLfoWindow::pitchSession ()
{
    // The roll may show another pattern's sequence since the last edit: an open edit of the old
    // one is put back before the session follows.
    if (sessionPtr == nullptr || sessionSequence != &ctx.edits.sequence ())
    {
        if (sessionPtr != nullptr && sessionPtr->isOpen ())
            sessionPtr->cancel ();
        sessionSequence = &ctx.edits.sequence ();
        sessionPtr = std::make_unique<PitchLfoSession> (*sessionSequence);
    }
    return *sessionPtr;
}

LfoDialogValues RollLfoWindow::valuesOf (const LFODialog& window)
{
    // A copy of the settings, to be taken while the window still exists: finishPitch reads it
    // before close.
    LfoDialogValues v;
    v.cycles = window.cyclesSlider.getValue ();
    v.depth = window.depthSlider.getValue ();
    v.tied = window.shapeCanvas.tiedEndpoints;
    v.perp = window.perpMode;
    v.speedAnchor = window.speedAnchor;
    v.shape = window.shapeCanvas.points;
    v.depthCurve = window.depthCanvas.points;
    v.speedCurve = window.speedCanvas.points;
    return v;
}

// Puts a new window in the slot and returns it. A lane edit passes false for cancelOpenEdit: its
// session is open already, and the onCancel of an older lane window would cancel that very edit.
LFODialog& RollLfoWindow::createWindow (bool cancelOpenEdit)
{
    // A window still open gives its edit back first, so its preview never stays behind.
    if (auto* open = dialog (); open != nullptr && open->onCancel && cancelOpenEdit)
        open->cancel ();
    toolWindows.releaseLater (toolWindows.lfoDialog);
    auto window = std::make_unique<LFODialog> ();
    // The reference is taken before the move, which leaves the local pointer null.
    auto& shown = *window;
    toolWindows.lfoDialog = std::move (window);
    return shown;
}

void RollLfoWindow::place (LFODialog& window)
{
    const int w = lfoDialogWidth (), h = lfoDialogHeight ();
    // Lower right, 20 from the right edge and 70 from the bottom. A window 400 wide on a surface
    // of 1000 starts at x 580; on a surface of 300 it would start at -120 and is held at 10.
    const int x = ctx.surface.getWidth () - w - 20, y = ctx.surface.getHeight () - h - 70;
    window.setBounds (x >= 10 ? x : 10, y >= 30 ? y : 30, w, h);
    ctx.surface.addAndMakeVisible (window);
    window.toFront (true);
    window.updateCycleLabels ();
}

// Takes down the window and the view's marks of it but leaves the session as it is, so an open
// edit has to be ended first. The window goes to releaseLater because this runs inside the
// window's own callbacks, for instance from onApply through finishPitch.
void RollLfoWindow::close ()
{
    ctx.view.lfoDialogNoteId = -1;
    ctx.view.lfoPreviewLfos.clear ();
    toolWindows.releaseLater (toolWindows.lfoDialog);
}

void RollLfoWindow::refresh ()
{
    // The sync comes first, so that the repaint draws the notes as they are now.
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLfoWindow::showLfoDialog (int noteId, int first, int last, std::vector<std::pair<int, int>> extraRuns,
                                   int lfoIndex)
{
    if (toolWindows.blockIfExpressionOpen ("LFO"))
        return;
    ctx.panels.helpBarOpen = false;
    ctx.edits.syncFromModel ();
    const NoteData* note = nullptr;
    for (const auto& cached : ctx.view.notes)
        if (cached.id == noteId)
            note = &cached;
    if (note == nullptr || first < 0 || last >= (int) note->PP.size ())
        return;

    // Copied now, since note points into the view's cached notes and cancelling an older window in
    // createWindow can sync that list.
    const double noteBeats = note->len;
    std::vector<int> others;
    // The other selected notes join in only when the edited note is itself selected; otherwise the
    // LFO concerns that note alone.
    if (ctx.view.selectedNoteIds.count (noteId) > 0)
        for (const int id : ctx.view.selectedNoteIds)
            if (id != noteId)
                others.push_back (id);

    // Has to come before session.open: an older window cancels its edit here, and after the open
    // it would cancel the new one.
    auto& window = createWindow (true);
    auto& session = pitchSession ();
    if (! session.open (noteId, first, last, others, extraRuns, lfoIndex))
    {
        // The window is in its slot by now, so a refused open has to take it down again.
        close ();
        return;
    }

    window.setSpan (session.spanStartTime, session.spanStartValue, session.spanEndTime, session.spanEndValue);
    window.noteCount = (int) session.otherNoteIds.size () + 1;
    // Two or more runs on one note count as several targets too: runs {0, 2} and {4, 6} with no
    // other note give a noteCount of 1 and multiNote true.
    window.multiNote = ! session.otherNoteIds.empty () || session.extraRuns.size () >= 2;
    window.noteBeats = noteBeats;
    window.updateRateReadout (1.0);
    // Without a host or a tempo above zero the window keeps the bpm it was made with; the rate cap
    // below follows the same rule.
    if (RollTransportHost* host = ctx.host (); host != nullptr && host->tempoBpm () > 0.0)
    {
        window.bpm = host->tempoBpm ();
        window.updateRateReadout (1.0);
    }
    if (RollTransportHost* host = ctx.host (); host != nullptr && host->engineRateCapHz () > 0.0)
    {
        window.engineRateCapHz = host->engineRateCapHz ();
        window.updateRateReadout (1.0);
    }
    // The function holds its own copy of the points, so a later change of originalPoints shows in
    // the window only after handBaseToWindow.
    window.setBasePitchFunction ([base = session.originalPoints] (double t) { return evaluatePitchCurve (base, t); });

    if (session.editIndex >= 0)
    {
        // Read from the sequence, as session.open may have changed the note since the view's last
        // sync.
        NoteData current;
        if (ctx.edits.sequence ().getNote (noteId, current) && session.editIndex < (int) current.LFO.size ())
            window.loadFromLfo (current.LFO[(size_t) session.editIndex]);
    }
    window.editingExisting = session.reused;

    // Connected only after loadFromLfo, which renders a preview of its own, so filling in the
    // controls does not write to the note. The callbacks hold this object by pointer, so it has to
    // outlive the window.
    window.onPreview = [this] (std::vector<PitchPoint> rendered) { previewPitch (std::move (rendered)); };
    // The number tells finishPitch how to end: 0 applies, 1 bakes, 2 removes the LFO and 3
    // cancels.
    window.onApply = [this] { finishPitch (0); };
    window.onBake = [this] { finishPitch (1); };
    window.onDelete = [this] { finishPitch (2); };
    window.onCancel = [this] { finishPitch (3); };
    ctx.view.lfoDialogNoteId = noteId;
    place (window);
}

// Gives each note the spans the LFO is to cover: its runs of selected segments, else the stretch
// from its lowest to its highest selected point. With points 1, 2 and 5 selected the span is 1 to
// 5. A note with fewer than two selected points and no run gets no entry.
LfoNoteSpans RollLfoWindow::selectionSpans (const std::vector<int>& noteIds) const
{
    const auto& view = ctx.view;
    LfoNoteSpans spans;
    for (const int id : noteIds)
    {
        if (auto runs = quirkstave::selectedPointRuns (ctx.view.selectedSegments, id); ! runs.empty ())
        {
            spans[id] = std::move (runs);
            continue;
        }
        int lowest = -1, highest = -1, count = 0;
        // The points are ordered by note and then by index, so the walk starts at the note's
        // lowest index and the last one seen is the highest.
        for (auto it = view.selectedPoints.lower_bound ({id, std::numeric_limits<int>::min ()});
             it != view.selectedPoints.end () && it->first == id; ++it, ++count)
        {
            lowest = count == 0 ? it->second : lowest;
            highest = it->second;
        }
        if (count >= 2)
            spans[id] = {{lowest, highest}};
    }
    return spans;
}

void RollLfoWindow::previewPitch (std::vector<PitchPoint> rendered)
{
    auto* window = dialog ();
    auto& session = pitchSession ();
    if (window == nullptr || ! session.isOpen ())
        return;
    // An edit of the note not yet carried into the window's copy would be written over.
    ctx.edits.syncFromModel ();
    // Must run before session.preview, which writes over the span. The window is not given the new
    // base here, in the middle of its own preview; basePending keeps that for
    // refreshLfoDialogFromNote.
    captureLfoDialogBase (false);
    session.otherNoteSpans = selectionSpans (session.otherNoteIds);
    // The other selected notes show what Apply would lay on them; only the edited note is written.
    const auto values = valuesOf (*window);
    session.preview (rendered, window->shapeCanvas.tiedEndpoints);
    ctx.view.lfoPreviewLfos =
        previewLfoOnOtherNotes (session, ctx.view.notes, values, lfoMatchSpeedRate (*window, session, values));
    refresh ();
}

// The one end of a pitch edit. Settings, rate and spans are read while the window and the
// selection still exist, then the session ends, and the window closes last. With no open session
// it only closes and refreshes.
void RollLfoWindow::finishPitch (int how)
{
    auto* window = dialog ();
    auto& session = pitchSession ();
    int cancelled = -1;
    if (window != nullptr && session.isOpen ())
    {
        const auto values = valuesOf (*window);
        const double matchRate = lfoMatchSpeedRate (*window, session, values);
        // Has to precede the clearing of the selection below, from which these spans come.
        session.otherNoteSpans = selectionSpans (session.otherNoteIds);
        if (how == 0 || how == 1)
        {
            if (how == 0)
                session.apply (values, matchRate);
            else
                session.bake (values, matchRate);
            auto& view = ctx.view;
            view.selectedNoteIds.clear ();
            view.selectedPoints.clear ();
            view.selectedSegments.clear ();
        }
        else if (how == 2)
            session.remove ();
        else
        {
            // Noted before cancel ends the edit, so the callback can be given the note after the
            // window is closed.
            const int id = session.noteId;
            session.cancel ();
            cancelled = id;
        }
    }
    close ();
    if (cancelled >= 0 && refreshNoteAfterEdit)
        refreshNoteAfterEdit (cancelled);
    refresh ();
}

// Shows the window for a lane edit, which the caller must have opened in laneLfos beforehand;
// without one nothing happens. Only preview, apply and cancel are connected.
void RollLfoWindow::showLaneDialog (const PitchLfo& load, bool editing)
{
    auto& lanes = laneLfos;
    auto& session = lanes.session ();
    if (! session.isOpen ())
        return;
    // The lane edit just opened stays; a pitch edit of an old window is put back.
    if (pitchSession ().isOpen ())
        pitchSession ().cancel ();
    auto& window = createWindow (false);
    window.disableSpeedAnchor ();
    window.setSpan (load.t0, load.p0, load.t1, load.p1);
    // For a CC lane the length of the span stands in for a note's length, held to at least 0.001
    // so that an empty span does not give zero.
    window.noteBeats = session.isCcLane () ? std::max (session.t1 - session.t0, 0.001) : session.noteLength;
    window.updateRateReadout (1.0);
    if (RollTransportHost* host = ctx.host (); host != nullptr && host->tempoBpm () > 0.0)
    {
        window.bpm = host->tempoBpm ();
        window.updateRateReadout (1.0);
    }
    window.setBasePitchFunction (session.baseFunction ());
    if (editing)
        window.loadFromLfo (load);

    // Set after loadFromLfo, as in showLfoDialog. Each of these callbacks asks again whether the
    // lane edit is open, because it can have ended since the window was shown.
    window.onPreview = [this] (std::vector<PitchPoint> rendered)
    {
        if (laneLfos.session ().isOpen ())
            laneLfos.preview (rendered);
    };
    window.onApply = [this]
    {
        if (auto* shown = dialog (); shown != nullptr && laneLfos.session ().isOpen ())
            laneLfos.apply (valuesOf (*shown));
        close ();
    };
    window.onCancel = [this]
    {
        if (laneLfos.session ().isOpen ())
            laneLfos.cancel ();
        close ();
    };
    place (window);
}

void RollLfoWindow::fillView (LfoEditState& state) const
{
    // Uses sessionPtr directly, since pitchSession could create a session or cancel one, which a
    // mere query must not do. When no edit is open, the fields are reset so that the last edit's
    // values do not linger.
    const bool open = dialog () != nullptr && sessionPtr != nullptr && sessionPtr->isOpen ()
                      && sessionSequence == &ctx.edits.sequence ();
    state.generatorCapturedPoints = open ? sessionPtr->originalPoints : PitchCurve{};
    state.generatorBaseCurve = state.generatorCapturedPoints;
    state.generatorFirstIndex = open ? sessionPtr->startIndex : -1;
    state.generatorLastIndex = open ? sessionPtr->endIndex : -1;
    state.generatorDraggedIndex = -1;
    state.generatorSpanStart = open ? sessionPtr->spanStartTime : 0.0;
    state.generatorSpanEnd = open ? sessionPtr->spanEndTime : 0.0;
}

// An answer of 0 or more proves that the window and the session exist and belong to the shown
// sequence; the methods below rely on this when they use both without a test of their own.
int RollLfoWindow::editedNoteId () const noexcept
{
    return dialog () != nullptr && sessionPtr != nullptr && sessionSequence == &ctx.edits.sequence ()
                   && sessionPtr->isOpen ()
               ? sessionPtr->noteId
               : -1;
}

int RollLfoWindow::editedLfoIndex () const noexcept
{
    return editedNoteId () >= 0 ? sessionPtr->editIndex : -1;
}

bool RollLfoWindow::previewDraggedDepth (int noteId, int lfoIndex, double depth, const PitchCurve& points)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* window = dialog ();
    // A negative noteId is refused by itself, since it would otherwise match the -1 that
    // editedNoteId gives when nothing is edited.
    if (window == nullptr || noteId < 0 || editedNoteId () != noteId || editedLfoIndex () != lfoIndex)
        return false;
    auto& sequence = ctx.edits.sequence ();
    NoteData note;
    {
        // The braces end the batch before the note is read back.
        NoteSequence::BatchScope batch (sequence);
        sequence.setPitchLfoDepth (noteId, lfoIndex, depth);
        sessionPtr->preview (points, window->shapeCanvas.tiedEndpoints);
    }
    if (sequence.getNote (noteId, note) && lfoIndex < (int) note.LFO.size ())
    {
        // Loading the settings renders a preview of its own, which would replace the drag's points.
        auto preview = std::exchange (window->onPreview, nullptr);
        window->loadFromLfo (note.LFO[(size_t) lfoIndex]);
        window->onPreview = std::move (preview);
    }
    refresh ();
    return true;
}

// Carries the user's edits of the note, made around the LFO, into base, the curve without it. Live
// points that belong to the LFO are skipped and the others are matched by index. It returns false,
// with base untouched, when the two curves cannot be matched.
bool RollLfoWindow::mapLiveOntoBase (PitchCurve& base, bool& changed, double tolerance) const
{
    const auto& session = *sessionPtr;
    const auto* note = ctx.edits.findCachedNote (session.noteId);
    if (note == nullptr)
        return false;
    const auto& live = note->PP;
    const int n = (int) live.size (), m = (int) base.size (), start = session.startIndex, end = session.endIndex;
    if (end >= m || start >= end)
        return false;
    // Tied, the anchors stay in the note around the LFO's points; untied, the LFO's points stand
    // in their place.
    const bool tied = dialog () == nullptr || dialog ()->shapeCanvas.tiedEndpoints;
    // The surplus of live points is put down to the LFO. With 5 base points, span 1 to 3 and 12
    // live points, d is 7: tied, live points 2 to 9 are skipped and 10 maps to base 3; untied, 1
    // to 10 are skipped and 11 maps to base 4.
    const int d = n - m;
    const int first = tied ? start + 1 : start, last = tied ? end + d - 1 : start + d + (end - start);
    // Tied, a negative d means points are missing from the note; untied, the test fails a negative
    // number of LFO points but lets zero pass.
    if (tied ? d < 0 : last < first - 1)
        return false;

    // The value the preview last wrote into the end anchor is the preview's, not the user's.
    const auto& shown = session.previewPoints;
    const auto previewEnd = [&] (double v)
    {
        return ! shown.empty ()
               && (std::abs (v - shown.back ().p) <= 1e-6
                   || std::abs (v - evaluatePitchCurve (shown, session.spanEndTime)) <= 1e-6);
    };
    for (int i = 0; i < n; ++i)
    {
        if (i >= first && i <= last)
            continue;
        const int g = i < first ? i : i - d;
        if (g >= m)
            continue;
        auto& b = base[(size_t) g];
        const auto& p = live[(size_t) i];
        // The anchors are compared field by field, because the preview writes into them as well;
        // copying them whole would bring the LFO's end value and inner handles into the base.
        if (g == start || g == end)
        {
            if (std::abs (p.t - b.t) > tolerance)
                b.t = p.t, changed = true;
            if (std::abs (p.p - b.p) > tolerance && ! (g == end && previewEnd (p.p)))
                b.p = p.p, b.org = false, changed = true;
            // The handle that points away from the span is the user's; the preview writes only
            // the one into it.
            double& bx = g == start ? b.hix : b.hox;
            double& by = g == start ? b.hiy : b.hoy;
            const double px = g == start ? p.hix : p.hox, py = g == start ? p.hiy : p.hoy;
            if (std::abs (px - bx) > tolerance || std::abs (py - by) > tolerance)
                bx = px, by = py, changed = true;
        }
        else
        {
            if (std::abs (p.t - b.t) > tolerance || std::abs (p.p - b.p) > tolerance)
                changed = true;
            b = p;
        }
    }
    return true;
}

// Takes the span anew from the base's two anchors, which the user may have moved, and gives it to
// the session and the window together so that they agree. Needs an open edit with its window.
void RollLfoWindow::handBaseToWindow ()
{
    auto& session = *sessionPtr;
    auto* window = dialog ();
    const auto& base = session.originalPoints;
    session.spanStartTime = base[(size_t) session.startIndex].t;
    session.spanEndTime = base[(size_t) session.endIndex].t;
    session.spanStartValue = base[(size_t) session.startIndex].p;
    session.spanEndValue = base[(size_t) session.endIndex].p;
    window->setBasePitchFunction ([copy = base] (double t) { return evaluatePitchCurve (copy, t); });
    window->setSpan (session.spanStartTime, session.spanStartValue, session.spanEndTime, session.spanEndValue);
    basePending = false;
}

// Takes the note's present state into originalPoints and tells whether that changed anything. With
// push the window gets the base at once, changed or not; without it, a change is only marked in
// basePending.
bool RollLfoWindow::captureLfoDialogBase (bool push)
{
    if (editedNoteId () < 0)
        return false;
    auto base = sessionPtr->originalPoints;
    bool changed = false;
    if (! mapLiveOntoBase (base, changed, 1e-9))
        return false;
    sessionPtr->originalPoints = std::move (base);
    if (push)
        handBaseToWindow ();
    else if (changed)
        basePending = true;
    return changed;
}

void RollLfoWindow::refreshLfoDialogFromNote ()
{
    if (editedNoteId () < 0)
        return;
    // A scratch copy, used only to see whether the user moved something. The tolerance of 1e-6 is
    // coarser than the 1e-9 of the capture: a shift of 1e-7 alone does not trigger a push, but a
    // capture takes it along.
    auto base = sessionPtr->originalPoints;
    bool changed = false;
    if (! mapLiveOntoBase (base, changed, 1e-6))
        return;
    // With nothing new, a base that an earlier preview captured but did not hand over is delivered
    // now.
    if (changed)
        captureLfoDialogBase (true);
    else if (basePending)
        handBaseToWindow ();
}

// Follows a change of the edited note's length; a length that is zero, negative or not a number is
// refused. The readout is updated last, once noteBeats and the span are new.
void RollLfoWindow::adaptLfoSessionToNoteLength (int noteId, double newLength)
{
    if (editedNoteId () != noteId || ! (newLength > 0.0))
        return;
    sessionPtr->adaptToNoteLength (noteId, newLength);
    auto* window = dialog ();
    window->noteBeats = newLength;
    handBaseToWindow ();
    window->updateRateReadout (1.0);
}

void RollLfoWindow::appendToEditRange (int noteId, const PitchPoint& point)
{
    if (editedNoteId () != noteId)
        return;
    auto& base = sessionPtr->originalPoints;
    // mapLiveOntoBase takes extra live points for the LFO's, so a point added at the end of the
    // note has to join the base too. With the base ending at t 0.8, a point at 0.8 or 1.0 is added
    // and one at 0.5 is not.
    if (base.empty () || point.t >= base.back ().t)
        base.push_back (point);
}

void RollLfoWindow::cancel ()
{
    // With a callback the window's own cancel ends the edit, and for a pitch edit that leads to
    // finishPitch; otherwise only the window and the view's marks are cleared.
    if (auto* window = dialog (); window != nullptr && window->onCancel)
        window->cancel ();
    else
        close ();
}

} // namespace quirkstave
