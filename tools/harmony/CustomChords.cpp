/*
 * Reads the user's chords from JSON, writes them back and converts them to the chord types the
 * palette uses. Reading is lenient about single entries but strict about the outer list, and the
 * caller's vector is replaced only once that list is found. Reader and writer share the same
 * property names, so a change to one needs the other.
 */
#include "tools/harmony/CustomChords.h"

#include "settings/AtomicFile.h"
#include "settings/SafeJson.h"

#include <cmath>

namespace quirkstave
{

bool readCustomChords (const juce::var& parsed, std::vector<CustomChord>& chords)
{
    const auto* list = parsed.getArray ();
    if (list == nullptr)
        return false;
    chords.clear ();
    // Each element yields a chord, even one that is not an object, which becomes the default
    // chord; positions therefore match the file.
    for (const auto& element : *list)
    {
        CustomChord chord;
        if (auto* object = element.getDynamicObject ())
        {
            // Checked first because a missing property reads as an empty value, which would
            // replace the default name; for allowInversions it would read as false.
            if (object->hasProperty ("name"))
                chord.name = object->getProperty ("name").toString ();
            if (object->hasProperty ("family"))
                chord.family = object->getProperty ("family").toString ();
            if (object->hasProperty ("allowInversions"))
                chord.allowInversions = (bool) object->getProperty ("allowInversions");
            // A missing or empty array keeps the default {0}, so a chord read here has at least
            // one note.
            if (const auto* intervals = object->getProperty ("intervals").getArray ();
                intervals != nullptr && ! intervals->isEmpty ())
            {
                chord.intervals.clear ();
                for (const auto& v : *intervals)
                {
                    if ((int) chord.intervals.size () == maxCustomChordIntervals)
                        break;
                    const auto d = (double) v;
                    // The limit is applied before the cast, since converting a double outside
                    // int's range is undefined. 200 becomes 127, 3.7 becomes 3, and infinity or
                    // NaN becomes 0.
                    chord.intervals.push_back (std::isfinite (d) ? (int) juce::jlimit (
                                                   (double) -maxCustomChordInterval, (double) maxCustomChordInterval, d)
                                                                 : 0);
                }
            }
        }
        chords.push_back (std::move (chord));
    }
    return true;
}

bool loadCustomChordsFile (const juce::File& file, std::vector<CustomChord>& chords)
{
    // A chord file is a few kilobytes; anything far larger is not one, and is not read whole.
    juce::var parsed;
    if (! file.existsAsFile () || readJsonFile (file, parsed, 4 * 1024 * 1024).failed ())
        return false;
    return readCustomChords (parsed, chords);
}

juce::Result saveCustomChordsFile (const juce::File& file, const std::vector<CustomChord>& chords)
{
    juce::Array<juce::var> list;
    for (const auto& chord : chords)
    {
        auto* object = new juce::DynamicObject ();
        object->setProperty ("name", chord.name);
        object->setProperty ("family", chord.family);
        object->setProperty ("allowInversions", chord.allowInversions);
        juce::Array<juce::var> intervals;
        for (const int i : chord.intervals)
            intervals.add (i);
        object->setProperty ("intervals", intervals);
        // The var takes shared ownership of the new object, which is released with the list.
        list.add (juce::var (object));
    }
    return writeFileAtomically (file, toJsonText (list, true, 15));
}

std::vector<ChordType> customChordTypes (const std::vector<CustomChord>& chords)
{
    std::vector<ChordType> types;
    types.reserve (chords.size ());
    // Order is kept, so a type index in the Custom family is also the chord's position in this
    // list.
    for (const auto& chord : chords)
        types.push_back ({chord.name, std::vector<std::int32_t> (chord.intervals.begin (), chord.intervals.end ())});
    return types;
}

} // namespace quirkstave
