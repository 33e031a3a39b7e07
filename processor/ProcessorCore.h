#pragma once

#include "model/Arrangement.h"
#include "model/NoteSequence.h"
#include "model/PlaybackModes.h"
#include "model/ThreadContract.h"
#include "processor/InstrumentKeys.h"
#include "processor/InterfaceRings.h"
#include "processor/Metronome.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/QuirkstavePlayHead.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchRecords.h"
#include "processor/TransportAndPreview.h"
#include "processor/TriggerCues.h"
#include "processor/TriggerPads.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace quirkstave
{

class InstanceLink;
class ProcessorRollHost;
class SavedStateWatch;
class SongPlayback;
struct BlockState;
struct EnginePart;
struct InstrumentPart;
struct RecordingPart;
struct TriggerPart;
struct VoicePart;

/** Everything the processor owns and keeps between calls, and the block's own steps: held by
    the processor through one pointer, so that the header the interface includes stays small.
    Only processor/ sources include this. Threads: each member says which thread may use it;
    the processor's forwards say theirs. */
struct ProcessorCore
{
    using Edition = QuirkstaveAudioProcessor::Edition;
    using StateSwitchPoll = QuirkstaveAudioProcessor::StateSwitchPoll;
    using StateSwitchAsync = QuirkstaveAudioProcessor::StateSwitchAsync;
    using QuirkstavePlayHead = QuirkstaveAudioProcessor::QuirkstavePlayHead;

    explicit ProcessorCore (QuirkstaveAudioProcessor& owner); // message thread
    ~ProcessorCore ();                                        // message thread

    QuirkstaveAudioProcessor& owner;
    // The owner's, under the name the audio-thread check looks for.
    threads::AudioThreadId& audioThread;
    // The processor's sketchDoc names this; it is made before every part, as it was when it sat in
    // the processor itself.
    SketchDocumentState sketchDocument;

    const std::unique_ptr<SavedStateWatch> savedStateWatch;  // made by the constructor
    const std::unique_ptr<BlockObservation> observation;     // made by the constructor
    const std::unique_ptr<EditorHandOver> handOver;          // made by the constructor
    const std::unique_ptr<RestorePart> restores;             // made by the constructor
    const std::unique_ptr<TriggerLearnMailbox> triggerLearn; // made by the constructor
    const std::unique_ptr<SketchLists> sketchLists;          // made by the constructor
    ProcessorParts parts{*this};                             // reads the members only when asked

    void notifyMappingChanged (MappableParameter& parameter); // message thread
    void silence (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept;
    /** A block's first step once it is counted in flight: false, with the buffers emptied, while
        the processor is being torn down; else it notes the block's thread. Audio thread. */
    bool enterBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) noexcept;
    void addSoundOff (juce::MidiBuffer& target, int sample) noexcept;
    void sendToOutputs (juce::MidiBuffer& hostMidi, const juce::MidiBuffer& out, const juce::MidiBuffer& incoming,
                        int numSamples = -1);
    void takeHostMidi (juce::MidiBuffer& midi);
    // A block of no frames keeps the host's events for the next block with frames, which takes
    // them ahead of its own. Audio thread.
    void holdHostMidi (juce::MidiBuffer& midi);
    void takeHeldHostMidi (juce::MidiBuffer& midi);
    // A host's event before the block's start or past its end goes to its first or last frame
    // (the engine plays only what falls inside). Audio thread.
    void keepHostMidiInBlock (juce::MidiBuffer& midi, int numSamples) noexcept;
    void releaseHeldNotes (juce::MidiBuffer& target);
    void holdNoteOffsForResume (); // message thread, under the processing lock
    void renderInstrumentForBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, bool clearAfter);
    void runInterfaceRings (bool forwarding);
    void runTimedRing ();
    void readHostParameters (); // audio thread, first in the block's output-enabled part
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
    void choosePlayedNotes (quirkstave::PublishedNotesGuard& guard);
    void pumpHardwareInput (juce::MidiBuffer& hostMidi);
    void publishHeldNotes () noexcept;
    bool auditionForwarding () const noexcept;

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

    const std::unique_ptr<SynthHost> synthHost;        // made by the constructor
    const std::unique_ptr<FxChain> fxChain;            // made by the constructor
    const std::unique_ptr<InstrumentPart> instruments; // made by the constructor
    const std::unique_ptr<AudioLayerSet> audioLayers;  // made by the constructor
    std::atomic<bool> layerAudioOnly{false};           // written by the message thread
    const bool scanRendersCleaned =
        (QuirkstaveAudioProcessor::cleanupScanRenderFiles (), true); // as soon as the layer set exists

    juce::CriticalSection processingLock;
    SketchSettings sketch;

    const std::unique_ptr<HardwareMidiInput> hardwareInput; // made by the constructor
    const std::unique_ptr<MidiBridgeOut> midiBridge;        // made by the constructor
    std::atomic<bool> bitwigPerNote{false}, bitwigPerNoteActive{false};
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

    std::unique_ptr<PluginScanner> pluginScanner;

    const std::unique_ptr<StateSwitchAsync> stateSwitchAsync; // made by the constructor; the block triggers it
    const std::unique_ptr<StateSwitchPoll> stateSwitch;       // the message-thread timer, made by the constructor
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
    bool popRecordedNote (quirkstave::NoteData& out);                 // message thread
    void scanControllerLearn (const juce::MidiBuffer& midi) noexcept; // audio thread
    static juce::StringArray getCommandLineParameters ();             // any thread
    // A new instance plays as an empty sketch loaded into it does: on the built-in synth.
    std::atomic<InstrumentMode> instrumentMode{InstrumentMode::synth};

    InstrumentKeys builtInKeys; // followed by the audio thread
    std::atomic<juce::uint32> rollRepaintCount{0};

    std::atomic<juce::int64> silentBlocks{0};
    // Blocks inside processBlock or processBlockBypassed, announced before they read anything;
    // the destructor raises tearingDown and waits for them to leave. Any thread.
    std::atomic<int> blocksInFlight{0};
    std::atomic<bool> tearingDown{false};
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

    JUCE_DECLARE_NON_COPYABLE (ProcessorCore)
};

} // namespace quirkstave
