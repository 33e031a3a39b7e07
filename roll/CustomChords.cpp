#include "roll/PianoRollEditor.h"

#include "settings/SettingsLocation.h"

namespace quirkstave
{

void PianoRollEditor::loadCustomChords ()
{
    loadCustomChordsFile (settingsFolder ().getChildFile ("custom_chords.json"), toolState.customChords);
}

} // namespace quirkstave
