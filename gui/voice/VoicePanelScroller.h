#pragma once

#include "gui/voice/VoiceSettingsComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quirkstave
{

/** The voice panel inside its window. The window follows the panel's height as far as the screen
    below the window's top allows, so it never reaches past the screen's foot (where a window
    manager would push it up and move the tabs from under the pointer); a panel taller than that
    keeps its rows and scrolls under the wheel instead of squeezing them. Message thread. */
class VoicePanelScroller : public juce::Component, private juce::ComponentListener
{
public:
    explicit VoicePanelScroller (std::unique_ptr<VoiceSettingsComponent> panel);
    ~VoicePanelScroller () override;

    /** A new panel in place of the old one, shown from its top. */
    void setPanel (std::unique_ptr<VoiceSettingsComponent> panel);
    juce::Viewport& getViewport () noexcept { return viewport; }

    void resized () override;
    void parentHierarchyChanged () override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    /** The window takes the panel's height, or the room below its top where that is less. */
    void followPanel ();
    /** A window shown or moved where the screen below its top is shorter than it shrinks to that
        room (never grows: the user may have made it smaller). */
    void keepToTheRoom ();
    /** The panel's own height for its page, whatever the window's. */
    int panelNeed () const;
    /** Pixels from this component's top to the foot of the screen's usable area; unbounded while it
        is not on the screen. */
    int roomBelowTop () const;

    juce::Viewport viewport;
    std::unique_ptr<VoiceSettingsComponent> panel;
    // The window around this, heard for its moves and its showing.
    juce::Component* window = nullptr;
    bool adjusting = false;
    JUCE_DECLARE_NON_COPYABLE (VoicePanelScroller)
};

} // namespace quirkstave
