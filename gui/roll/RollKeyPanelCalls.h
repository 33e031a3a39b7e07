#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

/** The roll's own entry points the keys use to ask about, close and hand keys to what floats
    over the notes: overlays, the Expression panel, the Design panel's colour entry and
    eyedropper, Free Transform and the Visualizers. Each forwards to the roll. Message thread. */
class RollKeyPanelCalls
{
public:
    virtual ~RollKeyPanelCalls () = default;

    /** An in-canvas panel or modal is open that stops hold-to-erase: any but the Set Pitch panel,
        beside which the eraser works on. */
    virtual bool overlayStopsHoldErase () const noexcept = 0;
    virtual bool isExpressionPanelVisible () const = 0;
    virtual void cancelExpressionPanel () = 0;
    virtual void closeHexColourEntry (bool apply) = 0;
    virtual void startEyedropper (bool on) = 0;
    /** Free Transform's keys; false when it leaves the key to the roll. */
    virtual bool freeTransformKeyPressed (const juce::KeyPress& key) = 0;
    virtual void startFreeTransform () = 0;
    /** One more Visualizer over the note area. */
    virtual void showOscilloscope () = 0;
    virtual void closeAllOscilloscopes () = 0;
};

} // namespace quirkstave
