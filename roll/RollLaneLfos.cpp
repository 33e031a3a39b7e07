/*
 * Lets the roll's expression and CC lanes create, edit, bake and delete LFOs. A menu choice or a
 * request for a new LFO reaches a session bound to the sequence the roll shows; the session
 * supplies the values the dialog opens with and then takes its preview, apply or cancel. Bake and
 * delete bypass the session and work on the sequence directly. These paths end in a refresh, so
 * the roll shows the model's current state.
 */
#include "roll/RollLaneLfos.h"

#include "roll/PianoRollEditor.h"

namespace quirkstave
{

RollLaneLfos::RollLaneLfos (PianoRollEditor& r) : roll (r) {}

// Fetch the session again for each step instead of keeping the reference: the first call after a
// change of pattern destroys the old session and builds another. Sequences are told apart by
// address.
LaneLfoSession& RollLaneLfos::session ()
{
    // The roll may show another pattern's sequence since the last edit: an open edit of the old
    // one is put back before the session follows.
    if (sessionPtr == nullptr || sessionSequence != &roll.getSequence ())
    {
        if (sessionPtr != nullptr && sessionPtr->isOpen ())
            sessionPtr->cancel ();
        sessionSequence = &roll.getSequence ();
        sessionPtr = std::make_unique<LaneLfoSession> (*sessionSequence);
    }
    return *sessionPtr;
}

void RollLaneLfos::refresh ()
{
    roll.syncLanesFromModel ();
    roll.syncFromModel ();
    roll.repaint ();
}

void RollLaneLfos::requestDialog (const PitchLfo& load, bool editing)
{
    roll.lfoWindow.showLaneDialog (load, editing);
}

// The window opens only if the session accepts the note and the range, but the refresh runs either
// way.
void RollLaneLfos::showExpressionLfoDialog (int noteId, int selector, int i0, int i1)
{
    roll.panels.helpBarOpen = false;
    roll.syncFromModel ();
    if (session ().openExpression (noteId, selector, i0, i1))
        requestDialog (session ().dialogSpan (), false);
    refresh ();
}

void RollLaneLfos::showCCLaneLfoDialog (int laneId, int i0, int i1)
{
    roll.panels.helpBarOpen = false;
    if (session ().openCc (laneId, i0, i1))
        requestDialog (session ().dialogSpan (), false);
    refresh ();
}

namespace
{
// The ids 1, 2 and 3 are matched by number in both result handlers, so change them together.
juce::PopupMenu lfoMenu (bool ccLane)
{
    juce::PopupMenu menu;
    menu.addItem (1, ccLane ? "Edit LFO..." : "Edit LFO");
    menu.addItem (2, "Bake LFO to Points");
    menu.addSeparator ();
    menu.addItem (3, "Delete LFO");
    return menu;
}

// The casts drop the fraction, so (10.9, 20.2) gives a 1 by 1 target at (10, 20).
juce::Rectangle<int> pointAt (float x, float y)
{
    return {(int) x, (int) y, 1, 1};
}
} // namespace

void RollLaneLfos::showExpressionLfoMenu (int noteId, int lfoIndex, float screenX, float screenY)
{
    // The callback holds the note id and LFO index by value and looks them up only once the user
    // has chosen.
    roll.menus.showMenu (
        lfoMenu (false), RollMenus::Kind::laneLfo,
        [this, noteId, lfoIndex] (int result) { handleExpressionLfoMenuResult (result, noteId, lfoIndex); },
        pointAt (screenX, screenY));
}

void RollLaneLfos::showCCLaneLfoMenu (int laneId, int lfoIndex, float screenX, float screenY)
{
    roll.menus.showMenu (
        lfoMenu (true), RollMenus::Kind::laneLfo,
        [this, laneId, lfoIndex] (int result) { handleCcLaneLfoMenuResult (result, laneId, lfoIndex); },
        pointAt (screenX, screenY));
}

void RollLaneLfos::handleExpressionLfoMenuResult (int result, int noteId, int lfoIndex)
{
    if (result == 1)
    {
        roll.syncFromModel ();
        if (const auto load = session ().editExpressionLfo (noteId, lfoIndex))
            requestDialog (*load, true);
    }
    else if (result == 2)
        bakeExpressionLfo (noteId, lfoIndex);
    else if (result == 3)
        deleteExpressionLfoWithUndo (roll.getSequence (), noteId, lfoIndex);
    // A result of 0 means the menu was dismissed, so nothing needs reloading.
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
        deleteCcLaneLfo (roll.getSequence (), laneId, lfoIndex);
    if (result != 0)
        refresh ();
}

void RollLaneLfos::bakeExpressionLfo (int noteId, int lfoIndex)
{
    roll.syncFromModel ();
    // The namespace prefix is needed: without it the name would find this member function, which
    // takes no sequence.
    quirkstave::bakeExpressionLfo (roll.getSequence (), noteId, lfoIndex);
    refresh ();
}

void RollLaneLfos::bakeCCLaneLfo (int laneId, int lfoIndex)
{
    quirkstave::bakeCCLaneLfo (roll.getSequence (), laneId, lfoIndex);
    refresh ();
}

void RollLaneLfos::preview (const PitchCurve& rendered)
{
    session ().preview (rendered);
    refresh ();
}

void RollLaneLfos::apply (const LfoDialogValues& values)
{
    // The lane kind is read before the apply, so the choice of marks below does not depend on the
    // state the session is left in.
    const bool cc = session ().isCcLane ();
    session ().apply (values);
    auto& marks = cc ? roll.rollView.lanePanel.ccMarks : roll.rollView.lanePanel.expressionMarks;
    // Marks selected before the apply may no longer match the lane's points, so the selection and
    // its owner are reset together.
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
