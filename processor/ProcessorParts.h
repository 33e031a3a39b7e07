#pragma once

#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

struct BlockObservation;
struct EditorHandOver;
struct ExpressionEchoLog;
struct ProcessorCore;
struct RestorePart;
struct SketchLists;
struct SketchSettings;
struct TriggerLearnMailbox;
class AudioLayerSet;
class BeatRing;
class BuiltInKit;
class BuiltInSampler;
class BuiltInSynth;
class FxChain;
class HardwareMidiInput;
class InputRecorder;
class Metronome;
class MidiEngine;
class RecordedNoteRing;
class Recorder;
class RollHost;
class SongIdMap;
class SoundFontPlayer;
class SynthHost;
class TriggerMergedNotes;
class TriggerPads;
class TriggerPlayer;
class VoiceBus;
class VoiceEngine;

/** The processor's parts and sequences as the interface, hosts and tests reach them
    (QuirkstaveAudioProcessor::getParts ()): made with the processor and gone with it. Any thread
    takes a reference; each part says which thread may use it. Only their users include this. */
class ProcessorParts
{
public:
    explicit ProcessorParts (ProcessorCore& owner) noexcept : core (owner) {} // message thread

    BuiltInSynth& getBuiltInSynth () noexcept;
    BuiltInSampler& getBuiltInSampler () noexcept;
    SoundFontPlayer& getSoundFontPlayer () noexcept;
    BuiltInKit& getBuiltInKit () noexcept;
    SynthHost& getSynthHost () noexcept;
    FxChain& getFxChain () noexcept;
    MidiEngine& getMidiEngine () noexcept;
    VoiceEngine& getVoiceEngine () noexcept;
    InputRecorder& getInputRecorder () noexcept;
    VoiceBus& getVoiceBus () noexcept;
    TriggerPads& getTriggerPads () noexcept;
    AudioLayerSet& getAudioLayers () noexcept;
    Recorder& getRecorder () noexcept;
    TriggerPlayer& getTriggerPlayer () noexcept;
    const TriggerMergedNotes& getTriggerMergedNotes () const noexcept; // audio thread
    HardwareMidiInput& getHardwareInput () noexcept;
    QuirkstaveAudioProcessor::MidiBridgeOut& getMidiBridge () noexcept;
    QuirkstaveAudioProcessor::QuirkstavePlayHead& getOwnPlayHead () noexcept;    // what hosted plug-ins see
    QuirkstaveAudioProcessor::StateSwitchPoll& getStateSwitchPoll () noexcept;   // message thread
    QuirkstaveAudioProcessor::StateSwitchAsync& getStateSwitchAsync () noexcept; // message thread
    Metronome& getMetronome () noexcept;
    BeatRing& getMetronomeTicks () noexcept;                     // read by the editor
    RecordedNoteRing& getRecordedNotes () noexcept;              // the audio thread pushes, the message thread pops
    int getExpressionLogCount () const noexcept;                 // while no block runs
    const ExpressionEchoLog& getExpressionLog () const noexcept; // while no block runs
    TriggerLearnMailbox& getTriggerLearn () noexcept;
    const TriggerLearnMailbox& getTriggerLearn () const noexcept;
    EditorHandOver& getEditorHandOver () noexcept;
    const EditorHandOver& getEditorHandOver () const noexcept;
    BlockObservation& getObservation () noexcept;
    const BlockObservation& getObservation () const noexcept;
    SketchSettings& getSketchSettings () noexcept; // atomics
    SketchLists& getSketchLists () noexcept;
    const SketchLists& getSketchLists () const noexcept;
    RestorePart& getRestorePart () noexcept;
    RollHost& getRollHost () noexcept; // the processor as the roll sees it

    quirkstave::NoteSequence& getMainSequence () noexcept;
    quirkstave::NoteSequence& getPreviewSequence () noexcept;
    quirkstave::NoteSequence& getOverlaySequence () noexcept;
    quirkstave::NoteSequence& getSongSequence () noexcept;
    quirkstave::NoteSequence& getSongTriggerSequence () noexcept;
    quirkstave::Arrangement& getArrangement () noexcept;
    const SongIdMap& getSongIdMap () const noexcept; // no build running

private:
    ProcessorCore& core;

    JUCE_DECLARE_NON_COPYABLE (ProcessorParts)
};

} // namespace quirkstave
