/*
 * Runs the whole sampler as a host would: a file is loaded, settings are changed, prepareToPlay is
 * called, and MIDI goes through renderBlock in blocks of 128 frames while the left channel is
 * collected. The checks then look at the pitch, onset, peak or exact equality of that channel.
 * Tests of refused files load a good sample first, so that a refusal can be seen to leave it
 * alone, with the reason in getLastLoadError or, for a sound that is too large, in getLoadNotice.
 * decodeSoundFile is also called on its own for its limits.
 */
#include "instruments/BuiltInSampler.h"
#include "tests/instruments/sampler/SamplerTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/HostileAudio.h"
#include "tests/support/NamedPipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace quirkstave;

namespace
{
constexpr double outputRate = 48000.0;
constexpr int blockSize = 128;

/** Renders `blocks` blocks; `events` go into the first one. Returns the left channel. */
std::vector<float> render (BuiltInSampler& s, int blocks, const juce::MidiBuffer& events = {})
{
    std::vector<float> left;
    // The buffer is reused without being cleared, so renderBlock has to overwrite what the last
    // block left.
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        // Later blocks get an empty MidiBuffer: the same note-on again would restart the note
        // every 128 frames.
        s.renderBlock (buffer, b == 0 ? events : juce::MidiBuffer ());
        left.insert (left.end (), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return left;
}

// The position counts frames inside the block that gets the event, so it belongs in 0..127.
// Velocity 100 is below full, which the test of levels above 24 dB accounts for as 100 / 127.
juce::MidiBuffer noteOn (int channel, int note, int at = 0)
{
    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), at);
    return m;
}

double centsBetween (double a, double b)
{
    return 1200.0 * std::log2 (a / b);
}
} // namespace

TEST (BuiltInSampler, RootDetectionFindsPitchedSoundsAndLeavesOthersAt60)
{
    test::ScratchFolder scratch;
    struct Case
    {
        const char* name;
        juce::StringArray synth;
        int expectedRoot;
    };
    // 440 Hz is key 69 and 130.81 Hz lies 21 semitones below it, at key 48. Noise and silence have
    // no pitch to find and keep the default of 60.
    const Case cases[] = {
        {"a440.wav", {"1", "sine", "440"}, 69},
        {"c3.wav", {"1", "sine", "130.81"}, 48},
        {"noise.wav", {"1", "whitenoise"}, 60},
        {"silence.wav", {"1", "sine", "440", "vol", "0"}, 60},
    };
    for (const auto& c : cases)
    {
        BuiltInSampler s;
        auto file = test::soxSound (scratch.path (), c.name, 44100.0, 1, c.synth);
        if (juce::String (c.name) == "silence.wav")
        {
            file = scratch.file (c.name);
            ASSERT_EQ (test::runTool ({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", file.getFullPathName (),
                                       "trim", "0", "1"}),
                       0);
        }
        ASSERT_TRUE (s.loadSample (file)) << s.getLastLoadError ();
        EXPECT_EQ (s.getRootNote (), c.expectedRoot) << c.name;
        EXPECT_EQ (s.getSampleName (), juce::String (c.name).upToLastOccurrenceOf (".", false, false));
    }
}

TEST (BuiltInSampler, PlayedKeysSoundAtTheirEqualTemperedPitch)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    // The file is at 44.1 kHz and the output at 48, so the cases also test the rate conversion.
    // Two seconds are enough for the highest key: 76 reads about 1.5 s of sound during one second
    // of output.
    ASSERT_TRUE (s.loadSample (test::soxSound (scratch.path (), "a440.wav", 44100.0, 1, {"2", "sine", "440"})));
    ASSERT_EQ (s.getRootNote (), 69);
    s.setBendRanges (2, 12, false);
    s.prepareToPlay (outputRate);

    struct Case
    {
        int channel, key, bend; // bend as the 14-bit wheel value
        double bendSemitones;
    };
    const Case cases[] = {
        {2, 69, 8192, 0.0}, {2, 57, 8192, 0.0},  {2, 76, 8192, 0.0},
        {1, 64, 8192, 0.0}, {3, 69, 12288, 1.0}, // half a wheel of a two-semitone range
    };
    for (const auto& c : cases)
    {
        s.prepareToPlay (outputRate); // silences every voice
        juce::MidiBuffer events;
        // The wheel goes in before the note at the same frame, so the note starts already bent:
        // (12288 - 8192) / 8192 = 0.5 of two semitones gives one.
        events.addEvent (juce::MidiMessage::pitchWheel (c.channel, c.bend), 0);
        events.addEvent (juce::MidiMessage::noteOn (c.channel, c.key, (juce::uint8) 100), 0);
        auto out = render (s, 48000 / blockSize, events);
        // 2400 frames are 50 ms; the pitch is measured on the 45,600 left, with no rising level to
        // smear the peak.
        out.erase (out.begin (), out.begin () + 2400); // past the attack
        const double expected = 440.0 * std::exp2 ((c.key - 69 + c.bendSemitones) / 12.0);
        const double f0 = test::numpyF0 (out, outputRate);
        EXPECT_NEAR (centsBetween (f0, expected), 0.0, 1.0) << "key " << c.key << " f0 " << f0;
    }
}

TEST (BuiltInSampler, NotesStartOnTheirSample)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    ASSERT_TRUE (s.loadSample (test::soxSound (scratch.path (), "a.wav", 48000.0, 1, {"1", "sine", "440"})));
    // A sine at frame 0 is zero, so firstOnset would report its second frame. At frame 27 it has
    // run 0.2475 of a period, almost to its peak, and the first frame played is already loud.
    s.setPlayRange (27, 48000); // a frame that is not a zero crossing
    s.setAttack (0.0);
    // The first and last frames of a block and two between: at 127 just a single frame of the note
    // fits into the block.
    for (int p : {0, 1, 37, 127})
    {
        s.prepareToPlay (outputRate);
        // Two empty blocks come first, so the offset is counted from the note's own block and not
        // from the start of playing.
        render (s, 2);
        const auto out = render (s, 1, noteOn (2, 69, p));
        EXPECT_EQ (test::firstOnset (out.data (), (int) out.size ()), p);
    }
}

TEST (BuiltInSampler, DamagedAndOversizedFilesAreRefusedOrBounded)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    const auto good = test::soxSound (scratch.path (), "good.wav", 44100.0, 1, {"0.1", "sine", "440"});
    ASSERT_TRUE (s.loadSample (good));

    // A WAV header that asks for 1 GiB of data behind it, in a 44-byte file.
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    // The size fields are little-endian, as writeInt writes them. The RIFF size is the data size
    // plus 36, the header bytes that follow it, so the header agrees with itself and just the
    // missing data gives it away.
    header.writeInt (0x40000024);
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);
    header.writeShort (2);
    header.writeInt (48000);
    header.writeInt (48000 * 4);
    header.writeShort (4);
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt (0x40000000);
    const auto liar = scratch.file ("liar.wav");
    ASSERT_TRUE (liar.replaceWithData (header.getData (), header.getDataSize ()));
    const auto text = scratch.file ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not a sound at all"));

    for (const auto& bad : {liar, text, scratch.path (), scratch.file ("gone.wav")})
    {
        EXPECT_FALSE (s.loadSample (bad)) << bad.getFileName ();
        EXPECT_TRUE (s.getLastLoadError ().isNotEmpty ()) << bad.getFileName ();
        EXPECT_EQ (s.getSamplePath (), good.getFullPathName ()) << "the playing sample and its path stay";
        EXPECT_EQ (s.getSampleName (), "good");
    }
    EXPECT_FALSE (s.loadSample (juce::String ()));

    // The same header followed by a second of real audio loads that second.
    juce::MemoryBlock padded (header.getData (), header.getDataSize ());
    // One second at 4 bytes a frame, two channels of 16 bits. The header still claims 268,435,456
    // frames, so a count of 48,000 means that the length comes from the bytes that are there.
    std::vector<char> frames (48000 * 4, 0);
    padded.append (frames.data (), frames.size ());
    const auto truncated = scratch.file ("truncated.wav");
    ASSERT_TRUE (truncated.replaceWithData (padded.getData (), padded.getSize ()));
    ASSERT_TRUE (s.loadSample (truncated)) << s.getLastLoadError ();
    EXPECT_EQ (s.snapshot ().frames, 48000);
}

// A state may name a named pipe where a sound should be: opening one waits for a writer forever.
TEST (BuiltInSampler, ANamedPipeIsRefusedWithoutWaiting)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    const auto good = test::soxSound (scratch.path (), "good.wav", 44100.0, 1, {"0.1", "sine", "440"});
    ASSERT_TRUE (s.loadSample (good));
    const test::NamedPipe pipe (scratch.file ("pipe.wav"));
    ASSERT_TRUE (pipe.exists ());

    // Starts as true, so the later check fails unless the load returned false.
    bool loaded = true;
    EXPECT_TRUE (pipe.runWithin (std::chrono::seconds (10), [&] { loaded = s.loadSample (pipe.path ()); }))
        << "the load waited on the pipe";
    EXPECT_FALSE (loaded);
    EXPECT_EQ (s.getLastLoadError (), "\"pipe.wav\" is not a sound file.");
    EXPECT_EQ (s.getSamplePath (), good.getFullPathName ()) << "the playing sample stays";

    DecodedSound decoded;
    EXPECT_TRUE (
        pipe.runWithin (std::chrono::seconds (10), [&] { decoded = decodeSoundFile (juce::File (pipe.path ())); }));
    EXPECT_EQ (decoded.audio, nullptr);
}

// The decoder's own limits, as the kit's pads use them (the sampler lifts the length's).
TEST (BuiltInSampler, LengthAndChannelsAreCapped)
{
    test::ScratchFolder scratch;
    // Eleven minutes at a low rate keeps the file small; ten of them are kept.
    const auto longFile = test::soxSound (scratch.path (), "long.wav", 1000.0, 1, {"660", "sine", "50"});
    const auto decoded = decodeSoundFile (longFile);
    ASSERT_NE (decoded.audio, nullptr) << decoded.error;
    EXPECT_EQ (decoded.audio->getNumSamples (), 600000);

    const auto capped = decodeSoundFile (longFile, 12345);
    ASSERT_NE (capped.audio, nullptr);
    EXPECT_EQ (capped.audio->getNumSamples (), 12345);

    // A byte limit refuses before anything is decoded, and says what the sound would take.
    const auto over = decodeSoundFile (longFile, maxSoundFrames, 600000 * 4 - 1);
    EXPECT_EQ (over.audio, nullptr);
    EXPECT_TRUE (over.tooLarge);
    EXPECT_EQ (over.bytes, 600000 * 4);
    const auto fits = decodeSoundFile (longFile, maxSoundFrames, 600000 * 4);
    ASSERT_NE (fits.audio, nullptr);
    EXPECT_FALSE (fits.tooLarge);

    const auto six = test::soxSound (scratch.path (), "six.flac", 48000.0, 6, {"0.1", "sine", "440"});
    const auto surround = decodeSoundFile (six);
    ASSERT_NE (surround.audio, nullptr) << surround.error;
    EXPECT_EQ (surround.audio->getNumChannels (), 2);
    EXPECT_EQ (decodeSoundFile (six, maxSoundFrames, std::numeric_limits<juce::int64>::max (), 600.0, 99)
                   .audio->getNumChannels (),
               6);

    for (const char* name : {"a.aiff", "a.ogg", "a.flac"})
    {
        const auto f = test::soxSound (scratch.path (), name, 44100.0, 2, {"0.2", "sine", "440"}, 0);
        const auto d = decodeSoundFile (f);
        ASSERT_NE (d.audio, nullptr) << name << ": " << d.error;
        // 0.2 s at 44.1 kHz are 8820 frames. The margin leaves room for lossy formats, which need
        // not keep the length to the frame.
        EXPECT_NEAR (d.audio->getNumSamples (), 8820, 1200) << name;
    }
}

// The sampler keeps every channel of its sound, each the file's own, and plays the first two: six
// channels sound as the stereo file of their first two (32-bit files: no dither tells them apart).
TEST (BuiltInSampler, EveryChannelIsDecodedAndTheFirstTwoPlay)
{
    test::ScratchFolder scratch;
    // sox gives each tone its own channel in turn. The frequencies sit at the even indices from 2,
    // so channel c is tones[2 + 2 * c]: channel 1 reads index 4, 500 Hz.
    const juce::StringArray tones{"0.5",  "sine", "300",  "sine", "500",  "sine", "700",
                                  "sine", "1100", "sine", "1300", "sine", "1700"};
    BuiltInSampler six;
    ASSERT_TRUE (six.loadSample (test::soxSound (scratch.path (), "six.wav", 48000.0, 6, tones, 32)));
    const auto* data = six.displaySample ();
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->numChannels, 6);
    ASSERT_EQ (data->audio->getNumChannels (), 6);
    for (int c = 0; c < 6; ++c)
    {
        const double hz = tones[2 + 2 * c].getDoubleValue ();
        const float* x = data->audio->getReadPointer (c);
        double worst = 0.0;
        for (int n = 0; n < data->numSamples; ++n)
            worst =
                std::max (worst, std::abs (x[n] - std::sin (2.0 * juce::MathConstants<double>::pi * hz * n / 48000.0)));
        EXPECT_LT (worst, 1e-3) << "channel " << c << " holds its " << hz << " Hz";
    }

    BuiltInSampler two;
    ASSERT_TRUE (two.loadSample (
        test::soxSound (scratch.path (), "two.wav", 48000.0, 2, {"0.5", "sine", "300", "sine", "500"}, 32)));
    for (auto* s : {&six, &two})
    {
        // A fixed root takes root detection out of the comparison: the two files must play at the
        // same pitch to match frame for frame.
        s->setRootNote (60);
        s->prepareToPlay (outputRate);
    }
    EXPECT_EQ (render (six, 40, noteOn (2, 64)), render (two, 40, noteOn (2, 64)));
}

// A compressed header's length is a claim the data must keep: a file that cannot give the
// frames it claims is refused with a reason, never loaded as gigabytes of silence. The same
// formats with honest headers load at their length.
TEST (BuiltInSampler, AHeaderClaimingMoreThanTheFileHoldsIsRefused)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    const auto good = test::soxSound (scratch.path (), "good.wav", 44100.0, 1, {"0.1", "sine", "440"});
    ASSERT_TRUE (s.loadSample (good));

    struct Case
    {
        const char* what;
        juce::File file;
    };
    // The FLAC's claim is 1.6 GB as stereo floats, below the 2048 MB a sample may take, so the
    // size limit does not catch it. It has to be refused because its frames are missing.
    const Case liars[] = {
        {"FLAC of 200,000,000 frames", test::flacClaimingFrames (scratch.file ("liar.flac"), 200000000)},
        {"MP3 of 2^31 - 1 frames", test::mp3ClaimingFrames (test::ffmpegMp3 (scratch.file ("liar.mp3")), 0x7fffffff)},
    };
    for (const auto& c : liars)
    {
        EXPECT_FALSE (s.loadSample (c.file)) << c.what;
        EXPECT_TRUE (s.getLastLoadError ().contains (c.file.getFileName ())) << c.what << ": " << s.getLastLoadError ();
        EXPECT_TRUE (s.getLoadNotice ().isEmpty ()) << c.what << ": not a sound too large, a damaged one";
        EXPECT_EQ (s.getSampleName (), "good") << c.what << ": the playing sample stays";
    }

    const Case honest[] = {
        {"FLAC", test::soxSound (scratch.path (), "honest.flac", 48000.0, 2, {"1", "sine", "440"}, 0)},
        {"Ogg", test::soxSound (scratch.path (), "honest.ogg", 48000.0, 2, {"1", "sine", "440"}, 0)},
        {"MP3", test::ffmpegMp3 (scratch.file ("honest.mp3"))},
        // vorbisfile takes the length from the pages it can check, not from the last one's word.
        {"Ogg whose last page claims 200,000,000 frames",
         test::oggClaimingFrames (test::soxSound (scratch.path (), "liar.ogg", 48000.0, 2, {"1", "sine", "440"}, 0),
                                  200000000)},
    };
    for (const auto& c : honest)
    {
        ASSERT_TRUE (s.loadSample (c.file)) << c.what << ": " << s.getLastLoadError ();
        // 2400 frames are 5 % of the second, room for the padding that MP3 encoders add.
        EXPECT_NEAR (s.snapshot ().frames, 48000, 2400) << c.what;
    }
}

// NaN and infinity in a float file read as silence: what plays around them plays, and nothing
// that is not a number reaches the output.
TEST (BuiltInSampler, SamplesThatAreNotNumbersPlayAsSilence)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    const auto file = test::writeFloatWav (scratch.file ("nan.wav"), test::sineWithNonFinite ());
    ASSERT_TRUE (s.loadSample (file)) << s.getLastLoadError ();
    // Looping keeps the note going through all 5120 frames even if the sound is shorter, and the
    // root key plays it without a shift in pitch.
    s.setLoopMode (1);
    s.prepareToPlay (outputRate);
    const auto out = render (s, 40, noteOn (1, s.getRootNote ()));
    float peak = 0.0f;
    for (const float v : out)
    {
        // A NaN that enters a recursive filter stays in its state, so the whole output is checked
        // and not just the frames where the bad samples lie.
        ASSERT_TRUE (std::isfinite (v));
        peak = std::max (peak, std::abs (v));
    }
    EXPECT_GT (peak, 0.1f) << "the sine between them plays";
}

// The sampler takes a recording however long it is: past ten minutes and past 2^25 frames. Its
// last second, a tone after more than nine hours of silence, is what plays from the play range's end.
TEST (BuiltInSampler, ASampleOfAnyLengthLoadsWhole)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    const auto file =
        test::soxSound (scratch.path (), "night.flac", 1000.0, 1, {"1", "sine", "100", "pad", "33599", "0"}, 8);
    ASSERT_TRUE (s.loadSample (file)) << s.getLastLoadError ();
    constexpr int frames = 33600 * 1000;
    // 33,600 s at 1000 Hz is just over 2^25 = 33,554,432. The assertion keeps the test meaningful
    // if maxSoundFrames grows.
    static_assert (frames > maxSoundFrames);
    EXPECT_EQ (s.snapshot ().frames, frames);
    EXPECT_EQ (s.getPlayEnd (), frames);
    EXPECT_TRUE (s.getLoadNotice ().isEmpty ());

    // The last 1000 frames are the tone. 40 blocks are 107 ms, about ten periods of 100 Hz, enough
    // to reach its peak.
    s.setPlayRange (frames - 1000, frames);
    s.setAttack (0.0);
    s.prepareToPlay (outputRate);
    const auto out = render (s, 40, noteOn (2, s.getRootNote ()));
    float peak = 0.0f;
    for (const float v : out)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.1f) << "the tone at the very end sounds";
}

// Only memory bounds a sound: a header that claims more audio than 2 GB holds is refused before
// anything is allocated, the playing sample stays, and the user is told why.
TEST (BuiltInSampler, ASoundTooLargeToHoldIsRefusedWithANotice)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    const auto good = test::soxSound (scratch.path (), "good.wav", 44100.0, 1, {"0.1", "sine", "440"});
    ASSERT_TRUE (s.loadSample (good));

    // 4,294,901,760 mono frames come to about 17 GB as floats, and the count itself does not fit
    // an int, so the refusal has to work from wider numbers.
    const auto liar = test::flacOfFourBillionFrames (scratch.file ("huge.flac"));
    EXPECT_FALSE (s.loadSample (liar));
    EXPECT_EQ (s.getLoadNotice (), "\"huge.flac\" was not loaded: a sample may take at most 2048 MB once decoded.");
    EXPECT_EQ (s.getSampleName (), "good") << "the playing sample stays";
    EXPECT_TRUE (s.loadSample (good));
    EXPECT_TRUE (s.getLoadNotice ().isEmpty ()) << "the next load clears it";
}

TEST (BuiltInSampler, SampleBoundSettersClampAsTheSoundAllows)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    s.setRootNote (40); // no sample: nothing changes
    EXPECT_EQ (s.getRootNote (), 60);
    EXPECT_EQ (s.getCrossfade (), 512);

    // 1000 frames at 10 kHz
    ASSERT_TRUE (s.loadSample (test::soxSound (scratch.path (), "k.wav", 10000.0, 1, {"0.1", "sine", "440"})));
    ASSERT_EQ (s.snapshot ().frames, 1000);
    // An end at or before the start is moved to one frame past it, so a loop holds at least one
    // frame.
    s.setLoopPoints (500, 400);
    EXPECT_EQ (s.getLoopStart (), 500);
    EXPECT_EQ (s.getLoopEnd (), 501);
    s.setLoopPoints (-20, 5000);
    EXPECT_EQ (s.getLoopStart (), 0);
    EXPECT_EQ (s.getLoopEnd (), 1000);
    s.setCrossfade (10000);
    EXPECT_EQ (s.getCrossfade (), 0) << "no loop mode: no crossfade";
    s.setLoopMode (1);
    s.setLoopPoints (100, 700);
    s.setCrossfade (10000);
    // Half of the 600-frame loop. The loop start of 100 does not lower the setting, though the
    // frames before a loop do limit the crossfade table that SampleData builds.
    EXPECT_EQ (s.getCrossfade (), 300);
    s.setPlayRange (900, 10);
    EXPECT_EQ (s.getPlayStart (), 900);
    EXPECT_EQ (s.getPlayEnd (), 901);
}

TEST (BuiltInSampler, RetiredSamplesWaitForTwoBlockStarts)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    ASSERT_TRUE (s.loadSample (test::soxSound (scratch.path (), "k.wav", 10000.0, 1, {"0.1", "sine", "440"})));
    // Each call puts a new record in place and retires the old one, so 1000 calls leave 1000
    // waiting.
    for (int i = 0; i < 1000; ++i)
        s.setRootNote (i % 128);
    EXPECT_EQ (s.getRetiredCount (), 1000u) << "no block ran, so none may go";
    render (s, 1);
    s.setRootNote (1);
    EXPECT_EQ (s.getRetiredCount (), 1001u) << "one block start is not enough";
    render (s, 1);
    // The setter also clears out what may go. The first 1000 have now seen two block starts; the
    // one from after the first block has seen one and the one just retired none, so 2 remain.
    s.setRootNote (2);
    EXPECT_EQ (s.getRetiredCount (), 2u) << "the two records retired during the last block remain";
}

TEST (BuiltInSampler, ChannelOneSharesFourteenVoicesAndMemberChannelsOwnOne)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    ASSERT_TRUE (s.loadSample (test::soxSound (scratch.path (), "k.wav", 48000.0, 1, {"1", "sine", "440"})));
    s.setLoopMode (1);
    s.setAttack (0.0);
    s.prepareToPlay (outputRate);
    // Fifteen channel-1 notes and one on channel 16: the level is the sum of sounding voices.
    juce::MidiBuffer chord;
    // One note more than the fourteen voices channel 1 shares. The extra one has to be dealt with
    // inside that group, without taking the voice of channel 16.
    for (int n = 0; n < 15; ++n)
        chord.addEvent (juce::MidiMessage::noteOn (1, 40 + n, (juce::uint8) 127), 0);
    chord.addEvent (juce::MidiMessage::noteOn (16, 90, (juce::uint8) 127), 0);
    render (s, 4, chord);
    juce::MidiBuffer offs;
    for (int n = 0; n < 15; ++n)
        offs.addEvent (juce::MidiMessage::noteOff (1, 40 + n), 0);
    // 400 blocks are a little over a second, long enough for the releases to die away and longer
    // than the sound itself, so what is left comes from a looping voice.
    render (s, 400, offs);
    // After releasing every channel-1 note the channel-16 voice still sounds.
    const auto tail = render (s, 4);
    float peak = 0.0f;
    for (auto v : tail)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.3f);
    juce::MidiBuffer off16;
    // The note was started as key 90 and is released with key 1: a member channel has one voice,
    // so its note-off need not match.
    off16.addEvent (juce::MidiMessage::noteOff (7 + 9, 1), 0); // any note number releases it
    render (s, 400, off16);
    const auto silent = render (s, 2);
    EXPECT_EQ (test::firstOnset (silent.data (), (int) silent.size ()), -1);
}

TEST (BuiltInSampler, LevelSilencesAtMinus59AndTheClipHoldsTheOutput)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    ASSERT_TRUE (s.loadSample (test::soxSound (scratch.path (), "k.wav", 48000.0, 1, {"1", "square", "440"})));
    s.setLoopMode (1);
    s.setLevel (12.0);
    s.prepareToPlay (outputRate);
    juce::MidiBuffer chord;
    for (int ch = 2; ch <= 6; ++ch)
        chord.addEvent (juce::MidiMessage::noteOn (ch, 60, (juce::uint8) 127), 0);
    // Five full-scale squares at +12 dB, a gain of about 4, would add up to near 20, so the output
    // goes far past what the clip lets through.
    auto loud = render (s, 200, chord);
    for (auto v : loud)
        ASSERT_LE (std::abs (v), 1.0f);
    // A plain -59 dB is a gain of 0.0011, which would leave five voices at about 0.006. Staying
    // under 1e-6 shows that this level means silence. The notes are still held and looping, and
    // the 200 blocks let the level settle.
    s.setLevel (-59.0);
    render (s, 200);
    const auto quiet = render (s, 4);
    EXPECT_EQ (test::firstOnset (quiet.data (), (int) quiet.size (), 1e-6f), -1);
}

TEST (BuiltInSampler, EventsOnOtherChannelsLeaveAVoiceAlone)
{
    test::ScratchFolder scratch;
    const auto sound = test::soxSound (scratch.path (), "k.wav", 48000.0, 2, {"1", "sine", "330"});

    // With `crowd` every block also carries expression for the other member channels and the
    // shared channel, where no note sounds, at positions that split the block finely.
    const auto play = [&sound] (bool crowd)
    {
        BuiltInSampler s;
        EXPECT_TRUE (s.loadSample (sound));
        s.setLoopMode (1);
        s.setLoopPoints (2000, 40000);
        s.setFilterType (SynthFilter::lowPass24);
        s.setFilterCutoff (600.0);
        s.setFilterResonance (0.5);
        s.prepareToPlay (outputRate);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < 60; ++b)
        {
            juce::MidiBuffer events;
            if (b == 0)
                events.addEvent (juce::MidiMessage::noteOn (2, 62, (juce::uint8) 100), 3);
            if (b == 2)
                events.addEvent (juce::MidiMessage::channelPressureChange (2, 120), 50); // the cutoff glides up
            if (crowd)
                for (int ch = 1; ch <= 16; ++ch)
                    if (ch != 2)
                    {
                        // Positions depend on channel and block: channel 3 has its events at
                        // frames 21 and 39 in block 0 and one frame later in the next, so the
                        // splits shift from block to block.
                        events.addEvent (juce::MidiMessage::pitchWheel (ch, 8192 + 100 * ch), (ch * 7 + b) % blockSize);
                        events.addEvent (juce::MidiMessage::channelPressureChange (ch, ch * 5),
                                         (ch * 13 + b) % blockSize);
                    }
            s.renderBlock (buffer, events);
            out.insert (out.end (), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return out;
    };
    const auto alone = play (false), crowded = play (true);
    // The note comes at frame 3, so an onset above 0 rules out silence, which firstOnset reports
    // as -1 and which would match trivially.
    ASSERT_GT (test::firstOnset (alone.data (), (int) alone.size ()), 0);
    for (size_t k = 0; k < alone.size (); ++k)
        ASSERT_EQ (crowded[k], alone[k]) << "frame " << k;
}

TEST (BuiltInSampler, BlocksAllocateNothing)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    ASSERT_TRUE (s.loadSample (test::soxSound (scratch.path (), "k.wav", 48000.0, 2, {"1", "sine", "440"})));
    s.setLoopMode (1);
    s.setLoopPoints (1000, 40000);
    s.setFilterCutoff (3000.0);
    s.prepareToPlay (outputRate);
    juce::MidiBuffer events;
    for (int ch = 1; ch <= 16; ++ch)
    {
        events.addEvent (juce::MidiMessage::noteOn (ch, 40 + ch, (juce::uint8) 100), ch);
        events.addEvent (juce::MidiMessage::pitchWheel (ch, 9000), ch + 20);
        events.addEvent (juce::MidiMessage::channelPressureChange (ch, 90), ch + 30);
        events.addEvent (juce::MidiMessage::controllerEvent (ch, 74, 64), ch + 40);
    }
    juce::AudioBuffer<float> buffer (2, blockSize);
    // One block runs before the count begins, so what a first block may set up is not counted. The
    // same events then come with every block, so note-ons for channels already sounding are
    // covered too.
    s.renderBlock (buffer, events);
    test::AllocationScope scope;
    for (int i = 0; i < 100; ++i)
        s.renderBlock (buffer, events);
    EXPECT_EQ (scope.count (), 0u);
}

TEST (BuiltInSampler, InitialisingTheSoundKeepsTheSampleAndItsSettings)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    ASSERT_TRUE (s.loadSample (test::soxSound (scratch.path (), "k.wav", 48000.0, 1, {"0.5", "sine", "440"})));
    s.setRootNote (50);
    s.setLoopMode (2);
    s.setLoopPoints (1000, 20000);
    s.setPlayRange (10, 22000);
    s.setCrossfade (300);
    // From here on each value differs from the default checked below, as a reset that skipped one
    // would otherwise go unseen.
    s.setLevel (-12.0);
    s.setOctave (2);
    s.setSemitone (-5);
    s.setInterpolation (0);
    s.setAttack (1.0);
    s.setHold (0.5);
    s.setDecay (2.0);
    s.setSustain (0.25);
    s.setRelease (3.0);
    s.setFilterEnabled (false);
    s.setFilterType (7);
    s.setFilterCutoff (500.0);
    s.setFilterResonance (0.9);
    s.setFilterDrive (0.7);
    s.setFilterMix (0.3);
    // Taken after the setters, which may clamp what they are given, so the comparison is with what
    // was held just before the reset.
    const auto kept = s.getSettings ();

    s.resetSound ();

    const auto sound = s.getSound ();
    EXPECT_EQ (sound.levelDb, 0.0);
    EXPECT_EQ (sound.octave, 0);
    EXPECT_EQ (sound.semitone, 0);
    EXPECT_EQ (sound.interpolation, 1);
    EXPECT_EQ (sound.attack, 0.005);
    EXPECT_EQ (sound.hold, 0.0);
    EXPECT_EQ (sound.decay, 0.1);
    EXPECT_EQ (sound.sustain, 1.0);
    EXPECT_EQ (sound.release, 0.05);
    EXPECT_TRUE (sound.filterEnabled);
    EXPECT_EQ (sound.filterType, 1);
    EXPECT_EQ (sound.filterCutoff, 20000.0);
    EXPECT_EQ (sound.filterResonance, 0.0);
    EXPECT_EQ (sound.filterDrive, 0.0);
    EXPECT_EQ (sound.filterMix, 1.0);

    EXPECT_TRUE (s.hasSample ());
    const auto after = s.getSettings ();
    EXPECT_EQ (after.rootNote, 50);
    EXPECT_EQ (after.loopMode, kept.loopMode);
    EXPECT_EQ (after.loopStart, kept.loopStart);
    EXPECT_EQ (after.loopEnd, kept.loopEnd);
    EXPECT_EQ (after.playStart, kept.playStart);
    EXPECT_EQ (after.playEnd, kept.playEnd);
    EXPECT_EQ (after.loopCrossfade, 300);

    // The level is back at unity in what plays, not only in what the getter says.
    s.setAttack (0.0);
    s.setLoopMode (1);
    s.setFilterEnabled (false);
    s.prepareToPlay (outputRate);
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 127), 0);
    const auto out = render (s, 200, on);
    float peak = 0.0f;
    // The second half starts after 12,800 frames, which gives the level time to settle. Had the
    // -12 dB stayed, the peak would be about 0.25.
    for (size_t i = out.size () / 2; i < out.size (); ++i)
        peak = std::max (peak, std::abs (out[i]));
    EXPECT_GT (peak, 0.5f);
}

// A level the panel's knob cannot reach (a sketch's) is kept as written: +30 dB lifts a quiet
// sound 31.6 times, and reads back as 30.
TEST (BuiltInSampler, ALevelAbove24DbIsKeptAsWritten)
{
    test::ScratchFolder scratch;
    BuiltInSampler s;
    ASSERT_TRUE (
        s.loadSample (test::soxSound (scratch.path (), "q.wav", 48000.0, 1, {"1", "sine", "440", "vol", "0.01"}, 32)));
    s.setLoopMode (1);
    s.setLevel (30.0);
    EXPECT_EQ (s.getSound ().levelDb, 30.0);
    s.prepareToPlay (outputRate);
    const auto tail = render (s, 200, noteOn (2, 60));
    float peak = 0.0f;
    for (size_t i = tail.size () / 2; i < tail.size (); ++i)
        peak = std::max (peak, std::abs (tail[i]));
    // 0.01 * 0.787 * 31.6 is about 0.249: the sound's peak, velocity 100 of 127 and the gain. A
    // cap at +24 dB would give 0.125, outside the margin.
    EXPECT_NEAR (peak, 0.01f * (100.0f / 127.0f) * std::pow (10.0f, 30.0f / 20.0f), 0.02f) << "a gain of 31.6";

    // Past what a float gain holds it plays as loud as the clip lets it, never NaN.
    s.setLevel (1e300);
    EXPECT_EQ (s.getSound ().levelDb, 1e300);
    const auto loudest = render (s, 200);
    peak = 0.0f;
    for (float v : loudest)
    {
        ASSERT_TRUE (std::isfinite (v));
        peak = std::max (peak, std::abs (v));
    }
    EXPECT_LE (peak, 1.0f);
    EXPECT_GT (peak, 0.99f);
}
