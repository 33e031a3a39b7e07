#pragma once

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
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    std::vector<float> s ((size_t) count);
    for (auto& x : s)
        x = d (random);
    return s;
}

inline double hzToNote (double hz)
{
    return 69.0 + 12.0 * std::log2 (hz / 440.0);
}

} // namespace quirkstave::test
