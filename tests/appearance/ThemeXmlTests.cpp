/*
 * Checks how Theme saves itself as XML and reads it back, and how a list of colour stops turns
 * into text and returns. The Theme tests put state on the object Theme::get hands out, then
 * compare toXml with exact strings, or load small hand-written elements through fromXml and look
 * at what changed and what stayed. Loads build on one another inside a test, so the order of the
 * blocks matters. The stop tests call colourStopsToText and colourStopsFromText directly and need
 * no theme.
 */
#include "appearance/Theme.h"
#include "tests/appearance/AppearanceTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
std::unique_ptr<juce::XmlElement> xml (const char* text)
{
    // parseXML gives a null pointer for malformed text and the callers dereference the result at
    // once, so a text passed here has to be well-formed.
    return juce::parseXML (juce::String (text));
}
} // namespace

TEST (ThemeXml, WritesTheSkinIndexAndTheWholeCustomSkinSigned)
{
    test::ThemeGuard guard;
    auto& theme = Theme::get ();
    theme.setCustomSkin (buildSkins ()[12]);
    // The index and the custom skin point at different skins, 5 and 12, which shows that the two
    // are saved side by side and neither is derived from the other.
    theme.setSkinIndex (5);
    const auto e = theme.toXml ();
    EXPECT_EQ (e->getTagName (), "Theme");
    const char* order[] = {"skinIndex",          "customBg",         "customHeader",    "customAccent",
                           "customAccent2",      "customNote",       "customGrid",      "customPlayhead",
                           "customPlay",         "customButton",     "customNoteTop",   "customNavBar",
                           "customLaneBg",       "customRulerBg",    "customToolbarBg", "customTopBarBg",
                           "customNoteGradient", "customRollBottom", "customRollSpan"};
    // The count is asserted before the loop because the loop indexes order by attribute number and
    // would run past its end if there were more.
    ASSERT_EQ (e->getNumAttributes (), (int) std::size (order)) << "no stop lists while they are empty";
    for (int i = 0; i < e->getNumAttributes (); ++i)
        EXPECT_EQ (e->getAttributeName (i), order[i]);
    EXPECT_EQ (e->getStringAttribute ("skinIndex"), "5");
    // Colours are saved as signed 32-bit decimals: 0xff0f172a is 4279179050, and less 4294967296
    // that is -15788246.
    EXPECT_EQ (e->getStringAttribute ("customBg"), "-15788246");
    EXPECT_EQ (e->getStringAttribute ("customNoteTop"), "0");
    EXPECT_EQ (e->getStringAttribute ("customNoteGradient"), "1");

    theme.setCustomNoteStops ({{0.0f, 0xff000000}, {1.0f, 0xff0000ff}, {0.5f, 0xff00ff00}});
    EXPECT_EQ (theme.toXml ()->getStringAttribute ("customNoteStops"),
               "0.0000:ff000000,0.5000:ff00ff00,1.0000:ff0000ff");
    EXPECT_EQ (theme.savedElement ()->toString (), theme.toXml ()->toString ()) << "refreshed on each change";
}

TEST (ThemeXml, ReadingFollowsTheRulesForEachAttribute)
{
    test::ThemeGuard guard;
    auto& theme = Theme::get ();
    theme.setCustomSkin (buildSkins ()[12]);
    theme.setSkinIndex (1);

    theme.fromXml (*xml ("<Other skinIndex=\"4\"/>"));
    EXPECT_EQ (theme.skinIndex (), 1) << "another tag is ignored";

    const auto identity = theme.identity ();
    theme.fromXml (*xml ("<Theme skinIndex=\"3\"/>"));
    EXPECT_EQ (theme.skinIndex (), 3);
    EXPECT_EQ (theme.customSkin ().background, 0xff0f172au) << "no customBg: Custom keeps its values";
    EXPECT_NE (theme.identity (), identity) << "a load changes the identity";

    theme.fromXml (*xml ("<Theme/>"));
    EXPECT_EQ (theme.skinIndex (), 0) << "no index selects skin 0";

    theme.setSkinIndex (2);
    // 4294967299 is 2^32 + 3, which would become a valid 3 if it were cut to 32 bits. A rejected
    // index leaves the selected skin at 2; it does not fall back to 0 as a missing one does.
    for (auto* index : {"18", "-1", "99999999999999999999", "4294967299"})
    {
        theme.fromXml (
            *xml ((juce::String ("<Theme skinIndex=\"") + index + "\" customBg=\"-15788246\"/>").toRawUTF8 ()));
        EXPECT_EQ (theme.skinIndex (), 2) << index;
    }
    theme.fromXml (*xml ("<Theme skinIndex=\" +7abc\" customBg=\"4278190080\" customRollSpan=\"5\"/>"));
    EXPECT_EQ (theme.skinIndex (), 7) << "atoi rules: blanks, a sign, digits up to the first other character";
    EXPECT_EQ (theme.customSkin ().background, 0xff000000u) << "an unsigned colour keeps its low 32 bits";
    EXPECT_EQ (theme.customSkin ().rollSpan, 1);
    EXPECT_EQ (theme.customSkin ().headerBg, 0xff0a0f1au) << "a missing colour keeps its value";
    EXPECT_TRUE (theme.customSkin ().noteGradient) << "default true";

    // Colour 15 is the roll bottom, counting the colours from 0 in attribute order and passing
    // over the gradient flag. It must be non-zero here, or the check that a missing attribute
    // clears it would pass without proving anything.
    theme.setCustomColour (15, 0xff123456);
    theme.fromXml (*xml ("<Theme customBg=\"1\" customRollSpan=\"-2\" customNoteGradient=\"0\""
                         " customNoteStops=\"0.5:ff0000ff,0:ff00ff00\"/>"));
    EXPECT_EQ (theme.customSkin ().rollSpan, 0);
    EXPECT_EQ (theme.customSkin ().rollBottom, 0u) << "a missing roll bottom clears it";
    EXPECT_FALSE (theme.customSkin ().noteGradient);
    EXPECT_TRUE (theme.customSkin ().noteStops.empty ()) << "two stops are cleared";
}

TEST (ThemeXml, RoundTripOfACustomSkin)
{
    test::ThemeGuard guard;
    auto& theme = Theme::get ();
    theme.copySkinToCustom (17);
    // The positions fit exactly into four decimals, so the text loses nothing. The colours include
    // low alphas and one with leading zeros in its alpha, 0x01000000, which is written without
    // them.
    theme.setCustomRollStops ({{0.0f, 0xff010203}, {0.25f, 0xff040506}, {1.0f, 0xfffffffe}});
    theme.setCustomNoteStops ({{0.0f, 0x80ff0000}, {0.5f, 0xff00ff00}, {1.0f, 0x01000000}});
    theme.setCustomColour (2, 0xfe000001);
    theme.setSkinIndex (12);
    const auto written = theme.toXml ();
    const auto text = written->toString ();

    // Index and custom values are overwritten first, so whatever matches afterwards came out of
    // the XML.
    theme.setCustomSkin (buildSkins ()[0]);
    theme.setSkinIndex (0);
    theme.fromXml (*written);
    EXPECT_EQ (theme.toXml ()->toString (), text);
    EXPECT_EQ (theme.skinIndex (), 12);
    EXPECT_EQ (theme.customSkin ().accent, 0xfe000001u);
    EXPECT_EQ (theme.customSkin ().rollStops.size (), 3u);
}

TEST (ColourStopsText, WritesFourDecimalsAndShortHex)
{
    EXPECT_EQ (colourStopsToText ({{0.0f, 0xff41cc58}, {1.0f, 0xff22c55e}}), "0.0000:ff41cc58,1.0000:ff22c55e");
    EXPECT_EQ (colourStopsToText ({}), "");
    // The writer keeps the order it is given, rounds to four decimals and drops leading zeros of
    // the colour.
    EXPECT_EQ (colourStopsToText ({{0.5f, 0u}, {0.33333f, 0x00000abcu}}), "0.5000:0,0.3333:abc");
}

TEST (ColourStopsText, ReadsLeniently)
{
    // Positions are limited to 0..1 and the result is sorted: 1.7 becomes 1 and -3 becomes 0, so
    // the second entry comes first. An entry with no colon or an empty position is dropped, but
    // one with letters for a position counts as 0. In colours, characters that are not hex digits
    // are skipped and only the low 32 bits stay, so 1ff00ff00 reads as ff00ff00. Not-a-number
    // becomes 0, and entries at equal positions keep their order.
    struct
    {
        const char* text;
        std::vector<ColourStop> expected;
    } cases[] = {
        {"", {}},
        {"0:ff000000,1:ff0000ff,0.5:ff00ff00", {{0.0f, 0xff000000}, {0.5f, 0xff00ff00}, {1.0f, 0xff0000ff}}},
        {"1.7:1,-3:2", {{0.0f, 2}, {1.0f, 1}}},
        {":ff,nocolon,0.25:ff", {{0.25f, 0xff}}},
        {"0:#FF00FF00", {{0.0f, 0xff00ff00}}},
        {"0:1ff00ff00", {{0.0f, 0xff00ff00}}},
        {",,0.5:zz12", {{0.5f, 0x12}}},
        {"abc:5", {{0.0f, 5}}},
        {"nan:1,inf:2,-inf:3", {{0.0f, 1}, {0.0f, 3}, {1.0f, 2}}},
    };
    for (const auto& k : cases)
    {
        const auto got = colourStopsFromText (k.text);
        ASSERT_EQ (got.size (), k.expected.size ()) << k.text;
        for (size_t i = 0; i < got.size (); ++i)
        {
            EXPECT_FLOAT_EQ (got[i].position, k.expected[i].position) << k.text << " " << i;
            EXPECT_EQ (got[i].colour, k.expected[i].colour) << k.text << " " << i;
        }
    }
    EXPECT_EQ (colourStopsToText (colourStopsFromText ("0:ff000000,1:ff0000ff,0.5:ff00ff00")),
               "0.0000:ff000000,0.5000:ff00ff00,1.0000:ff0000ff")
        << "written back sorted";
}
