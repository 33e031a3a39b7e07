/*
 * Generates notes from each built-in equation, renders them to MIDI, and has the Python library
 * mido read the file back as an independent check. The script's output returns as lines of text,
 * which are compared with the generated notes by tick and key. The run needs /usr/bin/python3 with
 * mido installed, and it keeps the script and MIDI files in one scratch folder.
 */
#include "noteio/MidiExport.h"
#include "tools/equation/EquationGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quirkstave;

namespace
{
// Prints the file's sounding note-ons as "tick note", one a line, and the pitch-wheel count last.
const char* readerScript = R"PY(
import sys, mido
f = mido.MidiFile(sys.argv[1])
bends = 0
for track in f.tracks:
    tick = 0
    for m in track:
        tick += m.time
        if m.type == 'note_on' and m.velocity > 0:
            print(tick, m.note)
        elif m.type == 'pitchwheel':
            bends += 1
print('bends', bends)
)PY";

// Failures come back as a single line of text in place of the notes. The caller's check for a last
// line starting with "bends " then fails and prints that text.
juce::StringArray readWithMido (const juce::File& midi, const juce::File& script)
{
    juce::ChildProcess python;
    if (! python.start (juce::StringArray{"/usr/bin/python3", script.getFullPathName (), midi.getFullPathName ()}))
        return {"python3 did not start"};
    // The output is read before waiting for the exit: a child that fills the pipe blocks until
    // someone reads it, so waiting first could stall.
    const auto out = python.readAllProcessOutput ();
    python.waitForProcessToFinish (30000);
    if (python.getExitCode () != 0)
        return {"python3 failed: " + out};
    // Trimming drops the final newline, so the last line is the bend count and not an empty
    // string.
    return juce::StringArray::fromLines (out.trim ());
}
} // namespace

// Every built-in equation, in both modes, as a MIDI file a third-party reader agrees with: one
// note-on per note at its start and key, and bends for the gliding pieces.
TEST (EquationMidiExport, EveryPresetReadsBackWithMido)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile ();
    ASSERT_TRUE (folder.createDirectory ());
    const auto script = folder.getChildFile ("read.py");
    ASSERT_TRUE (script.replaceWithText (readerScript));

    MidiExportOptions options;
    options.channelMode = 3;
    // Must agree with the 480.0 used below to turn beats into ticks.
    options.ticksPerQuarter = 480;
    int files = 0;
    for (const auto& preset : equationPresets ())
        for (const bool notesMode : {false, true})
        {
            EquationGen::Settings settings;
            applyEquationPreset (preset, settings, false);
            settings.notesMode = notesMode;
            settings.snapMode = notesMode ? 1 : 0;
            const auto result = EquationGen::generate (settings);
            ASSERT_TRUE (result.error.isEmpty ()) << preset.name << ": " << result.error;
            ASSERT_FALSE (result.notes.empty ()) << preset.name;

            const auto midi = folder.getChildFile ("preset" + juce::String (files++) + ".mid");
            const auto bytes = renderMidiExport (options, result.notes, {});
            ASSERT_GT (bytes.getSize (), 0u) << preset.name;
            ASSERT_TRUE (midi.replaceWithData (bytes.getData (), bytes.getSize ()));

            auto lines = readWithMido (midi, script);
            ASSERT_FALSE (lines.isEmpty ());
            ASSERT_TRUE (lines[lines.size () - 1].startsWith ("bends ")) << lines.joinIntoString ("\n");
            const int bends = lines[lines.size () - 1].fromFirstOccurrenceOf (" ", false, false).getIntValue ();
            // With the count removed, the remaining lines are "tick note" pairs.
            lines.remove (lines.size () - 1);

            std::vector<std::pair<int, int>> want, got;
            bool bent = false;
            for (const auto& n : result.notes)
            {
                // A note at beat 1.5 is expected at tick 720. Rounding matters for starts that
                // fall between ticks.
                want.push_back ({(int) std::lround (n.start * 480.0), n.nn});
                // A note counts as bent once a curve point leaves its key by more than 0.001
                // semitone.
                for (const auto& p : n.PP)
                    bent = bent || std::abs (p.p) > 1e-3;
            }
            for (const auto& line : lines)
                got.push_back ({line.upToFirstOccurrenceOf (" ", false, false).getIntValue (),
                                line.fromFirstOccurrenceOf (" ", false, false).getIntValue ()});
            // The script prints track by track, so its order can differ from the generator's.
            // Sorted vectors also keep duplicates, so a doubled or lost note still shows.
            std::sort (want.begin (), want.end ());
            std::sort (got.begin (), got.end ());
            EXPECT_EQ (got, want) << preset.name << (notesMode ? " (Notes)" : " (Glide)");
            // Flat pieces are left unchecked here; a wheel message in them is no failure.
            if (bent)
            {
                EXPECT_GT (bends, 0) << preset.name << ": a bending note leaves as pitch-wheel moves";
            }
        }
    // The folder still holds the script and the MIDI files, so it has to be deleted with its
    // contents.
    folder.deleteRecursively ();
}
