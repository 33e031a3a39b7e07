/*
 * Shows a card over a dimmed background and turns the next key press into a shortcut, a removal or
 * a cancel. keyPressed sorts the key and reports through onShortcut and onDismiss, while paint
 * shows the state it leaves in captured and hint. Nothing is stored here: the owner acts on the
 * callbacks, and the overlay stays up until the owner takes it away.
 */
#include "gui/extensions/library/ShortcutCapture.h"
#include "gui/extensions/library/PageTitleDrag.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"

namespace quirkstave
{

ShortcutCapture::ShortcutCapture (const juce::String& tool, const juce::String& current)
    : toolName (tool), currentShortcut (current)
{
    // Without this the overlay would not take the focus that visibilityChanged asks for.
    setWantsKeyboardFocus (true);
}

ShortcutCapture::~ShortcutCapture () = default;

juce::String ShortcutCapture::modifierWords ()
{
#if JUCE_MAC
    return "Cmd + Option";
#else
    return "Ctrl + Alt";
#endif
}

juce::Rectangle<int> ShortcutCapture::cardBounds () const noexcept
{
    // Worked out from the current size at each call, so painting and the click test agree after a
    // resize. In a 1000 x 600 overlay the card starts at (300, 205).
    return {getWidth () / 2 - 200, getHeight () / 2 - 95, 400, 190};
}

bool ShortcutCapture::isUsableShortcut (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    if (! mods.isCtrlDown () || ! mods.isAltDown ())
        return false;
    const int code = key.getKeyCode ();
    // Letters are accepted in both cases, as the key code may carry either. Shift is not looked
    // at, so it may be held as well.
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'))
        return true;
    for (int f = 0; f < 12; ++f)
        if (code == juce::KeyPress::F1Key + f)
            return true;
    return false;
}

// Returns true for every key, so none travels on to the components behind while the overlay has
// the focus. Delete and Backspace are tested first and by code alone, so they remove the shortcut
// whatever modifiers are held.
bool ShortcutCapture::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::backspaceKey) || key.isKeyCode (juce::KeyPress::deleteKey))
    {
        // Empty text tells the owner to remove the shortcut. It goes out before the dismissal,
        // which is the owner's cue to take the overlay away.
        if (onShortcut)
            onShortcut ({});
        if (onDismiss)
            onDismiss ();
        return true;
    }
    if (isPlainEscape (key))
    {
        if (onDismiss)
            onDismiss ();
        return true;
    }
    if (! isUsableShortcut (key))
    {
        hint = "Use " + modifierWords () + " with a letter, digit or F-key.";
        repaint ();
        return true;
    }
    captured = key.getTextDescription ();
    repaint ();
    if (onShortcut)
        onShortcut (captured);
    // The overlay stays for 450 ms so the user can see the captured keys. The owner may delete it
    // in that time, and the weak reference is then null, so the late call does nothing.
    juce::WeakReference<ShortcutCapture> self (this);
    juce::Timer::callAfterDelay (450,
                                 [self]
                                 {
                                     if (self != nullptr && self->onDismiss)
                                         self->onDismiss ();
                                 });
    return true;
}

void ShortcutCapture::mouseDown (const juce::MouseEvent& e)
{
    // A click on the card itself does nothing; only one on the dimmed area around it closes the
    // overlay.
    if (! cardBounds ().contains (e.getPosition ()) && onDismiss)
        onDismiss ();
}

void ShortcutCapture::visibilityChanged ()
{
    // Takes the focus on being shown, so keys arrive without a click first. JUCE gives focus only
    // to a component that is really on screen, so its parent has to be showing by then.
    if (isVisible ())
        grabKeyboardFocus ();
}

void ShortcutCapture::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xb8060a12));
    const auto card = cardBounds ();
    const float x0 = (float) card.getX (), y0 = (float) card.getY ();
    g.setColour (juce::Colour (0xf20a0e16));
    g.fillRoundedRectangle (card.toFloat (), 6.0f);
    g.setColour (juce::Colour (0xff334155));
    // The half-pixel offset puts the 1 px line on whole pixels, just inside the 400 x 190 card.
    g.drawRoundedRectangle (x0 + 0.5f, y0 + 0.5f, 399.0f, 189.0f, 6.0f, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (16.0f));
    g.drawText ("Shortcut for " + toolName, card.getX () + 18, card.getY () + 18, 364, 24,
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff94a3b8));
    g.setFont (appFont (12.5f));
    g.drawFittedText (modifierWords () + " with a letter, digit or F-key. Esc cancels; Delete removes the shortcut.",
                      card.getX () + 18, card.getY () + 48, 364, 36, juce::Justification::topLeft, 2);

    const juce::Rectangle<int> box (card.getX () + 18, card.getY () + 94, 364, 40);
    g.setColour (juce::Colour (0xf0040810));
    g.fillRect (box);
    g.setColour (Theme::get ().accent ());
    g.drawRect (box, 1);
    g.setFont (appBoldFont (15.0f));
    // A fresh capture wins over the current shortcut, and the prompt to press keys appears only
    // when there is neither.
    if (captured.isNotEmpty ())
    {
        g.setColour (juce::Colour (0xffe2e8f0));
        g.drawText (captured, box, juce::Justification::centred, true);
    }
    else
    {
        g.setColour (juce::Colour (0xff64748b));
        g.drawText (currentShortcut.isNotEmpty () ? "Now: " + currentShortcut : juce::String ("Press the keys..."), box,
                    juce::Justification::centred, true);
    }
    if (hint.isNotEmpty ())
    {
        g.setColour (juce::Colour (0xfff59e0b));
        g.setFont (appFont (11.5f));
        g.drawText (hint, card.getX () + 18, card.getY () + 134, 364, 24, juce::Justification::centredLeft, true);
    }
}

} // namespace quirkstave
