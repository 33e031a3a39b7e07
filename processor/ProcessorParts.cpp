/*
 * Gives the interface, hosts and tests one place to reach the processor's engines, note sequences
 * and shared mailboxes. Each call goes through the core reference and returns a part that the
 * core, or a group object it points to, holds; apart from the log count, which is a plain number,
 * nothing is copied. Callers therefore work on the live objects and must keep to each part's
 * thread rule, which a few getters assert. Pointers are followed without a null test, so the core
 * must have made its parts before these are called.
 */
#include "processor/ProcessorParts.h"
#include "processor/EnginePart.h"
#include "processor/InstrumentPart.h"
#include "processor/ProcessorCore.h"
#include "processor/ProcessorRollHost.h"
#include "processor/RecordingPart.h"
#include "processor/SongPlayback.h"
#include "processor/StateSwitchAsync.h"
#include "processor/StateSwitchPoll.h"
#include "processor/TriggerPart.h"
#include "processor/VoicePart.h"

namespace quirkstave
{

// The returned object is itself a member of the core, so the reference is good for as long as the
// core lives.
ProcessorParts& QuirkstaveAudioProcessor::getParts () noexcept
{
    return core->parts;
}

const ProcessorParts& QuirkstaveAudioProcessor::getParts () const noexcept
{
    return core->parts;
}

BuiltInSynth& ProcessorParts::getBuiltInSynth () noexcept
{
    return core.instruments->builtInSynth;
}

BuiltInSampler& ProcessorParts::getBuiltInSampler () noexcept
{
    return core.instruments->builtInSampler;
}

// The same player that renderJobRun prepares at the file's rate and then returns to the live rate,
// so its settings are not the live ones while a render runs.
SoundFontPlayer& ProcessorParts::getSoundFontPlayer () noexcept
{
    return core.instruments->soundFontPlayer;
}

BuiltInKit& ProcessorParts::getBuiltInKit () noexcept
{
    return core.instruments->builtInKit;
}

SynthHost& ProcessorParts::getSynthHost () noexcept
{
    return *core.synthHost;
}

FxChain& ProcessorParts::getFxChain () noexcept
{
    return *core.fxChain;
}

MidiEngine& ProcessorParts::getMidiEngine () noexcept
{
    return core.engine->midiEngine;
}

// The engine, the recorder and the bus sit together in core.voice. writeVoiceRoutes and
// readVoiceRoutes reach the routes through here, loading and storing their fields as atomics.
VoiceEngine& ProcessorParts::getVoiceEngine () noexcept
{
    return core.voice->voiceEngine;
}

InputRecorder& ProcessorParts::getInputRecorder () noexcept
{
    return core.voice->inputRecorder;
}

VoiceBus& ProcessorParts::getVoiceBus () noexcept
{
    return core.voice->voiceBus;
}

TriggerPads& ProcessorParts::getTriggerPads () noexcept
{
    return core.triggerPads;
}

AudioLayerSet& ProcessorParts::getAudioLayers () noexcept
{
    return *core.audioLayers;
}

// Live recording: settings and counters any thread, the lane targets and the live view the message
// thread's (see Recorder).
Recorder& ProcessorParts::getRecorder () noexcept
{
    return core.recording->recorder;
}

// Trigger playback: keys, slots, captures and routes. Audio thread, but for its atomics.
TriggerPlayer& ProcessorParts::getTriggerPlayer () noexcept
{
    return core.triggerPart->player;
}

// The check runs when the reference is fetched, not when it is used, so a kept reference must stay
// on the audio thread.
const TriggerMergedNotes& ProcessorParts::getTriggerMergedNotes () const noexcept
{
    auto& audioThread = core.audioThread; // the name the check reads
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    return core.triggerPart->merged;
}

HardwareMidiInput& ProcessorParts::getHardwareInput () noexcept
{
    return *core.hardwareInput;
}

QuirkstaveAudioProcessor::MidiBridgeOut& ProcessorParts::getMidiBridge () noexcept
{
    return *core.midiBridge;
}

// One play head serves live blocks and offline renders: renderJobRun moves its tempo, position and
// rate, then puts the live rate back.
QuirkstaveAudioProcessor::QuirkstavePlayHead& ProcessorParts::getOwnPlayHead () noexcept
{
    return core.playHead;
}

QuirkstaveAudioProcessor::StateSwitchPoll& ProcessorParts::getStateSwitchPoll () noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return *core.stateSwitch;
}

QuirkstaveAudioProcessor::StateSwitchAsync& ProcessorParts::getStateSwitchAsync () noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return *core.stateSwitchAsync;
}

Metronome& ProcessorParts::getMetronome () noexcept
{
    return core.metronome;
}

// The ring belongs to the metronome, so this and getMetronome lead to the same object's data.
BeatRing& ProcessorParts::getMetronomeTicks () noexcept
{
    return core.metronome.getTicks ();
}

RecordedNoteRing& ProcessorParts::getRecordedNotes () noexcept
{
    return core.recording->notes;
}

// The audio thread's log; read it only while no block runs.
int ProcessorParts::getExpressionLogCount () const noexcept
{
    return core.expressionLog.count;
}

// The log itself and not a snapshot: a block that runs later can change what a kept reference
// shows.
const ExpressionEchoLog& ProcessorParts::getExpressionLog () const noexcept
{
    return core.expressionLog;
}

// The armed cue and the learned key between the threads (see TriggerLearnMailbox).
TriggerLearnMailbox& ProcessorParts::getTriggerLearn () noexcept
{
    return *core.triggerLearn;
}

const TriggerLearnMailbox& ProcessorParts::getTriggerLearn () const noexcept
{
    return *core.triggerLearn;
}

// What passes from one editor to the next (see EditorHandOver).
EditorHandOver& ProcessorParts::getEditorHandOver () noexcept
{
    return *core.handOver;
}

const EditorHandOver& ProcessorParts::getEditorHandOver () const noexcept
{
    return *core.handOver;
}

// What the block leaves for the interface (see BlockObservation).
BlockObservation& ProcessorParts::getObservation () noexcept
{
    return *core.observation;
}

const BlockObservation& ProcessorParts::getObservation () const noexcept
{
    return *core.observation;
}

SketchSettings& ProcessorParts::getSketchSettings () noexcept
{
    return core.sketch;
}

// The sketch's lists (see SketchLists).
SketchLists& ProcessorParts::getSketchLists () noexcept
{
    return *core.sketchLists;
}

const SketchLists& ProcessorParts::getSketchLists () const noexcept
{
    return *core.sketchLists;
}

// Instrument file and message-thread restore jobs (see RestorePart).
RestorePart& ProcessorParts::getRestorePart () noexcept
{
    return *core.restores;
}

// The roll is handed this.
RollHost& ProcessorParts::getRollHost () noexcept
{
    return *core.rollHost;
}

// loadNotes refills this in one batch. Edits in several steps need the same bracket, or the audio
// thread may play a half-made state.
quirkstave::NoteSequence& ProcessorParts::getMainSequence () noexcept
{
    return core.mainSequence;
}

// startPreview and updatePreview replace its notes as a whole, with new ids, so an id from the
// pattern does not find its note here.
quirkstave::NoteSequence& ProcessorParts::getPreviewSequence () noexcept
{
    return core.previewSequence;
}

// Holds a full copy of the pattern or song with the generated notes added, not the generated notes
// alone. setEditOverlay rebuilds it, so direct edits would be lost.
quirkstave::NoteSequence& ProcessorParts::getOverlaySequence () noexcept
{
    return core.overlaySequence;
}

// While the song plays, this takes the main sequence's place as the source of the edit overlay,
// and a new version here makes refreshEditOverlay build again.
quirkstave::NoteSequence& ProcessorParts::getSongSequence () noexcept
{
    return core.songSequence;
}

// The core keeps this one under the name triggerClipSequence, apart from the song's own notes.
quirkstave::NoteSequence& ProcessorParts::getSongTriggerSequence () noexcept
{
    return core.triggerClipSequence;
}

quirkstave::Arrangement& ProcessorParts::getArrangement () noexcept
{
    return core.arrangement;
}

// The map stays with the song playback object and comes by reference, which is why no build may
// run while it is read.
const SongIdMap& ProcessorParts::getSongIdMap () const noexcept
{
    return core.songPlayback->idMap ();
}

} // namespace quirkstave
