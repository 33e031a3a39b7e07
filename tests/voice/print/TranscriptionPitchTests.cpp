/*
 * Checks the helpers that turn voice frames into notes: choosing a note number for a fractional
 * pitch, deciding whether a frame may open or hold a note, mapping levels to 0..1, and placing
 * frames, pieces and lane points in time. The tests share no state beyond the constant scale mask.
 * Results are compared exactly where a tie, a limit or a clamp decides them, so the tables also
 * record the rounding rules.
 */
#include "voice/print/TranscriptionPitch.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using namespace quirkstave::transcription;

namespace
{
constexpr std::uint16_t cMajor = (1 << 0) | (1 << 2) | (1 << 4) | (1 << 5) | (1 << 7) | (1 << 9) | (1 << 11);

TranscriptionFrame frame (float pitch, float clarity, float peak, double time = 0.0)
{
    TranscriptionFrame f;
    f.beat = time;
    f.pitch = pitch;
    f.clarity = clarity;
    f.peak = peak;
    return f;
}

float fromDb (float db)
{
    return std::pow (10.0f, db / 20.0f);
}
} // namespace

TEST (TranscriptionPitch, CommitsToTheKey)
{
    struct Case
    {
        double x;
        bool keep;
        std::uint16_t mask;
        int root, expected;
    };
    // With keep set, a tie goes to the lower scale note: 61.0 lies between 60 and 62 and gives 60.
    // Without keep, halves round away from zero: 60.5 gives 61 and -0.5 gives -1. A mask with none
    // of its low twelve bits set falls back to plain rounding, and roots wrap by octave, so 14
    // acts as 2 and -1 as 11.
    const Case cases[] = {
        {61.0, true, cMajor, 0, 60},   {61.6, true, cMajor, 0, 62},   {60.5, true, cMajor, 0, 60},
        {60.5, false, cMajor, 0, 61},  {61.4, false, cMajor, 0, 61},  {61.4, true, 0, 0, 61},
        {61.4, true, 0xF000, 0, 61},   {66.4, true, 1, 0, 72},        {66.0, true, 1, 0, 60},
        {126.7, true, cMajor, 0, 127}, {127.0, true, 1 << 8, 0, 128}, {-0.5, false, 0, 0, -1},
        {63.0, true, 1, 14, 62},       {63.0, true, 1, 2, 62},        {60.4, true, 1, -1, 59},
        {60.4, true, 1, 11, 59},
    };
    for (const auto& c : cases)
        EXPECT_EQ (commitNotePitch (c.x, c.keep, c.mask, c.root), c.expected)
            << c.x << " keep " << c.keep << " mask " << c.mask << " root " << c.root;
}

TEST (TranscriptionPitch, VoicedFramesOpenAndHoldNotes)
{
    EXPECT_TRUE (isOnsetFrame (frame (60, 0.4f, 0.2f), 0.2f));
    EXPECT_FALSE (isOnsetFrame (frame (20, 0.9f, 1), 0.2f));
    EXPECT_FALSE (isSustainFrame (frame (20, 0.9f, 1), 0.2f));
    EXPECT_FALSE (isOnsetFrame (frame (120, 0.9f, 1), 0.2f));
    EXPECT_FALSE (isSustainFrame (frame (120, 0.9f, 1), 0.2f));
    // The peak is above the gate, so clarity alone decides: 0.33 is too low to open a note but
    // enough to hold one.
    EXPECT_FALSE (isOnsetFrame (frame (60, 0.33f, 0.3f), 0.2f));
    EXPECT_TRUE (isSustainFrame (frame (60, 0.33f, 0.1f), 0.1f));
    EXPECT_FALSE (isSustainFrame (frame (60, 0.33f, 0.09f), 0.1f));
    EXPECT_FALSE (isOnsetFrame (frame (NAN, 0.9f, 1), 0.2f));
    EXPECT_FALSE (isSustainFrame (frame (60, NAN, 1), 0.0f));
    EXPECT_FALSE (isSustainFrame (frame (60, 0.9f, NAN), 0.0f));
}

TEST (TranscriptionPitch, LevelsMapThroughDecibels)
{
    EXPECT_EQ (mapLevelToUnit (0.00009f), 0.0f);
    EXPECT_EQ (mapLevelToUnit (0.0001f), 0.0f);
    EXPECT_EQ (mapLevelToUnit (1.0f), 1.0f);
    // -21 dB lies halfway between -34 and -8: 13 / 26 = 0.5.
    EXPECT_NEAR (mapLevelToUnit (fromDb (-21.0f)), 0.5f, 1e-5f);
    EXPECT_EQ (mapLevelToUnit (NAN), 0.0f);
    EXPECT_NEAR (mapLevelToUnitRange (fromDb (-21.0f), -34.0f, -8.0f), mapLevelToUnit (fromDb (-21.0f)), 1e-6f);
    // A range with equal ends still spans 1 dB, so half a dB above it gives 0.5 instead of a
    // division by zero.
    EXPECT_NEAR (mapLevelToUnitRange (fromDb (-33.5f), -34.0f, -34.0f), 0.5f, 1e-4f);
    EXPECT_EQ (mapLevelToUnitRange (fromDb (-33.0f), -34.0f, -34.0f), 1.0f);
}

TEST (TranscriptionPitch, FramePositionsPieceEndsAndStrides)
{
    const std::vector<TranscriptionFrame> frames{frame (60, 1, 1, 1.0), frame (60, 1, 1, 1.25), frame (60, 1, 1, 1.5),
                                                 frame (60, 1, 1, 1.75), frame (60, 1, 1, 3.0)};
    // Frame 0 lies 0.25 before the note's start and clamps to 0; frame 4 would give 1.75 and
    // clamps to 1.
    EXPECT_EQ (notePositionOfFrame (frames, 0, 1.25, 1.0), 0.0);
    EXPECT_DOUBLE_EQ (notePositionOfFrame (frames, 2, 1.25, 1.0), 0.25);
    EXPECT_EQ (notePositionOfFrame (frames, 4, 1.25, 1.0), 1.0);

    EXPECT_DOUBLE_EQ (pieceEndTime (frames, 2, 4, 0.25, false), 1.5);
    EXPECT_DOUBLE_EQ (pieceEndTime (frames, 2, 4, 0.25, true), 1.75) << "overlaps the next piece by a step";
    EXPECT_DOUBLE_EQ (pieceEndTime (frames, 4, 4, 0.25, true), pieceEndTime (frames, 4, 4, 0.25, false));

    TranscriptionSpacing spacing;
    spacing.defaultSpacing = 16;
    spacing.lanes = {0, 31, 200};
    EXPECT_EQ (laneFrameStride (0, 1.0, 100, spacing), 100 / 16) << "lane spacing 0 takes the default";
    EXPECT_EQ (laneFrameStride (1, 0.1, 3, spacing), 1) << "k = ceil (3.1) = 4; 3 / 4 raised to 1";
    EXPECT_EQ (laneFrameStride (1, 0.1, 40, spacing), 10);
    // 200 * 8.0 = 1600 is cut to 512, and 2048 / 512 = 4.
    EXPECT_EQ (laneFrameStride (2, 8.0, 2048, spacing), 4) << "k clamped to 512";
}
