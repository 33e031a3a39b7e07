#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** The overlay in which the user presses the keys that open an extension tool: Control and Alt
    with a letter, a digit or F1..F12. It only captures and shows; the owner stores the shortcut
    and removes the overlay. Message thread. */
class ShortcutCapture : public juce::Component
{
public:
    ShortcutCapture (const juce::String& toolName, const juce::String& currentShortcut);
    ~ShortcutCapture () override;

    std::function<void (const juce::String&)> onShortcut; // empty text: remove the shortcut
    std::function<void ()> onDismiss;

    const juce::String& getCaptured () const noexcept { return captured; }
    const juce::String& getHint () const noexcept { return hint; }
    juce::Rectangle<int> cardBounds () const noexcept;

    /** The modifier words of the help and the hint. */
    static juce::String modifierWords ();
    /** Control and Alt (Shift allowed) with a digit, a letter or F1..F12. */
    static bool isUsableShortcut (const juce::KeyPress& key);

    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged () override;
    void paint (juce::Graphics&) override;

private:
    juce::String toolName, currentShortcut, captured, hint;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ShortcutCapture)
};

} // namespace quirkstave
