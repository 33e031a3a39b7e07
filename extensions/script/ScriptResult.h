#pragma once

#include "model/NoteSequence.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <set>
#include <vector>

namespace quirkstave
{

/** What the roll lends a result while it lands on the notes. Message thread. */
struct ScriptResultHooks
{
    /** Gives a new note that copies no other the roll's current design, as a note drawn by hand
        gets it. */
    std::function<void (int noteId)> designNewNote;
    /** Gives an existing note the roll's design back, keeping its channel (a "color": null). */
    std::function<void (int noteId)> resetToDesign;
    /** After the notes' carried fields (LFOs and chop) were written or refused: the roll renders
        their LFOs on their curves as they now are. */
    std::function<void (const std::vector<int>& noteIds)> refreshCarried;
};

/** Applies the note part of a script's result (update, add, and remove when applying) to the
    sequence as one publication; the caller takes the undo step. Returns how many notes changed.
    Added ids are appended in order; changed ids (a preview's) get every updated note. Problems
    (at most 5) are appended for the log. Message thread. */
int applyScriptNoteUpdates (NoteSequence& sequence, const juce::var& result, bool applying, std::set<int>* changedIds,
                            std::vector<int>& addedIds, juce::StringArray& problems,
                            const ScriptResultHooks& hooks = {});

/** The notes a result's select names: ids of existing notes and "added" for the added ones. */
std::set<int> scriptSelectionIds (const NoteSequence& sequence, const juce::var& select,
                                  const std::vector<int>& addedIds);

/** The bytes of a result's save: an array of numbers (low 8 bits each) or text as UTF-8. False
    when the array holds more than 64 MB. */
bool scriptSaveBytes (const juce::var& data, juce::MemoryBlock& bytes);

/** The file name of a result's save, made legal; "export.txt" when none is given. */
juce::String scriptSaveFileName (const juce::var& save);

} // namespace quirkstave
