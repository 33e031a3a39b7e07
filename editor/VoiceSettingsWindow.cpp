/*
 * Shows the take switches in a window of their own and keeps them in step with the editor. The
 * controls hold no settings themselves: a click writes straight to the editor or its take
 * settings, and a refresh reads those back without setting off the click handlers. The window owns
 * the panel and refers to the editor only weakly, and closing is passed to the editor as a later
 * message.
 */
#include "editor/VoiceSettingsWindow.h"
#include "base/StandIn.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "editor/RenderEstimate.h"
#include "model/ThreadContract.h"
#include "ui/UiFonts.h"

namespace quirkstave
{

VoiceSettingsComponent::VoiceSettingsComponent (QuirkstaveAudioProcessorEditor& e) : editor (e)
{
    QUIRKSTAVE_STAND_IN ("Stand-in: the voice panel waits for the voice settings panel");
    auto& takes = editor.getVoiceTakes ();
    // Ties one button to one flag through a pointer to member. The handler outlives this
    // constructor, but what it refers to does too: the button is a member of this component and
    // the takes object belongs to the editor.
    const auto bind = [this, &takes] (juce::ToggleButton& button, bool VoiceTakes::Settings::*flag)
    {
        addAndMakeVisible (button);
        button.onClick = [&button, &takes, flag] { takes.settings.*flag = button.getToggleState (); };
    };
    addAndMakeVisible (recordTakesOnPlay);
    // This switch goes through the editor's setter, not through the take settings, and the refresh
    // reads it back from the editor as well.
    recordTakesOnPlay.onClick = [this] { editor.setRecordTakesOnPlay (recordTakesOnPlay.getToggleState ()); };
    bind (previewPlayback, &VoiceTakes::Settings::previewPlayback);
    bind (recNotes, &VoiceTakes::Settings::recNotes);
    bind (recExpr, &VoiceTakes::Settings::recExpr);
    bind (recTrigs, &VoiceTakes::Settings::recTrigs);
    bind (scan, &VoiceTakes::Settings::scan);
    bind (flatNotes, &VoiceTakes::Settings::flatNotes);
    // Item ids start at 1 because a combo box uses 0 for "nothing selected". The stored scale is
    // the id less one: "Major" is the third item, id 3, stored as 2.
    int id = 1;
    for (const char* name : {"Chromatic", "Roll key", "Major", "Natural minor", "Harmonic minor", "Dorian",
                             "Mixolydian", "Major pentatonic", "Minor pentatonic"})
        scale.addItem (name, id++);
    addAndMakeVisible (scale);
    // With nothing selected the id is 0, and the lower bound stores 0 (Chromatic) instead of -1.
    scale.onChange = [this, &takes] { takes.settings.scaleSel = juce::jmax (0, scale.getSelectedId () - 1); };
    refresh ();
    // The window takes its first size from this component, so the size must be set by the time
    // construction ends.
    setSize (VoiceSettingsWindow::minWidth, VoiceSettingsWindow::minHeight);
}

void VoiceSettingsComponent::refresh ()
{
    const auto& s = editor.getVoiceTakes ().settings;
    // Without this, setting the controls would call their handlers and write the settings back
    // while they are being read.
    const auto n = juce::dontSendNotification;
    recordTakesOnPlay.setToggleState (editor.isRecordingTakesOnPlay (), n);
    previewPlayback.setToggleState (s.previewPlayback, n);
    recNotes.setToggleState (s.recNotes, n);
    recExpr.setToggleState (s.recExpr, n);
    recTrigs.setToggleState (s.recTrigs, n);
    scan.setToggleState (s.scan, n);
    flatNotes.setToggleState (s.flatNotes, n);
    // The range 0 to 8 matches the nine items added in the constructor and must grow with them. A
    // stored 12 shows as the last item while the setting itself stays 12.
    scale.setSelectedId (juce::jlimit (0, 8, s.scaleSel) + 1, n);
}

void VoiceSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff050508));
    g.setColour (juce::Colour (0xffe2e8f0));
    g.setFont (uiFont (13.0f));
    g.drawText ("TAKES", getLocalBounds ().reduced (16, 12).removeFromTop (20), juce::Justification::centredLeft);
    if (editor.isPluginInstance ())
    {
        // Where the voice comes from in a host: the Audio Send companion's routing, worded for it.
        static const juce::PluginHostType host;
        g.setFont (appFont (11.0f));
        g.drawFittedText (audioSendRoutingHint (editor.selectedVoiceBus (), host),
                          getLocalBounds ().reduced (16, 12).removeFromBottom (40), juce::Justification::centredLeft,
                          2);
    }
}

void VoiceSettingsComponent::resized ()
{
    auto r = getLocalBounds ().reduced (16, 12);
    // Skips the 20-unit heading and a gap of 8. Eight rows of 26 + 6 then end 284 below the top
    // margin; at the minimum height of 520 the inner height is 496, so the 40-unit hint at the
    // bottom starts at 456, clear of them.
    r.removeFromTop (28);
    for (juce::Component* c : std::initializer_list<juce::Component*>{&recordTakesOnPlay, &previewPlayback, &recNotes,
                                                                      &recExpr, &recTrigs, &scan, &flatNotes, &scale})
    {
        c->setBounds (r.removeFromTop (26));
        r.removeFromTop (6);
    }
}

VoiceSettingsWindow::VoiceSettingsWindow (QuirkstaveAudioProcessorEditor& editor)
    : juce::DocumentWindow ("Voice / Input Settings", juce::Colour (0xff050508), juce::DocumentWindow::closeButton,
                            true),
      owner (&editor)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new VoiceSettingsComponent (editor), true);
    setResizable (true, false);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    // Comes after the content is set, because the window's size used for centring comes from it.
    centreAroundComponent (&editor, getWidth (), getHeight ());
    setVisible (true);
    toFront (true);
}

VoiceSettingsWindow::~VoiceSettingsWindow ()
{
    owner = nullptr;
}

void VoiceSettingsWindow::closeButtonPressed ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The queued call captures a copy of the weak pointer and not the window, so it touches no
    // member of a window that may be gone by then. If the editor has gone first, the pointer is
    // null and nothing happens.
    juce::MessageManager::callAsync (
        [editor = owner]
        {
            if (auto* e = editor.getComponent ())
                e->closeVoiceSettingsDialog ();
        });
}

} // namespace quirkstave
