#pragma once

#include "instruments/SilentInstrument.h"

namespace quirkstave
{

class BuiltInKit : public TwoRangeInstrument
{
public:
    void readKitXml (const juce::XmlElement& kit) { kitName = kit.getStringAttribute ("name", "Kit"); }
    void clearToNewKit () { kitName = "New kit"; }

    juce::String kitName{"New kit"};
};

} // namespace quirkstave
