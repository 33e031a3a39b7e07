/*
 * Shifts notes or curve points by an amount or to a typed position and hands back changed copies,
 * leaving the base notes untouched. computeAdjustTiming first turns the settings into beats. Whole
 * notes then move or change length, while points move as fractions of their note's length, held
 * back by unselected neighbours. Selecting a pitch curve's first or last point changes the note
 * itself, and the other curves are remapped to stay at the same beats. The remaining functions
 * convert positions and settings to and from text, with formatting and parsing as inverses of each
 * other.
 */
#include "tools/timing/AdjustTiming.h"

#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

const char* const adjustTimingStoppedInfo = "Stopped at the neighbouring points.";

namespace
{
constexpr double shortest = 0.015624999; // a 64th of a beat, with room for rounding

// Counted in quarter notes: 4/4 gives 4 and 6/8 gives 3. A denominator below 1 is taken as 1 to
// avoid dividing by zero.
double barLength (const AdjustTimingContext& c) noexcept
{
    return c.timeSigNumerator * 4.0 / std::max (c.timeSigDenominator, 1);
}

// The beat follows the denominator, so it is 0.5 in 6/8, while ticks stay at 960 to the quarter
// note.
double beatLength (const AdjustTimingContext& c) noexcept
{
    return 4.0 / std::max (c.timeSigDenominator, 1);
}

bool onlyCharacters (const juce::String& text, const char* allowed)
{
    // containsOnly is true for an empty string, hence the separate test.
    return text.isNotEmpty () && text.containsOnly (allowed);
}

/** Digits only, at most twelve of them, so a bar, beat or tick count never overflows. */
bool readCount (const juce::String& piece, juce::int64& value)
{
    if (! onlyCharacters (piece, "0123456789") || piece.length () > 12)
        return false;
    value = piece.getLargeIntValue ();
    return true;
}

template <typename Points>
void remapPoints (Points& points, double offset, double scale)
{
    for (auto& pt : points)
        pt.t = (pt.t - offset) * scale;
}

// Positions in the result equal the point indices in the curve, which the selection's (note id,
// index) pairs rely on. Lanes other than 1 and 2 mean PanP, the same choice as where the lane is
// written back.
std::vector<double> pointTimes (const NoteData& note, const AdjustTimingSelection& s)
{
    std::vector<double> times;
    auto take = [&times] (const auto& points)
    {
        for (const auto& pt : points)
            times.push_back (pt.t);
    };
    if (s.adjustTimingTarget == AdjustTimingTarget::pitchPoints)
        take (note.PP);
    else
        take (s.adjustTimingLane == 1 ? note.PressP : s.adjustTimingLane == 2 ? note.SlideP : note.PanP);
    return times;
}
} // namespace

double tempoBpmOrDefault (double tempoBpm) noexcept
{
    // NaN fails the comparison and infinity the finite test, so both give 120, as does a tempo of
    // 1 or less.
    return tempoBpm > 1.0 && std::isfinite (tempoBpm) ? tempoBpm : 120.0;
}

double adjustAmountInBeats (const AdjustTimingSettings& s, const AdjustTimingContext& c) noexcept
{
    // Unit 0 is milliseconds: 500 at 120 BPM is 0.5 s, or 1 beat. Unit 1 is ticks, unit 2 grid
    // steps, and the rest fixed fractions of a beat.
    switch (s.unit)
    {
        case 0:
            return s.amount * 0.001 * tempoBpmOrDefault (c.tempoBpm) / 60.0;
        case 1:
            return s.amount / 960.0;
        case 2:
            return s.amount * c.gridStepBeats;
        case 3:
            return s.amount * 0.25;
        case 4:
            return s.amount * 0.125;
        default:
            return s.amount * 0.0625;
    }
}

juce::String formatTrimmedNumber (double value, int decimals)
{
    auto text = juce::String (value, decimals);
    // Without this test a whole number such as 100 would lose its zeros. A tiny negative value
    // trims down to "-0", which is shown as "0".
    if (text.containsChar ('.'))
    {
        while (text.endsWithChar ('0'))
            text = text.dropLastCharacters (1);
        if (text.endsWithChar ('.'))
            text = text.dropLastCharacters (1);
    }
    return text == "-0" ? juce::String ("0") : text;
}

juce::String formatBarBeatTick (double beats, const AdjustTimingContext& c)
{
    const double barLen = barLength (c), beatLen = beatLength (c);
    // Beat 0 of the sketch is the start of startBar: in 4/4 with startBar 3, x becomes 8 and the
    // text 3.1.0. Positions before bar 1 are shown as 1.1.0.
    double x = std::max (0.0, beats + barLen * (c.startBar - 1.0));
    // The 1e-9 lets a value that rounding left just under a bar line count as that bar. The beat
    // below is treated likewise.
    auto bar = (juce::int64) std::floor (x / barLen + 1e-9);
    x -= (double) bar * barLen;
    auto beat = (juce::int64) std::floor (x / beatLen + 1e-9);
    x -= (double) beat * beatLen;
    auto tick = (juce::int64) std::round (x * 960.0);
    const auto ticksPerBeat = (juce::int64) std::round (beatLen * 960.0);
    // Rounding can fill up a whole beat, which must carry: in 4/4 from bar 1, beat 3.9999 gives
    // tick 960 of beat 4, and so 2.1.0 instead of 1.4.960.
    if (tick >= ticksPerBeat)
    {
        ++beat;
        tick = 0;
        if (beat >= c.timeSigNumerator)
        {
            ++bar;
            beat = 0;
        }
    }
    return juce::String (bar + 1) + "." + juce::String (beat + 1) + "." + juce::String (tick);
}

// Writes beats only on success. The result is counted from the start of the sketch, not from bar
// 1.
bool parseAdjustTimingPosition (const AdjustTimingSettings& s, const AdjustTimingContext& c, double& beats)
{
    const auto text = s.positionText.trim ();
    if (text.isEmpty ())
        return false;
    if (s.positionFormat == 1)
    {
        if (! onlyCharacters (text, "0123456789."))
            return false;
        const double value = tempoBpmOrDefault (c.tempoBpm) * text.getDoubleValue () / 60.0;
        // Written as a negated comparison so that NaN is refused too.
        if (! (value >= 0.0) || ! std::isfinite (value))
            return false;
        beats = value;
        return true;
    }
    const auto pieces = juce::StringArray::fromTokens (text.replaceCharacter (':', '.'), ".", "");
    if (pieces.size () < 1 || pieces.size () > 3)
        return false;
    // Missing pieces fall back to the first beat and tick 0, so "5" means 5.1.0. Bars and beats
    // count from 1, ticks from 0.
    juce::int64 bar = 0, beat = 1, tick = 0;
    if (! readCount (pieces[0], bar) || (pieces.size () > 1 && ! readCount (pieces[1], beat))
        || (pieces.size () > 2 && ! readCount (pieces[2], tick)))
        return false;
    if (bar < 1 || beat < 1)
        return false;
    const double barLen = barLength (c), beatLen = beatLength (c);
    // In 4/4 from bar 1, "3.2.240" is 8 + 1 + 0.25 = 9.25 beats. The last term takes off the bars
    // before startBar; a position in those bars comes out negative and is refused.
    const double value = barLen * (double) (bar - 1) + beatLen * (double) (beat - 1) + (double) tick / 960.0
                         - barLen * (c.startBar - 1.0);
    if (! (value >= -1e-9))
        return false;
    beats = value;
    return true;
}

juce::String formatAdjustTimingPosition (double beats, const AdjustTimingSettings& s, const AdjustTimingContext& c)
{
    if (s.positionFormat == 1)
        return formatTrimmedNumber (beats * 60.0 / tempoBpmOrDefault (c.tempoBpm), 3);
    return formatBarBeatTick (beats, c);
}

// Times are fractions of the note, so changing its start or length shifts whatever is not
// remapped. A new field holding such a time has to be added here. Results are not clamped and may
// leave 0..1.
void remapCurveTimes (NoteData& note, double offset, double scale)
{
    remapPoints (note.PP, offset, scale);
    remapPoints (note.PressP, offset, scale);
    remapPoints (note.SlideP, offset, scale);
    remapPoints (note.PanP, offset, scale);
    for (auto& lfo : note.LFO)
    {
        lfo.t0 = (lfo.t0 - offset) * scale;
        lfo.t1 = (lfo.t1 - offset) * scale;
        remapPoints (lfo.GP, offset, scale);
    }
    for (auto& lfo : note.ExprLFO)
    {
        lfo.t0 = (lfo.t0 - offset) * scale;
        lfo.t1 = (lfo.t1 - offset) * scale;
        remapPoints (lfo.EAP, offset, scale);
    }
    if (note.hasChop)
    {
        auto& chop = note.Chop;
        chop.rs = (chop.rs - offset) * scale;
        chop.re = (chop.re - offset) * scale;
        for (auto& slice : chop.CSlice)
            slice = (slice - offset) * scale;
        for (auto& range : chop.CRG)
        {
            range.s = (range.s - offset) * scale;
            range.e = (range.e - offset) * scale;
        }
    }
}

bool computeAdjustTiming (const AdjustTimingSettings& s, const AdjustTimingContext& c, const AdjustTimingSelection& sel,
                          std::vector<NoteData>& out, juce::String& message)
{
    out.clear ();
    message.clear ();
    const bool moveTo = s.mode == 1;
    double position = 0.0;
    if (moveTo && ! parseAdjustTimingPosition (s, c, position))
    {
        message = s.positionFormat == 1 ? "Type a time in seconds, like 1.25."
                                        : "Type a position like 3.2.240 (bar.beat.tick).";
        return false;
    }
    const double amount = adjustAmountInBeats (s, c);

    if (sel.adjustTimingTarget == AdjustTimingTarget::notes)
    {
        // When moving to a position, the earliest note lands on it and the others keep their
        // distance from it.
        double earliest = 1e18;
        for (const auto& n : sel.adjustTimingBaseNotes)
            earliest = std::min (earliest, n.start);
        const double shift = moveTo ? position - earliest : amount;
        for (const auto& base : sel.adjustTimingBaseNotes)
        {
            const double t = base.start, end = base.start + base.len;
            double start = t, length = base.len;
            // Mode 1 moves the start and holds the end: a note from 2 to 4 moved by 0.5 runs from
            // 2.5 with length 1.5. Mode 2 moves the end and holds the start. With a typed
            // position, these two modes bring that edge of each note to the same place.
            if (s.whatMoves == 1)
            {
                start = moveTo ? position : t + shift;
                length = end - start;
            }
            else if (s.whatMoves == 2)
                length = (moveTo ? position : end + shift) - t;
            else
                start = t + shift;
            if (start < -1e-9)
            {
                // One note that does not fit refuses the whole edit. Copies of earlier notes may
                // already be in out, so it counts only when the result is true.
                message = "That would move notes before the start of the sketch.";
                return false;
            }
            if (length < shortest)
            {
                message = moveTo ? "Some notes would end before they start - pick a position inside them."
                                 : "That would make a note shorter than 1/64.";
                return false;
            }
            auto copy = base;
            copy.start = std::max (start, 0.0);
            copy.len = length;
            out.push_back (std::move (copy));
        }
        return true;
    }

    const bool pitch = sel.adjustTimingTarget == AdjustTimingTarget::pitchPoints;
    auto selected = [&sel] (int id, int i) { return sel.adjustTimingPoints.count ({id, i}) > 0; };
    // The earliest selected point across the notes, in beats, is what a typed position refers to.
    // Pairs whose index no longer exists in the curve are skipped.
    double reference = 1e18;
    for (const auto& base : sel.adjustTimingBaseNotes)
    {
        const auto times = pointTimes (base, sel);
        for (const auto& [id, index] : sel.adjustTimingPoints)
            if (id == base.id && index >= 0 && index < (int) times.size () && times[(size_t) index] >= 0.0)
                reference = std::min (reference, base.len * times[(size_t) index] + base.start);
    }
    const double e = moveTo ? position - reference : amount;
    bool stopped = false;

    for (const auto& base : sel.adjustTimingBaseNotes)
    {
        const auto times = pointTimes (base, sel);
        const int n = (int) times.size ();
        std::vector<bool> isSel ((size_t) n);
        bool any = false;
        for (int i = 0; i < n; ++i)
            any = (isSel[(size_t) i] = selected (base.id, i)) || any;
        auto copy = base;
        const double g = base.start, length = base.len, end = g + length;

        // The first and last pitch points stand for the note's own ends, so moving one of them
        // resizes the note.
        if (pitch && n > 1 && (isSel[0] || isSel[(size_t) n - 1]))
        {
            // With both ends selected the whole note moves. The fractions stay as they are, so
            // unselected points in between travel along.
            if (isSel[0] && isSel[(size_t) n - 1])
            {
                const double start = g + e;
                if (start < -1e-9)
                {
                    message = "That would move notes before the start of the sketch.";
                    return false;
                }
                copy.start = std::max (start, 0.0);
                out.push_back (std::move (copy));
                continue;
            }
            double start = g, newEnd = end;
            if (isSel[0])
                start = g + e;
            else
                newEnd = end + e;
            if (start < -1e-9)
            {
                message = "That would move the note's start before the start of the sketch.";
                return false;
            }
            if (newEnd - start < shortest)
            {
                message = "That would make the note shorter than 1/64.";
                return false;
            }
            start = std::max (start, 0.0);
            const double newLength = newEnd - start;
            // Keeps curves at their old beats: if a note from 0 to 4 now starts at 1, offset is
            // 0.25 and scale 4/3, so t = 0.5 becomes 1/3, still beat 2. It uses the old length,
            // and start must already be clamped to 0.
            remapCurveTimes (copy, (start - g) / length, length / newLength);
            copy.start = start;
            copy.len = newLength;
            for (int i = 0; i < n; ++i)
            {
                auto& t = copy.PP[(size_t) i].t;
                if (i == 0)
                    t = 0.0;
                else if (i == n - 1)
                    t = 1.0;
                else
                    t = std::clamp (
                        (length * times[(size_t) i] + g + (isSel[(size_t) i] ? e : 0.0) - start) / newLength, 0.0, 1.0);
            }
            out.push_back (std::move (copy));
            continue;
        }

        // Notes without a selected point are left out of the result.
        if (n == 0 || ! any)
            continue;
        // Limits shared by the note's selected points, as fractions of its length, so that they
        // move as one block and keep their spacing.
        double up = 1e9, down = -1e9;
        for (int i = 0; i < n; ++i)
        {
            if (! isSel[(size_t) i])
                continue;
            double lo = 0.0, hi = 1.0;
            // Selected neighbours are passed over because they move along; the nearest unselected
            // point on either side is the limit.
            for (int k = i - 1; k >= 0; --k)
                if (! isSel[(size_t) k])
                {
                    lo = times[(size_t) k];
                    break;
                }
            for (int k = i + 1; k < n; ++k)
                if (! isSel[(size_t) k])
                {
                    hi = times[(size_t) k];
                    break;
                }
            // Pitch points keep a gap of 1e-4 from either limit. Lane points may sit exactly on 0
            // or 1 but keep the gap from other points.
            const double below = pitch || lo > 0.0 ? 1e-4 : 0.0, above = pitch || hi < 1.0 ? 1e-4 : 0.0;
            // With points at 0, 0.3, 0.5 and 1 and the second selected, up is 0.1999 and down is
            // -0.2999.
            up = std::min (up, hi - times[(size_t) i] - above);
            down = std::max (down, lo - times[(size_t) i] + below);
        }
        const double d = e / std::max (length, 1e-9);
        // Neighbours closer together than the two gaps can leave up below down, so the limits are
        // put in order before d is held between them.
        const double lower = std::min (up, down), upper = std::max (up, down);
        const double f = lower > d ? lower : std::min (upper, d);
        stopped = stopped || std::abs (f - d) > 1e-9;
        if (pitch)
        {
            for (int i = 0; i < n; ++i)
                if (isSel[(size_t) i])
                    copy.PP[(size_t) i].t += f;
        }
        else
        {
            auto& lane = sel.adjustTimingLane == 1 ? copy.PressP : sel.adjustTimingLane == 2 ? copy.SlideP : copy.PanP;
            for (int i = 0; i < n; ++i)
                if (isSel[(size_t) i])
                    lane[(size_t) i].t = std::clamp (lane[(size_t) i].t + f, 0.0, 1.0);
            (sel.adjustTimingLane == 1 ? copy.prEd : sel.adjustTimingLane == 2 ? copy.slEd : copy.paEd) = true;
        }
        out.push_back (std::move (copy));
    }
    if (out.empty ())
    {
        message = "Select points to move.";
        return false;
    }
    // Goes with a true result: the edit stands, but in at least one note the points moved by
    // something other than the requested amount.
    if (stopped)
        message = "~";
    return true;
}

// A position moves by one grid step and stops at 0; text that does not parse leaves the settings
// alone. An amount moves by 1, or by 10 in ticks, and is rounded to four decimals so that repeated
// steps do not gather rounding errors.
bool stepAdjustTiming (AdjustTimingSettings& s, const AdjustTimingContext& c, int direction)
{
    if (s.mode == 1)
    {
        double position = 0.0;
        if (! parseAdjustTimingPosition (s, c, position))
            return false;
        s.positionText = formatAdjustTimingPosition (std::max (0.0, position + direction * c.gridStepBeats), s, c);
        return true;
    }
    const double step = s.unit == 1 ? 10.0 : 1.0;
    s.amount = std::round ((s.amount + direction * step) * 10000.0) / 10000.0;
    return true;
}

// The reader below finds the fields by their place, so the order must match. positionText is not
// stored.
juce::String adjustTimingSettingsText (const AdjustTimingSettings& s)
{
    return juce::String (s.mode) + "," + juce::String (s.amount, 6) + "," + juce::String (s.unit) + ","
           + juce::String (s.whatMoves) + "," + juce::String (s.positionFormat);
}

void readAdjustTimingSettingsText (const juce::String& text, AdjustTimingSettings& s)
{
    const auto pieces = juce::StringArray::fromTokens (text, ",", "");
    // Text with too few fields changes nothing. Numbers out of range are pulled to the nearest
    // valid choice, and an amount that is not finite keeps the old one.
    if (pieces.size () < 5)
        return;
    s.mode = juce::jlimit (0, 1, pieces[0].getIntValue ());
    const double amount = pieces[1].getDoubleValue ();
    if (std::isfinite (amount))
        s.amount = amount;
    s.unit = juce::jlimit (0, 5, pieces[2].getIntValue ());
    s.whatMoves = juce::jlimit (0, 2, pieces[3].getIntValue ());
    s.positionFormat = juce::jlimit (0, 1, pieces[4].getIntValue ());
}

} // namespace quirkstave
