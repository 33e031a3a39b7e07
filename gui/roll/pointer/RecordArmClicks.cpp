/*
 * Holds the record switches, an array for the streams and a map for the CC lanes, and changes them
 * from panel rows, lane tabs and newly added lanes. Every change is stored first and then passed
 * to mirror when one is set, with -1 for whichever of stream and lane id does not apply. Presses
 * are tested against rectangles filled in elsewhere, and the open panel is asked before the chip.
 */
#include "gui/roll/pointer/RecordArmClicks.h"

#include "gui/paint/LanePanelState.h"
#include "gui/paint/PaintedAreas.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollLanePanel.h"
#include "gui/roll/RollPanels.h"
#include "model/CCAutomationLane.h"
#include "model/NoteSequence.h"

namespace quirkstave
{

void RecordArmClicks::flip (int stream)
{
    // Checked before the cast: a negative stream would turn into a huge array index.
    if (stream < 0 || stream >= numStreams)
        return;
    auto& on = armed[(size_t) stream];
    on = ! on;
    if (mirror)
        mirror (stream, -1, on);
}

bool RecordArmClicks::isLaneArmed (int laneId) const
{
    // A lane with no entry reads as off, and asking about it adds none.
    const auto it = armedCcLanes.find (laneId);
    return it != armedCcLanes.end () && it->second;
}

bool RecordArmClicks::flipLane (int tab, int ccLaneId)
{
    if (tab >= pressureTab && tab <= panTab)
    {
        // The tabs and the streams run in the same order from different starts: Slide, tab 2,
        // gives 2 + 2 - 1 = 3, which is slide.
        flip (pressure + tab - pressureTab);
        return true;
    }
    if (tab != ccTab || ccLaneId < 0)
        return false;
    const bool on = ! isLaneArmed (ccLaneId);
    armedCcLanes[ccLaneId] = on;
    if (mirror)
        mirror (-1, ccLaneId, on);
    return true;
}

void RecordArmClicks::showIn (LanePanelView& view) const
{
    // Velocity has no stream, so its slot in the view is left as it was.
    for (int tab = pressureTab; tab <= panTab; ++tab)
        view.laneRecordArmed[(size_t) tab] = armed[(size_t) (pressure + tab - pressureTab)];
    view.ccLaneRecordArmed = armedCcLanes;
}

void RecordArmClicks::addAndArmLane (int controller)
{
    const auto name = controller == CCAutomationLane::pitchBend         ? juce::String ("Pitch Bend")
                      : controller == CCAutomationLane::channelPressure ? juce::String ("Aftertouch")
                                                                        : ccControllerName (controller);
    // The model hands out the lane id, so the lane has to exist before it can be armed, and the
    // sync comes before the panel is asked to show it.
    const int laneId = ctx.edits.sequence ().addCCLane (controller, name, -1);
    ctx.edits.syncLanesFromModel ();
    armedCcLanes[laneId] = true;
    if (mirror)
        mirror (-1, laneId, true);

    lanePanel.showCcLane (laneId);
}

bool RecordArmClicks::press (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& panels = ctx.panels;
    // Any press inside the frame is taken, also one between the rows, so it never reaches what
    // lies under the panel.
    if (panels.recArmPanelOpen && frame.contains (p))
    {
        if (closeBox.contains (p))
        {
            panels.recArmPanelOpen = false;
        }
        else
        {
            for (const auto& row : hits)
            {
                if (! row.area.contains (p))
                    continue;
                // For an expression row the id is an offset from pitchBend: id 2 gives 1 + 2 = 3,
                // slide. Ids outside 0 to 3 are clamped to stay on an expression stream.
                if (row.kind == 0)
                    flip (notes);
                else if (row.kind == 1)
                    flip (pitchBend + juce::jlimit (0, 3, row.id));
                else if (row.kind == 2 && row.id >= 0)
                {
                    const bool on = ! isLaneArmed (row.id);
                    armedCcLanes[row.id] = on;
                    if (mirror)
                        mirror (-1, row.id, on);
                }
                else if (row.kind == 4)
                    addAndArmLane (row.id);
                // The first row under the pointer wins, so one press changes at most one switch.
                break;
            }
        }
        ctx.surface.repaint ();
        return true;
    }
    const auto chip = ctx.painted.recArmChipBounds;
    if (! chip.isEmpty () && chip.contains (p))
    {
        if (mods.isRightButtonDown ())
            ctx.panels.showMpeRecordModal ();
        else
            panels.recArmPanelOpen = ! panels.recArmPanelOpen;
        ctx.surface.repaint ();
        return true;
    }
    return false;
}

} // namespace quirkstave
