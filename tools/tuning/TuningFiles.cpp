/*
 * Stores tunings as JSON files and reads them back, and turns Scala scales and keyboard maps into
 * the same TuningPreset. tuningFileText and presetFromVar are the two halves of the JSON format,
 * so a key added to one needs its match in the other. Scala text goes through parseScalaScale, and
 * applyKeyboardMap can then pin the result to a key and a frequency. Numbers from files are
 * checked for being finite before they reach a preset, because later pitch arithmetic would carry
 * a bad value on.
 */
#include "tools/tuning/TuningFiles.h"

#include "settings/AtomicFile.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"
#include "settings/SafeJson.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace quirkstave
{

namespace
{
// Empty lines are kept, since a Scala scale may have an empty first line where its name belongs.
juce::StringArray linesOf (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text); // line feeds, carriage returns or both
    for (auto& l : lines)
        l = l.trim ();
    return lines;
}

// The text before the first occurrence of any of the characters.
juce::String cutAt (juce::String text, const char* characters)
{
    for (const char* c = characters; *c != 0; ++c)
        if (const int at = text.indexOfChar ((juce::juce_wchar) *c); at >= 0)
            text = text.substring (0, at);
    return text;
}

// The leading integer of the text (sign allowed), false when it starts with none.
bool readLeadingInt (const juce::String& text, int& value) noexcept
{
    // std::from_chars takes a minus but no plus sign, so a plus is stepped over first. Trailing
    // text is ignored, so "12 notes" reads as 12, while a number too large for an int fails.
    const auto utf8 = text.toStdString ();
    const char* begin = utf8.c_str ();
    if (*begin == '+')
        ++begin;
    return std::from_chars (begin, utf8.c_str () + utf8.size (), value).ec == std::errc ();
}

std::vector<double> numbersOf (const juce::var& v)
{
    std::vector<double> out;
    if (const auto* array = v.getArray ())
        for (const auto& x : *array)
        {
            const double d = (double) x;
            // A value that is not finite becomes 0 instead of being left out, so the later degrees
            // keep their positions.
            out.push_back (std::isfinite (d) ? d : 0.0);
        }
    return out;
}

juce::var arrayOf (const std::vector<double>& values)
{
    juce::Array<juce::var> a;
    for (const double v : values)
        a.add (v);
    return a;
}

// Keys missing from the file leave the preset's defaults in place. The stored category is not read
// back: a tuning from a file is always a custom one.
TuningPreset presetFromVar (const juce::var& json)
{
    TuningPreset p;
    p.builtIn = false;
    p.category = "Custom";
    if (! json.isObject ())
    {
        p.name = "Custom";
        return p;
    }
    auto get = [&json] (const char* key) { return json.getProperty (key, juce::var ()); };
    auto has = [&json] (const char* key) { return json.hasProperty (key); };

    p.name = has ("name") ? get ("name").toString () : juce::String ("Custom");
    if (has ("rootDependent"))
        p.rootDependent = (bool) get ("rootDependent");
    if (has ("numIntervals"))
    {
        const double n = (double) get ("numIntervals");
        // Clamping comes before the cast, because converting a double outside the range of int is
        // undefined.
        p.numIntervals = std::isfinite (n) ? (int) juce::jlimit (-1.0e6, 1.0e6, n) : 12;
    }
    if (get ("centOffsets").isArray ())
        p.centOffsets = numbersOf (get ("centOffsets"));
    if (has ("sourcePath"))
        p.sourcePath = get ("sourcePath").toString ();
    if (get ("scaleCents").isArray ())
    {
        p.scaleCents = numbersOf (get ("scaleCents"));
        if (has ("periodCents"))
        {
            const double period = (double) get ("periodCents");
            p.periodCents = std::isfinite (period) ? period : 1200.0;
        }
        // Degree 0 has to be 0 cents. A stored list of 200 and 400 becomes 0, 200, 400, and
        // numIntervals is then 3, whatever the file said.
        if (! p.scaleCents.empty () && std::abs (p.scaleCents.front ()) > 1e-9)
            p.scaleCents.insert (p.scaleCents.begin (), 0.0);
        p.numIntervals = (int) p.scaleCents.size ();
    }
    if (has ("kbmMiddleNote"))
    {
        const double note = (double) get ("kbmMiddleNote");
        // Kept as stored; only a value no key number can hold is refused.
        const bool usable = std::isfinite (note) && note >= (double) std::numeric_limits<int>::min ()
                            && note <= (double) std::numeric_limits<int>::max ();
        p.kbmMiddleNote = usable ? (int) note : -1;
    }
    if (has ("kbmShiftCents"))
    {
        const double shift = (double) get ("kbmShiftCents");
        p.kbmShiftCents = std::isfinite (shift) ? shift : 0.0;
    }
    if (has ("kbmName"))
        p.kbmName = get ("kbmName").toString ();
    // A keyboard map fixes where the scale starts, so it overrides a stored rootDependent, just as
    // applyKeyboardMap does.
    if (p.kbmMiddleNote >= 0)
        p.rootDependent = false;
    return p;
}

// A Scala pitch line's value in cents; false for a line that does not read as one.
bool scalaPitchCents (const juce::String& line, double& cents)
{
    const auto text = cutAt (cutAt (cutAt (line, " "), "\t"), "!");
    // The dot alone decides the kind of value: "701.955" is cents, whereas "3/2" is a ratio that
    // comes to about 701.955 cents and "2" is an octave of 1200.
    if (text.containsChar ('.'))
        return readFiniteNumber (text, cents);
    double ratio = 0.0;
    if (const int slash = text.indexOfChar ('/'); slash >= 0)
    {
        double num = 0.0, den = 0.0;
        if (! readFiniteNumber (text.substring (0, slash), num) || ! readFiniteNumber (text.substring (slash + 1), den)
            || ! (num > 0.0 && den > 0.0))
            return false;
        ratio = num / den;
    }
    else
    {
        if (text.isEmpty () || ! text.containsOnly ("0123456789") || ! readFiniteNumber (text, ratio)
            || ! (ratio > 0.0))
            return false;
    }
    cents = 1200.0 * std::log2 (ratio);
    return std::isfinite (cents);
}
} // namespace

// The whole text must be one number, so "1.5x" is refused, and value is untouched on failure.
// std::from_chars ignores the locale, so a dot is the decimal sign on every system.
bool readFiniteNumber (juce::StringRef text, double& value) noexcept
{
    const char* begin = text.text.getAddress ();
    const char* end = begin + std::strlen (begin);
    if (begin != end && *begin == '+')
        ++begin;
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars (begin, end, v);
    if (ec != std::errc () || ptr != end || begin == end || ! std::isfinite (v))
        return false;
    value = v;
    return true;
}

// Creates the folder on first use; without an app data folder the result is an empty File, which
// callers must test for.
juce::File tuningsFolder ()
{
    const auto root = currentAppDataFolder ();
    if (root == juce::File ())
        return {};
    auto folder = root.getChildFile ("tunings");
    folder.createDirectory ();
    return folder;
}

// Spaces and characters that some file systems refuse become underscores: "19 EDO: x" gives
// "19_EDO__x.qvtune". Different names can therefore meet in one file name, which writeTuningFile
// sorts out by content.
juce::String tuningFileName (const TuningPreset& preset)
{
    auto name = preset.name;
    for (const char c : {' ', '/', '\\', ':', '*', '?', '"', '<', '>', '|'})
        name = name.replaceCharacter ((juce::juce_wchar) c, '_');
    return name + ".qvtune";
}

juce::String tuningFileText (const TuningPreset& p)
{
    auto* o = new juce::DynamicObject ();
    o->setProperty ("name", p.name);
    o->setProperty ("category", p.category);
    o->setProperty ("rootDependent", p.rootDependent);
    o->setProperty ("numIntervals", p.numIntervals);
    o->setProperty ("centOffsets", arrayOf (p.centOffsets));
    if (p.sourcePath.isNotEmpty ())
        o->setProperty ("sourcePath", p.sourcePath);
    if (! p.scaleCents.empty ())
    {
        o->setProperty ("scaleCents", arrayOf (p.scaleCents));
        o->setProperty ("periodCents", p.periodCents);
    }
    // The map's keys are written only when there is a map, since presetFromVar goes by their
    // presence and by a middle note of 0 or more.
    if (p.kbmMiddleNote >= 0)
    {
        o->setProperty ("kbmMiddleNote", p.kbmMiddleNote);
        o->setProperty ("kbmShiftCents", p.kbmShiftCents);
        o->setProperty ("kbmName", p.kbmName);
    }
    // The var takes over the reference-counted object and frees it after the text is made.
    return juce::JSON::toString (juce::var (o), true, 15);
}

juce::Result writeTuningFile (const TuningPreset& preset, juce::File* written, const juce::File& folderOrDefault)
{
    const auto folder = folderOrDefault == juce::File () ? tuningsFolder () : folderOrDefault;
    if (folder == juce::File () || ! (folder.isDirectory () || folder.createDirectory ()))
        return juce::Result::fail ("The tunings folder could not be made.");

    const auto text = tuningFileText (preset);
    const auto fileName = tuningFileName (preset);
    auto target = folder.getChildFile (fileName);
    // Another tuning under the same name keeps its file; writing the same tuning again is fine.
    auto holdsText = [&text] (const juce::File& f)
    {
        juce::String held;
        return loadRegularText (f, maxTuningFileBytes, held) && held == text;
    };
    // The search ends at a free name or at a file that already holds this very text. If x.qvtune
    // holds another tuning, x_2.qvtune is tried next, then x_3.qvtune, and so on.
    for (int n = 2; target.exists () && ! holdsText (target); ++n)
        target = folder.getChildFile (fileName.upToLastOccurrenceOf (".qvtune", false, false) + "_" + juce::String (n)
                                      + ".qvtune");
    const auto result = writeFileAtomically (target, text);
    // The caller learns the final name, which may carry a number, only when the write succeeded.
    if (result.wasOk () && written != nullptr)
        *written = target;
    return result;
}

std::vector<TuningPreset> readTuningFile (const juce::File& folderOrDefault)
{
    const auto folder = folderOrDefault == juce::File () ? tuningsFolder () : folderOrDefault;
    std::vector<TuningPreset> presets;
    if (folder == juce::File ())
        return presets;
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.qvtune");
    // Sorting gives a steady order, as a directory listing promises none. A file that cannot be
    // read as JSON is passed over, and the rest still load.
    files.sort ();
    for (const auto& f : files)
    {
        juce::var json;
        if (readJsonFile (f, json, maxTuningFileBytes).failed ())
            continue;
        auto p = presetFromVar (json);
        p.filePath = f.getFullPathName ();
        presets.push_back (std::move (p));
    }
    return presets;
}

TuningPreset loadScalaFile (const juce::File& file)
{
    juce::String text;
    loadRegularText (file, maxTuningFileBytes, text);
    return parseScalaScale (text, file.getFileNameWithoutExtension (), file.getFullPathName ());
}

TuningPreset parseScalaScale (const juce::String& text, const juce::String& fallbackName,
                              const juce::String& sourcePath)
{
    TuningPreset p;
    p.category = "Custom";
    p.builtIn = false;
    p.sourcePath = sourcePath;
    p.rootDependent = true;
    // Each early return below leaves numIntervals at 0, which is how a caller can tell that no
    // scale was read.
    p.numIntervals = 0;

    juce::StringArray lines;
    for (const auto& l : linesOf (text))
        if (! l.startsWith ("!"))
            lines.add (l);
    if (lines.isEmpty ())
        return p;

    p.name = lines[0].isNotEmpty () ? lines[0] : fallbackName;
    int i = 1;
    while (i < lines.size () && lines[i].isEmpty ())
        ++i;
    int count = 0;
    if (i >= lines.size () || ! readLeadingInt (cutAt (lines[i], " "), count) || count <= 0)
        return p;

    std::vector<double> pitches;
    // A line that does not read as a pitch is skipped without being counted, and reading stops
    // once count pitches are found, so the scale may hold fewer than announced.
    for (++i; i < lines.size () && (int) pitches.size () < count; ++i)
    {
        double cents = 0.0;
        if (lines[i].isNotEmpty () && scalaPitchCents (lines[i], cents))
            pitches.push_back (cents);
    }
    if (pitches.empty ())
        return p;

    // Scala leaves out the starting 0 and ends with the period. Pitches of 200, 700 and 1200
    // become degrees 0, 200, 700 with a period of 1200. A last pitch of 1 cent or less cannot
    // serve as a period, so 1200 stands in.
    p.periodCents = pitches.back () > 1.0 ? pitches.back () : 1200.0;
    p.scaleCents.assign (1, 0.0);
    p.scaleCents.insert (p.scaleCents.end (), pitches.begin (), pitches.end () - 1);
    p.numIntervals = (int) p.scaleCents.size ();
    return p;
}

KeyboardMapInfo parseKeyboardMap (const juce::String& text)
{
    juce::StringArray values;
    for (const auto& l : linesOf (text))
    {
        if (l.isEmpty () || l.startsWith ("!"))
            continue;
        values.add (cutAt (cutAt (l, " "), "\t"));
        // Only the header values matter here, so the key-by-key mapping after the seventh is not
        // read. The sixth is the last one used, hence the minimum of six below.
        if (values.size () >= 7)
            break;
    }
    KeyboardMapInfo map;
    if (values.size () < 6)
        return map;
    int size = 0, middle = 0, reference = 0;
    double frequency = 0.0;
    if (! readLeadingInt (values[0], size) || ! readLeadingInt (values[3], middle)
        || ! readLeadingInt (values[4], reference) || ! readFiniteNumber (values[5], frequency))
        return map;
    map.mapSize = size;
    map.middleNote = middle;
    map.referenceNote = reference;
    map.referenceFrequency = frequency;
    // The fields are filled even when a key lies outside 0..127 or the frequency is not positive;
    // valid alone tells whether the map can be used.
    map.valid = middle >= 0 && middle <= 127 && reference >= 0 && reference <= 127 && frequency > 0.0;
    return map;
}

TuningPreset applyKeyboardMap (TuningPreset preset, const KeyboardMapInfo& map, const juce::String& mapName)
{
    const auto oldName = preset.name;
    // A preset with only a table of offsets is first turned into a 12-degree scale: an offset of
    // -14 on degree 4 becomes 386 cents. The labels are carried across because makeScalePreset
    // returns a new preset.
    if (preset.scaleCents.empty ())
    {
        std::vector<double> degrees;
        for (int i = 0; i < 12; ++i)
            degrees.push_back (100.0 * i
                               + (i < (int) preset.centOffsets.size () ? preset.centOffsets[(size_t) i] : 0.0));
        auto labels = preset.intervalLabels;
        preset = makeScalePreset (oldName, "Custom", degrees, 1200.0, false);
        preset.intervalLabels = labels;
    }
    preset.rootDependent = false;
    preset.builtIn = false;
    preset.category = "Custom";
    preset.kbmMiddleNote = map.middleNote;
    preset.kbmShiftCents = 0.0;

    // t is where the scale alone would put the reference key, and the shift moves that pitch onto
    // the wanted frequency. With middle key 60, reference key 69 at 440 Hz and a nearest degree of
    // 884.4 cents, t is 68.844 and the shift is 15.6 cents.
    const double t = preset.nearestScaleCents ((map.referenceNote - map.middleNote) * 100.0) / 100.0 + map.middleNote;
    const double shift = 1200.0 * std::log2 (map.referenceFrequency / (440.0 * std::pow (2.0, (t - 69.0) / 12.0)));
    preset.kbmShiftCents = std::isfinite (shift) ? shift : 0.0;
    preset.kbmName = mapName;
    preset.name = oldName + " @ " + mapName;
    return preset;
}

} // namespace quirkstave
