#include "roll/PianoRollEditor.h"

#include "settings/SettingsLocation.h"

namespace quirkstave
{

void PianoRollEditor::loadCustomChords ()
{
    const auto file = settingsFolder ().getChildFile ("custom_chords.json");
    // A chord file is a few kilobytes; anything far larger is not one, and is not read whole.
    if (! file.existsAsFile () || file.getSize () > 4 * 1024 * 1024)
        return;
    const auto parsed = juce::JSON::parse (file.loadFileAsString ());
    const auto* list = parsed.getArray ();
    if (list == nullptr)
        return;

    customChords.clear ();
    for (const auto& element : *list)
    {
        CustomChord chord;
        if (auto* object = element.getDynamicObject ())
        {
            if (object->hasProperty ("name"))
                chord.name = object->getProperty ("name").toString ();
            if (object->hasProperty ("family"))
                chord.family = object->getProperty ("family").toString ();
            if (object->hasProperty ("allowInversions"))
                chord.allowInversions = (bool) object->getProperty ("allowInversions");
            if (const auto* intervals = object->getProperty ("intervals").getArray (); intervals != nullptr && ! intervals->isEmpty ())
            {
                chord.intervals.clear ();
                for (const auto& v : *intervals)
                    chord.intervals.push_back ((int) v);
            }
        }
        customChords.push_back (std::move (chord));
    }
}

} // namespace quirkstave
