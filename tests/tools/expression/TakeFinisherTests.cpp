/*
 * Runs finishRecordedNote on synthetic recorded notes and inspects what it writes back into the
 * sequence. One test follows a dense vibrato take through point reduction and vibrato capture,
 * with a single version step. The other looks for the strength at which a held pitch lands exactly
 * on its semitone.
 */
#include "tools/expression/TakeFinisher.h"

#include "model/CurveMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
/** A sung note: a scoop up to a held pitch 0.3 semitone flat, a steady 5.5 Hz vibrato (2 beats
    a second), dense points. */
NoteData sungTake (int count)
{
    NoteData note;
    note.start = 1.0;
    note.len = 4.0;
    for (int i = 0; i < count; ++i)
    {
        // Dividing by count - 1 puts the last point exactly at t = 1, so count must be at least 2.
        // Four beats at two beats a second last two seconds.
        const double t = i / (count - 1.0), seconds = t * 2.0;
        PitchPoint p;
        p.t = t;
        // The scoop climbs from -1.0 to -1.0 + 0.1 * 7 = -0.3, where the held part takes over. The
        // vibrato enters at 0.6 seconds, t = 0.3, with its sine at zero, so neither change makes a
        // jump.
        p.p = (t < 0.1 ? -1.0 + t * 7.0 : -0.3)
              + (seconds > 0.6 ? 0.4 * std::sin (2 * M_PI * 5.5 * (seconds - 0.6)) : 0.0);
        note.PP.push_back (p);
    }
    return note;
}
} // namespace

TEST (TakeFinisher, OnePublicationFewPointsAndTheCapturedCount)
{
    NoteSequence seq;
    const int id = seq.addNote (sungTake (4000));
    const auto version = seq.getVersion ();
    TakeFinishSettings settings;
    settings.pitchStrength = 0.5;
    const int captured = finishRecordedNote (seq, id, false, true, settings);
    EXPECT_EQ (captured, 1);
    EXPECT_EQ (seq.getVersion (), version + 1) << "written back once";
    NoteData note;
    ASSERT_TRUE (seq.getNote (id, note));
    EXPECT_FALSE (note.freshTake);
    EXPECT_LT (note.PP.size (), 40u);
    // The test must stop here if no vibrato was captured, because LFO[0] is read below.
    ASSERT_EQ (note.LFO.size (), 1u);

    // The stored note has been rewritten by now, so the raw curve is built again for the
    // comparison. Only points before the captured vibrato's start count towards the worst error.
    const auto reference = sungTake (4000);
    double worst = 0.0;
    for (const auto& p : reference.PP)
        if (p.t < note.LFO[0].t0)
            worst = std::max (worst, std::abs (note.pitchOffsetAt (p.t) - p.p));
    EXPECT_LT (worst, 0.2) << "the scoop within tolerance";

    EXPECT_EQ (finishRecordedNote (seq, 9999, false, true, settings), 0);
    EXPECT_EQ (seq.getVersion (), version + 1) << "an unknown note changes nothing";
}

TEST (TakeFinisher, FullMusicalStrengthPolishes)
{
    // A held pitch 0.3 below a semitone, no vibrato: Polish moves it onto the semitone at 0.999 only.
    for (const auto& [strength, polished] : {std::pair{0.999, true}, std::pair{0.998, false}})
    {
        NoteSequence seq;
        NoteData note;
        note.len = 4.0;
        for (int i = 0; i <= 200; ++i)
        {
            PitchPoint p;
            p.t = i / 200.0;
            p.p = i < 20 ? -2.0 + i * 0.085 : 0.7;
            note.PP.push_back (p);
        }
        const int id = seq.addNote (note);
        TakeFinishSettings settings;
        settings.pitchStrength = strength;
        finishRecordedNote (seq, id, false, false, settings);
        seq.getNote (id, note);
        // t = 0.8 lies well inside the held part, which starts at t = 0.1. The held 0.7 has to
        // become 1.0 in the first case and must stay away from it in the second.
        EXPECT_EQ (std::abs (evaluatePitchCurve (note.PP, 0.8) - 1.0) < 1e-9, polished) << strength;
    }
}
