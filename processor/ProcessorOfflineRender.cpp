#include "hosting/SynthHost.h"
#include "processor/CCLanePlayer.h"
#include "processor/FxChain.h"
#include "processor/InstrumentPart.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "scan/OfflineRender.h"

namespace quirkstave
{

bool QuirkstaveAudioProcessor::renderJobRun (const juce::File& output, const std::vector<NoteData>& notes,
                                             scan::RenderOptions o, bool hosted, InstrumentMode mode,
                                             const std::atomic<bool>* cancel)
{
    const juce::ScopedLock lock (processingLock);
    // This thread runs the blocks now; the next live block takes them back.
    audioThread.capture ();
    const double liveRate = currentSampleRate > 0.0 ? currentSampleRate : 44100.0;
    const int liveBlock = currentBlockSize >= 1 ? currentBlockSize : 512;
    if (hosted && ! synthHost->isPluginLoaded ())
        return false;

    o.midiHook = [this, end = o.endBeat, tempo = o.tempoBpm] (double t, double beats, int n, bool, juce::MidiBuffer& m)
    {
        playHead.tempo = tempo;
        playHead.position = t;
        playHead.playing = true;
        if (t < end)
            renderCCLanes (t, beats, n, m);
    };
    CCLanePlayer::resend (mainSequence);
    playHead.playing = false;
    playHead.sampleRate = o.sampleRate;

    auto prepare = [&] (double rate, int block)
    {
        if (hosted)
        {
            synthHost->prepareToPlay (rate, block);
            synthHost->setPlayHead (&playHead);
        }
        else
            switch (mode)
            {
                case InstrumentMode::sampler:
                    instruments->builtInSampler.prepareToPlay (rate);
                    break;
                case InstrumentMode::soundFont:
                    instruments->soundFontPlayer.prepareToPlay (rate, juce::jmax (64, block));
                    break;
                case InstrumentMode::kit:
                    instruments->builtInKit.prepareToPlay (rate);
                    break;
                default:
                    instruments->builtInSynth.prepareToPlay (rate);
                    break;
            }
        if (o.includeEffects)
            fxChain->prepareToPlay (rate, block);
    };

    // The font's player keeps retired fonts while the render may read them, renders with the
    // render's own bend ranges and starts from silence: a note still held live must not ring
    // through the file.
    const bool soundFont = ! hosted && mode == InstrumentMode::soundFont;
    if (soundFont)
        instruments->soundFontPlayer.beginOfflineHold ();

    bool written = false;
    try
    {
        prepare (o.sampleRate, o.blockSize);
        if (soundFont)
        {
            instruments->soundFontPlayer.setPitchBendRange (o.mpePitchBendRange);
            instruments->soundFontPlayer.setMpeBendRange (o.monoBendRange, o.midiOutputMode == 1);
            instruments->soundFontPlayer.resetForOfflineRender ();
        }
        // The kit bends with the render's ranges; the next live block sets the live ones again.
        if (! hosted && mode == InstrumentMode::kit)
        {
            instruments->builtInKit.setPitchBendRange (o.mpePitchBendRange);
            instruments->builtInKit.setChannelOneBendRange (o.monoBendRange, o.midiOutputMode == 1);
        }
        const auto renderMode = mode == InstrumentMode::hostedPlugin ? InstrumentMode::synth : mode;
        scan::RenderCallback callback =
            [this, hosted, renderMode, fx = o.includeEffects] (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
        {
            // A live block that found the lock taken named its own thread meanwhile.
            audioThread.capture ();
            if (hosted)
                synthHost->processBlock (audio, midi);
            else
                renderBuiltInInstrument (renderMode, audio, midi);
            if (fx)
                fxChain->processBlock (audio, &playHead, nullptr);
        };
        written = scan::renderSketchToAudioFile (output, std::move (callback), notes, o, cancel);
    }
    catch (...)
    {
        output.deleteFile ();
        written = false;
    }

    CCLanePlayer::resend (mainSequence);
    playHead.tempo = o.tempoBpm;
    playHead.position = o.startBeat;
    playHead.playing = false;
    playHead.sampleRate = liveRate;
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
        instruments->soundFontPlayer.releaseOfflineHold ();
    return written;
}

} // namespace quirkstave
