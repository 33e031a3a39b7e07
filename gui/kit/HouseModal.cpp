/*
 * Lays out and paints a framed card around a content component and turns clicks and keys into one
 * yes-or-no result. The button rectangles and the content's place derive from cardBounds, which is
 * computed afresh from the current sizes, so painting and hit tests agree without stored geometry.
 * Answers from mouse and keyboard alike pass through finish, which lets only the first one out.
 */
#include "gui/kit/HouseModal.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"

#include <cmath>

namespace quirkstave
{

HouseModal::HouseModal (juce::String t, std::unique_ptr<juce::Component> c, juce::String confirm, juce::String cancel)
    : title (std::move (t)), confirmText (std::move (confirm)), cancelText (std::move (cancel)), content (std::move (c))
{
    // Without this the grab in visibilityChanged could not bring keys here.
    setWantsKeyboardFocus (true);
    if (content != nullptr)
        addAndMakeVisible (*content);
}

HouseModal::~HouseModal ()
{
    // The content goes first, while this frame is still whole around it.
    if (content != nullptr)
        removeChildComponent (content.get ());
    content.reset ();
}

void HouseModal::finish (bool result)
{
    if (resolved)
        return;
    // Set before the callback, so a finish called from inside onResult returns at once. With no
    // callback set the modal still counts as resolved, and a later answer is dropped.
    resolved = true;
    if (onResult)
        onResult (result);
}

juce::Rectangle<float> HouseModal::cardBounds () const
{
    // The card is the content plus 18 on each side, 44 above and 52 below. Content of 300 by 200
    // in an 800 by 600 modal gives a 336 by 296 card at (232, 152). Without content only the
    // margins remain.
    const float cw = content != nullptr ? (float) content->getWidth () : 0.0f;
    const float ch = content != nullptr ? (float) content->getHeight () : 0.0f;
    const float w = cw + 2.0f * sideMargin, h = ch + headerHeight + footerHeight;
    return {((float) getWidth () - w) / 2.0f, ((float) getHeight () - h) / 2.0f, w, h};
}

juce::Rectangle<float> HouseModal::confirmButtonBounds () const
{
    // An empty rectangle contains no point, so the mouse handlers need no check of their own.
    if (! hasConfirmButton ())
        return {};
    const auto card = cardBounds ();
    return {card.getRight () - sideMargin - 110.0f, card.getBottom () - 44.0f, 110.0f, 30.0f};
}

juce::Rectangle<float> HouseModal::closeButtonBounds () const
{
    const auto card = cardBounds ();
    // With the example card of cardBounds, the confirm button starts at x 440 and this one at 352;
    // without a confirm button this one moves right to 470.
    const float right = hasConfirmButton () ? confirmButtonBounds ().getX () - 8.0f : card.getRight () - sideMargin;
    return {right - 80.0f, card.getBottom () - 44.0f, 80.0f, 30.0f};
}

void HouseModal::resized ()
{
    if (content == nullptr)
        return;
    const auto card = cardBounds ();
    content->setTopLeftPosition ((int) std::lround (card.getX () + sideMargin),
                                 (int) std::lround (card.getY () + headerHeight));
}

void HouseModal::childBoundsChanged (juce::Component* child)
{
    if (child != nullptr && child == content.get ())
    {
        // Moving the content calls back into this method, but the second pass finds it already in
        // place and moves nothing. The repaint is for the frame around it, which this component
        // draws itself.
        resized ();
        repaint ();
    }
}

void HouseModal::paint (juce::Graphics& g)
{
    const auto card = cardBounds ();
    // The veil goes down first, then the card; the content is a child and paints after this
    // method.
    g.fillAll (juce::Colour (0xb8060a12));

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xf20e1220), card.getY (),
                                                       juce::Colour (0xf2060a12), card.getBottom ()));
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (card.reduced (0.5f), 6.0f, 1.0f);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (juce::Rectangle<float> (card.getX () + 6.0f, card.getY (), card.getWidth () - 12.0f, 1.0f));

    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (17.0f));
    g.drawText (title,
                juce::Rectangle<float> (card.getX () + sideMargin, card.getY () + 12.0f,
                                        card.getWidth () - 2.0f * sideMargin, 22.0f),
                juce::Justification::centredLeft, true);

    g.setColour (hover == 1 ? juce::Colours::white : juce::Colour (0xff64748b));
    g.setFont (appFont (12.5f));
    g.drawText (cancelText, closeButtonBounds (), juce::Justification::centred, true);

    if (! hasConfirmButton ())
        return;
    const auto b = confirmButtonBounds ();
    const auto accent = Theme::get ().accent ();
    g.setGradientFill (juce::ColourGradient::vertical (hover == 2 ? accent : darkerBy (accent, 0.15f), b.getY (),
                                                       darkerBy (accent, 0.5f), b.getBottom ()));
    g.fillRoundedRectangle (b, 5.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
    g.fillRect (juce::Rectangle<float> (b.getX () + 5.0f, b.getY (), 100.0f, 1.0f));
    g.setColour (darkerBy (accent, 0.55f));
    g.drawRoundedRectangle (b.reduced (0.5f), 5.0f, 0.8f);
    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (13.0f));
    g.drawText (confirmText, b, juce::Justification::centred, true);
    g.setColour (juce::Colours::white.withAlpha (hover == 2 ? 0.75f : 0.45f));
    g.setFont (appFont (9.0f));
    // The hint starts 3 below the 30-high button, and its height of 11 ends exactly at the card's
    // bottom edge.
    g.drawText ("Enter", juce::Rectangle<float> (b.getX (), b.getY () + 33.0f, 110.0f, 11.0f),
                juce::Justification::centred, false);
}

void HouseModal::mouseMove (const juce::MouseEvent& e)
{
    const int h =
        closeButtonBounds ().contains (e.position) ? 1 : (confirmButtonBounds ().contains (e.position) ? 2 : 0);
    if (h == hover)
        return;
    hover = h;
    setMouseCursor (hover != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint ();
}

void HouseModal::mouseExit (const juce::MouseEvent&)
{
    hover = 0;
    repaint ();
}

void HouseModal::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // A press on the card outside both buttons does nothing.
    if (confirmButtonBounds ().contains (p))
        finish (true);
    else if (closeButtonBounds ().contains (p))
        finish (false);
    else if (! cardBounds ().contains (p) && closeOnOutsideClick)
        finish (false);
}

bool HouseModal::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    // Ctrl+Return or Shift+Escape therefore gives no answer, yet is still swallowed by the return
    // below.
    const bool plain = ! (mods.isShiftDown () || mods.isCtrlDown () || mods.isAltDown () || mods.isCommandDown ());
    if (plain && key.getKeyCode () == juce::KeyPress::escapeKey)
        finish (false);
    else if (plain && key.getKeyCode () == juce::KeyPress::returnKey && hasConfirmButton ())
        finish (true);
    return true; // nothing reaches the views behind the modal
}

void HouseModal::visibilityChanged ()
{
    // Hiding lands here too and must not take the focus.
    if (isVisible ())
        grabKeyboardFocus ();
}

} // namespace quirkstave
