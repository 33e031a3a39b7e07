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
#include "processor/ProcessorCore.h"
#include "processor/ProcessorParameters.h"
#include "processor/ProcessorRollHost.h"
#include "processor/QuirkstavePlayHead.h"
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
#include "model/ModuleThreads.h"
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
#include <utility>

namespace quirkstave
{

namespace
{
juce::ScopedJuceInitialiser_GUI* keptGuiSupport = nullptr; // the message thread's

// Lets JUCE shut down (its timer thread and the modules of hosted plug-ins with it) once a host is
// done with our module. Its message thread only: JUCE shuts down nowhere else.
void releaseGuiSupport ()
{
    if (keptGuiSupport == nullptr || ! juce::MessageManager::existsAndIsCurrentThread ())
        return;
    delete std::exchange (keptGuiSupport, nullptr);
}

void keepGuiSupportForProcess ()
{
    // Kept past any one instance: hosted plug-in windows and timers outlive it. Only on the message
    // thread itself: a wrapper that constructs us elsewhere already keeps it.
    if (! juce::MessageManager::existsAndIsCurrentThread ())
        return;
    if (keptGuiSupport == nullptr)
        keptGuiSupport = new juce::ScopedJuceInitialiser_GUI ();
    modulethreads::afterEnd (&releaseGuiSupport);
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
      edition (e), core (std::make_unique<ProcessorCore> (*this)), sketchDoc (core->sketchDocument)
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
        core->sketch.midiOutputEnabled = true;
        core->sketch.internalAudioEnabled = false;
        core->sketch.metroSound = 2;
    }
    core->blockState->previousInternalAudio = core->sketch.internalAudioEnabled.load ();
    // Made by another instance's effect chain: that chain says how deep this one sits.
    core->fxChain->nestingDepth = core->synthHost->nestingDepth = ownnesting::ScopedCreation::depthOfNewInstance ();

    keepGuiSupportForProcess ();

    for (int i = 0; i < 128; ++i)
    {
        auto* p = new MappableParameter (i);
        p->onValueChanged = [this] (int index, float value) { applyMappedParameter (index, value); };
        core->mappable[(size_t) i] = p;
        addParameter (p);
    }

    if (wrapperType == wrapperType_Standalone)
    {
        quirkstave::services::raiseProcessPriorityOnce ();
        // The application owns the machine's cores, where a host owns them otherwise.
        WorkerPool::allowHelpers (WorkerPool::standaloneHelpers);
    }

    addParameter (core->undoGuard = new juce::AudioParameterFloat (juce::ParameterID ("_undo_guard", 0), "_internal",
                                                                   juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    addParameter (core->playTrigger =
                      new juce::AudioParameterFloat (juce::ParameterID ("play_trigger", 0), "Play Trigger",
                                                     juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
    addParameter (core->stateSelect = new StateSelectParameter ());

    core->synthHost->setOutputPointers (&core->sketch.midiOutputMode, &core->sketch.multiChannelOut);
    // What the user's scan found vouches for its files when a sketch names them.
    core->synthHost->scannedDescriptions = [this]
    {
        juce::Array<juce::PluginDescription> found;
        if (core->pluginScanner != nullptr)
            for (const auto& entry : core->pluginScanner->getEntries ())
                if (entry.description.fileOrIdentifier.isNotEmpty () && ! entry.failedScan)
                    found.add (entry.description);
        return found;
    };
    core->engine->remapper.configure (1, 8);

    // Everything the block touches is reserved here or in prepareToPlay, never on the audio thread.
    for (auto* b : {&core->blockState->engineBuffer, &core->blockState->echoList, &core->blockState->effectMidi,
                    &core->blockState->splitBuffer, &core->blockState->soundOffScratch, &core->blockState->incomingCopy,
                    &core->blockState->resumeNoteOffs, &core->blockState->resumeScratch})
        b->ensureSize (65536);
    core->blockState->dedupOutput.ensureSize (98312);
    core->reserveHostMidi ();
    // The engine log is made before any block: making it registers its destructor, which may
    // allocate, so the first block must not be the one to make it.
    engineDebugLogStream ();

    core->metronome.buildClickSounds (quirkstave::services::clickWavData (true),
                                      quirkstave::services::clickWavData (false));
    core->stateSwitch->startTimer (StateSwitchPoll::busyMs);

    // Every sketch holds a pattern bound to the live notes; a new one does from the start.
    ensurePatternExists ();

    const auto prefs = quirkstave::services::processorPreferences ();
    core->bitwigPerNote = prefs.clapNoteExpressions;
    core->bitwigPerNoteActive = prefs.clapNoteExpressions && isBitwigHost ();
    core->previewsToMidiOut = prefs.previewsToMidiOut;
    // A take is recorded as the settings say from the start, with or without a window.
    recordOffsetMs = prefs.recordOffsetMs;
    core->handOver->highSampleRateRecording = prefs.highSampleCapture;

    auto& registry = instanceRegistry ();
    try
    {
        registry.registerInstance (
            this, [this] { return core->mainSequence.getVersion (); }, [this] { return getOwnNotes (); });
        registry.addRemovalListener (this, [this] (QuirkstaveAudioProcessor* removed) { onInstanceRemoved (removed); });

        if (const auto ping = getOnlineHooks ().sendUsagePingOnce)
            ping ();
        publishTriggerCues ();

        if (wrapperType == wrapperType_Standalone && core->getCommandLineParameters ().contains ("--selftest"))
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
    core->hardwareInput->closeAll ();

    // Before processing stops: the other instances still reach this one while they unlink.
    instanceRegistry ().unregisterInstance (this);

    // The wrappers hold the callback lock around a block, so suspending waits for theirs; a caller
    // that runs blocks without it is waited for by the count.
    core->tearingDown = true;
    suspendProcessing (true);
    while (core->blocksInFlight.load () > 0)
        juce::Thread::sleep (1);

    for (auto* p : core->mappable)
        if (p != nullptr)
            p->onValueChanged = nullptr;

    ++core->synthHost->generation;
    core->synthHost->pendingLoadName.clear ();
    core->synthHost->loading = false;
    core->synthHost->releaseInstance ();
    core->synthHost->waitForAudioIdle (500);
    core->synthHost->releaseResources ();

    for (auto* b :
         {&core->blockState->engineBuffer, &core->blockState->echoList, &core->blockState->dedupOutput,
          &core->blockState->effectMidi, &core->blockState->splitBuffer, &core->blockState->soundOffScratch,
          &core->blockState->incomingCopy, &core->blockState->hostSwap, &core->blockState->hostSpare,
          &core->blockState->heldHostMidi, &core->blockState->hostPartScratch, &core->blockState->mergeScratch})
        juce::MidiBuffer ().swapWith (*b);
    core->blockState->reservedHostStorage = {};
    core->voice->sidechainScratch = {};
    core->triggerPart->snapshots.reset ();
    core->metronome.releaseSounds ();

    core->stateSwitch->stopTimer ();
    core->stateSwitchAsync->cancelPendingUpdate ();

    if (core->pluginScanner != nullptr)
    {
        core->pluginScanner->shutdown ();
        core->pluginScanner.reset ();
    }

    // The other members go in reverse order of construction (the MIDI-out thread stops with its
    // object, after the rings and before the hardware input queue).
    core->voice->voiceBus.close ();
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
// The host's thread, never inside a block; both take the processing lock and end what sounds.
void QuirkstaveAudioProcessor::prepareToPlay (double sampleRate, int block)
{
    const juce::ScopedLock sl (core->processingLock);
    core->holdNoteOffsForResume ();

    core->currentSampleRate = sampleRate;
    core->currentBlockSize = block;
    core->rateCapHz.store (sampleRate > 0.0 && block > 0 ? sampleRate * 16.0 / (double) block / 6.0 : 0.0);
    core->playHead.sampleRate = sampleRate;
    core->engine->midiEngine.prepare (sampleRate, block);
    core->engine->remapper.reserve (65536);

    if (wrapperType != wrapperType_Standalone)
    {
        if (! core->voice->voiceBus.isMapped ())
            core->voice->voiceBus.open (core->voiceBusIndex);
        const int capacity = juce::jmax (512, 4 * block);
        {
            const juce::SpinLock::ScopedLockType scratchLock (core->voice->sidechainLock);
            if (core->voice->sidechainScratch.getNumSamples () != capacity)
                core->voice->sidechainScratch.setSize (1, capacity);
        }
        prepareInputRecorder (core->voice->inputRecorder, sampleRate);
    }

    core->metronome.renderSineClicks (sampleRate);
    core->synthHost->prepareToPlay (sampleRate, block);
    // Another instance's record panel may have moved the offset since this one was made.
    recordOffsetMs = quirkstave::services::processorPreferences ().recordOffsetMs;
    core->fxChain->prepareToPlay (sampleRate, block);
    core->fxChain->prepareGenerator (sampleRate, block);

    core->instruments->builtInSynth.prepareToPlay (sampleRate);
    core->instruments->builtInSampler.prepareToPlay (sampleRate);
    core->instruments->soundFontPlayer.prepareToPlay (sampleRate, juce::jmax (64, block));
    core->instruments->builtInKit.prepareToPlay (sampleRate);

    for (auto& ch : core->blockState->heldNotes)
        ch.fill (false);

    for (auto* b : {&core->blockState->engineBuffer, &core->blockState->effectMidi, &core->blockState->splitBuffer,
                    &core->blockState->hostPartScratch, &core->blockState->mergeScratch})
        if (b->data.size () < 65536)
            b->ensureSize (65536);
    if (core->blockState->dedupOutput.data.size () < 65536)
        core->blockState->dedupOutput.ensureSize (98312);
    if (core->blockState->soundOffScratch.data.size () < 32768)
        core->blockState->soundOffScratch.ensureSize (32768);
    if (core->blockState->echoList.data.size () < 4096)
        core->blockState->echoList.ensureSize (4096);
    if (core->blockState->incomingCopy.data.size () < 65536)
        core->blockState->incomingCopy.ensureSize (65536);
    if (core->triggerPart->passThrough.data.size () < 65536)
        core->triggerPart->passThrough.ensureSize (65536);
    core->triggerPart->player.resetInput ();
    core->observation->inputRecord.reset ();
    core->recording->recorder.prepare ();
    core->reserveHostMidi ();
}

void ProcessorCore::holdNoteOffsForResume ()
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

void ProcessorCore::reserveHostMidi ()
{
    blockState->hostSwap.ensureSize (BlockState::hostMidiReserve);
    blockState->hostSpare.ensureSize (BlockState::hostMidiReserve);
    blockState->heldHostMidi.ensureSize (BlockState::hostMidiReserve);
    blockState->heldHostMidi.clear ();
    blockState->reservedHostStorage = {blockState->hostSwap.data.begin (), blockState->hostSpare.data.begin ()};
}

void QuirkstaveAudioProcessor::releaseResources ()
{
    const juce::ScopedLock sl (core->processingLock);
    core->fxChain->releaseResources ();
    core->fxChain->releaseGenerator ();
    core->holdNoteOffsForResume ();
    core->engine->midiEngine.reset ();
    core->synthHost->waitForAudioIdle (500);
    core->synthHost->releaseResources ();
}

void QuirkstaveAudioProcessor::setVoiceBus (int index)
{
    index = juce::jlimit (0, 7, index);
    if (index == core->voiceBusIndex && core->voice->voiceBus.isMapped ())
        return;
    suspendProcessing (true);
    core->voiceBusIndex = index;
    core->voice->voiceBus.open (index);
    suspendProcessing (false);
}

void QuirkstaveAudioProcessor::updateReportedLatency ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    core->latencySum = core->fxChain->computeLatency (true, core->latencySum);
    refreshReportedLatency ();
}

void QuirkstaveAudioProcessor::refreshReportedLatency ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    core->latencySum = core->fxChain->computeLatency (false, core->latencySum);
    int total = core->latencySum;
    if (core->sketch.internalAudioEnabled.load () && core->synthHost->isPluginLoaded ())
        total += core->synthHost->getHostedLatency ();
    if (total == core->lastReportedLatency)
        return;
    core->lastReportedLatency = total;
    if (total != getLatencySamples ())
        setLatencySamples (total);
}

const juce::MidiBuffer& QuirkstaveAudioProcessor::removeEchoedOutput ()
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    if (core->blockState->echoList.isEmpty ())
        return core->blockState->engineBuffer;

    core->blockState->dedupOutput.clear ();
    auto cursor = core->blockState->echoList.cbegin ();
    for (const auto m : core->blockState->engineBuffer)
    {
        if (cursor != core->blockState->echoList.cend () && m.samplePosition == 0)
        {
            const auto e = *cursor;
            if (e.numBytes == m.numBytes && std::memcmp (e.data, m.data, (size_t) m.numBytes) == 0)
            {
                ++cursor;
                continue;
            }
        }
        core->blockState->dedupOutput.addEvent (m.data, m.numBytes, m.samplePosition);
    }
    return core->blockState->dedupOutput;
}

//============================================================================== transport
void QuirkstaveAudioProcessor::setSoloCount (int count, bool resync) noexcept
{
    core->soloCount = count;
    core->engine->midiEngine.setSoloCount (count);
    if (resync)
        core->engine->midiEngine.requestResync ();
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
    const auto version = owner.core->mainSequence.getVersion ();
    // A replaced font waits here rather than for the next load: nothing else frees it while no
    // panel is open.
    owner.core->instruments->soundFontPlayer.releaseRetiredFonts ();
    // Full-size curve room reaches a long take ahead of need with no editor open too.
    if (auto& recorder = owner.core->recording->recorder; recorder.isPrepared ())
        recorder.topUp ();
    // The blocks' trace lines reach the file with no editor open too.
    if (auto& trace = engineDebugLogStream (); trace.isEnabled ())
        trace.drain ();
    // A switch the event loop has not run yet (an instance made before the loop existed).
    const bool wanted = owner.core->stateSwitchAsync->isUpdatePending ();
    owner.core->stateSwitchAsync->handleUpdateNowIfNeeded ();
    const auto now = juce::Time::getMillisecondCounter ();
    if (wanted || version != seenVersion || owner.core->ownTransport.isPlaying ()
        || owner.core->observation->hostPlayingView.load ())
        lastBusyMs = now;
    seenVersion = version;
    owner.checkSavedStateChanged ();
    if (const int next = now - lastBusyMs < 1000 ? busyMs : idleMs; next != getTimerInterval ())
        startTimer (next);
}

//============================================================================== host capabilities, UI scale
// The host is Bitwig Studio: by the process it runs in, or by the name a CLAP host gives itself. Any thread.
bool QuirkstaveAudioProcessor::isBitwigHost () const noexcept
{
    static const bool bitwig = juce::PluginHostType ().isBitwigStudio ();
    return bitwig || core->clapHostBitwig.load ();
}

// Main thread, before the first block.
void QuirkstaveAudioProcessor::setClapHostName (const char* name)
{
    core->clapHosted = true;
    core->clapHostBitwig = name != nullptr && juce::String::fromUTF8 (name).containsIgnoreCase ("Bitwig");
    // Only the mode follows the host now known; the own sound changes only when the user flips the switch.
    setBitwigPerNote (core->bitwigPerNote.load ());
}

bool QuirkstaveAudioProcessor::setBitwigPerNote (bool on) noexcept
{
    return core->bitwigPerNoteActive.exchange (on && isBitwigHost ());
}

// The block's outgoing MIDI as CLAP events: plain MIDI events, or CLAP notes with per-note expressions while
// per-note output is active. Audio thread, after the block.
void QuirkstaveAudioProcessor::addOutboundEventsToQueue (const clap_output_events_t* out, const juce::MidiBuffer& midi,
                                                         int sampleOffset)
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    if (out == nullptr || out->try_push == nullptr)
        return;
    ClapNoteTranslator::Settings settings;
    settings.mpeBendRange = core->sketch.mpePitchBendRange.load ();
    settings.masterBendRange = core->sketch.mpeManagerBendRange.load ();
    settings.monoBendRange = core->sketch.monoBendRange.load ();
    settings.outputMode = core->sketch.midiOutputMode.load ();
    settings.multiChannelOut = core->sketch.multiChannelOut.load ();
    core->engine->clapTranslator.addOutboundEventsToQueue (out, midi, sampleOffset, core->bitwigPerNoteActive.load (),
                                                           isSuspended (), settings);
    core->clapConverting = core->engine->clapTranslator.isConverting ();
}

bool QuirkstaveAudioProcessor::applyBitwigPerNoteSetting (bool on) noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    core->bitwigPerNote = on;
    core->bitwigPerNoteActive = on && isBitwigHost ();
    // The sketch keeps the mark ("iaOffBitwig"), so a reopened sketch still gets its own sound back.
    if (on && core->sketch.internalAudioEnabled.load ())
    {
        core->sketch.internalAudioEnabled = false;
        core->sketch.iaOffBitwig = true;
        return true;
    }
    if (! on && core->sketch.iaOffBitwig.load ())
    {
        core->sketch.internalAudioEnabled = true;
        core->sketch.iaOffBitwig = false;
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
// The parameters: made in the constructor, any thread after.
void QuirkstaveAudioProcessor::nudgeUndoGuard ()
{
    const float x = core->undoGuard->get () > 0.5f ? 0.49f : 0.51f;
    core->undoGuard->beginChangeGesture ();
    core->undoGuard->setValueNotifyingHost (x);
    core->undoGuard->endChangeGesture ();
}

MappableParameter* QuirkstaveAudioProcessor::getMappableParameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, 128) ? core->mappable[(size_t) index] : nullptr;
}

// Waits until the song worker has finished what it was given; false on the time-out. Message thread.
bool QuirkstaveAudioProcessor::waitForSongBuild (int timeoutMs)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return core->songPlayback->waitForBuild (timeoutMs);
}

bool QuirkstaveAudioProcessor::setMidiInputEnabled (const juce::String& identifier, bool enable)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return core->hardwareInput->setEnabled (identifier, enable, *this);
}

bool QuirkstaveAudioProcessor::hasUnsavedNotes () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return core->mainSequence.getVersion () != core->savedNotesVersion;
}

// What the last prepare gave the generators. Message thread, while no block runs.
int QuirkstaveAudioProcessor::getGeneratorBlockSize () const noexcept
{
    return core->fxChain->generator.blockSize;
}

int QuirkstaveAudioProcessor::getDroppedInputCount () const noexcept
{
    return core->hardwareInput->getDroppedCount ();
}

} // namespace quirkstave
