/*
 * Runs the expression panel in the roll, from opening on a set of notes to Apply, Cancel, bake or
 * a group operation. Opening copies the notes as they stand into session.unshaped; from then on
 * every change in the dialog goes through reshapeExpressionGroups, which writes a live preview
 * into the sequence and refreshes the scope that the group info and the add chip read. Operations
 * that end or replace the preview first commit the unshaped copies, so that undo snapshots hold
 * the notes without it. Undo while the panel is open follows one stack of tags that puts dialog
 * steps, added notes and sequence edits in order. A sequence whose clear count has moved since
 * opening makes the session void. A separate chip lets the user choose how notes that were just
 * cut carry their shape.
 */
#include "gui/roll/RollExpressionPanel.h"

#include "gui/kit/UiFonts.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/ExpressionPanelCalls.h"
#include "gui/roll/RollEditCommands.h"
#include "gui/roll/RollLanePanel.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/StampSound.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/LayerBaking.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"
#include "tools/expression/ExpressionPresets.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quirkstave
{

namespace
{
// Shown after unlink and join, which change the notes at once. Cancel keeps the result because
// rebuildExpressionSession has by then taken the changed notes as the new unshaped copies.
const char* const doneNow = "Done now (Cancel keeps it) - Cmd+Z after closing undoes it.";

// Trims from the front, so the oldest steps are lost first: with two tags over maxTags, the first
// two go and the newest stay at the back.
void dropTags (std::vector<char>& tags)
{
    if (tags.size () > RollExpressionPanel::maxTags)
        tags.erase (tags.begin (), tags.begin () + (std::ptrdiff_t) (tags.size () - RollExpressionPanel::maxTags));
}

std::uint64_t fold (std::uint64_t key, std::int64_t value) noexcept
{
    // The multiplication is meant to wrap, which unsigned arithmetic defines. Because each value
    // is mixed in before multiplying, the order of the folds matters: fold (0, 1) gives
    // 0x100000001b3, and folding further values builds on that.
    return (key ^ (std::uint64_t) value) * 0x100000001b3ull;
}
} // namespace

int expressionLaneToTab (int lane) noexcept
{
    // Lane 3 sits on tab 0 and lanes 0, 1, 2 on tabs 1, 2, 3. A negative lane falls back to tab 1,
    // the tab of lane 0.
    return lane == 3 ? 0 : lane < 0 ? 1 : lane + 1;
}

int expressionTabToLane (int tab) noexcept
{
    // The inverse for tabs 0 to 3. Any other tab gives -1, which callers take as no preferred
    // lane.
    return tab == 0 ? 3 : tab >= 1 && tab <= 3 ? tab - 1 : -1;
}

// Where placePanel last put the panel. closeExpressionPanel compares against it to tell a real
// drag from a panel that is still where it was placed. One value is shared by all instances and
// lasts for the run.
std::optional<juce::Point<int>>& RollExpressionPanel::placedPosition () noexcept
{
    static std::optional<juce::Point<int>> position;
    return position;
}

// Empty until the user has dragged a panel; after that it overrides the automatic placing. It is
// shared between instances like the placed position.
std::optional<juce::Point<int>>& RollExpressionPanel::draggedPosition () noexcept
{
    static std::optional<juce::Point<int>> position;
    return position;
}

// The mode the next cut starts with, 0 until the user picks another on the chip.
int& RollExpressionPanel::lastCutMode () noexcept
{
    static int mode = 0;
    return mode;
}

RollExpressionPanel::~RollExpressionPanel () = default;

// The selection wins; the focused note counts only when nothing is selected, and a negative
// focused id means there is none. The result may be empty, so callers must cope with that.
std::set<int> RollExpressionPanel::selectionOrFocusedIds () const
{
    const auto& view = ctx.view;
    if (! view.selectedNoteIds.empty ())
        return {view.selectedNoteIds.begin (), view.selectedNoteIds.end ()};
    if (view.focusedNoteId >= 0)
        return {view.focusedNoteId};
    return {};
}

int RollExpressionPanel::expressionGroupOnLane (int lane) const
{
    return session.scopeOn (lane).groupId;
}

//==================================================================== opening
void RollExpressionPanel::collectSessionNotes (const std::set<int>& selected)
{
    // Gathers the groups that the chosen notes belong to, since shaping one member affects the
    // others and their originals must be kept as well. Group ids of 0 or less mean ungrouped and
    // are left out.
    std::set<int> groups;
    session.noteIds.clear ();
    for (const auto& n : ctx.view.notes)
        if (selected.count (n.id) != 0)
        {
            session.noteIds.insert (n.id);
            for (const auto& l : n.ExprLayer)
                if (l.g > 0)
                    groups.insert (l.g);
        }
    // Ids that the view no longer holds were not inserted, so a selection of vanished notes ends
    // here and showExpressionPanel then opens nothing.
    if (session.noteIds.empty ())
        return;
    session.newGroupId = newExpressionGroupId (ctx.edits.sequence (), ctx.view.notes);
    refillUnshaped (groups);
}

// Keeps a full copy of each session note and of each note sharing one of the groups. With note 4
// chosen and notes 4 and 9 in group 2, both are copied though only 4 is a session note. These
// copies are what Cancel puts back, so this must run while the view shows the notes without a
// preview.
void RollExpressionPanel::refillUnshaped (const std::set<int>& groups)
{
    session.unshaped.clear ();
    for (const auto& n : ctx.view.notes)
    {
        const bool grouped = std::any_of (n.ExprLayer.begin (), n.ExprLayer.end (),
                                          [&] (const ExpressionLayer& l) { return groups.count (l.g) != 0; });
        if (session.noteIds.count (n.id) != 0 || grouped)
            session.unshaped.push_back (n);
    }
}

// Opens on the selection, or brings the open panel to the front. The order matters: the view is
// synced before the notes are copied, the new dialog is owned and placed before a shape is loaded,
// and the first preview comes last, when lane and session are settled.
void RollExpressionPanel::showExpressionPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (isVisible ())
    {
        exprPanel->toFront (true);
        return;
    }
    auto& windows = parts.toolWindows;
    // An extension's tool panel and this session would both be editing the notes, so only one may
    // be open.
    if (windows.extState != nullptr && RollToolWindows::isToolWindowShowing (windows.extState->openToolPanel.get ()))
    {
        ctx.edits.showNotice ("Expression waits while an extension's tool is open", "Apply or Cancel it first.", 0.0f);
        return;
    }
    auto& view = ctx.view;
    // Turns the focused note into a real selection, so the rest of the session sees one and the
    // same set.
    if (view.selectedNoteIds.empty () && view.focusedNoteId >= 0)
        view.selectedNoteIds.insert (view.focusedNoteId);
    if (view.selectedNoteIds.empty ())
    {
        ctx.edits.showNotice ("Expression", "Select notes first: the panel shapes the notes it opens on.", 0.0f);
        return;
    }

    ctx.panels.helpBarOpen = false;
    ctx.edits.syncFromModel ();
    session = {};
    collectSessionNotes ({view.selectedNoteIds.begin (), view.selectedNoteIds.end ()});
    if (session.noteIds.empty ())
        return;
    // Any later difference from this count means the sequence was cleared under the panel and the
    // kept copies no longer belong to it.
    exprClearCountAtOpen = ctx.edits.sequence ().getClearCount ();

    auto panel = std::make_unique<ExpressionToolDialog> ();
    // Without a host, or with a tempo of zero or below, the dialog keeps the tempo it was built
    // with.
    if (const RollTransportHost* host = ctx.host (); host != nullptr && host->tempoBpm () > 0.0)
        panel->tempoBpm = host->tempoBpm ();
    wireCallbacks (*panel);
    exprUndoTags.clear ();
    exprRedoTags.clear ();
    exprAddUndo.clear ();
    exprAddRedo.clear ();
    // Edits pushed before opening are counted as already seen, so undo in the panel cannot reach
    // back past its opening.
    exprTaggedUndoCount = ctx.edits.sequence ().getUndoPushCount ();
    // An empty selection hashes to 17, not 0, so the first chip update refreshes the group info
    // even then.
    exprSelectionKey = 0;

    if (exprPanel != nullptr)
        ctx.surface.removeChildComponent (exprPanel.get ());
    exprPanel = std::move (panel);
    placePanel (*exprPanel);
    ctx.surface.addAndMakeVisible (exprPanel.get ());
    windows.expressionPanel = exprPanel.get ();
    ctx.surface.childBoundsChanged (exprPanel.get ());
    exprPanel->toFront (true);

    chooseLaneAndShape ();
    parts.lanePanel.state ().activeLaneTab = expressionLaneToTab (exprPanel->spec.ln);
    // The toggle is called only while the lane panel is closed, so an open one stays open.
    if (! parts.lanePanel.isOpen ())
    {
        calls.toggleExpressionPanel ();
        viewCalls.markUserActivity ();
    }

    // The first preview can find the sequence cleared and close the panel, hence the null check
    // after it. The flag is reset because showing the starting shape is not a change made by the
    // user.
    reshapeExpressionGroups ();
    if (exprPanel != nullptr)
        exprPanel->hasUnappliedChanges = false;
    parts.tick.restart ();
    ctx.surface.repaint ();
}

// Uses the dragged position if there is one, else picks the side away from the notes. At scale 1
// in a roll 1200 by 900 with the notes' mean x at 300, the panel goes right, to x = 1200 - 56 -
// 360 = 784 and y = 900 - 480 - 70 = 350. With the mean at 900 it goes to the left edge of the
// note area instead.
void RollExpressionPanel::placePanel (ExpressionToolDialog& panel)
{
    const float s = currentUiScale ();
    const int w = (int) (360.0f * s), h = (int) (480.0f * s);
    panel.setSize (w, h);
    const int rollW = ctx.surface.getWidth (), rollH = ctx.surface.getHeight ();
    int x = 0, y = 0;
    if (draggedPosition ())
        x = draggedPosition ()->x, y = draggedPosition ()->y;
    else
    {
        y = rollH - h - 70;
        const auto& geometry = ctx.view.geometry;
        double sum = 0.0;
        int count = 0;
        for (const auto& n : ctx.view.notes)
            if (session.noteIds.count (n.id) != 0)
                sum += geometry.beatToX (n.start + n.len / 2.0), ++count;
        const double mean = count > 0 ? sum / count : 0.0;
        if (count == 0 || rollW / 2.0 > mean)
            x = rollW - (int) (56.0f * s) - w;
        else
            x = (int) geometry.noteArea ().getX () + (int) (12.0f * s);
    }
    // Dragged positions are clamped too, as the roll may have shrunk since. In a roll smaller than
    // the panel the inner jmax keeps the upper limit at 10 or 30, so the top left corner stays in
    // view.
    x = x < 10 ? 10 : juce::jmin (x, juce::jmax (rollW - w - 10, 10));
    y = y < 30 ? 30 : juce::jmin (y, juce::jmax (rollH - h - 10, 30));
    panel.setTopLeftPosition (x, y);
    placedPosition () = juce::Point<int> (x, y);
}

// Picks what the dialog starts from: the first group layer found on the preferred lane, or on
// lanes 0 to 3 in turn when the lane panel is closed. Failing that it takes the last shape used,
// else lane 0.
void RollExpressionPanel::chooseLaneAndShape ()
{
    auto& panel = *exprPanel;
    const int preferred = parts.lanePanel.isOpen () ? expressionTabToLane (parts.lanePanel.state ().activeLaneTab) : -1;
    std::vector<int> lanes = preferred >= 0 ? std::vector<int>{preferred} : std::vector<int>{0, 1, 2, 3};
    for (const int lane : lanes)
    {
        const int g = expressionGroupOnLane (lane);
        if (g <= 0)
            continue;
        // Reads the unshaped copies rather than the view, so the settings come from the notes' own
        // layers.
        for (const auto& n : session.unshaped)
            for (const auto& l : n.ExprLayer)
                if (l.g == g)
                {
                    panel.loadSettings (ExpressionLayerSpec::fromLayer (l));
                    return;
                }
    }
    if (exprLastShapeValid)
        panel.loadSettings (ExpressionLayerSpec::fromLayer (exprLastShape));
    else
        panel.spec.ln = 0;
    // The last shape may come from another lane, so the lane the user is looking at is set again
    // after loading.
    if (preferred >= 0)
        panel.setLane (preferred);
}

// The dialog only reports what happened and this class acts on it. A lane request may be refused
// by switchExpressionLane, while a selected lane is loaded without asking, so the two must stay
// separate callbacks.
void RollExpressionPanel::wireCallbacks (ExpressionToolDialog& panel)
{
    panel.onChange = [this] { reshapeExpressionGroups (); };
    panel.onApply = [this] { applyExpressionPanel (); };
    panel.onCancel = [this] { cancelExpressionPanel (); };
    panel.onBake = [this] { bakeExpressionGroup (); };
    panel.onRemoveGroup = [this] { removeExpressionGroup (); };
    panel.onUnlink = [this] (bool keepSound) { unlinkExpressionNotes (keepSound); };
    panel.shouldOfferUnlinkChoice = [this] { return unlinkWouldChangeShape (); };
    panel.onLaneSelected = [this] (int lane) { loadExpressionLane (lane); };
    panel.onLaneSwitchRequested = [this] (int lane) { switchExpressionLane (lane); };
    panel.onJoinGroupMenu = [this] (juce::Component* anchor) { showJoinGroupMenu (anchor); };
    panel.onHistoryChanged = [this] { logExpressionDialogStep (); };
    panel.onLaneRestored = [this] (int lane) { showExpressionLane (lane); };
}

// False only when the switch was refused because of unapplied changes. A closed panel or the lane
// already shown counts as done. An accepted switch goes through onLaneSelected and so ends in
// loadExpressionLane.
bool RollExpressionPanel::switchExpressionLane (int lane)
{
    if (! isVisible () || lane == exprPanel->spec.ln)
        return true;
    if (exprPanel->hasUnappliedChanges)
    {
        ctx.edits.showNotice ("Expression: " + juce::String (expressionLaneName (exprPanel->spec.ln))
                                  + " has unapplied changes",
                              "Apply or Cancel to shape another lane.", 0.0f);
        return false;
    }
    if (exprPanel->onLaneSelected)
        exprPanel->onLaneSelected (lane);
    return true;
}

void RollExpressionPanel::expressionShortcut ()
{
    if (isVisible ())
    {
        exprPanel->toFront (true);
        ctx.surface.repaint ();
        return;
    }
    showExpressionPanel ();
    ctx.surface.repaint ();
}

//==================================================================== closing
void RollExpressionPanel::closeAddChip ()
{
    if (exprAddChip != nullptr)
        ctx.surface.removeChildComponent (exprAddChip.get ());
    exprAddChip.reset ();
    // With the key at 0 the next updateExpressionAddChip builds the chip afresh rather than taking
    // the old one as current.
    exprAddChipKey = 0;
}

// Ends the session without putting any notes back: whatever the sequence holds now stays. Callers
// therefore commit the unshaped copies first, as Cancel does, or write their final result first,
// as Apply does.
void RollExpressionPanel::closeExpressionPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Remembered only if the user moved the panel and it ended somewhere else than where it was
    // placed, so automatic placing goes on working until a real drag.
    if (exprPanel != nullptr && exprPanel->movedByUser && placedPosition ()
        && exprPanel->getPosition () != *placedPosition ())
        draggedPosition () = exprPanel->getPosition ();

    session.pinnedGroupId = 0;
    session.unshaped.clear ();
    session.noteIds.clear ();
    session.addedIds.clear ();
    session.previewVelocity.clear ();
    session.previewGeometry.clear ();
    scope.scopeIds.clear ();
    ctx.view.expressionPanelNoteIds.clear ();
    ctx.edits.sequence ().forgetPreviewOriginals ();
    closeAddChip ();
    parts.gestures.hoverHint = {};

    if (exprPanel != nullptr)
    {
        exprPanel->setVisible (false);
        ctx.surface.removeChildComponent (exprPanel.get ());
        // This can run inside one of the dialog's own callbacks, such as onApply, so deleting it
        // here would destroy the code being run. Deletion waits for a later message. The holder is
        // a shared_ptr because the posted function must be copyable.
        std::shared_ptr<ExpressionToolDialog> held (exprPanel.release ());
        juce::MessageManager::callAsync ([held] {});
    }
    parts.toolWindows.expressionPanel = nullptr;
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Puts the kept copies back over the preview and then closes. After an unlink or a join those
// copies already include that action.
void RollExpressionPanel::cancelExpressionPanel ()
{
    ctx.edits.sequence ().commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    calls.closeExpressionPanel ();
}

bool RollExpressionPanel::dropExpressionSessionIfCleared ()
{
    if (exprPanel == nullptr || ctx.edits.sequence ().getClearCount () == exprClearCountAtOpen)
        return false;
    // Emptied before closing so that copies of notes from before the clear cannot be written into
    // the new content.
    session.unshaped.clear ();
    calls.closeExpressionPanel ();
    return true;
}

// Ends the session with no closing steps for the view and destroys the dialog and chips at once,
// so it must not be called from one of their callbacks. The copies go back only if the sequence
// has not been cleared since opening.
void RollExpressionPanel::discardExpressionSession ()
{
    if (exprPanel == nullptr)
        return;
    auto& sequence = ctx.edits.sequence ();
    if (! session.unshaped.empty () && sequence.getClearCount () == exprClearCountAtOpen)
        sequence.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    sequence.forgetPreviewOriginals ();
    session.unshaped.clear ();
    exprPanel.reset ();
    exprAddChip.reset ();
    exprCutChip.reset ();
}

//==================================================================== undo while open
void RollExpressionPanel::pushTag (char tag)
{
    exprUndoTags.push_back (tag);
    exprRedoTags.clear ();
    exprAddRedo.clear ();
    dropTags (exprUndoTags);
}

void RollExpressionPanel::logExpressionDialogStep ()
{
    // Sequence edits made earlier are tagged before this step, to keep the stack in the order
    // things happened. During a flush the sync is already running and must not start again.
    if (! exprFlushing)
        syncExpressionUndoTags ();
    pushTag ('P');
}

// Finds edits made to the sequence behind the panel by comparing its undo push count with the last
// one seen. With 4 seen and 6 now, two 'R' tags are added.
void RollExpressionPanel::syncExpressionUndoTags ()
{
    auto& sequence = ctx.edits.sequence ();
    if (sequence.getUndoPushCount () > exprTaggedUndoCount && ! exprFlushing && exprPanel != nullptr)
    {
        // A dialog change still pending is older than the new edits, so it is committed first and
        // can log its 'P' before their 'R'. The flag stops logExpressionDialogStep from coming
        // back in here.
        exprFlushing = true;
        exprPanel->history.commit (true);
        exprFlushing = false;
    }
    const auto count = sequence.getUndoPushCount ();
    bool any = false;
    for (auto step = exprTaggedUndoCount; step < count && exprUndoTags.size () < maxTags; ++step)
    {
        exprUndoTags.push_back ('R');
        any = true;
    }
    // With the tag stack full the loop adds nothing, yet a new edit still makes the redo side
    // invalid.
    if (count > exprTaggedUndoCount)
        any = true;
    if (any)
    {
        exprRedoTags.clear ();
        exprAddRedo.clear ();
    }
    exprTaggedUndoCount = count;
}

// Steps one tag back or forward: 'P' is a dialog step, 'A' an addition of notes, 'R' an edit in
// the sequence. Returns false only without a panel; with one open it returns true even when there
// is nothing to step, so the caller can tell that the panel took the command.
bool RollExpressionPanel::undoRedoExpression (bool redo)
{
    if (exprPanel == nullptr)
        return false;
    // A change not yet in the history is committed and outside edits are tagged first, so that the
    // newest step is really the one undone.
    exprPanel->history.commit (false);
    syncExpressionUndoTags ();
    auto& from = redo ? exprRedoTags : exprUndoTags;
    auto& onto = redo ? exprUndoTags : exprRedoTags;
    if (from.empty ())
        return true;
    const char tag = from.back ();
    from.pop_back ();
    onto.push_back (tag);
    auto& sequence = ctx.edits.sequence ();

    if (tag == 'P')
    {
        if (redo)
            exprPanel->history.redo ();
        else
            exprPanel->history.undo ();
    }
    else if (tag == 'A')
    {
        auto& fromSteps = redo ? exprAddRedo : exprAddUndo;
        auto& ontoSteps = redo ? exprAddUndo : exprAddRedo;
        if (fromSteps.empty ())
            return true;
        auto step = fromSteps.back ();
        fromSteps.pop_back ();
        ontoSteps.push_back (step);
        // Redo passes false for recordUndo because the tag and the step have already been moved
        // between the stacks above; recording again would add them twice and empty the redo side.
        if (redo)
            addNotesToExpressionPanel (step.ids, false);
        else
        {
            // The originals go back while the added notes are still in the unshaped list. Were
            // they erased first, these notes would keep the preview's shape.
            sequence.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
            for (const int id : step.ids)
                session.noteIds.erase (id), session.addedIds.erase (id);
            // Only copies that this step made are dropped. If it added 7 and 9 but 9 was already
            // kept as a group member, both leave the session notes while the copy of 9 stays.
            const std::set<int> copied (step.copiedIds.begin (), step.copiedIds.end ());
            session.unshaped.erase (std::remove_if (session.unshaped.begin (), session.unshaped.end (),
                                                    [&] (const NoteData& n) { return copied.count (n.id) != 0; }),
                                    session.unshaped.end ());
            closeAddChip ();
            reshapeExpressionGroups ();
        }
    }
    else if (tag == 'R')
    {
        if (redo ? ! sequence.canRedo () : ! sequence.canUndo ())
            return true;
        parts.stampSound.hoverGhost.clear ();
        if (redo)
            sequence.redo ();
        else
            sequence.undo ();
        // Taken over as already seen, so the next sync does not tag this step as a new outside
        // edit.
        exprTaggedUndoCount = sequence.getUndoPushCount ();
        // The panel stepped the model itself, so its session still holds.
        exprClearCountAtOpen = sequence.getClearCount ();
        viewCalls.syncGrooveFromModel ();
        ctx.edits.syncFromModel ();
        parts.editCommands.dropStaleHoverAndSelection ();
        reshapeExpressionGroups ();
        ctx.surface.repaint ();
    }
    return true;
}

// Brings more notes into the session. Each note's original is copied before the preview reaches
// it, and ids the sequence does not know are skipped. With recordUndo the ids are kept in a step
// that undoRedoExpression can take back.
void RollExpressionPanel::addNotesToExpressionPanel (const std::vector<int>& ids, bool recordUndo)
{
    if (! isVisible ())
        return;
    auto& sequence = ctx.edits.sequence ();
    ExprAddStep step;
    for (const int id : ids)
    {
        NoteData note;
        if (! sequence.getNote (id, note))
            continue;
        if (! session.hasUnshaped (id))
        {
            session.unshaped.push_back (note);
            step.copiedIds.push_back (id);
        }
        session.noteIds.insert (id);
        session.addedIds.insert (id);
        step.ids.push_back (id);
    }
    if (recordUndo)
    {
        // Outside edits must be tagged before the 'A', or undo would take the steps in the wrong
        // order.
        syncExpressionUndoTags ();
        exprAddUndo.push_back (step);
        pushTag ('A');
    }
    exprPanel->hasUnappliedChanges = true;
    exprPanel->repaint ();
    reshapeExpressionGroups ();
    closeAddChip ();
}

// Starts the session over on notes that an action has just changed: they become the new originals,
// with a fresh group id and empty preview records. The copies must be refilled before the reshape,
// which would otherwise put its preview into them.
void RollExpressionPanel::rebuildExpressionSession ()
{
    ctx.edits.syncFromModel ();
    std::set<int> groups;
    for (const auto& n : ctx.view.notes)
        if (session.noteIds.count (n.id) != 0)
            for (const auto& l : n.ExprLayer)
                if (l.g > 0)
                    groups.insert (l.g);
    session.newGroupId = newExpressionGroupId (ctx.edits.sequence (), ctx.view.notes);
    session.pinnedGroupId = 0;
    session.addedIds.clear ();
    session.previewVelocity.clear ();
    session.previewGeometry.clear ();
    refillUnshaped (groups);
    reshapeExpressionGroups ();
    if (exprPanel != nullptr)
        exprPanel->hasUnappliedChanges = false;
}

// Empties the tags and the dialog's own history, whose steps describe the session before the
// action. The push count is brought up to date so the action's own snapshot is not tagged 'R';
// undoing it has to wait until the panel is closed.
void RollExpressionPanel::resetHistoryAfterActionDoneAtOnce ()
{
    exprUndoTags.clear ();
    exprRedoTags.clear ();
    exprTaggedUndoCount = ctx.edits.sequence ().getUndoPushCount ();
    if (exprPanel != nullptr)
    {
        ExpressionToolDialog::LocalHistory::clearStack (exprPanel->history.undoStack);
        ExpressionToolDialog::LocalHistory::clearStack (exprPanel->history.redoStack);
    }
}

//==================================================================== the preview
bool RollExpressionPanel::reshapeExpressionGroups ()
{
    if (exprPanel == nullptr || session.unshaped.empty () || dropExpressionSessionIfCleared ())
        return false;
    auto& panel = *exprPanel;
    scope =
        writeExpressionPreview (ctx.edits.sequence (), session, panel.spec, selectionOrFocusedIds (), ctx.view.notes);

    // Compared before the new values are stored, since afterwards the difference could not be
    // seen.
    const bool flagsChanged =
        panel.hasOwnLaneCurves != scope.hasOwnLaneCurves || panel.hasChoppedNotes != scope.hasChoppedNotes;
    panel.hasOwnLaneCurves = scope.hasOwnLaneCurves;
    panel.hasChoppedNotes = scope.hasChoppedNotes;
    panel.noteSpans.clear ();
    for (const auto& span : scope.noteSpans)
        panel.noteSpans.push_back ({span.start, span.end, span.length});
    panel.selectedGroupCount = scope.selectedGroupCount;
    panel.setGroupInfo (scope.inGroup, scope.groupSize, scope.selectedMembers, scope.outsideCount, scope.groupId,
                        scope.otherGroupsExist);
    if (flagsChanged)
        panel.repaint ();

    auto& view = ctx.view;
    // Set before the sync and repaint so that the roll is redrawn with the current scope and lane.
    view.expressionPanelNoteIds = scope.scopeIds;
    view.expressionPanelLane = panel.spec.ln;
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
    return true;
}

//==================================================================== group operations
void RollExpressionPanel::applyExpressionPanel ()
{
    auto& sequence = ctx.edits.sequence ();
    sequence.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    if (exprPanel != nullptr)
    {
        const auto& spec = exprPanel->spec;
        const int g = session.scopeOn (spec.ln).groupId;
        // Ungrouped notes need a shape that is not neutral. Grouped ones need a change or notes
        // outside the group: an unchanged group with outsideCount 2 is still written, while with 0
        // the panel closes and leaves the originals and no undo step.
        if ((g == 0 && ! isNeutralLayerSpec (spec))
            || (g > 0 && (exprPanel->hasUnappliedChanges || scope.outsideCount > 0)))
        {
            sequence.pushUndoSnapshot ();
            reshapeExpressionGroups ();
            // Kept with group id 0 as a pure shape, which chooseLaneAndShape offers the next time
            // no group is found.
            exprLastShape = makeExpressionLayer (0, spec, 0.0, 1.0, 0.0, 0.0, 1.0);
            exprLastShapeValid = true;
        }
    }
    calls.closeExpressionPanel ();
}

void RollExpressionPanel::bakeExpressionGroup ()
{
    if (exprPanel == nullptr)
        return;
    // A copy of the settings, so that the bake and the remembered shape use the same values
    // whatever happens to the dialog in between.
    const auto spec = exprPanel->spec;
    auto& sequence = ctx.edits.sequence ();
    sequence.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    sequence.forgetPreviewOriginals ();
    const auto withLfos = bakeExpressionScope (sequence, session, spec);
    exprLastShape = makeExpressionLayer (0, spec, 0.0, 1.0, 0.0, 0.0, 1.0);
    exprLastShapeValid = true;
    // Runs after the bake because it works on the ids the bake returned.
    for (const int id : withLfos)
        parts.pitchOps.rerenderExpressionLfos (id);
    calls.closeExpressionPanel ();
}

void RollExpressionPanel::removeExpressionGroup ()
{
    if (exprPanel == nullptr)
        return;
    // The group is looked up and the originals are restored before the removal, so it acts on the
    // notes' own layers and not on preview ones.
    const int g = session.scopeOn (exprPanel->spec.ln).groupId;
    auto& sequence = ctx.edits.sequence ();
    sequence.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    removeExpressionGroupLayers (sequence, session, g);
    calls.closeExpressionPanel ();
}

// Tells the dialog whether to offer the choice of keeping the sound. Without a panel or a group
// the answer is true.
bool RollExpressionPanel::unlinkWouldChangeShape ()
{
    if (exprPanel == nullptr)
        return true;
    const int g = session.scopeOn (exprPanel->spec.ln).groupId;
    if (g <= 0)
        return true;
    ctx.edits.syncFromModel ();
    // The qualification is needed: inside this class the plain name finds the member function,
    // which hides the free one.
    return quirkstave::unlinkWouldChangeShape (ctx.view.notes, selectionOrFocusedIds (), g);
}

// Takes the selected members out of the group at once, as one undo step, and goes on with a
// session on just those notes.
void RollExpressionPanel::unlinkExpressionNotes (bool keepSound)
{
    if (exprPanel == nullptr)
        return;
    const int g = session.scopeOn (exprPanel->spec.ln).groupId;
    if (g <= 0)
        return;
    const auto selection = selectionOrFocusedIds ();
    // Checked before anything is written, so a selection without a member of this group leaves no
    // empty undo step.
    const bool anyMember = std::any_of (session.unshaped.begin (), session.unshaped.end (),
                                        [&] (const NoteData& n)
                                        {
                                            return selection.count (n.id) != 0
                                                   && std::any_of (n.ExprLayer.begin (), n.ExprLayer.end (),
                                                                   [g] (const ExpressionLayer& l) { return l.g == g; });
                                        });
    if (! anyMember)
        return;
    auto& sequence = ctx.edits.sequence ();
    sequence.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    sequence.pushUndoSnapshot ();
    // The current shape is written again after the snapshot and the view synced, so the unlink
    // starts from what the user sees and one undo reverts both.
    reshapeExpressionGroups ();
    ctx.edits.syncFromModel ();
    const auto ids = unlinkGroupNotes (sequence, ctx.view.notes, selection, g, session.newGroupId, keepSound);
    if (ids.empty ())
        return;
    session.noteIds = ids;
    rebuildExpressionSession ();
    const int count = (int) ids.size ();
    ctx.edits.showNotice ("Unlinked " + juce::String (count) + (count == 1 ? " note" : " notes"), doneNow, 0.0f);
    resetHistoryAfterActionDoneAtOnce ();
}

// Puts the selected notes into an existing group at once and takes over that group's settings.
// Nothing happens for ids of 0 or less.
void RollExpressionPanel::joinExpressionGroup (int groupId)
{
    if (exprPanel == nullptr || groupId <= 0)
        return;
    int groupLane = -1;
    for (const auto& n : ctx.view.notes)
        for (const auto& l : n.ExprLayer)
            if (l.g == groupId && groupLane < 0)
                groupLane = l.ln;
    // Joining loads the other group's settings, which would throw away changes on the current
    // lane, so the user has to settle those first.
    if (groupLane >= 0 && groupLane != exprPanel->spec.ln && exprPanel->hasUnappliedChanges)
    {
        ctx.edits.showNotice ("Expression: " + juce::String (expressionLaneName (exprPanel->spec.ln))
                                  + " has unapplied changes",
                              "Apply or Cancel before joining a group on another lane.", 0.0f);
        return;
    }
    auto& sequence = ctx.edits.sequence ();
    sequence.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    ctx.edits.syncFromModel ();
    const auto selection = selectionOrFocusedIds ();
    if (! selection.empty ())
    {
        for (const auto& n : ctx.view.notes)
            if (selection.count (n.id) != 0 && ! session.hasUnshaped (n.id))
                session.unshaped.push_back (n);
        session.noteIds = selection;
    }
    // Finds the group's first layer as the source of the settings, and keeps an original of each
    // member, since the reshape below can write to them all. One matching layer per note is
    // enough.
    const ExpressionLayer* model = nullptr;
    for (const auto& n : ctx.view.notes)
        for (const auto& l : n.ExprLayer)
            if (l.g == groupId)
            {
                if (model == nullptr)
                    model = &l;
                if (! session.hasUnshaped (n.id))
                    session.unshaped.push_back (n);
                break;
            }
    if (model == nullptr)
        return;

    // Copied out now because model points into the view's notes, which any sync may replace.
    const auto spec = ExpressionLayerSpec::fromLayer (*model);
    session.pinnedGroupId = groupId;
    exprPanel->loadSettings (spec);
    // Loading can set off the dialog's callbacks, and a reshape that finds the sequence cleared
    // closes the panel.
    if (exprPanel == nullptr)
        return;
    parts.lanePanel.state ().activeLaneTab = expressionLaneToTab (spec.ln);
    // Puts the originals back once more in case loading has already drawn a preview, so that the
    // snapshot does not include it.
    sequence.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    sequence.pushUndoSnapshot ();
    reshapeExpressionGroups ();
    rebuildExpressionSession ();
    ctx.edits.showNotice ("Joined Group " + juce::String (groupId), doneNow, 0.0f);
    resetHistoryAfterActionDoneAtOnce ();
}

// Fills the dialog from the first kept layer of the lane's group, or just changes the lane when
// there is no group. Any pinned group is released first, because it would otherwise influence the
// lookup on the new lane.
void RollExpressionPanel::loadExpressionLane (int lane)
{
    if (exprPanel == nullptr)
        return;
    session.pinnedGroupId = 0;
    const int g = session.scopeOn (lane).groupId;
    parts.lanePanel.state ().activeLaneTab = expressionLaneToTab (lane);
    const ExpressionLayer* model = nullptr;
    if (g > 0)
        for (const auto& n : session.unshaped)
            for (const auto& l : n.ExprLayer)
                if (l.g == g && model == nullptr)
                    model = &l;
    if (model != nullptr)
        exprPanel->loadSettings (ExpressionLayerSpec::fromLayer (*model));
    else
        exprPanel->setLane (lane);
    if (exprPanel != nullptr)
        exprPanel->hasUnappliedChanges = false;
    ctx.surface.repaint ();
}

// Follows a lane that the dialog has restored by itself. Only the tab moves and the pin is
// released; loading settings here would overwrite the restored ones.
void RollExpressionPanel::showExpressionLane (int lane)
{
    session.pinnedGroupId = 0;
    parts.lanePanel.state ().activeLaneTab = expressionLaneToTab (lane);
    ctx.surface.repaint ();
}

//==================================================================== the add chip
void RollExpressionPanel::updateExpressionAddChip ()
{
    if (exprPanel != nullptr && ctx.edits.sequence ().getClearCount () != exprClearCountAtOpen)
    {
        dropExpressionSessionIfCleared ();
        return;
    }
    if (! isVisible ())
    {
        closeAddChip ();
        return;
    }
    // Waits until the mouse is released, so the chip does not come and go while a selection or
    // note is being dragged.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown ())
        return;
    syncExpressionUndoTags ();

    const auto current = selectionOrFocusedIds ();
    // Hashes the ids in set order, so the same selection gives the same key: a lone id 5 gives 17
    // * 31 + 5 = 532. Unsigned arithmetic makes the overflow harmless.
    std::uint32_t selectionKey = 17;
    for (const int id : current)
        selectionKey = selectionKey * 31u + (std::uint32_t) id;
    if ((int) selectionKey != exprSelectionKey)
    {
        exprSelectionKey = (int) selectionKey;
        int selectedMembers = 0;
        for (const int id : current)
            selectedMembers += (int) scope.memberIds.count (id);
        // Only the number of selected members is recounted; the rest comes from the last preview,
        // which a change of selection does not redo.
        exprPanel->setGroupInfo (scope.inGroup, scope.groupSize, selectedMembers, scope.outsideCount, scope.groupId,
                                 scope.otherGroupsExist);
    }

    // Candidates are selected notes that the preview does not cover yet. The pointers lead into
    // the view's notes and must not outlive this call.
    std::vector<const NoteData*> candidates;
    for (const auto& n : ctx.view.notes)
        if (current.count (n.id) != 0 && scope.scopeIds.count (n.id) == 0)
            candidates.push_back (&n);
    const int lane = exprPanel->spec.ln;
    const int target = candidates.empty () ? 0 : expressionGroupOnLane (lane);

    const auto& geometry = ctx.view.geometry;
    // Covers the candidates, lane, target group, scrolling and row height. Positions are scaled
    // before truncation so that small moves count: a start at beat 1.5 becomes 1440, and quarter
    // pixels of scroll change the key.
    std::uint64_t key = 0x14650fb0739d0383ull;
    for (const auto* n : candidates)
    {
        key = fold (key, n->id);
        key = fold (key, (std::int64_t) (n->start * 960.0));
        key = fold (key, n->nn);
    }
    key = fold (key, lane);
    key = fold (key, target);
    key = fold (key, (std::int64_t) (4.0f * geometry.beatToX (0.0)));
    key = fold (key, (std::int64_t) (4.0f * geometry.pitchToY (60.0)));
    key = fold (key, (std::int64_t) (16.0f * geometry.pixelsPerRow ()));
    if (key == exprAddChipKey)
        return;
    closeAddChip ();
    // Must follow closeAddChip, which sets the key to 0. It is stored even when no chip appears,
    // so the same state is not worked through again.
    exprAddChipKey = key;
    if (candidates.empty ())
        return;

    // The label says Move as soon as one candidate already belongs to another group on this lane.
    // Three such notes and target 5 give "Move 3 notes to Group 5"; one free note without a target
    // gives "Add to this shape".
    const bool moving = std::any_of (candidates.begin (), candidates.end (),
                                     [&] (const NoteData* n)
                                     {
                                         return std::any_of (n->ExprLayer.begin (), n->ExprLayer.end (),
                                                             [&] (const ExpressionLayer& l)
                                                             { return l.ln == lane && l.g > 0 && l.g != target; });
                                     });
    juce::String label = moving ? "Move " : "Add ";
    if (candidates.size () > 1)
        label << (int) candidates.size () << " notes ";
    label << "to " << (target < 1 ? juce::String ("this shape") : "Group " + juce::String (target));

    juce::Rectangle<float> box;
    const float rowH = geometry.pixelsPerRow ();
    for (const auto* n : candidates)
    {
        const float x0 = geometry.beatToX (n->start), x1 = geometry.beatToX (n->start + n->len);
        const juce::Rectangle<float> r (x0, geometry.pitchToY (n->exactPitch ()), x1 - x0, rowH);
        if (! r.isEmpty ())
            box = box.isEmpty () ? r : box.getUnion (r);
    }

    auto chip = std::make_unique<ExprAddChip> (label, juce::Colour (expressionLaneColour (lane)));
    std::vector<int> ids;
    for (const auto* n : candidates)
        ids.push_back (n->id);
    juce::Component::SafePointer<juce::Component> safeRoll (&ctx.surface);
    chip->onClick = [this, safeRoll, ids]
    {
        // Adding ends in closeAddChip, which deletes the chip whose click is still being handled,
        // so the work is posted. The ids were copied by value, and the safe pointer covers a roll
        // that has gone by the time the message arrives.
        juce::MessageManager::callAsync (
            [this, safeRoll, ids]
            {
                if (safeRoll != nullptr)
                    addNotesToExpressionPanel (ids, true);
            });
    };

    const auto area = geometry.noteArea ();
    if (box.isEmpty () || area.isEmpty () || ! box.intersects (area))
        return;
    const float s = currentUiScale ();
    float x = box.getX ();
    if (x < area.getX () + 4.0f * s)
        x = area.getX () + 4.0f * s;
    else if (x > area.getRight () - (float) chip->getWidth () - 4.0f * s)
        x = juce::jmax (area.getRight () - (float) chip->getWidth () - 4.0f * s, area.getX () + 4.0f * s);
    // Sits above the notes, or below them when that would cross the top of the note area.
    float y = box.getY () - (float) chip->getHeight () - 6.0f * s;
    if (y < area.getY () + 4.0f * s)
        y = box.getBottom () + 6.0f * s;
    chip->setTopLeftPosition ((int) x, (int) y);
    ctx.surface.addAndMakeVisible (chip.get ());
    exprAddChip = std::move (chip);
}

//==================================================================== the cut chip
void RollExpressionPanel::showCutShapeChip (const std::vector<std::pair<int, int>>& pieces, juce::Point<float> at)
{
    if (exprCutChip != nullptr)
        ctx.surface.removeChildComponent (exprCutChip.get ());
    exprCutChip.reset ();
    exprCutPieces.clear ();
    auto& sequence = ctx.edits.sequence ();
    std::set<int> taken;
    for (const auto& [left, right] : pieces)
        for (const int id : {left, right})
        {
            NoteData note;
            if (taken.count (id) != 0 || ! sequence.getNote (id, note))
                continue;
            // Sliced means that sp is 0 and p0 to p1 does not span the whole of 0 to 1. The
            // margins absorb rounding: 0 to 0.5 counts, a p0 of 1e-15 with p1 at 1 does not.
            const bool sliced = std::any_of (note.ExprLayer.begin (), note.ExprLayer.end (),
                                             [] (const ExpressionLayer& l)
                                             { return l.sp == 0 && (l.p0 > 1e-12 || l.p1 < 0.999999999999); });
            if (sliced)
            {
                exprCutPieces.push_back (note);
                taken.insert (id);
            }
        }
    if (exprCutPieces.empty ())
        return;
    // The remembered mode takes effect right away; the chip only offers to change it.
    applyCutShapeMode (lastCutMode ());

    auto chip = std::make_unique<ExprCutChip> (lastCutMode ());
    chip->onModeChosen = [this] (int mode)
    {
        lastCutMode () = mode;
        applyCutShapeMode (mode);
    };
    juce::Component::SafePointer<juce::Component> safeRoll (&ctx.surface);
    chip->onDismiss = [this, safeRoll]
    {
        // Dismissing deletes the chip from which this is called, so it is put off to a later
        // message like the add chip's click.
        juce::MessageManager::callAsync (
            [this, safeRoll]
            {
                if (safeRoll == nullptr)
                    return;
                auto& self = *this;
                if (self.exprCutChip != nullptr)
                    safeRoll->removeChildComponent (self.exprCutChip.get ());
                self.exprCutChip.reset ();
                self.exprCutPieces.clear ();
            });
    };
    const auto area = ctx.view.geometry.noteArea ();
    const float s = currentUiScale ();
    float x = at.x - (float) chip->getWidth () / 2.0f;
    if (x < area.getX () + 4.0f * s)
        x = area.getX () + 4.0f * s;
    else if (x > (float) ctx.surface.getWidth () - (float) chip->getWidth () - 4.0f * s)
        x = juce::jmax ((float) ctx.surface.getWidth () - (float) chip->getWidth () - 4.0f * s,
                        area.getX () + 4.0f * s);
    float y = at.y - (float) chip->getHeight () - 8.0f * s;
    if (y < area.getY () + 4.0f * s)
        y = at.y + (float) chip->getHeight () + 16.0f * s;
    chip->setTopLeftPosition ((int) x, (int) y);
    ctx.surface.addAndMakeVisible (chip.get ());
    exprCutChip = std::move (chip);
}

// Ends the choice with the current mode left in place. Returns whether there was a chip to close.
bool RollExpressionPanel::settleCutShapeChip ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (exprCutChip == nullptr)
        return false;
    ctx.surface.removeChildComponent (exprCutChip.get ());
    exprCutChip.reset ();
    exprCutPieces.clear ();
    ctx.surface.repaint ();
    return true;
}

// Can be run again with another mode, because it always starts from the layers saved at the cut.
// Mode 0 gives each piece the whole shape, rendered over its own length; other modes put the
// sliced layers back as they were.
void RollExpressionPanel::applyCutShapeMode (int mode)
{
    auto& sequence = ctx.edits.sequence ();
    for (const auto& piece : exprCutPieces)
    {
        NoteData copy;
        // Reads the note afresh and replaces only its layers, so other edits since the cut
        // survive. Pieces deleted meanwhile are skipped.
        if (! sequence.getNote (piece.id, copy))
            continue;
        copy.ExprLayer = piece.ExprLayer;
        if (mode == 0)
            for (auto& l : copy.ExprLayer)
                if (l.sp == 0 && (l.p0 > 1e-12 || l.p1 < 0.999999999999))
                {
                    l.p0 = 0.0;
                    l.p1 = 1.0;
                    l.XG = renderExpressionLayer (ExpressionLayerSpec::fromLayer (l), l.u0, l.u1, copy.len, 0.0, 1.0);
                    l.generatedLength = copy.len;
                }
        writeNoteBack (sequence, copy);
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

//==================================================================== the group menu
std::vector<RollExpressionPanel::GroupEntry> RollExpressionPanel::groupMenuEntries ()
{
    ctx.edits.syncFromModel ();
    const int current = exprPanel != nullptr ? expressionGroupOnLane (exprPanel->spec.ln) : 0;
    std::map<int, std::pair<int, ExpressionLayer>> groups;
    for (const auto& n : ctx.view.notes)
        for (const auto& l : n.ExprLayer)
            if (l.g > 0 && l.g != session.newGroupId && l.g != current)
            {
                auto [it, fresh] = groups.try_emplace (l.g, 0, l);
                ++it->second.first;
            }
    std::vector<GroupEntry> entries;
    for (const auto& [g, counted] : groups)
    {
        const auto& [count, layer] = counted;
        entries.push_back ({g,
                            "Group " + juce::String (g) + "   " + expressionLaneName (layer.ln) + "   "
                                + juce::String (count) + (count == 1 ? " note" : " notes"),
                            layer});
    }
    return entries;
}

void RollExpressionPanel::showJoinGroupMenu (juce::Component* anchor)
{
    const auto entries = groupMenuEntries ();
    if (entries.empty ())
        return;
    juce::PopupMenu menu;
    for (const auto& e : entries)
    {
        const auto spec = ExpressionLayerSpec::fromLayer (e.firstLayer);
        juce::PopupMenu::Item item ("Group " + juce::String (e.groupId));
        // The group id doubles as the menu result, and 0 is what a dismissed menu returns, so only
        // positive results lead to a join.
        item.itemID = e.groupId;
        item.customComponent =
            new GroupMenuItem (e.title, renderLayerShape (spec, 0),
                               juce::Colour (expressionLaneColour (e.firstLayer.ln)), e.firstLayer.cb == 2);
        menu.addItem (std::move (item));
    }
    const auto area = anchor != nullptr ? anchor->getScreenBounds () : juce::Rectangle<int> ();
    parts.menus.showMenu (
        menu, RollMenus::Kind::expressionGroup,
        [this] (int result)
        {
            if (result > 0)
                joinExpressionGroup (result);
        },
        area);
}

} // namespace quirkstave
