#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/TransportAndPreview.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/PrivateAccess.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (HeaderScope, ShowingStartsTheCaptureAndHidingStopsIt)
{
    test::ScopedUiScale scale (100);
    auto& settings = AppSettings::instance ();
    settings.headerScopeShown = true;
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    ASSERT_TRUE (editor.getHeader ().getLayout ().showScope);
    EXPECT_TRUE (processor.getParts ().getObservation ().scope.active.load ());
    EXPECT_TRUE (editor.getHeader ().headerScope.isFollowingRing ());
    EXPECT_EQ (editor.getHeader ().headerScope.getTimerIntervalMs (), 16);
    EXPECT_EQ (editor.getHeader ().headerScope.lastRingIndex, -1);
    EXPECT_DOUBLE_EQ (editor.getHeader ().headerScope.trigger, -1.0);

    // The timer follows the ring the audio thread fills.
    processor.getParts ().getObservation ().scope.writeIndex = 512;
    test::pumpUntil ([&] { return editor.getHeader ().headerScope.lastRingIndex == 512; });
    EXPECT_EQ (editor.getHeader ().headerScope.lastRingIndex, 512);

    // Too narrow for the scope: it stops, and so does the capture...
    editor.setSize (620, 500);
    ASSERT_FALSE (editor.getHeader ().getLayout ().showScope);
    EXPECT_FALSE (editor.getHeader ().headerScope.isFollowingRing ());
    EXPECT_FALSE (processor.getParts ().getObservation ().scope.active.load ());

    // ...unless the note visualiser still wants audio.
    editor.setSize (1400, 850);
    EXPECT_TRUE (processor.getParts ().getObservation ().scope.active.load ());
    EXPECT_EQ (editor.getHeader ().headerScope.lastRingIndex, -1) << "showing again forgets the ring position";
    editor.getHeader ().headerScope.isVisualizerOpen = [] { return true; };
    editor.setSize (620, 500);
    EXPECT_FALSE (editor.getHeader ().headerScope.isFollowingRing ());
    EXPECT_TRUE (processor.getParts ().getObservation ().scope.active.load ());
}

TEST (HeaderScope, TheScopeSettingOffNeverAsksForAudio)
{
    test::ScopedUiScale scale (100);
    auto& settings = AppSettings::instance ();
    settings.headerScopeShown = false;
    QuirkstaveAudioProcessor processor;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1400, 850);
        EXPECT_FALSE (editor.getHeader ().headerScope.isFollowingRing ());
        EXPECT_FALSE (processor.getParts ().getObservation ().scope.active.load ());
    }
    settings.headerScopeShown = true;
    {
        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1400, 850);
        EXPECT_TRUE (processor.getParts ().getObservation ().scope.active.load ());
    }
    EXPECT_FALSE (processor.getParts ().getObservation ().scope.active.load ())
        << "closing the editor drops the capture";
}

TEST (MixerPanel, IsPlacedFromTheSavedPositionOnEveryLayout)
{
    test::ScopedUiScale scale (100);
    auto& settings = AppSettings::instance ();
    settings.mixerPanelX = 5000;
    settings.mixerPanelY = 40;
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    const auto& panel = editor.getMixerPanel ();
    EXPECT_EQ (panel.getBounds (), juce::Rectangle<int> (1400 - 330, 40, 330, panel.preferredHeight ()));
    editor.setSize (1000, 850);
    EXPECT_EQ (panel.getRight (), 1000) << "a narrower window pulls the panel back in";
    settings.mixerPanelX = settings.mixerPanelY = -1;
    editor.setSize (1200, 850);
    EXPECT_EQ (panel.getBounds (), juce::Rectangle<int> (1200 - 330 - 56, 100, 330, panel.preferredHeight ()));
}

// The tick keeps 30 Hz whatever moves or rests (60 Hz while the roll plays), so what starts
// elsewhere (a host's transport, incoming MIDI, a notice) reaches the screen within a frame.
TEST (EditorTick, RunsAt30HzAtRestAnd60WhilePlaying)
{
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    auto interval = [&] { return test::PrivateAccess::timerIntervalOf (editor); };
    EXPECT_EQ (interval (), EditorTick::normalMs);
    test::pumpMessages (1200);
    EXPECT_EQ (interval (), EditorTick::normalMs) << "more than a second with nothing moving";

    // The transport plays: 60 Hz within a tick, 30 Hz again once it stops.
    processor.getTransportAndPreview ().start (0.0);
    test::pumpUntil ([&] { return interval () == EditorTick::fastMs; });
    EXPECT_EQ (interval (), EditorTick::fastMs);
    processor.getTransportAndPreview ().stop ();
    test::pumpUntil ([&] { return interval () == EditorTick::normalMs; });
    EXPECT_EQ (interval (), EditorTick::normalMs);

    // A timer within 5 ms of the rate it should run at is left alone; further off it restarts.
    test::PrivateAccess::startTimerOf (editor, EditorTick::normalMs + 5);
    test::pumpMessages (200);
    EXPECT_EQ (interval (), EditorTick::normalMs + 5);
    test::PrivateAccess::startTimerOf (editor, EditorTick::normalMs + 6);
    test::pumpUntil ([&] { return interval () == EditorTick::normalMs; });
    EXPECT_EQ (interval (), EditorTick::normalMs);
}

TEST (HeaderScope, TheRollsScopeWindowsShareTheCaptureWithIt)
{
    test::ScopedUiScale scale (100);
    auto& settings = AppSettings::instance ();
    settings.headerScopeShown = true;
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (620, 500); // too narrow for the header's scope
    ASSERT_FALSE (editor.getHeader ().headerScope.shown);
    EXPECT_FALSE (processor.getParts ().getObservation ().scope.active.load ());

    auto& roll = editor.getPianoRoll ();
    roll.launchers.showOscilloscope ();
    ASSERT_EQ (roll.toolWindows.oscilloscopes.size (), 1u) << "the editor gave the roll its capture";
    EXPECT_TRUE (processor.getParts ().getObservation ().scope.active.load ());

    // The header's scope comes and goes: the open window keeps the capture.
    editor.setSize (1400, 850);
    EXPECT_TRUE (editor.getHeader ().headerScope.shown);
    editor.setSize (620, 500);
    EXPECT_TRUE (processor.getParts ().getObservation ().scope.active.load ());

    // The window closes while the header's scope shows: the header keeps it.
    editor.setSize (1400, 850);
    roll.toolWindows.closeOscilloscopeAsync (roll.toolWindows.oscilloscopes.front ().get ());
    test::pumpUntil ([&] { return roll.toolWindows.oscilloscopes.empty (); });
    ASSERT_TRUE (roll.toolWindows.oscilloscopes.empty ());
    EXPECT_TRUE (processor.getParts ().getObservation ().scope.active.load ());
    editor.setSize (620, 500);
    EXPECT_FALSE (processor.getParts ().getObservation ().scope.active.load ())
        << "the last reader gone, the capture stops";
}

// The suffix says the song is not just the live pattern: a muted track's clips play no part; a
// trigger clip, a shifted or repeated clip does.
TEST (HeaderScope, TheStateLabelTakesItsSuffixOnlyWhenTheSongIsNotThePattern)
{
    test::ScopedUiScale scale (100);
    AppSettings::instance ().headerScopeShown = true;
    struct Case
    {
        const char* what;
        bool mutedTrackFirst;
        int kind, loop;
        double start;
        bool suffix;
    };
    const Case cases[] = {
        {"one plain clip", false, 0, 1, 0.0, false},
        {"a plain clip beside a muted track's clip", true, 0, 1, 0.0, false},
        {"a trigger clip", false, 1, 1, 0.0, true},
        {"a repeated clip", false, 0, 2, 0.0, true},
        {"a clip that never repeats", false, 0, 0, 0.0, true},
        {"a shifted clip", false, 0, 1, 4.0, true},
    };
    for (const auto& c : cases)
    {
        QuirkstaveAudioProcessor processor;
        processor.ensurePatternExists ();
        auto& arrangement = processor.getParts ().getArrangement ();
        const ArrangementPattern* live = nullptr;
        for (const auto& p : arrangement.getPatterns ())
            if (p->isLive ())
                live = p.get ();
        ASSERT_NE (live, nullptr);
        const int pattern = live->id;
        const double length = live->len;
        if (c.mutedTrackFirst)
            arrangement.addTrack ("Muted");
        arrangement.addTrack ("Plays"); // tracks live in a vector: take references only once all exist
        if (c.mutedTrackFirst)
        {
            arrangement.tracks ().front ().mute = true;
            arrangement.placeClip (arrangement.tracks ().front (), pattern, length, length);
        }
        auto& clip = arrangement.placeClip (arrangement.tracks ().back (), pattern, c.start, length);
        clip.kind = c.kind, clip.loop = c.loop;

        QuirkstaveAudioProcessorEditor editor (processor);
        editor.setSize (1400, 850);
        ASSERT_TRUE (editor.getHeader ().getLayout ().showScope);
        editor.createComponentSnapshot (editor.getLocalBounds ());
        EXPECT_EQ (editor.getHeader ().headerScope.label.endsWith (" ROLL"), c.suffix)
            << c.what << ": " << editor.getHeader ().headerScope.label;
    }
}

// While shown, the scope follows the capture ring on its 16 ms timer, whether or not the ring
// moves; only hiding it stops the timer.
TEST (HeaderScope, FollowsTheRingEvery16MsWhileShownEvenWhileItStandsStill)
{
    test::ScopedUiScale scale (100);
    AppSettings::instance ().headerScopeShown = true;
    QuirkstaveAudioProcessor processor;
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& scope = editor.getHeader ().headerScope;
    ASSERT_TRUE (scope.isFollowingRing ());
    test::pumpMessages (1200);
    EXPECT_TRUE (scope.isFollowingRing ()) << "the shown scope stopped its timer while the ring stood still";
    EXPECT_EQ (scope.getTimerIntervalMs (), 16);

    // Audio comes after the long still ring: the scope's next step takes it.
    processor.getParts ().getObservation ().scope.writeIndex = 4096;
    test::pumpUntil ([&] { return scope.lastRingIndex == 4096; });
    EXPECT_EQ (scope.lastRingIndex, 4096);
}
