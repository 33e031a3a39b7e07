/*
 * Gives a synth panel its own native window and a slim button bar, without taking over the panel.
 * The window turns its close button into a posted request to the owner. The content host forwards
 * button clicks through callbacks and tracks its panel with a SafePointer, so a panel deleted
 * elsewhere simply reads as null.
 */
#include "gui/hosting/DetachedSynthWindow.h"

namespace quirkstave
{

DetachedSynthWindow::DetachedSynthWindow (const juce::String& title, std::function<void ()> onCloseRequested)
    : juce::DocumentWindow (title, juce::Colour (0xff0c1120),
                            juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton),
      onClose (std::move (onCloseRequested))
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
}

DetachedSynthWindow::~DetachedSynthWindow ()
{
    // Deletes content that was handed over as owned and merely detaches content that was not.
    clearContentComponent ();
}

void DetachedSynthWindow::closeButtonPressed ()
{
    // The owner deletes this window in its answer: never from inside the button's own click.
    juce::Component::SafePointer<DetachedSynthWindow> safe (this);
    juce::MessageManager::callAsync (
        [safe]
        {
            // By the time the message runs, the window may already be gone, in which case nothing
            // is called.
            if (safe != nullptr && safe->onClose)
                safe->onClose ();
        });
}

//==============================================================================
FloatContentHost::FloatContentHost (juce::Component* content)
{
    // A click must not flip the tick by itself: it asks the owner, and the tick follows when
    // setKeepOnTop is called.
    keepOnTopButton.setClickingTogglesState (false);
    redockButton.onClick = [this]
    {
        if (onRedock)
            onRedock ();
    };
    keepOnTopButton.onClick = [this]
    {
        if (onToggleKeepOnTop)
            onToggleKeepOnTop ();
    };
    addAndMakeVisible (redockButton);
    addAndMakeVisible (keepOnTopButton);
    setContent (content);
}

FloatContentHost::~FloatContentHost ()
{
    // The content belongs to its owner: let go of it without deleting it.
    if (auto* c = shown.getComponent (); c != nullptr && c->getParentComponent () == this)
        removeChildComponent (c);
}

void FloatContentHost::setContent (juce::Component* content)
{
    // The old panel is removed only if it is still a child here, as it may have moved to another
    // parent meanwhile. Passing the current panel again keeps it in place.
    if (auto* old = shown.getComponent (); old != nullptr && old != content && old->getParentComponent () == this)
        removeChildComponent (old);
    shown = content;
    if (content != nullptr)
    {
        addAndMakeVisible (content);
        content->setVisible (true);
    }
    resized ();
}

void FloatContentHost::setKeepOnTop (bool on)
{
    // Sent without notification, so that showing the state does not act like a click.
    keepOnTopButton.setToggleState (on, juce::dontSendNotification);
    keepOnTopButton.setButtonText (on ? juce::String::fromUTF8 ("\xe2\x9c\x93 Keep on top") : "Keep on top");
}

void FloatContentHost::notifyParametersChanged ()
{
    if (onMappingRefresh)
        onMappingRefresh ();
}

void FloatContentHost::resized ()
{
    auto area = getLocalBounds ();
    // The buttons are cut from the right: 80 for Re-dock, a gap of 6, then 110 for Keep on top.
    // The panel gets all the space below the bar.
    auto bar = area.removeFromTop (barHeight).reduced (4, 3);
    redockButton.setBounds (bar.removeFromRight (80));
    bar.removeFromRight (6);
    keepOnTopButton.setBounds (bar.removeFromRight (110));
    if (auto* c = shown.getComponent (); c != nullptr && c->getParentComponent () == this)
        c->setBounds (area);
}

void FloatContentHost::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff090d18));
    g.setColour (juce::Colour (0x14ffffff));
    g.fillRect (0, barHeight - 1, getWidth (), 1);
}

} // namespace quirkstave
