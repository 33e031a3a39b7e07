#pragma once

#include "gui/voice/VoicePanelTrig.h"
#include "voice/setup/GuidedSetup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <utility>

namespace quirkstave
{
class VoiceSettingsComponent;

/** The guided setup on the CAL page: its buttons, layout, painting, presses and tick beside the
    walk, which GuidedSetup owns. Message thread only. */
class VoicePanelGuide
{
public:
    explicit VoicePanelGuide (VoiceSettingsComponent& owner) : panel (owner) {}

    VoiceSettingsComponent& panel;

    // The guided setup (VoiceGuidedSetup.cpp): the walk and its measurements live in guidedSetup;
    // these forward to it and keep the panel's buttons, layout and notices in step.
    struct SetupBridge : GuidedSetupHost
    {
        explicit SetupBridge (VoiceSettingsComponent& p) : panel (p) {}
        VoiceProfile& profile () override;
        void applyProfile () override;
        void saveCurrentProfile () override;
        void showNotice (const juce::String& title, const juce::String& detail) override;
        bool isVoiceInputActive () override;
        void setVoiceInputActive (bool on) override;
        void takePitchExtremes (float& lowest, float& highest) override;
        bool readShapeTemplate (std::array<float, 16>& values) override;
        bool gainControlEnabled () override;
        float gainDb () override;
        void setGainDb (float db) override;
        bool gateSame () override;
        bool anchorQuiet () override;
        void showLevelControls (float gateOnDb, float gateOffDb, float floorDb) override;
        VoiceSettingsComponent& panel;
        VoiceProfile ownProfile; // where the host keeps no profiles
    } setupBridge{panel};
    GuidedSetup guidedSetup{setupBridge};
    float setupProgress (int group) const { return guidedSetup.setupProgress (group); }
    /** RECORD of a step of the open group. */
    void toggleStepCapture (int step);
    void syncSetupFromProfile ();
    /** START GUIDED SETUP / EXIT. */
    void toggleGuidedWalk ();
    void redoSetupStep (int step);
    /** RESET ALL: every vowel take wiped. */
    void resetVowelTakes ();
    void updateSetupStepButtons ();
    /** What the setup would measure, when it is not the user's mic: text and colour (empty: none). */
    std::pair<juce::String, juce::Colour> inputSourceWarning () const;
    void paintGuidedSetup (juce::Graphics&);
    void paintVowelTakeGrid (juce::Graphics&);
    std::array<VoicePanelTrig::CaptureButton, 6> recordStepButtons;
    std::array<juce::TextButton, 6> redoStepButtons;
    juce::TextButton resetVowelsButton{"RESET ALL"};
    /** The hold circles as last painted, for the pointer. */
    std::array<juce::Rectangle<int>, GuidedSetup::numHolds> vowelTakeBounds{};
    int hoveredSetupGroup = -1;
    /** A press on the setup's groups, steps or hold circles; true when it was one. */
    bool handleSetupPress (juce::Point<int> at);
    /** The group block under the pointer that hovering tracks (-1 none) and its tooltip. */
    int setupGroupAt (juce::Point<int> at) const;
    /** Hovering the setup: the tracked group, its tooltip; true over anything the setup clicks. */
    bool hoverSetup (juce::Point<int> at, juce::String& tip);
    /** The walk's share of the tick; true when a pitch hold ended, which ends the tick. */
    bool tickGuidedSetup ();
    void relayoutSetup ();
    void buildGuidedSetupControls ();
    void layoutGuidedSetup (juce::Rectangle<int>& area);

    JUCE_DECLARE_NON_COPYABLE (VoicePanelGuide)
};

} // namespace quirkstave
