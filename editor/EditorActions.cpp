// The targets of the window's handlers whose own behaviour comes with later work (menus, dialogs,
// voice input, playback, synth loading and floating). Each notes that it was asked, so the
// wiring can be seen working, and does nothing more until its owner builds it.
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

void QuirkstaveAudioProcessorEditor::noteStandIn (const juce::String& what)
{
    // Bounded: a controller polled every 16 ms must not grow it without end.
    if (standInRequests.size () >= 64)
        standInRequests.remove (0);
    standInRequests.add (what);
}

void QuirkstaveAudioProcessorEditor::showFileMenu ()
{
    noteStandIn ("showFileMenu");
}
void QuirkstaveAudioProcessorEditor::showOptionsMenu ()
{
    noteStandIn ("showOptionsMenu");
}
void QuirkstaveAudioProcessorEditor::toggleFitMode ()
{
    noteStandIn ("toggleFitMode");
}
void QuirkstaveAudioProcessorEditor::showRecordMenu ()
{
    noteStandIn ("showRecordMenu");
}

void QuirkstaveAudioProcessorEditor::checkVoiceInput (bool turnOn, bool explain)
{
    noteStandIn (juce::String ("checkVoiceInput ") + (turnOn ? "on" : "off") + (explain ? " explain" : ""));
}

void QuirkstaveAudioProcessorEditor::showVoiceSettingsDialog ()
{
    noteStandIn ("showVoiceSettingsDialog");
}
void QuirkstaveAudioProcessorEditor::togglePlayback ()
{
    noteStandIn ("togglePlayback");
}
void QuirkstaveAudioProcessorEditor::toggleLoopPlayback ()
{
    noteStandIn ("toggleLoopPlayback");
}
void QuirkstaveAudioProcessorEditor::showStretchEntry ()
{
    noteStandIn ("showStretchEntry");
}
void QuirkstaveAudioProcessorEditor::showMidiSettingsDialog (int page)
{
    noteStandIn ("showMidiSettingsDialog " + juce::String (page));
}
void QuirkstaveAudioProcessorEditor::saveSketch ()
{
    noteStandIn ("saveSketch");
}
void QuirkstaveAudioProcessorEditor::showSaveSketchAsChooser ()
{
    noteStandIn ("showSaveSketchAsChooser");
}
void QuirkstaveAudioProcessorEditor::openSketchFile (const juce::File& file)
{
    noteStandIn ("openSketchFile " + file.getFileName ());
}
void QuirkstaveAudioProcessorEditor::showExportMidiChooser ()
{
    noteStandIn ("showExportMidiChooser");
}
void QuirkstaveAudioProcessorEditor::showExportAudio ()
{
    noteStandIn ("showExportAudio");
}
juce::String QuirkstaveAudioProcessorEditor::renderEstimateText ()
{
    noteStandIn ("renderEstimateText");
    return {};
}
void QuirkstaveAudioProcessorEditor::showMetronomePopup ()
{
    noteStandIn ("showMetronomePopup");
}
void QuirkstaveAudioProcessorEditor::openNoteVisualiser ()
{
    noteStandIn ("openNoteVisualiser");
}
void QuirkstaveAudioProcessorEditor::openTuningSnap ()
{
    noteStandIn ("openTuningSnap");
}

void QuirkstaveAudioProcessorEditor::addParameterLane (int parameter, const juce::String& name)
{
    noteStandIn ("addParameterLane " + juce::String (parameter) + " " + name);
}

void QuirkstaveAudioProcessorEditor::floatBuiltInPanel ()
{
    noteStandIn ("floatBuiltInPanel");
}
void QuirkstaveAudioProcessorEditor::dockBuiltInPanel ()
{
    noteStandIn ("dockBuiltInPanel");
}

void QuirkstaveAudioProcessorEditor::selectBuiltInInstrument (int index, bool fromMenu)
{
    noteStandIn ("selectBuiltInInstrument " + juce::String (index) + (fromMenu ? " menu" : ""));
}

void QuirkstaveAudioProcessorEditor::showSynthMenu ()
{
    noteStandIn ("showSynthMenu");
}
void QuirkstaveAudioProcessorEditor::showPluginScanMenu ()
{
    noteStandIn ("showPluginScanMenu");
}
void QuirkstaveAudioProcessorEditor::loadPluginFile (const juce::File& file)
{
    noteStandIn ("loadPluginFile " + file.getFileName ());
}
void QuirkstaveAudioProcessorEditor::returnToBuiltInSynth ()
{
    noteStandIn ("returnToBuiltInSynth");
}
void QuirkstaveAudioProcessorEditor::showQuickStartFromSynthView ()
{
    noteStandIn ("showQuickStartFromSynthView");
}
void QuirkstaveAudioProcessorEditor::fitWindowToPlugin ()
{
    noteStandIn ("fitWindowToPlugin");
}
void QuirkstaveAudioProcessorEditor::beginSynthDrag ()
{
    noteStandIn ("beginSynthDrag");
}
void QuirkstaveAudioProcessorEditor::dragSynth (int dx, int dy)
{
    noteStandIn ("dragSynth " + juce::String (dx) + " " + juce::String (dy));
}
void QuirkstaveAudioProcessorEditor::endSynthDrag ()
{
    noteStandIn ("endSynthDrag");
}
void QuirkstaveAudioProcessorEditor::showMpeGuide ()
{
    noteStandIn ("showMpeGuide");
}
void QuirkstaveAudioProcessorEditor::runMpeCheck ()
{
    noteStandIn ("runMpeCheck");
}

void QuirkstaveAudioProcessorEditor::applyMappingValue (int parameter, float value)
{
    noteStandIn ("applyMappingValue " + juce::String (parameter) + " " + juce::String (value, 2));
}

void QuirkstaveAudioProcessorEditor::showGuide (const juce::String& title, const juce::String&)
{
    noteStandIn ("showGuide " + title);
}
void QuirkstaveAudioProcessorEditor::showAutomationGuide ()
{
    noteStandIn ("showAutomationGuide");
}
void QuirkstaveAudioProcessorEditor::toggleSynthDetached ()
{
    noteStandIn ("toggleSynthDetached");
}
void QuirkstaveAudioProcessorEditor::playFrom (double beat)
{
    noteStandIn ("playFrom " + juce::String (beat, 2));
}
void QuirkstaveAudioProcessorEditor::handlePluginCrash (const juce::String& pluginName)
{
    noteStandIn ("handlePluginCrash " + pluginName);
}

//==============================================================================
void QuirkstaveAudioProcessorEditor::showSynthTabMenu ()
{
    if (! processorPtr->getSynthHost ().isPluginLoaded ())
        return;
    juce::PopupMenu menu;
    menu.addItem (1, "Unload Synth");
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&header.synthTabButton),
                        [safe] (int chosen)
                        {
                            if (chosen == 1)
                                if (auto* e = safe.getComponent ())
                                    e->returnToBuiltInSynth ();
                        });
}

void QuirkstaveAudioProcessorEditor::confirmSwitchSynth ()
{
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (this);
    showConfirm ("Switch Synth?", "Your current synth settings will be lost.", "Switch", true, "Cancel",
                 [safe] (bool yes)
                 {
                     if (yes)
                         if (auto* e = safe.getComponent ())
                             e->returnToBuiltInSynth ();
                 });
}

void QuirkstaveAudioProcessorEditor::keepFloatingSynthBehind ()
{
    if (! hostedView.isFloating () || hostedView.floatingSentBack || detachedSynthOnTop || hostedView.floatingPinned)
        return;
    if (juce::Component::getCurrentlyModalComponent () != nullptr || isModalOverlayShowing ())
        return;
    if (auto* top = getTopLevelComponent ())
        hostedView.sendFloatingWindowBehind (*top);
}

void QuirkstaveAudioProcessorEditor::raiseFloatingSynth ()
{
    if (hostedView.isFloating ())
        if (auto* top = getTopLevelComponent ())
            hostedView.raiseFloatingWindow (*top);
}

} // namespace quirkstave
