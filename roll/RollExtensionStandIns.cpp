/*
 * Fills the registry from an extensions folder by reading the manifest in each direct subfolder. A
 * bad manifest adds a line to loadErrors and the scan goes on with the next folder; nothing from
 * an extension is run.
 */
#include "roll/RollExtensionStandIns.h"

#include "settings/SafeJson.h"

namespace quirkstave::rollstandin
{

void ExtensionRegistry::scan (const juce::File& folder)
{
    // The lists are emptied before the folder test, so a folder that is not there leaves an empty
    // registry and not the previous scan's results.
    loaded.clear ();
    loadErrors.clear ();
    pendingReview.clear ();
    if (! folder.isDirectory ())
        return;
    auto folders = folder.findChildFiles (juce::File::findDirectories, false);
    // Sorted so that the order of the extensions, and with it their indices, does not depend on
    // the file system.
    folders.sort ();
    for (const auto& extensionFolder : folders)
    {
        juce::var manifest;
        const auto read = readJsonFile (extensionFolder.getChildFile ("manifest.json"), manifest, 1024 * 1024);
        if (read.failed () || ! manifest.isObject ())
        {
            loadErrors.emplace_back (extensionFolder.getFileName (), read.failed ()
                                                                         ? read.getErrorMessage ()
                                                                         : juce::String ("manifest is not an object"));
            continue;
        }
        Extension extension;
        extension.folder = extensionFolder;
        extension.id = manifest["id"].toString ();
        // The id stands in when the manifest has no name at all; a name that is present but empty
        // stays empty.
        extension.name = manifest.hasProperty ("name") ? manifest["name"].toString () : extension.id;
        if (extension.id.isEmpty ())
        {
            loadErrors.emplace_back (extensionFolder.getFileName (), "manifest has no id");
            continue;
        }
        if (const auto* tools = manifest["tools"].getArray ())
            for (const auto& tool : *tools)
            {
                if (! tool.isObject ())
                    continue;
                ExtensionEntry entry;
                entry.id = tool["id"].toString ();
                entry.title = tool["title"].toString ();
                // An entry is a command only when "command" is the boolean true. Left out, or
                // given as the text "true", it makes a tool.
                entry.isTool = ! (tool["command"].isBool () && (bool) tool["command"]);
                entry.noteMenu = tool["noteMenu"].isBool () && (bool) tool["noteMenu"];
                entry.controls = tool["controls"];
                entry.panel = tool["panel"];
                extension.entries.push_back (std::move (entry));
            }
        loaded.push_back (std::move (extension));
    }
}

} // namespace quirkstave::rollstandin
