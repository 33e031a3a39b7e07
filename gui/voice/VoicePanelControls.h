#pragma once

#include "gui/kit/VoiceKnob.h"
#include "gui/voice/CurvePad.h"
#include "gui/voice/TakeDragRow.h"
#include "gui/voice/VoiceLnF.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{
class VoiceSettingsComponent;

/** The controls of the frame and of the INPUT, TRACK, TUNE, OUT and CAL pages, public for the
    tests that drive them as a user would. Building them wires each one's change through to the
    engine, the recorder or the editor. Message thread only. */
class VoicePanelControls
{
public:
    explicit VoicePanelControls (VoiceSettingsComponent& owner) : panel (owner) {}

    VoiceSettingsComponent& panel;

    void setFullLevel (double db);
    /** A capture cell steps off, monitor only, record only, record and monitor (0 notes, 1
        expression, 2 trigger hits). */
    void cycleCaptureCell (int which);
    juce::ComboBox presetBox;
    juce::TextButton presetSave{"SAVE"};
    juce::TextButton deviceButton, fixButton{"FIX"};
    juce::ComboBox busBox;
    GlyphButton playButton, listenButton;
    juce::Label fileTimeLabel, latencyLabel, tipsLabel, clipAdviceLabel;
    juce::TextButton waveButton{"WAVE"}, freqButton{"FREQ"}, rollButton{"ROLL"}, wheelButton{"WHEEL"};
    // INPUT
    juce::ToggleButton autoGainToggle{"Auto-Gain (normalize your loudest to -1 dB)"};
    VoiceKnob gainKnob{"GAIN"}, lowCutKnob{"LOW CUT"}, highCutKnob{"HIGH CUT"}, gateOnKnob{"NOTE ON"},
        gateOffKnob{"NOTE OFF"}, quietKnob{"QUIET"}, fullKnob{"FULL"}, averagingKnob{"AVERAGING"};
    juce::ComboBox curvePresetBox;
    CurvePad dynamicsPad;
    juce::ToggleButton anchorToggle, linkToggle;
    // TRACK
    juce::ComboBox noteEntryBox, styleBox;
    VoiceKnob clarityKnob{"CLARITY"}, breathKnob{"BREATH"}, velWinKnob{"VEL WIN"}, splitKnob{"SPLIT"},
        releaseKnob{"RELEASE"};
    juce::ToggleButton holdConsonants{"Hold notes through consonants"}, voicelessStarts{"Voiceless sounds start notes"};
    // TUNE
    juce::ComboBox keyBox, scaleBox, tunePresetBox, bindBox;
    juce::TextButton detectButton{"DETECT"}, learnButton{"Learn"};
    VoiceKnob autoTuneKnob{"AUTO-TUNE"}, retuneKnob{"RETUNE"}, smoothKnob{"SMOOTH"}, flexKnob{"FLEX"},
        humanizeKnob{"HUMANIZE"}, lowKnob{"LOW"}, highKnob{"HIGH"};
    juce::ToggleButton keepInKey{"Keep notes in key"};
    juce::Label keyCaption, presetCaption, bindCaption;
    VoiceKnob dynamicsKnob{"DYNAMICS"}, lockKnob{"LOCK"}, vowelKnob{"VOWEL"};
    /** The latest take at the foot of the INPUT page. */
    TakeDragRow takeDragRow;
    /** "Trash": the latest take's file to the user's Trash. */
    juce::TextButton trashButton{"Trash"};
    void trashTake ();
    /** The body-size (formant scale) field, never shown: presets carry its value. */
    juce::TextEditor formantScaleField;
    // OUT
    juce::ToggleButton cc14{"14-bit CCs (MSB+LSB pairs)"}, liveTrace{"Live trace"}, polish{"Polish printed notes"},
        scanOverlay{"Record spectrogram overlay"}, legatoSwitches{"Legato switches (mono porta)"};
    juce::Slider octaveSlider, semitoneSlider, switchAtSlider;
    juce::ComboBox outputModeBox, timingBox, velocityBox, printDetailBox;
    juce::Label octaveLabel, semitoneLabel, switchAtLabel, timingLabel, velocityLabel, printDetailLabel;
    // CAL
    juce::ComboBox profileBox;
    juce::TextButton saveAsButton{"SAVE AS"}, scanButton{"SCAN"}, resetButton{"RESET"},
        calibrateButton{"CALIBRATE VOICE"}, walkButton{"START GUIDED SETUP"};
    juce::Label calStatus;
    /** Prints the loaded file as notes; shown with the FILE transport. */
    juce::TextButton printButton{"PRINT to notes"};
    /** Never shown (the source strip paints the switch); they carry the switch's colours for the look. */
    juce::TextButton micButton{"MIC"}, fileButton{"FILE"};
    void buildInputControls ();
    void buildTrackControls ();
    void buildTuneControls ();
    void buildOutControls ();
    void buildCalAndTrigControls ();
    void buildFrameControls ();
    void bindCurvePads ();
    void onGateOnChanged ();
    void onOutputModeChanged ();
    void onStyleChanged ();
    void onTuneBindChanged ();
    void applyTunePreset (int id);

    JUCE_DECLARE_NON_COPYABLE (VoicePanelControls)
};

} // namespace quirkstave
