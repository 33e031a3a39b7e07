/*
 * Compares RealFft with slow double-precision sums: powerSpectrum against a direct Fourier sum,
 * then autocorrelation, which takes that power spectrum as its input, against direct lag products.
 */
#include "voice/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using quirkstave::extract::RealFft;

TEST (RealFft, PowerAndAutocorrelationMatchTheDirectSums)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    for (const int order : {2, 3, 4, 5, 7, 10, 12, 14})
    {
        RealFft fft (order);
        const int n = fft.size ();
        ASSERT_EQ (n, 1 << order);
        // Half the block zero, as the pitch tracker pads its windows.
        std::vector<float> x ((size_t) n, 0.0f);
        // The zero half keeps the circular autocorrelation from wrapping round: for lags below n /
        // 2 it equals the plain sum of products.
        for (int i = 0; i < n / 2; ++i)
            x[(size_t) i] = u (random);
        std::vector<float> power ((size_t) n / 2 + 1), r ((size_t) n);
        fft.powerSpectrum (x.data (), power.data ());
        // Large blocks are sampled at about 33 bins, because each direct sum costs n steps; blocks
        // up to 64 are checked in full.
        for (int k = 0; k <= n / 2; k += std::max (1, n / 64))
        {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < n; ++i)
            {
                re += x[(size_t) i] * std::cos (-2.0 * M_PI * k * i / n);
                im += x[(size_t) i] * std::sin (-2.0 * M_PI * k * i / n);
            }
            ASSERT_NEAR (power[(size_t) k], re * re + im * im, 1e-3 * (1.0 + re * re + im * im))
                << "order " << order << " bin " << k;
        }
        fft.autocorrelation (power.data (), r.data ());
        for (int tau = 0; tau < n / 2; tau += std::max (1, n / 128))
        {
            double sum = 0.0;
            for (int i = 0; i + tau < n; ++i)
                sum += (double) x[(size_t) i] * x[(size_t) (i + tau)];
            // The result comes back scaled by n / 2, so order 10 is divided by 512.
            ASSERT_NEAR (r[(size_t) tau] / (n / 2), sum, 1e-3 * (1.0 + std::abs (sum)))
                << "order " << order << " lag " << tau;
        }
    }
}
