#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** Work the roll puts off to a later turn of the message loop: the message holds only a weak
    reference to the roll, so it does nothing once the roll is gone, and what it closes is never
    deleted inside its own callback. Message thread. */
class RollAsyncCallback : public juce::CallbackMessage
{
public:
    /** Posts one message that runs work while roll still exists; work may use whatever roll owns. */
    static void post (juce::Component& roll, std::function<void ()> work);

    void messageCallback () override;

private:
    RollAsyncCallback (juce::Component& roll, std::function<void ()> work);

    juce::Component::SafePointer<juce::Component> roll;
    std::function<void ()> work;
};

} // namespace quirkstave
