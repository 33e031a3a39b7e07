/*
 * Loads a generated font into a player, renders it in blocks with events at given sample
 * positions, and measures the resulting signals. The left channel is returned and the right is
 * kept in the object until the next render. A font that fails to load is reported as a test
 * failure, not thrown.
 */
#include "tests/instruments/soundfont/SoundFontTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quirkstave::test
{
LoadedPlayer::LoadedPlayer (const SoundFontFixture& font, double sampleRate) : rate (sampleRate)
{
    player.prepareToPlay (rate, block);
    juce::String error;
    if (! player.loadFont (font.write (scratch.file ("font.sf2")), error))
        ADD_FAILURE () << error;
}

std::vector<float> LoadedPlayer::render (int samples, std::vector<std::pair<int, juce::MidiMessage>> events)
{
    std::vector<float> left;
    right.clear ();
    juce::AudioBuffer<float> audio (2, block);
    for (int done = 0; done < samples; done += block)
    {
        juce::MidiBuffer midi;
        // Event times count from the start of this call, not from earlier renders; one at or past
        // the requested length may still reach the last block.
        for (const auto& [at, m] : events)
            if (at >= done && at < done + block)
                midi.addEvent (m, at - done);
        player.renderBlock (audio, midi);
        // A whole block is rendered even when fewer samples remain, and the surplus is dropped.
        const int n = std::min (block, samples - done);
        left.insert (left.end (), audio.getReadPointer (0), audio.getReadPointer (0) + n);
        right.insert (right.end (), audio.getReadPointer (1), audio.getReadPointer (1) + n);
    }
    rendered += samples;
    return left;
}

double zeroCrossingHz (const std::vector<float>& x, double rate, size_t skip)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = skip + 1; i < x.size (); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    // N crossings span N - 1 periods; with fewer than two the result is 0.
    return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    // The end is clamped, and an empty range gives 0.
    to = std::min (to, x.size ());
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}
} // namespace quirkstave::test
