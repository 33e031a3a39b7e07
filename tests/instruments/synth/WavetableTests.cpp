/*
 * Checks wavetables at two levels: tables built and read on their own, and tables installed in a
 * synth whose oscillators hold them. The builder tests measure spectra, peaks and morph reads
 * against values worked out in the test itself. The synth tests follow ownership, watching table
 * addresses, names and the retained count as installs and rendered blocks alternate. That order
 * matters, because a table set on an oscillator reaches the voices when a block is rendered, and a
 * replaced one can go after that.
 */
#include "SynthTestSupport.h"
#include "instruments/BuiltInSynth.h"
#include "instruments/Wavetable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace quirkstave;

namespace
{
// Takes the maximum over all frames of level 0, so a result of 1 means the loudest frame reaches
// 1; quieter frames may stay below. A table of zeros gives 0.
float peakOfLevelZero (const Wavetable& t)
{
    float peak = 0.0f;
    for (int f = 0; f < t.numFrames (); ++f)
        for (int n = 0; n < Wavetable::frameSize; ++n)
            peak = std::max (peak, std::abs (t.level (f, 0)[n]));
    return peak;
}

/** The largest harmonic magnitude above `limit` in one level, by a direct transform. */
double strongestHarmonicAbove (const float* samples, int limit)
{
    // Widened to double so that the transform's own rounding stays far below the 1e-6 the callers
    // test against.
    const std::vector<double> x (samples, samples + Wavetable::frameSize);
    double strongest = 0.0;
    // Starts one harmonic past the permitted ones and stops short of the Nyquist bin. The factor 2
    // / frameSize turns a bin's magnitude into the amplitude of the sine behind it, so the limits
    // read on the same scale as the samples.
    for (const auto& bin :
         test::directSpectrum (x.data (), Wavetable::frameSize, limit + 1, Wavetable::frameSize / 2 - 1))
        strongest = std::max (strongest, std::abs (bin) * 2.0 / Wavetable::frameSize);
    return strongest;
}
} // namespace

TEST (Wavetable, MipLevelFollowsTheHarmonicsBelowNyquist)
{
    // Level m holds 256 >> m harmonics, and the top one may reach half a cycle per sample but not
    // pass it. At 1/512, 256 harmonics end exactly on 0.5, so level 0 stays; at 1/500 they reach
    // 0.512, so level 1 with 128 is taken. At 0.2, level 6 would put its 4 harmonics at 0.8, which
    // leaves level 7. Zero and negative increments take level 0.
    const struct
    {
        double increment;
        int level;
    } cases[] = {{0.0, 0},      {-1.0, 0}, {1.0 / 512, 0}, {1.0 / 600, 0}, {1.0 / 500, 1},
                 {1.0 / 16, 5}, {0.2, 7},  {0.25, 7},      {0.3, 7}};
    for (const auto& c : cases)
        EXPECT_EQ (chooseMipLevel (c.increment), c.level) << c.increment;
}

TEST (Wavetable, EveryLevelHoldsOnlyItsHarmonics)
{
    const auto saw = makeSawTable ();
    for (int m = 0; m < Wavetable::numLevels; ++m)
    {
        // The limit halves per level, from 256 harmonics at level 0 to 2 at level 7. This is an
        // upper bound on stray content; it does not show that the permitted harmonics are present.
        EXPECT_LT (strongestHarmonicAbove (saw.level (0, m), 256 >> m), 1e-6) << "level " << m;
    }
    // A frame from the middle of a 64-frame table, so the limit is tested beyond the first frame.
    // The bound is ten times looser than for the saw.
    const auto built = buildFactoryWavetable (3);
    for (int m = 0; m < Wavetable::numLevels; ++m)
        EXPECT_LT (strongestHarmonicAbove (built.level (40, m), 256 >> m), 1e-5) << "level " << m;
}

TEST (Wavetable, EveryFactoryAndBasicTablePeaksAtExactlyOne)
{
    for (int i = 0; i < numFactoryWavetables; ++i)
    {
        const auto t = buildFactoryWavetable (i);
        EXPECT_EQ (t.numFrames (), 64);
        EXPECT_EQ (t.name, factoryWavetableName (i));
        // The comparison is exact. Dividing the peak sample by itself gives 1 with no rounding,
        // whereas multiplying by a rounded reciprocal could land a unit off and fail here.
        EXPECT_EQ (peakOfLevelZero (t), 1.0f) << t.name;
    }
    for (const auto& t :
         {makeSineTable (), makeSawTable (), makeTriangleTable (), makeSquareTable (), makePulseTable (0.25)})
        EXPECT_EQ (peakOfLevelZero (t), 1.0f);
}

TEST (Wavetable, ReadAtMorphsBetweenFrames)
{
    std::vector<float> frames (64 * 2048);
    // Frame f is a sine of amplitude f + 1. One common divisor, the loudest frame's 64, leaves
    // frame f peaking near (f + 1) / 64; scaling frames one by one would flatten that ramp.
    for (int f = 0; f < 64; ++f)
        for (int n = 0; n < 2048; ++n)
            frames[(size_t) (f * 2048 + n)] = (float) ((f + 1) * std::sin (2.0 * M_PI * n / 2048.0));
    const auto t = buildWavetableFromFrames (frames, "ramp");
    const double phase = 0.25; // the sine's crest
    // Position 1.0 is the last frame, 63. Phase 0.25 times 2048 is sample 512 exactly, so
    // interpolation along the phase adds no error.
    EXPECT_NEAR (t.readAt (phase, 0, 1.0), t.level (63, 0)[512], 1e-6);
    // Position 0.5 times 63 is 31.5, halfway between frames 31 and 32: about (32/64 + 33/64) / 2 =
    // 0.508.
    EXPECT_NEAR (t.readAt (phase, 0, 0.5), 0.5f * (t.level (31, 0)[512] + t.level (32, 0)[512]), 1e-6);
    EXPECT_NEAR (t.readAt (phase, 0, 1.0), 1.0, 1e-5) << "the loudest frame is normalised to 1";
}

TEST (Wavetable, UserMaterialEdgeCases)
{
    // 4095 samples hold one whole frame of 2048, and the 2047 left over make no second one. 600000
    // samples would fill 292 frames, which the builder cuts to 256.
    EXPECT_EQ (buildWavetableFromFrames (std::vector<float> (4095, 0.5f), "a").numFrames (), 1);
    EXPECT_EQ (buildWavetableFromFrames (std::vector<float> (600000, 0.1f), "b").numFrames (), 256);
    const auto dc = buildWavetableFromFrames (std::vector<float> (2048, 0.7f), "dc");
    EXPECT_EQ (peakOfLevelZero (dc), 0.0f) << "a constant frame is all zero, not a division by zero";

    BuiltInSynth synth;
    const auto* before = synth.installedWavetable (0);
    // One sample short of a frame: the call leaves the installed table and the source kind as they
    // were.
    synth.setUserWavetable (std::vector<float> (2047, 0.3f), "short", 0);
    EXPECT_EQ (synth.installedWavetable (0), before);
    EXPECT_EQ (synth.getSettings ().osc[0].sourceKind.load (), 1);
}

TEST (Wavetable, FactoryIndexClampsAndNamesFollowTheSource)
{
    BuiltInSynth synth;
    // With nothing loaded, oscillator 0 already names a wavetable and oscillator 1 a basic shape.
    EXPECT_EQ (synth.waveName (0), "Shape Steps");
    EXPECT_EQ (synth.waveName (1), "Saw");
    // An index past the end gives the last factory table and a negative one gives the first.
    synth.loadFactoryWavetable (25, 0);
    EXPECT_EQ (synth.waveName (0), "Rectify");
    synth.loadFactoryWavetable (-3, 1);
    EXPECT_EQ (synth.waveName (1), "Shape Morph");
    // A shape number without a name reads as "?". The user frames stay empty because this test
    // installs only factory tables and shapes.
    synth.setWaveform (7, 0);
    EXPECT_EQ (synth.waveName (0), "?");
    EXPECT_TRUE (synth.userWavetableFrames (0).empty ());
}

TEST (Wavetable, AFactoryTableNamedAgainIsReusedAndAnyOtherIsBuilt)
{
    BuiltInSynth synth;
    synth.loadFactoryWavetable (4, 0);
    // The address is the evidence: getting the same pointer back shows that the table was reused,
    // which equal names could not.
    const auto* four = synth.installedWavetable (0);

    // As a sketch load does: the basic shape first, then the same table again.
    for (int i = 0; i < 50; ++i)
    {
        synth.setWaveform (2, 0);
        synth.loadFactoryWavetable (4, 0);
    }

    EXPECT_EQ (synth.installedWavetable (0), four);
    // If each of the 50 rounds added a reference of its own, the count would grow with them.
    EXPECT_LE (synth.retainedWavetableCount (), 3u) << "installing it again keeps one reference";

    synth.loadFactoryWavetable (4, 1);
    EXPECT_NE (synth.installedWavetable (1), four) << "each oscillator builds its own";

    synth.loadFactoryWavetable (5, 0);
    ASSERT_NE (synth.installedWavetable (0), nullptr);
    // From here on the name is compared. An address would prove little, since a new table may be
    // given the memory of a freed one.
    EXPECT_EQ (synth.installedWavetable (0)->name, factoryWavetableName (5));

    synth.setUserWavetable (std::vector<float> (2048, 0.25f), "user", 0);
    // Coming from a user table, the load has to change the table, the source kind and the
    // displayed name together.
    synth.loadFactoryWavetable (4, 0);
    ASSERT_NE (synth.installedWavetable (0), nullptr);
    EXPECT_EQ (synth.installedWavetable (0)->name, factoryWavetableName (4));
    EXPECT_EQ (synth.getSettings ().osc[0].sourceKind.load (), 1);
    EXPECT_EQ (synth.waveName (0), factoryWavetableName (4));
}

TEST (Wavetable, ReplacedTablesAreFreedOnlyOnceNoVoiceCanHoldThem)
{
    BuiltInSynth synth;
    synth.prepareToPlay (48000.0);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer none;
    // The first block lets the audio side take up the initial table, so the installs that follow
    // replace one that voices may hold.
    synth.renderBlock (buffer, none);
    // Twenty installs with no block between them: the voices never see the intermediate tables, so
    // those need not wait for a block to be released. The index wraps, so the last two are tables
    // 0 and 1.
    for (int i = 0; i < 20; ++i)
        synth.loadFactoryWavetable (i % 18, 0);
    EXPECT_LE (synth.retainedWavetableCount (), 3u) << "tables never adopted go at once";
    synth.renderBlock (buffer, none);
    // The block before this install took up the latest table, so the ones before it can be
    // released now.
    synth.loadFactoryWavetable (2, 0);
    EXPECT_LE (synth.retainedWavetableCount (), 3u);
}

namespace
{
// Builds a one-frame table holding the given number of sine cycles. It is returned shared so that
// a test can follow its lifetime through a weak pointer.
std::shared_ptr<const Wavetable> frameTable (double cycles, const std::string& name)
{
    std::vector<float> frame ((size_t) Wavetable::frameSize);
    for (size_t i = 0; i < frame.size (); ++i)
        frame[i] = (float) std::sin (2.0 * 3.14159265358979 * cycles * (double) i / (double) frame.size ());
    return makeSharedWavetable (buildWavetableFromFrames (frame, name));
}

// At namespace scope so that the hook, a lambda without captures, can reach it. The test resets it
// after the block; otherwise it would keep the second table alive itself.
std::shared_ptr<const Wavetable> installedDuringHandOver;
} // namespace

TEST (Wavetable, ATableABlockIsHandingToTheVoicesOutlivesAnInstallMeanwhile)
{
    // The panel loads a table while the audio thread has taken the last one and not yet given it
    // to the voices: freed then, the voices would play freed memory from that block on.
    BuiltInSynth synth;
    synth.prepareToPlay (48000.0);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer none;
    synth.renderBlock (buffer, none);

    auto first = frameTable (1.0, "first");
    // Watches the first table without owning it. Once the test's own pointer is reset, only
    // references held by the synth keep the table alive.
    const std::weak_ptr<const Wavetable> firstAlive = first;
    synth.installWavetable (0, first.get (), first);
    first.reset ();

    installedDuringHandOver = frameTable (3.0, "second");
    synth.setHandOverSeamForTests (
        [] (BuiltInSynth& s)
        {
            // The hook removes itself first, so it runs for one block. In a later block it would
            // install a null table, as the shared pointer has been reset by then.
            s.setHandOverSeamForTests (nullptr);
            s.installWavetable (0, installedDuringHandOver.get (), installedDuringHandOver);
        });
    synth.renderBlock (buffer, none);
    installedDuringHandOver.reset ();
    EXPECT_FALSE (firstAlive.expired ()) << "the voices hold it until the next block gives them the second";

    // The next block hands over the second table, and a note plays it.
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    synth.renderBlock (buffer, note);
    float peak = 0.0f;
    // Eight blocks of 64 samples are about 10.7 ms at 48 kHz, room for more than four cycles of
    // note 69 at 440 Hz, so a sounding voice must show a peak.
    for (int i = 0; i < 8; ++i)
    {
        synth.renderBlock (buffer, none);
        peak = std::max (peak, buffer.getMagnitude (0, 0, buffer.getNumSamples ()));
    }
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_GT (peak, 0.01f);
    EXPECT_EQ (synth.installedWavetable (0)->name, "second");

    // Once the voices have the second, the next install lets the first go.
    synth.loadFactoryWavetable (2, 0);
    EXPECT_TRUE (firstAlive.expired ());
}

TEST (Wavetable, BlendedFramesReadAsTheTwoFrameReadAndStayBounded)
{
    const auto table = buildFactoryWavetable (0);
    auto cache = std::make_unique<BlendedFrameCache> ();
    cache->beginBlock ();
    const double position = 0.4;
    // With 64 frames, 0.4 times 63 is 25.2: frame 25 blended with frame 26 at a weight of 0.2.
    const double u = position * (table.numFrames () - 1);
    const int low = (int) u;
    const float g = (float) (u - low);
    for (int level : {0, 3, Wavetable::numLevels - 1})
    {
        const float* blended = cache->find (table, low, g, level);
        ASSERT_NE (blended, nullptr);
        EXPECT_EQ (cache->find (table, low, g, level), blended) << "found again, not blended again";
        // Equality is exact, so a reader can switch between the cached blend and the two-frame
        // read without a step in the sound. Phases 0.0 and 0.99951 lie at the ends of the frame,
        // where a cubic read needs neighbours from across the wrap.
        for (double phase : {0.0, 0.123456, 0.5, 0.99951})
            EXPECT_EQ (readCubicLevel (blended, phase), table.readAt (phase, level, position)) << level << " " << phase;
    }

    // A block makes a bounded number of blends; the next block may make more.
    int made = 3;
    // The three blends made above count towards this block's allowance and the repeated lookups do
    // not, so the loop uses up exactly what is left.
    for (int level = 0; made < BlendedFrameCache::blendsPerBlock; ++level, ++made)
        ASSERT_NE (cache->find (table, low + 1, g, level), nullptr);
    // A spent allowance is reported as null, so callers must be ready for a blend they cannot have
    // in this block.
    EXPECT_EQ (cache->find (table, low + 2, g, 0), nullptr);
    cache->beginBlock ();
    EXPECT_NE (cache->find (table, low + 2, g, 0), nullptr);

    // After a clear (as when a table is adopted) blends are made from the table given.
    auto other = buildFactoryWavetable (5);
    cache->clear ();
    cache->beginBlock ();
    // Asks for the same frame, weight and level as the first lookup, so a blend left over from the
    // old table would show up in the comparison below.
    const float* fresh = cache->find (other, low, g, 0);
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (readCubicLevel (fresh, 0.3), other.readAt (0.3, 0, position));
}

// The levels are built from double-precision spectra: every sample is the exact sum of its
// harmonics rounded once to a float (then divided by the table's peak), within two units in the
// last place, not the drift of a single-precision transform.
TEST (Wavetable, SpectraBuildInDoublePrecisionToWithinAFloatsRounding)
{
    constexpr int N = Wavetable::frameSize;
    WavetableSpectrum spectrum ((size_t) N);
    std::vector<double> amplitude (N / 2, 0.0);
    for (int j = 1; j < N / 2; ++j)
    {
        amplitude[(size_t) j] = (j % 2 == 1 ? 1.0 : -1.0) / j;
        // A sine of amplitude a has the value -i * a * N/2 in bin j and its conjugate in bin N -
        // j; without the mirrored bin the result would not be real. For j = 2, a is -0.5 and the
        // bin holds +512i.
        spectrum[(size_t) j] = {0.0, -(N / 2.0) * amplitude[(size_t) j]};
        spectrum[(size_t) (N - j)] = std::conj (spectrum[(size_t) j]);
    }
    const auto table = buildWavetableFromSpectra ({spectrum}, "saw");

    const auto exactSum = [&] (int limit)
    {
        std::vector<float> out ((size_t) N, 0.0f);
        for (int n = 0; n < N; ++n)
        {
            long double sum = 0.0L;
            // The angle is reduced modulo N before the sine, which keeps the argument within one
            // turn and its error small. The sum is rounded to float once, at the end.
            for (int j = 1; j <= limit; ++j)
                sum += (long double) amplitude[(size_t) j]
                       * std::sin (2.0L * 3.14159265358979323846264338327950288L * (long double) ((j * n) % N) / N);
            out[(size_t) n] = (float) sum;
        }
        return out;
    };
    // Level 0 stops at harmonic 256 while the source frame keeps all 1023. Both are divided by the
    // peak of level 0, so the source frame's own peak need not be 1.
    const auto level0 = exactSum (256);
    const auto source = exactSum (N / 2 - 1);
    float peak = 0.0f;
    for (float v : level0)
        peak = std::max (peak, std::abs (v));

    // How many float spacings of the expected value apart two samples lie.
    const auto ulps = [] (float got, float expected)
    {
        // Float spacing shrinks towards zero. The floor of 1e-9 takes over for expected values
        // below about 0.016, so tiny absolute errors near a zero crossing do not count as many
        // units.
        const float spacing = std::nextafter (std::abs (expected), 2.0f) - std::abs (expected);
        return std::abs ((double) got - (double) expected) / std::max ((double) spacing, 1.0e-9);
    };
    double worstLevel = 0.0, worstSource = 0.0;
    for (int n = 0; n < N; ++n)
    {
        worstLevel = std::max (worstLevel, ulps (table.level (0, 0)[n], level0[(size_t) n] / peak));
        worstSource = std::max (worstSource, ulps (table.sourceFrames[(size_t) n], source[(size_t) n] / peak));
    }
    EXPECT_LE (worstLevel, 2.0) << "level 0, units in the last place";
    EXPECT_LE (worstSource, 2.0) << "source frame, units in the last place";
}

// Eight levels: an increment above 1/4 still reads level 7 (harmonics 1 and 2), and a read of a
// level past 7 reads level 7.
TEST (Wavetable, EightLevelsAndTheHighestServesEveryIncrementAboveAQuarter)
{
    EXPECT_EQ (chooseMipLevel (0.3), 7);
    EXPECT_EQ (chooseMipLevel (0.49), 7);
    const auto saw = makeSawTable ();
    for (double phase : {0.1, 0.37, 0.8})
    {
        // Level 8 is one past the last; both read functions must clamp it instead of indexing
        // beyond the stored levels.
        EXPECT_EQ (saw.readAt (phase, 8, 0.0), saw.readAt (phase, 7, 0.0)) << phase;
        EXPECT_EQ (saw.readCubic (phase, 8), saw.readCubic (phase, 7)) << phase;
    }
}
