/*
 * Checks the embedded fonts against what their own bytes say, the licence files in the source
 * tree, and the heights of the font helpers at several UI scales. A small reader walks the
 * TrueType tables directly, so family, style and weight are verified without going through JUCE's
 * typefaces. The same bytes are then loaded by JUCE to show that they can lay out text.
 */
#include "gui/kit/UiFonts.h"
#include "settings/UiScale.h"
#include "tests/gui/kit/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// What a TrueType file says about itself: the typographic family and style (name ids 16 and 17,
// else 1 and 2), the weight class of its OS/2 table and its licence description (name id 13).
struct FaceInfo
{
    juce::String family, style, licence;
    int weight = 0;
};

// TrueType stores numbers with the high byte first. Reading byte by byte works at any alignment
// and on any processor.
int u16 (const juce::uint8* p)
{
    return (p[0] << 8) | p[1];
}
// The cast comes before the shift because a byte of 0x80 or more, shifted by 24 as an int, would
// not fit.
juce::uint32 u32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

FaceInfo readFace (const void* data, size_t size)
{
    FaceInfo info;
    const auto* b = static_cast<const juce::uint8*> (data);
    // The header takes 12 bytes and is followed by 16-byte table records, with the tag at 0 and
    // the table's offset at 8. The loop below stops before a record that would reach past the
    // data.
    if (size < 12)
        return info;
    const int tables = u16 (b + 4);
    // Zero means the table was not found; the fields read from it then keep their defaults.
    juce::uint32 nameAt = 0, os2At = 0;
    for (int i = 0; i < tables && 12 + (size_t) i * 16 + 16 <= size; ++i)
    {
        const auto* rec = b + 12 + i * 16;
        const juce::String tag ((const char*) rec, 4);
        if (tag == "name")
            nameAt = u32 (rec + 8);
        if (tag == "OS/2")
            os2At = u32 (rec + 8);
    }
    if (os2At != 0 && os2At + 6 <= size)
        info.weight = u16 (b + os2At + 4);
    if (nameAt == 0 || nameAt + 6 > size)
        return info;
    const int count = u16 (b + nameAt + 2);
    // String offsets in the records count from this storage area, which itself is given relative
    // to the name table.
    const auto strings = nameAt + (juce::uint32) u16 (b + nameAt + 4);
    std::map<int, juce::String> names;
    for (int i = 0; i < count; ++i)
    {
        const auto* rec = b + nameAt + 6 + i * 12;
        if (u16 (rec) != 3 || u16 (rec + 2) != 1 || u16 (rec + 4) != 0x409)
            continue; // Windows, Unicode BMP, US English: UTF-16 big-endian
        const int id = u16 (rec + 6), length = u16 (rec + 8), offset = u16 (rec + 10);
        juce::String text;
        // The length is in bytes, two for one character: "Jura" takes 8 bytes and four turns.
        for (int k = 0; k + 1 < length && strings + offset + k + 1 < size; k += 2)
            text << juce::String::charToString ((juce::juce_wchar) u16 (b + strings + offset + k));
        names[id] = text;
    }
    // Ids 1 and 2 are meant for the four basic styles, so a Medium or SemiBold face gives its real
    // style in 16 and 17. An id that is missing altogether yields an empty string.
    info.family = names.count (16) ? names[16] : names[1];
    info.style = names.count (17) ? names[17] : names[2];
    info.licence = names[13];
    return info;
}
} // namespace

TEST (UiFonts, EachEmbeddedFaceIsTheFamilyStyleAndWeightItStandsFor)
{
    const struct
    {
        UiFace face;
        const char* family;
        const char* style;
        int weight;
    } table[] = {
        {UiFace::juraMedium, "Jura", "Medium", 500},
        {UiFace::juraSemiBold, "Jura", "SemiBold", 600},
        {UiFace::juraBold, "Jura", "Bold", 700},
        {UiFace::sairaRegular, "Saira SemiCondensed", "Regular", 400},
        {UiFace::sairaSemiBold, "Saira SemiCondensed", "SemiBold", 600},
        {UiFace::sairaBold, "Saira SemiCondensed", "Bold", 700},
    };
    for (const auto& row : table)
    {
        const auto bytes = uiFaceBytes (row.face);
        ASSERT_GT (bytes.size, 50000u) << row.family << " " << row.style;
        const auto info = readFace (bytes.data, bytes.size);
        EXPECT_EQ (info.family, row.family);
        EXPECT_EQ (info.style, row.style) << row.family;
        EXPECT_EQ (info.weight, row.weight) << row.family << " " << row.style;
        EXPECT_TRUE (info.licence.contains ("Open Font License")) << "the licence stays in the name table";

        // JUCE reads the same bytes into a face that lays out text.
        auto typeface = uiTypeface (row.face);
        ASSERT_NE (typeface, nullptr);
        // A width above 40 shows that the face has real glyph advances for the text.
        EXPECT_GT (juce::Font (typeface).withHeight (20.0f).getStringWidthFloat ("Quirkstave"), 40.0f);
    }
    // The exact sizes pin the embedded files: a font replaced by one of another length fails here.
    EXPECT_EQ (uiFaceBytes (UiFace::juraMedium).size, 154488u);
    EXPECT_EQ (uiFaceBytes (UiFace::sairaRegular).size, 88464u);
}

TEST (UiFonts, TheLicenceTextShipsBesideTheFonts)
{
    // A missing file loads as an empty string, so it fails the check as well.
    const auto folder = juce::File (QUIRKSTAVE_SOURCE_DIR).getChildFile ("gui/kit/fonts");
    for (auto name : {"Jura-OFL.txt", "SairaSemiCondensed-OFL.txt"})
        EXPECT_TRUE (folder.getChildFile (name).loadFileAsString ().contains ("SIL OPEN FONT LICENSE Version 1.1"))
            << name;
}

TEST (UiFonts, HeightsFollowTheScaleAndTheCondensedFactor)
{
    // The app column is 10 times the scale; the display column is a further 1.14 times that: 10 *
    // 0.75 * 1.14 = 8.55.
    const struct
    {
        int percent;
        float app, display;
    } table[] = {{75, 7.5f, 8.55f}, {100, 10.0f, 11.4f}, {200, 20.0f, 22.8f}};
    for (const auto& row : table)
    {
        // Declared inside the loop, so one row's scale object is gone before the next is made.
        test::ScopedUiScale scale (row.percent);
        EXPECT_FLOAT_EQ (currentUiScale (), row.percent / 100.0f);
        EXPECT_NEAR (appFont (10.0f).getHeight (), row.app, 1e-4);
        EXPECT_NEAR (appBoldFont (10.0f).getHeight (), row.app, 1e-4);
        EXPECT_NEAR (uiFont (10.0f).getHeight (), row.app, 1e-4);
        EXPECT_NEAR (displayFont (10.0f).getHeight (), row.display, 1e-4);
        EXPECT_NEAR (readoutFont (10.0f).getHeight (), row.display, 1e-4);
        EXPECT_NEAR (makeUiFont (10.0f).getHeight (), row.display, 1e-4);
        EXPECT_FLOAT_EQ (appFont (10.0f).getExtraKerningFactor (), 0.01f);
    }
    test::ScopedUiScale scale (100);
    // A height of zero is raised to a small positive minimum.
    EXPECT_NEAR (appFont (0.0f).getHeight (), 0.1f, 1e-6);
    EXPECT_EQ (appFont (10.0f).getTypefacePtr (), appTypeface ());
}
