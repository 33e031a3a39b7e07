/*
 * Handles requests for the window's pop-up menus on the message thread, through a window reference
 * that must stay valid as long as this object lives. The synth tab's menu is asynchronous: its
 * method returns at once, and the choice arrives later in a callback that looks the window up
 * again.
 */
#include "editor/EditorMenus.h"
#include "base/StandIn.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "model/ThreadContract.h"
#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

EditorMenus::EditorMenus (QuirkstaveAudioProcessorEditor& w) : window (w) {}

void EditorMenus::showFileMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    QUIRKSTAVE_STAND_IN ("Stand-in: the File menu waits for the editor's menus");
    window.noteRequest ("showFileMenu");
}

void EditorMenus::showOptionsMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    QUIRKSTAVE_STAND_IN ("Stand-in: the Options menu waits for the editor's menus");
    window.noteRequest ("showOptionsMenu");
}

void EditorMenus::showRecordMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    QUIRKSTAVE_STAND_IN ("Stand-in: the Record menu waits for the editor's menus");
    window.noteRequest ("showRecordMenu");
}

void EditorMenus::showSynthTabMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! window.getProcessor ().getSynthHost ().isPluginLoaded ())
        return;
    juce::PopupMenu menu;
    // Item ids start at 1 because JUCE reports 0 for a dismissed menu.
    menu.addItem (1, "Unload Synth");
    // The callback runs after this method has returned, so it captures this pointer by value. It
    // turns null when the window is deleted; a captured reference would dangle.
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&window.getHeader ().synthTabButton),
                        [safe] (int chosen)
                        {
                            if (chosen == 1)
                                if (auto* e = safe.getComponent ())
                                    e->returnToBuiltInSynth ();
                        });
}

void EditorMenus::showSynthMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    QUIRKSTAVE_STAND_IN ("Stand-in: waits for plug-in hosting and the synth view");
    window.noteRequest ("showSynthMenu");
}

void EditorMenus::showPluginScanMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    QUIRKSTAVE_STAND_IN ("Stand-in: waits for the plug-in scanner");
    window.noteRequest ("showPluginScanMenu");
}

} // namespace quirkstave
