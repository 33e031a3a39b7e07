#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

/** Moves a floating extension page by its title strip, the top 52 px. Message thread. */
class PageTitleDrag
{
public:
    static constexpr int stripHeight = 52;

    void move (juce::Component& page, const juce::MouseEvent& e)
    {
        page.setMouseCursor (e.y < stripHeight ? juce::MouseCursor::DraggingHandCursor
                                               : juce::MouseCursor::NormalCursor);
    }
    void down (juce::Component& page, const juce::MouseEvent& e)
    {
        dragging = e.y < stripHeight;
        if (dragging)
            dragger.startDraggingComponent (&page, e);
    }
    void drag (juce::Component& page, const juce::MouseEvent& e)
    {
        if (dragging)
            dragger.dragComponent (&page, e, nullptr);
    }
    void up () noexcept { dragging = false; }

private:
    juce::ComponentDragger dragger;
    bool dragging = false;
};

/** Escape without Shift, Ctrl or Alt: the key that closes a page or a capture. Any thread. */
inline bool isPlainEscape (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    return key.isKeyCode (juce::KeyPress::escapeKey) && ! mods.isShiftDown () && ! mods.isCtrlDown ()
           && ! mods.isAltDown ();
}

} // namespace quirkstave
