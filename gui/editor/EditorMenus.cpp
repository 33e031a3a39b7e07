/*
 * Builds the header's pop-up menus and carries out what is picked in them. Showing a menu returns
 * at once; the pick arrives later as a number that a handler turns into an action, so an entry's
 * number in the builder and its branch in the handler must change together. Actions end in the
 * window, its file commands or flags that open the piano roll's panels. Since menus and dialogs
 * answer later, their callbacks hold a safe pointer to the window and do nothing once it is gone.
 * Starting an empty workspace is the longest action, and its steps depend on their order.
 */
#include "gui/editor/EditorMenus.h"
#include "appearance/PictureFiles.h"
#include "gui/editor/AudioSettingsPopup.h"
#include "gui/editor/EditorFileCommands.h"
#include "gui/editor/EditorSynthLoads.h"
#include "gui/editor/EditorVideo.h"
#include "gui/editor/EditorWindowFit.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/ScanEntryCard.h"
#include "gui/editor/WindowReport.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollEquation.h"
#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "processor/FxChain.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchRecords.h"
#include "scan/AudioLayerSet.h"
#include "services/online/NewsStore.h"
#include "services/online/OpenInBrowser.h"
#include "services/online/ServiceAddresses.h"
#include "settings/AppSettings.h"
#include "settings/DesktopOpen.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"

namespace quirkstave
{

EditorMenus::EditorMenus (QuirkstaveAudioProcessorEditor& w) : window (w) {}

juce::String EditorMenus::supportPageAddress ()
{
    return "https://" + serviceaddresses::makerDomain (0) + "/support";
}

namespace
{
/** Shows a menu under a header button; the answer reaches the handler only while the window lives. */
void showUnder (QuirkstaveAudioProcessorEditor& window, juce::Component& button, juce::PopupMenu menu,
                std::function<void (EditorMenus&, int)> handler)
{
    // The callback reaches the menus through the window, so no pointer to them is kept. JUCE
    // answers 0 for a dismissed menu and that 0 is passed on, so a handler has to take it as no
    // choice.
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&button),
                        [safe, handler = std::move (handler)] (int chosen)
                        {
                            if (auto* e = safe.getComponent ())
                                handler (e->getMenus (), chosen);
                        });
}

/** The text after the last slash or backslash. */
juce::String lastPathPart (const juce::String& path)
{
    // Without a separator cut is -1 and the whole text comes back; a path that ends in one gives
    // an empty text.
    const int cut = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    return path.substring (cut + 1);
}

bool namesAFile (const juce::String& path)
{
    // Tested first because juce::File expects an absolute path.
    if (path.isEmpty () || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    // exists is true for folders as well, hence the second test.
    return file.exists () && ! file.isDirectory ();
}

// Spelled as UTF-8 bytes and read with fromUTF8, because juce::String takes a plain char literal
// to be ASCII.
const juce::String unseenMark = juce::String::fromUTF8 ("   \xe2\x97\x8f");
const juce::String tick = juce::String::fromUTF8 ("\xe2\x9c\x93 ");
} // namespace

// Puts the name without its last extension before the name of its folder:
// "/home/Songs/lead.v2.mid" gives "lead.v2" and "Songs". A name whose only dot comes first keeps
// it, and a path without any separator is shown whole in the folder's place.
juce::String EditorMenus::recentSketchLabel (const juce::String& path)
{
    const auto name = lastPathPart (path);
    const int dot = name.lastIndexOfChar ('.');
    const auto stem = dot > 0 ? name.substring (0, dot) : name;
    const int cut = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    const auto folderPath = cut >= 0 ? path.substring (0, cut) : path;
    const auto folder = cut >= 0 ? lastPathPart (folderPath) : path;
    return stem + "   " + juce::String::fromUTF8 ("\xc2\xb7") + "  " + folder;
}

// A name given to the lane wins. The two special values of cc are tested before the controller
// table is asked.
juce::String EditorMenus::laneLabel (const CCAutomationLane& lane)
{
    if (lane.name.isNotEmpty ())
        return lane.name;
    if (lane.cc == CCAutomationLane::pitchBend)
        return "Pitch Bend";
    if (lane.cc == CCAutomationLane::channelPressure)
        return "Aftertouch";
    return ccControllerName (lane.cc);
}

// Called before a panel of the roll is opened, as a panel on a hidden roll would not be seen. A
// visible roll is left alone, which spares a tab switch.
void EditorMenus::showRollView ()
{
    if (! window.getPianoRoll ().isVisible ())
        window.setActiveTab (QuirkstaveAudioProcessorEditor::pianoRoll);
}

//============================================================================== File
juce::PopupMenu EditorMenus::buildFileMenu () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& roll = window.getPianoRoll ();
    juce::PopupMenu menu;
    // Numbers need no order, but they must be unique across the sub-menus too, because the whole
    // menu answers through handleFileMenuResult. Those from 1000 up count the recent sketches.
    menu.addItem (16, "New Workspace");
    menu.addItem (20, "Open Sketch...");

    juce::PopupMenu recent;
    const auto& paths = AppSettings::instance ().recentSketches;
    for (int i = 0; i < paths.size (); ++i)
    {
        const auto path = relocateLegacyPath (paths[i]);
        // A file that is gone is greyed out, not left out, and the number is its position in the
        // stored list, which is how openRecentSketch finds it again.
        recent.addItem (1000 + i, recentSketchLabel (path), namesAFile (path));
    }
    if (paths.isEmpty ())
        recent.addItem (-1, "No recent sketches", false);
    else
    {
        recent.addSeparator ();
        recent.addItem (999, "Clear Recent");
    }
    menu.addSubMenu ("Open Recent", recent);
    menu.addItem (21, "Save Sketch  (Ctrl+S)");
    menu.addItem (31, "Save Sketch As...");
    juce::PopupMenu templates;
    templates.addItem (26, "Open Template...");
    templates.addItem (27, "Save as Template...");
    menu.addSubMenu ("Templates", templates);
    menu.addItem (47, "Show Quirkstave Folder");
    roll.addExtensionsSubmenu (menu);
    menu.addSeparator ();

    juce::PopupMenu import;
    import.addItem (1, "MIDI / MPE...");
    import.addItem (13, "Merge MIDI / MPE into the roll...");
    import.addSeparator ();
    import.addItem (7, "Scan Audio (Spectrogram)...");
    import.addItem (10, "Image...");
    import.addItem (41, "Video...");
    // The layer set may be null, so it is tested before its layers are read.
    const bool scans = roll.scans.layerSet () != nullptr && ! roll.scans.layerSet ()->getLayers ().empty ();
    const bool image = roll.rollView.backgroundImageShown;
    const bool video = hasVideo (window);
    // The separator and the commands to clear or close appear only when there is something for
    // them to act on.
    if (scans || image || video)
    {
        import.addSeparator ();
        if (scans)
            import.addItem (8, "Clear All Scans");
        if (image)
            import.addItem (11, "Clear Image");
        if (video)
        {
            import.addItem (40, "Video Window");
            import.addItem (42, "Close Video");
        }
    }
    menu.addSubMenu ("Import", import);
    menu.addItem (23, "Export...");
    menu.addItem (24, "Export MPE File...");
    menu.addSeparator ();
    const auto visualizers = (int) roll.toolWindows.oscilloscopes.size ();
    // With two visualizers open the entry reads "New Visualizer  (O)  -  2 open".
    menu.addItem (17, visualizers == 0 ? juce::String ("Visualizer  (O)")
                                       : "New Visualizer  (O)  -  " + juce::String (visualizers) + " open");
    menu.addItem (45, "Equation to MIDI...  (Y)");
    menu.addSeparator ();

    // Unseen news marks the way to it twice: on the sub-menu and on its entry.
    const auto mark = newsStore ().unseenCount () > 0 ? unseenMark : juce::String ();
    juce::PopupMenu help;
    help.addItem (14, "Help...");
    help.addItem (28, "What's New" + mark);
    help.addItem (29, "Report a Problem...");
    help.addItem (46, "Copy Window Report");
    menu.addSubMenu ("Help" + mark, help);
    return menu;
}

void EditorMenus::showFileMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The menu is built anew for each opening, so greyed entries and the clear commands follow the
    // present state.
    showUnder (window, window.getHeader ().fileButton, buildFileMenu (),
               [] (EditorMenus& m, int id) { m.handleFileMenuResult (id); });
}

// A dismissed menu arrives as 0. It matches no case and lies outside the recent range, so it is
// offered to the roll's extension commands and, if they do not take it, ends in the button's
// repaint.
void EditorMenus::handleFileMenuResult (int id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& roll = window.getPianoRoll ();
    auto& files = window.getFileCommands ();
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    switch (id)
    {
        case 1:
            files.showImportNotesChooser ();
            break;
        case 13:
            files.showMergeNotesChooser ();
            break;
        case 7:
            showScanAudioDialog (window);
            break;
        case 8:
            window.showConfirm ("Clear all scan layers?",
                                "Every spectrogram layer in this session will be removed. Your notes and synth are "
                                "not affected.",
                                "Clear All", true, "Cancel",
                                [safe] (bool yes)
                                {
                                    // The answer comes after this method has returned, so the roll
                                    // is reached through the safe pointer again and not through
                                    // the local reference.
                                    if (auto* e = safe.getComponent (); e != nullptr && yes)
                                    {
                                        e->getPianoRoll ().scans.clearActiveScan ();
                                    }
                                });
            break;
        case 10:
            chooseOverlayImage ();
            break;
        case 11:
            // Hides the picture and lets go of its pixels. Its position, scale and opacity stay
            // behind, but placeOverlayImage sets them all afresh for the next one.
            roll.rollView.backgroundImageShown = false;
            roll.rollView.backgroundImage = {};
            roll.rollView.imagePanelOpen = false;
            roll.repaint ();
            break;
        case 14:
            showRollView ();
            roll.panels.helpBarOpen = true;
            roll.tick.restart (); // the roll's tick sleeps at rest: opened help wakes it
            roll.repaint ();
            break;
        case 16:
            window.showConfirm (
                "New Workspace?",
                "Clears all notes, curves, expression lanes and trigger cues, and unloads the hosted "
                "synth. Cannot be undone.",
                "New Workspace", true, "Cancel",
                [safe] (bool yes)
                {
                    // The answer is passed on even when it is no, unlike for the scans above,
                    // because resetWorkspace has work to do in both cases.
                    if (auto* e = safe.getComponent ())
                        e->resetWorkspace (yes);
                },
                true);
            break;
        case 17:
            window.openNoteVisualiser ();
            roll.repaint ();
            break;
        case 20:
            window.showOpenSketchChooser ();
            break;
        case 21:
            files.saveSketch ();
            break;
        case 23:
            showRollView ();
            roll.panels.exportModalOpen = true;
            roll.repaint ();
            break;
        case 24:
            files.showExportMpeChooser ();
            break;
        case 26:
            files.showOpenTemplateChooser ();
            break;
        case 27:
            files.showSaveTemplateChooser ();
            break;
        case 28:
            window.showWhatsNew (true);
            break;
        case 29:
            window.noteRequest ("reportProblem");
            // A page that cannot be opened says nothing, as a folder that cannot be revealed.
            if (openLink)
                openLink (supportPageAddress ());
            else
                openInBrowser (supportPageAddress ());
            break;
        case 31:
            files.showSaveSketchAsChooser ();
            break;
        case 40:
            showVideoWindow (window, false);
            break;
        case 41:
            showVideoWindow (window, true);
            break;
        case 42:
            closeVideoWindow (window, true);
            break;
        case 45:
            showRollView ();
            window.noteRequest ("showEquationDialog");
            equationtool::showEquationDialog (roll.pointerContext, roll.toolWindows, roll.painter);
            break;
        case 46:
            juce::SystemClipboard::copyTextToClipboard (buildWindowReport (window));
            roll.showToast ("Window report copied - paste it to us (Discord or email)", 5000);
            break;
        case 47:
            // createDirectory also succeeds for a folder that is already there, so the first use
            // makes it and later ones just open it. An empty File is turned away before that.
            if (const auto folder = documentsDataFolder (); folder != juce::File () && folder.createDirectory ())
                openWithDesktop (folder.getFullPathName ());
            break;
        case 999:
        {
            auto& settings = AppSettings::instance ();
            // Saved at once, so the cleared list does not depend on a later save of the settings.
            settings.recentSketches.clear ();
            settings.save ();
            return;
        }
        default:
            // The numbers 1000 to 1007 are positions in the recent list: 1002 opens entry 2. What
            // is left goes to the roll's extensions, which report whether they took it.
            if (id >= 1000 && id < 1008)
            {
                openRecentSketch (id - 1000);
                return;
            }
            if (roll.handleExtensionMenuCommand (id))
                return;
            break;
    }
    window.getHeader ().fileButton.repaint ();
}

void EditorMenus::openRecentSketch (int index)
{
    auto& settings = AppSettings::instance ();
    // The list is read again at the click and may have become shorter since the menu was built. A
    // negative index is not tested; the handler passes 0 to 7.
    if (index >= settings.recentSketches.size ())
        return;
    const auto raw = settings.recentSketches[index];
    // The relocated path is used to find the file, but the list holds the raw text, so raw is what
    // the removal below compares with.
    const auto path = relocateLegacyPath (raw);
    if (namesAFile (path))
    {
        window.getFileCommands ().openSketchFile (juce::File (path));
        return;
    }
    // Runs backwards so that a removal does not shift entries still to be visited. Every copy of
    // the path goes, not just the one clicked.
    for (int i = settings.recentSketches.size (); --i >= 0;)
        if (settings.recentSketches[i] == raw)
            settings.recentSketches.remove (i);
    settings.save ();
    window.getPianoRoll ().showToast (lastPathPart (path) + " is no longer there - removed from Open Recent", 4000);
}

void EditorMenus::chooseOverlayImage ()
{
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    // Shared by both ways of choosing. It goes through the safe pointer because the window may
    // close while the dialog is open.
    auto onChosen = [safe] (const juce::File& file)
    {
        if (auto* e = safe.getComponent ())
            e->getMenus ().placeOverlayImage (file);
    };
    // When set, this stands in for the system's dialog and gets the same callback.
    if (imageChooserOverride)
    {
        imageChooserOverride (onChosen);
        return;
    }
    // Held in a member because a juce::FileChooser has to outlive its asynchronous dialog; a local
    // one would be destroyed when this method returns.
    imageChooser = std::make_unique<juce::FileChooser> (
        "Import Image for Overlay", userFolder (juce::File::userDesktopDirectory), "*.png;*.jpg;*.jpeg;*.bmp;*.gif");
    imageChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                               [onChosen] (const juce::FileChooser& chooser) { onChosen (chooser.getResult ()); });
}

void EditorMenus::placeOverlayImage (const juce::File& file)
{
    // A cancelled dialog gives an empty File and ends here, before the picture on show is touched.
    if (file == juce::File () || file.isDirectory ())
        return;
    // Pictures are read through the checked loader: a damaged file's header cannot ask for gigabytes.
    const auto image = loadPictureWithin (file);
    if (! image.isValid ())
        return;
    auto& roll = window.getPianoRoll ();
    auto& view = roll.rollView;
    view.backgroundImage = image;
    view.backgroundImageShown = true;
    // The picture starts at the left edge of what the roll shows now, at pitch 60, in its own size
    // and half transparent.
    view.backgroundImageBeat = roll.getGeometry ().scrollX;
    view.backgroundImagePitch = 60.0f;
    view.backgroundImageScaleW = view.backgroundImageScaleH = 1.0f;
    view.backgroundImageOpacity = 0.5f;
    // The zoom at the moment of placing is stored next to the scale of 1, as the reference that
    // scale belongs to.
    view.imageRefZoomX = roll.getGeometry ().zoomX;
    view.imageRefZoomY = roll.getGeometry ().zoomY;
    roll.repaint ();
}

// Takes the answer to the New Workspace question. The floating synth window is restored for yes
// and no alike; only a yes goes on to the window's newWorkspace.
void EditorMenus::resetWorkspace (bool confirmed)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& hosted = window.getSynthView ();
    hosted.restoreFloatingWindow ();
    if (confirmed)
        window.newWorkspace ();
}

// Empties the document, the hosted plug-ins and the recording targets without asking; the question
// comes before, in handleFileMenuResult. The roll is first moved to a pattern that survives, then
// the old content goes, and the saved state and the roll are brought up to date last. Each lock is
// held just for its own part of the document and released before the next step.
void EditorMenus::newWorkspace ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& hosted = window.getSynthView ();
    auto& p = window.getProcessor ();
    auto& roll = window.getPianoRoll ();
    auto& live = p.getParts ().getMainSequence ();

    // The roll moves to the new live pattern before anything it showed is retired.
    {
        // Reset and the check for a pattern share one lock, so no other holder of it sees an
        // arrangement between the two. It is released before the roll is told.
        const juce::ScopedLock sl (p.sketchDoc.arrangementLock);
        p.getParts ().getArrangement ().resetToDefault (16.0);
        p.ensurePatternExists ();
    }
    if (auto* pattern = p.getParts ().getArrangement ().findLivePattern ())
        window.openPatternInRoll (pattern->id, 0.0);
    // Covers the case of no live pattern, and of a roll still on another sequence: after this line
    // it shows the main one, which the purge below relies on.
    if (&roll.getSequence () != &live)
        roll.setSequence (live, 0.0);
    // Nothing shows the old patterns any more: they go now, as after a sketch load.
    p.getParts ().getArrangement ().purgeRetiredPatterns ();

    live.clear ();
    roll.resetTimelineLength ();
    const auto view = roll.getView ();
    // Goes back to the start and limits the horizontal zoom: 0.4 becomes 1, 12 becomes 8, and 3
    // stays. Vertical scroll and zoom are kept.
    roll.setView (0.0f, view.scrollY, juce::jlimit (1.0f, 8.0f, view.zoomX), view.zoomY);

    window.getTransport ().resetLoopState ();
    window.getTransport ().publishLoop ();
    // The count the audio thread plays by, and the Playback panel's copy of it, go with the loop.
    p.getParts ().getSketchSettings ().loopCount = 0.0;
    roll.settingsModals.playback.loopCount = 0.0;
    {
        const auto current = p.getTransport ().readCurrent ();
        // Switches the section off but hands back its present start and end, so the bounds
        // survive.
        p.setLoopSection (false, current.sectionStart, current.sectionEnd);
    }
    live.setCCLanes ({});
    window.getTick ().getRecording ().armedLanes.clear ();
    // Clearing the map alone does not reach the published targets, so they are published again
    // once it is empty.
    window.getTick ().getRecording ().publishLaneTargets ();
    roll.scans.clearActiveScan ();
    {
        // The cues are cleared and published under one lock, so the list cannot change between the
        // two.
        const juce::ScopedLock sl (p.sketchDoc.triggerLock);
        p.sketchDoc.cues.clear ();
        p.publishTriggerCues ();
    }

    // The plug-in's window and editor go before the plug-in itself, because a JUCE editor must not
    // outlive its processor.
    hosted.destroyFloatingWindow ();
    hosted.clearPluginEditor ();
    p.getParts ().getSynthHost ().unloadPlugin ();
    for (int slot = 0; slot < FxChain::numSlots; ++slot)
        p.getParts ().getFxChain ().unloadSlot (slot);
    // Comes after the synth and every effect slot are unloaded, so that none of them is loaded any
    // more when the latency is worked out.
    p.updateReportedLatency ();
    // The built-in synth plays whatever played before: a sampler's or kit's choice goes too.
    p.setInstrumentMode (InstrumentMode::synth);
    p.resetParamMappings ();
    window.getMappingStrip ().refreshParameters ();
    window.getMappingStrip ().setSynthInfo ("Quirkstave Synth", "Fully MPE compatible out of the box", 0);
    window.getSynthShell ().showSynthTab ();
    // Someone looking at the roll stays there; from a synth view the window turns to the built-in
    // page, as the hosted one has nothing left to show.
    if (! roll.isVisible ())
    {
        window.builtInPageShowing = true;
        window.setActiveTab (QuirkstaveAudioProcessorEditor::synthView); // the built-in page now
    }

    p.setSketchPath ({});
    {
        // The old sketch's "Mobile" elements are written back on save: not into this one.
        const juce::ScopedLock sl (p.sketchDoc.mobileLock);
        p.sketchDoc.keptMobile.clear ();
    }
    {
        // Nor the hosted plug-in the MIDI-effect edition carries for the full program: it was unloaded.
        const juce::ScopedLock sl (p.sketchDoc.valuesLock);
        p.sketchDoc.keptHostedPlugin = nullptr;
    }
    {
        const juce::ScopedLock sl (p.sketchDoc.identityLock);
        auto& identity = p.sketchDoc.identity;
        // A fresh id with empty revision fields keeps the new sketch from passing for a later
        // revision of the old one.
        identity.sketchId = juce::Uuid ().toDashedString ();
        identity.revisionId.clear ();
        identity.parentRevisionId.clear ();
        identity.revisionKind.clear ();
        identity.createdAt.clear ();
        p.sketchDoc.pending = {};
    }
    // The host's copy of the document would otherwise still call the empty sketch unsaved.
    p.markNotesSaved ();
    // Read after the notes and lanes were cleared, so the clearing itself does not count as an
    // unsaved change. Moved further up, it would hold a version from before those edits.
    window.getFileCommands ().lastSavedNoteVersion = live.getVersion ();
    roll.syncFromModel ();
    roll.repaint ();
}

//============================================================================== Options
juce::PopupMenu EditorMenus::buildOptionsMenu () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const bool standalone = window.isStandaloneWrapper ();
    juce::PopupMenu menu;
    menu.addItem (3, "User Preferences...");
    menu.addItem (6, "MIDI Settings...");
    // Audio devices and full screen are offered in the standalone program alone; in a plug-in the
    // host looks after both.
    if (standalone)
        menu.addItem (7, "Audio Settings...");
    menu.addItem (4, "Recording Settings...");
    menu.addSeparator ();
    menu.addItem (2, "Change Design");
    menu.addItem (1, "Customize Shortcuts");
    menu.addSeparator ();
    menu.addItem (5, "Camera Settings...");
    if (standalone)
        menu.addItem (8, (window.isFullscreen () ? tick : juce::String ()) + "Fullscreen  (F11)");
    return menu;
}

void EditorMenus::showOptionsMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    showUnder (window, window.getHeader ().settingsButton, buildOptionsMenu (),
               [] (EditorMenus& m, int id) { m.handleOptionsMenuResult (id); });
}

void EditorMenus::handleOptionsMenuResult (int id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& roll = window.getPianoRoll ();
    auto& panels = roll.panels;
    switch (id)
    {
        case 1:
            showRollView ();
            // Sets everything the shortcut editor remembers, so it opens at the top with no search
            // and no key capture waiting, however it was left.
            panels.shortcutsOverlayOpen = true;
            panels.shortcutEditorOpen = true;
            panels.shortcutCaptureArmed = false;
            panels.shortcutSearchText.clear ();
            panels.shortcutEditorStatus.clear (); // a last binding's message is not news now
            panels.shortcutListScroll = 0.0f;
            roll.repaint ();
            break;
        case 2:
            showRollView ();
            roll.syncThemeNoteGradient ();
            roll.designPanel.show ();
            roll.repaint ();
            break;
        case 3:
            showRollView ();
            panels.preferencesOpen = true;
            roll.repaint ();
            break;
        case 4:
            showRollView ();
            roll.showMpeRecordModal ();
            break;
        case 5:
            showRollView ();
            panels.cameraSettingsOpen = true;
            roll.repaint ();
            break;
        case 6:
            window.showMidiSettingsDialog (-1);
            break;
        case 7:
            showAudioSettingsDialog (window.getStandaloneDevices ());
            break;
        case 8:
            window.toggleFullscreen ();
            break;
        default:
            break;
    }
    window.getHeader ().settingsButton.repaint ();
}

//============================================================================== Record
juce::PopupMenu EditorMenus::buildRecordMenu (const std::vector<CCAutomationLane>& lanes) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const bool notes = window.getProcessor ().recordArmed.load ();
    const auto& armed = window.getTick ().getRecording ().armedLanes;
    juce::PopupMenu menu;
    menu.addItem (1, (notes ? tick : juce::String ()) + "Notes");
    menu.addSeparator ();
    menu.addItem (20, "Recording Settings...");
    if (! lanes.empty ())
    {
        menu.addSeparator ();
        menu.addSectionHeader ("CC Automation");
        for (size_t i = 0; i < lanes.size (); ++i)
        {
            // A lane without an entry counts as not armed. find is used because looking up with
            // operator[] would add an entry for every lane listed.
            const auto a = armed.find (lanes[i].id);
            const bool on = a != armed.end () && a->second;
            // The number is 100 plus the position in lanes, so 102 is the third lane. The handler
            // must be given the same list.
            menu.addItem (100 + (int) i, (on ? tick : juce::String ()) + laneLabel (lanes[i]));
        }
    }
    return menu;
}

void EditorMenus::showRecordMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // One copy of the lanes serves both the menu and its answer. If lanes are added or removed
    // while the menu is open, the number still leads to the lane that was clicked.
    auto lanes = window.getPianoRoll ().getSequence ().getCCLanesCopy ();
    auto menu = buildRecordMenu (lanes);
    showUnder (window, window.getHeader ().recordButton, menu,
               [lanes = std::move (lanes)] (EditorMenus& m, int id) { m.handleRecordMenuResult (id, lanes); });
}

void EditorMenus::handleRecordMenuResult (int id, const std::vector<CCAutomationLane>& lanes)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& p = window.getProcessor ();
    auto& roll = window.getPianoRoll ();
    if (id == 1)
    {
        // exchange returns the state before the click, so its opposite is the new one: from false,
        // true is stored and arming is true. The button's two flags follow it.
        const bool arming = ! p.recordArmed.exchange (! p.recordArmed.load ());
        auto& button = window.getHeader ().recordButton;
        button.armed = arming;
        button.on = arming;
        button.repaint ();
    }
    else if (id == 20)
    {
        showRollView ();
        roll.showMpeRecordModal (); // the Options menu's recording settings, not the arm panel
    }
    else if (id >= 100 && id - 100 < (int) lanes.size ())
    {
        auto& recording = window.getTick ().getRecording ();
        const int laneId = lanes[(size_t) (id - 100)].id;
        // A lane that is not in the map yet is added as false and then turned to true, so the
        // first click arms it.
        auto& on = recording.armedLanes[laneId];
        on = ! on;
        // The roll keeps its own map of armed lanes, and both have to change together or they
        // would disagree.
        roll.recordArm.armedCcLanes[laneId] = on;
        // Comes after the flip, so the published targets include it.
        recording.publishLaneTargets ();
    }
    window.getHeader ().recordButton.repaint ();
    roll.repaint ();
}

void EditorMenus::showSynthTabMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Without a hosted synth there is nothing to unload, so no menu opens at all.
    if (! window.getProcessor ().getParts ().getSynthHost ().isPluginLoaded ())
        return;
    juce::PopupMenu menu;
    menu.addSectionHeader (window.getProcessor ().getParts ().getSynthHost ().getPluginName ());
    menu.addSeparator ();
    menu.addItem (1, "Unload Synth");
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&window.getHeader ().synthTabButton),
                        [safe] (int chosen)
                        {
                            // A dismissed menu gives 0 and leaves the synth loaded.
                            if (chosen == 1)
                                if (auto* e = safe.getComponent ())
                                    e->getSynthLoads ().unloadFromSynthTab ();
                        });
}

} // namespace quirkstave
