#pragma once

#include "gui/kit/VoiceKnob.h"
#include "gui/kit/VoiceStyle.h"
#include "gui/voice/CurvePad.h"
#include "gui/voice/PanelMath.h"
#include "gui/voice/TakeDragRow.h"
#include "gui/voice/VoiceLnF.h"
#include "gui/voice/VoicePanelHost.h"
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
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** One tick of the live readouts (the timer calls it; tests call it directly). */
    void tick ();
    void loadInputFile (const juce::File& file);
    void setFileInput (bool on);
    void applyCurvePreset ();
    void setQuietLevel (double db);
    void setFullLevel (double db);
    void applyKeyChoice ();
    void syncOutputMatrix ();
    /** A capture cell steps off, monitor only, record only, record and monitor (0 notes, 1
        expression, 2 trigger hits). */
    void cycleCaptureCell (int which);
    static const char* const routeNames[VoiceEngine::numRoutes];
    /** "LOUD" below 0, PUNCH above 10. */
    static juce::String routeName (int route);
    bool isLearnable (int route) const;
    void toggleLearn (int route);
    void sendLearnSweep (int route, float x);
    /** The tick's guard: two routes on one destination switch the later (or unselected) one off. */
    void checkRouteConflicts ();
    /** The row menu of a route and what its items do. */
    juce::PopupMenu buildRouteMenu (int route) const;
    void handleRouteMenu (int route, int item);
    /** Opens the route's menu for row `row` under its menu button, in the panel's look. Message thread. */
    void showRouteMenu (int row, int route);
    float learnPhase = 0.0f;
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

    // Live values of the tick.
    float inputPeak = 0.0f, heldPeak = 0.0f;
    int peakHoldTicks = 0, clipHoldTicks = 0, clipAdviceTicks = 0;
    float suggestedCutDb = 0.0f;
    bool sideChainActive = false, busInputActive = false, senderAlive = false, dawInputConnected = false,
         busMismatchShown = false, readerConflictChanged = false, senderRateMismatch = false;
    double senderSampleRate = 0.0;
    bool deviceButtonLive = false, tuneBindLit = false;
    std::array<float, 28> spectrumBands{};
    int scopeColumns = 1, scopeSampleCount = 0;
    std::array<float, 1600> scopeMin{}, scopeMax{};
    bool showSpectrum = false, showPitchWheel = false;
    // Key detection.
    bool detecting = false, detectStartedInput = false;
    std::array<double, 12> keyHistogram{};
    int keyFramesCounted = 0, keyNotesCounted = 0, keyNoteSeen = -1, keyNoteTicks = 0, keyFirstClass = -1,
        keyLastClass = -1;
    std::array<voicepanel::KeyCandidate, 3> keyCandidates{};
    int keyCandidateCount = 0;
    void detectKey ();
    juce::String keyCandidateName (int index) const;
    void applyKeyCandidate (int index);
    // Presets, profiles and calibration (VoiceSetupControls.cpp).
    juce::Array<juce::File> presetFiles; // the "Preset..." list's files, item id k is entry k - 1
    juce::StringArray profileNames;      // the user profiles, item id 100 + i is entry i
    juce::TextEditor profileNameField;
    juce::TextButton deleteProfileButton{"DEL"};
    void refreshProfileList ();
    /** The profile chooser: 1..5 the built-in voices, 100 + i a user profile. */
    void chooseProfile (int id);
    void deleteSelectedProfile ();
    void chooseProfileSaveFile ();
    void saveCalibrationProfile (const juce::File& file);
    void resetCalibration ();
    /** CALIBRATE VOICE's text ("CANCEL" while a run goes on) and the CAL status label's: the run's
        step, else what the current profile holds. */
    void updateCalibrationStatus ();
    /** The status of a profile that no run is measuring: its formant ranges, templates and level
        calibration when all five vowels are measured, else the advice to calibrate. */
    static juce::String calibrationStatusText (const VoiceProfile& profile);
    bool wasCalibrating = false;
    /** The tick's calibrator watch: a finished run becomes the current profile, applied and kept. */
    void applyFinishedCalibration ();
    void refreshLevelControlsFromProfile ();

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
    } rightPresses{*this};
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
    } setupBridge{*this};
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
    std::array<CaptureButton, 6> recordStepButtons;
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
    void tickGuidedSetup ();
    void relayoutSetup ();

    // Panel state other Parts own.
    int selectedRoute = 0, learnRoute = -1;
    bool captureArmed = false, startedInput = false;
    int gateDrag = 0, filterDrag = 0;
    double fileViewStart = 0.0, fileViewEnd = 1.0;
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
    std::array<CurvePad, VoiceEngine::numRoutes> routePads;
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
    // ROUTES
    std::array<juce::ToggleButton, VoiceEngine::numRoutes> routeToggles;
    std::array<juce::ComboBox, VoiceEngine::numRoutes> routeTargets;
    std::array<VoiceKnob*, VoiceEngine::numRoutes> routeSmoothing{};
    std::vector<std::unique_ptr<VoiceKnob>> routeKnobs;
    juce::ToggleButton invertCc{"Invert CC"};
    // Route slots, print options, pitch roll, overlays, take row
    /** Row j's source chooser (route k has id k + 1) and its Learn button; the rows show the
        editor's route slot list in order. */
    std::array<juce::ComboBox, VoiceEngine::numRoutes> routeSources;
    std::array<juce::TextButton, VoiceEngine::numRoutes> learnButtons;
    juce::TextButton addRouteButton{"+ ADD ROUTE"};
    VoiceKnob dynamicsKnob{"DYNAMICS"}, lockKnob{"LOCK"}, vowelKnob{"VOWEL"};
    /** The last frames' pitch over a note grid with the scale, the range and the held notes; the
        centre follows the pitch and is written back. Mask blanks frames without a sounding note. */
    void paintPitchRoll (juce::Graphics&, juce::Rectangle<int> area, float span, float& centre, bool labels, bool mask);
    /** The pitch class on a ring of twelve with a smoothed needle and the cents. */
    void paintPitchWheel (juce::Graphics&, juce::Rectangle<int> area);
    float cardRollCentre = -1.0f, tuneRollCentre = -1.0f, wheelAngle = -1.0f;
    std::array<float, 512> rollTrace{};
    std::array<std::uint8_t, 512> rollHeld{};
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
    int hoveredRouteRow = -1;
    juce::Image pageCardCache;
    /** The cached card's inner rows as runs of one colour, and how far in from its edge they start
        (the corners, outline and top highlight lie within it). Empty: the image is copied whole. */
    struct PageCardRun
    {
        juce::Range<int> rows;
        juce::Colour colour;
    };
    std::vector<PageCardRun> pageCardRuns;
    static constexpr int pageCardEdge = 4;
    void renderPageCard (juce::Rectangle<int> page, juce::Colour cardColour);
    void drawPageCard (juce::Graphics& g, juce::Rectangle<int> page) const;
    /** Ticks the running calibration has heard no input (7 or more: the panel says so). */
    int calNoInputTicks = 0;
    float calLastLevel = 0.0f;
    void tickCalibrationInput ();
    /** The card over the page while the calibrator runs: step, holds, level and the five vowels. */
    void paintCalibrationPanel (juce::Graphics&);
    juce::Colour pageCardColour;
    std::vector<int> routeSlots () const { return host.routeSlots (); }
    void refreshRouteRows ();
    void refreshRouteDetail ();
    void updateLearnButtons ();
    void setRouteEnabled (int route, bool on);
    bool selectedRouteListed () const;
    bool selectedRouteIsVowel () const noexcept { return selectedRoute == 2 || selectedRoute == 3; }
    /** Row j's source chooser changed to id (route id - 1): the two rows holding them swap. */
    void chooseRowSource (int row, int id);
    /** The "+ ADD ROUTE" menu: one item per route not shown (id route + 1); empty when all are. */
    juce::PopupMenu buildAddRouteMenu () const;
    void showAddRouteMenu ();
    void addRouteFromMenu (int id);
    void clickLearn (int row);
    /** The all-routes print rate, id 1..4 (30, 15, 8, 4 ms): every route follows it again. */
    void applyAllRoutesPrintRate (int id);
    // TRIG
    juce::ToggleButton triggersActive{"Triggers active"};
    juce::ComboBox trigWaitBox;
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
    // The round-trip test.
    juce::TextButton roundTripButton{"Measure round-trip (beep)"};
    juce::Label roundTripLabel;
    int roundTripState = 0;
    double systemLoopMs = -1.0;
    bool sensitivitySaved = false;
    float savedSensitivity = 0.0f;
    void startRoundTrip ();
    void measureRoundTrip ();
    void finishRoundTrip (const juce::String& title, const juce::String& detail);
    /** Clock values of the test, in high-resolution ticks (tests move them). */
    std::int64_t roundTripWaitStart = 0, roundTripEmitTime = 0;

private:
    void timerCallback () override { tick (); }
    void buildInputControls ();
    void buildTrackControls ();
    void buildTuneControls ();
    void buildRouteControls ();
    void buildRouteSlotControls ();
    /** Fills a destination chooser, selects target's item and stores every choice into it. */
    void buildRouteTargetBox (juce::ComboBox&, std::atomic<int>* target);
    void applyRouteVisibility ();
    void buildOutControls ();
    void buildCalAndTrigControls ();
    void buildFrameControls ();
    void buildSetupControls ();
    void buildGuidedSetupControls ();
    void layoutGuidedSetup (juce::Rectangle<int>& area);
    void buildTrigControls ();
    void bindCurvePads ();
    void configureKnob (juce::Slider&, double min, double max, double step, double value, const juce::String& suffix,
                        const juce::String& tooltip);
    void configureLabel (juce::Label&, const juce::String& text);
    void ensureInputRunning ();
    void installLayoutTooltips ();
    void fitHeight ();
    void layoutPage (juce::Rectangle<int> area);
    void layoutInput (juce::Rectangle<int> area);
    void layoutTrack (juce::Rectangle<int> area);
    void layoutTune (juce::Rectangle<int> area);
    void layoutRoutes (juce::Rectangle<int> area);
    void layoutTrig (juce::Rectangle<int> area);
    void layoutOut (juce::Rectangle<int> area);
    void layoutCal (juce::Rectangle<int> area);
    int widestItemWidth (juce::ComboBox&, int minimum) const;
    void onGateOnChanged ();
    void onOutputModeChanged ();
    void onStyleChanged ();
    void onTuneBindChanged ();
    void toggleDetect ();
    void applyTunePreset (int id);
    /** Clears the preset chooser once a correction knob no longer shows the chosen preset. */
    void matchTunePresetName ();
    void tickLatency ();
    void tickDeviceButton (const VoicePanelLiveStatus&);
    void tickBusFlags (const VoicePanelLiveStatus&);
    void tickMeter ();
    void tickKeyHistogram ();
    void tickScope ();
    void tickSpectrum ();
    void tickFile ();
    void setGateFromDb (int which, float db);
    void paintSourceStrip (juce::Graphics&);
    void paintInputCards (juce::Graphics&);
    void paintCardHeader (juce::Graphics&, juce::Rectangle<int> card, const juce::String& title,
                          const juce::String& value, bool active, bool lit);
    void paintWaveform (juce::Graphics&, juce::Rectangle<int> area);
    void paintSpectrum (juce::Graphics&, juce::Rectangle<int> area);
    void paintLevelBar (juce::Graphics&);
    void paintStatusLine (juce::Graphics&);
    void paintCaptureCells (juce::Graphics&);
    void paintTunePage (juce::Graphics&);
    void paintRouteRows (juce::Graphics&);
    void paintFileStrip (juce::Graphics&);
    void paintCalPage (juce::Graphics&);
    void paintTriggerPage (juce::Graphics&);
    juce::Rectangle<float> meterArea () const;
    double fileXToPosition (int x) const;
    void requestFileAnalysis (int attempt);

public:
    /** The analysis of a loaded file, for that attempt: no frames yet asks again later (eight
        tries), else the trusted pitch range is set from its clear voiced frames. */
    void setRangeFromFile (const std::vector<PitchTracker::Frame>* frames, int attempt);

private:
    void refreshListenButton ();
    void storeStrip ();

    VoicePanelHost& host;
    VoiceLnF lnf;
    juce::TooltipWindow tooltipWindow{nullptr, 500};
    juce::dsp::FFT fft{10};
    VoiceStyle::ModalBtnLF greenButtons{juce::Colour (0xff4ade80), true},
        slateButtons{juce::Colour (0xff94a3b8), false}, redButtons{juce::Colour (0xffef4444), true};
    VoiceStyle::LinkLnF linkLnF;
    float panelScale = 1.0f;
    int currentTab = 0;
    float manualGainDb = 0.0f;
    Layout layout;
    bool firstPass = true;
    int stripExtraPx = 0;
    int fittedTab = -1, fittedHeight = 0, userHeight = -1;
    // Pointer state.
    bool gripHover = false, gripDragging = false, fileSeeking = false, fileLooping = false, filePanning = false;
    bool waveGateDrag = false, waveGateRight = false, trackScrubbing = false;
    int scrubLastX = 0;
    int routeScroll = 0, routeScrollMax = 0;
    int splitterHover = -1, splitterDrag = -1, hoverBand = -1;
    int dragStartScreen = 0, dragStartExtra = 0, fileDragX = 0;
    double fileLoopFrom = 0.0;
    std::array<float, 2> splitterStartWeights{};
    // Tick state.
    double rateWindowStartMs = 0.0, measuredRateRatio = 0.0, lastTooltipMs = -1.0e9;
    std::int64_t rateWindowStartCount = 0, spectrumStamp = -1;
    std::uint64_t senderCounterSeen = 0, blockCounterSeen = 0;
    int senderStillTicks = 3;
    std::uint32_t readerConflictSeen = 0;
    juce::String rateWarnings;
    std::vector<float> scratch;
    std::array<float, 2048> fftBuffer{};
    std::array<float, 40> freqViewBands{};
    std::vector<float> fileOverview;
    double overviewStart = -1.0, overviewEnd = -1.0;
    std::int64_t overviewLength = -1;
    int overviewColumns = -1, listenGlyph = 0;
    std::unique_ptr<juce::FileChooser> chooser;
    JUCE_DECLARE_WEAK_REFERENCEABLE (VoiceSettingsComponent)
};

} // namespace quirkstave
