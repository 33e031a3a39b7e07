/*
 * Turns a screen colour picker on and off for the roll. Turning it on lays an overlay across the
 * whole top-level window and gives it callbacks for sampling, picking and cancelling. Both picking
 * and cancelling end in startEyedropper (false), which takes the overlay down and restores the
 * cursor.
 */
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/ScreenPixel.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/ThreadContract.h"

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
                toolWindows.deleteLater (eyedropper);
            else
                eyedropper.reset ();
        }
        ctx.surface.setMouseCursor (juce::MouseCursor::NormalCursor);
        ctx.surface.repaint ();
        return;
    }
    if (eyedropper != nullptr)
        return;

    // This lives as long as the roll it belongs to.
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    auto overlay = std::make_unique<EyedropperOverlay> ();
    overlay->sampleAt = [safe] (juce::Point<int> screen, juce::Colour& out)
    {
        // The overlay's parent is the top-level window, not the roll, so the roll is checked
        // before each use.
        if (safe == nullptr)
            return false;
        const auto colour = readScreenPixel (screen);
        if (colour)
            out = *colour;
        return colour.has_value ();
    };
    overlay->onPicked = [safe, this] (juce::Colour colour)
    {
        if (safe == nullptr)
            return;
        // With a negative target, such as -1, the pick changes no colour but still closes the
        // eyedropper.
        if (themeColours.target >= 0)
        {
            themeColours.setPicker (colour);
            viewCalls.applyPickedThemeColour (colour); // copies a built-in skin into Custom first
            syncThemeNoteGradient ();
            if (auto* top = safe->getTopLevelComponent ())
                top->repaint ();
        }
        // Comes last because it gives up the overlay that holds this lambda and its captures.
        startEyedropper (false);
    };
    overlay->onCancel = [safe, this]
    {
        if (safe != nullptr)
            startEyedropper (false);
    };
    auto* top = ctx.surface.getTopLevelComponent ();
    top->addAndMakeVisible (*overlay);
    overlay->setBounds (top->getLocalBounds ());
    overlay->toFront (true);
    overlay->grabKeyboardFocus ();
    // addAndMakeVisible takes no ownership, so this member must keep the overlay alive.
    eyedropper = std::move (overlay);
    ctx.surface.repaint ();
}

} // namespace quirkstave
