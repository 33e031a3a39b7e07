#pragma once

#include "model/NoteData.h"
#include "sketch/SketchDocument.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace quirkstave
{

/** The editing rules of the trigger setup window on its working copy of the cues: headless, so
    tests reach every rule without a window. Message thread (pure functions of their arguments). */
namespace triggersetup
{

constexpr int maxCues = 16;

/** The window's editing state besides what is painted. */
struct SetupState
{
    std::vector<TriggerCueRecord> cues;
    bool triggerEnabled = false, loopWhileHeld = true, tieAtLoop = false;
    int learnSlot = -1, learnedRow = -1, selectedRow = -1;
};

/** The musical units of the sketch: bar length and beat length in quarter notes. */
struct Meter
{
    double beatsPerBar = 4.0, beatLength = 1.0;
    /** From a time signature; a broken one counts as 4/4. */
    static Meter fromSignature (int numerator, int denominator) noexcept;
};

/** The cue colour of a colour index, taken modulo 8 (negative indices wrap from the end). */
juce::uint32 triggerCueColour (int colourIndex) noexcept;
/** The SYNC chip's text and the SYNC menu's text of a length index (clamped into 0..7). */
juce::String syncChipText (int sync);
juce::String syncMenuText (int sync);
/** "bar:beat" with one decimal, the beat plus the bar offset counted from bar 1. */
juce::String formatBarBeat (double beat, double barOffsetBeats, const Meter& meter);
/** The decimal number at the start of a text (trailing text ignored, no number reads 0). */
double leadingNumber (const juce::String& text);
/** A row's shown name: its own, else "Trigger " and its row number. */
juce::String rowName (const TriggerCueRecord& cue, int row);

/** The cue a window opened on an empty list shows: any key in every octave over the pattern. */
TriggerCueRecord firstCue ();
/** Appends a cue (nothing at 16) taking range when its start is 0 or more and below its end;
    the new row becomes selected. False when nothing was added. */
bool addTrigger (SetupState& state, std::pair<double, double> range);
/** Removes a row and fixes the learn, learned and selected rows. learnStopped is set when the
    deleted row was listening. False for a row that does not exist. */
bool deleteTrigger (SetupState& state, int row, bool& learnStopped);

/** Key menu results: 300 learn toggle, 200 any key, 1..128 a note. The learn slot afterwards
    goes to newLearnSlot. False for an unknown id or row. */
bool applyKeyChoice (SetupState& state, int row, int id, int& newLearnSlot);

/** The END menu's item value of id 1..5 (start plus 1, 2, 4, 8, 16 bars); -1 for another id. */
double endChoiceValue (const TriggerCueRecord& cue, int id, const Meter& meter);
/** END menu results: 100 Loop End, 1..5 bars after the start. False when nothing changed. */
bool applyEndChoice (TriggerCueRecord& cue, int id, const Meter& meter);
/** A typed end: a value above the start becomes the end. */
bool applyEndValue (TriggerCueRecord& cue, double value);
/** A typed start: 0 or more becomes the start. */
bool applyStartValue (TriggerCueRecord& cue, double value);
/** A typed loop back: a value above the start. */
bool applyLoopBackValue (TriggerCueRecord& cue, double value);

/** The effective end of a cue for the LOOP BACK menu: its end when after the start, else the
    first bar line at or after the last note that ends after the start (at least one bar). Without
    notes, one bar after the start. */
double effectiveLoopEnd (const TriggerCueRecord& cue, const Meter& meter, const std::vector<NoteData>* notes);
/** The LOOP BACK item value: 50..52 from the end, 1..4 bars 2, 3, 5, 9; -1 otherwise. */
double loopBackChoiceValue (const TriggerCueRecord& cue, int id, const Meter& meter, double effectiveEnd);
/** LOOP BACK menu results: 100 Auto, 50..52 (only when the value lies after the start), 1..4. */
bool applyLoopBackChoice (TriggerCueRecord& cue, int id, const Meter& meter, double effectiveEnd);

/** The next SYNC length, from 7 back to Off. */
int nextSync (int sync) noexcept;

/** The window's height at 100 %: the rows (one at least), the list's margins and the matrix. */
int windowHeight (int cueCount, int routeCount, bool matrixOpen) noexcept;

} // namespace triggersetup
} // namespace quirkstave
