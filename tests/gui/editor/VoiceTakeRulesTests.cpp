/*
 * Checks the rules that turn analysed voice frames into a take's notes, as plain functions with no
 * editor, device or thread. They cover cutting frames into phrases, splitting records at the loop
 * end, giving breath a pitch, skipping an unvoiced start, turning sample positions into beats, and
 * choosing a scale and the wording of notices. Only the phrase gate keeps state between calls; the
 * other functions are called with all they need, so their cases stand alone.
 */
#include "gui/editor/VoiceTakes.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Builds one frame per peak, 128 samples apart. The start is computed from the size before the
// push, so the first frame starts at 0 and the third at 256. All frames get a clear pitch of 62,
// which tests about breath overwrite afterwards.
std::vector<PitchTracker::Frame> framesWithPeaks (std::initializer_list<float> peaks)
{
    std::vector<PitchTracker::Frame> frames;
    for (const float p : peaks)
    {
        PitchTracker::Frame f;
        f.startSample = (std::int64_t) frames.size () * 128;
        f.peak = p;
        f.pitchNote = 62.0f;
        f.clarity = 0.9f;
        frames.push_back (f);
    }
    return frames;
}
} // namespace

TEST (VoiceTakeRules, ThreeQuietFramesInARowEndAPhraseTwoDoNot)
{
    // gateOn 0.2, gateOff 0.1.
    const auto frames =
        framesWithPeaks ({0.0f, 0.3f, 0.5f, 0.05f, 0.05f, 0.4f, 0.3f, 0.05f, 0.05f, 0.05f, 0.0f, 0.25f});
    // The count passed to each call is the end of all frames so far, not the number of new ones,
    // and the gate continues from its own next. Frame 1 opens at 0.3. Frames 3 and 4 are quiet,
    // but 0.4 at frame 5 starts the count again. Frames 7, 8 and 9 are three in a row, so the
    // phrase is 1 to 9. Frame 11 opens another at 0.25, which only the final call closes.
    voicetakes::PhraseGate gate;
    std::vector<std::pair<std::int64_t, std::int64_t>> phrases;
    gate.consume (frames.data (), 6, 0.2f, 0.1f, false, phrases);
    EXPECT_TRUE (phrases.empty ()) << "two quiet frames keep the phrase open";
    gate.consume (frames.data (), 11, 0.2f, 0.1f, false, phrases);
    ASSERT_EQ (phrases.size (), 1u);
    EXPECT_EQ (phrases[0], (std::pair<std::int64_t, std::int64_t>{1, 9}));
    gate.consume (frames.data (), (std::int64_t) frames.size (), 0.2f, 0.1f, true, phrases);
    ASSERT_EQ (phrases.size (), 2u) << "the final pass closes the open phrase at the last frame";
    EXPECT_EQ (phrases[1], (std::pair<std::int64_t, std::int64_t>{11, 11}));
    EXPECT_FLOAT_EQ (gate.peakLevel, 0.5f);
    EXPECT_EQ (gate.next, (std::int64_t) frames.size ());
}

TEST (VoiceTakeRules, APhraseAcrossTheLoopEndIsPlacedAsTwoRunsTheFirstExtendedToTheEnd)
{
    // The loop runs from 4 to 8 with its end excluded: 8.0 is already 4.0 again, and 9.25 loses
    // one loop length of 4 and becomes 5.25.
    voicetakes::TakeLoop loop{true, 4.0, 8.0};
    EXPECT_DOUBLE_EQ (voicetakes::wrapTakeBeat (7.5, loop), 7.5);
    EXPECT_DOUBLE_EQ (voicetakes::wrapTakeBeat (8.0, loop), 4.0);
    EXPECT_DOUBLE_EQ (voicetakes::wrapTakeBeat (9.25, loop), 5.25);
    EXPECT_DOUBLE_EQ (voicetakes::wrapTakeBeat (9.25, {}), 9.25) << "no loop";

    // The beat falls from 7.9 back to 4.1, and that fall marks the wrap. The first run has three
    // records of its own and gains a fourth at beat 8.0 with the last pitch, so that its note
    // reaches the loop end without a gap.
    std::vector<VoiceFrameIn> records;
    for (const double b : {7.0, 7.5, 7.9, 4.1, 4.5})
    {
        VoiceFrameIn r;
        r.beat = b;
        r.pitch = 60.0f;
        records.push_back (r);
    }
    const auto runs = voicetakes::splitAtWraps (records, loop);
    ASSERT_EQ (runs.size (), 2u);
    ASSERT_EQ (runs[0].size (), 4u);
    EXPECT_DOUBLE_EQ (runs[0].back ().beat, 8.0) << "the first run reaches the loop end";
    EXPECT_FLOAT_EQ (runs[0].back ().pitch, 60.0f);
    EXPECT_EQ (runs[1].size (), 2u) << "the last run has no loop-end record";

    records.push_back (records[0]); // one lone record after another wrap
    EXPECT_EQ (voicetakes::splitAtWraps (records, {}).size (), 2u) << "a run of one is dropped";
}

TEST (VoiceTakeRules, NoiseTakesTheLastClearPitchBeforeItOrSixty)
{
    auto frames = framesWithPeaks ({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f});
    // Frame 1 is the last clear one and frames 2 to 5 are breath. A noise phrase that starts at
    // frame 2 therefore takes 67 in place of its own unreliable 70, and its clarity is raised to
    // 1.
    frames[1].pitchNote = 67.0f, frames[1].clarity = 0.8f;
    for (int i = 2; i < 6; ++i)
        frames[i].clarity = 0.1f; // breath: no clear pitch
    std::vector<VoiceFrameIn> noise (4);
    for (auto& r : noise)
        r.pitch = 70.0f, r.clarity = 0.1f;
    auto placed = noise;
    voicetakes::pitchUnpitchedPhrase (placed, frames.data (), 2);
    for (const auto& r : placed)
    {
        EXPECT_FLOAT_EQ (r.pitch, 67.0f);
        EXPECT_FLOAT_EQ (r.clarity, 1.0f);
    }
    placed = noise;
    // From frame 0 there is nothing earlier to look at, so the fallback note 60 is used, although
    // frame 0 itself is clear.
    voicetakes::pitchUnpitchedPhrase (placed, frames.data (), 0);
    EXPECT_FLOAT_EQ (placed[0].pitch, 60.0f) << "nothing clear before it";

    // These records are clear, so the phrase keeps its 64. Had it been taken for noise, it would
    // have become 67 as above.
    std::vector<VoiceFrameIn> sung (5);
    for (auto& r : sung)
        r.pitch = 64.0f, r.clarity = 0.9f;
    voicetakes::pitchUnpitchedPhrase (sung, frames.data (), 2);
    EXPECT_FLOAT_EQ (sung[0].pitch, 64.0f) << "four clear frames in a row are a pitched phrase";
}

TEST (VoiceTakeRules, LeadingUnvoicedFramesAreSkippedUpToHalfThePhraseAndTwentyFour)
{
    auto frames = framesWithPeaks (std::initializer_list<float> (
        {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}));
    // With three unvoiced frames the first voiced one is frame 3. With all sixteen unvoiced the
    // search gives up at half of the span, 15 / 2 = 7, well before the limit of 24 comes into
    // play.
    for (int i = 0; i < 3; ++i)
        frames[(size_t) i].clarity = 0.1f;
    EXPECT_EQ (voicetakes::firstVoicedFrame (frames.data (), 0, 15, 0.45f), 3);
    for (auto& f : frames)
        f.clarity = 0.1f;
    EXPECT_EQ (voicetakes::firstVoicedFrame (frames.data (), 0, 15, 0.45f), 7) << "at most half";
}

TEST (VoiceTakeRules, FrameBeatsCountFromTheFrameCentreAtTheTakeTempo)
{
    // Hop 128: the centre lies 1024 - 64 samples after the start; 48 kHz at 120 BPM is 2 beats per 48000.
    EXPECT_NEAR (voicetakes::frameBeat (0, 128, 4.0, 120.0, 48000.0), 4.0 + 960.0 * 2.0 / 48000.0, 1e-12);
    // A start at 47040 plus the 960 samples to the centre gives exactly 48000, one second or 2
    // beats. In the next case a hop of 4096 counts as 1024, so the centre is 1024 - 512 = 512
    // samples in.
    EXPECT_NEAR (voicetakes::frameBeat (48000 - 960, 128, 0.0, 120.0, 48000.0), 2.0, 1e-12);
    EXPECT_NEAR (voicetakes::frameBeat (0, 4096, 0.0, 0.0, 48000.0), 512.0 / 48000.0 / 60.0, 1e-12)
        << "hop clamped to 1024, tempo to at least 1";
}

TEST (VoiceTakeRules, AnInputSampleOfATakeLandsAtItsOwnBeat)
{
    struct Case
    {
        std::int64_t sample;
        double startBeat, bpm, rate, want;
    };
    // The plain cases are seconds times beats per second plus the start: 48000 samples at 120 BPM
    // are 2 beats after 4.0, and 24000 samples at 90 BPM are 0.5 s of 1.5 beats each.
    const Case cases[] = {
        {48000, 4.0, 120.0, 48000.0, 6.0}, {24000, 0.0, 90.0, 48000.0, 0.75},
        {-5, 1.0, 120.0, 48000.0, 1.0},   // before the take: its start
        {96000, 2.0, 120.0, 0.0, 2.0},    // no rate: the start
        {60, 0.0, 0.0, 60.0, 1.0 / 60.0}, // tempo at least 1
    };
    for (const auto& c : cases)
        EXPECT_NEAR (voicetakes::takeSampleBeat (c.sample, c.startBeat, c.bpm, c.rate), c.want, 1e-12) << c.sample;
}

TEST (VoiceTakeRules, ScaleChoicesAndNotices)
{
    struct Case
    {
        int sel, root;
        bool key;
        std::pair<int, int> want;
    };
    // Choice 0 gives all twelve notes whatever the root. Choice 1 follows the roll's own mask and
    // root, but only when a key is chosen there, and otherwise falls back to all twelve. From 2
    // on, a fixed scale is paired with the root given, and a choice past the last, such as 9 or
    // 40, gives the same mask as 8.
    for (const auto& c : {Case{0, 5, true, {0xFFF, 0}}, Case{1, 0, false, {0xFFF, 0}}, Case{1, 0, true, {0x5AD, 9}},
                          Case{2, 2, false, {0xAB5, 2}}, Case{8, 3, false, {0x4A9, 3}}, Case{9, 3, false, {0x4A9, 3}},
                          Case{40, 1, false, {0x4A9, 1}}})
        EXPECT_EQ (voicetakes::tuneScale (c.sel, c.root, c.key, 0x5AD, 9), c.want) << c.sel;

    EXPECT_EQ (voicetakes::takeNoticeTitle (0, "take_1.wav", 3.25), "Take saved: take_1.wav  (3.2s)");
    EXPECT_EQ (voicetakes::takeNoticeTitle (1, "x.wav", 2.0), "1 note placed from voice  (2.0s take)");
    EXPECT_EQ (voicetakes::takeNoticeTitle (2, "x.wav", 2.0), "2 notes placed from voice  (2.0s take)");
    // Milliseconds are samples * 1000 / rate: 480 gives 10, 72 gives 1.5 and 25920 gives 540. A
    // whole number is written without a decimal.
    EXPECT_EQ (voicetakes::droppedNoticeTitle (480, 48000.0), "Take analysis dropped 10 ms of audio");
    EXPECT_EQ (voicetakes::droppedNoticeTitle (72, 48000.0), "Take analysis dropped 1.5 ms of audio");
    EXPECT_EQ (voicetakes::fileDroppedNoticeTitle (25920, 48000.0), "Take file dropped 540 ms of audio");
}
