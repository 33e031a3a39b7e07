#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quirkstave
{
class HostedPluginEditor;
class QuirkstaveAudioProcessor;
namespace test
{
struct PrivateAccess;
}

/** The synth view's quick-start card: painted by the window above every child, with an overlay
    child that catches the pointer while it is up. Message thread. */
class SynthQuickStartCard
{
public:
    /** hotSpotAt: the window's hit test of the card, which the overlay's pointer asks. */
    SynthQuickStartCard (juce::Component& window, HostedPluginEditor& synthView, QuirkstaveAudioProcessor& processor,
                         std::function<bool (juce::Point<float>)> hotSpotAt);
    ~SynthQuickStartCard ();

    /** Paints the card, its backdrop and its controls at the current appear progress. */
    void paint (juce::Graphics&);
    /** A click at a position in the window: "Got it" or outside the card closes the card, the
        tick box toggles "Don't show again", the card itself ignores it. */
    void handleClick (juce::Point<float> position);
    /** True over the card's button or its tick box (with label). */
    bool isHotspot (juce::Point<float> position) const;
    bool isShown () const noexcept { return shown; }
    /** The component that catches the pointer while the card is up (null otherwise). */
    juce::Component* getOverlay () const noexcept { return overlay.get (); }
    /** Opens the card (again); the floating plug-in window hides under it. */
    void open ();
    /** The first visit to the synth view with no instrument chosen opens it, once per process,
        unless the settings turned it off. */
    void openIfDue ();
    /** The overlay covers the whole window. */
    void fitToWindow ();
    /** The tick's step of the appear animation; true when the card moved. */
    bool advanceAppear ();

    bool dontShowAgain = false;
    float progress = 0.0f; // the appear animation, 0.3 .. 1

private:
    friend struct test::PrivateAccess; // opens the card again in one test process

    /** The card opens at most once per process, whichever window shows it. */
    static bool shownInProcess;

    void close ();

    juce::Component& window;
    HostedPluginEditor& synthView;
    QuirkstaveAudioProcessor& processor;
    std::function<bool (juce::Point<float>)> hotSpotAt;
    bool shown = false;
    std::unique_ptr<juce::Component> overlay;

    JUCE_DECLARE_NON_COPYABLE (SynthQuickStartCard)
};

} // namespace quirkstave
