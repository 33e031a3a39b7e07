/*
 * Checks the text a control shows for a value, the value read from typed text, and the accent
 * colour chosen for a panel. The first two run tables of JSON looks through lookOf () and then
 * formatControlValue or parseControlValueText. The colour test computes its expected results in a
 * separate Python process, so it needs /usr/bin/python3.
 */
#include "appearance/Theme.h"
#include "gui/extensions/panels/ValueLook.h"
#include "settings/SafeJson.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
ValueLook lookOf (const char* text)
{
    juce::var v;
    EXPECT_TRUE (parseJsonSafely (text, v).wasOk ()) << text;
    return readValueLook (v);
}

// This is the Unicode minus sign, not the ASCII hyphen. It goes through CharPointer_UTF8 because a
// plain char pointer given to juce::String is taken as ASCII.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
} // namespace

TEST (ValueLook, FormatsValuesAsTheControlShowsThem)
{
    struct Case
    {
        const char* look;
        double value;
        juce::String text;
    };
    // Note 127 is 10 * 12 + 7, hence G10, with octave 0 starting at note 0. Explicit decimals are
    // held to 0..3, so 5 gives three and -2 gives none. Otherwise the step decides: 0.5 gives one
    // decimal, 0.25 two, 0.0001 three, and no step gives two.
    const Case cases[] = {
        {R"({"format":"note"})", 60, "C5"},
        {R"({"format":"note"})", 0, "C0"},
        {R"({"format":"note"})", 127, "G10"},
        {R"({"format":"note"})", 49, "C#4"},
        {R"({"format":"signed","step":1})", 3, "+3"},
        {R"({"format":"signed","step":1})", 0, "0"},
        {R"({"format":"signed","step":1})", -3, minus + "3"},
        {R"({"format":"percent","step":0.001})", 0.125, "12.5%"},
        {R"({"format":"percent","step":0.01})", 0.25, "25%"},
        {R"({"unit":"Hz","step":1})", 120, "120 Hz"},
        {R"({"unit":"%","step":1})", 50, "50%"},
        {R"({"labels":{"0":"Off"}})", 0, "Off"},
        {R"({"decimals":5})", 1.23456, "1.235"},
        {R"({"decimals":-2})", 1.6, "2"},
        {R"({"format":"int","decimals":2})", 1.5, "1.50"},
        {R"({})", 0.5, "0.50"},
        {R"({"step":1})", 2.5, "3"},
        {R"({"step":0.25})", 0.5, "0.50"},
        {R"({"step":0.5})", 0.5, "0.5"},
        {R"({"step":0.0001})", 0.5, "0.500"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatControlValue (lookOf (c.look), c.value), c.text) << c.look << " " << c.value;
}

TEST (ValueLook, ReadsTypedTextBack)
{
    struct Case
    {
        const char* look;
        juce::String text;
        double value;
    };
    // A note without an octave falls in octave 0, so "A" is 9, and C-1 is one octave below zero at
    // -12. The comma in "1,5" is dropped rather than read as a decimal point, which gives 15.
    // Labels match in any case.
    const Case cases[] = {
        {R"({"format":"note"})", "C5", 60},
        {R"({"format":"note"})", "c#4", 49},
        {R"({"format":"note"})", "Db4", 49},
        {R"({"format":"note"})", "A", 9},
        {R"({"format":"note"})", "C-1", -12},
        {R"({"format":"note"})", "60", 60},
        {R"({"format":"note"})", "xyz", 7.0}, // the fallback
        {R"({"format":"percent"})", "25%", 0.25},
        {R"({})", "1,5", 15},
        {R"({})", minus + "3", -3},
        {R"({"labels":{"0":"Off"}})", "OFF", 0},
        {R"({})", "   ", 7.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (parseControlValueText (lookOf (c.look), c.text, 7.0), c.value) << c.look << " " << c.text;
}

TEST (ValueLook, AccentNamesAndGivenColoursSoftenedLikeColorsys)
{
    // Expected colours from Python's colorsys: hue kept, saturation at most 0.85, value at least 0.62.
    const juce::String script = "import colorsys,sys\n"
                                "for h in sys.argv[1:]:\n"
                                " r,g,b=[int(h[i:i+2],16)/255 for i in (0,2,4)]\n"
                                " H,S,V=colorsys.rgb_to_hsv(r,g,b)\n"
                                " r,g,b=colorsys.hsv_to_rgb(H,min(S,0.85),max(V,0.62))\n"
                                " print('%02x%02x%02x'%tuple(round(x*255) for x in (r,g,b)))\n";
    const juce::StringArray inputs{"000000", "ff0000", "3366cc", "10a0f0", "ffffff", "808000"};
    juce::ChildProcess python;
    juce::StringArray args{"/usr/bin/python3", "-c", script};
    args.addArray (inputs);
    ASSERT_TRUE (python.start (args));
    const auto expected = juce::StringArray::fromLines (python.readAllProcessOutput ().trim ());
    // The loop below indexes both lists together, so a script that printed too few or too many
    // lines must stop the test here.
    ASSERT_EQ (expected.size (), inputs.size ());
    for (int i = 0; i < inputs.size (); ++i)
    {
        const auto got = panelAccentColour ("#" + inputs[i], juce::Colours::red);
        const auto want = juce::Colour (0xff000000u | (juce::uint32) expected[i].getHexValue32 ());
        // One step per channel is allowed for rounding differences between the two calculations.
        EXPECT_LE (std::abs (got.getRed () - want.getRed ()), 1) << inputs[i];
        EXPECT_LE (std::abs (got.getGreen () - want.getGreen ()), 1) << inputs[i];
        EXPECT_LE (std::abs (got.getBlue () - want.getBlue ()), 1) << inputs[i];
    }
    // Black has its value raised to 0.62, and 0.62 * 255 rounds to 158, or 0x9e. Red has its
    // saturation cut to 0.85, which lifts green and blue to 0.15 * 255, about 38, or 0x26.
    EXPECT_EQ (panelAccentColour ("#000000", juce::Colours::red).getARGB (), 0xff9e9e9eu);
    EXPECT_EQ (panelAccentColour ("#ff0000", juce::Colours::red).getARGB (), 0xffff2626u);
    EXPECT_EQ (panelAccentColour (" Teal ", juce::Colours::red).getARGB (), 0xff2dd4bfu);
    EXPECT_EQ (panelAccentColour ("accent", juce::Colours::red), Theme::get ().accent ());
    // The fallback comes back as given: plain red here, not the softened ffff2626 that "#ff0000"
    // yields.
    for (const char* fallback : {"#ff000080", "mauve", "", "#12345"})
        EXPECT_EQ (panelAccentColour (juce::String (fallback), juce::Colours::red), juce::Colours::red) << fallback;
}
