#pragma once

#include "gui/kit/VoiceKnob.h"
#include "gui/kit/VoiceStyle.h"
#include "gui/voice/CurvePad.h"
#include "gui/voice/PanelMath.h"
#include "gui/voice/TakeDragRow.h"
#include "gui/voice/VoiceLnF.h"
#include "gui/voice/VoicePanelBuilder.h"
#include "gui/voice/VoicePanelCalib.h"
#include "gui/voice/VoicePanelFileInput.h"
#include "gui/voice/VoicePanelGuide.h"
#include "gui/voice/VoicePanelHost.h"
#include "gui/voice/VoicePanelLayouter.h"
#include "gui/voice/VoicePanelPainter.h"
#include "gui/voice/VoicePanelPointer.h"
#include "gui/voice/VoicePanelReadouts.h"
#include "gui/voice/VoicePanelRoundTrip.h"
#include "gui/voice/VoicePanelRouting.h"
#include "gui/voice/VoicePanelTrig.h"
#include "gui/voice/VowelMap.h"
#include "voice/setup/GuidedSetup.h"
#include "voice/setup/TriggerTeaching.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace quirkstave
{

/** The "Voice / Input Settings" panel: seven tabs (CAL, INPUT, TRACK, TUNE, ROUTES, TRIG, OUT) that
    edit the voice engine, the input recorder and the editor's voice options, with the live level,
    waveform, spectrum, pitch and latency readouts of its 30 Hz tick and FILE input. It keeps no
    setting of its own: every control reads its value when built and writes each change through.
    Message thread only. */
class VoiceSettingsComponent : public juce::Component,
                               public juce::SettableTooltipClient,
                               public juce::FileDragAndDropTarget,
                               private juce::Timer
{
public:
    explicit VoiceSettingsComponent (VoicePanelHost& host);
    ~VoiceSettingsComponent () override;

    enum Tab
    {
        calTab,
        inputTab,
        trackTab,
        tuneTab,
        routesTab,
        trigTab,
        outTab,
        tabCount
    };
    static const char* tabName (int tab) noexcept;
    void setTab (int index);
    int getCurrentTab () const noexcept { return currentTab; }
    float getPanelScale () const noexcept { return panelScale; }
    int px (float v) const noexcept;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized () override;
    void mouseMove (const juce::MouseEvent& e) override { pointer.mouseMove (e); }
    void mouseExit (const juce::MouseEvent& e) override { pointer.mouseExit (e); }
    void mouseDown (const juce::MouseEvent& e) override { pointer.mouseDown (e); }
    void mouseDrag (const juce::MouseEvent& e) override { pointer.mouseDrag (e); }
    void mouseUp (const juce::MouseEvent& e) override { pointer.mouseUp (e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { pointer.mouseDoubleClick (e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        pointer.mouseWheelMove (e, wheel);
    }
    bool isInterestedInFileDrag (const juce::StringArray& files) override
    {
        return pointer.isInterestedInFileDrag (files);
    }
    void filesDropped (const juce::StringArray& files, int x, int y) override { pointer.filesDropped (files, x, y); }

    /** One tick of the live readouts (the timer calls it; tests call it directly). */
    void tick ();
    void loadInputFile (const juce::File& file) { fileInput.loadInputFile (file); }
    void setFileInput (bool on) { fileInput.setFileInput (on); }
    void applyCurvePreset ();
    void setQuietLevel (double db);

    void applyKeyChoice ();
    void syncOutputMatrix ();

    /** "LOUD" below 0, PUNCH above 10. */
    static juce::String routeName (int route) { return VoicePanelRouting::routeName (route); }
    bool isLearnable (int route) const { return routing.isLearnable (route); }

    void sendLearnSweep (int route, float x) { routing.sendLearnSweep (route, x); }

    void handleRouteMenu (int route, int item) { routing.handleRouteMenu (route, item); }
    /** Opens the route's menu for row `row` under its menu button, in the panel's look. Message thread. */
    void showRouteMenu (int row, int route) { routing.showRouteMenu (row, route); }

    static void setComponentsVisible (std::initializer_list<juce::Component*> components, bool visible);

    /** Rectangles the layout publishes and painting and the pointer use (empty when not shown). */
    struct Layout
    {
        juce::Rectangle<int> presetRow, sourceSwitch, monitorSegment, recordSegment, inputRow, busStatus, fileStrip;
        juce::Rectangle<int> cardStrip, audioCard, vowelCard, pitchCard, audioBody, vowelBody, pitchBody;
        std::array<juce::Rectangle<int>, 2> splitters;
        juce::Rectangle<int> grip, levelBar, tabRow, page, pageInner, content, trackDisplay, gateDragArea;
        juce::Rectangle<int> keyChips, tunePitchView, takeTrash;
        std::array<juce::Rectangle<int>, 3> keyChipCells, captureCells;
        juce::Rectangle<int> statusLine, routeList, emptyRoutes, trigInactive, dynamicsPad, routeDetail;
        std::array<juce::Rectangle<int>, VoiceEngine::numRoutes> routeRows, routeNameCells, routeValueBars,
            routeMenuButtons, routeInvertBoxes;
        std::vector<std::pair<juce::Rectangle<int>, juce::String>> captions, sections;
        // TRIG: the grid's cells row by row (pads, then "+", then "+ REJECT" while no Reject pad
        // exists), the status line over the pad editor, its INPUT and OUTPUT boxes, the take
        // strip and its twelve slots as last painted.
        std::array<juce::Rectangle<int>, 8> trigPadCells;
        std::array<juce::Rectangle<int>, 12> trigTakeSlots;
        juce::Rectangle<int> trigNewPadCell, trigRejectCell;
        juce::Rectangle<int> trigPadStatus, trigInputBox, trigOutputBox, trigTakeStrip;
        // The guided setup on CAL: the walk's status beside EXIT, the warning line, each group's
        // block and header, the open group's step rows, the current step's card, bar and readout.
        juce::Rectangle<int> walkStatus, setupWarning, vowelSummary, vowelGrid, setupStepCard;
        std::array<juce::Rectangle<int>, 3> setupGroups, setupGroupHeaders;
        std::array<juce::Rectangle<int>, 6> setupStepRows, setupStepBars, setupStepResults;
        int availableCardWidth = 0;
        int contentHeight = 0;
    };
    const Layout& getLayout () const noexcept { return layout; }
    std::array<juce::Rectangle<int>, 2> gateHandleBounds;
    std::array<juce::Rectangle<int>, 2> filterHandleBounds;
    juce::Rectangle<float> spectrumBounds;

    bool showSpectrum = false, showPitchWheel = false;

    void detectKey () { readings.detectKey (); }
    juce::String keyCandidateName (int index) const { return readings.keyCandidateName (index); }
    void applyKeyCandidate (int index) { readings.applyKeyCandidate (index); }

    void refreshProfileList () { calib.refreshProfileList (); }

    void chooseProfileSaveFile () { calib.chooseProfileSaveFile (); }
    void saveCalibrationProfile (const juce::File& file) { calib.saveCalibrationProfile (file); }
    void resetCalibration () { calib.resetCalibration (); }
    /** CALIBRATE VOICE's text ("CANCEL" while a run goes on) and the CAL status label's: the run's
        step, else what the current profile holds. */
    void updateCalibrationStatus () { calib.updateCalibrationStatus (); }

    /** The selected pad: the first for a negative index, the last past the end; null without pads. */
    TriggerPad* selectedPad () { return trigKit.selectedPad (); }

    void refreshPadControls () { trigKit.refreshPadControls (); }
    void updateKitNameLabel () { trigKit.updateKitNameLabel (); }
    void refreshCaptureButton () { trigKit.refreshCaptureButton (); }
    /** The pads to the engine's matcher, and the triggers-active flag. */
    void publishTriggerBank () { trigKit.publishTriggerBank (); }

    /** A ".qvkit" file's pads in place of these; false (nothing changed) for anything else. */
    bool readKit (const juce::File& file) { return trigKit.readKit (file); }
    bool saveKit (const juce::File& file) { return trigKit.saveKit (file); }
    void saveOpenKit () { trigKit.saveOpenKit (); }
    void saveKitAs () { trigKit.saveKitAs (); }
    void chooseKitToLoad () { trigKit.chooseKitToLoad (); }

    /** Decodes the pad's sample (its path stored first) and hands it to the processor's slot. */
    bool loadPadSample (int padIndex, const juce::File& file) { return trigKit.loadPadSample (padIndex, file); }

    /** The tick's teaching step: at most one new hit becomes a take of the selected pad. */
    void teachTriggerTake () { trigKit.teachTriggerTake (); }

    void showTriggerOutputMenu (int row, juce::Rectangle<int> area) { trigKit.showTriggerOutputMenu (row, area); }
    void applyOutputMenuChoice (int row, int id) { trigKit.applyOutputMenuChoice (row, id); }

    float setupProgress (int group) const { return guide.setupProgress (group); }
    /** RECORD of a step of the open group. */
    void toggleStepCapture (int step) { guide.toggleStepCapture (step); }
    void syncSetupFromProfile () { guide.syncSetupFromProfile (); }

    void updateSetupStepButtons () { guide.updateSetupStepButtons (); }
    /** What the setup would measure, when it is not the user's mic: text and colour (empty: none). */
    std::pair<juce::String, juce::Colour> inputSourceWarning () const { return guide.inputSourceWarning (); }
    void paintGuidedSetup (juce::Graphics& g) { guide.paintGuidedSetup (g); }
    void paintVowelTakeGrid (juce::Graphics& g) { guide.paintVowelTakeGrid (g); }

    // The capture is armed; the panel switched the voice input on itself.
    bool captureArmed = false, startedInput = false;

    float tuneRollSpan = 12.0f;

    // Controls, public for the tests that drive them as a user would.
    std::array<juce::TextButton, tabCount> tabButtons;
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
    VowelMap vowelMap;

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
    /** The last frames' pitch over a note grid with the scale, the range and the held notes; the
        centre follows the pitch and is written back. Mask blanks frames without a sounding note. */
    void paintPitchRoll (juce::Graphics& g, juce::Rectangle<int> area, float span, float& centre, bool labels,
                         bool mask)
    {
        painter.paintPitchRoll (g, area, span, centre, labels, mask);
    }
    /** The pitch class on a ring of twelve with a smoothed needle and the cents. */
    void paintPitchWheel (juce::Graphics& g, juce::Rectangle<int> area) { painter.paintPitchWheel (g, area); }

    /** The latest take at the foot of the INPUT page. */
    TakeDragRow takeDragRow;
    /** "Trash": the latest take's file to the user's Trash. */
    juce::TextButton trashButton{"Trash"};
    void trashTake ();
    /** The body-size (formant scale) field, never shown: presets carry its value. */
    juce::TextEditor formantScaleField;
    /** The field's text as a number, clamped to 0.25..4, stored and written back with two decimals;
        a text that is no number leaves the value as it was. */
    void applyFormantScale ();

    std::vector<int> routeSlots () const { return host.routeSlots (); }
    void refreshRouteRows () { routing.refreshRouteRows (); }
    void refreshRouteDetail () { routing.refreshRouteDetail (); }
    void updateLearnButtons () { routing.updateLearnButtons (); }
    void setRouteEnabled (int route, bool on) { routing.setRouteEnabled (route, on); }
    bool selectedRouteListed () const { return routing.selectedRouteListed (); }
    bool selectedRouteIsVowel () const noexcept { return routing.selectedRouteIsVowel (); }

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

    void startRoundTrip () { roundTrip.startRoundTrip (); }
    void measureRoundTrip () { roundTrip.measureRoundTrip (); }
    void finishRoundTrip (const juce::String& title, const juce::String& detail)
    {
        roundTrip.finishRoundTrip (title, detail);
    }

    // The panel's parts, public for the tests that drive them.
    VoicePanelTrig trigKit{*this};
    VoicePanelGuide guide{*this};
    VoicePanelCalib calib{*this};
    VoicePanelRoundTrip roundTrip{*this};
    VoicePanelReadouts readings{*this};
    VoicePanelFileInput fileInput{*this};
    VoicePanelLayouter layouter{*this};
    VoicePanelPainter painter{*this};
    VoicePanelPointer pointer{*this};
    VoicePanelRouting routing{*this};
    VoicePanelBuilder builder{*this};

private:
    friend class VoicePanelTrig;
    friend class VoicePanelGuide;
    friend class VoicePanelCalib;
    friend class VoicePanelRoundTrip;
    friend class VoicePanelReadouts;
    friend class VoicePanelFileInput;
    friend class VoicePanelLayouter;
    friend class VoicePanelPainter;
    friend class VoicePanelPointer;
    friend class VoicePanelRouting;
    friend class VoicePanelBuilder;
    void timerCallback () override { tick (); }

    /** Fills a destination chooser, selects target's item and stores every choice into it. */
    void buildRouteTargetBox (juce::ComboBox& box, std::atomic<int>* target)
    {
        routing.buildRouteTargetBox (box, target);
    }

    void configureKnob (juce::Slider&, double min, double max, double step, double value, const juce::String& suffix,
                        const juce::String& tooltip);
    void configureLabel (juce::Label&, const juce::String& text);
    void ensureInputRunning ();

    int widestItemWidth (juce::ComboBox& box, int minimum) const { return layouter.widestItemWidth (box, minimum); }

    /** Clears the preset chooser once a correction knob no longer shows the chosen preset. */
    void matchTunePresetName ();

    void paintSourceStrip (juce::Graphics& g) { painter.paintSourceStrip (g); }
    void paintInputCards (juce::Graphics& g) { painter.paintInputCards (g); }
    void paintCardHeader (juce::Graphics& g, juce::Rectangle<int> card, const juce::String& title,
                          const juce::String& value, bool active, bool lit)
    {
        painter.paintCardHeader (g, card, title, value, active, lit);
    }
    void paintWaveform (juce::Graphics& g, juce::Rectangle<int> area) { painter.paintWaveform (g, area); }
    void paintSpectrum (juce::Graphics& g, juce::Rectangle<int> area) { painter.paintSpectrum (g, area); }

    void paintTriggerPage (juce::Graphics& g) { painter.paintTriggerPage (g); }

    void requestFileAnalysis (int attempt) { fileInput.requestFileAnalysis (attempt); }

public:
    /** The analysis of a loaded file, for that attempt: no frames yet asks again later (eight
        tries), else the trusted pitch range is set from its clear voiced frames. */
    void setRangeFromFile (const std::vector<PitchTracker::Frame>* frames, int attempt)
    {
        fileInput.setRangeFromFile (frames, attempt);
    }

private:
    void refreshListenButton () { fileInput.refreshListenButton (); }

    VoicePanelHost& host;
    VoiceLnF lnf;
    juce::TooltipWindow tooltipWindow{nullptr, 500};

    VoiceStyle::ModalBtnLF greenButtons{juce::Colour (0xff4ade80), true},
        slateButtons{juce::Colour (0xff94a3b8), false}, redButtons{juce::Colour (0xffef4444), true};
    VoiceStyle::LinkLnF linkLnF;
    float panelScale = 1.0f;
    int currentTab = 0;
    float manualGainDb = 0.0f;
    Layout layout;

    std::unique_ptr<juce::FileChooser> chooser;
    JUCE_DECLARE_WEAK_REFERENCEABLE (VoiceSettingsComponent)
};

} // namespace quirkstave
