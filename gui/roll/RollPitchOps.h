#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace quirkstave
{

class RollLfoWindow;
class RollSoundCalls;
struct RollPointerContext;

/** The note menus' operations on pitch curves and LFOs (Copy and Paste Pitch, Standard MIDI,
    Polish, vibrato capture, flattening, LFO removal, Align Note-On, handle smoothing) and the
    refresh of a note's rendered LFOs after its curve changed. Each operation that changes notes
    records one undo step first; the key handlers may call them as well as the menus. Message
    thread. */
class RollPitchOps
{
public:
    RollPitchOps (const RollPointerContext& c, RollLfoWindow& w, RollSoundCalls& s) noexcept
        : ctx (c), lfoWindow (w), soundCalls (s)
    {
    }

    /** Copy Pitch: the note number plus its first point's offset; negative while nothing was
        copied. */
    double copiedPitch = -1.0;
    void copyPitch (int noteId);
    /** Flattens every target at the copied pitch: a note without points moves to it (rounded),
        a note with points keeps its number and gets points at the copied pitch. */
    void pastePitch (const std::vector<int>& ids);

    /** Replaces each target with pitch points by plain notes, one per run of equal rounded pitch
        (sampled every 0.05 beat); the new notes become the selection. They take the source's
        channel and colours, and with keepDesignFollow also whether it follows the default design
        (the selection menu's form). */
    void convertToStandardMidi (const std::vector<int>& ids, bool keepDesignFollow);
    /** Polish Take on each note, one undo step; tells how many were polished. */
    void polishNotes (const std::vector<int>& ids);
    /** Turns a steady vibrato of each note into pitch LFOs; tells what it found, or why nothing
        (from the clicked note's search when there is one note). */
    void convertVibratoToLfo (const std::vector<int>& ids, int clickedId);
    /** Removes the pitch LFOs and pitch points of the notes (no undo step when none has any). */
    void flattenNotes (const std::vector<int>& ids);
    /** Removes every pitch and expression LFO of the notes. */
    void deleteLfosOfNotes (const std::vector<int>& ids);
    /** Moves the curve's whole semitones at each note's start into its note number. */
    void alignNoteOn (const std::vector<int>& ids);
    /** Sharp (handles cleared) or smooth handles (a slope through the neighbours, a third of each
        neighbour's distance long) for the (note id, point index) pairs, all from the points as
        they were before. */
    void smoothPointHandles (const std::vector<std::pair<int, int>>& points, bool sharp);
    /** The point exists and has a handle offset. */
    bool pointHasHandles (int noteId, int pointIndex) const;

    /** After a note's pitch curve changed: the roll syncs and the note's pitch LFOs (but the one
        the open LFO window edits, editedLfo) ride on the curve again. */
    void refreshNoteAfterEdit (int noteId, int editedLfo = -1);
    /** The note's pressure, slide and pan LFOs ride on their lanes again. */
    void rerenderExpressionLfos (int noteId);
    /** After a script wrote (or was refused) the notes' LFOs and chop: the roll syncs once and
        each note's pitch and lane LFOs ride on its curves again. */
    void refreshNotesAfterScript (const std::vector<int>& noteIds);

private:
    void renderPitchLfos (int noteId, int editedLfo);
    void renderExpressionLfos (int noteId);

    const RollPointerContext& ctx;
    RollLfoWindow& lfoWindow;
    RollSoundCalls& soundCalls;
};

} // namespace quirkstave
