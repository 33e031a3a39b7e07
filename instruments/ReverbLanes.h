#pragma once

#include "instruments/SynthReverb.h"

#include <cstring>

// The reverb's feedback network four lines at a time, built in the reverb itself and in its AVX2
// form. Internal to the instruments library.
namespace quirkstave
{

/** Each line's smoothed length, modulation, interpolated read, damping and feedback gain, four
    lines at a time; every lane does what the line's own scalar code did, in the same order. */
struct SynthReverb::Kernel
{
    using Doubles = double __attribute__ ((vector_size (32)));
    using Floats = float __attribute__ ((vector_size (16)));
    using Ints = int __attribute__ ((vector_size (16)));
    using Unsigned = unsigned __attribute__ ((vector_size (16)));

    static constexpr double signLeftD[16] = {1, -1, 1, 1, -1, 1, -1, -1, 1, 1, -1, 1, -1, -1, 1, -1};
    static constexpr double signRightD[16] = {1, 1, -1, 1, -1, -1, 1, -1, -1, 1, 1, -1, 1, -1, -1, 1};

    template <typename V, typename T>
    [[gnu::always_inline]] static V loadLanes (const T* p) noexcept
    {
        V v;
        std::memcpy (&v, p, sizeof v);
        return v;
    }

    template <typename T, typename V>
    [[gnu::always_inline]] static void storeLanes (T* p, V v) noexcept
    {
        std::memcpy (p, &v, sizeof v);
    }

    [[gnu::always_inline]] static void network (SynthReverb& r, double* out) noexcept
    {
        const float* const data = r.network.data.data ();
        const int mask = r.network.mask;
        const double smoothing = r.smoothing, depth = r.modulationDepth;
        const Doubles top = Doubles{} + (double) (mask + 1 - 3);
        for (int g = 0; g < r.numLines; g += 4)
        {
            const auto at = (size_t) g;
            Doubles length = loadLanes<Doubles> (r.length.data () + at);
            length += (loadLanes<Doubles> (r.targetLength.data () + at) - length) * smoothing;
            storeLanes (r.length.data () + at, length);

            const Doubles oscSin = loadLanes<Doubles> (r.oscSin.data () + at),
                          oscCos = loadLanes<Doubles> (r.oscCos.data () + at);
            const Doubles rotCos = loadLanes<Doubles> (r.rotCos.data () + at),
                          rotSin = loadLanes<Doubles> (r.rotSin.data () + at);
            const Doubles s = oscSin * rotCos + oscCos * rotSin;
            const Doubles c = oscCos * rotCos - oscSin * rotSin;
            storeLanes (r.oscSin.data () + at, s);
            storeLanes (r.oscCos.data () + at, c);

            // std::clamp (delay, 0, top), NaN passing through as it did
            Doubles delay = (s + 1.0) * depth + length;
            delay = delay < 0.0 ? Doubles{} : (top < delay ? top : delay);
            const Ints whole = __builtin_convertvector(delay, Ints);
            const Floats frac = __builtin_convertvector(delay - __builtin_convertvector(whole, Doubles), Floats);

            const Ints write = loadLanes<Ints> (r.network.write.data () + at);
            // Unsigned, so that taking a lane into an address needs no widening.
            const Ints base = loadLanes<Ints> (r.network.start.data () + at);
            const auto first = (Unsigned) (((write - 1 - whole) & mask) + base),
                       second = (Unsigned) (((write - 2 - whole) & mask) + base);
            Floats a, b;
            for (int k = 0; k < 4; ++k)
            {
                a[k] = data[(size_t) first[k]];
                b[k] = data[(size_t) second[k]];
            }
            const Doubles read = __builtin_convertvector(a + (b - a) * frac, Doubles);

            Doubles damping = loadLanes<Doubles> (r.dampingState.data () + at);
            damping = read + (damping - read) * loadLanes<Doubles> (r.dampingPole.data () + at);
            storeLanes (r.dampingState.data () + at, damping);
            storeLanes (out + at, damping * loadLanes<Doubles> (r.feedback.data () + at));
        }
    }

    /** Each line takes its output less the Householder sum, plus its side of the diffused input
        (lines 0, 1, 2, 3 of every four: +left, +right, −left, −right, halved); the wet sums
        add the lines' signed outputs in line order. */
    [[gnu::always_inline]] static void feed (SynthReverb& r, const double* out, double householder,
                                             const float* diffused, double& wetL, double& wetR) noexcept
    {
        float* const data = r.network.data.data ();
        const int mask = r.network.mask;
        const Doubles injection{0.5 * diffused[0], 0.5 * diffused[1], -0.5 * diffused[0], -0.5 * diffused[1]};
        alignas (32) double left[16], right[16];
        for (int g = 0; g < r.numLines; g += 4)
        {
            const auto at = (size_t) g;
            const Doubles o = loadLanes<Doubles> (out + at);
            const Floats v = __builtin_convertvector(o - householder + injection, Floats);
            int* const write = r.network.write.data () + at;
            const Ints w = loadLanes<Ints> (write);
            const auto position = (Unsigned) (w + loadLanes<Ints> (r.network.start.data () + at));
            for (int k = 0; k < 4; ++k)
                data[position[k]] = v[k];
            // Four at a time, as the step reads them: four separate stores would stall its load.
            storeLanes (write, (w + 1) & mask);
            storeLanes (left + at, o * loadLanes<Doubles> (signLeftD + at));
            storeLanes (right + at, o * loadLanes<Doubles> (signRightD + at));
        }
        double l = 0.0, rr = 0.0;
        for (int j = 0; j < r.numLines; ++j)
        {
            l += left[j];
            rr += right[j];
        }
        wetL = l;
        wetR = rr;
    }

    [[gnu::always_inline]] static void run (SynthReverb& r, const float* diffused, double& wetL, double& wetR) noexcept
    {
        alignas (32) double out[16]; // the first numLines are written before they are read
        network (r, out);
        double sum = 0.0;
        for (int i = 0; i < r.numLines; ++i)
            sum += out[i];
        feed (r, out, 2.0 / r.numLines * sum, diffused, wetL, wetR);
    }

    /** The AVX2 form, built in a file of its own. */
    static void wide (SynthReverb& r, const float* diffused, double& wetL, double& wetR) noexcept;
    static void plain (SynthReverb& r, const float* diffused, double& wetL, double& wetR) noexcept
    {
        run (r, diffused, wetL, wetR);
    }
};

} // namespace quirkstave
