#pragma once

#include "model/CCAutomationLane.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The name a plug-in file loads under: its file name (after the last slash or backslash)
    without the extension. Any thread. */
juce::String pluginLoadingName (const juce::String& path);

/** The window's pop-up menus: File, Options and Record from the header, the synth tab's menu and
    the synth view's synth and plug-in scan menus. Each menu is built fresh when it is asked for
    and answered asynchronously; a result handler does nothing once the window is gone or the
    menu was dismissed. The window owns this part and forwards its named entry points here.
    Message thread. */
class EditorMenus
{
public:
    explicit EditorMenus (QuirkstaveAudioProcessorEditor& window);

    void showFileMenu ();
    void showOptionsMenu ();
    void showRecordMenu ();
    /** The synth tab's right-click menu: "Unload Synth" while a plug-in is loaded, else none. */
    void showSynthTabMenu ();
    void showSynthMenu ();
    void showPluginScanMenu ();

    // The menus as they are shown, and what their answers do (the show functions use these).
    juce::PopupMenu buildFileMenu () const;
    void handleFileMenuResult (int id);
    juce::PopupMenu buildOptionsMenu () const;
    void handleOptionsMenuResult (int id);
    /** The Record menu over a copy of the lanes; its lane items (100 + i) answer against that copy. */
    juce::PopupMenu buildRecordMenu (const std::vector<CCAutomationLane>& lanes) const;
    void handleRecordMenuResult (int id, const std::vector<CCAutomationLane>& lanes);
    /** The synth view's synth menu; each detected plug-in's file is captured into entryFiles
        (item 100 + i) so that a scan rebuilding the list meanwhile cannot change the answer. */
    juce::PopupMenu buildSynthMenu (std::vector<juce::String>& entryFiles) const;
    void handleSynthMenuResult (int id, const std::vector<juce::String>& entryFiles);
    /** The plug-in scan settings: scan folders and the plug-in display mode. */
    juce::PopupMenu buildPluginScanMenu () const;
    void handlePluginScanMenuResult (int id);
    /** Adds an existing folder to the scan paths (once) and scans again. */
    void addScanFolder (const juce::File& folder);

    /** The recent sketch's label: the name without its extension, "   ·  " and the name of the
        folder holding it (backslashes count as separators too). */
    static juce::String recentSketchLabel (const juce::String& path);
    /** The lane's name, else "Pitch Bend", "Aftertouch" or the controller's name. */
    static juce::String laneLabel (const CCAutomationLane& lane);

    /** The "New Workspace?" answer: the floating plug-in window comes back; a yes then empties the
        instance through the editor's newWorkspace. */
    void resetWorkspace (bool confirmed);
    /** One empty pattern, no notes, lanes, cues, scans or hosted synth, an unbounded loop, a fresh
        sketch identity without a file. */
    void newWorkspace ();

    /** The maker's support page, which Report a Problem opens. */
    static juce::String supportPageAddress ();
    /** Opens a web address in the browser; tests replace it. */
    std::function<bool (const juce::String&)> openLink;

    /** Replaces the overlay image chooser in tests: called with the chosen file or nothing. */
    std::function<void (std::function<void (const juce::File&)>)> imageChooserOverride;
    std::function<void (std::function<void (const juce::File&)>)> pluginChooserOverride, scanFolderChooserOverride;

private:
    void showRollView ();
    void chooseOverlayImage ();
    void placeOverlayImage (const juce::File& file);
    void openRecentSketch (int index);
    void choosePluginFile ();
    void chooseScanFolder ();
    void startDeepScan ();

    QuirkstaveAudioProcessorEditor& window;
    std::unique_ptr<juce::FileChooser> imageChooser, pluginChooser, scanFolderChooser;
};

} // namespace quirkstave
