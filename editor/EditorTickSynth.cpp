/*
 * Keeps the synth view in step with the processor's synth host by polling. Each pass compares the
 * host's loaded flag and generation with the pair remembered in hostedSeen, then shows, replaces
 * or removes the plug-in's editor.
 */
#include "editor/EditorTick.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "hosting/SynthHost.h"
#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

// Records the present state as already shown, so the next pass does not build the same editor
// again.
void EditorTick::noteHostedSynthShown () noexcept
{
    const auto& host = window.getProcessor ().getSynthHost ();
    hostedSeen = {true, host.isPluginLoaded (), host.generation.load ()};
}

// While a load runs it returns before touching hostedSeen, so the change is still noticed
// afterwards.
bool EditorTick::followHostedSynth ()
{
    auto& w = window;
    auto& host = w.getProcessor ().getSynthHost ();
    // A load the window started shows its editor when it finishes; meanwhile the old one is gone.
    if (host.loading.load () || w.isSynthLoading ())
        return false;
    const bool loaded = host.isPluginLoaded ();
    const auto generation = host.generation.load ();
    auto& view = w.getSynthView ();
    const auto showEditor = [&]
    {
        const auto name = host.getPluginName ();
        w.updateSynthTabLabel (name);
        w.getMappingStrip ().refreshParameters ();
        // The old window and editor go before a new editor is created.
        view.destroyFloatingWindow ();
        view.clearPluginEditor ();
        view.hasPluginEditor = true;
        if (view.onCreateEditor)
            if (auto editor = view.onCreateEditor ())
                view.setPluginEditor (std::move (editor), name);
        view.repaint ();
    };
    bool changed = false;
    // On the first pass there is nothing to compare with, so an editor already in the view is left
    // alone.
    if (! hostedSeen.started)
    {
        if (loaded && view.getPluginEditor () == nullptr)
        {
            showEditor ();
            changed = true;
        }
    }
    else if (! loaded && hostedSeen.loaded)
    {
        view.destroyFloatingWindow ();
        view.clearPluginEditor ();
        w.updateSynthTabLabel ("Synth");
        changed = true;
    }
    else if (loaded && (! hostedSeen.loaded || generation != hostedSeen.generation))
    {
        // A load that did not come through this window: a host restoring its state, another window.
        showEditor ();
        changed = true;
    }
    hostedSeen = {true, loaded, generation};
    return changed;
}

} // namespace quirkstave
