#pragma once

#include "gui/editor/HeaderLayout.h"
#include "gui/editor/HeaderWidgets.h"
#include "gui/editor/WindowParts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The window's header: its widgets, what their clicks do, where they go and the band they are
    painted on (gradient, shadows, transport backdrop, product mark, version and state label).
    The window owns it, adds its widgets and asks it to lay out and paint; the widgets' handlers
    call the window's actions. Every member is for the message thread. */
class EditorHeader
{
public:
    explicit EditorHeader (QuirkstaveAudioProcessorEditor& window);
    ~EditorHeader ();

    /** Adds the widgets to the window, each shown or hidden as the edition and wrapper want; the
        navigation buttons come after the floating panels they open (addNavigationButtons). */
    void addWidgets (bool standalone, bool midiEffectEdition);
    void addNavigationButtons (bool midiEffectEdition);
    /** Gives the widgets their first state from the processor's settings. */
    void initialiseState ();
    /** Gives the output-mode pill the processor's output mode, bend ranges and channel span;
        repaints it and lays the window out again only when one of them changed. Returns whether
        one did. Message thread. */
    bool followOutputMode ();
    /** Fills every widget's callbacks. */
    void wire ();

    /** Lays the header out for the window's size and places the widgets; the rows below start at
        the returned placement's header height. */
    const HeaderPlacement& layout ();
    /** Paints the band and the state label (the window paints its background first). */
    void paint (juce::Graphics&);

    /** The synth tab's text: "Piano Roll" while the synth view is up, else the name. */
    void updateSynthTabLabel (const juce::String& name);
    /** Shows the view-switch hint under the synth tab, or hides it: once dismissed, while the
        synth tab is hidden or empty, or while a modal overlay is up. */
    void updateViewSwitchTip ();
    /** The word of the state label and its colour: PLAYING, DAW or IDLE. */
    juce::String stateWord (juce::Colour& colour) const;

    const HeaderLayout& getLayout () const noexcept { return headerLayout; }
    const HeaderPlacement& getPlacement () const noexcept { return headerPlacement; }
    /** The widths the paint measured, fed back to the layout. */
    float getLogoFullWidth () const noexcept { return logoFullWidth; }
    float getLogoCompactWidth () const noexcept { return logoCompactWidth; }
    /** Where the product mark's link lies (empty while the mark is hidden). */
    juce::Rectangle<float> getLogoLinkBounds () const noexcept { return logoLinkBounds; }
    /** Follows the pointer over the mark's link; true when that changed. */
    bool setLogoLinkHovered (juce::Point<float> position);
    bool isLogoLinkHovered () const noexcept { return logoLinkHovered; }
    /** How often the static layers were painted (the cache misses). */
    int getCacheRebuilds () const noexcept { return cache->rebuilds; }

    // The widgets (public: the header's own work wires and tests them).
    SynthTabButton synthTabButton;
    ViewSwitchTip viewSwitchTip;
    FileButton fileButton;
    UndoRedoButton undoButton, redoButton;
    SettingsButton settingsButton;
    FullscreenButton fullscreenButton;
    MixerNavButton mixerNavButton;
    PlaylistNavButton playlistNavButton;
    FollowButton followButton;
    RevealButton revealButton;
    HeaderScope headerScope;
    RecordButton recordButton;
    MicButton micButton;
    PlayButton playButton;
    SoundButton soundButton;
    BpmDisplay bpmDisplay;
    MetronomeButton metronomeButton;
    LoopButton loopButton;
    OutputModePill outputModePill;

    /** Opens the metronome's sound pop-up under its button; its changes reach the processor at once. */
    void showMetronomePopup ();
    juce::CallOutBox* getMetronomePopupBox () const noexcept { return metronomeBox.getComponent (); }

    struct MarkCache;

private:
    HeaderInputs currentInputs () const;
    void paintLayers (juce::Graphics&);

    QuirkstaveAudioProcessorEditor& window;

    HeaderLayout headerLayout;
    HeaderPlacement headerPlacement;
    float logoFullWidth = 0.0f, logoCompactWidth = 0.0f;
    juce::Rectangle<float> transportGroupBounds, logoLinkBounds;
    bool logoLinkHovered = false;

    std::unique_ptr<MarkCache> mark;
    GlassCallOutLookAndFeel glassLookAndFeel; // outlives the boxes it paints: the destructor lets go first
    juce::Component::SafePointer<juce::CallOutBox> metronomeBox;
    struct Cache
    {
        juce::Image image;
        bool valid = false;
        float pixelScale = 0.0f;
        int themeIdentity = -1, percent = -1, width = -1, height = -1;
        int rebuilds = 0;
    };
    std::unique_ptr<Cache> cache = std::make_unique<Cache> ();

    JUCE_DECLARE_NON_COPYABLE (EditorHeader)
};

} // namespace quirkstave
