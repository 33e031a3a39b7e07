// The extraction tool's speed goal: 20,000 notes of 8 pitch points from a 10 MB sketch in under
// 300 ms of wall time for the whole process (start, read, check, parse, validate, write, exit).

#include "extract/NoteExtraction.h"
#include "extract/SketchProbe.h"
#include "sketch/NoteXml.h"
#include "tests/extract/ExtractToolSupport.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
/** 20,000 notes of 8 pitch points each, in full precision: about 10 MB. */
struct BigSketch
{
    // The members initialise in this order, and the two paths below are built from the folder, so
    // it has to stay first. An unused name also means the destructor deletes only what this
    // instance created.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("quirkstave-extract-bench", "");
    juce::File sketch = folder.getChildFile ("big.qv");
    juce::File clip = folder.getChildFile ("clip.qvnotes");
    juce::MemoryBlock bytes;
    juce::String sha;

    BigSketch ()
    {
        folder.createDirectory ();
        juce::Random random (7);
        std::vector<NoteData> notes;
        notes.reserve (20000);

        for (int i = 0; i < 20000; ++i)
        {
            // One draw after another, in this order: the same seed gives the same notes.
            const int key = 36 + random.nextInt (60);
            // Lengths run from 0.25 to just under 1.25 while notes start 0.25 apart, so
            // neighbouring notes usually overlap.
            const double length = 0.25 + random.nextDouble ();
            const int velocity = 1 + random.nextInt (127);
            PitchCurve pitch;

            for (int p = 0; p < 8; ++p)
                pitch.push_back ({p / 7.0, random.nextDouble () * 4.0 - 2.0});

            notes.push_back (
                test::noteOf (key, i * 0.25, length).withVelocity (velocity).withPitch (std::move (pitch)));
        }

        // The container is kept in memory as well as on disk: the whole-process runs read the
        // file, the in-process ones use these bytes.
        bytes = sketchContainer (*sketchRoot (notes));
        writeBytes (sketch, bytes);
        sha = fileSha256 (sketch);
    }

    ~BigSketch () { folder.deleteRecursively (); }
};

/** What the finished child processes cost the system: faults show how much fresh memory a run
    touches, CPU time how much of the wall time is the tool's own work. */
struct ChildCost
{
    // The system's figures for children add up over the life of this program, so the cost of one
    // benchmark is the difference from this starting point. Create the object just before the
    // loop, or children that finished earlier count too.
    rusage start = now ();

    static rusage now ()
    {
        // RUSAGE_CHILDREN covers only children that have ended and been waited for, so a process
        // still running adds nothing yet.
        rusage usage{};
        ::getrusage (RUSAGE_CHILDREN, &usage);
        return usage;
    }

    static double seconds (const timeval& t) { return static_cast<double> (t.tv_sec) + t.tv_usec / 1.0e6; }

    // Call it after the loop, when the iteration count is final. The counters are averages per
    // run: 0.12 s of user time and 0.03 s of system time over 10 runs give a cpu_ms of 15.
    void report (benchmark::State& state) const
    {
        const auto end = now ();
        const auto runs = static_cast<double> (state.iterations ());
        state.counters["faults"] = static_cast<double> (end.ru_minflt - start.ru_minflt) / runs;
        state.counters["cpu_ms"] =
            1000.0
            * (seconds (end.ru_utime) - seconds (start.ru_utime) + seconds (end.ru_stime) - seconds (start.ru_stime))
            / runs;
    }
};

const BigSketch& bigSketch ()
{
    // Built on first use and shared by the benchmarks here, since generating 20,000 notes each
    // time would be slow. Its destructor removes the folder when the program exits.
    static const BigSketch instance;
    return instance;
}

void BM_ExtractWholeProcess (benchmark::State& state)
{
    // Fetched before the loop so that building the sketch is not timed.
    const auto& big = bigSketch ();
    const std::vector<std::string> argv{extractToolPath (),
                                        "extract",
                                        big.sketch.getFullPathName ().toStdString (),
                                        "--source-sha256",
                                        big.sha.toStdString (),
                                        "--overwrite",
                                        "--out",
                                        big.clip.getFullPathName ().toStdString ()};

    const ChildCost cost;

    for (auto _ : state)
    {
        const auto run = runProcess (argv);

        if (run.exitCode != 0)
            state.SkipWithError (run.out.c_str ());
    }

    cost.report (state);
    state.counters["sketch_MB"] = static_cast<double> (big.bytes.getSize ()) / 1.0e6;
    // Reads the size of the clip that the last run left behind, so it belongs after the loop.
    state.counters["clip_MB"] = static_cast<double> (big.clip.getSize ()) / 1.0e6;
}

void BM_ProbeWholeProcess (benchmark::State& state)
{
    const auto& big = bigSketch ();
    const std::vector<std::string> argv{extractToolPath (), "probe", big.sketch.getFullPathName ().toStdString ()};

    const ChildCost cost;

    for (auto _ : state)
        if (runProcess (argv).exitCode != 0)
            state.SkipWithError ("probe failed");

    // The same counters as for the extraction, so the two can be compared directly; the probe is
    // given no output path.
    cost.report (state);
}

// The same work inside one process, without start-up, file reading and publishing.
void BM_ExtractNotesInProcess (benchmark::State& state)
{
    const auto& big = bigSketch ();
    ExtractRequest request;
    request.sourceSha256 = big.sha;

    for (auto _ : state)
    {
        const auto result = extractNotes (big.bytes.getData (), big.bytes.getSize (), request);

        // The count must match the number of notes BigSketch generates, so change both together.
        // It keeps a fast but incomplete extraction from passing as a good time.
        if (! result.ok || result.noteCount != 20000)
            state.SkipWithError ("extraction failed");
    }
}
} // namespace

// The work of the first two happens in child processes, which this process's own CPU time does not
// include. Wall time is therefore what is reported and what decides the number of iterations; the
// third uses it too, so the figures compare.
BENCHMARK (BM_ExtractWholeProcess)->Unit (benchmark::kMillisecond)->UseRealTime ();
BENCHMARK (BM_ProbeWholeProcess)->Unit (benchmark::kMillisecond)->UseRealTime ();
BENCHMARK (BM_ExtractNotesInProcess)->Unit (benchmark::kMillisecond)->UseRealTime ();

#include "extract/SketchCheck.h"

namespace
{
void BM_CheckContainer (benchmark::State& state)
{
    const auto& big = bigSketch ();

    for (auto _ : state)
        benchmark::DoNotOptimize (checkSketchContainer (big.bytes.getData (), big.bytes.getSize ()).ok);
}

void BM_ParserWalk (benchmark::State& state)
{
    // The container check runs once, outside the loop, to get at the text; its own cost is what
    // BM_CheckContainer measures.
    const auto text = checkSketchContainer (bigSketch ().bytes.getData (), bigSketch ().bytes.getSize ()).text;

    for (auto _ : state)
        benchmark::DoNotOptimize (detail::measureParserNesting (text));
}

void BM_TagWalk (benchmark::State& state)
{
    const auto text = checkSketchContainer (bigSketch ().bytes.getData (), bigSketch ().bytes.getSize ()).text;

    for (auto _ : state)
        benchmark::DoNotOptimize (detail::measureTagNesting (text));
}

void BM_Parse (benchmark::State& state)
{
    const auto text = checkSketchContainer (bigSketch ().bytes.getData (), bigSketch ().bytes.getSize ()).text;

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text).get ());
}

// The fast reader on the same file, as the tool reads one in the program's plain form.
void BM_FastParse (benchmark::State& state)
{
    const auto& bytes = bigSketch ().bytes;

    for (auto _ : state)
    {
        // A new document for each pass, so no pass starts with the results of the one before, and
        // its destruction is timed too. The reader gets the whole container, whereas BM_Parse
        // starts from text already taken out of it.
        sketchxml::FastXmlDocument document;

        if (! readPlainSketch (bytes.getData (), bytes.getSize (), document))
            state.SkipWithError ("the sketch is not in the plain form");

        benchmark::DoNotOptimize (document.getRoot ());
    }
}

void BM_Sha (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (sha256Hex (bigSketch ().bytes.getData (), bigSketch ().bytes.getSize ()));
}
} // namespace

BENCHMARK (BM_CheckContainer)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ParserWalk)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TagWalk)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Parse)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FastParse)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Sha)->Unit (benchmark::kMillisecond);

#include "sketch/NoteValidation.h"
#include "sketch/NotesDocument.h"

namespace
{
void BM_ReadAndValidateNotes (benchmark::State& state)
{
    const auto root =
        juce::parseXML (checkSketchContainer (bigSketch ().bytes.getData (), bigSketch ().bytes.getSize ()).text);
    // Points into the tree that root owns, so root has to live as long as the loop.
    const auto* notesElement = root->getChildByName ("Notes");

    for (auto _ : state)
    {
        std::vector<NoteData> notes;
        // One budget serves all the notes of a pass, 160,000 pitch points together, and each pass
        // starts again from the full amount.
        std::size_t budget = extractionPointBudget;
        juce::String reason;

        for (auto* element : notesElement->getChildWithTagNameIterator ("Note"))
        {
            NoteData note;
            readValidNoteXml (*element, note, budget, reason, extractionNoteLimits);
            notes.push_back (std::move (note));
        }

        benchmark::DoNotOptimize (notes.data ());
    }
}

void BM_WriteDocument (benchmark::State& state)
{
    const auto root =
        juce::parseXML (checkSketchContainer (bigSketch ().bytes.getData (), bigSketch ().bytes.getSize ()).text);
    const auto notes = readNotesXml (*root->getChildByName ("Notes"));
    NotesDocumentHeader header;

    // Declared outside the loop, so every pass writes into the same block.
    juce::MemoryBlock text;
    for (auto _ : state)
    {
        writeNotesDocument (notes, header, text);
        benchmark::DoNotOptimize (text.getSize ());
    }
}
} // namespace

BENCHMARK (BM_ReadAndValidateNotes)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WriteDocument)->Unit (benchmark::kMillisecond);

namespace
{
void BM_WriteNotesTree (benchmark::State& state)
{
    const auto root =
        juce::parseXML (checkSketchContainer (bigSketch ().bytes.getData (), bigSketch ().bytes.getSize ()).text);
    const auto notes = readNotesXml (*root->getChildByName ("Notes"));

    for (auto _ : state)
        benchmark::DoNotOptimize (writeNotesXml (notes).get ());
}
} // namespace

BENCHMARK (BM_WriteNotesTree)->Unit (benchmark::kMillisecond);
