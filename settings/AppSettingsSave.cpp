#include "settings/AppSettings.h"

#include "settings/AppSettingsKeys.h"
#include "settings/AtomicFile.h"
#include "settings/SafeJson.h"
#include "settings/ShortcutRegistry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quirkstave
{

namespace
{
// Long enough for another instance's save to finish, short enough not to hold up the interface.
constexpr int settingsLockWaitMs = 2000;

// The settings folder itself is locked, so no lock file joins the settings file; the wait is bounded.
class FolderLock
{
public:
    FolderLock (const juce::File& folder, int timeoutMs)
        : fd (lockedWithin (::open (folder.getFullPathName ().toRawUTF8 (), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                            timeoutMs))
    {
    }

    ~FolderLock ()
    {
        if (fd >= 0)
            ::close (fd);
    }

    FolderLock (const FolderLock&) = delete;
    FolderLock& operator= (const FolderLock&) = delete;

    bool isHeld () const { return fd >= 0; }

private:
    int fd = -1;
};

// Keeps the unreadable file under the first free dated name. A hard link keeps it in place until
// the replace succeeds; where there are none it is moved. Neither ever replaces an existing
// backup, even one that appears between two tries.
juce::Result keepAsBackup (const juce::File& file)
{
    const auto stem = file.getFileName () + ".bak-" + juce::Time::getCurrentTime ().formatted ("%Y%m%d-%H%M%S");
    const auto from = file.getFullPathName ().toStdString ();

    for (int n = 1; n <= 1000; ++n)
    {
        const auto backup = file.getSiblingFile (n == 1 ? stem : stem + "-" + juce::String (n));
        const auto to = backup.getFullPathName ().toStdString ();

        if (::link (from.c_str (), to.c_str ()) == 0)
            return juce::Result::ok ();

        if (errno != EEXIST)
        {
            if (::renameat2 (AT_FDCWD, from.c_str (), AT_FDCWD, to.c_str (), RENAME_NOREPLACE) == 0)
                return juce::Result::ok ();

            if (errno != EEXIST)
                return juce::Result::fail ("Could not keep the unreadable settings file as \""
                                           + backup.getFullPathName () + "\": " + juce::String (std::strerror (errno)));
        }
    }

    return juce::Result::fail ("Could not keep the unreadable settings file: no free backup name");
}

juce::var floatArray (const std::array<float, 5>& values, int level)
{
    return (double) values[(size_t) level];
}
} // namespace

juce::String AppSettings::toJsonText () const
{
    return quirkstave::toJsonText (toJsonObject (), true, 15);
}

juce::var AppSettings::toJsonObject () const
{
    juce::DynamicObject::Ptr out (new juce::DynamicObject ());

    for (const auto& key : plainSettingsKeys ())
    {
        std::visit (
            [&] (auto field)
            {
                using Field = decltype (field);

                if constexpr (std::is_same_v<Field, float AppSettings::*>)
                    out->setProperty (key.name, (double) (this->*field));
                else
                    out->setProperty (key.name, this->*field);
            },
            key.field);
    }

    out->setProperty ("recordDefaultsV2", true);

    for (int level = 0; level < 5; ++level)
    {
        out->setProperty ("gridSubPct" + juce::String (level), floatArray (gridSubPct, level));
        out->setProperty ("gridAppear" + juce::String (level), floatArray (gridAppear, level));
    }

    const auto writeMap = [&out] (const char* name, const auto& map)
    {
        juce::DynamicObject::Ptr members (new juce::DynamicObject ());

        for (const auto& [memberName, value] : map)
            if (memberName.isNotEmpty ())
                members->setProperty (memberName, (double) value);

        out->setProperty (name, juce::var (members.get ()));
    };

    writeMap ("themeGridOpacity", themeGridOpacity);
    writeMap ("themeGridTone", themeGridTone);

    juce::DynamicObject::Ptr tiers (new juce::DynamicObject ());

    for (const auto& [name, tier] : synthTierOverrides)
        if (name.isNotEmpty ())
            tiers->setProperty (name, tier != 0 ? 1 : 0);

    out->setProperty ("synthTierOverrides", juce::var (tiers.get ()));

    const auto textList = [] (const juce::StringArray& list)
    {
        juce::Array<juce::var> array;

        for (const auto& s : list)
            array.add (s);

        return array;
    };

    out->setProperty ("seenNewsIds", textList (seenNewsIds));
    out->setProperty ("recentSketches", textList (recentSketches));

    juce::Array<juce::var> paths;

    for (const auto& folder : customScanPaths)
        paths.add (folder.getFullPathName ());

    out->setProperty ("customScanPaths", paths);

    out->setProperty ("brushColour", (juce::int64) brushColour);

    juce::Array<juce::var> recent;

    for (auto colour : brushRecentColours)
        recent.add ((juce::int64) colour);

    out->setProperty ("brushRecentColours", recent);

    const auto writeFolder = [&out] (const char* name, const juce::File& folder)
    {
        if (folder != juce::File ())
            out->setProperty (name, folder.getFullPathName ());
    };

    writeFolder ("defaultMidiDirectory", defaultMidiDirectory);
    writeFolder ("lastBrowseDirectory", lastBrowseDirectory);
    writeFolder ("lastSketchDirectory", lastSketchDirectory);

    if (sessionId.isNotEmpty ())
        out->setProperty ("sessionId", sessionId);

    out->setProperty ("synthViews",
                      synthViews.getDynamicObject () != nullptr ? synthViews : juce::var (new juce::DynamicObject ()));

    if (const auto keys = shortcuts.shortcutsForSettings (); ! keys.isVoid ())
        out->setProperty ("shortcuts", keys);

    if (const auto mods = shortcuts.modifiersForSettings (); ! mods.isVoid ())
        out->setProperty ("modifiers", mods);

    return juce::var (out.get ());
}

void AppSettings::agreeWithFile (const juce::var& file, const juce::var& record)
{
    const auto texts = [] (const juce::var& object)
    {
        std::map<juce::String, juce::String> fields;

        if (auto* o = object.getDynamicObject ())
            for (const auto& field : o->getProperties ())
                fields[field.name.toString ()] = quirkstave::toJsonText (field.value, true, 15);

        return fields;
    };
    fileFields = texts (file);
    ownFields = texts (record);
}
bool AppSettings::save ()
{
    saveError.clear ();

    if (settingsFile.getFullPathName ().isEmpty ())
    {
        saveError = "There is no settings folder (no usable home folder)";
        return false;
    }

    settingsFile.getParentDirectory ().createDirectory ();

    // The file read at start-up could not be used: keep it under another name before the
    // first save replaces it.
    if (backupPending && settingsFile.existsAsFile ())
    {
        if (const auto kept = keepAsBackup (settingsFile); kept.failed ())
        {
            saveError = kept.getErrorMessage ();
            return false;
        }
    }

    // Another instance may have saved since this one read the file: its fields stay, only the
    // ones this record changed since are written over them. The lock keeps a third from saving
    // between the read and the write.
    const FolderLock lock (settingsFile.getParentDirectory (), settingsLockWaitMs);

    if (! lock.isHeld ())
    {
        saveError = "Another Quirkstave is saving its settings; nothing was saved";
        return false;
    }

    const auto mine = toJsonObject ();
    auto merged = mine;
    juce::String text;
    juce::var onDisk;

    if (! backupPending && settingsFile.existsAsFile ()
        && readJsonFile (settingsFile, onDisk, maxSettingsFileBytes).wasOk ())
        if (auto* disk = onDisk.getDynamicObject ())
        {
            // The record's own fields in its own order. A field this record changed since is its
            // own; one another instance changed (now or at an earlier save) keeps the file's value;
            // any other is this record's, as it read and checked it. Members this version does not
            // know are still dropped.
            juce::DynamicObject::Ptr result (new juce::DynamicObject ());

            const auto textOf = [] (const std::map<juce::String, juce::String>& fields, const juce::String& name)
            {
                const auto found = fields.find (name);
                return found != fields.end () ? found->second : juce::String ();
            };

            for (const auto& field : mine.getDynamicObject ()->getProperties ())
            {
                const auto name = field.name.toString ();
                const bool there = disk->hasProperty (field.name);
                const bool changedHere = textOf (ownFields, name) != quirkstave::toJsonText (field.value, true, 15);
                const bool changedThere =
                    there
                    && textOf (fileFields, name) != quirkstave::toJsonText (disk->getProperty (field.name), true, 15);

                if (changedHere)
                    adoptedFields.erase (name);
                else if (there && (changedThere || adoptedFields.count (name) != 0))
                    adoptedFields.insert (name);

                result->setProperty (field.name, there && adoptedFields.count (name) != 0
                                                     ? disk->getProperty (field.name)
                                                     : field.value);
            }

            merged = juce::var (result.get ());
            text = quirkstave::toJsonText (merged, true, 15);
        }

    // Nothing on disk to merge with: the record as it is.
    if (text.isEmpty ())
        text = toJsonText ();

    backupPending = false;

    AtomicWriteOptions options;
    options.skipIfUnchanged = false;
    options.hiddenTemporary = true;
    options.replaceAttempts = 5;
    options.retryDelayMs = 100;

    const auto written = writeFileAtomically (settingsFile, text, options);

    if (written.failed ())
    {
        saveError = written.getErrorMessage ();
        return false;
    }

    agreeWithFile (merged, mine);
    return true;
}

} // namespace quirkstave
