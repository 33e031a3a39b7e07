#pragma once

#include "gui/kit/VoiceKnob.h"
#include "voice/setup/TriggerTeaching.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave
{
class VoiceSettingsComponent;

/** The TRIG page's trigger pads and kits: the pads and their controls, teaching takes, kit
    files, samples, and the page's own painting and presses. Message thread only. */
class VoicePanelTrig
{
public:
    explicit VoicePanelTrig (VoiceSettingsComponent& owner) : panel (owner) {}

    VoiceSettingsComponent& panel;

    // Trigger pads and kits (VoiceTrigControls.cpp).
    std::vector<TriggerPad> pads{defaultKickPad ()}; // at most 8, never fewer than one
    int selectedPadIndex = 0;
    juce::File openKitFile; // empty: "Unsaved kit"
    bool captureStartedInput = false;
    std::uint32_t lastHitSeq = 0;
    TriggerTeachState teachState;
    /** Capture: a dot while idle, a square while armed, drawn (the panel fonts have neither glyph). */
    struct CaptureButton : juce::TextButton
    {
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    } captureButton;
    juce::TextButton addTriggerButton{"+ TRIGGER"}, deleteTriggerButton{"DELETE"}, clearTriggerButton{"CLEAR"},
        saveKitButton{"SAVE KIT"}, loadKitButton{"LOAD KIT"}, sampleButton{"SMP - drop or click to load"};
    juce::TextEditor trigName;
    juce::ComboBox noteBox, typeBox;
    juce::ToggleButton velFromHit{"Velocity from hit"}, cutSelfToggle{"Cut self"};
    juce::Label kitLabel, trigStatusLabel;
    juce::Label trigInputCaption{{}, "INPUT - how it hears"}, trigOutputCaption{{}, "OUTPUT - what it plays"};
    VoiceKnob guardKnob{"GUARD"};
    std::unique_ptr<juce::FileChooser> kitChooser;
    /** The selected pad: the first for a negative index, the last past the end; null without pads. */
    TriggerPad* selectedPad ();
    void selectPad (int index);
    void refreshPadControls ();
    // message thread: the sample slot's label, from whether the selected pad's file is still there
    void padSampleLabel ();
    void updateKitNameLabel ();
    void refreshCaptureButton ();
    /** The pads to the engine's matcher, and the triggers-active flag. */
    void publishTriggerBank ();
    void chooseTriggerType (int id);
    void addTriggerPad ();
    /** A pad that is taught noises which must never fire anything. */
    void addRejectPad ();
    void deleteSelectedPad ();
    void clearSelectedPad ();
    /** A ".qvkit" file's pads in place of these; false (nothing changed) for anything else. */
    bool readKit (const juce::File& file);
    bool saveKit (const juce::File& file);
    void saveOpenKit ();
    void saveKitAs ();
    void chooseKitToLoad ();
    juce::File kitsFolder () const;
    /** Decodes the pad's sample (its path stored first) and hands it to the processor's slot. */
    bool loadPadSample (int padIndex, const juce::File& file);
    void choosePadSample ();
    void toggleTriggerCapture ();
    /** The tick's teaching step: at most one new hit becomes a take of the selected pad. */
    void teachTriggerTake ();
    std::vector<juce::Component*> trigPadControls ();
    /** The grid, status line, boxes and kit row of the TRIG page with triggers on; returns the
        number of grid rows. */
    int layoutTrigPads (juce::Rectangle<int>& area);
    void paintTrigPads (juce::Graphics& g);
    void paintTrigPadCell (juce::Graphics& g, int cell);
    void paintTrigHeader (juce::Graphics& g);
    void paintTakeStrip (juce::Graphics& g);
    /** The GUARD knob's right-click menu: measuring the guard from two fast hits. */
    juce::PopupMenu buildGuardMenu () const;
    void handleGuardMenu (int id);
    /** Right presses on the GUARD knob (its menu) and on SAVE KIT (save as a new kit). The press
        decides: by the release JUCE has cleared the buttons. Message thread. */
    struct RightPresses : juce::MouseListener
    {
        explicit RightPresses (VoiceSettingsComponent& p) : panel (p) {}
        void mouseDown (const juce::MouseEvent& e) override;
        VoiceSettingsComponent& panel;
        /** The last press on SAVE KIT was a right press: its release saves nothing. */
        bool saveKitRightPress = false;
    } rightPresses{panel};
    /** The tick's trigger readouts: the FIRED flash and the last decision with its advice. */
    void tickTriggerDiagnosis ();
    std::uint32_t decisionSeqSeen = 0, firedSeen = 0;
    int firedPad = -1, firedFlashTicks = 0;
    juce::String lastHitReadout, lastHitAdvice;
    /** A press on a pad cell selects the pad; true when it was one. */
    bool handleTrigPress (juce::Point<int> at, bool popup = false);
    /** The output rows' menus (0 record, 1 monitor): three ticked items, Notes, Expression and
        Trigger hits (ids 1..3). */
    juce::PopupMenu buildTriggerOutputMenu (int row) const;
    void showTriggerOutputMenu (int row, juce::Rectangle<int> area);
    void applyOutputMenuChoice (int row, int id);
    /** The capture button's pulse, advanced by the tick while the TRIG page shows pads. */
    float trigPulseAngle = 0.0f;
    // TRIG
    juce::ToggleButton triggersActive{"Triggers active"};
    juce::ComboBox trigWaitBox;
    void buildTrigControls ();

    JUCE_DECLARE_NON_COPYABLE (VoicePanelTrig)
};

} // namespace quirkstave
