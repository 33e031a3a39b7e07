/*
 * Changes settings in memory and then calls save (), so a change normally reaches the file at
 * once. The generic set () overloads take their limits from the key table, while the named setters
 * handle fields with rules of their own, such as recent lists, folders and grid levels. The result
 * of save () is not passed on: after a failed write the field keeps its new value and the reason
 * is left in saveError. The last part works out the effective interface scale and the per-plugin
 * window entries.
 */
#include "settings/AppSettings.h"

#include "settings/AppSettingsKeys.h"

#include <cmath>

namespace quirkstave
{

void AppSettings::set (bool AppSettings::*field, bool value)
{
    this->*field = value;
    save ();
}

void AppSettings::set (int AppSettings::*field, int value)
{
    const auto* key = findSettingsKey (field);
    // A field without a row or a rule takes the value unchanged. With a rule, setting
    // keyAnalysisBars to 5 stores 4.
    this->*field = key != nullptr && key->intRule != nullptr ? key->intRule (value) : value;
    save ();
}

// A value that is no number (a slider's division by zero, say) is ignored: clamping would pass it on.
void AppSettings::set (float AppSettings::*field, float value, bool saveNow)
{
    if (! std::isfinite (value))
        return;

    // cameraShake has no row in the key table, so the lookup would find no limits for it; its
    // range is applied here.
    if (field == &AppSettings::cameraShake)
        value = juce::jlimit (0.0f, 1.0f, value);
    else if (const auto* key = findSettingsKey (field); key != nullptr && key->clamps ())
        value = (float) juce::jlimit (key->lo, key->hi, (double) value);

    this->*field = value;

    // With saveNow false only memory changes, and the value reaches the file with the next save ()
    // from any setter.
    if (saveNow)
        save ();
}

void AppSettings::set (double AppSettings::*field, double value)
{
    if (! std::isfinite (value))
        return;

    if (const auto* key = findSettingsKey (field); key != nullptr && key->clamps ())
        value = juce::jlimit (key->lo, key->hi, value);

    this->*field = value;
    save ();
}

void AppSettings::set (juce::String AppSettings::*field, const juce::String& value)
{
    this->*field = value;
    save ();
}

void AppSettings::setPianoKeyUserWidth (int width)
{
    // Zero and negative widths collapse to 0, kept apart from the 28 to 240 range: -5 gives 0, 10
    // gives 28.
    pianoKeyUserWidth = width <= 0 ? 0 : juce::jlimit (28, 240, width);
    save ();
}

void AppSettings::setRightClickMode (int mode)
{
    rightClickMode = juce::jlimit (0, 1, mode);
    save ();
}

void AppSettings::setGridSubPct (int level, float value)
{
    if (! juce::isPositiveAndBelow (level, 5) || ! std::isfinite (value))
        return;

    gridSubPct[(size_t) level] = gridSubPctRange.clamp (value);
    save ();
}

void AppSettings::setGridAppear (int level, float value)
{
    if (! juce::isPositiveAndBelow (level, 5) || ! std::isfinite (value))
        return;

    gridAppear[(size_t) level] = gridAppearRange.clamp (value);
    save ();
}

void AppSettings::setBrushColour (juce::uint32 argb)
{
    brushColour = argb;

    // Colour 0 is stored but kept out of the recent list. Removing the colour before inserting it
    // moves a repeat to the front, so the list holds no duplicates and at most six entries.
    if (argb != 0)
    {
        brushRecentColours.removeAllInstancesOf (argb);
        brushRecentColours.insert (0, argb);

        while (brushRecentColours.size () > 6)
            brushRecentColours.removeLast ();
    }

    save ();
}

void AppSettings::setGridOpacity (float value, const juce::String& themeName)
{
    if (! std::isfinite (value))
        return;

    gridOpacity = juce::jlimit (0.0f, 1.0f, value);

    // The clamped value is also remembered for the named theme; an empty name changes only the
    // general opacity.
    if (themeName.isNotEmpty ())
        themeGridOpacity[themeName] = gridOpacity;

    save ();
}

void AppSettings::resetGrid ()
{
    // Copies the fields directly so that one save () covers them all. gridOpacity and the theme
    // maps are left as they are.
    const auto& fresh = freshSettingsRecord ();
    autoGridDensity = fresh.autoGridDensity;
    gridDetail = fresh.gridDetail;
    gridBeatPct = fresh.gridBeatPct;
    gridRowPct = fresh.gridRowPct;
    gridSubPct = fresh.gridSubPct;
    gridAppear = fresh.gridAppear;
    save ();
}

void AppSettings::setLastSketchDirectory (const juce::String& path)
{
    // A relative text would be resolved against the working folder.
    if (! path.startsWithChar ('/'))
        return;

    const juce::File file (path);
    // A path that is not an existing folder is taken as a file, so its parent is stored.
    lastSketchDirectory = file.isDirectory () ? file : file.getParentDirectory ();
    save ();
}

void AppSettings::setLastBrowseDirectory (const juce::File& fileOrFolder)
{
    if (fileOrFolder == juce::File ())
        return;
    lastBrowseDirectory = fileOrFolder.isDirectory () ? fileOrFolder : fileOrFolder.getParentDirectory ();
    save ();
}

void AppSettings::addRecentSketch (const juce::String& path)
{
    if (path.isEmpty ())
        return;
    // The false keeps the match case-sensitive, so paths that differ only in case remain separate
    // entries.
    recentSketches.removeString (path, false);
    recentSketches.insert (0, path);
    while (recentSketches.size () > maxRecentSketches)
        recentSketches.remove (recentSketches.size () - 1);
    save ();
}

//==================================================================================================
juce::String AppSettings::uiScaleReport () const
{
    return "ui_scale " + juce::String (uiScalePercent ()) + " | plugin_context " + juce::String ((int) pluginContext)
           + " | uiScale " + juce::String (uiScale) + " chosen " + juce::String ((int) uiScaleChosen)
           + " | uiScalePlugin " + juce::String (uiScalePlugin) + " | fit " + juce::String (uiScaleFit) + " default "
           + juce::String (uiScaleDefault);
}

int AppSettings::uiScalePercent () const
{
    int percent = uiScale;

    if (pluginContext)
    {
        percent = uiScalePlugin;

        // Negative means no plug-in scale was set. With uiScaleChosen true, uiScaleFit 125 and
        // uiScale 150, the result is 125 before the final clamp.
        if (percent < 0)
            percent = uiScaleChosen ? juce::jmin (uiScaleFit, uiScale) : uiScaleDefault;
    }

    return clampUiScale (percent);
}

bool AppSettings::setUiScalePercent (int percent)
{
    // The request is compared before it is limited: asking past the range stores the nearest end.
    if (percent == uiScalePercent ())
        return false;

    percent = clampUiScale (percent);

    if (pluginContext)
    {
        uiScalePlugin = percent;
    }
    else
    {
        uiScale = percent;
        uiScaleChosen = true;
    }

    save ();
    return true;
}

namespace
{
juce::Identifier entryName (const juce::String& pluginName)
{
    const auto name = pluginName.trim ().toLowerCase ();
    // Trimming and lower-casing let " My Synth " and "my synth" share one entry. A blank name
    // gives a null Identifier, which callers must test for.
    return name.isEmpty () ? juce::Identifier () : juce::Identifier (name);
}
} // namespace

juce::DynamicObject* AppSettings::pluginWindowEntry (const juce::String& pluginName, bool create)
{
    auto* views = synthViews.getDynamicObject ();
    const auto name = entryName (pluginName);

    if (views == nullptr || name.isNull ())
        return nullptr;

    if (auto* entry = views->getProperty (name).getDynamicObject ())
        return entry;

    if (! create)
        return nullptr;

    juce::DynamicObject::Ptr entry (new juce::DynamicObject ());
    views->setProperty (name, juce::var (entry.get ()));
    // The pointer outlives the local Ptr because the views object now holds a reference. Nothing
    // is saved here.
    return entry.get ();
}

bool AppSettings::opensPluginDetached (const juce::String& pluginName) const
{
    const auto* views = synthViews.getDynamicObject ();
    const auto name = entryName (pluginName);

    if (views != nullptr && ! name.isNull ())
        if (const auto* entry = views->getProperty (name).getDynamicObject ();
            entry != nullptr && entry->hasProperty ("docked"))
            return ! (bool) entry->getProperty ("docked");

    // Reached when the plug-in has no entry, or its entry has no "docked" value; the general
    // preference then decides.
    return synthOpensDetached;
}

} // namespace quirkstave
