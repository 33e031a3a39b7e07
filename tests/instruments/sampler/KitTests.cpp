/*
 * Drives a whole drum kit through MIDI and rendered audio, then checks pitch, loudness, voice
 * counts and memory handling from the outside. A test loads sounds made by sox onto pads, edits
 * the pads, publishes the edits so that rendering sees them, and renders 128-frame blocks at 48
 * kHz. The kit keeps its voices from one block to the next, so successive render calls continue
 * one performance; prepareToPlay is how the tests begin afresh. Results are read from the
 * collected output or from the kit's counters.
 */
#include "instruments/BuiltInKit.h"
#include "instruments/KitFiles.h"
#include "tests/instruments/sampler/SamplerTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quirkstave;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 128;

struct Rendered
{
    std::vector<float> left, right;
};

// Puts the events into the first block only; later blocks get an empty buffer. Event positions
// therefore have to be below 128. With a block count of 0 the events never reach the kit and both
// vectors come back empty.
Rendered render (BuiltInKit& kit, int blocks, const juce::MidiBuffer& first = {})
{
    Rendered out;
    juce::AudioBuffer<float> buffer (2, block);
    for (int b = 0; b < blocks; ++b)
    {
        kit.renderBlock (buffer, b == 0 ? first : juce::MidiBuffer ());
        out.left.insert (out.left.end (), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        out.right.insert (out.right.end (), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
    }
    return out;
}

juce::MidiBuffer message (const juce::MidiMessage& m, int at = 0)
{
    juce::MidiBuffer b;
    b.addEvent (m, at);
    return b;
}

// Covers the half-open range from `from` up to but not including `to`, which must lie inside the
// vector because the index is not checked. An empty range divides by 1 and gives 0 rather than
// NaN.
float rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return (float) std::sqrt (sum / (double) std::max<size_t> (1, to - from));
}

/** A kit whose pads play sox-made sounds; every pad starts without one. */
struct KitFixture
{
    // Declared before the kit and the files, so it is built first and destroyed last: the folder
    // outlives the kit that loaded sounds from it.
    test::ScratchFolder scratch;
    BuiltInKit kit;
    juce::File sine, noise;

    KitFixture ()
    {
        sine = test::soxSound (scratch.path (), "sine.wav", rate, 1, {"2", "sine", "440"});
        noise = test::soxSound (scratch.path (), "noise.wav", rate, 2, {"2", "whitenoise"});
        kit.prepareToPlay (rate);
    }

    // Publishes after setting the play mode, so the pad can be played on return; edits made after
    // this call need another publishPads. A failed assertion returns from this helper alone: the
    // calling test runs on, with the failure recorded.
    void loadPad (int p, const juce::File& f, int playMode = KitPad::oneShot)
    {
        ASSERT_TRUE (kit.loadPadSound (p, f.getFullPathName ()));
        kit.pad (p).playMode = playMode;
        kit.publishPads ();
    }
};
} // namespace

TEST (BuiltInKit, NewKitHoldsTheDefaultPads)
{
    BuiltInKit kit;
    EXPECT_EQ (kit.getKitName (), "New kit");
    EXPECT_EQ (kit.pad (0).name, "Kick");
    EXPECT_EQ (kit.pad (5).chokeGroup, 1);
    EXPECT_EQ (kit.pad (15).note, 65);
    EXPECT_EQ (kit.pad (99).name, "Perc 4") << "indices clamp";
    EXPECT_EQ (kit.pad (0).decay, 2.0f);
    EXPECT_EQ (kit.countLoadedSounds (), 0);
    // Levels outside -60 to 12 are held at the nearest end instead of being refused, so 40 becomes
    // 12 and -80 becomes -60.
    kit.setMasterLevel (40.0f);
    EXPECT_EQ (kit.getMasterLevel (), 12.0f);
    kit.setMasterLevel (-80.0f);
    EXPECT_EQ (kit.getMasterLevel (), -60.0f);
}

TEST (BuiltInKit, AcrossKeysPadsSplitTheKeyboard)
{
    KitFixture f;
    f.loadPad (0, f.sine, KitPad::loop);
    f.loadPad (1, f.sine, KitPad::loop);
    f.kit.pad (0).note = 36;
    f.kit.pad (1).note = 48;
    for (int p : {0, 1})
        f.kit.pad (p).keyMode = KitPad::acrossKeys;
    f.kit.publishPads ();
    struct Case
    {
        int key;
        double semitones;
    };
    // A key goes to the closest across-keys pad at or below it: 40 plays pad 0 at 40 - 36 = 4
    // semitones up, and 50 plays pad 1 at 50 - 48 = 2 up. Key 30 has no pad below it and falls to
    // the lowest one, at 30 - 36 = -6.
    for (const auto& c : {Case{40, 4.0}, Case{30, -6.0}, Case{50, 2.0}})
    {
        f.kit.prepareToPlay (rate);
        // The integer division comes first: 31 * 12 = 372 blocks, or 47616 frames, just under a
        // second. Dropping the first 2400 frames, 50 ms, keeps the start of the note out of the
        // pitch measurement.
        auto out = render (f.kit, 4000 / 128 * 12, message (juce::MidiMessage::noteOn (2, c.key, (juce::uint8) 100)));
        out.left.erase (out.left.begin (), out.left.begin () + 2400);
        const double expected = 440.0 * std::exp2 (c.semitones / 12.0);
        // The error is in cents, 1200 to the octave, so a tolerance of 1 is equally strict for
        // each key. Four semitones above 440 Hz is about 554.4 Hz.
        EXPECT_NEAR (1200.0 * std::log2 (test::numpyF0 (out.left, rate) / expected), 0.0, 1.0) << "key " << c.key;
    }
}

TEST (BuiltInKit, OneNotePadsTakeTheirKeyFromAcrossKeysPads)
{
    KitFixture f;
    for (int p : {0, 1, 2})
        f.loadPad (p, f.sine, KitPad::loop);
    f.kit.pad (0).note = 38;
    f.kit.pad (1).note = 38;
    f.kit.pad (2).note = 38;
    f.kit.pad (2).keyMode = KitPad::acrossKeys;
    f.kit.publishPads ();
    // Pads 0 and 1 both answer key 38, so a single note starts two voices. Pad 2 has the same note
    // but gives way, because one-note pads claim the key.
    render (f.kit, 2, message (juce::MidiMessage::noteOn (1, 38, (juce::uint8) 100)));
    EXPECT_EQ (f.kit.countActiveVoices (), 2);
    EXPECT_EQ (f.kit.getPadTriggerCount (2), 0);
    EXPECT_EQ (f.kit.getLastNote (), 38);
    render (f.kit, 1, message (juce::MidiMessage::noteOn (1, 90, (juce::uint8) 100)));
    EXPECT_EQ (f.kit.getPadTriggerCount (2), 1) << "the across-keys pad plays the keys above it";
    // This counts notes received, not pads started: the two note-ons led to three pad starts.
    EXPECT_EQ (f.kit.getNoteOnCount (), 2);
}

TEST (BuiltInKit, AChokeGroupCutsWithinThreeMilliseconds)
{
    KitFixture f;
    f.loadPad (5, f.noise, KitPad::loop); // open hat, group 1
    f.loadPad (4, f.noise);               // closed hat, group 1, silent so only the choke shows
    f.kit.pad (4).level = -60.0f;
    f.kit.publishPads ();
    const auto before = render (f.kit, 20, message (juce::MidiMessage::noteOn (1, 46, (juce::uint8) 127)));
    const float open = rms (before.left, 1000, before.left.size ());
    ASSERT_GT (open, 0.05f);
    const int at = 17;
    const auto after = render (f.kit, 4, message (juce::MidiMessage::noteOn (1, 42, (juce::uint8) 127), at));
    // 17 + 0.003 * 48000 = 161, so the window is frames 161 to 288 of the 512 rendered. Falling
    // below 0.002 of the open level means a drop of about 54 dB.
    const auto threeMs = (size_t) (at + 0.003 * rate);
    EXPECT_LT (rms (after.left, threeMs, threeMs + 128), open * 0.002f);

    // A second kick layers on the first instead of cutting it.
    f.loadPad (0, f.noise, KitPad::loop);
    // The count of 2 below relies on this ending the voices still sounding; the closed hat's
    // two-second one-shot would otherwise be counted too.
    f.kit.prepareToPlay (rate);
    render (f.kit, 2, message (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127)));
    render (f.kit, 2, message (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127)));
    EXPECT_EQ (f.kit.countActiveVoices (), 2);
}

TEST (BuiltInKit, OneShotIgnoresNoteOffsButNotAllSoundOff)
{
    KitFixture f;
    f.loadPad (0, f.sine); // two seconds, one-shot
    render (f.kit, 2, message (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 100)));
    render (f.kit, 2, message (juce::MidiMessage::noteOff (3, 36)));
    render (f.kit, 2, message (juce::MidiMessage::allNotesOff (3)));
    // By the end of this call 46 blocks have passed since the note-on, about 0.12 s of a
    // two-second sound, so the level shows a voice still playing through both kinds of note-off.
    auto still = render (f.kit, 40);
    EXPECT_GT (rms (still.left, 0, still.left.size ()), 0.1f);
    render (f.kit, 2, message (juce::MidiMessage::allSoundOff (3)));
    EXPECT_EQ (f.kit.countActiveVoices (), 0);

    // Gate releases at the note-off.
    f.kit.pad (0).playMode = KitPad::gate;
    f.kit.publishPads ();
    render (f.kit, 2, message (juce::MidiMessage::noteOn (3, 36, (juce::uint8) 100)));
    render (f.kit, 2, message (juce::MidiMessage::noteOff (3, 36)));
    // These 100 blocks last about 0.27 s: time for the release to finish, but far too short for
    // the two-second sound to run out. A count of 0 therefore shows that the note-off ended the
    // voice.
    render (f.kit, 100);
    EXPECT_EQ (f.kit.countActiveVoices (), 0);
}

TEST (BuiltInKit, TheThirtyThirdVoiceTakesOverTheOldest)
{
    KitFixture f;
    f.loadPad (0, f.sine, KitPad::loop);
    f.kit.pad (0).note = 0;
    f.kit.pad (0).keyMode = KitPad::acrossKeys;
    f.kit.publishPads ();
    juce::MidiBuffer notes;
    // Each note starts one frame after the one before, which makes note 0 clearly the oldest
    // voice. The pad sits on note 0, so keys 0 to 32 all lie within its reach.
    for (int n = 0; n < 33; ++n)
        notes.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), n);
    render (f.kit, 1, notes);
    EXPECT_EQ (f.kit.countActiveVoices (), 32);
    // Note 0 no longer owns a voice, so its note-off must release nothing. Note 1 still has its
    // own, and releasing that one brings the count from 32 to 31.
    render (f.kit, 1, message (juce::MidiMessage::noteOff (1, 0)));
    render (f.kit, 100);
    EXPECT_EQ (f.kit.countActiveVoices (), 32) << "note 0's voice went to note 32";
    render (f.kit, 1, message (juce::MidiMessage::noteOff (1, 1)));
    render (f.kit, 100);
    EXPECT_EQ (f.kit.countActiveVoices (), 31);
}

TEST (BuiltInKit, RouteTargetsMapBetweenPositionsAndValues)
{
    // Each target's value at a position, and back.
    struct Case
    {
        int target;
        float position, value;
    };
    // The targets follow different curves. Target 0 fits an even run from -60 to 12, where 0.5
    // gives -60 + 36 = -24; target 3 fits an exponential one, 20 * 1000^0.5, about 632.5; target 5
    // fits a square, 0.5 * 0.5 = 0.25.
    const Case cases[] = {
        {0, 0.5f, -24.0f}, {1, 0.75f, 0.5f},  {2, 0.25f, -12.0f}, {3, 0.5f, 20.0f * std::sqrt (1000.0f)},
        {4, 0.3f, 0.3f},   {5, 0.5f, 0.25f},  {6, 1.0f, 2.0f},    {7, 0.5f, 1.25f},
        {8, 0.6f, 0.6f},   {9, 0.5f, 0.625f}, {7, 0.0f, 0.005f},  {9, 0.0f, 0.002f},
    };
    for (const auto& c : cases)
    {
        // The tolerance is 0.001 for values up to 1 and grows with larger ones: near 632.5 it is
        // about 0.63.
        EXPECT_NEAR (kitTargetValue (c.target, c.position), c.value, 1e-3f * std::max (1.0f, std::abs (c.value)))
            << "target " << c.target;
        // Position 0 is checked forwards only. Targets 7 and 9 give a small floor there, 0.005 and
        // 0.002, instead of zero.
        if (c.position > 0.0f)
        {
            EXPECT_NEAR (kitTargetPosition (c.target, c.value), c.position, 1e-4f) << "target " << c.target;
        }
    }
    // Target numbers on either side of 0 to 9 give 0, whatever the position.
    EXPECT_EQ (kitTargetValue (10, 0.5f), 0.0f);
    EXPECT_EQ (kitTargetValue (-1, 0.5f), 0.0f);
}

TEST (BuiltInKit, RoutesMoveLevelPanAndTheFilter)
{
    KitFixture f;
    f.loadPad (0, f.sine, KitPad::loop);
    // Restarts the kit on each call, so a looping note from the previous measurement cannot add to
    // this one. The first 1200 frames, 25 ms, are left out to measure the settled level.
    const auto loudness = [&f] (int velocity, bool right = false)
    {
        f.kit.prepareToPlay (rate);
        const auto out = render (f.kit, 20, message (juce::MidiMessage::noteOn (1, 36, (juce::uint8) velocity)));
        const auto& side = right ? out.right : out.left;
        return rms (side, 1200, side.size ());
    };
    f.kit.pad (0).velocityAmount = 0.0f; // velocity reaches the sound only through the routes
    f.kit.pad (0).level = -12.0f;        // room for the pan law's +3 dB below the soft clip
    f.kit.publishPads ();
    const float plain = loudness (127);
    // Velocity 127 counts as a full source, so the shift is -0.25 * 72 = -18 dB. The measurement
    // follows without a publishPads call, so setRoute has to take effect by itself.
    ASSERT_TRUE (f.kit.setRoute (0, KitRoute::velocitySource, KitRoute::levelTarget, -0.25f, false));
    EXPECT_NEAR (20.0f * std::log10 (loudness (127) / plain), -18.0f, 0.2f) << "a quarter of 72 dB down";

    // Amount 0 takes away the route's effect, leaving only the pan route to be heard in the next
    // measurement.
    ASSERT_TRUE (f.kit.setRoute (0, KitRoute::velocitySource, KitRoute::levelTarget, 0.0f, false));
    ASSERT_TRUE (f.kit.setRoute (0, KitRoute::velocitySource, KitRoute::panTarget, 0.5f, false));
    EXPECT_LT (loudness (127, false), plain * 0.01f) << "panned hard right";
    // Moving from the centre to one side raises that side by the square root of 2, about 3 dB, as
    // a constant-power pan law does.
    EXPECT_NEAR (loudness (127, true), plain * std::sqrt (2.0f), plain * 0.01f);

    // A cutoff route filters the pad with its filter switched off.
    ASSERT_TRUE (f.kit.setRoute (0, KitRoute::velocitySource, KitRoute::panTarget, 0.0f, false));
    ASSERT_TRUE (f.kit.setRoute (0, KitRoute::velocitySource, KitRoute::cutoffTarget, -0.8f, false));
    f.kit.pad (0).filterType = SynthFilter::lowPass24;
    f.kit.publishPads ();
    EXPECT_LT (loudness (127), plain * 0.2f);

    // The velocity routes to level, pan and cutoff still hold their places, even the two at amount
    // 0, so these five fill the list to its limit of eight.
    for (int t = 5; t < 10; ++t)
        ASSERT_TRUE (f.kit.setRoute (0, KitRoute::pressureSource, t, 0.1f, false));
    EXPECT_FALSE (f.kit.setRoute (0, KitRoute::slideSource, KitRoute::levelTarget, 0.5f, false)) << "a ninth route";
    EXPECT_TRUE (f.kit.setRoute (0, KitRoute::pressureSource, 9, 0.3f, true)) << "an existing pair is overwritten";
    EXPECT_EQ (f.kit.pad (0).routes.size (), 8u);
}

TEST (BuiltInKit, SoloMuteAndPanelTriggers)
{
    KitFixture f;
    f.loadPad (0, f.sine, KitPad::loop);
    f.loadPad (1, f.sine, KitPad::loop);
    f.kit.pad (1).solo = true;
    f.kit.publishPads ();
    const auto out = render (f.kit, 20, message (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127)));
    EXPECT_EQ (rms (out.left, 0, out.left.size ()), 0.0f) << "another pad is soloed";

    f.kit.pad (1).solo = false;
    f.kit.pad (0).mute = true;
    f.kit.publishPads ();
    f.kit.prepareToPlay (rate);
    f.kit.queuePadTrigger (0, true);
    const auto clicked = render (f.kit, 4);
    EXPECT_EQ (f.kit.getPadTriggerCount (0), 1) << "the click flashes the pad";
    EXPECT_EQ (rms (clicked.left, 0, clicked.left.size ()), 0.0f) << "but a muted pad stays silent";
    // No block runs inside this loop, so nothing empties the queue: 32 triggers are kept and the
    // last 8 are lost.
    for (int i = 0; i < 40; ++i)
        f.kit.queuePadTrigger (1, true);
    render (f.kit, 1);
    EXPECT_EQ (f.kit.getPadTriggerCount (1), 32) << "a full queue drops the newest";
}

TEST (BuiltInKit, MasterStageClipsSoftlyAndSilencesAtMinus59)
{
    KitFixture f;
    f.loadPad (0, f.sine, KitPad::loop);
    f.kit.pad (0).level = 12.0f;
    f.kit.publishPads ();
    f.kit.setMasterLevel (12.0f);
    juce::MidiBuffer loud;
    // The eight identical sines start on the same frame, so their peaks add. Pad and master each
    // add 12 dB, together about 15.8 times the amplitude, which drives the sum far past 1 and puts
    // the clip to work.
    for (int ch = 1; ch <= 8; ++ch)
        loud.addEvent (juce::MidiMessage::noteOn (ch, 36, (juce::uint8) 127), 0);
    const auto out = render (f.kit, 40, loud);
    for (size_t i = 0; i < out.left.size (); ++i)
        ASSERT_LE (std::abs (out.left[i]), 1.0f);
    // As a plain gain, -59 dB would be about 0.0011 and leave this loud stack well above 1e-6, so
    // the master has to mute completely. The 100 blocks let the change settle first.
    f.kit.setMasterLevel (-59.0f);
    render (f.kit, 100);
    const auto quiet = render (f.kit, 2);
    EXPECT_LT (rms (quiet.left, 0, quiet.left.size ()), 1e-6f);
}

TEST (BuiltInKit, RetiredSnapshotsWaitForTwoBlockStarts)
{
    KitFixture f;
    f.loadPad (0, f.sine);
    render (f.kit, 3);
    // With one sound loaded, each publish retires at least a snapshot and an entry for its sound,
    // so 100 publishes leave 200 or more. No block starts in between, so none of them may be
    // freed.
    for (int i = 0; i < 100; ++i)
        f.kit.publishPads ();
    EXPECT_GE (f.kit.getRetiredCount (), 200u) << "snapshots and sounds of blocks not yet passed stay";
    render (f.kit, 1);
    f.kit.publishPads ();
    EXPECT_GE (f.kit.getRetiredCount (), 200u) << "one block start is not enough";
    render (f.kit, 1);
    // Freeing happens during a publish, so the second block start shows in the count only after
    // this call. Up to 4 may remain: two each from this publish and the one before it, which has
    // seen a single block start.
    f.kit.publishPads ();
    EXPECT_LE (f.kit.getRetiredCount (), 4u);
}

TEST (BuiltInKit, AReplacedSoundLivesWhileTheSnapshotStillNamesIt)
{
    KitFixture f;
    f.loadPad (0, f.sine, KitPad::loop);
    f.loadPad (1, f.noise);
    render (f.kit, 1, message (juce::MidiMessage::noteOn (1, f.kit.pad (0).note, (juce::uint8) 100)));
    // Cleared but not yet published: the playing voice still reads the sound through the snapshot,
    // however many blocks pass and whatever else is retired meanwhile.
    f.kit.resetPad (0);
    render (f.kit, 3);
    // Retires a second sound while the first is still in use, so any clean-up this sets off must
    // spare the one that pad 0's voice is reading.
    f.kit.resetPad (1);
    const auto still = render (f.kit, 8);
    EXPECT_GT (rms (still.left, 0, still.left.size ()), 0.05f);
    // This puts out a snapshot without either sound. The three blocks that follow move rendering
    // past the old one, and the second publish then does the freeing.
    f.kit.publishPads ();
    render (f.kit, 3);
    f.kit.publishPads ();
    EXPECT_LE (f.kit.getRetiredCount (), 4u) << "once a snapshot without them has been out two blocks, they go";
}

TEST (BuiltInKit, EventsOnOtherChannelsLeaveAVoiceAlone)
{
    // Only its noise file is used. Both runs must load the same file, since two separately
    // generated noises would differ and the exact comparison below would fail.
    const KitFixture sounds;
    // With `crowd` every block also carries expression and releases for channels where nothing
    // sounds, and a key no pad answers, at positions that split the block finely.
    const auto play = [&sounds] (bool crowd)
    {
        BuiltInKit kit;
        kit.prepareToPlay (rate);
        EXPECT_TRUE (kit.loadPadSound (0, sounds.noise.getFullPathName ()));
        kit.pad (0).playMode = KitPad::loop;
        kit.pad (0).filterOn = true;
        kit.pad (0).filterType = SynthFilter::bandPass12;
        kit.pad (0).cutoff = 900.0f;
        EXPECT_TRUE (kit.setRoute (0, KitRoute::pressureSource, KitRoute::cutoffTarget, 0.6f, false));
        kit.publishPads ();
        Rendered out;
        juce::AudioBuffer<float> buffer (2, block);
        for (int b = 0; b < 60; ++b)
        {
            juce::MidiBuffer events;
            if (b == 0)
                events.addEvent (juce::MidiMessage::noteOn (2, 36, (juce::uint8) 100), 5);
            // The glide is the sensitive part: if its steps depended on how events divide a block,
            // the crowded run would drift from the plain one.
            if (b == 3)
                events.addEvent (juce::MidiMessage::channelPressureChange (2, 110), 40); // the cutoff glides up
            if (crowd)
                for (int ch = 3; ch <= 16; ++ch)
                {
                    events.addEvent (juce::MidiMessage::pitchWheel (ch, 8192 - 90 * ch), (ch * 7 + b) % block);
                    events.addEvent (juce::MidiMessage::channelPressureChange (ch, ch * 6), (ch * 11 + b) % block);
                    events.addEvent (juce::MidiMessage::noteOff (ch, 36), (ch * 17 + b) % block);
                    events.addEvent (juce::MidiMessage::noteOn (ch, 90, (juce::uint8) 80), (ch * 5 + b) % block);
                }
            kit.renderBlock (buffer, events);
            out.left.insert (out.left.end (), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
            out.right.insert (out.right.end (), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
        }
        EXPECT_EQ (kit.countActiveVoices (), 1);
        return out;
    };
    const auto alone = play (false), crowded = play (true);
    ASSERT_GT (rms (alone.left, 0, alone.left.size ()), 0.001f);
    for (size_t k = 0; k < alone.left.size (); ++k)
    {
        // Compared exactly, with no tolerance, so even a rounding difference caused by splitting
        // the block counts as a failure.
        ASSERT_EQ (crowded.left[k], alone.left[k]) << "frame " << k;
        ASSERT_EQ (crowded.right[k], alone.right[k]) << "frame " << k;
    }
}

TEST (BuiltInKit, BlocksAllocateNothing)
{
    KitFixture f;
    for (int p = 0; p < 16; ++p)
    {
        f.loadPad (p, p % 2 ? f.noise : f.sine, KitPad::loop);
        f.kit.pad (p).note = 36 + p;
        f.kit.pad (p).filterOn = true;
        f.kit.pad (p).cutoff = 2000.0f;
        // These routes go straight into the pad's vector instead of through setRoute, so they are
        // heard only after the publish below. Eight is also the most that setRoute allows.
        for (int t = 0; t < 8; ++t)
            f.kit.pad (p).routes.push_back ({t % 4, t, 0.1f, t % 2 == 0});
    }
    f.kit.publishPads ();
    juce::MidiBuffer events;
    for (int ch = 1; ch <= 16; ++ch)
    {
        events.addEvent (juce::MidiMessage::noteOn (ch, 35 + ch, (juce::uint8) 100), ch);
        events.addEvent (juce::MidiMessage::pitchWheel (ch, 9000), ch + 20);
        events.addEvent (juce::MidiMessage::channelPressureChange (ch, 90), ch + 30);
        events.addEvent (juce::MidiMessage::controllerEvent (ch, 74, 64), ch + 40);
    }
    juce::AudioBuffer<float> buffer (2, block);
    // One block runs before counting starts, so set-up done on first use is left out. The same
    // events then repeat in each counted block, and as the looping voices are never released, new
    // notes soon have to take over old ones.
    f.kit.renderBlock (buffer, events);
    test::AllocationScope scope;
    for (int i = 0; i < 100; ++i)
        f.kit.renderBlock (buffer, events);
    EXPECT_EQ (scope.count (), 0u);
}

TEST (BuiltInKit, APadReadsTenMinutesOfASoundAtAnyRate)
{
    // Six minutes at 96 kHz: within the ten minutes a pad's sound may last, so all of it loads.
    test::ScratchFolder scratch;
    const auto file = test::soxSound (scratch.path (), "long.wav", 96000.0, 1, {"360", "sine", "440"}, 8);
    BuiltInKit kit;
    ASSERT_TRUE (kit.loadPadSound (0, file.getFullPathName ()));
    // 360 * 96000 is 34,560,000 frames. Ten minutes at 48 kHz is only 28,800,000, so a limit
    // counted in frames at that rate would have cut this sound short.
    EXPECT_EQ (kit.pad (0).sound->numSamples, 360 * 96000);
}
