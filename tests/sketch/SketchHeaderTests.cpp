/*
 * Checks the sketch header helpers: packing and validating time signatures, reading the tempo,
 * settling a sketch's identity, and moving a root attribute down to the notes. Several tests run a
 * table of cases through one free function and print the input on failure. The XML ones parse a
 * short document, call the helper, then look at the returned value or the changed tree. The last
 * test works on an Arrangement instead, to pin what a pattern answers about its notes.
 */
#include "model/Arrangement.h"
#include "sketch/SketchHeader.h"
#include "tests/sketch/SketchTestHelpers.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace quirkstave
{
using test::attribute;
using test::xml;

TEST (SketchHeader, PackedTimeSignature)
{
    // The numerator sits in the upper 16 bits and the denominator in the lower 16, so 7/8 packs to
    // 0x0007 followed by 0x0008.
    EXPECT_EQ (packTimeSignature (7, 8), 0x00070008);
    EXPECT_EQ (packTimeSignature (4, 4), 0x00040004);
    EXPECT_EQ (unpackTimeSignature (0x00070008).numerator, 7);
    EXPECT_EQ (unpackTimeSignature (0x00070008).denominator, 8);
    EXPECT_EQ (unpackTimeSignature (packTimeSignature (0xffff, 32)).numerator, 0xffff); // unsigned shift
    // Results count quarter notes: a 7/8 bar is 7 * 4 / 8 = 3.5, its beat 4 / 8 = 0.5, and a zero
    // denominator falls back to 1.0.
    EXPECT_EQ (timeSignatureBeatsPerBar (7, 8), 3.5);
    EXPECT_EQ (timeSignatureBeatsPerBar (3, 4), 3.0);
    EXPECT_EQ (timeSignatureBeatLength (7, 8), 0.5); // the counted beat, not the bar
    EXPECT_EQ (timeSignatureBeatLength (3, 2), 2.0);
    EXPECT_EQ (timeSignatureBeatLength (4, 0), 1.0);

    // The cases sit on both sides of the limits: 32/32 passes while 33/4 and 4/64 fail, and
    // denominators 3 and 6 fail for not being powers of two.
    const struct
    {
        int num, den;
        bool valid;
    } cases[] = {{3, 4, true},  {32, 32, true}, {1, 1, true},   {0, 4, false}, {33, 4, false},
                 {4, 3, false}, {4, 0, false},  {4, 64, false}, {5, 6, false}, {-4, 4, false}};

    for (const auto& c : cases)
        EXPECT_EQ (isValidTimeSignature (c.num, c.den), c.valid) << c.num << "/" << c.den;
}

TEST (SketchHeader, TempoIsReadOnlyWhenPositive)
{
    const struct
    {
        const char* sketch;
        double expected; // 0: none
    } cases[] = {
        {"<Quirkstave tempoBpm='10'/>", 20.0},
        {"<Quirkstave tempoBpm='1500'/>", 999.0},
        {"<Quirkstave tempoBpm='0'/>", 0.0},
        {"<Quirkstave tempoBpm='-90'/>", 0.0},
        {"<Quirkstave/>", 0.0},
        {"<Quirkstave tempoBpm='nan'/>", 0.0},
        {"<Quirkstave tempoBpm='inf'/>", 999.0},
        {"<Quirkstave tempoBpm='92.5'/>", 92.5},
    };

    for (const auto& c : cases)
    {
        const auto tempo = readTempoBpm (*xml (c.sketch));
        // A missing tempo becomes 0.0 here, which cannot be mistaken for a reading because those
        // are clamped to 20 to 999.
        EXPECT_EQ (tempo.value_or (0.0), c.expected) << c.sketch;
    }
}

TEST (SketchHeader, IdentityIsKeptOrMadeNew)
{
    SketchIdentity read;
    read.sketchId = "kept";
    read.revisionId = "r1";
    EXPECT_EQ (resolveSketchIdentity (read).revisionId, "r1");

    // Only the id is cleared; revisionId still holds "r1", so the empty revision below shows that
    // a newly made id drops the revision it was read with.
    read.sketchId = {};
    const auto a = resolveSketchIdentity (read);
    const auto b = resolveSketchIdentity (std::nullopt);
    EXPECT_EQ (a.sketchId.length (), 36);
    EXPECT_TRUE (a.sketchId.containsOnly ("0123456789abcdef-"));
    EXPECT_EQ (a.sketchId[8], '-');
    EXPECT_TRUE (a.revisionId.isEmpty ());
    EXPECT_NE (a.sketchId, b.sketchId);
}

TEST (SketchHeader, WidthSourceMovesIntoTheNotes)
{
    const char* sketch = "<Quirkstave assignWidthSrc='%d'><Notes><Note/><Note wSrc='1'/></Notes>"
                         "<Arrangement><Pattern><Notes><Note/></Notes>"
                         "<States><State><Notes><Note/></Notes></State></States></Pattern></Arrangement>"
                         "<Note/></Quirkstave>";

    // Sources 1, 2 and 3 become 4, 5 and 6 on the notes. For 0 and 7 nothing is written, yet the
    // root attribute still goes.
    const struct
    {
        int source;
        const char* expected;
    } cases[] = {{2, "5"}, {1, "4"}, {3, "6"}, {0, "<absent>"}, {7, "<absent>"}};

    for (const auto& c : cases)
    {
        auto root = xml (juce::String::formatted (sketch, c.source).toRawUTF8 ());
        migrateAssignWidthSource (*root);
        EXPECT_FALSE (root->hasAttribute ("assignWidthSrc"));

        const auto* notes = root->getChildByName ("Notes");
        EXPECT_EQ (attribute (*notes->getChildElement (0), "wSrc"), c.expected);
        // A note that already has its own wSrc keeps it, whatever the root says.
        EXPECT_EQ (attribute (*notes->getChildElement (1), "wSrc"), "1");

        const auto* pattern = root->getChildByName ("Arrangement")->getChildByName ("Pattern");
        EXPECT_EQ (attribute (*pattern->getChildByName ("Notes")->getChildElement (0), "wSrc"), c.expected);
        const auto* state = pattern->getChildByName ("States")->getChildByName ("State");
        EXPECT_EQ (attribute (*state->getChildByName ("Notes")->getChildElement (0), "wSrc"), c.expected);

        // A note outside a Notes list is not a stored note.
        EXPECT_EQ (attribute (*root->getChildByName ("Note"), "wSrc"), "<absent>");
    }
}

// The sketch writer asks a pattern whether it owns its notes.
TEST (SketchHeader, APatternSaysWhetherItOwnsItsSequence)
{
    // Declared before the arrangement, so it is destroyed after the pattern bound to it.
    NoteSequence live;
    Arrangement arrangement;
    auto& own = arrangement.addPattern ("Own", 16.0);
    EXPECT_TRUE (own.hasOwnSequence ());
    own.bindSequence (live);
    EXPECT_FALSE (own.hasOwnSequence ()) << "the live pattern shows the main notes";
}

} // namespace quirkstave
