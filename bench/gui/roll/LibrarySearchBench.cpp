/*
 * Measures how long the extensions library takes to answer one change of its search text. A run
 * writes extension folders and an online index to disk, passes the scanned extensions through the
 * registry, and only then builds the editor and opens the library. The timed loop sets a growing
 * prefix of a phrase and calls the search box's callback directly.
 */
#include "appearance/Theme.h"
#include "extensions/files/ExtensionFiles.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "gui/extensions/library/ExtensionsLibraryPanel.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollExtensionLibrary.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
/** 100 turned-on extensions and an online index of 500 entries (100 of them those), under a
    throw-away HOME. */
void writeLibrary ()
{
    const auto root = extensionsFolder ();
    // Each run starts from an empty folder, so nothing left by the run before changes the number
    // of installed extensions.
    root.deleteRecursively ();
    juce::Array<juce::var> entries;
    for (int i = 0; i < 500; ++i)
    {
        const auto id = "bench-" + juce::String (i);
        // Entries 0 to 99 exist both on disk and in the index under the same id; 100 to 499 are in
        // the index alone.
        if (i < 100)
        {
            const auto folder = root.getChildFile (id);
            folder.createDirectory ();
            folder.getChildFile ("manifest.json")
                .replaceWithText ("{\"id\": \"" + id + "\", \"name\": \"Bench tool " + juce::String (i)
                                  + "\", \"version\": \"1.0\", \"description\": \"Shapes velocities and curves\"}");
            folder.getChildFile ("main.js").replaceWithText (
                "qvz.command({id: 'c', title: 'Go', run: function () {}});");
        }
        // The raw pointer is handed to a juce::var below, which shares ownership by reference
        // count, so nothing here deletes it. The same holds for latest and index.
        auto* entry = new juce::DynamicObject ();
        entry->setProperty ("id", id);
        entry->setProperty ("name", "Bench tool " + juce::String (i));
        entry->setProperty ("author", "Bench");
        entry->setProperty ("category", i % 2 == 0 ? "Generators" : "Expression");
        entry->setProperty ("description", "Shapes velocities and curves of the notes it is given");
        auto* latest = new juce::DynamicObject ();
        latest->setProperty ("version", "1.0");
        entry->setProperty ("latest", juce::var (latest));
        entries.add (juce::var (entry));
    }
    auto* index = new juce::DynamicObject ();
    index->setProperty ("format", 1);
    index->setProperty ("extensions", entries);
    indexFilePath ().getParentDirectory ().createDirectory ();
    indexFilePath ().replaceWithText (juce::JSON::toString (juce::var (index)));
    ExtensionRegistry registry;
    registry.scan ({});
    for (const auto& info : registry.review)
        registry.trustCurrent (info);
}

/** One keystroke in the library's search box with 100 installed extensions and 500 online
    entries: the cards are filtered again (goal: 16 ms). */
void librarySearchKeystroke (benchmark::State& state)
{
    // Constructed before writeLibrary, which deletes the extensions folder it resolves. Being
    // static, it outlives both runs of the benchmark.
    static test::TempHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    writeLibrary ();
    Theme::get ().setSkinIndex (0);
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    roll.setBounds (0, 0, 1200, 800);
    roll.extensions.openExtensionsLibrary ();
    auto* panel = roll.extensions.library ().getPanel ();
    if (panel == nullptr)
    {
        state.SkipWithError ("the library did not open");
        return;
    }
    panel->setSource ((int) state.range (0));
    auto& box = panel->getSearchBox ();
    const juce::String typed = "bench tool 1";
    int at = 0;
    for (auto _ : state)
    {
        // The prefix length goes 1, 2, up to 12, then back to 1, so the text differs from the one
        // before it on each iteration.
        at = at >= typed.length () ? 1 : at + 1;
        // The editor posts its change; the box's callback is what the keystroke then runs.
        box.setText (typed.substring (0, at), false);
        box.onTextChange ();
    }
    // Read before the extension UI is closed, as panel is a plain pointer into it. The count
    // belongs to the last prefix typed, so it depends on the number of iterations.
    state.counters["cards"] = (double) panel->itemsView.items.size ();
    roll.closeExtensionUi ();
}
BENCHMARK (librarySearchKeystroke)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
