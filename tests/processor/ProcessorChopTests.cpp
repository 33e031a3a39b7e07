#include "model/ChopExpansion.h"
#include "processor/ProcessorParts.h"
#include "processor/TransportAndPreview.h"
#include "sketch/SketchContainer.h"
#include "sketch/SketchDocument.h"
#include "tests/processor/ProcessorBlockSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/DenseSketchState.h"
#include "tests/support/NoteBuilder.h"

#include <malloc.h>

using namespace quirkstave;

using namespace quirkstave::test;

namespace
{
quirkstave::NoteData noteAt60 (bool chopped)
{
    quirkstave::NoteData n = quirkstave::test::noteOf (60, 0.5, 2.0).withVelocity (100);
    n.hasChop = chopped;
    n.Chop.CSlice = {0.0, 0.25, 0.5, 0.75, 1.0};
    n.Chop.rs = 0.2; // a lead part before the four slices
    return n;
}

struct Count
{
    int ons = 0;
    std::size_t allocations = 0;
};

// Plays the first three beats from the start, counting note-ons of key 60 and block allocations.
Count playFromStart (ProcessorRig& rig)
{
    rig.processor.getTransportAndPreview ().start (0.0);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    Count c;
    {
        AllocationScope scope;
        for (int b = 0; b < 600; ++b) // 3 beats at 120 bpm in 128-sample blocks of 48 kHz
        {
            midi.clear ();
            rig.processor.processBlock (rig.audio, midi);
            for (const auto m : midi)
                c.ons += m.numBytes == 3 && (m.data[0] & 0xf0) == 0x90 && m.data[1] == 60 && m.data[2] > 0;
        }
        c.allocations = scope.count ();
    }
    rig.processor.getTransportAndPreview ().stop ();
    for (int b = 0; b < 10; ++b)
        rig.run ();
    return c;
}
} // namespace

TEST (ProcessorChop, ChoppedNotesPlayAsTheirPiecesFromTheFirstBlockOfEachEdit)
{
    ProcessorRig rig;
    rig.processor.setInstrumentMode (InstrumentMode::synth);
    rig.processor.setLoopRange (0.0, 4.0);
    auto& sequence = rig.processor.getParts ().getMainSequence ();
    const std::vector<quirkstave::NoteData> chopped{noteAt60 (true)};
    const auto pieces = quirkstave::expandChoppedNotes (chopped).size ();
    ASSERT_EQ (pieces, 5u); // the lead part and four slices
    for (int b = 0; b < 20; ++b)
        rig.run ();

    // No message-thread turn between the edit and the blocks.
    sequence.setNotes (chopped);
    const auto expanded = playFromStart (rig);
    EXPECT_EQ (expanded.ons, (int) pieces);
    EXPECT_EQ (expanded.allocations, 0u);

    // An edit that takes the chop away plays the note whole again.
    sequence.setNotes ({noteAt60 (false)});
    const auto whole = playFromStart (rig);
    EXPECT_EQ (whole.ons, 1);
    EXPECT_EQ (whole.allocations, 0u);

    // And one that chops it again plays the pieces again.
    sequence.setNotes ({noteAt60 (false)});
    sequence.setNotes (chopped);
    EXPECT_EQ (playFromStart (rig).ons, (int) pieces);
}

TEST (ProcessorChop, AChoppedNoteOfAPlayedStatePlaysAsItsPieces)
{
    ProcessorRig rig;
    rig.processor.setInstrumentMode (InstrumentMode::synth);
    rig.processor.setLoopRange (0.0, 4.0);
    auto& sequence = rig.processor.getParts ().getMainSequence ();
    const std::vector<quirkstave::NoteData> chopped{noteAt60 (true)};
    const auto pieces = quirkstave::expandChoppedNotes (chopped).size ();
    ASSERT_EQ (pieces, 5u);
    for (int b = 0; b < 20; ++b)
        rig.run ();

    // A stored State holds the chopped note; the STATES panel plays it without switching.
    NoteSequence::SequenceState state;
    state.id = 1;
    state.name = "A";
    state.notes = std::make_shared<const std::vector<quirkstave::NoteData>> (chopped);
    sequence.setStates ({state}, 0, 2);
    ASSERT_TRUE (sequence.playStateNotes (1));

    EXPECT_EQ (playFromStart (rig).ons, (int) pieces);
}

namespace
{
std::size_t heapInUse ()
{
    const auto m = mallinfo2 ();
    return m.uordblks + m.hblkhd;
}
} // namespace

TEST (ProcessorChop, ManyChoppedNotesStayWithinTheExpansionBudget)
{
    constexpr int notes = 15500, ranges = 256;
    ProcessorRig rig;
    {
        const auto state = manyChoppedNotesState (notes, ranges);
        ASSERT_GT (state.getSize (), 40u << 20);
        rig.processor.setStateInformation (state.getData (), (int) state.getSize ());
    }

    // Nothing of the file is lost: every note keeps every range, for the next save.
    const auto kept = rig.processor.getParts ().getMainSequence ().getNotesCopy ();
    ASSERT_EQ (kept.size (), (std::size_t) notes);
    EXPECT_EQ (kept.back ().Chop.CRG.size (), (std::size_t) ranges);

    // An edit of one note publishes the whole list again, its expansion made anew.
    auto& sequence = rig.processor.getParts ().getMainSequence ();
    const auto before = heapInUse ();
    sequence.setNoteVelocity (kept.front ().id, 90);
    const auto grown = heapInUse () - std::min (before, heapInUse ());
    const auto* list = sequence.latestPublishedNotes ();
    ASSERT_NE (list, nullptr);
    ASSERT_NE (list->choppedNotes, nullptr);

    std::size_t pieces = 0, whole = 0;
    for (const auto& n : *list->choppedNotes)
        (n.hasChop ? whole : pieces) += 1;
    const quirkstave::ChopBudget budget;
    EXPECT_LE (pieces, budget.maxPieces);
    EXPECT_GT (pieces, budget.maxPieces - 2 * ranges) << "the budget is used, not refused outright";
    EXPECT_EQ (whole, list->notesPlayedWhole);
    EXPECT_EQ (pieces / ranges + whole, (std::size_t) notes) << "every note plays, chopped or whole";
    // Pieces of the budget and the whole notes' own ranges: far below the gigabytes of expanding all.
    EXPECT_LT (grown, (std::size_t) 256 << 20);

    rig.processor.getTransportAndPreview ().start (0.0);
    EXPECT_FALSE (rig.run ().isEmpty ()) << "the first notes still play in slices";
}

// A state of short forms that writes twice its size: the save of what loaded must load again, and
// a state whose save would pass the read cap does not load at all.
TEST (ProcessorChop, WhatADenseChopsStateSavesLoadsAgain)
{
    constexpr int ranges = 256;
    juce::MemoryBlock saved;
    {
        QuirkstaveAudioProcessor p;
        const auto state = manyChoppedNotesState (15500, ranges);
        p.setStateInformation (state.getData (), (int) state.getSize ());
        ASSERT_EQ (p.getParts ().getMainSequence ().getNoteCount (), 15500);
        p.getStateInformation (saved);
    }
    EXPECT_GT (saved.getSize (), (std::size_t) 64 << 20) << "past the cap the reader once had";
    EXPECT_LE (saved.getSize (), sketchlimits::maxWrittenBytes);

    QuirkstaveAudioProcessor reloaded;
    reloaded.setStateInformation (saved.getData (), (int) saved.getSize ());
    const auto notes = reloaded.getParts ().getMainSequence ().getNotesCopy ();
    ASSERT_EQ (notes.size (), 15500u);
    EXPECT_EQ (notes.back ().Chop.CRG.size (), (std::size_t) ranges);

    // 18,000 such notes write past the written cap: the state is refused and nothing changes.
    const auto tooMuch = manyChoppedNotesState (18000, ranges);
    ASSERT_LE (tooMuch.getSize (), sketchcontainer::maxForeignBytes) << "the text alone would be read";
    reloaded.setStateInformation (tooMuch.getData (), (int) tooMuch.getSize ());
    EXPECT_EQ (reloaded.getParts ().getMainSequence ().getNoteCount (), 15500);
}
