#include "gui/kit/ConfirmDialog.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/UiScale.h"

#include <cmath>

namespace quirkstave
{

ConfirmDialog::ConfirmDialog (juce::String t, juce::String m, juce::String c, int d, juce::String cancel)
    : title (std::move (t)), message (std::move (m)), confirmText (std::move (c)), cancelText (std::move (cancel)),
      destructive (d != 0)
{
    setWantsKeyboardFocus (true);
}

void ConfirmDialog::addTextField (const juce::String& initialText, const juce::String& labelText)
{
    if (field != nullptr)
        removeChildComponent (field.get ());
    field = std::make_unique<juce::TextEditor> ();
    fieldLabel = labelText;

    const auto& theme = Theme::get ();
    const bool light = theme.isLight ();
    const auto shaded = theme.currentSkin ().shadedBackground ();
    field->setFont (appFont (14.0f));
    field->setIndents (8, 6);
    field->setText (initialText, juce::dontSendNotification);
    field->setColour (juce::TextEditor::backgroundColourId,
                      light ? darkerBy (shaded, 0.06f) : juce::Colour (0xff070b13));
    field->setColour (juce::TextEditor::outlineColourId, light ? theme.raisedBackground () : juce::Colour (0xff334155));
    field->setColour (juce::TextEditor::focusedOutlineColourId, theme.accent ().withAlpha ((juce::uint8) 0xcc));
    field->setColour (juce::TextEditor::textColourId, light ? juce::Colour (0xff111111) : juce::Colours::white);
    field->setColour (juce::TextEditor::highlightColourId, theme.accent ().withAlpha ((juce::uint8) 0x59));
    field->setColour (juce::CaretComponent::caretColourId, theme.accent ());
    field->onReturnKey = [this] { answer (true); };
    field->onEscapeKey = [this] { answer (false); };
    addAndMakeVisible (*field);
    resized ();
}

juce::String ConfirmDialog::getText () const
{
    return field != nullptr ? field->getText () : juce::String ();
}

namespace
{
// The one layout that both measures and draws the message, so the card always fits its text.
juce::TextLayout messageLayout (const juce::String& message, juce::Colour colour)
{
    const float s = currentUiScale ();
    juce::AttributedString text;
    text.append (message, appFont (13.5f), colour);
    text.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (text, 380.0f * s - 36.0f * s);
    return layout;
}
} // namespace

float ConfirmDialog::messageExtra () const
{
    const float s = currentUiScale ();
    return juce::jmax (std::ceil (messageLayout (message, {}).getHeight ()) + 4.0f * s - 34.0f * s, 0.0f);
}

juce::Rectangle<float> ConfirmDialog::getCardBounds () const
{
    const float s = currentUiScale ();
    const float extra = messageExtra ();
    const float h = extra + (field != nullptr ? 196.0f : 150.0f) * s;
    const float w = 380.0f * s;
    return {((float) getWidth () - w) * 0.5f, ((float) getHeight () - h) * 0.45f, w, h};
}

juce::Rectangle<float> ConfirmDialog::getConfirmBounds () const
{
    const float s = currentUiScale ();
    const auto card = getCardBounds ();
    return {card.getRight () - 18.0f * s - 108.0f * s, card.getBottom () - 52.0f * s, 108.0f * s, 32.0f * s};
}

juce::Rectangle<float> ConfirmDialog::getCancelBounds () const
{
    const float s = currentUiScale ();
    const auto confirm = getConfirmBounds ();
    return {confirm.getX () - 90.0f * s - 8.0f * s, confirm.getY (), 90.0f * s, 32.0f * s};
}

void ConfirmDialog::resized ()
{
    if (field == nullptr)
        return;
    const float s = currentUiScale ();
    const auto card = getCardBounds ();
    field->setBounds ((int) std::lround (card.getX () + 18.0f * s),
                      (int) std::lround (card.getY () + messageExtra () + 100.0f * s), (int) std::lround (344.0f * s),
                      (int) std::lround (30.0f * s));
}

void ConfirmDialog::answer (bool value)
{
    if (resolved)
        return;
    resolved = true;
    if (onResult)
        onResult (value);
}

void ConfirmDialog::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const int h = getCancelBounds ().contains (p) ? 1 : (getConfirmBounds ().contains (p) ? 2 : 0);
    if (h == hover)
        return;
    hover = h;
    setMouseCursor (hover != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint ();
}

void ConfirmDialog::mouseExit (const juce::MouseEvent&)
{
    if (hover == 0)
        return;
    hover = 0;
    repaint ();
}

void ConfirmDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (getConfirmBounds ().contains (p))
        answer (true);
    else if (getCancelBounds ().contains (p) || ! getCardBounds ().contains (p))
        answer (false);
}

bool ConfirmDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    const bool plain = ! (mods.isShiftDown () || mods.isCtrlDown () || mods.isAltDown () || mods.isCommandDown ());
    if (plain && key.getKeyCode () == juce::KeyPress::escapeKey)
        answer (false);
    else if (plain && key.getKeyCode () == juce::KeyPress::returnKey)
        answer (true);
    return true; // nothing reaches the views behind the dialog
}

void ConfirmDialog::visibilityChanged ()
{
    if (! isVisible ())
        return;
    if (field != nullptr)
    {
        field->grabKeyboardFocus ();
        field->selectAll ();
    }
    else
        grabKeyboardFocus ();
}

void ConfirmDialog::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    const bool light = theme.isLight ();
    const float s = currentUiScale ();
    const auto card = getCardBounds ();
    const float extra = messageExtra ();

    g.fillAll (juce::Colour (light ? 0x66000000u : 0xb8060a12u));

    if (light)
    {
        const auto shaded = theme.currentSkin ().shadedBackground ();
        g.setGradientFill (juce::ColourGradient::vertical (brighterBy (shaded, 0.08f), card.getY (),
                                                           darkerBy (shaded, 0.04f), card.getBottom ()));
    }
    else
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xf20e1220), card.getY (),
                                                           juce::Colour (0xf2060a12), card.getBottom ()));
    g.fillRoundedRectangle (card, 6.0f);

    const juce::Rectangle<float> border (card.getX () + 0.5f, card.getY () + 0.5f,
                                         juce::jmax (0.0f, card.getWidth () - 1.0f),
                                         juce::jmax (0.0f, card.getHeight () - 1.0f));
    g.setColour (light ? theme.raisedBackground () : juce::Colour (0xff334155));
    g.drawRoundedRectangle (border, 6.0f, 1.0f);
    g.setColour (juce::Colour (light ? 0x50ffffffu : 0x12ffffffu));
    g.fillRect (juce::Rectangle<float> (card.getX () + 6.0f, card.getY (), card.getWidth () - 12.0f, 1.0f));

    const float m = 18.0f * s;
    const int cx = (int) (card.getX () + m);
    const int cw = (int) (380.0f * s - 2.0f * m);

    g.setColour (light ? juce::Colour (0xff111111) : juce::Colours::white);
    g.setFont (appBoldFont (18.0f));
    g.drawText (title, cx, (int) (card.getY () + 14.0f * s), cw, (int) (24.0f * s), juce::Justification::centredLeft,
                true);

    {
        const juce::Rectangle<float> area ((float) cx, (float) (int) (card.getY () + 44.0f * s), (float) cw,
                                           (float) (int) (extra + 34.0f * s));
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (area.toNearestInt ());
        messageLayout (message, juce::Colour (light ? 0xff555555u : 0xff94a3b8u)).draw (g, area);
    }

    if (field != nullptr)
    {
        g.setColour (juce::Colour (light ? 0xff555555u : 0xff64748bu));
        g.setFont (appBoldFont (10.5f));
        g.drawText (fieldLabel, cx, (int) (card.getY () + extra + 82.0f * s), cw, (int) (14.0f * s),
                    juce::Justification::centredLeft, true);
    }

    const auto cancel = getCancelBounds ();
    if (hover == 1)
        g.setColour (light ? juce::Colour (0xff111111) : juce::Colours::white);
    else
        g.setColour (juce::Colour (light ? 0xff555555u : 0xff64748bu));
    g.setFont (appFont (12.5f));
    g.drawText (cancelText, cancel.toNearestInt (), juce::Justification::centred, true);

    const auto confirm = getConfirmBounds ();
    const auto base = destructive ? juce::Colour (0xffd92626) : theme.accent ();
    g.setGradientFill (juce::ColourGradient::vertical (hover == 2 ? base : darkerBy (base, 0.15f), confirm.getY (),
                                                       darkerBy (base, 0.5f), confirm.getBottom ()));
    g.fillRoundedRectangle (confirm, 5.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
    g.fillRect (juce::Rectangle<float> (confirm.getX () + 5.0f, confirm.getY (), confirm.getWidth () - 10.0f, 1.0f));
    g.setColour (darkerBy (base, 0.55f));
    g.drawRoundedRectangle (confirm.reduced (0.5f), 5.0f, 0.8f);
    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (13.0f));
    g.drawText (confirmText, confirm.toNearestInt (), juce::Justification::centred, true);

    g.setFont (appFont (9.0f));
    if (light)
        g.setColour (juce::Colour (0xff555555).withAlpha (hover == 2 ? 0.95f : 0.7f));
    else
        g.setColour (juce::Colours::white.withAlpha (hover == 2 ? 0.75f : 0.45f));
    g.drawText ("Enter",
                juce::Rectangle<float> (confirm.getX (), confirm.getBottom () + 3.0f, confirm.getWidth (), 11.0f * s),
                juce::Justification::centred, false);
}

} // namespace quirkstave
