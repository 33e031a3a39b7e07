#include "processor/QuirkstaveAudioProcessor.h"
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
#include "processor/StateSwitchPoll.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace quirkstave
{

namespace
{
void keepGuiSupportForProcess ()
{
    // Deliberately never deleted: hosted plug-in windows and timers outlive any one instance.
    // Only on the message thread itself: a wrapper that constructs us elsewhere already keeps it.
    if (! juce::MessageManager::existsAndIsCurrentThread ())
        return;
    static auto* keep = new juce::ScopedJuceInitialiser_GUI ();
    juce::ignoreUnused (keep);
}

// Never during a take: the take would lose its samples. Analysis that ran at another rate has to
// start over at the new one; a thread that will not end in time is left running as it is.
void prepareInputRecorder (InputRecorder& recorder, double rate)
{
    if (recorder.isRecordingTake ())
        return;
    const bool wasRunning = recorder.isRunning ();
    const double previousRate = recorder.getSampleRate ();
    recorder.prepare (rate, true);
    if (! wasRunning || ! (rate > 0.0) || std::abs (rate - previousRate) < 1.0)
        return;
    const bool analyse = recorder.isAnalysing ();
    if (! recorder.stopAnalysisThread (500))
        return;
    recorder.clearRunning ();
    recorder.prepare (rate, analyse);
}
} // namespace

QuirkstaveAudioProcessor::QuirkstaveAudioProcessor (Edition e)
    : juce::AudioProcessor (BusesProperties ()
                                .withOutput ("Output", juce::AudioChannelSet::stereo (), true)
                                .withInput ("Voice Sidechain", juce::AudioChannelSet::stereo (), false)),
      savedStateWatch (std::make_unique<SavedStateWatch> ()), observation (std::make_unique<BlockObservation> ()),
      handOver (std::make_unique<EditorHandOver> ()), restores (std::make_unique<RestorePart> (*this)),
      triggerLearn (std::make_unique<TriggerLearnMailbox> ()), sketchLists (std::make_unique<SketchLists> ()),
      edition (e), voice (std::make_unique<VoicePart> ()), engine (std::make_unique<EnginePart> (mainSequence)),
      synthHost (std::make_unique<SynthHost> ()), fxChain (std::make_unique<FxChain> ()),
      instruments (std::make_unique<InstrumentPart> ()), audioLayers (std::make_unique<AudioLayerSet> ()),
      hardwareInput (std::make_unique<HardwareMidiInput> ()), midiBridge (std::make_unique<MidiBridgeOut> ()),
      triggerPart (std::make_unique<TriggerPart> (*this)), recording (std::make_unique<RecordingPart> (*this)),
      stateSwitch (std::make_unique<StateSwitchPoll> (*this)), link (std::make_unique<InstanceLink> (*this)),
      rollHost (std::make_unique<ProcessorRollHost> (*this)), blockState (std::make_unique<BlockState> ()),
      songPlayback (std::make_unique<SongPlayback> (
          SongPlayback::Targets{arrangement, sketchDoc.arrangementLock, mainSequence, songSequence, triggerClipSequence,
                                engine->songExpandedNotes, sketchDoc.editedPatternId}))
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    quirkstave::services::installModelHooks ();
    // The block asks the engine trace whether it is on: the trace is made here, so that its first
    // use (a function-local static, with an exit handler that may allocate) is never a block.
    engineDebugLogStream ();

    // The interface works out its scale for each new instance, from the display it opens on.
    startUiScale (wrapperType != wrapperType_Standalone);
    if (edition == Edition::midiEffect)
    {
        sketch.midiOutputEnabled = true;
        sketch.internalAudioEnabled = false;
        sketch.metroSound = 2;
    }
    blockState->previousInternalAudio = sketch.internalAudioEnabled.load ();
    // Made by another instance's effect chain: that chain says how deep this one sits.
    fxChain->nestingDepth = synthHost->nestingDepth = ownnesting::ScopedCreation::depthOfNewInstance ();

    keepGuiSupportForProcess ();

    for (int i = 0; i < 128; ++i)
    {
        auto* p = new MappableParameter (i);
        p->onValueChanged = [this] (int index, float value) { applyMappedParameter (index, value); };
        mappable[(size_t) i] = p;
        addParameter (p);
    }

    if (wrapperType == wrapperType_Standalone)
    {
        quirkstave::services::raiseProcessPriorityOnce ();
        // The application owns the machine's cores, where a host owns them otherwise.
        WorkerPool::allowHelpers (WorkerPool::standaloneHelpers);
    }

    addParameter (undoGuard = new juce::AudioParameterFloat (juce::ParameterID ("_undo_guard", 0), "_internal",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    addParameter (playTrigger = new juce::AudioParameterFloat (juce::ParameterID ("play_trigger", 0), "Play Trigger",
                                                               juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
    addParameter (stateSelect = new StateSelectParameter ());

    synthHost->setOutputPointers (&sketch.midiOutputMode, &sketch.multiChannelOut);
    // What the user's scan found vouches for its files when a sketch names them.
    synthHost->scannedDescriptions = [this]
    {
        juce::Array<juce::PluginDescription> found;
        if (pluginScanner != nullptr)
            for (const auto& entry : pluginScanner->getEntries ())
                if (entry.description.fileOrIdentifier.isNotEmpty () && ! entry.failedScan)
                    found.add (entry.description);
        return found;
    };
    engine->remapper.configure (1, 8);

    // Everything the block touches is reserved here or in prepareToPlay, never on the audio thread.
    for (auto* b : {&blockState->engineBuffer, &blockState->echoList, &blockState->effectMidi, &blockState->splitBuffer,
                    &blockState->soundOffScratch, &blockState->incomingCopy, &blockState->resumeNoteOffs,
                    &blockState->resumeScratch})
        b->ensureSize (65536);
    blockState->dedupOutput.ensureSize (98312);
    reserveHostMidi ();
    // The engine log is made before any block: making it registers its destructor, which may
    // allocate, so the first block must not be the one to make it.
    engineDebugLogStream ();

    metronome.buildSounds (quirkstave::services::clickWavData (true), quirkstave::services::clickWavData (false));
    stateSwitch->startTimer (StateSwitchPoll::busyMs);

    // Every sketch holds a pattern bound to the live notes; a new one does from the start.
    ensurePatternExists ();

    const auto prefs = quirkstave::services::processorPreferences ();
    bitwigPerNote = prefs.clapNoteExpressions;
    bitwigPerNoteActive = prefs.clapNoteExpressions && isBitwigHost ();
    previewsToMidiOut = prefs.previewsToMidiOut;

    auto& registry = instanceRegistry ();
    try
    {
        registry.registerInstance (
            this, [this] { return mainSequence.getVersion (); }, [this] { return getOwnNotes (); });
        registry.addRemovalListener (this, [this] (QuirkstaveAudioProcessor* removed) { onInstanceRemoved (removed); });

        if (const auto ping = getOnlineHooks ().sendUsagePingOnce)
            ping ();
        publishTriggerCues ();

        if (wrapperType == wrapperType_Standalone && getCommandLineParameters ().contains ("--selftest"))
        {
            juce::WeakReference<QuirkstaveAudioProcessor> weak (this);
            juce::MessageManager::callAsync (
                [weak]
                {
                    if (auto* p = weak.get ())
                        p->startSelfTestOnMessageThread ();
                });
        }
    }
    catch (...)
    {
        // A half-built processor gets no destructor: the other instances must not keep it.
        registry.unregisterInstance (this);
        throw;
    }
}

QuirkstaveAudioProcessor::~QuirkstaveAudioProcessor ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    hardwareInput->closeAll ();

    // Before processing stops: the other instances still reach this one while they unlink.
    instanceRegistry ().unregisterInstance (this);

    // The wrappers hold the callback lock around a block, so suspending waits for theirs; a caller
    // that runs blocks without it is waited for by the count.
    tearingDown = true;
    suspendProcessing (true);
    while (blocksInFlight.load () > 0)
        juce::Thread::sleep (1);

    for (auto* p : mappable)
        if (p != nullptr)
            p->onValueChanged = nullptr;

    ++synthHost->generation;
    synthHost->pendingLoadName.clear ();
    synthHost->loading = false;
    synthHost->releaseInstance ();
    synthHost->waitForAudioIdle (500);
    synthHost->releaseResources ();

    for (auto* b : {&blockState->engineBuffer, &blockState->echoList, &blockState->dedupOutput, &blockState->effectMidi,
                    &blockState->splitBuffer, &blockState->soundOffScratch, &blockState->incomingCopy,
                    &blockState->hostSwap, &blockState->hostSpare})
        juce::MidiBuffer ().swapWith (*b);
    blockState->reservedHostStorage = {};
    voice->sidechainScratch = {};
    triggerPart->snapshots.reset ();
    metronome.releaseSounds ();

    stateSwitch->stopTimer ();

    if (pluginScanner != nullptr)
    {
        pluginScanner->shutdown ();
        pluginScanner.reset ();
    }

    // The other members go in reverse order of construction (the MIDI-out thread stops with its
    // object, after the rings and before the hardware input queue).
    voice->voiceBus.close ();
}

const juce::String QuirkstaveAudioProcessor::getName () const
{
    return edition == Edition::midiEffect ? "Quirkstave MIDI FX" : "Quirkstave";
}

bool QuirkstaveAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty () || layouts.getMainOutputChannelSet () != juce::AudioChannelSet::stereo ())
        return false;

    for (const auto& in : layouts.inputBuses)
        if (! (in.isDisabled () || in == juce::AudioChannelSet::mono () || in == juce::AudioChannelSet::stereo ()))
            return false;
    return true;
}

namespace
{
/** What a processor shows when no deliverable registered the real editor (headless tests). */
class BareEditor : public juce::AudioProcessorEditor
{
public:
    explicit BareEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (640, 400); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1b1d23));
        g.setColour (juce::Colours::white);
        g.setFont (20.0f);
        g.drawFittedText (processor.getName (), getLocalBounds (), juce::Justification::centred, 1);
    }
};
} // namespace

juce::AudioProcessorEditor* QuirkstaveAudioProcessor::createEditor ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (auto factory = quirkstave::getEditorFactory ())
        return factory (*this);
    return new BareEditor (*this);
}

//==============================================================================
void QuirkstaveAudioProcessor::prepareToPlay (double sampleRate, int block)
{
    const juce::ScopedLock sl (processingLock);
    holdNoteOffsForResume ();

    currentSampleRate = sampleRate;
    currentBlockSize = block;
    rateCapHz.store (sampleRate > 0.0 && block > 0 ? sampleRate * 16.0 / (double) block / 6.0 : 0.0);
    playHead.sampleRate = sampleRate;
    engine->midiEngine.prepare (sampleRate, block);
    engine->remapper.reserve (65536);

    if (wrapperType != wrapperType_Standalone)
    {
        if (! voice->voiceBus.isMapped ())
            voice->voiceBus.open (voiceBusIndex);
        const int capacity = juce::jmax (512, 4 * block);
        {
            const juce::SpinLock::ScopedLockType scratchLock (voice->sidechainLock);
            if (voice->sidechainScratch.getNumSamples () != capacity)
                voice->sidechainScratch.setSize (1, capacity);
        }
        prepareInputRecorder (voice->inputRecorder, sampleRate);
    }

    metronome.renderSineClicks (sampleRate);
    synthHost->prepareToPlay (sampleRate, block);
    recording->offsetMs = quirkstave::services::processorPreferences ().recordOffsetMs;
    fxChain->prepareToPlay (sampleRate, block);
    fxChain->prepareGenerator (sampleRate, block);

    instruments->builtInSynth.prepareToPlay (sampleRate);
    instruments->builtInSampler.prepareToPlay (sampleRate);
    instruments->soundFontPlayer.prepareToPlay (sampleRate, juce::jmax (64, block));
    instruments->builtInKit.prepareToPlay (sampleRate);

    for (auto& ch : blockState->heldNotes)
        ch.fill (false);

    for (auto* b : {&blockState->engineBuffer, &blockState->effectMidi, &blockState->splitBuffer})
        if (b->data.size () < 65536)
            b->ensureSize (65536);
    if (blockState->dedupOutput.data.size () < 65536)
        blockState->dedupOutput.ensureSize (98312);
    if (blockState->soundOffScratch.data.size () < 32768)
        blockState->soundOffScratch.ensureSize (32768);
    if (blockState->echoList.data.size () < 4096)
        blockState->echoList.ensureSize (4096);
    if (blockState->incomingCopy.data.size () < 65536)
        blockState->incomingCopy.ensureSize (65536);
    if (triggerPart->passThrough.data.size () < 65536)
        triggerPart->passThrough.ensureSize (65536);
    triggerPart->player.resetInput ();
    observation->inputRecord.reset ();
    recording->recorder.prepare ();
    reserveHostMidi ();
}

void QuirkstaveAudioProcessor::holdNoteOffsForResume ()
{
    // The engine forgets its voices here, and the live paths their held keys: whatever they left
    // sounding ends now at the MIDI-out port (which may never see another block) and at the host
    // in the next block.
    juce::MidiBuffer offs;
    if (engine->midiEngine.getActiveVoiceCount () > 0)
        engineAllNotesOff (offs);
    releaseHeldNotes (offs);
    metronome.flushNoteOff (offs, 0);
    if (triggerPart->channel14.anyActive ())
        triggerPart->channel14.process (false, 0.0, 0.0, 1, {}, offs, triggerPart->player.phaseTable ());
    if (offs.isEmpty ())
        return;
    if (blockState->multiChannelWasActive)
        engine->remapper.remap (offs, clampBendRange (sketch.mpePitchBendRange.load ()));
    midiBridge->queueBlock (offs, {});
    blockState->resumeNoteOffs.addEvents (offs, 0, -1, 0);
    blockState->resumeNoteOffsPending = true;
}

void QuirkstaveAudioProcessor::reserveHostMidi ()
{
    blockState->hostSwap.ensureSize (BlockState::hostMidiReserve);
    blockState->hostSpare.ensureSize (BlockState::hostMidiReserve);
    blockState->reservedHostStorage = {blockState->hostSwap.data.begin (), blockState->hostSpare.data.begin ()};
}

void QuirkstaveAudioProcessor::releaseResources ()
{
    const juce::ScopedLock sl (processingLock);
    fxChain->releaseResources ();
    fxChain->releaseGenerator ();
    holdNoteOffsForResume ();
    engine->midiEngine.reset ();
    synthHost->waitForAudioIdle (500);
    synthHost->releaseResources ();
}

void QuirkstaveAudioProcessor::setVoiceBus (int index)
{
    index = juce::jlimit (0, 7, index);
    if (index == voiceBusIndex && voice->voiceBus.isMapped ())
        return;
    suspendProcessing (true);
    voiceBusIndex = index;
    voice->voiceBus.open (index);
    suspendProcessing (false);
}

void QuirkstaveAudioProcessor::updateReportedLatency ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    latencySum = fxChain->computeLatency (true, latencySum);
    refreshReportedLatency ();
}

void QuirkstaveAudioProcessor::refreshReportedLatency ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    latencySum = fxChain->computeLatency (false, latencySum);
    int total = latencySum;
    if (sketch.internalAudioEnabled.load () && synthHost->isPluginLoaded ())
        total += synthHost->getHostedLatency ();
    if (total == lastReportedLatency)
        return;
    lastReportedLatency = total;
    if (total != getLatencySamples ())
        setLatencySamples (total);
}

const juce::MidiBuffer& QuirkstaveAudioProcessor::removeEchoedOutput ()
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    if (blockState->echoList.isEmpty ())
        return blockState->engineBuffer;

    blockState->dedupOutput.clear ();
    auto cursor = blockState->echoList.cbegin ();
    for (const auto m : blockState->engineBuffer)
    {
        if (cursor != blockState->echoList.cend () && m.samplePosition == 0)
        {
            const auto e = *cursor;
            if (e.numBytes == m.numBytes && std::memcmp (e.data, m.data, (size_t) m.numBytes) == 0)
            {
                ++cursor;
                continue;
            }
        }
        blockState->dedupOutput.addEvent (m.data, m.numBytes, m.samplePosition);
    }
    return blockState->dedupOutput;
}

//============================================================================== transport
void QuirkstaveAudioProcessor::setSoloCount (int count, bool resync) noexcept
{
    soloCount = count;
    engine->midiEngine.setSoloCount (count);
    if (resync)
        engine->midiEngine.requestResync ();
}

int QuirkstaveAudioProcessor::stateNumberFromParameter (float value) noexcept
{
    return juce::jlimit (0, 8, (int) std::round (value * 8.0f));
}

juce::Optional<juce::AudioPlayHead::PositionInfo> QuirkstaveAudioProcessor::QuirkstavePlayHead::getPosition () const
{
    PositionInfo info;
    info.setBpm (tempo.load ());
    info.setPpqPosition (position.load ());
    info.setTimeInSamples (0);
    info.setTimeInSeconds (0.0);
    info.setIsPlaying (playing.load ());
    return info;
}

void QuirkstaveAudioProcessor::StateSwitchPoll::timerCallback ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto version = owner.mainSequence.getVersion ();
    owner.refreshExpandedNotes ();
    // A replaced font waits here rather than for the next load: nothing else frees it while no
    // panel is open.
    owner.instruments->soundFontPlayer.releaseRetiredFonts ();
    const bool wanted = owner.stateSwitchWanted.exchange (false);
    if (wanted)
        handle ();
    const auto now = juce::Time::getMillisecondCounter ();
    if (wanted || version != seenVersion || owner.isOwnTransportPlaying ()
        || owner.getObservation ().hostPlayingView.load ())
        lastBusyMs = now;
    seenVersion = version;
    owner.checkSavedStateChanged ();
    if (const int next = now - lastBusyMs < 1000 ? busyMs : idleMs; next != getTimerInterval ())
        startTimer (next);
}

void QuirkstaveAudioProcessor::StateSwitchPoll::handle ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& p = owner;
    if (p.commitPending.exchange (false))
    {
        bool noEditor;
        {
            const juce::ScopedLock sl (p.getCallbackLock ());
            noEditor = p.getActiveEditor () == nullptr;
        }
        if (noEditor && p.statePlaying.exchange (false))
            p.mainSequence.commitPlayingState ();
    }

    const int n = p.pendingStateNumber.exchange (0);
    // The song arrangement plays its own patterns: a state of the live one has nothing to land on.
    if (n <= 0 || p.recordArmed.load () || (p.busyCheck != nullptr && p.busyCheck->isBusy ())
        || p.ownTransport.isPreviewActive () || p.songPlaybackActive ())
        return;
    const auto states = p.mainSequence.getStates ();
    if (states == nullptr || n > (int) states->size ())
        return;
    const auto& s = (*states)[(size_t) (n - 1)];
    if (s.id == p.mainSequence.getCurrentStateId () && p.mainSequence.getPlayingStateId () == 0)
        return;
    p.requestedStateNotes = (juce::int64) reinterpret_cast<std::uintptr_t> (s.notes.get ());
    p.savedStateWatch->noteParameterMove ();
    p.mainSequence.playStateNotes (s.id);
}

//============================================================================== host capabilities, UI scale
bool QuirkstaveAudioProcessor::isBitwigHost () const noexcept
{
    static const bool bitwig = juce::PluginHostType ().isBitwigStudio ();
    return bitwig || clapHostBitwig.load ();
}

void QuirkstaveAudioProcessor::setClapHostName (const char* name)
{
    clapHosted = true;
    clapHostBitwig = name != nullptr && juce::String::fromUTF8 (name).containsIgnoreCase ("Bitwig");
    applyBitwigPerNoteSetting (bitwigPerNote.load ());
}

bool QuirkstaveAudioProcessor::setBitwigPerNote (bool on) noexcept
{
    return bitwigPerNoteActive.exchange (on && isBitwigHost ());
}

void QuirkstaveAudioProcessor::addOutboundEventsToQueue (const clap_output_events_t* out, const juce::MidiBuffer& midi,
                                                         int sampleOffset)
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    if (out == nullptr || out->try_push == nullptr)
        return;
    ClapNoteTranslator::Settings settings;
    settings.mpeBendRange = sketch.mpePitchBendRange.load ();
    settings.masterBendRange = sketch.mpeManagerBendRange.load ();
    settings.monoBendRange = sketch.monoBendRange.load ();
    settings.outputMode = sketch.midiOutputMode.load ();
    settings.multiChannelOut = sketch.multiChannelOut.load ();
    engine->clapTranslator.addOutboundEventsToQueue (out, midi, sampleOffset, bitwigPerNoteActive.load (),
                                                     isSuspended (), settings);
    clapConverting = engine->clapTranslator.isConverting ();
}

bool QuirkstaveAudioProcessor::applyBitwigPerNoteSetting (bool on) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    bitwigPerNote = on;
    bitwigPerNoteActive = on && isBitwigHost ();
    if (on && sketch.internalAudioEnabled.load ())
    {
        sketch.internalAudioEnabled = false;
        internalAudioOffByPerNote = true;
        return true;
    }
    if (! on && internalAudioOffByPerNote)
    {
        sketch.internalAudioEnabled = true;
        internalAudioOffByPerNote = false;
        return true;
    }
    return false;
}

void QuirkstaveAudioProcessor::cleanupScanRenderFiles ()
{
    // The folder the scan renders are written to (per user, see OfflineRender).
    const auto folder = quirkstave::scan::scanRenderFolder ();
    if (! folder.isDirectory ())
        return;
    const auto cutoff = juce::Time::currentTimeMillis () - (juce::int64) 172800000;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "scan-render-*.wav"))
        if (f.getLastModificationTime ().toMilliseconds () < cutoff)
            f.deleteFile ();
}

//============================================================================== undo guard
void QuirkstaveAudioProcessor::nudgeUndoGuard ()
{
    const float x = undoGuard->get () > 0.5f ? 0.49f : 0.51f;
    undoGuard->beginChangeGesture ();
    undoGuard->setValueNotifyingHost (x);
    undoGuard->endChangeGesture ();
}

MappableParameter* QuirkstaveAudioProcessor::getMappableParameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, 128) ? mappable[(size_t) index] : nullptr;
}

void QuirkstaveAudioProcessor::refreshExpandedNotes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    engine->expandedNotes.refresh (mainSequence);
}

const ExpandedNotes::List* QuirkstaveAudioProcessor::latestExpandedNotes () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return engine->expandedNotes.latest ();
}

QuirkstaveAudioProcessor::StateSwitchPoll& QuirkstaveAudioProcessor::getStateSwitchPoll () noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return *stateSwitch;
}

bool QuirkstaveAudioProcessor::waitForSongBuild (int timeoutMs)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return songPlayback->waitForBuild (timeoutMs);
}

bool QuirkstaveAudioProcessor::setMidiInputEnabled (const juce::String& identifier, bool enable)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return hardwareInput->setEnabled (identifier, enable, *this);
}

bool QuirkstaveAudioProcessor::hasUnsavedNotes () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return mainSequence.getVersion () != savedNotesVersion;
}

const TriggerMergedNotes& QuirkstaveAudioProcessor::getTriggerMergedNotes () const noexcept
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    return triggerPart->merged;
}

VoiceEngine& QuirkstaveAudioProcessor::getVoiceEngine () noexcept
{
    return voice->voiceEngine;
}

InputRecorder& QuirkstaveAudioProcessor::getInputRecorder () noexcept
{
    return voice->inputRecorder;
}

VoiceBus& QuirkstaveAudioProcessor::getVoiceBus () noexcept
{
    return voice->voiceBus;
}

BuiltInSynth& QuirkstaveAudioProcessor::getBuiltInSynth () noexcept
{
    return instruments->builtInSynth;
}

BuiltInSampler& QuirkstaveAudioProcessor::getBuiltInSampler () noexcept
{
    return instruments->builtInSampler;
}

SoundFontPlayer& QuirkstaveAudioProcessor::getSoundFontPlayer () noexcept
{
    return instruments->soundFontPlayer;
}

BuiltInKit& QuirkstaveAudioProcessor::getBuiltInKit () noexcept
{
    return instruments->builtInKit;
}

int QuirkstaveAudioProcessor::getGeneratorBlockSize () const noexcept
{
    return fxChain->generator.blockSize;
}

int QuirkstaveAudioProcessor::getDroppedInputCount () const noexcept
{
    return hardwareInput->getDroppedCount ();
}

} // namespace quirkstave
