/*
 * Takes notes played slightly off the sixteenths through the quantize dialog and out to a MIDI
 * file, then has a separate reader confirm the ticks. The test selects the added notes, opens the
 * dialog from the roll, applies fixed settings and renders a copy of the sequence's notes to disk.
 * A short Python script prints the file's resolution and note-ons, which are compared as text. The
 * notes are selected and the roll synced before the dialog opens.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/tools/timing/QuantizeDialog.h"
#include "noteio/MidiExport.h"
#include "tests/gui/roll/RollNotesFixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

using namespace quirkstave;

namespace
{
/** The absolute ticks of the file's note-ons and its resolution, as python3-mido reads them. */
juce::StringArray noteOnTicksByMido (const juce::File& file)
{
    juce::ChildProcess python;
    const juce::String script = "import mido,sys\n"
                                "f=mido.MidiFile(sys.argv[1])\n"
                                "print('tpq',f.ticks_per_beat)\n"
                                "for t in f.tracks:\n"
                                "  now=0\n"
                                "  for m in t:\n"
                                "    now+=m.time\n"
                                "    if m.type=='note_on' and m.velocity>0: print(m.note,now)\n";
    // If Python cannot start, the empty array makes the caller's line count check fail, with 0
    // lines against 6.
    if (! python.start (juce::StringArray{"/usr/bin/python3", "-c", script, file.getFullPathName ()}))
        return {};
    const auto output = python.readAllProcessOutput ();
    // The read above returns once the script has closed its output, so this wait covers little
    // more than the exit itself.
    python.waitForProcessToFinish (20000);
    return juce::StringArray::fromLines (output.trim ());
}

struct QuantizeExport : test::RollNotesFixture
{
};
} // namespace

TEST_F (QuantizeExport, QuantizedNotesLeaveInAMidiFileOnTheGrid)
{
    // Played a little early and late around the sixteenths.
    const struct
    {
        int pitch;
        // In beats: 1.27 is nearest to the sixteenth at 1.25, and 1.25 x 960 = 1200.
        double start;
        int tick; // where the sixteenth lies at 960 ticks a beat
    } played[] = {{60, 0.03, 0}, {62, 1.27, 1200}, {64, 2.49, 2400}, {65, 3.74, 3600}, {67, 5.98, 5760}};
    std::set<int> ids;
    for (const auto& p : played)
        ids.insert (add (p.pitch, p.start, 0.5));
    roll.rollView.selectedNoteIds = ids;
    roll.syncFromModel ();

    roll.launchers.showQuantizeDialog ();
    auto* dialog = dynamic_cast<QuantizeDialog*> (roll.toolWindows.quantizeDialog.get ());
    ASSERT_NE (dialog, nullptr);
    // With inference off the division below is the one that counts. Full strength has to put 1.27
    // right on 1.25, since the ticks are compared exactly.
    dialog->settings.inferStartDivision = false;
    dialog->settings.startDivision = 4;
    dialog->settings.startStrength = 1.0f;
    dialog->settingsChanged ();
    dialog->apply ();

    MidiExportOptions options;
    options.channelMode = 0;
    options.ticksPerQuarter = 960;
    const auto folder = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots");
    folder.createDirectory ();
    const auto file =
        renderMidiExportFile (options, sequence.getNotesCopy (), {}, "Quirkstave_quantize_export", folder);
    ASSERT_TRUE (file.existsAsFile ());

    const auto lines = noteOnTicksByMido (file);
    // Deleted before the next assertion, which leaves the test when it fails and would otherwise
    // leave the file behind.
    file.deleteFile ();
    // One line per note-on and one for the resolution, so five notes give six lines.
    ASSERT_EQ (lines.size (), (int) std::size (played) + 1) << lines.joinIntoString ("|");
    EXPECT_EQ (lines[0], "tpq 960");
    for (int i = 0; i < (int) std::size (played); ++i)
        EXPECT_EQ (lines[i + 1], juce::String (played[i].pitch) + " " + juce::String (played[i].tick));
}
