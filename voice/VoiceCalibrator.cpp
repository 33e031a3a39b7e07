/*
 * Takes a singer's measurement forward one analysis frame at a time, with an atomic step number
 * deciding what a frame does. Frames first build the room's noise level. After that, voiced frames
 * gather into a hold, a hold that ends in a pause becomes one take of the current vowel, and a
 * vowel's takes are reduced to medians in the profile. start must run before frames have any
 * effect, and the last vowel ends the run by raising profileReady, which markApplied takes down
 * again.
 */
#include "voice/VoiceCalibrator.h"

#include "voice/Decibels.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// Frames beyond this many still count toward the 1200 ms but add no reading. At 48000 Hz the step
// needs about 450 frames, so all fit; at 96000 Hz it needs about 900, and the first 768 decide.
constexpr int maxRoomValues = 768;

/** The element at count / 2 of the sorted values (the upper median), 0 for none. Sorts in place:
    the lists are scratch. */
float medianOf (std::vector<float>& values)
{
    if (values.empty ())
        return 0.0f;
    std::sort (values.begin (), values.end ());
    return values[values.size () / 2];
}

float spreadOf (const std::vector<float>& values)
{
    if (values.size () < 2)
        return 0.0f;
    const auto [lo, hi] = std::minmax_element (values.begin (), values.end ());
    return *hi - *lo;
}

// Relies on clear () leaving a vector's capacity alone, so the constructor's reservation lasts
// through every hold and this push does not reallocate.
void pushIfRoom (std::vector<float>& list, float value)
{
    // Reserved up front; a hold longer than the room keeps its first readings.
    if (list.size () < list.capacity ())
        list.push_back (value);
}
} // namespace

VoiceCalibrator::VoiceCalibrator ()
{
    roomRms.reserve (maxRoomValues);
    for (auto* list : {&holdF1, &holdF2, &holdBrightness, &holdResonance, &holdPitch})
        list->reserve (512);
    for (auto* list : {&vowelF1, &vowelF2, &vowelBrightness, &vowelResonance, &vowelPitch})
        list->reserve (8);
}

void VoiceCalibrator::start ()
{
    // The step is written last: a frame arriving meanwhile sees the old step and does nothing.
    step = idle;
    profile = VoiceProfile ();
    roomRms.clear ();
    roomFrames = vowelFrames = voicedFrames = unvoicedRun = 0;
    runPeak = 0.0f;
    templateSum.fill (0.0f);
    templateCount = 0;
    for (auto* list : {&holdF1, &holdF2, &holdBrightness, &holdResonance, &holdPitch, &vowelF1, &vowelF2,
                       &vowelBrightness, &vowelResonance, &vowelPitch})
        list->clear ();
    vowel = hold = 0;
    for (size_t v = 0; v < measuredF1.size (); ++v)
    {
        measuredF1[v] = measuredF2[v] = 0.0f;
        measuredTakes[v] = 0;
    }
    framesSeen = 0;
    voiceDetected = false;
    lastRms = 0.0f;
    tooNoisy = false;
    profileReady = false;
    progress = 0.0f;
    vowelIndex = 0;
    holdIndex = 0;
    step = roomNoise;
}

void VoiceCalibrator::cancel () noexcept
{
    step = idle;
    profileReady = false;
}

// The exchange hands out the finished profile once: a second call returns false until another run
// completes.
bool VoiceCalibrator::markApplied () noexcept
{
    step = idle;
    return profileReady.exchange (false);
}

void VoiceCalibrator::clearHold () noexcept
{
    for (auto* list : {&holdF1, &holdF2, &holdBrightness, &holdResonance, &holdPitch})
        list->clear ();
    voicedFrames = unvoicedRun = 0;
    templateSum.fill (0.0f);
    templateCount = 0;
    progress = 0.0f;
}

void VoiceCalibrator::processFrame (const PitchTracker::Frame& f, double sampleRate)
{
    // Read once, so that the whole frame is handled under one step even if the message thread
    // changes it meanwhile.
    const int current = step.load ();
    if (current != roomNoise && current != vowelHolds)
        return;
    framesSeen.fetch_add (1);
    lastRms = f.rms;
    // Frame length in milliseconds, taking a frame as 128 samples: 2.67 ms at 48000 Hz. The time
    // limits below are compared with a frame count times d, so they hold at any sample rate.
    const double d = 128000.0 / std::max (sampleRate, 1.0);

    if (current == roomNoise)
    {
        voiceDetected = true;
        ++roomFrames;
        if ((int) roomRms.size () < maxRoomValues)
            roomRms.push_back (f.rms);
        progress = (float) juce::jlimit (0.0, 1.0, roomFrames * d / 1200.0);
        if (roomFrames * d < 1200.0)
            return;
        auto sorted = roomRms;
        std::sort (sorted.begin (), sorted.end ());
        // The 75th percentile, so a few short bumps in the room do not decide the level: of 450
        // readings it takes index 337. The min keeps the index inside the list.
        const float p =
            sorted.empty () ? 0.0f : sorted[std::min (sorted.size () - 1, (size_t) (0.75 * (double) sorted.size ()))];
        if (p > 0.02f)
        {
            // Too loud a room starts the 1200 ms over; the flag stays up through the new attempt
            // and falls once a quiet one passes.
            tooNoisy = true;
            roomFrames = 0;
            roomRms.clear ();
            progress = 0.0f;
            return;
        }
        tooNoisy = false;
        profile.noiseFloorDb = gainToDecibels (std::max (p, 0.000001f), -100.0f);
        vowel = hold = 0;
        vowelIndex = 0;
        holdIndex = 0;
        vowelFrames = 0;
        for (auto* list : {&vowelF1, &vowelF2, &vowelBrightness, &vowelResonance, &vowelPitch})
            list->clear ();
        clearHold ();
        step = vowelHolds;
        return;
    }

    ++vowelFrames;
    // A pause shorter than 120 ms does not end the hold: voicedFrames keeps its count and the next
    // voiced frame just clears unvoicedRun.
    if (f.rms > 0.008f && f.clarity > 0.55f)
    {
        voiceDetected = true;
        ++voicedFrames;
        unvoicedRun = 0;
        runPeak = std::max (runPeak, f.peak);
        if (f.f1Hz > 0.0f)
            pushIfRoom (holdF1, f.f1Hz);
        if (f.f2Hz > 0.0f)
            pushIfRoom (holdF2, f.f2Hz);
        if (f.shapeValid)
        {
            for (size_t k = 0; k < 16; ++k)
                templateSum[k] += f.shape[k];
            ++templateCount;
        }
        pushIfRoom (holdBrightness, f.brightness);
        if (f.resonance >= 0.0f)
            pushIfRoom (holdResonance, f.resonance);
        if (f.pitchNote > 0.0f)
            pushIfRoom (holdPitch, (float) (440.0 * std::pow (2.0, (f.pitchNote - 69.0) / 12.0)));
        progress = (float) juce::jlimit (0.0, 1.0, voicedFrames * d / 700.0);
        return;
    }

    voiceDetected = false;
    // Looked at on unvoiced frames, so a note being sung is not cut off at 14 seconds. With no
    // accepted take the vowel keeps waiting, since finishVowel would have nothing to store.
    const bool timeout = vowelFrames * d > 14000.0;
    // The order of the test matters: unvoicedRun starts counting after the first voiced frame, so
    // silence before a note cannot finish an empty hold. clearHold then zeroes voicedFrames, which
    // stops the same pause from finishing twice.
    if (voicedFrames > 0 && ++unvoicedRun * d >= 120.0)
        finishHold (d);
    if (hold > 3 || (timeout && ! vowelF1.empty ()))
        finishVowel ();
}

void VoiceCalibrator::finishHold (double d)
{
    // A rejected hold leaves the hold number as it is, so the singer repeats the same one. At
    // 48000 Hz it takes 158 voiced frames to be accepted, well before progress fills at 700 ms.
    const bool accepted = voicedFrames * d >= 420.00003 && ! holdF1.empty () && holdF2.size () >= 5;
    if (accepted)
    {
        auto& record = profile.vowels[(size_t) vowel];
        if (templateCount > 0)
        {
            auto& shape = record.shapes[(size_t) (hold < 2 ? 0 : 1)];
            double norm = 0.0;
            for (size_t k = 0; k < 16; ++k)
            {
                // The stored shape is weighted by the holds already in it and the new mean is
                // added, then the sum is scaled to length 1. With reps at 0 the old values drop
                // out. Holds 0 and 1 share the low shape, 2 and 3 the high one.
                shape.v[k] = templateSum[k] / (float) templateCount + (float) shape.reps * shape.v[k];
                norm += (double) shape.v[k] * shape.v[k];
            }
            norm = std::sqrt (norm);
            if (norm > 0.000001)
                for (auto& v : shape.v)
                    v = (float) (v / norm);
            // Running mean over the holds: with one rep at 110 Hz, a new hold at 120 Hz gives 115.
            shape.f0 = ((float) shape.reps * shape.f0 + medianOf (holdPitch)) / (float) (shape.reps + 1);
            ++shape.reps;
        }
        vowelF1.push_back (medianOf (holdF1));
        vowelF2.push_back (medianOf (holdF2));
        vowelBrightness.push_back (medianOf (holdBrightness));
        vowelResonance.push_back (medianOf (holdResonance));
        vowelPitch.push_back (medianOf (holdPitch));
        holdIndex = ++hold;
    }
    clearHold ();
}

void VoiceCalibrator::finishVowel ()
{
    auto& record = profile.vowels[(size_t) vowel];
    record.f1Spread = spreadOf (vowelF1);
    record.f2Spread = spreadOf (vowelF2);
    record.f1 = medianOf (vowelF1);
    record.f2 = medianOf (vowelF2);
    record.brightness = medianOf (vowelBrightness);
    record.reso = medianOf (vowelResonance);
    record.f0 = medianOf (vowelPitch);
    record.reps = (int) vowelF1.size ();
    if (record.reps > 0)
    {
        measuredF1[(size_t) vowel] = record.f1;
        measuredF2[(size_t) vowel] = record.f2;
        measuredTakes[(size_t) vowel] = record.reps;
    }
    for (auto* list : {&vowelF1, &vowelF2, &vowelBrightness, &vowelResonance, &vowelPitch})
        list->clear ();
    hold = 0;
    holdIndex = 0;
    progress = 0.0f;
    vowelFrames = 0;
    clearHold ();
    if (++vowel >= VoiceProfile::numVowels)
    {
        // Taken from the loudest voiced peak of the whole run, which clearHold leaves untouched
        // between holds and vowels.
        profile.loudPeakDb = gainToDecibels (std::max (runPeak, 0.000001f), -100.0f);
        profile.haveLevels = true;
        step = finished;
        // Raised after the last write to the profile, because the flag is what lets the message
        // thread read it.
        profileReady = true;
        return;
    }
    vowelIndex = vowel;
}

juce::String VoiceCalibrator::stepText () const
{
    const int s = step.load ();
    if (s == finished)
        return "Profile captured";
    if (s == roomNoise)
        return juce::String ("Step 1 of 6   ") + (tooNoisy.load () ? "Too much noise - wait for quiet" : "Stay quiet");
    if (s != vowelHolds)
        return {};
    // Vowels 0 to 4 are shown as steps 2 to 6, since the room was step 1. The limit keeps the
    // index valid for the name lookups.
    const int v = juce::jlimit (0, VoiceProfile::numVowels - 1, vowelIndex.load ());
    return "Step " + juce::String (v + 2) + " of 6   Sing " + vowelName (v) + "   " + vowelExampleText (v)
           + (holdIndex.load () < 2 ? "   -  LOW note" : "   -  HIGH note");
}

juce::String VoiceCalibrator::instructionText () const
{
    switch (step.load ())
    {
        case roomNoise:
            return "Measuring your room's noise floor - do not sing yet";
        case vowelHolds:
            return juce::String (holdIndex.load () < 2 ? "Comfortably LOW pitch. "
                                                       : "Now clearly HIGHER - same vowel. ")
                   + "Hold about a second, then pause.   Hold " + juce::String (holdIndex.load () + 1) + " of 4";
        case finished:
            return "Saved and applied";
        default:
            return {};
    }
}

} // namespace quirkstave
