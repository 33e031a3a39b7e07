#pragma once

#include <cstdint>
#include <vector>

namespace quirkstave
{
/** The eight envelope parameters of a region, in seconds and levels once the region is built.
    Hold and decay stay in timecents while a key scaling applies to them, until note on. */
struct SoundFontEnvelopeParams
{
    float delay = 0.0f, attack = 0.0f, hold = 0.0f, decay = 0.0f;
    float sustain = 0.0f, release = 0.0f;
    float keyToHold = 0.0f, keyToDecay = 0.0f;
};

/** One sample played over a key and velocity range, with everything that preset and instrument
    zones add up to. Immutable once the font is built. */
struct SoundFontRegion
{
    enum LoopMode : int
    {
        noLoop = 0,
        continuous = 1,
        untilRelease = 2
    };

    int loopMode = noLoop;
    uint32_t sampleRate = 44100;
    uint8_t keyLow = 0, keyHigh = 127, velLow = 0, velHigh = 127;
    uint32_t exclusiveClass = 0;
    uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0; // absolute; loopEnd is the loop's last sample
    int transpose = 0, tune = 0;
    int rootKey = -1;
    int keyTracking = 100;
    float attenuation = 0.0f, pan = 0.0f;
    SoundFontEnvelopeParams volumeEnvelope, modEnvelope;
    int filterQ = 0, filterCutoff = 13500;
    int modEnvToPitch = 0, modEnvToCutoff = 0, modLfoToCutoff = 0, modLfoToVolume = 0;
    float modLfoDelay = 0.0f;
    int modLfoFrequency = 0, modLfoToPitch = 0;
    float vibLfoDelay = 0.0f;
    int vibLfoFrequency = 0, vibLfoToPitch = 0;

    bool loops () const noexcept { return loopMode != noLoop && loopStart < loopEnd; }
    /** The key at which the recording sounds as recorded. */
    double root () const noexcept { return rootKey - transpose - tune / 100.0; }
};

struct SoundFontPreset
{
    char name[20] = {};
    uint16_t preset = 0, bank = 0;
    std::vector<SoundFontRegion> regions;
};

/** The engine's view of one MIDI channel. */
struct SoundFontChannel
{
    static constexpr uint16_t sustainFlag = 1u << 14;

    uint16_t presetIndex = 0, wheel = 8192, pan = 8192, flags = 0;
    float panOffset = 0.0f, gainDb = 0.0f, pitchRange = 2.0f;

    double bendSemitones () const noexcept { return wheel == 8192 ? 0.0 : pitchRange * (2.0 * wheel / 16383.0 - 1.0); }
    bool pedalDown () const noexcept { return (flags & sustainFlag) != 0; }
};

struct SoundFontEnvelope
{
    enum Segment : uint8_t
    {
        none,
        delay,
        attack,
        hold,
        decay,
        sustain,
        release,
        done
    };

    uint8_t segment = none;
    bool exponential = false, isVolume = false;
    uint16_t velocity = 0;
    float level = 0.0f, slope = 0.0f;
    float slope64 = 0.0f; // slope to the 64th power, for exponential segments
    int samplesLeft = 0;
    SoundFontEnvelopeParams params;
};

struct SoundFontVoice
{
    int presetIndex = -1; // -1: free
    int key = 0, channel = 0;
    bool pedalHeld = false;
    const SoundFontRegion* region = nullptr;
    double pitchCents = 0.0, pitchFactor = 1.0, position = 0.0;
    float noteGainDb = 0.0f, panLeft = 0.7071f, panRight = 0.7071f;
    // noteGainDb as a gain, for the noteGainDb it was made from (none yet: NaN is never equal).
    float noteGain = 0.0f, noteGainMadeFromDb = __builtin_nanf ("");
    uint32_t playIndex = 0, loopStart = 0, loopEnd = 0;
    SoundFontEnvelope volumeEnvelope, modEnvelope;

    // The low-pass, in single precision: its coefficients, and the same filter eight frames at a
    // time, each of the eight outputs as a sum over the eight inputs and the two inputs and two
    // outputs before them (filterBlock[term][frame], the terms in that order).
    static constexpr int filterBlockFrames = 8;
    double filterInvQ = 1.0;
    float a0 = 1.0f, a1 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    alignas (16) float filterBlock[filterBlockFrames + 4][filterBlockFrames] = {};
    float fx1 = 0.0f, fx2 = 0.0f, fy1 = 0.0f, fy2 = 0.0f; // the last two inputs and outputs
    bool filterActive = false;
    double filterCutoffCents = -1.0e9; // the cutoff the coefficients were made for

    int modLfoWait = 0;
    float modLfoLevel = 0.0f, modLfoDelta = 0.0f;
    int vibLfoWait = 0;
    float vibLfoLevel = 0.0f, vibLfoDelta = 0.0f;

    float velocity = 0.0f;
    int midiVelocity = 0;
    int layerIndex = 0;

    int switchCooldown = 0;
    float crossfadePhase = 0.0f, crossfadeStep = 0.0f, crossfadeCorrelation = 0.0f;
    int8_t crossfadeState = 0; // 1 fading in, -1 fading out
    float loudnessCompensationDb = 0.0f;

    bool isFree () const noexcept { return presetIndex < 0; }
    bool isReleased () const noexcept { return volumeEnvelope.segment >= SoundFontEnvelope::release; }
    bool loops () const noexcept { return loopStart < loopEnd; }
};
} // namespace quirkstave
