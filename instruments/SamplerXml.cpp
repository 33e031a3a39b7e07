/*
 * Restores a sampler's settings from the attributes of one XML element through its setters, first
 * replacing non-finite numbers by defaults and limiting whole numbers to the range of an int.
 */
#include "instruments/SamplerXml.h"

#include <cmath>
#include <limits>

namespace quirkstave
{
namespace
{
double number (const juce::XmlElement& e, const char* key, double fallback)
{
    const double v = e.getDoubleAttribute (key, fallback);
    return std::isfinite (v) ? v : fallback;
}

// Read as a number first, so that a damaged or huge value cannot overflow on its way to an int.
int whole (const juce::XmlElement& e, const char* key, int fallback)
{
    // Both limits are exact as doubles, so the cast stays in range: 3e9 becomes 2147483647, and
    // 2.9 is cut to 2.
    constexpr double most = std::numeric_limits<int>::max (), least = std::numeric_limits<int>::min ();
    return (int) juce::jlimit (least, most, number (e, key, fallback));
}
} // namespace

void readSamplerSoundXml (BuiltInSampler& sampler, const juce::XmlElement& root)
{
    // The level attribute marks the settings as present: without it the sampler is left as it was,
    // with it a missing attribute sets its default.
    if (! root.hasAttribute ("bisSmpLevel"))
        return;
    sampler.setLevel (number (root, "bisSmpLevel", 0.0));
    sampler.setOctave (whole (root, "bisSmpOct", 0));
    sampler.setSemitone (whole (root, "bisSmpSemi", 0));
    // Any value but 0 selects 1.
    sampler.setInterpolation (whole (root, "bisSmpInterp", 1) == 0 ? 0 : 1);
    sampler.setAttack (number (root, "bisSmpAtk", 0.005));
    sampler.setHold (number (root, "bisSmpHold", 0.0));
    sampler.setDecay (number (root, "bisSmpDec", 0.1));
    sampler.setSustain (number (root, "bisSmpSus", 1.0));
    sampler.setRelease (number (root, "bisSmpRel", 0.05));
    sampler.setFilterEnabled (root.getBoolAttribute ("bisSmpFiltOn", true));
    sampler.setFilterType (whole (root, "bisSmpFiltType", 1));
    sampler.setFilterCutoff (number (root, "bisSmpFiltCut", 20000.0));
    sampler.setFilterResonance (number (root, "bisSmpFiltRes", 0.0));
    sampler.setFilterDrive (number (root, "bisSmpFiltDrv", 0.0));
    sampler.setFilterMix (number (root, "bisSmpFiltMix", 1.0));
}

} // namespace quirkstave
