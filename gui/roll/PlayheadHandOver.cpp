/*
 * Gives the playhead column back to the roll after a playhead overlay. overlayOpened collects the
 * occluders, overlayClosed marks the hand-over as pending and asks for a repaint, and beforeFrame
 * starts it on the next frame. From there a timer compares each occluder's paint count with the
 * count taken at the start. Occluders are held through safe pointers, so one that is deleted
 * meanwhile simply drops out.
 */
#include "gui/roll/PlayheadHandOver.h"
#include "model/ThreadContract.h"

#include "gui/paint/RollPainter.h"
#include "gui/roll/RollViewCalls.h"

#include <algorithm>

namespace quirkstave
{

PlayheadHandOver::~PlayheadHandOver ()
{
    // Occluders still waiting get their opacity back, so none is left faded once this object is
    // gone.
    releasePendingOccluders ();
}

void PlayheadHandOver::beforeFrame (bool ownFrame)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (handOverPending)
    {
        calls.startOverlayHandOver ();
        handOverPending = false;
        calls.repaintPlayhead ();
    }
    // When the frame isn't the roll's own the flag stays set, and the rebuild waits for the next
    // one that is.
    if (occludersDirty && ownFrame)
    {
        calls.rebuildPlayheadOccluders ();
        occludersDirty = false;
        calls.repaintPlayhead ();
    }
}

void PlayheadHandOver::OverlayHandOver::timerCallback ()
{
    ++tick;
    if (readyTick == -1)
    {
        // The wait ends on tick 25 at the latest, about 200 ms at 8 ms a tick, even if an occluder
        // never paints. A deleted one casts to null and doesn't hold it up.
        bool ready = tick > giveUpTicks;
        if (! ready)
        {
            ready = true;
            for (const auto& w : watched)
                if (auto* occluder = dynamic_cast<NativePlayheadOccluder*> (w.component.getComponent ()))
                    if (occluder->occluderPaintCount () == w.paintCount)
                        ready = false;
        }
        if (! ready)
            return;
        readyTick = tick;
    }
    // Ready on tick 5 means stopping on tick 8.
    if (tick - readyTick >= settleTicks)
    {
        stopTimer ();
        watched.clear ();
    }
}

void PlayheadHandOver::startOverlayHandOver ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (pendingOccluders.empty ())
        return;
    overlayHandOver.watched.clear ();
    // The counts are read before the occluders are let go, so a repaint caused by that counts as
    // new. The timer needs its own list because releasing empties the pending one.
    for (const auto& c : pendingOccluders)
        if (auto* occluder = dynamic_cast<NativePlayheadOccluder*> (c.getComponent ()))
            overlayHandOver.watched.push_back ({c, occluder->occluderPaintCount ()});
    calls.releasePendingOccluders ();
    overlayHandOver.tick = 0;
    overlayHandOver.readyTick = -1;
    overlayHandOver.startTimer (OverlayHandOver::intervalMs);
}

void PlayheadHandOver::releasePendingOccluders ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    for (const auto& c : pendingOccluders)
        if (auto* component = c.getComponent ())
            if (component->getAlpha () < 1.0f)
                component->setAlpha (1.0f);
    pendingOccluders.clear ();
}

void PlayheadHandOver::rebuildPlayheadOccluders ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    playheadOccluders.clear ();
    const auto strip = calls.playheadStripArea ().toNearestIntEdges ();
    for (auto* child : roll.getChildren ())
        if (child->isVisible () && dynamic_cast<NativePlayheadOccluder*> (child) != nullptr
            && child->getBounds ().intersects (strip))
            playheadOccluders.emplace_back (child);
}

void PlayheadHandOver::resetOverlayState ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Read before the reset below, which wipes the values it depends on.
    const bool active = painter.playbackCursor.lastPlayheadX >= 0 || painter.playbackCursor.lastPlayheadBeat >= 0.0;
    painter.playbackCursor.lastPlayheadBeat = -1.0;
    painter.playbackCursor.lastPlayheadX = -1;
    if (active)
        roll.repaint ();
}

void PlayheadHandOver::overlayOpened (const std::vector<juce::Component*>& occluders)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // New occluders join those still pending from an earlier overlay; nulls, duplicates and
    // components of other kinds are skipped.
    for (auto* c : occluders)
        if (c != nullptr && dynamic_cast<NativePlayheadOccluder*> (c) != nullptr
            && std::none_of (pendingOccluders.begin (), pendingOccluders.end (),
                             [c] (const auto& p) { return p.getComponent () == c; }))
            pendingOccluders.emplace_back (c);
}

void PlayheadHandOver::overlayClosed ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    resetOverlayState ();
    if (pendingOccluders.empty ())
        return;
    handOverPending = true;
    roll.repaint ();
}

void PlayheadHandOver::rollHidden ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    resetOverlayState ();
    // A hidden component isn't painted, so no frame would come to start the hand-over; it starts
    // here and the pending flag is dropped.
    calls.startOverlayHandOver ();
    handOverPending = false;
}

} // namespace quirkstave
