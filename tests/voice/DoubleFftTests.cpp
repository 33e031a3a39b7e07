/*
 * Compares DoubleFft with sums taken straight from the definition in long double, then uses it for
 * lag products while counting allocations. The tests call prepare with an order before they
 * transform: transform then handles 1 << order complex values, and realInverse turns (1 << order)
 * + 1 bins into twice 1 << order real samples. Neither direction divides by the size, so a round
 * trip comes back multiplied by it and the caller has to scale.
 */
#include "voice/DoubleFft.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace quirkstave;

namespace
{
constexpr long double pi = 3.141592653589793238462643383279502884L;

// The same seed gives the same values, so a failure repeats. Callers pass different seeds for the
// real and imaginary parts to keep the two unrelated.
std::vector<double> randomValues (int count, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> d (-1.0, 1.0);
    std::vector<double> v ((size_t) count);
    for (auto& x : v)
        x = d (rng);
    return v;
}

/** The transform by its definition, summed in long double. */
std::vector<std::complex<long double>> slowTransform (const std::vector<double>& re, const std::vector<double>& im,
                                                      int sign)
{
    const size_t n = re.size ();
    std::vector<std::complex<long double>> out (n);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j)
        {
            // The remainder keeps the angle below one turn, where sine and cosine stay precise.
            // For n = 8, k = 3 and j = 5 it is 15 % 8 = 7, so 7/8 of a turn instead of 15/8.
            const long double angle = sign * 2.0L * pi * (long double) ((k * j) % n) / (long double) n;
            out[k] += std::complex<long double> (re[j], im[j])
                      * std::complex<long double> (std::cos (angle), std::sin (angle));
        }
    return out;
}
} // namespace

TEST (DoubleFft, ComplexTransformsMatchTheirDefinition)
{
    for (const int order : {1, 2, 3, 4, 7, 10})
    {
        DoubleFft fft;
        fft.prepare (order);
        const int n = 1 << order;
        for (const bool inverse : {false, true})
        {
            const auto inRe = randomValues (n, (unsigned) order), inIm = randomValues (n, (unsigned) order + 100);
            const auto want = slowTransform (inRe, inIm, inverse ? 1 : -1);
            std::vector<double> re ((size_t) n), im ((size_t) n);
            fft.transform (inRe.data (), inIm.data (), re.data (), im.data (), inverse);
            double worst = 0.0;
            for (int k = 0; k < n; ++k)
                worst = std::max (worst, (double) std::abs (std::complex<long double> (re[(size_t) k], im[(size_t) k])
                                                            - want[(size_t) k]));
            // The allowed error grows with the size: 2e-13 for order 1, about 1e-10 for order 10.
            EXPECT_LT (worst, 1e-13 * n) << "order " << order << (inverse ? " inverse" : " forward");
        }
    }
}

// The imaginary parts of the two real bins are ignored, and missing ones read as zeros.
TEST (DoubleFft, TheRealInverseMatchesItsDefinition)
{
    for (const int order : {1, 2, 5, 10})
        for (const bool realSpectrum : {false, true})
        {
            DoubleFft fft;
            fft.prepare (order);
            const int n = 1 << order;
            // 2n real samples have n + 1 distinct bins, 0 to n, hence one value more than the
            // order suggests.
            const auto re = randomValues (n + 1, (unsigned) order + 7);
            auto im = randomValues (n + 1, (unsigned) order + 70);
            std::vector<double> samples ((size_t) (2 * n));
            fft.realInverse (re.data (), realSpectrum ? nullptr : im.data (), samples.data ());
            // Done after the transform, for the reference only: the sum below then treats the
            // missing imaginary parts as zeros.
            if (realSpectrum)
                std::fill (im.begin (), im.end (), 0.0);
            double worst = 0.0;
            for (int m = 0; m < 2 * n; ++m)
            {
                // Bins 0 and n occur once. Bin n turns by half a circle per sample, so it adds its
                // value at even m and subtracts it at odd m.
                long double want = re[0] + (m % 2 == 0 ? re[(size_t) n] : -re[(size_t) n]);
                for (int k = 1; k < n; ++k)
                {
                    const long double angle = 2.0L * pi * (long double) ((k * m) % (2 * n)) / (long double) (2 * n);
                    // The factor 2 stands for the mirrored bin 2n - k, the conjugate of bin k.
                    // Together the two leave only this real part.
                    want += 2.0L * (re[(size_t) k] * std::cos (angle) - im[(size_t) k] * std::sin (angle));
                }
                worst = std::max (worst, (double) std::abs (samples[(size_t) m] - want));
            }
            EXPECT_LT (worst, 1e-13 * n) << "order " << order << (realSpectrum ? " real spectrum" : "");
        }
}

// A window's power spectrum back through the real inverse gives its products at every lag: the use
// the transforms are made for.
TEST (DoubleFft, APowerSpectrumGivesTheLagProductsWithoutAllocating)
{
    // Order 11 takes 2048 complex values forward. Order 10 is enough on the way back, as the real
    // inverse makes 2 * 1024 = 2048 samples.
    DoubleFft forward, inverse;
    forward.prepare (11);
    inverse.prepare (10);
    auto x = randomValues (2048, 3);
    // The transform's products wrap round at 2048. With only the first 1024 values filled, the
    // largest index reached is 1023 + 1023 = 2046, so no lag below 1024 picks up a wrapped
    // product.
    std::fill (x.begin () + 1024, x.end (), 0.0);
    const std::vector<double> zeros (2048, 0.0);
    std::vector<double> re (2048), im (2048), products (2048);
    {
        test::AllocationScope scope;
        forward.transform (x.data (), zeros.data (), re.data (), im.data (), false);
        // The input is real, so the bins above 1024 only mirror these. Power has no imaginary
        // part, which is why the inverse gets a null pointer for it.
        for (size_t k = 0; k <= 1024; ++k)
            re[k] = re[k] * re[k] + im[k] * im[k];
        inverse.realInverse (re.data (), nullptr, products.data ());
        EXPECT_EQ (scope.count (), 0u);
    }
    double worst = 0.0;
    for (int lag = 0; lag < 1024; ++lag)
    {
        long double sum = 0.0L;
        for (int j = 0; j + lag < 1024; ++j)
            sum += (long double) x[(size_t) j] * x[(size_t) (j + lag)];
        // Undoes the unscaled round trip over 2048 points.
        worst = std::max (worst, std::abs ((double) (products[(size_t) lag] / 2048.0 - sum)));
    }
    EXPECT_LT (worst, 1e-12);
}
