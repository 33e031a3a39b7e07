#pragma once

#include "engine/ExpandedNotes.h"
#include "model/Arrangement.h"
#include "model/NoteSequence.h"
#include "model/PlaybackModes.h"
#include "model/ThreadContract.h"
#include "processor/ClapCapabilities.h"
#include "processor/InstrumentKeys.h"
#include "processor/InterfaceRings.h"
#include "processor/Metronome.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchRecords.h"
#include "processor/TransportAndPreview.h"
#include "processor/TriggerCues.h"
#include "processor/TriggerPads.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace quirkstave
{

namespace scan
{
struct RenderOptions;
}

// The processor's parts, made by its constructor. Those with a getter below are the interface's
// too; the rest are used only by processor/ sources.
struct BlockObservation;
struct BlockState;
struct EditorHandOver;
struct EditorViewState;
struct RestorePart;
struct SketchLists;
struct TriggerLearnMailbox;
class InstanceLink;
class SavedStateWatch;
class SongPlayback;
struct EnginePart;
struct InstrumentPart;
struct RecordingPart;
struct TriggerPart;
struct VoicePart;
class ProcessorRollHost;
class RollHost;

class AudioLayerSet;
class BuiltInKit;
class BuiltInSampler;
class BuiltInSynth;
class FxChain;
class HardwareMidiInput;
class InputRecorder;
class MidiBridgeOut;
class MidiEngine;
class Recorder;
class SoundFontPlayer;
class TriggerMergedNotes;
class TriggerPlayer;
class VoiceBus;
class VoiceEngine;
class MappableParameter;
class PluginScanner;
class SongIdMap;
class SynthHost;
struct SongNoteBudget;

/** Built-in synth control 0..19 of a mapped parameter, with the value 0..1 converted to the
    control's own range. Any thread: the synth's mapped setters store single values. */
void applyBuiltInSynthControl (BuiltInSynth& synth, int control, float value) noexcept;

/** The audio processor of every deliverable: one per plug-in instance or standalone window.

    The edition is fixed at construction: the MIDI-effect build reports itself as a MIDI effect
    and renders no instrument audio.

    Threads: each member says which thread may use it ("audio thread", "message thread", "any
    thread"). The parts the processor owns (TransportAndPreview, Metronome, HardwareMidiInput,
    MidiBridgeOut, the instruments, the rings) state their own contracts; a getter that hands one
    out may be called on any thread. What the audio thread leaves for the interface is in the
    block observation (getObservation ()), as atomics. */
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

    explicit QuirkstaveAudioProcessor (Edition edition = Edition::instrument); // message thread
    ~QuirkstaveAudioProcessor () override;                                     // message thread

    Edition getEdition () const noexcept { return edition; } // any thread

    using MidiBridgeOut = quirkstave::MidiBridgeOut; // "Quirkstave MIDI out"

    //==============================================================================
    const juce::String getName () const override; // any thread
    /** The host's thread, never inside a block; both take the processing lock and end what sounds. */
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources () override;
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
    /** Any thread but the audio thread: hosts save and restore on their own threads. A restore
        hands its message-thread steps to the message thread (see RestoreSteps). */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override; // any thread

    //============================================================================== play head
    /** What hosted plug-ins and effects see as the host: written by the audio thread each block,
        read lock-free by any thread. */
    class QuirkstavePlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition () const override; // any thread

        std::atomic<double> tempo{120.0}, position{0.0};
        std::atomic<bool> playing{false};
        std::atomic<double> sampleRate{44100.0};
    };
    QuirkstavePlayHead& getOwnPlayHead () noexcept { return playHead; } // any thread

    //============================================================================== state switching
    /** The block only raises a flag (posting a message from the audio thread could allocate or
        lock); this timer (see StateSwitchPoll.h) looks at it on the message thread. */
    class StateSwitchPoll;

    /** Asked on the message thread before a state switch; set and cleared there. */
    struct BusyCheck
    {
        virtual ~BusyCheck () = default;
        virtual bool isBusy () const = 0;
    };

    static int stateNumberFromParameter (float value) noexcept;                                  // any thread
    void clearRequestedStateNotes () noexcept { requestedStateNotes = 0; }                       // any thread
    juce::int64 getRequestedStateNotes () const noexcept { return requestedStateNotes.load (); } // any thread
    int getPendingStateNumber () const noexcept { return pendingStateNumber.load (); }           // any thread
    std::atomic<bool> recordArmed{false}; // written by the message thread, read by any thread
    /** Set while the host bypasses the processor or has suspended it; written by the audio thread
        each block, read by any thread. */
    std::atomic<bool> hostBypassed{false};
    BusyCheck* busyCheck = nullptr; // message thread

    //============================================================================== transport (see TransportAndPreview)
    /** The loop and the loop section, under the snapshot's sequence counter. Any thread but the
        audio thread, one writer at a time (the message thread, or a state load). */
    void setLoopRange (double start, double end) noexcept { ownTransport.getLoop ().setLoopRange (start, end); }
    void setLoopSection (bool on, double start, double end) noexcept;
    TransportSnapshot& getTransport () noexcept { return ownTransport.getLoop (); }                     // any thread
    TransportAndPreview& getTransportAndPreview () noexcept { return ownTransport; }                    // any thread
    std::pair<int, int> getTimeSignature () const noexcept { return ownTransport.getTimeSignature (); } // any thread
    void setTimeSignature (int numerator, int denominator) noexcept;                                    // any thread
    double getBeatsPerBar () const noexcept { return ownTransport.getBeatsPerBar (); }                  // any thread
    /** Where the host's transport stood at the last block, when the host told it. Any thread. */
    TransportAndPreview::HostPosition hostPosition () const noexcept { return ownTransport.getHostPosition (); }
    void setSoloCount (int count, bool resync) noexcept;             // any thread
    int getSoloCount () const noexcept { return soloCount.load (); } // any thread

    /** The own transport (play button, "play_trigger", previews). Any thread. */
    void startOwnTransport (double fromBeat) noexcept { ownTransport.start (fromBeat); }
    void stopOwnTransport () noexcept { ownTransport.stop (); }
    bool isOwnTransportPlaying () const noexcept { return ownTransport.isPlaying (); }
    double getOwnPosition () const noexcept { return ownTransport.getPosition (); }
    void requestPanic () noexcept { ownTransport.requestPanic (); }
    void requestStop () noexcept { ownTransport.requestStop (); }

    //============================================================================== previews and trigger learn
    bool isPreviewActive () const noexcept { return ownTransport.isPreviewActive (); }          // any thread
    int getPreviewGeneration () const noexcept { return ownTransport.getPreviewGeneration (); } // any thread

    /** The armed cue and the learned key between the threads (see TriggerLearnMailbox). Any
        thread takes the reference. */
    TriggerLearnMailbox& getTriggerLearn () noexcept { return *triggerLearn; }
    const TriggerLearnMailbox& getTriggerLearn () const noexcept { return *triggerLearn; }
    bool postTriggerLearn (int cue, int note, int channel, juce::uint64 counter) noexcept; // audio thread
    /** Message thread: empties the mailbox; true, with the cue and note, only when the learn still
        belongs to the armed cue (nothing changed since) and fits a list of cueCount cues. */
    bool takePendingTriggerLearn (int cueCount, int& cue, int& note) noexcept;
    /** Message thread (the editor tick, until it returns false): applies a pending learn to its
        cue and publishes, frees retired trigger snapshots, then moves one finished recorded note
        into out; false when no recorded note waits. */
    bool applyPendingTriggerLearn (quirkstave::NoteData& out);

    //============================================================================== processing lock, buses, latency
    juce::CriticalSection& getProcessingLock () noexcept { return processingLock; } // any thread but the audio thread
    void setVoiceBus (int index); // any thread but the audio thread (suspends processing)
    int getVoiceBusIndex () const noexcept { return voiceBusIndex; } // any thread
    void updateReportedLatency ();                                   // message thread
    void refreshReportedLatency ();                                  // message thread
    const juce::MidiBuffer& removeEchoedOutput ();                   // audio thread
    /** What the last prepare gave the generators. Message thread, while no block runs. */
    int getGeneratorBlockSize () const noexcept;
    std::atomic<bool> renderHoldOff{false}; // set by any thread; the audio thread stays silent while it is

    //============================================================================== MIDI sources
    // The rings have one producer each: the message thread for these three.
    /** Hands a message to the next block as incoming MIDI at sample 0, like the host's or a
        device's; a full ring drops it, never a note-off. Message thread. */
    void pushInjectedMidiMessage (const juce::MidiMessage& m) noexcept;
    void pushGuiMidiMessage (const juce::MidiMessage& m) noexcept; // message thread
    /** Message thread (the editor tick): sends releases still owed from a full ring. */
    void flushGuiMidi () noexcept;
    /** Any thread: interface messages dropped because the ring was full (never releases). */
    int getGuiMidiDropped () const noexcept { return guiRing.getDroppedCount (); }
    void pushTimedMidiMessage (const juce::MidiMessage& m) noexcept { timedRing.push (m); } // voice thread
    /** Audio to interface: notes that live recording finished, and captured controller events. */
    bool popRecordedNote (quirkstave::NoteData& out);               // message thread
    bool pushKeyboardRecordedNote (quirkstave::NoteData&& note);    // message thread
    RecordedNoteRing& getRecordedNotes () noexcept;                 // the audio thread pushes, the message thread pops
    bool pushAudioToGuiMidiEvent (const CCEventRecord& e) noexcept; // audio thread
    bool popAudioToGuiMidiEvent (CCEventRecord& out) noexcept;      // message thread
    //====================================================================== hardware MIDI input (see HardwareMidiInput)
    void handleIncomingMidiMessage (juce::MidiInput* source,
                                    const juce::MidiMessage& message) override; // device thread
    bool setMidiInputEnabled (const juce::String& identifier, bool enable);     // message thread
    void setEnabledMidiInputIds (const juce::StringArray& ids);                 // message thread
    juce::StringArray getOpenMidiInputs () const;                               // message thread
    HardwareMidiInput& getHardwareInput () noexcept { return *hardwareInput; }  // any thread
    int millisecondsSinceMidiInput (const juce::String& identifier,
                                    bool channelMessagesOnly = false) const; // any thread
    int getDroppedInputCount () const noexcept;                              // any thread
    /** Input side: messages wait while no block has run for more than 250 ms (no audio running). Any thread. */
    bool isHardwareInputStalled () const noexcept;
    MidiBridgeOut& getMidiBridge () noexcept { return *midiBridge; } // any thread

    void logSentExpression (const juce::MidiMessage& message, float exactValue) noexcept; // audio thread
    float lookupExactValue (int kind, int channel, int raw, int tolerance) noexcept;      // audio thread
    /** The audio thread's log; read it only while no block runs. */
    int getExpressionLogCount () const noexcept { return expressionLog.count; }
    const ExpressionEchoLog& getExpressionLog () const noexcept { return expressionLog; }

    //============================================================================== instruments
    InstrumentMode getInstrumentMode () const noexcept { return instrumentMode.load (); } // any thread
    void setInstrumentMode (InstrumentMode mode) noexcept { instrumentMode = mode; }      // any thread
    /** A stored or linked value, clamped into the modes. Any thread. */
    void setInstrumentMode (int storedMode) noexcept { instrumentMode = instrumentModeFromInt (storedMode); }
    bool usesBuiltInInstrument () const noexcept { return getInstrumentMode () != InstrumentMode::hostedPlugin; }
    void renderBuiltInInstrument (InstrumentMode mode, juce::AudioBuffer<float>&, juce::MidiBuffer&); // audio thread
    void renderActiveInstrument (juce::AudioBuffer<float>& a, juce::MidiBuffer& m);                   // audio thread
    /** The keys the built-in instrument in use plays now (see InstrumentKeys). Any thread. */
    std::array<juce::uint64, 2> builtInInstrumentKeys () const noexcept { return builtInKeys.keys (); }
    /** Asks every open window to repaint its roll at its next tick. Any thread. */
    void requestRollRepaint () noexcept { rollRepaintCount.fetch_add (1, std::memory_order_relaxed); }
    juce::uint32 getRollRepaintCount () const noexcept { return rollRepaintCount.load (std::memory_order_relaxed); }

    // The parts: any thread may take the reference; each part states its own threads.
    BuiltInSynth& getBuiltInSynth () noexcept;
    BuiltInSampler& getBuiltInSampler () noexcept;
    SoundFontPlayer& getSoundFontPlayer () noexcept;
    BuiltInKit& getBuiltInKit () noexcept;
    SynthHost& getSynthHost () noexcept { return *synthHost; }
    FxChain& getFxChain () noexcept { return *fxChain; }
    quirkstave::NoteSequence& getMainSequence () noexcept { return mainSequence; }
    /** Plays the CC lanes of the pattern whose notes this block plays (the main sequence unless a
        song or another pattern plays) over [startBeat, startBeat + lengthBeats) into numSamples
        samples of out. Audio thread. */
    void renderCCLanes (double startBeat, double lengthBeats, int numSamples, juce::MidiBuffer& out) noexcept;
    quirkstave::NoteSequence& getPreviewSequence () noexcept { return previewSequence; }

    //============================================================ mapped parameters (see ProcessorMappedParameters.cpp)
    /** Maps "Param index + 1" onto a target (see MappableParameter) and tells the host its new
        name. An index outside 0..127 does nothing. Message thread. */
    void setParamMapping (int index, int hostedParam, const juce::String& name, int fxSlot);
    void clearParamMapping (int index); // message thread
    /** Clears every mapping but the FX mixes and installs the fifteen built-in synth defaults.
        Message thread. */
    void resetParamMappings ();
    /** Pushes a value 0..1 to the parameter's target. Any thread (host automation, the audio
        thread's lanes); never waits: a value for an effect finds the chain busy and is dropped. */
    void applyMappedParameter (int index, float value) noexcept;

    //========================================================= previews and the edit overlay (see ProcessorPreview.cpp)
    /** Plays the notes on the own transport from startBeat for at least a quarter beat, once or
        looping; id 0 tool and editor Hear, 1 chord auditions, 3 an extension's Hear. False, with
        the running preview untouched, for no notes, a playing host or armed recording with no
        preview running. Message thread. */
    bool startPreview (const std::vector<quirkstave::NoteData>& notes, double startBeat, double lengthBeats, int loop,
                       int id);
    /** Replaces the running preview's notes and span when it has the id. Message thread. */
    bool updatePreview (const std::vector<quirkstave::NoteData>& notes, double startBeat, double lengthBeats, int id);
    /** Stops the running preview when id is negative or its own. Message thread. */
    void stopPreview (int id);
    /** Starts the own transport at beat, or stops it and any preview. Message thread. */
    void toggleOwnTransport (double beat);
    /** Plays the current pattern (the song during song playback) with the generated notes mixed
        in, until cleared; an unchanged list republishes nothing. Message thread. */
    void setEditOverlay (const std::vector<quirkstave::NoteData>& notes);
    /** Rebuilds the overlay when its source changed since it was built. Message thread (the tick). */
    void refreshEditOverlay ();
    void clearEditOverlay ();                                                    // message thread
    bool isEditOverlayActive () const noexcept { return overlayActive.load (); } // any thread
    quirkstave::NoteSequence& getOverlaySequence () noexcept { return overlaySequence; }

    //============================================================================ song playback (see ProcessorSong.cpp)
    /** True when the arrangement plays exactly like the live pattern alone. Message thread. */
    bool isArrangementTrivial ();
    /** Fills target with the flattened notes of the clips whose kind matches and returns their
        number; stops adding once the budget is spent. Message thread. */
    int flattenArrangement (SongIdMap& ids, quirkstave::Arrangement& source, quirkstave::NoteSequence& target,
                            bool triggerClips, SongNoteBudget& budget);
    /** Brings the song sequences up to the arrangement, the song mode and the bound pattern.
        Message thread; cheap when nothing changed. Turning song playback off takes effect at
        once; a build copies what it reads of the arrangement and runs on the song worker, and
        song playback starts (or goes on with the new notes) once it has published them. */
    void rebuildSongSequence ();
    /** Waits until the song worker has finished what it was given; false on the time-out.
        Message thread. */
    bool waitForSongBuild (int timeoutMs = 30000);
    /** The notes to export: the main pattern's, or the flattened song. Message thread. */
    std::vector<quirkstave::NoteData> collectExportNotes ();
    /** Renders notes offline through the active instrument (the hosted synth when hosted, else the
        built-in one of mode) and, when asked, the effects, into a FLAC or WAV file. Holds the
        processing lock throughout, so live blocks are silent meanwhile, and gives the instruments
        back their live preparation before it returns. False when nothing was written (cancel,
        failure, a hosted synth that is not loaded). A worker thread, never the audio thread. */
    bool renderJobRun (const juce::File& output, const std::vector<quirkstave::NoteData>& notes,
                       scan::RenderOptions options, bool hosted, InstrumentMode mode, const std::atomic<bool>* cancel);
    void setSongMode (bool on) noexcept; // message thread
    bool getSongMode () const noexcept;  // message thread
    /** The pattern that plays while song mode is off; the sketch's "boundPattern". Any thread. */
    void setBoundPattern (int patternId) noexcept { sketchDoc.editedPatternId = patternId; }
    int getBoundPattern () const noexcept { return sketchDoc.editedPatternId.load (); }
    bool songPlaybackActive () const noexcept;  // any thread
    bool songHasTriggerNotes () const noexcept; // any thread
    quirkstave::NoteSequence& getSongSequence () noexcept { return songSequence; }
    quirkstave::NoteSequence& getSongTriggerSequence () noexcept { return triggerClipSequence; }
    /** Notes the last song build left out because it reached the cap of SongNoteBudget. Any thread. */
    juce::int64 getSongNotesDropped () const noexcept;
    const SongIdMap& getSongIdMap () const noexcept; // message thread, no build running
    quirkstave::Arrangement& getArrangement () noexcept { return arrangement; }
    MidiEngine& getMidiEngine () noexcept;
    VoiceEngine& getVoiceEngine () noexcept;
    InputRecorder& getInputRecorder () noexcept;
    VoiceBus& getVoiceBus () noexcept;
    TriggerPads& getTriggerPads () noexcept { return triggerPads; }
    AudioLayerSet& getAudioLayers () noexcept { return *audioLayers; } // any thread
    /** While set, a playing layer is heard alone: the block is silenced before it is added. Any
        thread. */
    void setLayerAudioOnly (bool only) noexcept { layerAudioOnly.store (only); }

    //============================================================================== sketch records
    SketchSettings& getSketchSettings () noexcept { return sketch; } // any thread: atomics
    /** The sketch's lists (see SketchLists). Any thread takes the reference. */
    SketchLists& getSketchLists () noexcept { return *sketchLists; }
    const SketchLists& getSketchLists () const noexcept { return *sketchLists; }
    void ensurePatternExists ();            // message thread, or a restore under the arrangement lock
    void markNotesSaved () noexcept;        // message thread, or a restore
    bool hasUnsavedNotes () const noexcept; // message thread

    //============================================================================== host notices
    /** Tells the host, once, that the saved state changed, together with every other change seen
        until the message thread gets to it. Edits of the notes and of the saved settings are seen
        without being told; this is for the rest. Any thread. */
    void tellHostStateChanged () noexcept;
    /** Looks for changes of the saved state since the last look and tells the host of them with
        one notice; a restore's own changes are taken as the new starting point, without a notice.
        Message thread (the state poll calls it). */
    void checkSavedStateChanged ();
    /** How often the saved state was looked at. Message thread. */
    int getSavedStateLooks () const noexcept;
    bool isPreviewPlaying () const noexcept;       // any thread
    bool isPreviewId2Or3Playing () const noexcept; // any thread
    /** The sketch document's own state: identity, remembered values, lists, kept elements and
        load flags. Each part names its lock (see SketchDocumentState). */
    SketchDocumentState sketchDoc;
    /** Starts a revision of the given kind ("save", "saveas", "autosave"): the next documents carry
        its identity until commitRevision promotes it (success) or drops it. Any thread. */
    void beginRevision (const juce::String& kind);
    /** A written save or Save As also makes the notes count as saved; an autosave moves the chain
        on but leaves the saved mark where the last save put it, since the sketch's own file is as
        stale as before. Message thread. */
    void commitRevision (bool succeeded);
    /** The file the sketch was last saved to or opened from; empty for a new sketch. Any thread. */
    juce::String getSketchPath () const;
    void setSketchPath (const juce::String& fullPath); // message thread
    juce::String getInstanceName () const;             // any thread
    /** Opens a document taking only the chosen parts (the Open Sketch dialog's choice). Message thread. */
    void loadSketchPartial (const void* data, int sizeInBytes, bool includeNotes, bool includeSynth, bool addToRoll,
                            bool keepLook);
    /** Instrument file and message-thread restore jobs (see RestorePart). Any thread takes the
        reference. */
    RestorePart& getRestorePart () noexcept { return *restores; }
    /** The parameters: made in the constructor, any thread after. */
    void nudgeUndoGuard ();
    MappableParameter* getMappableParameter (int index) const noexcept;
    juce::AudioParameterFloat* getUndoGuardParameter () const noexcept { return undoGuard; }
    juce::AudioParameterFloat* getPlayTriggerParameter () const noexcept { return playTrigger; }
    juce::AudioParameterFloat* getStateSelectParameter () const noexcept { return stateSelect; }

    //============================================================================== metronome (see Metronome)
    Metronome& getMetronome () noexcept { return metronome; } // any thread

    //============================================================================== self-test (message thread)
    void startSelfTestOnMessageThread ();
    void runSelfTest (); // does not return
    /** The checks and the report, without ending the process. Returns the exit code. */
    int runSelfTestChecks (const juce::StringArray& args, juce::StringArray& reportLines);
    void addSelfTestResult (const juce::String& name, bool passed, const juce::String& detail);

    static juce::StringArray getCommandLineParameters ();

    //============================================================================== host capabilities
    /** The host is Bitwig Studio: by the process it runs in, or by the name a CLAP host gives
        itself. Any thread. */
    bool isBitwigHost () const noexcept;
    /** Main thread, before the first block. */
    void setClapHostName (const char* name) override;
    /** A CLAP host runs this instance (it gave its name). Any thread. */
    bool isClapWrapper () const noexcept { return clapHosted.load (); }
    bool setBitwigPerNote (bool on) noexcept;                                            // any thread
    bool applyBitwigPerNoteSetting (bool on) noexcept;                                   // message thread
    bool getBitwigPerNote () const noexcept { return bitwigPerNote.load (); }            // any thread
    bool isBitwigPerNoteActive () const noexcept { return bitwigPerNoteActive.load (); } // any thread
    // The CLAP wrapper asks these on any thread.
    bool supportsNoteDialectClap (bool isInput) const noexcept override { return ! isInput && isBitwigHost (); }
    bool prefersNoteDialectClap (bool isInput) const noexcept override;
    bool supportsOutboundEvents () const noexcept override;
    /** The block's outgoing MIDI as CLAP events: plain MIDI events, or CLAP notes with per-note
        expressions while per-note output is active. Audio thread, after the block. */
    void addOutboundEventsToQueue (const clap_output_events_t* out, const juce::MidiBuffer& midi,
                                   int sampleOffset) override;

    //============================================================================== editor hand-over
    /** What passes from one editor to the next (see EditorHandOver). Any thread takes the reference. */
    EditorHandOver& getEditorHandOver () noexcept { return *handOver; }
    const EditorHandOver& getEditorHandOver () const noexcept { return *handOver; }
    /** A copy of the hand-over's view state, taken under its lock. Any thread. */
    quirkstave::EditorViewState copyEditorViewState () const;

    //============================================================================== block observation (interface side)
    /** What the block leaves for the interface (see BlockObservation). Any thread takes the reference. */
    BlockObservation& getObservation () noexcept { return *observation; }
    const BlockObservation& getObservation () const noexcept { return *observation; }
    using MetronomeTick = quirkstave::MetronomeTick;
    BeatRing& getMetronomeTicks () noexcept { return metronome.getTicks (); } // read by the editor
    StateSwitchPoll& getStateSwitchPoll () noexcept;                          // message thread
    /** Brings the main sequence's chop-expanded notes up to its latest version (the poll does this
        every 20 ms; each song build expands its own). Message thread. */
    void refreshExpandedNotes ();
    /** What the last refresh made, null before the first. Message thread. */
    const ExpandedNotes::List* latestExpandedNotes () const noexcept;
    juce::int64 getSilentBlockCount () const noexcept { return silentBlocks.load (); }

    static void cleanupScanRenderFiles (); // any thread but the audio thread

    /** The sketch's id, made on first use. Any thread: hosts may save on their own thread. */
    juce::String getSketchId ();

    //============================================================================== the roll's host
    /** The processor as the roll sees it; the roll is handed this. Any thread. */
    RollHost& getRollHost () noexcept;
    /** A pending State has started to play; the roll's poll takes it. Audio thread sets. */
    std::atomic<bool> stateSwitchLanded{false};
    /** The last learnable input message, written by the audio thread: the counter after the rest. */
    std::atomic<int> ccLearnCc{0}, ccLearnMidiChannel{1}, ccLearnCount{0};
    /** Audio thread: notes the block's last controller, pitch-wheel or channel-pressure input. */
    void scanControllerLearn (const juce::MidiBuffer& midi) noexcept;
    /** The own transport's beat as an atomic (a voice take's start reads it). Any thread. */
    const std::atomic<double>& ownTransportBeatSource () const noexcept { return ownTransport.getPositionSource (); }

    //============================================================================== instances, scanner, triggers
    /** This instance's notes as other instances list them and the state writer saves them. Any thread. */
    std::vector<quirkstave::NoteData> getOwnNotes () const;
    QuirkstaveAudioProcessor* getNoteLinkedInstance () const; // any thread (under the link lock)
    /** Link (see ProcessorLink.cpp), message thread: edit another instance's notes, or play its
        synth with its mappings; this instance's own notes, synth and mappings are set aside and
        come back when the link ends, also when the other instance goes away. */
    void startNoteLink (QuirkstaveAudioProcessor* target);
    void pushLinkedEdits ();
    void endNoteLink ();
    /** A state load replaces the notes: the link ends without giving the own notes back. The
        loading thread. */
    void dropLinkForStateLoad ();
    /** False when refused or abandoned (the other's synth could not be taken over). */
    bool borrowSynth (QuirkstaveAudioProcessor* target);
    void restoreOwnSynth ();
    /** A link was refused because the other instance is linked to this one; taken once. Any thread. */
    bool takeLinkRefused () noexcept;
    std::uint64_t getLastPushedVersion () const;               // any thread
    QuirkstaveAudioProcessor* getSynthLinkedInstance () const; // any thread (under the link lock)

    PluginScanner& getPluginScanner (); // message thread; created on first use

    using PublishedTriggerCues = quirkstave::PublishedTriggerCues;
    using PublishedTriggerModRoutes = quirkstave::PublishedTriggerModRoutes;
    /** Any thread but the audio thread, under sketchDoc.triggerLock (the message thread and state
        loads publish). */
    void publishTriggerCues ();
    /** Audio thread: the guard holds the snapshot until it is released or destroyed. */
    quirkstave::PublishedGuard<PublishedTriggerCues> acquireTriggerCues () noexcept;
    quirkstave::PublishedGuard<PublishedTriggerModRoutes> acquireTriggerModRoutes () noexcept;
    /** Message thread, both. */
    void purgeRetiredTriggerCues ();
    void purgeRetiredTriggerModRoutes ();
    /** Live recording: settings and counters any thread, the lane targets and the live view the
        message thread's (see Recorder). */
    Recorder& getRecorder () noexcept;
    /** Trigger playback: keys, slots, captures and routes. Audio thread, but for its atomics. */
    TriggerPlayer& getTriggerPlayer () noexcept;
    const TriggerMergedNotes& getTriggerMergedNotes () const noexcept; // audio thread

protected:
    /** Every note render of a block (beats start to end over numSamples), through the engine.
        Audio thread. Virtual so that a test's subclass can see each render go by. */
    virtual void renderNotes (juce::MidiBuffer& out, double start, double end, int numSamples, bool playing);

private:
    friend class ProcessorBlock;
    friend class ProcessorState;
    friend struct TriggerPart;
    friend struct RecordingPart;
    friend class ProcessorRollHost;
    friend struct RestorePart;

    const std::unique_ptr<SavedStateWatch> savedStateWatch;  // made by the constructor
    const std::unique_ptr<BlockObservation> observation;     // made by the constructor
    const std::unique_ptr<EditorHandOver> handOver;          // made by the constructor
    const std::unique_ptr<RestorePart> restores;             // made by the constructor
    const std::unique_ptr<TriggerLearnMailbox> triggerLearn; // made by the constructor
    const std::unique_ptr<SketchLists> sketchLists;          // made by the constructor

    void notifyMappingChanged (MappableParameter& parameter); // message thread
    void silence (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept;
    /** A block's first step once it is counted in flight: false, with the buffers emptied, while
        the processor is being torn down; else it notes the block's thread. Audio thread. */
    bool enterBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept;
    void addSoundOff (juce::MidiBuffer& target, int sample) noexcept;
    void sendToOutputs (juce::MidiBuffer& hostMidi, const juce::MidiBuffer& out, const juce::MidiBuffer& incoming,
                        int numSamples = -1);
    void takeHostMidi (juce::MidiBuffer& midi);
    void releaseHeldNotes (juce::MidiBuffer& target);
    void holdNoteOffsForResume (); // message thread, under the processing lock
    void renderInstrumentForBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, bool clearAfter);
    void runInterfaceRings (bool forwarding);
    void runTimedRing ();
    BlockRange advanceTransport (const TransportSnapshot::Values& loop, int numSamples);
    void renderEngineRange (const BlockRange& range, int numSamples);
    void runMetronome (const BlockRange& range, int numSamples);
    void runCCLanes (const BlockRange& range, int numSamples) noexcept;
    void renderCCLanesAt (double startBeat, double lengthBeats, int numSamples, juce::MidiBuffer& out,
                          int firstSample) noexcept;
    void assembleOutput (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, int numSamples);
    void runAudioExtras (juce::AudioBuffer<float>& audio, const BlockRange& range, int numSamples);
    void runVoiceInput (juce::AudioBuffer<float>& audio, int numSamples);
    void scanGateKey (const juce::MidiBuffer& midi);
    void scanTriggerLearn (const juce::MidiBuffer& midi) noexcept;
    void releaseHeldNotesSilently () noexcept;
    void engineAllNotesOff (juce::MidiBuffer& target);
    void engineRequestFullReset ();
    void engineRender (juce::MidiBuffer& out, double start, double end, int numSamples, bool playing);
    void engineSetSubBlockOffset (int offset);
    void applyBendRanges ();
    void logHostMidi (const juce::MidiBuffer& midi);
    void noteEngineExpression () noexcept;
    void applyMultiChannelOutput (const BlockRange& range);
    void choosePlayedNotes (quirkstave::PublishedNotesGuard& guard, ExpandedNotes::Guard& expandedGuard);
    void pumpHardwareInput (juce::MidiBuffer& hostMidi);
    void publishHeldNotes () noexcept;
    bool auditionForwarding () const noexcept;

    const Edition edition;

    // Members in construction order; destruction runs in reverse.
    const std::unique_ptr<VoicePart> voice; // made by the constructor
    TriggerPads triggerPads;
    std::atomic<int> voiceBusIndex{0};
    ExpressionEchoLog expressionLog;

    quirkstave::NoteSequence previewSequence, overlaySequence;
    std::atomic<bool> overlayActive{false};
    /** The version a replacement of the preview's (or the overlay's) notes published while they
        play; 0 none. The message thread stores it, the block clears it (compare-and-swap) once it
        plays that version or a later one and resynchronises the engine's voices. */
    std::atomic<std::uint64_t> previewResyncMarker{0}, overlayResyncMarker{0};
    void takeResyncMarker (std::atomic<std::uint64_t>& marker, std::uint64_t playedVersion) noexcept; // audio thread
    // Message thread.
    std::uint64_t previewSequenceVersion = 0; // the preview's version when an update replaced its notes
    std::vector<quirkstave::NoteData> overlayNotes;
    std::uint64_t overlaySourceVersion = 0, overlayHash = 0;
    bool overlaySongMode = false;
    quirkstave::NoteSequence mainSequence;
    quirkstave::Arrangement arrangement;
    quirkstave::NoteSequence songSequence, triggerClipSequence;
    const std::unique_ptr<EnginePart> engine; // made by the constructor

    const std::unique_ptr<SynthHost> synthHost;                        // made by the constructor
    const std::unique_ptr<FxChain> fxChain;                            // made by the constructor
    const std::unique_ptr<InstrumentPart> instruments;                 // made by the constructor
    const std::unique_ptr<AudioLayerSet> audioLayers;                  // made by the constructor
    std::atomic<bool> layerAudioOnly{false};                           // written by the message thread
    const bool scanRendersCleaned = (cleanupScanRenderFiles (), true); // as soon as the layer set exists

    juce::CriticalSection processingLock;
    SketchSettings sketch;

    const std::unique_ptr<HardwareMidiInput> hardwareInput; // made by the constructor
    const std::unique_ptr<MidiBridgeOut> midiBridge;        // made by the constructor
    std::atomic<bool> bitwigPerNote{false}, bitwigPerNoteActive{false};
    bool internalAudioOffByPerNote = false;
    std::atomic<bool> clapConverting{false};
    std::atomic<bool> clapHostBitwig{false};
    std::atomic<bool> clapHosted{false};

    const std::unique_ptr<TriggerPart> triggerPart; // made by the constructor
    void runTriggerKeys (juce::MidiBuffer& midi, int numSamples) noexcept;
    void runTriggerWindows (const BlockRange& range) noexcept;

    const std::unique_ptr<RecordingPart> recording; // made by the constructor
    void runRecording (const BlockRange& range, const TransportSnapshot::Values& loop, const juce::MidiBuffer& midi,
                       int numSamples) noexcept;

    // Interface-to-audio rings.
    InjectedMidiRing injectedRing;
    GuiMidiRing guiRing;
    TimedMidiRing timedRing;
    std::atomic<double> liveVoiceLatencyMs{0.0};
    std::atomic<int> previewsToMidiOut{0};

public:
    void setPreviewsToMidiOut (int mode) noexcept; // message thread

private:
    std::unique_ptr<PluginScanner> pluginScanner;

    std::atomic<bool> stateSwitchWanted{false};         // set by the block, taken by the poll
    const std::unique_ptr<StateSwitchPoll> stateSwitch; // made by the constructor
    std::atomic<int> pendingStateNumber{0};
    std::atomic<bool> commitPending{false}, statePlaying{false};
    int lastStateParameter = -1;
    std::atomic<juce::int64> requestedStateNotes{0};
    std::atomic<int> soloCount{0};

    void onInstanceRemoved (QuirkstaveAudioProcessor* removed); // message thread, registry unlocked
    const std::unique_ptr<InstanceLink> link;                   // made by the constructor
    const std::unique_ptr<ProcessorRollHost> rollHost;          // made by the constructor

    double currentSampleRate = 44100.0;
    int currentBlockSize = 512;
    // Set by prepareToPlay, read by the interface.
    std::atomic<double> rateCapHz{0.0};
    std::array<MappableParameter*, 128> mappable{};
    QuirkstavePlayHead playHead;
    TransportAndPreview ownTransport;

    juce::AudioParameterFloat* undoGuard = nullptr;
    juce::AudioParameterFloat* playTrigger = nullptr;
    juce::AudioParameterFloat* stateSelect = nullptr;

    Metronome metronome;

    // What the block keeps between blocks (audio thread).
    const std::unique_ptr<BlockState> blockState; // made by the constructor
    void reserveHostMidi ();
    // A new instance plays as an empty sketch loaded into it does: on the built-in synth.
    std::atomic<InstrumentMode> instrumentMode{InstrumentMode::synth};

    InstrumentKeys builtInKeys; // followed by the audio thread
    std::atomic<juce::uint32> rollRepaintCount{0};

    std::atomic<juce::int64> silentBlocks{0};
    // Blocks inside processBlock or processBlockBypassed, announced before they read anything;
    // the destructor raises tearingDown and waits for them to leave. Any thread.
    std::atomic<int> blocksInFlight{0};
    std::atomic<bool> tearingDown{false};
    // The thread of the latest block, which the audio-thread entry points check in debug builds.
    threads::AudioThreadId audioThread;
    struct BlockInFlight
    {
        std::atomic<int>& count;
        explicit BlockInFlight (std::atomic<int>& c) noexcept : count (c) { count.fetch_add (1); }
        ~BlockInFlight () { count.fetch_sub (1); }
        BlockInFlight (const BlockInFlight&) = delete;
        BlockInFlight& operator= (const BlockInFlight&) = delete;
    };
    int latencySum = 0, lastReportedLatency = -1;
    std::uint64_t savedNotesVersion = 0;
    juce::StringArray selfTestLines;
    bool selfTestPassed = true;
    // Last, so that its worker stops before anything its jobs touch goes away.
    const std::unique_ptr<SongPlayback> songPlayback; // made by the constructor

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuirkstaveAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuirkstaveAudioProcessor)
};

/** The name of the plug-in parameter that mappable parameter index drives, for its automation
    lane; empty when it is not mapped. Message thread. */
juce::String parameterLaneLabel (const QuirkstaveAudioProcessor& processor, int parameterIndex);

} // namespace quirkstave
