/*
 * Builds the core that holds the processor's lasting state and answers the processor's small calls
 * out of it. The forwards keep nothing of their own: they read or change a member of the core, or
 * ask an object it owns. Counters and flags are atomics, so a getter gives the value of that
 * moment and two calls in a row may straddle another thread's change. References to core members
 * are good only while the core lives.
 */
#include "processor/ProcessorCore.h"
#include "base/BendRange.h"
#include "hosting/PluginScanner.h"
#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/EditorHandOver.h"
#include "processor/EnginePart.h"
#include "processor/FxChain.h"
#include "processor/HardwareMidiInput.h"
#include "processor/InstanceRegistry.h"
#include "processor/InstrumentPart.h"
#include "processor/MidiBridgeOut.h"
#include "processor/ProcessorParameters.h"
#include "processor/ProcessorRollHost.h"
#include "processor/RecordingPart.h"
#include "processor/RestorePart.h"
#include "processor/SketchLists.h"
#include "processor/TriggerLearnMailbox.h"
#include "processor/TriggerPart.h"
#include "processor/VoicePart.h"
#include "scan/AudioLayerSet.h"

#include "engine/EngineDebugLog.h"
#include "scan/OfflineRender.h"
#include "settings/UiScale.h"

#include "engine/EngineDebugLog.h"
#include "hosting/PluginLocations.h"
#include "model/WorkerPool.h"
#include "processor/BlockState.h"
#include "processor/EditorFactory.h"
#include "processor/InstanceLink.h"
#include "processor/OnlineHooks.h"
#include "processor/ProcessorServices.h"
#include "processor/SavedStateWatch.h"
#include "processor/SongPlayback.h"
#include "processor/StateSwitchAsync.h"
#include "processor/StateSwitchPoll.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace quirkstave
{

// Members are built in the order the header declares them, whatever order this list has. The
// engine part takes mainSequence, and the song playback takes the arrangement, its lock and three
// sequences, so those must stay declared above their users. Parts that take the processor are made
// while this core is still incomplete, so their constructors must not use members declared further
// down.
ProcessorCore::ProcessorCore (QuirkstaveAudioProcessor& o)
    : owner (o), audioThread (o.audioThread), savedStateWatch (std::make_unique<SavedStateWatch> ()),
      observation (std::make_unique<BlockObservation> ()), handOver (std::make_unique<EditorHandOver> ()),
      restores (std::make_unique<RestorePart> (o)), triggerLearn (std::make_unique<TriggerLearnMailbox> ()),
      sketchLists (std::make_unique<SketchLists> ()), voice (std::make_unique<VoicePart> ()),
      engine (std::make_unique<EnginePart> (mainSequence)), synthHost (std::make_unique<SynthHost> ()),
      fxChain (std::make_unique<FxChain> ()), instruments (std::make_unique<InstrumentPart> ()),
      audioLayers (std::make_unique<AudioLayerSet> ()), hardwareInput (std::make_unique<HardwareMidiInput> ()),
      midiBridge (std::make_unique<MidiBridgeOut> ()), triggerPart (std::make_unique<TriggerPart> (o)),
      recording (std::make_unique<RecordingPart> (o)), stateSwitchAsync (std::make_unique<StateSwitchAsync> (o)),
      stateSwitch (std::make_unique<StateSwitchPoll> (o)), link (std::make_unique<InstanceLink> (o)),
      rollHost (std::make_unique<ProcessorRollHost> (o)), blockState (std::make_unique<BlockState> ()),
      songPlayback (std::make_unique<SongPlayback> (
          SongPlayback::Targets{arrangement, sketchDocument.arrangementLock, mainSequence, songSequence,
                                triggerClipSequence, sketchDocument.editedPatternId}))
{
}

// Defaulted here because the header only forward-declares several parts, and unique_ptr needs the
// complete type to delete one. A new part held that way needs its own header included above.
ProcessorCore::~ProcessorCore () = default;

// The bound pattern is the document's editedPatternId, the same atomic the song playback was given
// in the constructor, so both go by one value.
void QuirkstaveAudioProcessor::setBoundPattern (int patternId) noexcept
{
    sketchDoc.editedPatternId = patternId;
}

int QuirkstaveAudioProcessor::getBoundPattern () const noexcept
{
    return sketchDoc.editedPatternId.load ();
}

// Zero stands for no particular state: choosePlayedNotes then lets whichever stored state is
// published switch in at the chosen timing, instead of holding out for one set of notes.
void QuirkstaveAudioProcessor::clearRequestedStateNotes () noexcept
{
    core->requestedStateNotes = 0;
}

// The number is the address of a state's notes, kept only to compare with the published ones. It
// holds no share in them, so it must never be turned back into a pointer and followed.
juce::int64 QuirkstaveAudioProcessor::getRequestedStateNotes () const noexcept
{
    return core->requestedStateNotes.load ();
}

int QuirkstaveAudioProcessor::getPendingStateNumber () const noexcept
{
    return core->pendingStateNumber.load ();
}

// The loop and the loop section, under the snapshot's sequence counter. Any thread but the audio thread, one writer
// at a time (the message thread, or a state load).
void QuirkstaveAudioProcessor::setLoopRange (double start, double end) noexcept
{
    core->ownTransport.getLoop ().setLoopRange (start, end);
}

TransportSnapshot& QuirkstaveAudioProcessor::getTransport () noexcept
{
    return core->ownTransport.getLoop ();
}

TransportAndPreview& QuirkstaveAudioProcessor::getTransportAndPreview () noexcept
{
    return core->ownTransport;
}

const TransportAndPreview& QuirkstaveAudioProcessor::getTransportAndPreview () const noexcept
{
    return core->ownTransport;
}

std::pair<int, int> QuirkstaveAudioProcessor::getTimeSignature () const noexcept
{
    return core->ownTransport.getTimeSignature ();
}

double QuirkstaveAudioProcessor::getBeatsPerBar () const noexcept
{
    return core->ownTransport.getBeatsPerBar ();
}

// Where the host's transport stood at the last block, when the host told it. Any thread.
TransportAndPreview::HostPosition QuirkstaveAudioProcessor::hostPosition () const noexcept
{
    return core->ownTransport.getHostPosition ();
}

int QuirkstaveAudioProcessor::getSoloCount () const noexcept
{
    return core->soloCount.load ();
}

juce::CriticalSection& QuirkstaveAudioProcessor::getProcessingLock () noexcept
{
    return core->processingLock;
}

int QuirkstaveAudioProcessor::getVoiceBusIndex () const noexcept
{
    return core->voiceBusIndex;
}

void QuirkstaveAudioProcessor::pushTimedMidiMessage (const juce::MidiMessage& m) noexcept
{
    core->timedRing.push (m);
}

double QuirkstaveAudioProcessor::getVoiceQueueAgeMs () const noexcept
{
    return core->liveVoiceLatencyMs.load ();
}

InstrumentMode QuirkstaveAudioProcessor::getInstrumentMode () const noexcept
{
    return core->instrumentMode.load ();
}

// Any thread.
void QuirkstaveAudioProcessor::setInstrumentMode (InstrumentMode mode) noexcept
{
    core->instrumentMode = mode;
}

// Asks every open window to repaint its roll at its next tick. Any thread.
void QuirkstaveAudioProcessor::requestRollRepaint () noexcept
{
    // Relaxed is enough for a bare count, but seeing it change does not promise that data written
    // before it is visible too.
    core->rollRepaintCount.fetch_add (1, std::memory_order_relaxed);
}

// Reading does not use the request up, so several windows can each compare the count with the one
// they last saw. Going from 5 to 8 between two ticks needs one repaint, not three. Compare for
// difference, since the unsigned count wraps to zero.
juce::uint32 QuirkstaveAudioProcessor::getRollRepaintCount () const noexcept
{
    return core->rollRepaintCount.load (std::memory_order_relaxed);
}

// Tells that the overlay is switched on, not that it is heard: a running preview goes first in
// choosePlayedNotes.
bool QuirkstaveAudioProcessor::isEditOverlayActive () const noexcept
{
    return core->overlayActive.load ();
}

// While set, a playing layer is heard alone: the block is silenced before it is added. Any thread.
void QuirkstaveAudioProcessor::setLayerAudioOnly (bool only) noexcept
{
    core->layerAudioOnly.store (only);
}

// Null until the core's pointer is set, so check before use. The core does not delete the
// parameter. Both hold for the two getters below as well.
juce::AudioParameterFloat* QuirkstaveAudioProcessor::getUndoGuardParameter () const noexcept
{
    return core->undoGuard;
}

juce::AudioParameterFloat* QuirkstaveAudioProcessor::getPlayTriggerParameter () const noexcept
{
    return core->playTrigger;
}

juce::AudioParameterFloat* QuirkstaveAudioProcessor::getStateSelectParameter () const noexcept
{
    return core->stateSelect;
}

// A CLAP host runs this instance (it gave its name). Any thread.
bool QuirkstaveAudioProcessor::isClapWrapper () const noexcept
{
    return core->clapHosted.load ();
}

bool QuirkstaveAudioProcessor::getBitwigPerNote () const noexcept
{
    return core->bitwigPerNote.load ();
}

bool QuirkstaveAudioProcessor::isBitwigPerNoteActive () const noexcept
{
    return core->bitwigPerNoteActive.load ();
}

int QuirkstaveAudioProcessor::getPerNoteNotesSent () const noexcept
{
    return core->engine->clapTranslator.getNotesSent ();
}

juce::int64 QuirkstaveAudioProcessor::getSilentBlockCount () const noexcept
{
    return core->silentBlocks.load ();
}

} // namespace quirkstave
