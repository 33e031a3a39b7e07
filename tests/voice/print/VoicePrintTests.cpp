/*
 * Feeds synthetic voice frames to the note and lane writers and reads the results back from a
 * NoteSequence. Take builds the frames on one running clock, so chained sing calls form one
 * continuous performance. The lane tests first derive rates from an engine, the spacings and a
 * tempo, then pass those rates on with the same engine and tempo; the note tests hand frames and
 * settings straight to placeTranscribedNotes. Expected positions are taken from the frames' own
 * beats, so a change in frame length moves both sides together.
 */
#include "voice/print/VoicePrint.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
// 128-sample frames at 44.1 kHz on a 120 BPM timeline.
constexpr double frameBeats = 128.0 / 44100.0 * 2.0;

float dbToLevel (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

struct Take
{
    std::vector<VoiceFrameIn> frames;
    // Beat of the next frame. It runs on across sing calls and through silence, so a silent
    // stretch leaves a real gap in time between two notes.
    double beat = 4.0;

    // count frames of a pitch (0: silence) at a level in dB.
    Take& sing (float pitch, int count, float db = -12.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            VoiceFrameIn f;
            f.beat = beat;
            beat += frameBeats;
            f.pitch = pitch;
            // Pitch 0 takes clarity, rms and peak down with it, while brightness stays the same
            // for sung and silent frames.
            f.clarity = pitch > 0.0f ? 0.9f : 0.0f;
            f.rms = pitch > 0.0f ? dbToLevel (db) : 0.0f;
            f.peak = pitch > 0.0f ? 0.4f : 0.0f;
            f.brightness = 0.6f;
            frames.push_back (f);
        }
        return *this;
    }
};

TranscriptionSettings plain ()
{
    TranscriptionSettings s;
    s.tempo = 120.0;
    // Without auto-tune the expected offsets come directly from the sung pitch, for instance 62.2
    // as note 62 plus 0.2.
    s.autoTuneAmount = 0.0f;
    return s;
}

std::vector<NoteData> notesOf (const NoteSequence& sequence)
{
    auto notes = sequence.getNotesCopy ();
    // Sorting by start lets the tests index notes in the order they were sung, whatever order the
    // sequence stores them in.
    std::sort (notes.begin (), notes.end (), [] (const NoteData& a, const NoteData& b) { return a.start < b.start; });
    return notes;
}
} // namespace

TEST (VoicePrint, RatesFollowTheTempoAndTheSpacings)
{
    VoiceEngine engine;
    struct Case
    {
        double bpm;
        int spacing;
        int pitchDensity;
    };
    // At 120 BPM a beat lasts 500 ms, so 30 ms spacing gives 16 points and 4 ms gives 125,
    // fractions dropped. Tempo 0 gives the same density as 120. The last two cases hit limits: 60
    // / 15 would be 4 but 10 is expected, and 3000 / 2 = 1500 is held to 512.
    for (const auto c :
         {Case{120.0, 30, 16}, Case{120.0, 4, 125}, Case{0.0, 30, 16}, Case{1000.0, 15, 10}, Case{20.0, 2, 512}})
    {
        VoicePrintSpacing spacing;
        spacing.exprSpacingMs = c.spacing;
        EXPECT_EQ (voicePrintRates (engine, spacing, c.bpm).pitchPointsPerBeat, c.pitchDensity)
            << c.bpm << " " << c.spacing;
    }
    VoicePrintSpacing spacing;
    spacing.exprSpacingMs = 60;
    EXPECT_DOUBLE_EQ (voicePrintRates (engine, spacing, 120.0).pitchTolerance, 0.1);
    spacing.exprSpacingMs = 1;
    EXPECT_DOUBLE_EQ (voicePrintRates (engine, spacing, 120.0).pitchTolerance, 0.005);

    // Two routes on the slide: the later one's spacing sets the density, the earlier one's signal is used.
    engine.routes[VoiceEngine::growlRoute].on = true;
    engine.routes[VoiceEngine::growlRoute].target = 74;
    spacing.exprSpacingMs = 30;
    spacing.routeSpacingMs[VoiceEngine::mouthRoute] = 50;
    spacing.routeSpacingMs[VoiceEngine::growlRoute] = 10;
    // 500 / 10 = 50 from the growl route; the mouth route's 50 ms would have given 10.
    EXPECT_EQ (voicePrintRates (engine, spacing, 120.0).slidePointsPerBeat, 50);
    const auto slide = makeVoiceTargetValueFn (engine, 74, 120.0);
    ASSERT_TRUE (slide);
    VoiceFrameIn f;
    f.brightness = 0.3f;
    f.growl = 0.9f;
    EXPECT_FLOAT_EQ (slide (f), 0.3f) << "the mouth route comes first";
    EXPECT_FALSE (makeVoiceTargetValueFn (engine, 10, 120.0)) << "no route on the pan";
    // An index past the routes reads the punch route's target.
    EXPECT_EQ (voiceRouteCc (engine, 99), engine.routes[VoiceEngine::punchRoute].target.load ());
}

TEST (VoicePrint, PunchHoldsItsEnvelopeBetweenFrames)
{
    VoiceEngine engine;
    // The returned function keeps its envelope from one call to the next, so both calls below must
    // go to this same object, in time order.
    const auto punch = makeVoiceRouteValueFn (engine, VoiceEngine::punchRoute, 120.0);
    VoiceFrameIn f;
    f.beat = 1.0;
    f.onset = 0.8f;
    EXPECT_FLOAT_EQ (punch (f), 0.8f);
    f.onset = 0.0f;
    f.beat += 0.1; // 50 ms later at 120 BPM
    // Time constant in milliseconds. The onset falls to 0 in the second frame, so what is left of
    // 0.8 is decay over those 50 ms.
    const double tau = engine.routes[VoiceEngine::punchRoute].smoothing.load () * 380.0 + 20.0;
    EXPECT_NEAR (punch (f), 0.8 * std::exp (-50.0 / tau), 1.0e-4);
}

TEST (VoicePrint, RouteLanesKeepPointsOutsideTheTakeAndCollapseFlatRuns)
{
    NoteSequence sequence;
    VoiceEngine engine;
    engine.routes[VoiceEngine::loudRoute].on = false;
    engine.routes[VoiceEngine::mouthRoute].on = true; // on the slide: never a lane
    engine.routes[VoiceEngine::clipRoute].on = true;  // CC 2
    engine.routes[VoiceEngine::pitchRoute].on = true;
    engine.routes[VoiceEngine::pitchRoute].target = 74;

    const int lane = sequence.addCCLane (2, "Breath", 0);
    AutomationPoint early, inside, late;
    // The take covers beats 4.0 to about 6.32 (399 * 0.0058), so of these three points only the
    // one at 5.0 falls within it.
    early.t = 1.0;
    inside.t = 5.0;
    late.t = 50.0;
    sequence.appendCCLanePoints (lane, {early, inside, late});

    Take take;
    take.sing (60.0f, 400);
    const auto rates = voicePrintRates (engine, {}, 120.0);
    ASSERT_TRUE (addVoiceRouteLanes (sequence, engine, {}, rates, take.frames, 120.0));
    const auto lanes = sequence.getCCLanesCopy ();
    ASSERT_EQ (lanes.size (), 1u) << "the slide route made no lane; the clip route used the existing one";
    const auto& points = lanes[0].CCP;
    EXPECT_EQ (lanes[0].ch, 0) << "a global lane";
    // In order: the old point at 1.0, the take's first frame, the pending point, the closing point
    // on the last frame, and the old point at 50.0. The sung value is constant, so 400 frames
    // shrink to three points.
    ASSERT_EQ (points.size (), 5u) << "two kept, the first, one pending and the closing point";
    EXPECT_DOUBLE_EQ (points[0].t, 1.0);
    EXPECT_DOUBLE_EQ (points[1].t, take.frames.front ().beat);
    EXPECT_DOUBLE_EQ (points[3].t, take.frames.back ().beat) << "the closing point";
    EXPECT_DOUBLE_EQ (points[4].t, 50.0);
    for (const auto& p : points)
        EXPECT_TRUE (p.t < 4.9 || p.t > 5.1) << "points inside the take are replaced";

    // Lane 0 is still there from the call above and is found again by its controller, so the count
    // rises by one and not by two.
    engine.routes[VoiceEngine::growlRoute].on = true; // CC 16: a new lane
    ASSERT_TRUE (addVoiceRouteLanes (sequence, engine, {}, rates, take.frames, 120.0));
    const auto more = sequence.getCCLanesCopy ();
    ASSERT_EQ (more.size (), 2u);
    EXPECT_EQ (more[1].name, "Voice GROWL (global CC16)");

    EXPECT_FALSE (addVoiceRouteLanes (sequence, engine, {}, rates, {take.frames[0]}, 120.0)) << "one frame: no lanes";
}

TEST (VoicePrint, AFullLaneThinsOnlyTheTakesOwnPoints)
{
    NoteSequence sequence;
    VoiceEngine engine;
    engine.routes[VoiceEngine::loudRoute].on = false;
    engine.routes[VoiceEngine::pitchRoute].on = true;
    engine.routes[VoiceEngine::pitchRoute].target = 3;
    const int lane = sequence.addCCLane (3, "CC3", 0);
    std::vector<AutomationPoint> outside;
    for (int i = 0; i < 3000; ++i)
    {
        AutomationPoint p;
        // These 3000 points start at beat 100, far behind the take, which ends near beat 15.6.
        // That lets the loop below tell the two groups apart by time alone.
        p.t = 100.0 + i * 0.1;
        p.v = (i % 7) / 7.0;
        outside.push_back (p);
    }
    sequence.appendCCLanePoints (lane, outside);

    Take take;
    for (int i = 0; i < 2000; ++i)
        take.sing (i % 2 == 0 ? 50.0f : 70.0f, 1); // a new value every frame
    VoicePrintSpacing spacing;
    spacing.routeSpacingMs[VoiceEngine::pitchRoute] = 4;
    const auto rates = voicePrintRates (engine, spacing, 120.0);
    ASSERT_TRUE (addVoiceRouteLanes (sequence, engine, spacing, rates, take.frames, 120.0));
    const auto points = sequence.getCCLanesCopy ()[0].CCP;
    std::vector<double> kept;
    for (const auto& p : points)
        if (p.t >= 100.0)
            kept.push_back (p.t);
    ASSERT_EQ (kept.size (), outside.size ()) << "every point outside the take is kept";
    for (size_t i = 0; i < kept.size (); ++i)
        ASSERT_DOUBLE_EQ (kept[i], outside[i].t);
    // With 3000 points outside the take, about 1000 are left for it before the closing point
    // brings the total to at most 4001. The lower bound makes sure thinning does not throw away
    // much more than needed.
    EXPECT_LE (points.size (), 4001u) << "the take's points fill the room left, then the closing point";
    EXPECT_GT (points.size (), 3900u);
}

TEST (VoicePrint, ASteadyNoteIsOneNoteWithItsMedianPitchAndFlatCurve)
{
    NoteSequence sequence;
    Take take;
    // The 60 silent frames at the end are longer than the 41-frame gap a note can bridge, so the
    // note ends with its last sung frame.
    take.sing (0.0f, 10).sing (62.2f, 200, -8.0f).sing (0.0f, 60);
    const auto undo = sequence.getUndoPushCount ();
    ASSERT_EQ (placeTranscribedNotes (sequence, take.frames, plain ()), 1);
    EXPECT_EQ (sequence.getUndoPushCount (), undo + 1) << "one undo step";
    const auto notes = notesOf (sequence);
    ASSERT_EQ (notes.size (), 1u);
    const auto& n = notes[0];
    EXPECT_EQ (n.nn, 62);
    // Frame 10 is the first one sung after the ten silent ones; the leading silence must not move
    // the start.
    EXPECT_NEAR (n.start, take.frames[10].beat, 1e-9);
    EXPECT_NEAR (n.len, 200 * frameBeats, 1e-9);
    EXPECT_EQ (n.vel, 127) << "-8 dB or louder";
    ASSERT_EQ (n.PP.size (), 2u) << "offsets within the tolerance keep the end points only";
    // Pitch points are offsets from the note number: 62.2 - 62 = 0.2.
    EXPECT_NEAR (n.PP[0].p, 0.2, 1e-5);
    EXPECT_TRUE (n.prEd && n.slEd);
    EXPECT_FALSE (n.paEd) << "no pan route: the default pan curve stays";
    EXPECT_NEAR (n.SlideP.front ().v, 0.6, 1e-6) << "no slide function: the brightness";
    // Curve times are relative to the note, so 1.0 is its end and not a beat.
    EXPECT_DOUBLE_EQ (n.SlideP.back ().t, 1.0);

    sequence.undo ();
    EXPECT_EQ (sequence.getNoteCount (), 0);
}

TEST (VoicePrint, ScoopsOctaveSlipsDipsAndGapsAreHandled)
{
    struct Case
    {
        const char* what;
        Take take;
        std::vector<int> pitches;
    };
    std::vector<Case> cases;
    {
        Take t; // a scoop from a semitone below in the first frames
        // The lower pitch holds 30 of the 150 sung frames, too few to move the median off 59.
        t.sing (0.0f, 5).sing (58.0f, 30).sing (59.0f, 120).sing (0.0f, 60);
        cases.push_back ({"scoop", t, {59}});
    }
    {
        Take t; // one frame an octave up
        t.sing (57.0f, 60).sing (69.0f, 1).sing (57.0f, 60).sing (0.0f, 60);
        cases.push_back ({"octave slip", t, {57}});
    }
    {
        Take t; // two syllables: a dip below 30 % of the level between them
        // From -10 to -30 dB the level drops to a tenth. The eight quiet frames still carry a
        // pitch and are far fewer than 41, so the split comes from the level and not from a gap.
        t.sing (64.0f, 80, -10.0f).sing (64.0f, 8, -30.0f).sing (67.0f, 80, -10.0f).sing (0.0f, 60);
        cases.push_back ({"re-attack", t, {64, 67}});
    }
    {
        // gapFrames is round(2 beats/s * 0.12 s / frameBeats) = 41 failing frames: still one note.
        Take t;
        t.sing (60.0f, 60).sing (0.0f, 41).sing (60.0f, 60).sing (0.0f, 60);
        cases.push_back ({"a gap of gapFrames", t, {60}});
    }
    {
        Take t;
        // One frame past the bridged gap, the same pitch on both sides becomes two notes.
        t.sing (60.0f, 60).sing (0.0f, 42).sing (60.0f, 60).sing (0.0f, 60);
        cases.push_back ({"one frame more", t, {60, 60}});
    }
    for (auto& c : cases)
    {
        NoteSequence sequence;
        EXPECT_EQ (placeTranscribedNotes (sequence, c.take.frames, plain ()), (int) c.pitches.size ()) << c.what;
        const auto notes = notesOf (sequence);
        std::vector<int> got;
        for (const auto& n : notes)
            got.push_back (n.nn);
        EXPECT_EQ (got, c.pitches) << c.what;
    }
}

TEST (VoicePrint, AutoTuneVelocityFlatNotesAndTranspose)
{
    {
        NoteSequence sequence;
        Take take;
        take.sing (60.4f, 100).sing (0.0f, 60);
        auto s = plain ();
        s.autoTuneAmount = 1.0f;
        // An empty scale mask leaves the nearest semitone as the tuning target, so 60.4 is pulled
        // to 60 and the 0.4 offset disappears from the curve.
        s.scaleMask = 0;
        s.retuneMs = 5.0f;
        ASSERT_EQ (placeTranscribedNotes (sequence, take.frames, s), 1);
        const auto n = notesOf (sequence)[0];
        EXPECT_EQ (n.nn, 60);
        for (const auto& p : n.PP)
            EXPECT_NEAR (p.p, 0.0, 0.01) << "tuned to the semitone";
    }
    {
        NoteSequence sequence;
        Take take;
        take.sing (60.0f, 100, -40.0f).sing (0.0f, 60);
        auto s = plain ();
        s.flatNotes = true;
        // The sung 60 is moved up an octave to 72.
        s.transpose = 12;
        ASSERT_EQ (placeTranscribedNotes (sequence, take.frames, s), 1);
        const auto n = notesOf (sequence)[0];
        EXPECT_EQ (n.vel, 25) << "-34 dB or quieter";
        EXPECT_EQ (n.nn, 72);
        EXPECT_TRUE (n.PP.empty ()) << "flat notes have no pitch points";
        EXPECT_FALSE (n.PressP.empty ());
        EXPECT_FALSE (n.SlideP.empty ());
    }
    NoteSequence sequence;
    // sing returns a reference to the temporary Take, which lives until the call is over, so
    // passing its frames directly is valid.
    EXPECT_EQ (placeTranscribedNotes (sequence, Take ().sing (60.0f, 3).frames, plain ()), 0) << "fewer than 4 frames";
    EXPECT_EQ (placeTranscribedNotes (sequence, Take ().sing (0.0f, 100).frames, plain ()), 0) << "silence";
    EXPECT_EQ (sequence.getUndoPushCount (), 0u) << "nothing placed, nothing pushed";
}

TEST (VoicePrint, SplittingOnPitchChangeMakesUncountedPieces)
{
    NoteSequence sequence;
    Take take;
    take.sing (60.0f, 60).sing (62.0f, 60).sing (64.0f, 60).sing (0.0f, 60);
    auto s = plain ();
    s.renote.splitOnPitchChange = true;
    // With snapping off, the pieces keep the sung 60, 62 and 64 whatever the key is.
    s.renote.snapToKey = false;
    // The return value counts sung notes, not the pieces they are cut into, so it differs from the
    // number of notes in the sequence.
    ASSERT_EQ (placeTranscribedNotes (sequence, take.frames, s), 1) << "one counted note";
    const auto notes = notesOf (sequence);
    ASSERT_EQ (notes.size (), 3u);
    EXPECT_EQ (notes[0].nn, 60);
    EXPECT_EQ (notes[1].nn, 62);
    EXPECT_EQ (notes[2].nn, 64);
    // The tolerance of 0.05 beat is between eight and nine frames, which leaves room for where the
    // pitch change is detected.
    EXPECT_NEAR (notes[0].start + notes[0].len, notes[1].start + frameBeats, 0.05) << "legato: one frame longer";
    EXPECT_TRUE (notes[1].PP.empty ());
    // The pressure curve is marked as edited although it has no points.
    EXPECT_TRUE (notes[1].PressP.empty () && notes[1].prEd);
    EXPECT_EQ (notes[1].vel, notes[0].vel);
}
