/*
 * Renders eight overlapping, gliding notes with the MIDI engine, writes the events to a Standard
 * MIDI File and has a Python script read it back. Both sides turn each event into a line of text,
 * so comparing the lines checks tick, order, channel and values at once. After that, the test
 * checks that each note starts once on a member channel and that the bend ahead of it carries its
 * micro-offset. The Python named by the build needs the mido module, or the script fails and the
 * test with it.
 */
#include "processor/MidiEngine.h"
#include "tests/processor/EngineTestSupport.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double tempo = 120.0;
constexpr int blockSize = 512;
// At 120 beats a minute this makes 1920 ticks a second, so one tick spans 25 samples and events
// closer than that may share a tick.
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

/** The same line for one of our own events, from the raw bytes. */
juce::String describeAsReader (int tick, const juce::MidiMessage& m)
{
    const auto prefix = juce::String (tick) + " ";
    // JUCE counts channels from 1 and mido from 0.
    const int channel = m.getChannel() - 1;

    // JUCE treats a note-on of velocity 0 as a note-off, while mido keeps it as note_on. A stream
    // with such an event would not match line for line.
    if (m.isNoteOn())
        return prefix + "on " + juce::String (channel) + " " + juce::String (m.getNoteNumber()) + " "
               + juce::String (m.getVelocity());
    if (m.isNoteOff())
        return prefix + "off " + juce::String (channel) + " " + juce::String (m.getNoteNumber()) + " "
               + juce::String (m.getVelocity());
    // JUCE gives the wheel as 0 to 16383 and mido as -8192 to 8191, so the centre is subtracted.
    if (m.isPitchWheel())
        return prefix + "bend " + juce::String (channel) + " " + juce::String (m.getPitchWheelValue() - 8192);
    if (m.isChannelPressure())
        return prefix + "pressure " + juce::String (channel) + " " + juce::String (m.getChannelPressureValue());

    return prefix + "cc " + juce::String (channel) + " " + juce::String (m.getControllerNumber()) + " "
           + juce::String (m.getControllerValue());
}
} // namespace

TEST (MpeMidiFile, IndependentReaderSeesTheChannelsKeysAndBendsWeMeant)
{
    std::vector<NoteData> notes;

    // Notes start 1.5 beats apart and last 3, so neighbours overlap and need channels of their
    // own. The last one runs from 10.5 to 13.5, inside the 16 beats rendered. Keys rise from 48 to
    // 69, each used once, which lets the search at the end find a note by its key.
    for (int i = 0; i < 8; ++i)
    {
        auto n = note (i + 1, 48 + i * 3, i * 1.5, 3.0, 60 + i * 8);
        n.PP = pitchLine (0.0, (i % 2 == 0 ? 1.0 : -1.0) * (i + 1)); // glides of up to 8 semitones
        n.PressP = line (0.2, 0.9);
        n.prEd = true;
        n.mp = i * 0.1;
        notes.push_back (n);
    }

    MidiEngine engine;
    engine.prepare (sampleRate, blockSize);
    juce::MidiMessageSequence track;
    juce::StringArray expected;
    juce::MidiBuffer block;
    block.ensureSize (65536);
    // 512 / 48000 * 120 / 60 is about 0.0213 beats, so 16 beats take about 750 blocks.
    const double beatsPerBlock = blockSize / sampleRate * tempo / 60.0;
    const int blocks = (int) std::ceil (16.0 / beatsPerBlock); // four bars of 4/4
    std::vector<int> onChannels, onKeys;

    // The loop runs one block past the four bars, and only that block passes false as the last
    // argument.
    for (int b = 0; b <= blocks; ++b)
    {
        block.clear();
        const double start = b * beatsPerBlock;
        engine.renderBlock (block, notes, start, start + beatsPerBlock, blockSize, b < blocks);

        for (const auto e : block)
        {
            // Sample 250 of the first block lies at 250 / 48000 * 2 = 0.0104 beats, which is tick
            // 10.
            const double beat = start + e.samplePosition / sampleRate * tempo / 60.0;
            const int tick = (int) std::llround (beat * ticksPerQuarter);
            auto message = e.getMessage();
            // MidiFile takes time stamps as ticks, so the tick replaces the sample position. The
            // expected line uses the same number.
            message.setTimeStamp (tick);
            track.addEvent (message);
            expected.add (describeAsReader (tick, message));

            if (message.isNoteOn())
            {
                onChannels.push_back (message.getChannel());
                onKeys.push_back (message.getNoteNumber());
            }
        }
    }

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);

    quirkstave::test::TempHome home;
    const auto path = home.path().getChildFile ("mpe.mid");
    {
        // The stream lives in its own scope so that it is flushed and closed before the reader
        // opens the file.
        juce::FileOutputStream stream (path);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (file.writeTo (stream));
    }

    juce::ChildProcess reader;
    ASSERT_TRUE (reader.start (juce::StringArray { QUIRKSTAVE_SYSTEM_PYTHON, "-c", readerScript,
                                                   path.getFullPathName() }));
    // The output is read to its end before the wait, since a child process can block on a full
    // pipe. It holds error text too, which the exit code check then prints.
    const auto output = reader.readAllProcessOutput();
    reader.waitForProcessToFinish (30000);
    ASSERT_EQ (reader.getExitCode(), 0u) << output;

    juce::StringArray read;
    read.addLines (output);
    read.removeEmptyStrings();

    // The reader sees exactly our stream: same order, channels, keys, velocities and bend values.
    ASSERT_EQ (read.size(), expected.size());

    for (int i = 0; i < read.size(); ++i)
        ASSERT_EQ (read[i], expected[i]) << "line " << i;

    // Every note of the sketch starts once, each on a member channel of the lower zone.
    ASSERT_EQ (onKeys.size(), notes.size());

    // Pairing by index works because the notes start in the order of the list.
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (onKeys[i], notes[i].nn);
        EXPECT_GE (onChannels[i], 2);
        EXPECT_LE (onChannels[i], 15);
    }

    // Read back, the bend before each note-on is the note's micro-offset over the 48-semitone range.
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto channel = juce::String (onChannels[i] - 1);
        int on = -1;

        // The spaces around the numbers keep channel 1 from matching 11. Keys are unique, so the
        // first hit is the note's start.
        for (int k = 0; k < read.size() && on < 0; ++k)
            if (read[k].contains (" on " + channel + " " + juce::String (notes[i].nn) + " "))
                on = k;

        ASSERT_GE (on, 0);
        // No bend can be -100000, so it marks that none was found yet. The search runs backwards
        // and stops at the nearest bend on the same channel.
        int bend = -100000;

        for (int k = on - 1; k >= 0 && bend == -100000; --k)
            if (read[k].contains (" bend " + channel + " "))
                bend = read[k].fromLastOccurrenceOf (" ", false, false).getIntValue();

        // Each glide starts at 0, so only the micro-offset is left at the note-on. For an offset
        // of 0.5 that is 0.5 / 48 * 8192, about 85 steps above the centre.
        EXPECT_EQ (bend, engine.bendFromSemitones (notes[i].mp) - 8192) << "note " << i;
    }
}
