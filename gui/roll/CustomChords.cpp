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
    const auto result =
        saveCustomChordsFile (checkedChild (settingsFolder (), "custom_chords.json"), toolState.customChords);

    if (result.failed ())
        showToast ("Couldn't save custom chords: " + result.getErrorMessage (), 3000);
}

} // namespace quirkstave
