#pragma once

#include "gui/editor/WindowParts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{
class EditorHeader;

/** The callout beside the output-mode pill that asks to match the synth's bend range: painted by
    the window above its children, with a hit area child over it whose close box dismisses it for
    good ("pillCalloutDismissed", saved). Message thread. */
class OutputModeCallout
{
public:
    /** covered: true while the callout must not show (another tab, a modal over the window);
        dismissThroughWindow: what a press on its close box calls (the window's dismiss entry point). */
    OutputModeCallout (juce::Component& window, const EditorHeader& header, std::function<bool ()> covered,
                       std::function<void ()> dismissThroughWindow);

    /** Paints it where it fits left of the pill, or nothing; the hit area follows later. */
    void paint (juce::Graphics&);
    /** Later, while the window still exists: gives the hit area its bounds and close area, shown
        only while both sides of the bounds are above 0. */
    void postHitUpdate (juce::Rectangle<int> bounds, juce::Rectangle<float> closeArea);
    /** True within 3 px of the close box, where a press dismisses it. */
    bool isOnCloseBox (juce::Point<float> position) const;
    void dismiss ();

    PillCalloutHit& getHit () noexcept { return hit; }
    const PillCalloutHit& getHit () const noexcept { return hit; }
    /** Where the last paint put it and its close box (empty: not painted). */
    juce::Rectangle<float> getBounds () const noexcept { return bounds; }
    juce::Rectangle<float> getCloseBounds () const noexcept { return closeBounds; }

    /** Its messages, longest first; the first that fits is shown. */
    static const char* const messages[5];

private:
    void paintBody (juce::Graphics&);

    juce::Component& window;
    const EditorHeader& header;
    std::function<bool ()> covered;
    PillCalloutHit hit;
    juce::Rectangle<float> bounds, closeBounds;

    JUCE_DECLARE_NON_COPYABLE (OutputModeCallout)
};

} // namespace quirkstave
