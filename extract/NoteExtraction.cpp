#include "extract/NoteExtraction.h"

#include "extract/SketchCheck.h"
#include "extract/SketchProbe.h"
#include "sketch/NoteValidation.h"
#include "sketch/NoteXml.h"

#include <algorithm>
#include <vector>

namespace quirkstave
{
namespace
{
ExtractResult failure (ExtractResult result, const char* code, const juce::String& error)
{
    result.ok = false;
    result.code = code;
    result.error = error;
    return result;
}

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

/** The rest of an extraction, once the file is known to be the one probed. */
template <typename Element>
ExtractResult extractFrom (const Element* root, const ExtractRequest& request, ExtractResult result)
{
    SketchProbe probe;
    probe.sha256 = result.sourceSha256;

    if (! detail::summariseSketch (root, probe))
        return failure (result, "refused", probe.error);

    const int patternId = request.pattern >= 0 ? request.pattern : probe.boundPattern;
    const PatternSummary* summary = nullptr;

    for (const auto& candidate : probe.patterns)
        if (candidate.id == patternId)
            summary = &candidate;

    if (summary == nullptr)
        return failure (result, "unknown_pattern", "no pattern with id " + juce::String (patternId));

    if (request.state >= 0)
    {
        bool listed = false;

        for (const auto& state : summary->states)
            listed = listed || state.id == request.state;

        if (! listed)
            return failure (result, "unknown_state",
                            "pattern " + juce::String (patternId) + " has no state " + juce::String (request.state));
    }

    const auto& owner = *notesOwner (*root, *summary);
    const Element* notesElement = nullptr;

    if (request.state < 0)
    {
        notesElement = owner.getChildByName ("Notes");
    }
    else
    {
        const Element* lastMatch = nullptr;

        if (auto* states = owner.getChildByName ("States"))
            for (auto* state : states->getChildWithTagNameIterator ("State"))
                if (state->getIntAttribute ("id", 0) == request.state)
                    lastMatch = state;

        notesElement = lastMatch != nullptr ? lastMatch->getChildByName ("Notes") : nullptr;

        if (notesElement == nullptr)
            return failure (result, "unknown_state",
                            "state " + juce::String (request.state) + " has no notes block");
    }

    std::vector<NoteData> notes;

    // Growing the list would move every note read so far; the limit bounds what is set aside.
    if (notesElement != nullptr)
        notes.reserve (static_cast<std::size_t> (std::min (notesElement->getNumChildElements(), maxExtractedNotes)));

    std::size_t budget = extractionPointBudget;
    juce::String reason;

    if (notesElement != nullptr)
    {
        int number = 0;

        for (auto* element : notesElement->getChildWithTagNameIterator ("Note"))
        {
            if (++number > maxExtractedNotes)
                return failure (result, "refused", "more than " + juce::String (maxExtractedNotes) + " notes");

            if (element->getNumChildElements() > maxNoteChildElements)
                return failure (result, "refused",
                                "note " + juce::String (number) + " carries more elements than a note can");

            NoteData note;

            if (! readValidNoteXml (*element, note, budget, reason, extractionNoteLimits))
                return failure (result, "refused", "note " + juce::String (number) + ": " + reason);

            // A clip stands alone: nothing in it may point at notes, groups or lanes of the sketch.
            note.id = 0;
            note.sgrp = 0;
            note.solo = false;
            note.exprCCLane = -1;
            note.wCC = -1;
            notes.push_back (std::move (note));
        }
    }

    NotesDocumentInfo info;
    info.appVersion = request.appVersion;
    info.patternName = summary->name;
    info.bpm = probe.bpm > 0.0 ? probe.bpm : 120.0;
    info.timeSigNum = 4;
    info.timeSigDen = 4;

    writeNotesDocument (notes, info, result.document);
    result.clipSha256 = sha256Hex (result.document.getData(), result.document.getSize());
    result.pattern = patternId;
    result.patternName = summary->name;
    result.state = request.state >= 0 ? request.state : 0;
    result.noteCount = static_cast<int> (notes.size());
    result.ok = true;
    return result;
}
} // namespace

ExtractResult extractNotes (const void* data, std::size_t size, const ExtractRequest& request)
{
    return extractNotes (data, size, request, {});
}

ExtractResult extractNotes (const void* data, std::size_t size, const ExtractRequest& request,
                            const juce::String& fileSha256)
{
    ExtractResult result;

    if (request.sourceSha256.trim().length() != 64)
        return failure (result, "bad_request", "source_sha256 (64 hex, from sketch_probe) is required");

    // A file in the program's own plain form is read without the text checks and JUCE's tree.
    sketchxml::FastXmlDocument plain;
    const bool isPlain = readPlainSketch (data, size, plain);
    SketchContainerCheck check;

    if (! isPlain)
    {
        check = checkSketchContainer (data, size);

        if (! check.ok)
            return failure (result, "refused", check.error);
    }

    result.sourceSha256 = fileSha256.isNotEmpty() ? fileSha256 : sha256Hex (data, size);

    if (! result.sourceSha256.equalsIgnoreCase (request.sourceSha256.trim()))
        return failure (result, "source_changed", "the file's bytes are not the ones probed");

    if (isPlain)
        return extractFrom (plain.getRoot(), request, std::move (result));

    // One parse serves the probe and the notes: the same bytes give the same tree.
    const auto root = juce::parseXML (check.text);
    return extractFrom (root.get(), request, std::move (result));
}

} // namespace quirkstave
