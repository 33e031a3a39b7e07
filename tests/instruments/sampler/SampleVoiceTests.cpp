/*
 * Drives one voice at a time through its public fields and render, with no sampler around it, and
 * judges it by the frames that come out and by the position, level and stage left behind. The
 * helpers chain: a vector or a sox sine becomes SampleData, a voice is pointed at it and started,
 * and renderLeft collects the left channel. The voice holds the address of its SampleData, so that
 * object has to outlive it. Loop fields are set before rebuildCrossfade, which works from them.
 */
#include "instruments/SampleVoice.h"
#include "tests/instruments/sampler/SamplerTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quirkstave;

namespace
{
std::shared_ptr<juce::AudioBuffer<float>> bufferOf (const std::vector<float>& left)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (1, (int) left.size ());
    std::copy (left.begin (), left.end (), b->getWritePointer (0));
    return b;
}

SampleData dataOf (const std::vector<float>& left, double rate = 48000.0)
{
    SampleData d;
    d.setAudio (bufferOf (left));
    d.sourceSampleRate = rate;
    d.loopEnd = d.numSamples;
    return d;
}

/** A voice that reads its sample one to one: no envelope ramp, no filter, linear reads. */
SampleVoice plainVoice (const SampleData& d, double outputRate = 48000.0)
{
    SampleVoice v;
    // Just the address of d is stored, so a temporary passed here would leave the returned voice
    // pointing at a dead object. With root note 60 and equal rates, note 60 moves one frame per
    // output frame, and velocity 127 gives full level.
    v.sample = &d;
    v.sampleRate = outputRate;
    v.attack = 0.0;
    v.interpolation = 0;
    v.start (60, 127);
    return v;
}

std::vector<float> renderLeft (SampleVoice& v, int frames)
{
    // Starting from zeros gives the voice's own sound whether render writes or adds. The voice is
    // a reference, so the next call goes on where this one stopped.
    std::vector<float> l ((size_t) frames, 0.0f), r ((size_t) frames, 0.0f);
    v.render (l.data (), r.data (), frames);
    return l;
}

// A 48 kHz sine from sox that does not divide the loops below into whole periods.
std::vector<float> soxSine (double hz, double seconds)
{
    // The folder goes away on return, so the samples are copied into x before that. The .f32 file
    // is raw floats without a header, so bytes / 4 is the frame count: 0.5 s gives 96,000 bytes,
    // 24,000 frames.
    test::ScratchFolder scratch;
    const auto file = test::soxSound (scratch.path (), "sine.f32", 48000.0, 1,
                                      {juce::String (seconds), "sine", juce::String (hz)}, 0);
    juce::MemoryBlock raw;
    EXPECT_TRUE (file.loadFileAsData (raw));
    std::vector<float> x (raw.getSize () / sizeof (float));
    std::memcpy (x.data (), raw.getData (), x.size () * sizeof (float));
    return x;
}

float largestStep (const std::vector<float>& x, size_t from = 0, size_t to = 0)
{
    float most = 0.0f;
    // Index 1 is the earliest, because each step looks one frame back; to = 0 means up to the end.
    for (size_t i = std::max<size_t> (from, 1); i < (to > 0 ? to : x.size ()); ++i)
        most = std::max (most, std::abs (x[i] - x[i - 1]));
    return most;
}
} // namespace

TEST (SampleVoice, PitchStepFollowsNoteRootAndRates)
{
    struct Case
    {
        int note, rootNote, rootCents;
        double sourceRate, outputRate, expectedStep;
    };
    // The step is 2^((note - root - cents / 100) / 12) * sourceRate / outputRate. In the last case
    // an octave down halves the step and the doubled source rate restores it: 0.5 * 2 = 1.
    const Case cases[] = {
        {72, 60, 0, 44100.0, 48000.0, 2.0 * 44100.0 / 48000.0}, // 1.8375
        {60, 60, 0, 48000.0, 48000.0, 1.0},
        {60, 60, 50, 48000.0, 48000.0, std::exp2 (-0.5 / 12.0)}, // played 50 cents lower
        {48, 60, 0, 96000.0, 48000.0, 1.0},
    };
    for (const auto& c : cases)
    {
        auto d = dataOf (std::vector<float> (4000, 0.25f), c.sourceRate);
        d.rootNote = c.rootNote;
        d.rootCents = c.rootCents;
        auto v = plainVoice (d, c.outputRate);
        v.start (c.note, 127);
        renderLeft (v, 100);
        EXPECT_NEAR (v.position, 100.0 * c.expectedStep, 1e-9) << "note " << c.note;
    }
}

TEST (SampleVoice, HermiteKeepsItsEndsAndConstants)
{
    EXPECT_EQ (hermite4 (0.0f, 3.0f, -1.5f, 8.0f, 2.0f), -1.5f);
    for (float t : {0.0f, 0.25f, 0.5f, 0.99f})
        EXPECT_FLOAT_EQ (hermite4 (t, 0.7f, 0.7f, 0.7f, 0.7f), 0.7f);
}

TEST (SampleData, CrossfadeTableLengthIsLimitedByLoopAndStart)
{
    struct Case
    {
        int loopStart, loopEnd, requested, expected;
    };
    // The length is the smallest of the request, the frames before the loop and half the loop, and
    // a length of 1 becomes 0. For 2000..2600 that is min (512, 2000, 300) = 300.
    const Case cases[] = {
        {100, 1100, 512, 100},  // limited by the frames before the loop
        {0, 1000, 512, 0},      // a loop at the start gets none
        {2000, 2600, 512, 300}, // half the loop
        {2000, 2600, 1, 0},
    };
    for (const auto& c : cases)
    {
        auto d = dataOf (soxSine (440.0, 0.1));
        d.loopMode = SampleData::forwardLoop;
        d.loopStart = c.loopStart;
        d.loopEnd = c.loopEnd;
        d.crossfadeLength = c.requested;
        d.rebuildCrossfade ();
        EXPECT_EQ (d.crossfadeAudio.getNumSamples (), c.expected) << c.loopStart << ".." << c.loopEnd;
    }
}

TEST (SampleVoice, LoopSeamsStayWithinTheSignalsOwnSteps)
{
    const auto signal = soxSine (437.0, 0.5);
    const float ownStep = largestStep (signal);
    struct Case
    {
        int mode, crossfade;
        bool expectSmooth;
    };
    // Loop points chosen so that a plain jump from the end back to the start is a big click.
    const int loopStart = 5000 + 13, loopEnd = 9000;
    const Case cases[] = {
        {SampleData::forwardLoop, 100, true}, {SampleData::forwardLoop, 300, true},
        {SampleData::forwardLoop, 0, false}, // the control: no table, the seam clicks
        {SampleData::pingPongLoop, 0, true},  {SampleData::pingPongLoop, 300, true},
    };
    for (const auto& c : cases)
    {
        auto d = dataOf (signal);
        d.loopMode = c.mode;
        d.loopStart = loopStart;
        d.loopEnd = loopEnd;
        d.crossfadeLength = c.crossfade;
        d.rebuildCrossfade ();
        auto v = plainVoice (d);
        // At one source frame per output frame, output index equals sample index up to loopEnd, so
        // the wraps fall at known places: 9000, 12987 and 16974 for a loop of 3987 frames. The
        // length covers all three.
        const auto out = renderLeft (v, loopEnd + 3 * (loopEnd - loopStart));
        ASSERT_TRUE (v.active);

        // The largest jump across any wrap (and, for a forward loop, across the table's entry).
        float seam = 0.0f;
        const int length = loopEnd - loopStart;
        // Read from the built table, as rebuildCrossfade may shorten what the case asks for.
        const int table = d.crossfadeAudio.getNumSamples ();
        for (int k = 0; k < 3; ++k)
        {
            const int wrap = loopEnd + k * length;
            if (c.mode == SampleData::forwardLoop)
            {
                // The plain jump goes from about -0.43 at frame 8999 to -0.77 at frame 5013, a
                // step of 0.33. The sine's own largest step is about 0.057, so the control clearly
                // passes its bound of four steps, 0.23.
                seam = std::max (seam, std::abs (out[(size_t) wrap] - out[(size_t) wrap - 1]));
                const int entry = wrap - table;
                seam = std::max (seam, std::abs (out[(size_t) entry] - out[(size_t) entry - 1]));
            }
        }
        // A ping-pong loop turns at both ends, so everything from the loop start on is scanned
        // instead of chosen frames.
        if (c.mode == SampleData::pingPongLoop)
            seam = largestStep (out, (size_t) loopStart, out.size ());
        if (c.expectSmooth)
            EXPECT_LE (seam, ownStep * 1.0001f) << "mode " << c.mode << " crossfade " << c.crossfade;
        else
            EXPECT_GT (seam, 4.0f * ownStep) << "the control seam should click";
    }
}

TEST (SampleVoice, PingPongWithAStepLongerThanTheLoopStaysInside)
{
    auto d = dataOf (std::vector<float> (2000, 0.5f));
    d.loopMode = SampleData::pingPongLoop;
    d.loopStart = 1000;
    d.loopEnd = 1001; // one frame
    auto v = plainVoice (d);
    // 2^(40 / 12) is about 10.08 frames, so one step crosses the one-frame loop some ten times and
    // a single reflection would land outside it.
    v.start (60 + 40, 127); // about ten frames per output frame
    v.position = 1000.0;
    for (int block = 0; block < 50; ++block)
    {
        renderLeft (v, 64);
        ASSERT_GE (v.position, 1000.0 - 1e-9);
        ASSERT_LE (v.position, 1001.0 + 1e-9);
    }
    // Edge positions reflect as the loop's turns say: 1000.5 past an end of 1000 turns into 999.5.
    auto e = dataOf (std::vector<float> (2000, 0.5f));
    e.loopMode = SampleData::pingPongLoop;
    e.loopStart = 0;
    e.loopEnd = 1000;
    auto w = plainVoice (e);
    w.position = 999.5;
    w.start (60, 127);
    w.position = 999.5;
    renderLeft (w, 1);
    // The step to 1000.5 folds back onto the starting position, so this line alone would also pass
    // for a voice that had not moved; the flipped direction shows the turn.
    EXPECT_DOUBLE_EQ (w.position, 999.5);
    EXPECT_FALSE (w.forward);

    v.stage = SampleVoice::releaseStage;
    renderLeft (v, 48000);
    EXPECT_FALSE (v.active) << "a released voice ends";
}

TEST (SampleVoice, EnvelopePanAndMixFollowTheirRules)
{
    auto d = dataOf (std::vector<float> (48000, 0.5f));
    auto v = plainVoice (d);
    auto first = renderLeft (v, 1);
    EXPECT_FLOAT_EQ (first[0], 0.5f) << "attack 0 reaches full level on the first frame";

    v.pan = 0.0;
    std::vector<float> l (4, 0.0f), r (4, 0.0f);
    v.render (l.data (), r.data (), 4);
    EXPECT_FLOAT_EQ (l[3], 0.5f);
    EXPECT_EQ (r[3], 0.0f);

    v.pan = 0.5;
    v.release = 0.05;
    v.stage = SampleVoice::releaseStage;
    const double before = v.level;
    renderLeft (v, 1);
    // A release of 0.05 s is 2400 frames, each multiplying the level by exp (-6.907755 / 2400),
    // about 0.99713, which leaves a thousandth of the level after all 2400.
    EXPECT_NEAR (v.level, before * std::exp (-6.907755 / 2400.0), 1e-12);
    renderLeft (v, 48000);
    EXPECT_FALSE (v.active);

    // A sound without a loop releases at its play end, yet its frames keep sounding as they fade.
    auto shortSound = dataOf (std::vector<float> (100, 0.5f));
    auto s = plainVoice (shortSound);
    const auto out = renderLeft (s, 120);
    EXPECT_EQ (s.stage, SampleVoice::releaseStage);
    EXPECT_GT (out[99], 0.0f);
    EXPECT_EQ (out[110], 0.0f) << "past the last frame reads silence";
}

TEST (SampleVoice, ExpressionRaisesTheCutoffWithinRange)
{
    auto d = dataOf (std::vector<float> (48000, 0.5f));
    auto v = plainVoice (d);
    v.filter.prepare (48000.0);
    v.filter.enabled = true;
    v.setCutoff (1000.0);
    v.smoothedCutoff = 1000.0;
    v.timbre = 1.0;
    // 6400 frames are 133 ms, about nine times 15 ms. Both loops together read 12,800 of the
    // 48,000 frames, so the sound does not run out before the cutoff is read.
    for (int i = 0; i < 100; ++i)
        renderLeft (v, 64); // settles well past the 15 ms smoothing
    EXPECT_NEAR (v.filter.getCutoff (), 1000.0 * std::exp2 (2.5), 3.0);
    v.pressure = 1.0;
    v.setCutoff (15000.0);
    for (int i = 0; i < 100; ++i)
        renderLeft (v, 64);
    EXPECT_LE (v.filter.getCutoff (), 20000.0);
    EXPECT_GT (v.filter.getCutoff (), 19990.0);
}

TEST (SampleVoice, SplittingARunIntoCallsLeavesTheSoundAlone)
{
    // The owners split a voice's run wherever their events fall: the sound must not follow the splits.
    const auto signal = soxSine (233.0, 0.5);
    struct Case
    {
        int loopMode, filterType, interpolation;
        double mix;
    };
    const Case cases[] = {
        {SampleData::forwardLoop, SynthFilter::lowPass24, 1, 1.0},
        {SampleData::pingPongLoop, SynthFilter::bandPass12, 0, 0.5},
        {SampleData::noLoop, SynthFilter::combPlus, 1, 0.8},
    };
    // One round of the nine lengths is 375 frames, so 32 rounds end exactly on the release at
    // frame 12,000. The limit below keeps a run from crossing that frame if the lengths change.
    const int splits[] = {1, 5, 31, 32, 33, 64, 7, 200, 2};
    for (const auto& c : cases)
    {
        auto d = dataOf (signal);
        d.loopMode = c.loopMode;
        d.loopStart = 3000;
        d.loopEnd = 9000;
        d.rebuildCrossfade ();
        SampleVoice base;
        base.sample = &d;
        base.sampleRate = 48000.0;
        base.attack = 0.01;
        base.decay = 0.02;
        base.sustain = 0.6;
        base.interpolation = c.interpolation;
        base.filter.prepare (48000.0);
        base.filter.enabled = true;
        base.filter.type = c.filterType;
        base.filter.setResonance (0.3);
        base.setCutoff (800.0);
        base.filterMix = c.mix;
        base.start (64, 110);
        base.timbre = 0.8; // the cutoff glides towards its target through every case
        base.pressure = 0.5;
        base.bend = 0.3;

        const int length = 24000;
        std::vector<float> wholeL (length), wholeR (length), splitL (length), splitR (length);
        auto whole = base, split = base;
        // A release halfway, at the same frame for both.
        whole.render (wholeL.data (), wholeR.data (), length / 2);
        whole.stage = SampleVoice::releaseStage;
        whole.render (wholeL.data () + length / 2, wholeR.data () + length / 2, length / 2);
        int at = 0;
        for (int i = 0; at < length; ++i)
        {
            const int limit = at < length / 2 ? length / 2 : length;
            const int n = std::min (splits[i % 9], limit - at);
            split.render (splitL.data () + at, splitR.data () + at, n);
            at += n;
            if (at == length / 2)
                split.stage = SampleVoice::releaseStage;
        }
        for (int k = 0; k < length; ++k)
        {
            // Exact equality, since state that moved on per call instead of per frame could show
            // as a very small difference.
            ASSERT_EQ (splitL[(size_t) k], wholeL[(size_t) k]) << "loop mode " << c.loopMode << " frame " << k;
            ASSERT_EQ (splitR[(size_t) k], wholeR[(size_t) k]) << "loop mode " << c.loopMode << " frame " << k;
        }
        // Two silent renders would also be equal.
        EXPECT_GT (largestStep (wholeL), 0.01f) << "the voice sounds";
        EXPECT_EQ (whole.active, split.active);
    }
}

TEST (SampleVoice, RenderingAllocatesNothing)
{
    auto d = dataOf (soxSine (220.0, 0.2));
    d.loopMode = SampleData::forwardLoop;
    d.loopStart = 2000;
    d.loopEnd = 6000;
    d.rebuildCrossfade ();
    auto v = plainVoice (d);
    v.filter.prepare (48000.0);
    v.filter.enabled = true;
    v.interpolation = 1;
    std::vector<float> l (256), r (256);
    // Counting starts once the voice, the crossfade table and both buffers exist. The 51,200
    // frames that follow cross the loop's end many times.
    test::AllocationScope scope;
    for (int i = 0; i < 200; ++i)
        v.render (l.data (), r.data (), 256);
    EXPECT_EQ (scope.count (), 0u);
}
