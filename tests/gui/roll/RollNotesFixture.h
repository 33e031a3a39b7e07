#pragma once

#include "gui/roll/PianoRollEditor.h"
#include "sketch/NoteXml.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/StoredForms.h"

#include <gtest/gtest.h>

namespace quirkstave::test
{

/** A roll with helpers to add notes, read them back from the model, and compare the notes and
    the undo depth before and after an edit. */
struct RollNotesFixture : RollFixture
{
    int add (int nn, double start, double len, PitchCurve points = {})
    {
        const int id = sequence.addNoteAt (nn, start, len);
        if (! points.empty ())
            sequence.setPitchPoints (id, points);
        roll.syncFromModel ();
        return id;
    }
    NoteData note (int id)
    {
        NoteData n;
        EXPECT_TRUE (sequence.getNote (id, n));
        return n;
    }
    std::size_t undoDepth ()
    {
        NoteSequence::ScopedEdit edit (sequence);
        return edit.getUndoStepCount ();
    }
    juce::String notesXml ()
    {
        juce::String text;
        for (const auto& n : sequence.getNotesCopy ())
            text << test::storedNoteXml (n)->toString () << "|" << n.id << "\n";
        return text;
    }
};

} // namespace quirkstave::test
