/*
 * Times the script side of extensions: calling a command or a tool preview, applying note updates
 * to a sequence, reading a MIDI file into script form and computing the signature of the
 * extensions folder. The script benchmarks write a small extension to disk, load it once and then
 * call into it repeatedly. Input is built before the timed loop, so only the call under test and
 * its per-pass result objects are measured. Sequences live across iterations, so later passes work
 * on notes that earlier ones have already updated.
 */
#include "extensions/files/ExtensionFiles.h"
#include "extensions/runtime/Extension.h"
#include "extensions/script/MidiScriptFile.h"
#include "extensions/script/ScriptNoteJson.h"
#include "extensions/script/ScriptResult.h"
#include "settings/Folders.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

using namespace quirkstave;

namespace
{
/** A throw-away HOME for the whole program: the extension folders live below it. */
test::TempHome& benchHome ()
{
    // Created on the first call and kept until the program exits, so the benchmarks that need it
    // share one home.
    static test::TempHome home;
    return home;
}

juce::File benchFolder (const juce::String& name)
{
    benchHome ();
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ext-bench-" + name);
    // Clears what an earlier run left under the same name, so a loaded extension consists of just
    // the files written after this.
    folder.deleteRecursively ();
    folder.createDirectory ();
    return folder;
}

// Writes a manifest and a main.js into a fresh folder and loads them. Returns null when loading
// fails, so callers test the result before use. The id is placed unescaped in the JSON and in the
// folder name, so it must be plain text that suits both.
std::unique_ptr<Extension> loadScript (const juce::String& id, const juce::String& script)
{
    auto folder = benchFolder (id);
    folder.getChildFile ("manifest.json").replaceWithText ("{\"id\": \"" + id + "\", \"name\": \"" + id + "\"}");
    folder.getChildFile ("main.js").replaceWithText (script);
    auto extension = std::make_unique<Extension> ();
    juce::String error;
    if (! loadExtension (*extension, folder, {}, error))
        return nullptr;
    return extension;
}

NoteData noteWithPoints (int i, int points)
{
    NoteData note;
    note.nn = 40 + i % 40;
    note.start = i * 0.25;
    note.len = 0.25;
    for (int k = 0; k < points; ++k)
    {
        PitchPoint p;
        // Spreads the points evenly from 0 to 1, which takes at least two of them: with 2 points t
        // is 0 and 1, with 20 it moves in steps of 1/19. A single point would divide zero by zero.
        p.t = k / (double) (points - 1);
        p.p = (k % 3) * 0.5;
        note.PP.push_back (p);
    }
    return note;
}

/** An empty command call while 20 extensions each hold 10 MB, the collection after it included. */
void emptyCallWithTwentyLoaded (benchmark::State& state)
{
    std::vector<std::unique_ptr<Extension>> loaded;
    // Each array has 1,310,720 doubles of 8 bytes, 10,485,760 bytes in all. The script's global
    // variable keeps it reachable, so it stays alive between calls.
    for (int i = 0; i < 20; ++i)
        if (auto e = loadScript ("big" + juce::String (i), "var held = new Float64Array(1310720).fill(1.5);"
                                                           "qvz.command({id: 'c', run: function () { return {}; }});"))
            loaded.push_back (std::move (e));
    if (loaded.size () != 20)
        return state.SkipWithError ("the extensions did not load");
    juce::var ctx (new juce::DynamicObject ());
    for (auto _ : state)
    {
        juce::String error;
        benchmark::DoNotOptimize (loaded[7]->runCommand ("c", ctx, {}, error));
    }
}
BENCHMARK (emptyCallWithTwentyLoaded)->Unit (benchmark::kMillisecond);

/** A preview that moves 500 notes of 20 pitch points each: the script call and the result's
    application. */
void previewOfFiveHundredNotes (benchmark::State& state)
{
    auto extension =
        loadScript ("preview", "qvz.tool({id: 't', preview: function (s, ctx) {"
                               " return {update: ctx.notes.map(function (n) {"
                               " return {id: n.id, pitch: n.pitch + 1, pitchCurve: n.pitchCurve}; })}; }});");
    if (extension == nullptr)
        return state.SkipWithError ("the tool did not load");
    NoteSequence sequence;
    for (int i = 0; i < 500; ++i)
        sequence.addNote (noteWithPoints (i, 20));
    juce::Array<juce::var> notes;
    for (const auto& n : sequence.getNotesCopy ())
        notes.add (noteToScriptJson (n, true));
    juce::var ctx (new juce::DynamicObject ());
    // The notes are turned into script form once. Each iteration therefore sends the same pitches
    // and asks for the same raised ones, instead of climbing a step further every time.
    ctx.getDynamicObject ()->setProperty ("notes", notes);
    for (auto _ : state)
    {
        juce::String error;
        const auto result = extension->runToolPreview ("t", {}, ctx, {}, error);
        std::set<int> changed;
        std::vector<int> added;
        juce::StringArray problems;
        benchmark::DoNotOptimize (applyScriptNoteUpdates (sequence, result, false, &changed, added, problems));
    }
}
BENCHMARK (previewOfFiveHundredNotes)->Unit (benchmark::kMillisecond);

/** 20,000 updates applied as one step. */
void twentyThousandUpdates (benchmark::State& state)
{
    NoteSequence sequence;
    juce::Array<juce::var> updates;
    for (int i = 0; i < 20000; ++i)
    {
        // The updates use the ids that addNote returned, so each one refers to a note that is in
        // the sequence.
        const int id = sequence.addNote (noteWithPoints (i, 2));
        auto* u = new juce::DynamicObject ();
        u->setProperty ("id", id);
        // Cycles through 1 to 127: i = 126 gives 127 and i = 127 starts again at 1.
        u->setProperty ("velocity", 1 + i % 127);
        updates.add (juce::var (u));
    }
    juce::var result (new juce::DynamicObject ());
    result.getDynamicObject ()->setProperty ("update", updates);
    for (auto _ : state)
    {
        // Taken inside the loop, so the cost of the undo snapshot counts as part of the step.
        sequence.pushUndoSnapshot ();
        std::vector<int> added;
        juce::StringArray problems;
        benchmark::DoNotOptimize (applyScriptNoteUpdates (sequence, result, true, nullptr, added, problems));
    }
}
BENCHMARK (twentyThousandUpdates)->Unit (benchmark::kMillisecond);

/** A MIDI file of 1,000,000 note events read into script form. */
void millionMidiEvents (benchmark::State& state)
{
    juce::MidiMessageSequence track;
    for (int i = 0; i < 500000; ++i)
    {
        // A note starts every 10 ticks and ends 5 ticks later, before the next begins, so the
        // events are added in time order and no two notes overlap.
        track.addEvent (juce::MidiMessage::noteOn (1, 60 + i % 12, (juce::uint8) 100), i * 10.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60 + i % 12), i * 10.0 + 5.0);
    }
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    const auto bytes = out.getMemoryBlock ();
    for (auto _ : state)
    {
        juce::var parsed;
        benchmark::DoNotOptimize (midiFileToScriptJson (bytes, parsed));
    }
}
BENCHMARK (millionMidiEvents)->Unit (benchmark::kMillisecond);

/** The folder watch's signature over 20 extensions of 50 files. */
void watchTick (benchmark::State& state)
{
    // Must come before the folder is looked up, so that the 1,000 files land in the throw-away
    // home and not in the user's own documents.
    benchHome ();
    const auto root = documentsDataFolder ().getChildFile ("Extensions");
    for (int e = 0; e < 20; ++e)
        for (int f = 0; f < 50; ++f)
        {
            const auto file =
                root.getChildFile ("ext" + juce::String (e)).getChildFile ("f" + juce::String (f) + ".js");
            file.getParentDirectory ().createDirectory ();
            file.replaceWithText ("// " + juce::String (f));
        }
    for (auto _ : state)
        benchmark::DoNotOptimize (extensionFolderSignature ());
}
BENCHMARK (watchTick)->Unit (benchmark::kMillisecond);
} // namespace
