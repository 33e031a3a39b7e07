#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** A transparent layer over the whole window that takes a colour from anywhere on the screen:
    moving the pointer previews the colour under it, a left click takes it, a right click or
    Escape gives up. It knows nothing of themes: the owner gives it the three functions. Message
    thread. */
class EyedropperOverlay : public juce::Component
{
public:
    EyedropperOverlay ();

    /** Reads the colour at a screen point (logical pixels); false when none could be read. */
    std::function<bool (juce::Point<int>, juce::Colour&)> sampleAt;
    std::function<void (juce::Colour)> onPicked;
    std::function<void ()> onCancel;

    juce::Point<int> lastMouse;
    juce::Colour hoverColour;
    bool hasHoverColour = false;

    /** The preview box near a pointer position, overlay coordinates. */
    static juce::Rectangle<int> previewArea (juce::Point<int> mouse) { return {mouse.x + 15, mouse.y + 15, 118, 28}; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void track (const juce::MouseEvent&);
};

} // namespace quirkstave
