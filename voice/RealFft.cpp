#include "voice/RealFft.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quirkstave::extract
{

RealFft::RealFft (int order)
    : n (1 << std::clamp (order, 2, 20)), m (n / 2), cosTable ((size_t) m), sinTable ((size_t) m), re ((size_t) m),
      im ((size_t) m), workRe ((size_t) m), workIm ((size_t) m)
{
    for (int k = 0; k < m; ++k)
    {
        const double a = -2.0 * M_PI * k / n;
        cosTable[(size_t) k] = (float) std::cos (a);
        sinTable[(size_t) k] = (float) std::sin (a);
    }
    // The passes with s = 1 and s = 4, laid out per element of the quarter they read.
    int s = 1, len = m;
    for (int pass = 0; pass < 2 && len >= 4; ++pass, len /= 4, s *= 4)
    {
        const int quarter = len / 4, step = 2 * (m / len), count = s * quarter;
        auto& w = spreadTwiddles[(size_t) pass];
        for (auto& v : w)
            v.resize ((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            const int p = i / s;
            const float w1r = cosTable[(size_t) (p * step)], w1i = sinTable[(size_t) (p * step)];
            const float w2r = cosTable[(size_t) (2 * p * step)], w2i = sinTable[(size_t) (2 * p * step)];
            w[0][(size_t) i] = w1r;
            w[1][(size_t) i] = w1i;
            w[2][(size_t) i] = w2r;
            w[3][(size_t) i] = w2i;
            w[4][(size_t) i] = w1r * w2r - w1i * w2i;
            w[5][(size_t) i] = w1r * w2i + w1i * w2r;
        }
    }
}

namespace
{
// One radix-4 butterfly group over s contiguous elements of each quarter. Every stream is its own
// restricted pointer and the twiddles plain values, so that the compiler runs the loop several
// lanes at a time without alias checks.
void radix4 (int s, const float* __restrict a0r, const float* __restrict a0i, const float* __restrict a1r,
             const float* __restrict a1i, const float* __restrict a2r, const float* __restrict a2i,
             const float* __restrict a3r, const float* __restrict a3i, float* __restrict y0r, float* __restrict y0i,
             float* __restrict y1r, float* __restrict y1i, float* __restrict y2r, float* __restrict y2i,
             float* __restrict y3r, float* __restrict y3i, float w1r, float w1i, float w2r, float w2i) noexcept
{
    const float w3r = w1r * w2r - w1i * w2i, w3i = w1r * w2i + w1i * w2r;
    for (int q = 0; q < s; ++q)
    {
        const float apcr = a0r[q] + a2r[q], apci = a0i[q] + a2i[q];
        const float amcr = a0r[q] - a2r[q], amci = a0i[q] - a2i[q];
        const float bpdr = a1r[q] + a3r[q], bpdi = a1i[q] + a3i[q];
        const float jr = a3i[q] - a1i[q], ji = a1r[q] - a3r[q]; // i·(b - d)
        y0r[q] = apcr + bpdr;
        y0i[q] = apci + bpdi;
        const float t1r = amcr - jr, t1i = amci - ji;
        y1r[q] = t1r * w1r - t1i * w1i;
        y1i[q] = t1r * w1i + t1i * w1r;
        const float t2r = apcr - bpdr, t2i = apci - bpdi;
        y2r[q] = t2r * w2r - t2i * w2i;
        y2i[q] = t2r * w2i + t2i * w2r;
        const float t3r = amcr + jr, t3i = amci + ji;
        y3r[q] = t3r * w3r - t3i * w3i;
        y3i[q] = t3r * w3i + t3i * w3r;
    }
}

// The last pass of an odd power of two, with restricted streams as radix4 has, so that it too runs
// several lanes at a time.
void radix2 (int s, const float* __restrict a0r, const float* __restrict a0i, const float* __restrict a1r,
             const float* __restrict a1i, float* __restrict y0r, float* __restrict y0i, float* __restrict y1r,
             float* __restrict y1i) noexcept
{
    for (int q = 0; q < s; ++q)
    {
        y0r[q] = a0r[q] + a1r[q];
        y0i[q] = a0i[q] + a1i[q];
        y1r[q] = a0r[q] - a1r[q];
        y1i[q] = a0i[q] - a1i[q];
    }
}

// The butterflies of a pass whose groups hold S (1 or 4) elements, run over the whole quarter:
// element i of each quarter goes to group i / S, place i % S. Four elements at a time, so that
// their butterflies run as lanes; with S = 1 the four results of each are written transposed.
template <int S>
void radix4Spread (int count, const float* __restrict ar, const float* __restrict ai, float* __restrict yr,
                   float* __restrict yi, const std::array<std::vector<float>, 6>& w) noexcept
{
    const float* __restrict w1r = w[0].data ();
    const float* __restrict w1i = w[1].data ();
    const float* __restrict w2r = w[2].data ();
    const float* __restrict w2i = w[3].data ();
    const float* __restrict w3r = w[4].data ();
    const float* __restrict w3i = w[5].data ();
    const float* __restrict a1r = ar + count;
    const float* __restrict a1i = ai + count;
    const float* __restrict a2r = ar + 2 * count;
    const float* __restrict a2i = ai + 2 * count;
    const float* __restrict a3r = ar + 3 * count;
    const float* __restrict a3i = ai + 3 * count;
    for (int i = 0; i < count; i += 4)
    {
        float r[4][4], m[4][4]; // [output][lane]
        for (int l = 0; l < 4; ++l)
        {
            const int e = i + l;
            const float apcr = ar[e] + a2r[e], apci = ai[e] + a2i[e];
            const float amcr = ar[e] - a2r[e], amci = ai[e] - a2i[e];
            const float bpdr = a1r[e] + a3r[e], bpdi = a1i[e] + a3i[e];
            const float jr = a3i[e] - a1i[e], ji = a1r[e] - a3r[e];
            r[0][l] = apcr + bpdr;
            m[0][l] = apci + bpdi;
            const float t1r = amcr - jr, t1i = amci - ji;
            r[1][l] = t1r * w1r[e] - t1i * w1i[e];
            m[1][l] = t1r * w1i[e] + t1i * w1r[e];
            const float t2r = apcr - bpdr, t2i = apci - bpdi;
            r[2][l] = t2r * w2r[e] - t2i * w2i[e];
            m[2][l] = t2r * w2i[e] + t2i * w2r[e];
            const float t3r = amcr + jr, t3i = amci + ji;
            r[3][l] = t3r * w3r[e] - t3i * w3i[e];
            m[3][l] = t3r * w3i[e] + t3i * w3r[e];
        }
        if constexpr (S == 1)
        {
            for (int l = 0; l < 4; ++l)
                for (int k = 0; k < 4; ++k)
                {
                    yr[4 * (i + l) + k] = r[k][l];
                    yi[4 * (i + l) + k] = m[k][l];
                }
        }
        else
        {
            const int out = 4 * i; // group i / 4 starts at 16 (i / 4), its places are the lanes
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l)
                {
                    yr[out + 4 * k + l] = r[k][l];
                    yi[out + 4 * k + l] = m[k][l];
                }
        }
    }
}
} // namespace

// Stockham passes, radix 4 with one radix-2 pass when the length is an odd power of two: each pass
// reads one array and writes the other in natural order, its inner loop over contiguous elements,
// so there is no bit reversal.
void RealFft::complexForward (float* xr, float* xi) noexcept
{
    float* ar = xr;
    float* ai = xi;
    float* br = workRe.data ();
    float* bi = workIm.data ();
    int s = 1, len = m;
    for (; len >= 4; len /= 4, s *= 4)
    {
        const int quarter = len / 4;
        if (s < 8 && quarter % 4 == 0)
        {
            if (s == 1)
                radix4Spread<1> (quarter, ar, ai, br, bi, spreadTwiddles[0]);
            else
                radix4Spread<4> (s * quarter, ar, ai, br, bi, spreadTwiddles[1]);
            std::swap (ar, br);
            std::swap (ai, bi);
            continue;
        }
        const int step = 2 * (m / len); // e^(-2πip/len) is table entry p·step
        const int q1 = s * quarter;
        for (int p = 0; p < quarter; ++p)
        {
            const int in = s * p, out = 4 * s * p;
            radix4 (s, ar + in, ai + in, ar + in + q1, ai + in + q1, ar + in + 2 * q1, ai + in + 2 * q1,
                    ar + in + 3 * q1, ai + in + 3 * q1, br + out, bi + out, br + out + s, bi + out + s,
                    br + out + 2 * s, bi + out + 2 * s, br + out + 3 * s, bi + out + 3 * s,
                    cosTable[(size_t) (p * step)], sinTable[(size_t) (p * step)], cosTable[(size_t) (2 * p * step)],
                    sinTable[(size_t) (2 * p * step)]);
        }
        std::swap (ar, br);
        std::swap (ai, bi);
    }
    if (len == 2)
    {
        radix2 (s, ar, ai, ar + s, ai + s, br, bi, br + s, bi + s);
        std::swap (ar, br);
        std::swap (ai, bi);
    }
    if (ar != xr)
    {
        std::copy (ar, ar + m, xr);
        std::copy (ai, ai + m, xi);
    }
}

void RealFft::powerSpectrum (const float* x, float* power) noexcept
{
    for (int k = 0; k < m; ++k)
    {
        re[(size_t) k] = x[2 * k];
        im[(size_t) k] = x[2 * k + 1];
    }
    complexForward (re.data (), im.data ());
    // X[k] = E[k] + W^k O[k] with E, O the transforms of the even and odd samples; X[0] and X[n/2]
    // are the sum and the difference of Z[0]'s parts.
    power[0] = (re[0] + im[0]) * (re[0] + im[0]);
    power[m] = (re[0] - im[0]) * (re[0] - im[0]);
    const float* __restrict zre = re.data ();
    const float* __restrict zim = im.data ();
    const float* __restrict wc = cosTable.data ();
    const float* __restrict ws = sinTable.data ();
    for (int k = 1; k < m; ++k)
    {
        const float zr = zre[k], zi = zim[k], cr = zre[m - k], ci = -zim[m - k];
        const float er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
        const float orr = 0.5f * (zi - ci), oi = -0.5f * (zr - cr);
        const float xr = er + wc[k] * orr - ws[k] * oi, xi = ei + wc[k] * oi + ws[k] * orr;
        power[k] = xr * xr + xi * xi;
    }
}

void RealFft::autocorrelation (const float* power, float* r) noexcept
{
    // The inverse of a real even spectrum: pack it into a half-length transform, run it forward on
    // the conjugate and unpack the even and odd samples.
    for (int k = 0; k < m; ++k)
    {
        const float pk = power[k], pm = power[m - k];
        const float er = 0.5f * (pk + pm);
        const float d = 0.5f * (pk - pm);
        // O[k] = d · W^-k (conjugate twiddle); Z[k] = E[k] + i O[k].
        const float orr = d * cosTable[(size_t) k], oi = -d * sinTable[(size_t) k];
        const float zr = er - oi, zi = orr;
        re[(size_t) k] = zr;
        im[(size_t) k] = -zi;
    }
    complexForward (re.data (), im.data ());
    for (int j = 0; j < m; ++j)
    {
        r[2 * j] = re[(size_t) j];
        r[2 * j + 1] = -im[(size_t) j];
    }
}

} // namespace quirkstave::extract
