#pragma once

#include "gui/voice/VoicePanelHost.h"
#include "voice/setup/VoiceProfiles.h"

#include <memory>
#include <vector>

namespace quirkstave
{
class QuirkstaveAudioProcessor;
struct VoicePrintSpacing;

/** The window's voice setup that outlives the voice window: the voice profile and its store (made
    on first use), the voice panel's own options and the voice routes shown as rows, which a
    restored sketch's route texts and print spacings replace. The window reaches it through
    getVoiceSetup() and its own named forwards (which mirror the rows into the sketch). Message
    thread. */
class EditorVoiceSetup
{
public:
    EditorVoiceSetup (QuirkstaveAudioProcessor& processor, VoicePrintSpacing& spacing);

    /** The voice routes shown as rows (indices 0..10, each once). */
    const std::vector<int>& getActiveVoiceRoutes () const noexcept { return activeRoutes; }
    void setActiveVoiceRoutes (std::vector<int> routes) { activeRoutes = std::move (routes); }
    /** The rows of the routes the engine has on, in route order. */
    void takeEngineRoutes ();
    juce::String routeSlotsText () const;
    /** Takes the sketch's restored route rows and spacings (an empty text keeps what is there). */
    void takeRestoredRoutes ();

    /** The profiles folder's store over the kept profile (made on first use). */
    VoiceProfileStore& getVoiceProfiles ();
    const VoiceProfile& getVoiceProfile () const noexcept { return profile; }
    VoiceProfile& editVoiceProfile () noexcept { return profile; }
    /** The voice panel's own options (style, gate links, card sizes, ...), kept while the window closes. */
    VoicePanelOptions& getVoicePanelOptions () noexcept { return panelOptions; }

private:
    QuirkstaveAudioProcessor& processor;
    VoicePrintSpacing& spacing;
    VoiceProfile profile;
    std::unique_ptr<VoiceProfileStore> profileStore;
    VoicePanelOptions panelOptions;
    std::vector<int> activeRoutes;
};

} // namespace quirkstave
