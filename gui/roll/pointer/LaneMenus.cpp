/*
 * Builds the pop-up menus for lane points and carries out the item chosen. Each show method
 * captures the caller's points by value and passes the later result to its handler, so the item
 * ids in a builder and in its handler must agree. The point handlers look the note or lane up
 * again, because the model can change while a menu is open. Edits take an undo snapshot first,
 * then write, then sync the roll from the model. LFO requests from every menu end in requestLfo
 * ().
 */
#include "gui/roll/pointer/LaneMenus.h"

#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollAdjustTiming.h"
#include "gui/roll/RollLaneLfos.h"
#include "gui/roll/pointer/RollMenus.h"
#include "model/ExpressionCurves.h"
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
juce::String points (int n)
{
    return juce::String (n) + (n == 1 ? " point" : " points");
}

int shownValue (double v)
{
    return (int) std::lround (v * 127.0);
}

// Lanes count from 1 here; any other number writes nothing.
void writeLane (NoteSequence& sequence, int noteId, int lane, const std::vector<AutomationPoint>& points)
{
    if (lane == 1)
        sequence.setPressurePoints (noteId, points);
    else if (lane == 2)
        sequence.setSlidePoints (noteId, points);
    else if (lane == 3)
        sequence.setPanPoints (noteId, points);
}
} // namespace

//============================================================================== expression lanes
juce::PopupMenu LaneMenus::buildExpressionPointMenu (const ExpressionPoints& p) const
{
    // The copy item needs exactly one point that still exists, the LFO item two and the simplify
    // item three. The lane number drops by one for expressionCurve (), which counts from 0.
    const int n = (int) p.indexes.size ();
    juce::PopupMenu menu;
    menu.addItem (1, "Delete " + points (n));
    menu.addSeparator ();
    if (n == 1)
        if (const auto* note = ctx.edits.findCachedNote (p.noteId))
            if (const auto* lane = expressionCurve (*note, p.lane - 1);
                lane != nullptr && *p.indexes.begin () < (int) lane->size ())
                menu.addItem (2, "Copy value (" + juce::String (shownValue ((*lane)[(size_t) *p.indexes.begin ()].v))
                                     + ")");
    if (copiedValue >= 0.0)
        menu.addItem (3, "Paste value (" + juce::String (shownValue (copiedValue)) + ") to " + points (n));
    if (n >= 2)
    {
        menu.addSeparator ();
        menu.addItem (4, "Add LFO...");
    }
    if (n >= 3)
        menu.addItem (5, "Simplify " + juce::String (n) + " points  (Ctrl+Q)");
    menu.addItem (6, "Adjust Timing...");
    return menu;
}

void LaneMenus::showExpressionPointMenu (const ExpressionPoints& p)
{
    // The result arrives after this method has returned. The callback tests the roll's component
    // before it touches this object, and does nothing once the roll is gone.
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    menus.showMenu (buildExpressionPointMenu (p), RollMenus::Kind::lanePoint,
                    [this, safe, p] (int result)
                    {
                        if (safe != nullptr)
                            handleExpressionPointMenuResult (result, p);
                    });
}

void LaneMenus::handleExpressionPointMenuResult (int result, const ExpressionPoints& p)
{
    // A fresh lookup, as the note may have been deleted while the menu was open; then no item does
    // anything.
    const auto* note = ctx.edits.findCachedNote (p.noteId);
    const auto* lane = note != nullptr ? expressionCurve (*note, p.lane - 1) : nullptr;
    if (lane == nullptr)
        return;
    auto& sequence = ctx.edits.sequence ();
    switch (result)
    {
        case 1:
        {
            // A lane of two points or fewer stays as it is, and no undo step is made for it.
            if (lane->size () <= 2)
                break;
            // Erasing from the top keeps the lower indexes valid. With four points and 1, 2 and 3
            // chosen, 3 and 2 go, the size reaches two and 1 stays.
            std::vector<AutomationPoint> kept (lane->begin (), lane->end ());
            // From the highest index down, never below two points.
            for (auto it = p.indexes.rbegin (); it != p.indexes.rend (); ++it)
                if (*it >= 0 && *it < (int) kept.size () && kept.size () > 2)
                    kept.erase (kept.begin () + *it);
            sequence.pushUndoSnapshot ();
            writeLane (sequence, p.noteId, p.lane, kept);
            ctx.edits.syncFromModel ();
            if (onExpressionSelectionCleared)
                onExpressionSelectionCleared ();
            ctx.surface.repaint ();
            break;
        }
        case 2:
            if (! p.indexes.empty () && *p.indexes.begin () < (int) lane->size ())
                copiedValue = (*lane)[(size_t) *p.indexes.begin ()].v;
            break;
        case 3:
        {
            if (copiedValue < 0.0)
                break;
            // Times stay as they are, so the points keep their order and the chosen indexes still
            // fit; an index past the end is skipped.
            std::vector<AutomationPoint> pasted (lane->begin (), lane->end ());
            for (const int i : p.indexes)
                if (i >= 0 && i < (int) pasted.size ())
                    pasted[(size_t) i].v = copiedValue;
            sequence.pushUndoSnapshot ();
            writeLane (sequence, p.noteId, p.lane, pasted);
            ctx.edits.syncFromModel ();
            ctx.surface.repaint ();
            break;
        }
        case 4:
            if (p.indexes.size () >= 2)
                requestLfo (p.noteId, p.lane, p.indexes);
            break;
        case 5:
            menus.requestLauncher ("Simplify Lane Points");
            break;
        case 6:
            // The panel takes the menu's points before the timing window opens, so both work on
            // the same selection.
            if (onExpressionSelectionTaken)
                onExpressionSelectionTaken (p);
            adjustTiming.showForExpressionPoints (p.noteId, p.indexes, p.lane);
            break;
        default:
            break;
    }
}

//============================================================================== CC lanes
juce::PopupMenu LaneMenus::buildCcPointMenu (const CcPoints& p) const
{
    juce::PopupMenu menu;
    // Ids 1 and 4 mean the same as in the expression menu; there is no copy or paste here.
    menu.addItem (1, "Delete " + points ((int) p.indexes.size ()));
    menu.addSeparator ();
    menu.addItem (4, "Add LFO...");
    return menu;
}

void LaneMenus::showCcPointMenu (const CcPoints& p)
{
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    menus.showMenu (buildCcPointMenu (p), RollMenus::Kind::lanePoint,
                    [this, safe, p] (int result)
                    {
                        if (safe != nullptr)
                            handleCcPointMenuResult (result, p);
                    });
}

void LaneMenus::handleCcPointMenuResult (int result, const CcPoints& p)
{
    auto& sequence = ctx.edits.sequence ();
    // This is a copy of the lanes, used to find the lane and its size; the deletes below go to the
    // sequence by lane id.
    auto lanes = sequence.getCCLanesCopy ();
    const auto lane = std::find_if (lanes.begin (), lanes.end (), [&p] (const auto& l) { return l.id == p.laneId; });
    if (lane == lanes.end ())
        return;
    if (result == 4)
    {
        requestLfo (p.laneId, 0, p.indexes);
        return;
    }
    // A lane with a single point returns before the snapshot, so no empty undo step appears.
    if (result != 1 || lane->CCP.size () < 2)
        return;
    sequence.pushUndoSnapshot ();
    // From the highest index down, never the lane's last point.
    int left = (int) lane->CCP.size ();
    for (auto it = p.indexes.rbegin (); it != p.indexes.rend (); ++it)
        if (*it >= 0 && *it < left && left > 1)
        {
            sequence.deleteCCPoint (p.laneId, *it);
            --left;
        }
    ctx.edits.syncLanesFromModel ();
    if (onCcSelectionCleared)
        onCcSelectionCleared ();
    ctx.surface.repaint ();
}

//============================================================================== lane ranges
void LaneMenus::showExpressionLfoMenu (const ExpressionPoints& range)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Add LFO...");
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    menus.showMenu (menu, RollMenus::Kind::lanePoint,
                    [this, safe, range] (int result)
                    {
                        if (safe != nullptr)
                            handleLaneLfoMenuResult (result, range);
                    });
}

void LaneMenus::showCcLfoMenu (const CcPoints& range)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Add LFO...");
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    menus.showMenu (menu, RollMenus::Kind::lanePoint,
                    [this, safe, range] (int result)
                    {
                        if (safe != nullptr)
                            handleLaneLfoMenuResult (result, range);
                    });
}

void LaneMenus::handleLaneLfoMenuResult (int result, const ExpressionPoints& range)
{
    // The note may have gone while the menu was open, in which case no window opens.
    if (result == 1 && ctx.edits.findCachedNote (range.noteId) != nullptr)
        requestLfo (range.noteId, range.lane, range.indexes);
}

void LaneMenus::handleLaneLfoMenuResult (int result, const CcPoints& range)
{
    if (result == 1)
        requestLfo (range.laneId, 0, range.indexes);
}

void LaneMenus::requestLfo (int id, int lane, const std::set<int>& indexes)
{
    // The set is sorted, so its first and last entries bound the range: 2, 3 and 5 give 2 to 5,
    // with 4 inside although it was not chosen. An empty set has no bounds and is turned away
    // first.
    if (indexes.empty ())
        return;
    if (lane == 0)
        laneLfos.showCCLaneLfoDialog (id, *indexes.begin (), *indexes.rbegin ());
    else
        laneLfos.showExpressionLfoDialog (id, lane, *indexes.begin (), *indexes.rbegin ());
}

} // namespace quirkstave
