/*
 * Turns a grid of spectral magnitudes, frames by bins, into notes with a pitch curve and a
 * velocity. The automatic route finds peaks in each frame, reduces them to pitch candidates, links
 * those into tracks over time, then corrects, splits and builds each track. The guided route makes
 * one track along a drawn path and shares the splitting and building. Both work through one Trace
 * object, which reads the caller's grid in place. The worker runs the automatic route on the pool
 * with its own copy of the inputs and hands the converted notes back on the message thread.
 */
#include "scan/ScanTrace.h"

#include "model/WorkerPool.h"
#include "scan/SpectralAnalysis.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quirkstave::scan
{

// The result points into the snapshot's vectors, so the snapshot must stay alive and unchanged
// while it is used. A grid too short for its columns gives a null grid and zero frames, which both
// tracers answer with no notes. Missing column levels just leave the frames unweighted.
ScanTraceInput makeScanTraceInput (const SpectralAnalysisSnapshot& snapshot)
{
    ScanTraceInput in;
    const bool whole = (int) snapshot.magnitudes.size () >= snapshot.columns * spectralBins && snapshot.columns > 0;
    in.grid = whole ? snapshot.magnitudes.data () : nullptr;
    in.frames = whole ? snapshot.columns : 0;
    in.startBeat = snapshot.startBeat;
    in.endBeat = snapshot.endBeat;
    in.tempo = snapshot.bpm > 0.0 ? snapshot.bpm : 120.0;
    in.frameLevels =
        (int) snapshot.columnLevels.size () >= in.frames && in.frames > 0 ? snapshot.columnLevels.data () : nullptr;
    return in;
}

namespace
{
// A local maximum in one frame; position is in bins and may fall between two of them.
struct Peak
{
    double position = 0.0;
    float strength = 0.0f;
};

// A possible pitch in one frame, in semitones, with its weighted salience as strength.
struct Candidate
{
    double pitch = 0.0;
    double strength = 0.0;
};

// One pitch line through time. Entry i of pitch and strength belongs to frame start + i, so a
// missed frame must be filled in before the next match is added. A strength of 0 marks such a
// filled frame. gap counts the misses since the last match, and they are not yet in the vectors.
struct Track
{
    int start = 0;
    std::vector<double> pitch;
    std::vector<double> strength;
    int gap = 0, matched = 0;
    bool confirmed = false;
};

// The upper middle of the values for an even count.
double medianOf (std::vector<double> v)
{
    if (v.empty ())
        return 0.0;
    const auto mid = v.begin () + (std::ptrdiff_t) (v.size () / 2);
    std::nth_element (v.begin (), mid, v.end ());
    return *mid;
}

// The window shrinks at both ends instead of padding. It reaches window / 2 to each side, so 5
// covers i - 2 to i + 2, and 1 returns the input as it is.
std::vector<double> medianFilter (const std::vector<double>& p, int window)
{
    const int n = (int) p.size (), half = window / 2;
    std::vector<double> out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const int a = std::max (0, i - half), b = std::min (n - 1, i + half);
        out[(size_t) i] = medianOf ({p.begin () + a, p.begin () + b + 1});
    }
    return out;
}

// Holds references to the input and settings, so both must outlive it. computeFrameWeights has to
// run before mono or poly, which index frameWeight; the guided route uses neither and skips it.
struct Trace
{
    const ScanTraceInput& in;
    const TraceSettings& s;
    double frameSeconds = 0.0;
    int maxGapFrames = 1, minLengthFrames = 1, medianWindow = 1;
    std::vector<double> offsets, weights; // per harmonic 1..H (index h - 1)
    std::vector<double> frameWeight;
    std::vector<double> flat;

    Trace (const ScanTraceInput& input, const TraceSettings& settings) : in (input), s (settings)
    {
        // Beats per frame become seconds through the tempo: 8 beats over 400 frames at 120 bpm are
        // 0.02 beats, or 0.01 s, per frame.
        const double beats = in.frames > 0 ? (in.endBeat - in.startBeat) / in.frames : 0.0;
        frameSeconds = beats * 60.0 / (in.tempo > 0.0 ? in.tempo : 120.0);
        maxGapFrames = framesOf (s.maxGapMillis);
        minLengthFrames = framesOf (s.minNoteMillis);
        // Setting the lowest bit makes the window odd, so it centres on its frame: 4 becomes 5.
        medianWindow = framesOf (s.medianMillis) | 1;
        for (int h = 1; h <= std::max (0, s.harmonics); ++h)
        {
            // Harmonic h lies 12 * log2 (h) semitones above the fundamental. The first offset is
            // therefore 0 and the list rises, which salience and poly both rely on.
            offsets.push_back (std::log2 ((double) h) * 12.0 * in.binsPerSemitone);
            weights.push_back (1.0 / std::pow ((double) h, s.harmonicExponent));
        }
    }

    // Never returns less than 1, also for a zero frame length or a result that is not finite. With
    // frames of 10 ms, 30 ms gives 3. The upper limit keeps the cast to int in range.
    int framesOf (double millis) const
    {
        const double f = frameSeconds > 0.0 ? std::round (millis * 0.001 / frameSeconds) : 0.0;
        return f < 2.0 || ! std::isfinite (f) ? 1 : (int) std::min (f, 1.0e7);
    }

    // Reads outside the grid give 0, so callers may ask for neighbours and harmonics without their
    // own range checks.
    double at (int f, int b) const noexcept
    {
        if (in.grid == nullptr || f < 0 || f >= in.frames || b < 0 || b >= in.bins)
            return 0.0;
        return in.grid[(size_t) f * (size_t) in.bins + (size_t) b];
    }

    // Linear between two bins: x = 10.25 takes 0.75 of bin 10 and 0.25 of bin 11.
    double interpolated (int f, double x) const noexcept
    {
        const double i0 = std::floor (x), frac = x - i0;
        const int b = (int) i0;
        return at (f, b) * (1.0 - frac) + at (f, b + 1) * frac;
    }

    // The geometric mean over the arithmetic mean: 1 when all bins are equal, near 0 when a few
    // stand out. The floor of 1e-9 keeps the logarithm finite and makes a silent frame count as
    // fully flat.
    double flatness (int f) const
    {
        if (in.bins <= 0)
            return 1.0;
        double sum = 0.0, logs = 0.0;
        for (int b = 0; b < in.bins; ++b)
        {
            const double v = std::max (1e-9, at (f, b));
            sum += v;
            logs += std::log (v);
        }
        if (! (sum > 0.0))
            return 1.0;
        return std::exp (logs / in.bins) / (sum / in.bins);
    }

    // Gives each frame a factor that later scales its salience, so that quiet noise yields no
    // candidates while quiet but tonal stretches still can. Without levels all factors stay 1; the
    // flatness values are filled in either case because traceScanToNotes tests them.
    void computeFrameWeights ()
    {
        flat.resize ((size_t) in.frames);
        for (int f = 0; f < in.frames; ++f)
            flat[(size_t) f] = flatness (f);
        frameWeight.assign ((size_t) in.frames, 1.0);
        if (in.frameLevels == nullptr || in.frames <= 0)
            return;
        const int n = in.frames;
        std::vector<float> sorted (in.frameLevels, in.frameLevels + n);
        std::sort (sorted.begin (), sorted.end ());
        // The level at about the 95th percentile stands for loud, so a few extreme frames do not
        // set the scale. For 101 frames it is index 95 of the sorted levels.
        const double W = sorted[(size_t) std::max (0, (95 * n - 95) / 100)];
        const double w = std::max (1e-12, W * 0.125);
        std::vector<char> voiced ((size_t) n);
        for (int f = 0; f < n; ++f)
        {
            const double level = in.frameLevels[f];
            // Frames from an eighth of the loud level upwards get the full weight; below that it
            // falls with the square, so half of that level gives 0.25.
            const double r = std::min (1.0, level / w);
            frameWeight[(size_t) f] = r * r;
            voiced[(size_t) f] = 0.5 * s.maxFlatness > flat[(size_t) f] && level > W * 0.003;
        }
        auto smooth = voiced;
        // A majority vote of three frames removes single flips. It reads voiced and writes smooth,
        // so an earlier result does not feed the next vote; the first and last frames keep their
        // value.
        for (int f = 1; f <= n - 2; ++f)
            smooth[(size_t) f] = voiced[(size_t) f - 1] + voiced[(size_t) f] + voiced[(size_t) f + 1] > 1;
        const int shortest = std::max (3, minLengthFrames / 2);
        for (int f = 0; f < n;)
        {
            if (! smooth[(size_t) f])
            {
                ++f;
                continue;
            }
            int e = f;
            while (e < n && smooth[(size_t) e])
                ++e;
            // Lifts long enough tonal runs to at least 0.5. A frame at 0.0125 of the loud level
            // would have 0.1 squared, or 0.01, and fall under the 0.02 gate in traceScanToNotes.
            if (e - f >= shortest)
                for (int k = f; k < e; ++k)
                    frameWeight[(size_t) k] = std::max (frameWeight[(size_t) k], 0.5);
            f = e;
        }
    }

    // Returns at most 24 peaks in rising order of position. The edge bins cannot be peaks, since
    // both neighbours are needed.
    std::vector<Peak> peaks (int f) const
    {
        std::vector<Peak> found;
        for (int b = 1; b <= in.bins - 2; ++b)
        {
            const double v = at (f, b);
            // The left test allows equality and the right one does not, so a plateau of equal bins
            // gives one peak, at its last bin.
            if (v < s.peakFloor || v < at (f, b - 1) || ! (v > at (f, b + 1)))
                continue;
            const double l = std::log (std::max (1e-9, at (f, b - 1))), c = std::log (std::max (1e-9, v)),
                         r = std::log (std::max (1e-9, at (f, b + 1)));
            const double d = l - 2.0 * c + r;
            // The top of a parabola through the three log values. With l = -1, c = 0 and r = -2, d
            // is -3 and the offset is 0.5 * 1 / -3, about -0.17, towards the stronger left bin. A
            // d near zero has no usable top and keeps the bin centre.
            const double offset = std::abs (d) <= 1e-12 ? 0.0 : std::clamp (0.5 * (l - r) / d, -0.5, 0.5);
            found.push_back ({b + offset, (float) v});
        }
        std::stable_sort (found.begin (), found.end (),
                          [] (const Peak& a, const Peak& b) { return a.strength > b.strength; });
        std::vector<Peak> kept;
        for (const auto& p : found)
        {
            // Going through the peaks from the strongest down means that, of two peaks closer than
            // 4 bins, the stronger one stays.
            if (std::none_of (kept.begin (), kept.end (),
                              [&p] (const Peak& k) { return std::abs (k.position - p.position) < 4.0; }))
                kept.push_back (p);
            if (kept.size () >= 24)
                break;
        }
        std::sort (kept.begin (), kept.end (), [] (const Peak& a, const Peak& b) { return a.position < b.position; });
        return kept;
    }

    // The weighted mean magnitude at the harmonics of x. Dividing by the weights in use keeps high
    // pitches, whose upper harmonics leave the grid, comparable with low ones. Weights 1 and 0.5
    // on magnitudes 0.8 and 0.4 give 1.0 / 1.5, about 0.67.
    double salience (int f, double x) const
    {
        double sum = 0.0, used = 0.0;
        for (size_t h = 0; h < offsets.size () && x + offsets[h] < in.bins; ++h)
        {
            sum += interpolated (f, x + offsets[h]) * weights[h];
            used += weights[h];
        }
        return used > 0.0 ? sum / used : 0.0;
    }

    // Tells whether x may be just the second harmonic of a pitch 48 bins lower. That lower pitch
    // needs enough salience, energy of its own and energy at its third harmonic, 19.02 semitones
    // up. The third harmonic is the telling one, because a note at x has no harmonic there. One
    // beyond the grid cannot be tested and does not count against it.
    bool subOctave (int f, double x, double s0) const
    {
        const double low = x - 48.0;
        if (low < 0.0 || ! (salience (f, low) > s0 * s.subOctaveRatio) || ! (interpolated (f, low) > 0.5 * s.peakFloor))
            return false;
        const double third = low + 4.0 * 19.02;
        return third >= in.bins || interpolated (f, third) > 0.5 * s.peakFloor;
    }

    double pitchOf (double position) const { return position / in.binsPerSemitone + in.lowestPitch; }

    // Returns one candidate or none. Peaks that subOctave marks as possible overtones compete
    // apart from the rest, and one of them wins over an unmarked peak only when 0.4 of its
    // strength is still greater: 0.9 against 0.4 loses (0.36), against 0.3 it wins.
    std::vector<Candidate> mono (int f, const std::vector<Peak>& ps) const
    {
        const double w = frameWeight[(size_t) f];
        bool haveSupported = false, haveFree = false;
        Candidate supported, free;
        for (const auto& p : ps)
        {
            const double sal = salience (f, p.position) * w;
            if (sal < s.minSalience)
                continue;
            if (subOctave (f, p.position, sal))
            {
                if (! haveSupported || sal > supported.strength)
                    supported = {pitchOf (p.position), sal}, haveSupported = true;
            }
            else if (! haveFree || sal > free.strength)
                free = {pitchOf (p.position), sal}, haveFree = true;
        }
        if (haveSupported && haveFree)
            return {0.4 * supported.strength > free.strength ? supported : free};
        if (haveSupported)
            return {supported};
        if (haveFree)
            return {free};
        return {};
    }

    // Picks voices greedily, the strongest first, and after each pick retires the peaks near its
    // harmonics so that they do not become voices themselves. Peaks marked by subOctave are not
    // picked at all here, unlike in mono.
    std::vector<Candidate> poly (int f, const std::vector<Peak>& ps) const
    {
        const double w = frameWeight[(size_t) f];
        std::vector<char> used (ps.size (), 0);
        std::vector<double> sal (ps.size ());
        std::vector<char> supported (ps.size ());
        for (size_t i = 0; i < ps.size (); ++i)
        {
            sal[i] = salience (f, ps[i].position) * w;
            supported[i] = subOctave (f, ps[i].position, sal[i]);
        }
        // Cents to bins: 50 cents at 4 bins per semitone exclude peaks less than 2 bins away.
        const double exclusion = s.harmonicExclusionCents / 100.0 * in.binsPerSemitone;
        std::vector<Candidate> out;
        for (int round = 0; round < s.maxVoices; ++round)
        {
            int best = -1;
            for (size_t i = 0; i < ps.size (); ++i)
                if (! used[i] && sal[i] > s.minSalience && ! supported[i] && (best < 0 || sal[i] > sal[(size_t) best]))
                    best = (int) i;
            if (best < 0)
                break;
            const double x = ps[(size_t) best].position;
            out.push_back ({pitchOf (x), sal[(size_t) best]});
            // The first offset is 0, so a positive exclusion also retires the chosen peak itself
            // and the next round moves on.
            for (size_t i = 0; i < ps.size (); ++i)
                for (const double o : offsets)
                    if (std::abs (ps[i].position - (x + o)) < exclusion)
                        used[i] = 1;
        }
        return out;
    }

    // Moves the tracks on by one frame. It must be called for each frame in order, with an empty
    // list where nothing was found, because the gaps are counted here. Matching comes first, then
    // ended tracks leave, then unused candidates start new ones.
    void update (int f, const std::vector<Candidate>& candidates, std::vector<Track>& live,
                 std::vector<Track>& finished) const
    {
        std::vector<char> used (candidates.size (), 0);
        for (auto& t : live)
        {
            // The reach widens with each missed frame: 50 cents after two misses allow less than
            // 1.5 semitones. Live tracks keep their order of birth, so the oldest chooses first.
            const double tolerance = s.trackToleranceCents / 100.0 * (t.gap + 1);
            const double last = t.pitch.back ();
            int best = -1;
            for (size_t i = 0; i < candidates.size (); ++i)
                if (! used[i] && std::abs (candidates[i].pitch - last) < tolerance
                    && (best < 0
                        || std::abs (candidates[i].pitch - last) < std::abs (candidates[(size_t) best].pitch - last)))
                    best = (int) i;
            if (best < 0)
            {
                ++t.gap;
                continue;
            }
            used[(size_t) best] = 1;
            const auto& c = candidates[(size_t) best];
            // Fills the missed frames on a straight line: from 60 to 61.5 after two misses adds
            // 60.5 and 61. Their strength of 0 lowers the note's level and counts against the
            // piece in traceScanToNotes.
            for (int k = 1; k <= t.gap; ++k)
            {
                t.pitch.push_back (last + (c.pitch - last) * k / (t.gap + 1));
                t.strength.push_back (0.0);
            }
            t.gap = 0;
            t.pitch.push_back (c.pitch);
            t.strength.push_back (c.strength);
            if (++t.matched >= s.confirmFrames)
                t.confirmed = true;
        }
        // Runs backwards so that erasing one track does not shift those still to be looked at.
        // Unconfirmed or too short tracks are dropped here without a trace.
        for (int i = (int) live.size () - 1; i >= 0; --i)
            if (live[(size_t) i].gap > maxGapFrames)
            {
                if (live[(size_t) i].confirmed && (int) live[(size_t) i].pitch.size () >= minLengthFrames)
                    finished.push_back (std::move (live[(size_t) i]));
                live.erase (live.begin () + i);
            }
        for (size_t i = 0; i < candidates.size (); ++i)
        {
            // Starting a track takes 1.5 times the salience that a candidate needs, so weak ones
            // can continue a line but not begin one. In monophonic mode a track that is waiting in
            // a gap also blocks new ones until it ends.
            if (used[i] || candidates[i].strength < 1.5 * s.minSalience || (s.monophonic && ! live.empty ()))
                continue;
            Track t;
            t.start = f;
            t.pitch = {candidates[i].pitch};
            t.strength = {candidates[i].strength};
            t.matched = 1;
            t.confirmed = t.matched >= s.confirmFrames;
            live.push_back (std::move (t));
        }
    }

    // Compares the mean magnitude along the track with the same line an octave lower and higher,
    // leaving out frames that fall off the grid. The whole track moves when the better octave
    // exceeds 1.6 times its own mean: with 0.2 it takes more than 0.32.
    void correctOctave (Track& t) const
    {
        auto score = [&] (double k)
        {
            double sum = 0.0;
            int count = 0;
            for (size_t i = 0; i < t.pitch.size (); ++i)
            {
                const double x = (t.pitch[i] + k - in.lowestPitch) * in.binsPerSemitone;
                if (x < 0.0 || x >= in.bins)
                    continue;
                sum += interpolated (t.start + (int) i, x);
                ++count;
            }
            return count > 0 ? sum / count : 0.0;
        };
        const double own = score (0.0);
        double best = own, bestK = 0.0;
        for (const double k : {-12.0, 12.0})
            if (const double v = score (k); v > best)
                best = v, bestK = k;
        if (bestK != 0.0 && best > 1.6 * own && best > s.peakFloor)
            for (auto& p : t.pitch)
                p += bestK;
    }

    // The pieces of a track: (first index, count).
    std::vector<std::pair<int, int>> segment (const Track& t) const
    {
        const int n = (int) t.pitch.size ();
        if (n == 0)
            return {};
        // The smoothed copy serves just to find the splits; build goes back to the unsmoothed
        // pitches.
        const auto m = medianFilter (t.pitch, medianWindow);
        const double J = s.splitCents / 100.0;
        const int T = std::max (1, (int) std::round (s.splitMaxMillis * 0.001 / std::max (1e-12, frameSeconds)));
        const int S = std::max (1, (int) std::round (s.splitStableMillis * 0.001 / std::max (1e-12, frameSeconds)));
        // Both ends are included, and a range of one frame or none counts as steady.
        auto steady = [&] (int a, int b)
        {
            if (b - a < 1)
                return true;
            const auto [lo, hi] = std::minmax_element (m.begin () + a, m.begin () + b + 1);
            return *hi - *lo < 1.2 * J;
        };
        std::vector<int> splits;
        for (int i = 0; i <= n - 2;)
        {
            int j = i;
            // Looks ahead from i for the first frame that has moved by at least J. Stopping after
            // T frames leaves j - i + 1 at T + 1, which fails the test below, so slow glides are
            // not split.
            while (true)
            {
                if (std::abs (m[(size_t) j + 1] - m[(size_t) i]) >= J || j - i >= T)
                    break;
                ++j;
                if (j + 1 == n)
                    break;
            }
            const int e = j + 1;
            // A quick step is a split only if the pitch is steady for up to S frames before it and
            // after it, which keeps vibrato and short spikes in one piece. At the track's ends
            // there is nothing to test on that side.
            const bool split = std::abs (m[(size_t) std::min (n - 1, e)] - m[(size_t) i]) >= J && j - i + 1 <= T
                               && (i < 1 || steady (std::max (0, i - S), i - 1))
                               && (e > n - 1 || steady (e, std::min (n - 1, j + S)));
            if (split)
            {
                // The cut falls midway: with i = 10 and the first moved frame at 14, it is 12. The
                // search then goes on from 14.
                splits.push_back (i + (j - i + 1) / 2);
                i = j + 1;
            }
            else
                ++i;
        }
        std::sort (splits.begin (), splits.end ());
        splits.erase (std::unique (splits.begin (), splits.end ()), splits.end ());
        std::vector<std::pair<int, int>> pieces;
        int from = 0;
        // The end of the track is added as a last cut to close the final piece.
        splits.push_back (n);
        for (const int at : splits)
        {
            const int to = std::clamp (at, from, n);
            // Short pieces are left out, not joined to a neighbour. With a minimum of 10, 25
            // frames cut at 12 and 18 keep just the first 12.
            if (to - from >= minLengthFrames)
                pieces.emplace_back (from, to - from);
            from = to;
        }
        // If no piece is long enough, the whole track comes back as one, so a track with any
        // frames gives at least one piece.
        if (pieces.empty ())
            pieces.emplace_back (0, n);
        return pieces;
    }

    // Needs count of at least 1 and a range inside the track, as segment supplies it. It cleans
    // the pitches, rounds their median to the note number and reduces the rest to a curve of
    // offsets from that note. The velocity is left to the callers, who scale it differently.
    TracedNote build (const Track& t, int first, int count) const
    {
        const int n = count, s0 = t.start + first;
        std::vector<double> p (t.pitch.begin () + first, t.pitch.begin () + first + n);
        if (n > 4)
        {
            const auto m5 = medianFilter (p, 5);
            // Replaces isolated jumps of more than 0.7 semitone by the local median before the
            // gentler filters, which would otherwise smear them.
            for (int i = 0; i < n; ++i)
                if (std::abs (p[(size_t) i] - m5[(size_t) i]) > 0.7)
                    p[(size_t) i] = m5[(size_t) i];
            p = medianFilter (p, 3);
            // The copy lets each average read its left neighbour before that was smoothed. The end
            // values stay as they are.
            const auto raw = p;
            for (int i = 1; i <= n - 2; ++i)
                p[(size_t) i] = 0.25 * raw[(size_t) i - 1] + 0.5 * raw[(size_t) i] + 0.25 * raw[(size_t) i + 1];
        }
        const double reference = medianOf (p);
        TracedNote note;
        note.pitch = std::clamp ((int) std::round (reference), 0, 127);
        const double span = in.endBeat - in.startBeat, frameBeats = in.frames > 0 ? span / in.frames : 0.0;
        // Times run from the centre of the first frame to the centre of the last. With 400 frames
        // over 4 beats, 50 frames from frame 100 start at 1.005 and last 0.49 beats. One frame
        // alone gets the length of a frame.
        note.start = in.startBeat + (s0 + 0.5) / in.frames * span;
        note.length = std::max (frameBeats, in.startBeat + (s0 + n - 1 + 0.5) / in.frames * span - note.start);
        note.level = std::accumulate (t.strength.begin () + first, t.strength.begin () + first + n, 0.0) / n;

        std::vector<TracedNote::Point> curve ((size_t) n);
        // Offsets refer to the rounded and clamped note, so note plus offset gives the traced
        // pitch: 60.3 becomes 60 and 0.3. Time runs from 0 to 1 over the note.
        for (int i = 0; i < n; ++i)
            curve[(size_t) i] = {n > 1 ? (double) i / (n - 1) : 0.0, p[(size_t) i] - note.pitch};
        std::vector<char> keep ((size_t) n, 0);
        keep.front () = keep.back () = 1;
        simplify (curve, 0, n - 1, s.simplifyCents / 100.0, keep);
        for (int i = 0; i < n; ++i)
            if (keep[(size_t) i])
                note.points.push_back (curve[(size_t) i]);
        if (s.fitHandles && note.points.size () > 2)
            fitHandles (note.points, curve);
        return note;
    }

    // Marks the points needed to stay within tolerance of straight lines (Ramer-Douglas-Peucker),
    // measuring the distance in pitch alone. The caller must already have marked both ends. The
    // left part is handled by recursion and the right one by the loop. For offsets 0, 0.5, 0 and a
    // tolerance of 0.1 the middle point stays.
    static void simplify (const std::vector<TracedNote::Point>& c, int a, int b, double tolerance,
                          std::vector<char>& keep)
    {
        while (b - a > 1)
        {
            int worst = -1;
            double worstDistance = tolerance;
            const double dt = c[(size_t) b].t - c[(size_t) a].t;
            for (int i = a + 1; i < b; ++i)
            {
                const double line = std::abs (dt) <= 1e-12 ? c[(size_t) a].offset
                                                           : c[(size_t) a].offset
                                                                 + (c[(size_t) b].offset - c[(size_t) a].offset)
                                                                       * (c[(size_t) i].t - c[(size_t) a].t) / dt;
                const double d = std::abs (c[(size_t) i].offset - line);
                if (d > worstDistance)
                    worstDistance = d, worst = i;
            }
            if (worst < 0)
                return;
            keep[(size_t) worst] = 1;
            simplify (c, a, worst, tolerance, keep);
            a = worst;
        }
    }

    // Gives each point a tangent along the line between its neighbours, then falls back to a
    // straight segment where the curve strays too far from the pitches.
    void fitHandles (std::vector<TracedNote::Point>& pts, const std::vector<TracedNote::Point>& curve) const
    {
        const int k = (int) pts.size ();
        for (int i = 0; i < k; ++i)
        {
            const auto& prev = pts[(size_t) std::max (0, i - 1)];
            const auto& next = pts[(size_t) std::min (k - 1, i + 1)];
            const double span = next.t - prev.t;
            const double slope = span <= 1e-12 ? 0.0 : (next.offset - prev.offset) / span;
            const double dtPrev = i > 0 ? pts[(size_t) i].t - pts[(size_t) i - 1].t : 0.0;
            const double dtNext = i < k - 1 ? pts[(size_t) i + 1].t - pts[(size_t) i].t : 0.0;
            auto& p = pts[(size_t) i];
            // Handles reach a third of the way to the neighbour, and the incoming ones are
            // negative. With a slope of 2 and 0.3 to the next point, outDt is 0.1 and outDy 0.2.
            // At the first and last point the outward handle is 0.
            p.inDt = -dtPrev / 3.0, p.inDy = -dtPrev / 3.0 * slope;
            p.outDt = dtNext / 3.0, p.outDy = dtNext / 3.0 * slope;
            p.handles = true;
        }
        const double limit = s.handleFitCents / 100.0;
        for (int i = 0; i + 1 < k; ++i)
        {
            auto& a = pts[(size_t) i];
            auto& b = pts[(size_t) i + 1];
            const double dt = b.t - a.t;
            double worst = 0.0;
            for (const auto& c : curve)
            {
                if (c.t < a.t || c.t > b.t || dt <= 1e-12)
                    continue;
                // With handles at thirds, time runs linearly along the cubic, so u follows
                // directly from t and no equation has to be solved.
                const double u = (c.t - a.t) / dt, v = 1.0 - u;
                const double y = v * v * v * a.offset + 3.0 * v * v * u * (a.offset + a.outDy)
                                 + 3.0 * v * u * u * (b.offset + b.inDy) + u * u * u * b.offset;
                worst = std::max (worst, std::abs (y - c.offset));
            }
            // Zero handles on both sides of a segment make it straight; the handles on the points'
            // other sides stay.
            if (worst > limit)
                a.outDt = a.outDy = b.inDt = b.inDy = 0.0;
        }
    }
};
} // namespace

// Traces the whole grid. Progress runs to 0.8 over the frames and to 1 over the tracks, on the
// calling thread. A cancel gives an empty list, never a partial one, and the flag is read once per
// frame and once per track.
std::vector<TracedNote> traceScanToNotes (const ScanTraceInput& input, const TraceSettings& settings,
                                          const std::atomic<bool>* cancel, const std::function<void (float)>& progress)
{
    if (input.grid == nullptr || input.frames <= 0)
        return {};
    Trace trace (input, settings);
    trace.computeFrameWeights ();
    auto cancelled = [cancel] { return cancel != nullptr && cancel->load (std::memory_order_relaxed); };
    std::vector<Track> live, finished;
    for (int f = 0; f < input.frames; ++f)
    {
        if (cancelled ())
            return {};
        if (progress && f % 64 == 0)
            progress (0.8f * (float) f / (float) input.frames);
        std::vector<Peak> peaks;
        // Skipped frames still reach update with no candidates, so that gaps grow and tracks can
        // end.
        if (trace.frameWeight[(size_t) f] > 0.02 && trace.flat[(size_t) f] <= settings.maxFlatness)
            peaks = trace.peaks (f);
        const auto candidates = settings.monophonic ? trace.mono (f, peaks) : trace.poly (f, peaks);
        trace.update (f, candidates, live, finished);
    }
    // Tracks still open at the last frame pass the same test as those that update ends.
    for (auto& t : live)
        if (t.confirmed && (int) t.pitch.size () >= trace.minLengthFrames)
            finished.push_back (std::move (t));
    if (finished.empty ())
        return {};
    std::vector<TracedNote> notes;
    for (size_t i = 0; i < finished.size (); ++i)
    {
        if (cancelled ())
            return {};
        auto& t = finished[i];
        trace.correctOctave (t);
        for (const auto& [first, count] : trace.segment (t))
        {
            int positive = 0;
            for (int k = 0; k < count; ++k)
                positive += t.strength[(size_t) (first + k)] > 0.0 ? 1 : 0;
            // Drops pieces in which filled frames outnumber the measured ones: of 10 frames, 5
            // measured are enough and 4 are not.
            if (2 * positive >= count)
                notes.push_back (trace.build (t, first, count));
        }
        if (progress)
            progress (0.8f + 0.2f * (float) (i + 1) / (float) finished.size ());
    }
    if (! notes.empty ())
    {
        std::vector<double> levels;
        for (const auto& n : notes)
            levels.push_back (n.level);
        std::sort (levels.begin (), levels.end ());
        const size_t n = levels.size ();
        // Velocities are relative to this scan: levels at the 5th and 95th percentiles map to the
        // lowest and highest velocity, and those outside are clamped. With 10 notes these are
        // indexes 0 and 9.
        const double lo = levels[(size_t) ((double) n * 0.05)];
        const double hi = levels[std::min ((size_t) ((double) n * 0.95), n - 1)];
        for (auto& note : notes)
        {
            // The added 1e-6 prevents a division by zero; a single note, or notes of equal level,
            // get minVelocity.
            const double t = (note.level - lo) / (std::max (lo + 1e-6, hi) - lo);
            note.velocity = (int) std::round (
                settings.minVelocity + (settings.maxVelocity - settings.minVelocity) * std::clamp (t, 0.0, 1.0));
        }
    }
    // Tracks arrive in the order they ended, which need not be the order they began.
    std::stable_sort (notes.begin (), notes.end (),
                      [] (const TracedNote& a, const TracedNote& b) { return a.start < b.start; });
    if (progress)
        progress (1.0f);
    return notes;
}

// Follows the pitch along a drawn path, looking at peaks within tolerance semitones of it. The
// path is taken by value because it is filtered and sorted here.
std::vector<TracedNote> tracePathToNotes (const ScanTraceInput& input, const TraceSettings& settings,
                                          std::vector<ScanTracePoint> path, double tolerance)
{
    // A NaN would break the ordering that the sort needs, so such points go first.
    path.erase (std::remove_if (path.begin (), path.end (),
                                [] (const auto& p) { return ! std::isfinite (p.frame) || ! std::isfinite (p.pitch); }),
                path.end ());
    if (input.grid == nullptr || input.frames <= 0 || path.size () < 2 || ! (tolerance > 0.0))
        return {};
    std::stable_sort (path.begin (), path.end (), [] (const auto& a, const auto& b) { return a.frame < b.frame; });
    // A drag may leave the layer: only the frames the path crosses inside it are traced (clamping
    // its ends onto the layer made a note at the edge for a path that never touched it).
    const double lowest = std::max (0.0, std::ceil (path.front ().frame));
    const double highest = std::min ((double) input.frames - 1.0, std::floor (path.back ().frame));
    // Also true for a path between two frames: 4.2 to 4.8 gives 5 and 4, and so no note.
    if (highest < lowest)
        return {};
    const int first = (int) lowest, last = (int) highest;
    Trace trace (input, settings);
    // The two end tests ensure that upper_bound finds a point with another one before it, so hi -
    // 1 is valid.
    auto pathPitch = [&path] (double f)
    {
        if (f <= path.front ().frame)
            return path.front ().pitch;
        if (f >= path.back ().frame)
            return path.back ().pitch;
        const auto hi =
            std::upper_bound (path.begin (), path.end (), f, [] (double v, const auto& p) { return v < p.frame; });
        const auto lo = hi - 1;
        const double span = hi->frame - lo->frame;
        return span <= 1e-12 ? lo->pitch : lo->pitch + (hi->pitch - lo->pitch) * (f - lo->frame) / span;
    };
    Track t;
    t.start = first;
    bool havePrevious = false;
    double previous = 0.0;
    const double continuity = settings.trackToleranceCents / 100.0;
    for (int i = first; i <= last; ++i)
    {
        const double e = pathPitch (i);
        double bestScore = 0.0, bestPitch = 0.0, bestStrength = 0.0;
        if (trace.flatness (i) <= settings.maxFlatness)
            for (const auto& peak : trace.peaks (i))
            {
                const double d = trace.pitchOf (peak.position);
                const double sal = trace.salience (i, peak.position);
                // Accepts less salience than the automatic route, at 0.3 of the minimum, and
                // applies no frame weights.
                if (std::abs (d - e) > tolerance || sal < 0.3 * settings.minSalience)
                    continue;
                const double z = (d - e) / tolerance;
                // Favours salient peaks near the path: at the full tolerance z is 1 and the factor
                // is exp (-2), about 0.14. A jump from the previous pitch by the track tolerance
                // costs a further factor of about 0.61.
                double score = std::exp (-2.0 * z * z) * sal;
                if (havePrevious)
                {
                    const double c = (d - previous) / continuity;
                    score *= std::exp (-0.5 * c * c);
                }
                if (score > bestScore)
                    bestScore = score, bestPitch = d, bestStrength = sal;
            }
        double pitch = e, strength = 0.0;
        // Without a peak the pitch follows the path's shape at the last distance from it: previous
        // 60.2, path going from 60.0 to 60.5, gives 60.7. Strength stays 0, but such pieces are
        // kept here.
        if (bestScore > 0.0)
            pitch = bestPitch, strength = bestStrength;
        else if (havePrevious)
            pitch = e + (previous - pathPitch (std::max (i - 1, first)));
        t.pitch.push_back (pitch);
        t.strength.push_back (strength);
        previous = pitch, havePrevious = true;
    }
    std::vector<TracedNote> notes;
    for (const auto& [from, count] : trace.segment (t))
    {
        auto note = trace.build (t, from, count);
        // An absolute scale, unlike in traceScanToNotes: a level of 0.25 lands halfway and 0.5 or
        // more gives the highest velocity.
        note.velocity = (int) std::round (settings.minVelocity
                                          + (settings.maxVelocity - settings.minVelocity)
                                                * std::clamp (2.0 * note.level, 0.0, 1.0));
        notes.push_back (std::move (note));
    }
    return notes;
}

NoteData tracedNoteToNoteData (const TracedNote& traced, bool ghosted)
{
    NoteData n;
    n.nn = traced.pitch;
    n.start = traced.start;
    n.len = traced.length;
    n.vel = traced.velocity;
    n.ghosted = ghosted;
    for (const auto& p : traced.points)
    {
        PitchPoint pp;
        pp.t = p.t;
        pp.p = p.offset;
        // Handles are copied just for points that carry fitted ones; other points keep the
        // defaults of PitchPoint.
        if (p.handles)
            pp.hix = p.inDt, pp.hiy = p.inDy, pp.hox = p.outDt, pp.hoy = p.outDy;
        n.PP.push_back (pp);
    }
    // A constant curve, made of two equal points at the start and end of the note.
    auto flat = [] (double v)
    {
        AutomationCurve c;
        AutomationPoint a, b;
        a.t = 0.0, a.v = v, b.t = 1.0, b.v = v;
        c.push_back (a);
        c.push_back (b);
        return c;
    };
    n.PressP = flat (1.0);
    n.SlideP = flat (0.5);
    n.PanP = flat (0.5);
    // Notes with a low mean strength get their own colours, which sets them apart from the surer
    // ones.
    if (traced.level < 0.1)
    {
        n.hasCustomColours = true;
        n.colA = 0x80F59E0Bu;
        n.colB = 0x80D97706u;
    }
    return n;
}

std::vector<NoteData> tracedNotesToNoteData (const std::vector<TracedNote>& traced, bool ghosted)
{
    std::vector<NoteData> out;
    out.reserve (traced.size ());
    for (const auto& t : traced)
        out.push_back (tracedNoteToNoteData (t, ghosted));
    return out;
}

//============================================================================== the worker
struct ScanTraceWorker::Run
{
    // Shared by the worker and its job through a shared pointer, so a job can still read its flags
    // after the worker has gone.
    std::atomic<bool> cancel{false}, running{false};
};

ScanTraceWorker::ScanTraceWorker () = default;

ScanTraceWorker::~ScanTraceWorker ()
{
    // Sets the flag without waiting. The job may finish later and still call its callback, so the
    // callback must not rely on this object being alive.
    cancel ();
}

void ScanTraceWorker::cancel () noexcept
{
    if (current != nullptr)
        current->cancel = true;
}

bool ScanTraceWorker::isRunning () const noexcept
{
    return current != nullptr && current->running.load ();
}

namespace
{
/** On the message thread: the found notes leave the posted call for the trace's completion. */
void deliverTraceResult (const std::function<void (std::vector<NoteData>)>& completion, std::vector<NoteData>& notes)
{
    if (completion)
        completion (std::move (notes));
}
} // namespace

void ScanTraceWorker::start (std::vector<float> grid, std::vector<float> frameLevels, int frames, double startBeat,
                             double endBeat, double tempo, const TraceSettings& settings, bool ghosted,
                             std::function<void (std::vector<NoteData>)> callback)
{
    cancel (); // a running trace sees it at its next frame or track and ends
    // Each run gets fresh flags: reusing the old ones would clear the cancel that the previous job
    // has yet to see.
    auto run = std::make_shared<Run> ();
    run->running = true;
    current = run;
    struct Inputs
    {
        std::vector<float> grid, levels;
        int frames;
        double startBeat, endBeat, tempo;
        TraceSettings settings;
        bool ghosted;
        std::function<void (std::vector<NoteData>)> callback;
    };
    // The job and the posted call share these inputs, which keeps the grid behind the raw
    // pointers, and later the callback, alive until the last of them is done.
    auto inputs = std::make_shared<Inputs> (Inputs{std::move (grid), std::move (frameLevels), frames, startBeat,
                                                   endBeat, tempo, settings, ghosted, std::move (callback)});
    auto job = [run, inputs]
    {
        ScanTraceInput in;
        // A grid with fewer than 348 values per frame is not traced: 10 frames need 3480. The
        // callback then receives an empty list.
        const bool whole = inputs->frames > 0 && inputs->grid.size () >= (size_t) inputs->frames * 348u;
        in.grid = whole ? inputs->grid.data () : nullptr;
        in.frames = whole ? inputs->frames : 0;
        in.startBeat = inputs->startBeat, in.endBeat = inputs->endBeat, in.tempo = inputs->tempo;
        in.frameLevels = inputs->levels.size () >= (size_t) std::max (0, in.frames) && ! inputs->levels.empty ()
                             ? inputs->levels.data ()
                             : nullptr;
        const auto traced = traceScanToNotes (in, inputs->settings, &run->cancel);
        // Cleared before the notes are converted and posted, so isRunning can be false while the
        // callback is still to come.
        run->running = false;
        std::vector<NoteData> notes;
        // A cancelled run still posts its callback, with an empty list. A cancel that comes after
        // this test no longer holds the notes back.
        if (! run->cancel.load () && ! traced.empty ())
            notes = tracedNotesToNoteData (traced, inputs->ghosted);
        juce::MessageManager::callAsync ([inputs, notes = std::move (notes)] () mutable
                                         { deliverTraceResult (inputs->callback, notes); });
    };
    // When the pool refuses the job, nothing else would clear the flag and isRunning would stay
    // true.
    if (! WorkerPool::process ().submit (job))
        run->running = false;
}

} // namespace quirkstave::scan
