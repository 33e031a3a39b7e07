/*
 * Checks the calculations behind note painting: reading typed colours, the width and colour a note
 * takes from its expression, the pitch span of a group of notes, and the scale at which deleted
 * notes are captured. The tests share no state; each builds its own notes or walks a table of
 * inputs and expected results.
 */
#include "gui/paint/DeletePopBudget.h"
#include "gui/paint/NoteDesign.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (HexColourEntry, AcceptsSixOrEightDigitsInAnyDress)
{
    // Six digits get the alpha ff, while eight digits carry their own alpha in front, so
    // "#00000080" is a fully transparent colour with blue 0x80. Hash signs are dropped wherever
    // they stand, which makes "12#34AB" six digits. Five or seven digits give no colour.
    struct Case
    {
        const char* text;
        std::optional<juce::uint32> colour;
    };
    const Case cases[] = {
        {"#1E90FF", 0xff1e90ffu},    {"1e90ff", 0xff1e90ffu},  {"#801E90FF", 0x801e90ffu}, {"#00FF00", 0xff00ff00u},
        {"  #00ff00 ", 0xff00ff00u}, {"#12345", std::nullopt}, {"#GGGGGG", std::nullopt},  {"", std::nullopt},
        {"#1234567", std::nullopt},  {"12#34AB", 0xff1234abu}, {"##1E90FF", 0xff1e90ffu},  {"#000000", 0xff000000u},
        {"#00000080", 0x00000080u},
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseHexColourEntry (c.text), c.colour) << c.text;
}

// Only white space and the hash sign come off: "0x" is no part of a colour code.
TEST (HexColourEntry, TakesNoZeroXPrefix)
{
    // With the prefix this is eight characters long, the right length for a colour with alpha, so
    // it is the x that must cause the refusal.
    EXPECT_EQ (parseHexColourEntry ("0x00A0FF"), std::nullopt);
    EXPECT_EQ (parseHexColourEntry ("#0x00A0FF"), std::nullopt);
    EXPECT_EQ (parseHexColourEntry ("0X80A0B0C0"), std::nullopt);
}

TEST (NoteWidthSampler, VelocityWidthFollowsTheRangeFloorAndInvert)
{
    // The range picks the width left at the weak end: 0 for range 0, 0.5 for range 1 and 0.75 for
    // range 2. Invert swaps the ends, so velocity 127 in range 1 gives 0.5 instead of 1.
    struct Case
    {
        int velocity, range;
        bool invert;
        float amount;
    };
    const Case cases[] = {
        {127, 2, false, 1.0f}, {0, 2, false, 0.75f}, {127, 2, true, 0.75f}, {0, 0, false, 0.0f}, {127, 1, true, 0.5f}};
    for (const auto& c : cases)
    {
        NoteData n;
        n.wSrc = 1;
        n.vel = c.velocity;
        n.wRng = c.range;
        n.wInv = c.invert;
        const NoteWidthSampler sampler (n, {});
        EXPECT_TRUE (sampler.isActive ());
        EXPECT_FLOAT_EQ (sampler.amountAt (0.3), c.amount) << c.velocity << " " << c.range;
    }
}

TEST (NoteWidthSampler, PressureWithoutEditsLayersOrLfosIsUniform)
{
    NoteData n;
    n.wSrc = 4;
    const NoteWidthSampler flat (n, {});
    EXPECT_FALSE (flat.isActive ());
    EXPECT_FLOAT_EQ (flat.amountAt (0.7), 1.0f);

    ExpressionLayer layer;
    layer.ln = 0;
    layer.XG = {{0.0, 0.2, 0, 0, 0, 0, false, false}, {1.0, 0.2, 0, 0, 0, 0, false, false}};
    n.ExprLayer.push_back (layer);
    // The layer is level at 0.2, yet its presence alone makes the sampler active.
    EXPECT_TRUE (NoteWidthSampler (n, {}).isActive ());
}

TEST (NoteExpressionGradient, SampleCountFollowsTheWidth)
{
    NoteData n;
    n.exprCol = 5; // slide
    EXPECT_EQ (noteExpressionGradient (n, {0, 0, 40, 10}, {}, {}, {60, 72}).getNumColours (), 9);
    // The count does not grow in proportion: 25 times the width gives 129 colours against 9.
    EXPECT_EQ (noteExpressionGradient (n, {0, 0, 1000, 10}, {}, {}, {60, 72}).getNumColours (), 129);

    n.exprCol = 1;
    n.vel = 127;
    const auto flat = noteExpressionGradient (n, {0, 0, 100, 10}, {}, {}, {60, 72});
    EXPECT_EQ (flat.getColourAtPosition (0.0), juce::Colour (0xff22c55e)) << "the fallback preset's top colour";
}

TEST (NotesPitchRange, ANarrowRangeIsWidenedToAnOctave)
{
    NoteData a, b;
    a.nn = b.nn = 60;
    // Both notes are at 60, so the top is raised to 60 + 12 = 72.
    EXPECT_EQ (notesPitchRange ({a, b}), (std::pair<double, double>{60.0, 72.0}));
    b.nn = 67;
    b.PP = {{0.0, 2.0, 0, 0, 0, 0, false, false}};
    // Pitch points count towards the range: 67 plus a bend of 2 makes 69. The resulting nine
    // semitones are wide enough to stay as they are.
    EXPECT_EQ (notesPitchRange ({a, b}), (std::pair<double, double>{60.0, 69.0}));
}

TEST (DeletePopBudget, CaptureScaleStaysInsideThePixelBudgets)
{
    // The scale applies to both sides, so pixels grow with its square. For 4000 x 2000 the allowed
    // share is 4 M of 8 M, and the square root of 0.5 is 0.7071. With 64 notes each gets 8 M / 64
    // = 125 k, which for 500 k pixels gives the square root of 0.25, 0.5. An empty or infinite
    // size gives 0.
    struct Case
    {
        int batch;
        float w, h, cap, scale;
    };
    const Case cases[] = {
        {1, 100, 50, 2.0f, 2.0f},          // small note: the display's scale
        {1, 4000, 2000, 3.0f, 0.7071068f}, // 8 M px note: 4 M per note
        {64, 1000, 500, 3.0f, 0.5f},       // 125 k px each of 64
        {64, 1200, 600, 3.0f, 0.4166667f}, // too large for its share: not captured (< 0.5)
        {1, 0, 50, 2.0f, 0.0f},
        {1, std::numeric_limits<float>::infinity (), 50, 2.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        const float s = deletePopCaptureScale (c.batch, c.w, c.h, c.cap);
        EXPECT_NEAR (s, c.scale, 1e-4) << c.batch << " " << c.w << "x" << c.h;
        // Scales below 0.5 lead to no capture, so the budgets need to hold only from there on. The
        // factor 1.0001 leaves room for float rounding.
        if (s >= 0.5f)
        {
            EXPECT_LE ((double) s * c.w * s * c.h, deletePopNotePixels * 1.0001);
            EXPECT_LE ((double) s * c.w * s * c.h * c.batch, deletePopBatchPixels * 1.0001);
        }
    }
}
