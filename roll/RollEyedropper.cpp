#include "roll/PianoRollEditor.h"
#include "roll/ScreenPixel.h"
#include "ui/DeferredRemoval.h"

namespace quirkstave
{

void PianoRollEditor::startEyedropper (bool on)
{
    eyedropperActive = on;
    if (! on)
    {
        // It may be the overlay's own click that turns it off: it leaves now and goes later.
        if (eyedropper != nullptr)
        {
            if (auto* parent = eyedropper->getParentComponent ())
                removeChildAndDeleteLater (*parent, eyedropper);
            else
                eyedropper.reset ();
        }
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint ();
        return;
    }
    if (eyedropper != nullptr)
        return;

    juce::Component::SafePointer<PianoRollEditor> roll (this);
    auto overlay = std::make_unique<EyedropperOverlay> ();
    overlay->sampleAt = [roll] (juce::Point<int> screen, juce::Colour& out)
    {
        if (roll == nullptr)
            return false;
        const auto colour = readScreenPixel (screen);
        if (colour)
            out = *colour;
        return colour.has_value ();
    };
    overlay->onPicked = [roll] (juce::Colour colour)
    {
        if (roll == nullptr)
            return;
        if (roll->themeColours.target >= 0)
        {
            roll->themeColours.setPicker (colour);
            roll->applyPickedThemeColour (colour); // copies a built-in skin into Custom first
            roll->syncThemeNoteGradient ();
            if (auto* top = roll->getTopLevelComponent ())
                top->repaint ();
        }
        roll->startEyedropper (false);
    };
    overlay->onCancel = [roll]
    {
        if (roll != nullptr)
            roll->startEyedropper (false);
    };
    auto* top = getTopLevelComponent ();
    top->addAndMakeVisible (*overlay);
    overlay->setBounds (top->getLocalBounds ());
    overlay->toFront (true);
    overlay->grabKeyboardFocus ();
    eyedropper = std::move (overlay);
    repaint ();
}

} // namespace quirkstave
