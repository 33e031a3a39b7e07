/*
 * Gives a piano roll its view of one processor: it answers the roll's questions and passes on its
 * commands. Single values are mostly read and written through atomics, lists are copied under the
 * lock that guards them, and many methods assert the message thread. Other instances travel as
 * opaque identities, which are checked against the instance registry before a link to them begins.
 * Nearly everything lives in the processor and its parts; the open state of the modulation matrix
 * is kept here.
 */
#include "processor/ProcessorRollHost.h"
#include "engine/MidiEngine.h"
#include "hosting/SynthHost.h"
#include "processor/BlockObservation.h"
#include "processor/EditorHandOver.h"
#include "processor/SketchLists.h"
#include "processor/TriggerLearnMailbox.h"
#include "scan/AudioLayerSet.h"
#include "sketch/SketchHeader.h"

#include "model/ThreadContract.h"
#include "processor/InstanceLink.h"
#include "processor/InstanceRegistry.h"
#include "processor/ProcessorCore.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RecordingPart.h"
#include "processor/TriggerPart.h"

#include <set>

namespace quirkstave
{

namespace
{
/** requestedStateNotes of a roll's switch: matches no notes, so only a wrap or a stop lands it. */
constexpr juce::int64 rollStateTarget = -1;

/** The registered processor an identity names, null when it is gone. Message thread. */
QuirkstaveAudioProcessor* registered (RollHost::InstanceId id)
{
    // An identity is a processor's address with its type removed. It can outlive the processor, so
    // the pointer is handed back only while the registry still lists it, and callers test for null
    // before using it.
    auto* p = const_cast<QuirkstaveAudioProcessor*> (static_cast<const QuirkstaveAudioProcessor*> (id));
    return p != nullptr && instanceRegistry ().contains (p) ? p : nullptr;
}
} // namespace

// What the processor keeps for its own callers too.
void ProcessorRollHost::setTimeSignature (int numerator, int denominator) noexcept
{
    processor.setTimeSignature (numerator, denominator);
}

void ProcessorRollHost::setSoloCount (int count, bool resync) noexcept
{
    processor.setSoloCount (count, resync);
}

int ProcessorRollHost::getSoloCount () const noexcept
{
    return processor.getSoloCount ();
}

void ProcessorRollHost::pushInjectedMidiMessage (const juce::MidiMessage& message) noexcept
{
    processor.pushInjectedMidiMessage (message);
}

void ProcessorRollHost::requestAllNotesOff () noexcept
{
    // Leaves a request with the transport; no note-off is sent from here.
    processor.core->ownTransport.requestPanic ();
}

void ProcessorRollHost::playCountInClick () noexcept
{
    processor.core->metronome.playClickNow ();
}

void ProcessorRollHost::pushGuiMidiMessage (const juce::MidiMessage& message) noexcept
{
    processor.pushGuiMidiMessage (message);
}

bool ProcessorRollHost::pushKeyboardRecordedNote (NoteData&& note)
{
    return processor.pushKeyboardRecordedNote (std::move (note));
}

AudioLayerSet& ProcessorRollHost::getAudioLayers () noexcept
{
    // The processor's core owns the set, so the reference must not be kept longer than the
    // processor lives.
    return *processor.core->audioLayers;
}

bool ProcessorRollHost::isLayerAudioOnly () const noexcept
{
    return processor.core->layerAudioOnly.load ();
}

std::pair<int, int> ProcessorRollHost::sketchTimeSignature () const noexcept
{
    return processor.getTimeSignature ();
}

void ProcessorRollHost::setOwnTempoBpm (double bpm) noexcept
{
    processor.core->sketch.tempoBpm.store (bpm);
}

bool ProcessorRollHost::isSynthHosted () const noexcept
{
    return processor.core->synthHost->isPluginLoaded ();
}

int ProcessorRollHost::editedPatternId () const noexcept
{
    return processor.sketchDoc.editedPatternId.load ();
}

bool ProcessorRollHost::triggersEnabled () const noexcept
{
    return processor.core->sketch.triggerEnabled.load ();
}

bool ProcessorRollHost::triggerLoopWhileHeld () const noexcept
{
    return processor.core->sketch.triggerLoopWhileHeld.load ();
}

void ProcessorRollHost::setTriggerLoopWhileHeld (bool on) noexcept
{
    processor.core->sketch.triggerLoopWhileHeld = on;
}

bool ProcessorRollHost::triggerTieAtLoop () const noexcept
{
    return processor.core->sketch.triggerTieAtLoop.load ();
}

void ProcessorRollHost::setTriggerTieAtLoop (bool on) noexcept
{
    processor.core->sketch.triggerTieAtLoop = on;
}

void ProcessorRollHost::dropPendingTriggerLearn () noexcept
{
    // Clearing the flag is enough to discard a waiting key: the mailbox counts as empty and its
    // contents need no reset.
    processor.getParts ().getTriggerLearn ().pendingLearn.full.store (false, std::memory_order_release);
}

void ProcessorRollHost::setPressureAsPolyAftertouch (bool poly) noexcept
{
    // pressureAsPolyAftertouch tests for exactly 1, so the two must agree on this number.
    processor.core->sketch.pwPressureMode = poly ? 1 : 0;
}

bool ProcessorRollHost::isMidiEffectEdition () const noexcept
{
    return processor.getEdition () == QuirkstaveAudioProcessor::Edition::midiEffect;
}

int ProcessorRollHost::ccLearnCounter () const noexcept
{
    // Read this before ccLearnNumber and ccLearnChannel. The acquire load keeps their relaxed
    // loads after it; reading the count last gives no such order.
    return processor.ccLearnCount.load (std::memory_order_acquire);
}

int ProcessorRollHost::ccLearnNumber () const noexcept
{
    return processor.ccLearnCc.load (std::memory_order_relaxed);
}

int ProcessorRollHost::ccLearnChannel () const noexcept
{
    return processor.ccLearnMidiChannel.load (std::memory_order_relaxed);
}

bool ProcessorRollHost::isOutputEnabled () const noexcept
{
    return processor.core->sketch.outputEnabled.load ();
}

void ProcessorRollHost::setOutputEnabled (bool on) noexcept
{
    processor.core->sketch.outputEnabled = on;
}

int ProcessorRollHost::liveModInput (int source, int cc) const noexcept
{
    return processor.getParts ().getObservation ().inputRecord.value (source, cc);
}

bool ProcessorRollHost::isModSourceLearnArmed () const noexcept
{
    return processor.getParts ().getObservation ().inputRecord.isLearnArmed ();
}

bool ProcessorRollHost::takeLearnedModSource (int& source, int& cc) noexcept
{
    return processor.getParts ().getObservation ().inputRecord.takeLearned (source, cc);
}

bool ProcessorRollHost::isNotePreviewPlaying () const noexcept
{
    return processor.isPreviewPlaying ();
}

double ProcessorRollHost::ownTransportBeat () const noexcept
{
    return processor.core->ownTransport.getPosition ();
}

bool ProcessorRollHost::followsHostTimeSignature () const noexcept
{
    return processor.getParts ().getObservation ().timeSigFollowHost.load ();
}

void ProcessorRollHost::setFollowHostTimeSignature (bool on) noexcept
{
    processor.getParts ().getObservation ().timeSigFollowHost = on;
}

RollHost::InstanceId ProcessorRollHost::linkSelf () const
{
    // The same address that registered turns back into a processor, so a roll can compare it with
    // the identities in listInstances.
    return &processor;
}

int ProcessorRollHost::stateAutoTiming () const noexcept
{
    return processor.core->sketch.stateAutoTiming.load ();
}

void ProcessorRollHost::setStateAutoTiming (int timing) noexcept
{
    // Values outside 0 to 2 are pulled to the nearest end: 5 is stored as 2 and -1 as 0.
    processor.core->sketch.stateAutoTiming = juce::jlimit (0, 2, timing);
}

bool ProcessorRollHost::takeStateSwitchLanded () noexcept
{
    // Reads and clears in one step, so each landing is reported to one caller only, and one that
    // arrives just after the read is kept for the next call.
    return processor.stateSwitchLanded.exchange (false);
}

bool ProcessorRollHost::isSongPlaying () const noexcept
{
    return processor.songPlaybackActive ();
}

bool ProcessorRollHost::isPlugin () const noexcept
{
    return processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone;
}

std::optional<double> ProcessorRollHost::hostPositionBeats () const noexcept
{
    // Beat 0 is a real position, so a missing host position is returned as no value and not as 0.
    if (const auto host = processor.hostPosition (); host.valid)
        return host.beats;
    return std::nullopt;
}

double ProcessorRollHost::tempoBpm () const noexcept
{
    return processor.core->sketch.tempoBpm.load ();
}

double ProcessorRollHost::engineRateCapHz () const noexcept
{
    return processor.core->rateCapHz.load ();
}

bool ProcessorRollHost::isTransportRunning () const noexcept
{
    return processor.core->ownTransport.playingFlag ().load ();
}

bool ProcessorRollHost::isHostBypassed () const noexcept
{
    return processor.hostBypassed.load ();
}

PlaybackMode ProcessorRollHost::playbackMode () const noexcept
{
    // The mode is stored as a plain int, written by setPlaybackMode, and turned back into the enum
    // here.
    return playbackModeFromInt (processor.core->sketch.playbackMode.load ());
}

OutputMode ProcessorRollHost::outputMode () const noexcept
{
    return outputModeFromInt (processor.core->sketch.midiOutputMode.load (std::memory_order_relaxed));
}

bool ProcessorRollHost::multiChannelOutputOn () const noexcept
{
    return processor.core->sketch.multiChannelOut.load (std::memory_order_relaxed);
}

std::pair<int, int> ProcessorRollHost::multiChannelRange () const noexcept
{
    return {processor.core->sketch.multiChLo.load (), processor.core->sketch.multiChHi.load ()};
}

bool ProcessorRollHost::multiChannelOutput () const noexcept
{
    // Reads the same flag as multiChannelOutputOn, so the two answers must stay alike.
    return processor.core->sketch.multiChannelOut.load (std::memory_order_relaxed);
}

juce::String ProcessorRollHost::sketchFilePath () const
{
    return processor.getSketchPath ();
}

bool ProcessorRollHost::pressureAsPolyAftertouch () const noexcept
{
    return processor.core->sketch.pwPressureMode.load (std::memory_order_relaxed) == 1;
}

bool ProcessorRollHost::isTimingOn () const noexcept
{
    return processor.getParts ().getObservation ().performanceTrace.load (std::memory_order_relaxed);
}

bool ProcessorRollHost::isHostPlaying () const noexcept
{
    return processor.getParts ().getObservation ().hostPlayingView.load ();
}

double ProcessorRollHost::playStartBeat () const noexcept
{
    return processor.core->ownTransport.getPlayStartBeat ();
}

int ProcessorRollHost::playbackOffsetMs () const noexcept
{
    return processor.core->sketch.playOffsetMs.load ();
}

std::vector<TriggerCueRecord> ProcessorRollHost::triggerCues () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (processor.sketchDoc.triggerLock);
    // The copy is made while the lock is held, so the caller can walk through it freely
    // afterwards. Editing it changes nothing until it goes back through setTriggerCues.
    return processor.sketchDoc.cues;
}

void ProcessorRollHost::setTriggerCues (const std::vector<TriggerCueRecord>& cues)
{
    const juce::ScopedLock sl (processor.sketchDoc.triggerLock);
    processor.sketchDoc.cues = cues;
    // Still under triggerLock, so no other holder of the lock can alter the list between the
    // assignment and its publication.
    processor.publishTriggerCues ();
}

bool ProcessorRollHost::isTriggerCuePlaying (int cue) const noexcept
{
    // A negative number names no cue, and setTriggerLearnCue uses it for cancel, so no slot is
    // compared with it.
    if (cue < 0)
        return false;
    for (int i = 0; i < TriggerPlayer::numSlots; ++i)
    {
        const auto& v = processor.core->triggerPart->player.view (i);
        // The flag is loaded first with acquire and the cue number after it. Swapping the two
        // would lose that order and could pair an active flag with the cue of an earlier voice.
        if (v.active.load (std::memory_order_acquire) && v.cue.load (std::memory_order_relaxed) == cue)
            return true;
    }
    return false;
}

std::vector<TriggerRouteRecord> ProcessorRollHost::triggerRouteRecords () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (processor.sketchDoc.triggerLock);
    std::vector<TriggerRouteRecord> out;
    out.reserve (processor.getParts ().getSketchLists ().triggerModRoutes.size ());
    // Converted into records while the lock is held, because the live routes may be replaced as
    // soon as it is released.
    for (const auto& r : processor.getParts ().getSketchLists ().triggerModRoutes)
        out.push_back (triggerRouteRecordOf (r));
    return out;
}

void ProcessorRollHost::setTriggerRouteRecords (const std::vector<TriggerRouteRecord>& routes)
{
    // The new list is built before the lock is taken, so others wait for a move of the vector and
    // not for the conversion of each route.
    std::vector<TriggerModRoute> live;
    live.reserve (routes.size ());
    for (const auto& r : routes)
        live.push_back (triggerRouteOf (r));
    const juce::ScopedLock sl (processor.sketchDoc.triggerLock);
    processor.getParts ().getSketchLists ().triggerModRoutes = std::move (live);
}

void ProcessorRollHost::setNotesBeingDragged (bool dragging) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    processor.getParts ().getObservation ().notesBeingDragged.store (dragging, std::memory_order_relaxed);
    // A dragged note keeps its voice while its start and end move under the play position.
    processor.getParts ().getMidiEngine ().setNotesBeingMoved (dragging);
}

std::array<juce::uint64, 2> ProcessorRollHost::heldInputNotes () const noexcept
{
    // The low word comes first and the high word second. hasMidiInput reads the same pair and
    // takes a bit in either as a held key.
    return {processor.getParts ().getObservation ().heldNoteView.lo.load (),
            processor.getParts ().getObservation ().heldNoteView.hi.load ()};
}

RollHost::HeldInputChannels ProcessorRollHost::heldInputPitches () const noexcept
{
    HeldInputChannels held;
    // Bit 0 stands for the first channel. Only channels with their bit set are filled in: a mask
    // of 0x0005 loads entries 0 and 2, and the other entries keep their initial values, so readers
    // must look at the mask first.
    held.mask = (std::uint16_t) (processor.getParts ().getObservation ().heldNoteView.channelMask.load () & 0xffffu);
    for (int ch = 0; ch < 16; ++ch)
        if ((held.mask >> ch) & 1u)
        {
            held.pitches[(size_t) ch] = processor.getParts ().getObservation ().heldNoteView.pitch[(size_t) ch].load ();
            held.firstNotes[(size_t) ch] =
                processor.getParts ().getObservation ().heldNoteView.firstNote[(size_t) ch].load ();
        }
    return held;
}

bool ProcessorRollHost::hasMidiInput () const noexcept
{
    // A note within the last two seconds, as the record panel's "receiving" reads it, or a held key.
    constexpr juce::uint32 recentMs = 2000;
    const auto last = processor.getParts ().getObservation ().inputRecord.lastNoteMs ();
    // A time of 0 means no note has arrived yet; without that test, a counter at 1500 would pass
    // for a recent note. The unsigned subtraction also holds when the millisecond counter wraps:
    // from 0xFFFFFF00 to 0x00000100 it gives 512, which is still recent.
    const bool recent = last != 0 && juce::Time::getMillisecondCounter () - last < recentMs;
    return recent || processor.getParts ().getObservation ().heldNoteView.lo.load () != 0
           || processor.getParts ().getObservation ().heldNoteView.hi.load () != 0;
}

std::array<juce::uint64, 2> ProcessorRollHost::instrumentKeys () const noexcept
{
    // The built-in instrument's keys count only when it is the one sounding. Hosted mode or a
    // loaded plug-in is each enough to return two empty words.
    if (processor.getInstrumentMode () == InstrumentMode::hostedPlugin || processor.core->synthHost->isPluginLoaded ())
        return {};
    return processor.core->builtInKeys.keys ();
}

bool ProcessorRollHost::triggerPlayheads (std::array<CuePlayhead, 8>& voices) const noexcept
{
    // On false the array is left as the caller passed it, so its contents mean something only
    // after true.
    if (! isTriggerPlayback (processor.core->sketch.playbackMode.load ())
        || processor.core->triggerPart->player.polyMode.load () != 1)
        return false;
    // The parameter's size is written as 8 in the interface; this stops the build if the player's
    // slot count ever differs, since the loop would then overrun the array or leave entries
    // unfilled.
    static_assert (TriggerPlayer::numSlots == 8);
    for (int i = 0; i < TriggerPlayer::numSlots; ++i)
    {
        const auto& v = processor.core->triggerPart->player.view (i);
        auto& out = voices[(size_t) i];
        // Loaded first and with acquire, so the relaxed loads below cannot move ahead of it. An
        // inactive slot is copied too, and its other fields should be ignored.
        out.active = v.active.load (std::memory_order_acquire);
        out.origin = v.origin.load (std::memory_order_relaxed);
        out.cueBeat = v.cueBeat.load (std::memory_order_relaxed);
        out.length = v.length.load (std::memory_order_relaxed);
        out.loopBack = v.loopBack.load (std::memory_order_relaxed);
        out.colour = v.colour.load (std::memory_order_relaxed);
    }
    return true;
}

int ProcessorRollHost::inputBendRange () const noexcept
{
    // 0 is Auto: the range of the output mode in force.
    int range = processor.getParts ().getObservation ().recordBendRange.load ();
    // With the setting at 0 and a mono bend output whose range is 2, the result is 2. A setting of
    // 12 wins over either output range.
    if (range <= 0)
        range = isMonoBend (processor.core->sketch.midiOutputMode.load ())
                    ? processor.core->sketch.monoBendRange.load ()
                    : processor.core->sketch.mpePitchBendRange.load ();
    // The last resort when the output range is not above 0 either, so runRecording is never given
    // a range of 0 or less.
    return range > 0 ? range : 48;
}

int ProcessorRollHost::pitchBendRange () const noexcept
{
    // The output side: it ignores the recording's own setting and returns the stored range as it
    // is, without the fallback that inputBendRange has.
    return outputMode () == OutputMode::monoBend ? processor.core->sketch.monoBendRange.load ()
                                                 : processor.core->sketch.mpePitchBendRange.load ();
}

int ProcessorRollHost::mpeBendRange () const noexcept
{
    return processor.core->sketch.mpePitchBendRange.load ();
}

bool ProcessorRollHost::isRecordArmed () const noexcept
{
    return processor.recordArmed.load ();
}

bool ProcessorRollHost::isRecordingTake () const noexcept
{
    // Being armed is not enough; something must also be running. Either transport will do, so a
    // take counts while the host plays even if the processor's own transport stands still.
    // pushKeyboardRecordedNote refuses notes by this same answer.
    return processor.recordArmed.load ()
           && (processor.core->ownTransport.isPlaying () || processor.core->observation->hostPlayingView.load ());
}

bool ProcessorRollHost::readLiveTakes (LiveTakes& out) const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return processor.core->recording->recorder.readView (out);
}

bool ProcessorRollHost::isNoteLinked () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return processor.getNoteLinkedInstance () != nullptr;
}

juce::uint32 ProcessorRollHost::linkedInstanceColour () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The colour belongs to the instance whose notes are being edited, not to this one; 0 stands
    // for no link.
    if (auto* linked = processor.getNoteLinkedInstance ())
        return instanceRegistry ().getInstanceColour (linked);
    return 0;
}

void ProcessorRollHost::followNoteLink ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The version test makes repeated calls cheap: with 12 pushed last and the sequence still at
    // 12 nothing is sent, and at 13 the edits go out.
    if (processor.getNoteLinkedInstance () != nullptr
        && processor.core->mainSequence.getVersion () != processor.core->link->lastPushedVersion ())
        processor.pushLinkedEdits ();
}

int ProcessorRollHost::countOthers () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return instanceRegistry ().countOthers (&processor);
}

void ProcessorRollHost::setNoteNaming (const KeySpelling& spelling, int key)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    processor.getParts ().getEditorHandOver ().processorNaming = spelling;
    processor.getParts ().getEditorHandOver ().processorNamingKey = key;
}

void ProcessorRollHost::setCustomNoteSettings (const std::map<int, CustomNoteSetting>& settings)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Held while the whole map is copied in, so a reader that takes the same lock finds the old
    // settings or the new ones, never a mixture.
    const juce::ScopedLock sl (processor.getParts ().getSketchLists ().customNoteLock);
    processor.getParts ().getSketchLists ().customNoteSettings = settings;
}

juce::String ProcessorRollHost::parameterLaneName (int parameterIndex) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return parameterLaneLabel (processor, parameterIndex);
}

float ProcessorRollHost::stateParameterValue () const noexcept
{
    // The parameter pointer can be null, in which case the value reads as 0.
    return processor.core->stateSelect != nullptr ? processor.core->stateSelect->get () : 0.0f;
}

juce::String ProcessorRollHost::extensionSketchData (const juce::String& extensionId)
{
    const juce::ScopedLock sl (processor.sketchDoc.extensionLock);
    // Uses find because the index operator would add an empty entry for an unknown extension, and
    // a read would then change the sketch's data.
    const auto it = processor.sketchDoc.extensionData.find (extensionId);
    return it != processor.sketchDoc.extensionData.end () ? it->second : juce::String ();
}

bool ProcessorRollHost::setExtensionSketchData (const juce::String& extensionId, const juce::String& text,
                                                std::size_t totalLimitBytes)
{
    const juce::ScopedLock sl (processor.sketchDoc.extensionLock);
    // Counts what the store would hold after the write, so the text being replaced is left out.
    // With a limit of 100, other extensions at 60 and an old text of 30, a new text of 40 fits
    // exactly and one of 41 is refused. Sizes are UTF-8 bytes, and identifiers are not counted.
    auto total = text.getNumBytesAsUTF8 ();
    for (const auto& [id, stored] : processor.sketchDoc.extensionData)
        if (id != extensionId)
            total += stored.getNumBytesAsUTF8 ();
    // A refusal happens before anything is written, so the extension keeps its earlier text.
    if (total > totalLimitBytes)
        return false;
    // Written under the lock that covered the count; otherwise two extensions could both pass the
    // check and exceed the limit together.
    processor.sketchDoc.extensionData[extensionId] = text;
    return true;
}

void ProcessorRollHost::setModMatrixExpanded (bool open) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // An ordinary member with no lock or atomic, which holds only because the setter and the
    // getter both stay on the message thread.
    modMatrixOpen = open;
}

bool ProcessorRollHost::modMatrixExpanded () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return modMatrixOpen;
}

void ProcessorRollHost::aimStateSwitchAtLoop () noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Replaces any earlier target, so a switch that was waiting for certain notes now waits for
    // the wrap or the stop.
    processor.core->requestedStateNotes = rollStateTarget;
}

void ProcessorRollHost::setTriggersEnabled (bool on) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    processor.core->sketch.triggerEnabled = on;
}

void ProcessorRollHost::setPlaybackMode (PlaybackMode mode) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    processor.core->sketch.playbackMode = (int) mode;
}

void ProcessorRollHost::setModSourceLearnArmed (bool armed) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    processor.getParts ().getObservation ().inputRecord.setLearnArmed (armed);
}

void ProcessorRollHost::stopChordPreview ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    processor.stopPreview ((int) PreviewId::chordAudition);
}

bool ProcessorRollHost::startChordPreview (const std::vector<quirkstave::NoteData>& notes, double startBeat,
                                           double spanBeats, bool loop)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Starting, replacing and stopping all pass the same preview id, so they act on one chord
    // audition and name no other preview. The loop flag travels as 1 or 0.
    return processor.startPreview (notes, startBeat, spanBeats, loop ? 1 : 0, (int) PreviewId::chordAudition);
}

bool ProcessorRollHost::replaceChordPreview (const std::vector<quirkstave::NoteData>& notes, double startBeat,
                                             double spanBeats)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return processor.updatePreview (notes, startBeat, spanBeats, (int) PreviewId::chordAudition);
}

void ProcessorRollHost::setPreviewOverlay (const std::vector<quirkstave::NoteData>& notes)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // An empty list means no overlay and takes the path that removes it, so callers need no
    // separate call to clear.
    if (notes.empty ())
        processor.clearEditOverlay ();
    else
        processor.setEditOverlay (notes);
}

void ProcessorRollHost::refreshPreviewOverlay ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    processor.refreshEditOverlay ();
}

void ProcessorRollHost::stopLinkEdit ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    processor.endNoteLink ();
}

void ProcessorRollHost::restoreOwnSynth ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    processor.restoreOwnSynth ();
}

juce::String ProcessorRollHost::hostedSynthName () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return processor.core->synthHost->isPluginLoaded () ? processor.core->synthHost->getPluginName () : juce::String ();
}

quirkstave::Arrangement* ProcessorRollHost::songArrangement () noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The address of a member of the core: never null, and not the caller's to delete.
    return &processor.core->arrangement;
}

bool ProcessorRollHost::isArrangementTrivial ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return processor.isArrangementTrivial ();
}

std::vector<NoteData> ProcessorRollHost::songExportNotes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return processor.collectSongNotes ();
}

int ProcessorRollHost::triggerLearnCue () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return processor.getParts ().getTriggerLearn ().triggerLearnSlot.load ();
}

void ProcessorRollHost::setTriggerLearnCue (int cue) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& learn = processor.getParts ().getTriggerLearn ();
    // The count rises once before the slot changes and once after, for example from 4 to 5 and
    // then to 6. A reader that compares the count around its own read can tell that the slot
    // changed meanwhile, so both steps and their order must stay.
    ++learn.triggerLearnSequence;
    learn.triggerLearnSlot.exchange (cue);
    ++learn.triggerLearnSequence;
    // A cancel also empties the mailbox, so the next armed cue takes its key at once.
    if (cue < 0)
        learn.pendingLearn.full.store (false, std::memory_order_release);
}

RollHost::InstanceId ProcessorRollHost::linkEditTarget () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return processor.getNoteLinkedInstance ();
}

RollHost::InstanceId ProcessorRollHost::linkSynthSource () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return processor.getSynthLinkedInstance ();
}

std::vector<RollHost::InstanceInfo> ProcessorRollHost::listInstances ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    std::vector<InstanceInfo> rows;
    // The rows are copies taken at this moment. An instance may close while the roll still shows
    // its row, so its identity has to be checked again when it is used, as startLinkEdit and
    // useSynthOf do.
    for (const auto& r : instanceRegistry ().listInstances (&processor))
        rows.push_back ({r.instance, r.name, r.colour, r.noteCount, r.self, r.version});
    return rows;
}

std::vector<RollHost::LinkedNote> ProcessorRollHost::collectLinkedNotes (const std::set<InstanceId>& excluded)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    std::set<const QuirkstaveAudioProcessor*> skip;
    for (auto* id : excluded)
        skip.insert (static_cast<const QuirkstaveAudioProcessor*> (id));
    auto collected = instanceRegistry ().collectLinkedNotes (&processor, skip);
    std::vector<RollHost::LinkedNote> out;
    out.reserve (collected.size ());
    for (auto& n : collected)
        out.push_back ({std::move (n.note), n.colour, n.name, n.instance});
    return out;
}

std::set<RollHost::InstanceId> ProcessorRollHost::syncLinkHidden ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    std::set<InstanceId> hidden;
    for (auto* p : instanceRegistry ().syncLinkInfo (&processor))
        hidden.insert (p);
    return hidden;
}

void ProcessorRollHost::publishLinkHidden (const std::set<InstanceId>& hidden)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    instanceRegistry ().editLinkInfo (&processor,
                                      [&hidden] (InstanceRegistry::LinkInfo& record)
                                      {
                                          // Set even when nothing is hidden, so that a published
                                          // empty set can be told apart from a record that was
                                          // never filled in.
                                          record.initialised = true;
                                          record.hidden.clear ();
                                          // The record holds pointers to non-const processors
                                          // while an identity is const, hence the double cast. The
                                          // old set was cleared first, so this replaces it and
                                          // does not add to it.
                                          for (auto* id : hidden)
                                              record.hidden.insert (const_cast<QuirkstaveAudioProcessor*> (
                                                  static_cast<const QuirkstaveAudioProcessor*> (id)));
                                      });
}

bool ProcessorRollHost::isLinkInstanceAlive (InstanceId id) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return instanceRegistry ().contains (static_cast<const QuirkstaveAudioProcessor*> (id));
}

juce::String ProcessorRollHost::nameOf (InstanceId id) const
{
    return instanceRegistry ().nameOf (static_cast<const QuirkstaveAudioProcessor*> (id));
}

RollHost::LinkResult ProcessorRollHost::startLinkEdit (InstanceId id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* target = registered (id);
    // An instance cannot link to itself; its own identity gets the same answer as one that has
    // closed.
    if (target == nullptr || target == &processor)
        return LinkResult::gone;
    processor.startNoteLink (target);
    // Asked before the linked instance is compared, so that a refusal is reported as such and not
    // as a target that has gone.
    if (processor.takeLinkRefused ())
        return LinkResult::refused;
    // startNoteLink's outcome is read from the processor's state: only a link that now points at
    // the requested target counts as done.
    return processor.getNoteLinkedInstance () == target ? LinkResult::done : LinkResult::gone;
}

RollHost::LinkResult ProcessorRollHost::useSynthOf (InstanceId id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* source = registered (id);
    if (source == nullptr || source == &processor)
        return LinkResult::gone;
    if (processor.borrowSynth (source))
        return LinkResult::done;
    // Reached only after borrowing did not succeed; the refusal flag then separates a refused
    // request from one that failed for another reason.
    return processor.takeLinkRefused () ? LinkResult::refused : LinkResult::failed;
}

std::vector<quirkstave::NoteData> ProcessorRollHost::linkSavedOwnNotes () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return processor.core->link->savedOwnNotes ();
}

void ProcessorRollHost::renameLinkInstance (const juce::String& name)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto trimmed = name.trim ();
    // Spaces around a name are dropped, so "  Lead " is stored as "Lead". A name of spaces alone
    // becomes the default, and the registry is therefore never given an empty one.
    const auto stored = trimmed.isEmpty () ? juce::String ("Quirkstave") : trimmed;
    {
        // The inner block releases the lock before the registry is called, so the registry's work
        // never runs while valuesLock is held here.
        const juce::ScopedLock sl (processor.sketchDoc.valuesLock);
        processor.sketchDoc.instanceName = stored;
    }
    instanceRegistry ().setInstanceName (&processor, stored);
}

bool ProcessorRollHost::isChordPreviewPlaying () const noexcept
{
    // Both arguments are the chord audition's id, the one startChordPreview uses, so the question
    // is about that preview alone.
    return processor.core->ownTransport.isPreviewPlaying (PreviewId::chordAudition, PreviewId::chordAudition);
}

std::pair<int, int> ProcessorRollHost::hostTimeSignature () const noexcept
{
    // Numerator and denominator are packed in one atomic and come from a single load. While the
    // host changes from 3/4 to 7/8, a caller gets one or the other and never 7/4.
    const int packed = processor.getParts ().getObservation ().hostTimeSignatureView.load (std::memory_order_relaxed);
    const auto meter = unpackTimeSignature (packed);
    return {meter.numerator, meter.denominator};
}

int ProcessorRollHost::triggerPolyMode () const noexcept
{
    return processor.core->triggerPart->player.polyMode.load ();
}

void ProcessorRollHost::setTriggerPolyMode (int mode) noexcept
{
    // triggerPlayheads fills its array only while this is exactly 1, so any other mode also ends
    // the separate playheads. The value that exchange returns is not needed.
    processor.core->triggerPart->player.polyMode.exchange (mode);
}

} // namespace quirkstave
