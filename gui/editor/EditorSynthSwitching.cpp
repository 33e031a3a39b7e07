// Moving between a hosted synth and the built-in ones: loading a plug-in file, unloading it, and
// the synth view's synth and plug-in scan menus.
#include "gui/editor/BuiltInSynthShell.h"
#include "gui/editor/EditorMenus.h"
#include "gui/editor/EditorSynthLoads.h"
#include "gui/editor/EditorTick.h"
#include "gui/editor/EditorWiringSynth.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/hosting/HostedPluginEditor.h"
#include "gui/hosting/ParamMappingStrip.h"
#include "gui/roll/PianoRollEditor.h"
#include "hosting/PluginScanner.h"
#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

// Cuts at the last backslash, then at the last slash, then drops the last extension only:
// "C:\Plugins\Lead.1.2.vst3" gives "Lead.1.2". A path without separators or dots comes back
// unchanged.
juce::String pluginLoadingName (const juce::String& path)
{
    // A path written on Windows names its file after the last backslash.
    auto name = path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}

// Stores references only and owns none of these objects, so each must outlive this one.
EditorSynthLoads::EditorSynthLoads (QuirkstaveAudioProcessorEditor& w, QuirkstaveAudioProcessor& p,
                                    HostedPluginEditor& view, ParamMappingStrip& strip, BuiltInSynthShell& shell,
                                    EditorTick& t, PianoRollEditor& r)
    : window (w), processor (p), hostedView (view), mappingStrip (strip), synthShell (shell), tick (t), roll (r)
{
}

// Runs in two halves: this one clears the old editor, shows the loading text and asks the host;
// finishPluginLoad does the rest when the host answers. The instrument mode is not touched here,
// so a load that fails has not changed it.
void EditorSynthLoads::loadPluginFile (const juce::File& file)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    window.noteRequest ("loadPluginFile " + file.getFileName ());
    hostedView.destroyFloatingWindow ();
    hostedView.clearPluginEditor ();
    // The name and the flag are set before the host is asked, so they are in place whenever the
    // answer comes. While the flag is set, checkVitalSetup stays quiet.
    loadingName = pluginLoadingName (file.getFullPathName ());
    loading = true;
    // What plays keeps playing until the plug-in is there: the load may take seconds.
    hostedView.pendingText = "Loading " + loadingName + "...";
    hostedView.setBrowserVisible (false);
    hostedView.repaint ();
    window.setActiveTab (QuirkstaveAudioProcessorEditor::synthView);
    if (synthShell.isVisible ())
    {
        // Asked from a built-in page: the load shows in the synth view all the same.
        window.showHostedSynthView ();
        hostedView.setVisible (true);
        window.placeSynthControls ();
    }
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    // The callback holds a SafePointer rather than this object, because the window may be closed
    // during the load; the answer is then dropped.
    processor.getParts ().getSynthHost ().loadPluginFromFile (file.getFullPathName (),
                                                              [safe] (int result, const juce::String& message)
                                                              {
                                                                  if (auto* e = safe.getComponent ())
                                                                      e->getSynthLoads ().finishPluginLoad (result,
                                                                                                            message);
                                                              });
}

// Handles three outcomes: cancelled ends quietly, a failure is explained to the user, and a
// success switches the instrument and shows the plug-in's editor. The loading text and flag are
// cleared in all three.
void EditorSynthLoads::finishPluginLoad (int result, const juce::String& message)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The name is taken out as the member is emptied, because the failure notice below still needs
    // it.
    const auto name = std::exchange (loadingName, {});
    loading = false;
    hostedView.pendingText = {};
    // The browser returns only if no plug-in editor is in the view.
    hostedView.setBrowserVisible (hostedView.getPluginEditor () == nullptr);
    hostedView.repaint ();
    if (result == SynthHost::cancelled)
        return; // a later load or an unload took over
    if (result != SynthHost::loaded)
    {
        // The roll says why; while the synth view shows, it says so once the roll is back.
        if (window.getActiveTab () == QuirkstaveAudioProcessorEditor::pianoRoll)
            roll.showNotice ("Could not load " + name, message, 0.0f);
        else
            hostedView.leaveNotice ("Could not load " + name, message);
        // Setting the tab that is already active runs the tab switch again for the changed state,
        // without moving the user elsewhere.
        window.setActiveTab (window.getActiveTab ());
        return;
    }
    processor.setInstrumentMode (InstrumentMode::hostedPlugin); // the built-in instrument hands over now
    // Set for every successful load, even if no editor can be made below.
    hostedView.hasPluginEditor = true;
    if (hostedView.onCreateEditor)
        if (auto editor = hostedView.onCreateEditor ())
        {
            // On success the message serves as the plug-in's name, here for the editor and further
            // down for the tab's label.
            hostedView.setPluginEditor (std::move (editor), message);
            hostedView.scheduleDeferredFloat (message);
        }
    if (synthShell.isVisible ())
        window.setActiveTab (window.getActiveTab ()); // a built-in page shown meanwhile gives way to the plug-in
    window.updateSynthTabLabel (message);
    tick.noteHostedSynthShown ();
    window.updateSynthMpeVerdict ();
    window.repaint ();
}

// Without a loaded plug-in the strip keeps what it showed, so paths that leave the hosted synth,
// such as returnToBuiltInSynth, set its text themselves.
void EditorSynthLoads::updateSynthMpeVerdict ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& host = processor.getParts ().getSynthHost ();
    if (! host.isPluginLoaded ())
        return;
    const auto name = host.getPluginName ();
    const auto verdict = findMpeVerdict (processor.getPluginScanner (), name);
    mappingStrip.setSynthInfo (name, verdict.text, verdict.level);
}

// The tick calls this over and over, so it leaves early unless a settled load has a generation
// number not yet looked at. That number, not the name, marks an instance, so loading the same
// plug-in again can bring the question back.
void EditorSynthLoads::checkVitalSetup ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& host = processor.getParts ().getSynthHost ();
    if (! host.isPluginLoaded () || host.loading.load () || loading)
        return;
    const auto generation = host.generation.load ();
    // Leaving here does not record the generation, so an offer blocked by an open panel is only
    // put off: a later tick tries again.
    if (generation == vitalCheckedGeneration || window.isModalOverlayShowing () || roll.hasOpenOverlay ())
        return; // asked once per loaded instance, and never over another modal or a roll's panel
    // Recorded before the name and the channels are tested, so each instance is judged once. One
    // that has no announced member channels at this moment is not asked about later.
    vitalCheckedGeneration = generation;
    const auto name = host.getPluginName ();
    // Compares only the beginning of the trimmed, lower-case name, so longer names that start the
    // same way match too.
    if (! name.trim ().toLowerCase ().startsWith ("vital") || host.getAnnouncedMemberChannels () == 0)
        return;
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    window.showConfirm ("Set up " + name + " for MPE?",
                        name
                            + " bends each note on its own only when its MPE button is on and its bend range "
                              "matches the MPE pill. Show the steps?",
                        "Show Steps", false, "Not Now",
                        [safe] (bool show)
                        {
                            // "Not Now" needs no handling: the generation is already recorded, so
                            // the same instance is not offered again.
                            if (auto* e = safe.getComponent (); e != nullptr && show)
                                e->showMpeGuide ();
                        });
}

// The floating window and the editor go before the plug-in itself, since an editor must not
// outlive the instance it draws. The instrument mode, the tab and its label are left as they are;
// each caller sets what its own case needs.
void EditorSynthLoads::unloadHostedSynth ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    hostedView.destroyFloatingWindow ();
    hostedView.clearPluginEditor ();
    processor.getParts ().getSynthHost ().unloadPlugin ();
    tick.noteHostedSynthShown ();
}

// The first two ids are one above the value that applySynthColumnChoice stores, and 3 removes the
// stored value. Ids start at 1 because a popup menu reports 0 when it is dismissed.
juce::PopupMenu EditorSynthLoads::synthColumnMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    juce::PopupMenu menu;
    menu.addItem (1, "Move to MPE COMPATIBLE");
    menu.addItem (2, "Move to BASIC MIDI ONLY");
    menu.addSeparator ();
    menu.addItem (3, "Use the database's rating");
    return menu;
}

void EditorSynthLoads::showSynthColumnMenu (const juce::String& pluginName)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    // The menu answers after this method has returned, so the name is captured as a copy and the
    // window through a SafePointer.
    synthColumnMenu ().showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&hostedView.browser),
                                      [safe, pluginName] (int item)
                                      {
                                          if (auto* e = safe.getComponent (); e != nullptr && item > 0)
                                              e->getSynthLoads ().applySynthColumnChoice (pluginName, item);
                                      });
}

// An item outside 1 to 3 does nothing at all, while a blank name changes no setting but still
// rebuilds the list.
void EditorSynthLoads::applySynthColumnChoice (const juce::String& pluginName, int item)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (item < 1 || item > 3)
        return;
    // Trimming and lower case give " Lead " and "lead" the same entry.
    if (const auto key = pluginName.trim ().toLowerCase (); key.isNotEmpty ())
    {
        auto& settings = AppSettings::instance ();
        if (item == 3)
            settings.synthTierOverrides.erase (key);
        else
            settings.synthTierOverrides[key] = item - 1;
        settings.save ();
        auto& scanner = processor.getPluginScanner ();
        // Taken only after the settings are saved, so the scanner's mutex is not held during the
        // file write. It is released at the end of this block, before the list is rebuilt; a
        // std::mutex cannot be locked twice by one thread, so code that locks it must not be
        // called from inside.
        const std::lock_guard<std::mutex> lock (scanner.getMutex ());
        // The scanner works on its own set of overrides, so the new set has to be in place before
        // they are applied.
        scanner.tierOverrides = settings.synthTierOverrides;
        scanner.applyColumnOverrides ();
    }
    hostedView.rebuildBrowserList ();
}

// Leaves the instrument mode alone; returnToBuiltInSynth is the way that also selects the built-in
// synth.
void EditorSynthLoads::unloadFromSynthTab ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    unloadHostedSynth ();
    window.setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);
    window.updateSynthTabLabel ("Synth");
    window.repaint ();
}

// Unloads first, then selects the built-in synth, swaps the hosted view for the built-in page, and
// last resets the mappings and labels that belonged to the plug-in.
void EditorSynthLoads::returnToBuiltInSynth ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    window.noteRequest ("returnToBuiltInSynth");
    unloadHostedSynth ();
    processor.setInstrumentMode (InstrumentMode::synth); // a sampler or kit chosen before goes too
    hostedView.setVisible (false);
    mappingStrip.setVisible (false);
    synthShell.showSynthTab ();
    // The built-in page takes over exactly the area of the hosted view it replaces.
    synthShell.setBounds (hostedView.getBounds ());
    synthShell.setVisible (! roll.isVisible ()); // the synth view's page is the built-in one now
    window.placeSynthControls ();
    // The mappings are reset before the strip refreshes, or it would read the plug-in's old ones.
    processor.resetParamMappings ();
    mappingStrip.refreshParameters ();
    window.getHeader ().synthTabButton.setText ("Piano Roll"); // and repaints it
    mappingStrip.setSynthInfo ("Quirkstave Synth", "Fully MPE compatible out of the box", 0);
    // Set before the tab is applied again, so that the switch already runs with the new value.
    window.builtInPageShowing = true;
    window.setActiveTab (window.getActiveTab ()); // the synth view now shows the built-in page
    window.repaint ();
}

// Does not call unloadHostedSynth, because the host has already unloaded the plug-in; what remains
// is to bring the mode, the mappings and the page into line.
void EditorSynthLoads::handlePluginCrash (const juce::String& pluginName)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    window.noteRequest ("handlePluginCrash " + pluginName);
    // Only the hosted mode is replaced: if a sampler or another built-in instrument is selected by
    // now, it stays selected.
    if (processor.getInstrumentMode () == InstrumentMode::hostedPlugin)
        processor.setInstrumentMode (InstrumentMode::synth); // what the notice promises plays on
    processor.resetParamMappings ();
    mappingStrip.refreshParameters ();
    mappingStrip.setSynthInfo ("Quirkstave Synth", "Fully MPE compatible out of the box", 0);
    if (! roll.isVisible ())
    {
        // The synth view showed the crashed plug-in: the built-in synth's page takes its place.
        hostedView.setVisible (false);
        synthShell.showSynthTab ();
        window.builtInPageShowing = true;
        synthShell.setBounds (hostedView.getBounds ());
        synthShell.setVisible (true);
        window.placeSynthControls ();
        mappingStrip.setVisible (false);
    }
    roll.showToast (pluginName
                        + " crashed while processing audio and was unloaded. The built-in synth is active; reload the "
                          "plugin to try again.",
                    9000);
}

// Nothing is changed before the answer, so "Cancel" leaves the synth loaded and playing.
void EditorSynthLoads::confirmSwitchSynth ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    window.showConfirm (
        "Switch Synth?", "Your current synth settings will be lost.", "Switch", true, "Cancel",
        [safe] (bool yes)
        {
            // The answer comes after this method has returned, so everything is reached through
            // the safe pointer, and a window closed in the meantime ends it here.
            auto* e = safe.getComponent ();
            if (! yes || e == nullptr)
                return;
            // A new synth is chosen from the browser: nothing plays until then.
            auto& loads = e->getSynthLoads ();
            loads.unloadHostedSynth ();
            // The hosted mode without a loaded plug-in is what keeps the built-in synth from
            // taking over while the user browses.
            loads.processor.setInstrumentMode (InstrumentMode::hostedPlugin);
            e->showHostedSynthView ();
            e->builtInPageShowing = false;
            e->placeSynthControls ();
            // With the roll in front the view stays hidden, so the switch does not cover it.
            loads.hostedView.setVisible (! loads.roll.isVisible ());
            loads.mappingStrip.setSynthInfo ({}, {}, 0);
            e->updateSynthTabLabel ("Synth");
            e->resized ();
            e->repaint ();
        },
        true); // the plug-in's window comes back if the answer is no
}

//============================================================================================ synth menu
juce::PopupMenu EditorMenus::buildSynthMenu (std::vector<juce::String>& entryFiles) const
{
    // The ids are an agreement with handleSynthMenuResult: 1 browses, 2 unloads, 3 scans, 50 to 52
    // are the built-in instruments, and 100 upwards are the detected synths. Change both methods
    // together.
    auto& p = window.getProcessor ();
    const auto& host = p.getParts ().getSynthHost ();
    const bool hosted = host.isPluginLoaded ();
    const auto kind = p.getInstrumentMode ();
    const auto ticked = [] (bool on, const juce::String& text)
    { return on ? juce::String::fromUTF8 ("\xe2\x9c\x93 ") + text : text; };

    juce::PopupMenu menu;
    // Ticked only when no plug-in is loaded; the two entries below go by the instrument mode
    // alone.
    menu.addItem (50, ticked (kind == InstrumentMode::synth && ! hosted, "Quirkstave Synth"));
    menu.addItem (51, ticked (kind == InstrumentMode::sampler, "Quirkstave Sampler"));
    menu.addItem (52, ticked (kind == InstrumentMode::soundFont, "Quirkstave SF Loader"));
    menu.addSeparator ();
    menu.addItem (1, "Browse for VST3...");
    // Each entry's file is taken now: a scan may rebuild the list before the menu answers.
    const auto entries = p.getPluginScanner ().getEntries ();
    // Emptied first, because the menu ids count from the start of this list.
    entryFiles.clear ();
    if (! entries.empty ())
    {
        menu.addSeparator ();
        menu.addSectionHeader ("Detected Synths");
        for (const auto& entry : entries)
        {
            entryFiles.push_back (entry.file);
            // The file is already in the list, so the size minus one is its index: the first entry
            // gets id 100, the third 102.
            menu.addItem (100 + (int) entryFiles.size () - 1, entry.name);
        }
    }
    menu.addSeparator ();
    menu.addItem (3, p.getPluginScanner ().isScanning () ? "Re-scan for all VSTs..." : "Scan for all VSTs...");
    if (hosted)
    {
        menu.addSeparator ();
        menu.addItem (2, "Unload: " + host.getPluginName ());
    }
    return menu;
}

void EditorMenus::handleSynthMenuResult (int id, const std::vector<juce::String>& entryFiles)
{
    auto& w = window;
    // Passes 0 for the synth, 1 for the sampler and 2 for the SoundFont loader, in the menu's
    // order.
    if (id >= 50 && id <= 52)
        w.selectBuiltInInstrument (id - 50, true);
    else if (id == 1)
        choosePluginFile ();
    else if (id >= 100 && id - 100 < (int) entryFiles.size ())
        w.getSynthLoads ().loadPluginFile (juce::File (entryFiles[(size_t) (id - 100)]));
    else if (id == 3)
        startDeepScan ();
    else if (id == 2)
    {
        // Unlike unloadFromSynthTab, this stays on the current tab and only resets its label.
        w.getSynthLoads ().unloadHostedSynth ();
        w.updateSynthTabLabel ("Synth");
        w.repaint ();
    }
}

void EditorMenus::showSynthMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    window.noteRequest ("showSynthMenu");
    auto& scanner = window.getProcessor ().getPluginScanner ();
    // A scan starts only if there are no entries in memory and no saved results can be loaded. The
    // menu is built right after, from the entries present at that moment.
    if (! scanner.hasEntries () && ! scanner.loadResults ())
        scanner.startQuickScan (PluginScanner::scanFolders (AppSettings::instance ().customScanPaths));
    // Shared with the callback, because the menu answers after this method has returned and needs
    // the same list its ids were counted from.
    auto files = std::make_shared<std::vector<juce::String>> ();
    auto menu = buildSynthMenu (*files);
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    auto& target = window.getSynthView ().browseButton;
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&target),
                        [safe, files] (int chosen)
                        {
                            if (auto* e = safe.getComponent (); e != nullptr && chosen != 0)
                                e->getMenus ().handleSynthMenuResult (chosen, *files);
                        });
}

void EditorMenus::choosePluginFile ()
{
    // When the override is set it supplies the file, and no dialog opens.
    if (pluginChooserOverride)
    {
        pluginChooserOverride ([this] (const juce::File& f) { window.getSynthLoads ().loadPluginFile (f); });
        return;
    }
    // Kept in a member because an asynchronous file chooser must stay alive until its callback has
    // run; a local one would be destroyed at the end of this method.
    pluginChooser = std::make_unique<juce::FileChooser> ("Select a VST3 plugin", juce::File (), "*.vst3");
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    // Directories can be chosen as well because a VST3 plug-in may be a bundle, which is a folder
    // on disk.
    pluginChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::canSelectDirectories,
                                [safe] (const juce::FileChooser& chooser)
                                {
                                    // A cancelled dialog gives an empty File, which must not reach
                                    // the loader.
                                    if (auto* e = safe.getComponent ();
                                        e != nullptr && chooser.getResult () != juce::File ())
                                        e->getSynthLoads ().loadPluginFile (chooser.getResult ());
                                });
}

// Only asks; the scan starts on "Scan". Adding or removing a scan folder also ends here, and as
// those changes are saved beforehand, they stay even if the scan is declined.
void EditorMenus::startDeepScan ()
{
    window.noteRequest ("confirmDeepScan");
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    window.showConfirm ("Deep Scan?",
                        "Every plug-in file in the scan folders is opened in a separate process to see what it "
                        "can do. This can take a few minutes; a plug-in that crashes or hangs is marked and the "
                        "scan goes on.",
                        "Scan", false, "Cancel",
                        [safe] (bool yes)
                        {
                            auto* e = safe.getComponent ();
                            if (! yes || e == nullptr)
                                return;
                            // The folders are collected when the answer arrives, so the scan uses
                            // the settings as they are then.
                            e->getProcessor ().getPluginScanner ().startDeepScan (
                                PluginScanner::scanFolders (AppSettings::instance ().customScanPaths));
                            e->getSynthView ().repaint ();
                        });
}

//============================================================================================ scan menu
juce::PopupMenu EditorMenus::buildPluginScanMenu () const
{
    // The ids must agree with handlePluginScanMenuResult: 100 adds a folder, 200 plus the index
    // removes one, and 301 to 303 choose the display mode. Entries with -1 are disabled and only
    // inform.
    const auto& settings = AppSettings::instance ();
    juce::PopupMenu menu;
    menu.addSectionHeader ("Plugin Scan Paths");
    for (const auto& folder : defaultVst3Folders ())
        menu.addItem (-1, folder.getFullPathName () + "  (default)", false);
    for (int i = 0; i < settings.customScanPaths.size (); ++i)
    {
        juce::PopupMenu path;
        path.addItem (200 + i, "Remove this path");
        menu.addSubMenu (settings.customScanPaths[i].getFullPathName (), path);
    }
    menu.addSeparator ();
    menu.addItem (100, "Add scan path...");
    menu.addSeparator ();
    menu.addSectionHeader ("Plugin Display Mode");
    // Limited because the value indexes modeNames below: a stored 7 would read past the array, and
    // is shown as 2, "Native Window".
    const int mode = juce::jlimit (0, 2, settings.pluginHostingMode);
    static const char* const modeNames[] = {"Auto", "Embedded", "Native Window"};
    juce::PopupMenu modes;
    modes.addItem (301, "Auto (recommended)", true, mode == 0);
    modes.addItem (302, "Embedded", true, mode == 1);
    modes.addItem (303, "Native Window", true, mode == 2);
    modes.addSeparator ();
    modes.addItem (-1, "Auto: detects per-plugin (default)", false);
    modes.addItem (-1, "Embedded: fixes black-screen plugins", false);
    modes.addItem (-1, "Native Window: fixes crashing plugins", false);
    menu.addSubMenu (juce::String ("Plugin Display Mode:  ") + modeNames[mode], modes);
    return menu;
}

void EditorMenus::handlePluginScanMenuResult (int id)
{
    auto& settings = AppSettings::instance ();
    if (id == 100)
        chooseScanFolder ();
    else if (id >= 200 && id - 200 < settings.customScanPaths.size ())
    {
        // The id carries the position in the list, so 201 removes the second folder.
        settings.customScanPaths.remove (id - 200);
        settings.save ();
        startDeepScan ();
    }
    else if (id >= 301 && id <= 303)
    {
        // Turns 301, 302 and 303 into the stored modes 0, 1 and 2, the same numbers the menu
        // compares for its ticks.
        settings.pluginHostingMode = id - 301;
        settings.save ();
        auto& view = window.getSynthView ();
        // Without a loaded plug-in the choice is only stored, as there is no editor to rebuild.
        if (window.getProcessor ().getParts ().getSynthHost ().isPluginLoaded ())
        {
            // The plug-in's editor is made again in the new mode.
            view.destroyFloatingWindow ();
            view.clearPluginEditor ();
            view.hasPluginEditor = true;
            if (view.onCreateEditor)
                if (auto editor = view.onCreateEditor ())
                    view.setPluginEditor (std::move (editor),
                                          window.getProcessor ().getParts ().getSynthHost ().getPluginName ());
            view.repaint ();
        }
    }
}

// Both the dialog and its override end here, so this is where the folder is checked. A folder
// already in the list is not added twice, but the scan is still offered.
void EditorMenus::addScanFolder (const juce::File& folder)
{
    auto& settings = AppSettings::instance ();
    // Also catches a cancelled dialog, whose empty File is not a directory.
    if (! folder.isDirectory ())
        return;
    if (! settings.customScanPaths.contains (folder))
    {
        settings.customScanPaths.add (folder);
        settings.save ();
    }
    startDeepScan ();
}

void EditorMenus::chooseScanFolder ()
{
    if (scanFolderChooserOverride)
    {
        scanFolderChooserOverride ([this] (const juce::File& f) { addScanFolder (f); });
        return;
    }
    // Held in a member for the same reason as pluginChooser: it has to live until the callback
    // runs.
    scanFolderChooser = std::make_unique<juce::FileChooser> (
        "Select plugin scan directory", juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory));
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    scanFolderChooser->launchAsync (juce::FileBrowserComponent::openMode
                                        | juce::FileBrowserComponent::canSelectDirectories,
                                    [safe] (const juce::FileChooser& chooser)
                                    {
                                        if (auto* e = safe.getComponent ())
                                            e->getMenus ().addScanFolder (chooser.getResult ());
                                    });
}

void EditorMenus::showPluginScanMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    window.noteRequest ("showPluginScanMenu");
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    buildPluginScanMenu ().showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&window),
                                          [safe] (int chosen)
                                          {
                                              // A result of 0 means the menu was dismissed without
                                              // a choice.
                                              if (auto* e = safe.getComponent (); e != nullptr && chosen != 0)
                                                  e->getMenus ().handlePluginScanMenuResult (chosen);
                                          });
}

} // namespace quirkstave
