#include "gui/editor/MainEditor.h"
#include "gui/kit/UiScale.h"
#include "processor/EditorFactory.h"
#include "processor/OnlineHooks.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "services/online/OnlineServices.h"
#include "services/online/ServiceAddresses.h"
#include "settings/UiScale.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter ()
{
    // The deliverables are where the interface meets the processor: the processor library itself
    // never links the editor, nor works out the interface scale from the displays.
    quirkstave::setEditorFactory (&quirkstave::createMainEditor);
    // The online services sit above the processor, which only asks for them.
    quirkstave::OnlineHooks online;
    online.sendUsagePingOnce = [] { quirkstave::sendUsagePingOnce (quirkstave::onlineServices ()); };
    online.requestsOn = [] { return quirkstave::serviceaddresses::baseAddress ().isNotEmpty (); };
    quirkstave::setOnlineHooks (online);
    quirkstave::setUiScaleStartUp (&quirkstave::startUiScaleFromDisplay);
#if QUIRKSTAVE_MIDI_FX_EDITION
    return new quirkstave::QuirkstaveAudioProcessor (quirkstave::QuirkstaveAudioProcessor::Edition::midiEffect);
#else
    return new quirkstave::QuirkstaveAudioProcessor (quirkstave::QuirkstaveAudioProcessor::Edition::instrument);
#endif
}
