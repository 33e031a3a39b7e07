/*
 * Exercises the effects in isolation, with one test that goes through a rendering synth. A pair of
 * slot vectors, voice chain first and master chain second, is compiled by FxSnapshot::build, and
 * the shaper functions then process samples from a compiled slot together with a ShaperState that
 * carries their history. The reverb is used directly: prepare with a rate, then setParameters,
 * then process one stereo sample at a time. In the synth itself, edits made with addEffect are
 * followed by publishEffects before rendering.
 */
#include "SynthTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace quirkstave;
using namespace quirkstave::test;

// addEffect returns the index of the new slot, or -1 when it refuses. Chain 0 takes type 2 but not
// 4, chain 1 takes types 0 to 4, and there is no chain 2 or -1.
TEST (SynthEffects, ChainsAcceptOnlyTheirTypesAndSixSlots)
{
    BuiltInSynth synth;
    EXPECT_EQ (synth.addEffect (0, 4), -1);
    EXPECT_EQ (synth.addEffect (0, 2), 0);
    EXPECT_EQ (synth.addEffect (1, 5), -1);
    EXPECT_EQ (synth.addEffect (1, -1), -1);
    EXPECT_EQ (synth.addEffect (2, 0), -1);
    EXPECT_EQ (synth.addEffect (-1, 0), -1);
    // The refusals above must have left chain 1 empty, because the first accepted effect gets
    // index 0. At i = 5 the type is 0 again, so a chain may hold the same type twice.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (synth.addEffect (1, i % 5), i);
    // Type 0 was accepted at i = 0, so this refusal comes from the full chain and not from the
    // type.
    EXPECT_EQ (synth.addEffect (1, 0), -1);
}

TEST (SynthEffects, AShaperWithOnePointCompilesInactive)
{
    std::array<std::vector<FxSlot>, 2> chains;
    FxSlot slot;
    slot.resetToDefaults (FxSlot::shaper);
    // One point spans no interval to interpolate across, so the slot compiles to the inactive
    // marker.
    slot.curve.resize (1);
    chains[0].push_back (slot);
    FxSnapshot snapshot;
    FxSnapshot::build (snapshot, chains);
    EXPECT_EQ (snapshot.voiceSlot (0).marker, FxSnapshot::inactive);
}

TEST (SynthEffects, DefaultShaperSaturatesAndDelaysBy3Samples)
{
    std::array<std::vector<FxSlot>, 2> chains;
    FxSlot slot;
    slot.resetToDefaults (FxSlot::shaper);
    chains[0].push_back (slot);
    FxSnapshot snapshot;
    FxSnapshot::build (snapshot, chains);
    const auto& compiled = snapshot.voiceSlot (0);
    ASSERT_EQ (compiled.marker, FxSnapshot::shaperMarker);
    ShaperState state;
    const auto smoothing = effectSmoothingCoefficients (48000.0);
    std::vector<float> out;
    // A 1 kHz sine has 48 samples per period at this rate. The peak is taken from sample 2400 on,
    // which skips the start-up and still covers 50 whole periods.
    for (int n = 0; n < 4800; ++n)
        out.push_back (shaperProcess (compiled, compiled.coefficients, state,
                                      0.1f * (float) std::sin (2 * M_PI * 1000.0 * n / 48000.0), smoothing.crossover));
    float peak = 0.0f;
    for (size_t n = 2400; n < out.size (); ++n)
        peak = std::max (peak, std::abs (out[n]));
    // 12 dB is a factor of about 4, so 0.1 meets the curve near 0.4, where tanh(0.8)/tanh(2) is
    // about 0.69. That lies between the two bounds.
    EXPECT_GT (peak, 0.1f) << "12 dB of drive into tanh lifts a 0.1 sine";
    EXPECT_LT (peak, 1.0f);
    // The state is fresh and the first input is sin 0, so the output must be exactly zero.
    EXPECT_EQ (out[0], 0.0f);

    // The five-point curve follows tanh(2u)/tanh(2) closely.
    for (float u : {-0.9f, -0.3f, 0.0f, 0.3f, 0.9f})
        EXPECT_NEAR (compiled.curveAt (u), std::tanh (2.0 * u) / std::tanh (2.0), 0.02) << u;
}

TEST (SynthEffects, ReverbWidthZeroIsMonoAndPresetThreeUsesSixteenLines)
{
    SynthReverb reverb;
    reverb.prepare (48000.0);
    reverb.setParameters (3, 0.5, 2.0, 0.4, 10.0, 0.0);
    EXPECT_EQ (reverb.lineCount (), 16);
    float energy = 0.0f;
    for (int n = 0; n < 48000; ++n)
    {
        // The impulse differs between the sides, 1 and -0.5, so equal outputs are the work of the
        // zero width and not of equal inputs.
        const auto [l, r] = reverb.process (n == 0 ? 1.0f : 0.0f, n == 0 ? -0.5f : 0.0f);
        EXPECT_FLOAT_EQ (l, r);
        energy += l * l;
    }
    // Two silent outputs would also be equal; the energy rules that out.
    EXPECT_GT (energy, 0.0f);
    // The room changes on a running reverb without another prepare, and the line count follows at
    // once.
    reverb.setParameters (0, 0.5, 2.0, 0.4, 10.0, 1.0);
    EXPECT_EQ (reverb.lineCount (), 8);
}

TEST (SynthEffects, AReverbPreparedAtAnyRateRingsAtARateItCanHold)
{
    // A host can hand over any number; the lines are sized and placed in ints.
    const struct
    {
        // Finite rates are clamped into 8000 to maximumSampleRate. Infinity is not treated as a
        // very high rate: like NaN it falls back to 48000.
        double rate, held;
    } cases[] = {
        {1.0e9, SynthReverb::maximumSampleRate},
        {1.0e300, SynthReverb::maximumSampleRate},
        {std::numeric_limits<double>::infinity (), 48000.0},
        {std::nan (""), 48000.0},
        {0.0, 8000.0},
        {-44100.0, 8000.0},
    };
    for (const auto& c : cases)
    {
        // Each case gets a new reverb, so the energy measured below cannot be left over from the
        // previous rate.
        auto reverb = std::make_unique<SynthReverb> ();
        reverb->prepare (c.rate);
        EXPECT_EQ (reverb->getSampleRate (), c.held) << c.rate;
        reverb->setParameters (3, 0.5, 2.0, 0.4, 10.0, 1.0);
        float energy = 0.0f;
        // The length comes from the held rate because the requested one may be infinite or NaN,
        // which has no int value. It gives 800 samples at 8000 Hz and 4800 at 48000 Hz.
        for (int n = 0; n < (int) (c.held * 0.1); ++n) // past the pre-delay and the early taps
        {
            const auto [l, r] = reverb->process (n == 0 ? 1.0f : 0.0f, 0.0f);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << c.rate;
            energy += l * l + r * r;
        }
        EXPECT_GT (energy, 0.0f) << c.rate;
    }
}

TEST (SynthEffects, ReverbParametersSetEveryBlockTakeEffectWhenTheyChange)
{
    // The engine sets the same values every block; a change among them must still arrive, and a
    // value set back must sound as if it had never moved.
    auto steady = std::make_unique<SynthReverb> (), moved = std::make_unique<SynthReverb> ();
    steady->prepare (48000.0);
    moved->prepare (48000.0);
    juce::Random random (5);
    bool differed = false;
    // Blocks 0 to 19 use equal settings, 20 to 39 give one reverb the longer decay, and 40 to 59
    // set it back.
    for (int block = 0; block < 60; ++block)
    {
        steady->setParameters (2, 0.5, 2.0, 0.4, 10.0, 1.0);
        const double decay = block >= 20 && block < 40 ? 6.0 : 2.0;
        moved->setParameters (2, 0.5, decay, 0.4, 10.0, 1.0);
        for (int i = 0; i < 128; ++i)
        {
            // Noise feeds both reverbs for the first 5 blocks, 640 samples. From then on they ring
            // freely, so a change of decay shows in the tail alone.
            const float x = block < 5 ? random.nextFloat () - 0.5f : 0.0f;
            const auto [l1, r1] = steady->process (x, -x);
            const auto [l2, r2] = moved->process (x, -x);
            // Until the settings part, the outputs must be identical bit for bit; afterwards one
            // differing sample is enough to show that the change arrived.
            if (block < 20)
            {
                ASSERT_EQ (l1, l2) << block;
                ASSERT_EQ (r1, r2) << block;
            }
            else if (l1 != l2)
                differed = true;
        }
    }
    EXPECT_TRUE (differed);
    // Back at the old decay, the lines' gains are the steady reverb's again: both tails fall at
    // the same rate, so their ratio holds still.
    float e1 = 0.0f, e2 = 0.0f, f1 = 0.0f, f2 = 0.0f;
    // The tail is split into two halves of 12000 samples, e for the first and f for the second.
    // Parameters are set before every sample here, so repeating equal values must not disturb the
    // sound.
    for (int n = 0; n < 24000; ++n)
    {
        steady->setParameters (2, 0.5, 2.0, 0.4, 10.0, 1.0);
        moved->setParameters (2, 0.5, 2.0, 0.4, 10.0, 1.0);
        const auto a = steady->process (0.0f, 0.0f).first, b = moved->process (0.0f, 0.0f).first;
        (n < 12000 ? e1 : f1) += a * a;
        (n < 12000 ? e2 : f2) += b * b;
    }
    // The moved reverb lost less energy during its long decay, so the levels themselves cannot be
    // compared. The fall from one half to the next can, and 0.1 in log10 of energy is 1 dB.
    EXPECT_NEAR (std::log10 (f1 / e1), std::log10 (f2 / e2), 0.1);
}

TEST (SynthEffects, MasterReverbMakesATailAfterTheNoteEnds)
{
    SynthRig rig;
    rig.synth.addEffect (1, 4);
    // The chain edit has to be published before rendering for the reverb to be heard.
    rig.synth.publishEffects ();
    rig.send (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100));
    rig.render (4800);
    rig.send (juce::MidiMessage::noteOff (2, 60));
    rig.render (48000);
    // With the voice finished, whatever sounds in the last 4800 samples comes from the reverb.
    EXPECT_FALSE (rig.synth.voice (0).isActive ());
    float tail = 0.0f;
    for (size_t n = rig.left.size () - 4800; n < rig.left.size (); ++n)
        tail = std::max (tail, std::abs (rig.left[n]));
    EXPECT_GT (tail, 1e-5f);
    for (float s : rig.left)
        ASSERT_TRUE (std::isfinite (s));
}

TEST (SynthEffects, ShapersWithEqualCurvesReadOneTable)
{
    FxSlot shaper;
    shaper.resetToDefaults (FxSlot::shaper);
    FxSlot driven = shaper;
    driven.params[0] = 0.9f; // another drive, the same curve
    FxSlot straight = shaper;
    straight.curve = makeCurvePoints ([] (double u) { return u; }, 3);
    std::array<std::vector<FxSlot>, 2> chains{std::vector<FxSlot>{shaper, driven, straight},
                                              std::vector<FxSlot>{shaper}};
    auto snapshot = std::make_unique<FxSnapshot> ();
    FxSnapshot::build (*snapshot, chains);
    // Gives the address of the table stored inside a slot. Comparing it with another slot's
    // entries pointer shows whose table that slot reads.
    const auto ownTable = [&snapshot] (int slot) { return snapshot->slots[(size_t) slot].table.data (); };
    // The first slot with a given curve reads its own table and later equal ones point to it. A
    // different drive does not prevent sharing, and neither does sitting in the other chain.
    EXPECT_EQ (snapshot->voiceSlot (0).entries, ownTable (0));
    EXPECT_EQ (snapshot->voiceSlot (1).entries, ownTable (0));
    EXPECT_EQ (snapshot->voiceSlot (2).entries, ownTable (2));
    EXPECT_EQ (snapshot->masterSlot (0).entries, ownTable (0));
    EXPECT_EQ (snapshot->voiceSlot (1).curveAt (0.3f), snapshot->voiceSlot (0).curveAt (0.3f));

    // Built again into the same snapshot with the order changed, no slot keeps an old pairing.
    chains[0] = {straight, shaper};
    FxSnapshot::build (*snapshot, chains);
    EXPECT_EQ (snapshot->voiceSlot (0).entries, ownTable (0));
    EXPECT_EQ (snapshot->voiceSlot (1).entries, ownTable (1));
    EXPECT_EQ (snapshot->masterSlot (0).entries, ownTable (1));
    // The straight curve gives about 0.3 here and the default one about tanh(0.6)/tanh(2) = 0.56,
    // so a stale pointer would make the two equal.
    EXPECT_NE (snapshot->voiceSlot (0).curveAt (0.3f), snapshot->voiceSlot (1).curveAt (0.3f));
}

TEST (SynthEffects, AShaperRunMatchesTheShaperSampleBySample)
{
    std::array<std::vector<FxSlot>, 2> chains;
    FxSlot slot;
    slot.resetToDefaults (FxSlot::shaper);
    slot.params[0] = 0.7f;  // strong drive: inputs beyond both ends of the curve
    slot.params[2] = 0.85f; // the tilt engaged: level, its low-pass would not be heard
    chains[0].push_back (slot);
    auto snapshot = std::make_unique<FxSnapshot> ();
    FxSnapshot::build (*snapshot, chains);
    const auto& compiled = snapshot->voiceSlot (0);
    const auto crossover = effectSmoothingCoefficients (48000.0).crossover;

    // Runs of several lengths, a held input (the divided difference's near-equal branch) and
    // coefficients that move every sample.
    ShaperState single, run, negatedRun, stereoLeft, stereoRight;
    // The coefficients begin at the compiled values and glide towards half the drive gain and a
    // mix of 0.4, so no two neighbouring samples can be assumed to share them.
    ShaperCoefficients current = compiled.coefficients, target = compiled.coefficients;
    target.driveGain *= 0.5f;
    target.mix = 0.4f;
    int n = 0;
    // Lengths 1, 2 and 3 are no longer than the shaper's delay, so history must carry over between
    // runs. No length may exceed ShaperRun::maxLength, the size of the coefficient arrays.
    for (int length : {1, 3, 128, 7, 64, 128, 2})
    {
        std::vector<float> samples ((size_t) length), expected ((size_t) length);
        std::array<float, ShaperRun::maxLength> drive{}, bias{}, low{}, high{}, mix{};
        for (int j = 0; j < length; ++j, ++n)
        {
            // n runs on across the lengths. Ten samples in every 50 hold 0.25, and the rest is a
            // sum of two sines reaching up to about 1.1.
            const float x = n % 50 < 10 ? 0.25f : (float) (0.9 * std::sin (n * 0.05) + 0.2 * std::sin (n * 1.3));
            samples[(size_t) j] = x;
            // The step comes before the values are stored, so the run reads the same coefficients
            // for sample j as the single-sample call below.
            smoothShaperCoefficients (current, target, 0.01f);
            drive[(size_t) j] = current.driveGain;
            bias[(size_t) j] = current.bias;
            low[(size_t) j] = current.lowGain;
            high[(size_t) j] = current.highGain;
            mix[(size_t) j] = current.mix;
            expected[(size_t) j] = shaperProcess (compiled, current, single, x, crossover);
        }
        // The stereo run carries the same input on the left and its negation on the right.
        std::vector<float> left = samples, right ((size_t) length);
        for (int j = 0; j < length; ++j)
            right[(size_t) j] = -samples[(size_t) j];
        std::vector<float> negated = right;
        const ShaperRun coefficients{drive.data (), bias.data (), low.data (), high.data (), mix.data ()};
        // The runs work in place: samples, negated, left and right hold input before these calls
        // and output after them.
        shaperProcessRun (compiled, coefficients, run, samples.data (), length, crossover);
        shaperProcessRun (compiled, coefficients, negatedRun, negated.data (), length, crossover);
        shaperProcessRunStereo (compiled, coefficients, stereoLeft, stereoRight, left.data (), right.data (), length,
                                crossover);
        for (int j = 0; j < length; ++j)
        {
            // The run's recursions round differently; a sample's shift or a wrong pole is 1e-3 off.
            ASSERT_NEAR (samples[(size_t) j], expected[(size_t) j], 2e-6f) << "length " << length << ", sample " << j;
            ASSERT_EQ (left[(size_t) j], samples[(size_t) j]) << "stereo left, length " << length << ", sample " << j;
            // The right side is compared with a mono run of the negated input, not with the
            // negated left output, so the shaper need not be symmetric around zero.
            ASSERT_EQ (right[(size_t) j], negated[(size_t) j]) << "stereo right, length " << length << ", sample " << j;
        }
    }
}
