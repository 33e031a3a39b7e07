/*
 * Stands in for the owner of a voice panel, so that panel code can run without an editor or a
 * processor. Most setters store a value that the matching getter returns, while requests with an
 * outside effect are counted or listed for a test to read. The engine, recorder, calibrator and
 * options are handed out by reference, so this object must outlive whatever holds on to them. The
 * fields are public: a test sets the starting state directly and inspects the outcome the same
 * way.
 */
#pragma once

#include "gui/voice/VoicePanelHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quirkstave::test
{

/** The panel's host with the real voice engine, input recorder and calibrator behind it and plain
    fields for everything the editor and the processor would keep. */
class FakeVoicePanelHost : public VoicePanelHost
{
public:
    VoiceEngine engine;
    InputRecorder recorder;
    VoiceCalibrator calibrator;
    VoicePanelOptions options;
    std::vector<std::pair<juce::String, juce::String>> notices;
    bool standalone = false, midiEffect = false, monitor = false, armed = false, liveMonitoring = false;
    float scale = 1.0f;
    std::array<bool, 4> capture{true, true, true, false};
    bool flat = false;
    // A bindKey of -1 means no key is bound, the value clearTuneBindKey puts back. No method here
    // stores another, so a test that needs a bound key writes the field itself.
    int spacingMs = 15, selection = 0, root = 0, bindKey = -1, bindSource = -1, bus = 0;
    bool polish = true;
    int traceRefreshes = 0;
    bool learning = false, bindHold = true, bindToggle = false;
    int voiceInputCalls = 0, releases = 0, attachCalls = 0;
    VoicePanelLiveStatus status;
    float profileLow = 0.0f, profileHigh = 0.0f;

    VoiceEngine& voiceEngine () override { return engine; }
    InputRecorder& inputRecorder () override { return recorder; }
    VoiceCalibrator& voiceCalibrator () override { return calibrator; }
    VoicePanelOptions& voiceOptions () override { return options; }
    void showNotice (const juce::String& title, const juce::String& detail) override
    {
        notices.emplace_back (title, detail);
    }
    bool isStandalone () const override { return standalone; }
    bool isMidiEffect () const override { return midiEffect; }
    float uiScale () const override { return scale; }
    // Counts calls, not changes: switching on twice and off once gives 3, with monitor left false.
    // Live monitoring is a separate flag that this doesn't touch.
    void setVoiceInputActive (bool on) override
    {
        monitor = on;
        ++voiceInputCalls;
    }
    bool isPreviewMonitorOn () const override { return monitor; }
    bool isLiveMonitoringOn () const override { return liveMonitoring; }
    void setLiveMonitoring (bool on) override { liveMonitoring = on; }
    // Refuses each time, so a caller takes its path for an input that could not be attached; the
    // count shows how often it tried.
    bool attachDeviceInput () override
    {
        ++attachCalls;
        return false;
    }
    bool isRecordArmed () const override { return armed; }
    void setRecordArmed (bool on) override { armed = on; }
    // An index outside 0 to 3 is pulled to the nearest end, here and in the setter: 7 reads the
    // fourth flag, -1 the first.
    bool recordsCapture (int which) const override { return capture[(size_t) juce::jlimit (0, 3, which)]; }
    void setRecordsCapture (int which, bool on) override { capture[(size_t) juce::jlimit (0, 3, which)] = on; }
    bool flatNotes () const override { return flat; }
    void setFlatNotes (bool on) override { flat = on; }
    int printSpacingMs () const override { return spacingMs; }
    void setPrintSpacingMs (int ms) override { spacingMs = ms; }
    bool polishPrintedNotes () const override { return polish; }
    void setPolishPrintedNotes (bool on) override { polish = on; }
    void refreshVoiceTrace () override { ++traceRefreshes; }
    int scaleSelection () const override { return selection; }
    void setScaleSelection (int s) override { selection = s; }
    int keyRoot () const override { return root; }
    void setKeyRoot (int r) override { root = r; }
    int tuneBindKey () const override { return bindKey; }
    bool isTuneBindLearning () const override { return learning; }
    void setTuneBindLearning (bool a) override { learning = a; }
    // Ends learning as well as dropping the key; the bind's source, hold and toggle settings stay
    // as they were.
    void clearTuneBindKey () override
    {
        learning = false;
        bindKey = -1;
    }
    void setTuneBindToggle (bool t) override { bindToggle = t; }
    void setTuneBindSource (int mode, bool hold) override
    {
        bindSource = mode;
        bindHold = hold;
    }
    int selectedVoiceBus () const override { return bus; }
    void selectVoiceBus (int b) override { bus = b; }
    // The bus number counts from 0 and becomes a letter: 2 gives 'A' + 2, bus C. Only 0 to 25 give
    // a capital letter.
    juce::String hostRoutingHint (int b) const override
    {
        return "Add Quirkstave Audio Send on bus " + juce::String::charToString ((juce::juce_wchar) ('A' + b))
               + " to your mic track";
    }
    VoicePanelLiveStatus liveStatus () const override { return status; }
    // Reads the same status that liveStatus returns, so setting that one field keeps both answers
    // in step.
    bool checkVoiceBusMismatch () override { return status.busVersionMismatch; }
    void setProfileRange (float low, float high) override
    {
        profileLow = low;
        profileHigh = high;
    }
    void showAudioSettings () override {}
    void releaseVoiceNote () override { ++releases; }
    int prints = 0;
    void printFileInBackground () override { ++prints; }
    std::vector<int> tones;
    std::vector<juce::MidiMessage> guiMidi;
    // Notes the requested length and returns 0 at once; no test tone is played.
    int armLatencyTestWindow (int samples) override
    {
        tones.push_back (samples);
        return 0;
    }
    void sendGuiMidi (const juce::MidiMessage& m) override { guiMidi.push_back (m); }
    std::vector<juce::MidiMessage> timedMidi;
    std::array<int, VoiceEngine::numRoutes> routeSpacing{}, storedRouteSpacing{};
    void sendTimedMidi (const juce::MidiMessage& m) override { timedMidi.push_back (m); }
    // The route indexes the array unclamped, unlike the capture flags, so it must be from 0 to
    // numRoutes - 1.
    int routeSpacingMs (int r) const override { return routeSpacing[(size_t) r]; }
    void setRouteSpacingMs (int r, int ms) override { routeSpacing[(size_t) r] = ms; }
    // Takes a snapshot: a spacing changed afterwards shows in routeSpacing but not in the stored
    // copy until this is called again.
    void storeRoutePrintRates () override { storedRouteSpacing = routeSpacing; }
    std::vector<int> slots{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    juce::String takePath;
    juce::String lastTakeFile () const override { return takePath; }
    void forgetLastTakeFile () override { takePath.clear (); }
    std::vector<int> routeSlots () const override { return slots; }
    void setRouteSlots (std::vector<int> s) override { slots = std::move (s); }
};

} // namespace quirkstave::test
