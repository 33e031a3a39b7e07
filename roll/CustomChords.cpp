#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"

#include "settings/SafeJson.h"
#include "settings/SettingsLocation.h"

#include <cmath>
#include <limits>

namespace quirkstave
{

void PianoRollEditor::loadCustomChords ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto file = settingsFolder ().getChildFile ("custom_chords.json");
    // A chord file is a few kilobytes; anything far larger is not one, and is not read whole.
    juce::var parsed;
    if (! file.existsAsFile () || readJsonFile (file, parsed, 4 * 1024 * 1024).failed ())
        return;
    const auto* list = parsed.getArray ();
    if (list == nullptr)
        return;

    toolState.customChords.clear ();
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
            if (const auto* intervals = object->getProperty ("intervals").getArray ();
                intervals != nullptr && ! intervals->isEmpty ())
            {
                chord.intervals.clear ();
                for (const auto& v : *intervals)
                {
                    // A number beyond int's range has no int value; keep the nearest.
                    const auto d = (double) v;
                    chord.intervals.push_back (std::isfinite (d)
                                                   ? (int) juce::jlimit ((double) std::numeric_limits<int>::min (),
                                                                         (double) std::numeric_limits<int>::max (), d)
                                                   : 0);
                }
            }
        }
        toolState.customChords.push_back (std::move (chord));
    }
}

} // namespace quirkstave
