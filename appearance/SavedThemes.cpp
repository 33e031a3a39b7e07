/*
 * Stores skins as JSON files, reads them back into a list and moves them in and out of the Custom
 * skin. Reading goes from the folder through readThemeFile, where an empty name marks a file to
 * drop, into the list. Saving goes from the current skin through themeJsonText to an atomic write,
 * and the list grows only once that write has succeeded. The path of the theme behind the Custom
 * skin is remembered beside the list, and a comparison of drawn colours decides whether Custom
 * still is that theme.
 */
#include "appearance/SavedThemes.h"

#include "settings/AtomicFile.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"
#include "settings/SafeJson.h"

namespace quirkstave
{
namespace
{
// Ties a JSON key to a Skin field through a pointer to member, so one table drives defaults,
// reading and writing. A fallback of 0 leaves the field unset, and Skin's getters then derive the
// tone.
struct JsonColour
{
    const char* key;
    juce::uint32 Skin::*field;
    juce::uint32 fallback;
};

// The colour keys of a theme file in the order written, with the values a file without them gets.
const JsonColour jsonColours[] = {
    {"background", &Skin::background, 0xff0f172a},
    {"headerBg", &Skin::headerBg, 0xff0a0f1a},
    {"accent", &Skin::accent, 0xff22c55e},
    {"accent2", &Skin::accent2, 0xff3b82f6},
    {"noteDefault", &Skin::noteDefault, 0xff52ba63},
    {"gridLine", &Skin::gridLine, 0xff1e293b},
    {"playheadColor", &Skin::playheadColor, 0xfffbbf24},
    {"playColor", &Skin::playColor, 0xff22c55e},
    {"buttonBg", &Skin::buttonBg, 0},
    {"noteTop", &Skin::noteTop, 0},
    {"navBar", &Skin::navBar, 0},
    {"laneBg", &Skin::laneBg, 0},
    {"rulerBg", &Skin::rulerBg, 0},
    {"toolbarBg", &Skin::toolbarBg, 0},
    {"topBarBg", &Skin::topBarBg, 0},
};

// The name stays as constructed, which readThemeFile relies on to tell a failed read from a good
// one. Themes read from a file get their grid opacities here, since the JSON carries none.
SavedTheme defaultTheme ()
{
    SavedTheme t;
    for (const auto& c : jsonColours)
        t.*c.field = c.fallback;
    t.noteGradient = true;
    t.rollBottom = 0;
    t.rollSpan = 0;
    t.gridOpacityLight = 0.65f;
    t.gridOpacityDark = 0.25f;
    return t;
}

juce::String hex (juce::uint32 colour)
{
    return juce::String::toHexString (colour);
}

void dropShortList (std::vector<ColourStop>& stops)
{
    if (stops.size () < 3)
        stops.clear ();
}
} // namespace

std::vector<SavedTheme>& savedThemeList ()
{
    static std::vector<SavedTheme> list;
    return list;
}

juce::File themesFolder ()
{
    const auto base = currentAppDataFolder ();
    return base == juce::File () ? juce::File () : base.getChildFile ("Themes");
}

void loadSavedThemes (std::vector<SavedTheme>& list)
{
    list.clear ();
    const auto folder = themesFolder ();
    if (folder == juce::File ())
        return;
    folder.createDirectory ();
    readThemeFolder (list, folder);
}

void readThemeFolder (std::vector<SavedTheme>& list, const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.qvztheme", juce::File::findFiles))
    {
        auto theme = readThemeFile (entry.getFile ());
        if (theme.name.isNotEmpty ())
            list.push_back (std::move (theme));
    }
}

juce::uint32 readThemeColour (const juce::var& object, const juce::Identifier& key, juce::uint32 fallback)
{
    const auto* o = object.getDynamicObject ();
    if (o == nullptr || ! o->hasProperty (key))
        return fallback;
    const auto& value = o->getProperty (key);
    if (value.isString ())
    {
        juce::uint32 colour = 0;
        // Each digit pushes the earlier ones up four bits: "#ff22c55e" skips the "#" and gives
        // 0xff22c55e, and of nine digits the first is shifted out. A string without a digit gives
        // 0, not the fallback.
        for (auto p = value.toString ().getCharPointer (); ! p.isEmpty (); ++p)
        {
            const int digit = juce::CharacterFunctions::getHexDigitValue (*p);
            if (digit >= 0)
                colour = (colour << 4) | (juce::uint32) digit;
        }
        return colour;
    }
    // Going through 64 bits accepts both spellings of a colour: -16777216 and 4278190080 both give
    // 0xff000000.
    if (value.isInt () || value.isInt64 ())
        return (juce::uint32) (juce::int64) value;
    return fallback;
}

SavedTheme readThemeFile (const juce::File& file)
{
    auto theme = defaultTheme ();
    theme.file = file.getFullPathName ();

    // One open and one read: a roll reads every theme file when it is built.
    constexpr size_t maxBytes = 8 * 1024 * 1024;
    juce::MemoryBlock data;
    juce::var json;
    // The name is still empty on this return, which is how the folder reader knows to skip the
    // file.
    if (! loadRegularFile (file, (juce::int64) maxBytes, data)
        || parseJsonSafely (juce::String::createStringFromData (data.getData (), (int) data.getSize ()), json).failed ()
        || json.isVoid () || json.isUndefined ())
        return theme;

    theme.name = file.getFileNameWithoutExtension ();
    const auto* o = json.getDynamicObject ();
    if (o == nullptr)
        return theme; // valid JSON but not an object: named after the file, all defaults

    // Only text is a name or a date; any other JSON value keeps the default.
    if (const auto& name = o->getProperty ("name"); name.isString ())
        theme.name = name.toString ();
    if (const auto& date = o->getProperty ("createdDate"); date.isString ())
        theme.createdDate = date.toString ();
    for (const auto& c : jsonColours)
        theme.*c.field = readThemeColour (json, c.key, c.fallback);
    if (o->hasProperty ("noteGradient"))
        theme.noteGradient = (bool) o->getProperty ("noteGradient");
    theme.rollBottom = readThemeColour (json, "rollBottom", 0);
    if (o->hasProperty ("rollSpan"))
    {
        // Tested as a double, so a huge or non-finite number never reaches a cast to int: 7 gives
        // 1, while 0.9 and infinity give 0.
        const double span = (double) o->getProperty ("rollSpan");
        theme.rollSpan = std::isfinite (span) && span >= 1.0 ? 1 : 0;
    }
    theme.noteStops = colourStopsFromText (o->getProperty ("noteStops").toString ());
    theme.rollStops = colourStopsFromText (o->getProperty ("rollStops").toString ());
    dropShortList (theme.noteStops);
    dropShortList (theme.rollStops);
    return theme;
}

juce::String themeJsonText (const SavedTheme& theme)
{
    // The var takes a reference to the new object at once and so owns it.
    auto* o = new juce::DynamicObject ();
    juce::var json (o);
    o->setProperty ("name", theme.name);
    o->setProperty ("version", 1);
    for (const auto& c : jsonColours)
        o->setProperty (c.key, hex (theme.*c.field));
    o->setProperty ("noteGradient", theme.noteGradient);
    o->setProperty ("rollBottom", hex (theme.rollBottom));
    o->setProperty ("rollSpan", juce::jlimit (0, 1, theme.rollSpan));
    // A two-colour gradient needs no list, since noteTop and noteDefault, or background and
    // rollBottom, already carry its ends.
    if (! theme.noteStops.empty ())
        o->setProperty ("noteStops", colourStopsToText (theme.noteStops));
    if (! theme.rollStops.empty ())
        o->setProperty ("rollStops", colourStopsToText (theme.rollStops));
    o->setProperty ("createdDate", theme.createdDate);
    return juce::JSON::toString (json, true, 15);
}

juce::Result writeThemeJson (const SavedTheme& theme)
{
    // juce::File expects an absolute path, and a theme that was never saved has none; the test
    // turns that into an error result.
    if (! juce::File::isAbsolutePath (theme.file))
        return juce::Result::fail ("The theme has no file to be written to.");
    AtomicWriteOptions options;
    options.skipIfUnchanged = false;
    options.hiddenTemporary = true;
    options.replaceAttempts = 5;
    options.retryDelayMs = 100;
    return writeFileAtomically (juce::File (theme.file), themeJsonText (theme), options);
}

juce::String themeFileBaseName (const juce::String& name)
{
    // The two strings pair up by position and must stay the same length. "My Theme" gives
    // "My_Theme" and "a/b" gives "a_b"; a name made only of other characters, such as "...", is
    // emptied by the next step and becomes "theme".
    const auto replaced = name.replaceCharacters (" /\\:*?\"<>|", "__________");
    auto base = replaced.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
    return base.isEmpty () ? juce::String ("theme") : base;
}

namespace
{
// The file of the saved theme the Custom skin came from (or was saved as).
juce::String& customSkinSource ()
{
    static juce::String file;
    return file;
}
} // namespace

juce::Result saveThemeFile (std::vector<SavedTheme>& list, const juce::String& name)
{
    const auto folder = themesFolder ();
    if (folder == juce::File ())
        return juce::Result::fail ("There is no folder for saved themes.");
    if (! folder.isDirectory ())
        if (const auto made = folder.createDirectory (); made.failed ())
            return juce::Result::fail ("The themes folder could not be created: " + made.getErrorMessage ());

    SavedTheme theme;
    // Assigns the Skin part alone. This also brings the skin's own name, so the new name has to be
    // set after it.
    static_cast<Skin&> (theme) = Theme::get ().currentSkin ();
    theme.name = name;
    theme.createdDate = juce::Time::getCurrentTime ().toISO8601 (true);

    // A folder of the same name is taken too: the write could never replace it.
    const auto base = themeFileBaseName (name);
    auto target = folder.getChildFile (base + ".qvztheme");
    for (int n = 2; target.exists (); ++n)
        target = folder.getChildFile (base + "_" + juce::String (n) + ".qvztheme");
    theme.file = target.getFullPathName ();

    const auto written = writeThemeJson (theme);
    if (written.failed ())
        return written;
    // The saved colours are Custom's only while Custom is current; for another skin the earlier
    // source stays. This must come before the move below, which takes theme.file away.
    if (Theme::get ().skinIndex () == Theme::customSkinIndex ())
        customSkinSource () = theme.file;
    list.push_back (std::move (theme));
    return juce::Result::ok ();
}

void applySavedTheme (const SavedTheme& saved)
{
    auto& theme = Theme::get ();
    theme.setCustomSkin (saved);
    // The stops are computed from the saved theme, not from Custom, which has already changed. A
    // single stop switches the note gradient off, and setCustomRollStops stores a lane colour
    // where the theme had none.
    theme.setCustomNoteStops (saved.noteGradientStops ());
    theme.setCustomRollStops (saved.rollGradientStops ());
    theme.setCustomName (saved.name);
    theme.setSkinIndex (Theme::customSkinIndex ());
    customSkinSource () = saved.file;
}

bool deleteSavedTheme (std::vector<SavedTheme>& list, size_t index)
{
    if (index >= list.size ())
        return false;
    // An entry without an absolute path, or whose file is already gone, has nothing to delete and
    // just leaves the list.
    const juce::File file (juce::File::isAbsolutePath (list[index].file) ? list[index].file : juce::String ());
    if (file != juce::File () && file.existsAsFile () && ! file.deleteFile ())
        return false;
    list.erase (list.begin () + (std::ptrdiff_t) index);
    return true;
}

bool sameThemeColours (const Skin& a, const Skin& b) noexcept
{
    // Compared as drawn: a derived tone and the same tone stored (an applied theme's lanes) match.
    auto sameStops = [] (const std::vector<ColourStop>& x, const std::vector<ColourStop>& y)
    {
        return std::equal (x.begin (), x.end (), y.begin (), y.end (),
                           [] (const ColourStop& s, const ColourStop& t)
                           { return s.position == t.position && s.colour == t.colour; });
    };
    // noteTop, laneBg and rollBottom are left out because they count only through the drawn values
    // below: with the gradient off, a different noteTop changes nothing.
    for (auto field : {&Skin::background, &Skin::headerBg, &Skin::accent, &Skin::accent2, &Skin::noteDefault,
                       &Skin::gridLine, &Skin::playheadColor, &Skin::playColor, &Skin::buttonBg, &Skin::navBar,
                       &Skin::rulerBg, &Skin::toolbarBg, &Skin::topBarBg})
        if (a.*field != b.*field)
            return false;
    return a.laneBackground () == b.laneBackground () && a.rollSpan == b.rollSpan
           && sameStops (a.noteGradientStops (), b.noteGradientStops ())
           && sameStops (a.rollGradientStops (), b.rollGradientStops ());
}

int matchingSavedTheme (const std::vector<SavedTheme>& list)
{
    const auto& theme = Theme::get ();
    if (theme.skinIndex () != Theme::customSkinIndex ())
        return -1;
    for (size_t i = 0; i < list.size (); ++i)
        if (sameThemeColours (list[i], theme.customSkin ()))
            return (int) i;
    return -1;
}

int currentSavedTheme (const std::vector<SavedTheme>& list)
{
    // The loop below also needs equal colours, so no match here means it could find nothing. With
    // two equal themes at 0 and 1 and the second one applied, match is 0 but the loop returns 1.
    const int match = matchingSavedTheme (list);
    if (match < 0)
        return -1;
    const auto& custom = Theme::get ().customSkin ();
    for (size_t i = 0; i < list.size (); ++i)
        if (list[i].file.isNotEmpty () && list[i].file == customSkinSource () && sameThemeColours (list[i], custom))
            return (int) i;
    return match;
}

} // namespace quirkstave
