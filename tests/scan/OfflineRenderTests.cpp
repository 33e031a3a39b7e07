/*
 * Renders short sketches through a small test instrument into real audio files, then checks the
 * files with soxi, sox and flac, so the result isn't judged by the code that wrote it. The
 * instrument plays a tone while it counts a note as held and keeps the messages it receives. A
 * test can thus look at both sides: the audio on disk and the MIDI that produced it. Options carry
 * plain pointers through which the render reports events, peak and progress.
 */
#include "scan/OfflineRender.h"
#include "tests/scan/ScanTestFiles.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using namespace quirkstave;
using namespace quirkstave::scan;

namespace
{
// A small instrument: a 440 Hz tone at the given level while any note is held.
struct ToneInstrument
{
    float level = 0.5f;
    // Note-ons minus note-offs; 0 after a render means that each start was matched by a release.
    int held = 0;
    double phase = 0.0, rate = 48000.0;
    std::vector<juce::MidiMessage> seen;

    // The returned function keeps a pointer to this instrument, which must therefore outlive the
    // render call.
    RenderCallback callback ()
    {
        return [this] (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
        {
            // Events are applied before the samples are made and their position in the block is
            // ignored, so a tone begins or ends at a block's edge.
            for (const auto m : midi)
            {
                const auto msg = m.getMessage ();
                seen.push_back (msg);
                // JUCE treats a note-on with velocity 0 as a note-off, so that counts down;
                // controllers leave the count alone.
                held += msg.isNoteOn () ? 1 : msg.isNoteOff () ? -1 : 0;
            }
            for (int i = 0; i < audio.getNumSamples (); ++i)
            {
                const float v = held > 0 ? level * (float) std::sin (phase) : 0.0f;
                phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / rate;
                for (int c = 0; c < audio.getNumChannels (); ++c)
                    audio.setSample (c, i, v);
            }
        };
    }
};

struct Render : ::testing::Test
{
    test::TempHome home;
    juce::File folder = home.path ().getChildFile ("render");
    void SetUp () override { folder.createDirectory (); }

    static juce::String tool (const juce::StringArray& args)
    {
        juce::String out;
        EXPECT_TRUE (test::runTool (args, &out)) << args.joinIntoString (" ");
        // Only the last line: sox warns about JUCE's short format chunk on the lines before it.
        return juce::StringArray::fromLines (out.trim ()).strings.getLast ().trim ();
    }
};
} // namespace

TEST_F (Render, FilesHaveTheirFormatDepthRateAndExactLength)
{
    struct Case
    {
        bool flac;
        int bits, rate;
        const char* soxBits;
    };
    // One bar at 120 BPM (2 s) and a 0.5 s tail; a 32-bit FLAC request is written as 24-bit.
    for (const auto& c : {Case{false, 16, 44100, "16"}, Case{false, 24, 48000, "24"}, Case{false, 32, 96000, "32"},
                          Case{true, 24, 48000, "24"}, Case{true, 32, 44100, "24"}})
    {
        ToneInstrument tone;
        // The instrument has to run at the file's rate to make 440 Hz.
        tone.rate = c.rate;
        RenderOptions o;
        o.flac = c.flac, o.bitDepth = c.bits, o.sampleRate = c.rate;
        o.startBeat = 0.0, o.endBeat = 4.0, o.tailSeconds = 0.5;
        // The results start at -1, which no render can report, so a value that was never written
        // shows up in the checks.
        int events = -1;
        float peak = -1.0f;
        std::atomic<float> progress{0.0f};
        o.eventCount = &events, o.peak = &peak, o.progress = &progress;
        // Named by the depth found in the file, so the last two cases share r24.flac. The later
        // render must replace the earlier file, or its rate and length would be wrong.
        const auto file = folder.getChildFile (juce::String ("r") + c.soxBits + (c.flac ? ".flac" : ".wav"));
        const std::vector<NoteData> notes{test::noteOf (69, 0.0, 2.0)};
        ASSERT_TRUE (renderSketchToAudioFile (file, tone.callback (), notes, o, nullptr));
        EXPECT_EQ (tool ({"soxi", "-r", file.getFullPathName ()}), juce::String (c.rate));
        EXPECT_EQ (tool ({"soxi", "-b", file.getFullPathName ()}), c.soxBits);
        EXPECT_EQ (tool ({"soxi", "-c", file.getFullPathName ()}), "2");
        // Four beats at 120 BPM are 2 s, plus the 0.5 s tail: at 44100 Hz that is 110250 samples.
        EXPECT_EQ (tool ({"soxi", "-s", file.getFullPathName ()}), juce::String ((int) (2.5 * c.rate)));
        if (c.flac)
        {
            // Decodes the whole stream, which finds damage that the header queries above would
            // miss.
            EXPECT_TRUE (test::runTool ({"flac", "-t", "-s", file.getFullPathName ()}));
        }
        EXPECT_GT (events, 0);
        EXPECT_NEAR (peak, 0.5f, 0.01f);
        EXPECT_FLOAT_EQ (progress.load (), 1.0f);
    }
}

TEST_F (Render, AnEmptyRangeRendersItsTailAndNotesAtTheEndAreNeverSeen)
{
    ToneInstrument tone;
    RenderOptions o;
    o.startBeat = 0.0, o.endBeat = 4.0, o.tailSeconds = 1.0;
    int events = -1;
    float peak = -1.0f;
    o.eventCount = &events, o.peak = &peak;
    const auto file = folder.getChildFile ("empty.wav");
    // The note starts exactly at the range's end, which is not part of the range. The length is
    // still 2 s plus a 1 s tail, 144000 samples at 48000 Hz.
    ASSERT_TRUE (renderSketchToAudioFile (file, tone.callback (), {test::noteOf (60, 4.0, 1.0)}, o, nullptr));
    EXPECT_EQ (tool ({"soxi", "-s", file.getFullPathName ()}), "144000");
    EXPECT_EQ (peak, 0.0f);
    for (const auto& m : tone.seen)
        EXPECT_FALSE (m.isNoteOn ()) << "a note at the range's end plays nothing";

    RenderOptions none;
    none.startBeat = none.endBeat = 0.0, none.tailSeconds = 0.0;
    const auto zero = folder.getChildFile ("zero.wav");
    // Zero beats and no tail still succeed and leave a valid file with 0 samples. The temporary
    // instrument lives until the end of this statement, long enough for the render.
    ASSERT_TRUE (renderSketchToAudioFile (zero, ToneInstrument ().callback (), {}, none, nullptr));
    EXPECT_TRUE (zero.existsAsFile ());
    EXPECT_EQ (tool ({"soxi", "-s", zero.getFullPathName ()}), "0");
}

TEST_F (Render, TheRenderEndsByReleasingWhatSounds)
{
    struct Case
    {
        int mode;
        bool controller123;
    };
    // Mode 1 is expected to put its notes on channel 1 and to send controller 123 there; mode 0
    // picks a channel from 2 to 15 for the note and sends no such controller on channel 1.
    for (const auto& c : {Case{1, true}, Case{0, false}})
    {
        ToneInstrument tone;
        RenderOptions o;
        o.midiOutputMode = c.mode;
        o.startBeat = 0.0, o.endBeat = 2.0, o.tailSeconds = 0.0;
        // The note runs past the range: the tail (none here) and the release end it.
        const auto file = folder.getChildFile ("release.wav");
        ASSERT_TRUE (renderSketchToAudioFile (file, tone.callback (), {test::noteOf (64, 1.0, 8.0)}, o, nullptr));
        // Controller 123 doesn't change the count, so in both modes a real note-off must have
        // arrived.
        EXPECT_EQ (tone.held, 0) << c.mode;
        bool saw123 = false;
        // MIDI channels start at 1 in JUCE, so 0 means that no note-off was seen and fails either
        // check below.
        int offChannel = 0;
        for (const auto& m : tone.seen)
        {
            saw123 = saw123 || (m.isController () && m.getControllerNumber () == 123 && m.getChannel () == 1);
            if (m.isNoteOff ())
                offChannel = m.getChannel ();
        }
        EXPECT_EQ (saw123, c.controller123) << c.mode;
        if (c.mode == 1)
        {
            EXPECT_EQ (offChannel, 1);
        }
        else
        {
            EXPECT_TRUE (offChannel >= 2 && offChannel <= 15);
        }
    }
}

TEST_F (Render, ACancelDeletesTheFileAndReleasesTheNotes)
{
    ToneInstrument tone;
    std::atomic<bool> cancel{false};
    int blocks = 0;
    auto inner = tone.callback ();
    // Wraps the instrument to count blocks and to raise the cancel flag from inside the tenth one.
    RenderCallback counting = [&] (juce::AudioBuffer<float>& a, juce::MidiBuffer& m)
    {
        inner (a, m);
        if (++blocks == 10)
            cancel = true; // during a block: it is rendered but not written
    };
    RenderOptions o;
    o.startBeat = 0.0, o.endBeat = 16.0;
    const auto file = folder.getChildFile ("cancel.wav");
    EXPECT_FALSE (renderSketchToAudioFile (file, counting, {test::noteOf (60, 0.0, 16.0)}, o, &cancel));
    EXPECT_FALSE (file.exists ());
    // The eleventh call carries the release, so the instrument isn't left with a hanging note
    // although the render was given up.
    EXPECT_EQ (tone.held, 0);
    EXPECT_EQ (blocks, 11) << "ten blocks and the release";
}

TEST_F (Render, NormalisingBringsThePeakToMinusOneDecibelAndMeasuresWhatIsWritten)
{
    struct Case
    {
        float level;
        bool flac;
        int bits;
        bool normalise;
        double expectDb;
    };
    // A level above full scale is written clamped in integer files: the peak is what they hold.
    for (const auto& c : {Case{0.25f, false, 24, true, -1.0}, Case{0.25f, true, 16, true, -1.0},
                          Case{1.5f, false, 16, false, 0.0}, Case{0.8912509f, false, 24, true, -1.0}})
    {
        ToneInstrument tone;
        tone.level = c.level;
        RenderOptions o;
        o.flac = c.flac, o.bitDepth = c.bits, o.normalise = c.normalise;
        o.startBeat = 0.0, o.endBeat = 4.0, o.tailSeconds = 0.0;
        float peak = 0.0f;
        o.peak = &peak;
        const auto file = folder.getChildFile (c.flac ? "n.flac" : "n.wav");
        ASSERT_TRUE (renderSketchToAudioFile (file, tone.callback (), {test::noteOf (60, 0.0, 4.0)}, o, nullptr));
        // No second file with the _norm ending may be left beside the result.
        EXPECT_FALSE (folder.getChildFile (c.flac ? "n_norm.flac" : "n_norm.wav").exists ());
        if (c.level > 1.0f)
        {
            EXPECT_FLOAT_EQ (peak, 1.0f);
        }
        juce::String stats;
        test::runTool ({"sox", file.getFullPathName (), "-n", "stats"}, &stats);
        const auto line = juce::StringArray::fromLines (stats).joinIntoString ("\n");
        // Takes the first column of sox's peak row, the figure for both channels together; the
        // per-channel figures follow after spaces.
        const auto peakLine = line.fromFirstOccurrenceOf ("Pk lev dB", false, false).trim ();
        const double db = peakLine.upToFirstOccurrenceOf (" ", false, false).getDoubleValue ();
        EXPECT_NEAR (db, c.expectDb, 0.01) << c.level << (c.flac ? " flac" : " wav");
    }

    // A silent render is left as written.
    ToneInstrument silent;
    silent.level = 0.0f;
    RenderOptions o;
    // With a peak of 0 no gain could reach -1 dB, so the render has to succeed without scaling.
    o.normalise = true;
    const auto file = folder.getChildFile ("s.wav");
    ASSERT_TRUE (renderSketchToAudioFile (file, silent.callback (), {test::noteOf (60, 0.0, 4.0)}, o, nullptr));
    EXPECT_TRUE (file.existsAsFile ());
}

TEST_F (Render, ScanRendersLiveInAFolderOfTheUsersOwn)
{
    const auto f = makeScanRenderFile ();
    EXPECT_TRUE (f.getFileName ().startsWith ("scan-render-"));
    EXPECT_TRUE (f.getFileName ().endsWith (".wav"));
    // The middle of the name differs from call to call, so its length is compared with a sample of
    // the same shape, 40 characters.
    EXPECT_EQ (f.getFileName ().length (), juce::String ("scan-render-20260101-120000-abcdef12.wav").length ());
    EXPECT_TRUE (f.getParentDirectory ().isAChildOf (home.path ()));
    struct stat info;
    // A result of 0 also shows that the folder already exists when the name is handed out.
    ASSERT_EQ (stat (f.getParentDirectory ().getFullPathName ().toRawUTF8 (), &info), 0);
    // The mask drops the file type bits from the mode; what remains must let the owner in and no
    // one else.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_EQ (audioExportTempFolder ().getFileName (), "Quirkstave_AudioExport");
}
