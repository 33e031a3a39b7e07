/*
 * Picks a colour from the screen through an overlay laid over the roll's top-level component.
 * Turning it on builds the overlay and wires its callbacks; a pick and a cancel both end by
 * calling startEyedropper with false, which removes the overlay and restores the cursor.
 */
#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "roll/ScreenPixel.h"

namespace quirkstave
{

void RollNoteDesign::startEyedropper (bool on)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    eyedropperActive = on;
    if (! on)
    {
        // It may be the overlay's own click that turns it off: it leaves now and goes later.
        if (eyedropper != nullptr)
        {
            if (eyedropper->getParentComponent () != nullptr)
                roll.toolWindows.deleteLater (eyedropper);
            else
                eyedropper.reset ();
        }
        roll.setMouseCursor (juce::MouseCursor::NormalCursor);
        roll.repaint ();
        return;
    }
    // A repeated turn-on keeps the overlay that is already there.
    if (eyedropper != nullptr)
        return;

    // The overlay is a child of the top-level component, not of the roll, so its callbacks check
    // that the roll still exists before they use it.
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    auto overlay = std::make_unique<EyedropperOverlay> ();
    overlay->sampleAt = [safe] (juce::Point<int> screen, juce::Colour& out)
    {
        if (safe == nullptr)
            return false;
        const auto colour = readScreenPixel (screen);
        if (colour)
            out = *colour;
        return colour.has_value ();
    };
    overlay->onPicked = [safe] (juce::Colour colour)
    {
        if (safe == nullptr)
            return;
        auto& design = safe->design;
        // With a negative target the picked colour is dropped and the eyedropper just closes.
        if (design.themeColours.target >= 0)
        {
            design.themeColours.setPicker (colour);
            safe->applyPickedThemeColour (colour); // copies a built-in skin into Custom first
            design.syncThemeNoteGradient ();
            if (auto* top = safe->getTopLevelComponent ())
                top->repaint ();
        }
        // Comes last because it gives up the overlay whose callback is still running.
        design.startEyedropper (false);
    };
    overlay->onCancel = [safe]
    {
        if (safe != nullptr)
            safe->design.startEyedropper (false);
    };
    auto* top = roll.getTopLevelComponent ();
    top->addAndMakeVisible (*overlay);
    overlay->setBounds (top->getLocalBounds ());
    overlay->toFront (true);
    overlay->grabKeyboardFocus ();
    eyedropper = std::move (overlay);
    roll.repaint ();
}

} // namespace quirkstave
