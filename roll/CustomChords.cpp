/*
 * Fills the roll's custom chords from custom_chords.json in the settings folder; it must run on
 * the message thread.
 */
#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "settings/FolderLookup.h"

#include "settings/SettingsLocation.h"

namespace quirkstave
{

void PianoRollEditor::loadCustomChords ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    loadCustomChordsFile (checkedChild (settingsFolder (), "custom_chords.json"), toolState.customChords);
}

} // namespace quirkstave
