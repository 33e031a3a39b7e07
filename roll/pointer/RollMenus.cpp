#include "roll/pointer/RollMenus.h"
#include "model/ThreadContract.h"

#include "roll/PianoRollEditor.h"

namespace quirkstave
{

void RollMenus::postNoteMenuLongPress ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    juce::MessageManager::callAsync (
        [safe]
        {
            if (auto* r = safe.getComponent ())
                r->menus.showNoteContextMenu ();
        });
}

} // namespace quirkstave
