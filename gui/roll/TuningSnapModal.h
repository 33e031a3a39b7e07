#pragma once

#include "gui/roll/RollTuningSnap.h"
#include "tools/tuning/KeyDegreeTexts.h"
#include "tools/tuning/TuningPreset.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

class NoteSequence;

/** The TUNING SNAP modal's own state and the rectangles of its last paint, in roll coordinates;
    presses are tested only against these. Message thread. */
struct RollTuningSnap::Modal
{
    bool open = false;
    bool staleCountTaken = false;
    int staleTunedNoteCount = 0;
    float listScroll = 0.0f, panelScroll = 0.0f;
    bool overflow = false;
    juce::Rectangle<float> panel, close, reference, mts, toggle, import, retune, bassAuto, scaleKey, list;
    std::vector<std::pair<juce::Rectangle<float>, int>> edoPills; // divisions -1: CUSTOM
    std::vector<juce::Rectangle<float>> presetRows;               // one per combined index
    juce::Point<float> mouse;
    juce::String retuneText, statusText;
    /** The built-ins, then the saved tunings, as the last paint read them; the presses index
        these. */
    std::vector<TuningPreset> presets;
    int builtInCount = 0;
    std::unique_ptr<juce::FileChooser> scalaChooser;
    std::unique_ptr<juce::Component> divisionDialog;
    /** The names or ratios the keys column writes beside the rows of the loaded tuning. */
    KeyDegreeTexts keyDegreeTexts;
};

namespace tuningsnap
{
/** IMPORT .SCL/.KBM: a scale becomes a saved tuning, a keyboard map is laid on the loaded tuning
    and saved; either is selected with Tuning Snap on. Untrusted files: size-capped readers. */
void showScalaImportChooser (RollTuningSnap& snap);
void importScalaOrKeyboardMap (RollTuningSnap& snap, const juce::File& file);
/** With Tuning Snap on: the note drawn or moved lands on the loaded tuning, then the notes sounding
    with it follow their new bass. The gesture took the undo step. */
void retuneForRootChange (RollTuningSnap& snap, int noteId);
/** With Tuning Snap on and a tuning whose root follows the bass: the flat notes overlapping
    from..to (but those left out) land on their new bass's tuning. */
void retuneNotesInSpan (RollTuningSnap& snap, double from, double to, const std::set<int>& leaveOut);
/** With Tuning Snap on: the notes land on the loaded tuning, then the notes sounding with them. */
void retuneNoteSet (RollTuningSnap& snap, const std::set<int>& ids);
/** Semitones by which the loaded tuning moves another note more than the source (the other's
    tuned deviation minus the source's), keyed from the fixed root or the source's snapped pitch;
    0 unless the tuning applies to the grid. A bent copy of the source moves by this and keeps
    its curve. */
double tuningOffsetBetween (const RollTuningSnap& snap, const NoteData& source, const NoteData& other);
/** The loaded tuning retunes one note of another sequence (a scratch copy of what sounds with it),
    its bass read from that sequence, keyed by the fixed tuning root when there is one. False when
    nothing changed or no tuning is loaded. */
bool retuneNoteIn (const RollTuningSnap& snap, NoteSequence& sequence, int id);
/** Every pitch point lies within a millionth of a semitone of the first (true without points):
    the curve holds one pitch. Any thread. */
bool hasOnePitch (const NoteData& note) noexcept;
/** The tuning root the Tuning Snap fixes (the scale's key), or -1 when the bass decides. */
int fixedTuningRoot (const RollTuningSnap& snap);
/** With Tuning Snap on: just these (note id, point index) points land on the loaded tuning. */
void retunePitchPoints (RollTuningSnap& snap, const std::set<std::pair<int, int>>& points);
/** With Tuning Snap on: the selected pitch points and both ends of the selected segments land on
    the loaded tuning. False when neither a point nor a segment is selected (nothing done). */
bool retuneSelectedPoints (RollTuningSnap& snap);
/** The point of the note lying at time (0..1 within it), when one lies there. */
void retunePointAt (RollTuningSnap& snap, int noteId, double time);
/** The notes of the selection (or, with none, of the pattern) whose key lies outside the scale
    of that root and mode, in model order; ofSelection tells which was counted. */
std::vector<int> notesOutsideScale (RollTuningSnap& snap, int root, int mode, bool& ofSelection);
/** Snap to scale (remove false) or Delete (true) for the notes outside the roll's highlighted
    scale, on the 12-note grid only: one undo step and a toast. */
void snapNotesToScale (RollTuningSnap& snap, bool remove);
/** The pitch wheel (0..16383, 8192 centred) that plays a key of the keys column at its pitch under
    the loaded tuning: the bass at the playhead (or the edit cursor) is the root of a tuning that
    follows it. 8192 with Tuning Snap off or a tuning that does not fit the grid. */
int tuningBendForNote (RollTuningSnap& snap, int note);
/** The CUSTOM pill: the division typed in its own dialog over the roll. */
void showPitchDivisionDialog (RollTuningSnap& snap);
} // namespace tuningsnap

} // namespace quirkstave
