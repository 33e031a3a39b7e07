#pragma once

#include "instruments/SynthSettings.h"
#include "instruments/Wavetable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quirkstave
{

/** Pairs of wavetable frames blended once, for stacks whose position holds still over a span:
    their reads then touch one frame instead of two. The engine's voices share it, since they
    mostly sit at the same position. Audio thread only, except construction (message thread). */
class BlendedFrameCache
{
public:
    static constexpr int capacity = 16;
    /** Blends made per block at most: a patch asking for more reads its frames directly. */
    static constexpr int blendsPerBlock = 8;

    BlendedFrameCache ();

    /** Forgets every entry. Call whenever a table is adopted, so that an address reused by a new
        table can never return an old blend. */
    void clear () noexcept;
    /** A new block: blends may be made again. */
    void beginBlock () noexcept { blendsLeft = blendsPerBlock; }
    /** A voice's span begins: what find returns from now on stays valid until the next call, since
        no entry found since then is given to another blend. */
    void beginSpan () noexcept { spanStart = clock + 1; }
    /** Level m of frames low and low + 1 of t blended by g (0 < g < 1), laid out as a level of
        the table (wrapped ends around it); null when this block may make no more blends or every
        entry is held by the span. */
    const float* find (const Wavetable& t, int low, float g, int m) noexcept;

private:
    struct Key
    {
        const Wavetable* table = nullptr;
        int low = -1, level = -1;
        float blend = -1.0f;
        std::uint64_t used = 0;
    };
    std::array<Key, capacity> keys;
    std::vector<float> storage;
    std::uint64_t clock = 0, spanStart = 0; // never wraps
    int blendsLeft = blendsPerBlock;
};

/** Where each unison voice of a fold stack reads: its frame pair (or one pre-blended frame) at
    the level it plays. Each pointer is a level laid out as Wavetable::level is. Audio thread. */
struct FoldFrames
{
    static constexpr int lanes = 16;
    const float* first[lanes];
    const float* second[lanes];
    alignas (32) float blend[lanes];
    bool blending = false;
    std::array<bool, 2> oneLevel{}; // lanes 0..7, 8..15 all read the same level(s)
};

/** One sample of a fold stack: its voices summed through their gains, and its centre voice. */
struct FoldSums
{
    float left = 0.0f, right = 0.0f, centre = 0.0f;
};

/** The raw position of unison voice i of n (−1..0.97). Any thread. */
double unisonSpreadPosition (int i, int n) noexcept;

/** One wavetable oscillator of a voice: a unison stack of up to 16 readers of one table, with
    its shape and cross modes. Audio thread only, except the layout helpers, which are pure. */
struct VoiceOscillator
{
    static constexpr int maxUnison = 16;

    /** The layout of one unison voice; what changes per sample lives in the lane arrays below. */
    struct Unison
    {
        double ratio = 1.0, spread = 0.0;
        bool centre = true;
        double randomSpread = 0.5;
    };

    const Wavetable* table = nullptr;

    // Settings copied from the engine's record at each span.
    bool enabled = true;
    int octave = 0, semitone = 0;
    double fine = 0.0, level = 1.0, pan = 0.0, wtPosition = 0.0, wtSpread = 0.0;
    int unisonCount = 1, unisonMode = 0, stackMode = 0, shapeMode = 0, crossMode = 0;
    double detuneCents = 25.0, blend = 0.75, width = 1.0, falloff = 0.0, phase = 0.0, phaseRandom = 0.0;
    double shapeAmount = 0.0, crossAmount = 0.0;
    std::uint32_t layoutSeen = 0;

    double detuneMod = 0.0, blendMod = 0.0, widthMod = 0.0;
    bool relayout = true;
    std::array<Unison, maxUnison> unison;
    int centreLane = 0; // the first centre voice, whose output the cross modes of the other read

    // Lane arrays, one entry per unison voice, so that a sample of the stack is one vector loop.
    // Voices beyond the count have gain 0.
    alignas (32) std::array<double, maxUnison> lanePhase{};
    alignas (32) std::array<float, maxUnison> gainLeft{}, gainRight{};

    // Per-voice state.
    double previousPosition = -1.0, previousShape = -1.0, previousCross = -1.0;
    // While a span renders the fold mode, its phases and steps as fractions of 2^32 (they wrap
    // by themselves); lanePhase is brought up to date at the span's end.
    alignas (32) std::array<std::uint32_t, maxUnison> fixedPhase{}, fixedIncrement{}, fixedHalfIncrement{};
    // The fold mode's state by tap, then voice: [0] the last input, [1..5] the half-band filter's taps.
    alignas (32) float fold[8][maxUnison] = {};
    std::array<float, 2> dcIn{}, dcOut{}, highPass{};
    float lastOutput = 0.0f;

    // Per-block set-up.
    bool sounding = false;
    std::array<double, 16> increment{};
    std::array<int, 16> mipLevel{};
    double f0 = 0.0, highPassCoefficient = 0.0, maxIncrement = 0.0, bandwidthH = 1.0, window = 0.02;
    double crossLimit = 0.0;
    float outLeft = 1.0f, outRight = 1.0f;
    double positionStart = 0.0, positionStep = 0.0, shapeStart = 0.0, shapeStep = 0.0, crossStart = 0.0,
           crossStep = 0.0;

    VoiceOscillator ();

    /** Copies the oscillator's settings from the engine's record. */
    void readSettings (const SynthOscillatorSettings& s) noexcept;
    /** The position after the unison mode. */
    double shapedPosition (int i, int n) const noexcept;
    /** Rebuilds the unison table from the settings and the modulation offsets. */
    void layoutUnison () noexcept;
    /** Fresh-note state: fold, DC-blocker and high-pass states. */
    void clearState () noexcept;
};

} // namespace quirkstave
