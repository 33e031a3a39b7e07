/*
 * Queues a message for the piano roll and, on delivery, turns its kind into one call on the roll.
 */
#include "roll/RollAsyncCallback.h"

#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"

namespace quirkstave
{

RollAsyncCallback::RollAsyncCallback (PianoRollEditor& r, Kind k) : roll (&r), kind (k) {}

// The message queue holds the new object by reference count and frees it after delivery, so
// nothing here deletes it.
void RollAsyncCallback::post (PianoRollEditor& roll, Kind kind)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    (new RollAsyncCallback (roll, kind))->juce::MessageManager::MessageBase::post ();
}

void RollAsyncCallback::messageCallback ()
{
    auto* r = roll.getComponent ();
    if (r == nullptr)
        return;
    switch (kind)
    {
        case Kind::openNoteMenu:
            r->showNoteContextMenu ();
            break;
        case Kind::repaint:
            r->repaint ();
            break;
        case Kind::closeNoteSettings:
            r->rowCard.close (); // removes and deletes the card, then repaints
            break;
    }
}

} // namespace quirkstave
