/*
 * Draws and runs a small panel that picks how many points to keep, from 2 up to maxPoints, along
 * with two switches. One set of rectangles, scaled with the UI, serves both painting and hit
 * testing, so the paint, press and move handlers rebuild it through layout() before they use it. A
 * press decides what the drag after it means, the slider or the whole panel, and the release ends
 * either one. Changes go out through onChange as they happen; apply and cancel are inherited from
 * ToolDialog.
 */
#include "gui/tools/simplify/SimplifyDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// The bytes are decoded explicitly as UTF-8, because juce::String's plain char constructor is
// meant for ASCII text and would garble the symbols.
juce::String glyph (const char* utf8)
{
    return juce::String (juce::CharPointer_UTF8 (utf8));
}
} // namespace

SimplifyDialog::SimplifyDialog () : ToolDialog ("Simplify")
{
    // Without this the panel could not take keyboard focus, and Escape and Return would not reach
    // keyPressed.
    setWantsKeyboardFocus (true);
}

SimplifyDialog::~SimplifyDialog () = default;

juce::String SimplifyDialog::summaryText () const
{
    // Only the note count picks the wording, so with both counts at zero it reads "0 points across
    // 0 notes".
    if (noteCount == 1)
        return juce::String (totalPoints) + " points on 1 note";
    return juce::String (totalPoints) + " points across " + juce::String (noteCount) + " notes";
}

void SimplifyDialog::layout ()
{
    const float s = currentUiScale ();
    const float W = (float) getWidth ();
    closeRect = {W - 38 * s, 14 * s, 24 * s, 24 * s};
    // Reaches 7 units past each end of the drawn track, which is the thumb's radius, so the thumb
    // can be grabbed at its outer half when it stands at either end.
    sliderRect = {13 * s, 76 * s, W - 26 * s, 18 * s};
    const float half = (W - 40 * s) / 2.0f;
    beziersRect = {20 * s, 108 * s, half, 17 * s};
    semitoneRect = {20 * s + half, 108 * s, half, 17 * s};
    // Centres the two 90-wide buttons and the 8 between them. At scale 1 and width 300 the row is
    // 260 wide and the pair 188, so Cancel starts at 20 + 36 = 56 and Apply at 154.
    const float pairX = 20 * s + ((W - 40 * s) - (2 * 90 + 8) * s) / 2.0f;
    cancelRect = {pairX, 132 * s, 90 * s, 28 * s};
    applyRect = {pairX + 98 * s, 132 * s, 90 * s, 28 * s};
}

void SimplifyDialog::resized ()
{
    layout ();
}

void SimplifyDialog::setTargetFromX (float x)
{
    const float s = currentUiScale ();
    const float W = (float) getWidth ();
    // The divisor is held at 1 or more, so a panel with no usable width cannot divide by zero;
    // positions beyond the track clamp to its ends.
    const double f = juce::jlimit (0.0, 1.0, (double) ((x - 20 * s) / std::max (W - 40 * s, 1.0f)));
    // With maxPoints 64, the middle of the track gives 2 + round(62 * 0.5) = 33. The outer min
    // matters when maxPoints is below 2, where the sum could otherwise exceed it.
    const int target = std::min (2 + (int) std::round ((maxPoints - 2) * f), maxPoints);
    // Several pixels can share one target, so a drag reports only when the number really changes.
    if (target == targetPoints)
        return;
    targetPoints = target;
    if (onChange)
        onChange (targetPoints);
    repaint ();
}

void SimplifyDialog::paint (juce::Graphics& g)
{
    layout ();
    const float s = currentUiScale ();
    const float W = (float) getWidth (), H = (float) getHeight ();
    const auto accent = Theme::get ().accent ();
    const auto bounds = getLocalBounds ().toFloat ();

    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xF20E1220), 0.0f, 0.0f, juce::Colour (0xF2060A12), 0.0f, H, false));
    g.fillRoundedRectangle (bounds, 5.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f * s, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (juce::Rectangle<float> (5 * s, 0, W - 10 * s, 1));

    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (15.0f));
    g.drawText ("Simplify Pitch Points", juce::Rectangle<float> (20 * s, 14 * s, W - 68 * s, 22 * s),
                juce::Justification::centredLeft, true);
    g.setColour (isMouseOver () && closeRect.contains (getMouseXYRelative ().toFloat ()) ? juce::Colours::white
                                                                                         : juce::Colour (0xFF64748B));
    g.drawText (glyph ("\xe2\x9c\x95"), closeRect, juce::Justification::centred, false);

    g.setFont (appFont (10.5f));
    g.setColour (juce::Colour (0xFF94A3B8));
    g.drawText (summaryText (), juce::Rectangle<float> (20 * s, 40 * s, W - 40 * s, 14 * s),
                juce::Justification::centredLeft, true);

    g.setFont (appBoldFont (11.0f));
    g.setColour (juce::Colour (0xFFB0BEC5));
    g.drawText ("Points", juce::Rectangle<float> (20 * s, 58 * s, 50 * s, 18 * s), juce::Justification::centredLeft,
                false);
    g.setColour (juce::Colours::white);
    g.drawText (juce::String (targetPoints), juce::Rectangle<float> (W - 50 * s, 58 * s, 30 * s, 18 * s),
                juce::Justification::centredRight, false);

    const float trackW = W - 40 * s;
    g.setColour (juce::Colour (0xFF1E293B));
    g.fillRoundedRectangle (20 * s, 82.5f * s, trackW, 5 * s, 2.5f * s);
    // The inverse of setTargetFromX: 33 of 64 gives 31 / 62 = 0.5. With maxPoints at 2 or less
    // there is no range to divide by, so the thumb rests at the left end.
    const float f = maxPoints <= 2 ? 0.0f : (float) (targetPoints - 2) / (float) (maxPoints - 2);
    // The cast selects the 0 to 255 overload of withAlpha; a bare int would be ambiguous with the
    // float one.
    g.setColour (accent.withAlpha ((juce::uint8) 140));
    g.fillRoundedRectangle (20 * s, 82.5f * s, f * trackW, 5 * s, 2.5f * s);
    const juce::Point<float> thumb (20 * s + f * trackW, 85 * s);
    g.setColour (accent);
    g.fillEllipse (juce::Rectangle<float> (14 * s, 14 * s).withCentre (thumb));
    g.setColour (juce::Colours::white);
    g.fillEllipse (juce::Rectangle<float> (5 * s, 5 * s).withCentre (thumb));

    g.setFont (appFont (8.5f));
    g.setColour (juce::Colour (0xFF64748B));
    g.drawText ("2", juce::Rectangle<float> (20 * s, 93 * s, 20 * s, 10 * s), juce::Justification::centredLeft, false);
    g.drawText (juce::String (maxPoints), juce::Rectangle<float> (W - 40 * s, 93 * s, 20 * s, 10 * s),
                juce::Justification::centredRight, false);

    // The box follows the area's own y, but the caption's y is fixed at 107, so this only suits
    // areas in the row that layout() puts at 108.
    const auto toggle = [&] (juce::Rectangle<float> area, const juce::String& caption, bool on)
    {
        const juce::Rectangle<float> box (area.getX (), area.getY () + 2 * s, 13 * s, 13 * s);
        g.setColour (on ? accent.withAlpha ((juce::uint8) 64) : juce::Colour (0xFF1E293B));
        g.fillRoundedRectangle (box, 2.5f * s);
        g.setColour (on ? accent : juce::Colour (0xFF334155));
        g.drawRoundedRectangle (box, 2.5f * s, 0.7f);
        if (on)
        {
            g.setColour (juce::Colours::white);
            g.setFont (appBoldFont (9.0f));
            g.drawText (glyph ("\xe2\x9c\x93"), box, juce::Justification::centred, false);
        }
        g.setFont (appFont (10.5f));
        g.setColour (juce::Colour (0xFFB0BEC5));
        g.drawText (caption, juce::Rectangle<float> (area.getX () + 19 * s, 107 * s, area.getWidth () - 19 * s, 16 * s),
                    juce::Justification::centredLeft, true);
    };
    toggle (beziersRect, "Remove Beziers", removeBeziers);
    toggle (semitoneRect, "Round to Semitone", roundToSemitone);

    const auto button = [&] (juce::Rectangle<float> area, const juce::String& caption, juce::uint32 top,
                             juce::uint32 bottom, juce::uint32 border, juce::uint32 text)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (top), 0.0f, area.getY (), juce::Colour (bottom), 0.0f,
                                                 area.getBottom (), false));
        g.fillRoundedRectangle (area, 4 * s);
        g.setColour (juce::Colour (border));
        g.drawRoundedRectangle (area, 4 * s, 0.8f);
        g.setColour (juce::Colour (text));
        g.setFont (appBoldFont (11.0f));
        g.drawText (caption, area, juce::Justification::centred, false);
    };
    button (cancelRect, "Cancel", 0x0DEF4444, 0x1AEF4444, 0x73EF4444, 0xFFEF4444);
    button (applyRect, "Apply", 0x1422C55E, 0x2622C55E, 0x8022C55E, 0xFF22C55E);
}

void SimplifyDialog::mouseDown (const juce::MouseEvent& e)
{
    layout ();
    const float s = currentUiScale ();
    const auto at = e.position;
    // Tested before the header strip, because the close box lies inside the top 42 units and a
    // press on it would otherwise start a panel drag.
    if (closeRect.contains (at))
    {
        cancel ();
        return;
    }
    if (at.y < 42 * s)
    {
        panelDragging = true;
        // Kept in screen coordinates because the component moves during the drag, which would
        // shift local positions along with it.
        pressScreen = e.getScreenPosition ();
        panelAtPress = getPosition ();
        return;
    }
    if (sliderRect.contains (at))
    {
        sliderDragging = true;
        setTargetFromX (at.x);
        return;
    }
    for (auto* t : {&beziersRect, &semitoneRect})
        if (t->contains (at))
        {
            // The flag flips before onChange runs, so a listener that reads it sees the new state.
            // The target is passed along unchanged.
            auto& flag = t == &beziersRect ? removeBeziers : roundToSemitone;
            flag = ! flag;
            if (onChange)
                onChange (targetPoints);
            repaint ();
            return;
        }
    if (applyRect.contains (at))
        apply ();
    else if (cancelRect.contains (at))
        cancel ();
}

void SimplifyDialog::mouseDrag (const juce::MouseEvent& e)
{
    // Only the flag counts here, not the slider's rectangle, so the pointer may leave the track
    // while dragging.
    if (sliderDragging)
    {
        setTargetFromX (e.position.x);
        return;
    }
    if (! panelDragging)
        return;
    // Measured from the press rather than the last event, so rounding and clamping do not add up.
    // A press at (500, 300) with the panel at (100, 80) and the pointer now at (530, 290) gives
    // (130, 70).
    auto to = panelAtPress + (e.getScreenPosition () - pressScreen);
    if (auto* parent = getParentComponent ())
    {
        // The inner max keeps the upper limit from going below the lower one; a panel wider or
        // taller than its parent is pinned to 0 on that axis.
        to.x = juce::jlimit (0, std::max (0, parent->getWidth () - getWidth ()), to.x);
        to.y = juce::jlimit (0, std::max (0, parent->getHeight () - getHeight ()), to.y);
    }
    setTopLeftPosition (to);
}

void SimplifyDialog::mouseUp (const juce::MouseEvent&)
{
    sliderDragging = panelDragging = false;
}

void SimplifyDialog::mouseMove (const juce::MouseEvent& e)
{
    layout ();
    const auto at = e.position;
    auto shape = juce::MouseCursor::NormalCursor;
    if (closeRect.contains (at) || sliderRect.contains (at) || beziersRect.contains (at) || semitoneRect.contains (at)
        || applyRect.contains (at) || cancelRect.contains (at))
        shape = juce::MouseCursor::PointingHandCursor;
    else if (at.y < 42 * currentUiScale ())
        shape = juce::MouseCursor::DraggingHandCursor;
    setMouseCursor (shape);
    // The close symbol's hover colour is worked out in paint from the pointer position, so a move
    // has to trigger a redraw.
    repaint ();
}

bool SimplifyDialog::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves key combinations to the parent components, so shortcuts such as a
    // modified Return do not apply the dialog.
    if (key.getModifiers ().isAnyModifierKeyDown ())
        return false;
    if (key.getKeyCode () == juce::KeyPress::escapeKey)
    {
        cancel ();
        return true;
    }
    if (key.getKeyCode () == juce::KeyPress::returnKey)
    {
        apply ();
        return true;
    }
    return false;
}

} // namespace quirkstave
