/*
 * Checks how long the piano roll's timeline is drawn and which pitches the notes use. Lengths come
 * from timelineViewBeats, which takes one TimelineInputs and a high-water mark that the caller
 * keeps between calls, so the order of calls matters wherever one mark is used twice. Pitch use is
 * counted note by note in PitchUseCounts and read back as a mask. The last test raises the flags
 * of a ModalBlockState one after another to pin which reason wins.
 */
#include "gui/roll/TimelineLength.h"

#include <gtest/gtest.h>

#include "tests/support/NoteBuilder.h"

#include <limits>

using namespace quirkstave;

namespace
{
NoteData note (int pitch, double start, double len, double micro = 0.0)
{
    return test::noteOf (pitch, start, len).withMicroPitch (micro);
}
} // namespace

TEST (TimelineLength, Formula)
{
    struct Case
    {
        const char* name;
        double content;
        int num, den;
        bool autoExpand;
        int timeline;
        float zoomX, scrollX;
        int expected;
    };
    // Both parts of the length are rounded up to whole bars. In 7/8 a bar is 3.5 beats, so 28 +
    // 100 = 128 needs 37 bars, which is 129.5 beats and 130 as an integer. The cap of 1024 bars
    // (4096 beats in 4/4) holds for the scroll but not for content, so 5000 beats still give 5032.
    // NaN, infinity and a 0/0 signature fall back to 64.
    const Case cases[] = {
        {"short content", 10.0, 4, 4, true, 64, 2.0f, 0.0f, 64},
        {"view past beat 70", 10.0, 4, 4, true, 64, 1.0f, 6.5f, 76}, // ceil(70.5) + 4 -> 76
        {"long content", 100.0, 4, 4, true, 64, 2.0f, 0.0f, 132},    // 32 + 100 rounded to bars
        {"seven eighths", 10.0, 7, 8, true, 64, 2.0f, 0.0f, 64},
        {"seven eighths long", 100.0, 7, 8, true, 64, 2.0f, 0.0f, 130}, // ceil((28+100)/3.5)*3.5 = 129.5 -> 130
        {"scroll capped at 1024 bars", 0.0, 4, 4, true, 64, 1.0f, 100000.0f, 4096},
        {"content beyond 1024 bars", 5000.0, 4, 4, true, 64, 2.0f, 0.0f, 5032},
        {"hostile note end", 1.0e300, 4, 4, true, 64, 2.0f, 0.0f, maxTimelineBeats},
        {"not a number", std::numeric_limits<double>::quiet_NaN (), 4, 4, true, 64, 2.0f, 0.0f, 64},
        {"non-finite scroll is ignored", 0.0, 4, 4, true, 64, 2.0f, std::numeric_limits<float>::infinity (), 64},
        {"broken signature", 10.0, 0, 0, true, 64, 2.0f, 0.0f, 64},
    };

    for (const auto& c : cases)
    {
        TimelineInputs in;
        in.contentBeats = c.content, in.numerator = c.num, in.denominator = c.den;
        in.autoExpandTimeline = c.autoExpand, in.timelineBeats = c.timeline, in.zoomX = c.zoomX, in.scrollX = c.scrollX;
        // The mark is passed by reference and can be raised, so each case starts from a new one
        // and no case inherits a longer timeline from the one before.
        int highWater = 64;
        EXPECT_EQ (timelineViewBeats (in, highWater), c.expected) << c.name;
    }
}

TEST (TimelineLength, NeverShrinksWhileAutoExpandIsOff)
{
    TimelineInputs in;
    in.contentBeats = 10.0;
    in.zoomX = 1.0f;
    in.scrollX = 6.5f;
    int highWater = 64;
    EXPECT_EQ (timelineViewBeats (in, highWater), 76);
    in.timelineBeats = 76;
    in.zoomX = 2.0f; // scrolled back: the view ends at beat 38
    in.scrollX = 0.0f;
    // Zoom 2 with no scroll would need only 64 beats, as in the short content case above, but the
    // earlier 76 holds.
    EXPECT_EQ (timelineViewBeats (in, highWater), 76);
    EXPECT_EQ (highWater, 76);

    in.autoExpandTimeline = true; // all notes gone: back to 64
    in.contentBeats = 0.0;
    // With auto expand on, neither timelineBeats nor the mark, both at 76 before this call, keeps
    // the timeline long.
    EXPECT_EQ (timelineViewBeats (in, highWater), 64);
}

TEST (TimelineLength, LatestNoteEndSkipsBrokenNotes)
{
    std::vector<NoteData> notes{note (60, 0.0, 4.0), note (62, 6.0, 2.5),
                                note (64, std::numeric_limits<double>::infinity (), 1.0)};
    // The second note ends last, at 6.0 + 2.5 = 8.5. The note with an infinite start is passed
    // over, and an empty list gives 0.
    EXPECT_DOUBLE_EQ (latestNoteEnd (notes), 8.5);
    EXPECT_DOUBLE_EQ (latestNoteEnd ({}), 0.0);
}

TEST (TimelineLength, UsedPitchesCoverMicroOffsetsAndPoints)
{
    auto n = note (60, 0.0, 1.0, 0.3);
    PitchPoint up;
    up.p = 14.0;
    n.PP.push_back (up);
    auto high = note (127, 0.0, 1.0, 3.0);
    auto foreign = note (61, 0.0, 1.0, -0.6);

    PitchUseCounts use;
    for (const auto& each : {n, high, foreign})
        use.add (each);
    // 60 with a point at 14 reaches 74, and its micro offset of 0.3 must not spill into 75. 127 +
    // 3 stays at 127, the top pitch. 61 counts as used although 61 - 0.6 = 60.4 lies nearer to 60.
    const auto mask = use.usedPitchMask ();
    for (int p : {60, 74, 127, 61})
        EXPECT_TRUE (mask.test (p)) << p;
    for (int p : {59, 62, 75, 126})
        EXPECT_FALSE (mask.test (p)) << p;
}

TEST (TimelineLength, PitchUseCountsKeepAPitchWhileAnyNoteTouchesIt)
{
    // Two notes share 60; one bends from 64 to 66 and one sits below 0 (counted at 0).
    auto a = note (60, 0.0, 1.0);
    auto b = note (64, 1.0, 1.0);
    PitchPoint bend;
    bend.p = 2.0;
    b.PP.push_back (bend);
    auto c = note (60, 2.0, 1.0, 0.4);
    auto low = note (0, 3.0, 1.0, -2.0);
    const auto maskOf = [] (std::initializer_list<int> pitches)
    {
        PitchMask m;
        for (const int p : pitches)
            m.setUnchecked (p);
        return m;
    };
    PitchUseCounts use;
    // The list holds copies, while the removals below pass the originals, so add and remove have
    // to match by what a note contains and not by its address.
    for (const auto& n : {a, b, c, low})
        use.add (n);
    EXPECT_EQ (use.usedPitchMask (), maskOf ({0, 60, 64, 66}));

    struct Case
    {
        const NoteData* taken;
        PitchMask left;
    };
    // Taking a leaves 60 in place because c still counts there. Only the last removal, c, clears
    // it.
    for (const auto& step : {Case{&a, maskOf ({0, 60, 64, 66})}, Case{&b, maskOf ({0, 60})}, Case{&low, maskOf ({60})},
                             Case{&c, PitchMask{}}})
    {
        use.remove (*step.taken);
        EXPECT_EQ (use.usedPitchMask (), step.left) << step.taken->nn;
    }
}

TEST (TimelineLength, BlockReasonsFirstMatchWins)
{
    // No flag is ever cleared again, so each newly set one has to outrank all those set before it.
    ModalBlockState s;
    EXPECT_EQ (modalBlockReason (s), "");
    s.recording = true;
    EXPECT_EQ (modalBlockReason (s), "Stop recording first");
    s.linkEditingOtherInstance = true;
    EXPECT_EQ (modalBlockReason (s), "Switch back from the Link edit first - states are per instance");
    s.expressionPanelDirty = true;
    EXPECT_EQ (modalBlockReason (s), "Apply or cancel the Expression panel first");
    s.lfoGeneratorOpen = true;
    EXPECT_EQ (modalBlockReason (s), "Close the LFO Generator first");
    s.freeTransformPending = true;
    EXPECT_EQ (modalBlockReason (s), "Apply or cancel Free Transform first (Enter / Esc)");
}
