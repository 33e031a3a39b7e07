/*
 * Checks how taught pads become matcher entries and how kits, take audio and pad samples survive
 * being stored as text or files. Pads made by taughtPad go through buildTriggerBank, or
 * publishTriggerBank into an engine, and the tests then inspect the weights, bars and ranges that
 * come out. The kit tests write pads to XML and read them back, with a Python script as a second,
 * independent reader of the format. Malformed audio texts, odd kit numbers and unreadable sound
 * files have tests of their own, which pin down what is refused, clamped or kept as read.
 */
#include "tests/support/AllocationCounter.h"
#include "tests/support/HostileAudio.h"
#include "voice/setup/TriggerPads.h"
#include "voice/setup/VoicePresetFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace quirkstave;

namespace
{
// Builds a pad with predictable numbers. Template values run from 0.10 to 0.20: 7 and 11 share no
// factor, so the remainder passes through eleven steps before repeating, and t * 3 shifts the
// pattern so that takes differ. Take t sits t dB below db, and takeDbE is a further 4 dB down,
// which the tests call a bloom of 4 dB. Zero takes gives a named pad with nothing to match. The
// running mean tmpl is left at its default even though tmplN is set.
TriggerPad taughtPad (int takes, float br = 0.5f, float db = -20.0f)
{
    TriggerPad pad;
    pad.name = "Pad";
    pad.takeCount = takes;
    pad.tmplN = takes;
    for (int t = 0; t < takes; ++t)
    {
        for (int k = 0; k < TriggerPad::templateSize; ++k)
            pad.templates[(size_t) t][(size_t) k] = 0.1f + 0.01f * (float) ((k * 7 + t * 3) % 11);
        pad.takeDb[(size_t) t] = db - (float) t;
        pad.takeDbE[(size_t) t] = db - (float) t - 4.0f;
        pad.takeBr[(size_t) t] = br + 0.01f * (float) t;
    }
    return pad;
}

/** Twelve takes with one template and one brightness: no spread at all. */
TriggerPad identicalTakes (int type)
{
    // Levels are left alone, so they still fall from -20 to -31 dB; templates, brightness and
    // bloom are what no longer vary.
    auto p = taughtPad (12);
    for (auto& t : p.templates)
        t = p.templates[0];
    p.takeBr.fill (0.5f);
    p.type = type;
    return p;
}

// A temporary folder for one test. The random 64-bit name keeps concurrent runs apart, and the
// destructor removes the folder even when a failed ASSERT returns early from the test.
struct Scratch
{
    Scratch ()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("voice-kit-" + juce::String::toHexString (juce::Random ().nextInt64 ())))
    {
        folder.createDirectory ();
    }
    ~Scratch () { folder.deleteRecursively (); }
    juce::File folder;
};
} // namespace

// Table test: pad makes the input, buildTriggerBank turns it into an entry, and check looks at
// that entry. The passed 5.8 is the frame length in milliseconds by which guard times are divided.
TEST (TriggerBank, EntriesFollowTheirTakesAndTypes)
{
    struct Case
    {
        const char* name;
        std::function<TriggerPad ()> pad;
        std::function<void (const VoiceEngine::TriggerPad&)> check;
    };
    const std::vector<Case> cases{
        {"one take: unit weights and the default bar", [] { return taughtPad (1); },
         [] (const VoiceEngine::TriggerPad& e)
         {
             EXPECT_EQ (e.weights[5], 1.0f);
             EXPECT_EQ (e.simThreshold, 0.7f);
             // The single take was at -20 dB, so -30 is the default and not a measured value.
             EXPECT_EQ (e.levelDb, -30.0f) << "ranges only from two takes";
             EXPECT_EQ (e.confirmFrames, 2) << "an Auto pad without a guess";
             EXPECT_EQ (e.maxClarity, 0.8f);
         }},
        {"two takes set the ranges", [] { return taughtPad (2, 0.3f, -12.0f); },
         [] (const VoiceEngine::TriggerPad& e)
         {
             EXPECT_EQ (e.simThreshold, 0.7f);
             // The takes lie at -12 and -13 dB, so levelDb is the quieter end and loudDb the
             // louder.
             EXPECT_EQ (e.levelDb, -13.0f);
             EXPECT_EQ (e.loudDb, -12.0f);
             EXPECT_NEAR (e.brightLo, 0.3f, 1e-6);
             EXPECT_NEAR (e.brightHi, 0.31f, 1e-6);
             EXPECT_NEAR (e.velOffsetDb, 4.0f, 1e-5);
             EXPECT_LE (e.tiltLo, e.tiltHi);
             // Brightness joins the 32 template values scaled by a quarter, here 0.31 * 0.25 =
             // 0.0775 for the second take.
             EXPECT_NEAR (e.templates[1][32], 0.31f * 0.25f, 1e-6) << "brightness is the 33rd value";
         }},
        {"twelve identical Kick takes", [] { return identicalTakes (1); },
         [] (const VoiceEngine::TriggerPad& e)
         {
             // Identical takes resemble one another perfectly, so the bar ends 0.12 below 1 for a
             // Kick. The same takes typed as Click end 0.09 below, at 0.91.
             EXPECT_NEAR (e.simThreshold, 0.88f, 1e-5);
             EXPECT_EQ (e.levelTolDb, 24.0f);
             // The quotient is about 1000000, where neighbouring floats are 0.0625 apart, hence
             // the wide tolerance of 1.
             EXPECT_NEAR (e.weights[0], 1.0f / 1e-6f, 1.0f) << "no spread: D / reg";
         }},
        {"twelve identical Click takes", [] { return identicalTakes (4); },
         [] (const VoiceEngine::TriggerPad& e)
         {
             EXPECT_NEAR (e.simThreshold, 0.91f, 1e-5);
             EXPECT_EQ (e.confirmFrames, 1);
         }},
        {"negative bloom",
         []
         {
             // Puts takeDbE above takeDb, a bloom of -3 dB, which has to clamp to an offset of 0.
             auto p = taughtPad (3);
             for (int t = 0; t < 3; ++t)
                 p.takeDbE[(size_t) t] = p.takeDb[(size_t) t] + 3.0f;
             return p;
         },
         [] (const VoiceEngine::TriggerPad& e) { EXPECT_EQ (e.velOffsetDb, 0.0f); }},
        {"bloom above 18",
         []
         {
             // A bloom of 30 dB has to clamp to the upper limit of 18.
             auto p = taughtPad (3);
             for (int t = 0; t < 3; ++t)
                 p.takeDbE[(size_t) t] = p.takeDb[(size_t) t] - 30.0f;
             return p;
         },
         [] (const VoiceEngine::TriggerPad& e) { EXPECT_EQ (e.velOffsetDb, 18.0f); }},
        {"reject",
         []
         {
             auto p = taughtPad (2);
             p.type = 5;
             return p;
         },
         [] (const VoiceEngine::TriggerPad& e)
         {
             EXPECT_TRUE (e.isReject);
             EXPECT_EQ (e.maxClarity, 2.0f) << "never vetoed as singing";
         }},
        {"a type outside the table matches as an untyped pad", [] { return identicalTakes (7); },
         [] (const VoiceEngine::TriggerPad& e)
         {
             // Brightness 0.5 with a bloom of 4 dB is what autoTriggerType calls a Click, yet the
             // entry needs 2 confirm frames and not Click's 1. A type outside the table therefore
             // gets no guess from its takes.
             EXPECT_FALSE (e.isReject);
             EXPECT_EQ (e.confirmFrames, 2);
             EXPECT_EQ (e.maxClarity, 0.8f);
             EXPECT_EQ (e.levelTolDb, 20.0f);
             EXPECT_NEAR (e.simThreshold, 0.91f, 1e-5) << "the untyped bar margin";
         }},
        {"a negative mean count has nothing to match",
         []
         {
             // Two takes are present, so it is tmplN and not takeCount that leaves the entry
             // unarmed.
             auto p = taughtPad (2);
             p.tmplN = -3;
             return p;
         },
         [] (const VoiceEngine::TriggerPad& e) { EXPECT_FALSE (e.armed); }},
        {"nothing taught never matches", [] { return TriggerPad (); },
         [] (const VoiceEngine::TriggerPad& e)
         {
             EXPECT_FALSE (e.armed);
             EXPECT_EQ (e.templateCount, 0);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh bank per case keeps values from an earlier pad out of the check. The returned 1
        // counts entries built, not armed ones: the two unarmed cases expect it as well.
        std::array<VoiceEngine::TriggerPad, maxTriggerPads> bank{};
        EXPECT_EQ (buildTriggerBank ({c.pad ()}, 5.8, bank), 1);
        c.check (bank[0]);
    }
}

TEST (TriggerBank, GuardFramesNinthPadAndTheActiveFlag)
{
    std::vector<TriggerPad> pads (9, taughtPad (0));
    pads[0].guardMs = 45.0f;
    std::array<VoiceEngine::TriggerPad, maxTriggerPads> bank{};
    {
        // Pads and bank exist before the scope opens, so their own memory is not counted against
        // the build.
        test::AllocationScope scope;
        EXPECT_EQ (buildTriggerBank (pads, 5.8, bank), 8) << "a ninth pad is never published";
        EXPECT_EQ (scope.count (), 0u) << "the build allocates nothing";
    }
    // 45 / 5.8 is 7.76 and gives 8 frames, so the division is not simply cut down. The neighbour
    // with the default guard gets 5.
    EXPECT_EQ (bank[0].guardFrames, 8);
    EXPECT_EQ (bank[1].guardFrames, 5);

    // The active flag needs two things at once: a pad with something to match and the caller's
    // enable argument. The three publishes take away first the one, then neither, then the other.
    VoiceEngine engine;
    publishTriggerBank (engine, pads, true);
    EXPECT_FALSE (engine.triggersActive.load ()) << "nothing to match";
    // Index 3 lies among the first eight, so this pad does reach the bank.
    pads[3] = taughtPad (4);
    publishTriggerBank (engine, pads, true);
    EXPECT_TRUE (engine.triggersActive.load ());
    publishTriggerBank (engine, pads, false);
    EXPECT_FALSE (engine.triggersActive.load ());

    // The matcher reads the published bank without allocating.
    publishTriggerBank (engine, pads, true);
    PitchTracker::Frame frame{};
    test::AllocationScope scope;
    // One frame in eight is loud (0, 8, up to 56), giving eight jumps in level with quiet
    // stretches between them, so the matcher is run on sound as well as on near silence.
    for (int i = 0; i < 64; ++i)
    {
        frame.rms = i % 8 == 0 ? 0.3f : 0.001f;
        engine.matchTriggers (frame);
    }
    EXPECT_EQ (scope.count (), 0u);
}

TEST (TriggerBank, TwoStrongPadsWeighWhatTellsThemApart)
{
    // Both pads start with the same takes. Adding a constant to value 7 in b's templates moves
    // that pad's mean by 0.5 but leaves the spread between its takes unchanged, so value 7
    // separates the pads and value 8 does not.
    auto a = taughtPad (4), b = taughtPad (4);
    for (auto& t : b.templates)
        t[7] += 0.5f; // b differs from a in value 7 only
    std::array<VoiceEngine::TriggerPad, maxTriggerPads> bank{};
    buildTriggerBank ({a, b}, 5.8, bank);
    EXPECT_GT (bank[0].weights[7], bank[0].weights[8]);
}

TEST (TriggerPads, AutoTypeAndTrim)
{
    // Brightness settles the clearly dark and clearly bright pads. At 0.5 it does not decide, and
    // bloom picks between Click and Snare.
    auto pad = taughtPad (3, 0.3f);
    EXPECT_EQ (autoTriggerType (pad), 1) << "dark: Kick";
    pad = taughtPad (3, 0.7f);
    EXPECT_EQ (autoTriggerType (pad), 3) << "bright: Hi-hat";
    pad = taughtPad (3, 0.5f);
    EXPECT_EQ (autoTriggerType (pad), 4) << "bloom 4 dB: Click";
    // Lowering takeDbE by 3 dB widens the bloom from 4 to 7 dB without touching brightness.
    for (int t = 0; t < 3; ++t)
        pad.takeDbE[(size_t) t] -= 3.0f;
    EXPECT_EQ (autoTriggerType (pad), 2) << "bloom 7 dB: Snare";
    // A single take is too little for a guess; 0 is the type of an Auto pad.
    EXPECT_EQ (autoTriggerType (taughtPad (1)), 0);
    EXPECT_EQ (defaultGuardMs (1), 45.0f);
    EXPECT_EQ (defaultGuardMs (2), 40.0f);
    EXPECT_EQ (defaultGuardMs (3), 30.0f);

    juce::AudioBuffer<float> take (1, 24000);
    take.clear ();
    // The lone impulse is the onset. Trimming starts 480 samples earlier, at 4520, so the impulse
    // moves to index 480 of the 2881 that remain.
    take.setSample (0, 5000, 1.0f);
    trimTakeAudio (take);
    EXPECT_EQ (take.getNumSamples (), 480 + 1 + 2400) << "10 ms before, 50 ms after at 48 kHz";
    EXPECT_EQ (take.getSample (0, 480), 1.0f);
    juce::AudioBuffer<float> early (1, 24000);
    early.clear ();
    // 100 - 480 would be negative, so the cut has to stop at the buffer's start and the impulse
    // stays at index 100.
    early.setSample (0, 100, 1.0f);
    trimTakeAudio (early);
    EXPECT_EQ (early.getSample (0, 100), 1.0f) << "an onset in the first 480 samples keeps its start";
}

TEST (TriggerKit, TakeAudioKeepsItsLengthAcrossRates)
{
    // Half a second at 48 kHz. The stored form runs at 22050 Hz with two bytes a sample, and
    // decoding resamples to whichever rate is asked for, so the duration stays half a second while
    // the sample count changes.
    juce::AudioBuffer<float> take (1, 24000);
    for (int i = 0; i < 24000; ++i)
        take.setSample (0, i, 0.5f * std::sin (0.01f * (float) i));
    const auto text = encodeTakeAudio (take, 48000.0);
    EXPECT_TRUE (text.startsWith ("22050.")) << "11025 samples, 22050 bytes";
    juce::AudioBuffer<float> back;
    ASSERT_TRUE (decodeTakeAudio (text, back, 48000.0));
    EXPECT_EQ (back.getNumSamples (), 24000);
    // Index 1000 maps to position 459.375 at the stored rate, between two samples, so the
    // tolerance has to cover interpolation as well as 16-bit rounding. The sine is slow, about 76
    // Hz, which keeps that error small.
    EXPECT_NEAR (back.getSample (0, 1000), take.getSample (0, 1000), 2e-3);
    ASSERT_TRUE (decodeTakeAudio (text, back, 44100.0));
    EXPECT_EQ (back.getNumSamples (), 22050);
    EXPECT_EQ (encodeTakeAudio (juce::AudioBuffer<float> (), 48000.0), "");

    // Hostile texts are refused before JUCE allocates what they claim.
    const std::vector<std::pair<const char*, juce::String>> hostile{
        {"a huge count", "999999999.AAAA"},
        {"above three seconds", "132302." + juce::String::repeatedString ("A", (132302 * 8 + 5) / 6)},
        {"one byte", "1.A"},
        {"length disagrees", "4.AAAAAAAA"},
        {"no count", ".AAAA"},
        {"a sign", "-4.AAAAAA"},
        {"empty", ""},
    };
    for (const auto& [name, t] : hostile)
    {
        // Starts with ten samples so that the size check proves a refusal empties the buffer.
        juce::AudioBuffer<float> out (1, 10);
        EXPECT_FALSE (decodeTakeAudio (t, out, 48000.0)) << name;
        EXPECT_EQ (out.getNumSamples (), 0) << name;
    }
}

TEST (TriggerKit, AKitWrittenToAFileReadsBackAndPythonSeesTheSameTakes)
{
    // The pad gets values that differ from the defaults, so a field lost on the way shows up as a
    // default when read back.
    Scratch scratch;
    auto pad = taughtPad (3, 0.45f);
    pad.name = "Tongue click";
    pad.note = 40;
    pad.type = 4;
    pad.guardMs = 55.0f;
    pad.cutSelf = true;
    // The path points at no file on purpose: a kit keeps the text whether or not the sample can be
    // found.
    pad.sample = "/nowhere/click.wav";
    pad.tmpl[2] = 0.25f;
    pad.simLo = 0.6f;
    // Only the middle of the three takes has audio, so the test also sees that recordings stay
    // with their take.
    pad.takeAudio[1].setSize (1, 4800);
    pad.takeAudio[1].clear ();
    // A pulse ten samples long still covers about 4.6 samples at 22050 Hz, wide enough for its
    // height to survive the resampling that the script checks.
    for (int i = 10; i < 20; ++i)
        pad.takeAudio[1].setSample (0, i, 0.5f);
    pad.takeHasAudio[1] = true;
    juce::XmlElement root ("QVKit");
    writeKitTriggers (root, {pad, defaultKickPad ()}, 48000.0);
    const auto file = scratch.folder.getChildFile ("Kit.qvkit");
    ASSERT_TRUE (writeVoiceSetupXml (file, root));

    const auto script = scratch.folder.getChildFile ("kit.py");
    // Decodes the kit without help from the C++ side. Lists end in a comma, so 32 template values
    // split into 33 pieces. In the audio, each character's place in tab is six bits, lowest first,
    // and [:n] drops the padding. For 4800 samples n must be 2 * 2205 = 4410, and a peak of 0.5
    // must come out as 16384, give or take one.
    script.replaceWithText (
        "import sys, xml.etree.ElementTree as E\n"
        "t = E.parse(sys.argv[1]).getroot().findall('Trig')\n"
        "assert len(t) == 2 and t[0].get('name') == 'Tongue click' and t[0].get('takeCount') == '3'\n"
        "assert t[0].get('takeDb').endswith(',') and len(t[0].get('bank0').split(',')) == 33\n"
        "a = t[0].get('aud1'); n, s = a.split('.', 1); n = int(n)\n"
        "tab = '.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+'\n"
        "bits = 0\n"
        "for i, c in enumerate(s): bits |= tab.index(c) << (6 * i)\n"
        "data = bits.to_bytes((6 * len(s) + 7) // 8, 'little')[:n]\n"
        "import struct\n"
        "v = struct.unpack('<%dh' % (n // 2), data)\n"
        "assert n == 2 * (4800 * 22050 // 48000), n\n"
        "assert abs(max(v) - 16384) <= 1, max(v)\n"
        "assert 'aud0' not in t[0].attrib\n");
    // A failed assert makes Python exit with a non-zero status, so 0 means the whole script
    // passed. The quotes keep paths with spaces in one piece.
    EXPECT_EQ (
        std::system (
            ("/usr/bin/python3 '" + script.getFullPathName () + "' '" + file.getFullPathName () + "'").toRawUTF8 ()),
        0);

    const auto tree = readVoiceSetupXml (file);
    ASSERT_NE (tree, nullptr);
    const auto pads = readKitPads (*tree, 48000.0);
    ASSERT_EQ (pads.size (), 2u);
    const auto& p = pads[0];
    EXPECT_EQ (p.name, "Tongue click");
    EXPECT_EQ (p.note, 40);
    EXPECT_EQ (p.type, 4);
    EXPECT_EQ (p.guardMs, 55.0f);
    EXPECT_TRUE (p.cutSelf);
    EXPECT_EQ (p.sample, "/nowhere/click.wav");
    EXPECT_EQ (p.takeCount, 3);
    EXPECT_EQ (p.tmplN, 3);
    // The tolerances allow for numbers rounded in the text: half a step of the second decimal for
    // levels and of the third for brightness.
    EXPECT_NEAR (p.takeDb[2], pad.takeDb[2], 0.005f);
    EXPECT_NEAR (p.takeBr[1], pad.takeBr[1], 0.0005f);
    EXPECT_NEAR (p.templates[2][31], pad.templates[2][31], 1e-5f);
    EXPECT_NEAR (p.tmpl[2], 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ (p.simLo, 0.6f);
    EXPECT_FALSE (p.takeHasAudio[0]);
    ASSERT_TRUE (p.takeHasAudio[1]);
    // 2205 stored samples at 22050 Hz are exactly 4800 at 48 kHz, so this length returns without
    // loss.
    EXPECT_EQ (p.takeAudio[1].getNumSamples (), 4800);
    EXPECT_EQ (pads[1].name, "Kick");
}

// Each case parses a small XML text, and check looks at the pads read from it.
TEST (TriggerKit, ReadingRulesAndHostileKits)
{
    struct Case
    {
        const char* name;
        juce::String text;
        std::function<void (const std::vector<TriggerPad>&)> check;
    };
    juce::String ten;
    for (int i = 0; i < 10; ++i)
        ten << "<Trig name=\"P" << i << "\"/>";
    const std::vector<Case> cases{
        {"ten pads load eight", "<QVKit>" + ten + "</QVKit>",
         [] (auto& pads)
         {
             // ASSERT leaves just this lambda, which is enough to keep the index below from
             // running past a short list.
             ASSERT_EQ (pads.size (), 8u);
             EXPECT_EQ (pads[7].name, "P7");
         }},
        {"the root in another case", "<qvkit><Trig name=\"A\"/></qvkit>",
         [] (auto& pads) { EXPECT_EQ (pads[0].name, "A"); }},
        {"no pads: one Kick", "<QVKit/>",
         [] (auto& pads)
         {
             // A kit without pads still gives one to play, whereas a root that is no kit gives an
             // empty list, as the last case shows.
             ASSERT_EQ (pads.size (), 1u);
             EXPECT_EQ (pads[0].name, "Kick");
             EXPECT_EQ (pads[0].note, 36);
         }},
        {"a drum kit's children", "<QVKit><Pad file=\"k.wav\" note=\"38\"/></QVKit>",
         [] (auto& pads)
         {
             // With no Trig children, a Pad child supplies the note, and the fields it lacks take
             // defaults.
             EXPECT_EQ (pads[0].name, "Trigger");
             EXPECT_EQ (pads[0].note, 38);
             EXPECT_TRUE (pads[0].vel);
         }},
        {"short level list", "<QVKit><Trig takeCount=\"3\" takeDb=\"-10,-12,\"/></QVKit>",
         [] (auto& pads)
         {
             // Two levels for three takes: the missing third reads 0 and the take is kept.
             EXPECT_EQ (pads[0].takeDb[1], -12.0f);
             EXPECT_EQ (pads[0].takeDb[2], 0.0f);
         }},
        {"take count clamped, no bank past it",
         "<QVKit><Trig takeCount=\"20\" bank12=\"1,1,\" bank11=\"0.5,\"/></QVKit>",
         [] (auto& pads)
         {
             // Bank numbers count from 0, so bank11 belongs to the twelfth and last take and
             // bank12 has no slot to go to.
             EXPECT_EQ (pads[0].takeCount, 12);
             EXPECT_EQ (pads[0].templates[11][0], 0.5f);
         }},
        {"numbers taken as they stand", "<QVKit><Trig type=\"99\" note=\"300\" tmplN=\"-4\"/></QVKit>",
         [] (auto& pads)
         {
             // Reading does not clamp these fields, unlike takeCount. Code that uses the type goes
             // through effectiveTriggerType, which maps 99 to 0.
             EXPECT_EQ (pads[0].type, 99);
             EXPECT_EQ (pads[0].note, 300);
             EXPECT_EQ (pads[0].tmplN, -4);
             EXPECT_EQ (effectiveTriggerType (pads[0]), 0) << "an unknown type is no guess, not Reject";
         }},
        {"empty texts read 0, absent ones their default",
         "<QVKit><Trig note=\"\" vel=\"\" guardMs=\"\"/><Trig note=\" 40 beats\"/></QVKit>",
         [] (auto& pads)
         {
             // An attribute that is present but empty counts as 0 or false. The second pad has no
             // vel attribute at all and so keeps the default, true.
             EXPECT_EQ (pads[0].note, 0);
             EXPECT_FALSE (pads[0].vel);
             EXPECT_EQ (pads[1].note, 40) << "the leading integer";
             EXPECT_TRUE (pads[1].vel);
         }},
        {"a hostile audio count", "<QVKit><Trig takeCount=\"1\" aud0=\"2000000000.AAAA\"/></QVKit>",
         [] (auto& pads)
         {
             EXPECT_FALSE (pads[0].takeHasAudio[0]);
             EXPECT_EQ (pads[0].takeCount, 1) << "the take's template and levels still load";
         }},
        {"not a kit", "<VoicePreset/>", [] (auto& pads) { EXPECT_TRUE (pads.empty ()); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto tree = juce::parseXML (c.text);
        ASSERT_NE (tree, nullptr);
        c.check (readKitPads (*tree, 48000.0));
    }
}

TEST (TriggerKit, APadSampleIsItsFirstFourSecondsAtThePlaybackRate)
{
    Scratch scratch;
    const auto stereo = scratch.folder.getChildFile ("long.wav");
    const auto mono = scratch.folder.getChildFile ("mono.wav");
    // Ten seconds of source, so the four-second limit has something to cut, at 44.1 kHz, so
    // resampling is needed too. The sox tool must be on the path; without it the ASSERT ends the
    // test here.
    ASSERT_EQ (
        std::system (
            ("sox -n -r 44100 -c 2 -b 16 '" + stereo.getFullPathName () + "' synth 10 sine 440 gain -6").toRawUTF8 ()),
        0);
    ASSERT_EQ (
        std::system (("sox -n -r 48000 -c 1 -b 16 '" + mono.getFullPathName () + "' synth 0.5 sine 220 fade 0 0.5 0.5")
                         .toRawUTF8 ()),
        0);
    juce::AudioBuffer<float> audio;
    std::array<float, 48> wave{};
    ASSERT_TRUE (loadPadSampleAudio (stereo, 48000.0, audio, wave));
    EXPECT_EQ (audio.getNumChannels (), 2) << "stays stereo";
    EXPECT_EQ (audio.getNumSamples (), 192000) << "four seconds at 48 kHz";
    // A gain of -6 dB puts the sine's peak at about 0.501. A column covers 4 / 48 of a second,
    // some 36 cycles of 440 Hz, so it is sure to contain a peak.
    EXPECT_NEAR (wave[10], 0.5f, 0.01f) << "the thumbnail holds each column's peak";
    ASSERT_TRUE (loadPadSampleAudio (mono, 48000.0, audio, wave));
    EXPECT_EQ (audio.getNumChannels (), 1);
    EXPECT_EQ (audio.getNumSamples (), 24000);
    EXPECT_GT (wave[0], wave[47]) << "the fade shows";

    const auto garbage = scratch.folder.getChildFile ("noise.wav");
    garbage.replaceWithText ("RIFF but not really");
    // Seven samples is a size no load would produce here, so any write to the buffer by a failed
    // load would show.
    audio.setSize (1, 7);
    // A rate that is no rate (an AIFF header holds any float) is no sound to play.
    const auto slow = test::aiffAtRate (scratch.folder.getChildFile ("slow.aiff"), 1e-300);
    // Without this check, a helper that wrote nothing would make the file count as missing, and
    // the rate would go untested.
    ASSERT_TRUE (slow.existsAsFile ());
    for (const auto& bad : {garbage, scratch.folder, scratch.folder.getChildFile ("missing.wav"), slow})
    {
        EXPECT_FALSE (loadPadSampleAudio (bad, 48000.0, audio, wave)) << bad.getFileName ();
        EXPECT_EQ (audio.getNumSamples (), 7) << "nothing changed";
    }

    // NaN and infinity in a float file play as silence.
    const auto nan = test::writeFloatWav (scratch.folder.getChildFile ("nan.wav"), test::sineWithNonFinite ());
    ASSERT_TRUE (loadPadSampleAudio (nan, 48000.0, audio, wave));
    const float* x = audio.getReadPointer (0);
    EXPECT_TRUE (std::all_of (x, x + audio.getNumSamples (), [] (float v) { return std::isfinite (v); }));
    EXPECT_TRUE (std::all_of (wave.begin (), wave.end (), [] (float v) { return std::isfinite (v); }));
    // A buffer of pure silence would pass the finite checks, so this makes sure the rest of the
    // sine is still there.
    EXPECT_GT (audio.getMagnitude (0, 0, audio.getNumSamples ()), 0.4f);
}

// Goes one step further than reading: odd numbers must also be saved unchanged, so that loading
// and saving a kit does not alter it.
TEST (TriggerKit, OutOfRangeNoteTypeAndTemplateCountAreTakenAsTheyStand)
{
    const auto tree = juce::parseXML ("<QVKit><Trig type=\"7\" note=\"300\" tmplN=\"50\"/><Trig note=\"\"/></QVKit>");
    ASSERT_NE (tree, nullptr);
    const auto pads = readKitPads (*tree, 48000.0);
    ASSERT_EQ (pads.size (), 2u);
    EXPECT_EQ (pads[0].type, 7);
    EXPECT_EQ (pads[0].note, 300);
    EXPECT_EQ (pads[0].tmplN, 50);
    EXPECT_EQ (pads[1].note, 0) << "a note text without digits reads 0";

    juce::XmlElement root ("QVKit");
    writeKitTriggers (root, pads, 48000.0);
    const auto* first = root.getChildElement (0);
    ASSERT_NE (first, nullptr);
    // Compares the attribute text, which would reveal a clamp in the writer that the reader could
    // not.
    EXPECT_EQ (first->getStringAttribute ("type"), "7") << "saved again as read";
    EXPECT_EQ (first->getStringAttribute ("note"), "300");
    EXPECT_EQ (first->getStringAttribute ("tmplN"), "50");

    Scratch scratch;
    const auto file = scratch.folder.getChildFile ("odd.qvkit");
    // A second trip, this time through a real file, shows that the values stay put when repeated.
    ASSERT_TRUE (root.writeTo (file));
    const auto again = juce::parseXML (file);
    ASSERT_NE (again, nullptr);
    const auto back = readKitPads (*again, 48000.0);
    ASSERT_EQ (back.size (), 2u);
    EXPECT_EQ (back[0].type, 7);
    EXPECT_EQ (back[0].note, 300);
    EXPECT_EQ (back[0].tmplN, 50);
    EXPECT_EQ (back[1].note, 0);
}
