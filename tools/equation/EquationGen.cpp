/*
 * Samples a compiled expression over a beat range and turns its values into notes. generate checks
 * the settings, samples every step, derives the vertical scale from the finite values, then either
 * makes one note per sample or joins samples into pieces that become notes with pitch curves.
 * Generation carries the program, scale, output and limit flags through that one call; yLow and
 * yHigh must be set before pitchOf is used with fitSpan. A NaN value means there is no curve at
 * that beat. The presets fill the same settings.
 */
#include "tools/equation/EquationGen.h"

#include "tools/equation/EquationProgram.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// An absolute beat and a pitch in semitones. Points in a piece are snapped, while the two ends
// handed to bridge are not.
struct Point
{
    double beat, pitch;
};

// The generator's state through one call: the compiled program, the mapping and the output.
struct Generation
{
    // Both references point at generate's arguments, so a Generation must not outlive that call.
    // s, snap and program come first because generate initialises them by position.
    const EquationGen::Settings& s;
    const EquationGen::SnapFunction& snap;
    EquationProgram program;
    double yLow = 0.0, yHigh = 0.0;
    std::vector<NoteData> notes;
    bool overflow = false;
    int bridgePoints = 0;
    bool bridgeBudgetSpent = false;

    double valueAt (double t)
    {
        // With startBeat 4, lengthBeats 8 and x from -4 to 4, beat 6 gives -4 + 2 / 8 * 8 = -2. In
        // beats mode x advances by 1 per beat and xTo is not used.
        const double x =
            s.xInBeats ? s.xFrom + (t - s.startBeat) : s.xFrom + (t - s.startBeat) / s.lengthBeats * (s.xTo - s.xFrom);
        const EquationInputs in{x, s.a, s.b, s.c, s.d};
        program.resetVisits ();
        if (program.conditionRoot >= 0)
        {
            const double condition = program.evaluate (program.conditionRoot, in);
            // A condition that is false or undefined yields NaN, so the callers' finite tests
            // treat the beat as a gap.
            if (condition == 0.0 || std::isnan (condition))
                return std::nan ("");
        }
        return program.evaluate (program.yRoot, in);
    }

    // When fitting, yLow lands half a pitchSpan below the centre and yHigh half above. With centre
    // 60, span 24 and a range of -1 to 1, the value 0.5 gives 60 + (0.75 - 0.5) * 24 = 66. A flat
    // range would divide by nearly zero, so it goes to the centre.
    double pitchOf (double v) const noexcept
    {
        if (! s.fitSpan)
            return v * s.semitonesPerUnit + s.centrePitch;
        if (yHigh - yLow < 1e-9)
            return s.centrePitch;
        return s.centrePitch + ((v - yLow) / (yHigh - yLow) - 0.5) * s.pitchSpan;
    }

    // With fitting, centre 60, span 24 and margin 2 accept 46 to 74; without it, the window is the
    // centre plus or minus clipMargin. Either way the pitch must also lie within 0 to 127.
    bool accepted (double p) const noexcept
    {
        const double span = s.fitSpan ? s.pitchSpan : 0.0;
        const double low = s.centrePitch - span / 2.0 - s.clipMargin;
        const double high = s.centrePitch + span / 2.0 + s.clipMargin;
        return std::isfinite (p) && p >= low && p <= high && p >= 0.0 && p <= 127.0;
    }

    double snapped (double p) const
    {
        if (s.snapMode == 1)
            return std::round (p);
        // Mode 2 without a snap function leaves the pitch as it is.
        if (s.snapMode == 2 && snap)
            return snap (p);
        return p;
    }

    // Decides whether a large step between samples is a steep curve or a real break, by halving
    // the interval until neighbours differ by no more than jumpThreshold. On a straight rise from
    // 60 to 68 with threshold 3 it adds 62, 64 and 66. It returns false at a gap, at a pitch
    // outside the window or after 12 halvings; out may then hold some points, which the caller
    // must discard.
    bool bridge (Point from, Point to, int level, std::vector<Point>& out)
    {
        if (s.jumpThreshold >= std::abs (to.pitch - from.pitch))
            return true;
        if (level >= 12)
            return false;
        // Steep stretches are followed only so far in one generation.
        if (bridgePoints >= EquationGen::maxBridgePoints)
        {
            // Tells generate to reject the whole result, since a break caused by the budget says
            // nothing about the curve.
            bridgeBudgetSpent = true;
            return false;
        }
        const double bm = (from.beat + to.beat) / 2.0;
        const double v = valueAt (bm);
        const double pm = std::isfinite (v) ? pitchOf (v) : v;
        if (! std::isfinite (v) || ! accepted (pm))
            return false;
        if (! bridge (from, {bm, pm}, level + 1, out))
            return false;
        // The stored point is snapped, but the recursion compares unsnapped pitches; otherwise
        // snapping could itself create steps above the threshold.
        out.push_back ({bm, snapped (pm)});
        ++bridgePoints;
        return bridge ({bm, pm}, to, level + 1, out);
    }

    void endPiece (std::vector<Point>& piece)
    {
        // The minimum length also protects noteOf, which divides by the note's length.
        if (piece.size () >= 2 && piece.back ().beat - piece.front ().beat >= 1.0 / 64.0)
        {
            if ((int) notes.size () >= EquationGen::maxNotes)
                overflow = true;
            else
                notes.push_back (noteOf (piece));
        }
        piece.clear ();
    }

    // Thins the piece before building the note: the ends are kept, and within each span the point
    // farthest from the straight line is kept if it is more than 0.02 semitones off, after which
    // both halves are examined. The piece must have at least two points and a positive duration.
    NoteData noteOf (const std::vector<Point>& piece) const
    {
        std::vector<bool> keep (piece.size (), false);
        keep.front () = keep.back () = true;
        std::vector<std::pair<size_t, size_t>> spans{{0, piece.size () - 1}};
        while (! spans.empty ())
        {
            const auto [i, j] = spans.back ();
            spans.pop_back ();
            if (j <= i + 1)
                continue;
            const double db = piece[j].beat - piece[i].beat;
            double best = -1.0;
            size_t bestK = i;
            for (size_t k = i + 1; k < j; ++k)
            {
                const double line =
                    db > 0.0 ? piece[i].pitch + (piece[j].pitch - piece[i].pitch) * (piece[k].beat - piece[i].beat) / db
                             : piece[i].pitch;
                // The distance is measured in pitch at the same beat, not at right angles to the
                // line, so the tolerance is purely in semitones.
                const double d = std::abs (piece[k].pitch - line);
                if (d > best)
                {
                    best = d;
                    bestK = k;
                }
            }
            if (best > 0.02)
            {
                keep[bestK] = true;
                spans.push_back ({bestK, j});
                spans.push_back ({i, bestK});
            }
        }

        std::vector<double> pitches;
        for (const auto& p : piece)
            pitches.push_back (p.pitch);
        std::sort (pitches.begin (), pitches.end ());
        NoteData note;
        // The median keeps a brief spike from moving the note number: 60, 60 and 72 give 60.
        note.nn = juce::jlimit (0, 127, (int) std::lround (pitches[pitches.size () / 2]));
        note.start = piece.front ().beat;
        note.len = piece.back ().beat - piece.front ().beat;
        note.vel = s.velocity;
        for (size_t k = 0; k < piece.size (); ++k)
            if (keep[k])
            {
                PitchPoint pt;
                pt.t = (piece[k].beat - note.start) / note.len;
                // Relative to the clamped, rounded note number, so nn + p restores the sampled
                // pitch.
                pt.p = piece[k].pitch - note.nn;
                note.PP.push_back (pt);
            }
        return note;
    }
};

EquationGen::Result failure (const juce::String& message)
{
    return {{}, message};
}
} // namespace

EquationGen::Result EquationGen::generate (const Settings& s, const SnapFunction& snap)
{
    Generation g{s, snap, EquationProgram::compile (s.text)};
    if (! g.program.isUsable ())
        return failure (g.program.error);
    // Written as a negation so that a NaN length is refused too. Equal x ends are accepted in
    // beats mode, where xTo plays no part.
    if (! (s.lengthBeats > 0.0) || (! s.xInBeats && s.xTo == s.xFrom))
        return failure ("empty range");
    // An infinite length passes the test above and must stop here, before the sample count is cast
    // to int.
    if (! std::isfinite (s.lengthBeats) || ! std::isfinite (s.xFrom) || ! std::isfinite (s.xTo)
        || ! std::isfinite (s.startBeat))
        return failure ("range is not a number");
    if (s.lengthBeats > maxLengthBeats)
        return failure ("too long (4096 beats at most)");

    const double step = s.notesMode ? std::max (s.stepBeats, 1.0 / 64.0) : 1.0 / 48.0;
    // Curves need one more sample to reach the end: 1 beat at 1/48 takes 49. Notes need none: 4
    // beats at 0.5 takes 8. Subtracting 1e-9 keeps rounding error from adding a step.
    const int n = std::max (2, (int) std::ceil (s.lengthBeats / step - 1e-9) + (s.notesMode ? 0 : 1));
    std::vector<double> beats ((size_t) n), values ((size_t) n);
    std::vector<double> finite;
    for (int i = 0; i < n; ++i)
    {
        // Clamped because the last step may overshoot the range: a curve of 0.03 beats has its
        // third sample at 0.03, not 0.0417.
        beats[(size_t) i] = s.startBeat + std::min (i * step, s.lengthBeats);
        values[(size_t) i] = g.valueAt (beats[(size_t) i]);
        if (std::isfinite (values[(size_t) i]))
            finite.push_back (values[(size_t) i]);
    }
    if (finite.empty ())
        return failure ("the expression has no value anywhere in this x range");

    std::sort (finite.begin (), finite.end ());
    const size_t m = finite.size ();
    // The scale runs from the 5th to the 95th percentile, so a few huge values near a pole don't
    // flatten the rest. With 101 finite values these are indices 5 and 95.
    g.yLow = finite[std::min (m - 1, (size_t) std::floor ((double) (m - 1) * 0.05))];
    g.yHigh = finite[std::min (m - 1, (size_t) std::floor ((double) (m - 1) * 0.95))];
    // When the middle 90 percent is constant, the full extremes are used so that rare departures
    // still get a scale.
    if (g.yHigh - g.yLow < 1e-9)
    {
        g.yLow = finite.front ();
        g.yHigh = finite.back ();
    }

    if (s.notesMode)
    {
        for (int i = 0; i < n; ++i)
        {
            const double v = values[(size_t) i];
            if (! std::isfinite (v) || ! g.accepted (g.pitchOf (v)))
                continue;
            const double p = g.snapped (g.pitchOf (v));
            if ((int) g.notes.size () >= maxNotes)
                return failure ("too many notes (4096 at most) - use a longer step");
            NoteData note;
            note.nn = juce::jlimit (0, 127, (int) std::lround (p));
            // Holds what rounding removed: 60.3 becomes note 60 with mp 0.3.
            note.mp = juce::jlimit (-0.5, 0.5, p - note.nn);
            note.start = beats[(size_t) i];
            // The last note is cut at the range end: 1 beat with step 0.3 leaves 0.1 for the note
            // at 0.9. If the step exceeds the range, the second sample sits at the end with length
            // 0 and is dropped below.
            note.len = std::min (s.startBeat + s.lengthBeats - note.start, step);
            note.vel = s.velocity;
            if (note.len >= 1.0 / 64.0)
                g.notes.push_back (note);
        }
    }
    else
    {
        std::vector<Point> piece, bridgePoints;
        double previousBeat = 0.0;
        bool hasPrevious = false;
        double previousPitch = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double v = values[(size_t) i];
            const double t = beats[(size_t) i];
            const double p = std::isfinite (v) ? g.pitchOf (v) : v;
            if (! std::isfinite (v) || ! g.accepted (p))
            {
                // A gap closes the piece, and clearing hasPrevious keeps the next valid sample
                // from being bridged across it.
                g.endPiece (piece);
                hasPrevious = false;
                previousBeat = t;
                continue;
            }
            // A jumpThreshold of 0 or less turns break detection off, so neighbouring accepted
            // samples are joined however far apart they are.
            if (hasPrevious && s.jumpThreshold > 0.0 && std::abs (p - previousPitch) > s.jumpThreshold)
            {
                bridgePoints.clear ();
                // If bridging fails, the current piece ends and this sample opens the next one.
                if (g.bridge ({previousBeat, previousPitch}, {t, p}, 0, bridgePoints))
                {
                    std::sort (bridgePoints.begin (), bridgePoints.end (),
                               [] (const Point& a, const Point& b) { return a.beat < b.beat; });
                    piece.insert (piece.end (), bridgePoints.begin (), bridgePoints.end ());
                }
                else
                    g.endPiece (piece);
            }
            piece.push_back ({t, g.snapped (p)});
            previousPitch = p;
            previousBeat = t;
            hasPrevious = true;
        }
        // The loop closes pieces at gaps and breaks, so one that reaches the range end is still
        // open here. The two limit flags are read after it because this call can set overflow.
        g.endPiece (piece);
        if (g.bridgeBudgetSpent)
            return failure (
                "the curve is too steep to follow everywhere - raise the jump threshold or narrow the x range");
        if (g.overflow)
            return failure ("too many notes (4096 at most) - try a smaller x range");
    }

    if (g.notes.empty ())
        return failure ("no notes: the curve is outside the window everywhere");
    return {std::move (g.notes), {}};
}

// Texts with the beats mapping are written in octaves around the centre pitch, since
// applyEquationPreset gives them 12 semitones per unit; that is why the melodic ones divide
// semitone steps by 12.
const std::vector<EquationPreset>& equationPresets ()
{
    static const std::vector<EquationPreset> presets = []
    {
        const double twoPi = 6.283185307179586;
        return std::vector<EquationPreset>{
            {"Sine", "sin(a*x)", 1, 1, -twoPi, twoPi, false, 0, false},
            {"Tan storm", "tan(x^2/b)", 1, 3, -6, 6, false, 0, false},
            {"Broken saw", "x mod 4 < 2 ? sqrt(|x|)/2 - 1 : (x^2+1)/(3x)", 1, 1, -12, 4, false, 0, false},
            {"Staircase", "floor(x)", 1, 1, -4, 4, false, 0, false},
            {"Spiral", "x*sin(a*x)", 3, 1, -6, 6, false, 0, false},
            {"808 Kicks", "y = K(x mod 1)\nK(d) = 4.4e^(-11d) - 2.3", 1, 1, 0, 0, true, 8, false},
            {"Jersey Club",
             "y = { K(u mod 1) if u < 2.75,  K(u - 2.75) if u < 3.5,  K(u - 3.5) otherwise }\nu = x mod 4\n"
             "K(d) = 4.6e^(-12d) - 2.3",
             1, 1, 0, 0, true, 16, false},
            {"Hardtekk",
             "y = { K(2x mod 1) if floor(x) mod 4 = 3,  K(x mod 1) if x mod 1 < 1/2,  -1.3 otherwise }\n"
             "K(d) = 4.6e^(-12d) - 2.3",
             1, 1, 0, 0, true, 16, false},
            {"Phonk 808",
             "y = { -1.6 + 1.8(u - 3.5) if u >= 3.5,  3e^(-5(x mod 2)) - 1.6 + w otherwise }\nu = x mod 4\n"
             "w = 0.04 sin(12 pi x)",
             1, 1, 0, 0, true, 16, false},
            {"Psy Bass", "y = { K(x mod 1) if x mod 1 < 1/4,  -1.15 if (4x mod 1) < 0.6 }\nK(d) = 4.5e^(-12d) - 2.2", 1,
             1, 0, 0, true, 16, false},
            {"Acid Line", "y = -1 + m(2)/4 + m(4) * m(1) + m(8)/12\nm(k) = floor(k x) mod 2", 1, 1, 0, 0, true, 16,
             false},
            {"Trance Arp",
             "y = 0.5 + (7m + 12h(1 - m))/12 - (floor(x/4) mod 2)/4\n"
             "n = floor(4x),  m = n mod 2,  h = floor((n mod 4)/2)\ndefined for (4x mod 1) < 0.7",
             1, 1, 0, 0, true, 16, false},
            {"Build-Up", "y = 1.2 - 2(p mod 1) + x/8\np = x^2/16", 1, 1, 0, 0, true, 16, false},
            {"Phonk Melody", "y = c[floor(2x) mod 16]/12\nc = (0, 3, 7, 3, 12, 10, 7, 5, 0, 3, 7, 10, 8, 7, 3, 2)", 1,
             1, 0, 0, true, 16, true},
        };
    }();
    return presets;
}

// Overwrites the text, a, b and the x range, then the mapping; c, d, startBeat, velocity and
// centrePitch keep their values.
void applyEquationPreset (const EquationPreset& p, EquationGen::Settings& s, bool userChoseSnap)
{
    s.text = p.text;
    s.a = p.a;
    s.b = p.b;
    s.xFrom = p.xFrom;
    s.xTo = p.xTo;
    if (p.beatsMapping)
    {
        s.semitonesPerUnit = 12.0;
        s.xInBeats = true;
        s.fitSpan = false;
        // Raises the margin without lowering a larger one. The first kick preset starts at 4.4 -
        // 2.3 = 2.1 units, 25.2 semitones above the centre, and a narrow window would cut it off.
        s.clipMargin = std::max (s.clipMargin, 60.0);
        if (p.lengthBeats > 0.0)
            s.lengthBeats = p.lengthBeats;
        s.notesMode = p.notesMode;
        // A snap mode the user picked is kept; otherwise step notes round to semitones and curves
        // stay unsnapped.
        if (! userChoseSnap)
            s.snapMode = p.notesMode ? 1 : 0;
    }
    else
    {
        // lengthBeats, notesMode, snapMode and clipMargin are left alone here, so values from an
        // earlier beats preset carry over.
        s.xInBeats = false;
        s.fitSpan = true;
    }
}

} // namespace quirkstave
