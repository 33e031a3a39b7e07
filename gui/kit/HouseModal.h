#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quirkstave
{

/** The window's generic modal frame: a dimmed veil over its whole parent with a centred card that
    holds one content component under a title, a close button and, when it has a confirm text, a
    confirm button. It answers at most once through onResult (true: confirm button or Return;
    false: close button, Escape, or a click outside the card while closeOnOutsideClick is set) and
    swallows every key while it has focus. It never removes or deletes itself: its owner does that
    from onResult, through deleteChildLater. Message thread. */
class HouseModal : public juce::Component
{
public:
    /** Takes ownership of the content, which keeps its own size and is shown centred. */
    HouseModal (juce::String title, std::unique_ptr<juce::Component> content, juce::String confirmText,
                juce::String cancelText);
    ~HouseModal () override;

    std::function<void (bool)> onResult;
    bool closeOnOutsideClick = true;

    static constexpr float sideMargin = 18.0f, headerHeight = 44.0f, footerHeight = 52.0f;

    /** Resolves once: the first call marks the modal resolved and passes the result on. */
    void finish (bool result);
    bool isResolved () const noexcept { return resolved; }
    bool hasConfirmButton () const noexcept { return confirmText.isNotEmpty (); }
    juce::Component* getContent () const noexcept { return content.get (); }
    const juce::String& getTitle () const noexcept { return title; }

    /** Geometry in the modal's own coordinates; the confirm button is empty without one. */
    juce::Rectangle<float> cardBounds () const;
    juce::Rectangle<float> confirmButtonBounds () const;
    juce::Rectangle<float> closeButtonBounds () const;

    void paint (juce::Graphics&) override;
    void resized () override;
    /** The content changed its size: the card follows it. */
    void childBoundsChanged (juce::Component*) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged () override;

private:
    juce::String title, confirmText, cancelText;
    std::unique_ptr<juce::Component> content;
    int hover = 0; // 0 none, 1 close, 2 confirm
    bool resolved = false;
};

} // namespace quirkstave
