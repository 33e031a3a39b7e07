#pragma once

#include "model/NoteData.h"
#include "sketch/NoteListSource.h"
#include "sketch/NoteValidation.h"
#include "sketch/XmlTextWriter.h"
#include "sketch/XmlValues.h"

#include <juce_core/juce_core.h>

#include <limits>
#include <memory>
#include <vector>

namespace quirkstave
{

/** Reads an element of any tag into a note; never fails. Applies the stored form's own limits and
    repairs (sorted pitch points, the end marker, re-found anchors, clamped counts and modes) but
    takes the numbers as they stand: use readValidNoteXml or readNotesXml for anything untrusted.
    Regenerates expression layers through the model's layer hook. Any thread. */
NoteData readNoteXml (const juce::XmlElement& element);

/** readNoteXml followed by validateNote; the layers are generated once, after validation. A
    pitch point keeps its end marker only when the file stored exactly 1 (larger values turn it
    off, after the old-file repair has seen them). False with the reason when the note is refused.
    Any thread. */
bool readValidNoteXml (const juce::XmlElement& element, NoteData& note, std::size_t& pointBudget, juce::String& reason,
                       const NoteLimits& limits);

/** The notes of a "Notes" element read and put through checkStoredNote with the stored-document
    limits (a pitch point's end marker is set by any stored value other than 0), from
    lists when they hold the element's notes, else from its children (any tag). At most limit
    notes are kept; refused counts the notes validation left out and, with countPastLimit, those
    past the limit. Any thread. */
/** How many notes the lists of one document may still take: each list at most perList, all of
    them together at most left (counted in elements, read or not). A list it cuts counts what it
    left out. */
struct NoteBudget
{
    std::size_t perList, left;
};

std::vector<NoteData> readNoteList (const juce::XmlElement& notesElement, const NoteListSource* lists,
                                    std::size_t limit, bool countPastLimit, int& refused, NoteBudget* budget = nullptr);

/** One notes list for readNoteLists: what readNoteList takes, and what it gives. */
struct NoteListRead
{
    const juce::XmlElement* element = nullptr; // null: an empty list
    std::size_t limit = std::numeric_limits<std::size_t>::max ();
    bool countPastLimit = false;
    std::vector<NoteData> notes;
    int refused = 0;
};

/** readNoteList for each of reads. The lists that lists holds in text, and that have no more
    notes than their limit, are read in stretches on up to four threads at once; each note still
    lands in its place with its own verdict, so the result is what readNoteList gives one list at
    a time. Any thread; the lists and their elements must stay unchanged meanwhile. */
void readNoteLists (std::vector<NoteListRead>& reads, const NoteListSource* lists, NoteBudget* budget = nullptr);

/** readValidNoteXml for an element of a FastXmlDocument. */
bool readValidNoteXml (const sketchxml::FastXmlElement& element, NoteData& note, std::size_t& pointBudget,
                       juce::String& reason, const NoteLimits& limits);

/** A "Notes" element with one "Note" per note, built in linear time. Any thread.

    A "Note" element is the one stored form of a note, with its points, LFOs, layers and chop. It
    carries no id; links between notes travel as keys. Nothing non-finite is written: a
    non-finite number is written as the value a reader takes when the attribute is absent (or
    left out where the attribute is optional). */
std::unique_ptr<juce::XmlElement> writeNotesXml (const std::vector<NoteData>& notes);

/** The same element written as text. */
void writeNotesXml (sketchxml::XmlTextWriter& writer, const std::vector<NoteData>& notes);

/** Every child element of a "Notes" element, whatever its tag, as readNoteList reads them; refused
    notes are left out and counted in refusedCount. Any thread. */
std::vector<NoteData> readNotesXml (const juce::XmlElement& notesElement, int* refusedCount = nullptr);

/** One child named tag per point, in full form with value "p" and "broken". */
void writeCurvePointsXml (sketchxml::ChildListBuilder& parent, const juce::Identifier& tag,
                          const std::vector<AutomationPoint>& points);

/** "t", "p", the four handles (0 when absent) and "broken". */
AutomationPoint readCurvePointsXml (const juce::XmlElement& element);

} // namespace quirkstave
