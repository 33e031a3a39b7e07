// Percussive trigger matching: onsets of mouth noises compared with the taught pads.

#include "voice/VoiceEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace quirkstave
{

namespace
{
constexpr int triggerChannel = 16;

// The inner floor keeps the logarithm away from zero and the outer one ends the scale at -60 dB: a
// peak of 0.5 gives about -6, silence gives -60.
float levelDbOf (float peak) noexcept
{
    return std::max (20.0f * std::log10 (std::max (peak, 0.00001f)), -60.0f);
}
} // namespace

// The bank travels as words: a plain record of whole words.
static_assert (std::is_trivially_copyable_v<VoiceEngine::TriggerPad>);
static_assert (sizeof (VoiceEngine::TriggerPad) % sizeof (std::uint32_t) == 0);

// Publishes the bank as a sequence lock: the count is odd while the words change and even once
// they are whole, which takeTriggerBank checks. That holds for one writer at a time. newPads must
// hold count entries after the clamp.
void VoiceEngine::setTriggerPads (const TriggerPad* newPads, int count)
{
    count = juce::jlimit (0, maxTriggerPads, count);
    // Zeroed first, so that the slots past count carry nothing over from a longer bank.
    TriggerBank bank{};
    std::copy (newPads, newPads + count, bank.begin ());
    const auto* bytes = reinterpret_cast<const unsigned char*> (bank.data ());
    triggerBankSequence.fetch_add (1, std::memory_order_acq_rel); // odd while written
    // Keeps the relaxed stores below from becoming visible ahead of the odd count.
    std::atomic_thread_fence (std::memory_order_release);
    triggerBankCount.store (count, std::memory_order_relaxed);
    for (size_t i = 0; i < triggerBankWords; ++i)
    {
        std::uint32_t word;
        std::memcpy (&word, bytes + i * sizeof (word), sizeof (word));
        triggerBankStore[i].store (word, std::memory_order_relaxed);
    }
    triggerBankSequence.fetch_add (1, std::memory_order_release);
}

// Copies a newly published bank into the spare copy and switches to it only when the sequence
// count did not move meanwhile. On an unchanged bank, a write in progress or two torn attempts,
// the copy in use stays as it was and a later call tries again.
void VoiceEngine::takeTriggerBank () noexcept
{
    const int spare = 1 - triggerBankCopyInUse;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto before = triggerBankSequence.load (std::memory_order_acquire);
        if (before == triggerBankSeen || (before & 1u) != 0)
            return;
        auto* bytes = reinterpret_cast<unsigned char*> (triggerBankCopies[(size_t) spare].data ());
        for (size_t i = 0; i < triggerBankWords; ++i)
        {
            const auto word = triggerBankStore[i].load (std::memory_order_relaxed);
            std::memcpy (bytes + i * sizeof (word), &word, sizeof (word));
        }
        const int count = triggerBankCount.load (std::memory_order_relaxed);
        // Keeps the word loads above from sliding past the second look at the count, which would
        // let a torn copy pass.
        std::atomic_thread_fence (std::memory_order_acquire);
        if (triggerBankSequence.load (std::memory_order_relaxed) != before)
            continue; // written meanwhile: the copy may be torn
        triggerBankCopyCounts[(size_t) spare] = juce::jlimit (0, maxTriggerPads, count);
        triggerBankCopyInUse = spare;
        triggerBankSeen = before;
        return;
    }
}

// Copies the hits logged since fromCount, oldest first, and returns how many. The log keeps 256,
// so each array needs room for that many and older hits are skipped. With fromCount 10 and a count
// of 13 it copies entries 10, 11 and 12.
int VoiceEngine::copyTriggerHits (std::uint32_t fromCount, std::int64_t* samples, int* notes, int* velocities) const
{
    const auto count = hitLogCount.load ();
    // Unsigned distances: a count that wrapped past 2^32 since fromCount still reads right.
    const auto wanted = std::min<std::uint32_t> (count - fromCount, 256);
    int copied = 0;
    for (auto k = count - wanted; k != count; ++k)
    {
        const auto& hit = hitLog[(size_t) (k % 256)];
        samples[copied] = hit.sample;
        notes[copied] = hit.note;
        velocities[copied] = hit.velocity;
        ++copied;
    }
    return copied;
}

void VoiceEngine::fireTrigger (int index)
{
    if (pads == nullptr || index < 0 || index >= padCount)
        return;
    const auto& pad = pads[index];
    // At least 1, so that a pad with no guard time still goes through its cooldown, which
    // matchTriggers reports as verdict 7.
    padCooldown[(size_t) index] = std::max (pad.guardFrames, 1);
    int velocity = 100;
    if (pad.vel)
    {
        // Where the onset's peak lies between the pad's level and its loud level, taken as at
        // least 3 dB apart so that the division holds. With the two at -26 and -6 dB and no
        // offset, a -16 dB peak gives 0.5 and velocity 76.
        const float f =
            (levelDbOf (onsetPeakMax) + pad.velOffsetDb - pad.levelDb) / std::max (pad.loudDb - pad.levelDb, 3.0f);
        velocity = f < 0.0f ? 25 : juce::jlimit (25, 127, (int) (std::min (f, 1.0f) * 102.0f + 25.0f));
    }
    const bool muted = triggersMuted.load () || holdSilent.load ();
    // A pad whose note is no MIDI note (kept as a kit file had it) sends and records nothing.
    const bool sends = pad.note >= 0 && pad.note <= 127;
    if (! muted && sends)
    {
        // The last pad's note ends before the new one starts, so the trigger channel does not pile
        // up held notes.
        if (triggerNote >= 0)
            sendNoteOff (triggerNote);
        if (midiOut && ! notesMuted.load ())
            midiOut (juce::MidiMessage::noteOn (triggerChannel, pad.note, (juce::uint8) velocity));
    }
    // A muted hit is logged all the same. The entry is filled before the count moves, so that a
    // reader of the new count does not find an empty slot.
    if (sends)
    {
        const auto n = hitLogCount.load ();
        hitLog[(size_t) (n % 256)] = {hostBeat.load (), pad.note, velocity, onsetSample};
        hitLogCount = n + 1;
    }
    if (! muted)
    {
        // Set before the counter rises, so that whoever sees the new count finds this hit's
        // values. A pad without a MIDI note gets here too.
        hitPad = index;
        hitVelocity = velocity;
        hitChoke = pad.cutSelf;
        hitCounter.fetch_add (1);
        if (sends)
            triggerNote = pad.note;
    }
    if (sends)
        triggerNoteTimer = 7;
    voiceHoldOff = 14;
    lastMatchedPad = index;
    firedHits.fetch_add (1);
}

// Runs once per analysis frame. A peak over the threshold opens an onset; the next frames gather
// shapes until one verdict falls, which may fire a pad; a run of quiet frames closes it. While
// teaching there is no verdict, and the closing writes a teach record instead.
void VoiceEngine::matchTriggers (const PitchTracker::Frame& f)
{
    takeTriggerBank ();
    // Taken once a frame, so that pads and padCount belong to the same copy for the matching and
    // for fireTrigger.
    pads = triggerBankCopies[(size_t) triggerBankCopyInUse].data ();
    padCount = triggerBankCopyCounts[(size_t) triggerBankCopyInUse];

    const bool teaching = teachCapture.load ();
    const auto& s = f.lateShapeValid ? f.lateShape : f.shape;
    const float b = f.lateShapeValid ? f.envelopeBalance : f.brightness;
    const int wait = juce::jlimit (1, 3, trigWait.load ());

    // Half the amplitude (-6 dB) of the quietest armed pad, held to 0.02..0.1. Pads at -20 and -30
    // dB give 0.05 and 0.016, so the threshold becomes 0.02. With no pad armed it stays 0.1.
    float threshold = 0.1f;
    if (teaching)
    {
        threshold = 0.02f;
    }
    else
    {
        bool any = false;
        for (int i = 0; i < padCount; ++i)
            if (pads[i].armed)
            {
                const float db = pads[i].levelDb - 6.0f;
                const float level = db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
                threshold = any ? std::min (threshold, level) : level;
                any = true;
            }
        if (any)
            threshold = juce::jlimit (0.02f, 0.1f, threshold);
    }

    // A measurement that is not running has seen no hit, so the next one waits for its own first hit.
    if (! guardMeasuring.load ())
    {
        guardCounter = -1;
    }
    else if (guardCounter >= 0 && ++guardCounter > 899)
    {
        // 900 frames after the first hit without a usable second one, the measurement gives up
        // with -2 as its result.
        guardResultMs = -2.0f;
        guardMeasuring = false;
        guardCounter = -1;
    }

    if (! onsetActive)
    {
        if (teaching && teachHoldOff > 0)
        {
            // Counts down only between onsets, so the frames after a recorded take cannot open
            // another one.
            --teachHoldOff;
        }
        else if (f.peak > threshold)
        {
            if (guardMeasuring.load ())
            {
                // The first onset starts the count and a later one ends it: 30 frames of 4 ms give
                // 120 ms.
                if (guardCounter < 0)
                {
                    guardCounter = 0;
                }
                else if (guardCounter > 3)
                {
                    guardResultMs = (float) (guardCounter * framePeriodMs);
                    guardMeasuring = false;
                    guardCounter = -1;
                }
            }
            onsetActive = measuring = true;
            frozen = false;
            // The loudest sample of the first frame over the threshold: the attack, to within a hop.
            onsetSample = f.startSample + f.peakIndex;
            onsetPeakMax = f.peak;
            brightnessSum = b;
            brightnessCount = 1;
            // Kept apart from the sums, so that the attack frame can be taken out of the means and
            // serve as the base of the deltas.
            firstShape = s;
            shapeSums = s;
            shapeCount = 1;
            onsetMaxClarity = f.clarity;
            quietRun = 0;
            framesSinceOnset = 0;
        }
        return;
    }

    onsetPeakMax = std::max (onsetPeakMax, f.peak);
    if (measuring && shapeCount < 4)
    {
        const int before = shapeCount;
        for (size_t k = 0; k < 16; ++k)
            shapeSums[k] += s[k];
        brightnessSum += b;
        ++brightnessCount;
        onsetMaxClarity = std::max (onsetMaxClarity, f.clarity);
        ++shapeCount;
        if (before == (wait < 3 ? 2 : 3))
        {
            // Frozen at the third shape, or the fourth when wait is 3: the same frame at which a
            // verdict falls due, so taught features are measured as matched ones are. With three
            // shapes the means average the second and third, and the deltas are third minus first.
            for (size_t k = 0; k < 16; ++k)
            {
                frozenFeatures.means[k] = (shapeSums[k] - firstShape[k]) / (float) (shapeCount - 1);
                frozenFeatures.deltas[k] = s[k] - firstShape[k];
            }
            frozenFeatures.brightness = brightnessSum / (float) brightnessCount;
            frozenFeatures.frozenPeak = onsetPeakMax;
            frozen = true;
        }
    }

    // Well below the opening threshold, so that a level hovering around it does not close and
    // reopen the onset: 0.1 opens, under 0.035 counts as quiet.
    const bool quiet = f.peak < 0.35f * threshold;
    const bool endsNow = quiet && quietRun + 1 >= (teaching ? 8 : 3);

    if (measuring && ! teaching)
    {
        ++framesSinceOnset;
        // The layout the templates and weights share: 0..15 the mean shape after the attack,
        // 16..31 the change since the attack, 32 the scaled brightness. Changing the order here
        // breaks the comparison with stored templates.
        std::array<float, 33> x{};
        for (size_t k = 0; k < 16; ++k)
        {
            x[k] = shapeCount > 1 ? (shapeSums[k] - firstShape[k]) / (float) (shapeCount - 1) : firstShape[k];
            x[16 + k] = s[k] - firstShape[k];
        }
        const float meanBrightness = brightnessCount > 0 ? brightnessSum / (float) brightnessCount : 0.5f;
        x[32] = 0.25f * meanBrightness;
        // First four values against the last four: 0.4 each against 0.1 each gives 0.3.
        const float tilt = (x[0] + x[1] + x[2] + x[3] - x[12] - x[13] - x[14] - x[15]) / 4.0f;

        int best = -1;
        float bestMargin = -1e9f, runnerUp = -1e9f, bestSimilarity = -1.0f;
        bool haveRunnerUp = false;
        for (int i = 0; i < padCount; ++i)
        {
            const auto& pad = pads[i];
            if (! pad.armed)
                continue;
            float e = -1.0f;
            if (pad.templateCount > 0)
            {
                // The closest template alone decides, by weighted cosine similarity, so a pad may
                // hold quite different takes of its sound.
                for (int t = 0; t < std::min (pad.templateCount, 12); ++t)
                {
                    const auto& tpl = pad.templates[(size_t) t];
                    double dot = 0.0, xx = 0.0, tt = 0.0;
                    for (size_t k = 0; k < 33; ++k)
                    {
                        const double w = pad.weights[k];
                        dot += w * x[k] * tpl[k];
                        xx += w * x[k] * x[k];
                        tt += w * tpl[k] * tpl[k];
                    }
                    e = std::max (e, (float) (dot / std::max (std::sqrt (xx) * std::sqrt (tt), 1e-9)));
                }
            }
            else if (pad.templateCount == 0)
            {
                // A pad without templates is compared by its mean shape only, unweighted. The
                // floor in the division turns an all-zero shape into similarity 0.
                double dot = 0.0, xx = 0.0, tt = 0.0;
                for (size_t k = 0; k < 16; ++k)
                {
                    dot += x[k] * pad.legacyShape[k];
                    xx += x[k] * x[k];
                    tt += pad.legacyShape[k] * pad.legacyShape[k];
                }
                e = (float) (dot / std::max (std::sqrt (xx) * std::sqrt (tt), 1e-9));
            }
            // Pads compete by how far they clear their own threshold: 0.92 against 0.80 beats 0.95
            // against 0.90. On a tie the earlier pad stays best, and the zero lead then gives
            // verdict 3.
            const float margin = e - pad.simThreshold;
            if (best < 0 || margin > bestMargin)
            {
                if (best >= 0)
                {
                    // The pad being displaced may still be the closest rival, so its margin has to
                    // be kept.
                    runnerUp = std::max (runnerUp, bestMargin);
                    haveRunnerUp = true;
                }
                best = i;
                bestMargin = margin;
                bestSimilarity = e;
            }
            else
            {
                runnerUp = std::max (runnerUp, margin);
                haveRunnerUp = true;
            }
        }

        const float level = levelDbOf (onsetPeakMax);
        // 1 fires, anything else names the first test that failed, so the order below decides
        // which reason the diagnosis shows. A reject pad competes like the others, and winning
        // with it blocks the hit.
        int verdict = 1;
        if (best < 0)
            verdict = 0;
        else
        {
            const auto& pad = pads[best];
            if (padCooldown[(size_t) best] > 0)
                verdict = 7;
            else if (bestMargin < 0.0f)
                verdict = 2;
            else if (haveRunnerUp && bestMargin - runnerUp < 0.03f)
                verdict = 3;
            else if (level < pad.levelDb - pad.levelTolDb)
                verdict = 4;
            else if (onsetMaxClarity >= pad.maxClarity)
                verdict = 5;
            else if (meanBrightness < pad.brightLo - pad.brightTol || meanBrightness > pad.brightHi + pad.brightTol)
                verdict = 6;
            else if (tilt < pad.tiltLo - 0.12f || tilt > pad.tiltHi + 0.12f)
                verdict = 8;
            else if (pad.sustainRatio > 0.0f && f.peak < pad.sustainRatio * onsetPeakMax)
                verdict = 9;
            else if (pad.isReject)
                verdict = 10;
        }

        // The last frame to decide on, brought forward when this frame closes the onset, as a
        // short sound would otherwise end without a verdict.
        const bool due = framesSinceOnset >= (wait == 3 ? 3 : 2) || endsNow;
        const bool clearWinner = ! haveRunnerUp || runnerUp < 0.0f || bestMargin - runnerUp >= 0.1f;
        // Fires ahead of the due frame once the pad's confirmFrames have passed, one fewer when
        // wait is 1. A pad with confirmFrames 2 can then fire on the first frame after the onset.
        // The lead asked for is 0.1 instead of the usual 0.03, because fewer shapes back the
        // match.
        const bool early =
            verdict == 1
            && framesSinceOnset >= std::max (pads[std::max (best, 0)].confirmFrames - (wait == 1 ? 1 : 0), 1)
            && clearWinner;
        if (due || early)
        {
            // Counted up before and after the fields are written, and the end count then follows
            // by two, so a reader can tell a record caught halfway.
            diagnosisSequence.fetch_add (1);
            auto& d = diagnosis;
            d.bestSimilarity = bestSimilarity;
            d.threshold = best >= 0 ? pads[best].simThreshold : 0.0f;
            d.levelDb = level;
            d.padLevelDb = best >= 0 ? pads[best].levelDb : 0.0f;
            d.maxClarity = onsetMaxClarity;
            d.verdict = verdict;
            d.brightness = meanBrightness;
            d.tilt = tilt;
            d.pad = best;
            if (best >= 0)
            {
                d.brightLo = pads[best].brightLo;
                d.brightHi = pads[best].brightHi;
                d.tiltLo = pads[best].tiltLo;
                d.tiltHi = pads[best].tiltHi;
            }
            std::copy (x.begin (), x.begin () + 32, d.features.begin ());
            diagnosisSequence.fetch_add (1);
            diagnosisSequenceEnd.fetch_add (2);
            // One verdict per onset: a refused or held sound is not judged again until it has
            // fallen quiet and a new onset opens.
            measuring = false;
            if (verdict == 1)
                fireTrigger (best);
        }
    }

    if (! quiet)
    {
        quietRun = 0;
    }
    else if (++quietRun >= (teaching ? 8 : 3))
    {
        if (teaching && shapeCount > 0)
        {
            teachSequence.fetch_add (1);
            if (frozen)
            {
                teachRecord = frozenFeatures;
            }
            else
            {
                // Reached when measuring stopped before the freeze, as when an early verdict came
                // just before teaching was switched on. The mean then includes the attack frame
                // and there is no change to record.
                for (size_t k = 0; k < 16; ++k)
                {
                    teachRecord.means[k] = shapeSums[k] / (float) shapeCount;
                    teachRecord.deltas[k] = 0.0f;
                }
                teachRecord.frozenPeak = onsetPeakMax;
                teachRecord.brightness = brightnessCount > 0 ? brightnessSum / (float) brightnessCount : 0.5f;
            }
            // The peak of the whole sound, whereas a frozen record's frozenPeak stops at the
            // freeze.
            teachRecord.onsetPeak = onsetPeakMax;
            teachSequence.fetch_add (1);
            teachHoldOff = 40;
        }
        onsetActive = measuring = false;
    }
}

} // namespace quirkstave
