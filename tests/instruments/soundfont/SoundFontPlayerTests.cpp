/*
 * Plays MIDI through a SoundFontPlayer that holds a generated sine font, and judges it by the
 * pitch and level of the output or by the number of active voices. A LoadedPlayer keeps its state
 * from one render call to the next, so the order and length of the calls are part of each test: a
 * short render catches voices while they overlap, a long one lets released notes die away. Other
 * tests watch when a replaced font is freed and whether rendering allocates memory. Cases in a
 * table get a new player each, so no bend or note carries over.
 */
#include "tests/instruments/soundfont/SoundFontTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using test::LoadedPlayer;
using test::SoundFontFixture;

namespace
{
using Events = std::vector<std::pair<int, juce::MidiMessage>>;

SoundFontFixture sineFont (std::vector<SoundFontFixture::Gen> gens = {})
{
    // With 100 samples per period at 44000 Hz the wave is 440 Hz at its root, key 69. An unbent
    // note 69 therefore measures 0 in semitonesOf.
    return SoundFontFixture::single (SoundFontFixture::sine (100, 8, 44000, 69), std::move (gens));
}

// The range must be the one the player uses for that channel, or the bend comes out scaled. Centre
// is 8192: 0.7 semitones of 48 is 119.5 steps up and gives 8311. A full bend up would be 16384,
// one more than 14 bits hold, hence the limit.
juce::MidiMessage wheelFor (int channel, double semitones, double range)
{
    return juce::MidiMessage::pitchWheel (channel,
                                          juce::jlimit (0, 16383, (int) std::lround (8192 + semitones / range * 8192)));
}

// Distance from key 69, so 880 Hz gives 12 and 220 Hz gives -12. The frequency must be above zero.
double semitonesOf (double hz)
{
    return 12.0 * std::log2 (hz / 440.0);
}
} // namespace

TEST (SoundFontPlayer, BendRangesFollowTheOutputModeAndTheManualSetting)
{
    struct Case
    {
        const char* what;
        bool monoMode;
        bool bendAuto;
        int channel;
        double expected; // semitones for a full wheel up
    };
    // The 12 and 48 are set on the player below, but no call in this test sets the 2 of the last
    // row: it is the manual range that the player starts with.
    const Case cases[] = {
        {"MonoBend channel 1 uses the MonoBend range", true, true, 1, 12.0},
        {"MonoBend other channels use the MPE range", true, true, 3, 48.0},
        {"MPE channel 1 uses the MPE range", false, true, 1, 48.0},
        {"manual range everywhere", true, false, 1, 2.0},
    };
    for (const auto& c : cases)
    {
        LoadedPlayer p (sineFont ());
        p.player.setMpeBendRange (12.0, c.monoMode);
        p.player.setPitchBendRange (48.0);
        p.player.setBendAuto (c.bendAuto);
        // The wheel comes before the note at the same sample, so the note is bent from its start.
        // Measuring begins at sample 4800, a tenth of a second in, to leave out the attack.
        const auto out = p.render (48000, {{0, juce::MidiMessage::pitchWheel (c.channel, 16383)},
                                           {0, juce::MidiMessage::noteOn (c.channel, 45, (juce::uint8) 100)}});
        // The incoming wheel 16383 is range x 8191/8192; handed to the engine it becomes its own
        // full wheel, which the engine spans over the whole range.
        const double expected = c.expected + (45 - 69);
        EXPECT_NEAR (semitonesOf (test::zeroCrossingHz (out, 48000.0, 4800)), expected, 0.002) << c.what;
    }
}

TEST (SoundFontPlayer, BendModesAsATable)
{
    // Channel 2 bends over 48 semitones. Glissando strikes the note again at the rounded semitone
    // (the old one then fades); fretted moves the pitch in whole steps with one attack.
    struct Case
    {
        const char* what;
        int mode;
        double bend;
        double expectedSemitones;
        int voicesJustAfter;
    };
    const Case cases[] = {
        {"smooth passes the bend", 0, 0.7, 0.7, 1},
        {"glissando re-strikes above 0.65", 1, 0.7, 1.0, 2},
        {"glissando holds within 0.65", 1, 0.6, 0.0, 1},
        {"glissando to +2", 1, 1.7, 2.0, 2},
        {"fretted rounds without a new attack", 2, 0.7, 1.0, 1},
    };
    for (const auto& c : cases)
    {
        LoadedPlayer p (sineFont ());
        p.player.setBendMode (c.mode);
        p.render (256, {{0, juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100)}});
        // Kept short so that the count below is taken while a note replaced by glissando is still
        // fading. Rendered longer, the old voice would be gone and both kinds of bend would show
        // one voice.
        p.render (128, {{0, wheelFor (2, c.bend, 48.0)}});
        EXPECT_EQ (p.player.getActiveVoiceCount (), c.voicesJustAfter) << c.what;
        const auto out = p.render (48000);
        // One wheel step is 48 / 8192, about 0.006 semitones, so a bend of 0.7 arrives as 0.697.
        // The tolerance has to allow for that rounding.
        EXPECT_NEAR (semitonesOf (test::zeroCrossingHz (out, 48000.0, 4800)), c.expectedSemitones, 0.01) << c.what;
    }
}

TEST (SoundFontPlayer, NoNoteHangsWhenAChannelHoldsMoreThanEightNotes)
{
    // MonoBend puts every note on channel 1: a ninth note and a glissando bend must not leave an
    // engine key that no note off reaches.
    LoadedPlayer p (sineFont ());
    p.player.setMpeBendRange (12.0, true);
    p.player.setBendMode (1);
    Events on, off;
    for (int i = 0; i < 10; ++i)
        on.push_back ({i, juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100)});
    p.render (256, on);
    // Both bends move all the held notes to new engine keys. The note offs below still name the
    // keys first played, 60 to 69, so the player has to remember which engine key each of them now
    // sounds on.
    p.render (128, {{0, wheelFor (1, 1.0, 12.0)}});
    p.render (128, {{0, wheelFor (1, 2.0, 12.0)}});
    for (int i = 0; i < 10; ++i)
        off.push_back ({i, juce::MidiMessage::noteOff (1, 60 + i)});
    p.render (256, off);
    // A tenth of a second for the releases to run out; a voice still active after it is a note
    // that hangs.
    p.render (4800);
    EXPECT_EQ (p.player.getActiveVoiceCount (), 0);
}

TEST (SoundFontPlayer, AChordOfSixteenKeysAChannelKeepsEveryKeySounding)
{
    // A pedalled piano chord over fifteen channels: 240 keys held, all within the voice pool.
    LoadedPlayer p (sineFont ());
    Events on;
    for (int channel = 1; channel <= 15; ++channel)
        for (int key = 0; key < 16; ++key)
            on.push_back ({channel, juce::MidiMessage::noteOn (channel, 40 + 2 * key, (juce::uint8) 100)});
    p.render (256, on);
    // A second and a half later all 240 voices must still be there, so none was taken for another
    // note and none ended by itself.
    p.render (72000);
    EXPECT_EQ (p.player.getActiveVoiceCount (), 240);

    // Each key still finds its note off.
    Events off;
    for (int channel = 1; channel <= 15; ++channel)
        for (int key = 0; key < 16; ++key)
            off.push_back ({channel, juce::MidiMessage::noteOff (channel, 40 + 2 * key)});
    p.render (256, off);
    p.render (4800);
    EXPECT_EQ (p.player.getActiveVoiceCount (), 0);
}

TEST (SoundFontPlayer, AllNotesOffForgetsTheHeldNotes)
{
    LoadedPlayer p (sineFont ());
    p.player.setBendMode (1);
    p.render (128, {{0, juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100)}});
    // Controller 123 is MIDI's All Notes Off. Glissando mode matters here: if the player still had
    // the note on its list, the bend of two semitones further down would strike it again.
    p.render (128, {{0, juce::MidiMessage::controllerEvent (2, 123, 0)}});
    p.render (4800);
    p.render (128, {{0, wheelFor (2, 2.0, 48.0)}});
    EXPECT_EQ (p.player.getActiveVoiceCount (), 0) << "a later bend strikes nothing again";
}

TEST (SoundFontPlayer, PresetSelectionIsClamped)
{
    SoundFontFixture f = sineFont ();
    // Nine more presets make ten, so the last valid index is 9.
    for (int i = 1; i < 10; ++i)
        f.presets.push_back ({"p" + std::to_string (i), (uint16_t) i, 0, {{{}, 0}}});
    LoadedPlayer p (f);
    p.player.selectPreset (500);
    EXPECT_EQ (p.player.getPresetIndex (), 9);
    p.player.selectPreset (-3);
    EXPECT_EQ (p.player.getPresetIndex (), 0);
    p.player.selectPreset (7);
    juce::String error;
    // Index 7 was valid in the old font and is not in this one, which has a single preset.
    ASSERT_TRUE (p.player.loadFont (sineFont ().write (p.scratch.file ("one.sf2")), error));
    EXPECT_EQ (p.player.getPresetIndex (), 0) << "a font with fewer presets resets the index";
}

TEST (SoundFontPlayer, LevelAndClipperNeverPassFullScale)
{
    for (float db : {12.0f, -36.0f})
    {
        LoadedPlayer p (sineFont ({{test::genAttenuation, 0}}));
        p.player.setLevelDb (db);
        p.render (4800); // the level glides to its target
        // Six loud notes on six channels add up well past one voice's level, so at +12 dB
        // something has to hold the peak down.
        Events chord;
        for (int k = 0; k < 6; ++k)
            chord.push_back ({0, juce::MidiMessage::noteOn (2 + k, 60 + k * 4, (juce::uint8) 127)});
        const auto out = p.render (24000, chord);
        float peak = 0.0f;
        // The render returns the left side and leaves the right one in the player's helper, so
        // both have to be read before another render.
        for (size_t i = 0; i < out.size (); ++i)
            peak = std::max ({peak, std::abs (out[i]), std::abs (p.right[i])});
        EXPECT_LE (peak, 1.0f) << db;
        if (db < 0.0f)
        {
            EXPECT_LT (peak, 0.8f) << "no clipping at -36 dB";
        }
    }
}

TEST (SoundFontPlayer, AReplacedFontIsFreedOnlyAfterTwoBlockStarts)
{
    LoadedPlayer p (sineFont ());
    p.render (128, {{0, juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100)}});
    juce::String error;
    // The old font is retired instead of deleted on the spot, as a block already running may still
    // use it. It can go once two later blocks have started and no offline hold is in place.
    ASSERT_TRUE (p.player.loadFont (sineFont ().write (p.scratch.file ("second.sf2")), error));
    EXPECT_EQ (p.player.getRetiredFontCount (), 1);
    p.player.releaseRetiredFonts ();
    EXPECT_EQ (p.player.getRetiredFontCount (), 1) << "no block has started since";
    p.render (128);
    p.player.releaseRetiredFonts ();
    EXPECT_EQ (p.player.getRetiredFontCount (), 1) << "one block start is not enough";
    EXPECT_EQ (p.player.getActiveVoiceCount (), 0) << "the old font's notes stopped with it";
    p.render (128);
    // Taken after the second block start, so the hold is the only thing left that keeps the font.
    // Once it is released the same call frees it.
    p.player.beginOfflineHold ();
    p.player.releaseRetiredFonts ();
    EXPECT_EQ (p.player.getRetiredFontCount (), 1) << "an offline render holds it";
    p.player.releaseOfflineHold ();
    p.player.releaseRetiredFonts ();
    EXPECT_EQ (p.player.getRetiredFontCount (), 0);
}

TEST (SoundFontPlayer, BlocksAllocateNothing)
{
    LoadedPlayer p (sineFont ());
    p.player.setPitchMode (1);
    // Renders once before the counting starts, so that work done only for a first note or block is
    // not counted.
    p.render (1024, {{0, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100)}});
    juce::AudioBuffer<float> audio (2, p.block);
    juce::MidiBuffer midi;
    // Reserves room for the events up front. The loop clears and refills this buffer inside the
    // counted stretch, and growing it there would count against the player.
    midi.ensureSize (4096);
    test::AllocationScope scope;
    for (int b = 0; b < 2000; ++b)
    {
        midi.clear ();
        midi.addEvent (wheelFor (2, std::sin (b * 0.05) * 5.0, 48.0), b % 128);
        if (b % 50 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (3 + b % 10, 40 + b % 40, (juce::uint8) 90), 3);
        // Ends the note struck 25 blocks earlier, so the key is worked out from b - 25: block 75
        // releases key 50, struck in block 50.
        if (b % 50 == 25)
            midi.addEvent (juce::MidiMessage::noteOff (3 + (b - 25) % 10, 40 + (b - 25) % 40), 7);
        midi.addEvent (juce::MidiMessage::channelPressureChange (2, b % 128), 64);
        p.player.renderBlock (audio, midi);
    }
    EXPECT_EQ (scope.count (), 0u);
}

TEST (SoundFontPlayer, CrossfadeModeSwitchesToTheNearestRootOnlyWhenItIsHalfASemitoneNearer)
{
    // Regions rooted every 3 keys; the note sits on its own root.
    SoundFontFixture f;
    SoundFontFixture::Instrument inst{"rooted", {}};
    // Thirteen roots, each covering its own key and one on either side, so no two regions overlap
    // and a note starts with a single voice.
    for (int root = 48; root <= 84; root += 3)
    {
        f.samples.push_back (SoundFontFixture::sine (100, 40, 44000, (uint8_t) root));
        inst.zones.push_back (
            {{SoundFontFixture::range (test::genKeyRange, root - 1, root + 1), {test::genSampleModes, 1}},
             (int) f.samples.size () - 1});
    }
    f.instruments.push_back (inst);
    f.presets.push_back ({"rooted", 0, 0, {{{}, 0}}});

    struct Case
    {
        double bend;
        bool switches;
    };
    // The neighbouring root is 63. At 1.2 the note is 1.2 from its own root and 1.8 from that one,
    // so it stays; at 2.0 it is 2 and 1 away, nearer by a whole semitone, and switches.
    for (const auto c : {Case{0.4, false}, Case{1.2, false}, Case{2.0, true}})
    {
        LoadedPlayer p (f);
        p.player.setPitchMode (1);
        p.render (128, {{0, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100)}});
        p.render (128, {{0, wheelFor (2, c.bend, 48.0)}});
        int most = 0;
        for (int b = 0; b < 20; ++b) // past the 80 ms cooldown of a new note
        {
            p.render (256);
            // Two voices sound only while the crossfade lasts, so the highest count is kept; a
            // look at the end could miss it. Twenty renders of 256 are 5120 samples, about 107 ms
            // at 48 kHz.
            most = std::max (most, p.player.getActiveVoiceCount ());
        }
        EXPECT_EQ (most > 1, c.switches) << "bend " << c.bend;
    }
}

TEST (SoundFontPlayer, ALevelOfZeroPlaysTheFontAtTheEnginesOwnLoudness)
{
    // The player hands its engine a global gain of 0 dB: at level 0 a note leaves as loud as the
    // engine alone renders it.
    const auto font = sineFont ();
    LoadedPlayer p (font);
    const auto played = p.render (9600, {{0, juce::MidiMessage::noteOn (2, 69, (juce::uint8) 64)}});

    const auto bytes = font.bytes ();
    SoundFontMemorySource source (bytes.data (), bytes.size ());
    auto e = SoundFontEngine::load (source);
    ASSERT_NE (e, nullptr);
    // Sets up the bare engine to match the player: the same rate, no gain and the 48-semitone
    // range. Its channels count from 0, so channel 1 here stands for MIDI channel 2 above.
    e->setVoicePoolSize (256);
    e->setOutput (48000.0, 0.0f);
    for (int c = 0; c < 16; ++c)
        e->channel (c)->pitchRange = 48.0f;
    e->setNextNoteChannel (1);
    e->noteOn (0, 69, 64);
    std::vector<float> out (256), direct;
    for (int done = 0; done < 9600; done += 128)
    {
        e->render (out.data (), 128);
        // Keeps the first 128 of the 256 floats from each block. The 75 blocks then give 9600
        // values, as many as the player's render, and the two can be compared over the same
        // samples.
        direct.insert (direct.end (), out.begin (), out.begin () + 128);
    }
    const double ratioDb = 20.0 * std::log10 (test::rms (played, 4800, 9600) / test::rms (direct, 4800, 9600));
    EXPECT_NEAR (ratioDb, 0.0, 0.5);
}

TEST (SoundFontPlayer, AKeyStruckTwiceWithoutANoteOffSoundsUntilItsTwoNoteOffs)
{
    // Two note ons of one key on one channel are two notes: each note off releases the older one.
    LoadedPlayer p (sineFont ());
    // The second strike comes 128 samples after the first with no note off between them, and must
    // add a voice instead of replacing the one that sounds.
    p.render (256, {{0, juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100)},
                    {128, juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100)}});
    p.render (4800);
    EXPECT_EQ (p.player.getActiveVoiceCount (), 2) << "the first note still sounds";
    // The long render after each note off lets the released voice fade, so the count shows the
    // notes still held.
    p.render (128, {{0, juce::MidiMessage::noteOff (2, 69)}});
    p.render (4800);
    EXPECT_EQ (p.player.getActiveVoiceCount (), 1) << "the first note off releases the older note";
    p.render (128, {{0, juce::MidiMessage::noteOff (2, 69)}});
    p.render (4800);
    EXPECT_EQ (p.player.getActiveVoiceCount (), 0);
}
