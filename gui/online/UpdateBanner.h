#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{
class OnlineServices;

/** The strip the editor shows once the update check found a newer version: the version, where to
    download it, and a "Get update" button. A click anywhere on it opens the download page.
    Message thread. */
class UpdateBanner : public juce::Component
{
public:
    UpdateBanner ();
    explicit UpdateBanner (OnlineServices& services);

    void mouseMove (const juce::MouseEvent& e) override { updateHover (e.position); }
    void mouseEnter (const juce::MouseEvent& e) override { updateHover (e.position); }
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Hovered = the point lies on the button; a change sets the cursor and repaints. Message thread. */
    void updateHover (juce::Point<float> position);

    /** Where the button was last painted. */
    juce::Rectangle<float> buttonBounds;
    bool buttonHovered = false;
    /** Opens an address; the browser by default (tests watch it). */
    std::function<void (const juce::String&)> openAddress;

private:
    OnlineServices& services;
};

} // namespace quirkstave
