/*
 * Turns a set of notes into a list of timed steps, then renders the steps either as separate notes
 * or as one gliding note. buildArpeggio walks a time grid over the notes' span and lets cycleIndex
 * pick one sounding note at each grid point. The steps point into the sorted copy of the input, so
 * that copy must stay unchanged until rendering is done. The random generator is local and seeded
 * from the settings, which makes a random pattern repeatable.
 */
#include "tools/generators/Arpeggio.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace quirkstave
{

namespace
{
struct ArpStep
{
    double start = 0.0, length = 0.0;
    const NoteData* source = nullptr;
    int octave = 0;
    int velocity = 100;
};

// Maps the running step number n to a slot from 0 to cycle - 1. With a cycle of 4, pattern 2 plays
// 0 1 2 3 2 1 and pattern 4 plays 0 3 1 2.
int cycleIndex (int pattern, int n, int cycle, std::mt19937& random)
{
    // A single slot returns before a random number is drawn, so such steps do not advance the
    // generator.
    if (cycle < 2)
        return 0;
    const int k = n % cycle;
    // The two end slots sound once per sweep, hence 2 * cycle - 2 steps; the minimum of 1 keeps
    // the modulo valid.
    const int bounce = std::max (2 * cycle - 2, 1);
    auto upDown = [&]
    {
        const int p = n % bounce;
        return p < cycle ? p : bounce - p;
    };
    int c = 0;
    switch (pattern)
    {
        case 0:
            c = k;
            break;
        case 1:
            c = cycle - 1 - k;
            break;
        case 2:
            c = upDown ();
            break;
        case 3:
            c = cycle - 1 - upDown ();
            break;
        case 4:
            c = k % 2 == 0 ? k / 2 : cycle - 1 - k / 2;
            break;
        case 5:
            c = (int) (random () % (std::uint32_t) cycle);
            break;
        default:
            c = 0;
    }
    return std::clamp (c, 0, cycle - 1);
}

// Lanes are 0 pressure, 1 slide and 2 pan. The note's flag alone is enough, as is a layer or LFO
// on the lane that holds data.
bool laneInUse (const NoteData& n, int lane)
{
    if ((lane == 0 && n.prEd) || (lane == 1 && n.slEd) || (lane == 2 && n.paEd))
        return true;
    for (const auto& layer : n.ExprLayer)
        if (layer.ln == lane && ! layer.XG.empty ())
            return true;
    for (const auto& lfo : n.ExprLFO)
        if (lfo.type == lane && ! lfo.EAP.empty ())
            return true;
    return false;
}

double pitchAtBeat (const NoteData& n, double beat)
{
    return n.len < 1e-4 ? 0.0 : n.pitchOffsetAtBeat (beat);
}

AutomationPoint pointAt (double t, double v)
{
    AutomationPoint p;
    p.t = t;
    p.v = v;
    return p;
}
} // namespace

// The prEd, slEd and paEd flags are carried over from the source, so buildArpeggio sets all three
// again on each copy.
NoteData bareNoteCopy (const NoteData& source)
{
    NoteData n = source;
    n.id = -1;
    n.PP.clear ();
    n.LFO.clear ();
    n.PressP.clear ();
    n.SlideP.clear ();
    n.PanP.clear ();
    n.ExprLayer.clear ();
    n.hasChop = false;
    n.Chop = ChopSettings{};
    n.sgrp = 0;
    return n;
}

void sampleArpStepExpression (const NoteData& source, double stepStart, double stepLength, bool hold, NoteData& step)
{
    PitchCurve pitch;
    double largest = 0.0;
    for (int i = 0; i <= 8; ++i)
    {
        const double e = i * 0.125;
        // For a source at beat 4 lasting 2 beats, e = 0.5 reads beat 5 with hold; without it, a
        // step at 4.5 lasting 0.2 reads beat 4.6.
        const double b = hold ? source.start + e * source.len : stepStart + e * stepLength;
        const double offset = hold ? source.pitchOffsetAt (e) : pitchAtBeat (source, b);
        PitchPoint pt;
        pt.t = e;
        pt.p = offset;
        pitch.push_back (pt);
        largest = std::max (largest, std::abs (offset));
        // Samples are appended, so the step must arrive with empty curves, as bareNoteCopy leaves
        // them.
        step.PressP.push_back (pointAt (e, source.pressureAtBeat (b, true)));
        step.SlideP.push_back (pointAt (e, source.slideAtBeat (b, true)));
        step.PanP.push_back (pointAt (e, source.panAtBeat (b, true)));
    }
    if (largest > 0.005)
        step.PP = std::move (pitch);
}

std::vector<NoteData> buildArpeggio (const std::vector<NoteData>& input, const ArpSettings& s)
{
    std::vector<NoteData> result;
    // The negated comparison also turns away NaN; a step of zero would keep the grid loop from
    // advancing.
    if (input.empty () || ! (s.stepBeats > 0.0))
        return result;
    const double q = s.noteType == 1   ? s.stepBeats * 1.5
                     : s.noteType == 2 ? s.stepBeats * 0.6666666666666666
                                       : s.stepBeats;
    const double gateLength = std::max (q * s.gate, 0.01);
    // Swing delays a step by at most 0.33 of its length: q = 0.25 with swing 0.5 gives 0.0625
    // beats.
    const double swing = std::clamp (s.swing, 0.0, 0.66) * q * 0.5;
    const int octaves = s.octaves < 1 ? 1 : std::min (s.octaves, 4);
    double spanStart = input.front ().start, spanEnd = input.front ().start + input.front ().len;
    for (const auto& n : input)
    {
        spanStart = std::min (spanStart, n.start);
        spanEnd = std::max (spanEnd, n.start + n.len);
    }
    // Ascending pitch order is what makes slot 0 the lowest held note and pattern 0 rise.
    auto sorted = input;
    std::sort (sorted.begin (), sorted.end (),
               [] (const NoteData& a, const NoteData& b) { return a.nn < b.nn || (a.nn == b.nn && a.mp < b.mp); });
    std::mt19937 random ((std::uint32_t) s.seed);

    std::vector<ArpStep> steps;
    std::vector<const NoteData*> held;
    int n = 0;
    // The tolerance stops rounding in the accumulated t from adding a step at the very end of the
    // span.
    for (double t = spanStart; t < spanEnd - 0.001; t += q)
    {
        held.clear ();
        // Testing slightly after t hands over cleanly between adjoining notes: at t = 1 a note
        // over 0..1 is out and one starting at 1 is in.
        for (const auto& note : sorted)
            if (note.start <= t + 0.001 && t + 0.001 < note.start + note.len)
                held.push_back (&note);
        // A gap uses up grid time but not a step number, so the pattern resumes where it stopped.
        if (held.empty ())
            continue;
        const int h = (int) held.size ();
        const int cycle = h * octaves;
        const int c = cycleIndex (s.pattern, n, cycle, random);
        // The slot holds both note and octave: with 3 notes held over 2 octaves, slot 4 is note 1
        // raised by one octave.
        const NoteData& source = *held[(size_t) (c % h)];
        const bool odd = n % 2 == 1;
        const double start = odd ? t + swing : t;
        // A delayed step gives up the swing from its length, so it still ends at t + gateLength.
        const double budget = odd ? gateLength - swing : gateLength;
        const double length = std::min (spanEnd - start, budget);
        int velocity = source.vel;
        if (s.velocityMode == 1)
            velocity = 100;
        else if (s.velocityMode == 2)
            velocity = n % cycle == 0 ? std::min (source.vel + 25, 127) : std::max (source.vel - 12, 1);
        // A step cut too short is dropped, yet n still advances, so later steps keep their place
        // in the pattern.
        if (length >= 0.01)
            steps.push_back ({start, length, &source, c / h, velocity});
        ++n;
    }
    if (steps.empty ())
        return result;

    auto stepPitch = [] (const ArpStep& st) { return st.source->nn + 12 * st.octave; };
    if (s.exprMode != 3)
    {
        result.reserve (steps.size ());
        for (const auto& st : steps)
        {
            auto note = bareNoteCopy (*st.source);
            note.start = st.start;
            note.len = st.length;
            note.vel = st.velocity;
            note.nn = std::clamp (stepPitch (st), 0, 127);
            if (s.exprMode == 1 || s.exprMode == 2)
            {
                sampleArpStepExpression (*st.source, st.start, st.length, s.exprMode == 2, note);
                // The flags come from the source because the sampled curves hold nine points even
                // when the source lane was unused.
                note.prEd = laneInUse (*st.source, 0);
                note.slEd = laneInUse (*st.source, 1);
                note.paEd = laneInUse (*st.source, 2);
            }
            else
                note.prEd = note.slEd = note.paEd = false;
            result.push_back (std::move (note));
        }
        return result;
    }

    int lowest = 127, highest = 0;
    for (const auto& st : steps)
    {
        lowest = std::min (lowest, stepPitch (st));
        highest = std::max (highest, stepPitch (st));
    }
    // Centring the note splits the bend range: steps at 60 and 76 give note 68 with offsets of -8
    // and +8.
    const int centre = std::clamp ((lowest + highest) / 2, 0, 127);
    const auto& first = steps.front ();
    auto note = bareNoteCopy (*first.source);
    note.nn = centre;
    note.start = first.start;
    note.vel = first.velocity;
    note.len = std::max (spanEnd - first.start, 0.01);
    const double glideTime = std::max (std::clamp (s.glide, 0.0, 1.0) * q, 0.002);
    auto relative = [&] (double x) { return std::clamp ((x - first.start) / note.len, 0.0, 1.0); };
    PitchCurve points;
    // Keeps point times rising by moving a late arrival 0.0001 past its predecessor; only at the
    // cap of 1.0 can times coincide.
    auto add = [&points] (double t, double p)
    {
        if (! points.empty () && t <= points.back ().t)
            t = std::min (points.back ().t + 0.0001, 1.0);
        PitchPoint pt;
        pt.t = t;
        pt.p = p;
        points.push_back (pt);
    };
    double previousEnd = 0.0, previousValue = 0.0;
    bool pressure = false, slide = false, pan = false;
    for (size_t i = 0; i < steps.size (); ++i)
    {
        const auto& st = steps[i];
        const double d = stepPitch (st) - centre;
        const double end = st.start + st.length;
        const double startValue = pitchAtBeat (*st.source, st.start) + d;
        const double endValue = pitchAtBeat (*st.source, end) + d;
        // Holds the old pitch until the glide begins, but never before the previous step ends.
        // With q = 0.25, glide 0.35 and gate 0.8, the step at 0.25 would start gliding at 0.1625,
        // so it waits until 0.2.
        if (i > 0)
            add (relative (std::max (st.start - glideTime, previousEnd)), previousValue);
        add (relative (st.start), startValue);
        add (relative (end), endValue);
        previousEnd = end;
        previousValue = endValue;
        note.PressP.push_back (pointAt (relative (st.start), st.source->pressureAtBeat (st.start, true)));
        note.SlideP.push_back (pointAt (relative (st.start), st.source->slideAtBeat (st.start, true)));
        note.PanP.push_back (pointAt (relative (st.start), st.source->panAtBeat (st.start, true)));
        pressure = pressure || laneInUse (*st.source, 0);
        slide = slide || laneInUse (*st.source, 1);
        pan = pan || laneInUse (*st.source, 2);
    }
    if (points.back ().t < 1.0)
        add (1.0, previousValue);
    // Pinning both ends makes the curve cover the whole note exactly, whatever rounding or nudging
    // did to the times.
    points.front ().t = 0.0;
    points.back ().t = 1.0;
    note.PP = std::move (points);
    note.prEd = pressure;
    note.slEd = slide;
    note.paEd = pan;
    for (auto* curve : {&note.PressP, &note.SlideP, &note.PanP})
    {
        if (curve->empty ())
            continue;
        if (curve->front ().t > 0.0)
        {
            auto copy = curve->front ();
            copy.t = 0.0;
            curve->insert (curve->begin (), copy);
        }
        // Each step left one sample at its start, so the last value is repeated at 1.0 to cover
        // the rest of the note.
        if (curve->back ().t < 1.0)
        {
            auto copy = curve->back ();
            copy.t = 1.0;
            curve->push_back (copy);
        }
    }
    result.push_back (std::move (note));
    return result;
}

} // namespace quirkstave
