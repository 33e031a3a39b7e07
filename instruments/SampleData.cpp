/*
 * Derives a sample record's playback data from its audio and loop settings. setAudio sets the
 * frame count and raw channel pointers that the other methods read, so it comes first;
 * rebuildCrossfade then blends the frames at the loop's end. The zero-crossing search and the path
 * helper change no state.
 */
#include "instruments/SampleData.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

void SampleData::setAudio (std::shared_ptr<juce::AudioBuffer<float>> buffer)
{
    audio = std::move (buffer);
    const int channels = audio != nullptr ? audio->getNumChannels () : 0;
    numSamples = channels > 0 ? audio->getNumSamples () : 0;
    numChannels = std::max (1, channels);
    // Without a buffer or channels both pointers end up null and the frame count 0, which is what
    // hasSound tests.
    left = channels > 0 ? audio->getReadPointer (0) : nullptr;
    right = channels > 1 ? audio->getReadPointer (1) : left;
}

void SampleData::rebuildCrossfade ()
{
    if (loopMode != forwardLoop || loopStart >= loopEnd)
    {
        crossfadeAudio.setSize (0, 0);
        return;
    }
    // The blend reads n frames before loopStart, so n cannot exceed it: loopStart 100, loopEnd
    // 1100 and length 512 give min (512, 500, 100) = 100.
    const int n = std::max (0, std::min ({crossfadeLength, (loopEnd - loopStart) / 2, loopStart}));
    if (n <= 1 || left == nullptr)
    {
        crossfadeAudio.setSize (0, 0);
        return;
    }
    const int channels = std::min (numChannels, 2);
    if (crossfadeAudio.getNumChannels () != channels || crossfadeAudio.getNumSamples () != n)
        crossfadeAudio.setSize (channels, n);

    const auto at = [this] (const float* src, int i) { return i >= 0 && i < numSamples ? src[i] : 0.0f; };
    for (int c = 0; c < channels; ++c)
    {
        const float* src = c == 0 ? left : right;
        auto* out = crossfadeAudio.getWritePointer (c);
        for (int j = 0; j < n; ++j)
        {
            // The first entry equals the frame at loopEnd - n and the last the one before
            // loopStart, so the wrap runs on into loopStart. An n of 1 would divide by zero.
            const double angle = (double) j / (n - 1) * juce::MathConstants<double>::halfPi;
            out[j] =
                (float) (at (src, loopStart - n + j) * std::sin (angle) + at (src, loopEnd - n + j) * std::cos (angle));
        }
    }
}

int SampleData::nearestZeroCrossing (int a) const noexcept
{
    if (numSamples < 2 || left == nullptr)
        return a;
    const auto at = [this] (int i) { return i >= 0 && i < numSamples ? left[i] : 0.0f; };
    int best = a, bestDistance = -1;
    const int from = std::max (a - 256, 1), to = std::min (a + 256, numSamples - 1);
    for (int i = from; i < to; ++i)
    {
        const float before = at (i - 1), now = at (i);
        const bool crossing = (before > 1e-6f && now < -1e-6f) || (before < -1e-6f && now > 1e-6f);
        if (! crossing)
            continue;
        const int distance = std::abs (i - a);
        // The strict comparison keeps the earlier of two equally near crossings.
        if (bestDistance < 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

juce::String sampleNameFromPath (const juce::String& path)
{
    const int slash = std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    const auto leaf = path.substring (slash + 1);
    const int dot = leaf.lastIndexOfChar ('.');
    // A leading dot is no extension: ".wav" stays whole, "kick.01.wav" gives "kick.01".
    return dot > 0 ? leaf.substring (0, dot) : leaf;
}

} // namespace quirkstave
