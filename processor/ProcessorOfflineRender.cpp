#include "hosting/SynthHost.h"
#include "processor/CCLanePlayer.h"
#include "processor/FxChain.h"
#include "processor/InstrumentPart.h"
#include "processor/ProcessorCore.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "scan/OfflineRender.h"

namespace quirkstave
{

// Renders notes offline through the active instrument (the hosted synth when hosted, else the built-in one of mode)
// and, when asked, the effects, into a FLAC or WAV file. Holds the processing lock throughout, so live blocks are
// silent meanwhile, and gives the instruments back their live preparation before it returns. False when nothing was
// written (cancel, failure, a hosted synth that is not loaded). A worker thread, never the audio thread.
bool QuirkstaveAudioProcessor::renderJobRun (const juce::File& output, const std::vector<NoteData>& notes,
                                             scan::RenderOptions o, bool hosted, InstrumentMode mode,
                                             const std::atomic<bool>* cancel)
{
    const juce::ScopedLock lock (core->processingLock);
    // This thread runs the blocks now; the next live block takes them back.
    audioThread.capture ();
    const double liveRate = core->currentSampleRate > 0.0 ? core->currentSampleRate : 44100.0;
    const int liveBlock = core->currentBlockSize >= 1 ? core->currentBlockSize : 512;
    if (hosted && ! core->synthHost->isPluginLoaded ())
        return false;

    o.midiHook = [this, end = o.endBeat, tempo = o.tempoBpm] (double t, double beats, int n, bool, juce::MidiBuffer& m)
    {
        core->playHead.tempo = tempo;
        core->playHead.position = t;
        core->playHead.playing = true;
        if (t < end)
            renderCCLanes (t, beats, n, m);
    };
    CCLanePlayer::resend (core->mainSequence);
    core->playHead.playing = false;
    core->playHead.sampleRate = o.sampleRate;

    auto prepare = [&] (double rate, int block)
    {
        if (hosted)
        {
            core->synthHost->prepareToPlay (rate, block);
            core->synthHost->setPlayHead (&core->playHead);
        }
        else
            switch (mode)
            {
                case InstrumentMode::sampler:
                    core->instruments->builtInSampler.prepareToPlay (rate);
                    break;
                case InstrumentMode::soundFont:
                    core->instruments->soundFontPlayer.prepareToPlay (rate, juce::jmax (64, block));
                    break;
                case InstrumentMode::kit:
                    core->instruments->builtInKit.prepareToPlay (rate);
                    break;
                default:
                    core->instruments->builtInSynth.prepareToPlay (rate);
                    break;
            }
        if (o.includeEffects)
            core->fxChain->prepareToPlay (rate, block);
    };

    // The font's player keeps retired fonts while the render may read them, renders with the
    // render's own bend ranges and starts from silence: a note still held live must not ring
    // through the file.
    const bool soundFont = ! hosted && mode == InstrumentMode::soundFont;
    if (soundFont)
        core->instruments->soundFontPlayer.beginOfflineHold ();

    bool written = false;
    try
    {
        prepare (o.sampleRate, o.blockSize);
        if (soundFont)
        {
            core->instruments->soundFontPlayer.setPitchBendRange (o.mpePitchBendRange);
            core->instruments->soundFontPlayer.setMpeBendRange (o.monoBendRange, o.midiOutputMode == 1);
            core->instruments->soundFontPlayer.resetForOfflineRender ();
        }
        // The kit bends with the render's ranges; the next live block sets the live ones again.
        if (! hosted && mode == InstrumentMode::kit)
        {
            core->instruments->builtInKit.setPitchBendRange (o.mpePitchBendRange);
            core->instruments->builtInKit.setChannelOneBendRange (o.monoBendRange, o.midiOutputMode == 1);
        }
        const auto renderMode = mode == InstrumentMode::hostedPlugin ? InstrumentMode::synth : mode;
        scan::RenderCallback callback =
            [this, hosted, renderMode, fx = o.includeEffects] (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
        {
            // A live block that found the lock taken named its own thread meanwhile.
            audioThread.capture ();
            if (hosted)
                core->synthHost->processBlock (audio, midi);
            else
                renderBuiltInInstrument (renderMode, audio, midi);
            if (fx)
                core->fxChain->processBlock (audio, &core->playHead, nullptr);
        };
        written = scan::renderSketchToAudioFile (output, std::move (callback), notes, o, cancel);
    }
    catch (...)
    {
        output.deleteFile ();
        written = false;
    }

    CCLanePlayer::resend (core->mainSequence);
    core->playHead.tempo = o.tempoBpm;
    core->playHead.position = o.startBeat;
    core->playHead.playing = false;
    core->playHead.sampleRate = liveRate;
    try
    {
        prepare (liveRate, liveBlock);
    }
    catch (...)
    {
        output.deleteFile ();
        written = false;
    }
    if (soundFont)
        core->instruments->soundFontPlayer.releaseOfflineHold ();
    return written;
}

} // namespace quirkstave
