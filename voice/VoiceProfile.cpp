/*
 * Saves a voice profile as XML and reads it back, with small helpers for vowel labels and for
 * placing a value on a log scale. toXml and fromXml mirror each other, so an attribute renamed in
 * one has to be renamed in the other. Vowels are matched by their position among the Vowel
 * elements, shapes by their reg attribute. fromXml writes into an existing object, so only a
 * freshly made profile is sure to end up free of earlier measurements.
 */
#include "voice/VoiceProfile.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// The order is that of the vowels array and of the saved elements; changing it would attach
// measurements already saved to other vowels.
constexpr const char* names[VoiceProfile::numVowels] = {"OO", "OH", "AH", "EH", "EE"};
constexpr const char* examples[VoiceProfile::numVowels] = {"as in b-OO-t", "as in b-OA-t", "as in f-A-ther",
                                                           "as in b-E-d", "as in b-EE-t"};

// The fallback serves only an absent attribute: text that does not start with a number reads as 0.
float number (const juce::XmlElement& e, const char* key, float fallback = 0.0f)
{
    return (float) e.getDoubleAttribute (key, fallback);
}
} // namespace

const char* vowelName (int index) noexcept
{
    return names[juce::jlimit (0, VoiceProfile::numVowels - 1, index)];
}

const char* vowelExampleText (int index) noexcept
{
    return examples[juce::jlimit (0, VoiceProfile::numVowels - 1, index)];
}

float logPosition (float value, float low, float high) noexcept
{
    // 400 between 200 and 800 gives log 2 / log 4 = 0.5. The floor of 1.01 keeps the divisor above
    // zero when high is equal to low or below it. low has to be above zero; a value of 0 gives
    // minus infinity, which the limit turns into 0.
    return juce::jlimit (0.0f, 1.0f, std::log (value / low) / std::log (std::max (high / low, 1.01f)));
}

void VoiceProfile::moveAssign (VoiceProfile& source)
{
    if (&source == this)
        return;
    // Taken before the whole-struct copy below overwrites it. The source's measurements stay as
    // they are, only its name changes.
    auto previous = name;
    auto taken = source.name;
    *this = source;
    name = taken;
    source.name = previous;
}

bool VoiceProfile::hasAllVowels () const noexcept
{
    // One vowel without repetitions or without either formant is enough to fail; the shapes are
    // not looked at.
    for (const auto& v : vowels)
        if (v.reps <= 0 || v.f1 <= 0.0f || v.f2 <= 0.0f)
            return false;
    return true;
}

std::unique_ptr<juce::XmlElement> VoiceProfile::toXml () const
{
    auto root = std::make_unique<juce::XmlElement> ("VoiceProfile");
    root->setAttribute ("name", name);
    root->setAttribute ("noiseFloorDb", (double) noiseFloorDb);
    root->setAttribute ("quietPeakDb", (double) quietPeakDb);
    root->setAttribute ("loudPeakDb", (double) loudPeakDb);
    root->setAttribute ("haveLevels", haveLevels ? 1 : 0);
    root->setAttribute ("gateOnDb", (double) gateOnDb);
    root->setAttribute ("gateOffDb", (double) gateOffDb);
    root->setAttribute ("loudFloorDb", (double) loudFloorDb);
    root->setAttribute ("inputGainDb", (double) inputGainDb);
    root->setAttribute ("haveChain", haveChain ? 1 : 0);
    root->setAttribute ("pitchLoNote", (double) pitchLoNote);
    root->setAttribute ("pitchHiNote", (double) pitchHiNote);
    for (int i = 0; i < numVowels; ++i)
    {
        const auto& v = vowels[(size_t) i];
        auto* e = root->createNewChildElement ("Vowel");
        // For people reading the file: fromXml goes by position and ignores this name.
        e->setAttribute ("name", names[i]);
        e->setAttribute ("f1", (double) v.f1);
        e->setAttribute ("f2", (double) v.f2);
        e->setAttribute ("f1Spread", (double) v.f1Spread);
        e->setAttribute ("f2Spread", (double) v.f2Spread);
        e->setAttribute ("brightness", (double) v.brightness);
        e->setAttribute ("reso", (double) v.reso);
        e->setAttribute ("f0", (double) v.f0);
        e->setAttribute ("reps", v.reps);
        for (int reg = 0; reg < 2; ++reg)
        {
            const auto& shape = v.shapes[(size_t) reg];
            // An empty register leaves no element, so the reg attribute has to tell which one a
            // lone Shape belongs to.
            if (shape.reps <= 0 || shape.f0 <= 0.0f)
                continue;
            auto* s = e->createNewChildElement ("Shape");
            s->setAttribute ("reg", reg);
            s->setAttribute ("f0", (double) shape.f0);
            s->setAttribute ("reps", shape.reps);
            juce::StringArray values;
            // Five decimals: 0.1234567 is saved as 0.12346, so a round trip is close but not
            // exact.
            for (const float x : shape.v)
                values.add (juce::String (x, 5));
            s->setAttribute ("v", values.joinIntoString (" "));
        }
    }
    return root;
}

void VoiceProfile::fromXml (const juce::XmlElement& e)
{
    name = e.getStringAttribute ("name");
    noiseFloorDb = number (e, "noiseFloorDb", -100.0f);
    quietPeakDb = number (e, "quietPeakDb");
    loudPeakDb = number (e, "loudPeakDb");
    haveLevels = e.getIntAttribute ("haveLevels") != 0;
    gateOnDb = number (e, "gateOnDb");
    gateOffDb = number (e, "gateOffDb");
    loudFloorDb = number (e, "loudFloorDb");
    // An absent gain must not read as 0 dB, which would pass for a measured one.
    inputGainDb = number (e, "inputGainDb", 999.0f);
    haveChain = e.getIntAttribute ("haveChain") != 0;
    pitchLoNote = number (e, "pitchLoNote");
    pitchHiNote = number (e, "pitchHiNote");

    int index = 0;
    for (const auto* ve : e.getChildWithTagNameIterator ("Vowel"))
    {
        if (index >= numVowels)
            break;
        auto& v = vowels[(size_t) index++];
        v.f1 = number (*ve, "f1");
        v.f2 = number (*ve, "f2");
        v.f1Spread = number (*ve, "f1Spread");
        v.f2Spread = number (*ve, "f2Spread");
        v.brightness = number (*ve, "brightness");
        v.reso = number (*ve, "reso");
        v.f0 = number (*ve, "f0");
        v.reps = ve->getIntAttribute ("reps");
        for (const auto* se : ve->getChildWithTagNameIterator ("Shape"))
        {
            // An absent reg counts as 0 and one out of range goes to the nearest, so the index
            // stays inside the array.
            auto& shape = v.shapes[(size_t) juce::jlimit (0, 1, se->getIntAttribute ("reg"))];
            shape.f0 = number (*se, "f0");
            shape.reps = se->getIntAttribute ("reps");
            const auto values = juce::StringArray::fromTokens (se->getStringAttribute ("v"), " ", {});
            int k = 0;
            for (const auto& token : values)
            {
                // Two spaces in a row give an empty token; counting it would shift the values
                // after it by one place.
                if (token.isEmpty ())
                    continue;
                if (k >= 16)
                    break;
                shape.v[(size_t) k++] = token.getFloatValue ();
            }
        }
    }
}

} // namespace quirkstave
