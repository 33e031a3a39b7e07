#pragma once

#include "gui/paint/RollPass.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace quirkstave
{

class RollLaunchers;
class RollMenus;
class RollModals;
class RollPainter;
class RollTriggerPanel;
class RollTuningSnap;
struct RollPointerContext;

/** The top pill's tone of the header's unselected segments: the skin's dark button colour (the
    top darker), else fixed dark tones. Any thread. */
juce::Colour headerPillColour (juce::Colour skinButton, bool hasSkinButton, bool top) noexcept;
/** "#", "x", "b", "bb" for accidentals 1, 2, -1, -2; else empty. Any thread. */
juce::String accidentalText (int accidental);
/** The header's key and scale label: "D# Min", "C HMi". Any thread. */
juce::String keyScaleLabel (int root, bool flats, int scaleIndex);

/** The roll's header row left of its tool icons: the menu button, the four icon buttons with
    the key and scale label, "Playback:" with AUTO, TRIGGER and OFF and the settings cog, and in
    a plug-in the "Space:" chip. It paints from the roll's state, keeps every control's rectangle
    for the presses, and acts on them. Message thread. */
class RollPlaybackHeader
{
public:
    RollPlaybackHeader (RollPainter& p, const RollPointerContext& c, RollTuningSnap& t, RollTriggerPanel& tp,
                        RollModals& m, RollMenus& mn, RollLaunchers& l);

    void paint (juce::Graphics& g);
    /** A press on one of its controls; true when consumed. */
    bool press (juce::Point<float> p);

    juce::Rectangle<float> menuRect, autoRect, triggerRect, offRect, cogRect, spaceRect;
    /** The whole top row as last painted: a press in it that no target takes still ends there. */
    juce::Rectangle<float> rowRect;
    std::array<juce::Rectangle<float>, 4> iconRects;
    float leftGroupEnd = 0.0f;
    /** The space bar drives the host's transport (the window keeps it). */
    bool spaceDrivesDaw = false;
    std::function<void (bool)> onSpaceTargetChanged;

private:
    RollPainter& painter;
    const RollPointerContext& ctx;
    RollTuningSnap& tuningSnap;
    RollTriggerPanel& triggerPanel;
    RollModals& modals;
    RollMenus& menus;
    RollLaunchers& launchers;

private:
    OwnerPass<RollPlaybackHeader, &RollPlaybackHeader::paint> headerPass{*this};

    JUCE_DECLARE_NON_COPYABLE (RollPlaybackHeader)
};

} // namespace quirkstave
