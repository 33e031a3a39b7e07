/*
 * Turns taught trigger pads into the matching bank the engine reads, and moves pads to and from
 * kit XML. buildTriggerBank copies the pads, measures how their takes spread and derives weights
 * and a similarity bar. publishTriggerBank hands the result to the engine and then sets the active
 * flag. readKitPads and writeKitTriggers mirror each other through shared list and audio helpers,
 * so a format change on one side needs the same on the other. trimTakeAudio and loadPadSampleAudio
 * prepare audio buffers and do not touch a pad.
 */
#include "voice/setup/TriggerPads.h"
#include "settings/Folders.h"
#include "settings/RegularAudioFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace
{
// The 32 template values plus the take's brightness, which buildTriggerBank puts in the last slot.
constexpr int vectorSize = 33;
// Used by both encodeTakeAudio and decodeTakeAudio and not written into the text: with another
// value, saved takes would play back at another pitch and length.
constexpr double storageRate = 22050.0;
// Three seconds of 16-bit audio at the storage rate; a take holds at most half a second.
constexpr int maxAudioBytes = 132300;

// Matching limits that depend on the kind of sound; buildTriggerBank copies them into the engine's
// pad, apart from barMargin, which it uses up itself.
struct TypeValues
{
    int identityFrames;
    float vetoClarity, loudnessMarginDb, brightnessTolerance, sustainFraction;
    bool reject;
    // Taken off the similarity of a pad's loneliest take to give its bar, so a larger margin
    // accepts looser matches.
    float barMargin;
};
// The row number is the type number, in the same order as the names in triggerTypeName.
// effectiveTriggerType returns 0 to 5 only, so it can index here unchecked.
constexpr TypeValues typeValues[6] = {
    {2, 0.8f, 20.0f, 0.08f, 0.0f, false, 0.09f},  // no guess
    {2, 0.9f, 24.0f, 0.2f, 0.0f, false, 0.12f},   // Kick
    {2, 0.8f, 22.0f, 0.12f, 0.0f, false, 0.09f},  // Snare
    {1, 0.78f, 12.0f, 0.08f, 0.3f, false, 0.09f}, // Hi-hat
    {1, 0.8f, 14.0f, 0.08f, 0.0f, false, 0.09f},  // Click
    {1, 2.0f, 60.0f, 1.0f, 0.0f, true, 0.09f},    // Reject
};

using Vector = std::array<float, vectorSize>;

// Cosine similarity with a weight per value. A common factor in the weights cancels out, so only
// their ratios matter. The floor under the divisor makes an all-zero vector score 0 instead of
// dividing by zero.
double weightedSimilarity (const Vector& a, const Vector& b, const Vector& w) noexcept
{
    double ab = 0, aa = 0, bb = 0;
    for (int k = 0; k < vectorSize; ++k)
    {
        ab += (double) w[(size_t) k] * a[(size_t) k] * b[(size_t) k];
        aa += (double) w[(size_t) k] * a[(size_t) k] * a[(size_t) k];
        bb += (double) w[(size_t) k] * b[(size_t) k] * b[(size_t) k];
    }
    return ab / std::max (std::sqrt (aa) * std::sqrt (bb), 1e-9);
}

juce::String floatList (const float* values, int count, int decimals)
{
    juce::String text;
    // The comma follows the last value too; readList skips the blank token this leaves.
    for (int i = 0; i < count; ++i)
        text << juce::String (values[i], decimals) << ",";
    return text;
}

/** Entry i of a comma list into values[i] for i < count; missing entries keep their value. */
void readList (const juce::String& text, float* values, int count)
{
    // Blank tokens still count as positions: "0.5,,0.7" sets values[0] and values[2] and leaves
    // values[1] alone. Tokens past count are ignored, so a long list cannot write past the array.
    const auto tokens = juce::StringArray::fromTokens (text, ",", {});
    for (int i = 0; i < std::min (count, tokens.size ()); ++i)
        if (tokens[i].trim ().isNotEmpty ())
            values[i] = (float) tokens[i].getDoubleValue ();
}

/** The leading integer of an attribute's text, 0 when it has none; fallback when it is absent. */
int leadingInt (const juce::XmlElement& e, const char* key, int fallback)
{
    return e.hasAttribute (key) ? e.getStringAttribute (key).getIntValue () : fallback;
}
} // namespace

const char* triggerTypeName (int type) noexcept
{
    static constexpr const char* names[6] = {"Auto", "Kick", "Snare", "Hi-hat", "Click", "Reject"};
    return type >= 0 && type < 6 ? names[type] : names[0];
}

float templateBalance (const float* v) noexcept
{
    // Reads up to index 15, so it works on a pad's 32 values and on the engine's 33 alike.
    // Positive means the first four values outweigh the last four of the sixteen.
    return (v[0] + v[1] + v[2] + v[3] - v[12] - v[13] - v[14] - v[15]) * 0.25f;
}

float takeLevelDb (float linear) noexcept
{
    // The inner floor keeps zero away from the logarithm, the outer one lifts the result to -60. A
    // level of 0.5 gives about -6 dB, 0 gives -60, and levels above 1 give positive values.
    return std::max (-60.0f, 20.0f * std::log10 (std::max (linear, 1e-5f)));
}

int autoTriggerType (const TriggerPad& pad) noexcept
{
    const int n = std::min (pad.takeCount, TriggerPad::maxTakes);
    if (n < 2)
        return 0;
    // Bloom is how many dB a take's peak stands above its peak at the decision, averaged like the
    // other two.
    double balance = 0, brightness = 0, bloom = 0;
    for (int t = 0; t < n; ++t)
    {
        balance += templateBalance (pad.templates[(size_t) t].data ());
        brightness += pad.takeBr[(size_t) t];
        bloom += pad.takeDb[(size_t) t] - pad.takeDbE[(size_t) t];
    }
    balance /= n, brightness /= n, bloom /= n;
    // The order of the tests matters: a strong low balance wins before brightness is looked at,
    // and bloom decides only for the middle ground. Balance 0.02, brightness 0.5 and bloom 7 pass
    // the first four tests and give 2; with bloom 3 the result is 4. Reject is never guessed.
    if (balance > 0.12)
        return 1;
    if (balance < -0.1 && brightness > 0.5)
        return 3;
    if (brightness < 0.4)
        return 1;
    if (brightness > 0.58)
        return 3;
    if (bloom > 5.0)
        return 2;
    return 4;
}

int effectiveTriggerType (const TriggerPad& pad) noexcept
{
    // A type no pad can have (from a kit file) is no guess: it matches, never rejects.
    return pad.type == 0 ? autoTriggerType (pad) : pad.type > 0 && pad.type <= 5 ? pad.type : 0;
}

float defaultGuardMs (int type) noexcept
{
    return type == 1 ? 45.0f : type == 2 ? 40.0f : 30.0f;
}

// Works in three passes: copy and measure the pads, compare the well-taught pads with one another,
// then set weights and bar per pad. The second needs the means and variances of all pads, so it
// cannot be folded into the first. Bank entries from the returned count on are left as the caller
// had them.
int buildTriggerBank (const std::vector<TriggerPad>& pads, double framePeriodMs,
                      std::array<VoiceEngine::TriggerPad, maxTriggerPads>& bank) noexcept
{
    const int count = std::min ((int) pads.size (), maxTriggerPads);
    std::array<Vector, maxTriggerPads> mean{}, var{};
    std::array<int, maxTriggerPads> takes{};
    std::array<float, maxTriggerPads> barMargin{};

    for (int i = 0; i < count; ++i)
    {
        const auto& pad = pads[(size_t) i];
        auto& e = bank[(size_t) i];
        // Start from the engine's defaults, because pads with few takes skip steps below: under
        // two takes the level, brightness and tilt ranges stay at default, under three the weights
        // and the bar.
        e = VoiceEngine::TriggerPad ();
        e.note = pad.note;
        e.vel = pad.vel;
        e.cutSelf = pad.cutSelf;
        // tmplN counts the hits averaged into tmpl; a pad from a kit with takes but a tmplN of 0
        // or less stays unarmed.
        e.armed = pad.tmplN > 0;
        e.legacyShape = pad.tmpl;
        const auto& tv = typeValues[(size_t) effectiveTriggerType (pad)];
        e.confirmFrames = tv.identityFrames;
        e.maxClarity = tv.vetoClarity;
        e.levelTolDb = tv.loudnessMarginDb;
        e.brightTol = tv.brightnessTolerance;
        e.sustainRatio = tv.sustainFraction;
        e.isReject = tv.reject;
        barMargin[(size_t) i] = tv.barMargin;
        // At least one frame, and a frame period under 1 ms counts as 1 ms. A 45 ms guard with 10
        // ms frames is 4.5 frames and rounds to 5.
        e.guardFrames = std::max (1, (int) std::lround (pad.guardMs / std::max (framePeriodMs, 1.0)));

        const int n = juce::jlimit (0, TriggerPad::maxTakes, pad.takeCount);
        takes[(size_t) i] = n;
        for (int t = 0; t < n; ++t)
        {
            auto& v = e.templates[(size_t) t];
            std::copy (pad.templates[(size_t) t].begin (), pad.templates[(size_t) t].end (), v.begin ());
            // Brightness is scaled down to a quarter as it joins the vector: 0.6 is stored as
            // 0.15.
            v[32] = pad.takeBr[(size_t) t] * 0.25f;
        }
        e.templateCount = n;
        // The test on n keeps a pad without takes from dividing by zero; its mean and variance
        // stay 0.
        for (int k = 0; k < vectorSize && n > 0; ++k)
        {
            double sum = 0;
            for (int t = 0; t < n; ++t)
                sum += e.templates[(size_t) t][(size_t) k];
            const double m = sum / n;
            double sq = 0;
            for (int t = 0; t < n; ++t)
                sq += (e.templates[(size_t) t][(size_t) k] - m) * (e.templates[(size_t) t][(size_t) k] - m);
            mean[(size_t) i][(size_t) k] = (float) m;
            // Variance over n, not n - 1: values 0.2 and 0.4 have mean 0.3 and variance 0.01.
            var[(size_t) i][(size_t) k] = (float) (sq / n);
        }
        if (pad.takeCount >= 2)
        {
            double bloom = 0;
            // Starting values from which the first take normally replaces both ends. As dbMin
            // starts at 0, levelDb never rises above 0 dB, even when all takes peak over full
            // scale.
            float brMin = 1.0f, brMax = 0.0f, dbMin = 0.0f, dbMax = -100.0f;
            for (int t = 0; t < n; ++t)
            {
                bloom += pad.takeDb[(size_t) t] - pad.takeDbE[(size_t) t];
                brMin = std::min (brMin, pad.takeBr[(size_t) t]), brMax = std::max (brMax, pad.takeBr[(size_t) t]);
                dbMin = std::min (dbMin, pad.takeDb[(size_t) t]), dbMax = std::max (dbMax, pad.takeDb[(size_t) t]);
            }
            // The mean bloom, kept within 0 to 18 dB: takes with 4 and 8 dB give 6.
            e.velOffsetDb = juce::jlimit (0.0f, 18.0f, (float) (bloom / std::max (n, 1)));
            e.brightLo = brMin, e.brightHi = brMax, e.levelDb = dbMin, e.loudDb = dbMax;
            if (n >= 2)
            {
                float lo = 2.0f, hi = -2.0f;
                for (int t = 0; t < n; ++t)
                {
                    const float b = templateBalance (e.templates[(size_t) t].data ());
                    lo = std::min (lo, b), hi = std::max (hi, b);
                }
                e.tiltLo = lo, e.tiltHi = hi;
            }
        }
    }

    // Weights favouring what tells the well-taught pads apart.
    Vector discriminating;
    // With fewer than two pads of three or more takes there is nothing to compare, and all values
    // count the same.
    discriminating.fill (1.0f);
    int strong = 0;
    for (int i = 0; i < count; ++i)
        strong += takes[(size_t) i] >= 3 ? 1 : 0;
    if (strong >= 2)
        for (int k = 0; k < vectorSize; ++k)
        {
            // Per value, the spread between the pads' means is divided by the average spread
            // inside the pads. Means 0.1 and 0.5 give 0.04 between; with 0.02 within, the weight
            // is 2 + 0.35 = 2.35. Equal means give 0.35, so a value that separates nothing still
            // counts a little, and 3 is the ceiling.
            double gm = 0, within = 0, between = 0;
            for (int i = 0; i < count; ++i)
                if (takes[(size_t) i] >= 3)
                    gm += mean[(size_t) i][(size_t) k], within += var[(size_t) i][(size_t) k];
            gm /= strong, within /= strong;
            for (int i = 0; i < count; ++i)
                if (takes[(size_t) i] >= 3)
                    between += (mean[(size_t) i][(size_t) k] - gm) * (mean[(size_t) i][(size_t) k] - gm);
            between /= strong;
            discriminating[(size_t) k] = (float) juce::jlimit (0.35, 3.0, between / std::max (within, 1e-6) + 0.35);
        }

    for (int i = 0; i < count; ++i)
    {
        auto& e = bank[(size_t) i];
        const int n = takes[(size_t) i];
        // Two takes say too little about a pad's spread, so it keeps the default weights and bar.
        if (n < 3)
            continue;
        double total = 0;
        for (float v : var[(size_t) i])
            total += v;
        // A tenth of the pad's average variance, so a value on which all takes agree does not get
        // a boundless weight. At an average of 0.01, a value with no variance is divided by about
        // 0.001 and an average one by about 0.011, which is 11 times the weight and no more.
        const double reg = total / vectorSize * 0.1 + 1e-6;
        for (int k = 0; k < vectorSize; ++k)
            e.weights[(size_t) k] = (float) (discriminating[(size_t) k] / (var[(size_t) i][(size_t) k] + reg));
        Vector w;
        std::copy (e.weights.begin (), e.weights.end (), w.begin ());
        // Compare every take with its nearest fellow under the new weights and remember the worst
        // of these: the take hardest to recognise from the others.
        double worst = 1.0;
        for (int j = 0; j < n; ++j)
        {
            double nearest = -1.0;
            Vector a;
            std::copy (e.templates[(size_t) j].begin (), e.templates[(size_t) j].end (), a.begin ());
            for (int o = 0; o < n; ++o)
            {
                if (o == j)
                    continue;
                Vector b;
                std::copy (e.templates[(size_t) o].begin (), e.templates[(size_t) o].end (), b.begin ());
                nearest = std::max (nearest, (double) (float) weightedSimilarity (a, b, w));
            }
            worst = std::min (worst, nearest);
        }
        // The bar sits just below that worst match, so the pad's own takes would pass unless a
        // limit cuts in. A worst match of 0.85 with Kick's margin of 0.12 gives 0.73; 0.55 with
        // 0.09 gives 0.46, which is raised to 0.52.
        e.simThreshold = (float) juce::jlimit (0.52, 0.92, worst - barMargin[(size_t) i]);
    }
    return count;
}

void publishTriggerBank (VoiceEngine& engine, const std::vector<TriggerPad>& pads, bool triggersSwitch)
{
    std::array<VoiceEngine::TriggerPad, maxTriggerPads> bank{};
    // Guard times become frame counts here, so the bank has to be published again when the
    // engine's frame period changes.
    const double frameMs = engine.getFramePeriodMs ();
    const int count = buildTriggerBank (pads, frameMs, bank);
    engine.setTriggerPads (bank.data (), count);
    bool anything = false;
    for (int i = 0; i < count; ++i)
        anything = anything || bank[(size_t) i].armed;
    // Set after the bank is handed over, so matching is not switched on ahead of the pads it
    // needs.
    engine.triggersActive.exchange (triggersSwitch && anything);
}

void trimTakeAudio (juce::AudioBuffer<float>& take)
{
    const int n = take.getNumSamples ();
    if (n == 0 || take.getNumChannels () == 0)
        return;
    const float* x = take.getReadPointer (0);
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));
    // The onset is the first sample to reach a tenth of the peak, 0.05 for a peak of 0.5. The
    // fixed minimum keeps near-silent noise from counting as one.
    const float onsetLevel = std::max (0.1f * peak, 0.001f);
    // Stays n when no sample is loud enough; then the last 480 samples of the take are kept, or
    // all of a shorter one.
    int s = n;
    for (int i = 0; i < n; ++i)
        if (std::abs (x[i]) >= onsetLevel)
        {
            s = i;
            break;
        }
    // Both margins are sample counts, not times: at 96 kHz, 480 and 2400 samples are 5 and 25 ms.
    const int begin = std::max (0, s - 480);
    const float tailLevel = std::max (0.02f * peak, 0.0005f);
    int end = begin;
    // Searched from the back, so a dip in the middle of the sound does not end it early.
    for (int i = n - 1; i >= begin; --i)
        if (std::abs (x[i]) >= tailLevel)
        {
            end = i;
            break;
        }
    const int last = std::min (end + 2400, n - 1);
    // A cut take comes out with its first channel only; one that needs no cut keeps its buffer and
    // channels untouched.
    if (begin > 0 || last - begin + 1 < n)
    {
        juce::AudioBuffer<float> kept (1, std::max (1, last - begin + 1));
        kept.copyFrom (0, 0, take, 0, begin, kept.getNumSamples ());
        take = std::move (kept);
    }
}

juce::String encodeTakeAudio (const juce::AudioBuffer<float>& take, double rate)
{
    rate = std::max (rate, 8000.0);
    const int n = take.getNumSamples ();
    if (take.getNumChannels () == 0 || n == 0)
        return {};
    // 4800 samples at 48 kHz become 2205 stored ones, 4410 bytes. A take too short to give one
    // stored sample yields empty text.
    const auto count = (int) std::floor ((double) n * storageRate / rate);
    if (count < 1)
        return {};
    juce::MemoryBlock bytes ((size_t) count * 2);
    auto* out = static_cast<unsigned char*> (bytes.getData ());
    const float* x = take.getReadPointer (0);
    for (int l = 0; l < count; ++l)
    {
        // The place in the source, usually between two samples; the value is read off the line
        // joining them, and past the end the last sample is repeated.
        const double p = l * rate / storageRate;
        const int i0 = juce::jlimit (0, n - 1, (int) std::floor (p));
        const int i1 = juce::jlimit (0, n - 1, i0 + 1);
        const double v = x[i0] + (x[i1] - x[i0]) * (p - std::floor (p));
        // Louder samples are clipped, not wrapped. The scale is symmetric, so -32768 is never
        // written.
        const auto s = (int) juce::jlimit (-32767.0, 32767.0, std::round (v * 32767.0));
        // Low byte first on any machine, which is the order decodeTakeAudio joins them in.
        out[2 * l] = (unsigned char) (s & 0xff);
        out[2 * l + 1] = (unsigned char) ((s >> 8) & 0xff);
    }
    return bytes.toBase64Encoding ();
}

bool decodeTakeAudio (const juce::String& text, juce::AudioBuffer<float>& take, double rate)
{
    // Emptied before any check, so each failing return leaves no old audio behind.
    take.setSize (0, 0);
    if (text.isEmpty () || rate < 1.0)
        return false;
    // JUCE allocates the byte count the text names before it reads a character: check it first.
    const int dot = text.indexOfChar ('.');
    if (dot < 1 || dot > 7 || ! text.substring (0, dot).containsOnly ("0123456789"))
        return false;
    // At most seven digits got here, so the number fits an int.
    const int declared = text.substring (0, dot).getIntValue ();
    // The text must have exactly the characters needed at six bits each, rounded up: 2 bytes are
    // 16 bits and take 3 characters, 4410 bytes take 5880.
    if (declared < 2 || declared > maxAudioBytes || text.length () - dot - 1 != (declared * 8 + 5) / 6)
        return false;
    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (text) || (int) bytes.getSize () != declared)
        return false;
    // An odd last byte is ignored.
    const int m = declared / 2;
    const auto count = (int) std::floor ((double) m * rate / storageRate);
    if (count < 1)
        return false;
    const auto* in = static_cast<const unsigned char*> (bytes.getData ());
    // The cast to 16 bits brings the sign back: bytes ff ff join to 65535 and become -1.
    const auto stored = [in] (int i) { return (float) (std::int16_t) (in[2 * i] | (in[2 * i + 1] << 8)) / 32767.0f; };
    take.setSize (1, count);
    auto* y = take.getWritePointer (0);
    for (int i = 0; i < count; ++i)
    {
        const double p = i * storageRate / rate;
        const int i0 = juce::jlimit (0, m - 1, (int) std::floor (p));
        const int i1 = juce::jlimit (0, m - 1, i0 + 1);
        y[i] = (float) (stored (i0) + (stored (i1) - stored (i0)) * (p - std::floor (p)));
    }
    return true;
}

bool loadPadSampleAudio (const juce::File& file, double dstRate, juce::AudioBuffer<float>& out,
                         std::array<float, 48>& wave)
{
    if (file == juce::File () || ! file.existsAsFile ())
        return false;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    const auto reader = createRegularFileReader (formats, file);
    // The header is the file's word: bound it before allocating by it.
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->numChannels < 1 || reader->numChannels > 64
        || ! (reader->sampleRate <= 768000.0))
        return false;
    // A rate of zero or less is taken as 44100. NaN does not get this far: the negated comparison
    // above refuses it.
    const double srcRate = reader->sampleRate > 0.0 ? reader->sampleRate : 44100.0;
    dstRate = dstRate > 0.0 ? dstRate : 44100.0;
    // The smaller of the two is found in 64 bits, so a very long file cannot overflow the int.
    // With the rate capped at 768 kHz this is at most 3,072,000 frames.
    const auto f = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (4.0 * srcRate));
    if (f < 1)
        return false;
    const int fileChannels = (int) reader->numChannels;
    juce::AudioBuffer<float> read (fileChannels, f);
    if (! reader->read (&read, 0, f, 0, true, true))
        return false;
    // Mono stays mono; of a file with more than two channels the first two are kept.
    const int channels = fileChannels < 2 ? 1 : 2;
    // 192000 frames at 96 kHz become 96000 at 48 kHz. Never less than one, so the thumbnail has a
    // sample to read.
    const int length = std::max (1, (int) ((double) f / (srcRate / dstRate)));
    juce::AudioBuffer<float> result (channels, length);
    for (int c = 0; c < channels; ++c)
    {
        const float* x = read.getReadPointer (c % fileChannels);
        float* y = result.getWritePointer (c);
        for (int j = 0; j < length; ++j)
        {
            const double p = j * srcRate / dstRate;
            const int i0 = std::min ((int) p, f - 1), i1 = std::min (i0 + 1, f - 1);
            y[j] = (float) (x[i0] + (x[i1] - x[i0]) * (p - std::floor (p)));
        }
    }
    // The thumbnail shows the first channel after resampling. No failing return follows, so wave
    // and out change only on success.
    const float* y = result.getReadPointer (0);
    for (int k = 0; k < 48; ++k)
    {
        const int from = (int) ((juce::int64) length * k / 48);
        // At least one sample per column, even when the audio has fewer than 48: with 24 samples,
        // columns 0 and 1 both show sample 0.
        const int to = std::min (length, std::max ((int) ((juce::int64) length * (k + 1) / 48), from + 1));
        float peak = 0.0f;
        for (int i = from; i < to; ++i)
            peak = std::max (peak, std::abs (y[i]));
        wave[(size_t) k] = peak;
    }
    out = std::move (result);
    return true;
}

TriggerPad defaultKickPad ()
{
    // Type stays Auto and tmplN 0, so the pad is unarmed until it is taught.
    TriggerPad pad;
    pad.name = "Kick";
    pad.note = 36;
    return pad;
}

std::vector<TriggerPad> readKitPads (const juce::XmlElement& root, double rate)
{
    std::vector<TriggerPad> pads;
    if (! root.getTagName ().equalsIgnoreCase ("QVKit"))
        return pads;
    rate = std::max (rate, 8000.0);
    // Children count whatever their tag; those past the pad limit are not read.
    for (const auto* e : root.getChildIterator ())
    {
        if ((int) pads.size () >= maxTriggerPads)
            break;
        TriggerPad pad;
        pad.name = e->getStringAttribute ("name", "Trigger");
        // Numbers a pad cannot mean stay as the kit has them, to be saved back alike; where they are
        // used they do nothing.
        pad.note = leadingInt (*e, "note", 36);
        pad.vel = leadingInt (*e, "vel", 1) != 0;
        // A kit kept from before the folders moved still finds its samples where they went.
        pad.sample = relocateLegacyPath (e->getStringAttribute ("sample"));
        pad.tmplN = leadingInt (*e, "tmplN", 0);
        pad.simLo = (float) e->getDoubleAttribute ("simLo", 1.0);
        pad.guardMs = (float) e->getDoubleAttribute ("guardMs", 30.0);
        // A NaN here would survive the std::min that lowers simLo in teaching, and rounding a
        // guard that is not finite to frames has no defined result.
        if (! std::isfinite (pad.simLo))
            pad.simLo = 1.0f;
        if (! std::isfinite (pad.guardMs))
            pad.guardMs = 30.0f;
        pad.type = leadingInt (*e, "type", 0);
        pad.cutSelf = leadingInt (*e, "cutSelf", 0) != 0;
        // Limited right here, unlike note and type, because the loops below use it to index the
        // take arrays. It has to be known before any list is read.
        pad.takeCount = juce::jlimit (0, TriggerPad::maxTakes, leadingInt (*e, "takeCount", 0));
        readList (e->getStringAttribute ("takeDb"), pad.takeDb.data (), pad.takeCount);
        readList (e->getStringAttribute ("takeDbE"), pad.takeDbE.data (), pad.takeCount);
        readList (e->getStringAttribute ("takeBr"), pad.takeBr.data (), pad.takeCount);
        for (int t = 0; t < pad.takeCount; ++t)
            readList (e->getStringAttribute ("bank" + juce::String (t)), pad.templates[(size_t) t].data (),
                      TriggerPad::templateSize);
        readList (e->getStringAttribute ("tmpl"), pad.tmpl.data (), 16);
        for (int t = 0; t < pad.takeCount; ++t)
        {
            // Audio that does not decode only clears the take's flag; its template and levels
            // remain and still match.
            const auto key = "aud" + juce::String (t);
            if (e->hasAttribute (key))
                pad.takeHasAudio[(size_t) t] =
                    decodeTakeAudio (e->getStringAttribute (key), pad.takeAudio[(size_t) t], rate);
        }
        pads.push_back (std::move (pad));
    }
    if (pads.empty ())
        pads.push_back (defaultKickPad ());
    return pads;
}

// Adds to the root and removes nothing, so a second call on the same root doubles the pads. The
// caller names the root, and readKitPads accepts only "QVKit".
void writeKitTriggers (juce::XmlElement& root, const std::vector<TriggerPad>& pads, double rate)
{
    rate = std::max (rate, 8000.0);
    for (const auto& pad : pads)
    {
        auto* e = root.createNewChildElement ("Trig");
        const int n = juce::jlimit (0, TriggerPad::maxTakes, pad.takeCount);
        e->setAttribute ("name", pad.name);
        e->setAttribute ("note", pad.note);
        e->setAttribute ("vel", pad.vel ? 1 : 0);
        e->setAttribute ("sample", pad.sample);
        e->setAttribute ("tmplN", pad.tmplN);
        e->setAttribute ("simLo", (double) pad.simLo);
        e->setAttribute ("guardMs", (double) pad.guardMs);
        e->setAttribute ("type", pad.type);
        e->setAttribute ("cutSelf", pad.cutSelf ? 1 : 0);
        e->setAttribute ("takeCount", n);
        // The lists are rounded, so a reloaded pad can differ slightly: a template value of
        // 0.123456 comes back as 0.12346.
        e->setAttribute ("takeDb", floatList (pad.takeDb.data (), n, 2));
        e->setAttribute ("takeDbE", floatList (pad.takeDbE.data (), n, 2));
        e->setAttribute ("takeBr", floatList (pad.takeBr.data (), n, 3));
        for (int t = 0; t < n; ++t)
            e->setAttribute ("bank" + juce::String (t),
                             floatList (pad.templates[(size_t) t].data (), TriggerPad::templateSize, 5));
        e->setAttribute ("tmpl", floatList (pad.tmpl.data (), 16, 5));
        // A take without audio gets no attribute, which readKitPads takes as none. The rate must
        // be the one the buffers are at, since it sets the stored length.
        for (int t = 0; t < n; ++t)
            if (pad.takeHasAudio[(size_t) t])
                e->setAttribute ("aud" + juce::String (t), encodeTakeAudio (pad.takeAudio[(size_t) t], rate));
    }
}

} // namespace quirkstave
