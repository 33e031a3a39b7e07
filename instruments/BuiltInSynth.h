#pragma once

#include "instruments/SynthEffects.h"
#include "instruments/SynthModulation.h"
#include "instruments/SynthReverb.h"
#include "instruments/SynthSettings.h"
#include "instruments/SynthVoice.h"
#include "instruments/Wavetable.h"
#include "model/SnapshotExchange.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
class XmlElement;
}

namespace quirkstave
{

/** The built-in wavetable synth: 15 voices (channel 1 plays polyphonically over voices 0..13 with
    stealing; channel c of 2..16 drives voice c − 2), four LFOs, four macros, up to 16 modulation
    routes, a voice and a master effect chain, a smoothed output gain and a soft clipper.

    Threads: the setters run on the message thread, and those a mapped host parameter reaches
    (cutoff, resonance, envelopes, detune, level, macros, glide, filter envelope, velocity) also
    on the audio thread: they only store single values. renderBlock runs on the audio thread or
    the offline render's thread, one at a time, and never locks or allocates. Tables, routes and
    effects are built on the message thread and published whole. prepareToPlay, readParamsXml
    and the effect edits run under the processor's processing lock. */
class BuiltInSynth
{
public:
    static constexpr int numVoices = 15;
    static constexpr int numPolyVoices = 14;
    static constexpr int maxRoutes = 16;
    static constexpr int sendCapacity = 8192;

    BuiltInSynth ();
    ~BuiltInSynth ();
    BuiltInSynth (const BuiltInSynth&) = delete;
    BuiltInSynth& operator= (const BuiltInSynth&) = delete;

    //==== playing (audio thread, or the offline render's thread)
    /** Under the processing lock: stores the rate, prepares voices and reverbs, silences all. */
    void prepareToPlay (double newSampleRate);
    void renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;
    /** One MIDI message of raw bytes; called by renderBlock. */
    void handleMidiMessage (const juce::uint8* data, int numBytes) noexcept;
    void renderVoices (float* left, float* right, int count) noexcept;
    void adoptPendingWavetables () noexcept;
    /** Tests only: called on the rendering thread while a taken table is on its way to the voices,
        the moment an install must not free it. Set it while no block runs. */
    void setHandOverSeamForTests (void (*seam) (BuiltInSynth&)) noexcept { handOverSeam = seam; }

    //==== processor's per-block values (audio thread)
    /** The MPE bend range of channels 2..16, clamped 1..96. Any thread. */
    void setPitchBendRange (int semitones) noexcept;
    double getMpeBendRange () const noexcept { return mpeBendRange.load (std::memory_order_relaxed); }
    double getChannelOneBendRange () const noexcept { return channel1BendRange; }
    double getTempoBpm () const noexcept { return settings.tempoBpm.load (std::memory_order_relaxed); }
    void setTempoBpm (double bpm) noexcept;
    /** Recomputes every LFO's rate from its sync, division and the tempo. Any thread. */
    void rebuildLfos () noexcept;

    //==== settings (message thread; single stores)
    void setWaveform (int shape, int oscillator);
    void setWavetablePosition (double position, int oscillator) noexcept;
    void setWavetableSpread (double amount, int oscillator) noexcept;
    void setUnison (int count, int oscillator) noexcept;
    void setDetune (double cents, int oscillator = 0) noexcept;
    void setBlend (double amount, int oscillator) noexcept;
    void setWidth (double amount, int oscillator) noexcept;
    void setUnisonMode (int mode, int oscillator) noexcept;
    void setUnisonStack (int stack, int oscillator) noexcept;
    void setOscillatorPhaseRandom (double amount, int oscillator) noexcept;
    void setOscillatorPhase (double phase, int oscillator) noexcept;
    void setOscillatorFalloff (double amount, int oscillator) noexcept;
    void setOscillatorEnabled (bool on, int oscillator) noexcept;
    void setOscillatorLevel (double level, int oscillator) noexcept;
    void setOscillatorPan (double pan, int oscillator) noexcept;
    void setOscillatorTuning (int oscillator, int octaves, int semitones, double fineCents) noexcept;
    void setShapeMode (int mode, int oscillator) noexcept;
    void setShapeAmount (double amount, int oscillator) noexcept;
    void setCrossMode (int mode, int oscillator) noexcept;
    void setCrossAmount (double amount, int oscillator) noexcept;
    void setSub (bool on, int shape, int octave, double level) noexcept;
    void setSubPan (double pan) noexcept;
    void setNoise (bool on, int colour, double level) noexcept;
    void setNoisePan (double pan) noexcept;
    void setFilterRoute (int mask) noexcept;

    void setPhase (double phase) noexcept;
    void setPhaseRandom (double amount) noexcept;
    void setOctave (int octaves) noexcept;
    void setSemitone (int semitones) noexcept;
    void setTuning (double hz) noexcept;
    void setGlide (double seconds) noexcept;
    void setPan (double pan) noexcept;
    void setLevel (float dB) noexcept;
    void setAttack (double seconds) noexcept;
    void setHold (double seconds) noexcept;
    void setDecay (double seconds) noexcept;
    void setSustain (double level) noexcept;
    void setRelease (double seconds) noexcept;
    void setReleaseCurve (double exponent) noexcept;
    void setFilterEnabled (bool on) noexcept;
    void setFilterType (int type) noexcept;
    void setFilterCutoff (double hz) noexcept;
    void setFilterResonance (double amount) noexcept;
    void setFilterDrive (double amount) noexcept;
    void setFilterMix (double amount) noexcept;
    void setFilterKeyTrack (double amount) noexcept;
    void setPressureToCutoff (double amount) noexcept;
    void setSlideToCutoff (double amount) noexcept;
    void setVelocityToCutoff (double amount) noexcept;
    void setVelocityAmount (double amount) noexcept;
    void setVelocityCurve (double exponent) noexcept;
    void setPressureCurve (double exponent) noexcept;
    void setSlideCurve (double exponent) noexcept;
    void setFilterEnvAmount (double octaves) noexcept;
    void setFilterEnvAttack (double seconds) noexcept;
    void setFilterEnvDecay (double seconds) noexcept;
    void setFilterEnvSustain (double level) noexcept;
    void setFilterEnvRelease (double seconds) noexcept;

    //==== wavetables (message thread)
    void loadFactoryWavetable (int index, int oscillator);
    void setUserWavetable (const std::vector<float>& samples, const std::string& name, int oscillator);
    /** Publishes a table for oscillator A (0) or B (1); owned null for the engine's basic tables. */
    void installWavetable (int oscillator, const Wavetable* table, std::shared_ptr<const Wavetable> owned);
    std::string waveName (int oscillator) const;
    /** The installed user table's source frames, or an empty list. */
    const std::vector<float>& userWavetableFrames (int oscillator) const;
    const Wavetable* installedWavetable (int oscillator) const noexcept;
    std::size_t retainedWavetableCount () const noexcept { return retainedWavetables.size (); }

    //==== modulation (message thread, except setMacro, which a mapped parameter may call)
    void setLfoRate (double hz, int lfo);
    void setLfoPhase (double phase, int lfo);
    void setLfoShape (int shape, int lfo);
    void setLfoDivision (int division, int lfo);
    void setLfoMode (int mode, int lfo);
    void setLfoSync (bool on, int lfo);
    void setLfoRetrigger (bool on, int lfo);
    void setLfoSmooth (double amount, int lfo);
    /** Points one synth curve may hold: an LFO's drawn shape, an expression curve, a route's
        curve, a shaper's curve. They are sampled into tables of 512 entries at most, so more
        points draw nothing finer; beyond this a curve is refused. */
    static constexpr int maxCurvePoints = 4096;

    /** False, changing nothing, for more than maxCurvePoints points. */
    bool setLfoShapePoints (const std::vector<PitchPoint>& points, int lfo);
    const SynthLfoSettings& lfoSettings (int lfo) const noexcept
    {
        return lfoRecords[(size_t) juce::jlimit (0, 3, lfo)];
    }
    /** False, changing nothing, for more than maxCurvePoints points. */
    bool setExpressionCurve (int index, const std::vector<PitchPoint>& points);
    const std::vector<PitchPoint>& expressionCurve (int index) const noexcept
    {
        return expressionPoints[(size_t) juce::jlimit (0, 3, index)];
    }
    void setMacro (int index, double value) noexcept;
    void setMacroName (int index, const juce::String& name);
    juce::String macroName (int index) const;

    int addModRoute (int source, int target, double depth, bool bipolar);
    void setModRouteEnabled (int index, bool on);
    void setModRouteDepth (int index, double depth);
    void setModRouteBipolar (int index, bool bipolar);
    /** False, changing nothing, for more than maxCurvePoints points. */
    bool setModRouteCurve (int index, const std::vector<PitchPoint>& points);
    void removeModRoute (int index);
    void clearModRoutes ();
    /** Publishes routes, LFO shapes and expression curves to the voices as one snapshot. */
    void pushModRoutes ();
    const std::vector<SynthModRoute>& modRoutes () const noexcept { return routes; }
    const std::vector<PitchPoint>& modRouteCurve (int index) const;

    //==== effects (message thread)
    void clearEffects ();
    int addEffect (int chain, int type);
    FxSlot* effectSlot (int chain, int index) noexcept;
    const std::array<std::vector<FxSlot>, 2>& effectChains () const noexcept { return chains; }
    void publishEffects ();

    //==== the sketch (message thread, under the processing lock for reading)
    void writeParamsXml (juce::XmlElement& root) const;
    /** Curves holding more than maxCurvePoints points are left out, and the log names them. */
    bool readParamsXml (const juce::XmlElement& root);

    //==== reading back (any thread)
    const SynthSettings& getSettings () const noexcept { return settings; }
    float getLevelDb () const noexcept { return outputLevelDb.load (std::memory_order_relaxed); }
    double tuning () const noexcept { return settings.tuning.load (std::memory_order_relaxed); }
    int octave () const noexcept { return settings.octave.load (std::memory_order_relaxed); }
    int semitone () const noexcept { return settings.semitone.load (std::memory_order_relaxed); }
    bool isOscillatorOn (int oscillator) const noexcept
    {
        return osc (oscillator).enabled.load (std::memory_order_relaxed);
    }
    int oscillatorOctave (int oscillator) const noexcept
    {
        return osc (oscillator).octave.load (std::memory_order_relaxed);
    }
    int oscillatorSemitone (int oscillator) const noexcept
    {
        return osc (oscillator).semitone.load (std::memory_order_relaxed);
    }
    double oscillatorFine (int oscillator) const noexcept
    {
        return osc (oscillator).fine.load (std::memory_order_relaxed);
    }
    bool isSubOn () const noexcept { return settings.subEnabled.load (std::memory_order_relaxed); }
    int subOctave () const noexcept { return settings.subOctave.load (std::memory_order_relaxed); }
    /** Semitones between a played note and the pitch it sounds at: the lowest oscillator in use
        (or the sub), the global octave and semitone, and the tuning. Any thread. */
    double soundingOffsetSemitones () const noexcept;

    double getSampleRate () const noexcept { return sampleRate; }
    int getRenderCount () const noexcept { return renderCount.load (std::memory_order_relaxed); }
    /** MIDI events the last block handed in. Read it only while no block runs. */
    int lastBlockEventCount () const noexcept { return lastEventCount; }
    float getCurrentGain () const noexcept { return (float) currentGain; }
    /** Read only while no block runs (tests, the panel's meters). */
    const SynthVoice& voice (int index) const noexcept
    {
        return voices[(size_t) juce::jlimit (0, numVoices - 1, index)];
    }
    int channelOneNote (int voiceIndex) const noexcept
    {
        return channel1Note[(size_t) juce::jlimit (0, numPolyVoices - 1, voiceIndex)];
    }

    /** What the panel draws of one voice, published at the end of every block. Written by the
        audio thread, read by any (relaxed: a stale value shows for one frame). */
    struct VoiceDisplay
    {
        std::atomic<bool> active{false}, cutOff{false};
        std::atomic<int> ampStage{0};
        std::atomic<float> ampLevel{0.0f}, releaseProgress{0.0f}, cutoff{20000.0f}, velocity{0.0f}, panInput{0.5f};
        std::array<std::atomic<float>, 14> sources{};
    };
    /** Any thread. */
    const VoiceDisplay& voiceDisplay (int index) const noexcept
    {
        return display[(size_t) juce::jlimit (0, numVoices - 1, index)];
    }
    /** The values of a source for drawing: a macro's one value, else each active voice's (the 14
        voices in order, then the fifteenth), at most 16. Any thread. */
    int collectModSourceValues (int source, std::array<double, 16>& values) const noexcept;
    /** The voice whose envelope the panel follows: the highest-numbered active one of the 14, else
        the fifteenth when active, else −1. Any thread. */
    int newestEnvelopeVoice () const noexcept;
    /** That voice's envelope stage, 0 when none sounds. Any thread. */
    int newestEnvelopeStage () const noexcept;
    /** The four LFOs and the four expression curves as a new synth has them. Message thread. */
    void resetLfosAndExpressionCurves ();

    /** The soft clipper every engine ends with: |x| ≤ 0.8 passes, above it 0.8 + 0.2·tanh(5(|x| − 0.8)). */
    static float softClip (float x) noexcept;

private:
    SynthOscillatorSettings& osc (int oscillator) noexcept { return settings.osc[(size_t) (oscillator > 0 ? 1 : 0)]; }
    const SynthOscillatorSettings& osc (int oscillator) const noexcept
    {
        return settings.osc[(size_t) (oscillator > 0 ? 1 : 0)];
    }
    void startChannelOneNote (int key, int velocity) noexcept;
    void touchAge (int voiceIndex) noexcept;
    void renderMasterEffects (float* left, float* right, int n, const FxSnapshot& fx) noexcept;
    void releaseRetainedWavetables ();

    void publishVoiceDisplay (const SynthModSnapshot* modulation) noexcept;

    SynthSettings settings;
    std::array<SynthVoice, numVoices> voices;
    std::array<VoiceDisplay, numVoices> display;

    std::array<int, numPolyVoices> voiceAge{};
    int ageCounter = 0, stealCounter = 0;
    std::array<int, numPolyVoices> channel1Note{};
    std::array<juce::uint8, 128> heldNotes{};
    double channel1BendRange = 12.0, channel1Bend = 0.0;
    int rpnMsb = 127, rpnLsb = 127;
    std::atomic<double> mpeBendRange{48.0};
    double sampleRate = 44100.0;

    std::atomic<float> outputLevelDb{-8.0f};
    std::atomic<float> targetGain{0.398107f};
    double currentGain = 0.398107; // double, so that the glide does not stall short of its target

    // Basic tables: sine, saw, triangle, square, pulse.
    std::array<Wavetable, 5> basicTables;

    struct TableSlot
    {
        const Wavetable* installed = nullptr;
        // The factory table built last and its index. A sketch load first sets the basic shape and
        // then names the same table again; building one takes tens of milliseconds.
        std::shared_ptr<const Wavetable> factory;
        int factoryIndex = -1;
        std::atomic<const Wavetable*> pending{nullptr};
        std::atomic<const Wavetable*> live{nullptr};
    };
    std::array<TableSlot, 2> tables;
    BlendedFrameCache blendedFrames;
    std::vector<std::shared_ptr<const Wavetable>> retainedWavetables;
    std::atomic<std::uint32_t> adoptSequence{0}; // written by the rendering thread, read by the message thread
    void (*handOverSeam) (BuiltInSynth&) = nullptr;

    // Modulation, message-thread side.
    std::array<SynthLfoSettings, 4> lfoRecords;
    std::array<std::vector<PitchPoint>, 4> expressionPoints;
    std::array<juce::String, 4> macroNames;
    std::vector<SynthModRoute> routes;
    std::vector<std::vector<PitchPoint>> routeCurves;
    SnapshotExchange<SynthModSnapshot> modulation;
    std::uint64_t modulationVersion = 0;
    std::array<double, 4> lfoAccumulator{};

    // Effects.
    std::array<std::vector<FxSlot>, 2> chains;
    SnapshotExchange<FxSnapshot> effects;
    std::uint64_t effectsVersion = 0;
    std::array<std::unique_ptr<SynthReverb>, FxSnapshot::slotsPerChain> reverbOwners;
    std::array<std::atomic<SynthReverb*>, FxSnapshot::slotsPerChain> reverbs{};
    struct MasterSlotState
    {
        std::array<ShaperState, 4> shaper; // left, right, send left, send right
        ShaperCoefficients current, sendCurrent, target;
        float dry = 1.0f, wet = 0.0f, dryTarget = 1.0f, wetTarget = 0.0f;
        bool ran = false;
        std::array<float, 8> heldOffsets{};
    };
    std::array<MasterSlotState, FxSnapshot::slotsPerChain> master;
    bool masterRanBefore = false;
    EffectSmoothing fxSmoothing;
    std::vector<float> sendLeft, sendRight;
    bool sendActive = false;
    // The block being rendered: what renderVoices hands the voices.
    const SynthModSnapshot* blockModulation = nullptr;
    const FxSnapshot* blockEffects = nullptr;
    int spanStart = 0;

    std::atomic<int> renderCount{0};
    int lastEventCount = 0;
};

} // namespace quirkstave
