/*
 * Detects the program's own output coming back through the voice input by correlating two
 * decimated histories. A block notes its input, then endBlock averages both signals into paired
 * ring entries and publishes the count with a release store; the reading thread loads that count
 * with acquire before it copies the rings. The pairing keeps both rings on one time base, so a
 * delayed copy of the output in the input shows up as a peak at its lag.
 */
#include "processor/FeedbackWatch.h"
#include "processor/RingSample.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

void FeedbackWatch::noteInput (const float* samples, int count) noexcept
{
    if (samples == nullptr || count < 1)
        return;
    const int n = std::min (count, (int) blockInput.size ());
    std::copy (samples, samples + n, blockInput.begin ());
    blockInputCount = n;
}

void FeedbackWatch::endBlock (const float* out, int count) noexcept
{
    if (out == nullptr)
        return;
    int next = written.load (std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
    {
        sumIn += i < blockInputCount ? blockInput[(size_t) i] : 0.0f;
        sumOut += out[i];
        // A part-filled entry carries over to the next block: 100 samples give 6 entries and leave
        // 4 samples in the sums.
        if (++inEntry < samplesPerEntry)
            continue;
        const auto at = (size_t) (next % ringSize);
        input[at].store (sumIn / samplesPerEntry, std::memory_order_relaxed);
        output[at].store (sumOut / samplesPerEntry, std::memory_order_relaxed);
        // Wraps to a full ring's count (same ring position) long before the int could overflow.
        if (++next == ringSize * 65536)
            next = ringSize;
        sumIn = sumOut = 0.0f;
        inEntry = 0;
    }
    blockInputCount = 0;
    written.store (next, std::memory_order_release);
}

float FeedbackWatch::bestCorrelation () const noexcept
{
    const int n = written.load (std::memory_order_acquire);
    if (n < entriesNeeded)
        return 0.0f;
    // The newest entries, copied oldest-last in ring order: the audio thread overwrites them only
    // thousands of entries later.
    std::array<float, ringSize> in{}, out{};
    for (int i = 0; i < ringSize; ++i)
    {
        in[(size_t) i] = input[(size_t) i].load (std::memory_order_relaxed);
        out[(size_t) i] = output[(size_t) i].load (std::memory_order_relaxed);
    }
    return bestCorrelation (in.data (), out.data (), n);
}

float FeedbackWatch::bestCorrelation (const float* inputRing, const float* outputRing, int count) noexcept
{
    if (count < entriesNeeded)
        return 0.0f;
    double ea = 0.0, eb = 0.0;
    for (int i = 0; i < 1024; ++i)
    {
        const double a = ringSampleBefore (inputRing, ringSize, count, i),
                     b = ringSampleBefore (outputRing, ringSize, count, i);
        ea += a * a;
        eb += b * b;
    }
    // The negated form sends a NaN energy out here as well.
    if (! (ea > 0.0001) || ! (eb > 0.0001))
        return 0.0f;
    float best = 0.0f;
    for (int lag = 0; lag <= 900; lag += 3)
    {
        double d = 0.0, e = 0.0;
        for (int j = 0; j < 1024; j += 2)
        {
            const double b = ringSampleBefore (outputRing, ringSize, count, j + lag);
            d += ringSampleBefore (inputRing, ringSize, count, j) * b;
            e += b * b;
        }
        if (e <= 1e-9)
            continue;
        // ea covers 1024 entries but d and e step by 2 over 512 of them, so half of ea stands for
        // the input's energy; abs also catches an inverted copy.
        best = std::max (best, (float) std::abs (d / std::sqrt (0.5 * ea * e)));
    }
    return best;
}

} // namespace quirkstave
