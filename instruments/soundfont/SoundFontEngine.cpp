/*
 * Plays sampled notes by mixing a pool of voices into one block that holds the whole left channel
 * and then the right. noteOn starts a voice for each matching region as long as one can be had;
 * note-offs, controllers and channel gain then act on the voices of their channel. render clears
 * the block and adds each busy voice in sub-blocks of at most 64 frames, with modulation settled
 * at the start of each and the samples then interpolated, filtered and mixed. A voice that has
 * ended gets a presetIndex of -1. Channel settings take effect only for channels that channel has
 * already created.
 */
#include "instruments/soundfont/SoundFontEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace quirkstave
{
void SoundFontEngine::setOutput (double sampleRate, float gainDb) noexcept
{
    // Zero, negative and NaN rates fall back to 44100, since later code divides by the rate.
    outputSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // startVoice adds this to each new voice's gain, so sounding voices keep the value they
    // started with.
    globalGainDb = gainDb;
}

bool SoundFontEngine::setVoicePoolSize (int n)
{
    try
    {
        // The pool grows but does not shrink. Growing can move the voices, so pointers into the
        // pool do not outlast this call.
        if ((size_t) n > voices.size ())
            voices.resize ((size_t) n);
    }
    catch (const std::bad_alloc&)
    {
        // A failed allocation leaves voicePoolFixed as it was.
        return false;
    }
    voicePoolFixed = true;
    return true;
}

// Mean square of n samples in dB. n must be above zero because it divides the sum;
// buildLoudnessTable calls it only for windows that hold samples.
float SoundFontEngine::windowLoudnessDb (const int16_t* x, size_t n) noexcept
{
    // Four lanes, so the sum of squares vectorises; 240 samples summed as floats lose nothing
    // that matters in dB.
    float lane[4] = {};
    size_t j = 0;
    for (; j + 4 <= n; j += 4)
        for (size_t k = 0; k < 4; ++k)
        {
            const float v = (float) x[j + k] * sampleScale;
            lane[k] += v * v;
        }
    double sum = (double) lane[0] + lane[1] + lane[2] + lane[3];
    // Takes the last one to three samples when n is not a multiple of four.
    for (; j < n; ++j)
    {
        const double v = (float) x[j] * sampleScale;
        sum += v * v;
    }
    // The small addend keeps the logarithm finite: pure silence gives -100 dB, the same value
    // buildLoudnessTable starts its entries with.
    return (float) (10.0 * std::log10 (sum / (double) n + 1e-10));
}

bool SoundFontEngine::buildLoudnessTable ()
{
    // The extra entry is for a last, partial window: 1000 samples give five entries, the fifth
    // covering 40 samples. When the length divides evenly, that entry has no samples and stays at
    // -100.
    const size_t count = samples.size () / 240 + 1;
    // The entry count alone tells whether the table is already built.
    if (loudnessTable.size () == count)
        return true;
    try
    {
        loudnessTable.assign (count, -100.0f);
    }
    catch (const std::bad_alloc&)
    {
        // count is at least 1, so an empty table fails the test above and the next call tries
        // again.
        loudnessTable.clear ();
        return false;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const size_t from = i * 240, to = std::min (from + 240, samples.size ());
        if (from < to)
            loudnessTable[i] = windowLoudnessDb (samples.data () + from, to - from);
    }
    return true;
}

// Creates every channel up to the index if needed, and returns null for a negative index or when
// memory runs out. A later call that grows the vector can move the channels, so the pointer should
// not be kept.
SoundFontChannel* SoundFontEngine::channel (int index)
{
    if (index < 0)
        return nullptr;
    try
    {
        if ((size_t) index >= channels.size ())
            channels.resize ((size_t) index + 1);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    return &channels[(size_t) index];
}

SoundFontChannel* SoundFontEngine::existingChannel (int index) noexcept
{
    // Unlike channel, this one does not allocate, which lets the noexcept note and controller
    // calls use it.
    return index >= 0 && (size_t) index < channels.size () ? &channels[(size_t) index] : nullptr;
}

void SoundFontEngine::dropChannels () noexcept
{
    channels.clear ();
    // clear alone keeps the vector's memory; this asks for it to be given back.
    channels.shrink_to_fit ();
}

const SoundFontPreset* SoundFontEngine::presetAt (int index) const noexcept
{
    return index >= 0 && index < presetCount () ? &presets[(size_t) index] : nullptr;
}

int SoundFontEngine::activeVoiceCount () const noexcept
{
    return (int) std::count_if (voices.begin (), voices.end (), [] (const SoundFontVoice& v) { return ! v.isFree (); });
}

double SoundFontEngine::channelBend (int c) const noexcept
{
    // A channel that was not created has no bend.
    return c >= 0 && (size_t) c < channels.size () ? channels[(size_t) c].bendSemitones () : 0.0;
}

// Equal-power panning: between the ends the squares of the two factors add up to 1, so loudness
// holds while the sound moves. The centre, p = 0, gives about 0.707 on both sides; sums of pans
// beyond ±0.5 count as hard left or right.
void soundFontPanFactors (float p, float& left, float& right) noexcept
{
    if (p <= -0.5f)
    {
        left = 1.0f;
        right = 0.0f;
    }
    else if (p >= 0.5f)
    {
        left = 0.0f;
        right = 1.0f;
    }
    else
    {
        left = std::sqrt (0.5f - p);
        right = std::sqrt (0.5f + p);
    }
}

void SoundFontEngine::computePitch (SoundFontVoice& v, double bend) const noexcept
{
    const auto& r = *v.region;
    // Key tracking scales the distance from the root key. With root 60, tracking 50 and no tuning,
    // key 72 sounds as 66. The bend is added afterwards, so tracking does not shrink it.
    double pitch = (r.transpose + v.key + r.tune / 100.0 - r.rootKey) * r.keyTracking / 100.0 + r.rootKey;
    if (bend != 0.0)
        pitch += bend;
    v.pitchCents = pitch * 100.0;
    // Takes the root key's pitch out again and converts between sample rates, so that renderVoice
    // only multiplies by 2^(pitchCents / 1200). At the root key with equal rates the step is 1; an
    // octave higher it is 2.
    v.pitchFactor = r.sampleRate / (std::exp2 (r.rootKey * 100.0 / 1200.0) * outputSampleRate);
}

namespace
{
// A segment's length in whole samples, within what its counter holds: key scaling can ask for
// 2^66 seconds, and converting that to int is undefined.
int wholeSamples (double samples) noexcept
{
    constexpr double most = std::numeric_limits<int>::max ();
    // Negative and NaN lengths fail both tests and become 0; fractions are cut off.
    return samples >= most ? std::numeric_limits<int>::max () : samples > 0.0 ? (int) samples : 0;
}

// The cutoff as a fraction of the sample rate. 0 cents is 8.176 Hz, so 6900 cents is 440 Hz, about
// 0.01 at 44100. The 1.0 for an open filter lies above setFilter's limit and switches the filter
// off.
double filterRatio (double cutoffCents, double rate) noexcept
{
    // 13500 cents is the format's "filter open"; the region cutoff never goes above it.
    return cutoffCents >= 13500.0 ? 1.0 : 8.176 * std::exp2 (cutoffCents / 1200.0) / rate;
}

void setFilter (SoundFontVoice& v, double cutoffCents, double rate) noexcept
{
    // A modulated cutoff moves a little every 64 frames; below a cent the coefficients stay.
    if (std::abs (cutoffCents - v.filterCutoffCents) < 1.0)
        return;
    v.filterCutoffCents = cutoffCents;
    const double r = filterRatio (cutoffCents, rate);
    // The tangent below grows without bound as the ratio nears one half, so a cutoff that high
    // bypasses the filter instead.
    v.filterActive = r < 0.499;
    if (! v.filterActive)
        return;
    const double k = std::tan (3.14159265358979323846 * r);
    const double norm = 1.0 / (1.0 + k * v.filterInvQ + k * k);
    const double a0 = k * k * norm, a1 = 2.0 * a0;
    const double b1 = 2.0 * (k * k - 1.0) * norm, b2 = (1.0 - k * v.filterInvQ + k * k) * norm;
    // A low-pass of this form has equal first and third input terms, so a0 serves both and no
    // separate a2 is stored.
    v.a0 = (float) a0;
    v.a1 = (float) a1;
    v.b1 = (float) b1;
    v.b2 = (float) b2;
    // A block's steps of the filter from each term alone give that term's share of its outputs.
    constexpr int frames = SoundFontVoice::filterBlockFrames;
    // The filter is linear, so any block of outputs is a weighted sum of these rows. Rows 0 to 7
    // are the block's own inputs, 8 and 9 the last two inputs before it, 10 and 11 the last two
    // outputs. The block loop in frameLoop relies on this order.
    for (int term = 0; term < frames + 4; ++term)
    {
        double in[frames] = {};
        if (term < frames)
            in[term] = 1.0;
        double in1 = term == frames ? 1.0 : 0.0;
        double in2 = term == frames + 1 ? 1.0 : 0.0;
        double out1 = term == frames + 2 ? 1.0 : 0.0;
        double out2 = term == frames + 3 ? 1.0 : 0.0;
        for (int f = 0; f < frames; ++f)
        {
            const double y = (a0 * (in[f] + in2) + a1 * in1 - b2 * out2) - b1 * out1;
            in2 = in1;
            in1 = in[f];
            out2 = out1;
            out1 = y;
            v.filterBlock[term][f] = (float) y;
        }
    }
}

void startLfo (int& wait, float& level, float& delta, float delaySeconds, int frequencyCents, double rate) noexcept
{
    wait = wholeSamples (rate * delaySeconds);
    level = 0.0f;
    const double f = 8.176 * std::exp2 (frequencyCents / 1200.0);
    // A triangle goes from 0 to 1, down to -1 and back to 0, four units in a cycle, hence 4f per
    // second.
    delta = (float) (4.0 * f / rate);
}

void updateLfo (int& wait, float& level, float& delta, int m) noexcept
{
    // While the delay lasts, only the counter moves. Once it is down to m or less it stays there,
    // and the level moves on every call.
    if (wait > m)
    {
        wait -= m;
        return;
    }
    level += delta * (float) m;
    // The overshoot is reflected, not cut off, so the period stays exact: 1.1 becomes 0.9 and the
    // direction turns.
    if (level > 1.0f)
    {
        level = 2.0f - level;
        delta = -delta;
    }
    else if (level < -1.0f)
    {
        level = -2.0f - level;
        delta = -delta;
    }
}

float dbToGain (double db) noexcept
{
    // From -100 dB down the gain is exactly zero, which is what makes setChannelGain's floor of
    // -100 silent for a voice at 0 dB or below.
    return db <= -100.0 ? 0.0f : (float) std::pow (10.0, db / 20.0);
}
} // namespace

void startFilter (SoundFontVoice& v, double cutoffCents, int qCentibels, double rate) noexcept
{
    // The value is in tenths of a decibel: 0 gives 1, and 200, which is 20 dB, gives 0.1.
    v.filterInvQ = 1.0 / std::pow (10.0, qCentibels / 200.0);
    v.fx1 = v.fx2 = v.fy1 = v.fy2 = 0.0f;
    // Far from any real cutoff, so that setFilter's one-cent test passes and the coefficients are
    // computed.
    v.filterCutoffCents = -1.0e9;
    setFilter (v, cutoffCents, rate);
}

static void advanceSegment (SoundFontEnvelope& e, uint8_t from, double rate) noexcept;

// Copies the parameters and enters the first segment that has a length. Works for both envelopes
// of a voice; isVolume selects exponential decay and release and leaves the attack independent of
// velocity.
void startEnvelope (SoundFontEnvelope& e, const SoundFontEnvelopeParams& p, int key, int velocity, bool isVolume,
                    double rate) noexcept
{
    // The voice needs its own copy: hold and decay may be rescaled for the key below, and
    // endVoiceQuickly sets the release to zero, while the region is shared between voices.
    e.params = p;
    auto scaled = [key] (float timecents, float perKey)
    {
        // Key 60 is the neutral point. At key 72 with 50 per key, a time of 0 becomes -600
        // timecents, about 0.71 seconds.
        const double tc = (60 - key) * perKey + timecents;
        // Very short times count as none, and the upper limit keeps the result finite as a float.
        return tc < -10000.0 ? 0.0f : (float) std::min (std::exp2 (tc / 1200.0), 1.0e30);
    };
    // With key scaling the stored time is in timecents and is converted here; without it the value
    // is already in seconds and is used as it stands.
    if (p.keyToHold != 0.0f)
        e.params.hold = scaled (p.hold, p.keyToHold);
    if (p.keyToDecay != 0.0f)
        e.params.decay = scaled (p.decay, p.keyToDecay);
    e.velocity = (uint16_t) std::clamp (velocity, 0, 127);
    e.isVolume = isVolume;
    advanceEnvelope (e, SoundFontEnvelope::none, rate);
}

// from is the segment being left, not the one to enter: passing sustain starts the release,
// whatever segment the envelope was in.
void advanceEnvelope (SoundFontEnvelope& e, uint8_t from, double rate) noexcept
{
    advanceSegment (e, from, rate);
    // The factor of a whole 64-frame sub-block, so the update costs no power per block.
    e.slope64 = e.exponential ? std::pow (e.slope, 64.0f) : 0.0f;
}

static void advanceSegment (SoundFontEnvelope& e, uint8_t from, double rate) noexcept
{
    const auto& p = e.params;
    auto samples = [rate] (double seconds) { return wholeSamples (seconds * rate); };
    // Segments with no length are passed over in the same call: with no delay and no attack, a new
    // envelope is at once in hold at level 1. This depends on the segment constants being numbered
    // in playing order.
    for (uint8_t seg = from;; ++seg)
    {
        switch (seg)
        {
            case SoundFontEnvelope::none:
                e.segment = SoundFontEnvelope::delay;
                e.samplesLeft = samples (p.delay);
                e.level = 0.0f;
                e.slope = 0.0f;
                e.exponential = false;
                break;
            case SoundFontEnvelope::delay:
            {
                double attack = p.attack;
                // Harder notes shorten the modulation attack: velocity 1 keeps all of it, velocity
                // 127 leaves 18/144, one eighth.
                if (! e.isVolume)
                    attack *= (145.0 - e.velocity) / 144.0;
                e.segment = SoundFontEnvelope::attack;
                e.samplesLeft = samples (attack);
                e.level = 0.0f;
                e.exponential = false;
                e.slope = e.samplesLeft > 0 ? 1.0f / (float) e.samplesLeft : 0.0f;
                break;
            }
            case SoundFontEnvelope::attack:
                e.segment = SoundFontEnvelope::hold;
                e.samplesLeft = samples (p.hold);
                e.level = 1.0f;
                e.slope = 0.0f;
                e.exponential = false;
                break;
            case SoundFontEnvelope::hold:
            {
                const int n = samples (p.decay);
                e.segment = SoundFontEnvelope::decay;
                e.level = 1.0f;
                if (n <= 0)
                {
                    // A count of zero sends the loop on to sustain straight away.
                    e.samplesLeft = 0;
                    break;
                }
                if (e.isVolume)
                {
                    e.exponential = true;
                    // e^-9.226 is about -80 dB, so the decay time is the time for a fall from full
                    // level to near silence.
                    const double k = -9.226 / n;
                    e.slope = (float) std::exp (k);
                    // The decay ends where the curve meets the sustain level. For 0.5 that is
                    // 0.693 / 9.226, about 7.5 % of n. A sustain of zero has no logarithm, so it
                    // takes the whole n.
                    e.samplesLeft = p.sustain > 0.0f ? wholeSamples (std::log ((double) p.sustain) / k) : n;
                }
                else
                {
                    e.exponential = false;
                    e.slope = -1.0f / (float) n;
                    // The decay time describes a fall all the way to 0, so reaching a sustain of
                    // 0.75 takes a quarter of it.
                    e.samplesLeft = wholeSamples ((1.0 - p.sustain) * p.decay * rate);
                }
                break;
            }
            case SoundFontEnvelope::decay:
                e.segment = SoundFontEnvelope::sustain;
                e.level = p.sustain;
                e.slope = 0.0f;
                e.exponential = false;
                e.samplesLeft = 0x7fffffff;
                break;
            case SoundFontEnvelope::sustain:
            {
                int n = samples (p.release);
                // A release of zero still fades over 10 ms, so that the sound does not click.
                // endVoiceQuickly uses this for its short ending.
                if (p.release <= 0.0f)
                    n = samples (0.01);
                // n divides the slope below, so it must be at least 1.
                n = std::max (n, 1);
                e.segment = SoundFontEnvelope::release;
                e.samplesLeft = n;
                // The level is left untouched here, so a note let go during its attack fades from
                // where it stands.
                if (e.isVolume)
                {
                    e.exponential = true;
                    e.slope = (float) std::exp (-9.226 / n);
                }
                else
                {
                    e.exponential = false;
                    e.slope = -e.level / (float) n;
                }
                return;
            }
            // Reached when the release has run out. renderVoice sees done and frees the voice.
            default:
                e.segment = SoundFontEnvelope::done;
                e.level = 0.0f;
                e.slope = 0.0f;
                e.samplesLeft = 0x7fffffff;
                return;
        }
        if (e.samplesLeft > 0)
            return;
    }
}

namespace
{
void updateEnvelope (SoundFontEnvelope& e, int m, double rate) noexcept
{
    if (e.segment == SoundFontEnvelope::done)
        return;
    if (e.slope != 0.0f)
    {
        // slope64 holds the factor for a whole sub-block; a shorter last one has to pay for the
        // power.
        if (e.exponential)
            e.level *= m == 64 ? e.slope64 : std::pow (e.slope, (float) m);
        else
            e.level += e.slope * (float) m;
    }
    e.samplesLeft -= m;
    // Segments change only between sub-blocks. Any overshoot is dropped, and the next segment
    // starts with its full length.
    if (e.samplesLeft <= 0)
        advanceEnvelope (e, e.segment, rate);
}
} // namespace

// Fills a voice for one region. The order matters: the reset comes first, and pitch, pan and gain
// read the channel that has just been stored in the voice.
void SoundFontEngine::startVoice (SoundFontVoice& v, const SoundFontRegion& r, int presetIndex, int key,
                                  int midiVelocity, uint32_t playIndex, int layer) noexcept
{
    // A stolen voice still holds the state of its last note, which must not leak into the new one.
    v = SoundFontVoice{};
    // The voice keeps a pointer, so the region must stay in place for as long as the voice sounds.
    v.region = &r;
    v.presetIndex = presetIndex;
    v.key = key;
    v.playIndex = playIndex;
    v.pedalHeld = false;
    v.midiVelocity = midiVelocity;
    v.velocity = (float) midiVelocity / 127.0f;
    v.layerIndex = layer;
    v.switchCooldown = (int) (outputSampleRate * 0.08);
    // Velocity 64 lowers the gain by about 6 dB. The floor under the velocity keeps the logarithm
    // finite at velocity 0, giving -120 dB.
    v.noteGainDb = globalGainDb - r.attenuation + 20.0f * std::log10 (std::max (v.velocity, 1.0e-6f));
    // noteOn has no channel argument; the caller chooses the channel through nextNoteChannel
    // beforehand.
    v.channel = nextNoteChannel;
    const auto* ch = existingChannel (v.channel);
    // The channel's gain becomes part of the voice's own, which is why setChannelGain later adds
    // only the difference.
    if (ch != nullptr)
        v.noteGainDb += ch->gainDb;
    computePitch (v, ch != nullptr ? ch->bendSemitones () : 0.0);
    soundFontPanFactors ((ch != nullptr ? ch->panOffset : 0.0f) + r.pan, v.panLeft, v.panRight);
    v.position = r.start;
    if (r.loops ())
    {
        v.loopStart = r.loopStart;
        v.loopEnd = r.loopEnd;
    }
    startEnvelope (v.volumeEnvelope, r.volumeEnvelope, key, midiVelocity, true, outputSampleRate);
    startEnvelope (v.modEnvelope, r.modEnvelope, key, midiVelocity, false, outputSampleRate);
    startFilter (v, r.filterCutoff, r.filterQ, outputSampleRate);
    startLfo (v.modLfoWait, v.modLfoLevel, v.modLfoDelta, r.modLfoDelay, r.modLfoFrequency, outputSampleRate);
    startLfo (v.vibLfoWait, v.vibLfoLevel, v.vibLfoDelta, r.vibLfoDelay, r.vibLfoFrequency, outputSampleRate);
}

void SoundFontEngine::noteOn (int presetIndex, int key, int midiVelocity) noexcept
{
    const auto* preset = presetAt (presetIndex);
    if (preset == nullptr)
        return;
    // All voices started by one key press share this number, and noteOff uses it to release them
    // together.
    const uint32_t playIndex = noteOnCounter++;
    int layer = 0;
    for (const auto& r : preset->regions)
    {
        // Both ranges include their ends. Several regions may match, and each one gets a voice of
        // its own.
        if (key < r.keyLow || key > r.keyHigh || midiVelocity < r.velLow || midiVelocity > r.velHigh)
            continue;
        SoundFontVoice* chosen = nullptr;
        // A region with an exclusive class cuts off the sounding voices of the same class and
        // preset, so this search has to walk the whole pool instead of stopping at the first free
        // voice.
        if (r.exclusiveClass != 0)
        {
            for (auto& v : voices)
            {
                if (v.isFree ())
                {
                    if (chosen == nullptr)
                        chosen = &v;
                }
                else if (v.presetIndex == presetIndex && v.region->exclusiveClass == r.exclusiveClass)
                    endVoiceQuickly (v);
            }
        }
        else
            for (auto& v : voices)
                if (v.isFree ())
                {
                    chosen = &v;
                    break;
                }
        if (chosen == nullptr)
        {
            // Steal the voice furthest into its release.
            long best = -1;
            for (auto& v : voices)
            {
                if (v.volumeEnvelope.segment != SoundFontEnvelope::release)
                    continue;
                // The 0.01 must agree with the release that advanceSegment uses in place of zero,
                // or the elapsed time comes out wrong.
                const double release = v.volumeEnvelope.params.release > 0.0f ? v.volumeEnvelope.params.release : 0.01;
                // The full release length less what is left: a release of 1000 samples with 300 to
                // go has run for 700.
                const long elapsed = (long) (release * outputSampleRate) - v.volumeEnvelope.samplesLeft;
                if (elapsed > best)
                {
                    best = elapsed;
                    chosen = &v;
                }
            }
        }
        // If no voice is free and none is in release, this region does not sound; held notes are
        // not cut for it.
        if (chosen != nullptr)
            startVoice (*chosen, r, presetIndex, key, midiVelocity, playIndex, layer);
        // Counted for every matching region, with or without a voice, so that layerIndex does not
        // depend on how full the pool is.
        ++layer;
    }
}

void SoundFontEngine::noteOff (int c, int key) noexcept
{
    bool found = false;
    uint32_t lowest = 0;
    // When a key was struck twice, the first note-off belongs to the older press, the one with the
    // lowest playIndex. Voices held by the pedal have had their note-off already and are passed
    // over.
    for (const auto& v : voices)
        if (! v.isFree () && v.channel == c && v.key == key && ! v.isReleased () && ! v.pedalHeld)
            if (! found || v.playIndex < lowest)
            {
                lowest = v.playIndex;
                found = true;
            }
    if (! found)
        return;
    const auto* ch = existingChannel (c);
    const bool pedal = ch != nullptr && ch->pedalDown ();
    for (auto& v : voices)
        if (! v.isFree () && v.playIndex == lowest && v.channel == c && v.key == key && ! v.isReleased ())
        {
            // With the pedal down the voice is only marked; channelController releases it when the
            // pedal comes up.
            if (pedal)
                v.pedalHeld = true;
            else
                releaseVoice (v);
        }
}

void SoundFontEngine::channelController (int c, int controller, int value) noexcept
{
    // A controller for a channel that has not been created is dropped, not stored.
    auto* ch = existingChannel (c);
    if (ch == nullptr)
        return;
    switch (controller)
    {
        case 10:
        {
            // The seven-bit value goes into the upper half of a 14-bit one, so 64 becomes 8192,
            // which lies at the centre of 0..16383.
            ch->pan = (uint16_t) ((value & 0x7f) << 7);
            const float x = ch->pan / 16383.0f;
            // Voices in release keep the pan they had.
            for (auto& v : voices)
                if (! v.isFree () && v.channel == c && ! v.isReleased ())
                    soundFontPanFactors (x + v.region->pan - 0.5f, v.panLeft, v.panRight);
            ch->panOffset = x - 0.5f;
            break;
        }
        case 64:
        {
            const bool down = value >= 64;
            // A pedal that sends many values, say 70 and then 90, changes state only when it
            // crosses 64.
            if (down == ch->pedalDown ())
                break;
            ch->flags = (uint16_t) (down ? (ch->flags | SoundFontChannel::sustainFlag)
                                         : (ch->flags & ~SoundFontChannel::sustainFlag));
            if (! down)
                for (auto& v : voices)
                    if (! v.isFree () && v.channel == c && v.pedalHeld && ! v.isReleased ())
                    {
                        v.pedalHeld = false;
                        releaseVoice (v);
                    }
            break;
        }
        case 120:
            // Voices in a normal release are cut short as well. Those with a release of zero are
            // already ending, and doing it again would restart their 10 ms fade.
            for (auto& v : voices)
                if (! v.isFree () && v.channel == c && (! v.isReleased () || v.volumeEnvelope.params.release != 0.0f))
                    endVoiceQuickly (v);
            break;
        case 123:
            // Voices held by the pedal are released too, but with the release time of their
            // region.
            for (auto& v : voices)
                if (! v.isFree () && v.channel == c && ! v.isReleased ())
                    releaseVoice (v);
            break;
        default:
            break;
    }
}

void SoundFontEngine::setChannelGain (int c, float gain) noexcept
{
    auto* ch = existingChannel (c);
    if (ch == nullptr)
        return;
    // Near zero the gain becomes -100 dB, so the logarithm is not taken of 0 and the later
    // difference stays finite.
    const float db = gain <= 1.0e-5f ? -100.0f : 20.0f * std::log10 (gain);
    if (db == ch->gainDb)
        return;
    // Every voice has its own velocity and region gain mixed in, so only the change is added: from
    // 1 to 0.5 takes about 6 dB off each. renderVoice notices the new dB value and converts it
    // again.
    const float diff = db - ch->gainDb;
    for (auto& v : voices)
        if (! v.isFree () && v.channel == c && ! v.isReleased ())
            v.noteGainDb += diff;
    ch->gainDb = db;
}

void SoundFontEngine::repitchChannel (int c) noexcept
{
    const double bend = channelBend (c);
    // The pitch is worked out afresh from the key, so repeated bends do not add up.
    for (auto& v : voices)
        if (! v.isFree () && v.channel == c && ! v.isReleased ())
            computePitch (v, bend);
}

void SoundFontEngine::setSampleSwitching (bool on, float seconds) noexcept
{
    switchEnabled = on;
    // At least 5 ms, which also replaces a negative or NaN length.
    crossfadeSeconds = seconds > 0.005f ? seconds : 0.005f;
}

void SoundFontEngine::releaseVoice (SoundFontVoice& v) noexcept
{
    advanceEnvelope (v.volumeEnvelope, SoundFontEnvelope::sustain, outputSampleRate);
    advanceEnvelope (v.modEnvelope, SoundFontEnvelope::sustain, outputSampleRate);
    // Equal loop points switch looping off in frameLoop, so the sample plays on from where it is
    // to the end of the region.
    if (v.region->loopMode == SoundFontRegion::untilRelease)
        v.loopEnd = v.loopStart;
}

void SoundFontEngine::endVoiceQuickly (SoundFontVoice& v) noexcept
{
    // Must come before releaseVoice, which reads these values to work out the fade.
    v.volumeEnvelope.params.release = 0.0f;
    v.modEnvelope.params.release = 0.0f;
    releaseVoice (v);
}

void SoundFontEngine::endSoundingVoicesQuickly () noexcept
{
    // Voices already in their short ending are left alone, so that calling this repeatedly does
    // not prolong them.
    for (auto& v : voices)
        if (! v.isFree () && (! v.isReleased () || v.volumeEnvelope.params.release != 0.0f))
            endVoiceQuickly (v);
}

// One cubic read at position x that copes with the edges of the region and the loop. frameLoop
// uses it only where the four points may not be plain neighbours; start is the first sample and
// end lies one past the last.
float interpolate (const int16_t* s, double x, uint32_t start, uint32_t end, uint32_t loopStart,
                   uint32_t loopEnd) noexcept
{
    const bool loop = loopStart < loopEnd;
    const auto i = (uint32_t) x;
    const float t = (float) (x - i);
    const uint32_t last = start < end ? end - 1 : start;
    const float x0 = s[std::min (i, last)];
    // The first sample has no left neighbour and stands in for it. Beyond the end, the last sample
    // is repeated in the same way.
    const float xp = i > start ? s[std::min (i - 1, last)] : x0;
    // loopEnd is itself part of the loop. With a loop of 100..199, sample 199 is followed by 100
    // and 101, and sample 198 by 199 and 100.
    const uint32_t next = (loop && i >= loopEnd) ? loopStart : i + 1;
    const uint32_t next2 = (loop && next >= loopEnd) ? loopStart : next + 1;
    const float x1 = s[std::min (next, last)];
    const float x2 = s[std::min (next2, last)];
    const float c1 = 0.5f * (x1 - xp);
    const float c2 = xp - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 0.5f * (x2 - xp) + 1.5f * (x0 - x1);
    // The curve is linear in its points: scaling the result scales the samples.
    return (((c3 * t + c2) * t + c1) * t + x0) * SoundFontEngine::sampleScale;
}

namespace
{
constexpr size_t runSamples = 256;

/** Hermite reads of frames from..to of a run whose points all lie inside the samples at p, the
    phase in 32.32 fixed point; each value is scaled by gain. */
using Floats = float __attribute__ ((vector_size (16)));

// The caller must make sure that one sample before and two after each frame's position can be
// read. phase counts from p and is passed by reference, so afterwards it tells how far the run has
// come.
template <typename Sample>
inline void hermiteRun (const Sample* p, uint64_t& phase, uint64_t step, float* x, int from, int to,
                        float gain) noexcept
{
    // Four frames at a time, each lane doing what one frame's own steps below do.
    int j = from;
    for (; j + 4 <= to; j += 4)
    {
        const uint64_t ph0 = phase, ph1 = ph0 + step, ph2 = ph1 + step, ph3 = ph2 + step;
        phase = ph3 + step;
        const Sample* q0 = p + (ph0 >> 32);
        const Sample* q1 = p + (ph1 >> 32);
        const Sample* q2 = p + (ph2 >> 32);
        const Sample* q3 = p + (ph3 >> 32);
        // The low 32 bits are the fraction. Turning them into a float can round up to exactly 1,
        // where the curve yields the next sample, so no step is heard.
        const Floats t =
            Floats{(float) (uint32_t) ph0, (float) (uint32_t) ph1, (float) (uint32_t) ph2, (float) (uint32_t) ph3}
            * (float) (1.0 / 4294967296.0);
        Floats xp, x0, xn, xn2;
        if constexpr (std::is_same_v<Sample, float>)
        {
            // Each frame's four points in one load, turned into the four points' lanes.
            Floats r0, r1, r2, r3;
            std::memcpy (&r0, q0 - 1, sizeof r0);
            std::memcpy (&r1, q1 - 1, sizeof r1);
            std::memcpy (&r2, q2 - 1, sizeof r2);
            std::memcpy (&r3, q3 - 1, sizeof r3);
            // First half of a 4 × 4 transpose. lo01 holds the left neighbours of frames 0 and 1
            // and then their centre points, hi01 the two points after; the next four shuffles join
            // the frame pairs.
            const Floats lo01 = __builtin_shufflevector (r0, r1, 0, 4, 1, 5);
            const Floats lo23 = __builtin_shufflevector (r2, r3, 0, 4, 1, 5);
            const Floats hi01 = __builtin_shufflevector (r0, r1, 2, 6, 3, 7);
            const Floats hi23 = __builtin_shufflevector (r2, r3, 2, 6, 3, 7);
            xp = __builtin_shufflevector (lo01, lo23, 0, 1, 4, 5);
            x0 = __builtin_shufflevector (lo01, lo23, 2, 3, 6, 7);
            xn = __builtin_shufflevector (hi01, hi23, 0, 1, 4, 5);
            xn2 = __builtin_shufflevector (hi01, hi23, 2, 3, 6, 7);
        }
        else
        {
            xp = Floats{(float) q0[-1], (float) q1[-1], (float) q2[-1], (float) q3[-1]};
            x0 = Floats{(float) q0[0], (float) q1[0], (float) q2[0], (float) q3[0]};
            xn = Floats{(float) q0[1], (float) q1[1], (float) q2[1], (float) q3[1]};
            xn2 = Floats{(float) q0[2], (float) q1[2], (float) q2[2], (float) q3[2]};
        }
        const Floats c1 = 0.5f * (xn - xp);
        const Floats c2 = xp - 2.5f * x0 + 2.0f * xn - 0.5f * xn2;
        const Floats c3 = 0.5f * (xn2 - xp) + 1.5f * (x0 - xn);
        const Floats y = (((c3 * t + c2) * t + c1) * t + x0) * gain;
        std::memcpy (x + j, &y, sizeof y);
    }
    // The one to three frames left when the run is not a multiple of four.
    for (; j < to; ++j)
    {
        const Sample* q = p + (phase >> 32);
        const float t = (float) (uint32_t) phase * (float) (1.0 / 4294967296.0);
        const float xp = q[-1], x0 = q[0], xn = q[1], xn2 = q[2];
        const float c1 = 0.5f * (xn - xp);
        const float c2 = xp - 2.5f * x0 + 2.0f * xn - 0.5f * xn2;
        const float c3 = 0.5f * (xn2 - xp) + 1.5f * (x0 - xn);
        x[j] = (((c3 * t + c2) * t + c1) * t + x0) * gain;
        phase += step;
    }
}

/** The per-frame loop of one sub-block; returns the new position. Away from the edges of the
    region and the loop the four interpolation points are read directly. */
template <bool filtered, bool fading>
double frameLoop (const int16_t* s, const SoundFontRegion& r, SoundFontVoice& v, double position, double increment,
                  float gl, float gr, float fade, float fadeStep, float* left, float* right, int m) noexcept
{
    const bool loops = v.loopStart < v.loopEnd;
    // Both loop points belong to the loop, so 100..199 is 100 samples long.
    const double loopLength = (double) v.loopEnd - v.loopStart + 1.0;
    // Between these positions all four points are plain neighbours and no edge is near.
    const double safeEnd = (double) (loops ? std::min (v.loopEnd, r.end - 1) : r.end - 1) - 2.0;
    // One past the start leaves room for the left neighbour, and the 2 taken off safeEnd for the
    // two on the right. With loopEnd at 1199, a run reads from positions below 1197, the last at
    // sample 1196 with points 1195 to 1198.
    const double safeStart = (double) r.start + 1.0;
    // Direct form I: the biquad with the shortest dependency chain per sample.
    const float a0 = v.a0, a1 = v.a1, b1 = v.b1, b2 = v.b2;
    // The filter's history is kept in locals during the loops and written back at the end, where
    // the next sub-block picks it up.
    float in1 = v.fx1, in2 = v.fx2, out1 = v.fy1, out2 = v.fy2;
    const double end = r.end;

    // Interpolated frames first, then the filter and the mix each as a loop of its own: the mix
    // vectorises and the filter's dependency chain no longer holds up the interpolation.
    float x[64];
    // x holds 64 frames, so m must not be larger; renderVoice limits its sub-blocks to that.
    auto emit = [&] (int j, float value) { x[j] = value; };

    int j = 0;
    while (j < m && position < end)
    {
        int run = 0;
        // Counts the frames whose positions lie below safeEnd. From 10 towards 12 in steps of 0.75
        // the quotient is 2.67, rounded up to 3: 10, 10.75 and 11.5. The minimum is taken as
        // doubles, before the conversion to int.
        if (position >= safeStart && position < safeEnd)
            run = (int) std::min ((double) (m - j), std::ceil ((safeEnd - position) / increment));
        if (run > 0)
        {
            // A 32.32 fixed-point phase inside the run: an integer add and one conversion per frame
            // in place of the double-to-index round trip.
            constexpr double scale = 4294967296.0;
            // Counting the phase from a whole sample keeps it small, so all 32 fraction bits are
            // there for the fraction.
            const double base = std::floor (position);
            const int16_t* p = s + (size_t) base;
            uint64_t phase = (uint64_t) ((position - base) * scale);
            const auto step = (uint64_t) (increment * scale);
            // The run's samples as floats first, in one loop that vectorises, rather than four
            // conversions a frame; a run spanning more (a note pitched far up) reads them directly.
            const size_t span = (size_t) ((phase + step * (uint64_t) (run - 1)) >> 32) + 4;
            // span is the whole samples passed by the last frame plus its four points. 64 frames
            // at a step of 1.5 from phase 0 pass 94 samples, so 98 are converted.
            if (span <= runSamples)
            {
                float converted[runSamples];
                // Starts one sample early for the left neighbour of the first frame; converted + 1
                // below then lines up with p. The samples are already scaled there, hence the gain
                // of 1.
                const int16_t* from = p - 1;
                for (size_t k = 0; k < span; ++k)
                    converted[k] = (float) from[k] * SoundFontEngine::sampleScale;
                hermiteRun (converted + 1, phase, step, x, j, j + run, 1.0f);
            }
            else
                hermiteRun (p, phase, step, x, j, j + run, SoundFontEngine::sampleScale);
            j += run;
            position = base + (double) phase / scale;
        }
        // After a run the loop begins again with the new position. Only when no run is possible
        // does a single frame go through interpolate.
        if (run > 0 || j >= m || position >= end)
            continue;
        emit (j++, interpolate (s, position, r.start, r.end, v.loopStart, v.loopEnd));
        // In a loop of 100..199, positions from 199 up to 200 still belong to the loop and blend
        // its last sample into its first; 200.3 then folds back to 100.3.
        position += increment;
        // Folded, not stepped back once: a step longer than the loop must not leave it.
        if (loops && position >= v.loopEnd + 1.0)
            position = v.loopStart + std::fmod (position - v.loopStart, loopLength);
    }
    // Fewer than m frames when the region ends inside the sub-block; the rest of the output gets
    // nothing from this voice.
    const int n = j;
    if constexpr (filtered)
    {
        // Eight frames at a time from the block's terms, as two halves of four: only the two
        // outputs carried over wait on the block before.
        constexpr int frames = SoundFontVoice::filterBlockFrames;
        Floats low[frames + 4], high[frames + 4];
        for (int t = 0; t < frames + 4; ++t)
        {
            std::memcpy (&low[t], &v.filterBlock[t][0], sizeof (Floats));
            std::memcpy (&high[t], &v.filterBlock[t][4], sizeof (Floats));
        }
        int k = 0;
        for (; k + frames <= n; k += frames)
        {
            // Rows 8 and 9 of filterBlock weigh the last two inputs of the block before, rows 10
            // and 11 below its last two outputs.
            Floats inLow = low[frames] * in1 + low[frames + 1] * in2;
            Floats inHigh = high[frames] * in1 + high[frames + 1] * in2;
            for (int t = 0; t < frames; ++t)
            {
                inLow += low[t] * x[k + t];
                inHigh += high[t] * x[k + t];
            }
            const Floats yLow = inLow + (low[frames + 2] * out1 + low[frames + 3] * out2);
            const Floats yHigh = inHigh + (high[frames + 2] * out1 + high[frames + 3] * out2);
            // The inputs must be saved before the outputs are copied over them in x.
            in2 = x[k + frames - 2];
            in1 = x[k + frames - 1];
            out2 = yHigh[2];
            out1 = yHigh[3];
            std::memcpy (x + k, &yLow, sizeof yLow);
            std::memcpy (x + k + 4, &yHigh, sizeof yHigh);
        }
        // The remaining frames, fewer than eight, run through the same filter one by one and carry
        // on from the same history.
        for (; k < n; ++k)
        {
            const float in = x[k];
            const float y = (a0 * (in + in2) + a1 * in1 - b2 * out2) - b1 * out1;
            in2 = in1;
            in1 = in;
            out2 = out1;
            out1 = y;
            x[k] = y;
        }
    }
    if constexpr (fading)
    {
        // The fade moves in a straight line within the sub-block, frame by frame, while gl and gr
        // hold still.
        for (int k = 0; k < n; ++k)
        {
            const float f = fade + fadeStep * (float) k;
            left[k] += gl * x[k] * f;
            right[k] += gr * x[k] * f;
        }
    }
    else
    {
        for (int k = 0; k < n; ++k)
        {
            left[k] += gl * x[k];
            right[k] += gr * x[k];
        }
    }
    if constexpr (filtered)
    {
        v.fx1 = in1;
        v.fx2 = in2;
        v.fy1 = out1;
        v.fy2 = out2;
    }
    return position;
}

// Chooses one of the four versions of frameLoop once per sub-block, so that the frame loops
// themselves have no tests for filter or fade.
double renderFrames (const int16_t* s, const SoundFontRegion& r, SoundFontVoice& v, double position, double increment,
                     float gl, float gr, float fade, float fadeStep, bool fading, float* left, float* right,
                     int m) noexcept
{
    if (v.filterActive)
        return fading ? frameLoop<true, true> (s, r, v, position, increment, gl, gr, fade, fadeStep, left, right, m)
                      : frameLoop<true, false> (s, r, v, position, increment, gl, gr, fade, fadeStep, left, right, m);
    return fading ? frameLoop<false, true> (s, r, v, position, increment, gl, gr, fade, fadeStep, left, right, m)
                  : frameLoop<false, false> (s, r, v, position, increment, gl, gr, fade, fadeStep, left, right, m);
}
} // namespace

void SoundFontEngine::renderVoice (SoundFontVoice& v, float* buffer, int frames) noexcept
{
    const auto& r = *v.region;
    float* left = buffer;
    // The channels are not interleaved: with 512 frames the right one starts at index 512.
    float* right = buffer + frames;
    const double rate = outputSampleRate;
    const bool filterModulated = r.modLfoToCutoff != 0 || r.modEnvToCutoff != 0;
    const bool pitchModulated = r.modEnvToPitch != 0 || r.modLfoToPitch != 0 || r.vibLfoToPitch != 0;
    // Envelopes and LFOs that drive nothing in this region are not updated at all.
    const bool modEnvNeeded = r.modEnvToPitch != 0 || r.modEnvToCutoff != 0;
    const bool modLfoRunning =
        v.modLfoDelta != 0.0f && (r.modLfoToPitch != 0 || r.modLfoToCutoff != 0 || r.modLfoToVolume != 0);
    const bool vibLfoRunning = v.vibLfoDelta != 0.0f && r.vibLfoToPitch != 0;
    // Converting dB to gain takes a power, so it is done only when the dB value has changed. The
    // negated form also converts when either value is NaN.
    if (! (v.noteGainMadeFromDb == v.noteGainDb))
    {
        v.noteGain = dbToGain (v.noteGainDb);
        v.noteGainMadeFromDb = v.noteGainDb;
    }
    float gain = v.noteGain;
    double increment = std::exp2 (v.pitchCents / 1200.0) * v.pitchFactor;

    // A region that is empty or reaches beyond the loaded samples frees the voice before anything
    // is read.
    if (r.start >= r.end || r.end > samples.size ())
    {
        v.presetIndex = -1;
        return;
    }
    const int16_t* s = samples.data ();
    double position = v.position;

    for (int done = 0; done < frames;)
    {
        // 64 is shared with slope64 in the envelopes and the buffer in frameLoop, so the three
        // must change together.
        const int m = std::min (64, frames - done);
        if (filterModulated)
            setFilter (v, r.modLfoToCutoff * v.modLfoLevel + r.filterCutoff + r.modEnvToCutoff * v.modEnvelope.level,
                       rate);
        // The offsets in cents are added before the power. Without pitch modulation the increment
        // computed above serves for the whole call.
        if (pitchModulated)
            increment = std::exp2 ((r.vibLfoToPitch * v.vibLfoLevel + r.modLfoToPitch * v.modLfoLevel
                                    + r.modEnvToPitch * v.modEnvelope.level + v.pitchCents)
                                   / 1200.0)
                        * v.pitchFactor;
        // The depth is in tenths of a decibel, hence the 0.1.
        if (r.modLfoToVolume != 0)
            gain = dbToGain (r.modLfoToVolume * 0.1 * v.modLfoLevel + v.noteGainDb);
        // Read before updateEnvelope, so these frames play at the level the sub-block starts with.
        const float amp = v.volumeEnvelope.level;

        float fade = 1.0f, fadeStep = 0.0f;
        if (v.crossfadeState != 0)
        {
            const float f0 = crossfadeGain (v, v.crossfadePhase);
            // Taking the gain at both ends of the sub-block and a straight line between them
            // spares a call of crossfadeGain for every frame. The phase stops at 1.
            v.crossfadePhase = std::min (1.0f, (float) m * v.crossfadeStep + v.crossfadePhase);
            const float f1 = crossfadeGain (v, v.crossfadePhase);
            fade = f0;
            fadeStep = (f1 - f0) / (float) m;
        }

        updateEnvelope (v.volumeEnvelope, m, rate);
        if (modEnvNeeded)
            updateEnvelope (v.modEnvelope, m, rate);
        if (modLfoRunning)
            updateLfo (v.modLfoWait, v.modLfoLevel, v.modLfoDelta, m);
        if (vibLfoRunning)
            updateLfo (v.vibLfoWait, v.vibLfoLevel, v.vibLfoDelta, m);

        const float gl = amp * gain * v.panLeft, gr = amp * gain * v.panRight;
        const bool fading = v.crossfadeState != 0;
        position =
            renderFrames (s, r, v, position, increment, gl, gr, fade, fadeStep, fading, left + done, right + done, m);
        done += m;

        // The voice ends when its sample has run out or its envelope is done, and leaves the rest
        // of the block as it is.
        if (position >= r.end || v.volumeEnvelope.segment == SoundFontEnvelope::done)
        {
            v.presetIndex = -1;
            break;
        }
        if (v.crossfadeState != 0 && v.crossfadePhase >= 1.0f)
        {
            // A negative state is the voice being faded out, which is freed at the end of the
            // fade; any other goes on as a normal voice.
            if (v.crossfadeState < 0)
            {
                v.presetIndex = -1;
                break;
            }
            v.crossfadeState = 0;
        }
    }
    v.position = position;
}

void SoundFontEngine::render (float* buffer, int frames) noexcept
{
    // Needed because the voices add to the buffer instead of writing it.
    std::fill (buffer, buffer + 2 * frames, 0.0f);
    ++renderCounter;
    for (size_t i = 0; i < voices.size (); ++i)
    {
        auto& v = voices[i];
        if (v.isFree ())
            continue;
        // The loop has already passed a voice that lies before this one in the pool, so it is
        // rendered here or its first block would be missing. One that lies after it gets its turn
        // later in the loop and must not be rendered twice.
        if (switchEnabled)
            if (auto* started = trySwitch (v, frames); started != nullptr && started < &v)
                renderVoice (*started, buffer, frames);
        if (! v.isFree ())
            renderVoice (v, buffer, frames);
    }
}
} // namespace quirkstave
