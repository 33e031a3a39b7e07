/*
 * Finishes a recorded note with the simplify and capture settings in force at that moment, then
 * refreshes the roll's pitch side if the result is above zero.
 */
#include "gui/roll/PianoRollEditor.h"
#include "model/ThreadContract.h"

#include "settings/AppSettings.h"
#include "tools/expression/TakeFinisher.h"

namespace quirkstave
{

int PianoRollEditor::finishRecordedNote (int noteId, bool fromAudio, bool captureVibrato)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& app = AppSettings::instance ();
    TakeFinishSettings settings;
    settings.mode = app.recordSimplifyMode;
    settings.pitchStrength = app.recordSimplifyStrength;
    settings.exprStrength = app.recordSimplifyStrengthExpr;
    settings.captureLfos = app.recordCaptureLFOs;
    settings.pitchDivision = snapEdoDivisions ();
    // The namespace is spelled out because the member of the same name would otherwise hide the
    // free function.
    const int captured = quirkstave::finishRecordedNote (*sequence, noteId, fromAudio, captureVibrato, settings);
    if (captured > 0)
        pitchOps.refreshNoteAfterEdit (noteId); // the LFO follows the finished curve and is drawn with it
    return captured;
}

} // namespace quirkstave
