#include "voice/DoubleFft.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quirkstave
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// The passes are built twice, for SSE2 and for AVX2, and the loader picks the form the processor
// runs. No FMA: both forms give the same bits. Not under a sanitizer: the loader calls the picker
// before the sanitizer's runtime is up, and the instrumented picker crashes the program at start.
#if defined(__GNUC__) && defined(__x86_64__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)                 \
    && ! defined(__SANITIZE_ADDRESS__)
#    define QUIRKSTAVE_FFT_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
#    define QUIRKSTAVE_FFT_CLONES
#endif

/** One block of a span: its first half a against its second half b turned by the twiddles w. The
    arrays never overlap, which lets the compiler take several points at a time. */
inline void radix2 (double* __restrict ar, double* __restrict ai, double* __restrict br, double* __restrict bi,
                    const double* __restrict wr, const double* __restrict wi, int half) noexcept
{
    for (int k = 0; k < half; ++k)
    {
        const double tr = br[k] * wr[k] - bi[k] * wi[k];
        const double ti = br[k] * wi[k] + bi[k] * wr[k];
        br[k] = ar[k] - tr;
        bi[k] = ai[k] - ti;
        ar[k] += tr;
        ai[k] += ti;
    }
}

/** Two spans in one pass over a block of four quarters of q points: the quarters pair up at span
    2q with the twiddles w, then the halves at span 4q with v (v·(-i) for the second quarter). */
inline void radix4 (double* __restrict r0, double* __restrict i0, double* __restrict r1, double* __restrict i1,
                    double* __restrict r2, double* __restrict i2, double* __restrict r3, double* __restrict i3,
                    const double* __restrict wr, const double* __restrict wi, const double* __restrict vr,
                    const double* __restrict vi, int q) noexcept
{
    for (int k = 0; k < q; ++k)
    {
        const double br = r1[k] * wr[k] - i1[k] * wi[k], bi = r1[k] * wi[k] + i1[k] * wr[k];
        const double dr = r3[k] * wr[k] - i3[k] * wi[k], di = r3[k] * wi[k] + i3[k] * wr[k];
        const double ar = r0[k] + br, ai = i0[k] + bi, cr = r0[k] - br, ci = i0[k] - bi;
        const double er = r2[k] + dr, ei = i2[k] + di, fr = r2[k] - dr, fi = i2[k] - di;
        const double gr = er * vr[k] - ei * vi[k], gi = er * vi[k] + ei * vr[k];
        // f·v·(-i)
        const double hr = fr * vi[k] + fi * vr[k], hi = fi * vi[k] - fr * vr[k];
        r0[k] = ar + gr;
        i0[k] = ai + gi;
        r2[k] = ar - gr;
        i2[k] = ai - gi;
        r1[k] = cr + hr;
        i1[k] = ci + hi;
        r3[k] = cr - hr;
        i3[k] = ci - hi;
    }
}

/** The forward transform of n >= 4 points: in, read in bit-reversed order, into out. stageCos
    and stageSin hold each span's twiddles from index span/2 - 1. */
QUIRKSTAVE_FFT_CLONES
void forwardTransform (const double* inRe, const double* inIm, double* re, double* im, int n,
                       const std::uint32_t* reversed, const double* stageCos, const double* stageSin) noexcept
{
    // The first two spans as the points are gathered: their twiddles are 1 and -i, so they need
    // no products.
    for (int s = 0; s < n; s += 4)
    {
        const int a = (int) reversed[s], b = (int) reversed[s + 1], c = (int) reversed[s + 2],
                  d = (int) reversed[s + 3];
        const double r0 = inRe[a] + inRe[b], i0 = inIm[a] + inIm[b];
        const double r1 = inRe[a] - inRe[b], i1 = inIm[a] - inIm[b];
        const double r2 = inRe[c] + inRe[d], i2 = inIm[c] + inIm[d];
        const double r3 = inRe[c] - inRe[d], i3 = inIm[c] - inIm[d];
        re[s] = r0 + r2;
        im[s] = i0 + i2;
        re[s + 2] = r0 - r2;
        im[s + 2] = i0 - i2;
        re[s + 1] = r1 + i3;
        im[s + 1] = i1 - r3;
        re[s + 3] = r1 - i3;
        im[s + 3] = i1 + r3;
    }
    int span = 8;
    for (; 2 * span <= n; span *= 4)
    {
        const int q = span / 2;
        const double* wr = stageCos + q - 1;
        const double* wi = stageSin + q - 1;
        const double* vr = stageCos + span - 1;
        const double* vi = stageSin + span - 1;
        for (int s = 0; s < n; s += 2 * span)
            radix4 (re + s, im + s, re + s + q, im + s + q, re + s + 2 * q, im + s + 2 * q, re + s + 3 * q,
                    im + s + 3 * q, wr, wi, vr, vi, q);
    }
    if (span <= n)
    {
        const int half = span / 2;
        for (int s = 0; s < n; s += span)
            radix2 (re + s, im + s, re + s + half, im + s + half, stageCos + half - 1, stageSin + half - 1, half);
    }
}
} // namespace

void DoubleFft::prepare (int order)
{
    order = std::clamp (order, 1, 20);
    const int n = 1 << order;
    if (n == size)
        return;
    reversed.assign ((size_t) n, 0u);
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t r = 0;
        for (int b = 0; b < order; ++b)
            r |= (std::uint32_t) ((i >> b) & 1) << (order - 1 - b);
        reversed[(size_t) i] = r;
    }
    // Each twiddle from its own angle, not by repeated rotation, which would gather rounding.
    stageCos.assign ((size_t) n, 0.0);
    stageSin.assign ((size_t) n, 0.0);
    for (int span = 2; span <= n; span <<= 1)
        for (int k = 0; k < span / 2; ++k)
        {
            const double angle = 2.0 * pi * k / span;
            stageCos[(size_t) (span / 2 - 1 + k)] = std::cos (angle);
            stageSin[(size_t) (span / 2 - 1 + k)] = -std::sin (angle);
        }
    halfCos.assign ((size_t) n, 0.0);
    halfSin.assign ((size_t) n, 0.0);
    for (int k = 0; k < n; ++k)
    {
        halfCos[(size_t) k] = std::cos (pi * k / n);
        halfSin[(size_t) k] = -std::sin (pi * k / n);
    }
    scratchRe.assign ((size_t) n, 0.0);
    scratchIm.assign ((size_t) n, 0.0);
    packedRe.assign ((size_t) n, 0.0);
    packedIm.assign ((size_t) n, 0.0);
    size = n;
}

void DoubleFft::transform (const double* inRe, const double* inIm, double* outRe, double* outIm,
                           bool inverse) const noexcept
{
    const int n = size;
    // The inverse is the forward transform with the real and imaginary parts exchanged on the way
    // in and out, so one set of tables serves both.
    if (inverse)
    {
        std::swap (inRe, inIm);
        std::swap (outRe, outIm);
    }
    if (n == 2)
    {
        outRe[0] = inRe[0] + inRe[1];
        outIm[0] = inIm[0] + inIm[1];
        outRe[1] = inRe[0] - inRe[1];
        outIm[1] = inIm[0] - inIm[1];
    }
    else if (n >= 4)
    {
        forwardTransform (inRe, inIm, outRe, outIm, n, reversed.data (), stageCos.data (), stageSin.data ());
    }
}

void DoubleFft::realInverse (const double* re, const double* im, double* samples) noexcept
{
    const int n = size;
    if (n < 1)
        return;
    // The even and odd samples' spectra from the Hermitian halves, packed as one complex spectrum
    // of half the length.
    double* yr = scratchRe.data ();
    double* yi = scratchIm.data ();
    yr[0] = re[0] + re[n];
    yi[0] = re[0] - re[n];
    for (int k = 1; k < n; ++k)
    {
        const int j = n - k;
        const double kIm = im != nullptr ? im[k] : 0.0, jIm = im != nullptr ? im[j] : 0.0;
        const double evenRe = re[k] + re[j], evenIm = kIm - jIm;
        const double diffRe = re[k] - re[j], diffIm = kIm + jIm;
        const double c = halfCos[(size_t) k], s = halfSin[(size_t) k];
        const double oddRe = diffRe * c + diffIm * s, oddIm = diffIm * c - diffRe * s;
        yr[k] = evenRe - oddIm;
        yi[k] = evenIm + oddRe;
    }
    transform (yr, yi, packedRe.data (), packedIm.data (), true);
    for (int i = 0; i < n; ++i)
    {
        samples[2 * i] = packedRe[(size_t) i];
        samples[2 * i + 1] = packedIm[(size_t) i];
    }
}

} // namespace quirkstave
