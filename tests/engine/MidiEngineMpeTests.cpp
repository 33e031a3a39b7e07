#include "engine/MidiEngine.h"
#include "model/ChopExpansion.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quirkstave;

using namespace enginetest;

namespace
{
// 128 samples per quarter of a beat keeps the sample arithmetic readable.
constexpr int blockSamples = 128;
constexpr double blockBeats = 0.25;

class MpeEngine : public ::testing::Test
{
protected:
    MidiEngine engine;
    std::vector<NoteData> notes;
    juce::MidiBuffer out;

    void SetUp () override
    {
        engine.prepare (48000.0, 512);
        out.ensureSize (65536);
    }

    std::vector<std::string> render (double start, bool playing = true, int samples = blockSamples,
                                     double beats = blockBeats)
    {
        out.clear ();
        engine.renderBlock (out, notes, start, start + beats, samples, playing);
        return events (out);
    }
};
} // namespace

TEST_F (MpeEngine, FirstPlayingBlockSendsTheZoneSetUpOnce)
{
    EXPECT_EQ (render (0.0), zoneSetup ());
    EXPECT_TRUE (render (blockBeats).empty ());

    // A new member range sends the whole zone set-up again, configuration message included.
    engine.setMpeBendRange (24);
    auto again = zoneSetup (24);
    EXPECT_EQ (render (2 * blockBeats), again);

    // The master range is announced only while enabled, as its integer part.
    engine.setMasterBendRange (2);
    engine.setMasterRangeEnabled (true);
    EXPECT_EQ (render (3 * blockBeats), zoneSetup (24, 2));
}

TEST_F (MpeEngine, BendFromSemitonesRoundsHalvesToEvenAndClamps)
{
    struct Case
    {
        int range;
        double semitones;
        int bend;
    };

    const Case cases[] = {
        {48, 0.0, 8192},         {48, 0.5, 8277},         {48, -0.5, 8107},         {48, 48.0, 16383},
        {48, -48.0, 0},          {48, 100.0, 16383},      {48, -100.0, 0},          {2, 0.5 / 4096.0, 8192},
        {2, 1.5 / 4096.0, 8194}, {2, 2.5 / 4096.0, 8194}, {2, -0.5 / 4096.0, 8192}, {1, 0.25, 10240},
    };

    for (const auto& c : cases)
    {
        engine.setMpeBendRange (c.range);
        EXPECT_EQ (engine.bendFromSemitones (c.semitones), c.bend) << c.range << " " << c.semitones;
    }

    EXPECT_EQ (engine.setMpeBendRange (0), 1.0);
    EXPECT_EQ (engine.setMpeBendRange (200), 96.0);
}

TEST_F (MpeEngine, MessageThreadReadsTheRangeWhileTheAudioThreadSetsIt)
{
    std::atomic<bool> stop{false};
    std::atomic<int> strange{0};
    std::thread reader (
        [&]
        {
            while (! stop.load ())
            {
                const double range = engine.getPitchBendRange ();
                strange += range != 24.0 && range != 48.0 ? 1 : 0;
            }
        });

    for (int i = 0; i < 20000; ++i)
        engine.setMpeBendRange (i % 2 == 0 ? 24 : 48);

    stop.store (true);
    reader.join ();
    engine.setMpeBendRange (12);
    EXPECT_EQ (strange.load (), 0);
    EXPECT_EQ (engine.getPitchBendRange (), 12.0);
}

TEST_F (MpeEngine, BentNoteGetsItsExpressionOneSampleBeforeItsNoteOn)
{
    render (0.0);
    auto n = note (1, 60, 0.25 + 0.125, 1.0);
    n.mp = 0.5;
    n.PP = pitchLine (2.0, 2.0); // 2.5 semitones at the start
    notes = {n};

    // 2.5 / 48 * 8192 = 426.67 -> 427 -> 8619 = 0x43 0x2b
    EXPECT_EQ (render (0.25),
               (std::vector<std::string>{ev (63, {0xe1, 0x2b, 0x43}), ev (63, {0xd1, 127}), ev (63, {0xb1, 74, 64}),
                                         ev (63, {0xb1, 10, 63}), ev (64, {0x91, 60, 100})}));
    // The forced refresh on the 128-sample grid resends the bend at the next block's start only.
    EXPECT_EQ (render (0.5), (std::vector<std::string>{ev (0, {0xe1, 0x2b, 0x43})}));
    EXPECT_TRUE (render (0.75).empty ());
    EXPECT_EQ (engine.getActiveVoiceCount (), 1);

    // It ends at the start of the first block at or after its end, with its release velocity.
    notes[0].relVel = 90;
    render (1.0);
    render (1.25);
    EXPECT_EQ (render (1.5), (std::vector<std::string>{ev (0, {0x81, 60, 90})}));
    EXPECT_EQ (engine.getActiveVoiceCount (), 0);
}

TEST_F (MpeEngine, NoteStartTimingAtBlockEdges)
{
    render (0.0);
    notes = {note (1, 60, 0.25, 1.0), note (2, 62, 0.5, 1.0)};

    // Starting at the block start: expression at 0, note-on at 1. Starting at the block end: not yet.
    const auto block = render (0.25);
    EXPECT_EQ (eventsOfKind (out, 0x90), (std::vector<std::string>{ev (1, {0x91, 60, 100})}));
    ASSERT_FALSE (block.empty ());
    EXPECT_EQ (block.front (), ev (0, {0xe1, 0x00, 0x40}));

    // A one-sample block: expression and note-on at sample 0.
    render (0.5, true, 1, 0.001);
    EXPECT_EQ (eventsOfKind (out, 0x90), (std::vector<std::string>{ev (0, {0x92, 62, 100})}));
}

TEST_F (MpeEngine, ZeroLengthBlockStartsNotesWithoutContinuousUpdates)
{
    render (0.0);
    auto n = note (1, 60, 0.25, 1.0);
    n.PressP = line (0.0, 1.0);
    n.prEd = true;
    notes = {n};

    const auto block = render (0.25, true, blockSamples, 0.00005);
    EXPECT_EQ (block, (std::vector<std::string>{ev (0, {0xe1, 0x00, 0x40}), ev (0, {0xd1, 0}), ev (0, {0xb1, 74, 64}),
                                                ev (0, {0xb1, 10, 63}), ev (1, {0x91, 60, 100})}));
}

TEST_F (MpeEngine, FifteenthNoteInOneBlockIsDropped)
{
    render (0.0);

    for (int i = 0; i < 15; ++i)
        notes.push_back (note (i + 1, 40 + i, 0.3, 1.0));

    render (0.25);
    const auto ons = eventsOfKind (out, 0x90);
    ASSERT_EQ (ons.size (), 14u);

    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (ons[(size_t) i], ev (25, {0x90 | (i + 1), 40 + i, 100}));

    EXPECT_EQ (engine.getActiveVoiceCount (), 14);

    // No retry in later blocks.
    render (0.5);
    EXPECT_TRUE (eventsOfKind (out, 0x90).empty ());
}

TEST_F (MpeEngine, FifteenthNoteStealsTheOldestNoteOnFromAnEarlierBlock)
{
    render (0.0);

    for (int i = 0; i < 14; ++i)
        notes.push_back (note (i + 1, 40 + i, 0.3, 4.0));

    render (0.25);
    notes.push_back (note (15, 70, 0.55, 1.0));

    std::vector<std::string> expected;

    // The forced refresh of every older voice; the stolen one starts over.
    for (int ch = 3; ch <= 15; ++ch)
        expected.push_back (ev (0, {0xe0 | (ch - 1), 0x00, 0x40}));

    const auto steal =
        std::vector<std::string>{ev (24, {0x81, 40, 0}),  ev (24, {0xe1, 0x00, 0x40}), ev (24, {0xd1, 127}),
                                 ev (24, {0xb1, 74, 64}), ev (24, {0xb1, 10, 63}),     ev (25, {0x91, 70, 100})};
    EXPECT_EQ (render (0.5), concat (expected, steal));
    EXPECT_EQ (engine.getMpeVoiceNoteId (0), 15);
    EXPECT_EQ (engine.getActiveVoiceCount (), 14);
}

TEST_F (MpeEngine, BackwardJumpChasesTheNotesUnderTheNewPosition)
{
    auto longNote = note (1, 60, 0.0, 4.0);
    longNote.PP = pitchLine (0.0, 4.0); // rises 1 semitone per beat
    notes = {longNote, note (2, 64, 1.0, 1.0)};

    for (double b = 0.0; b < 1.5; b += blockBeats)
        render (b);

    ASSERT_EQ (engine.getActiveVoiceCount (), 2);

    // Back to 0.5: both voices are released, and the long note starts again at sample 1 with its
    // curve's value at 0.5 (0.5 semitone: 85.33 -> 8277 = 0x40 0x55).
    const auto jump = render (0.5);
    // The freed voices are reused last, so the chased note lands on channel 4.
    const std::vector<std::string> expected{ev (0, {0x81, 60, 0}),  ev (0, {0x82, 64, 0}),  ev (0, {0xe3, 0x55, 0x40}),
                                            ev (0, {0xd3, 127}),    ev (0, {0xb3, 74, 64}), ev (0, {0xb3, 10, 63}),
                                            ev (1, {0x93, 60, 100})};
    ASSERT_GE (jump.size (), expected.size ());
    EXPECT_EQ (std::vector<std::string> (jump.begin (), jump.begin () + (long) expected.size ()), expected);
    EXPECT_EQ (engine.getActiveVoiceCount (), 1);
}

TEST_F (MpeEngine, LoopWrapSplitsTheBlockAndChasesAtTheLoopStart)
{
    notes = {note (1, 60, 0.5, 0.5), note (2, 62, 0.0, 0.5)};
    render (0.625);

    out.clear ();
    engine.renderSplitBlock (out, notes, 0.875, 1.0, 0.0, 0.125, blockSamples, 64, true);
    // First part: the held note's forced refresh. Second part, shifted by 64: the wrap is a jump, so
    // the held note ends and the note under the loop start is chased on the next free channel.
    EXPECT_EQ (events (out),
               (std::vector<std::string>{ev (0, {0xe1, 0x00, 0x40}), ev (64, {0x81, 60, 0}),
                                         ev (64, {0xe2, 0x00, 0x40}), ev (64, {0xd2, 127}), ev (64, {0xb2, 74, 64}),
                                         ev (64, {0xb2, 10, 63}), ev (65, {0x92, 62, 100})}));
}

TEST (MidiEngineSplit, WrapOnTheFirstOrLastSampleRendersTheWholeBlockAsTheOtherPart)
{
    struct Case
    {
        int split;
        double start, end; // the one part that has samples
    };

    const Case cases[] = {{0, 0.0, 0.125}, {blockSamples, 0.875, 1.0}};
    std::vector<NoteData> notes{note (1, 60, 0.5, 0.5), note (2, 62, 0.0, 0.5), note (3, 64, 0.9, 0.5),
                                note (4, 65, 0.05, 0.5)};
    notes[0].PP = pitchLine (0.0, 2.0);

    for (int mode : {0, 1})
    {
        for (const auto& c : cases)
        {
            MidiEngine split, whole;
            juce::MidiBuffer a, b;

            for (auto* e : {&split, &whole})
            {
                e->prepare (48000.0, 512);
                e->setOutputMode (mode);
                juce::MidiBuffer warmUp;
                e->renderBlock (warmUp, notes, 0.625, 0.875, blockSamples, true);
            }

            split.renderSplitBlock (a, notes, 0.875, 1.0, 0.0, 0.125, blockSamples, c.split, true);
            whole.renderBlock (b, notes, c.start, c.end, blockSamples, true);
            EXPECT_FALSE (b.isEmpty ());
            EXPECT_EQ (events (a), events (b)) << "mode " << mode << " split " << c.split;
        }
    }
}

TEST_F (MpeEngine, PanIsTruncatedWhilePressureAndSlideAreRounded)
{
    render (0.0);
    auto withPan = note (1, 60, 0.3, 1.0);
    withPan.PressP = line (0.5, 0.5);
    withPan.SlideP = line (0.999, 0.999);
    withPan.PanP = line (0.999, 0.0);
    withPan.paEd = true;
    auto plain = note (2, 62, 0.3, 1.0);
    notes = {withPan, plain};

    render (0.25);
    const auto pressures = eventsOfKind (out, 0xd0), controllers = eventsOfKind (out, 0xb0);
    ASSERT_GE (pressures.size (), 1u);
    ASSERT_GE (controllers.size (), 4u);
    // 0.5 * 127 = 63.5 rounds to 64; 0.999 * 127 = 126.87 rounds to 127 but truncates to 126.
    EXPECT_EQ (pressures[0], ev (24, {0xd1, 64}));
    EXPECT_EQ (controllers[0], ev (24, {0xb1, 74, 127}));
    EXPECT_EQ (controllers[1], ev (24, {0xb1, 10, 126}));
    // The note without pan data still starts with the centre, as 63.
    EXPECT_EQ (controllers[3], ev (24, {0xb2, 10, 63}));

    int panOnFirst = 0, panOnSecond = 0;

    for (double b = 0.5; b < 1.25; b += blockBeats)
    {
        render (b);

        for (const auto& e : eventsOfKind (out, 0xb0))
        {
            panOnFirst += e.find ("b1 0a") != std::string::npos ? 1 : 0;
            panOnSecond += e.find ("b2 0a") != std::string::npos ? 1 : 0;
        }

        EXPECT_TRUE (eventsOfKind (out, 0xd0).empty ()) << "flat pressure is not resent";
    }

    EXPECT_GT (panOnFirst, 5);
    EXPECT_EQ (panOnSecond, 0);
}

TEST_F (MpeEngine, AnExpressionLfoThatNamesNoTargetChangesNothingOfTheOutput)
{
    const auto play = [this] (int type)
    {
        MidiEngine fresh;
        fresh.prepare (48000.0, 512);
        auto n = note (1, 60, 0.3, 1.0);
        if (type >= -10)
        {
            ExpressionLfo lfo;
            lfo.type = type;
            lfo.EAP = line (0.9, 0.1);
            n.ExprLFO.push_back (lfo);
        }
        const std::vector<NoteData> played{n};
        std::vector<std::string> all;
        for (double b = 0.0; b < 1.5; b += blockBeats)
        {
            out.clear ();
            fresh.renderBlock (out, played, b, b + blockBeats, blockSamples, true);
            const auto e = events (out);
            all.insert (all.end (), e.begin (), e.end ());
        }
        return all;
    };
    const auto plain = play (-100);
    EXPECT_EQ (play (9), plain);
    EXPECT_EQ (play (-2), plain);
    EXPECT_NE (play (2), plain) << "a pan LFO is heard";
}

TEST_F (MpeEngine, NotesOutsideTheKeyRangeNeverReachTheOutput)
{
    render (0.0);
    notes = {note (1, 128, 0.3, 1.0), note (2, -1, 0.3, 1.0), note (3, 300, 0.0, 4.0), note (4, 60, 0.3, 1.0)};

    render (0.25);
    auto ons = eventsOfKind (out, 0x90);
    EXPECT_EQ (engine.getActiveVoiceCount (), 1);
    EXPECT_EQ (engine.getSkippedKeyCount (), 2u);

    render (2.0); // a jump: the chase meets the long bad note again
    ons = concat (ons, eventsOfKind (out, 0x90));
    EXPECT_EQ (ons, (std::vector<std::string>{ev (25, {0x91, 60, 100})}));
    EXPECT_EQ (engine.getSkippedKeyCount (), 3u);
}

TEST_F (MpeEngine, EditsDuringPlaybackKeepSoundingNotes)
{
    notes = {note (1, 60, 0.0, 4.0), note (2, 64, 0.0, 4.0)};
    render (0.0);
    render (0.25);

    // A new snapshot with one more note and a changed neighbour: nothing restarts.
    auto edited = notes;
    edited.push_back (note (3, 67, 3.0, 1.0));
    edited[1].len = 3.0;
    notes = edited;
    render (0.5);
    EXPECT_TRUE (eventsOfKind (out, 0x80).empty ());
    EXPECT_TRUE (eventsOfKind (out, 0x90).empty ());

    // A note dragged away from the play position ends, unless the roll reports the drag.
    notes[0].start = 2.0;
    notes[0].len = 1.0;
    engine.setNotesBeingMoved (true);
    render (0.75);
    EXPECT_TRUE (eventsOfKind (out, 0x80).empty ());
    engine.setNotesBeingMoved (false);
    notes[0].start = 2.5;
    notes[0].relVel = 33;
    render (1.0);
    EXPECT_EQ (eventsOfKind (out, 0x80), (std::vector<std::string>{ev (0, {0x81, 60, 33})}));

    // An asked-for resync retriggers what sounds.
    engine.requestResync ();
    render (1.25);
    EXPECT_EQ (eventsOfKind (out, 0x80), (std::vector<std::string>{ev (0, {0x82, 64, 0})}));
    EXPECT_EQ (eventsOfKind (out, 0x90), (std::vector<std::string>{ev (1, {0x93, 64, 100})}));
}

TEST_F (MpeEngine, StopReleasesAndTheNextStartResendsTheRanges)
{
    notes = {note (1, 60, 0.0, 4.0)};
    render (0.0);
    EXPECT_EQ (render (0.25, false), (std::vector<std::string>{ev (0, {0x81, 60, 0})}));
    EXPECT_TRUE (render (0.25, false).empty ());

    std::vector<std::string> ranges;
    appendRpn (ranges, 0, 1, 0, true);

    for (int ch = 2; ch <= 15; ++ch)
        appendRpn (ranges, 0, ch, 48, true);

    const auto restart = render (0.25);
    ASSERT_GE (restart.size (), ranges.size ());
    EXPECT_EQ (std::vector<std::string> (restart.begin (), restart.begin () + (long) ranges.size ()), ranges);
    EXPECT_EQ (eventsOfKind (out, 0x90).size (), 1u);
}

TEST_F (MpeEngine, ReleasesAndGroups)
{
    notes = {note (1, 60, 0.0, 4.0), note ((3 << 20) | 5, 62, 0.0, 4.0), note ((3 << 20) | 6, 64, 0.0, 4.0)};
    render (0.0);
    ASSERT_EQ (engine.getActiveVoiceCount (), 3);

    out.clear ();
    engine.releaseCueGroup (out, 17, 3);
    EXPECT_EQ (events (out), (std::vector<std::string>{ev (17, {0x82, 62, 0}), ev (17, {0x83, 64, 0})}));
    EXPECT_EQ (engine.getActiveVoiceCount (), 1);

    out.clear ();
    engine.allNotesOff (out);
    EXPECT_EQ (events (out), (std::vector<std::string>{ev (0, {0x81, 60, 0})}));
    EXPECT_EQ (engine.getActiveVoiceCount (), 0);
}

TEST_F (MpeEngine, ModulationFollowsTheLiveWheelAndOverridesPressure)
{
    render (0.0);
    notes = {note (1, 60, 0.3, 4.0)};
    render (0.25);

    auto& m = engine.modulation ();
    m.followWheel = true;
    m.wheelValue = 8192 + 4096; // half the range up: +24 semitones
    m.global.pressureOverride = true;
    m.global.pressureOverrideValue = 99.6f;
    m.controllers[0] = {true, 1, 70, false, 60};
    m.controllerCount = 1;

    render (0.5);
    const auto bends = eventsOfKind (out, 0xe0), pressures = eventsOfKind (out, 0xd0);
    ASSERT_FALSE (bends.empty ());
    ASSERT_FALSE (pressures.empty ());
    EXPECT_EQ (bends.front (), ev (0, {0xe1, 0x00, 0x60}));
    EXPECT_EQ (pressures.front (), ev (0, {0xd1, 100}));
    // The controller output goes out at every step, relative to its anchor: 70 - 60 + 64.
    const auto controllers = eventsOfKind (out, 0xb0);
    ASSERT_EQ (controllers.size (), 4u);
    EXPECT_EQ (controllers.front (), ev (0, {0xb1, 1, 74}));
}

TEST_F (MpeEngine, SoloAndGhostedNotesDoNotPlay)
{
    render (0.0);
    auto ghost = note (1, 60, 0.3, 1.0);
    ghost.ghosted = true;
    auto soloed = note (2, 62, 0.3, 1.0);
    soloed.solo = true;
    notes = {ghost, soloed, note (3, 64, 0.3, 1.0)};

    engine.setSoloCount (1);
    render (0.25);
    EXPECT_EQ (eventsOfKind (out, 0x90), (std::vector<std::string>{ev (25, {0x91, 62, 100})}));
}

TEST_F (MpeEngine, TiedLoopKeepsTheVoiceOfTheSameKeyAndRetunesIt)
{
    auto tail = note (1, 60, 0.5, 0.5);
    auto head = note (2, 60, 0.0, 0.5);
    head.PP = pitchLine (1.0, 1.0); // the note at the loop start is a semitone up
    notes = {tail, head, note (3, 72, 0.5, 0.5)};
    render (0.625);
    ASSERT_EQ (engine.getActiveVoiceCount (), 2);

    engine.setKeepVoicesOnJump (true);
    out.clear ();
    engine.renderSplitBlock (out, notes, 0.875, 1.0, 0.0, 0.125, blockSamples, 64, true);

    // Key 60 goes on sounding as note 2, bent to its value; key 72 has no note there and ends.
    EXPECT_TRUE (eventsOfKind (out, 0x90).empty ());
    EXPECT_EQ (eventsOfKind (out, 0x80), (std::vector<std::string>{ev (64, {0x82, 72, 0})}));
    // 1 / 48 * 8192 = 170.67 -> 171 -> 8363 = 0x41 0x2b
    const auto bends = eventsOfKind (out, 0xe0);
    ASSERT_FALSE (bends.empty ());
    EXPECT_EQ (bends.back (), ev (64, {0xe1, 0x2b, 0x41}));
    EXPECT_EQ (engine.getMpeVoiceNoteId (0), 2);
}

TEST_F (MpeEngine, ChopPiecesSharingAnIdPlayAsVoicesOfTheirOwn)
{
    // Pieces whose legacy id could not be kept all carry the same one: only the piece key tells
    // them apart, so each starts its own voice and ends at its own end.
    auto first = note (-7, 60, 0.0, 1.0), second = note (-7, 64, 0.0, 0.5);
    first.pieceKey = chopPieceKey (3, chopLeadPiece);
    second.pieceKey = chopPieceKey (3, chopTailPiece);
    auto plain = note (-7, 67, 0.0, 0.5); // a note of that id is neither piece
    notes = {first, second, plain};

    std::vector<std::string> all;
    for (int block = 0; block < 6; ++block)
        for (const auto& e : render (block * blockBeats))
            all.push_back (e);
    int starts = 0, ends = 0;
    for (const auto& e : all)
    {
        const auto status = e.substr (e.find (':') + 2, 1);
        starts += status == "9" ? 1 : 0;
        ends += status == "8" ? 1 : 0;
    }
    EXPECT_EQ (starts, 3);
    EXPECT_EQ (ends, 3);
}
