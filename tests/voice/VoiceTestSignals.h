/*
 * Computes test input for the voice tests as mono float vectors, with pure tones, repeatable noise
 * and sung lines built from note stretches, each function working from its arguments alone.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace quirkstave::test
{

inline std::vector<float> sine (double hz, double rate, int count, float amplitude = 0.5f)
{
    std::vector<float> s ((size_t) count);
    for (int i = 0; i < count; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * hz * i / rate);
    return s;
}

inline std::vector<float> whiteNoise (int count, float amplitude = 0.5f, unsigned seed = 7)
{
    // A fresh generator per call makes equal arguments give equal samples, so a test can rely on
    // its noise.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    std::vector<float> s ((size_t) count);
    for (auto& x : s)
        x = d (random);
    return s;
}

inline double hzToNote (double hz)
{
    // 440 Hz is note 69 and an octave is 12 notes, so 220 Hz gives 57.
    return 69.0 + 12.0 * std::log2 (hz / 440.0);
}

/** Stretches of sung pitch (or silence, note 0) at 48 kHz, with a continuous phase so that steps
    have no click; each tone fades in and out over 5 ms. */
struct Stretch
{
    double note, seconds;
};

inline std::vector<float> sing (const std::vector<Stretch>& stretches, float amplitude = 0.3f)
{
    constexpr double rate = 48000.0;
    std::vector<float> x;
    double phase = 0.0;
    for (const auto& s : stretches)
    {
        const int n = (int) std::lround (s.seconds * rate);
        for (int i = 0; i < n; ++i)
        {
            if (s.note <= 0.0)
            {
                x.push_back (0.0f);
                // The tone after a silence starts its sine from zero again.
                phase = 0.0;
                continue;
            }
            phase += 2.0 * M_PI * 440.0 * std::pow (2.0, (s.note - 69.0) / 12.0) / rate;
            // The ramp is 240 samples; a stretch shorter than 480 never reaches full amplitude, as
            // 240 samples peak at 0.5.
            const double fade = std::min ({1.0, i / (0.005 * rate), (n - i) / (0.005 * rate)});
            x.push_back (amplitude * (float) (fade * std::sin (phase)));
        }
    }
    return x;
}

} // namespace quirkstave::test
