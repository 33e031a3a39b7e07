/*
 * Two kinds of host parameter: slots that pass their value on to a mapped target, and a selector
 * whose 0 to 1 range stands for off and eight states. Mapping calls swap the names under a spin
 * lock and the target as one atomic word, and the name getters copy out under that same lock.
 */
#include "processor/ProcessorParameters.h"

namespace quirkstave
{

// The index counts from 0 and the shown name from 1, so index 0 has the id mappedParam0 and reads
// "Param 1". Hosts store the id with their automation, so changing it would orphan saved projects.
MappableParameter::MappableParameter (int i)
    : juce::AudioParameterFloat (juce::ParameterID ("mappedParam" + juce::String (i), 1),
                                 "Param " + juce::String (i + 1), juce::NormalisableRange<float> (0.0f, 1.0f, 0.0001f),
                                 0.0f),
      index (i), displayName ("Param " + juce::String (i + 1))
{
}

MappableParameter::~MappableParameter () = default;

juce::String MappableParameter::getName (int maximumStringLength) const
{
    return getDisplayName ().substring (0, maximumStringLength);
}

void MappableParameter::setMapping (int hosted, const juce::String& targetName, int slot)
{
    const auto shown = targetName.isNotEmpty () ? targetName : "Param " + juce::String (index + 1);
    {
        const juce::SpinLock::ScopedLockType sl (nameLock);
        mappedName = targetName;
        displayName = shown;
    }
    // Stored after the names, the reverse of clearMapping, so a thread that sees a fresh mapping
    // finds its name in place.
    target = pack (hosted, slot);
}

void MappableParameter::clearMapping ()
{
    target = pack (-1, -1);
    const auto shown = "Param " + juce::String (index + 1);
    const juce::SpinLock::ScopedLockType sl (nameLock);
    mappedName = {};
    displayName = shown;
}

juce::String MappableParameter::getMappedName () const
{
    const juce::SpinLock::ScopedLockType sl (nameLock);
    return mappedName;
}

juce::String MappableParameter::getDisplayName () const
{
    const juce::SpinLock::ScopedLockType sl (nameLock);
    return displayName;
}

void MappableParameter::valueChanged (float newValue)
{
    if (onValueChanged && pushHold.load () == 0)
        onValueChanged (index, newValue);
}

StateSelectParameter::StateSelectParameter ()
    : juce::AudioParameterFloat (
        juce::ParameterID ("state_select", 2), "State", juce::NormalisableRange<float> (0.0f, 1.0f, 0.125f), 0.0f,
        juce::AudioParameterFloatAttributes ()
            .withStringFromValueFunction ([] (float v, int) { return textForValue (v); })
            .withValueFromStringFunction ([] (const juce::String& t) { return valueForText (t); }))
{
}

juce::String StateSelectParameter::textForValue (float value)
{
    const auto n = juce::roundToInt (value * 8.0f);
    return n == 0 ? juce::String ("Off") : juce::String (juce::jmin (n, 8));
}

float StateSelectParameter::valueForText (const juce::String& text)
{
    if (text.trim ().toLowerCase () == "off")
        return 0.0f;
    // Text that does not begin with a number parses as 0 and so selects off; "3" gives 0.375, and
    // "12" is limited to 8 and gives 1.0.
    return (float) juce::jlimit (0, 8, text.trim ().getIntValue ()) * 0.125f;
}

} // namespace quirkstave
