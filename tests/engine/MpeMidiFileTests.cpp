#include "engine/MidiEngine.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace quirkstave;

using namespace enginetest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double tempo = 120.0;
constexpr int blockSize = 512;
constexpr int ticksPerQuarter = 960;

// Reads a Standard MIDI File with mido and prints one line per channel message, with absolute ticks.
const char* readerScript = R"PY(
import sys, mido
f = mido.MidiFile(sys.argv[1])
for track in f.tracks:
    tick = 0
    for m in track:
        tick += m.time
        if m.type == 'note_on':
            print(tick, 'on', m.channel, m.note, m.velocity)
        elif m.type == 'note_off':
            print(tick, 'off', m.channel, m.note, m.velocity)
        elif m.type == 'pitchwheel':
            print(tick, 'bend', m.channel, m.pitch)
        elif m.type == 'aftertouch':
            print(tick, 'pressure', m.channel, m.value)
        elif m.type == 'control_change':
            print(tick, 'cc', m.channel, m.control, m.value)
)PY";

/** What the reader prints for the zone set-up at tick 0: the configuration message for 14 member
    channels, RPN 0 with its null pair on the manager (0) and on each member (48), a centred wheel. */
juce::StringArray zoneSetupAsRead ()
{
    juce::StringArray lines{"0 cc 0 101 0", "0 cc 0 100 6", "0 cc 0 6 14", "0 cc 0 38 0"};

    for (int channel = 0; channel <= 14; ++channel)
    {
        const auto cc = "0 cc " + juce::String (channel) + " ";
        const auto range = juce::String (channel == 0 ? 0 : 48);
        lines.addArray ({cc + "101 0", cc + "100 0", cc + "6 " + range, cc + "38 0", cc + "101 127", cc + "100 127"});
    }

    lines.add ("0 bend 0 0");
    return lines;
}
} // namespace

TEST (MpeMidiFile, IndependentReaderSeesTheChannelsKeysAndBendsWeMeant)
{
    // Half a sample past a round beat, so no event sits on a sample or tick boundary.
    const double h = 0.5 / 24000.0;
    std::vector<NoteData> notes{note (1, 60, 1.01 + h, 1.0, 100), note (2, 64, 1.52 + h, 1.0, 90),
                                note (3, 67, 2.03 + h, 0.5, 80)};
    notes[0].mp = 0.1;            // 0.1 / 48 * 8192 = 17.07 -> 17
    notes[1].mp = -0.25;          // -42.67 -> -43
    notes[2].mp = 168.0 / 8192.0; // exactly 3.5 -> 4, the even neighbour

    MidiEngine engine;
    engine.prepare (sampleRate, blockSize);
    juce::MidiMessageSequence track;
    juce::MidiBuffer block;
    block.ensureSize (65536);
    const double beatsPerBlock = blockSize / sampleRate * tempo / 60.0;
    const int blocks = (int) std::ceil (4.0 / beatsPerBlock);

    for (int b = 0; b <= blocks; ++b)
    {
        block.clear ();
        const double start = b * beatsPerBlock;
        engine.renderBlock (block, notes, start, start + beatsPerBlock, blockSize, b < blocks);

        for (const auto e : block)
        {
            const double beat = start + e.samplePosition / sampleRate * tempo / 60.0;
            auto message = e.getMessage ();
            message.setTimeStamp ((double) std::llround (beat * ticksPerQuarter));
            track.addEvent (message);
        }
    }

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);

    quirkstave::test::TempHome home;
    const auto path = home.path ().getChildFile ("mpe.mid");
    {
        juce::FileOutputStream stream (path);
        ASSERT_TRUE (stream.openedOk ());
        ASSERT_TRUE (file.writeTo (stream));
    }

    juce::ChildProcess reader;
    ASSERT_TRUE (
        reader.start (juce::StringArray{QUIRKSTAVE_SYSTEM_PYTHON, "-c", readerScript, path.getFullPathName ()}));
    const auto output = reader.readAllProcessOutput ();
    reader.waitForProcessToFinish (30000);
    ASSERT_EQ (reader.getExitCode (), 0u) << output;

    juce::StringArray read;
    read.addLines (output);
    read.removeEmptyStrings ();

    // Worked out by hand: 24000 samples and 960 ticks a beat, so a sample is 0.04 tick. Note 1
    // starts at sample 176 of block 47 (tick 969.6), its expression one sample before, the forced
    // refresh on the 128-sample grid at sample 256; it ends at the start of block 95 (tick 1945.6)
    // with the default release velocity 64. A note without curves starts at full pressure, slide
    // 64 and pan 63. Note 3 takes channel 4, the freed channel 2 being reused last.
    auto expected = zoneSetupAsRead ();
    expected.addArray ({"970 bend 1 17",    "970 pressure 1 127", "970 cc 1 74 64",      "970 cc 1 10 63",
                        "970 on 1 60 100",  "973 bend 1 17",      "1459 bend 2 -43",     "1459 pressure 2 127",
                        "1459 cc 2 74 64",  "1459 cc 2 10 63",    "1459 on 2 64 90",     "1464 bend 2 -43",
                        "1946 off 1 60 64", "1949 bend 3 4",      "1949 pressure 3 127", "1949 cc 3 74 64",
                        "1949 cc 3 10 63",  "1949 on 3 67 80",    "1951 bend 3 4",       "2437 off 2 64 64",
                        "2437 off 3 67 64"});

    ASSERT_EQ (read.size (), expected.size ()) << output;

    for (int i = 0; i < read.size (); ++i)
        EXPECT_EQ (read[i], expected[i]) << "line " << i;
}
