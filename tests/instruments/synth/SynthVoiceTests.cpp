#include "SynthTestSupport.h"
#include "instruments/SynthVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quirkstave;

namespace
{
/** Two fold stacks of one voice, laid out as a case asks. */
struct FoldCase
{
    const char* name;
    int unisonA, unisonB;
    int crossA, crossB;
    double spread;     // a spread makes every voice read frames of its own
    bool cachedFrames; // the engine's blended-frame cache, or both frames read per sample
    bool movingShape;  // the shape amount ramps across every span
};

/** One voice rendered on its own, with the fold kernels a test picks. */
struct FoldVoiceRig
{
    FoldVoiceRig (const FoldCase& c, bool chunked, bool wide)
    {
        for (int o = 0; o < 2; ++o)
        {
            auto& s = settings.osc[(size_t) o];
            s.unisonCount = o == 0 ? c.unisonA : c.unisonB;
            s.shapeMode = 5;
            s.shapeAmount = 0.6;
            s.crossMode = o == 0 ? c.crossA : c.crossB;
            s.crossAmount = 0.5;
            s.wtPosition = 0.4;
            s.wtSpread = c.spread;
            s.detuneCents = 30.0;
            s.requestLayout ();
        }
        settings.subEnabled = true;
        settings.subShape = 3;
        voice.bind (&settings, {&basic[0], &basic[1], &basic[2], &basic[3]});
        voice.chooseFoldKernels (chunked, wide);
        voice.prepare (48000.0, 7);
        voice.setTable (0, &table);
        voice.setTable (1, &table);
        voice.start (43, 110);
        movingShape = c.movingShape;
        context.blendedFrames = c.cachedFrames ? &cache : nullptr;
    }

    std::vector<float> render (int blocks)
    {
        std::vector<float> out;
        std::vector<float> left (128), right (128);
        for (int b = 0; b < blocks; ++b)
        {
            if (movingShape)
                for (auto& s : settings.osc)
                    s.shapeAmount = 0.05 + 0.03 * b;
            cache.beginBlock ();
            std::fill (left.begin (), left.end (), 0.0f);
            std::fill (right.begin (), right.end (), 0.0f);
            voice.render (left.data (), right.data (), 128, context);
            for (int i = 0; i < 128; ++i)
            {
                out.push_back (left[(size_t) i]);
                out.push_back (right[(size_t) i]);
            }
        }
        return out;
    }

    SynthSettings settings;
    std::array<Wavetable, 4> basic{makeSineTable (), makeSawTable (), makeTriangleTable (), makeSquareTable ()};
    Wavetable table = buildFactoryWavetable (0);
    BlendedFrameCache cache;
    SynthVoice voice;
    SynthSpanContext context;
    bool movingShape = false;
};

/** Error energy of b against a, relative to a's energy. */
double relativeError (const std::vector<float>& a, const std::vector<float>& b)
{
    double signal = 0.0, error = 0.0;
    for (size_t i = 0; i < a.size (); ++i)
    {
        signal += (double) a[i] * a[i];
        error += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
    }
    return signal > 0.0 ? error / signal : 1.0;
}

double inDecibels (double ratio)
{
    return 10.0 * std::log10 (std::max (ratio, 1e-30));
}

const FoldCase foldCases[] = {
    {"both stacks full, reading each other", 16, 16, 1, 1, 0.0, true, false},
    {"masked voices, the sub driving one stack", 12, 5, 4, 1, 0.0, true, false},
    {"a voice per frame pair, no cache", 16, 9, 1, 0, 0.6, false, false},
    {"both frames read per sample", 8, 16, 0, 1, 0.0, false, false},
    {"shape ramping across spans", 16, 16, 4, 1, 0.0, true, true},
};
} // namespace

// The pair kernel runs both stacks' cross loop a chunk at a time; sample by sample is the
// reference it must match.
TEST (SynthVoice, ChunkedFoldPairsMatchTheSampleBySampleLoop)
{
    for (const auto& c : foldCases)
    {
        FoldVoiceRig chunked (c, true, true), single (c, false, true);
        const auto a = single.render (8);
        const auto b = chunked.render (8);
        double energy = 0.0;
        for (float v : a)
            energy += (double) v * v;
        ASSERT_GT (energy, 1.0) << c.name; // the case sounds
        EXPECT_LT (relativeError (a, b), 1e-8) << c.name << ": " << inDecibels (relativeError (a, b)) << " dB";
    }
}

// Processors without AVX2 run the plain build of the same kernels; it may round differently, but
// it must play the same sound. Stacks that read each other amplify rounding, so the cases here
// modulate one way only.
TEST (SynthVoice, PlainKernelsMatchTheWideOnes)
{
    for (const auto& c : foldCases)
    {
        if (c.crossA == 1 && c.crossB == 1)
            continue;
        FoldVoiceRig wide (c, true, true), plain (c, true, false);
        const auto a = wide.render (8);
        const auto b = plain.render (8);
        EXPECT_LT (relativeError (a, b), 1e-8) << c.name << ": " << inDecibels (relativeError (a, b)) << " dB";
    }
}

namespace
{
/** The RMS of samples [from, to) of a channel. */
double rmsOf (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}
} // namespace

// A unison voice detuned past an octave down has a negative step and reads its table backwards;
// its phase still wraps, so a held note keeps its sound however long it is held.
TEST (SynthVoice, AVoiceDetunedPastAnOctaveDownKeepsItsSoundWhileHeld)
{
    const double rate = 48000.0;
    test::SynthRig rig (rate, 512);
    rig.synth.setUnison (2, 0);
    rig.synth.setDetune (6000.0, 0); // the lower voice at 1 - (2^5 - 1) = -30 times the pitch
    rig.send (juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100));
    rig.render ((int) (85.0 * rate)); // past 2^20 cycles of the lower voice
    for (float v : rig.left)
        ASSERT_TRUE (std::isfinite (v));
    const auto second = [rate] (double s) { return (size_t) (s * rate); };
    const double early = rmsOf (rig.left, second (1.0), second (1.5));
    const double late = rmsOf (rig.left, second (84.5), second (85.0));
    ASSERT_GT (early, 0.01);
    EXPECT_LT (late, 1.5 * early) << "early " << early << ", late " << late;
    EXPECT_GT (late, early / 1.5) << "early " << early << ", late " << late;
}

// The cross modes hear the other stack's centre voice from its last sample on, also when that
// stack ran on its own until the mode came on mid-note.
TEST (SynthVoice, ACrossModeSwitchedOnMidNoteHearsTheOtherStacksLastSample)
{
    struct Case
    {
        const char* name;
        int shapeB; // the stack heard: plain or fold
        int unisonB;
    };
    for (const auto& c : {Case{"a plain stack", 0, 3}, Case{"a fold stack", 5, 4}})
    {
        // B is heard only through A: in the reference it runs sample by sample from the start,
        // in cross mode 2 at amount 0, which changes nothing of what it gives A.
        const auto play = [&c] (bool bAlwaysInterleaved)
        {
            test::SynthRig rig;
            rig.synth.setWaveform (1, 0);
            rig.synth.setWaveform (2, 1);
            rig.synth.setOscillatorEnabled (true, 1);
            rig.synth.setOscillatorLevel (0.0, 1);
            rig.synth.setUnison (c.unisonB, 1);
            rig.synth.setShapeMode (c.shapeB, 1);
            rig.synth.setShapeAmount (0.5, 1);
            rig.synth.setCrossAmount (1.0, 0);
            rig.synth.setCrossAmount (0.0, 1);
            rig.synth.setCrossMode (bAlwaysInterleaved ? 2 : 0, 1);
            rig.send (juce::MidiMessage::noteOn (2, 57, (juce::uint8) 100));
            rig.render (4 * rig.blockSize);
            rig.synth.setCrossMode (3, 0); // A rings with B from here on
            const size_t from = rig.left.size ();
            rig.render (2 * rig.blockSize);
            return std::vector<float> (rig.left.begin () + (long) from, rig.left.end ());
        };
        const auto reference = play (true), heard = play (false);
        double peak = 0.0, worst = 0.0;
        for (size_t i = 0; i < reference.size (); ++i)
        {
            peak = std::max (peak, (double) std::abs (reference[i]));
            worst = std::max (worst, (double) std::abs (reference[i] - heard[i]));
        }
        ASSERT_GT (peak, 0.01) << c.name;
        EXPECT_LT (worst, 1e-5 * peak) << c.name << ": " << worst << " of " << peak;
    }
}
