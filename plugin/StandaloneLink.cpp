// Only in the standalone application: tells the window where the application's audio device
// manager is, so that it can listen to device changes and let go of its MIDI inputs when it closes.
#include "editor/PanelStandIns.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
quirkstave::StandaloneHolder* findStandaloneHolder () noexcept
{
    static quirkstave::StandaloneHolder holder;
    auto* app = juce::StandalonePluginHolder::getInstance ();
    holder.deviceManager = app != nullptr ? &app->deviceManager : nullptr;
    holder.properties = app != nullptr ? app->settings.get () : nullptr;
    holder.shouldMuteInput = [] ()
    {
        auto* a = juce::StandalonePluginHolder::getInstance ();
        return a != nullptr && (bool) a->shouldMuteInput.getValue ();
    };
    return app != nullptr ? &holder : nullptr;
}

const bool providerInstalled = []
{
    quirkstave::StandaloneHolder::setProvider (&findStandaloneHolder);
    return true;
}();
} // namespace
