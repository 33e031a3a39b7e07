#include "gui/roll/PianoRollEditor.h"
#include "model/ThreadContract.h"
#include "settings/FolderLookup.h"

#include "settings/SettingsLocation.h"

namespace quirkstave
{

void PianoRollEditor::loadCustomChords ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    loadCustomChordsFile (checkedChild (settingsFolder (), "custom_chords.json"), toolState.customChords);
}

void PianoRollEditor::saveCustomChords ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // A write that fails says nothing: the chords stay in the palette and the next save tries again,
    // and the good file stays as it was.
    saveCustomChordsFile (checkedChild (settingsFolder (), "custom_chords.json"), toolState.customChords);
}

} // namespace quirkstave
