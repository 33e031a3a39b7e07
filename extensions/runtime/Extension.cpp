/*
 * Loads an extension from its folder into an Extension record and runs its tools and commands
 * through the record's script engine. loadExtension checks the manifest and the main script's
 * path, starts the engine, evaluates the script, which has to register entries, and then attaches
 * the shipped presets. When a scan has left hashed bytes in the record, manifest and script are
 * taken from those bytes and not from the disk. Loading and running belong to the message thread.
 */
#include "extensions/runtime/Extension.h"

#include "model/ThreadContract.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"
#include "settings/SafeJson.h"
#include "settings/Utf8Text.h"

namespace quirkstave
{

namespace
{
constexpr juce::int64 mainScriptLimit = 2 * 1024 * 1024;
constexpr juce::int64 presetFileLimit = 65536;
// The most any file of an extension is read whole (the manifest's own limit).
constexpr juce::int64 extensionFileLimit = 8 * 1024 * 1024;

// A property that is absent gives empty text, and a value that is not text is converted, so a
// version written as the number 2 reads as "2".
juce::String trimmedText (const juce::var& manifest, const char* name)
{
    const auto v = manifest.getProperty (name, {});
    return v.isVoid () ? juce::String () : v.toString ().trim ();
}

// The result is 0 when the manifest names no level.
int manifestApi (const juce::var& manifest)
{
    const auto v = manifest.getProperty ("api", {});
    if (v.isVoid ())
        return 0;
    if (v.isDouble ())
    {
        const double d = v;
        // Limited before the cast so that it fits an int: 3e10 becomes 1000000000, which
        // loadExtension refuses as too new. Infinity and NaN read as 0, and 1.9 is cut to 1.
        return std::isfinite (d) ? (int) juce::jlimit (-1.0e9, 1.0e9, d) : 0;
    }
    if (v.isString ())
        return v.toString ().trim ().getIntValue ();
    return (int) v;
}

bool isLink (const juce::File& f)
{
    return f.isSymbolicLink ();
}

/** The file's bytes as the scan hashed them, or read now when the extension was not scanned. */
bool bytesOf (const Extension& extension, const juce::File& folder, const juce::File& file, juce::MemoryBlock& out)
{
    if (! extension.hashedBytes.empty ())
    {
        // The scan's keys are paths relative to the folder with forward slashes, so a Windows path
        // is converted before the lookup.
        const auto found = extension.hashedBytes.find (file.getRelativePathFrom (folder).replaceCharacter ('\\', '/'));
        // A file the scan did not record counts as missing; reading it from disk here would bring
        // in bytes that were never hashed.
        if (found == extension.hashedBytes.end ())
            return false;
        out = found->second;
        return true;
    }
    return loadRegularFile (file, extensionFileLimit, out);
}

juce::String textOfBytes (const juce::MemoryBlock& bytes)
{
    auto text = textFromUtf8 (static_cast<const char*> (bytes.getData ()), bytes.getSize ());
    // A leading byte order mark is dropped so that the JSON text begins with its first real
    // character.
    if (text.startsWithChar (juce::juce_wchar (0xFEFF)))
        text = text.substring (1);
    return text;
}

void migrateStore (const juce::String& id)
{
    // These ids would match trust.json, library.json and index.json in the old folder, which must
    // not be moved away as if they were an extension's store.
    if (id == "trust" || id == "library" || id == "index")
        return;
    const auto oldFile = checkedChild (extensionsAppDataFolder (), id + ".json");
    const auto newFile = extensionStorePath (id);
    // A store already at the new place wins and the old file stays put, so loading again never
    // overwrites newer data.
    if (oldFile.existsAsFile () && ! newFile.exists ())
    {
        newFile.getParentDirectory ().createDirectory ();
        oldFile.moveFileTo (newFile);
    }
}

// Adds the presets folder's JSON files to the tools they belong to. It needs the entries the main
// script registered, so it runs after evaluation. A file that does not fit is skipped and does not
// fail the load.
void addShippedPresets (Extension& extension, const juce::File& folder)
{
    const auto presets = folder.getChildFile ("presets");
    if (! presets.isDirectory () || isLink (presets))
        return;
    int tools = 0;
    for (const auto& e : extension.entries)
        tools += e.isTool ? 1 : 0;
    int looked = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (presets, false, "*.json", juce::File::findFiles))
    {
        // Files that are skipped below count too, so at most 200 are looked at, whatever they
        // hold.
        if (++looked > 200)
            break;
        const auto file = entry.getFile ();
        if (isLink (file) || file.getSize () > presetFileLimit)
            continue;
        juce::var preset;
        if (readJsonFile (file, preset, presetFileLimit).failed () || ! isJsonObject (preset)
            || ! isJsonObject (preset.getProperty ("values", {})))
            continue;
        const auto tool =
            preset.getProperty ("tool", {}).isVoid () ? juce::String () : preset.getProperty ("tool", {}).toString ();
        // A preset without a name takes its file's name, without the extension.
        auto name = preset.getDynamicObject ()->hasProperty ("name") ? preset.getProperty ("name", {}).toString ()
                                                                     : file.getFileNameWithoutExtension ();
        name = name.substring (0, 60);
        for (auto& e : extension.entries)
        {
            // A preset that names no tool goes to the extension's only tool. With two or more
            // tools it is dropped, as its owner would be unclear.
            if (! e.isTool || ! (tool.isNotEmpty () ? tool == e.id : tools == 1))
                continue;
            auto* object = new juce::DynamicObject ();
            object->setProperty ("name", name);
            object->setProperty ("values", preset.getProperty ("values", {}));
            if (! e.presets.isArray ())
                e.presets = juce::Array<juce::var> ();
            e.presets.append (juce::var (object));
        }
    }
}
} // namespace

// The engine gets a reference to this record, so the record has to stay at its address while the
// engine lives.
Extension::Extension () : engine (std::make_unique<ScriptEngine> (*this)) {}

Extension::~Extension ()
{
    // The script side goes first: its functions may still point into this record.
    engine.reset ();
}

juce::var Extension::runToolPreview (const juce::String& toolId, const juce::var& state, const juce::var& ctx,
                                     const juce::var& event, juce::String& error)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The argument order is fixed for the script's function: state, context, event. A void event
    // is replaced by an empty object, so the script can read its properties without a check.
    juce::Array<juce::var> args{state, ctx, event.isVoid () ? juce::var (new juce::DynamicObject ()) : event};
    return engine->call ("tool:" + toolId, args, error);
}

juce::var Extension::runCommand (const juce::String& commandId, const juce::var& ctx, const juce::var& file,
                                 juce::String& error)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    juce::Array<juce::var> args{ctx, file};
    return engine->call ("cmd:" + commandId, args, error);
}

// Accepts 1 to 64 characters, the first a lowercase letter or digit: "my-tool" passes, "-tool" and
// "My.tool" do not. With no dots or slashes allowed, an id can serve as a file name for the
// extension's store.
bool isValidExtensionId (const juce::String& id)
{
    if (id.isEmpty () || id.length () > 64)
        return false;
    const auto first = id[0];
    if (! ((first >= 'a' && first <= 'z') || (first >= '0' && first <= '9')))
        return false;
    return id.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-_");
}

// Keeps only the permissions known here, so an unknown name is dropped without an error and a
// repeated one appears once.
juce::StringArray readExtensionPermissions (const juce::var& manifest)
{
    juce::StringArray result;
    if (const auto* list = manifest.getProperty ("permissions", {}).getArray ())
        for (const auto& p : *list)
            if (p.toString () == "clipboard")
                result.addIfNotAlreadyThere ("clipboard");
    return result;
}

juce::File extensionsAppDataFolder ()
{
    return checkedChild (currentAppDataFolder (), "Extensions");
}

juce::File extensionStorePath (const juce::String& extensionId)
{
    // The id "my-tool" gives Stores/my-tool.json below the extensions folder.
    return checkedChild (extensionsAppDataFolder (), "Stores/" + extensionId + ".json");
}

// Returns false with a message in error at the first check that fails; the record then keeps what
// was filled in up to that point. The order matters, since later steps rely on values checked
// earlier.
bool loadExtension (Extension& extension, const juce::File& folder, ExtensionHostCallbacks callbacks,
                    juce::String& error)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    extension.folder = folder.getFullPathName ();
    extension.callbacks = std::move (callbacks);
    auto fail = [&] (const juce::String& message)
    {
        error = message;
        return false;
    };

    juce::MemoryBlock manifestBytes;
    juce::var manifest;
    const auto manifestFile = folder.getChildFile ("manifest.json");
    if (! bytesOf (extension, folder, manifestFile, manifestBytes) || manifestBytes.getSize () > 8 * 1024 * 1024
        || parseJsonSafely (textOfBytes (manifestBytes), manifest).failed () || ! isJsonObject (manifest))
        return fail ("manifest.json is missing or not valid JSON");
    extension.id = trimmedText (manifest, "id");
    // Has to pass before migrateStore, which builds file paths from the id.
    if (! isValidExtensionId (extension.id))
        return fail ("manifest.json: the id must be lowercase letters, digits, - or _ (e.g. \"my-tool\")");
    migrateStore (extension.id);
    extension.name = trimmedText (manifest, "name");
    extension.version = trimmedText (manifest, "version");
    extension.permissions = readExtensionPermissions (manifest);
    if (extension.name.isEmpty ())
        return fail ("manifest.json needs an id and a name");
    extension.description = trimmedText (manifest, "description");
    extension.api = manifestApi (manifest);
    if (extension.api > 2)
        return fail ("needs a newer Quirkstave (it uses extension API " + juce::String (extension.api)
                     + ", this version has 2)");
    if (extension.api < 0)
        return fail ("manifest.json: api must be 0 or more");
    const auto mainValue = manifest.getProperty ("main", {});
    extension.main = mainValue.isVoid () ? juce::String ("main.js") : mainValue.toString ();
    const auto& main = extension.main;
    // The colon test keeps out drive letters such as "C:main.js"; the ending may be in either
    // case.
    if (! main.endsWithIgnoreCase (".js") || main.containsChar (':'))
        return fail ("manifest.json: \"main\" must name a .js file in the extension's folder");
    const auto notFound = main + " not found in the extension's folder";
    const auto mainFile = folder.getChildFile (main.replaceCharacter ('\\', '/'));
    // A name such as "../other.js" resolves to a path outside the folder and gets the same message
    // as a missing file.
    if (main.trim ().isEmpty () || mainFile.isDirectory () || ! mainFile.existsAsFile ()
        || ! mainFile.isAChildOf (folder))
        return fail (notFound);
    // The test above compares path text only, so a link inside the folder could still lead
    // elsewhere. For "lib/main.js" this checks main.js and then lib, and stops before the folder
    // itself.
    for (auto f = mainFile; f != folder && f.isAChildOf (folder); f = f.getParentDirectory ())
        if (isLink (f))
            return fail (notFound);
    juce::MemoryBlock script;
    // Checked on disk first to avoid reading a huge file, then again on the bytes obtained, which
    // may come from the scan and differ in size from the file now.
    if (mainFile.getSize () > mainScriptLimit)
        return fail (main + " is larger than 2 MB");
    if (! bytesOf (extension, folder, mainFile, script))
        return fail (notFound);
    if ((juce::int64) script.getSize () > mainScriptLimit)
        return fail (main + " is larger than 2 MB");
    if (! extension.engine->start ())
        return fail ("could not start the script engine");
    const auto thrown = extension.engine->evaluateMain (script, mainFile.getFileName ());
    if (thrown.isNotEmpty ())
        return fail (thrown);
    // Entries are registered while the main script runs, so an empty list is only meaningful here.
    if (extension.entries.empty ())
        return fail ("registers no command or tool (qvz.command / qvz.tool)");
    addShippedPresets (extension, folder);
    // Manifest and script have been read by now, so the scan's copies can be let go. A failed load
    // returns earlier and keeps them.
    extension.hashedBytes.clear ();
    return true;
}

} // namespace quirkstave
