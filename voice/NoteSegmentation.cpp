/*
 * Turns per-frame pitch evidence into notes with a pitch, velocity, beat position and simplified
 * pitch curve. segmentNotes checks the evidence and runs a Segmenter once over its frames. The
 * Segmenter first has decodePitchPath choose one pitch or "unvoiced" for each frame, then opens,
 * splits and closes notes from that path, the onset strengths and the levels. A note is built only
 * when it closes, and the cancel flag is polled along the way: a cancelled run yields no notes,
 * not a partial list.
 */
#include "voice/NoteSegmentation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quirkstave::extract
{

namespace
{
bool cancelled (const std::atomic<bool>* cancel) noexcept
{
    // A null flag means that the work cannot be cancelled.
    return cancel != nullptr && cancel->load ();
}

/** The value at n/2 of the sorted values: the upper middle when n is even. */
double median (std::vector<double> values)
{
    // The values must not be empty, which every caller ensures. For 60, 61, 62, 63 the result is
    // 62.
    std::sort (values.begin (), values.end ());
    return values[values.size () / 2];
}

bool usable (const PitchEvidence& e) noexcept
{
    // Later code divides by hop / sampleRate, so a zero in either must be turned away here.
    return ! e.frames.empty () && e.sampleRate > 0.0 && e.hop >= 1;
}

// One pass over one set of evidence, with at most one note open at a time. Pitches are in
// semitones (69 is 440 Hz) and -1 marks an unvoiced frame. An edge is hard where a split, or an
// onset met just after opening, fixes it, and soft where voicing merely began or ended;
// buildExtractedNote adjusts only soft edges by level and trims frames only at hard ones.
class Segmenter
{
public:
    // Durations become frame counts here, with lower bounds so that long hops still leave enough
    // frames to judge. A hop of 256 at 48 kHz lasts 5.33 ms, so 0.03 s becomes 6 frames and 0.11 s
    // becomes 21.
    Segmenter (const PitchEvidence& e, const SegmentationOptions& o, double tempo, double beat,
               const std::atomic<bool>* c)
        : ev (e), options (o), bpm (tempo), startBeat (beat), cancel (c), hopSec (e.hop / e.sampleRate),
          count ((int) e.frames.size ())
    {
        // More sensitivity lowers the bar: 0 gives 2.6, 0.5 gives 1.5 and 1 gives 0.4.
        onsetThreshold = 2.6 - 2.2 * std::clamp (o.onsetSensitivity, 0.0, 1.0);
        vibratoLimit = std::max (0.5, o.vibratoCents / 100.0);
        gapFrames = std::max (1, frames (o.gapMs / 1000.0));
        stableFrames = std::max (3, frames (0.03));
        newPitchFrames = std::max (3, frames (0.04));
        transitionFrames = std::max (2, frames (0.11));
        lookAheadFrames = std::max (4, frames (0.25));
        settleMargin = std::max (2, frames (0.025));
        excursionTrim = std::max (2, frames (0.03));
        excursionSmoothing = std::max (1, frames (0.0133));
        rateLag = std::max (1, frames (0.0107));
        // Converts a pitch change over rateLag frames to one over 10.7 ms, so that the limit in
        // verify holds across hop sizes. rateLag must be set first.
        rateScale = 0.0107 / (rateLag * hopSec);
        // Frame k + levelOffset has a windowStartTime close to centreTime (k), so adding this to a
        // frame index finds the hop level that belongs to the frame's centre.
        levelOffset = (int) std::lround ((double) (e.centreOffset - e.latency) / e.hop);
        halfWindow = e.window / 2.0 / e.sampleRate;
        // Without a sample count the end of a note is in effect not clamped.
        duration = e.sampleCount < 1 ? 1e9 : (double) e.sampleCount / e.sampleRate;
    }

    bool run ()
    {
        path = decodePitchPath (ev, cancel);
        if (cancelled (cancel))
            return false;
        for (int k = 0; k < count; ++k)
        {
            if (k % 256 == 0 && cancelled (cancel))
                return false;
            step (k);
            if (failed)
                return false;
        }
        if (open)
        {
            // Unvoiced frames at the very end, too few to have closed the note, are left out of
            // it.
            const int end = count - unvoicedRun;
            buildExtractedNote (first, end, startTime, centreTime (end), hardStart (), false);
        }
        return ! failed;
    }

    // Complete only when run returned true; after a failure it may hold some of the notes.
    std::vector<ExtractedNote> notes;

private:
    int frames (double seconds) const noexcept { return (int) std::lround (seconds / hopSec); }
    bool voiced (int k) const noexcept { return k >= 0 && k < count && path[(size_t) k] >= 0.0; }
    double centreTime (int k) const noexcept
    {
        return ((double) k * ev.hop + (double) ev.firstFrameStart + ev.centreOffset) / ev.sampleRate;
    }
    double windowStartTime (int k) const noexcept
    {
        return ((double) k * ev.hop + (double) ev.firstFrameStart + ev.latency) / ev.sampleRate;
    }
    double levelAt (int index) const noexcept
    {
        // Outside the evidence counts as silence, which ends the level walks in
        // buildExtractedNote.
        return index >= 0 && index < count ? ev.frames[(size_t) index].hopDb : -120.0;
    }
    bool onsetAt (int k) const noexcept { return ev.frames[(size_t) k].onset > onsetThreshold; }
    bool hardStart () const noexcept { return splitStart || boundarySinceOpen; }

    /** The median of frames k .. k + n - 1 when they all exist, are voiced and lie within 0.5 of it. */
    bool stableAt (int k, int n, double& m) const
    {
        // Too few frames left counts as unstable, so a note cannot open from silence on the last
        // stableFrames - 1 frames.
        if (k + n > count)
            return false;
        std::vector<double> values;
        for (int j = k; j < k + n; ++j)
        {
            if (! voiced (j))
                return false;
            values.push_back (path[(size_t) j]);
        }
        m = median (values);
        for (const double v : values)
            if (std::abs (v - m) > 0.5)
                return false;
        return true;
    }

    // Resets all per-note state, so a pitch change pending in the old note cannot leak into the
    // new one. split tells that the start was fixed by the end of the note before, which makes it
    // a hard edge.
    void openAt (int k, double start, double reference, bool split)
    {
        open = true;
        first = k;
        startTime = start;
        referencePitch = reference;
        lastBoundary = k;
        splitStart = split;
        boundarySinceOpen = false;
        unvoicedRun = 0;
        pending = false;
    }

    void step (int k)
    {
        if (! open)
        {
            double m = 0.0;
            if (! voiced (k) || ! stableAt (k, stableFrames, m))
                return;
            double start = centreTime (k);
            const int reach = std::max (20, frames (2.0 * halfWindow + 0.03));
            // Searches forward, so the earliest onset within reach sets the start, not the one
            // nearest to k. Without an onset the start stays at the centre of the first stable
            // frame.
            for (int j = std::max (0, k - reach); j <= k; ++j)
                if (onsetAt (j))
                {
                    start = windowStartTime (j);
                    break;
                }
            openAt (k, start, m, false);
            return;
        }

        // An attack can show up as an onset just after the pitch has settled. The first such onset
        // near the start moves the start instead of splitting the note, provided that the opening
        // search had not already found an earlier one. Setting lastBoundary to k then keeps this
        // same onset from splitting the note below while minNoteMs is above zero.
        if (onsetAt (k) && ! boundarySinceOpen && ! splitStart && windowStartTime (k) <= startTime + halfWindow + 0.02
            && startTime >= centreTime (first) - 1e-9)
        {
            startTime = windowStartTime (k);
            lastBoundary = k;
            boundarySinceOpen = true;
        }

        if (! voiced (k))
        {
            if (++unvoicedRun >= gapFrames)
            {
                // The end is the first unvoiced frame of the run: with gapFrames 3 and frames 10
                // to 12 unvoiced, the note closes at k = 12 with end 10. Shorter gaps are bridged,
                // since the next voiced frame clears the run.
                const int end = k - unvoicedRun + 1;
                buildExtractedNote (first, end, startTime, centreTime (end), hardStart (), false);
                open = false;
            }
            return;
        }
        unvoicedRun = 0;
        const double pitch = path[(size_t) k];
        // An onset splits the note only when minNoteMs has passed since the last boundary and no
        // pitch change is pending. A pending change is settled by verify first, even on an onset
        // frame.
        if (! onsetAt (k) || (k - lastBoundary) * hopSec < options.minNoteMs / 1000.0)
        {
            if (pending)
                verify (k);
            else if (std::abs (pitch - referencePitch) > 0.5)
            {
                pending = true;
                pendingFirst = k;
            }
        }
        else if (pending)
        {
            verify (k);
        }
        else
        {
            const double t = windowStartTime (k);
            buildExtractedNote (first, k, startTime, t, hardStart (), true);
            double m = 0.0;
            // An attack is often not yet stable, so the frame's own pitch serves as the reference
            // when the median cannot be had.
            openAt (k, t, stableAt (k, stableFrames, m) ? m : pitch, true);
        }
    }

    // Decides whether a pending pitch change is a new note, a slide within the note or just
    // vibrato. An early return leaves the change pending, to be tried again on the next voiced
    // frame; the later paths clear it.
    void verify (int k)
    {
        const int n = newPitchFrames;
        // The new pitch must hold for n frames and drift by at most 0.25 semitone from the first
        // to the last, which rejects a glide still under way.
        double m = 0.0;
        if (! stableAt (k, n, m) || std::abs (path[(size_t) k] - path[(size_t) (k + n - 1)]) > 0.25)
            return;
        for (int j = k + n; j <= std::min (k + n + settleMargin, count - 1); ++j)
            if (! voiced (j))
                return;

        // Whichever comes first decides: the pitch coming back to within 0.25 of the reference, or
        // voicing stopping.
        const int lookEnd = std::min (k + lookAheadFrames, count);
        bool returns = false, stops = false;
        for (int j = k; j < lookEnd && ! returns && ! stops; ++j)
        {
            if (! voiced (j))
                stops = true;
            else if (std::abs (path[(size_t) j] - referencePitch) <= 0.25)
                returns = true;
        }
        // Evidence that ends inside the look-ahead cannot show that the new pitch lasts, so it
        // counts as a stop.
        if (! returns && ! stops && k + lookAheadFrames > count)
            stops = true;

        double range = 0.0, rateRatio = 1.0;
        excursion (std::max (first, k - n), lookEnd, range, rateRatio);
        // A pitch that stays away is real. One that returns or stops must swing wider than vibrato
        // or move abruptly: with vibratoCents at 120 the full range has to exceed 2.4 semitones.
        const bool real = (! returns && ! stops) || range / 2.0 > vibratoLimit || rateRatio >= 0.45;
        if (! real)
        {
            pending = false;
            return;
        }
        const int t = k - pendingFirst;
        pending = false;
        // A slow change is a slide: the note goes on and only its reference moves, so that later
        // changes are measured from the pitch reached.
        if (t > transitionFrames)
        {
            referencePitch = m;
        }
        else if (std::abs (m - referencePitch) > 0.5)
        {
            // The split falls halfway through the transition: pending since frame 100 and settled
            // at 108 gives 104. Both notes share that time, so no gap opens between them.
            const int s = pendingFirst + t / 2;
            const double at = centreTime (s);
            buildExtractedNote (first, s, startTime, at, hardStart (), true);
            openAt (s, at, m, true);
        }
    }

    // Measures the smoothed path over frames a to b - 1: range is highest minus lowest, and
    // rateRatio is the largest change in 10.7 ms as a share of that range. A 6 Hz sine vibrato
    // reaches about 0.20 whatever its depth, while a sudden step comes close to 1.
    void excursion (int a, int b, double& range, double& rateRatio) const
    {
        int u = -1;
        for (int j = a; j <= std::min (b, count - 1); ++j)
            if (! voiced (j))
            {
                u = j;
                break;
            }
        // Drops the last frames before voicing stops, so that a pitch falling away there does not
        // widen the range, but only if some frames remain.
        if (u >= 0 && a + excursionTrim < u && u - excursionTrim < b)
            b = u - excursionTrim;

        std::vector<double> smoothed ((size_t) std::max (0, b - a), -1.0);
        for (int j = a; j < b; ++j)
        {
            if (! voiced (j))
                continue;
            std::vector<double> near;
            for (int i = std::max (0, j - excursionSmoothing); i <= std::min (count - 1, j + excursionSmoothing); ++i)
                if (voiced (i))
                    near.push_back (path[(size_t) i]);
            smoothed[(size_t) (j - a)] = median (near);
        }
        double lo = 1e300, hi = -1e300, rate = 0.0;
        for (size_t j = 0; j < smoothed.size (); ++j)
        {
            if (smoothed[j] < 0.0)
                continue;
            lo = std::min (lo, smoothed[j]);
            hi = std::max (hi, smoothed[j]);
            if (j >= (size_t) rateLag && smoothed[j - (size_t) rateLag] >= 0.0)
                rate = std::max (rate, std::abs (smoothed[j] - smoothed[j - (size_t) rateLag]));
        }
        range = hi > lo ? hi - lo : 0.0;
        // A flat stretch has no meaningful ratio and reports 1, which verify takes as abrupt.
        rateRatio = range > 1e-6 ? rate * rateScale / range : 1.0;
    }

    // Seconds a frame's centre must keep from a hard edge so that its analysis window does not
    // reach into the neighbouring note.
    double edgeMargin (int k) const noexcept
    {
        if (ev.frames[(size_t) k].shortWindowUsed && ev.shortWindow > 0)
            return 0.6 * ev.shortWindow / ev.sampleRate;
        return halfWindow;
    }

    // Builds the note for frames from to end - 1 and appends it, or drops it when it is empty or
    // shorter than minNoteMs. start and stop are seconds and are refined here before the pitch is
    // read.
    void buildExtractedNote (int from, int end, double start, double stop, bool hardBegin, bool hardEnd)
    {
        if (from >= end)
            return;
        if (cancelled (cancel))
        {
            failed = true;
            return;
        }
        const double minNote = options.minNoteMs / 1000.0;
        if (! hardBegin || ! hardEnd)
        {
            std::vector<double> levels;
            for (int f = from; f < end; ++f)
                if (voiced (f) && f + levelOffset >= 0 && f + levelOffset < count)
                    levels.push_back (levelAt (f + levelOffset));
            const int firstIndex = from + levelOffset;
            if (! levels.empty () && firstIndex >= 0 && firstIndex < count)
            {
                // The floor lies 12 dB under the note's median level, so it follows loud and quiet
                // notes alike.
                const double floorDb = median (levels) - 12.0;
                const int reach = std::max (1, frames (halfWindow));
                if (! hardEnd)
                {
                    const int last = std::min (count - 1, std::min (end + levelOffset, count - 1) + reach);
                    int found = firstIndex;
                    for (int i = firstIndex; i <= last; ++i)
                        if (levelAt (i) >= floorDb)
                            found = i;
                    const double t = windowStartTime (found) + hopSec;
                    // A soft end only moves earlier, to just after the last hop above the floor,
                    // and the level alone does not cut the note below the minimum length.
                    if (t > start + 0.01)
                        stop = std::min (stop, std::max (start + minNote, t));
                }
                if (! hardBegin)
                {
                    int index = firstIndex;
                    // Walks back while the level stays above the floor. The start then only moves
                    // later, so an onset far back in near silence does not stretch the note.
                    for (int steps = 0; steps < reach && index > 0 && levelAt (index - 1) >= floorDb; ++steps)
                        --index;
                    const double t = windowStartTime (index);
                    if (t < stop - 0.01)
                        start = std::max (start, t);
                }
            }
        }
        start = std::max (start, 0.0);
        stop = std::min (stop, duration);
        if (stop - start < minNote)
            return;

        std::vector<int> clean;
        for (int f = from; f < end; ++f)
        {
            if (! voiced (f))
                continue;
            // Only a hard edge cuts frames away: a soft end pulled in by the level keeps its voiced tail.
            const double c = centreTime (f);
            if (hardBegin && c < start + edgeMargin (f))
                continue;
            if (hardEnd && c > stop - edgeMargin (f))
                continue;
            clean.push_back (f);
        }
        // In a short note between two hard edges the margins can remove every frame; all voiced
        // frames are then used.
        if (clean.empty ())
            for (int f = from; f < end; ++f)
                if (voiced (f))
                    clean.push_back (f);
        if (clean.empty ())
            return;

        ExtractedNote note;
        // The note number comes from the first 50 ms, at least three frames where there are as
        // many, so a later slide does not change it.
        const size_t head = std::min (clean.size (), (size_t) std::max (3, frames (0.05)));
        std::vector<double> firstPitches;
        for (size_t i = 0; i < head; ++i)
            firstPitches.push_back (path[(size_t) clean[i]]);
        const double firstMedian = median (firstPitches);
        note.pitch = (int) std::lround (firstMedian);
        note.centsOffset = (firstMedian - note.pitch) * 100.0;

        const double length = std::max (stop - start, 1e-6);
        std::vector<double> middle;
        for (const int f : clean)
        {
            const double x = (centreTime (f) - start) / length;
            if (x >= 0.2 && x <= 0.8)
                middle.push_back (path[(size_t) f]);
        }
        // The middle of the note gives a steadier offset, still measured from the number chosen
        // above, so it may pass 50: a head at 60.3 and a middle at 61.1 give pitch 60 and about
        // 110 cents.
        if (! middle.empty ())
            note.centsOffset = (median (middle) - note.pitch) * 100.0;

        std::vector<ExtractedCurvePoint> points;
        double confidenceSum = 0.0;
        for (const int f : clean)
        {
            const double conf = ev.frames[(size_t) f].confidence;
            // Frames kept beyond a soft edge are clamped to 0 or 1; the stable sort then keeps
            // those at equal positions in time order.
            points.push_back ({std::clamp ((centreTime (f) - start) / length, 0.0, 1.0),
                               (path[(size_t) f] - note.pitch) * 100.0, conf});
            confidenceSum += conf;
        }
        std::stable_sort (points.begin (), points.end (),
                          [] (const auto& a, const auto& b) { return a.position < b.position; });
        // Repeating the outer points makes the curve span the whole note even where frames near
        // the edges were left out.
        if (points.front ().position > 0.0)
        {
            auto p = points.front ();
            p.position = 0.0;
            points.insert (points.begin (), p);
        }
        if (points.back ().position < 1.0)
        {
            auto p = points.back ();
            p.position = 1.0;
            points.push_back (p);
        }
        note.curve = simplify (points);
        note.confidence = confidenceSum / (double) clean.size ();

        double loudest = -120.0;
        const int span = std::max (2, frames (0.06));
        for (int f = from; f < std::min (end, from + span); ++f)
            loudest = std::max (loudest, (double) ev.frames[(size_t) f].windowDb);
        // Maps -40 to -6 dB onto 40 to 127: -23 dB is halfway, 83.5, and rounds to 84.
        note.velocity =
            std::clamp ((int) std::lround ((std::clamp (loudest, -40.0, -6.0) + 40.0) / 34.0 * 87.0 + 40.0), 1, 127);
        // 1.5 s at 120 bpm is 3 beats after startBeat.
        note.startBeat = start * bpm / 60.0 + startBeat;
        note.lengthBeats = std::max (length * bpm / 60.0, 0.001);
        notes.push_back (std::move (note));
    }

    /** Ramer-Douglas-Peucker on (position, cents) with a tolerance of 4 cents; the ends stay. */
    std::vector<ExtractedCurvePoint> simplify (const std::vector<ExtractedCurvePoint>& points)
    {
        std::vector<bool> keep (points.size (), false);
        // Needs at least one point, which buildExtractedNote ensures by returning early when no
        // voiced frame is left.
        keep.front () = keep.back () = true;
        std::vector<std::pair<size_t, size_t>> segments{{0, points.size () - 1}};
        int segmentCount = 0;
        while (! segments.empty ())
        {
            if (++segmentCount % 256 == 0 && cancelled (cancel))
            {
                // The note is still appended with an empty curve, but failed makes run return
                // false and segmentNotes discards the list.
                failed = true;
                return {};
            }
            const auto [a, b] = segments.back ();
            segments.pop_back ();
            if (b <= a + 1)
                continue;
            const auto& p = points[a];
            const auto& q = points[b];
            // Points clamped to the same position would otherwise divide by zero.
            const double span = std::max (q.position - p.position, 1e-9);
            double worst = 0.0;
            size_t at = a;
            for (size_t i = a + 1; i < b; ++i)
            {
                // Deviation is taken straight up in cents, not at right angles to the line. For
                // (0, 0), (0.5, 10), (1, 4) the line passes 2 at the middle, so that point is off
                // by 8 and stays.
                const double line = p.cents + (q.cents - p.cents) * (points[i].position - p.position) / span;
                const double deviation = std::abs (points[i].cents - line);
                if (deviation > worst)
                {
                    worst = deviation;
                    at = i;
                }
            }
            if (worst > 4.0)
            {
                keep[at] = true;
                segments.push_back ({at, b});
                segments.push_back ({a, at});
            }
        }
        std::vector<ExtractedCurvePoint> kept;
        for (size_t i = 0; i < points.size (); ++i)
            if (keep[i])
                kept.push_back (points[i]);
        return kept;
    }

    // Held by reference: the evidence must outlive the Segmenter.
    const PitchEvidence& ev;
    const SegmentationOptions options;
    const double bpm, startBeat;
    const std::atomic<bool>* cancel;
    const double hopSec;
    const int count;
    double onsetThreshold = 1.5, vibratoLimit = 1.2, rateScale = 1.0, halfWindow = 0.0, duration = 0.0;
    int gapFrames = 1, stableFrames = 3, newPitchFrames = 3, transitionFrames = 2, lookAheadFrames = 4;
    int settleMargin = 2, excursionTrim = 2, excursionSmoothing = 1, rateLag = 1, levelOffset = 0;

    std::vector<double> path;
    bool open = false, splitStart = false, boundarySinceOpen = false, pending = false, failed = false;
    // first is the open note's first frame, lastBoundary the frame of its opening or later onset,
    // and pendingFirst the frame where the pitch first left the reference.
    int first = 0, lastBoundary = 0, unvoicedRun = 0, pendingFirst = 0;
    double startTime = 0.0, referencePitch = 0.0;
};
} // namespace

// Finds the cheapest route through the candidates of all frames (Viterbi), then smooths it. The
// result has one entry per frame, in semitones or -1; unusable evidence and cancellation give all
// -1.
std::vector<double> decodePitchPath (const PitchEvidence& evidence, const std::atomic<bool>* cancel)
{
    const int n = (int) evidence.frames.size ();
    std::vector<double> path ((size_t) n, -1.0);
    if (! usable (evidence) || cancelled (cancel))
        return path;

    constexpr int states = 5; // four candidates, then unvoiced
    constexpr int unvoiced = 4;
    constexpr double unreachable = 1e18;
    const double hopSec = evidence.hop / evidence.sampleRate;
    auto pitchOf = [&] (int k, int j)
    {
        const auto& f = evidence.frames[(size_t) k];
        if (j >= f.count)
            return -1.0;
        // The floor on the frequency keeps the logarithm finite; 220 Hz gives 57.
        return 12.0 * std::log2 (std::max ((double) f.candidates[j].hz, 0.001) / 440.0) + 69.0;
    };
    auto costOf = [&] (int k, int j)
    {
        const auto& f = evidence.frames[(size_t) k];
        // Small costs mean likely states. At confidence 0.9 unvoiced costs about 2.30 and a
        // candidate of probability 0.8 about 0.33; the 1e-4 keeps the logarithm finite at zero.
        if (j == unvoiced)
            return -std::log (1.0 - f.confidence + 1e-4);
        if (j >= f.count)
            return 1e9;
        return -std::log ((double) f.candidates[j].probability * f.confidence + 1e-4);
    };

    std::vector<std::array<double, states>> total ((size_t) n);
    std::vector<std::array<int, states>> from ((size_t) n);
    for (int j = 0; j < states; ++j)
    {
        total[0][(size_t) j] = costOf (0, j);
        from[0][(size_t) j] = unvoiced;
    }
    for (int k = 1; k < n; ++k)
    {
        if (k % 64 == 0 && cancelled (cancel))
            return std::vector<double> ((size_t) n, -1.0);
        for (int j = 0; j < states; ++j)
        {
            const double cost = costOf (k, j);
            auto& t = total[(size_t) k][(size_t) j];
            auto& p = from[(size_t) k][(size_t) j];
            t = unreachable;
            p = unvoiced;
            if (cost > 1e8)
                continue;
            double best = unreachable;
            for (int i = 0; i < states; ++i)
            {
                const double before = total[(size_t) k - 1][(size_t) i];
                if (before > 1e17)
                    continue;
                double move = 0.0;
                if (i == unvoiced && j == unvoiced)
                    move = 0.0;
                else if (i == unvoiced || j == unvoiced)
                    move = 2.5;
                else
                    move = std::min (6.0, std::abs (pitchOf (k, j) - pitchOf (k - 1, i)) * 1.5 / (hopSec / 0.00533));
                if (before + move < best)
                {
                    best = before + move;
                    p = i;
                }
            }
            if (best < unreachable)
                t = best + cost;
        }
    }

    const auto& last = total[(size_t) n - 1];
    int state = 0;
    for (int j = 1; j < unvoiced; ++j)
        if (last[(size_t) j] < last[(size_t) state])
            state = j;
    // Unvoiced must be strictly cheaper than the best candidate to win.
    if (last[unvoiced] < last[(size_t) state] || last[(size_t) state] >= unreachable)
        state = unvoiced;
    for (int k = n - 1; k >= 0; --k)
    {
        if (k % 256 == 0 && cancelled (cancel))
            return std::vector<double> ((size_t) n, -1.0);
        // from holds the best predecessor of each state, so the path is read backwards from the
        // last frame.
        path[(size_t) k] = state == unvoiced ? -1.0 : pitchOf (k, state);
        state = from[(size_t) k][(size_t) state];
    }

    // About 16 ms, made odd so that the window has a centre: a hop of 128 at 48 kHz gives 6, then
    // 7.
    int w = std::max (3, (int) std::lround (0.016 / hopSec));
    if (w % 2 == 0)
        ++w;
    if (n < w)
        return path;
    auto smoothed = path;
    for (int k = w / 2; k + w / 2 < n; ++k)
    {
        if (k % 256 == 0 && cancelled (cancel))
            return std::vector<double> ((size_t) n, -1.0);
        std::vector<double> window;
        for (int j = k - w / 2; j <= k + w / 2; ++j)
            if (path[(size_t) j] >= 0.0)
                window.push_back (path[(size_t) j]);
        // Only fully voiced windows are smoothed, so the filter never changes which frames are
        // voiced. It reads path and writes a copy, so smoothed values do not feed later windows.
        if ((int) window.size () == w)
            smoothed[(size_t) k] = median (window);
    }
    return smoothed;
}

std::vector<ExtractedNote> segmentNotes (const PitchEvidence& evidence, const SegmentationOptions& options, double bpm,
                                         double startBeat, const std::atomic<bool>* cancel)
{
    // Hops above 12 ms are refused; the tiny excess lets a hop of exactly 12 ms pass despite
    // rounding. An empty result can mean unusable evidence, cancellation or simply no notes.
    if (! usable (evidence) || evidence.hop / evidence.sampleRate > 0.012000001 || cancelled (cancel))
        return {};
    Segmenter segmenter (evidence, options, bpm, startBeat, cancel);
    if (! segmenter.run () || cancelled (cancel))
        return {};
    return std::move (segmenter.notes);
}

} // namespace quirkstave::extract
