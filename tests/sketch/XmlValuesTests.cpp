/*
 * Checks the helpers that turn numbers, colours and flags into attribute text, and the one that
 * lists an element's attributes. Real numbers are tested twice: against a table of fixed texts,
 * then by comparing formatReal with JUCE's own setAttribute over a large set of doubles. The table
 * pins the format itself, while the sweep looks for values where the two formatters part.
 */
#include "sketch/XmlValues.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace quirkstave
{
namespace
{
std::string real (double value)
{
    juce::XmlElement e ("E");
    // Going through an attribute tests setReal as callers use it, not just the formatter.
    sketchxml::setReal (e, "x", value);
    return e.getStringAttribute ("x").toStdString ();
}
} // namespace

TEST (XmlValues, RealsInTheShortestUsualForm)
{
    // Whole numbers keep a ".0". The exponent form is used at 1.0e6 and at 1.0e-5, while 999999.5
    // stays in plain decimals.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {60.0, "60.0"},
        {-2.0, "-2.0"},
        {0.0, "0.0"},
        {1.0e-7, "1.0e-7"},
        {1.0e-5, "1.0e-5"},
        {2.5e6, "2.5e6"},
        {1.0e6, "1.0e6"},
        {1.0e300, "1.0e300"},
        {999999.5, "999999.5"},
        {0.5, "0.5"},
        {1.0 / 3.0, "0.3333333333333333"},        // 16 decimals from 0.1
        {0.01 / 3.0, "0.003333333333333334"},     // 18 decimals below 0.01
        {2.0 / 3.0 * 100.0, "66.66666666666666"}, // 14 decimals below 100
        {2.5, "2.5"},
        {92.5, "92.5"},
        {123456.789, "123456.789"},
        {static_cast<double> (0.1f), "0.1000000014901161"}, // floats are widened first
        {static_cast<double> (0.9995f), "0.9994999766349792"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (real (c.value), c.text) << c.text;
}

TEST (XmlValues, ColoursAndFlags)
{
    juce::XmlElement e ("E");
    sketchxml::setColour (e, "c", 0xFF22C55Eu);
    sketchxml::setFlag (e, "f");
    // The colour is stored as a signed 32-bit decimal: 0xFF22C55E is 4280468830, and less
    // 4294967296 that is -14498466. Reading has to return the unsigned value.
    EXPECT_EQ (e.getStringAttribute ("c"), "-14498466");
    EXPECT_EQ (sketchxml::readColour (e, "c", 0), 0xFF22C55Eu);
    EXPECT_EQ (e.getStringAttribute ("f"), "1");
}

TEST (XmlValues, FastFormatterWritesWhatTheXmlWriterWrites)
{
    // The fixed seed gives the same values on each run, so a mismatch can be repeated.
    juce::Random random (7);
    std::vector<double> values{0.0,
                               -0.0,
                               1.0e6,
                               -1.0e6,
                               1.0e-5,
                               0.1,
                               0.01,
                               0.001,
                               1.0e-4,
                               10.0,
                               100.0,
                               1000.0,
                               1.0e4,
                               1.0e5,
                               999999.9999999,
                               2147483647.0,
                               -2147483648.0,
                               0.09999999999999999,
                               5e-324,
                               1.7976931348623157e308,
                               123456.5,
                               0.5,
                               4.0};

    // Exact halves at the last printed place (k / 2^(places + 1)) and the edges of each decade.
    for (int k = 1; k < 4000; k += 2)
        for (const int power : {17, 18, 19, 20, 21, 22})
            values.push_back (std::ldexp ((double) k, -power));

    // Visits the 40 nearest doubles on both sides of each power of ten from 1e-5 to 1e6, in both
    // signs, where rounding can change the number of digits or the form.
    for (int decade = -5; decade <= 6; ++decade)
        for (const double edge : {std::pow (10.0, decade), -std::pow (10.0, decade)})
            for (double v = edge, w = edge, step = 0; step < 40; ++step)
            {
                // Assigning inside the call makes each step start from the one before, and v moves
                // towards zero.
                values.push_back (v = std::nextafter (v, 0.0));
                // Doubling the edge gives a target further from zero for either sign, so from -10
                // the steps head towards -20.
                values.push_back (w = std::nextafter (w, edge * 2));
            }

    for (int i = 0; i < 200000; ++i)
    {
        const double mantissa = random.nextDouble () * 2.0 - 1.0;
        // The upper limit is exclusive, so the exponent runs from -40 to 39.
        const int exponent = random.nextInt ({-40, 40});
        values.push_back (mantissa * std::pow (10.0, exponent));
        // The remainder keeps its sign and stays within -7 to 7, so -39 gives -7. The result has
        // float precision widened to double.
        values.push_back (static_cast<double> (static_cast<float> (mantissa * std::pow (10.0, exponent % 8))));
        // Gives multiples of one eighth, which are exact in binary: a mantissa of 0.5 becomes
        // 5000000 / 8 = 625000.
        values.push_back (std::round (mantissa * 1.0e7) / 8.0);
        values.push_back (mantissa * std::pow (10.0, random.nextDouble () * 11.0 - 5.0)); // the fixed-point range
    }

    int mismatches = 0;

    for (const double value : values)
    {
        juce::XmlElement e ("E");
        e.setAttribute ("x", value);

        // The counter goes up only on a mismatch, because && stops early. The first nine are
        // reported one by one and the rest are just counted.
        if (e.getStringAttribute ("x") != sketchxml::formatReal (value) && ++mismatches < 10)
            ADD_FAILURE () << value << ": " << e.getStringAttribute ("x") << " vs " << sketchxml::formatReal (value);
    }

    EXPECT_EQ (mismatches, 0);
}
} // namespace quirkstave

TEST (XmlValues, AttributesAreListedInTheirOrder)
{
    for (const int count : {0, 3, 16, 17, 3000})
    {
        // For a count of 0 the text is just k0="again" and the base64: attribute. From 3 on, k0
        // occurs twice, so a listing that merged equal names would come out short.
        juce::String text ("<a");
        for (int i = 0; i < count; ++i)
            text << " k" << i << "=\"" << i << "&amp;\"";
        // Repeats stay, as JUCE's reader keeps them; a "base64:" name keeps its text too.
        text << " k0=\"again\" base64:b=\"3.AAA\"/>";
        const auto element = juce::parseXML (text);
        ASSERT_NE (element, nullptr);

        const auto listed = sketchxml::attributesOf (*element);
        // A wrong size ends the test here, before the loop indexes into the list.
        ASSERT_EQ ((int) listed.size (), element->getNumAttributes ()) << count;
        for (int i = 0; i < element->getNumAttributes (); ++i)
        {
            EXPECT_EQ (listed[(size_t) i].name.toString (), element->getAttributeName (i)) << count;
            EXPECT_EQ (listed[(size_t) i].value, element->getAttributeValue (i)) << count;
        }
    }
}
