#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <type_traits>

namespace quirkstave
{

/** Closes a child its owner holds in an owning slot, safely from inside the child's own button or
    key callbacks. The slot is cleared first, so the owner sees the child gone at once; then the
    child leaves the parent (with the usual notifications) and a posted message deletes it. Until
    then the message alone owns the child, and it deletes it even when the parent has gone
    meanwhile. An empty slot does nothing, so a second call deletes nothing. Message thread. */
template <typename Child>
void removeChildAndDeleteLater (juce::Component& parent, std::unique_ptr<Child>& slot)
{
    static_assert (std::is_base_of_v<juce::Component, Child>, "only components have a parent to leave");
    JUCE_ASSERT_MESSAGE_THREAD
    if (slot == nullptr)
        return;
    auto held = std::make_shared<std::unique_ptr<juce::Component>> (slot.release ());
    parent.removeChildComponent (held->get ());
    // Undelivered (the message loop ends first), the call's holder still deletes the child.
    juce::MessageManager::callAsync ([held] { held->reset (); });
}

/** The same operation under the name the modal frame's owners use. Message thread. */
template <typename Child>
void deleteChildLater (juce::Component& parent, std::unique_ptr<Child>& slot)
{
    removeChildAndDeleteLater (parent, slot);
}

} // namespace quirkstave
