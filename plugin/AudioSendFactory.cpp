/*
 * Hands JUCE's plug-in wrapper a new VoiceSendProcessor, which the wrapper then owns.
 */
#include "audiosend/VoiceSendProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter ()
{
    return new quirkstave::VoiceSendProcessor ();
}
