#pragma once

#include "model/NoteSequence.h"
#include "sketch/NoteListSource.h"
#include "sketch/XmlTextWriter.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace quirkstave
{
struct NoteBudget;

/** The stored States of a sequence, as read from a "States" element. */
struct StoredStates
{
    NoteSequence::StateList states;
    int currentId = 0;
    int nextId = 1;
    int refusedNotes = 0; // notes of all states left out by validation
};

/** "States" with one "State" per stored state, or null when the list is empty. The lists of the
    states are read in place, not copied. Any thread. */
std::unique_ptr<juce::XmlElement> writeStatesXml (const NoteSequence::StateList& states, int currentId, int nextId);

/** The same element written as text; nothing for an empty list. */
void writeStatesXml (sketchxml::XmlTextWriter& writer, const NoteSequence::StateList& states, int currentId,
                     int nextId);

/** Far above the States a user can make; a reader stops there. */
constexpr std::size_t maxStatesRead = 1024;

/** Reads the element (or nothing). A state whose id is not above 0 is dropped; repeated ids are
    kept as they stand, and every other state is read (up to maxStatesRead). Every state gets a notes list, empty
   without a "Notes" child. Notes go through readNotesXml (refused notes are left out and counted), lanes through
    readCCLaneXml; lists, when given, hold the text of the notes lists (NoteListSource); budget,
    when given, bounds them (readNoteLists). Any thread. */
StoredStates readStatesXml (const juce::XmlElement* statesElement, const NoteListSource* lists = nullptr,
                            NoteBudget* budget = nullptr);

} // namespace quirkstave
