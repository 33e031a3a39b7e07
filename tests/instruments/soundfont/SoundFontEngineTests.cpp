/*
 * Builds small SoundFonts in memory, loads them into a SoundFontEngine and checks the rendered
 * sound and the state of its voices. Most tests go through the helpers in order: ready loads and
 * configures an engine, play starts a note on a channel, run renders audio, and voicesOnKey or the
 * voice pool shows what is still sounding. Time passes only while run renders, so a release or
 * fade makes no progress between other calls. Lengths are in frames at 48 kHz, where 480 frames
 * are 10 ms.
 */
#include "instruments/soundfont/SoundFontEngine.h"
#include "tests/instruments/soundfont/SoundFontTestSupport.h"
#include "tests/support/SoundFontFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quirkstave;
using test::SoundFontFixture;

namespace
{
/** An engine as the player sets it up: 256 voices, 16 channels, 48 kHz. */
std::unique_ptr<SoundFontEngine> ready (const SoundFontFixture& f)
{
    // Kept in a local because the source below is given only a pointer and a size, so the bytes
    // have to outlive the load.
    const auto bytes = f.bytes ();
    SoundFontMemorySource source (bytes.data (), bytes.size ());
    auto e = SoundFontEngine::load (source);
    if (e == nullptr)
        return nullptr;
    e->setVoicePoolSize (256);
    e->setOutput (48000.0, 0.0f);
    // A range of 48 semitones on every channel is what the bend case in the pitch test relies on.
    for (int c = 0; c < 16; ++c)
        e->channel (c)->pitchRange = 48.0f;
    return e;
}

// Renders in blocks of up to 128 frames, the last one shorter: 4800 frames make 37 full blocks and
// one of 64. Each block's first n samples in the buffer are the left channel, and only these are
// returned.
std::vector<float> run (SoundFontEngine& e, int frames)
{
    std::vector<float> out ((size_t) frames * 2);
    std::vector<float> left;
    for (int done = 0; done < frames; done += 128)
    {
        const int n = std::min (128, frames - done);
        e.render (out.data (), n);
        left.insert (left.end (), out.begin (), out.begin () + n);
    }
    return left;
}

// Counts voices until the pool marks them free, so a note that is releasing or fading still
// counts. A negative channel matches any channel.
int voicesOnKey (const SoundFontEngine& e, int key, int channel = -1)
{
    int n = 0;
    for (const auto& v : e.voicePool ())
        n += ! v.isFree () && v.key == key && (channel < 0 || v.channel == channel);
    return n;
}

void play (SoundFontEngine& e, int channel, int key, int velocity = 100, int preset = 0)
{
    // noteOn has no channel argument, so the channel must be set before each note.
    e.setNextNoteChannel (channel);
    e.noteOn (preset, key, velocity);
}

SoundFontFixture sineFont (std::vector<SoundFontFixture::Gen> gens = {})
{
    // 100 frames a cycle at 44 kHz: 440 Hz at its root 69.
    return SoundFontFixture::single (SoundFontFixture::sine (100, 8, 44000, 69), std::move (gens));
}
} // namespace

TEST (SoundFontEngine, PitchFollowsKeyRootBendAndKeyTracking)
{
    struct Case
    {
        const char* what;
        int key;
        int wheel;
        int keyTracking;
        double hz;
    };
    // For the bend case the formula gives 24.004 semitones and about 1760.45 Hz, not a plain two
    // octaves at 1760, a difference the 0.02 Hz tolerance detects. Applied to the centre value
    // 8192 it would come out some 0.07 Hz sharp at 440 Hz, so the other cases also require the
    // centre to mean no bend at all.
    const Case cases[] = {
        {"at the root", 69, 8192, 100, 440.0},
        {"an octave up", 81, 8192, 100, 880.0},
        {"an octave down", 57, 8192, 100, 220.0},
        // The engine's wheel spans the range over 0..16383.
        {"a quarter of a 48-semitone wheel up", 69, 8192 + 4096, 100,
         440.0 * std::pow (2.0, 48.0 * (2.0 * 12288 / 16383 - 1) / 12)},
        {"no key tracking plays the root's pitch", 81, 8192, 0, 440.0},
    };
    for (const auto& c : cases)
    {
        auto e = ready (sineFont ({{test::genScaleTuning, (int16_t) c.keyTracking}}));
        ASSERT_NE (e, nullptr);
        e->channel (2)->wheel = (uint16_t) c.wheel;
        play (*e, 2, c.key);
        const auto out = run (*e, 48000);
        EXPECT_NEAR (test::zeroCrossingHz (out, 48000.0, 4800), c.hz, 0.02) << c.what;
    }
}

TEST (SoundFontEngine, VelocityLayersUseTheExactMidiVelocity)
{
    SoundFontFixture f;
    f.samples = {SoundFontFixture::sine (100, 8, 44000, 69), SoundFontFixture::sine (50, 16, 44000, 69)};
    f.instruments.push_back (
        {"layers",
         {{{SoundFontFixture::range (test::genVelRange, 0, 63), {test::genSampleModes, 1}}, 0},
          {{SoundFontFixture::range (test::genVelRange, 64, 127), {test::genSampleModes, 1}}, 1}}});
    f.presets.push_back ({"layers", 0, 0, {{{}, 0}}});
    // Each velocity gets a fresh engine, so its note is the only one and sits in slot 0 of the
    // pool. Exactly one active voice shows that the layers neither overlap nor leave a gap; the
    // switch comes between 63 and 64.
    for (int velocity = 1; velocity <= 127; ++velocity)
    {
        auto e = ready (f);
        ASSERT_NE (e, nullptr);
        play (*e, 0, 69, velocity);
        ASSERT_EQ (e->activeVoiceCount (), 1);
        const auto* region = e->voicePool ()[0].region;
        EXPECT_EQ (region->velLow, velocity < 64 ? 0 : 64) << "velocity " << velocity;
    }
}

TEST (SoundFontEngine, ExclusiveClassEndsTheOtherRegionWithinTenMilliseconds)
{
    SoundFontFixture f;
    f.samples = {SoundFontFixture::sine (100, 8, 44000, 60)};
    // Both keys share exclusive class 1. The release of 2400 timecents is 2^(2400 / 1200) = 4 s,
    // so a voice that vanishes within 10 ms cannot have ended by its own release.
    auto zone = [] (int key)
    {
        return SoundFontFixture::Zone{{SoundFontFixture::range (test::genKeyRange, key, key),
                                       {test::genSampleModes, 1},
                                       {test::genExclusiveClass, 1},
                                       {test::genReleaseVolEnv, 2400}},
                                      0};
    };
    f.instruments.push_back ({"hats", {zone (42), zone (46)}});
    f.presets.push_back ({"kit", 0, 0, {{{}, 0}}});
    auto e = ready (f);
    ASSERT_NE (e, nullptr);
    play (*e, 9, 46);
    run (*e, 4800);
    play (*e, 9, 42);
    EXPECT_EQ (voicesOnKey (*e, 46), 1) << "ending takes a short fade";
    run (*e, 480);
    EXPECT_EQ (voicesOnKey (*e, 46), 0) << "gone within 10 ms, although its own release is 4 s";
    EXPECT_EQ (voicesOnKey (*e, 42), 1);
}

TEST (SoundFontEngine, AFullPoolStealsOnlyAReleasingVoice)
{
    auto e = ready (sineFont ({{test::genReleaseVolEnv, 2400}}));
    ASSERT_NE (e, nullptr);
    // Fills the pool with 256 different pairs of channel 0 to 15 and key 20 to 35. Key 110 is not
    // among them, so it can be counted on its own later.
    for (int i = 0; i < 256; ++i)
        play (*e, i / 16, 20 + i % 16);
    ASSERT_EQ (e->activeVoiceCount (), 256);
    play (*e, 0, 110);
    EXPECT_EQ (voicesOnKey (*e, 110), 0) << "no voice is releasing: the new note is silent";
    // Releases the voice on channel 3, key 23. Its release lasts 4 s and nothing is rendered
    // before the next note, so it is still in the pool and the only candidate for stealing.
    e->noteOff (3, 23);
    play (*e, 0, 110);
    EXPECT_EQ (voicesOnKey (*e, 110), 1) << "the releasing voice is stolen";
    EXPECT_EQ (voicesOnKey (*e, 23, 3), 0);
}

TEST (SoundFontEngine, PedalHoldsANoteUntilItIsLifted)
{
    auto e = ready (sineFont ());
    ASSERT_NE (e, nullptr);
    // Controller 64 is the MIDI sustain pedal. It has to be down before the note off, since that
    // is the event it holds back.
    e->channelController (0, 64, 127);
    play (*e, 0, 69);
    e->noteOff (0, 69);
    // 100 ms is ten times the fade this font's notes have after a note off, so a voice still
    // active here is held by the pedal.
    run (*e, 4800);
    EXPECT_EQ (e->activeVoiceCount (), 1);
    e->channelController (0, 64, 0);
    run (*e, 4800);
    EXPECT_EQ (e->activeVoiceCount (), 0);
}

TEST (SoundFontEngine, EnvelopeEdges)
{
    // A release of 0 still fades over 10 ms; all times at their minimum start at full level at once.
    auto e = ready (sineFont ());
    ASSERT_NE (e, nullptr);
    play (*e, 0, 69, 127);
    // Read before any audio is rendered, so the envelope must have reached sustain when the note
    // started.
    const auto& v = e->voicePool ()[0];
    EXPECT_EQ (v.volumeEnvelope.segment, SoundFontEnvelope::sustain);
    EXPECT_FLOAT_EQ (v.volumeEnvelope.level, 1.0f);
    run (*e, 4800);
    e->noteOff (0, 69);
    // 384 frames are 8 ms, and the 256 that follow bring the total to 640 frames or 13.3 ms, so
    // the two checks lie on either side of the 10 ms fade.
    run (*e, 384);
    EXPECT_EQ (e->activeVoiceCount (), 1) << "still fading at 8 ms";
    run (*e, 256);
    EXPECT_EQ (e->activeVoiceCount (), 0) << "done after 10 ms";

    // Key scaling of hold: key 72 holds half as long as key 60.
    SoundFontEnvelope a, b;
    SoundFontEnvelopeParams p;
    p.hold = 0.0f; // timecents while key scaling applies
    p.keyToHold = 100.0f;
    // The offset is keyToHold times the distance of the key from 60. Key 60 keeps 0 timecents,
    // which is 1 s, and key 72 gets 100 * (60 - 72) = -1200, which is half a second.
    startEnvelope (a, p, 60, 100, true, 48000.0);
    startEnvelope (b, p, 72, 100, true, 48000.0);
    EXPECT_FLOAT_EQ (b.params.hold * 2.0f, a.params.hold);

    // The longest key-scaled times a font may ask for (hold 5000 and decay 8000 timecents, 1200 per
    // key, key 0) hold their segment for as long as its counter can count, not for a wrapped one.
    SoundFontEnvelopeParams longest;
    // At key 0 the scaling adds 60 * 1200 = 72000 timecents, giving 77000 for the hold and 80000
    // for the decay, or more than 2^64 seconds. An int counter at 96 kHz ends after about 6.2
    // hours, so the count has to stop at its maximum.
    longest.hold = 5000.0f;
    longest.keyToHold = 1200.0f;
    longest.decay = 8000.0f;
    longest.keyToDecay = 1200.0f;
    longest.sustain = 1.0e-7f;
    for (const bool volume : {true, false})
    {
        SoundFontEnvelope held;
        startEnvelope (held, longest, 0, 100, volume, 96000.0);
        EXPECT_EQ (held.segment, SoundFontEnvelope::hold) << volume;
        EXPECT_EQ (held.samplesLeft, std::numeric_limits<int>::max ()) << volume;
        // Ends the hold by hand, as no test could render that long, so that the decay's counter
        // can be checked too.
        held.samplesLeft = 0;
        advanceEnvelope (held, SoundFontEnvelope::hold, 96000.0);
        EXPECT_EQ (held.segment, SoundFontEnvelope::decay) << volume;
        EXPECT_EQ (held.samplesLeft, std::numeric_limits<int>::max ()) << volume;
    }
}

TEST (SoundFontEngine, TheLowPassIsTheBiquadOfItsCutoffAndQ)
{
    // A 1760 Hz tone at full level from its first frame, through the voice's low-pass at cutoffs
    // from far below the tone to far above it, with and without resonance: frame for frame the
    // unfiltered tone through the biquad the format's cutoff and Q make, run here in double.
    const auto render = [] (std::vector<SoundFontFixture::Gen> gens)
    {
        // 25 frames a cycle at 44 kHz is 1760 Hz, the pitch of key 93, so the note plays at its
        // root.
        auto e = ready (SoundFontFixture::single (SoundFontFixture::sine (25, 32, 44000, 93), std::move (gens)));
        play (*e, 0, 93, 127);
        return run (*e, 4800);
    };
    const auto open = render ({});
    // Guards the comparison below, which would also succeed if both renders were silent.
    ASSERT_GT (test::rms (open, 0, open.size ()), 0.05);
    struct Case
    {
        double cutoffHz;
        int qCentibels;
    };
    for (const auto& c : {Case{100.0, 0}, Case{800.0, 0}, Case{1760.0, 0}, Case{1760.0, 120}, Case{3500.0, 60},
                          Case{12000.0, 0}, Case{12000.0, 200}})
    {
        // The font stores the cutoff as whole cents above 8.176 Hz; 1760 Hz becomes 9300. The next
        // line turns the rounded number back into a frequency, so the reference filter uses the
        // cutoff the font can express.
        const int cents = (int) std::lround (1200.0 * std::log2 (c.cutoffHz / 8.176));
        const double k = std::tan (M_PI * 8.176 * std::exp2 (cents / 1200.0) / 48000.0);
        // Centibels are tenths of a decibel: 0 gives a Q of 1, 120 gives 10^0.6 or about 3.98, and
        // 200 gives 10.
        const double invQ = 1.0 / std::pow (10.0, c.qCentibels / 200.0), norm = 1.0 / (1.0 + k * invQ + k * k);
        const double a0 = k * k * norm, b1 = 2.0 * (k * k - 1.0) * norm, b2 = (1.0 - k * invQ + k * k) * norm;
        const auto filtered =
            render ({{test::genInitialFilterFc, (int16_t) cents}, {test::genInitialFilterQ, (int16_t) c.qCentibels}});
        ASSERT_EQ (filtered.size (), open.size ());
        double in1 = 0.0, in2 = 0.0, out1 = 0.0, out2 = 0.0, worst = 0.0;
        for (size_t i = 0; i < open.size (); ++i)
        {
            // The numerator has the weights 1, 2, 1 times a0, which makes the gain at 0 Hz exactly
            // 1. The older history values must be moved before the newer ones are overwritten.
            const double y = a0 * (open[i] + 2.0 * in1 + in2) - b1 * out1 - b2 * out2;
            in2 = in1;
            in1 = open[i];
            out2 = out1;
            out1 = y;
            worst = std::max (worst, std::abs (filtered[i] - y));
        }
        EXPECT_LT (worst, 2e-5) << c.cutoffHz << " Hz, Q " << c.qCentibels << " cB";
    }
}

TEST (SoundFontEngine, LoopsWrapAndOneShotsEnd)
{
    // A looping voice past its loop end carries on at the same place in the loop.
    auto e = ready (sineFont ());
    ASSERT_NE (e, nullptr);
    play (*e, 0, 69);
    run (*e, 48000);
    EXPECT_EQ (e->activeVoiceCount (), 1) << "a 1-second note on an 8-cycle sample keeps looping";
    const auto& v = e->voicePool ()[0];
    // One second of output reads about 44000 sample frames from an 800-frame sample, so the
    // position has wrapped many times by now. It may lie up to one frame past the loop end.
    EXPECT_GE (v.position, v.loopStart);
    EXPECT_LT (v.position, v.loopEnd + 1.0);

    // A one-shot ends at its sample's end; until-release plays on to its end after note off.
    auto oneShot = ready (SoundFontFixture::single (SoundFontFixture::sine (100, 8, 44000, 69, false)));
    play (*oneShot, 0, 69);
    run (*oneShot, 2000);
    EXPECT_EQ (oneShot->activeVoiceCount (), 0) << "800 frames at 44 kHz is about 873 samples at 48 kHz";

    auto tail = SoundFontFixture::single (SoundFontFixture::sine (100, 8, 44000, 69), {{test::genReleaseVolEnv, 3000}});
    // Replaces the last generator of the zone with sample mode 3, looping until release. The
    // release set above is 3000 timecents, about 5.7 s, so a voice that ends within the 2000
    // frames after note off has run out of sample and not faded out.
    tail.instruments[0].zones[0].gens.back () = {test::genSampleModes, 3};
    auto untilRelease = ready (tail);
    play (*untilRelease, 0, 69);
    run (*untilRelease, 9600);
    EXPECT_EQ (untilRelease->activeVoiceCount (), 1) << "loops while held";
    untilRelease->noteOff (0, 69);
    run (*untilRelease, 2000);
    EXPECT_EQ (untilRelease->activeVoiceCount (), 0) << "plays out to its end after note off";
}

TEST (SoundFontEngine, TinyLoopsAtHighPitchStayInTheirLoop)
{
    auto f = SoundFontFixture::single (SoundFontFixture::sine (2, 4, 44000, 20));
    auto e = ready (f);
    ASSERT_NE (e, nullptr);
    // Key 127 lies 107 semitones above the root, a factor of about 483, or some 443 sample frames
    // per output frame. Subtracting the loop length just once per step could not bring the
    // position back into so short a loop.
    play (*e, 0, 127); // about 100 loop lengths a sample
    run (*e, 4800);
    EXPECT_EQ (e->activeVoiceCount (), 1);
}
