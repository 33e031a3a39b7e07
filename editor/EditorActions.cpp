// The targets of the window's handlers whose own behaviour comes with later work (menus, dialogs,
// voice input, playback, synth loading and floating). Each notes that it was asked, so the
// wiring can be seen working, and does nothing more until its owner builds it.
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

// Keeps the latest 64 requests, oldest first: with 64 held, entry 0 goes and the new one makes 64
// again. Repeats are not merged, so the same request made twice takes two places.
void QuirkstaveAudioProcessorEditor::noteRequest (const juce::String& what)
{
    // Bounded: a controller polled every 16 ms must not grow it without end.
    if (standInRequests.size () >= 64)
        standInRequests.remove (0);
    standInRequests.add (what);
}

void QuirkstaveAudioProcessorEditor::toggleFitMode ()
{
    noteRequest ("toggleFitMode");
}
void QuirkstaveAudioProcessorEditor::checkVoiceInput (bool turnOn, bool explain)
{
    // The first literal must be a juce::String, since two plain C strings can't be joined with +.
    // Turning off with an explanation gives "checkVoiceInput off explain".
    noteRequest (juce::String ("checkVoiceInput ") + (turnOn ? "on" : "off") + (explain ? " explain" : ""));
}

void QuirkstaveAudioProcessorEditor::showVoiceSettingsDialog ()
{
    noteRequest ("showVoiceSettingsDialog");
}
void QuirkstaveAudioProcessorEditor::togglePlayback ()
{
    noteRequest ("togglePlayback");
}
void QuirkstaveAudioProcessorEditor::toggleLoopPlayback ()
{
    noteRequest ("toggleLoopPlayback");
}
void QuirkstaveAudioProcessorEditor::showStretchEntry ()
{
    noteRequest ("showStretchEntry");
}
void QuirkstaveAudioProcessorEditor::showMidiSettingsDialog (int page)
{
    noteRequest ("showMidiSettingsDialog " + juce::String (page));
}
void QuirkstaveAudioProcessorEditor::showExportAudio ()
{
    noteRequest ("showExportAudio");
}
juce::String QuirkstaveAudioProcessorEditor::renderEstimateText ()
{
    noteRequest ("renderEstimateText");
    // The caller gets an empty string, so it must cope with having no estimate to show.
    return {};
}
void QuirkstaveAudioProcessorEditor::showMetronomePopup ()
{
    noteRequest ("showMetronomePopup");
}
void QuirkstaveAudioProcessorEditor::openNoteVisualiser ()
{
    noteRequest ("openNoteVisualiser");
}
void QuirkstaveAudioProcessorEditor::openTuningSnap ()
{
    noteRequest ("openTuningSnap");
}

void QuirkstaveAudioProcessorEditor::addParameterLane (int parameter, const juce::String& name)
{
    noteRequest ("addParameterLane " + juce::String (parameter) + " " + name);
}

void QuirkstaveAudioProcessorEditor::floatBuiltInPanel ()
{
    noteRequest ("floatBuiltInPanel");
}
void QuirkstaveAudioProcessorEditor::dockBuiltInPanel ()
{
    noteRequest ("dockBuiltInPanel");
}

// The origin shows only as a suffix: index 3 gives "selectBuiltInInstrument 3 menu" from the menu
// and "selectBuiltInInstrument 3" from elsewhere.
void QuirkstaveAudioProcessorEditor::selectBuiltInInstrument (int index, bool fromMenu)
{
    noteRequest ("selectBuiltInInstrument " + juce::String (index) + (fromMenu ? " menu" : ""));
}

void QuirkstaveAudioProcessorEditor::loadPluginFile (const juce::File& file)
{
    // Holds the name without its folder, so files of the same name in different folders give equal
    // entries. The file is neither opened nor checked here.
    noteRequest ("loadPluginFile " + file.getFileName ());
}
void QuirkstaveAudioProcessorEditor::returnToBuiltInSynth ()
{
    noteRequest ("returnToBuiltInSynth");
}
void QuirkstaveAudioProcessorEditor::showQuickStartFromSynthView ()
{
    noteRequest ("showQuickStartFromSynthView");
}
void QuirkstaveAudioProcessorEditor::fitWindowToPlugin ()
{
    noteRequest ("fitWindowToPlugin");
}
void QuirkstaveAudioProcessorEditor::beginSynthDrag ()
{
    noteRequest ("beginSynthDrag");
}
// Every step of a drag adds an entry, so after 64 steps the beginSynthDrag entry has been pushed
// out of the list.
void QuirkstaveAudioProcessorEditor::dragSynth (int dx, int dy)
{
    noteRequest ("dragSynth " + juce::String (dx) + " " + juce::String (dy));
}
void QuirkstaveAudioProcessorEditor::endSynthDrag ()
{
    noteRequest ("endSynthDrag");
}
void QuirkstaveAudioProcessorEditor::showMpeGuide ()
{
    noteRequest ("showMpeGuide");
}
void QuirkstaveAudioProcessorEditor::runMpeCheck ()
{
    noteRequest ("runMpeCheck");
}

void QuirkstaveAudioProcessorEditor::applyMappingValue (int parameter, float value)
{
    // Two decimals are kept, so 0.501 and 0.499 both read "0.50".
    noteRequest ("applyMappingValue " + juce::String (parameter) + " " + juce::String (value, 2));
}

// The second string is left unnamed because it isn't recorded; only the title tells two guides
// apart.
void QuirkstaveAudioProcessorEditor::showGuide (const juce::String& title, const juce::String&)
{
    noteRequest ("showGuide " + title);
}
void QuirkstaveAudioProcessorEditor::showAutomationGuide ()
{
    noteRequest ("showAutomationGuide");
}
void QuirkstaveAudioProcessorEditor::toggleSynthDetached ()
{
    noteRequest ("toggleSynthDetached");
}
void QuirkstaveAudioProcessorEditor::playFrom (double beat)
{
    noteRequest ("playFrom " + juce::String (beat, 2));
}
void QuirkstaveAudioProcessorEditor::handlePluginCrash (const juce::String& pluginName)
{
    noteRequest ("handlePluginCrash " + pluginName);
}

//==============================================================================
void QuirkstaveAudioProcessorEditor::confirmSwitchSynth ()
{
    // The answer may come after the editor has been closed. The safe pointer is null by then, so
    // the callback does nothing instead of using a deleted editor.
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (this);
    showConfirm ("Switch Synth?", "Your current synth settings will be lost.", "Switch", true, "Cancel",
                 [safe] (bool yes)
                 {
                     if (yes)
                         if (auto* e = safe.getComponent ())
                             e->returnToBuiltInSynth ();
                 });
}

// Sends the floating synth window behind the editor's window, unless it isn't floating, has
// already been sent back, or is to stay on top or pinned. The sent-back check keeps repeated calls
// from reordering the windows each time.
void QuirkstaveAudioProcessorEditor::keepFloatingSynthBehind ()
{
    if (! hostedView.isFloating () || hostedView.floatingSentBack || detachedSynthOnTop || hostedView.floatingPinned)
        return;
    // The window order is left alone while a modal component or overlay shows. Nothing is marked
    // as done here, so a later call can still send the window back.
    if (juce::Component::getCurrentlyModalComponent () != nullptr || isModalOverlayShowing ())
        return;
    if (auto* top = getTopLevelComponent ())
        hostedView.sendFloatingWindowBehind (*top);
}

// Unlike keepFloatingSynthBehind, this checks neither the pinned and on-top flags nor open
// dialogs: a floating window is raised whenever this is called, and a docked one is left alone.
void QuirkstaveAudioProcessorEditor::raiseFloatingSynth ()
{
    if (hostedView.isFloating ())
        if (auto* top = getTopLevelComponent ())
            hostedView.raiseFloatingWindow (*top);
}

} // namespace quirkstave
