#include "sketch/NoteXml.h"
#include "sketch/NotesDocument.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>

using namespace quirkstave;

namespace quirkstave
{
namespace
{
std::vector<NoteData> makeNotes (int count, int pointsPerNote)
{
    juce::Random random (42);
    std::vector<NoteData> notes;
    notes.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        // One draw after another, in this order: the same seed gives the same notes.
        const int key = 36 + random.nextInt (60);
        const double length = 0.25 + random.nextDouble ();
        const int velocity = 1 + random.nextInt (127);
        PitchCurve pitch;

        for (int p = 0; p < pointsPerNote; ++p)
            pitch.push_back ({p / double (std::max (1, pointsPerNote - 1)), random.nextDouble () * 4.0 - 2.0});

        notes.push_back (test::noteOf (key, i * 0.25, length).withVelocity (velocity).withPitch (std::move (pitch)));
    }

    return notes;
}

/** Heap in use, from the allocator's own books. */
std::size_t heapInUse ()
{
    const auto info = mallinfo2 ();
    return info.uordblks + info.hblkhd;
}

struct PeakTracker
{
    std::size_t base = heapInUse (), peak = 0;
    void sample () { peak = std::max (peak, heapInUse () - std::min (base, heapInUse ())); }
};

NotesDocumentHeader header ()
{
    NotesDocumentHeader h;
    h.appVersion = "0.9.10.6";
    return h;
}

// Heap peaks are taken in one untimed pass: asking the allocator walks its bins.
std::size_t writePeak (const std::vector<NoteData>& notes)
{
    PeakTracker tracker;
    auto tree = writeNotesXml (notes);
    tracker.sample ();
    const auto text = tree->toString ();
    tracker.sample ();
    return tracker.peak;
}

juce::String documentText (const std::vector<NoteData>& notes)
{
    juce::MemoryBlock text;
    writeNotesDocument (notes, header (), text);
    return juce::String::fromUTF8 (static_cast<const char*> (text.getData ()), static_cast<int> (text.getSize ()));
}

std::size_t readPeak (const juce::String& text)
{
    PeakTracker tracker;
    const auto root = juce::parseXML (text);
    tracker.sample ();
    const auto notes = readNotesXml (*root->getChildByName ("Notes"));
    tracker.sample ();
    return tracker.peak;
}

// Writing: notes -> element tree -> text, as the sketch writer and the extraction tool do.
void BM_WriteNotesDocument (benchmark::State& state)
{
    const auto notes = makeNotes ((int) state.range (0), (int) state.range (1));
    std::size_t bytes = 0;

    for (auto _ : state)
    {
        juce::MemoryBlock text;
        writeNotesDocument (notes, header (), text);
        bytes = text.getSize ();
        benchmark::DoNotOptimize (text.getData ());
    }

    state.counters["text_MB"] = double (bytes) / 1.0e6;
    state.counters["peak_MB"] = double (writePeak (notes)) / 1.0e6;
}

// Reading back: text -> element tree -> validated notes.
void BM_ReadNotesDocument (benchmark::State& state)
{
    const auto text = documentText (makeNotes ((int) state.range (0), (int) state.range (1)));

    for (auto _ : state)
    {
        const auto root = juce::parseXML (text);
        const auto notes = readNotesXml (*root->getChildByName ("Notes"));

        if (notes.size () != (size_t) state.range (0))
            state.SkipWithError ("notes lost");
    }

    state.counters["peak_MB"] = double (readPeak (text)) / 1.0e6;
}

// Element form only, as the sketch document uses it: notes -> "Notes" tree -> notes.
void BM_ElementsWriteAndRead (benchmark::State& state)
{
    const auto notes = makeNotes ((int) state.range (0), (int) state.range (1));

    for (auto _ : state)
    {
        const auto tree = writeNotesXml (notes);
        const auto back = readNotesXml (*tree);
        benchmark::DoNotOptimize (back.data ());
    }
}

// The whole trip the target is about: written as text and read back.
void BM_WriteAndReadBack (benchmark::State& state)
{
    const auto notes = makeNotes ((int) state.range (0), (int) state.range (1));

    for (auto _ : state)
    {
        const auto text = documentText (notes);
        const auto root = juce::parseXML (text);
        const auto back = readNotesXml (*root->getChildByName ("Notes"));
        benchmark::DoNotOptimize (back.data ());
    }
}

void sizes (benchmark::internal::Benchmark* b)
{
    for (int count : {1000, 20000})
        for (int points : {8, 64})
            b->Args ({count, points});

    b->Unit (benchmark::kMillisecond)->UseRealTime ();
}
} // namespace

BENCHMARK (BM_WriteNotesDocument)->Apply (sizes);
BENCHMARK (BM_ReadNotesDocument)->Apply (sizes);
BENCHMARK (BM_ElementsWriteAndRead)->Apply (sizes);
BENCHMARK (BM_WriteAndReadBack)->Apply (sizes);

} // namespace quirkstave
