#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace quirkstave
{

/** A host-automatable slot that forwards its value to whatever it is mapped onto. */
class MappableParameter : public juce::AudioParameterFloat
{
public:
    explicit MappableParameter (int index);
    ~MappableParameter () override;

    juce::String getName (int maximumStringLength) const override;

    const int index;
    int hostedParam = -1; // -1 not mapped, -2 the mix of an FX slot
    int fxSlot = -1;      // -1 the instrument, 0..3 an FX slot
    juce::String mappedName;
    juce::String displayName;
    std::function<void (int, float)> onValueChanged; // any thread the host sets values on

protected:
    void valueChanged (float newValue) override;
};

/** "state_select": off or one of the eight stored states. */
class StateSelectParameter : public juce::AudioParameterFloat
{
public:
    StateSelectParameter ();

    static juce::String textForValue (float value);
    static float valueForText (const juce::String& text);
};

} // namespace quirkstave
