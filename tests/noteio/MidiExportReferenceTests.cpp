/*
 * Checks exported files with outside tools: a Python script that lists the MIDI events, and
 * fluidsynth, whose rendered audio a second script measures for pitch. Both tests build notes with
 * curvedNote and write into a ScratchFolder. The first compares channels, RPN setup and bend
 * values with the curves, the second the sounding frequencies. Python, fluidsynth and the sound
 * font at its fixed path have to be installed for them to pass.
 */
#include "noteio/MidiExport.h"
#include "tests/noteio/NoteIoTestSupport.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// Times run from 0 to 1 over the note's length and offsets are in semitones; an empty list leaves
// the note unbent.
NoteData curvedNote (int key, double start, double length, std::vector<std::pair<double, double>> points)
{
    PitchCurve pitch;
    for (auto [t, p] : points)
    {
        PitchPoint pt;
        pt.t = t;
        pt.p = p;
        pitch.push_back (pt);
    }
    return test::noteOf (key, start, length).withPitch (std::move (pitch));
}

juce::var dumpWithMido (const juce::File& file)
{
    return runPythonJson ("midi_dump.py", {file.getFullPathName ()});
}

std::vector<int> bytesOf (const juce::var& event)
{
    std::vector<int> out;
    if (auto* list = event["bytes"].getArray ())
        for (const auto& b : *list)
            out.push_back ((int) b);
    return out;
}
} // namespace

TEST (MidiExportReference, MidoSeesTheNotesChannelsRpnAndBends)
{
    ScratchFolder folder ("mido");
    MidiExportOptions options; // MPE, bend range 48
    options.includePressure = options.includeSlide = options.includePan = false;
    const std::vector<NoteData> notes{curvedNote (60, 0.0, 1.0, {{0.0, 0.0}, {1.0, 12.0}}),
                                      curvedNote (64, 0.5, 1.0, {}),
                                      curvedNote (67, 0.5, 2.0, {{0.0, -2.5}, {1.0, -2.5}})};
    const auto file = renderMidiExportFile (options, notes, {}, "Quirkstave_export", folder.path ());
    ASSERT_TRUE (file.existsAsFile ());

    const auto dump = dumpWithMido (file);
    ASSERT_TRUE (dump.isObject ()) << "mido could not read the file";
    EXPECT_EQ ((int) dump["ticksPerBeat"], 480);
    EXPECT_EQ ((int) dump["type"], 1);
    const auto* events = dump["tracks"][0].getArray ();
    ASSERT_NE (events, nullptr);

    std::vector<std::vector<int>> rpnWrites;
    std::vector<std::vector<int>> noteOns;
    std::map<int, std::vector<std::pair<int, int>>> bendsByChannel;

    for (int i = 0; i < events->size (); ++i)
    {
        const auto bytes = bytesOf ((*events)[i]);
        const int tick = (int) (*events)[i]["tick"];
        // Controller 6 carries an RPN's value. The RPN's number is read from the event just
        // before, so this relies on the exporter writing controller 100 directly ahead of it.
        if (bytes.size () == 3 && (bytes[0] & 0xF0) == 0xB0 && bytes[1] == 6)
            rpnWrites.push_back ({(bytes[0] & 0x0F) + 1, bytesOf ((*events)[i - 1])[2], bytes[2]});
        if (bytes.size () == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0)
            noteOns.push_back ({tick, (bytes[0] & 0x0F) + 1, bytes[1]});
        // Bends are 14 bits, low seven first: data bytes 0 and 0x40 give 64 << 7 = 8192, the
        // centre.
        if (bytes.size () == 3 && (bytes[0] & 0xF0) == 0xE0)
            bendsByChannel[(bytes[0] & 0x0F) + 1].push_back ({tick, bytes[1] | (bytes[2] << 7)});
    }

    // RPN 6 on channel 1 sets up an MPE zone of 15 member channels; RPN 0 is the bend range, 2
    // semitones on channel 1 and 48 on the members.
    std::vector<std::vector<int>> expectedRpn{{1, 6, 15}, {1, 0, 2}};
    for (int ch = 2; ch <= 16; ++ch)
        expectedRpn.push_back ({ch, 0, 48});
    EXPECT_EQ (rpnWrites, expectedRpn);
    EXPECT_EQ (noteOns, (std::vector<std::vector<int>>{{0, 2, 60}, {240, 3, 64}, {240, 4, 67}}));

    // The rising note: every bend sent on its channel matches its curve at that tick.
    const auto& rising = bendsByChannel[2];
    // Keeps the loop below from passing on an empty or thin list.
    ASSERT_GT (rising.size (), 30u);
    for (auto [tick, value] : rising)
    {
        const double beat = tick / 480.0;
        // The bend at tick 479 already holds the note's end value, so it is compared with the
        // curve one tick later, at beat 1. Half way, at tick 240, an offset of 6 gives 8192 + 6 /
        // 48 x 8192 = 9216.
        const double offset = notes[0].pitchOffsetAtBeat (std::min (beat + 1.0 / 480.0 * (tick == 479 ? 1 : 0), 1.0));
        EXPECT_NEAR (value, 8192 + offset / 48.0 * 8192.0, 1.0) << "tick " << tick;
    }
    // An unbent note still sends the centre at its start and again at the first step, 12 ticks on;
    // after that nothing changes, so nothing more is sent.
    EXPECT_EQ (bendsByChannel[3], (std::vector<std::pair<int, int>>{{240, 8192}, {252, 8192}}));
    EXPECT_EQ (bendsByChannel[4].front (),
               (std::pair<int, int>{240, (int) std::nearbyint (-2.5 / 48.0 * 8192.0) + 8192}));
}

namespace
{
/** Renders the notes through fluidsynth and measures each note's fundamental near a frequency. */
std::vector<double> renderAndMeasure (const ScratchFolder& folder, const juce::String& name,
                                      const std::vector<NoteData>& notes, const std::vector<double>& near)
{
    MidiExportOptions options;
    options.includePressure = options.includeSlide = options.includePan = false;
    const auto midi = renderMidiExportFile (options, notes, {}, "Quirkstave_export", folder.path ());
    const auto wav = folder.file (name + ".wav");
    // -F writes the audio to a file, and timeout stops a hung render after 60 seconds.
    runTool ({"timeout", "60", "fluidsynth", "-ni", "-g", "0.5", "-r", "44100", "-F", wav.getFullPathName (),
              "/usr/share/sounds/sf2/TimGM6mb.sf2", midi.getFullPathName ()},
             90000);
    // An empty result fails the caller's size assertion before anything is indexed.
    if (! wav.existsAsFile ())
        return {};

    juce::StringArray args{wav.getFullPathName ()};
    for (size_t i = 0; i < notes.size (); ++i)
    {
        // The probe listens from 0.3 to 1.3 s into the note, inside the 1.5 s that 3 beats last,
        // and in a band 5% either side of near[i]: 220 Hz gives 209 to 231.
        const double startSeconds = notes[i].start * 0.5; // 120 bpm
        args.addArray ({juce::String (startSeconds + 0.3), juce::String (startSeconds + 1.3),
                        juce::String (near[i] * 0.95), juce::String (near[i] * 1.05)});
    }

    std::vector<double> found;
    const auto result = runPythonJson ("f0_probe.py", args);
    if (auto* list = result.getArray ())
        for (const auto& f : *list)
            found.push_back ((double) f);
    return found;
}

double hzOf (double semitones)
{
    return 440.0 * std::pow (2.0, (semitones - 69.0) / 12.0);
}
} // namespace

TEST (MidiExportReference, FluidsynthSoundsThePitchesTheCurvesGive)
{
    ScratchFolder folder ("fluidsynth");
    ASSERT_TRUE (juce::File ("/usr/share/sounds/sf2/TimGM6mb.sf2").existsAsFile ());

    // One note at a time, each held at its own offset. The same keys unbent give each sample's
    // own tuning, so what is measured is the bend alone.
    const std::vector<NoteData> bent{curvedNote (57, 0.0, 3.0, {{0.0, 0.37}, {1.0, 0.37}}),
                                     curvedNote (60, 4.0, 3.0, {{0.0, -3.2}, {1.0, -3.2}}),
                                     curvedNote (64, 8.0, 3.0, {{0.0, 7.5}, {1.0, 7.5}})};
    std::vector<NoteData> plain;
    std::vector<double> nominal, bentNominal;
    for (const auto& n : bent)
    {
        plain.push_back (curvedNote (n.nn, n.start, n.len, {}));
        nominal.push_back (hzOf (n.nn));
        bentNominal.push_back (hzOf (n.nn + n.pitchOffsetAtBeat (n.start + 1.0)));
    }

    const auto reference = renderAndMeasure (folder, "plain", plain, nominal);
    const auto measured = renderAndMeasure (folder, "bent", bent, bentNominal);
    ASSERT_EQ (reference.size (), bent.size ());
    ASSERT_EQ (measured.size (), bent.size ());

    for (size_t i = 0; i < bent.size (); ++i)
    {
        // A bend of 7.5 semitones multiplies the unbent reading by 2^(7.5 / 12), about 1.542.
        const double expected = reference[i] * std::pow (2.0, bent[i].pitchOffsetAtBeat (bent[i].start + 1.0) / 12.0);
        const double cents = 1200.0 * std::log2 (measured[i] / expected);
        EXPECT_LT (std::abs (cents), 5.0) << "note " << i << ": " << measured[i] << " Hz, expected " << expected;
        // The search band is about 85 cents wide on either side, so this tighter limit rejects a
        // reference reading that merely sits at the band's edge.
        EXPECT_LT (std::abs (1200.0 * std::log2 (reference[i] / nominal[i])), 30.0) << "sample tuning of note " << i;
    }
}
