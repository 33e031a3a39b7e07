/*
 * Pins down Theme, the Skin records it holds and the helpers that derive colours from them, mostly
 * with exact ARGB values. In a Skin's optional colours 0 means unset, and its accessors then fill
 * in from other fields; Theme adds tones for the current skin and setters for the Custom skin at
 * index 12. Theme is one shared object, so tests that change it hold a ThemeGuard, while others
 * work on a Skin copied from buildSkins. The identity differs after a skin switch or a Custom edit
 * and stays the same after an ignored call.
 */
#include "appearance/RulerText.h"
#include "appearance/Theme.h"
#include "tests/appearance/AppearanceTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
juce::Colour c (juce::uint32 argb)
{
    return juce::Colour (argb);
}

// An expected stop in literal form, so that call sites can write a whole gradient as nested
// braces.
struct Stop
{
    float position;
    juce::uint32 colour;
};

void expectStops (const std::vector<ColourStop>& got, std::initializer_list<Stop> want, const char* what)
{
    // A size mismatch ends only this helper, before got is indexed out of range; the calling test
    // goes on. The text in what then tells which call failed.
    ASSERT_EQ (got.size (), want.size ()) << what;
    size_t i = 0;
    for (const auto& w : want)
    {
        EXPECT_FLOAT_EQ (got[i].position, w.position) << what << " stop " << i;
        EXPECT_EQ (got[i].colour, w.colour) << what << " stop " << i;
        ++i;
    }
}
} // namespace

TEST (Theme, EighteenSkinsInTableOrderWithCustomAtTwelve)
{
    const auto& skins = Theme::get ().skins ();
    ASSERT_EQ ((int) skins.size (), Theme::numSkins);
    // The order matters as much as the names, because skins are picked by bare index, as in
    // setSkinIndex (12) for Custom.
    const char* names[] = {"Midnight",    "Verdant", "Krypt",    "Deep Ocean", "Ember",    "Slate",
                           "Larkwhistle", "8BIT",    "Notebook", "Crimson",    "Neon",     "Blueprint",
                           "Custom",      "Aero",    "Trooper",  "Sakura",     "Phosphor", "Synthwave"};
    for (int i = 0; i < Theme::numSkins; ++i)
    {
        EXPECT_EQ (skins[(size_t) i].name, names[i]);
        // The light skins are Verdant, Notebook, Aero, Trooper and Sakura.
        EXPECT_EQ (skins[(size_t) i].isLight (), i == 1 || i == 8 || i == 13 || i == 14 || i == 15) << names[i];
        // The table includes Custom, so these checks count on Custom still being in its initial
        // state when the test runs.
        EXPECT_TRUE (skins[(size_t) i].noteGradient);
        EXPECT_EQ (skins[(size_t) i].rollBottom, 0u);
        EXPECT_TRUE (skins[(size_t) i].noteStops.empty () && skins[(size_t) i].rollStops.empty ());
    }
    EXPECT_EQ (Theme::customSkinIndex (), 12);
    EXPECT_FLOAT_EQ (skins[7].gridOpacityDark, 0.19f);
    EXPECT_FLOAT_EQ (skins[13].gridOpacityLight, 0.45f);
    EXPECT_EQ (skins[17].topBarBg, 0xff06030cu);
    EXPECT_EQ (skins[11].laneBg, 0xff0b3168u);
}

TEST (Theme, OutOfRangeSkinIndexesAreIgnored)
{
    test::ThemeGuard guard;
    auto& theme = Theme::get ();
    theme.setSkinIndex (3);
    const auto identity = theme.identity ();
    // 18 equals numSkins, the first index past the table. A bad index is ignored and not clamped,
    // so skin 3 stays current and the identity does not move.
    for (int i : {18, -1, 1000})
    {
        theme.setSkinIndex (i);
        EXPECT_EQ (theme.skinIndex (), 3) << i;
    }
    EXPECT_EQ (theme.identity (), identity);
    theme.setSkinIndex (4);
    EXPECT_NE (theme.identity (), identity);
}

// The tones the design fixes for the first three skins.
TEST (Theme, TonesOfMidnightVerdantAndKrypt)
{
    test::ThemeGuard guard;
    auto& theme = Theme::get ();
    // Expected tones for one skin. Verdant is light, yet it shares Midnight's deep background and
    // button background, so those two do not follow the light flag.
    struct Row
    {
        int skin;
        juce::uint32 topBar, shaded, deep, surface, raised, text, buttonBackground;
        bool light;
    } rows[] = {
        {0, 0xff050a10, 0xff0e121a, 0xff0a0d13, 0xff22262f, 0xff262a33, 0xfff1f5f9, 0xff0a0e18, false},
        {1, 0xffffffff, 0xfff2f2f2, 0xff0a0d13, 0xffececec, 0xffe3e3e3, 0xff111111, 0xff0a0e18, true},
        {2, 0xff101010, 0xff0e0e0e, 0xff0a0a0a, 0xff222222, 0xff262626, 0xfff1f5f9, 0xff191919, false},
    };
    for (const auto& r : rows)
    {
        theme.setSkinIndex (r.skin);
        const auto& skin = theme.currentSkin ();
        EXPECT_EQ (theme.isLight (), r.light) << r.skin;
        EXPECT_EQ (skin.topBarBackground (), c (r.topBar)) << r.skin;
        EXPECT_EQ (theme.shadedBackground (), c (r.shaded)) << r.skin;
        EXPECT_EQ (theme.deepBackground (), c (r.deep)) << r.skin;
        EXPECT_EQ (theme.surfaceColour (), c (r.surface)) << r.skin;
        EXPECT_EQ (theme.raisedBackground (), c (r.raised)) << r.skin;
        EXPECT_EQ (theme.textColour (), c (r.text)) << r.skin;
        EXPECT_EQ (skin.buttonBackground (), c (r.buttonBackground)) << r.skin;
    }

    theme.setSkinIndex (0);
    // The fallback is translucent on purpose: with no button colour set it must come back
    // unchanged, alpha 0xe0 included, even where the flag asks for the brighter variant.
    const auto fallback = c (0xe0080c14);
    EXPECT_EQ (theme.buttonColour (fallback, true), fallback) << "Midnight has no button colour";
    EXPECT_EQ (theme.buttonBorderColour (fallback), fallback);
    EXPECT_EQ (theme.buttonHoverColour (fallback), fallback);
    EXPECT_EQ (theme.buttonOverlayColour (fallback), fallback);
    EXPECT_EQ (theme.currentSkin ().navBarColour (), c (0xff0a0f18));
    EXPECT_EQ (theme.currentSkin ().laneBackground (), c (0xff0d1016));
    // Midnight has no ruler colour, so this is its header colour.
    EXPECT_EQ (theme.currentSkin ().rulerBackground (), c (0xff000000));

    theme.setSkinIndex (2);
    // The top is the bottom colour brightened by 0.2: red 139 gives 255 - 116 / 1.2, or 158, which
    // is 0x9e. The base colour of a note is this top, not the bottom.
    expectStops (theme.currentSkin ().noteGradientStops (), {{0.0f, 0xff9e77f7}, {1.0f, 0xff8b5cf6}}, "Krypt");
    EXPECT_EQ (theme.currentSkin ().noteBaseColour (), c (0xff9e77f7));
    EXPECT_EQ (theme.currentSkin ().navBarColour (), c (0xff0c0c0c));
    const juce::Colour button (0xff191919);
    // Krypt does set a button colour, so the fallback is ignored from here on and each tone is
    // derived from the skin's own colour. The overlay is white at about 8 per cent opacity (0x15
    // of 255).
    EXPECT_EQ (theme.buttonColour (fallback, false), button);
    EXPECT_EQ (theme.buttonColour (fallback, true), button.brighter (0.12f));
    EXPECT_EQ (theme.buttonBorderColour (fallback), button.darker (0.35f));
    EXPECT_EQ (theme.buttonHoverColour (fallback), button.interpolatedWith (juce::Colours::white, 0.26f));
    EXPECT_EQ (theme.buttonOverlayColour (fallback), c (0x15ffffff));
}

TEST (Theme, AnUnsetNoteTopIsTheNoteColourASixthOfTheWayToWhiteWithItsAlpha)
{
    Skin s = buildSkins ()[12];
    s.noteTop = 0;
    // Multiples of 6 make a sixth a whole number, so rounding cannot blur the result: 75 + 180 / 6
    // is 105 (0x69), 135 + 120 / 6 is 155 (0x9b) and 15 + 240 / 6 is 55 (0x37). Alpha 0x80 is
    // carried over.
    s.noteDefault = 0x804b870f; // channels 75, 135 and 15, each 255 - c a multiple of 6
    EXPECT_EQ (s.noteTopColour ().getARGB (), 0x80699b37u);
    EXPECT_EQ (s.noteGradientStops ().front ().colour, 0x80699b37u) << "the two-stop gradient starts there";
    s.noteTop = 0xff123456;
    EXPECT_EQ (s.noteTopColour ().getARGB (), 0xff123456u);
}

TEST (Theme, GradientsFollowTheirStopCounts)
{
    Skin s = buildSkins ()[12];
    // Stored stops count only from three upwards. With two, the gradient is built from the note's
    // top and bottom colours, so these values must not show up.
    s.noteStops = {{0.0f, 0xff000001}, {1.0f, 0xff000002}};
    const auto top = juce::Colour (0xff52ba63).brighter (0.2f).getARGB (); // no noteTop: derived
    expectStops (s.noteGradientStops (), {{0.0f, top}, {1.0f, 0xff52ba63}}, "two stored stops are not drawn");
    EXPECT_TRUE (s.drawnNoteStops ().empty ());
    s.noteStops.push_back ({0.5f, 0xff000003});
    EXPECT_EQ (s.noteGradientStops ().size (), 3u);
    // Comparing addresses shows that the stored list is returned by reference, not copied, which
    // the allocation test further down depends on.
    EXPECT_EQ (&s.drawnNoteStops (), &s.noteStops);
    // The flag wins over the stored list: three stops are still there, but flat notes use
    // noteDefault alone.
    s.noteGradient = false;
    expectStops (s.noteGradientStops (), {{0.0f, 0xff52ba63}}, "flat notes");
    EXPECT_TRUE (s.drawnNoteStops ().empty ());

    // A bottom equal to the background would draw no visible gradient, so it yields a single stop.
    s.rollBottom = s.background;
    expectStops (s.rollGradientStops (), {{0.0f, 0xff0f172a}}, "a bottom equal to the background");
    // Opaque black is a real colour here; only a plain 0, with zero alpha as well, means unset.
    s.rollBottom = 0xff000000;
    expectStops (s.rollGradientStops (), {{0.0f, 0xff0f172a}, {1.0f, 0xff000000}}, "two colours");
    // Three stored stops take precedence over the background and bottom colours set above.
    s.rollStops = {{0.0f, 1u}, {0.5f, 2u}, {1.0f, 3u}};
    expectStops (s.rollGradientStops (), {{0.0f, 1u}, {0.5f, 2u}, {1.0f, 3u}}, "stored stops");
}

TEST (Theme, EnsureContrastKeepsReadableColoursOnly)
{
    struct
    {
        // The foreground is kept when its brightness is far enough from the background's.
        // Otherwise the background picks the replacement: light slate on a dark one, dark slate on
        // a bright one.
        juce::uint32 foreground, background, expected;
    } cases[] = {
        {0xff5d6169, 0xff11151f, 0xffe2e8f0}, // 0.379 against 0.082: 0.297 is too close
        {0xff22c534, 0xff11151f, 0xff22c534},
        {0xffeeeeee, 0xffffffff, 0xff1e293b}, // on a bright background, dark slate
        {0xff000000, 0xffffffff, 0xff000000},
        {0x00ffffff, 0xff000000, 0x00ffffff}, // alpha plays no part
    };
    for (const auto& k : cases)
        EXPECT_EQ (ensureContrast (c (k.foreground), c (k.background)), c (k.expected))
            << std::hex << k.foreground << " on " << k.background;
}

TEST (Theme, OutlineRoundsTwoCornersAndCutsTwo)
{
    // The radius of 4 applies to the top-left corner and the cut of 7 to the top-right and
    // bottom-left. For the lower cut, (15, 56) is 5 across but only 3 below its start at (10, 53),
    // so it is inside; (12, 58.5) is 2 across and 5.5 below, so it is outside.
    const auto p = makeRoundedRectPath ({10.0f, 20.0f, 100.0f, 40.0f}, 4.0f, 7.0f);
    EXPECT_EQ (p.getBounds (), juce::Rectangle<float> (10.0f, 20.0f, 100.0f, 40.0f));
    EXPECT_TRUE (p.contains (15.0f, 56.0f)) << "inside the bottom-left cut from (10, 53) to (17, 60)";
    EXPECT_FALSE (p.contains (12.0f, 58.5f));
    // The cut runs from (103, 20) to (110, 27). This point is 1 from each edge, 2 in sum against a
    // cut of 7, so it falls in the removed triangle.
    EXPECT_FALSE (p.contains (109.0f, 21.0f)) << "top-right is cut";
    // The arc is centred on (14, 24). The point lies about 5.2 from it, beyond the radius of 4.
    EXPECT_FALSE (p.contains (10.3f, 20.3f)) << "top-left is rounded";

    const auto square = makeRoundedRectPath ({0.0f, 0.0f, 10.0f, 10.0f}, 0.0f, 0.0f);
    for (auto corner : {juce::Point<float> (0.1f, 0.1f), {9.9f, 0.1f}, {0.1f, 9.9f}, {9.9f, 9.9f}})
        EXPECT_TRUE (square.contains (corner)) << corner.toString ();
    // With a cut of 0 the top-right and bottom-left corners stay square, while the top-left keeps
    // its rounding.
    const auto noCut = makeRoundedRectPath ({0.0f, 0.0f, 10.0f, 10.0f}, 3.0f, 0.0f);
    EXPECT_TRUE (noCut.contains (9.9f, 0.1f) && noCut.contains (0.1f, 9.9f));
    EXPECT_FALSE (noCut.contains (0.2f, 0.2f));
}

TEST (Theme, ToneAccessorsAllocateNothing)
{
    test::ThemeGuard guard;
    auto& theme = Theme::get ();
    // Collects every result so that the calls cannot be optimised away, and is printed on failure
    // for the same reason. Unsigned sums wrap without harm.
    std::uint32_t sink = 0;
    size_t allocations = 0;
    for (int i = 0; i < Theme::numSkins; ++i)
    {
        theme.setSkinIndex (i);
        // Opened after the skin switch, so allocations made by switching are not counted and only
        // the accessors are measured.
        test::AllocationScope scope;
        const auto& s = theme.currentSkin ();
        sink += theme.surfaceColour ().getARGB () + theme.deepBackground ().getARGB ()
                + theme.raisedBackground ().getARGB () + theme.textColour ().getARGB ()
                + theme.secondaryTextColour ().getARGB () + theme.dimTextColour ().getARGB ()
                + theme.buttonColour ({}, true).getARGB () + theme.buttonHoverColour ({}).getARGB ()
                + s.topBarBackground ().getARGB () + s.laneBackground ().getARGB () + s.noteBaseColour ().getARGB ()
                + (juce::uint32) s.drawnNoteStops ().size ();
        allocations += scope.count ();
    }
    EXPECT_EQ (allocations, 0u) << sink;
}

TEST (Theme, CopyingASkinIntoCustomKeepsCustomsNameAndOpacities)
{
    test::ThemeGuard guard;
    auto& theme = Theme::get ();
    const auto before = theme.customSkin ().background;
    // Copying Custom onto itself and copying from an index outside the table, 18 or -1, must leave
    // Custom as it was.
    theme.copySkinToCustom (12);
    theme.copySkinToCustom (18);
    theme.copySkinToCustom (-1);
    EXPECT_EQ (theme.customSkin ().background, before);

    const auto identity = theme.identity ();
    theme.copySkinToCustom (1);
    // Both are references into the live theme, so they show the state after the copy.
    const auto& custom = theme.customSkin ();
    const auto& verdant = theme.skins ()[1];
    EXPECT_EQ (custom.name, "Custom");
    // The grid opacities are the ones Custom starts with; a copy brings over the colours but
    // neither these nor the name.
    EXPECT_FLOAT_EQ (custom.gridOpacityLight, 0.65f);
    EXPECT_FLOAT_EQ (custom.gridOpacityDark, 0.25f);
    EXPECT_EQ (custom.background, verdant.background);
    EXPECT_EQ (custom.topBarBg, verdant.topBarBg);
    EXPECT_EQ (custom.navBar, verdant.navBar);
    EXPECT_EQ (custom.noteTop, verdant.noteTop);
    EXPECT_NE (theme.identity (), identity) << "a Custom write changes the identity";
    EXPECT_EQ (theme.skins ()[1].name, "Verdant") << "the built-in skin is untouched";
}

TEST (Theme, CustomColourSlots)
{
    test::ThemeGuard guard;
    auto& theme = Theme::get ();
    theme.setCustomSkin (buildSkins ()[12]); // background 0xff0f172a, no lane colour
    // Unset lanes are drawn as a darker background. Before the first background change that shade
    // is stored, so the lanes do not shift: blue 42 of 0xff0f172a gives 42 / 1.15, or 36.
    theme.setCustomColour (0, 0xff222222);
    EXPECT_EQ (theme.customSkin ().laneBg, juce::Colour (0xff0f172a).darker (0.15f).getARGB ())
        << "the lanes keep the shade of the background before the change";
    // The lane colour is set by now, so a second change leaves it alone and does not derive it
    // from 0xff222222.
    theme.setCustomColour (0, 0xff333333);
    EXPECT_EQ (theme.customSkin ().laneBg, juce::Colour (0xff0f172a).darker (0.15f).getARGB ()) << "kept";
    EXPECT_EQ (theme.customSkin ().background, 0xff333333u);

    // The XML text stands in for the whole stored state, so a stray write to any field it holds
    // would show up.
    const auto snapshot = theme.toXml ()->toString ();
    const auto identity = theme.identity ();
    for (int slot : {16, 100, -1, -20})
        theme.setCustomColour (slot, 0xffabcdef);
    EXPECT_EQ (theme.toXml ()->toString (), snapshot) << "slots outside 0..15 change nothing";
    EXPECT_EQ (theme.identity (), identity);

    // The position in this array is the slot number, the same numbering that colourRowSlot returns
    // and the colour editor uses as its target.
    juce::uint32 Skin::*fields[] = {&Skin::background,  &Skin::headerBg,  &Skin::accent,        &Skin::accent2,
                                    &Skin::noteDefault, &Skin::gridLine,  &Skin::playheadColor, &Skin::playColor,
                                    &Skin::buttonBg,    &Skin::noteTop,   &Skin::navBar,        &Skin::laneBg,
                                    &Skin::rulerBg,     &Skin::toolbarBg, &Skin::topBarBg,      &Skin::rollBottom};
    const int index = theme.skinIndex ();
    for (int slot = 0; slot < 16; ++slot)
    {
        // Each slot gets a value of its own, so a write that lands in a neighbouring field cannot
        // pass unnoticed.
        theme.setCustomColour (slot, 0xff000100u + (juce::uint32) slot);
        EXPECT_EQ (theme.customSkin ().*fields[slot], 0xff000100u + (juce::uint32) slot) << slot;
    }
    EXPECT_EQ (theme.skinIndex (), index) << "editing Custom never changes the current skin";
}

TEST (Theme, CustomGradients)
{
    test::ThemeGuard guard;
    auto& theme = Theme::get ();
    theme.setCustomSkin (buildSkins ()[12]);
    // A reference, so each check below sees the result of the setter called just before it.
    const auto& custom = theme.customSkin ();

    theme.setCustomNoteStops ({});
    EXPECT_TRUE (custom.noteGradient && custom.noteDefault == 0xff52ba63u) << "an empty list changes nothing";

    // The stops arrive in reverse: they are sorted by position first, then the one at 0 becomes
    // the top colour and the one at 1 noteDefault. Two stops need no stored list.
    theme.setCustomNoteStops ({{1.0f, 0xff0000ff}, {0.0f, 0xffff0000}});
    EXPECT_TRUE (custom.noteGradient);
    EXPECT_EQ (custom.noteTop, 0xffff0000u);
    EXPECT_EQ (custom.noteDefault, 0xff0000ffu);
    EXPECT_TRUE (custom.noteStops.empty ());

    // A single stop means flat notes. Its position, 0.4, plays no part.
    theme.setCustomNoteStops ({{0.4f, 0xff00ff00}});
    EXPECT_FALSE (custom.noteGradient);
    EXPECT_EQ (custom.noteDefault, 0xff00ff00u);
    EXPECT_EQ (custom.noteTop, 0xffff0000u) << "one stop keeps the top colour";
    EXPECT_TRUE (custom.noteStops.empty ());

    // From three stops on the sorted list is stored, and its two ends are copied to noteTop and
    // noteDefault so that those fields agree with it.
    theme.setCustomNoteStops ({{1.0f, 3u}, {0.0f, 1u}, {0.5f, 2u}});
    expectStops (custom.noteStops, {{0.0f, 1u}, {0.5f, 2u}, {1.0f, 3u}}, "sorted notes");
    EXPECT_EQ (custom.noteTop, 1u);
    EXPECT_EQ (custom.noteDefault, 3u);

    theme.setCustomRollStops ({{0.0f, 0xff000001}, {1.0f, 0xff000003}, {0.5f, 0xff000002}});
    expectStops (custom.rollStops, {{0.0f, 0xff000001}, {0.5f, 0xff000002}, {1.0f, 0xff000003}}, "roll");
    // For the roll the first stop goes to the background and the last to rollBottom.
    EXPECT_EQ (custom.background, 0xff000001u);
    EXPECT_EQ (custom.rollBottom, 0xff000003u);
    // Setting roll stops changes the background, so the unset lanes keep their old shade here as
    // well, as they do for slot 0.
    EXPECT_EQ (custom.laneBg, juce::Colour (0xff0f172a).darker (0.15f).getARGB ());

    // One stop resets the bottom colour to unset and clears the stored list, which leaves a plain
    // background.
    theme.setCustomRollStops ({{0.3f, 0xff101010}});
    EXPECT_EQ (custom.background, 0xff101010u);
    EXPECT_EQ (custom.rollBottom, 0u);
    EXPECT_TRUE (custom.rollStops.empty ());
}

TEST (Theme, DesignPanelRowsMapToSlots)
{
    // Indexed by panel row. Slots 9 and 15, the note top and the roll bottom, have no row of their
    // own; they are reached through the gradients of rows 3 and 0.
    const int slots[] = {0, 5, 11, 4, 2, 3, 7, 6, 14, 13, 1, 12, 8, 10};
    for (int row = 0; row < 14; ++row)
    {
        EXPECT_EQ (colourRowSlot (row), slots[row]) << row;
        EXPECT_EQ (isGradientRow (row), row == 0 || row == 3) << row;
    }
    // Rows outside the panel are clamped to the first or the last one, and row 13 is slot 10.
    EXPECT_EQ (colourRowSlot (-5), 0);
    EXPECT_EQ (colourRowSlot (20), 10);
    EXPECT_STREQ (colourRowLabel (1), "Grid");
    EXPECT_STREQ (colourRowLabel (11), "Ruler Alt");
}

TEST (Theme, RulerTextFollowsTheRulerOrElseTheHeader)
{
    test::ThemeGuard guard;
    auto& theme = Theme::get ();
    struct Case
    {
        juce::uint32 ruler, header, text;
    };
    // The ruler's own colour wins over the header's; the brightness edge lies between 127 and 128.
    const Case cases[] = {{0, 0xfff0f0f0, 0xff334155},
                          {0xff101010, 0xfff0f0f0, 0xffd6dde8},
                          {0, 0xff202020, 0xffd6dde8},
                          {0xff808080, 0xff000000, 0xff334155},
                          {0xff7f7f7f, 0xffffffff, 0xffd6dde8}};
    // The last two cases pair a middle grey ruler with a header at the far extreme: 128 must give
    // dark text although a black header alone would give light, and 127 the reverse.
    for (const auto& k : cases)
    {
        auto skin = theme.customSkin ();
        skin.rulerBg = k.ruler;
        skin.headerBg = k.header;
        theme.setCustomSkin (skin);
        // rulerTextColour takes no argument and reads the current skin, so Custom must be selected
        // for the edited colours to count.
        theme.setSkinIndex (Theme::customSkinIndex ());
        EXPECT_EQ (rulerTextColour ().getARGB (), k.text) << std::hex << k.ruler << " " << k.header;
    }
}
