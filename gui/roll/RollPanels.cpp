/*
 * Decides when the Link panel shows, switches the MPE record modal, and after a frame empties the
 * rectangles of panels not drawn, so no press lands on them.
 */
#include "gui/roll/RollPanels.h"

#include "gui/roles/RollHostSlot.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"

namespace quirkstave
{

bool RollPanels::linkPanelShown () const
{
    // Read anew on each call: an empty slot hides the panel even while linkPanelOpen stays set.
    const RollTransportHost* host = hostSlot.host;
    return linkPanelOpen && host != nullptr && host->isPlugin ();
}

void RollPanels::showMpeRecordModal ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    mpeRecordModalOpen = true;
    surface.repaint ();
}

void RollPanels::hideMpeRecordModal ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    mpeRecordModalOpen = false;
    surface.repaint ();
}

void RollPanels::clearClosedPanelAreas ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! statesPanelOpen || helpBarOpen)
    {
        statesPanelHitRects = {};
        statesRowRects.clear ();
        statesChipRects.clear ();
    }
    // Tests what shows, not linkPanelOpen alone, so a lost host clears the areas too.
    if (! linkPanelShown ())
    {
        linkPanelRect = linkButtonBounds = linkMergeButtonRect = {};
        linkRowRects.clear ();
    }
    if (! tuningSnapModalOpen)
    {
        tuningModalSeeded = false;
    }
    else
        tuningModalSeeded = true;
}

} // namespace quirkstave
