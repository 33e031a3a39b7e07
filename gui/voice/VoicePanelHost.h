#pragma once

#include "gui/voice/VoiceSetupActions.h"
#include "voice/InputRecorder.h"
#include "voice/VoiceCalibrator.h"
#include "voice/VoiceEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quirkstave
{

/** A point of a voice curve pad: x and y 0..1, and the bend (-1..1) of the segment it starts. */
struct CurvePoint
{
    float x = 0.0f, y = 0.0f, bend = 0.0f;
};

/** The editor's own voice options that the panel reads and writes (plain fields, message thread).
    The editor owns one; a test owns its own. */
struct VoicePanelOptions
{
    int style = 1;       // 1..5
    int scaleChoice = 1; // the Scale chooser, 1..8 (1 Chromatic)
    int keyChoice = 100; // 100 follows the roll, 1..12 = C..B
    int curvePreset = 1; // 1..6
    bool gateSame = true, anchorQuiet = true;
    float rangeLowCopy = 36.0f, rangeHighCopy = 84.0f;
    int tuneBindMode = -1; // -1 always, 0 MIDI key, 1 middle mouse, 2 Ctrl, 3 Alt
    bool tuneBindHold = true, tuneBindLatch = false;
    bool monNotes = true, monExpr = true, monTrigs = true;
    float cardAudio = 1.75f, cardVowel = 0.7f, cardPitch = 1.05f;
    int stripExtra = 0;
    bool stripPinned = false;
    /** The curve pads' points: 0 dynamics ("PadDyn"), then the routes in their fixed order. */
    std::array<std::vector<CurvePoint>, 12> padPoints;
    /** The roll's live trace of the sung note. */
    bool voiceTrace = true;
    /** The TRIG master switch as the user left it; the engine's flag also needs a taught pad. */
    bool triggersSwitch = false;
};

/** What the host side publishes for the panel's tick; every value read without waiting. */
struct VoicePanelLiveStatus
{
    double hostSampleRate = 0.0;
    int hostBlockSize = 0;
    int inputSource = 0; // 0 none, 1 side-chain, 2 voice bus
    std::uint64_t blockCounter = 0;
    bool hostInputConnected = false;
    int busIndex = 0;
    bool busMapped = false;
    std::uint64_t senderCounter = 0;
    double senderSampleRate = 0.0;
    std::uint32_t readerConflicts = 0;
    bool busVersionMismatch = false;
    double queueAgeMs = 0.0;
    int hostedSynthLatency = 0;
    // Standalone device, when one is open; its type is the chosen one even with none open.
    bool deviceOpen = false;
    double deviceRate = 0.0;
    int deviceBlock = 0, deviceInputChannels = 0;
    juce::String deviceName, deviceType;
};

/** The panel's one way into the program: the editor implements it, the tests fake it. Message
    thread, except where a method says otherwise. */
class VoicePanelHost
{
public:
    virtual ~VoicePanelHost () = default;

    virtual VoiceEngine& voiceEngine () = 0;
    virtual InputRecorder& inputRecorder () = 0;
    virtual VoiceCalibrator& voiceCalibrator () = 0;
    virtual VoicePanelOptions& voiceOptions () = 0;

    /** The roll's centred notice, title plus detail. */
    virtual void showNotice (const juce::String& title, const juce::String& detail) = 0;

    virtual bool isStandalone () const = 0;
    virtual bool isMidiEffect () const = 0;
    /** The application's UI scale factor (before the panel clamps it). */
    virtual float uiScale () const = 0;

    /** Voice input on or off (live preview, "previewMonitor"). */
    virtual void setVoiceInputActive (bool on) = 0;
    virtual bool isPreviewMonitorOn () const = 0;
    /** Live monitoring as MONITOR last set it ("previewPlayback"): trigger hits sound while it is on
        even when the voice input is off. */
    virtual bool isLiveMonitoringOn () const = 0;
    virtual void setLiveMonitoring (bool on) = 0;
    /** Standalone: attaches the recorder to the application's audio device; false when it could not. */
    virtual bool attachDeviceInput () = 0;
    /** The record-arm flag of the source strip: takes are recorded while the transport plays. */
    virtual bool isRecordArmed () const = 0;
    virtual void setRecordArmed (bool on) = 0;

    /** What a take records: 0 notes, 1 expression, 2 trigger hits, 3 the spectrogram overlay. */
    virtual bool recordsCapture (int which) const = 0;
    virtual void setRecordsCapture (int which, bool on) = 0;

    /** Plain notes without bends ("flatNotes"), as a take places them. */
    virtual bool flatNotes () const = 0;
    virtual void setFlatNotes (bool on) = 0;
    /** The closest spacing of printed automation points, milliseconds. */
    virtual int printSpacingMs () const = 0;
    virtual void setPrintSpacingMs (int ms) = 0;
    /** "Polish printed notes" (settings key voicePolishPass); setting it saves the settings file. */
    virtual bool polishPrintedNotes () const = 0;
    virtual void setPolishPrintedNotes (bool on) = 0;
    /** After the options' voiceTrace changed: off empties the roll's live trace; the roll repaints. */
    virtual void refreshVoiceTrace () = 0;

    /** The tuning choice the editor's voice tick turns into the engine's target notes. */
    virtual int scaleSelection () const = 0;
    virtual void setScaleSelection (int selection) = 0;
    virtual int keyRoot () const = 0;
    virtual void setKeyRoot (int root) = 0;
    /** The processor's MIDI bind key for the tuning gate (-1 none) and its learn and toggle flags. */
    virtual int tuneBindKey () const = 0;
    virtual bool isTuneBindLearning () const = 0;
    virtual void setTuneBindLearning (bool armed) = 0;
    virtual void clearTuneBindKey () = 0;
    virtual void setTuneBindToggle (bool toggle) = 0;
    /** The editor's tune bind source and hold, mirrored where the editor's tick reads them. */
    virtual void setTuneBindSource (int mode, bool hold) = 0;

    /** Octave and semitone transpose live in the engine; the voice bus belongs to the processor. */
    virtual int selectedVoiceBus () const = 0;
    virtual void selectVoiceBus (int bus) = 0;
    /** One line on how to feed the plug-in on that bus in the current host. */
    virtual juce::String hostRoutingHint (int bus) const = 0;
    virtual VoicePanelLiveStatus liveStatus () const = 0;
    /** Zeroes a foreign bus abandoned for two seconds; true while its mismatch line still shows. */
    virtual bool checkVoiceBusMismatch () = 0;

    /** The current voice profile's pitch range, as a dropped file measured it. */
    virtual void setProfileRange (float low, float high) = 0;
    /** Standalone: the audio device settings; plug-ins have no device of their own. */
    virtual void showAudioSettings () = 0;
    /** Arms the processor's direct test tone, straight to the output, for that many samples; the
        count it replaced (non-zero: a tone was still sounding). */
    virtual int armLatencyTestWindow (int samples) = 0;
    /** A message through the processor's interface-to-audio MIDI queue (dropped when full). */
    virtual void sendGuiMidi (const juce::MidiMessage& message) = 0;
    /** A message through the processor's time-stamped voice queue (dropped when full). */
    virtual void sendTimedMidi (const juce::MidiMessage& message) = 0;
    /** A route's own print spacing in milliseconds (0: the same as all). */
    virtual int routeSpacingMs (int route) const = 0;
    virtual void setRouteSpacingMs (int route, int ms) = 0;
    /** Keeps the route rows and every route's print spacing with the sketch, as they are now. */
    virtual void storeRoutePrintRates () = 0;
    /** The full path of the latest voice take (empty when none). */
    virtual juce::String lastTakeFile () const { return {}; }
    /** The latest take's file went to the Trash: the editor stops offering it. */
    virtual void forgetLastTakeFile () {}
    /** The routes shown as rows on the ROUTES tab, in row order (at most 11, no repeats). */
    virtual std::vector<int> routeSlots () const = 0;
    virtual void setRouteSlots (std::vector<int> slots) = 0;
    /** The voice note is released through the interface ring. */
    virtual void releaseVoiceNote () = 0;
    /** Analyses the whole loaded file in the background and places its notes at the playhead. */
    virtual void printFileInBackground () = 0;
    /** Presets, profiles and calibration files; null where the host keeps none. */
    virtual VoiceSetupActions* voiceSetup () { return nullptr; }
};

} // namespace quirkstave
