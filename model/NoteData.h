#pragma once

#include "model/CurvePoints.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quirkstave
{

/** A MIDI key that can actually be sent: 0..127. Notes keep whatever key they were given; players
    and queries use this to tell a playable key from one that must stay silent.
*/
constexpr bool isPlayableKey (int key) noexcept
{
    return key >= 0 && key <= 127;
}

/** A vibrato or other periodic shape over a span of a note's pitch curve. */
struct PitchLfo
{
    double t0 = 0.0, t1 = 1.0; // span, note positions; active when t1 > t0
    double p0 = 0.0, p1 = 0.0; // pitch-curve values at the span's ends (baseline without a base curve)
    int ai0 = -1, ai1 = -1;    // anchoring indices into the note's PP
    double cy = 2.0;           // cycles over the span
    double dp = 2.0;           // depth, semitones
    bool tied = true;
    bool perp = false;  // oscillate perpendicular to the baseline's slope
    int sa = 0;         // speed anchor: 0 start, 1 end, 2 both (clamped where used)
    bool xe = false;    // keep the final rendered point
    AutomationCurve SP; // shape, one cycle, t 0..1, v -1..1
    AutomationCurve DP; // depth envelope over the span
    AutomationCurve EP; // speed envelope over the span
    PitchCurve GP;      // rendered points; while non-empty they replace PP over [t0, t1]

    /** The two parts of an LFO that straddles a cut at note position d (t0 < d < t1), as the
        left and right notes' own LFOs, the cycles shared in proportion to the phase travelled.
        Their rendered points are the original's, split at the cut, until the next render.
        Any thread (allocates). */
    std::pair<PitchLfo, PitchLfo> splitAt (double d, double invD, double invOneMinusD) const;
};

/** The same idea on a lane (0 pressure, 1 slide, 2 pan, 3 velocity). */
struct ExpressionLfo
{
    /** The target: 0 pressure, 1 slide, 2 pan, 3 velocity. A file may hold another code, kept as
        read: such an LFO acts on nothing. */
    int type = 0;
    double t0 = 0.0, t1 = 1.0;
    double v0 = 0.5, v1 = 0.5;
    int ai0 = -1, ai1 = -1; // indices into the lane's own points
    double cy = 2.0, dp = 2.0;
    bool tied = true, perp = false, xe = false;
    AutomationCurve ESP, EDP, EEP; // shape, depth envelope, speed envelope
    AutomationCurve EAP;           // rendered points

    /** As PitchLfo::splitAt. */
    std::pair<ExpressionLfo, ExpressionLfo> splitAt (double d, double invD, double invOneMinusD) const;
};

/** Whether an expression LFO's code names one of the four targets. Any thread. */
constexpr bool namesExpressionTarget (int type) noexcept
{
    return type >= 0 && type <= 3;
}

/** The points lane an expression LFO follows (velocity ones the pan points), -1 for a code that
    names no target. Any thread. */
constexpr int expressionLfoLane (int type) noexcept
{
    return type == 3 ? 2 : namesExpressionTarget (type) ? type : -1;
}

/** A generated expression shape on one lane, possibly shared by a group of notes. */
struct ExpressionLayer
{
    int g = 0;              // layer-group id; > 0 groups layers across notes
    int ln = 0;             // lane: 0 pressure, 1 slide, 2 pan, 3 velocity
    int ov = -1;            // velocity lane: base velocity, 0 or below means 100
    int boundVelocity = -1; // not stored
    int cb = 0;             // combine: 0 scale, 1 add, 2 replace
    int sp = 1;             // spread: 0 per note, 1 phrase across the group, 2 one value per note
    int vo = 0;
    int pc = 0;
    int ds = 0; // depth scope
    int ss = 0; // speed scope
    double dp = 1.0;
    double cy = 1.0;
    double u0 = 0.0, u1 = 1.0; // this note's part of the group's phrase
    int ft = 0;                // fit: 0 stretch, 1 time (one cycle lasts lb beats)
    double lb = 0.25;
    bool lp = false, ae = false, lk = false;
    double pa = 0.0, pl = 0.0;
    double h0 = -1e9, h1 = -1e9;
    double kp = -1000.0;
    int an = 0;                // replace-mode anchor: 0 bottom, 1 middle, 2 top
    int dr = 0;                // scale/add direction: 0 both, 1 boost, 2 cut
    double p0 = 0.0, p1 = 1.0; // part of this note the layer covers
    AutomationCurve XS, XD, XV;
    PitchCurve XG;                // generated curve over the note, lane units; empty = no effect
    double generatedLength = 0.0; // not stored

    /** The velocity a velocity layer gives its note's start (1..127). Any thread. */
    int velocityAtStart () const noexcept;
};

struct ChopRange
{
    double s = 0.0, e = 0.0;
};

/** The note plays as repeated pieces (see ChopExpansion.h). */
struct ChopSettings
{
    int mode = 0; // 0 slices, 1 rhythm
    int slices = 4;
    double gap = 0.1;  // fraction 0..1 of each slice left silent (clamped where used)
    bool curve = true; // slices follow the pitch curve
    bool xw = true;    // an expression layer plays whole on each slice
    AutomationCurve CSP;
    AutomationCurve CVP; // velocity envelope over the chop range, linear
    AutomationCurve CGP; // gap envelope over the chop range, linear
    std::vector<double> CSlice;
    std::vector<ChopRange> CRG;
    double rlen = 4.0, rrate = 1.0;
    double rs = 0.0, re = 1.0; // chop range, note positions
    int ra0 = -1, ra1 = -1;

    /** Gap fraction of a slice centred at a position 0..1 of the chop range. Any thread. */
    double gapAt (double position) const noexcept;
};

/** One note with everything that hangs on it. A plain value type: copies are deep, relations to
    other notes are integer keys only.
*/
struct NoteData
{
    int nn = 60;
    double mp = 0.0;
    double start = 0.0, len = 1.0;
    int vel = 100;
    PitchCurve PP;
    AutomationCurve PressP, SlideP, PanP;
    bool prEd = false, slEd = false, paEd = false;
    int relVel = 64;
    double cutEndBeat = -1.0; // not stored
    /** curveOriginBeat when the note has no origin of its own. Any finite beat, negative ones
        included (a clip at beat 0 can start a note after its curves began), is an origin. */
    static constexpr double noCurveOrigin = -std::numeric_limits<double>::infinity ();
    double curveOriginBeat = noCurveOrigin; // not stored
    int id = 0;                             // not stored
    bool ghosted = false;
    bool solo = false;
    bool hasCustomColours = false;
    std::uint32_t colA = 0xFF22C55Eu;
    int och = 0;
    std::uint32_t colB = 0xFF16A34Au;
    bool desDef = false;
    int exprCol = 0;
    int exprGrad = 0;
    std::vector<ColourStop> ExprGS;
    std::vector<ColourStop> colStops;
    int exprCCLane = -1;
    int wSrc = 0;
    int wCC = -1;
    int wRng = 0;
    bool wInv = false;
    float lineW = -1.0f;
    int sgrp = 0;
    int jik = 0;
    int jif = 0;
    int jin = 1, jid = 1;
    bool jim = false;
    bool freshTake = false; // not stored
    float opac = 1.0f;
    bool hasPointColour = false;
    std::uint32_t ptCol = 0xFFFBBF24u;
    std::vector<PitchLfo> LFO;
    std::vector<ExpressionLfo> ExprLFO;
    std::vector<ExpressionLayer> ExprLayer;
    bool hasChop = false;
    ChopSettings Chop;

    /** Not stored. Non-zero only on chop pieces: their collision-free identity (see
        ChopExpansion.h). Players match voices by id and piece key together, never by id alone.
    */
    std::int64_t pieceKey = 0;

    //==============================================================================
    // Accessors: any thread, no allocation.
    double exactPitch () const noexcept { return nn + mp; }
    double endBeat () const noexcept { return start + len; }
    bool hasPlayableKey () const noexcept { return isPlayableKey (nn); }
    bool hasExpressionLayer (int lane) const noexcept;

    //==============================================================================
    // Value queries (NoteQueries.cpp): any thread, including the audio thread on a published
    // copy; const, lock-free, no allocation.

    bool hasCurveOrigin () const noexcept { return curveOriginBeat > noCurveOrigin; }

    /** The beat the note's curves are timed from: curveOriginBeat when set (a note placed from a
        clip may start after it), else start. */
    double curveOrigin () const noexcept { return hasCurveOrigin () ? curveOriginBeat : start; }

    /** Position 0..1 of a beat: from curveOrigin(), over len.
        A note shorter than 1e-4 beats (or of non-finite length) answers 0. */
    double positionAtBeat (double beat) const noexcept;

    double pitchOffsetAtBeat (double beat) const noexcept;
    double pitchOffsetAt (double position) const noexcept;
    double pressureAtBeat (double beat, bool withLayers) const noexcept;
    double slideAtBeat (double beat, bool withLayers) const noexcept;
    double panAtBeat (double beat, bool withLayers) const noexcept;
    double applyExpressionLayers (int lane, double position, double base) const noexcept;
    int velocityAt (double position, double scale) const noexcept;

    //==============================================================================
    // Anchor maintenance (NoteData.cpp): message thread, on the note in place; no allocation.
    void resolveAnchorIndices () noexcept;
    /** Each expression LFO's anchors: the first point of its lane within 0.001 of t0 and of t1,
        both -1 unless the first comes before the second. */
    void reanchorExpressionLfos () noexcept;
    void reanchorByTime () noexcept;
    void followAnchors () noexcept;

    /** Writes the rendered points of the expression LFOs on a lane (0 pressure, 1 slide, 2 pan;
        -1 every lane) into that lane's points over the LFO's span, marks the lane edited and
        removes those LFOs; a velocity LFO is removed when the note has no chop. True when
        anything changed. Message thread (allocates). */
    bool bakeExpressionLfos (int lane);

    /** Moves the pitch curve and every pitch LFO (its two ends and its guide points) by the same
        number of semitones: the bend sounds that much higher, its shape kept. Non-finite offsets
        change nothing. Any thread, on a value; no allocation. */
    void shiftPitchCurve (double semitones) noexcept;

    /** Removes every pitch point when the curve is flat: no pitch LFO, and every point within 0.02
        of 0 without handles. True when it cleared them. Any thread, on a value. */
    bool clearFlatPitchCurve () noexcept;

    /** Finishes a fresh take once (the flag is cleared at once): pitch curve and expression lanes
        reduced by mode (a SimplifyMode), the points under pitch LFOs kept exactly when lfoAware.
        Any thread, on a value (allocates). */
    void simplifyRecordedTake (bool fine, int mode, double gridStep, double pitchStrength, double exprStrength,
                               bool lfoAware);

    /** Every curve time mapped through t' = (t - offset) x scale, clamped to 0..1, handles scaled
        with it; for a note that now starts offset x its length later and is 1 / scale as long.
        Any thread, on a value. */
    void remapCurveTimes (double offset, double scale);

    /** The lane's (0..2) expression LFOs written into its points over their spans, the lane held
        just outside each span; then every LFO of the lane goes and the lane is marked edited. */
    void bakeLaneExpressionLfos (int lane);

    /** A velocity layer written into the velocity and, with chop, the chop's velocity curve. */
    void bakeVelocityLayer (const ExpressionLayer& layer);

    /** Every layer of the lane (0..3, -1 every lane) baked into the lane's points and removed;
        true when it baked anything. */
    bool bakeExpressionLayers (int lane);
    /** Copies the look and routing of another note (ghost, solo, colours, output channel, line
        width, expression colouring, width source); not opacity, timing, pitch, curves or id.
        Any thread (allocates). */
    void copyDisplayFrom (const NoteData& source);
    /** Maps every pitch LFO anchor (and the chop range anchors) through an old -> new index table;
        indices outside it stay. Any thread, no allocation. */
    void remapLfoAnchorIndices (const std::vector<int>& oldToNew) noexcept;
    /** Trailing marker points take the value of the last ordinary point and sit at t = 1. */
    void pinEndMarkers () noexcept;
    /** Velocity from the note's first velocity layer (none: unchanged). Any thread. */
    void applyVelocityLayer () noexcept;

    /** Appends to target the source's layers and expression LFOs cut to the part a..b (note
        positions) of the source. Message thread (allocates). */
    static void sliceExpressionLayers (const NoteData& source, double a, double b, NoteData& target);
};

} // namespace quirkstave
