// The player beside FluidSynth, the reference SoundFont renderer: the same font and the same MIDI
// file rendered offline by both, compared where the two mean the same thing.

#include "tests/instruments/soundfont/SoundFontTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using test::SoundFontFixture;

namespace
{
// Must equal the -r value passed to fluidsynth. The tests write sample positions as literals at
// this rate, such as 24000 for half a second.
constexpr double rate = 48000.0;
// 480 ticks a quarter at 640,000 us a quarter: one tick is 64 samples, FluidSynth's block.
constexpr int samplesPerTick = 64;

// Times are in MIDI ticks, so a length of 480 lasts 480 x 64 = 30,720 samples, or 0.64 s. The
// channel counts from 0 while JUCE's message builders count from 1, so the default of 0 becomes
// channel 1, the channel that the tests' extra controller events address.
struct Note
{
    int tick, length, key, velocity, channel = 0;
};

// Puts everything on one track with timestamps in ticks. Events at equal times keep the order in
// which they are added, so an extra event at tick 0 (pedal, wheel, program) takes effect before a
// note at tick 0.
juce::File writeMidi (const juce::File& file, const std::vector<Note>& notes,
                      const std::vector<std::pair<int, juce::MidiMessage>>& extra = {})
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (640000), 0);
    // Sets volume and expression fully open on all 16 channels, so that neither renderer's own
    // starting value for them enters a level comparison. These come before the extras, which can
    // therefore override them.
    for (int c = 1; c <= 16; ++c)
    {
        track.addEvent (juce::MidiMessage::controllerEvent (c, 7, 127), 0);
        track.addEvent (juce::MidiMessage::controllerEvent (c, 11, 127), 0);
    }
    for (const auto& [tick, m] : extra)
        track.addEvent (m, tick);
    for (const auto& n : notes)
    {
        // The cast picks JUCE's overload that takes a velocity of 0 to 127; the other one takes a
        // float from 0 to 1.
        track.addEvent (juce::MidiMessage::noteOn (n.channel + 1, n.key, (juce::uint8) n.velocity), n.tick);
        track.addEvent (juce::MidiMessage::noteOff (n.channel + 1, n.key), n.tick + n.length);
    }
    track.updateMatchedPairs ();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    // FileOutputStream appends to a file that already exists, so an old one has to go first.
    file.deleteFile ();
    // The stream is flushed and closed when the function returns, before a caller opens the file
    // to render it.
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}

struct Stereo
{
    std::vector<float> left, right;
};

/** Our player fed the file's events at their sample positions. A manual bend range of 0 keeps
    the player's automatic ranges. */
Stereo renderOursStereo (const juce::File& font, const juce::File& midiFile, int seconds, double manualBendRange = 0.0)
{
    SoundFontPlayer player;
    player.prepareToPlay (rate, 64);
    if (manualBendRange > 0.0)
    {
        player.setBendAuto (false);
        player.setManualBendRange (manualBendRange);
    }
    juce::String error;
    EXPECT_TRUE (player.loadFont (font, error)) << error;
    juce::MidiFile midi;
    // The timestamps stay in ticks because nothing converts them to seconds. The loop below relies
    // on that when it multiplies them by samplesPerTick.
    juce::FileInputStream in (midiFile);
    midi.readFrom (in);
    juce::MidiMessageSequence all;
    for (int t = 0; t < midi.getNumTracks (); ++t)
        all.addSequence (*midi.getTrack (t), 0);
    all.sort ();
    Stereo out;
    juce::AudioBuffer<float> audio (2, 64);
    int next = 0;
    // A second is exactly 48000 / 64 = 750 blocks, so the division drops nothing.
    const int blocks = seconds * (int) rate / 64;
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer block;
        // Takes the events that fall before the end of block b. As the sequence is sorted, one
        // forward index is enough. A tick is as long as a block, so every event lands at offset 0:
        // tick 10 is sample 640, the start of block 10.
        while (next < all.getNumEvents ()
               && (int) all.getEventPointer (next)->message.getTimeStamp () * samplesPerTick < (b + 1) * 64)
        {
            const auto& m = all.getEventPointer (next)->message;
            // Tempo and other meta events are not sent to the player, but the index still moves
            // past them.
            if (! m.isMetaEvent ())
                block.addEvent (m, (int) m.getTimeStamp () * samplesPerTick - b * 64);
            ++next;
        }
        player.renderBlock (audio, block);
        out.left.insert (out.left.end (), audio.getReadPointer (0), audio.getReadPointer (0) + 64);
        out.right.insert (out.right.end (), audio.getReadPointer (1), audio.getReadPointer (1) + 64);
    }
    return out;
}

std::vector<float> renderOurs (const juce::File& font, const juce::File& midiFile, int seconds)
{
    return renderOursStereo (font, midiFile, seconds).left;
}

// Runs the command-line synthesiser to write a float WAV file and reads it back. The result is
// empty if the process can't be started or the file can't be read as WAV, which is why the tests
// assert that it isn't empty before they measure. No duration is passed, so its length need not
// equal that of our render.
Stereo renderFluidStereo (const juce::File& font, const juce::File& midiFile, const juce::File& wav)
{
    juce::ChildProcess p;
    // Reverb (-R) and chorus (-C) are off, since they would add sound that the comparison doesn't
    // want. A minimum note length of 0 lets short notes end where the file ends them. The timeout
    // command stops a run that hangs for 60 seconds.
    const juce::StringArray command{"timeout",
                                    "60",
                                    "fluidsynth",
                                    "-q",
                                    "-ni",
                                    "-R",
                                    "0",
                                    "-C",
                                    "0",
                                    "-g",
                                    "1.0",
                                    "-r",
                                    "48000",
                                    "-o",
                                    "synth.min-note-length=0",
                                    "-o",
                                    "synth.polyphony=256",
                                    "-O",
                                    "float",
                                    "-T",
                                    "wav",
                                    "-F",
                                    wav.getFullPathName (),
                                    font.getFullPathName (),
                                    midiFile.getFullPathName ()};
    if (! p.start (command))
        return {};
    // Reading until the output closes also keeps the child from stalling on a full pipe.
    p.readAllProcessOutput ();
    p.waitForProcessToFinish (60000);
    juce::WavAudioFormat format;
    // The reader takes over the stream, and the true argument has the stream deleted if no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (wav), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    // A mono file has no channel 1, so its one channel then serves as both sides.
    const int r = audio.getNumChannels () > 1 ? 1 : 0;
    return {{audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples ()},
            {audio.getReadPointer (r), audio.getReadPointer (r) + audio.getNumSamples ()}};
}

std::vector<float> renderFluid (const juce::File& font, const juce::File& midiFile, const juce::File& wav)
{
    return renderFluidStereo (font, midiFile, wav).left;
}

struct Renders
{
    std::vector<float> ours, fluid;
};

// Writes the font and the song once and gives the same two files to both renderers. The scratch
// object has to outlive both renders, so the results are built in the return statement while it
// still exists.
Renders both (const SoundFontFixture& f, const std::vector<Note>& notes, int seconds,
              const std::vector<std::pair<int, juce::MidiMessage>>& extra = {})
{
    test::SoundFontScratch s;
    const auto font = f.write (s.file ("font.sf2"));
    const auto midi = writeMidi (s.file ("song.mid"), notes, extra);
    return {renderOurs (font, midi, seconds), renderFluid (font, midi, s.file ("ref.wav"))};
}

// Bounds outside the signal are clamped, and a reversed range becomes empty. A render that is too
// short therefore gives an empty slice, for which zeroCrossingHz returns 0 and the frequency check
// fails instead of reading past the end.
std::vector<float> slice (const std::vector<float>& x, int from, int to)
{
    from = std::clamp (from, 0, (int) x.size ());
    to = std::clamp (to, from, (int) x.size ());
    return {x.begin () + from, x.begin () + to};
}

/** First sample whose magnitude passes the level. */
int onset (const std::vector<float>& x, float level, int from = 0)
{
    // Returns -1 if nothing passes the level, which is far from any position the tests expect.
    for (int i = std::max (0, from); i < (int) x.size (); ++i)
        if (std::abs (x[(size_t) i]) > level)
            return i;
    return -1;
}

// Searches backwards for the last sample above the level, so quiet gaps earlier in the signal
// don't matter. Returns -1 for silence.
int lastSound (const std::vector<float>& x, float level)
{
    for (int i = (int) x.size () - 1; i >= 0; --i)
        if (std::abs (x[(size_t) i]) > level)
            return i;
    return -1;
}

/** The period near `expectedHz` with the strongest autocorrelation, as a frequency. */
double periodHz (const std::vector<float>& x, double expectedHz)
{
    const double period = rate / expectedHz;
    // The lags run from 0.8 to 1.25 of the expected period, which keeps out half and double the
    // period, where a periodic signal or its harmonics can also score well. For 440 Hz the period
    // is 109.09 samples and the lags are 87 to 137.
    const int lo = (int) (period * 0.8), hi = (int) (period * 1.25) + 1;
    // Every lag sums the same number of products, so the scores can be compared. The extra 1
    // leaves room for the score at best + 1 when best is hi: the last index read is then exactly
    // the last sample.
    const int n = (int) x.size () - hi - 1;
    auto score = [&] (int lag)
    {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            s += (double) x[(size_t) i] * x[(size_t) (i + lag)];
        return s;
    };
    int best = lo;
    double bestScore = -1e300;
    for (int lag = lo; lag <= hi; ++lag)
        if (const double sc = score (lag); sc > bestScore)
        {
            bestScore = sc;
            best = lag;
        }
    // Fits a parabola through the best score and its two neighbours to find the peak between whole
    // lags. Scores of 8, 10 and 9 give 0.5 x (8 - 9) / (8 - 20 + 9) = 0.17, a shift towards the
    // higher neighbour. Whole lags alone would be too coarse: near 109 samples, one lag is about
    // 16 cents.
    const double a = score (best - 1), b = bestScore, c = score (best + 1);
    const double offset = 0.5 * (a - c) / (a - 2 * b + c);
    return rate / (best + offset);
}

// A cycle of 100 frames at 44,000 Hz is 440 Hz, which is the pitch of its root key 69. The sample
// rate differs from the output rate, so even the root key is resampled.
SoundFontFixture sine ()
{
    return SoundFontFixture::single (SoundFontFixture::sine (100, 40, 44000, 69));
}
} // namespace

// Plays the root key, then an octave above and an octave below it, so a tuning error that grows
// with distance from the root would show.
TEST (SoundFontReference, RootKeyAndTuningMatchExactly)
{
    const auto r = both (sine (), {{0, 480, 69, 100}, {960, 480, 81, 100}, {1920, 480, 57, 100}}, 5);
    ASSERT_FALSE (r.fluid.empty ()) << "fluidsynth rendered nothing";
    const struct
    {
        int tick;
        double hz;
    } notes[] = {{0, 440.0}, {960, 880.0}, {1920, 220.0}};
    for (const auto& n : notes)
    {
        // Starts 0.1 s into the note, past its onset, and ends at 20,800 samples, well inside the
        // 30,720 that the note lasts.
        const int from = n.tick * samplesPerTick + 4800, to = from + 16000;
        EXPECT_NEAR (test::zeroCrossingHz (slice (r.ours, from, to), rate), n.hz, 0.01);
        // The reference is read one 64-sample block later than ours, here and in most of the tests
        // below, to allow for its output running a block behind.
        EXPECT_NEAR (test::zeroCrossingHz (slice (r.fluid, from + 64, to + 64), rate), n.hz, 0.01);
    }
}

TEST (SoundFontReference, RegionsAreChosenByKeyRangeAsFluidSynthChoosesThem)
{
    SoundFontFixture f;
    f.samples = {SoundFontFixture::sine (100, 40, 44000, 69), SoundFontFixture::sine (100, 40, 44000, 57)};
    // The two zones meet between keys 63 and 64, and the number after each generator list is the
    // index of the sample it plays.
    f.instruments.push_back (
        {"split",
         {{{SoundFontFixture::range (test::genKeyRange, 0, 63), {test::genSampleModes, 1}}, 0},
          {{SoundFontFixture::range (test::genKeyRange, 64, 127), {test::genSampleModes, 1}}, 1}}});
    f.presets.push_back ({"split", 0, 0, {{{}, 0}}});
    // Both samples sound 440 Hz as recorded: key 63 plays the one rooted at 69 (six below its
    // root), key 64 the one rooted at 57 (seven above).
    const auto r = both (f, {{0, 480, 63, 100}, {960, 480, 64, 100}}, 3);
    ASSERT_FALSE (r.fluid.empty ());
    // The expected pitches are about 311.1 Hz and 659.3 Hz. Had key 63 used the other sample, it
    // would sound six semitones above 440 Hz, about 622.3 Hz, so a wrong choice of region can't
    // pass.
    for (const auto& [tick, hz] :
         {std::pair{0, 440.0 * std::pow (2.0, -6.0 / 12)}, std::pair{960, 440.0 * std::pow (2.0, 7.0 / 12)}})
    {
        const int from = tick * samplesPerTick + 4800, to = from + 16000;
        EXPECT_NEAR (test::zeroCrossingHz (slice (r.ours, from, to), rate), hz, 0.01);
        EXPECT_NEAR (test::zeroCrossingHz (slice (r.fluid, from + 64, to + 64), rate), hz, 0.01);
    }
}

TEST (SoundFontReference, DelayAttackAndOneShotEndsMatchWithinABlock)
{
    // A 0.5 s delay (-1200 timecents) and a 1 s linear attack (0 timecents), then a one-shot of
    // 44,000 frames (1 s at its rate, the same at the output rate).
    const auto loudOnset = [] (const std::vector<float>& x) { return onset (x, 0.001f); };
    {
        auto f = sine ();
        f.instruments[0].zones[0].gens.insert (f.instruments[0].zones[0].gens.begin (), {test::genDelayVolEnv, -1200});
        // The note lasts 1440 ticks, or 92,160 samples (1.92 s), so its release stays clear of the
        // delay, the attack and the sample's end measured in these three cases.
        const auto r = both (f, {{0, 480 * 3, 69, 127}}, 3);
        ASSERT_FALSE (r.fluid.empty ());
        EXPECT_NEAR (loudOnset (r.ours), 24000, 64);
        EXPECT_NEAR (loudOnset (r.fluid) - 64, loudOnset (r.ours), 64) << "delay";
    }
    {
        auto f = sine ();
        f.instruments[0].zones[0].gens.insert (f.instruments[0].zones[0].gens.begin (), {test::genAttackVolEnv, 0});
        const auto r = both (f, {{0, 480 * 3, 69, 127}}, 3);
        ASSERT_FALSE (r.fluid.empty ());
        // Looks for the peak in the first 1.5 s, which covers the whole 1 s attack and stops
        // before the note off.
        const float oursPeak = r.ours.empty () ? 0.0f : *std::max_element (r.ours.begin (), r.ours.begin () + 72000);
        const float fluidPeak = *std::max_element (r.fluid.begin (), r.fluid.begin () + 72000);
        // The magnitude can pass the half level only near a crest of the tone, and crests come
        // about 55 samples apart, so the crossing may fall a little after 24000.
        EXPECT_NEAR (onset (r.ours, oursPeak * 0.5f), 24000, 200) << "halfway up at half the attack";
        EXPECT_NEAR (onset (r.fluid, fluidPeak * 0.5f) - 64, onset (r.ours, oursPeak * 0.5f), 64) << "linear attack";
    }
    {
        // 440 cycles of 100 frames make the 44,000 frames. The sound has to stop at 48000 by
        // itself, since the note off comes only at 92,160.
        const auto f = SoundFontFixture::single (SoundFontFixture::sine (100, 440, 44000, 69, false));
        const auto r = both (f, {{0, 480 * 3, 69, 127}}, 3);
        ASSERT_FALSE (r.fluid.empty ());
        EXPECT_NEAR (lastSound (r.ours, 0.001f), 48000, 64) << "plays to the sample's end";
        EXPECT_NEAR (lastSound (r.fluid, 0.001f) - 64, lastSound (r.ours, 0.001f), 64) << "one-shot end";
    }
}

TEST (SoundFontReference, TimGmPianoPlaysAtTheSamePitchAsFluidSynth)
{
    const juce::File gm ("/usr/share/sounds/sf2/TimGM6mb.sf2");
    // The font is a system package that may be absent, in which case the test is skipped and
    // doesn't fail.
    if (! gm.existsAsFile ())
        GTEST_SKIP () << "timgm6mb-soundfont is not installed";
    test::SoundFontScratch s;
    const auto midi = writeMidi (s.file ("gm.mid"), {{0, 960, 69, 100}, {1440, 960, 60, 100}});
    const auto ours = renderOurs (gm, midi, 4);
    const auto fluid = renderFluid (gm, midi, s.file ("gm.wav"));
    ASSERT_FALSE (fluid.empty ());
    for (const auto& [tick, key] : {std::pair{0, 69}, std::pair{1440, 60}})
    {
        const int from = tick * samplesPerTick + 2400, to = from + 9600;
        const double expected = 440.0 * std::pow (2.0, (key - 69) / 12.0);
        // Uses autocorrelation because a piano's harmonics can add zero crossings within a period,
        // which would upset the count that suits a pure sine.
        const double a = periodHz (slice (ours, from, to), expected);
        const double b = periodHz (slice (fluid, from + 64, to + 64), expected);
        // Both must be positive before the logarithm below. A slice too short to score gives a
        // NaN, which also fails here.
        ASSERT_GT (a, 0.0);
        ASSERT_GT (b, 0.0);
        EXPECT_NEAR (1200.0 * std::log2 (a / b), 0.0, 5.0) << "cents apart at tick " << tick;
    }
}

TEST (SoundFontReference, VelocityToLevelDiffersAsDesigned)
{
    // Ours follows 20 log10 of the velocity; FluidSynth's default velocity curve is about 40 log10.
    const auto r = both (sine (), {{0, 480, 69, 127}, {960, 480, 69, 64}}, 3);
    ASSERT_FALSE (r.fluid.empty ());
    auto levelDb = [] (const std::vector<float>& x, int tick)
    {
        const int from = tick * samplesPerTick + 4800;
        return 20.0 * std::log10 (test::rms (x, (size_t) from, (size_t) from + 9600));
    };
    // Each renderer is measured against its own louder note, so a difference in overall gain
    // between the two cancels out.
    const double ours = levelDb (r.ours, 960) - levelDb (r.ours, 0);
    const double fluid = levelDb (r.fluid, 960) - levelDb (r.fluid, 0);
    // The expected drops are about -5.95 dB for ours and -11.9 dB for FluidSynth.
    EXPECT_NEAR (ours, 20.0 * std::log10 (64.0 / 127.0), 0.1);
    EXPECT_NEAR (fluid, 40.0 * std::log10 (64.0 / 127.0), 1.0);
    // Written to the test's result record only; these values decide nothing.
    RecordProperty ("velocity64_ours_db", juce::String (ours, 2).toStdString ());
    RecordProperty ("velocity64_fluidsynth_db", juce::String (fluid, 2).toStdString ());
}

TEST (SoundFontReference, VolumeAndExpressionCurvesMatch)
{
    // Both follow 40 log10 (value / 127) for controller 7 and for controller 11.
    for (int controller : {7, 11})
    {
        // The controller changes at tick 900, between the first note's end at 480 and the second's
        // start at 960. Both notes have the same velocity, so the level difference comes from the
        // controller alone, about -11.9 dB.
        const auto r = both (sine (), {{0, 480, 69, 100}, {960, 480, 69, 100}}, 3,
                             {{900, juce::MidiMessage::controllerEvent (1, controller, 64)}});
        ASSERT_FALSE (r.fluid.empty ());
        auto levelDb = [] (const std::vector<float>& x, int tick)
        {
            const int from = tick * samplesPerTick + 4800;
            return 20.0 * std::log10 (test::rms (x, (size_t) from, (size_t) from + 9600));
        };
        const double ours = levelDb (r.ours, 960) - levelDb (r.ours, 0);
        const double fluid = levelDb (r.fluid, 960) - levelDb (r.fluid, 0);
        EXPECT_NEAR (ours, 40.0 * std::log10 (64.0 / 127.0), 0.1) << controller;
        EXPECT_NEAR (fluid, ours, 0.5) << controller;
    }
}

TEST (SoundFontReference, SustainPedalHoldsNotesAsFluidSynthDoes)
{
    // Note off at 0.5 s under the pedal, pedal up at 1.5 s: both sound until the pedal lifts.
    const auto r = both (
        sine (), {{0, 375, 69, 100}}, 3,
        {{0, juce::MidiMessage::controllerEvent (1, 64, 127)}, {1125, juce::MidiMessage::controllerEvent (1, 64, 0)}});
    ASSERT_FALSE (r.fluid.empty ());
    // Tick 1125 is sample 72,000. The window measured next, 48,000 to 60,000, lies after the note
    // off at 24,000 and before this point, so sound there can only be held by the pedal.
    const int pedalUp = 1125 * samplesPerTick;
    EXPECT_GT (test::rms (r.ours, 48000, 60000), 0.01) << "held by the pedal";
    EXPECT_GT (test::rms (r.fluid, 48000, 60000), 0.01);
    // Allows 25 ms for the release to fall below the threshold.
    EXPECT_NEAR (lastSound (r.ours, 0.001f), pedalUp, 1200);
    EXPECT_NEAR (lastSound (r.fluid, 0.001f) - 64, lastSound (r.ours, 0.001f), 1200) << "release after the pedal";
}

namespace
{
/** The frequency between successive rising zero crossings, sampled every `step` samples. */
std::vector<double> frequencyTrack (const std::vector<float>& x, int from, int to, int step)
{
    std::vector<double> crossings;
    // A crossing is placed between two samples by linear interpolation: values of -0.2 and 0.3 put
    // it 0.2 / 0.5 = 0.4 of the way along. The search starts at index 1 at the earliest because it
    // reads the sample before.
    for (int i = std::max (from, 1); i < std::min (to, (int) x.size ()); ++i)
        if (x[(size_t) i - 1] < 0.0f && x[(size_t) i] >= 0.0f)
            crossings.push_back ((i - 1) + x[(size_t) i - 1] / (double) (x[(size_t) i - 1] - x[(size_t) i]));
    std::vector<double> track;
    size_t k = 1;
    // Each entry is the frequency of the cycle that ends at the first crossing at or after t. Past
    // the last crossing the final cycle is repeated, and with fewer than two crossings the entry
    // is 0. The track's length depends only on the range and step, so tracks of equal ranges can
    // be compared by index.
    for (int t = from; t < to; t += step)
    {
        while (k + 1 < crossings.size () && crossings[k] < t)
            ++k;
        track.push_back (k < crossings.size () ? rate / (crossings[k] - crossings[k - 1]) : 0.0);
    }
    return track;
}
} // namespace

TEST (SoundFontReference, VibratoLfoHasTheSameShapeAndSign)
{
    // A 5 Hz vibrato of 100 cents: 8.176 Hz x 2^(-851 / 1200).
    auto f = sine ();
    f.instruments[0].zones[0].gens.insert (f.instruments[0].zones[0].gens.begin (),
                                           {{24, (int16_t) -851}, {6, (int16_t) 100}});
    const auto r = both (f, {{0, 480 * 2, 69, 100}}, 3);
    ASSERT_FALSE (r.fluid.empty ());
    const auto ours = frequencyTrack (r.ours, 0, 48000, 480);
    const auto fluid = frequencyTrack (r.fluid, 64, 48064, 480);
    ASSERT_EQ (ours.size (), fluid.size ());
    // Rising first: a quarter period in (50 ms) the pitch is near its top in both.
    EXPECT_GT (ours[5], 440.0 * std::pow (2.0, 0.8 / 12.0));
    // Entry 5 is 5 x 480 = 2400 samples in, or 50 ms. The bound is 80 of the 100 cents, about
    // 460.8 Hz.
    EXPECT_GT (fluid[5], 440.0 * std::pow (2.0, 0.8 / 12.0));
    // A normalised correlation of the deviations from 440 Hz. It is 1 for equal shapes and
    // negative for opposite signs, but it ignores depth. The first two entries are left out, as
    // they fall in the note's first cycles.
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    for (size_t i = 2; i < ours.size (); ++i)
    {
        const double a = ours[i] - 440.0, b = fluid[i] - 440.0;
        sab += a * b;
        saa += a * a;
        sbb += b * b;
    }
    EXPECT_GT (sab / std::sqrt (saa * sbb), 0.95) << "the two vibratos follow one triangle";
}

TEST (SoundFontReference, AttenuationAndDecayLawsDifferAsDesigned)
{
    // The small constant keeps silence finite, at -240 dB. The helper takes a length, while rms
    // takes an end index.
    auto levelDb = [] (const std::vector<float>& x, int from, int length)
    { return 20.0 * std::log10 (test::rms (x, (size_t) from, (size_t) (from + length)) + 1e-12); };
    // 200 centibels of initial attenuation: 2 dB here (the Part scales by 0.01), 0.4 x 20 dB in FluidSynth.
    auto quiet = sine ();
    quiet.instruments[0].zones[0].gens.insert (quiet.instruments[0].zones[0].gens.begin (),
                                               {test::genAttenuation, 200});
    const auto loud = both (sine (), {{0, 480, 69, 127}}, 2);
    const auto soft = both (quiet, {{0, 480, 69, 127}}, 2);
    ASSERT_FALSE (loud.fluid.empty ());
    const double ours = levelDb (soft.ours, 4800, 9600) - levelDb (loud.ours, 4800, 9600);
    // Each renderer's quiet note is compared with its own loud one, and only ours is asserted.
    const double fluid = levelDb (soft.fluid, 4864, 9600) - levelDb (loud.fluid, 4864, 9600);
    EXPECT_NEAR (ours, -2.0, 0.05);
    RecordProperty ("attenuation200_ours_db", juce::String (ours, 2).toStdString ());
    RecordProperty ("attenuation200_fluidsynth_db", juce::String (fluid, 2).toStdString ());

    // A 1 s decay to no sustain: 80 dB over the decay time here, so -40 dB half-way.
    auto decaying = sine ();
    decaying.instruments[0].zones[0].gens.insert (decaying.instruments[0].zones[0].gens.begin (),
                                                  {{test::genDecayVolEnv, 0}, {test::genSustainVolEnv, 1000}});
    const auto d = both (decaying, {{0, 480 * 3, 69, 127}}, 3);
    // Both windows are 960 samples long; this one is centred on half a second. The reference
    // window is centred 480 samples in, where the decay has already fallen 0.8 dB, so about -39.2
    // dB is measured, within the tolerance.
    const double oursHalf = levelDb (d.ours, 24000 - 480, 960) - levelDb (d.ours, 0, 960);
    const double fluidHalf = levelDb (d.fluid, 24064 - 480, 960) - levelDb (d.fluid, 64, 960);
    EXPECT_NEAR (oursHalf, -40.0, 1.5);
    RecordProperty ("decay_halfway_ours_db", juce::String (oursHalf, 2).toStdString ());
    RecordProperty ("decay_halfway_fluidsynth_db", juce::String (fluidHalf, 2).toStdString ());
}

namespace
{
double levelDb (const std::vector<float>& x, int from, int length)
{
    return 20.0 * std::log10 (test::rms (x, (size_t) from, (size_t) (from + length)) + 1e-12);
}

struct StereoRenders
{
    Stereo ours, fluid;
};

// The manual bend range reaches our player only; the reference keeps its own default.
StereoRenders bothStereo (const SoundFontFixture& f, const std::vector<Note>& notes, int seconds,
                          const std::vector<std::pair<int, juce::MidiMessage>>& extra = {},
                          double manualBendRange = 0.0)
{
    test::SoundFontScratch s;
    const auto font = f.write (s.file ("font.sf2"));
    const auto midi = writeMidi (s.file ("song.mid"), notes, extra);
    return {renderOursStereo (font, midi, seconds, manualBendRange),
            renderFluidStereo (font, midi, s.file ("ref.wav"))};
}

SoundFontFixture withGens (std::vector<SoundFontFixture::Gen> gens)
{
    auto f = sine ();
    auto& zone = f.instruments[0].zones[0].gens;
    // Puts the new generators ahead of those already in the zone, which stay in place. The fixture
    // is built afresh on each call, so tests don't affect one another.
    zone.insert (zone.begin (), gens.begin (), gens.end ());
    return f;
}
} // namespace

TEST (SoundFontReference, PanLawDiffersAsMeasured)
{
    // Ours is sqrt (0.5 -/+ p) per side; both put a centred region 0 dB apart.
    for (const int pan : {0, -250, 250, -500})
    {
        const auto r = bothStereo (withGens ({{test::genPan, (int16_t) pan}}), {{0, 480, 69, 127}}, 2);
        ASSERT_FALSE (r.fluid.left.empty ());
        // Pan is in thousandths, so -250 gives p = -0.25 and a left-to-right power ratio of 0.75 /
        // 0.25 = 3, or 4.77 dB.
        const double p = pan / 1000.0;
        const double ours = levelDb (r.ours.left, 4800, 9600) - levelDb (r.ours.right, 4800, 9600);
        const double fluid = levelDb (r.fluid.left, 4864, 9600) - levelDb (r.fluid.right, 4864, 9600);
        // Hard left makes 0.5 + p zero, so the formula below can't be used; silence on the right
        // is checked instead.
        if (pan == -500)
        {
            EXPECT_LT (test::rms (r.ours.right, 4800, 14400), 1e-6) << "hard left";
            EXPECT_GT (fluid, 60.0);
            continue;
        }
        EXPECT_NEAR (ours, 10.0 * std::log10 ((0.5 - p) / (0.5 + p)), 0.05) << pan;
        if (pan == 0)
            EXPECT_NEAR (fluid, 0.0, 0.05);
        else
            EXPECT_GT (std::abs (fluid), std::abs (ours)) << "FluidSynth's law pans further off centre";
        RecordProperty (("pan" + std::to_string (pan) + "_left_minus_right_ours_db").c_str (),
                        juce::String (ours, 2).toStdString ());
        RecordProperty (("pan" + std::to_string (pan) + "_left_minus_right_fluidsynth_db").c_str (),
                        juce::String (fluid, 2).toStdString ());
    }
}

TEST (SoundFontReference, FilterGainAtTheCutoffDiffersAsMeasured)
{
    // A 440 Hz tone through a low-pass whose cutoff is the tone: 6900 cents is 8.176 x 2^(6900 / 1200)
    // = 440.0 Hz. Ours peaks by the resonance in decibels (Q / 10); FluidSynth's peak is lower at every
    // resonance (3 dB down with none). The sample is 30 dB down so that the resonant peak stays clear of the output's
    // soft clipper.
    const auto quiet = [] (SoundFontFixture f)
    {
        // Dividing by 32 lowers the tone by 20 log10 (32) = 30.1 dB, so even the 24 dB peak of the
        // highest resonance stays about 6 dB below the unscaled tone.
        for (auto& x : f.samples[0].data)
            x = (int16_t) (x / 32);
        return f;
    };
    // The same quiet tone with no filter generators is the zero point for each gain measured
    // below.
    const auto open = both (quiet (sine ()), {{0, 480, 69, 127}}, 2);
    ASSERT_FALSE (open.fluid.empty ());
    for (const int q : {0, 60, 120, 240})
    {
        const auto r = both (quiet (withGens ({{8, (int16_t) 6900}, {9, (int16_t) q}})), {{0, 480, 69, 127}}, 2);
        const double ours = levelDb (r.ours, 4800, 9600) - levelDb (open.ours, 4800, 9600);
        const double fluid = levelDb (r.fluid, 4864, 9600) - levelDb (open.fluid, 4864, 9600);
        EXPECT_NEAR (ours, q / 10.0, 0.25) << q;
        EXPECT_LT (fluid, ours) << q;
        RecordProperty (("filter_q" + std::to_string (q) + "_gain_at_cutoff_ours_db").c_str (),
                        juce::String (ours, 2).toStdString ());
        RecordProperty (("filter_q" + std::to_string (q) + "_gain_at_cutoff_fluidsynth_db").c_str (),
                        juce::String (fluid, 2).toStdString ());
    }
    // An octave above the cutoff both fall at about 12 dB an octave.
    const auto above = both (quiet (withGens ({{8, (int16_t) 5700}, {9, (int16_t) 0}})), {{0, 480, 69, 127}}, 2);
    // A cutoff of 5700 cents is 220 Hz, an octave below the 440 Hz tone.
    const double ours = levelDb (above.ours, 4800, 9600) - levelDb (open.ours, 4800, 9600);
    const double fluid = levelDb (above.fluid, 4864, 9600) - levelDb (open.fluid, 4864, 9600);
    EXPECT_NEAR (ours, fluid, 3.5);
    EXPECT_LT (ours, -9.0);
    RecordProperty ("filter_octave_above_ours_db", juce::String (ours, 2).toStdString ());
    RecordProperty ("filter_octave_above_fluidsynth_db", juce::String (fluid, 2).toStdString ());
}

TEST (SoundFontReference, FullBendSpansTheRangeHereAndLessInFluidSynth)
{
    // The wheel full up with a two-semitone range: 8191/8192 of 200 cents here; FluidSynth's
    // default modulator gives 12,700 x 2 / 128 cents for the same wheel.
    const auto r = bothStereo (sine (), {{0, 960, 69, 100}}, 2, {{0, juce::MidiMessage::pitchWheel (1, 16383)}}, 2.0);
    ASSERT_FALSE (r.fluid.left.empty ());
    // The wheel is centred at 8192, so 16383 is 8191 steps up, and the expected bends are about
    // 199.98 cents here and 198.41 in FluidSynth.
    const double ours = 1200.0 * std::log2 (test::zeroCrossingHz (slice (r.ours.left, 4800, 20800), rate) / 440.0);
    const double fluid = 1200.0 * std::log2 (test::zeroCrossingHz (slice (r.fluid.left, 4864, 20864), rate) / 440.0);
    EXPECT_NEAR (ours, 200.0 * 8191.0 / 8192.0, 0.1);
    EXPECT_NEAR (fluid, 12700.0 * 2.0 / 128.0 * 8191.0 / 8192.0, 1.0);
    RecordProperty ("full_bend_ours_cents", juce::String (ours, 2).toStdString ());
    RecordProperty ("full_bend_fluidsynth_cents", juce::String (fluid, 2).toStdString ());
}

TEST (SoundFontReference, ProgramChangesAreIgnoredHereAndFollowedByFluidSynth)
{
    // Program 0 sounds 440 Hz at key 69; program 1 holds a sample rooted an octave lower, so it sounds
    // 880 Hz there. A program change to 1 before the note: the player keeps its chosen preset.
    SoundFontFixture f;
    f.samples = {SoundFontFixture::sine (100, 40, 44000, 69), SoundFontFixture::sine (100, 40, 44000, 57)};
    f.instruments.push_back ({"a", {{{{test::genSampleModes, 1}}, 0}}});
    f.instruments.push_back ({"b", {{{{test::genSampleModes, 1}}, 1}}});
    f.presets.push_back ({"a", 0, 0, {{{}, 0}}});
    f.presets.push_back ({"b", 1, 0, {{{}, 1}}});
    // The note starts at tick 10, sample 640, so that the program change clearly precedes it. The
    // windows below therefore begin at 640 + 4800 = 5440, and 64 later for the reference.
    const auto r = both (f, {{10, 480, 69, 100}}, 2, {{0, juce::MidiMessage::programChange (1, 1)}});
    ASSERT_FALSE (r.fluid.empty ());
    EXPECT_NEAR (test::zeroCrossingHz (slice (r.ours, 5440, 21440), rate), 440.0, 0.05);
    EXPECT_NEAR (test::zeroCrossingHz (slice (r.fluid, 5504, 21504), rate), 880.0, 0.05);
}
