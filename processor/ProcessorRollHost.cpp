#include "model/ThreadContract.h"
#include "processor/InstanceRegistry.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RecordingPart.h"
#include "processor/TriggerPart.h"

namespace quirkstave
{

bool QuirkstaveAudioProcessor::isPlugin () const noexcept
{
    return wrapperType != juce::AudioProcessor::wrapperType_Standalone;
}

std::optional<double> QuirkstaveAudioProcessor::hostPositionBeats () const noexcept
{
    if (const auto host = hostPosition (); host.valid)
        return host.beats;
    return std::nullopt;
}

double QuirkstaveAudioProcessor::tempoBpm () const noexcept
{
    return sketch.tempoBpm.load ();
}

double QuirkstaveAudioProcessor::engineRateCapHz () const noexcept
{
    return rateCapHz.load ();
}

bool QuirkstaveAudioProcessor::isTransportRunning () const noexcept
{
    return ownTransport.playingFlag ().load ();
}

bool QuirkstaveAudioProcessor::isHostBypassed () const noexcept
{
    return hostBypassed.load ();
}

PlaybackMode QuirkstaveAudioProcessor::playbackMode () const noexcept
{
    return playbackModeFromInt (sketch.playbackMode.load ());
}

OutputMode QuirkstaveAudioProcessor::outputMode () const noexcept
{
    return outputModeFromInt (sketch.midiOutputMode.load (std::memory_order_relaxed));
}

bool QuirkstaveAudioProcessor::multiChannelOutputOn () const noexcept
{
    return sketch.multiChannelOut.load (std::memory_order_relaxed);
}

std::pair<int, int> QuirkstaveAudioProcessor::multiChannelRange () const noexcept
{
    return {sketch.multiChLo.load (), sketch.multiChHi.load ()};
}

bool QuirkstaveAudioProcessor::multiChannelOutput () const noexcept
{
    return sketch.multiChannelOut.load (std::memory_order_relaxed);
}

juce::String QuirkstaveAudioProcessor::sketchFilePath () const
{
    return getSketchPath ();
}

bool QuirkstaveAudioProcessor::pressureAsPolyAftertouch () const noexcept
{
    return sketch.pwPressureMode.load (std::memory_order_relaxed) == 1;
}

bool QuirkstaveAudioProcessor::isTimingOn () const noexcept
{
    return performanceTrace.load (std::memory_order_relaxed);
}

bool QuirkstaveAudioProcessor::isHostPlaying () const noexcept
{
    return hostPlayingView.load ();
}

double QuirkstaveAudioProcessor::playStartBeat () const noexcept
{
    return ownTransport.getPlayStartBeat ();
}

int QuirkstaveAudioProcessor::playbackOffsetMs () const noexcept
{
    return sketch.playOffsetMs.load ();
}

std::vector<TriggerCueRecord> QuirkstaveAudioProcessor::triggerCues () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (sketchDoc.triggerLock);
    return sketchDoc.cues;
}

void QuirkstaveAudioProcessor::setTriggerCues (const std::vector<TriggerCueRecord>& cues)
{
    const juce::ScopedLock sl (sketchDoc.triggerLock);
    sketchDoc.cues = cues;
    publishTriggerCues ();
}

bool QuirkstaveAudioProcessor::isTriggerCuePlaying (int cue) const noexcept
{
    if (cue < 0)
        return false;
    for (int i = 0; i < TriggerPlayer::numSlots; ++i)
    {
        const auto& v = triggerPart->player.view (i);
        if (v.active.load (std::memory_order_acquire) && v.cue.load (std::memory_order_relaxed) == cue)
            return true;
    }
    return false;
}

std::vector<TriggerRouteRecord> QuirkstaveAudioProcessor::triggerRouteRecords () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (sketchDoc.triggerLock);
    std::vector<TriggerRouteRecord> out;
    out.reserve (triggerModRoutes.size ());
    for (const auto& r : triggerModRoutes)
        out.push_back (triggerRouteRecordOf (r));
    return out;
}

void QuirkstaveAudioProcessor::setTriggerRouteRecords (const std::vector<TriggerRouteRecord>& routes)
{
    std::vector<TriggerModRoute> live;
    live.reserve (routes.size ());
    for (const auto& r : routes)
        live.push_back (triggerRouteOf (r));
    const juce::ScopedLock sl (sketchDoc.triggerLock);
    triggerModRoutes = std::move (live);
}

void QuirkstaveAudioProcessor::setNotesBeingDragged (bool dragging) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    notesBeingDragged.store (dragging, std::memory_order_relaxed);
}

std::array<juce::uint64, 2> QuirkstaveAudioProcessor::heldInputNotes () const noexcept
{
    return {heldNoteView.lo.load (), heldNoteView.hi.load ()};
}

RollHost::HeldInputChannels QuirkstaveAudioProcessor::heldInputPitches () const noexcept
{
    HeldInputChannels held;
    held.mask = (std::uint16_t) (heldNoteView.channelMask.load () & 0xffffu);
    for (int ch = 0; ch < 16; ++ch)
        if ((held.mask >> ch) & 1u)
        {
            held.pitches[(size_t) ch] = heldNoteView.pitch[(size_t) ch].load ();
            held.firstNotes[(size_t) ch] = heldNoteView.firstNote[(size_t) ch].load ();
        }
    return held;
}

bool QuirkstaveAudioProcessor::hasMidiInput () const noexcept
{
    // A note within the last two seconds, as the record panel's "receiving" reads it, or a held key.
    constexpr juce::uint32 recentMs = 2000;
    const auto last = inputRecord.lastNoteMs ();
    const bool recent = last != 0 && juce::Time::getMillisecondCounter () - last < recentMs;
    return recent || heldNoteView.lo.load () != 0 || heldNoteView.hi.load () != 0;
}

std::array<juce::uint64, 2> QuirkstaveAudioProcessor::instrumentKeys () const noexcept
{
    if (getInstrumentMode () == InstrumentMode::hostedPlugin || synthHost.isPluginLoaded ())
        return {};
    return builtInInstrumentKeys ();
}

bool QuirkstaveAudioProcessor::triggerPlayheads (std::array<CuePlayhead, 8>& voices) const noexcept
{
    if (! isTriggerPlayback (sketch.playbackMode.load ()) || triggerPart->player.polyMode.load () != 1)
        return false;
    static_assert (TriggerPlayer::numSlots == 8);
    for (int i = 0; i < TriggerPlayer::numSlots; ++i)
    {
        const auto& v = triggerPart->player.view (i);
        auto& out = voices[(size_t) i];
        out.active = v.active.load (std::memory_order_acquire);
        out.origin = v.origin.load (std::memory_order_relaxed);
        out.cueBeat = v.cueBeat.load (std::memory_order_relaxed);
        out.length = v.length.load (std::memory_order_relaxed);
        out.loopBack = v.loopBack.load (std::memory_order_relaxed);
        out.colour = v.colour.load (std::memory_order_relaxed);
    }
    return true;
}

int QuirkstaveAudioProcessor::inputBendRange () const noexcept
{
    // 0 is Auto: the range of the output mode in force.
    int range = recordBendRange.load ();
    if (range <= 0)
        range = isMonoBend (sketch.midiOutputMode.load ()) ? sketch.monoBendRange.load ()
                                                           : sketch.mpePitchBendRange.load ();
    return range > 0 ? range : 48;
}

int QuirkstaveAudioProcessor::pitchBendRange () const noexcept
{
    return outputMode () == OutputMode::monoBend ? sketch.monoBendRange.load () : sketch.mpePitchBendRange.load ();
}

bool QuirkstaveAudioProcessor::isRecordArmed () const noexcept
{
    return recordArmed.load ();
}

bool QuirkstaveAudioProcessor::isRecordingTake () const noexcept
{
    return recordArmed.load () && (isOwnTransportPlaying () || hostPlayingView.load ());
}

bool QuirkstaveAudioProcessor::pushKeyboardRecordedNote (quirkstave::NoteData&& note)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The same bound as the audio thread's ring: a window that stopped draining keeps no backlog.
    if (! isRecordingTake () || ! recording->notes.isCaptureEnabled ()
        || (int) recording->keyboardNotes.size () >= RecordedNoteRing::capacity ())
        return false;
    recording->keyboardNotes.push_back (std::move (note));
    return true;
}

bool QuirkstaveAudioProcessor::readLiveTakes (LiveTakes& out) const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return recording->recorder.readView (out);
}

bool QuirkstaveAudioProcessor::isNoteLinked () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return getNoteLinkedInstance () != nullptr;
}

juce::uint32 QuirkstaveAudioProcessor::linkedInstanceColour () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (auto* linked = getNoteLinkedInstance ())
        return instanceRegistry ().getInstanceColour (linked);
    return 0;
}

void QuirkstaveAudioProcessor::followNoteLink ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (getNoteLinkedInstance () != nullptr && mainSequence.getVersion () != getLastPushedVersion ())
        pushLinkedEdits ();
}

int QuirkstaveAudioProcessor::otherInstanceCount () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return instanceRegistry ().countOthers (this);
}

void QuirkstaveAudioProcessor::setNoteNaming (const KeySpelling& spelling, int key)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    processorNaming = spelling;
    processorNamingKey = key;
}

void QuirkstaveAudioProcessor::setCustomNoteSettings (const std::map<int, CustomNoteSetting>& settings)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const juce::ScopedLock sl (customNoteLock);
    customNoteSettings = settings;
}

juce::String QuirkstaveAudioProcessor::parameterLaneName (int parameterIndex) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return parameterLaneLabel (*this, parameterIndex);
}

float QuirkstaveAudioProcessor::stateParameterValue () const noexcept
{
    return stateSelect != nullptr ? stateSelect->get () : 0.0f;
}

juce::String QuirkstaveAudioProcessor::extensionSketchData (const juce::String& extensionId)
{
    const juce::ScopedLock sl (sketchDoc.extensionLock);
    const auto it = sketchDoc.extensionData.find (extensionId);
    return it != sketchDoc.extensionData.end () ? it->second : juce::String ();
}

bool QuirkstaveAudioProcessor::setExtensionSketchData (const juce::String& extensionId, const juce::String& text,
                                                       std::size_t totalLimitBytes)
{
    const juce::ScopedLock sl (sketchDoc.extensionLock);
    auto total = text.getNumBytesAsUTF8 ();
    for (const auto& [id, stored] : sketchDoc.extensionData)
        if (id != extensionId)
            total += stored.getNumBytesAsUTF8 ();
    if (total > totalLimitBytes)
        return false;
    sketchDoc.extensionData[extensionId] = text;
    return true;
}

void QuirkstaveAudioProcessor::setModMatrixExpanded (bool open) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    modMatrixOpen = open;
}

bool QuirkstaveAudioProcessor::modMatrixExpanded () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return modMatrixOpen;
}

void QuirkstaveAudioProcessor::aimStateSwitchAtLoop () noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    requestedStateNotes = rollStateTarget;
}

void QuirkstaveAudioProcessor::setTriggersEnabled (bool on) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    sketch.triggerEnabled = on;
}

void QuirkstaveAudioProcessor::setPlaybackMode (PlaybackMode mode) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    sketch.playbackMode = (int) mode;
}

void QuirkstaveAudioProcessor::setModSourceLearnArmed (bool armed) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    inputRecord.setLearnArmed (armed);
}

void QuirkstaveAudioProcessor::stopChordPreview ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    stopPreview ((int) PreviewId::chordAudition);
}

bool QuirkstaveAudioProcessor::startChordPreview (const std::vector<quirkstave::NoteData>& notes, double startBeat,
                                                  double spanBeats, bool loop)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return startPreview (notes, startBeat, spanBeats, loop ? 1 : 0, (int) PreviewId::chordAudition);
}

bool QuirkstaveAudioProcessor::replaceChordPreview (const std::vector<quirkstave::NoteData>& notes, double startBeat,
                                                    double spanBeats)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return updatePreview (notes, startBeat, spanBeats, (int) PreviewId::chordAudition);
}

void QuirkstaveAudioProcessor::setPreviewOverlay (const std::vector<quirkstave::NoteData>& notes)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (notes.empty ())
        clearEditOverlay ();
    else
        setEditOverlay (notes);
}

void QuirkstaveAudioProcessor::refreshPreviewOverlay ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    refreshEditOverlay ();
}

void QuirkstaveAudioProcessor::stopLinkEdit ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    endNoteLink ();
}

void QuirkstaveAudioProcessor::restoreLinkedSynth ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    restoreOwnSynth ();
}

juce::String QuirkstaveAudioProcessor::hostedSynthName () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return synthHost.isPluginLoaded () ? synthHost.getPluginName () : juce::String ();
}

quirkstave::Arrangement* QuirkstaveAudioProcessor::songArrangement () noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return &arrangement;
}

int QuirkstaveAudioProcessor::triggerLearnCue () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return triggerLearnSlot.load ();
}

void QuirkstaveAudioProcessor::setTriggerLearnCue (int cue) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    ++triggerLearnSequence;
    triggerLearnSlot.exchange (cue);
    ++triggerLearnSequence;
}

RollHost::InstanceId QuirkstaveAudioProcessor::linkEditTarget () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return getNoteLinkedInstance ();
}

RollHost::InstanceId QuirkstaveAudioProcessor::linkSynthSource () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return getSynthLinkedInstance ();
}

} // namespace quirkstave
