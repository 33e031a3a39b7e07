/*
 * Passes LFO edits on note and CC lanes between one edit session, the LFO window and the popup
 * menus. Opening or editing an LFO starts the session and hands its span or the loaded LFO to the
 * window; preview, apply and cancel then go to that same session. Bake and delete work on the
 * sequence directly. Changes end in a refresh that updates the view's copies before it repaints.
 */
#include "gui/roll/RollLaneLfos.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"

namespace quirkstave
{

RollLaneLfos::RollLaneLfos (const RollPointerContext& c, RollLfoWindow& window, RollMenus& m)
    : ctx (c), lfoWindow (window), menus (m)
{
}

// Don't keep the returned reference across a change of sequence: the next call destroys this
// session and makes another.
LaneLfoSession& RollLaneLfos::session ()
{
    // The roll may show another pattern's sequence since the last edit: an open edit of the old
    // one is put back before the session follows.
    if (sessionPtr == nullptr || sessionSequence != &ctx.edits.sequence ())
    {
        // This has to come before make_unique below, which destroys the old session together with
        // its saved points.
        if (sessionPtr != nullptr && sessionPtr->isOpen ())
            sessionPtr->cancel ();
        sessionSequence = &ctx.edits.sequence ();
        sessionPtr = std::make_unique<LaneLfoSession> (*sessionSequence);
    }
    return *sessionPtr;
}

void RollLaneLfos::refresh ()
{
    ctx.edits.syncLanesFromModel ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaneLfos::requestDialog (const PitchLfo& load, bool editing)
{
    lfoWindow.showLaneDialog (load, editing);
}

void RollLaneLfos::showExpressionLfoDialog (int noteId, int selector, int i0, int i1)
{
    ctx.panels.helpBarOpen = false;
    ctx.edits.syncFromModel ();
    // When the session does not open, no window is asked for, but the refresh below still runs.
    if (session ().openExpression (noteId, selector, i0, i1))
        requestDialog (session ().dialogSpan (), false);
    refresh ();
}

void RollLaneLfos::showCCLaneLfoDialog (int laneId, int i0, int i1)
{
    ctx.panels.helpBarOpen = false;
    if (session ().openCc (laneId, i0, i1))
        requestDialog (session ().dialogSpan (), false);
    refresh ();
}

namespace
{
// The two result handlers test these item ids, so both must change together. A result of 0 is what
// JUCE reports for a dismissed menu, and the handlers then do nothing.
juce::PopupMenu lfoMenu (bool ccLane)
{
    juce::PopupMenu menu;
    menu.addItem (1, ccLane ? "Edit LFO..." : "Edit LFO");
    menu.addItem (2, "Bake LFO to Points");
    menu.addSeparator ();
    menu.addItem (3, "Delete LFO");
    return menu;
}

juce::Rectangle<int> pointAt (float x, float y)
{
    return {(int) x, (int) y, 1, 1};
}
} // namespace

void RollLaneLfos::showExpressionLfoMenu (int noteId, int lfoIndex, float screenX, float screenY)
{
    // The callback captures the ids by value, so it does not depend on this call's arguments when
    // the choice arrives.
    menus.showMenu (
        lfoMenu (false), RollMenus::Kind::laneLfo,
        [this, noteId, lfoIndex] (int result) { handleExpressionLfoMenuResult (result, noteId, lfoIndex); },
        pointAt (screenX, screenY));
}

void RollLaneLfos::showCCLaneLfoMenu (int laneId, int lfoIndex, float screenX, float screenY)
{
    menus.showMenu (
        lfoMenu (true), RollMenus::Kind::laneLfo,
        [this, laneId, lfoIndex] (int result) { handleCcLaneLfoMenuResult (result, laneId, lfoIndex); },
        pointAt (screenX, screenY));
}

void RollLaneLfos::handleExpressionLfoMenuResult (int result, int noteId, int lfoIndex)
{
    if (result == 1)
    {
        ctx.edits.syncFromModel ();
        if (const auto load = session ().editExpressionLfo (noteId, lfoIndex))
            requestDialog (*load, true);
    }
    else if (result == 2)
        bakeExpressionLfo (noteId, lfoIndex);
    else if (result == 3)
        deleteExpressionLfoWithUndo (ctx.edits.sequence (), noteId, lfoIndex);
    if (result != 0)
        refresh ();
}

void RollLaneLfos::handleCcLaneLfoMenuResult (int result, int laneId, int lfoIndex)
{
    if (result == 1)
    {
        if (const auto load = session ().editCcLfo (laneId, lfoIndex))
            requestDialog (*load, true);
    }
    else if (result == 2)
        bakeCCLaneLfo (laneId, lfoIndex);
    else if (result == 3)
        deleteCcLaneLfo (ctx.edits.sequence (), laneId, lfoIndex);
    if (result != 0)
        refresh ();
}

void RollLaneLfos::bakeExpressionLfo (int noteId, int lfoIndex)
{
    ctx.edits.syncFromModel ();
    // The qualifier is needed: inside the class the plain name finds the two-argument member,
    // which hides the free function.
    quirkstave::bakeExpressionLfo (ctx.edits.sequence (), noteId, lfoIndex);
    refresh ();
}

void RollLaneLfos::bakeCCLaneLfo (int laneId, int lfoIndex)
{
    quirkstave::bakeCCLaneLfo (ctx.edits.sequence (), laneId, lfoIndex);
    refresh ();
}

void RollLaneLfos::preview (const PitchCurve& rendered)
{
    session ().preview (rendered);
    refresh ();
}

void RollLaneLfos::apply (const LfoDialogValues& values)
{
    // Read before apply, so the choice of marks follows the edit as it was, whatever state apply
    // leaves the session in.
    const bool cc = session ().isCcLane ();
    session ().apply (values);
    auto& marks = cc ? ctx.view.lanePanel.ccMarks : ctx.view.lanePanel.expressionMarks;
    // Selected marks are indices into a lane's points and may name other points once the edit has
    // been applied.
    marks.selected.clear ();
    marks.selectedOwner = -1;
    refresh ();
}

void RollLaneLfos::cancel ()
{
    session ().cancel ();
    refresh ();
}

} // namespace quirkstave
