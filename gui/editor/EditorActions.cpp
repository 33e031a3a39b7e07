// The window's actions that its handlers, menus and panels reach; each also notes that it was
// asked, so that the wiring can be seen working.
#include "engine/MidiEngine.h"
#include "gui/editor/EditorSynthLoads.h"
#include "gui/editor/EditorWiringSynth.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/RenderEstimate.h"
#include "gui/editor/VoiceSettingsWindow.h"
#include "gui/hosting/DetachedSynthWindow.h"
#include "gui/roll/PianoRollEditor.h"
#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

// At 64 entries the oldest is dropped before the new one goes in, so the log holds the latest 64
// requests.
void QuirkstaveAudioProcessorEditor::noteRequest (const juce::String& what)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Bounded: a controller polled every 16 ms must not grow it without end.
    if (requestLog.size () >= 64)
        requestLog.remove (0);
    requestLog.add (what);
}

void QuirkstaveAudioProcessorEditor::showVoiceSettingsDialog ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteRequest ("showVoiceSettingsDialog");
    // One settings window at most: a second request brings the open one to the front and keeps its
    // state.
    if (voiceWindow != nullptr)
    {
        voiceWindow->toFront (true);
        return;
    }
    voiceWindow = std::make_unique<VoiceSettingsWindow> (*this);
}
juce::String QuirkstaveAudioProcessorEditor::estimateRenderText ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The beats the render would take, with its fallbacks (an unbounded timeline or no selection
    // give the notes' bars): the estimate never differs from what an export writes.
    const auto& options = roll.exportOverlay.audioOptions;
    // The same helper sets the range of the real render. At 120 BPM, beats 0 to 16 are 8 seconds
    // of music, and the tail is passed on separately.
    const auto [start, end] = renderRangeBeats (options.range);
    RenderEstimateInputs in;
    in.beats = end - start;
    in.tempoBpm = processorPtr->getParts ().getRollHost ().tempoBpm ();
    in.tailSeconds = options.tailSeconds;
    in.sampleRate = options.sampleRate;
    in.bitDepth = options.bitDepth;
    // Format 1 is FLAC, as in startAudioExportRender.
    in.compressed = options.format == 1;
    in.throughEffects = options.includeEffects;
    return quirkstave::renderEstimateText (in);
}
void QuirkstaveAudioProcessorEditor::showMetronomePopup ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteRequest ("showMetronomePopup");
    header.showMetronomePopup ();
}
void QuirkstaveAudioProcessorEditor::openNoteVisualiser ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteRequest ("openNoteVisualiser");
    roll.showOscilloscope ();
}
void QuirkstaveAudioProcessorEditor::openTuningSnap ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteRequest ("openTuningSnap");
    roll.tuningSnap.open ();
}

void QuirkstaveAudioProcessorEditor::addParameterLane (int parameter, const juce::String& name)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteRequest ("addParameterLane " + juce::String (parameter) + " " + name);
    // Controller numbers run from 0 to 127. A number outside that is logged above but opens no
    // lane and leaves the tab alone.
    if (parameter < 0 || parameter > 127)
        return;
    // The lane belongs to the roll, so the roll's tab is brought up first if another one is
    // showing.
    if (activeTab != pianoRoll)
        setActiveTab (pianoRoll);
    roll.showParameterLane (parameter, name.trim ());
}

namespace
{
const char* builtInTitle (int tab)
{
    static const char* const titles[] = {"Quirkstave Synth", "Quirkstave Sampler", "Quirkstave SF Loader",
                                         "Quirkstave Kit"};
    // The titles follow the shell's tab order, and the clamp keeps an index such as 7 on the last
    // entry.
    return titles[juce::jlimit (0, 3, tab)];
}
} // namespace

// Moves the built-in panels out of the shell into a window of their own. The content host is made
// first, then its callbacks are set, the current panel goes in, the shell lets go of the rest, and
// the window is shown last. redockBuiltInShell undoes all of this, and a non-null
// builtInFloatWindow is what tells both that the panels are floating.
void QuirkstaveAudioProcessorEditor::floatBuiltInShell ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteRequest ("floatBuiltInShell");
    if (builtInFloatWindow != nullptr)
        return;
    builtInFloatContent = std::make_unique<FloatContentHost> ();
    // The window and the posted redock may call back after the editor has gone, so they hold a
    // pointer that turns null with it.
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (this);
    builtInFloatWindow = std::make_unique<DetachedSynthWindow> (builtInTitle (synthShell.getCurrentTab ()),
                                                                [safe]
                                                                {
                                                                    if (safe != nullptr)
                                                                        safe->redockBuiltInShell ();
                                                                });
    auto& content = *builtInFloatContent;
    content.onRedock = [safe]
    {
        // Posted: the host's own button is what asks, and the host goes with the window.
        juce::MessageManager::callAsync (
            [safe]
            {
                if (safe != nullptr)
                    safe->redockBuiltInShell ();
            });
    };
    content.onMappingRefresh = [this]
    {
        mappingStrip.refreshParameters ();
        synthShell.repaint ();
    };
    // The new choice is saved first and then given to the window and to the host's own button
    // state, so that the two agree.
    content.onToggleKeepOnTop = [this]
    {
        auto& settings = AppSettings::instance ();
        settings.detachedSynthOnTop = ! settings.detachedSynthOnTop;
        settings.save ();
        if (builtInFloatWindow != nullptr)
            builtInFloatWindow->setAlwaysOnTop (settings.detachedSynthOnTop);
        if (builtInFloatContent != nullptr)
            builtInFloatContent->setKeepOnTop (settings.detachedSynthOnTop);
    };
    content.setKeepOnTop (AppSettings::instance ().detachedSynthOnTop);
    content.setContent (synthShell.getCurrentPanel ());
    // Set before setFloating, so that a tab chosen while floating finds its receiver: it swaps the
    // panel in the window and renames the window to match.
    synthShell.onFloatingPanelChanged = [this] (juce::Component& panel, int tab)
    {
        if (builtInFloatContent != nullptr)
            builtInFloatContent->setContent (&panel);
        if (builtInFloatWindow != nullptr)
            builtInFloatWindow->setName (builtInTitle (tab));
    };
    // The shell removes just the panels that are still its children, so a panel already placed in
    // another parent is left there.
    synthShell.setFloating (true);
    // Non-owned, because builtInFloatContent holds the host. The false keeps the window from
    // fitting itself to the content, and its size comes from the next line.
    builtInFloatWindow->setContentNonOwned (&content, false);
    builtInFloatWindow->centreWithSize (1020, 840);
    builtInFloatWindow->setAlwaysOnTop (AppSettings::instance ().detachedSynthOnTop);
    builtInFloatWindow->setVisible (true);
    mappingStrip.setFloating (true);
}

// Redocks first so that the panels are back in the shell before it is hidden; otherwise the
// built-in window would stay open beside the hosted synth. With nothing floating, the redock just
// logs itself and returns.
void QuirkstaveAudioProcessorEditor::showHostedSynthView ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    redockBuiltInShell ();
    synthShell.setVisible (false);
}

// May be called at any time, as without a floating window it ends after the log entry. The order
// below matters: the panels go back to the shell first, then the window goes, and the content host
// last, since the window refers to the host without owning it.
void QuirkstaveAudioProcessorEditor::redockBuiltInShell ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteRequest ("redockBuiltInShell");
    if (builtInFloatWindow == nullptr)
        return;
    builtInFloatWindow->setVisible (false);
    synthShell.setFloating (false);
    builtInFloatWindow.reset ();
    builtInFloatContent.reset ();
    synthShell.toFront (false);
    mappingStrip.setFloating (false);
    repaint ();
}

// Makes one of the four built-in instruments current, in the processor and on screen. With
// unloadHosted the hosted synth is dropped as well and the shell takes over its place in the
// window; without it, the views keep their visibility and just the mode, the tab and the labels
// change.
void QuirkstaveAudioProcessorEditor::selectBuiltInInstrument (int index, bool unloadHosted)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int kind = juce::jlimit (0, 3, index);
    if (unloadHosted)
        synthLoads->unloadHostedSynth ();
    static constexpr InstrumentMode modes[] = {InstrumentMode::synth, InstrumentMode::sampler,
                                               InstrumentMode::soundFont, InstrumentMode::kit};
    // The table follows the shell's tab order, so that kind picks the mode here, the page below
    // and the title: 2 gives soundFont, the SoundFont tab and "Quirkstave SF Loader". A new
    // instrument has to be added at the same index in all three.
    getProcessor ().setInstrumentMode (modes[kind]);
    // The synth's own controls are what the mappings point at: choosing it again starts them afresh.
    if (kind == 0)
        getProcessor ().resetParamMappings ();
    // Comes after the mode change and the reset, so that the strip reads the parameters of the
    // instrument just chosen.
    mappingStrip.refreshParameters ();
    static constexpr void (BuiltInSynthShell::*showKind[]) () = {
        &BuiltInSynthShell::showSynthTab, &BuiltInSynthShell::showSamplerTab, &BuiltInSynthShell::showSoundFontTab,
        &BuiltInSynthShell::showKitTab};
    (synthShell.*showKind[kind]) ();
    builtInPageShowing = true;
    if (unloadHosted)
    {
        // The shell copies the hosted view's bounds, so the page appears exactly where the plug-in
        // was.
        synthShell.setBounds (hostedView.getBounds ());
        hostedView.setVisible (false);
        synthShell.setVisible (activeTab == synthView); // the chosen page takes the hosted view's place
        mappingStrip.setVisible (false);
        header.synthTabButton.setText ("Piano Roll");
    }
    mappingStrip.setSynthInfo (builtInTitle (kind), "Fully MPE compatible out of the box", 0);
    placeSynthControls ();
    repaint ();
}

void QuirkstaveAudioProcessorEditor::showMpeGuide ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The strip names the synth that sounds, a built-in one included, and holds its guide text.
    if (mappingStrip.getVerdict ().trim ().isEmpty () && processorPtr->getParts ().getSynthHost ().isPluginLoaded ())
        updateSynthMpeVerdict ();
    const auto& text = mappingStrip.getVerdict ();
    // A blank verdict, even after the update above, falls back to general advice; a verdict with
    // text is shown unchanged.
    showGuide (mappingStrip.getSynthName (),
               text.trim ().isNotEmpty () ? text
                                          : juce::String ("No specific MPE guide for this synth yet, Enable MPE in the "
                                                          "synth's settings, Set its MPE pitch bend range to 48 (match "
                                                          "the MPE pill)"));
}
void QuirkstaveAudioProcessorEditor::runMpeCheck ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteRequest ("runMpeCheck");
    auto& host = processorPtr->getParts ().getSynthHost ();
    // Holding the node keeps the plug-in alive while its description is read.
    const auto node = host.getNode ();
    // Null when no synth is loaded or the node holds something that is not a plug-in instance;
    // there is nothing to check then.
    auto* instance = node != nullptr ? dynamic_cast<juce::AudioPluginInstance*> (node->getProcessor ()) : nullptr;
    if (instance == nullptr)
        return;
    const auto description = instance->getPluginDescription ();
    // The result may arrive after the editor has closed. The name is copied into the callback for
    // the same reason, so that it does not depend on the plug-in still being there.
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (this);
    processorPtr->getPluginScanner ().runMpeCheck (
        host.getFormatManager (), description,
        [safe, name = description.name] (const PluginScanner::MpeCheck& v)
        {
            if (auto* e = safe.getComponent ())
            {
                // The synth may have been set up anew: tell it
                // the bend ranges again.
                e->getProcessor ().getParts ().getMidiEngine ().requestFullReset ();
                e->showGuide (name, v.message);
            }
        });
}

// Passes the docked or floating state on to the mapping strip; no parameter value is written here.
void QuirkstaveAudioProcessorEditor::applyMappingValue (bool floating)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteRequest (juce::String ("applyMappingValue ") + (floating ? "floating" : "docked"));
    mappingStrip.setFloating (floating);
}

void QuirkstaveAudioProcessorEditor::showGuide (const juce::String& title, const juce::String& text)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteRequest ("showGuide " + title);
    modals.showGuide (title, text);
}
void QuirkstaveAudioProcessorEditor::showAutomationGuide ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteRequest ("showAutomationGuide");
    // The pieces join into one string, and the comma that ends a step is all that parts it from
    // the next. A new step needs its own comma, and a comma inside a step would look like a break.
    modals.showGuide ("Parameter Automation",
                      "Pick a Param slot -- or let Learn take the first free one,"
                      "Click Learn -- it glows green with a countdown,"
                      "Turn ONE knob on the synth or an FX plugin,"
                      "It binds on the first move and shows Bound: <name>,"
                      "Confirm in the Param dropdown -- then automate from your DAW,"
                      "Use the X button to remove a mapping,"
                      "The built-in Synth / Sampler / SF Loader are early beta -- work in progress");
}
// One command for both kinds of synth. The built-in shell is handled first if it is visible or
// floating, and the presence of its window decides the direction; otherwise the hosted plug-in's
// editor is flipped between docked and floating. The built-in path is logged by the method it
// calls.
void QuirkstaveAudioProcessorEditor::toggleSynthDetached ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Both are asked, since a shell whose panels float may itself be hidden and must still be able
    // to dock.
    if (synthShell.isVisible () || synthShell.isFloating ())
    {
        if (builtInFloatWindow != nullptr)
            redockBuiltInShell ();
        else
            floatBuiltInShell ();
        return;
    }
    noteRequest ("toggleSynthDetached");
    hostedView.detachEditor (! hostedView.isFloating ());
    raiseFloatingSynth ();
}
// Puts the hosted synth's floating window behind the editor's, unless it has already been sent
// back, the user keeps it on top, or it is pinned.
void QuirkstaveAudioProcessorEditor::keepFloatingSynthBehind ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! hostedView.isFloating () || hostedView.floatingSentBack || AppSettings::instance ().detachedSynthOnTop
        || hostedView.floatingPinned)
        return;
    // While a dialog or overlay is up the window order is left alone, so that the stacking does
    // not change beneath it.
    if (juce::Component::getCurrentlyModalComponent () != nullptr || isModalOverlayShowing ())
        return;
    if (auto* top = getTopLevelComponent ())
        hostedView.sendFloatingWindowBehind (*top);
}

void QuirkstaveAudioProcessorEditor::raiseFloatingSynth ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The top-level component is missing while the editor is not yet in a window, and there is
    // nothing to stack against then.
    if (hostedView.isFloating ())
        if (auto* top = getTopLevelComponent ())
            hostedView.raiseFloatingWindow (*top);
}

} // namespace quirkstave
