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

    return quirkstave::toJsonText (juce::var (out.get ()), true, 15);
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

    backupPending = false;

    AtomicWriteOptions options;
    options.skipIfUnchanged = false;
    options.hiddenTemporary = true;
    options.replaceAttempts = 5;
    options.retryDelayMs = 100;

    const auto written = writeFileAtomically (settingsFile, toJsonText (), options);

    if (written.failed ())
    {
        saveError = written.getErrorMessage ();
        return false;
    }

    return true;
}

} // namespace quirkstave
