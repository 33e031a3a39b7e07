#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quirkstave
{

/** Hosts ".clap" plug-ins through JUCE's plug-in interfaces, so that the scanner, the hosted
    instrument and the effect chain treat them as they treat VST3s.

    A description's fileOrIdentifier is the .clap file; its uniqueId is the hash of the plug-in's
    CLAP id (one file may hold several plug-ins). Modules are opened, instances made, activated and
    released on the message thread (CLAP's main thread); processBlock runs on the audio thread,
    allocates nothing and never waits. Editors embed the plug-in's X11 window. */
class ClapPluginFormat final : public juce::AudioPluginFormat
{
public:
    ClapPluginFormat () = default;

    static constexpr const char* formatName = "CLAP";

    juce::String getName () const override { return formatName; }
    /** Opens the file and lists its plug-ins from their descriptors. The module's entry runs. */
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results,
                              const juce::String& fileOrIdentifier) override;
    bool fileMightContainThisPluginType (const juce::String& fileOrIdentifier) override;
    juce::String getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier) override;
    bool pluginNeedsRescanning (const juce::PluginDescription&) override;
    bool doesPluginStillExist (const juce::PluginDescription&) override;
    bool canScanForPlugins () const override { return true; }
    bool isTrivialToScan () const override { return false; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool recursive,
                                             bool allowAsync = false) override;
    juce::FileSearchPath getDefaultLocationsToSearch () override;
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

    /** The uniqueId a description carries for a CLAP id. Any thread. */
    static int idHash (const juce::String& clapId);

private:
    void createPluginInstance (const juce::PluginDescription&, double initialSampleRate, int initialBufferSize,
                               PluginCreationCallback) override;
};

} // namespace quirkstave
