/*
 * Turns a sketch file's bytes into a clip: the notes of one pattern, or of one of its stored
 * states, written as a document with its own hash. extractNotes first gets an element tree, from
 * readPlainSketch if that takes the bytes and otherwise through checkSketchContainer and JUCE's
 * parser. The hash must match the requested one before any note is read. readChosenNotes is a
 * template because the two trees have different element types; it fills a ChosenNotes that owns
 * its data. The tree can therefore be released before writeDocument builds the output. One
 * ExtractResult travels through these steps and carries either the reply or the first failure.
 */
#include "extract/NoteExtraction.h"

#include "extract/SketchCheck.h"
#include "extract/SketchProbe.h"
#include "sketch/NoteValidation.h"
#include "sketch/NoteXml.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace quirkstave
{
namespace
{
// Takes the result by value, so what was already filled in, such as sourceSha256, survives into
// the failure reply.
ExtractResult failure (ExtractResult result, const char* code, const juce::String& error)
{
    result.ok = false;
    result.code = code;
    result.error = error;
    return result;
}

// Finds the element whose Notes and States children belong to the pattern. A live pattern reads
// from the root even when an Arrangement entry has its id, and a pattern without an entry falls
// back to the root too. With duplicate ids the last entry wins; an entry without an id counts as
// -1.
template <typename Element>
const Element* notesOwner (const Element& root, const PatternSummary& summary)
{
    const Element* owner = nullptr;

    if (auto* arrangement = root.getChildByName ("Arrangement"))
        for (auto* pattern : arrangement->getChildWithTagNameIterator ("Pattern"))
            if (pattern->getIntAttribute ("id", -1) == summary.id)
                owner = pattern;

    return summary.live || owner == nullptr ? &root : owner;
}

/** The chosen notes, read and checked, and the header of their document. */
struct ChosenNotes
{
    std::vector<NoteData> notes;
    NotesDocumentInfo info;
    int patternId = -1;
};

/** The notes the request names, once the file is known to be the one probed; on failure the
    result carries the code and text and false comes back. */
template <typename Element>
bool readChosenNotes (const Element* root, const ExtractRequest& request, ExtractResult& result, ChosenNotes& chosen)
{
    // Lets each check below leave with one return statement: the result is filled in place and
    // false goes back to the caller.
    const auto fail = [&result] (const char* code, const juce::String& error)
    {
        result = failure (std::move (result), code, error);
        return false;
    };

    SketchProbe probe;
    probe.sha256 = result.sourceSha256;

    if (! detail::summariseSketch (root, probe))
        return fail ("refused", probe.error);

    // Any negative pattern number means the bound pattern; 0 is an ordinary id.
    const int patternId = request.pattern >= 0 ? request.pattern : probe.boundPattern;
    const PatternSummary* summary = nullptr;

    // No break, so the last summary with the id wins, as in notesOwner.
    for (const auto& candidate : probe.patterns)
        if (candidate.id == patternId)
            summary = &candidate;

    if (summary == nullptr)
        return fail ("unknown_pattern", "no pattern with id " + juce::String (patternId));

    // The state must be listed in the probe's summary first; whether it also has a notes block is
    // only known once its element is found below.
    if (request.state >= 0)
    {
        bool listed = false;

        for (const auto& state : summary->states)
            listed = listed || state.id == request.state;

        if (! listed)
            return fail ("unknown_state",
                         "pattern " + juce::String (patternId) + " has no state " + juce::String (request.state));
    }

    const auto& owner = *notesOwner (*root, *summary);
    const Element* notesElement = nullptr;

    // Live notes may be missing altogether: notesElement then stays null and the result is a valid
    // clip with 0 notes. For a stored state, a missing block is an error instead.
    if (request.state < 0)
    {
        notesElement = owner.getChildByName ("Notes");
    }
    else
    {
        // The last State with the id wins. A State without an id attribute counts as 0, so a
        // request for state 0 finds it.
        const Element* lastMatch = nullptr;

        if (auto* states = owner.getChildByName ("States"))
            for (auto* state : states->getChildWithTagNameIterator ("State"))
                if (state->getIntAttribute ("id", 0) == request.state)
                    lastMatch = state;

        notesElement = lastMatch != nullptr ? lastMatch->getChildByName ("Notes") : nullptr;

        if (notesElement == nullptr)
            return fail ("unknown_state", "state " + juce::String (request.state) + " has no notes block");
    }

    std::vector<NoteData> notes;

    // Growing the list would move every note read so far; the limit bounds what is set aside.
    if (notesElement != nullptr)
        notes.reserve (static_cast<std::size_t> (std::min (notesElement->getNumChildElements (), maxExtractedNotes)));

    // Declared outside the loop, so all notes draw on one budget of curve points instead of
    // getting a fresh one each.
    std::size_t budget = extractionPointBudget;
    juce::String reason;

    if (notesElement != nullptr)
    {
        int number = 0;

        for (auto* element : notesElement->getChildWithTagNameIterator ("Note"))
        {
            // Counting comes before the test: note 20000 is still read, note 20001 refuses the
            // whole request. No shortened clip is ever returned.
            if (++number > maxExtractedNotes)
                return fail ("refused", "more than " + juce::String (maxExtractedNotes) + " notes");

            // Tested before the note is read, so the reader is not handed an oversized element.
            if (element->getNumChildElements () > maxNoteChildElements)
                return fail ("refused", "note " + juce::String (number) + " carries more elements than a note can");

            NoteData note;

            if (! readValidNoteXml (*element, note, budget, reason, extractionNoteLimits))
                return fail ("refused", "note " + juce::String (number) + ": " + reason);

            // A clip stands alone: nothing in it may point at notes, groups or lanes of the sketch.
            note.id = 0;
            note.sgrp = 0;
            note.solo = false;
            note.exprCCLane = -1;
            note.wCC = -1;
            notes.push_back (std::move (note));
        }
    }

    chosen.info.appVersion = request.appVersion;
    chosen.info.patternName = summary->name;
    // Zero, negative and NaN tempos all fail the comparison and become 120.
    chosen.info.bpm = probe.bpm > 0.0 ? probe.bpm : 120.0;
    chosen.info.timeSigNum = 4;
    chosen.info.timeSigDen = 4;
    // The notes are handed over only after each of them has passed; a failure part way leaves
    // chosen.notes empty.
    chosen.notes = std::move (notes);
    chosen.patternId = patternId;
    return true;
}

// Needs a ChosenNotes that readChosenNotes has accepted, since nothing is checked again here. The
// hash is taken from the finished document, so it describes exactly the bytes the caller gets.
ExtractResult writeDocument (const ChosenNotes& chosen, const ExtractRequest& request, ExtractResult result)
{
    writeNotesDocument (chosen.notes, chosen.info, result.document);
    result.clipSha256 = sha256Hex (result.document.getData (), result.document.getSize ());
    result.pattern = chosen.patternId;
    result.patternName = chosen.info.patternName;
    // Live notes, requested as -1, are reported as state 0.
    result.state = request.state >= 0 ? request.state : 0;
    result.noteCount = static_cast<int> (chosen.notes.size ());
    result.ok = true;
    return result;
}
} // namespace

// Failures come in a fixed order: bad request, refused container, changed source, then pattern,
// state and notes. A file refused by the container check has not been hashed here, so that reply
// has an empty sourceSha256.
ExtractResult extractNotes (const void* data, std::size_t size, const ExtractRequest& request,
                            const juce::String& fileSha256)
{
    ExtractResult result;

    // Only the length is tested, before any work on the file; the comparison with the real hash
    // further down settles the content.
    if (request.sourceSha256.trim ().length () != 64)
        return failure (result, "bad_request", "source_sha256 (64 hex, from sketch_probe) is required");

    // A file in the program's own plain form is read without the text checks and JUCE's tree.
    auto plain = std::make_unique<sketchxml::FastXmlDocument> ();
    // False is no error here. It sends the bytes to the general check, which either accepts them
    // or supplies the error text.
    const bool isPlain = readPlainSketch (data, size, *plain);
    SketchContainerCheck check;

    if (! isPlain)
    {
        check = checkSketchContainer (data, size);

        if (! check.ok)
            return failure (result, "refused", check.error);
    }

    result.sourceSha256 = fileSha256.isNotEmpty () ? fileSha256 : sha256Hex (data, size);

    // Hex digits may come in either case and with blanks around them.
    if (! result.sourceSha256.equalsIgnoreCase (request.sourceSha256.trim ()))
        return failure (result, "source_changed", "the file's bytes are not the ones probed");

    ChosenNotes chosen;

    if (isPlain)
    {
        if (! readChosenNotes (plain->getRoot (), request, result, chosen))
            return result;
    }
    else
    {
        // One parse serves the probe and the notes: the same bytes give the same tree.
        const auto root = juce::parseXML (check.text);

        // The root is null if JUCE could not parse the text; readChosenNotes dereferences it only
        // after summariseSketch has succeeded.
        if (! readChosenNotes (root.get (), request, result, chosen))
            return result;
    }

    // The parsed text is done with: the document is written into the memory it held.
    plain.reset ();
    check.text = {};
    return writeDocument (chosen, request, std::move (result));
}

} // namespace quirkstave
