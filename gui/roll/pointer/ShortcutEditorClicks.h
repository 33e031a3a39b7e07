#pragma once

#include "gui/roll/pointer/RollPointerContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

/** The presses of the shortcut editor (the roll's shortcuts overlay): its scroll bar, the view
    mode's category tabs and buttons, and the editing mode's tabs, key chips, modifier chips,
    "Reset Defaults" and "Done". Every press ends here while the editor is open; each change is
    saved to the settings. Message thread. */
class ShortcutEditorClicks
{
public:
    explicit ShortcutEditorClicks (const RollPointerContext& c) noexcept : ctx (c) {}

    /** Takes the press while the editor is open (true). */
    bool press (juce::Point<float> p, const juce::ModifierKeys& mods);

    /** Opens the editor in its viewing state, or straight in editing mode. */
    void open (bool editing);
    void close ();

    /** Whether the two mouse-modifier actions share a binding. */
    static bool modifierConflict ();

    /** Moves the held thumb with the pointer; false when the thumb is not held. */
    bool dragScrollBar (juce::Point<float> p);

    /** The thumb is held; the drag handler moves it by the grab offset. */
    bool scrollDragActive = false;
    float scrollGrab = 0.0f;

private:
    const RollPointerContext ctx;

    struct Frame
    {
        float s, x0, y0, w, h;
    };
    Frame frame () const;
    bool pressScrollBar (juce::Point<float> p);
    void pressEditing (const Frame& f, juce::Point<float> p, const juce::ModifierKeys& mods);
    void pressKeyRow (const Frame& f, juce::Point<float> p, const juce::ModifierKeys& mods);
    void pressView (const Frame& f, juce::Point<float> p);
    void save ();

    JUCE_DECLARE_NON_COPYABLE (ShortcutEditorClicks)
};

} // namespace quirkstave
