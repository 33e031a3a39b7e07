/*
 * Follows the pointer over a transparent layer, previews the colour under it and hands the colour
 * over when the button is released. Each pointer event goes through track, which samples in screen
 * coordinates but keeps the overlay's own coordinates for painting. The layer never closes itself:
 * onPicked and onCancel leave that to the owner.
 */
#include "gui/roll/Eyedropper.h"

#include "gui/kit/UiFonts.h"

namespace quirkstave
{

EyedropperOverlay::EyedropperOverlay ()
{
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    setInterceptsMouseClicks (true, false);
}

void EyedropperOverlay::paint (juce::Graphics& g)
{
    if (! hasHoverColour)
        return;
    const auto box = previewArea (lastMouse).toFloat ();
    g.setColour (juce::Colour (0xe0080c14));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (juce::Colour (0xff475569));
    g.drawRoundedRectangle (box.getX () + 0.5f, box.getY () + 0.5f, box.getWidth () - 1.0f, box.getHeight () - 1.0f,
                            5.0f, 1.0f);
    // The swatch sits 3 pixels inside the box, which starts 15 from the pointer: 15 + 3 = 18, and
    // 22 + 2 * 3 is the box's height of 28.
    const juce::Rectangle<float> swatch ((float) lastMouse.x + 18.0f, (float) lastMouse.y + 18.0f, 22.0f, 22.0f);
    g.setColour (hoverColour);
    g.fillRoundedRectangle (swatch, 3.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (swatch, 3.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (11.0f));
    g.drawText ("#" + hoverColour.toDisplayString (false).toUpperCase (),
                juce::Rectangle<float> (swatch.getRight () + 6.0f, swatch.getY (),
                                        box.getRight () - swatch.getRight () - 8.0f, 22.0f),
                juce::Justification::centredLeft, false);
}

void EyedropperOverlay::track (const juce::MouseEvent& e)
{
    const auto screen = e.getScreenPosition ();
    juce::Colour colour;
    hasHoverColour = sampleAt != nullptr && sampleAt (screen, colour);
    hoverColour = colour;
    // The old box is repainted before lastMouse moves on; otherwise its picture would stay behind.
    repaint (previewArea (lastMouse));
    lastMouse = e.getPosition ();
    repaint (previewArea (lastMouse));
}

void EyedropperOverlay::mouseMove (const juce::MouseEvent& e)
{
    track (e);
}

void EyedropperOverlay::mouseEnter (const juce::MouseEvent& e)
{
    track (e);
}

void EyedropperOverlay::mouseDrag (const juce::MouseEvent& e)
{
    track (e);
}

void EyedropperOverlay::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu ())
    {
        if (onCancel)
            onCancel ();
        return;
    }
    // A left press just previews, so the user can still drag to another point before letting go.
    track (e);
}

void EyedropperOverlay::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu ())
        return; // a right click never takes a colour
    // Samples afresh at the release point instead of taking hoverColour. When the read fails
    // nothing is reported and the overlay goes on.
    juce::Colour colour;
    if (sampleAt != nullptr && sampleAt (e.getScreenPosition (), colour) && onPicked)
        onPicked (colour);
}

void EyedropperOverlay::mouseExit (const juce::MouseEvent&)
{
    hasHoverColour = false;
    repaint ();
}

bool EyedropperOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    if (onCancel)
        onCancel ();
    return true;
}

} // namespace quirkstave
