/*
 * Installs an extension from a zip on the message thread, asking first when the extension's folder
 * is already there, then deciding whether the new files stay on or wait for review. One call
 * checks the zip, unpacks it, reloads the registry and compares permissions and index with what
 * was there before. When a question is needed the call returns early, and a yes in the dialog
 * starts the same method again with replaceConfirmed set. The returned object carries
 * install_error, kept_on or pending, or none of them when a question was shown or nothing is left
 * to review.
 */
#include "extensions/files/ExtensionIndex.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "extensions/runtime/ExtensionZip.h"
#include "gui/extensions/library/ExtensionsLibraryPanel.h"
#include "gui/kit/ConfirmDialog.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/ExtensionLibraryCalls.h"
#include "gui/roll/RollExtensionLibrary.h"
#include "gui/roll/RollExtensions.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/ThreadContract.h"
#include "settings/SafeJson.h"

namespace quirkstave
{

namespace
{
// A manifest that can't be read gives an empty list, the same as one that asks for nothing. For
// the old files this means that whatever the new ones ask for counts as new.
juce::StringArray permissionsOf (const juce::File& folder)
{
    juce::var manifest;
    if (readJsonFile (folder.getChildFile ("manifest.json"), manifest, 1024 * 1024).failed ())
        return {};
    return readExtensionPermissions (manifest);
}

// The reason arrives as a fragment without capital or full stop: "it's a different extension (x)"
// is shown as "It's a different extension (x)."
void failureNotice (const RollPointerContext& roll, const juce::File& zip, const juce::String& reason)
{
    roll.edits.showNotice ("Can't install " + zip.getFileName (),
                           reason.substring (0, 1).toUpperCase () + reason.substring (1) + ".", 6.0f);
}

/** The index lists these files as a release of the extension, and does not withdraw it. */
bool indexListsRelease (const juce::var& index, const juce::String& id, const juce::String& fingerprint)
{
    // A void index, as when no list could be read, has no array here and so lists nothing.
    const auto* entries = index["extensions"].getArray ();
    if (entries == nullptr)
        return false;
    for (const auto& entry : *entries)
    {
        if (entry.getDynamicObject () == nullptr || entry.isArray () || entry["id"].toString () != id)
            continue;
        // Withdrawal covers the whole entry, so it is tested before the fingerprints and a match
        // can't outweigh it.
        if (entry["withdrawn"].isString ())
            return false;
        const auto mine = fingerprint.toLowerCase ();
        if (normalizeSha256Hex (entry["latest"]["fingerprint"]) == mine)
            return true;
        // Older releases count as well as the latest, so going back to a listed version can also
        // stay on.
        if (const auto* versions = entry["versions"].getArray ())
            for (const auto& release : *versions)
                if (normalizeSha256Hex (release["fingerprint"]) == mine)
                    return true;
        // The first entry with this id decides; a later duplicate is not looked at.
        return false;
    }
    return false;
}
} // namespace

// Safe to call with no dialog open, and to call from the dialog's own onResult: the dialog leaves
// the roll now but is deleted in a later message, because deleting it here would destroy the
// callback that is still running. The posted lambda holds just the pointer, so it doesn't need
// this library to be alive.
void RollExtensionLibrary::dismissReplaceDialog ()
{
    if (confirmDialog == nullptr)
        return;
    // Through its parent, the roll: the library may be going away with the roll.
    if (auto* parent = confirmDialog->getParentComponent ())
        parent->removeChildComponent (confirmDialog.get ());
    auto* released = confirmDialog.release ();
    juce::MessageManager::callAsync ([released] { delete released; });
}

void RollExtensionLibrary::askToReplace (const juce::File& zip, const juce::String& name, const juce::String& version,
                                         const juce::String& installedVersion)
{
    const juce::String explanation ("The installed folder goes to the Trash. You review the new files before they "
                                    "run, unless they're a release Corvantis reviewed.");
    // A direction needs both versions. Installed 1.1.0 and zip 1.2.0 gives "Update", the reverse
    // gives "Go Back", neither newer gives "Reinstall", and a missing version on either side gives
    // "Replace".
    const bool both = version.isNotEmpty () && installedVersion.isNotEmpty ();
    const bool newer = both && versionIsNewer (version, installedVersion);
    const bool older = both && versionIsNewer (installedVersion, version);
    juce::String title, message, confirm;
    if (newer)
    {
        title = "Update " + name + " to " + version + "?";
        message = "Installed: " + installedVersion + ". " + explanation;
        confirm = "Update";
    }
    else if (older)
    {
        title = "Go back to " + name + " " + version + "?";
        message = "Installed: " + installedVersion + " (newer). " + explanation;
        confirm = "Go Back";
    }
    else if (both)
    {
        title = "Reinstall " + name + " " + installedVersion + "?";
        message = explanation;
        confirm = "Reinstall";
    }
    else
    {
        title = "Replace " + name + "?";
        message = explanation;
        confirm = "Replace";
    }
    dismissReplaceDialog ();
    confirmDialog = std::make_unique<ConfirmDialog> (title, message, confirm, older ? 1 : 0, "Cancel");
    juce::Component::SafePointer<juce::Component> safe (&roll.surface);
    // The path is kept by value, since the answer comes after this call and its zip reference have
    // ended.
    const auto path = zip.getFullPathName ();
    confirmDialog->onResult = [this, safe, path] (bool confirmed)
    {
        // The surface is tested first: if the roll is gone, this library may be gone too and calls
        // must not be touched.
        if (safe == nullptr || ! calls.extensionStateReady ())
            return;
        dismissReplaceDialog ();
        // The install is posted so that it runs after the dialog's callback has returned. The roll
        // can go in between, hence the second test. It starts from the top, so the zip is checked
        // again.
        if (confirmed)
            juce::MessageManager::callAsync (
                [this, safe, path]
                {
                    if (safe != nullptr && calls.extensionStateReady ())
                        installExtensionFromZip (juce::File (path), true, {});
                });
        safe->repaint ();
    };
    confirmDialog->setBounds (roll.surface.getLocalBounds ());
    roll.surface.addAndMakeVisible (*confirmDialog);
    confirmDialog->toFront (true);
}

juce::var RollExtensionLibrary::installExtensionFromZip (const juce::File& zip, bool replaceConfirmed,
                                                         const juce::String& expectedId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& extensions = owner;
    owner.reloadExtensions (false);
    juce::var result (new juce::DynamicObject ());
    auto* out = result.getDynamicObject ();
    ZipCheckInfo info;
    auto reason = checkExtensionZip (zip, info);
    // An empty expectedId accepts whichever extension the zip holds.
    if (reason.isEmpty () && expectedId.isNotEmpty () && expectedId != info.id)
        reason = "it's a different extension (" + info.id + ")";
    if (reason.isNotEmpty ())
    {
        out->setProperty ("install_error", reason);
        failureNotice (roll, zip, reason);
        return result;
    }
    const juce::File installed (info.installedFolder);
    // A recorded folder that no longer exists on disk is treated as a first install, without a
    // question.
    if (info.installedFolder.isNotEmpty () && installed.isDirectory () && ! replaceConfirmed)
    {
        askToReplace (zip, info.name, info.version, info.installedVersion);
        return result;
    }
    extensions.closeToolPanel (false);
    auto* reg = extensions.registry ();
    // Both values must be read before the install, which replaces the folder and, through the
    // reload, the loaded list.
    const bool wasOn = reg->findLoaded (info.id) != nullptr;
    const auto oldPermissions = wasOn && info.installedFolder.isNotEmpty () && installed.isDirectory ()
                                    ? permissionsOf (installed)
                                    : juce::StringArray ();
    reason = installExtensionZip (zip, info);
    // Reload and rebuild run on failure too, so the registry and the page show what is on disk
    // now.
    extensions.reloadExtensions (true);
    calls.markExtensionsChanged ();
    buildLibraryItems ();
    if (reason.isNotEmpty ())
    {
        out->setProperty ("install_error", reason);
        failureNotice (roll, zip, reason);
        return result;
    }
    reg = extensions.registry ();
    int reviewIndex = -1;
    for (size_t i = 0; i < reg->review.size () && reviewIndex < 0; ++i)
        if (reg->review[i].id == info.id)
            reviewIndex = (int) i;
    // Not waiting for review but loaded means that these same files were already accepted.
    if (reviewIndex < 0)
    {
        if (reg->findLoaded (info.id) != nullptr)
            roll.edits.showToast (info.name + " is already installed with these files", 3000);
        return result;
    }
    // A copy, because its name and version are still used after the reload below has rebuilt the
    // review list.
    const auto entry = reg->review[(size_t) reviewIndex];
    bool asksNew = false;
    // With old permissions A and new ones A and B, B sets asksNew. An extension that was not on
    // has an empty old list.
    for (const auto& permission : permissionsOf (juce::File (entry.folder)))
        asksNew = asksNew || ! oldPermissions.contains (permission);
    readCachedIndex ();
    // trustCurrent stands last so that it runs just when the extension was on, asks nothing new
    // and is a listed release. If it returns false, the normal review follows.
    if (wasOn && ! asksNew && indexListsRelease (onlineIndex, entry.id, entry.fingerprint) && reg->trustCurrent (entry))
    {
        extensions.reloadExtensions (true);
        calls.markExtensionsChanged ();
        buildLibraryItems ();
        out->setProperty ("kept_on", true);
        roll.edits.showNotice (entry.name + " updated to " + entry.version,
                               "A release Corvantis reviewed, so it stays on.", 4.0f);
        return result;
    }
    out->setProperty ("pending", true);
    closeLater ();
    // reviewIndex still holds here, as no reload has run since it was found. closeLater only
    // posts, so the review starts before the page goes.
    calls.startExtensionReview (reviewIndex, false);
    return result;
}

} // namespace quirkstave
