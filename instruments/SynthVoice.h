#pragma once

#include "instruments/SynthEffects.h"
#include "instruments/SynthFilter.h"
#include "instruments/SynthModulation.h"
#include "instruments/SynthOscillator.h"
#include "instruments/SynthSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quirkstave
{

/** What the engine hands every voice for one rendered span. */
struct SynthSpanContext
{
    const SynthModSnapshot* modulation = nullptr;
    const FxSnapshot* effects = nullptr;
    float* sendLeft = nullptr; // at the span's first sample; null while the send is off
    float* sendRight = nullptr;
    std::array<double, 4> sharedLfoPhase{};
    BlendedFrameCache* blendedFrames = nullptr;
};

/** One note of the built-in synth: glide, two envelopes, four LFOs, up to 16 routes, two unison
    wavetable oscillators with sub and noise, the filter, the voice effect chain, level, pan and
    the reverb send. Everything here runs on the audio thread (or under the processing lock). */
class SynthVoice
{
public:
    SynthVoice ();

    /** Wires the voice to the engine's settings and basic tables (sine, saw, triangle, square). */
    void bind (const SynthSettings* settings, std::array<const Wavetable*, 4> basicTables) noexcept;
    /** Idle, with the filter sized for the rate and the generator seeded. Under the processing lock. */
    void prepare (double sampleRate, std::uint32_t seed);

    void start (int note, int velocity) noexcept;
    void release () noexcept;
    void stop () noexcept;
    /** Adds the voice into the two buffers for n samples. */
    void render (float* left, float* right, int n, const SynthSpanContext& context) noexcept;

    void setBend (double semitones) noexcept
    {
        bend = semitones;
        bendSet = true;
    }
    void setPressure (double v) noexcept
    {
        pressure = v;
        pressureSet = true;
    }
    void setSlide (double v) noexcept
    {
        slide = v;
        slideSet = true;
    }
    void setPanExpression (double v) noexcept
    {
        panExpression = v;
        panSet = true;
    }

    bool isActive () const noexcept { return active; }
    bool isReleasing () const noexcept { return active && ampStage == 5; }
    int getNote () const noexcept { return note; }
    double getBend () const noexcept { return bend; }
    double getPressure () const noexcept { return pressure; }
    double getSlide () const noexcept { return slide; }
    double getPanExpression () const noexcept { return panExpression; }
    double getAmplitudeLevel () const noexcept { return ampLevel; }
    float getSmoothedCutoff () const noexcept { return (float) smoothedCutoff; }
    /** 0 idle, 1 attack, 2 hold, 3 decay, 4 sustain, 5 release. */
    int getAmpStage () const noexcept { return ampStage; }
    double getReleaseProgress () const noexcept { return releaseProgress; }
    /** Released fast because its slot was taken, not by its note-off. */
    bool isCutOff () const noexcept { return fastRelease; }
    float getVelocity () const noexcept { return velocity; }
    /** A modulation source's current value for this voice (sources as the routes number them). */
    double modSourceValue (int source, const SynthModSnapshot* modulation) const noexcept
    {
        return sourceValue (source, modulation);
    }

    /** x clamped to 0..1, through curve index's table when one is published, else x^exponent. */
    double responseCurve (int curve, double x, double exponent, const SynthModSnapshot* modulation) const noexcept;
    double velocityValue (const SynthModSnapshot* modulation) const noexcept;

    /** The wavetable each oscillator reads: set by the engine when it adopts a table. */
    void setTable (int oscillator, const Wavetable* table) noexcept
    {
        osc[(size_t) (oscillator > 0 ? 1 : 0)].table = table;
    }

    /** For tests: fold stacks in the cross modes run sample by sample instead of a chunk at a
        time, and/or through the plain x86-64 kernels where the processor has the wide ones.
        Before rendering, on the thread that renders. */
    void chooseFoldKernels (bool chunked, bool wide) noexcept;

    /** The route sums' effect offsets: 12 slots × 8 parameters, from the last span. */
    const std::array<std::array<float, 8>, 12>& effectOffsets () const noexcept { return fxOffsets; }
    bool wroteEffectOffsets () const noexcept { return fxOffsetsWritten; }

    std::array<VoiceOscillator, 2> osc;
    SynthFilter filter;
    std::array<VoiceLfo, 4> lfos;

private:
    float nextRandom () noexcept;
    void evaluateLfos (int n) noexcept;
    void evaluateRoutes (const SynthModSnapshot* modulation) noexcept;
    double sourceValue (int source, const SynthModSnapshot* modulation) const noexcept;
    void setUpOscillators (double basePitch, double fs) noexcept;
    float readShaped (VoiceOscillator& o, double x, int level, double position, double amount) noexcept;

    void prepareFoldFrames (const VoiceOscillator& o, double position, FoldFrames& into) noexcept;
    /** Advances the fold-mode stack by one sample: its voices, each scaled by scale, summed
        through their gains. */
    void foldStack (VoiceOscillator& o, double phaseOffset, const FoldFrames& frames, double amount, float scale,
                    FoldSums& sums) noexcept;
    /** One sample of a fold stack in the cross-mode loop: its sums into foldLeft/Right[routeBit][j]. */
    void renderFoldSample (VoiceOscillator& o, int routeBit, int j, float y, double amount, double cross,
                           double ramp) noexcept;
    /** The cross-mode loop over a chunk when every sounding oscillator is a fold stack whose
        frames hold still: their sums into foldLeft/Right. */
    void renderFoldPairChunk (int spanIndex, int count, double invSpan) noexcept;
    /** A stack's summed stereo over count samples through its DC blocker, high-pass and level onto its bus. */
    void mixStack (VoiceOscillator& o, const float* stereoLeft, const float* stereoRight, int count,
                   int routeBit) noexcept;
    void renderOscillatorChunk (VoiceOscillator& o, int spanIndex, int count, double invSpan, int routeBit) noexcept;
    void renderSubAndNoiseChunk (int count, const Wavetable* subTable, bool subOn, float subL, float subR, int route,
                                 bool noiseOn, int colour, float noiseL, float noiseR) noexcept;
    void renderOscillator (VoiceOscillator& o, float y, float& filterBusLeft, float& filterBusRight, float& dryBusLeft,
                           float& dryBusRight, int routeBit, double amount, double cross) noexcept;

    const SynthSettings* settings = nullptr;
    std::array<const Wavetable*, 4> basic{};
    bool wideVectors = false; // the processor has AVX2 and FMA: the hot loops take their wide build
    bool chunkedFoldPairs = true;

    double sampleRate = 44100.0;
    bool active = false;
    int note = 60;
    float velocity = 0.0f;

    int ampStage = 0;
    double ampLevel = 0.0, releaseProgress = 0.0, releaseLevel = 0.0;
    std::int64_t holdCounter = 0;
    bool fastRelease = false;
    int filterEnvStage = 0;
    double filterEnvLevel = 0.0;

    double glidedPitch = 60.0, bend = 0.0;
    double pressure = 0.0, slide = 0.0, panExpression = 0.5;
    bool bendSet = false, pressureSet = false, slideSet = false, panSet = false;

    double smoothedCutoff = 20000.0;
    bool firstBlock = true;

    std::array<double, 32> sums{};
    bool autoPanOff = false;
    std::array<std::array<float, 8>, 12> fxOffsets{};
    bool fxOffsetsWritten = false;

    struct VoiceFx
    {
        std::array<ShaperState, 2> state;
        ShaperCoefficients current, target;
        bool first = true;
    };
    std::array<VoiceFx, 6> voiceFx;
    EffectSmoothing fxSmoothing;

    /** exp (−6.907755 / max (1, fs · time)), kept until the time or rate changes. */
    struct DecayCoefficient
    {
        double time = -1.0, rate = 0.0, value = 0.0;
        double of (double fs, double seconds) noexcept;
    };
    std::array<DecayCoefficient, 4> coefficients;

    float sendLevel = 1.0f;
    bool sendSnap = true;

    std::uint32_t randomState = 1;
    int spanRoute = 15;
    BlendedFrameCache* spanFrames = nullptr;
    // Each oscillator's fold frames for the span, when its position holds still over it.
    std::array<FoldFrames, 2> spanFoldFrames;
    std::array<bool, 2> foldFramesFixed{};

    // A span is rendered in chunks: envelopes, then each source over the chunk, then the rest.
    static constexpr int chunkSize = 128;
    std::array<float, chunkSize> envelope{}, busLeft{}, busRight{}, dryLeft{}, dryRight{}, stackLeft{}, stackRight{};
    std::array<double, chunkSize> chunkPosition{}, chunkShape{};
    std::array<std::array<float, chunkSize>, 2> foldLeft{}, foldRight{}; // each fold stack's sums over a chunk
    std::array<std::array<float, chunkSize>, 2> foldGains{}, foldMixes{};
    std::array<std::array<double, chunkSize>, 2> foldDepth{};
    std::array<float, chunkSize> subRun{}, subHeard{}; // the sub's samples, and what cross mode 4 hears at each
    std::array<float, chunkSize> runDrive{}, runBias{}, runLow{}, runHigh{},
        runMix{}; // a shaper's coefficients per sample

    // Sub and noise.
    double subPhase = 0.0;
    float subSample = 0.0f;
    double subIncrement = 0.0;
    int subLevelIndex = 0;
    float noiseB0 = 0.0f, noiseB1 = 0.0f, noiseB2 = 0.0f, noisePrevious = 0.0f;
};

} // namespace quirkstave
