#pragma once

#include "model/Arrangement.h"
#include "model/NoteSequence.h"
#include "model/PlaybackModes.h"
#include "model/ThreadContract.h"
#include "processor/ClapCapabilities.h"
#include "processor/HostTransportPosition.h"
#include "processor/TransportSnapshot.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace quirkstave
{

namespace scan
{
struct RenderOptions;
}

// Types the declarations below name; the parts themselves are reached through getParts ().
struct CCEventRecord;
struct PublishedTriggerCues;
struct PublishedTriggerModRoutes;
struct TriggerNoteContext;
struct SketchDocumentState;
template <typename Snapshot>
class PublishedGuard;
struct EditorViewState;
struct ProcessorCore;
class ProcessorParts;
struct SongNoteBudget;
class MappableParameter;
class MidiBridgeOut;
class PluginScanner;
class SongIdMap;
class TransportAndPreview;

/** The audio processor of every deliverable, one per plug-in instance or standalone window; the
    MIDI-effect edition renders no instrument audio. Each member names its thread; the parts it
    hands out (any thread takes the reference) state theirs. Its work is in ProcessorCore. */
class QuirkstaveAudioProcessor : public juce::AudioProcessor,
                                 public juce::MidiInputCallback,
                                 public clap_juce_extensions::clap_juce_audio_processor_capabilities
{
public:
    enum class Edition
    {
        instrument,
        midiEffect
    };

private:
    const Edition edition;
    threads::AudioThreadId audioThread; // the latest block's, which debug builds check
    // Every part and what the block keeps between blocks: made first, for sketchDoc to name.
    const std::unique_ptr<ProcessorCore> core;

public:
    explicit QuirkstaveAudioProcessor (Edition edition = Edition::instrument); // message thread
    ~QuirkstaveAudioProcessor () override;                                     // message thread

    Edition getEdition () const noexcept { return edition; } // any thread
    ProcessorParts& getParts () noexcept;                    // any thread takes the reference
    const ProcessorParts& getParts () const noexcept;        // see ProcessorParts.h
    using MidiBridgeOut = quirkstave::MidiBridgeOut;         // "Quirkstave MIDI out"
    //============================================================================== the host's calls
    const juce::String getName () const override;                         // any thread
    void prepareToPlay (double sampleRate, int samplesPerBlock) override; // the host's thread, never in a block
    void releaseResources () override;                                    // the host's thread, never in a block
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override; // audio thread
    using AudioProcessor::processBlockBypassed;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override; // audio thread
    double getTailLengthSeconds () const override { return 10.0; }
    bool acceptsMidi () const override { return true; }
    bool producesMidi () const override { return true; }
    bool supportsMPE () const override { return true; }
    bool isMidiEffect () const override { return edition == Edition::midiEffect; }
    juce::AudioProcessorEditor* createEditor () override; // message thread
    bool hasEditor () const override { return true; }
    int getNumPrograms () override { return 1; }
    int getCurrentProgram () override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    /** The host's save: the state as the instance holds it (writeCurrentState), or while a restored
        state that was cut on load is not yet edited, the bytes that state came as. Any thread but
        the audio thread. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** The state as the instance holds it now, for the sketch's own files. Any thread but the
        audio thread. */
    void writeCurrentState (juce::MemoryBlock& destData);
    void setStateInformation (const void* data, int sizeInBytes) override; // any thread but the audio thread
    /** setStateInformation that says whether the state was taken: false for one it refuses, which
        leaves the sketch as it was. Any thread but the audio thread. */
    bool restoreHostState (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override; // any thread

    class QuirkstavePlayHead; // what hosted plug-ins see as the host
    //============================================================================== state switching
    class StateSwitchAsync; // hands a state switch the block asked for to the message thread
    class StateSwitchPoll;
    static int stateNumberFromParameter (float value) noexcept; // any thread
    void clearRequestedStateNotes () noexcept;                  // any thread
    juce::int64 getRequestedStateNotes () const noexcept;       // any thread
    int getPendingStateNumber () const noexcept;                // any thread
    std::atomic<bool> recordArmed{false};                       // written by the message thread, read by any thread
    /** The record timing offset in milliseconds ("recordOffsetMs"): read from the settings when
        the processor is made and at each prepare, and set by the record panel. Written by the message thread, read
        by the audio thread. */
    std::atomic<int> recordOffsetMs{0};
    std::atomic<bool> hostBypassed{false};      // bypassed or suspended: written by the audio thread, read by any
    std::atomic<bool> stateSwitchLanded{false}; // a pending State plays: the audio thread sets, the roll takes
    //============================================================================== transport (see TransportAndPreview)
    void setLoopRange (double start, double end) noexcept;            // any thread but the audio thread, one writer
    void setLoopSection (bool on, double start, double end) noexcept; // any thread but the audio thread, one writer
    TransportSnapshot& getTransport () noexcept;                      // any thread
    TransportAndPreview& getTransportAndPreview () noexcept;          // any thread
    const TransportAndPreview& getTransportAndPreview () const noexcept;
    std::pair<int, int> getTimeSignature () const noexcept;          // any thread
    void setTimeSignature (int numerator, int denominator) noexcept; // any thread
    double getBeatsPerBar () const noexcept;                         // any thread
    HostTransportPosition hostPosition () const noexcept;            // any thread
    void setSoloCount (int count, bool resync) noexcept;             // any thread
    int getSoloCount () const noexcept;                              // any thread
    //============================================================================== trigger learn
    bool postTriggerLearn (int cue, int note, int channel, juce::uint64 counter) noexcept; // audio thread
    /** One pass k of a playing cue's note, re-entering its region at b, over [passStart, passEnd):
        at most one copy into the block's merged notes. Audio thread (the trigger windows). */
    bool emitTriggerCue (const quirkstave::TriggerNoteContext& note, int k, double b, double passStart,
                         double passEnd) noexcept;
    bool takePendingTriggerLearn (int cueCount, int& cue, int& note) noexcept; // message thread
    bool applyPendingTriggerLearn (quirkstave::NoteData& out);                 // message thread (the editor tick)
    std::atomic<int> ccLearnCc{0}, ccLearnMidiChannel{1}, ccLearnCount{0};     // the audio thread, count last
    //============================================================================== processing lock, buses, latency
    juce::CriticalSection& getProcessingLock () noexcept; // any thread but the audio thread
    void setVoiceBus (int index);                         // any thread but the audio thread (suspends processing)
    int getVoiceBusIndex () const noexcept;               // any thread
    void updateReportedLatency ();                        // message thread
    void refreshReportedLatency ();                       // message thread
    const juce::MidiBuffer& removeEchoedOutput ();        // audio thread
    int getGeneratorBlockSize () const noexcept;          // message thread, while no block runs
    std::atomic<bool> renderHoldOff{false}; // set by any thread; the audio thread stays silent while it is
    //============================================================================== MIDI sources, one ring each
    void pushInjectedMidiMessage (const juce::MidiMessage& m) noexcept; // message thread
    void pushGuiMidiMessage (const juce::MidiMessage& m) noexcept;      // message thread
    void flushGuiMidi () noexcept;                                      // message thread (the editor tick)
    void pushTimedMidiMessage (const juce::MidiMessage& m) noexcept;    // voice thread
    /** How long the oldest voice message waited when a block took it, smoothed (ms); 0 until the
        first. Any thread. */
    double getVoiceQueueAgeMs () const noexcept;
    bool pushKeyboardRecordedNote (quirkstave::NoteData&& note);    // message thread
    bool pushAudioToGuiMidiEvent (const CCEventRecord& e) noexcept; // audio thread
    bool popAudioToGuiMidiEvent (CCEventRecord& out) noexcept;      // message thread
    void handleIncomingMidiMessage (juce::MidiInput* source,
                                    const juce::MidiMessage& message) override; // device thread
    bool setMidiInputEnabled (const juce::String& identifier, bool enable);     // message thread
    /** The standalone's inputs, by the names the sketch keeps; its device manager opens them. */
    void setEnabledMidiInputIds (const juce::StringArray& names); // message thread
    juce::StringArray getOpenMidiInputs () const;                 // message thread
    int millisecondsSinceMidiInput (const juce::String& identifier,
                                    bool channelMessagesOnly = false) const;              // any thread
    int getDroppedInputCount () const noexcept;                                           // any thread
    bool isHardwareInputStalled () const noexcept;                                        // any thread
    void logSentExpression (const juce::MidiMessage& message, float exactValue) noexcept; // audio thread
    float lookupExactValue (int kind, int channel, int raw, int tolerance) noexcept;      // audio thread
    //============================================================================== instruments and parts
    InstrumentMode getInstrumentMode () const noexcept;    // any thread
    void setInstrumentMode (InstrumentMode mode) noexcept; // any thread
    bool usesBuiltInInstrument () const noexcept { return getInstrumentMode () != InstrumentMode::hostedPlugin; }
    void renderBuiltInInstrument (InstrumentMode mode, juce::AudioBuffer<float>&, juce::MidiBuffer&); // audio thread
    void renderActiveInstrument (juce::AudioBuffer<float>& a, juce::MidiBuffer& m);                   // audio thread
    void requestRollRepaint () noexcept;                                                              // any thread
    juce::uint32 getRollRepaintCount () const noexcept;                                               // any thread
    void setLayerAudioOnly (bool only) noexcept;                                                      // any thread
    PluginScanner& getPluginScanner (); // message thread; made on first use
    void renderCCLanes (double startBeat, double lengthBeats, int numSamples, juce::MidiBuffer& out) noexcept; // audio
    //============================================================================== mapped parameters
    void setParamMapping (int index, int hostedParam, const juce::String& name, int fxSlot); // message thread
    void clearParamMapping (int index);                                                      // message thread
    void resetParamMappings ();                                                              // message thread
    void applyMappedParameter (int index, float value) noexcept;                             // any thread, never waits
    MappableParameter* getMappableParameter (int index) const noexcept; // any thread after the constructor
    void nudgeUndoGuard ();                                             // any thread after the constructor
    juce::AudioParameterFloat* getUndoGuardParameter () const noexcept;
    juce::AudioParameterFloat* getPlayTriggerParameter () const noexcept;
    juce::AudioParameterFloat* getStateSelectParameter () const noexcept;
    //============================================================================== previews and the edit overlay
    //(message thread)
    bool startPreview (const std::vector<quirkstave::NoteData>& notes, double startBeat, double lengthBeats, int loop,
                       int id);
    bool updatePreview (const std::vector<quirkstave::NoteData>& notes, double startBeat, double lengthBeats, int id);
    void stopPreview (int id);
    void toggleOwnTransport (double beat);
    void setEditOverlay (const std::vector<quirkstave::NoteData>& notes);
    void refreshEditOverlay ();
    void clearEditOverlay ();
    bool isEditOverlayActive () const noexcept;    // any thread
    bool isPreviewPlaying () const noexcept;       // any thread
    bool isPreviewId2Or3Playing () const noexcept; // any thread
    void setPreviewsToMidiOut (int mode) noexcept;
    //============================================================================== song playback (message thread)
    bool isArrangementTrivial ();
    int flattenArrangement (SongIdMap& ids, quirkstave::Arrangement& source, quirkstave::NoteSequence& target,
                            bool triggerClips, SongNoteBudget& budget);
    void rebuildSongSequence ();
    bool waitForSongBuild (int timeoutMs = 30000);
    std::vector<quirkstave::NoteData> collectExportNotes ();
    std::vector<quirkstave::NoteData> collectSongNotes ();
    bool renderJobRun (const juce::File& output, const std::vector<quirkstave::NoteData>& notes,
                       scan::RenderOptions options, bool hosted, InstrumentMode mode,
                       const std::atomic<bool>* cancel); // a worker thread, under the processing lock
    void setSongMode (bool on) noexcept;
    bool getSongMode () const noexcept;
    void setBoundPattern (int patternId) noexcept; // any thread: the sketch's "boundPattern"
    int getBoundPattern () const noexcept;
    bool songPlaybackActive () const noexcept;         // any thread
    bool songHasTriggerNotes () const noexcept;        // any thread
    juce::int64 getSongNotesDropped () const noexcept; // any thread
    //============================================================================== the sketch
    SketchDocumentState& sketchDoc;                    // the document's own state: each part names its lock
    void ensurePatternExists ();                       // message thread, or a restore under the arrangement lock
    void markNotesSaved () noexcept;                   // message thread, or a restore
    bool hasUnsavedNotes () const noexcept;            // message thread
    void tellHostStateChanged () noexcept;             // any thread
    void checkSavedStateChanged ();                    // message thread (the state poll)
    int getSavedStateLooks () const noexcept;          // message thread
    void beginRevision (const juce::String& kind);     // any thread
    void commitRevision (bool succeeded);              // message thread
    juce::String getSketchPath () const;               // any thread
    void setSketchPath (const juce::String& fullPath); // message thread
    juce::String getInstanceName () const;             // any thread
    juce::String getSketchId ();                       // any thread: hosts may save on their own thread
    // Message thread. Returns how many of the document's notes could not be taken (past the cap or damaged), or -1
    // when the document was refused whole (it would save past what a load accepts) and nothing changed.
    int loadSketchPartial (const void* data, int sizeInBytes, bool includeNotes, bool includeSynth, bool addToRoll,
                           bool keepLook);
    static void cleanupScanRenderFiles (); // any thread but the audio thread
    void publishTriggerCues ();            // any thread but the audio thread, under sketchDoc.triggerLock
    using PublishedTriggerCues = quirkstave::PublishedTriggerCues;
    using PublishedTriggerModRoutes = quirkstave::PublishedTriggerModRoutes;
    quirkstave::PublishedGuard<PublishedTriggerCues> acquireTriggerCues () noexcept;           // audio thread
    quirkstave::PublishedGuard<PublishedTriggerModRoutes> acquireTriggerModRoutes () noexcept; // audio thread
    void purgeRetiredTriggerCues ();                                                           // message thread
    void purgeRetiredTriggerModRoutes ();                                                      // message thread
    //============================================================================== self-test (message thread)
    void startSelfTestOnMessageThread ();
    void runSelfTest (); // does not return
    int runSelfTestChecks (const juce::StringArray& args, juce::StringArray& reportLines);
    void addSelfTestResult (const juce::String& name, bool passed, const juce::String& detail);
    //============================================================================== host capabilities
    bool isBitwigHost () const noexcept;               // any thread
    void setClapHostName (const char* name) override;  // main thread, before the first block
    bool isClapWrapper () const noexcept;              // any thread
    bool setBitwigPerNote (bool on) noexcept;          // any thread
    bool applyBitwigPerNoteSetting (bool on) noexcept; // message thread
    bool getBitwigPerNote () const noexcept;           // any thread
    bool isBitwigPerNoteActive () const noexcept;      // any thread
    int getPerNoteNotesSent () const noexcept;         // any thread: notes sent with per-note expressions
    // The CLAP wrapper asks these on any thread; it takes the outbound events on the audio thread.
    bool supportsNoteDialectClap (bool isInput) const noexcept override { return ! isInput && isBitwigHost (); }
    bool prefersNoteDialectClap (bool isInput) const noexcept override;
    bool supportsOutboundEvents () const noexcept override;
    void addOutboundEventsToQueue (const clap_output_events_t* out, const juce::MidiBuffer& midi,
                                   int sampleOffset) override;
    //============================================================================== the interface's side
    quirkstave::EditorViewState copyEditorViewState () const; // any thread
    juce::int64 getSilentBlockCount () const noexcept;        // any thread
    //============================================================================== instances (see ProcessorLink.cpp)
    std::vector<quirkstave::NoteData> getOwnNotes () const;    // any thread
    QuirkstaveAudioProcessor* getNoteLinkedInstance () const;  // any thread (under the link lock)
    void startNoteLink (QuirkstaveAudioProcessor* target);     // message thread
    void pushLinkedEdits ();                                   // message thread
    void endNoteLink ();                                       // message thread
    void dropLinkForStateLoad ();                              // the loading thread
    bool borrowSynth (QuirkstaveAudioProcessor* target);       // message thread
    void restoreOwnSynth ();                                   // message thread
    bool takeLinkRefused () noexcept;                          // any thread
    QuirkstaveAudioProcessor* getSynthLinkedInstance () const; // any thread (under the link lock)

protected:
    // Audio thread: every note render of a block; virtual so that a test's subclass sees each one.
    virtual void renderNotes (juce::MidiBuffer& out, double start, double end, int numSamples, bool playing);

private:
    // The instance registry's removal listener; message thread, registry unlocked.
    void onInstanceRemoved (QuirkstaveAudioProcessor* removed);

    friend struct ProcessorCore;
    friend class ProcessorState;
    friend struct TriggerPart;
    friend struct RecordingPart;
    friend class ProcessorRollHost;
    friend struct RestorePart;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuirkstaveAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuirkstaveAudioProcessor)
};

/** Message thread: the automation lane's name for mappable parameter index ("Param k+1" when the
    target has no name); empty when unmapped. */
juce::String parameterLaneLabel (const QuirkstaveAudioProcessor& processor, int parameterIndex);

} // namespace quirkstave
