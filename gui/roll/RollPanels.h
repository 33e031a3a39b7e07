#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace quirkstave
{

struct RollHostSlot;

/** The panels and modals drawn inside the roll (STATES, Link, the record-arm panel, Tuning Snap,
    Playback Settings, the MPE record modal, Preferences, Camera Settings, the shortcuts overlay,
    the Export modal, the synth swap dialog, Save as Pattern, the header tip), whether each is
    open, and the areas their last frame left for the pointer handlers. Message thread. */
class RollPanels
{
public:
    /** The panels ask the host in the slot and repaint the roll's component c. */
    RollPanels (const RollHostSlot& host, juce::Component& c) noexcept : hostSlot (host), surface (c) {}

    bool statesPanelOpen = false, linkPanelOpen = false, helpBarOpen = false;
    bool recArmPanelOpen = false;
    bool tuningSnapModalOpen = false, tuningModalSeeded = false, playbackSettingsOpen = false;
    bool mpeRecordModalOpen = false;
    bool preferencesOpen = false, cameraSettingsOpen = false, shortcutsOverlayOpen = false, exportModalOpen = false;
    /** The shortcuts overlay's search, tab, scroll and customize view (the key handlers keep them). */
    juce::String shortcutSearchText, shortcutEditorStatus;
    int shortcutOverlayIndex = 0, shortcutCustomizeTab = 0, shortcutEditAction = -1;
    float shortcutListScroll = 0.0f;
    bool shortcutThumbHovered = false; // the list's scroll thumb is under the pointer
    bool shortcutEditorOpen = false, shortcutCaptureArmed = false, shortcutCaptureAlt = false;
    /** The synth swap dialog: open, whether it offers the user's own synth back, and the other
        instance's name. */
    bool synthSwapOpen = false, synthSwapRestore = false;
    juce::String synthSwapTargetName;
    std::array<juce::Rectangle<float>, 2> statesPanelHitRects;
    std::vector<juce::Rectangle<float>> statesRowRects, statesChipRects, linkRowRects;
    juce::Rectangle<float> linkPanelRect, linkButtonBounds, linkMergeButtonRect;
    /** Clears what closed panels would leave for the mouse handlers, and marks the Tuning Snap
        modal seeded once it opened (its first paint counts the notes). After every frame. */
    void clearClosedPanelAreas ();
    /** Whether the Link panel shows: inside a plug-in only. */
    bool linkPanelShown () const;
    void showMpeRecordModal ();
    void hideMpeRecordModal ();

    /** The "Save as Pattern" panel shows (its name, tags and field are the panel's own). */
    bool saveAsPatternOpen = false;

    /** The header's explanation bubble. */
    struct HeaderTip
    {
        juce::String heading, body, note;
        juce::Rectangle<float> anchor;
        float explicitX = 0.0f, explicitY = 0.0f, explicitWidth = 0.0f, explicitHeight = 0.0f;
        double showAt = 0.0;
        bool visible = false;
    };
    HeaderTip headerTip;
    /** The tip waits for its time to show (the tick keeps running meanwhile). */
    bool headerTipWaiting () const { return headerTip.heading.isNotEmpty () && ! headerTip.visible; }

private:
    const RollHostSlot& hostSlot;
    juce::Component& surface;
    JUCE_DECLARE_NON_COPYABLE (RollPanels)
};

} // namespace quirkstave
