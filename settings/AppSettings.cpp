/*
 * Creates the process's settings record and fills it from a JSON file in which any key may be
 * missing or of the wrong type. instance calls openAt, which calls load; loadFields parses the
 * file, readFrom turns it into fields, and agreeWithFile then notes both sides for later saves.
 * Fallback values come from one shared record that is never loaded. Table keys are read first,
 * because later rules depend on fields that must already hold their loaded values.
 */
#include "settings/AppSettings.h"
#include "settings/FirstRun.h"

#include "settings/AppSettingsKeys.h"
#include "settings/SafeJson.h"
#include "settings/SettingsLocation.h"
#include "settings/SettingsValues.h"
#include "settings/ShortcutRegistry.h"

namespace quirkstave
{

namespace sv = settings_values;

namespace
{
// A JSON null counts as missing, but a value of the wrong type counts as present and so does not
// trigger the absent-key rules in readFrom.
bool isPresent (const juce::DynamicObject& object, const char* name)
{
    const auto& value = object.getProperty (name);
    return ! (value.isVoid () || value.isUndefined ());
}

// The load rule of an int key.
int applyRule (const SettingsKey& key, int value)
{
    return key.intRule != nullptr ? key.intRule (value) : value;
}
} // namespace

const AppSettings& freshSettingsRecord ()
{
    // Declared before the record, which keeps a reference to it: statics are destroyed in reverse
    // order, so the registry outlives its user.
    static ShortcutRegistry unusedRegistry;
    static const AppSettings fresh ({}, unusedRegistry);
    return fresh;
}

AppSettings::AppSettings (const juce::File& file, ShortcutRegistry& registry)
    : settingsFile (file), shortcuts (registry)
{
}

std::unique_ptr<AppSettings> AppSettings::openAt (const juce::File& file, ShortcutRegistry& registry)
{
    auto record = std::make_unique<AppSettings> (file, registry);
    record->load ();

    // After a failed read the id is empty too, so this save runs at once, with backupPending still
    // set.
    if (record->sessionId.isEmpty ())
    {
        record->sessionId = juce::Uuid ().toString ().toLowerCase ();
        record->save ();
    }

    return record;
}

AppSettings& AppSettings::instance ()
{
    static const std::unique_ptr<AppSettings> record = []
    {
        const auto file = settingsFilePath ();
        // Must come before openAt, whose first save can create the file and make every start look
        // like a later one.
        noteSettingsFileWasNew (! file.existsAsFile ());
        return openAt (file, ShortcutRegistry::instance ());
    }();
    return *record;
}

void AppSettings::load ()
{
    juce::var read;
    loadFields (read);
    adoptedFields.clear ();
    // The record's JSON is taken after loading, so it already contains the limits and defaults
    // applied to the file's values. When nothing was read, the file side is a void value.
    agreeWithFile (read, toJsonObject ());
}

void AppSettings::loadFields (juce::var& parsed)
{
    recordDrainBreadcrumbs = false;
    cameraShake = 0.0f;
    backupPending = false;

    // Only files of older releases lack the current layout; a record that starts from
    // nothing already has it, or its next start would reset the renderer choice.
    settingsSchemaVersion = juce::jmax (1, settingsSchemaVersion);

    if (settingsFile.getFullPathName ().isEmpty () || ! settingsFile.existsAsFile ())
        return;

    const auto read = readJsonFile (settingsFile, parsed, maxSettingsFileBytes);

    // A read that succeeds but yields nothing leaves the fields alone and asks for no backup.
    if (read.failed () || parsed.isVoid ())
    {
        backupPending = read.failed ();
        return;
    }

    if (const auto* object = parsed.getDynamicObject ())
    {
        readFrom (*object);
    }
    else
    {
        backupPending = true;
        // The text parsed but is not an object, for example an array. Reading an empty object
        // sends the fields through the same fallbacks and absent-key rules as a file without keys.
        readFrom (juce::DynamicObject ());
    }
}

void AppSettings::readFrom (const juce::DynamicObject& object)
{
    const auto& fresh = freshSettingsRecord ();

    for (const auto& key : plainSettingsKeys ())
    {
        const auto& value = object.getProperty (key.name);

        // The type of the member pointer selects the conversion at compile time. Int keys are
        // limited by their own rule, float and double keys by lo and hi; the last branch takes the
        // text keys.
        std::visit (
            [&] (auto field)
            {
                using Field = decltype (field);

                if constexpr (std::is_same_v<Field, bool AppSettings::*>)
                    this->*field = sv::toBool (value, fresh.*field);
                else if constexpr (std::is_same_v<Field, int AppSettings::*>)
                    this->*field = applyRule (key, sv::toInt (value, fresh.*field));
                else if constexpr (std::is_same_v<Field, float AppSettings::*>)
                    this->*field = (float) sv::toDouble (value, fresh.*field, key.lo, key.hi);
                else if constexpr (std::is_same_v<Field, double AppSettings::*>)
                    this->*field = sv::toDouble (value, fresh.*field, key.lo, key.hi);
                else
                    this->*field = sv::toText (value, fresh.*field);
            },
            key.field);
    }

    // Rules that depend on other keys.
    if (! isPresent (object, "uiScaleChosen"))
        uiScaleChosen = uiScale != 100;

    // A file without this key gets 3, while a record that starts with no file keeps the default of
    // 4.
    if (! isPresent (object, "trackpadScrollSpeed"))
        trackpadScrollSpeed = 3.0f;

    // Derives the newer value from the older three-step setting: 0 gives 0.75, 2 gives 1.6 and
    // anything else 1.
    if (! isPresent (object, "gridDetail"))
        gridDetail = autoGridDensity == 0 ? 0.75f : autoGridDensity == 2 ? 1.6f : 1.0f;

    for (int level = 0; level < 5; ++level)
    {
        const auto n = (size_t) level;
        gridSubPct[n] = (float) sv::toDouble (object.getProperty ("gridSubPct" + juce::String (level)),
                                              fresh.gridSubPct[n], gridSubPctRange.lo, gridSubPctRange.hi);
        gridAppear[n] = (float) sv::toDouble (object.getProperty ("gridAppear" + juce::String (level)),
                                              fresh.gridAppear[n], gridAppearRange.lo, gridAppearRange.hi);
    }

    if (! recordDefaultsV2)
    {
        recordSimplifyMode = 0;
        recordSimplifyStrength = 1.0f;
        recordSimplifyStrengthExpr = 0.75f;
    }

    // A file without a version reads as the unloaded record's 0 here, whatever loadFields set
    // earlier, so its renderer choice is dropped. A file holding 1 keeps its choice.
    if (settingsSchemaVersion < 1)
    {
        useSoftwareRenderer = false;
        settingsSchemaVersion = 1;
    }

    // Clears the map even when the key is missing or not an object, so a second load cannot leave
    // old entries behind.
    const auto readMap = [&object] (const char* name, auto& map, auto convert)
    {
        map.clear ();

        if (auto* members = object.getProperty (name).getDynamicObject ())
            for (const auto& member : members->getProperties ())
                if (member.name.toString ().isNotEmpty ())
                    convert (map, member.name.toString (), member.value);
    };

    readMap ("themeGridOpacity", themeGridOpacity,
             [] (auto& map, const juce::String& name, const juce::var& v)
             { map[name] = (float) sv::toDouble (v, 0.0, 0.0, 1.0); });
    readMap ("themeGridTone", themeGridTone,
             [] (auto& map, const juce::String& name, const juce::var& v)
             { map[name] = (float) sv::toDouble (v, 0.0, -1.0, 1.0); });
    // Any non-zero number is stored as 1, so 7 becomes 1.
    readMap ("synthTierOverrides", synthTierOverrides,
             [] (auto& map, const juce::String& name, const juce::var& v)
             { map[name] = sv::toInt (v, 0) != 0 ? 1 : 0; });

    const auto forEachElement = [&object] (const char* name, auto use)
    {
        if (const auto* elements = object.getProperty (name).getArray ())
            for (const auto& element : *elements)
                use (element);
    };

    seenNewsIds.clear ();
    forEachElement ("seenNewsIds", [this] (const juce::var& v) { seenNewsIds.add (sv::toText (v, {})); });

    recentSketches.clear ();
    forEachElement ("recentSketches", [this] (const juce::var& v) { recentSketches.add (sv::toText (v, {})); });

    customScanPaths.clear ();
    forEachElement ("customScanPaths",
                    [this] (const juce::var& v)
                    {
                        const auto folder = sv::toFolder (v, {});

                        // A folder that does not exist at load time, such as one on an unmounted
                        // drive, is left out of the list.
                        if (folder != juce::File () && folder.isDirectory ())
                            customScanPaths.add (folder);
                    });

    // Read as 64 bits because an opaque ARGB colour such as 0xFF000000 is above the largest 32-bit
    // int.
    brushColour = (juce::uint32) sv::toInt64 (object.getProperty ("brushColour"), 0);

    brushRecentColours.clear ();
    forEachElement ("brushRecentColours",
                    [this] (const juce::var& v)
                    {
                        const auto colour = (juce::uint32) sv::toInt64 (v, 0);

                        // Zero entries are skipped without using up a place; the first six others
                        // are kept in file order.
                        if (colour != 0 && brushRecentColours.size () < 6)
                            brushRecentColours.add (colour);
                    });

    defaultMidiDirectory = sv::toFolder (object.getProperty ("defaultMidiDirectory"), fresh.defaultMidiDirectory);
    lastBrowseDirectory = sv::toFolder (object.getProperty ("lastBrowseDirectory"), fresh.lastBrowseDirectory);
    lastSketchDirectory = sv::toFolder (object.getProperty ("lastSketchDirectory"), fresh.lastSketchDirectory);

    sessionId = sv::toText (object.getProperty ("sessionId"), {});

    const auto& views = object.getProperty ("synthViews");
    // Copying a juce::var shares its object, so synthViews and the parsed tree refer to the same
    // one. Anything but an object is replaced by an empty object, so synthViews always holds one
    // after reading.
    synthViews = views.getDynamicObject () != nullptr ? views : juce::var (new juce::DynamicObject ());

    // The registry is called only when the file holds an object; otherwise its current bindings
    // stay as they are.
    if (const auto& value = object.getProperty ("shortcuts"); value.getDynamicObject () != nullptr)
        shortcuts.loadFromSettings (value);

    if (const auto& value = object.getProperty ("modifiers"); value.getDynamicObject () != nullptr)
        shortcuts.loadModifiersFromSettings (value);
}

} // namespace quirkstave
