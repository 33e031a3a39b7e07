/*
 * Checks how a VoiceProfile is written to XML, read back, moved and summarised, and how the small
 * display helpers treat values out of range. measured supplies a filled profile, so a field lost
 * on the way shows up as a default. Reading follows two rules that the tests keep apart: a profile
 * attribute missing from the file returns to its default, while a vowel missing from the file
 * keeps what the object already held. Vowels are matched by their position and registers by a
 * clamped number.
 */
#include "voice/VoiceProfile.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
VoiceProfile measured ()
{
    VoiceProfile p;
    p.name = "Alto";
    p.noiseFloorDb = -62.5f;
    p.quietPeakDb = -40.0f;
    p.loudPeakDb = -6.25f;
    p.haveLevels = true;
    p.gateOnDb = -38.0f;
    p.haveChain = true;
    p.inputGainDb = 4.5f;
    p.pitchLoNote = 52.0f;
    p.pitchHiNote = 76.5f;
    for (int i = 0; i < VoiceProfile::numVowels; ++i)
    {
        auto& v = p.vowels[(size_t) i];
        v.f1 = 300.0f + 100.0f * (float) i;
        v.f2 = 900.0f + 300.0f * (float) i;
        v.reps = 3;
        v.brightness = 0.25f;
        // Only register 1 is filled. Register 0 stays empty, so the round trip also covers a
        // register with no takes.
        v.shapes[1].f0 = 330.0f;
        v.shapes[1].reps = 2;
        // Multiples of 1/16 need at most four decimals (15/16 = 0.9375), so the five decimals
        // written to the file hold them exactly.
        for (size_t k = 0; k < 16; ++k)
            v.shapes[1].v[k] = (float) k / 16.0f;
    }
    return p;
}
} // namespace

TEST (VoiceProfile, ADefaultProfileWritesItsDefaultsAndNoShapes)
{
    const auto xml = VoiceProfile ().toXml ();
    EXPECT_EQ (xml->getTagName (), "VoiceProfile");
    EXPECT_EQ (xml->getStringAttribute ("noiseFloorDb"), "-100.0");
    EXPECT_EQ (xml->getStringAttribute ("inputGainDb"), "999.0");
    EXPECT_EQ (xml->getStringAttribute ("haveLevels"), "0");
    const juce::StringArray order{"name",        "noiseFloorDb", "quietPeakDb", "loudPeakDb",
                                  "haveLevels",  "gateOnDb",     "gateOffDb",   "loudFloorDb",
                                  "inputGainDb", "haveChain",    "pitchLoNote", "pitchHiNote"};
    // The counts are asserted before the loops, so a missing attribute or child stops the test
    // before the code uses an index or a pointer that does not exist.
    ASSERT_EQ (xml->getNumAttributes (), order.size ());
    for (int i = 0; i < order.size (); ++i)
        EXPECT_EQ (xml->getAttributeName (i), order[i]);
    ASSERT_EQ (xml->getNumChildElements (), 5);
    const char* names[] = {"OO", "OH", "AH", "EH", "EE"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (xml->getChildElement (i)->getStringAttribute ("name"), names[i]);
        EXPECT_EQ (xml->getChildElement (i)->getNumChildElements (), 0);
    }
}

TEST (VoiceProfile, AWrittenProfileReadsBackTheSame)
{
    const auto p = measured ();
    // Going through the text, and not handing the element straight to fromXml, brings number
    // formatting and parsing into the check.
    const auto text = p.toXml ()->toString ();
    const auto parsed = juce::parseXML (text);
    // parseXML returns null for text it cannot parse, and the next steps dereference the result.
    ASSERT_NE (parsed, nullptr);
    VoiceProfile back;
    back.fromXml (*parsed);
    EXPECT_EQ (back.name, "Alto");
    EXPECT_FLOAT_EQ (back.noiseFloorDb, -62.5f);
    EXPECT_FLOAT_EQ (back.loudPeakDb, -6.25f);
    EXPECT_TRUE (back.haveLevels);
    EXPECT_TRUE (back.haveChain);
    EXPECT_FLOAT_EQ (back.inputGainDb, 4.5f);
    EXPECT_FLOAT_EQ (back.pitchHiNote, 76.5f);
    EXPECT_TRUE (back.hasAllVowels ());
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ (back.vowels[(size_t) i].f2, p.vowels[(size_t) i].f2);
        EXPECT_EQ (back.vowels[(size_t) i].shapes[0].reps, 0) << "register 0 was empty";
        EXPECT_EQ (back.vowels[(size_t) i].shapes[1].reps, 2);
        for (size_t k = 0; k < 16; ++k)
            EXPECT_NEAR (back.vowels[(size_t) i].shapes[1].v[k], (float) k / 16.0f, 1.0e-5f);
    }
    const auto* shape = parsed->getChildElement (0)->getChildByName ("Shape");
    ASSERT_NE (shape, nullptr);
    EXPECT_TRUE (shape->getStringAttribute ("v").startsWith ("0.00000 0.06250 0.12500 "));
}

TEST (VoiceProfile, ReadingFollowsPositionsDefaultsAndRegisterRules)
{
    VoiceProfile p = measured ();
    // The profile is filled beforehand, so a value that returns to its default can be told from
    // one that was never touched. The pointer returned by parseXML owns the element until the end
    // of this statement, long enough for fromXml to read it.
    p.fromXml (*juce::parseXML ("<VoiceProfile/>"));
    EXPECT_EQ (p.name, "");
    EXPECT_FLOAT_EQ (p.noiseFloorDb, -100.0f);
    EXPECT_FLOAT_EQ (p.inputGainDb, 999.0f) << "no gain measured: applying leaves the input gain alone";
    EXPECT_FALSE (p.haveChain);
    // measured gave this vowel 300 + 2 * 100 = 500 Hz, and an element without children leaves it
    // alone.
    EXPECT_FLOAT_EQ (p.vowels[2].f1, 500.0f) << "vowels the file does not mention keep their values";

    VoiceProfile q;
    // One document holds the odd cases: a flag other than 0 or 1, names out of order, register
    // numbers outside 0..1, too many and too few shape values, and a foreign element between two
    // vowels.
    q.fromXml (*juce::parseXML (R"(<VoiceProfile haveLevels="7">
        <Vowel name="EE" f1="250" f2="2300" reps="4">
          <Shape reg="5" f0="200" reps="1" v="1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"/>
          <Shape reg="-3" f0="100" reps="2" v="0.5 0.25"/>
        </Vowel>
        <Other/>
        <Vowel name="OO" f1="320"/>
      </VoiceProfile>)"));
    EXPECT_TRUE (q.haveLevels) << "any non-zero integer is true";
    EXPECT_FLOAT_EQ (q.vowels[0].f1, 250.0f) << "read by position, whatever the name";
    EXPECT_EQ (q.vowels[0].reps, 4);
    // Only Vowel elements are counted. The second one is the third child, after Other, and still
    // lands at index 1.
    EXPECT_FLOAT_EQ (q.vowels[1].f1, 320.0f);
    EXPECT_FLOAT_EQ (q.vowels[1].f2, 0.0f) << "missing vowel attributes read as 0";
    const auto& high = q.vowels[0].shapes[1];
    EXPECT_EQ (high.reps, 1) << "reg 5 fills register 1";
    EXPECT_FLOAT_EQ (high.v[15], 16.0f) << "the first 16 values of 20";
    const auto& low = q.vowels[0].shapes[0];
    EXPECT_EQ (low.reps, 2) << "a negative reg fills register 0";
    EXPECT_FLOAT_EQ (low.v[1], 0.25f);
    EXPECT_FLOAT_EQ (low.v[2], 0.0f) << "values not given stay as they were";
    EXPECT_FALSE (q.hasAllVowels ());
}

TEST (VoiceProfile, MoveAssignSwapsTheNamesAndHelpersClamp)
{
    VoiceProfile target;
    target.name = "Old";
    auto source = measured ();
    // The source is passed as a changeable object and gets the old name in exchange, so it must
    // not be used afterwards as if it still held the profile.
    target.moveAssign (source);
    EXPECT_EQ (target.name, "Alto");
    EXPECT_EQ (source.name, "Old");
    EXPECT_FLOAT_EQ (target.pitchLoNote, 52.0f);
    EXPECT_TRUE (target.hasAllVowels ());

    // An index below 0 gives the first text and one above 4 the last, so a caller can pass an
    // unchecked index.
    EXPECT_STREQ (vowelExampleText (-1), "as in b-OO-t");
    EXPECT_STREQ (vowelExampleText (2), "as in f-A-ther");
    EXPECT_STREQ (vowelExampleText (7), "as in b-EE-t");
    // The position is measured in ratios: 400 is one octave above 200 and 800 is two, which gives
    // log 2 / log 4 = 0.5. A linear scale would give 0.33.
    EXPECT_FLOAT_EQ (logPosition (400.0f, 200.0f, 800.0f), 0.5f);
    EXPECT_FLOAT_EQ (logPosition (100.0f, 200.0f, 800.0f), 0.0f);
    EXPECT_FLOAT_EQ (logPosition (900.0f, 200.0f, 800.0f), 1.0f);
    // With equal bounds the divisor would be log (1) = 0. The upper bound becomes 200 * 1.01 = 202
    // instead, and 201 lands at about 0.501.
    EXPECT_NEAR (logPosition (201.0f, 200.0f, 200.0f), std::log (1.005f) / std::log (1.01f), 1.0e-5f)
        << "a range narrower than 1 % is widened";
}
