#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quirkstave
{
class HostedPluginEditor;
class WindowDragFlush;
class WindowGrip;

/** The window's size and place beyond the grip drag: the standalone's fit mode (F11, the
    full-screen button), the resize limits of the current display, the synth view's "Fit window"
    and the dragging of a plug-in's window by the synth view. Message thread. */
class EditorWindowFit
{
public:
    struct Parts
    {
        juce::AudioProcessorEditor& window;
        HostedPluginEditor& synthView;
        WindowDragFlush& dragFlush;
        /** The resize grip, hidden in fit mode (it may be made later than this part). */
        std::unique_ptr<WindowGrip>& grip;
        juce::Component& fullscreenButton;
        /** The window's request log, which the tests read. */
        std::function<void (const juce::String&)> noteRequest;
        bool standalone = false;
        /** The window's own entry points for a fit's steps (they forward back here): a fit to the
            plug-in takes its steps through them as a caller outside would. */
        std::function<void (int wantWidth, int wantHeight)> setEditorResizeLimits;
        std::function<void ()> fitEditorWindow, growToHostedEditor;
    };
    explicit EditorWindowFit (Parts parts);

    bool isFullscreen () const noexcept { return fullscreen; }
    /** Standalone: the window fills its display without a frame, or comes back to where it was.
        Plug-ins: nothing. */
    void toggleFitMode ();
    /** The resize limits for the current display, leaving room beyond a wanted size (0: none). */
    void setResizeLimits (int wantWidth, int wantHeight);
    /** fitWindowToDisplay with the window's own size and limits, margin 8; nothing in full screen. */
    void fitToDisplay ();
    /** The synth view's "Fit window": the window takes the size that shows the docked plug-in
        editor whole (1400 x 850 without one), then fits its display. Nothing in full screen. */
    void fitToPlugin ();
    /** The window grows (within its display) until the docked plug-in editor fits; nothing in full
        screen or with no docked editor. */
    void growToHostedEditor ();
    /** In full screen: the window covers the display holding most of it, 1 px beyond each edge. */
    void keepFullscreenBounds ();
    /** keepFullscreenBounds, once, from the message loop (after a state restore). */
    void postFullscreenRefit ();
    /** The synth view's drag of the window that holds the editor (never a plug-in host's). */
    void beginSynthDrag ();
    void dragSynth (int dx, int dy);
    void endSynthDrag ();

private:
    Parts parts;
    bool fullscreen = false;
    struct SynthDrag
    {
        bool active = false;
        juce::Point<int> start; // the window's position at the press
    } synthDrag;
    struct FitState
    {
        bool boundsSaved = false, resizable = true;
        juce::Rectangle<int> saved;
        int titleBarHeight = 0;
    } fitState;

    JUCE_DECLARE_NON_COPYABLE (EditorWindowFit)
};

} // namespace quirkstave
