#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quirkstave
{

/** The in-window confirmation modal: it darkens the parent view and shows a card with a title, a
    wrapped message, an optional one-line text field and a cancel and a confirm button. It answers
    at most once through onResult (true confirm: button or Return; false cancel: button, Escape or
    a click outside the card) and swallows every key while it has focus. Taken away unanswered, it
    says nothing: the owner that drops it knows. It never removes or deletes itself: the owner does
    that, asynchronously, from onResult. Message thread. */
class ConfirmDialog : public juce::Component
{
public:
    ConfirmDialog (juce::String title, juce::String message, juce::String confirmText, int destructive,
                   juce::String cancelText);

    /** Adds (or replaces) the text field with its label. */
    void addTextField (const juce::String& initialText, const juce::String& labelText);
    /** The field's text, empty without a field. */
    juce::String getText () const;
    juce::TextEditor* getTextField () const noexcept { return field.get (); }
    bool isResolved () const noexcept { return resolved; }
    const juce::String& getTitle () const noexcept { return title; }
    const juce::String& getMessage () const noexcept { return message; }

    std::function<void (bool)> onResult;

    /** Geometry, for the owner and for tests. */
    juce::Rectangle<float> getCardBounds () const;
    juce::Rectangle<float> getConfirmBounds () const;
    juce::Rectangle<float> getCancelBounds () const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged () override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized () override;

private:
    void answer (bool value);
    float messageExtra () const;

    juce::String title, message, confirmText, cancelText;
    bool destructive;
    std::unique_ptr<juce::TextEditor> field;
    juce::String fieldLabel;
    int hover = 0; // 0 none, 1 cancel, 2 confirm
    bool resolved = false;
};

} // namespace quirkstave
