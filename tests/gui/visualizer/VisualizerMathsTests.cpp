/*
 * Checks the arithmetic behind the visualizer's modes on a bare State, without a window or
 * painting. The tests write samples, notes or pitches into the State, call a step function such as
 * waveStep, xyStep or grooveStep, and compare the resulting fields with values worked out by hand.
 * Sample data goes through feedSine, which fills both rings and then calls afterCopy, so a step
 * sees the ring as it stands after a copy. Time is an argument in milliseconds where a step needs
 * it, which lets a test jump over fades and stalls without waiting.
 */
#include "gui/visualizer/OscilloscopeState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
using State = Oscilloscope::State;

// Writes n samples of a sine after the ring's current end, as the processor does.
void feedSine (State& s, double hz, int n, double& phase, double rate = 44100.0)
{
    // The phase belongs to the caller and runs on between calls, so a tone fed in several pieces
    // has no jump at the joins.
    for (int i = 0; i < n; ++i)
    {
        s.ringA[(size_t) s.writeIndex] = (float) std::sin (phase);
        s.ringB[(size_t) s.writeIndex] = s.ringA[(size_t) s.writeIndex];
        phase += juce::MathConstants<double>::twoPi * hz / rate;
        // writeIndex is the slot the next sample goes to, so the newest sample lies one before it.
        // Feeding past the ring's end overwrites the oldest samples.
        s.writeIndex = (s.writeIndex + 1) % State::ringSize;
    }
    s.afterCopy (true);
}
} // namespace

// 705 samples, about 16 ms, hold 7 periods of 100.2 samples and 3.4 samples more. A window tied to
// the newest sample would therefore slide by 3.4 samples each tick; holding the picture still
// takes a trigger that is found again in the new data.
TEST (VisualizerWave, ASteady440HzToneShowsThreeStillPeriods)
{
    for (auto sync : {Oscilloscope::WaveSync::Follow, Oscilloscope::WaveSync::MIDI})
    {
        State s;
        s.waveSync = sync;
        // Both frequencies are set so that one expectation serves both settings: Follow works from
        // lowestFrequency, MIDI from liveFrequency.
        s.lowestFrequency = 440.0f;
        s.liveFrequency = 440.0f;
        double phase = 0.3;
        float first = 0.0f;
        for (int tick = 0; tick < 40; ++tick)
        {
            feedSine (s, 440.0, 705, phase);
            s.waveStep ();
            // 44100 / 440 is 100.23, which is rounded to a period of 100 samples before it is
            // multiplied by three.
            EXPECT_FLOAT_EQ (s.waveWindow, 300.0f); // P = 100 at 44100 Hz
            // The window starts at the same phase of the tone every tick, on its rising half.
            const auto at = (std::int64_t) s.waveStart;
            // The start can lie between two samples, so the value there is interpolated. The
            // neighbour is wrapped on its own because it may be slot 0 when the first is the
            // ring's last.
            const float frac = (float) (s.waveStart - std::floor (s.waveStart));
            const float a = s.ringA[(size_t) State::wrap (at)], b = s.ringA[(size_t) State::wrap (at + 1)];
            const float value = a + (b - a) * frac;
            EXPECT_GT (b, a);
            // The first ticks are left out while the ring fills; tick 5, with 4230 samples
            // written, gives the value the later ones must repeat.
            if (tick == 5)
                first = value;
            if (tick > 5)
            {
                EXPECT_NEAR (value, first, 0.025f) << tick; // a period of 100.2 samples: within a third of one
            }
        }
        EXPECT_GE (s.lastTrigger, 0);
    }
}

TEST (VisualizerWave, AJumpOfThePeriodRelocksAndALowToneFallsBackToTheNewest)
{
    State s;
    s.waveSync = Oscilloscope::WaveSync::MIDI;
    s.liveFrequency = 440.0f;
    double phase = 0.0;
    feedSine (s, 440.0, 4000, phase);
    s.waveStep ();
    ASSERT_GE (s.lastTrigger, 0);
    EXPECT_EQ (s.lastPeriod, 100);
    s.liveFrequency = 500.0f; // period 88: moved by more than 1/16
    // 44100 / 500 gives 88 samples, and three of them make the window of 264. The change from 100
    // is 12 %, beyond the 6.25 % up to which the old lock may be kept. The ring still holds the
    // 440 Hz tone, so the check is on the remembered period and not on where the trigger landed.
    s.findPeriodTrigger (264, 88, 500.0f);
    EXPECT_EQ (s.lastPeriod, 88);

    State low;
    low.waveSync = Oscilloscope::WaveSync::Follow;
    low.lowestFrequency = 10.0f;
    low.followFrequency = 15.5f;
    feedSine (low, 10.0, 9000, phase);
    low.waveStep ();
    // Zero stands for no followed tone. The label then shows dashes and the window becomes the
    // newest 8192 samples, ending at writeIndex.
    EXPECT_FLOAT_EQ (low.followFrequency, 0.0f); // 15.5 x 0.96 is below 15
    EXPECT_EQ (low.waveLeftText (), "---");
    EXPECT_FLOAT_EQ (low.waveWindow, 8192.0f);
    EXPECT_DOUBLE_EQ (low.waveStart, State::wrap ((std::int64_t) low.writeIndex - 8192));
}

TEST (VisualizerWave, SnapWindowsAndTheirStart)
{
    struct Case
    {
        int division;
        double bpm;
        bool playing;
        float window;
        bool filled;
    };
    // At 120 bpm a beat is 22050 samples. Division 4 spans four beats, 88200 samples, and is cut
    // to 8192; division 0 spans a quarter beat, 5512.5, and keeps its fraction.
    const Case cases[] = {
        {4, 120.0, true, 8192.0f, true},   // 88200 samples, capped
        {0, 120.0, true, 5512.5f, true},   // a sixteenth
        {2, 120.0, false, 8192.0f, false}, // stopped: the newest samples, no now-line
    };
    for (const auto& c : cases)
    {
        State s;
        s.waveSync = Oscilloscope::WaveSync::Snap;
        s.snapDivision = c.division;
        s.bpm = c.bpm;
        s.processorPlaying = c.playing;
        double phase = 0.0;
        feedSine (s, 220.0, 12000, phase);
        // The last block started 1000 samples ago, 0.1 beat after a division boundary.
        s.stampRingIndex = State::wrap ((std::int64_t) s.writeIndex - 1000);
        // Beat 8 is a boundary of both the quarter-beat and the four-beat division, so one stamp
        // serves both playing cases.
        s.stampBeat = 8.1;
        s.waveStep ();
        EXPECT_FLOAT_EQ (s.waveWindow, c.window) << c.division;
        if (c.filled)
        {
            // 0.1 beat is 2205 samples, and with the 1000 written since the stamp the division
            // began 3205 samples ago. That is less than either window, so the trace starts at the
            // boundary and fills up to the now-line.
            const int since = 1000 + (int) std::llround (0.1 * 22050.0);
            EXPECT_EQ (s.snapFilled, since) << c.division;
            EXPECT_DOUBLE_EQ (s.waveStart, State::wrap ((std::int64_t) s.writeIndex - since));
        }
        else
        {
            EXPECT_EQ (s.snapFilled, -1);
            EXPECT_DOUBLE_EQ (s.waveStart, State::wrap ((std::int64_t) s.writeIndex - (int) c.window));
        }
    }
}

TEST (VisualizerWave, LevelTextAndSilence)
{
    State s;
    s.waveSync = Oscilloscope::WaveSync::Free;
    // The order is that of a real tick: afterCopy records that nothing sounded, then waveStep says
    // whether to repaint. Twelve silent ticks still ask for a repaint, the thirteenth does not.
    for (int tick = 1; tick < 13; ++tick)
    {
        s.afterCopy (false);
        EXPECT_TRUE (s.waveStep ()) << tick;
    }
    s.afterCopy (false);
    EXPECT_FALSE (s.waveStep ()) << "13 silent ticks: no more forced repaints";
    EXPECT_EQ (s.waveRightText (), "-80.0 dB");
    EXPECT_EQ (s.waveLeftText (), "Free");
}

TEST (VisualizerXY, MonoIsADiagonalAndTheOffsetDelaysTheFirstChannel)
{
    State s;
    s.mode = Oscilloscope::Mode::XY;
    double phase = 0.0;
    feedSine (s, 300.0, 5000, phase);
    s.xyStep ();
    EXPECT_NEAR (s.xyGain, 1.0f, 0.01f);
    // Path coordinates grow downwards, so a rising diagonal has x equal to minus y.
    for (juce::Path::Iterator it (s.xyPath); it.next ();)
        EXPECT_NEAR (it.x1, -it.y1, 1e-5f); // lower left to upper right

    s.setXYParam (0, 1.0f);
    EXPECT_FLOAT_EQ (s.xyOffsetMs, 10.0f);
    // A fraction past the control's end is held at the end: 2.0 gives the same 0.98 as 1.0 would.
    s.setXYParam (1, 2.0f);
    EXPECT_FLOAT_EQ (s.xyPersist, 0.98f);
    EXPECT_EQ (xyFadeFrames (0.98f), 551);
    EXPECT_EQ (xyFadeFrames (0.0f), 1);
    // The old path is cleared so that the point read below can come only from the step with the
    // delay.
    s.xyPath.clear ();
    s.xyStep (); // 441 samples of delay at 44100 Hz
    // The figure covers 30 ms, 1323 samples. With the delay ring A is read from 1764 samples back
    // and ring B from 1323 back, well inside the 5000 written.
    const int count = (int) (44100 * 0.03);
    const auto start = State::wrap ((std::int64_t) s.writeIndex - count - 441);
    juce::Path::Iterator it (s.xyPath);
    ASSERT_TRUE (it.next ());
    // Ring B drives x and ring A drives y, negated for the screen. Both carry the same tone, so
    // without the 441 samples between them the two values would match in size.
    EXPECT_NEAR (it.x1, s.xyGain * s.ringB[(size_t) State::wrap (start + 441)], 1e-5f);
    EXPECT_NEAR (it.y1, -s.xyGain * s.ringA[(size_t) start], 1e-5f);

    State silent;
    silent.xyStep ();
    // Silence has no peak to scale to; the gain stops at a finite 10000.
    EXPECT_FLOAT_EQ (silent.xyGain, 10000.0f);
}

TEST (VisualizerGroove, HitsArePlacedOnTheClockOnceAndFade)
{
    State s;
    std::vector<Oscilloscope::GrooveHit> notes;
    for (int i = 0; i < 4; ++i)
        notes.push_back ({i * 0.25f, 1.0f, 2.0 + i * 0.25, 2.1 + i * 0.25});
    // The range is open at its start and closed at its end, so successive steps that share a
    // boundary get a note lying on it once.
    const auto hits = [&] (double from, double to)
    {
        std::vector<Oscilloscope::GrooveHit> out;
        for (const auto& h : notes)
            if (h.start > from && h.start <= to)
                out.push_back (h);
        return out;
    };
    // The first step puts the playhead just before beat 2. The second moves over the note; the
    // third does not move, so its range is empty and no second mark appears.
    s.grooveStep (1.99, hits, 0.0);
    s.grooveStep (2.01, hits, 16.0);
    s.grooveStep (2.01, hits, 32.0);
    ASSERT_EQ (s.grooveMarks.size (), 1u) << "the note on beat 2 is shown once";
    EXPECT_NEAR (s.grooveMarks[0].sinA, 0.0f, 1e-6f);
    EXPECT_NEAR (s.grooveMarks[0].cosA, 1.0f, 1e-6f); // straight down
    s.grooveStep (2.8, hits, 48.0);
    ASSERT_EQ (s.grooveMarks.size (), 4u);
    EXPECT_NEAR (s.grooveMarks[1].sinA, 1.0f, 1e-6f);  // right
    EXPECT_NEAR (s.grooveMarks[2].cosA, -1.0f, 1e-6f); // up
    EXPECT_NEAR (s.grooveMarks[3].sinA, -1.0f, 1e-6f); // left

    // Backwards: collection restarts 0.02 beat before; nothing old comes back.
    s.grooveStep (2.3, hits, 60.0);
    // The restart reaches back to 2.28, and no note starts between there and 2.3, so the four
    // marks stay as they were.
    EXPECT_EQ (s.grooveMarks.size (), 4u);

    // The slider runs from x 10 to 96. Presses outside it are held at its ends, 0.15 s and 4 s.
    s.fadeSlider = {10, 0, 86, 6};
    s.setFadeFromX (-50);
    EXPECT_FLOAT_EQ (s.fadeSeconds, 0.15f);
    s.setFadeFromX (500);
    EXPECT_FLOAT_EQ (s.fadeSeconds, 4.0f);
    s.setFadeFromX (10);
    // The three marks placed at 48 ms are now 149 ms old, just inside the 150 ms fade. At 211 ms
    // they are 163 ms old and gone.
    s.grooveStep (2.3, hits, 48.0 + 149.0);
    EXPECT_FALSE (s.grooveMarks.empty ());
    s.grooveStep (2.3, hits, 60.0 + 151.0);
    EXPECT_TRUE (s.grooveMarks.empty ());

    for (int i = 0; i < 200; ++i)
        notes.push_back ({0.5f, 0.5f, 10.0 + i * 0.01, 11.0});
    s.grooveStep (9.99, hits, 300.0);
    s.grooveStep (12.0, hits, 301.0);
    // All 200 new starts fall between the two steps, but 160 marks are the limit. The oldest go
    // first, so the last one kept is the newest start, 11.99.
    ASSERT_EQ (s.grooveMarks.size (), 160u);
    EXPECT_DOUBLE_EQ (s.grooveMarks.back ().start, 10.0 + 199 * 0.01);
}

TEST (VisualizerGroove, SustainFollowsThePlayheadUntilItStalls)
{
    State s;
    s.sustainHits = true;
    const std::vector<Oscilloscope::GrooveHit> notes{{0.0f, 1.0f, 1.0, 3.0}};
    const auto hits = [&] (double from, double to)
    {
        std::vector<Oscilloscope::GrooveHit> out;
        for (const auto& h : notes)
            if (h.start > from && h.start <= to)
                out.push_back (h);
        return out;
    };
    s.grooveStep (0.99, hits, 0.0);
    s.grooveStep (1.01, hits, 10.0);
    s.grooveStep (1.25, hits, 20.0);
    ASSERT_EQ (s.grooveMarks.size (), 1u);
    EXPECT_TRUE (s.grooveMarks[0].sustaining);
    EXPECT_NEAR (s.grooveMarks[0].sinA, 1.0f, 1e-5f); // a quarter beat on: to the right
    s.grooveStep (1.25, hits, 300.0);                 // stalled for more than 250 ms
    EXPECT_FALSE (s.grooveMarks[0].sustaining);
    // The time is set anew when the note is let go, so its fade counts from the stall and not from
    // when it was struck.
    EXPECT_DOUBLE_EQ (s.grooveMarks[0].time, 300.0);
}

TEST (VisualizerChord, IntervalReadouts)
{
    // toStdString returns UTF-8, so the expected text spells the character out as its UTF-8 bytes.
    const std::string dot = "  \xc2\xb7  from MIDI";
    struct Case
    {
        std::vector<double> pitches;
        std::string text;
    };
    // Intervals are measured from the lowest note, and the cents tell how far the played one is
    // from the pure ratio. A fifth is 700 cents against 701.96 for 3:2, hence -2.0c; an octave is
    // exact and shows no cents. Half a semitone gets no ratio and is given in semitones. With
    // fewer than two notes the hint is shown instead.
    const Case cases[] = {
        {{60.0}, "Drag to orbit" + dot},       {{}, "Drag to orbit" + dot},
        {{60.0, 67.0}, "3:2  -2.0c" + dot},    {{60.0, 64.0, 67.0, 72.0}, "5:4  +13.7c   3:2  -2.0c   2:1" + dot},
        {{60.0, 60.5}, "0.50st" + dot},        {{60.0, 66.0}, "7:5  +17.5c" + dot},
        {{60.0, 61.0}, "13:12  -38.6c" + dot},
    };
    for (const auto& c : cases)
        EXPECT_EQ (chordIntervalText (c.pitches).toStdString (), c.text);
}

TEST (VisualizerChord, SyncedOrbitAndSpin)
{
    State s;
    s.syncRatioIndex = 2; // one bar
    s.hostBeat = 0.0;
    EXPECT_NEAR (s.syncedOrbitAngle (1000.0), 0.0, 1e-9);
    s.hostBeat = 2.0;
    EXPECT_NEAR (s.syncedOrbitAngle (1100.0), juce::MathConstants<double>::pi, 1e-9);
    s.hostBeat = 4.0;
    EXPECT_NEAR (s.syncedOrbitAngle (1200.0), 0.0, 1e-9); // one revolution in four beats

    // Stopped: turns at the tempo, a long pause counts 250 ms at most.
    s.hostBeat.reset ();
    s.bpm = 120.0;
    s.songBeats = 0.0;
    s.lastSyncTime = 1000.0;
    // Five seconds have passed, but 250 ms count. At 120 bpm, two beats a second, that is half a
    // beat.
    s.syncedOrbitAngle (6000.0);
    EXPECT_NEAR (s.songBeats, 0.5, 1e-9);
    // Indices outside the table are held at its ends instead of reading past them.
    EXPECT_EQ (syncRatioLabel (9), "1 beat");
    EXPECT_EQ (syncRatioLabel (-1), "4 bars");

    s.spinSlider = {100, 0, 70, 6};
    // One pixel from the left end still gives exactly zero, so the spin can be stopped without
    // hitting the very edge.
    s.setSpinFromX (101);
    EXPECT_FLOAT_EQ (s.spin, 0.0f);
    s.setSpinFromX (170);
    EXPECT_FLOAT_EQ (s.spin, 0.02f);
    s.orbitSync = true;
    // With orbitSync on, the same press picks a ratio instead of a speed.
    s.setSpinFromX (170);
    EXPECT_EQ (s.syncRatioIndex, 4);

    s.chordPitches = {60.0};
    s.buildChordCurve (0.0);
    ASSERT_EQ (s.chordCurve.size (), 1401u);
    EXPECT_GT (s.chordScale, 1.0f);
    s.orbitStart = {0, 0};
    s.orbitStartTilt = 0.0f;
    // 190 pixels at 0.008 rad each make 1.52 rad, 2.9 degrees short of the pole, and the tilt
    // snaps to it.
    s.orbitDrag ({0, 190}); // 1.52 rad: within 3 degrees of the pole
    EXPECT_FLOAT_EQ (s.orbitTilt, juce::MathConstants<float>::halfPi);
}

TEST (VisualizerCymatics, NotesExciteModesAndSilenceFadesThem)
{
    State s;
    EXPECT_TRUE (s.cymaticsStep ({60.0, 67.0}, 0.5f, 0.0));
    ASSERT_EQ (s.cymatics.modes.size (), 2u); // the plate's base mode and the fifth's
    EXPECT_EQ (s.cymatics.modes[1].m, 3);
    EXPECT_EQ (s.cymatics.modes[1].n, 2);
    EXPECT_EQ (s.cymatics.dissonance, 0);
    // Each grain takes two floats in one flat array.
    EXPECT_EQ (s.cymatics.grains.size (), 3000u * 2u);
    s.cymaticsStep ({60.0, 60.5}, 0.5f, 16.0);
    EXPECT_EQ (s.cymatics.dissonance, 1);
    int frames = 0;
    // The frame limit ends the loop if the fade does not finish, and the check after it then
    // reports the failure instead of hanging.
    while (s.cymaticsStep ({}, 0.5f, 32.0 + frames) && frames < 100)
        ++frames;
    EXPECT_TRUE (s.cymatics.modes.empty ());
    EXPECT_LT (frames, 100);
}

TEST (VisualizerCymatics, ControlsSetTheFieldWithinTheirRanges)
{
    State s;
    struct Case
    {
        int index;
        float x;
        const char* text;
    };
    // Each pill's left end, right end, a point past it and one between.
    const Case cases[] = {{0, 0.0f, "Detail 1"},   {0, 0.5f, "Detail 2"},  {0, 1.0f, "Detail 3"},
                          {0, 7.0f, "Detail 3"},   {1, 0.0f, "Settle 0%"}, {1, 0.75f, "Settle 75%"},
                          {1, -2.0f, "Settle 0%"}, {2, 0.0f, "Tol 1c"},    {2, 1.0f, "Tol 45c"},
                          {2, 0.5f, "Tol 23c"},    {3, 0.0f, "Sand 800"},  {3, 1.0f, "Sand 8000"},
                          {3, 0.5f, "Sand 4400"},  {4, 0.0f, "Glow off"},  {4, 0.025f, "Glow off"},
                          {4, 0.4f, "Glow 40%"},   {4, 1.5f, "Glow 100%"}};
    for (const auto& c : cases)
    {
        // The flag is cleared by hand before each press. Detail at 7.0 lands on the same value as
        // 1.0 before it, and must set the flag all the same.
        s.cymaticsChanged = false;
        s.setCymaticsParam (c.index, c.x);
        EXPECT_EQ (s.cymaticsText (c.index), c.text) << c.index << " at " << c.x;
        EXPECT_TRUE (s.cymaticsChanged) << "a change is drawn even while nothing sounds";
        const float f = s.cymaticsFraction (c.index);
        EXPECT_GE (f, 0.0f);
        EXPECT_LE (f, 1.0f);
    }
    // Where a value stands is where a press gives it back.
    for (int i = 0; i < State::cymaticsControls; ++i)
    {
        // The texts are compared and not the fractions, because a value can be rounded to a step:
        // 0.8 is none of the three places Detail can stand at.
        s.setCymaticsParam (i, 0.8f);
        const auto text = s.cymaticsText (i);
        s.setCymaticsParam (i, s.cymaticsFraction (i));
        EXPECT_EQ (s.cymaticsText (i), text) << i;
    }
    s.setCymaticsParam (3, 0.0f);
    s.cymaticsStep ({60.0, 67.0}, 0.5f, 0.0);
    EXPECT_EQ (s.cymatics.grains.size (), 800u * 2u);
}

TEST (VisualizerCymatics, DetailAndToleranceRetuneTheSoundingNotes)
{
    const auto sounding = [] (const State& s)
    {
        // Modes that are fading out stay in the list with a target of zero, so the list's size
        // alone would count them too.
        return std::count_if (s.cymatics.modes.begin (), s.cymatics.modes.end (),
                              [] (const CymaticsMode& m) { return m.target > 0.0f; });
    };
    State s;
    // A major chord with its octave: five simple intervals (5:4, 3:2, 2:1, 8:5, 4:3) besides the plate's mode.
    const std::vector<double> chord{60.0, 64.0, 67.0, 72.0};
    s.setCymaticsParam (0, 0.0f);
    s.cymaticsStep (chord, 0.5f, 0.0);
    EXPECT_EQ (sounding (s), 3);
    s.setCymaticsParam (0, 1.0f);
    s.cymaticsStep (chord, 0.5f, 16.0);
    EXPECT_EQ (sounding (s), 6) << "the same notes, picked again at the new detail";

    // 30 cents apart: out of tune at 15 cents' tolerance, a unison at 45.
    const std::vector<double> wide{60.0, 60.3};
    s.cymaticsStep (wide, 0.5f, 32.0);
    EXPECT_EQ (s.cymatics.dissonance, 1);
    s.setCymaticsParam (2, 1.0f);
    s.cymaticsStep (wide, 0.5f, 48.0);
    EXPECT_EQ (s.cymatics.dissonance, 0);
    // Narrowing the tolerance turns the same two notes from a unison back to out of tune. The kick
    // must go on decaying through that change, so it has to end below the value kept here.
    const float kick = s.cymatics.kick;
    s.setCymaticsParam (2, 0.0f);
    s.cymaticsStep (wide, 0.5f, 64.0);
    EXPECT_LT (s.cymatics.kick, kick) << "a retune of the same notes shakes no new kick into the sand";
}

namespace
{
// The general case answers false. The specialisation below is chosen only when the address of
// T::getGrooveHits can be formed, so a missing member fails a test and does not stop the build.
template <typename T, typename = void>
struct HasGrooveHitsCallback : std::false_type
{
};
template <typename T>
struct HasGrooveHitsCallback<T, std::void_t<decltype (&T::getGrooveHits)>> : std::true_type
{
};
} // namespace

// The roll hands the Groove mode its note starts through the window's getGrooveHits.
TEST (VisualizerGroove, TheRollsHitsComeThroughGetGrooveHits)
{
    EXPECT_TRUE (HasGrooveHitsCallback<Oscilloscope>::value);
}
} // namespace quirkstave
