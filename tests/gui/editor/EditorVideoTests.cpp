/*
 * Drives the editor's video window through the File menu, the sketch's stored values and the
 * editor's tick, then checks the window, its clock label and what the sketch holds. Apart from the
 * clock table, which calls chooseVideoClock alone, each test builds a processor and then an editor
 * on it, and reaches the window through videoState (). The sketch's video values are shared state,
 * so the tests read and write them under valuesLock. A window opened by the menu shows nothing of
 * the clock until ticks run, so the order of blocks, ticks and menu calls is part of what is
 * tested. The last test goes out to a real screen and a JACK server, and is skipped where either
 * is missing.
 */
#include "gui/editor/EditorMenus.h"
#include "gui/editor/EditorVideo.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/Arrangement.h"
#include "model/NoteSequence.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/SketchDocumentState.h"
#include "processor/TransportAndPreview.h"
#include "settings/AppSettings.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"
#include "tests/video/VideoFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace quirkstave;

namespace
{

// Flattens the Import submenu to "id text" strings, so one comparison checks both the command
// number and its wording. The menu is built anew on each call and therefore shows the state of
// that moment: a list taken before a video was opened has to be fetched again. Without an Import
// submenu the list is empty.
juce::StringArray importItems (QuirkstaveAudioProcessorEditor& editor)
{
    juce::StringArray out;
    // Kept in a local because the iterators below walk the menu's own items, which have to outlive
    // both loops.
    const auto menu = editor.getMenus ().buildFileMenu ();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        if (it.getItem ().text == "Import" && it.getItem ().subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem ().subMenu); sub.next ();)
                if (! sub.getItem ().isSeparator)
                    out.add (juce::String (sub.getItem ().itemID) + " " + sub.getItem ().text);
    return out;
}

using test::pumpUntil;

// The copy to return is made before the lock is released, so the caller compares a string of its
// own while the sketch may change again.
juce::String rememberedPath (QuirkstaveAudioProcessor& p)
{
    const juce::ScopedLock sl (p.sketchDoc.valuesLock);
    return p.sketchDoc.values.videoPath;
}

} // namespace

TEST (EditorVideo, TheFileMenuImportsOpensAndClosesTheVideo)
{
    const auto clip = test::numberedFrames ();
    ASSERT_TRUE (clip.existsAsFile ());
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto items = importItems (editor);
    EXPECT_TRUE (items.contains ("41 Video..."));
    EXPECT_FALSE (items.contains ("40 Video Window"));

    // Stands in for the file chooser and answers within the call, which is why the window can be
    // asked for straight after the menu command.
    editor.chooseVideoForTest = [clip] (std::function<void (const juce::File&)> answer) { answer (clip); };
    editor.getMenus ().handleFileMenuResult (41);
    auto* window = editor.videoState ().window.get ();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->loaded);
    EXPECT_TRUE (window->isOnDesktop ());
    EXPECT_EQ (rememberedPath (processor), clip.getFullPathName ()) << "stored into the sketch at once";
    {
        // The braces end the lock with the reads, before the editor is called again.
        const juce::ScopedLock sl (processor.sketchDoc.valuesLock);
        // At 25 frames a second one frame lasts 0.04 s, so the stored offset of 0.08 s is two
        // frames. The times and beats expected further down rest on these two values.
        EXPECT_NEAR (processor.sketchDoc.values.videoFps, 25.0, 1e-9);
        EXPECT_NEAR (processor.sketchDoc.values.videoTimeOffset, 0.08, 1e-9);
    }
    // Opening the video changes the submenu: 40 and 42 are offered only with a video there, while
    // 41 was there from the start.
    items = importItems (editor);
    EXPECT_TRUE (items.contains ("40 Video Window"));
    EXPECT_TRUE (items.contains ("42 Close Video"));

    // The tick drives the window: stopped, the video follows the roll marker.
    editor.getPianoRoll ().playheadMarker = 0.96;
    // The wanted frame need not be there after one tick, so the tick is repeated while messages
    // are pumped. At half a second a beat, marker 0.96 is 0.48 s, and the 0.08 s offset makes it
    // 0.56 s, the start of a frame (14 x 0.04).
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            videoTick (editor);
            auto& player = window->content->player;
            // The engine can still be null on early rounds, hence the check before its frame time
            // is read.
            return player.engine != nullptr && std::abs (player.engine->shownFrameTime () - (0.08 + 0.48)) < 1e-6;
        }));
    // Stopped without a host position: the roll marker (the standalone names no clock).
    EXPECT_EQ (window->clockLabel, processor.getParts ().getRollHost ().isPlugin () ? "roll marker" : "");

    // Stepping a frame moves the roll marker through the seekRoll callback.
    window->content->stepFrame (1);
    // One frame of 0.04 s is 0.08 beat at this tempo: 0.96 + 0.08 = 1.04.
    EXPECT_NEAR (editor.getPianoRoll ().playheadMarker, 1.04, 1e-9);

    // A marker set in the window has to reach the sketch's own list, where it later outlives the
    // closing of the video.
    window->addMarker (0.2, "hit");
    {
        const juce::ScopedLock sl (processor.sketchDoc.valuesLock);
        ASSERT_EQ (processor.sketchDoc.videoMarkers.size (), 1u);
        EXPECT_EQ (processor.sketchDoc.videoMarkers[0].label, "hit");
    }

    // A loaded sketch state without a video closes the window.
    showVideoWindow (editor, false);
    EXPECT_EQ (editor.videoState ().window.get (), window) << "the same window comes to the front";
    // Closing empties the editor's pointer, so the local window must not be used from here on; the
    // checks below ask the editor and the sketch instead.
    editor.getMenus ().handleFileMenuResult (42);
    EXPECT_EQ (editor.videoState ().window, nullptr);
    EXPECT_EQ (rememberedPath (processor), "");
    {
        // Closing forgets only what names the file: path and frame rate go back to empty and 0,
        // while offset and markers are kept.
        const juce::ScopedLock sl (processor.sketchDoc.valuesLock);
        EXPECT_EQ (processor.sketchDoc.values.videoFps, 0.0);
        EXPECT_NEAR (processor.sketchDoc.values.videoTimeOffset, 0.08, 1e-9) << "the offset stays";
        EXPECT_EQ (processor.sketchDoc.videoMarkers.size (), 1u) << "the markers stay";
    }
    EXPECT_FALSE (importItems (editor).contains ("42 Close Video"));
}

// The values are written straight into the sketch here, as a load would leave them, without the
// menu. That separates a remembered path from a file the user has just chosen: the first gives a
// window with a load button, the second a loaded video.
TEST (EditorVideo, ALoadedSketchReappliesOrClosesTheWindow)
{
    const auto clip = test::numberedFrames ();
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    {
        // All three values are set under one lock, so no reader can see the new path with the old
        // anchor or on-top flag.
        const juce::ScopedLock sl (processor.sketchDoc.valuesLock);
        processor.sketchDoc.values.videoPath = clip.getFullPathName ();
        processor.sketchDoc.values.videoAnchorSec = 1.5;
        processor.sketchDoc.values.videoOnTop = false;
    }
    showVideoWindow (editor, false);
    auto* window = editor.videoState ().window.get ();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (window->loaded) << "a remembered file is offered, not opened";
    EXPECT_TRUE (window->content->remembered.isVisible ());
    // The button shows the file's name alone, although the sketch holds the full path.
    EXPECT_EQ (window->content->remembered.label, "LOAD numbered25.mp4");
    EXPECT_EQ (window->video.anchorSec, 1.5);
    EXPECT_FALSE (window->isAlwaysOnTop ());

    {
        // A change behind the open window's back: the poll has to carry the new anchor into the
        // window's own copy, which still holds 1.5.
        const juce::ScopedLock sl (processor.sketchDoc.valuesLock);
        processor.sketchDoc.values.videoAnchorSec = 2.5;
    }
    pollVideoWindow (editor);
    EXPECT_EQ (window->video.anchorSec, 2.5);
    {
        const juce::ScopedLock sl (processor.sketchDoc.valuesLock);
        // An empty path means no video, and the next poll closes the window for it. As above, the
        // local pointer is dead after that.
        processor.sketchDoc.values.videoPath = {};
    }
    pollVideoWindow (editor);
    EXPECT_EQ (editor.videoState ().window, nullptr);
}

// A table over the pure choice of clock: no window, processor or time is involved, so every row
// can be compared exactly.
TEST (EditorVideo, TheTickChoosesTheClock)
{
    // One row: the name printed on failure, the input, then the expected beat, playing, hold and
    // label in that order. The rows are filled by position, so a new field has to be added to each
    // of them.
    struct Case
    {
        const char* what;
        VideoClockInput in;
        double beat;
        bool playing, hold;
        const char* label;
    };
    // Every source gets a beat of its own: pattern 5, roll transport 7, host 9, roll marker 3. The
    // beat that comes out therefore tells which source was chosen. The seven flags are positional
    // and all bool, so a swapped pair would still compile.
    auto input = [] (bool plugin, bool own, bool host, bool song, bool hasHost, bool moved, bool sounding)
    {
        VideoClockInput in;
        in.plugin = plugin;
        in.ownPlaying = own;
        in.hostPlaying = host;
        in.songMode = song;
        in.hasHostPosition = hasHost;
        in.hostCursorMoved = moved;
        // Left unset, the pattern counts as silent. With the playlist playing, that is the row
        // that expects a hold at the marker's 3.0.
        if (sounding)
            in.patternBeat = 5.0; // the roll's pattern under song beat 7
        in.ownBeat = 7.0;
        in.hostPosition = 9.0;
        in.rollMarker = 3.0;
        return in;
    };
    // A stopped plug-in whose host cursor has moved, with the start bar varied. The cursor's 9.0
    // goes back by (bar - 1) x beats per bar: bar 3 in 4/4 gives 9 - 8 = 1. Bar 4 gives 9 - 12 =
    // -3, before the start, and there the row expects 3.0, the roll marker's beat, though the
    // label stays "DAW cursor".
    auto startBar = [&input] (double bar, double beatsPerBar)
    {
        auto in = input (true, false, false, false, true, true, false);
        in.hostStartBar = bar;
        in.beatsPerBar = beatsPerBar;
        return in;
    };
    // Only the silent playlist expects hold; a stopped clock is playing false and hold false,
    // which is a different state.
    const Case cases[] = {
        {"standalone playing", input (false, true, false, false, false, false, false), 7.0, true, false, ""},
        {"standalone stopped", input (false, false, false, false, false, false, false), 3.0, false, false, ""},
        // The roll's transport beat, not the host's: it carries the start bar and the sketch's loop.
        {"plug-in, host plays", input (true, false, true, false, true, false, false), 7.0, true, false, "roll"},
        {"plug-in stopped, cursor idle", input (true, false, false, false, true, false, false), 3.0, false, false,
         "roll marker (DAW cursor idle)"},
        {"plug-in stopped, cursor moved", input (true, false, false, false, true, true, false), 9.0, false, false,
         "DAW cursor"},
        {"plug-in stopped, no host position", input (true, false, false, false, false, false, false), 3.0, false, false,
         "roll marker"},
        {"playlist sounding", input (false, true, false, true, false, false, true), 5.0, true, false, "playlist"},
        {"playlist silent", input (false, true, false, true, false, false, false), 3.0, false, true,
         "playlist (pattern silent)"},
        {"playlist stopped", input (false, false, false, true, false, false, false), 3.0, false, false, ""},
        // The host's bar 1 plays the sketch's start bar: bar 2 of 3/4 moves the cursor back 3 beats.
        {"cursor moved, start bar 2 in 3/4", startBar (2.0, 3.0), 6.0, false, false, "DAW cursor"},
        {"cursor moved, start bar 3 in 4/4", startBar (3.0, 4.0), 1.0, false, false, "DAW cursor"},
        {"cursor moved before the start bar", startBar (4.0, 4.0), 3.0, false, false, "DAW cursor"},
    };
    // The rows share these four checks, so each failure prints the row's name; without it the line
    // number would not tell which one broke.
    for (const auto& c : cases)
    {
        const auto clock = chooseVideoClock (c.in);
        EXPECT_EQ (clock.beat, c.beat) << c.what;
        EXPECT_EQ (clock.playing, c.playing) << c.what;
        EXPECT_EQ (clock.hold, c.hold) << c.what;
        EXPECT_EQ (clock.label, c.label) << c.what;
    }
}

TEST (EditorVideo, WhileTheSongPlaysTheVideoShowsThePatternsOwnBeat)
{
    const auto clip = test::numberedFrames ();
    ASSERT_TRUE (clip.existsAsFile ());
    // The settings are one instance for the whole process. The old value is kept and put back on
    // the last line, so that later tests do not start with the playlist open.
    auto& settings = AppSettings::instance ();
    const bool playlistWasOpen = settings.playlistOpen;
    settings.playlistOpen = true;
    QuirkstaveAudioProcessor processor;
    // prepareToPlay alone does not set the rate and block size that a JUCE processor reports, so
    // they are set first, as a host would.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    // One block of 512 samples, about 10.7 ms at 48 kHz, with no incoming MIDI. The tests call it
    // by hand because no audio device drives the processor.
    const auto block = [&]
    {
        juce::MidiBuffer midi;
        audio.clear ();
        processor.processBlock (audio, midi);
    };
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    auto& arrangement = processor.getParts ().getArrangement ();
    auto& b = arrangement.addPattern ("B", 4.0);
    b.getSequence ().addNoteAt (64, 0.0, 1.0);
    // The four-beat pattern lies on song beats 8 to 12: 9.04 falls inside it, 13.0 a beat behind
    // it.
    arrangement.placeClip (arrangement.tracks ().front (), b.id, 8.0, 4.0);
    editor.openPatternInRoll (b.id, 0.0);
    editor.chooseVideoForTest = [clip] (std::function<void (const juce::File&)> answer) { answer (clip); };
    editor.getMenus ().handleFileMenuResult (41);
    auto* window = editor.videoState ().window.get ();
    ASSERT_NE (window, nullptr);
    tick.run ();
    // Seeking in the playlist is what puts the editor into song mode, which the assertion after
    // the tick confirms before playback starts.
    editor.getPlaylistView ().onSeek (9.04);
    tick.run ();
    ASSERT_TRUE (editor.isSongMode ());

    // Song beat 9.04 is beat 1.04 of the pattern: 0.52 s into the video after its 0.08 s offset
    // (the song's own beat would lie past the two-second clip's end).
    processor.getTransportAndPreview ().start (9.04);
    block ();
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            tick.run ();
            auto& player = window->content->player;
            // The window of 0.25 s leaves room for a video that is running, yet still tells the
            // pattern's 0.6 s from the song's own beat, which would be 4.52 + 0.08 = 4.6 s.
            return player.engine != nullptr && std::abs (player.engine->shownFrameTime () - 0.6) < 0.25;
        }));
    EXPECT_EQ (window->clockLabel, "playlist");

    // Past the clip no pattern sounds: the video holds.
    processor.getTransportAndPreview ().stop ();
    // A tick between stop and start lets the editor run once with the transport stopped before it
    // starts again at another place.
    tick.run ();
    processor.getTransportAndPreview ().start (13.0);
    block ();
    tick.run ();
    EXPECT_EQ (window->clockLabel, "playlist (pattern silent)");
    processor.getTransportAndPreview ().stop ();
    processor.releaseResources ();
    settings.playlistOpen = playlistWasOpen;
}

TEST (EditorVideo, AHostCursorMovedBeforeTheVideoWindowOpenedIsFollowed)
{
    // A stopped host whose cursor the test moves by writing beat. It is declared ahead of the
    // processor, which keeps only a pointer to it, and so is destroyed after it.
    struct StoppedHost : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition () const override
        {
            PositionInfo info;
            info.setIsPlaying (false);
            info.setBpm (120.0);
            info.setPpqPosition (beat);
            return info;
        }
        double beat = 4.0;
    } host;
    const auto clip = test::numberedFrames ();
    ASSERT_TRUE (clip.existsAsFile ());
    QuirkstaveAudioProcessor processor;
    // The cursor labels exist only for a plug-in; in the standalone the expected label could not
    // appear.
    ASSERT_TRUE (processor.getParts ().getRollHost ().isPlugin ());
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    processor.setPlayHead (&host);
    juce::AudioBuffer<float> audio (2, 512);
    const auto block = [&]
    {
        juce::MidiBuffer midi;
        audio.clear ();
        processor.processBlock (audio, midi);
    };
    // The first block, run before the editor exists, reports beat 4. The later 5 is a move only in
    // comparison with it.
    block ();
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    tick.run ();
    host.beat = 5.0; // the user moves the DAW's cursor; no video is open yet
    block ();
    tick.run ();

    editor.chooseVideoForTest = [clip] (std::function<void (const juce::File&)> answer) { answer (clip); };
    editor.getMenus ().handleFileMenuResult (41);
    auto* window = editor.videoState ().window.get ();
    ASSERT_NE (window, nullptr);
    tick.run ();
    // A cursor whose move had been missed would read "roll marker (DAW cursor idle)" instead.
    EXPECT_EQ (window->clockLabel, "DAW cursor");
    processor.setPlayHead (nullptr);
    processor.releaseResources ();
}

// The first tick only brings the window up to date: a video window already up follows the clock
// from the second.
TEST (EditorVideo, TheVideoFollowsItsClockFromTheSecondTick)
{
    const auto clip = test::numberedFrames ();
    ASSERT_TRUE (clip.existsAsFile ());
    QuirkstaveAudioProcessor processor;
    ASSERT_TRUE (processor.getParts ().getRollHost ().isPlugin ());
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.chooseVideoForTest = [clip] (std::function<void (const juce::File&)> answer) { answer (clip); };
    editor.getMenus ().handleFileMenuResult (41);
    auto* window = editor.videoState ().window.get ();
    ASSERT_NE (window, nullptr);
    // Opening the window sets no label, so an empty one after the first tick shows that the video
    // step has not run yet.
    ASSERT_EQ (window->clockLabel, "");
    auto& tick = editor.getTick ();
    tick.run ();
    EXPECT_EQ (window->clockLabel, "") << "the first tick ran the video step";
    tick.run ();
    // No block was processed and no play head set, so there is no host position: the label is the
    // plain "roll marker", without the note on an idle cursor.
    EXPECT_EQ (window->clockLabel, "roll marker");
}

namespace
{
/** A JACK server of its own on the dummy driver, which runs at the pace of a sound card; the
    process's JACK clients reach it by its name. */
struct DummyJackServer
{
    // The random number keeps servers of test runs side by side apart. The variables are set
    // before anything starts, because this process's JACK client and the child processes, which
    // inherit them, find the server through them.
    DummyJackServer () : name ("qs-video-" + juce::String (juce::Random ().nextInt (1000000)))
    {
        ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8 (), 1);
        ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        ::setenv ("JACK_NO_START_SERVER", "1", 1); // a client asking before it is up starts no other
        // Without jackd, or if it does not start, running stays false and the test skips itself.
        // The 0 asks for no output pipes, which nobody would read.
        if (! juce::File ("/usr/bin/jackd").existsAsFile ()
            || ! server.start (juce::StringArray{"/usr/bin/jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r",
                                                 "48000", "-p", "256"},
                               0))
            return;
        // A started process is not yet a usable server: it counts as running once a fresh jack_lsp
        // lists the dummy driver's playback port.
        running = pumpUntil (
            []
            {
                juce::ChildProcess lsp;
                return lsp.start (juce::StringArray{"/usr/bin/jack_lsp"}, juce::ChildProcess::wantStdOut)
                       && lsp.readAllProcessOutput ().contains ("system:playback_1");
            });
    }
    // A killed server keeps its place in the machine's table of JACK servers, which has eight: it is
    // asked to stop and given the time it takes to leave by itself.
    ~DummyJackServer ()
    {
        // pkill -f searches whole command lines, and the random name stands in this server's
        // arguments, so other JACK servers are left alone. Killing comes only after 20 s without
        // an exit. If the server never started, both waits are passed over.
        juce::ChildProcess stop;
        if (server.isRunning () && stop.start (juce::StringArray{"/usr/bin/pkill", "-TERM", "-f", name}, 0))
            stop.waitForProcessToFinish (5000);
        if (! server.waitForProcessToFinish (20000))
            server.kill ();
        ::unsetenv ("JACK_DEFAULT_SERVER");
        ::unsetenv ("JACK_NO_START_SERVER");
    }
    juce::String name;
    juce::ChildProcess server;
    // Read by the test before anything else is set up; true only once the ports were seen.
    bool running = false;
};
} // namespace

// In a plug-in, the video window's MUTE button, clicked off, plays the clip's own sound on the
// system's output beside the host, as the video plays along the DAW's cursor; clicked on again,
// that output closes. The sound is recorded from the output by jack_rec.
TEST (VideoWindowScreen, UnmutedInAPlugInTheClipsOwnSoundPlaysOnTheSystemsOutput)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // Declared before the processor and editor, so it is destroyed after them: the video's output
    // closes while its server is still up.
    const DummyJackServer jack;
    if (! jack.running)
        GTEST_SKIP () << "needs jackd";
    // 440 Hz for the first 1.5 s, 880 Hz after, at half scale.
    const auto clip = test::videoFixture (
        "two-tones.mp4", {"-f", "lavfi", "-i", "testsrc=s=32x24:r=10:d=3", "-f", "lavfi", "-i",
                          "aevalsrc=if(lt(t\\,1.5)\\,0.5*sin(2*PI*440*t)\\,0.5*sin(2*PI*880*t)):s=48000:d=3", "-c:v",
                          "libx264", "-c:a", "aac", "-shortest"});
    ASSERT_TRUE (clip.existsAsFile ());

    // A host that plays in real time: at 120 bpm a beat is 500 ms, so 1000 ms after startMs it
    // reports beat 2. Setting startMs to now rewinds it to beat 0.
    struct PlayingHost : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition () const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (120.0);
            info.setPpqPosition ((juce::Time::getMillisecondCounterHiRes () - startMs) / 500.0);
            return info;
        }
        double startMs = juce::Time::getMillisecondCounterHiRes ();
    } host;
    QuirkstaveAudioProcessor processor;
    ASSERT_TRUE (processor.getParts ().getRollHost ().isPlugin ());
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    processor.setPlayHead (&host);
    juce::AudioBuffer<float> audio (2, 512);
    QuirkstaveAudioProcessorEditor editor (processor);
    auto& tick = editor.getTick ();
    // One turn of a running plug-in: a block, a tick and 10 ms of messages, close to the 10.7 ms
    // the block stands for. The message loop is needed for clicks and for results that come back
    // from other threads.
    const auto turnOnce = [&]
    {
        juce::MidiBuffer midi;
        audio.clear ();
        processor.processBlock (audio, midi);
        tick.run ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    };
    editor.chooseVideoForTest = [clip] (std::function<void (const juce::File&)> answer) { answer (clip); };
    editor.getMenus ().handleFileMenuResult (41);
    auto* window = editor.videoState ().window.get ();
    ASSERT_NE (window, nullptr);
    window->setTopLeftPosition (60, 60);
    auto& player = window->content->player;
    // The comma runs a turn first and then reads the flag, so each round of the wait keeps host,
    // editor and messages going.
    ASSERT_TRUE (pumpUntil ([&] { return turnOnce (), player.metadataReady.load (); }));
    EXPECT_EQ (player.ownSoundDevice, nullptr) << "muted, as the window starts: no output of its own";

    auto& mute = window->content->mute;
    ASSERT_TRUE (screen.click (mute, mute.getLocalBounds ().getCentre ().toFloat ()));
    ASSERT_FALSE (mute.active);
    // The device is opened in the background, so the pointer is looked at only after the opening
    // flag has fallen.
    ASSERT_TRUE (pumpUntil ([&] { return turnOnce (), ! player.openingSoundDevice; }))
        << "opened off the message thread";
    ASSERT_NE (player.ownSoundDevice, nullptr) << player.soundDeviceError;
    EXPECT_EQ (player.ownSoundDevice->getCurrentAudioDeviceType (), "JACK");
    // The waits above took an unknown time, in which the host played on. Rewinding puts the
    // one-second take into the clip's first 1.5 s, where the tone is 440 Hz.
    host.startMs = juce::Time::getMillisecondCounterHiRes (); // the clip from its start

    const auto recording = juce::File::createTempFile (".wav");
    juce::ChildProcess rec;
    // Records one second from the two ports by name, so it can start only now that the output has
    // registered them.
    ASSERT_TRUE (rec.start (
        {"/usr/bin/jack_rec", "-f", recording.getFullPathName (), "-d", "1", "Quirkstave:out_1", "Quirkstave:out_2"}));
    // The plug-in has to keep turning while jack_rec records. At 10 ms or more a turn, 400 turns
    // allow at least 4 s for the one-second take.
    for (int i = 0; i < 400 && rec.isRunning (); ++i)
        turnOnce ();
    ASSERT_FALSE (rec.isRunning ());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (recording));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> heard (2, (int) reader->lengthInSamples);
    reader->read (&heard, 0, heard.getNumSamples (), 0, true, true);
    // The reader holds the file open, so it goes before the file is deleted.
    reader.reset ();
    recording.deleteFile ();
    // The second half of the take: the tone after the output's start.
    const int from = heard.getNumSamples () / 2, count = heard.getNumSamples () - from;
    // Half of one second at 48 kHz is about 24000 samples; a take far shorter would make the
    // figures below meaningless.
    ASSERT_GT (count, 10000);
    const auto* left = heard.getReadPointer (0, from);
    // Judged where it sounds: a machine too busy for the system's output leaves gaps in the take
    // (the output's own underruns), which neither the level nor the pitch of the tone should count.
    // The median over 10 ms windows and over the periods between upward crossings holds through them.
    const auto median = [] (std::vector<double> v)
    {
        // Works on a copy, so the caller's order is kept. For an even count it takes the upper of
        // the two middle values: 3 for 1, 2, 3, 4. The list must not be empty, which the checks on
        // count and on periods.size () ensure.
        std::nth_element (v.begin (), v.begin () + (std::ptrdiff_t) (v.size () / 2), v.end ());
        return v[v.size () / 2];
    };
    std::vector<double> levels, periods;
    // Windows of 480 samples are 10 ms at 48 kHz, about 50 of them here; a shorter rest at the end
    // is dropped. Each gives its RMS level.
    for (int start = 0; start + 480 <= count; start += 480)
    {
        double sum = 0.0;
        for (int i = start; i < start + 480; ++i)
            sum += (double) left[i] * left[i];
        levels.push_back (std::sqrt (sum / 480.0));
    }
    // -1 means no crossing yet: the first one only sets the start, and every later one adds the
    // distance to the one before.
    int lastRise = -1;
    for (int i = 1; i < count; ++i)
        if (left[i - 1] <= 0.0f && left[i] > 0.0f)
        {
            if (lastRise >= 0)
                periods.push_back (i - lastRise);
            lastRise = i;
        }
    // 440 Hz gives about 220 periods in half a second, so 100 still passes with gaps in the take.
    ASSERT_GT (periods.size (), 100u) << "the tone sounds";
    const auto sounding = std::count_if (levels.begin (), levels.end (), [] (double l) { return l > 0.1; });
    EXPECT_GT ((double) sounding, 0.5 * (double) levels.size ()) << "the tone sounds through most of the take";
    // A sine of peak 0.5 has an RMS of 0.5 / 1.414 = 0.354, so 0.274 to 0.434 passes.
    EXPECT_NEAR (median (levels), 0.5 / std::sqrt (2.0), 0.08) << "the clip's tone, at its level";
    // A period is 48000 / 440 = 109.1 samples, counted as 109 or 110, which reads as 440.4 or
    // 436.4 Hz. The 5 % allows 418 to 462 Hz and so excludes the clip's second tone.
    EXPECT_NEAR (48000.0 / median (periods), 440.0, 440.0 * 0.05);

    // Unlike opening, closing is checked without a wait: the device has to be gone once the click
    // has been handled.
    ASSERT_TRUE (screen.click (mute, mute.getLocalBounds ().getCentre ().toFloat ()));
    EXPECT_TRUE (mute.active);
    EXPECT_EQ (player.ownSoundDevice, nullptr) << "muted again, the output closes";
    processor.setPlayHead (nullptr);
    processor.releaseResources ();
}
