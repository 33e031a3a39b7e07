#pragma once

#include "gui/kit/VoiceStyle.h"
#include "gui/voice/VoiceLnF.h"
#include "gui/voice/VoicePanelCalib.h"
#include "gui/voice/VoicePanelControls.h"
#include "gui/voice/VoicePanelFileInput.h"
#include "gui/voice/VoicePanelGuide.h"
#include "gui/voice/VoicePanelHost.h"
#include "gui/voice/VoicePanelLayouter.h"
#include "gui/voice/VoicePanelPainter.h"
#include "gui/voice/VoicePanelPointer.h"
#include "gui/voice/VoicePanelReadouts.h"
#include "gui/voice/VoicePanelRects.h"
#include "gui/voice/VoicePanelRoundTrip.h"
#include "gui/voice/VoicePanelRouting.h"
#include "gui/voice/VoicePanelTrig.h"
#include "gui/voice/VowelMap.h"
#include "voice/setup/TriggerTeaching.h"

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
    The work lives in its parts, the VoicePanel* members below; the functions here are the
    panel's entry points, most of them one-line forwards to the part that does the work.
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
    static void setComponentsVisible (std::initializer_list<juce::Component*> components, bool visible);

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

    // INPUT, TUNE and OUT.
    void applyCurvePreset ();
    void setQuietLevel (double db);
    void applyKeyChoice ();
    void syncOutputMatrix ();
    /** The field's text as a number, clamped to 0.25..4, stored and written back with two decimals;
        a text that is no number leaves the value as it was. */
    void applyFormantScale ();

    // The FILE input.
    void loadInputFile (const juce::File& file) { fileInput.loadInputFile (file); }
    void setFileInput (bool on) { fileInput.setFileInput (on); }
    void setRangeFromFile (const std::vector<PitchTracker::Frame>* frames, int attempt)
    {
        fileInput.setRangeFromFile (frames, attempt);
    }

    // Routes.
    std::vector<int> routeSlots () const { return host.routeSlots (); }
    static juce::String routeName (int route) { return VoicePanelRouting::routeName (route); }
    bool isLearnable (int route) const { return routing.isLearnable (route); }
    void sendLearnSweep (int route, float x) { routing.sendLearnSweep (route, x); }
    void handleRouteMenu (int route, int item) { routing.handleRouteMenu (route, item); }
    void showRouteMenu (int row, int route) { routing.showRouteMenu (row, route); }
    void refreshRouteRows () { routing.refreshRouteRows (); }
    void refreshRouteDetail () { routing.refreshRouteDetail (); }
    void updateLearnButtons () { routing.updateLearnButtons (); }
    void setRouteEnabled (int route, bool on) { routing.setRouteEnabled (route, on); }
    bool selectedRouteListed () const { return routing.selectedRouteListed (); }
    bool selectedRouteIsVowel () const noexcept { return routing.selectedRouteIsVowel (); }

    // Key detection.
    void detectKey () { readings.detectKey (); }
    juce::String keyCandidateName (int index) const { return readings.keyCandidateName (index); }
    void applyKeyCandidate (int index) { readings.applyKeyCandidate (index); }

    // Profiles and calibration.
    void refreshProfileList () { calib.refreshProfileList (); }
    void chooseProfileSaveFile () { calib.chooseProfileSaveFile (); }
    void saveCalibrationProfile (const juce::File& file) { calib.saveCalibrationProfile (file); }
    void resetCalibration () { calib.resetCalibration (); }
    void updateCalibrationStatus () { calib.updateCalibrationStatus (); }

    // Trigger pads and kits.
    TriggerPad* selectedPad () { return trigKit.selectedPad (); }
    void refreshPadControls () { trigKit.refreshPadControls (); }
    void updateKitNameLabel () { trigKit.updateKitNameLabel (); }
    void refreshCaptureButton () { trigKit.refreshCaptureButton (); }
    void publishTriggerBank () { trigKit.publishTriggerBank (); }
    bool readKit (const juce::File& file) { return trigKit.readKit (file); }
    bool saveKit (const juce::File& file) { return trigKit.saveKit (file); }
    void saveOpenKit () { trigKit.saveOpenKit (); }
    void saveKitAs () { trigKit.saveKitAs (); }
    void chooseKitToLoad () { trigKit.chooseKitToLoad (); }
    bool loadPadSample (int padIndex, const juce::File& file) { return trigKit.loadPadSample (padIndex, file); }
    void teachTriggerTake () { trigKit.teachTriggerTake (); }
    void showTriggerOutputMenu (int row, juce::Rectangle<int> area) { trigKit.showTriggerOutputMenu (row, area); }
    void applyOutputMenuChoice (int row, int id) { trigKit.applyOutputMenuChoice (row, id); }

    // The guided setup.
    float setupProgress (int group) const { return guide.setupProgress (group); }
    void toggleStepCapture (int step) { guide.toggleStepCapture (step); }
    void syncSetupFromProfile () { guide.syncSetupFromProfile (); }
    void updateSetupStepButtons () { guide.updateSetupStepButtons (); }
    std::pair<juce::String, juce::Colour> inputSourceWarning () const { return guide.inputSourceWarning (); }
    void paintGuidedSetup (juce::Graphics& g) { guide.paintGuidedSetup (g); }
    void paintVowelTakeGrid (juce::Graphics& g) { guide.paintVowelTakeGrid (g); }

    // The pitch views.
    void paintPitchRoll (juce::Graphics& g, juce::Rectangle<int> area, float span, float& centre, bool labels,
                         bool mask)
    {
        painter.paintPitchRoll (g, area, span, centre, labels, mask);
    }
    void paintPitchWheel (juce::Graphics& g, juce::Rectangle<int> area) { painter.paintPitchWheel (g, area); }

    // The round-trip test.
    void startRoundTrip () { roundTrip.startRoundTrip (); }
    void measureRoundTrip () { roundTrip.measureRoundTrip (); }
    void finishRoundTrip (const juce::String& title, const juce::String& detail)
    {
        roundTrip.finishRoundTrip (title, detail);
    }

    /** Rectangles the layout publishes and painting and the pointer use (empty when not shown). */
    using Layout = VoicePanelRects;
    const Layout& getLayout () const noexcept { return layout; }
    std::array<juce::Rectangle<int>, 2> gateHandleBounds;
    std::array<juce::Rectangle<int>, 2> filterHandleBounds;
    juce::Rectangle<float> spectrumBounds;

    // What more than one part reads: the views shown, the capture armed, the voice input switched
    // on by the panel itself, the TUNE roll's span and the tab row.
    bool showSpectrum = false, showPitchWheel = false;
    bool captureArmed = false, startedInput = false;
    float tuneRollSpan = 12.0f;
    std::array<juce::TextButton, tabCount> tabButtons;
    /** The INPUT page's vowel map, built with the host. */
    VowelMap vowelMap;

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
    VoicePanelControls controls{*this};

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
    friend class VoicePanelControls;
    void timerCallback () override { tick (); }

    void configureKnob (juce::Slider&, double min, double max, double step, double value, const juce::String& suffix,
                        const juce::String& tooltip);
    void configureLabel (juce::Label&, const juce::String& text);
    void ensureInputRunning ();
    /** Clears the preset chooser once a correction knob no longer shows the chosen preset. */
    void matchTunePresetName ();
    void buildRouteTargetBox (juce::ComboBox& box, std::atomic<int>* target)
    {
        routing.buildRouteTargetBox (box, target);
    }
    int widestItemWidth (juce::ComboBox& box, int minimum) const { return layouter.widestItemWidth (box, minimum); }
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
