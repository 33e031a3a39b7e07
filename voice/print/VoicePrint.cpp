/*
 * Turns analysed voice frames into notes with pitch, pressure, slide and pan curves, and into
 * global controller lanes. Tracker frames are first put on the beat timeline; densities and
 * per-route value functions then come from the engine's routes and the spacings. Notes are found
 * by cutting the frames into segments, cleaning a pitch track for each one and taking a median,
 * while controller lanes are written over the whole span of the take. The route functions carry
 * held values from one call to the next, so each needs its frames in time order. Engine settings
 * are read through atomics while this runs, and edits to the sequence are made in short scoped
 * edits that publish as they go.
 */
#include "voice/print/VoicePrint.h"

#include "tools/simplify/PointReduction.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace quirkstave
{

namespace
{
// Indexed by route, so the order must follow the engine's route numbers. A name is used just when
// a lane is added; a lane found for the same CC keeps its own.
constexpr const char* laneNames[VoiceEngine::numRoutes] = {"Voice LOUD",  "Voice OPEN",  "Voice JAW",   "Voice TONGUE",
                                                           "Voice NOISE", "Voice PITCH", "Voice GROWL", "Voice RESO",
                                                           "Voice BEND",  "Voice CLIP",  "Voice PUNCH"};

float clamp01 (float x) noexcept
{
    return juce::jlimit (0.0f, 1.0f, x);
}

int roundHalfAway (double x) noexcept
{
    return (int) std::lround (x);
}

double usableTempo (double tempo) noexcept
{
    return tempo > 0.0 ? tempo : 120.0;
}

// Picks count points evenly by index and keeps both ends: from 100 points to 64, i = 63 reads
// index 63 * 99 / 63 = 99. count must be at least 2, as count - 1 is the divisor, and points must
// not be empty. The product is taken in 64 bits so that long lists cannot overflow it.
template <typename Point>
std::vector<Point> resampleTo (const std::vector<Point>& points, int count)
{
    std::vector<Point> out;
    out.reserve ((size_t) count);
    const auto n = (std::int64_t) points.size ();
    for (int i = 0; i < count; ++i)
        out.push_back (points[(size_t) ((std::int64_t) i * (n - 1) / (count - 1))]);
    return out;
}

AutomationPoint automationPoint (double t, double v)
{
    AutomationPoint p;
    p.t = t;
    p.v = v;
    return p;
}
} // namespace

VoiceFrameIn toVoiceFrameIn (const PitchTracker::Frame& frame, double sampleRate, double tempo, double startBeat)
{
    VoiceFrameIn v;
    // Samples to beats: at 120 bpm and 48000 Hz, sample 24000 lies 24000 * (2 / 48000) = 1 beat
    // after startBeat.
    v.beat = (double) frame.startSample * (tempo / 60.0 / sampleRate) + startBeat;
    // Zero, a negative note and NaN all become 0, the mark for no pitch that the later gates
    // reject.
    v.pitch = frame.pitchNote > 0.0f ? frame.pitchNote : 0.0f;
    v.clarity = frame.clarity;
    v.rms = frame.rms;
    v.peak = frame.peak;
    v.brightness = frame.brightness;
    v.f1 = frame.jaw;
    v.f2 = frame.tongue;
    v.growl = frame.growl;
    v.resonance = frame.resonance;
    v.onset = frame.punch;
    v.clip = frame.clip;
    v.highBandRatio = frame.highBandRatio;
    return v;
}

int voiceRouteCc (const VoiceEngine& engine, int route) noexcept
{
    // An index outside the table reads the last route instead of running off the array.
    if (route < 0 || route >= VoiceEngine::numRoutes)
        route = VoiceEngine::numRoutes - 1;
    return engine.routes[(size_t) route].target.load ();
}

VoicePrintRates voicePrintRates (const VoiceEngine& engine, const VoicePrintSpacing& spacing, double bpm)
{
    bpm = bpm > 0.0 ? juce::jlimit (20.0, 400.0, bpm) : 120.0;
    const double beatMillis = 60000.0 / bpm;
    // Points per beat for a spacing in milliseconds: at 120 bpm a beat lasts 500 ms, so 10 ms
    // gives 50. ms must not be 0, which is why the callers test or raise it first.
    const auto density = [&] (int ms) { return (int) juce::jlimit (4.0, 512.0, beatMillis / ms); };
    const auto& routeMs = spacing.routeSpacingMs;

    VoicePrintRates rates;
    rates.pitchPointsPerBeat = density (std::max (spacing.exprSpacingMs, 1));
    // Routes 0 and 1 give the starting densities, which the loop below replaces wherever a route
    // targets pressure, slide or pan. A density of 0 makes laneFrameStride fall back to the pitch
    // density.
    rates.pressurePointsPerBeat = routeMs[0] > 0 ? density (routeMs[0]) : 0;
    rates.slidePointsPerBeat = routeMs[1] > 0 ? density (routeMs[1]) : 0;
    rates.panPointsPerBeat = 0;
    for (int r = 0; r < VoiceEngine::numRoutes; ++r)
    {
        // Target 74 feeds slide, 10 pan and a negative one pressure. When several routes share a
        // target the last one decides, and the test does not ask whether the route is switched on.
        const int target = voiceRouteCc (engine, r);
        const int d = routeMs[(size_t) r] > 0 ? density (routeMs[(size_t) r]) : 0;
        if (target == 74)
            rates.slidePointsPerBeat = d;
        else if (target == 10)
            rates.panPointsPerBeat = d;
        else if (target < 0)
            rates.pressurePointsPerBeat = d;
    }
    // The tolerance is in semitones and grows with the spacing: 10 ms allows 0.02, and from 50 ms
    // on it stays at 0.1.
    rates.pitchTolerance = juce::jlimit (0.005, 0.1, spacing.exprSpacingMs * 0.002);
    return rates;
}

// The returned function remembers values between calls, so feed it frames in time order and make a
// new one for each pass. It holds the engine by reference, so the engine must outlive it. Copies
// share the held cells: calling one moves the state of the others.
VoiceRouteValueFn makeVoiceRouteValueFn (const VoiceEngine& engine, int route, double tempo)
{
    route = juce::jlimit (0, VoiceEngine::numRoutes - 1, route);
    // Two cells of held values, shared by the copies of one function.
    auto state = std::make_shared<std::array<float, 2>> ();
    (*state)[0] = route <= VoiceEngine::bendRoute ? 0.5f : 0.0f;
    (*state)[1] = route == VoiceEngine::punchRoute ? -1.0f : 0.5f;
    // Keeps the division by the tempo in the punch envelope away from zero and negative values.
    const double beatsTempo = std::max (tempo, 1.0);

    return [&engine, route, state, beatsTempo] (const VoiceFrameIn& v)
    {
        auto& s1 = (*state)[0];
        auto& s2 = (*state)[1];
        float x = 0.0f;
        switch (route)
        {
            case VoiceEngine::loudRoute:
                x = engine.mixedLevelNorm (v.rms, v.peak);
                break;
            case VoiceEngine::mouthRoute:
                x = clamp01 (v.brightness);
                break;
            case VoiceEngine::jawRoute:
            {
                // A negative coordinate means none was measured, so the last measured one is held
                // and the lane does not jump.
                if (v.f1 >= 0.0f)
                    s1 = v.f1;
                if (v.f2 >= 0.0f)
                    s2 = v.f2;
                // snapVowel gets copies, so the pulled position never feeds back into the held
                // one. Both axes are passed although one is used, since the pull works on the
                // pair.
                float j = s1, t = s2;
                engine.snapVowel (j, t);
                x = j;
                break;
            }
            case VoiceEngine::tongueRoute:
            {
                // The cells swap roles against the jaw case: here s1 holds the tongue and s2 the
                // jaw.
                if (v.f1 >= 0.0f)
                    s2 = v.f1;
                if (v.f2 >= 0.0f)
                    s1 = v.f2;
                float j = s2, t = s1;
                engine.snapVowel (j, t);
                x = t;
                break;
            }
            case VoiceEngine::noiseRoute:
                // A clear tone counts as less noise: clarity up to 0.55 leaves the level whole,
                // and 0.9 or more leaves a quarter of it. The share of high band energy then
                // scales the result.
                x = engine.noiseLevel (v.rms) * (1.0f - clamp01 ((v.clarity - 0.55f) / 0.35f) * 0.75f)
                    * clamp01 (v.highBandRatio);
                break;
            case VoiceEngine::pitchRoute:
                // Frames without a usable pitch keep the last position. With a range of 40 to 64
                // and no transposition, pitch 52 gives 12 / 24 = 0.5; the range counts as at least
                // one semitone so that equal limits do not divide by zero.
                if (v.pitch > 20.0f)
                {
                    const float low = engine.voiceRangeLow.load (), high = engine.voiceRangeHigh.load ();
                    s1 = clamp01 (((float) engine.transpose () + v.pitch - low) / std::max (high - low, 1.0f));
                }
                x = s1;
                break;
            case VoiceEngine::growlRoute:
                x = clamp01 (v.growl);
                break;
            case VoiceEngine::resoRoute:
                if (v.resonance >= 0.0f)
                    s1 = v.resonance;
                x = s1;
                break;
            case VoiceEngine::bendRoute:
                // Measures the distance from the nearest semitone, with 0.5 as the centre. At a
                // span of 0.5, pitch 60.25 gives 0.25 / 1 + 0.5 = 0.75.
                if (v.pitch > 20.0f)
                {
                    const float span = std::max (engine.bendRouteSpan.load (), 0.25f);
                    s1 = clamp01 ((v.pitch - (float) roundHalfAway (v.pitch)) / (span * 2.0f) + 0.5f);
                }
                x = s1;
                break;
            case VoiceEngine::clipRoute:
                x = clamp01 (v.clip);
                break;
            default: // punch: a peak-held envelope of the onsets
            {
                double gap = 0.0;
                // s2 is the beat of the previous frame, and its starting value of -1 means there
                // was none, so the first call decays nothing. The gap is held to 1..200 ms, so a
                // long pause counts as 200 ms of decay.
                if (s2 >= 0.0f)
                    gap = juce::jlimit (1.0, 200.0, (v.beat - s2) * 60000.0 / beatsTempo);
                s2 = (float) v.beat;
                // The decay time constant runs from 20 ms at a smoothing of 0 to 400 ms at 1. A
                // new onset takes over as soon as it is higher than the decayed envelope.
                const double smoothing = engine.routes[VoiceEngine::punchRoute].smoothing.load ();
                s1 = std::max ((float) std::exp (-gap / (smoothing * 380.0 + 20.0)) * s1, v.onset);
                x = clamp01 (s1);
                break;
            }
        }
        // The user curve comes after the route's own scaling, and the noise inversion after the
        // curve, so the curve always sees the value the right way up.
        float y = readCurveTable (engine.curves[(size_t) route], x);
        if (route == VoiceEngine::noiseRoute && engine.noiseInvert.load ())
            y = 1.0f - y;
        return y;
    };
}

VoiceRouteValueFn makeVoiceTargetValueFn (const VoiceEngine& engine, int target, double tempo)
{
    // The first switched-on route with this target wins. With none, the result is an empty
    // function, so test it before calling.
    for (int r = 0; r < VoiceEngine::numRoutes; ++r)
        if (engine.routes[(size_t) r].on.load () && engine.routes[(size_t) r].target.load () == target)
            return makeVoiceRouteValueFn (engine, r, tempo);
    return {};
}

bool addVoiceRouteLanes (NoteSequence& sequence, const VoiceEngine& engine, const VoicePrintSpacing& spacing,
                         const VoicePrintRates& rates, const std::vector<VoiceFrameIn>& frames, double tempo)
{
    if (frames.size () < 2)
        return false;
    tempo = usableTempo (tempo);
    const double start = frames.front ().beat, end = frames.back ().beat;
    const double span = std::max (end - start, 0.001);
    bool wrote = false;

    for (int route = 0; route < VoiceEngine::numRoutes; ++route)
    {
        const int target = engine.routes[(size_t) route].target.load ();
        // Negative targets, 10 and 74 become curves inside the notes, so they get no global lane
        // here.
        if (! engine.routes[(size_t) route].on.load () || target < 0 || target == 10 || target == 74)
            continue;
        // Made anew for each route, so no held value leaks from one lane into the next.
        auto value = makeVoiceRouteValueFn (engine, route, tempo);

        int laneId = -1;
        std::vector<AutomationPoint> points;
        // Fetched again for each route, so a lane just added for the same CC by an earlier route
        // is found here and not added twice.
        const auto lanes = sequence.getCCLanesCopy ();
        for (const auto& lane : lanes)
        {
            if (lane.cc != target)
                continue;
            laneId = lane.id;
            // Points outside the take are kept and those within it dropped, so a new take replaces
            // what it covers. The margin of 1e-6 beats counts points on the borders as inside,
            // despite rounding.
            for (const auto& p : lane.CCP)
                if (p.t < start - 1e-6 || p.t > end + 1e-6)
                    points.push_back (p);
            break;
        }
        if (laneId < 0)
            laneId = sequence.addCCLane (target,
                                         juce::String (laneNames[route]) + " (global CC" + juce::String (target) + ")",
                                         (int) lanes.size ());
        {
            // The channel is set on lanes that were already there as well as on new ones.
            NoteSequence::ScopedEdit edit (sequence);
            if (auto* lane = edit.editCCLane (laneId))
                lane->ch = 0; // a global lane
            edit.republishCCLanes ();
        }

        const int routeMs = spacing.routeSpacingMs[(size_t) route];
        const double ppb =
            routeMs > 0 ? juce::jlimit (4.0, 512.0, 60000.0 / tempo / routeMs) : rates.pitchPointsPerBeat;
        const auto count = (int) frames.size ();
        // Frames per point: 1000 frames over 4 beats at 50 points per beat make 1000 / 200 = 5.
        // The floor of 2 keeps very short takes from being stepped over.
        const int stride = std::max (1, (int) (count / std::max (ppb * span, 2.0)));

        std::vector<AutomationPoint> fresh;
        bool emitted = false, pending = false;
        float last = 0.0f;
        AutomationPoint waiting;
        for (int i = 0; i < count; i += stride)
        {
            const auto& frame = frames[(size_t) i];
            const float v = clamp01 (value (frame));
            // A value within 0.004 of the last written one is held back, and just the newest of
            // these waits. It is written right before the next real change, so a flat stretch
            // stays flat instead of becoming a long ramp: 0.5, 0.5, 0.5, 0.9 writes frames 0, 2
            // and 3. Comparing with the last written value, not the previous frame, lets a slow
            // drift still come through.
            if (emitted && std::abs (v - last) < 0.004f)
            {
                waiting = automationPoint (frame.beat, v);
                pending = true;
                continue;
            }
            if (pending)
                fresh.push_back (waiting);
            pending = false;
            fresh.push_back (automationPoint (frame.beat, v));
            last = v;
            emitted = true;
        }
        // Ends a closing flat stretch at its last sampled frame.
        if (pending)
            fresh.push_back (waiting);

        // Only the take's own points are thinned to keep the lane within 4000: what the lane held
        // outside the take stays as it was.
        const int room = std::max (2, 4000 - (int) points.size ());
        // With 3500 points kept, 900 fresh ones are cut to 500. The room never falls below 2, the
        // least resampleTo can take.
        if ((int) fresh.size () > room)
            fresh = resampleTo (fresh, room);
        points.insert (points.end (), fresh.begin (), fresh.end ());
        const auto byBeat = [] (const AutomationPoint& a, const AutomationPoint& b) { return a.t < b.t; };
        std::stable_sort (points.begin (), points.end (), byBeat);
        // The stride can step over the last frame, so its value is added by hand. It lands behind
        // any kept points after the take, hence the second sort; being stable, that sort leaves it
        // after a fresh point at the same beat.
        points.push_back (automationPoint (end, clamp01 (value (frames.back ()))));
        std::stable_sort (points.begin (), points.end (), byBeat);
        sequence.reanchorCCLaneLfos (laneId, points);
        wrote = true;
    }
    return wrote;
}

// Works in two passes: the frames are first cut into segments, then each segment becomes one note,
// or several when renoting splits it. Returns 0 without touching the sequence when there are too
// few frames, no forward step in time or no segment.
int placeTranscribedNotes (NoteSequence& sequence, const std::vector<VoiceFrameIn>& frames,
                           const TranscriptionSettings& settings)
{
    const int n = (int) frames.size ();
    if (n < 4)
        return 0;
    // The first positive distance between neighbours stands for the step of the whole take, so the
    // frames should be evenly spaced.
    double dt = 0.0;
    for (int i = 1; i < n && dt <= 0.0; ++i)
        dt = frames[(size_t) i].beat - frames[(size_t) i - 1].beat;
    if (! (dt > 0.0))
        return 0;
    const double beatsPerSecond = usableTempo (settings.tempo) / 60.0;
    const double frameSeconds = dt / beatsPerSecond;
    const double frameMillis = 1000.0 * frameSeconds;
    // Dropouts of up to 120 ms are bridged, and segments under 80 ms are discarded. At 120 bpm and
    // 0.02 beats per frame (10 ms) that is 12 and 8 frames; a take of 15 frames lowers the latter
    // to 15 / 3 = 5.
    const int gapFrames = std::max (1, roundHalfAway (beatsPerSecond * 0.12 / dt));
    const int minFrames = std::max (2, std::min (n / 3, roundHalfAway (beatsPerSecond * 0.08 / dt)));
    const float gateOn = settings.gateOn, gateOff = settings.gateOff;

    // Segments: a start gate, a continue gate with a grace of gapFrames, and a re-attack after a dip.
    struct Segment
    {
        int first, last; // inclusive
    };
    std::vector<Segment> segments;
    {
        bool open = false, dipped = false;
        int segmentStart = 0, lastGood = 0, misses = 0, dipFrame = 0;
        float env = 0.0f, dipMinimum = 0.0f;
        // Always ends the open state, even when the segment is too short to be kept.
        const auto close = [&] (int lastFrame)
        {
            if (lastFrame - segmentStart + 1 >= minFrames)
                segments.push_back ({segmentStart, lastFrame});
            open = false;
        };
        for (int i = 0; i < n; ++i)
        {
            const auto& f = frames[(size_t) i];
            if (! open)
            {
                // Opening asks for more clarity and the on gate, while continuing below uses the
                // easier sustain test; this keeps a wavering level from chopping the note.
                if (transcription::isOnsetFrame (f, gateOn))
                {
                    open = true;
                    segmentStart = lastGood = i;
                    env = f.rms;
                    dipped = false;
                    misses = 0;
                }
                continue;
            }
            if (transcription::isSustainFrame (f, gateOff))
            {
                // A level envelope that rises at once and falls by at most 0.5 percent a frame,
                // the yardstick for dips.
                env = std::max (env * 0.995f, f.rms);
                if (! dipped)
                {
                    // A fall below 30 percent of the envelope arms the re-attack; the lowest frame
                    // since then is remembered as the place to cut.
                    if (f.rms < env * 0.3f)
                    {
                        dipped = true;
                        dipMinimum = f.rms;
                        dipFrame = i;
                    }
                }
                else
                {
                    if (f.rms < dipMinimum)
                    {
                        dipMinimum = f.rms;
                        dipFrame = i;
                    }
                    // The level must climb above both 45 percent of the envelope and 2.5 times the
                    // dip's minimum. With an envelope near 0.4 and a minimum of 0.05 that is max
                    // (0.18, 0.125) = 0.18. Needing both keeps a small wobble at the bottom of a
                    // dip from starting a note.
                    if (f.rms > std::max (env * 0.45f, dipMinimum * 2.5f))
                    {
                        // The old segment ends at the lowest frame and the new one starts here, so
                        // the frames between belong to neither. close clears open, so it has to be
                        // set again afterwards.
                        close (dipFrame);
                        open = true;
                        segmentStart = i;
                        env = f.rms;
                        dipped = false;
                    }
                }
                lastGood = i;
                misses = 0;
            }
            else if (++misses > gapFrames)
            {
                // Ends at the last sustained frame, so the grace period is not added to the note.
                close (lastGood);
            }
        }
        if (open)
            close (lastGood);
    }
    // Leaving before the snapshot means a take without notes adds no undo step.
    if (segments.empty ())
        return 0;

    sequence.pushUndoSnapshot ();
    std::vector<int> placed;
    const auto mask = (std::uint16_t) (settings.scaleMask & 0xffff);
    const int root = settings.scaleRoot;
    const auto snap = [&] (double x)
    { return transcription::commitNotePitch (x, settings.renote.snapToKey, mask, root); };

    for (const auto& segment : segments)
    {
        const int s = segment.first, e = segment.last + 1, size = e - s;

        // A pitch per frame: jumps must prove themselves over three strong frames.
        std::vector<float> P ((size_t) size, 0.0f);
        {
            // held is the accepted pitch, candidate a distant one still on trial with count strong
            // frames behind it, and lvl a slowly falling peak level. smoothed is the tuning
            // correction now in force.
            float held = 0.0f, candidate = 0.0f, lvl = 0.0f, smoothed = 0.0f;
            bool haveHeld = false, first = true;
            int count = 0;
            for (int j = 0; j < size; ++j)
            {
                const auto& f = frames[(size_t) (s + j)];
                lvl = std::max (lvl * 0.995f, f.rms);
                // Strong means at least half the recent peak level. Weak frames may not start a
                // jump and can hardly raise the pitch.
                const bool strong = f.rms >= lvl * 0.5f;
                // A frame failing the sustain test repeats the held pitch, or 0 before any pitch
                // was accepted.
                float u = haveHeld ? held : 0.0f;
                if (transcription::isSustainFrame (f, gateOff))
                {
                    float p = f.pitch;
                    if (! haveHeld)
                    {
                        held = u = p;
                        haveHeld = true;
                        count = 0;
                    }
                    else if (p > held + 1.5f && ! strong)
                    {
                        // A weak frame more than 1.5 semitones above the held pitch is ignored,
                        // and any jump on trial starts over.
                        u = held;
                        count = 0;
                    }
                    else if (std::abs (p - held) > 4.0f)
                    {
                        // With 50 held, strong frames at 57, 57.3 and 57.1 give 50, 50 and 57.1:
                        // the third one is accepted. The candidate follows each frame, so just
                        // neighbouring frames need to agree within a semitone.
                        if (count > 0 && std::abs (p - candidate) < 1.0f && strong)
                        {
                            if (++count >= 3)
                            {
                                held = u = p;
                                count = 0;
                            }
                            else
                            {
                                candidate = p;
                                u = held;
                            }
                        }
                        else
                        {
                            candidate = p;
                            count = strong ? 1 : 0;
                            u = held;
                        }
                    }
                    else
                    {
                        // A weak frame may fall freely within the 4 semitones but rise by no more
                        // than 0.05.
                        if (! strong)
                            p = std::min (p, held + 0.05f);
                        held = u = p;
                        count = 0;
                    }
                }
                else
                {
                    // The three frames must follow one another, so an unvoiced one ends the trial.
                    count = 0;
                }
                if (settings.autoTuneAmount > 0.001f && u > 0.0f)
                {
                    const int target = transcription::nearestPitchInKey (u, mask, root);
                    const float correction = (float) target - u;
                    // The first correction applies in full, so a note does not start out of tune
                    // and glide in.
                    if (first)
                    {
                        smoothed = correction;
                        first = false;
                    }
                    else
                    {
                        // One-pole smoothing with retuneMs as its time constant, at least 5 ms.
                        // Frames of 10 ms and a setting of 50 ms close 1 - exp (-0.2), about 18
                        // percent, of the remaining distance each time.
                        smoothed += (correction - smoothed)
                                    * (float) (1.0 - std::exp (-frameMillis / std::max (settings.retuneMs, 5.0f)));
                    }
                    // Just the output is tuned; held stays as sung, so the jump tests above never
                    // see corrected pitches.
                    u += settings.autoTuneAmount * smoothed;
                }
                P[(size_t) j] = u;
            }
        }

        if (size >= 3)
        {
            // A median of three that removes single-frame spikes: 60, 72, 61 turns the middle into
            // 61. It reads from a copy so that filtered values do not influence their neighbours,
            // and it leaves alone places where one of the three has no pitch.
            const auto raw = P;
            for (int j = 1; j + 1 < size; ++j)
            {
                const float a = raw[(size_t) j - 1], b = raw[(size_t) j], c = raw[(size_t) j + 1];
                if (a > 0.0f && b > 0.0f && c > 0.0f)
                    P[(size_t) j] = std::max (std::min (a, b), std::min (std::max (a, b), c));
            }
        }
        {
            // Limits unclear frames to 45 semitones a second, which is 0.45 for a 10 ms frame.
            // Frames with a clarity of 0.75 or more may move further, and last always holds the
            // latest accepted pitch.
            const double maxStep = frameSeconds * 45.0;
            float last = 0.0f;
            for (int j = 0; j < size; ++j)
            {
                auto& p = P[(size_t) j];
                if (p <= 0.0f)
                    continue;
                if (last > 0.0f && std::abs (p - last) > maxStep && frames[(size_t) (s + j)].clarity < 0.75f)
                    p = last;
                else
                    last = p;
            }
        }
        {
            // The first seven frames take the pitch of the eighth, or of the last frame in a
            // shorter segment, so an unsteady attack shapes neither the curve nor the opening
            // pitch.
            const int k = std::min (7, size - 1);
            for (int j = 0; j < k; ++j)
                P[(size_t) j] = P[(size_t) k];
        }

        // Just sustained frames vote on the note's pitch; the repeated pitches of bridged gaps
        // would otherwise weigh in.
        std::vector<float> V;
        for (int j = 0; j < size; ++j)
            if (transcription::isSustainFrame (frames[(size_t) (s + j)], gateOff))
                V.push_back (P[(size_t) j]);
        if (V.empty ())
            continue;

        // The note's pitch: the median after the scoop, judged against the steady last third.
        int skip = 0;
        if (V.size () >= 6)
        {
            std::vector<float> third (V.begin () + (long) (2 * V.size () / 3), V.end ());
            std::nth_element (third.begin (), third.begin () + (long) (third.size () / 2), third.end ());
            const float m = third[third.size () / 2];
            // At least three frames and over half of them must remain: with 20 the limit is min
            // (17, 9) = 9. Leading frames are skipped while they lie more than 0.55 semitones from
            // the median of the last third.
            const int limit = std::min ((int) V.size () - 3, (int) (V.size () * 45 / 100));
            while (skip < limit && std::abs (V[(size_t) skip] - m) > 0.55f)
                ++skip;
        }
        // The middle of what is left after the skip: 20 values with 4 skipped give index 12.
        // nth_element reorders V, so from here on it no longer follows time; P still does.
        const auto middle = (size_t) ((V.size () + (size_t) skip) / 2);
        std::nth_element (V.begin () + skip, V.begin () + (long) middle, V.end ());
        const float pitch = V[middle];
        // Kept apart from note because the pitch curve is measured from the untransposed semitone;
        // transposing or clamping the note must not bend the curve.
        const int rounded = roundHalfAway (pitch);
        int note = juce::jlimit (0, 127, rounded + settings.transpose);

        const double start = frames[(size_t) s].beat;
        // One step is added because the last frame sounds for its own duration. Dropping very
        // short notes also keeps length usable as a divisor below.
        const double length = frames[(size_t) e - 1].beat + dt - start;
        if (length < 0.01)
            continue;

        // Frames a up to but not including b, as indices into the whole take; note is still
        // untransposed.
        struct SubNote
        {
            int a, b, note;
        };
        std::vector<SubNote> subNotes;
        if (settings.renote.splitOnPitchChange)
        {
            const double threshold = settings.renote.thresholdCents * 0.01;
            const double grid = settings.renote.gridBeats;
            // From the first sung pitch, not the note's: a segment of several pitches would
            // otherwise open with a blip at the later pitch its median lands on.
            const float opening = P.front () > 0.0f ? P.front () : pitch;
            int current = snap (opening), runStart = s, run = 0;
            float latest = opening;
            for (int j = s; j < e; ++j)
            {
                if (P[(size_t) (j - s)] > 0.0f)
                    latest = P[(size_t) (j - s)];
                ++run;
                bool allowed = true;
                // With a grid, a cut is allowed just at the first frame past a grid line; without
                // one, at any frame.
                if (grid > 0.0)
                    allowed = j != s
                              && std::floor (frames[(size_t) j].beat / grid)
                                     != std::floor (frames[(size_t) j - 1].beat / grid);
                const int candidate = snap (latest);
                // The new note must be closer by more than 0.2 semitones, which stops flicker at
                // the midpoint. With 60 current, 60.7 passes since 0.7 > 0.3 + 0.2, while 60.55
                // fails since 0.55 < 0.45 + 0.2. The cents threshold applies on top.
                const double away = std::abs (latest - current);
                if (allowed && candidate != current && run >= 4 && away > std::abs (latest - candidate) + 0.2
                    && away >= threshold)
                {
                    subNotes.push_back ({runStart, j, current});
                    runStart = j;
                    current = candidate;
                    run = 0;
                }
            }
            subNotes.push_back ({runStart, e, current});
            // The first piece becomes the note placed below, so its pitch replaces the one from
            // the median.
            note = juce::jlimit (0, 127, subNotes.front ().note + settings.transpose);
        }

        const int id = sequence.addNoteAt (note, start, length);
        // Just this first note is recorded; further pieces of a split are neither counted in the
        // result nor passed to finishNote.
        placed.push_back (id);

        // Velocity from the attack: the level over the look-ahead, or an onset just before.
        int velocity = 25;
        {
            // A look-ahead of 50 ms at 10 ms a frame covers five frames, and never more than the
            // segment has.
            const int look =
                juce::jlimit (1, size, (int) std::ceil (settings.velLookaheadMs / std::max (frameMillis, 1.0)));
            float maxRms = 0.0f, sum = 0.0f;
            for (int j = 0; j < look; ++j)
            {
                maxRms = std::max (maxRms, frames[(size_t) (s + j)].rms);
                sum += frames[(size_t) (s + j)].rms;
            }
            const float meanRms = sum / (float) look;
            // Looks for an onset in the 120 ms before the segment, because the consonant may come
            // before the first voiced frame.
            const int pre = std::max (1, (int) std::ceil (120.0 / std::max (frameMillis, 1.0)));
            float onsetMax = 0.0f;
            for (int j = std::max (0, s - pre); j < s; ++j)
                onsetMax = std::max (onsetMax, frames[(size_t) j].onset);
            const float onsetTerm = onsetMax > 0.0f ? onsetMax * 0.65f + 0.35f : 0.0f;
            const float level = maxRms * 0.65f + meanRms * 0.35f;
            const float levelTerm =
                transcription::mapLevelToUnitRange (level, settings.velocityFloorDb, settings.velocityCeilingDb);
            // The stronger of the two terms sets the velocity: 0.5 gives 0.5 * 102 + 25 = 76, and
            // the range is 25 to 127.
            velocity = juce::jlimit (25, 127, (int) (std::max (onsetTerm, levelTerm) * 102.0f + 25.0f));
            sequence.setNoteVelocity (id, std::max (1, velocity));
        }

        if (subNotes.size () > 1)
        {
            const auto lengthOf = [&] (const SubNote& sub)
            {
                return std::max (transcription::pieceEndTime (frames, sub.b, e, dt, settings.renote.legato)
                                     - frames[(size_t) sub.a].beat,
                                 0.01);
            };
            // The note was added with the segment's whole length, so it is cut back to its own
            // piece here.
            sequence.setNoteLength (id, lengthOf (subNotes.front ()));
            for (size_t k = 1; k < subNotes.size (); ++k)
            {
                const auto& sub = subNotes[k];
                NoteData piece;
                piece.nn = juce::jlimit (0, 127, sub.note + settings.transpose);
                piece.start = frames[(size_t) sub.a].beat;
                piece.len = lengthOf (sub);
                NoteSequence::ScopedEdit edit (sequence);
                const int pieceId = edit.addNote (piece);
                if (auto* added = edit.findNoteForEdit (pieceId))
                {
                    // Pieces after the first share its velocity but get none of the curves sampled
                    // below. They end with no pitch points, empty pressure and slide curves that
                    // are marked prEd and slEd, and a flat centred pan.
                    added->PressP.assign ({automationPoint (0.0, 1.0), automationPoint (1.0, 1.0)});
                    added->SlideP.assign ({automationPoint (0.0, 0.5), automationPoint (1.0, 0.5)});
                    added->PanP.assign ({automationPoint (0.0, 0.5), automationPoint (1.0, 0.5)});
                    edit.publish ();
                    added->vel = std::max (1, velocity);
                    added->PP.clear ();
                    added->reanchorByTime ();
                    added->followAnchors ();
                    edit.publish ();
                    added->PressP.clear ();
                    added->SlideP.clear ();
                    added->prEd = added->slEd = true;
                    edit.publish ();
                }
            }
        }

        // The pitch curve, simplified within the tolerance and at most 64 points.
        {
            // Clears any pitch points the new note came with, so flat and split notes stay without
            // a curve. The block ends this edit before the next one opens.
            NoteSequence::ScopedEdit edit (sequence);
            if (auto* placedNote = edit.findNoteForEdit (id))
            {
                const bool hadPoints = ! placedNote->PP.empty ();
                placedNote->PP.clear ();
                if (hadPoints)
                    placedNote->reanchorByTime ();
                placedNote->followAnchors ();
                edit.publish ();
            }
        }
        if (! settings.flatNotes && ! settings.renote.splitOnPitchChange)
        {
            std::vector<pointreduction::Pair> curve;
            // Starts from the note's own pitch, so frames before the first known pitch sit at the
            // note's level.
            float latest = pitch;
            for (int j = 0; j < size; ++j)
            {
                if (P[(size_t) j] > 0.0f)
                    latest = P[(size_t) j];
                const double t = juce::jlimit (0.0, 1.0, (frames[(size_t) (s + j)].beat - start) / length);
                curve.emplace_back (t, (double) latest - rounded);
            }
            // The last frame begins a step before the note ends, so its pitch is carried on to
            // position 1.
            if (curve.back ().first < 1.0)
                curve.emplace_back (1.0, curve.back ().second);
            std::vector<bool> keep (curve.size (), false);
            // Both ends are marked up front so the simplified curve still spans the whole note.
            // Vertical distance makes the tolerance a pure pitch error in semitones.
            keep.front () = keep.back () = true;
            pointreduction::douglasPeuckerSplit (curve, 0, (int) curve.size () - 1, settings.rates.pitchTolerance, keep,
                                                 pointreduction::SpanDistance::vertical);
            PitchCurve points;
            for (size_t k = 0; k < curve.size (); ++k)
                if (keep[k])
                {
                    PitchPoint p;
                    p.t = curve[k].first;
                    p.p = curve[k].second;
                    points.push_back (p);
                }
            if (points.size () > 64)
                points = resampleTo (points, 64);
            std::stable_sort (points.begin (), points.end (),
                              [] (const PitchPoint& a, const PitchPoint& b) { return a.t < b.t; });
            NoteSequence::ScopedEdit edit (sequence);
            if (auto* placedNote = edit.findNoteForEdit (id))
            {
                // Anchors are rebuilt when the number of points changes; otherwise the points just
                // follow those they have.
                const bool changed = placedNote->PP.size () != points.size ();
                placedNote->PP = std::move (points);
                if (changed)
                    placedNote->reanchorByTime ();
                placedNote->followAnchors ();
                edit.publish ();
            }
        }

        // Pressure, slide and pan sampled from their routes at their own densities.
        {
            const auto& rates = settings.rates;
            TranscriptionSpacing spacing;
            spacing.defaultSpacing = rates.pitchPointsPerBeat;
            spacing.lanes = {rates.pressurePointsPerBeat, rates.slidePointsPerBeat, rates.panPointsPerBeat};
            const int pressureStride = transcription::laneFrameStride (0, length, size, spacing);
            const int slideStride = transcription::laneFrameStride (1, length, size, spacing);
            const int panStride = transcription::laneFrameStride (2, length, size, spacing);
            const int step = std::min ({pressureStride, slideStride, panStride});
            AutomationCurve pressure, slide, pan;
            // Position 0 divides by every stride, so slide and pressure get at least one point.
            // The route functions are called in time order, as their held values need.
            for (int i = 0; i < size; i += step)
            {
                const auto& f = frames[(size_t) (s + i)];
                const double t = transcription::notePositionOfFrame (frames, s + i, start, length);
                if (i % slideStride == 0)
                    slide.push_back (automationPoint (t, settings.slideFn ? clamp01 (settings.slideFn (f))
                                                                          : clamp01 (f.brightness)));
                if (i % pressureStride == 0)
                {
                    // Without a route for pressure the level itself is used, from -34 to -8 dB;
                    // slide falls back to brightness in the same way. Pan has no fallback and
                    // stays empty.
                    const float v =
                        settings.pressureFn ? clamp01 (settings.pressureFn (f)) : transcription::mapLevelToUnit (f.rms);
                    pressure.push_back (automationPoint (t, v));
                }
                if (i % panStride == 0 && settings.panFn)
                    pan.push_back (automationPoint (t, clamp01 (settings.panFn (f))));
            }
            // Repeats the last value at the end of the note so that each curve reaches position 1.
            for (auto* list : {&slide, &pressure, &pan})
                if (! list->empty ())
                    list->push_back (automationPoint (1.0, list->back ().v));
            const auto byT = [] (const AutomationPoint& a, const AutomationPoint& b) { return a.t < b.t; };
            NoteSequence::ScopedEdit edit (sequence);
            if (auto* placedNote = edit.findNoteForEdit (id))
            {
                std::stable_sort (slide.begin (), slide.end (), byT);
                placedNote->SlideP = slide;
                placedNote->slEd = true;
                edit.publish ();
                std::stable_sort (pressure.begin (), pressure.end (), byT);
                placedNote->PressP = pressure;
                placedNote->prEd = true;
                edit.publish ();
                // With no pan points, the note keeps the pan it was created with and is not marked
                // paEd.
                if (! pan.empty ())
                {
                    std::stable_sort (pan.begin (), pan.end (), byT);
                    placedNote->PanP = pan;
                    placedNote->paEd = true;
                    edit.publish ();
                }
            }
        }
    }

    // Runs after all segments are done and no edit is open here, so the callback sees the notes
    // complete.
    if (! placed.empty () && settings.finishNote)
        for (const int id : placed)
            settings.finishNote (id);
    return (int) placed.size ();
}

} // namespace quirkstave
