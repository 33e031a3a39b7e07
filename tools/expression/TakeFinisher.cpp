/*
 * Works on a copy of one note and puts it back with a single replaceNote. Vibrato capture comes
 * first because the simplifier is told whether it found anything, and polishing comes last, on the
 * simplified curve.
 */
#include "tools/expression/TakeFinisher.h"

#include "model/Polish.h"
#include "model/VibratoCapture.h"

namespace quirkstave
{

int finishRecordedNote (NoteSequence& sequence, int id, bool fromAudio, bool captureVibrato,
                        const TakeFinishSettings& settings)
{
    NoteData note;
    if (! sequence.getNote (id, note))
        return 0;
    note.freshTake = true;

    int captured = 0;
    if (captureVibrato && settings.captureLfos)
        captured = LFODetect::run (note, fromAudio ? LFODetect::Settings::strict () : LFODetect::Settings::standard ());

    constexpr double grid = 0.25;
    note.simplifyRecordedTake (false, settings.mode, grid, settings.pitchStrength, settings.exprStrength, captured > 0);

    // The 0.999 threshold lets a strength that rounding left just under 1.0 still count as full.
    if (settings.mode == 0 && settings.pitchStrength >= 0.999)
    {
        auto polish = PolishSettings::forPitchDivision (settings.pitchDivision, note.exactPitch ());
        polish.snapFraction = fromAudio ? 0.0 : 0.35;
        polishPitchCurve (note, grid, polish);
    }

    sequence.replaceNote (id, note);
    return captured;
}

} // namespace quirkstave
