#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace juce
{
class AudioDeviceManager;
class PropertySet;
} // namespace juce

namespace quirkstave
{

/** The standalone application's holder, one per process: its audio device manager. Null in
    plug-ins, and until the standalone application hands it over. Message thread. */
struct StandaloneHolder
{
    juce::AudioDeviceManager* deviceManager = nullptr;
    /** The standalone window's properties file and its mute-input switch (empty: none). */
    juce::PropertySet* properties = nullptr;
    std::function<bool ()> shouldMuteInput;
    /** The holder set here, else the one the standalone application's provider finds (null in
        plug-ins). */
    static StandaloneHolder* get () noexcept;
    static void set (StandaloneHolder* holder) noexcept;
    /** The standalone application installs this once, before any window opens: it finds the
        holder of the running application's window. */
    using Provider = StandaloneHolder* (*) () noexcept;
    static void setProvider (Provider provider) noexcept;
};

} // namespace quirkstave
