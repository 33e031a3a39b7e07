#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quirkstave
{

/** A stack of single-cycle frames of 2048 samples, each kept at eight band-limited levels so that
    an oscillator never plays a harmonic above Nyquist. Immutable once built: built on the message
    thread (or in the synth's constructor), then read by the audio thread without locking. */
class Wavetable
{
public:
    static constexpr int frameSize = 2048;
    /** Level m holds harmonics 1 .. 256 >> m. */
    static constexpr int numLevels = 8;
    static constexpr int maxFrames = 256;
    /** Each level sits between copies of its own wrapped ends, so that the four neighbours of any
        index 0..2047 are four consecutive floats: level[-8..-1] repeat its last 8 samples and
        level[2048..2055] its first 8. */
    static constexpr int edge = 8;
    static constexpr int levelStride = frameSize + 2 * edge;

    std::string name;

    int numFrames () const noexcept { return frames; }
    /** Level m of frame f: 2048 floats (32-byte aligned), with its wrapped ends around it. Any thread. */
    const float* level (int frame, int m) const noexcept
    {
        return data + ((size_t) frame * numLevels + (size_t) m) * levelStride + edge;
    }
    /** For the builders: once every level is written, wrapEdges must run before anyone reads. */
    float* level (int frame, int m) noexcept
    {
        return data + ((size_t) frame * numLevels + (size_t) m) * levelStride + edge;
    }
    /** Copies each level's ends into the samples around it. Message thread, while building. */
    void wrapEdges () noexcept;

    /** frames × 2048 floats for drawing and saving user tables; playback never reads it. */
    std::vector<float> sourceFrames;

    /** One-frame Catmull-Rom read of frame 0; phase wrapped into [0, 1), level clamped. Any thread. */
    float readCubic (double phase, int levelIndex) const noexcept;
    /** Read with frame morphing: phase in [0, 1), position 0..1 across the frames. Any thread. */
    inline float readAt (double phase, int levelIndex, double position) const noexcept;

    /** Allocates frames × 8 levels (32-byte aligned, zeroed). Message thread. */
    explicit Wavetable (int numFramesToHold = 1);
    Wavetable (Wavetable&&) noexcept;
    Wavetable (const Wavetable&) = delete;
    Wavetable& operator= (const Wavetable&) = delete;
    ~Wavetable ();

private:
    std::unique_ptr<float[]> storage;
    float* data = nullptr;
    int frames = 0;
};

/** The Catmull-Rom read of one level at a phase in [0, 1) (the index wraps modulo 2048). Any thread. */
inline float readCubicLevel (const float* s, double phase) noexcept
{
    constexpr int mask = Wavetable::frameSize - 1;
    const double p = phase * Wavetable::frameSize;
    const int whole = (int) p;
    const float f = (float) (p - whole);
    const int i = whole & mask;
    const float a = s[(i - 1) & mask], b = s[i], c = s[(i + 1) & mask], d = s[(i + 2) & mask];
    return ((((b - c) * 1.5f + (d - a) * 0.5f) * f + (a - 2.5f * b + 2.0f * c - 0.5f * d)) * f + (c - a) * 0.5f) * f
           + b;
}

/** The same read of two frames blended by g: the cubic is linear in its samples, so blending
    the neighbours first gives the blend of the two reads with one polynomial. */
inline float readCubicBlend (const float* s0, const float* s1, float g, double phase) noexcept
{
    constexpr int mask = Wavetable::frameSize - 1;
    const double p = phase * Wavetable::frameSize;
    const int whole = (int) p;
    const float f = (float) (p - whole);
    const int i0 = (whole - 1) & mask, i1 = whole & mask, i2 = (whole + 1) & mask, i3 = (whole + 2) & mask;
    const float a = s0[i0] + (s1[i0] - s0[i0]) * g, b = s0[i1] + (s1[i1] - s0[i1]) * g;
    const float c = s0[i2] + (s1[i2] - s0[i2]) * g, d = s0[i3] + (s1[i3] - s0[i3]) * g;
    return ((((b - c) * 1.5f + (d - a) * 0.5f) * f + (a - 2.5f * b + 2.0f * c - 0.5f * d)) * f + (c - a) * 0.5f) * f
           + b;
}

inline float Wavetable::readAt (double phase, int levelIndex, double position) const noexcept
{
    const int m = levelIndex < 0 ? 0 : (levelIndex >= numLevels ? numLevels - 1 : levelIndex);
    if (frames <= 1)
        return readCubicLevel (level (0, m), phase);
    const double u = (position < 0.0 ? 0.0 : (position > 1.0 ? 1.0 : position)) * (frames - 1);
    const int k = (int) u;
    const float g = (float) (u - k);
    if (g <= 0.0f)
        return readCubicLevel (level (k, m), phase);
    return readCubicBlend (level (k, m), level (k + 1 < frames ? k + 1 : frames - 1, m), g, phase);
}

using WavetableSpectrum = std::vector<std::complex<double>>; // 2048 bins

/** In-place radix-2 transform of a power-of-two sequence (others are left alone); only the
    inverse divides by N. Any thread (allocates nothing). */
void fftInPlace (std::vector<std::complex<double>>& bins, bool inverse) noexcept;

/** One 2048-bin spectrum per frame (at least one; frames beyond 256 ignored). Message thread. */
Wavetable buildWavetableFromSpectra (const std::vector<WavetableSpectrum>& spectra, const std::string& name);
/** Whole 2048-sample frames (1..256; fewer than 2048 samples make one zero-padded frame). */
Wavetable buildWavetableFromFrames (const std::vector<float>& samples, const std::string& name);

/** The level whose harmonics all lie below Nyquist at this phase increment, 0..7 by the harmonic
    count; level 7 (harmonics 1 and 2) also serves increments above 1/4. Any thread. */
int chooseMipLevel (double increment) noexcept;

Wavetable makeSineTable ();
Wavetable makeSawTable ();
Wavetable makeTriangleTable ();
Wavetable makeSquareTable ();
Wavetable makePulseTable (double width);
/** The naive cycle of basic shape 0 sine, 1 saw, 2 triangle, 3 square at t in [0, 1). */
double naiveBasicShape (int shape, double t) noexcept;
std::shared_ptr<const Wavetable> makeSharedWavetable (Wavetable&& table);

/** "Sine", "Saw", "Triangle", "Square", "Pulse" for 0..4, "?" otherwise. */
std::string basicShapeName (int shape);

static constexpr int numFactoryWavetables = 18;
/** The factory table's name; the index is clamped to 0..17. Any thread. */
std::string factoryWavetableName (int index);
/** Builds factory table index (clamped to 0..17), 64 frames. Message thread. */
Wavetable buildFactoryWavetable (int index);

} // namespace quirkstave
