/*
 * Checks how a pitch track becomes notes. Synthesised tones go through yinTrackPitch, and
 * segmentNotes turns the resulting evidence into notes with a pitch, start, length, velocity,
 * confidence and pitch curve. The local extract helper joins the two steps at one fixed tempo;
 * tests that need another tempo, a cancel flag or altered evidence call them directly. The last
 * test fills the evidence frames by hand, so that level and confidence change at exact frames.
 */
#include "voice/NoteSegmentation.h"

#include "tests/voice/VoiceTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace quirkstave::extract;
using quirkstave::test::sing;
using quirkstave::test::Stretch;

namespace
{
constexpr double rate = 48000.0;

std::vector<ExtractedNote> extract (const std::vector<float>& x, SegmentationOptions options = {})
{
    const auto e = yinTrackPitch (x.data (), (std::int64_t) x.size (), rate, YinConfig (), nullptr);
    return segmentNotes (e, options, 60.0, 0.0, nullptr); // at 60 bpm a beat is a second
}
} // namespace

TEST (NoteSegmentation, ASteadyToneIsOneNoteWithAFlatCurve)
{
    const auto notes = extract (sing ({{0.0, 0.2}, {57.0, 1.0}, {0.0, 0.3}}));
    ASSERT_EQ (notes.size (), 1u);
    const auto& n = notes[0];
    EXPECT_EQ (n.pitch, 57);
    EXPECT_NEAR (n.centsOffset, 0.0, 3.0);
    EXPECT_NEAR (n.startBeat, 0.2, 0.03);
    EXPECT_NEAR (n.lengthBeats, 1.0, 0.05);
    // The steady part reduces to its ends; the last windows, which reach past the tone and are
    // still voiced, land at the very end.
    ASSERT_GE (n.curve.size (), 2u);
    // At most two points may lie short of the end, so a flat second of tone cannot leave one curve
    // point per analysis frame.
    EXPECT_LE (std::count_if (n.curve.begin (), n.curve.end (), [] (const auto& c) { return c.position < 0.999; }), 2);
    for (const auto& c : n.curve)
        EXPECT_TRUE (c.position >= 0.999 || std::abs (c.cents) <= 2.0) << c.cents << " cents at " << c.position;
    EXPECT_NEAR (n.curve.front ().cents, 0.0, 2.0);
    EXPECT_EQ (n.curve.front ().position, 0.0);
    EXPECT_EQ (n.curve.back ().position, 1.0);
    EXPECT_GT (n.confidence, 0.8);
    const auto quiet = extract (sing ({{0.0, 0.2}, {57.0, 1.0}, {0.0, 0.3}}, 0.01f));
    ASSERT_EQ (quiet.size (), 1u);
    EXPECT_EQ (quiet[0].velocity, 40) << "-40 dB and below give 40";
    EXPECT_GT (n.velocity, 90) << "about -9 dB";
    EXPECT_LT (n.velocity, 127);
}

TEST (NoteSegmentation, AStaircaseSplitsAtEveryStep)
{
    const auto notes = extract (sing ({{0.0, 0.2}, {60.0, 0.3}, {62.0, 0.3}, {64.0, 0.3}, {65.0, 0.3}, {0.0, 0.3}}));
    ASSERT_EQ (notes.size (), 4u);
    const int pitches[] = {60, 62, 64, 65};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (notes[i].pitch, pitches[i]) << i;
        // The steps follow 0.2 s of silence and last 0.3 s each, so the fourth note (i = 3) is due
        // at 0.2 + 0.9 = 1.1 beats.
        EXPECT_NEAR (notes[i].startBeat, 0.2 + 0.3 * (double) i, 0.04) << i;
        EXPECT_NEAR (notes[i].lengthBeats, 0.3, 0.06) << i;
    }
}

TEST (NoteSegmentation, GapsLongerThanTheGapTimeEndANote)
{
    struct Case
    {
        double gapSeconds;
        size_t notes;
    };
    for (const auto c : {Case{0.05, 2u}, Case{0.15, 2u}, Case{0.3, 2u}})
    {
        const auto notes = extract (sing ({{0.0, 0.2}, {64.0, 0.4}, {0.0, c.gapSeconds}, {64.0, 0.4}, {0.0, 0.3}}));
        ASSERT_EQ (notes.size (), c.notes) << c.gapSeconds;
        // The second tone comes after 0.2 s of silence, 0.4 s of tone and the gap: at 0.75 for the
        // 0.15 s gap.
        EXPECT_NEAR (notes[1].startBeat, 0.6 + c.gapSeconds, 0.04);
    }
    SegmentationOptions patient;
    patient.gapMs = 400.0;
    EXPECT_EQ (extract (sing ({{0.0, 0.2}, {64.0, 0.4}, {0.0, 0.15}, {64.0, 0.4}, {0.0, 0.3}}), patient).size (), 2u)
        << "within the gap time the new attack still splits";
}

TEST (NoteSegmentation, ASlowGlideStaysOneNote)
{
    std::vector<float> x ((size_t) (0.2 * rate), 0.0f);
    double phase = 0.0;
    for (int i = 0; i < (int) rate; ++i)
    {
        // The phase is summed sample by sample because the frequency changes: it rises from 220 to
        // 440 Hz over one second, and the running sum keeps the sine free of jumps.
        phase += 2.0 * M_PI * (220.0 * std::pow (2.0, (double) i / rate)) / rate;
        x.push_back (0.3f * (float) std::sin (phase));
    }
    x.resize (x.size () + (size_t) (0.3 * rate), 0.0f);
    const auto notes = extract (x);
    ASSERT_EQ (notes.size (), 1u);
    // 57 is the 220 Hz the glide starts from. Its end lies an octave, or 1200 cents, above that,
    // which the last curve point must nearly reach.
    EXPECT_EQ (notes[0].pitch, 57);
    EXPECT_GT (notes[0].curve.back ().cents, 1000.0) << "the curve carries the glide";
}

TEST (NoteSegmentation, ANoteShorterThanTheMinimumIsDropped)
{
    SegmentationOptions strict;
    strict.minNoteMs = 200.0;
    EXPECT_TRUE (extract (sing ({{0.0, 0.2}, {64.0, 0.1}, {0.0, 0.3}}), strict).empty ());
    // The same 100 ms tone survives the default options, so it is the 200 ms minimum that drops it
    // above.
    EXPECT_EQ (extract (sing ({{0.0, 0.2}, {64.0, 0.1}, {0.0, 0.3}})).size (), 1u);
}

TEST (NoteSegmentation, BadEvidenceAndCancelGiveNoNotes)
{
    const auto x = sing ({{0.0, 0.2}, {64.0, 0.5}, {0.0, 0.2}});
    const auto good = yinTrackPitch (x.data (), (std::int64_t) x.size (), rate, YinConfig (), nullptr);
    // The unaltered evidence yields a note, so each empty result below comes from the one thing
    // changed there.
    ASSERT_EQ (segmentNotes (good, {}, 120.0, 0.0, nullptr).size (), 1u);

    auto slow = good;
    slow.hop = (int) (0.013 * rate); // a 13 ms hop is too coarse
    EXPECT_TRUE (segmentNotes (slow, {}, 120.0, 0.0, nullptr).empty ());
    auto noRate = good;
    noRate.sampleRate = 0.0;
    EXPECT_TRUE (segmentNotes (noRate, {}, 120.0, 0.0, nullptr).empty ());
    EXPECT_TRUE (segmentNotes (PitchEvidence (), {}, 120.0, 0.0, nullptr).empty ());
    std::atomic<bool> cancel{true};
    EXPECT_TRUE (segmentNotes (good, {}, 120.0, 0.0, &cancel).empty ());
    // A cancelled decode still returns one entry per frame, all -1, so the path keeps the length
    // of the evidence.
    EXPECT_EQ (decodePitchPath (good, &cancel), std::vector<double> (good.frames.size (), -1.0));
}

TEST (NoteSegmentation, BeatsFollowTheTempoAndTheSelectionStart)
{
    const auto x = sing ({{0.0, 0.5}, {64.0, 0.5}, {0.0, 0.2}});
    const auto e = yinTrackPitch (x.data (), (std::int64_t) x.size (), rate, YinConfig (), nullptr);
    const auto notes = segmentNotes (e, {}, 120.0, 8.0, nullptr);
    ASSERT_EQ (notes.size (), 1u);
    // At 120 bpm the 0.5 s of leading silence is one beat, counted from the selection start at
    // beat 8.
    EXPECT_NEAR (notes[0].startBeat, 8.0 + 1.0, 0.06);
    EXPECT_NEAR (notes[0].lengthBeats, 1.0, 0.1);
}

TEST (NoteSegmentation, AQuietVoicedTailStillFeedsTheNoteItsEndWasPulledInFrom)
{
    // A steady middle C whose level falls 30 dB for its last 40 frames while still voiced: the
    // soft end is pulled in to where the level fell, and every voiced frame of the note still
    // counts as clean (neither edge is hard), so the tail's lower confidence is in the mean.
    PitchEvidence e;
    e.hop = 256;
    e.window = 2048;
    e.centreOffset = 1024;
    e.sampleRate = 48000.0;
    // With this start, frame k is centred on sample -1024 + 256 k + 1024 = 256 k, so frame 150
    // sits at sample 38400, or 0.8 s.
    e.firstFrameStart = -1024;
    e.sampleCount = 200 * 256;
    e.frames.resize (200);
    for (int k = 10; k < 190; ++k)
    {
        auto& f = e.frames[(size_t) k];
        f.candidates[0] = {261.6256f, 1.0f};
        f.count = 1;
        f.confidence = k < 150 ? 0.95f : 0.6f;
        f.periodicity = f.confidence;
        f.windowDb = -10.0f;
        f.flatness = 0.1f;
    }
    // The level is written four frames later than the voicing, and 4 * 256 = 1024 samples is the
    // centre offset. Frame 154's window starts at -1024 + 154 * 256 = 38400, the sample on which
    // frame 150 is centred, so level and confidence fall at the same moment.
    for (int k = 14; k < 194; ++k)
        e.frames[(size_t) k].hopDb = k < 154 ? -10.0f : -40.0f;
    const auto notes = segmentNotes (e, SegmentationOptions (), 60.0, 0.0, nullptr);
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_EQ (notes[0].pitch, 60);
    // Voicing runs on to about frame 190, or 1.01 s, so an end at 0.8 can only come from the
    // level. The tolerance is 288 samples, little more than one hop.
    EXPECT_NEAR (notes[0].startBeat + notes[0].lengthBeats, 0.8, 0.006) << "the end follows the level";
    // 140 frames at 0.95 and 40 at 0.6 average 0.872; leaving the tail out would give 0.95 and
    // fail.
    EXPECT_NEAR (notes[0].confidence, (140 * 0.95 + 40 * 0.6) / 180.0, 0.005);
}
