/*
 * Runs the panel's file dialogs and its kit menu. A choose method or menu item opens an
 * asynchronous dialog through launchChooser and returns at once. The answer later reaches a static
 * handler that receives a SafePanel, and nothing happens if the panel or its kit has gone, or if
 * the chosen file is empty. The handler then loads, saves, exports or relinks through the kit and
 * reports with showHint. Relinking comes before the missing sounds are counted, so the hint tells
 * what is left.
 */
#include "gui/instruments/BuiltInKitPanel.h"
#include "gui/instruments/KitPanelShared.h"
#include "instruments/BuiltInKit.h"
#include "instruments/KitFiles.h"
#include "settings/FolderLookup.h"

namespace quirkstave
{
using namespace kitpanel;

namespace
{
const char* const soundPatterns = "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3";

// With 1 found and 2 missing this reads "Found 1 sound", a dot, then "2 still missing". With
// nothing missing the second half is left out.
juce::String foundHint (int found, int missing)
{
    auto text = "Found " + juce::String (found) + (found == 1 ? " sound" : " sounds");
    if (missing > 0)
        text << juce::String::fromUTF8 ("  \xc2\xb7  ") << missing << " still missing";
    return text;
}
} // namespace

// Cancelling still calls result, with an empty juce::File, so a handler has to test for that
// before using the path. When chooserShownOverride is set it takes over the callback and no dialog
// is made; it is not given the start folder or the patterns.
void BuiltInKitPanel::launchChooser (const juce::String& title, const juce::File& start, const juce::String& patterns,
                                     int browserFlags, std::function<void (const juce::File&)> result)
{
    if (chooserShownOverride)
    {
        // Closes a real dialog left open from before the override was set, so its answer can't
        // arrive as well.
        fileChooser.reset ();
        chooserShownOverride (title, browserFlags, std::move (result));
        return;
    }
    // A new dialog replaces (and so closes) one still open.
    fileChooser = std::make_unique<juce::FileChooser> (title, start, patterns);
    // The chooser has to stay alive until its callback has run, which is why it is held in a
    // member and not in a local.
    fileChooser->launchAsync (browserFlags, [result = std::move (result)] (const juce::FileChooser& chooser)
                              { result (chooser.getResult ()); });
}

void BuiltInKitPanel::chooseKitToLoad ()
{
    // The answer comes after this method has returned, so the lambda carries a SafePanel that can
    // be tested for null instead of a bare this.
    SafePanel safe (this);
    launchChooser ("Load kit", getKitsFolder (), "*.qvkit;*.qvkitz",
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   [safe] (const juce::File& f) { onKitFileChosen (safe, f); });
}

void BuiltInKitPanel::chooseSoundFolder ()
{
    SafePanel safe (this);
    launchChooser ("Choose the folder your kit's sounds are in", {}, {},
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                   [safe] (const juce::File& f) { onSoundFolderChosen (safe, f); });
}

void BuiltInKitPanel::chooseSoundForPad (int pad)
{
    if (kit == nullptr)
        return;
    const auto& p = kit->pad (pad);
    // Stays empty unless the pad's sound is an absolute path to a file that still exists; the
    // dialog then picks its own start folder. The absolute test comes first because juce::File
    // expects a full path.
    juce::File start;
    if (p.soundFile.isNotEmpty () && juce::File::isAbsolutePath (p.soundFile)
        && juce::File (p.soundFile).existsAsFile ())
        start = juce::File (p.soundFile).getParentDirectory ();
    SafePanel safe (this);
    // The pad number is captured by value, so the sound goes to the pad asked for even if another
    // is selected before the dialog closes.
    launchChooser ("Load a sound for " + p.name, start, soundPatterns,
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   [safe, pad] (const juce::File& f) { onSoundChosen (safe, pad, f); });
}

void BuiltInKitPanel::locatePadSound (int pad)
{
    if (kit == nullptr)
        return;
    SafePanel safe (this);
    launchChooser ("Locate " + fileNameOf (kit->pad (pad).missingSoundPath), {}, soundPatterns,
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   [safe, pad] (const juce::File& f) { onLocatedSoundChosen (safe, pad, f); });
}

// One hint is shown per load, by priority: an error first, then the kit's own notice, then the
// count of missing sounds, and the plain "Loaded" message when none of these applies.
void BuiltInKitPanel::openKitFile (const juce::File& file)
{
    if (kit == nullptr)
        return;
    const auto error = loadKitOrPackage (*kit, file.getFullPathName ());
    // Set before the error is looked at, so a failed load also moves the selection to the first
    // pad.
    currentPad = 0;
    if (error.isNotEmpty ())
        showHint (error);
    else if (const auto notice = kit->getLoadNotice (); notice.isNotEmpty ())
        showHint (notice); // a sound left out for room is not one the user can LOCATE
    else if (const int missing = kit->countMissingSounds (); missing <= 0)
        showHint ("Loaded " + kit->getKitName ());
    else
        showHint (juce::String (missing) + " sounds missing - LOCATE one to find the rest");
    repaint ();
}

// Suggests a file for the save dialogs: the kit's name plus the given extension, or "Kit.qvkit"
// when there is no kit or no name.
juce::File BuiltInKitPanel::defaultKitFile (const juce::String& extension) const
{
    auto name = kit != nullptr ? kit->getKitName () : juce::String ();
    if (name.isEmpty ())
        name = "Kit";
    // createLegalFileName drops characters a file name can't hold, such as slashes, so a kit name
    // can't turn into a path with extra folders.
    return checkedChild (getKitsFolder (), juce::File::createLegalFileName (name) + extension);
}

// The item ids 1 to 4 are the ones onKitMenuResult tests for, so both must change together.
juce::PopupMenu BuiltInKitPanel::buildKitMenu () const
{
    juce::PopupMenu m;
    const auto path = kit != nullptr ? kit->getKitFile () : juce::String ();
    // "Save kit" writes without a dialog, so it needs an existing .qvkit file to write to. For a
    // kit whose path ends in .qvkitz, or that has no file yet, the item is disabled and "Save kit
    // as" is the way to save.
    const bool canSave = path.isNotEmpty () && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile ()
                         && juce::File (path).hasFileExtension (".qvkit");
    m.addItem (1, "Save kit", canSave);
    m.addItem (2, juce::String::fromUTF8 ("Save kit as\xe2\x80\xa6"));
    m.addItem (3, juce::String::fromUTF8 ("Export kit with sounds\xe2\x80\xa6"));
    m.addSeparator ();
    m.addItem (4, "New empty kit");
    return m;
}

// A menu closed without a choice gives id 0, which matches no branch and leads to just a repaint.
void BuiltInKitPanel::onKitMenuResult (SafePanel panel, int id)
{
    if (panel == nullptr || panel->kit == nullptr)
        return;
    auto& kit = *panel->kit;
    // Shared by save as and export: the dialog asks before an existing file is replaced.
    const int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::warnAboutOverwriting;
    if (id == 1)
        panel->showHint (saveKitFile (kit, juce::File (kit.getKitFile ())) ? "Kit saved" : "Couldn't save the kit");
    else if (id == 2)
        panel->launchChooser ("Save kit", panel->defaultKitFile (".qvkit"), "*.qvkit", saveFlags,
                              [panel] (const juce::File& f) { onSaveKitAsChosen (panel, f); });
    else if (id == 3)
        panel->launchChooser ("Export kit with sounds", panel->defaultKitFile (".qvkitz"), "*.qvkitz", saveFlags,
                              [panel] (const juce::File& f) { onExportChosen (panel, f); });
    else if (id == 4)
    {
        kit.clearToNewKit ();
        panel->currentPad = 0;
        panel->showHint ("New empty kit");
    }
    panel->repaint ();
}

void BuiltInKitPanel::onKitFileChosen (SafePanel panel, const juce::File& chosen)
{
    // No repaint is needed here because openKitFile does its own.
    if (panel != nullptr && panel->kit != nullptr && chosen != juce::File ())
        panel->openKitFile (chosen);
}

void BuiltInKitPanel::onSaveKitAsChosen (SafePanel panel, const juce::File& chosen)
{
    if (panel == nullptr || panel->kit == nullptr || chosen == juce::File ())
        return;
    // Puts the right extension on whatever was typed: both "drums" and "drums.txt" become
    // "drums.qvkit".
    const auto file = chosen.withFileExtension (".qvkit");
    panel->showHint (saveKitFile (*panel->kit, file) ? "Saved " + file.getFileName () : "Couldn't save the kit");
    panel->repaint ();
}

void BuiltInKitPanel::onExportChosen (SafePanel panel, const juce::File& chosen)
{
    if (panel == nullptr || panel->kit == nullptr || chosen == juce::File ())
        return;
    // The export returns the text to show, so there is no separate success test here.
    panel->showHint (exportKitWithSounds (*panel->kit, chosen));
    panel->repaint ();
}

void BuiltInKitPanel::onSoundChosen (SafePanel panel, int pad, const juce::File& chosen)
{
    if (panel == nullptr || panel->kit == nullptr || chosen == juce::File ())
        return;
    // A sound that loads shows up through the repaint alone. On failure the kit's notice is
    // preferred, and the general message is used when the kit gives none.
    if (! panel->kit->loadPadSound (pad, chosen.getFullPathName ()))
    {
        const auto notice = panel->kit->getLoadNotice ();
        panel->showHint (notice.isNotEmpty () ? notice : juce::String ("Couldn't read that sound"));
    }
    panel->repaint ();
}

// Relinks the pad the user asked about first, then uses the folder of the chosen file to find
// other missing sounds, so locating one file can repair several pads.
void BuiltInKitPanel::onLocatedSoundChosen (SafePanel panel, int pad, const juce::File& chosen)
{
    if (panel == nullptr || panel->kit == nullptr || chosen == juce::File ())
        return;
    auto& kit = *panel->kit;
    const int direct = pad >= 0 && pad < 16 && kit.relinkPadSound (pad, chosen) ? 1 : 0;
    // Read straight after the failed relink, before the folder search below has a chance to change
    // the notice.
    const auto refused = direct == 0 ? kit.getLoadNotice () : juce::String ();
    const int others = kit.relinkMissingSounds (chosen.getParentDirectory ());
    // A refusal of the chosen file hides the counts. Otherwise a direct hit plus 3 from the
    // folder, with none left missing, gives "Found 4 sounds".
    panel->showHint (refused.isNotEmpty () ? refused : foundHint (direct + others, kit.countMissingSounds ()));
    panel->repaint ();
}

void BuiltInKitPanel::onSoundFolderChosen (SafePanel panel, const juce::File& chosen)
{
    if (panel == nullptr || panel->kit == nullptr || chosen == juce::File ())
        return;
    auto& kit = *panel->kit;
    // Has to run before countMissingSounds on the next line, or the hint would count sounds that
    // were just found.
    const int found = kit.relinkMissingSounds (chosen);
    panel->showHint (foundHint (found, kit.countMissingSounds ()));
    panel->repaint ();
}

} // namespace quirkstave
