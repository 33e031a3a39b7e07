/*
 * Keeps the window's synth view in step with the synth the processor hosts, and passes Space
 * presses made inside that synth to the piano roll. The follow step compares the host's loaded
 * flag and generation with hostedSeen, then rebuilds, empties or leaves the view.
 * noteHostedSynthShown writes the same record, so a state noted there is not taken for a new load.
 * The Space part polls the key and acts on the press alone, keeping its last reading in
 * spaceWasDown.
 */
#include "gui/editor/EditorSynthLoads.h"
#include "gui/editor/EditorTick.h"
#include "gui/editor/FileWriting.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/SpaceHandOver.h"
#include "gui/roll/PianoRollEditor.h"
#include "hosting/SynthHost.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

void EditorTick::noteHostedSynthShown () noexcept
{
    const auto& host = window.getProcessor ().getParts ().getSynthHost ();
    hostedSeen = {true, host.isPluginLoaded (), host.generation.load ()};
}

// Returns true only when the editor was shown or removed; fitting it to the host's window does not
// count. While a load runs it leaves before hostedSeen is written, so the change is still found on
// the first tick afterwards.
bool EditorTick::followHostedSynth ()
{
    auto& w = window;
    auto& host = w.getProcessor ().getParts ().getSynthHost ();
    // A load the window started shows its editor when it finishes; meanwhile the old one is gone.
    if (host.loading.load () || w.getSynthLoads ().isLoading ())
        return false;
    const bool loaded = host.isPluginLoaded ();
    const auto generation = host.generation.load ();
    auto& view = w.getSynthView ();
    // Only a load seen while the window is up floats the editor: one the window opened over stays docked.
    const auto showEditor = [&] (bool floatIt)
    {
        const auto name = host.getPluginName ();
        w.updateSynthTabLabel (name);
        w.getMappingStrip ().refreshParameters ();
        view.destroyFloatingWindow ();
        view.clearPluginEditor ();
        view.hasPluginEditor = true;
        if (view.onCreateEditor)
            if (auto editor = view.onCreateEditor ())
            {
                view.setPluginEditor (std::move (editor), name);
                if (floatIt)
                    view.scheduleDeferredFloat (name);
            }
        view.repaint ();
    };
    bool changed = false;
    if (! hostedSeen.started)
    {
        // The first run has nothing to compare with: an editor already in the view is kept, not
        // built twice.
        if (loaded && view.getPluginEditor () == nullptr)
        {
            showEditor (false);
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
        showEditor (true);
        changed = true;
    }
    // The values read above are stored, not fresh ones: if generation was 3 and reaches 4 while
    // the editor is built, the next tick still sees the difference.
    hostedSeen = {true, loaded, generation};
    // Inside a host the window may be smaller than the plug-in's editor: it shrinks to fit.
    if (w.getProcessor ().wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        if (const auto fitted = view.fitToHostView (juce::Time::getMillisecondCounter ()); fitted.isNotEmpty ())
            w.hostFitLog << fitted;
    return changed;
}

void EditorTick::handOverSpace ()
{
    auto& w = window;
    if (! AppSettings::instance ().synthSpaceLock || ! w.getProcessor ().getParts ().getSynthHost ().isPluginLoaded ())
        return;
    const bool down = spaceDownProbe ? spaceDownProbe () : spacehandover::spaceKeyDown ();
    if (down && ! spaceWasDown && juce::ModalComponentManager::getInstance ()->getNumModalComponents () == 0)
    {
        const auto inside = [this] (juce::Component* c)
        {
            // Focus is asked of the native window, so a null component or one without a peer
            // counts as not focused.
            auto* peer = c != nullptr ? c->getPeer () : nullptr;
            if (peer == nullptr)
                return false;
            return focusInsideProbe ? focusInsideProbe (peer->getNativeHandle ())
                                    : spacehandover::focusInside (peer->getNativeHandle ());
        };
        if (inside (w.getTopLevelComponent ()) || inside (w.getSynthView ().getFloatingWindow ()))
        {
            appendHostBreadcrumb (
                "space lock: poll fired - focus inside the hosted synth, handing Space to the roll (mode: "
                + juce::String (w.spaceBarDAW ? "DAW" : "PLUGIN") + ")");
            w.getPianoRoll ().keyPressed (juce::KeyPress (juce::KeyPress::spaceKey));
        }
    }
    // Stored even when the press was not handed over: a Space held since a modal was open must not
    // fire once it closes.
    spaceWasDown = down;
}

} // namespace quirkstave
