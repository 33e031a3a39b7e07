/*
 * Turns analysed voice frames into MIDI notes, pitch bend and controller moves. processFrame first
 * handles pending releases and publishes display values, then passes the frame to one of three
 * branches: onsetBranch while no note sounds, heldBranch while one is kept, gatedBranch while its
 * gate is closed. They share currentNote, trackedPitch and the route states, so a note started by
 * one is bent, split or released by the others. Settings are read from atomics as frames arrive,
 * and prepare must supply the output and frame length before notes can be sent.
 */
#include "voice/VoiceEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quirkstave
{

namespace
{
// Notes, bend and pressure go out on this channel; sendRoute may also copy controllers to channel
// 1. JUCE counts channels from 1 to 16.
constexpr int channel = 16;

int nearest (double x) noexcept
{
    return (int) std::lround (x);
}

double smoothstep (double t) noexcept
{
    return (3.0 - 2.0 * t) * t * t;
}

// Clarity scales the high-band ratio down: up to 0.55 it counts in full, from 0.9 a quarter
// remains. A ratio of 0.8 at clarity 0.9 gives 0.2.
float breathiness (float highBandRatio, float clarity) noexcept
{
    return (1.0f - 0.75f * juce::jlimit (0.0f, 1.0f, (clarity - 0.55f) / 0.35f))
           * juce::jlimit (0.0f, 1.0f, highBandRatio);
}

int velocityOf (double v) noexcept
{
    return juce::jlimit (25, 127, (int) (v * 102.0 + 25.0));
}

// Walks back from index newest through the ring; adding N * 4 keeps the remainder from going
// negative. count must not exceed N, an even count gives the upper median, and a count of 0 gives
// 0.
template <size_t N>
double medianOfNewest (const std::array<float, N>& ring, int count, int newest) noexcept
{
    std::array<float, N> values{};
    for (int i = 0; i < count; ++i)
        values[(size_t) i] = ring[(size_t) ((newest - i + (int) N * 4) % (int) N)];
    std::sort (values.begin (), values.begin () + count);
    return values[(size_t) (count / 2)];
}
} // namespace

VoiceEngine::VoiceEngine ()
{
    // Jaw and tongue position of each vowel, in the order snapVowel reads them.
    static constexpr float targets[5][2] = {
        {0.14f, 0.17f}, {0.06f, 0.93f}, {0.59f, 0.76f}, {0.84f, 0.35f}, {0.64f, 0.14f}};
    for (size_t v = 0; v < 5; ++v)
    {
        vowelTargets[v][0] = targets[v][0];
        vowelTargets[v][1] = targets[v][1];
        shownVowels[v][0] = shownVowels[v][1] = -1.0f;
    }
    for (auto& curve : curves)
        resetCurveTable (curve);
}

// Fills the half that is not in use and then switches the index, so a reader picks up a finished
// table. It needs one writer at a time, since two would choose the same half. Null or fewer than
// two points leave the curve as it was.
void writeCurveTable (RouteCurve& curve, const float* points, int count) noexcept
{
    if (points == nullptr || count < 2)
        return;
    const int inactive = 1 - curve.activeIndex.load ();
    auto& half = curve.halves[(size_t) inactive];
    for (int i = 0; i < 33; ++i)
    {
        const float e = (float) i / 32.0f * (float) (count - 1);
        // The cap lets the last entry interpolate without reading past the points: with three
        // points, i = 32 gives e = 2, k = 1 and a fraction of 1, which is exactly points[2].
        const int k = std::min ((int) e, count - 2);
        half[(size_t) i] = juce::jlimit (0.0f, 1.0f, points[k] + (points[k + 1] - points[k]) * (e - (float) k));
    }
    curve.activeIndex.store (inactive);
}

void resetCurveTable (RouteCurve& curve) noexcept
{
    const float identity[2] = {0.0f, 1.0f};
    writeCurveTable (curve, identity, 2);
}

// Interpolates between neighbouring entries: 0.3 lands at 9.6, six tenths of the way from entry 9
// to entry 10. Capping k at 31 lets an input of 1 reach entry 32 without passing it.
float readCurveTable (const RouteCurve& curve, float x) noexcept
{
    const auto& half = curve.halves[(size_t) (curve.activeIndex.load () & 1)];
    const float position = juce::jlimit (0.0f, 1.0f, x) * 32.0f;
    const int k = std::min ((int) position, 31);
    return half[(size_t) k] + (half[(size_t) k + 1] - half[(size_t) k]) * (position - (float) k);
}

// Reads the value from a default-built engine, made on the first call and kept, so the defaults
// live in one place. A name that matches no route gives 0.1.
float VoiceEngine::defaultSmoothing (const char* routeName) noexcept
{
    static const VoiceEngine defaults;
    for (const auto& r : defaults.routes)
        if (std::strcmp (r.name, routeName) == 0)
            return r.smoothing.load ();
    return 0.1f;
}

void VoiceEngine::prepare (double sampleRate, int hop, double bendRangeSemitones, MidiOut out)
{
    midiOut = std::move (out);
    bendRange = bendRangeSemitones > 0.0 ? bendRangeSemitones : 48.0;
    hopSize = hop;
    framePeriodMs = hop * 1000.0 / std::max (sampleRate, 1.0);
    currentNote = -1;
    age = -1;
    gateClosedFrames = 0;
    routeState[loudRoute].value = 0.0f;
    eventCount = 0;
    steadyTone = false;
    restartSteadiness ();
}

// Maps amplitude to 0..1 between the floor and the ceiling in decibels. With -50 and -10, an
// amplitude of 0.1 is -20 dB and gives 0.75. The early return avoids the logarithm of zero, and
// the divisor of at least 1 covers a ceiling set at or below the floor.
float VoiceEngine::levelNorm (float x) const noexcept
{
    if (x < 0.00001f)
        return 0.0f;
    const float db = std::max (20.0f * std::log10 (x), -80.0f);
    const float floorDb = levelFloorDb.load (), ceilDb = levelCeilDb.load ();
    return juce::jlimit (0.0f, 1.0f, (db - floorDb) / std::max (ceilDb - floorDb, 1.0f));
}

float VoiceEngine::mixedLevelNorm (float rms, float peak) const noexcept
{
    const float mix = loudPeakMix.load ();
    return levelNorm ((1.0f - mix) * rms + mix * peak);
}

float VoiceEngine::noiseLevel (float rms) const noexcept
{
    if (rms <= 0.0f)
        return 0.0f;
    const float db = std::max (20.0f * std::log10 (rms), -80.0f);
    return juce::jlimit (0.0f, 1.0f, (db - levelFloorDb.load ()) / (noiseMode.load () != 0 ? 18.0f : 4.0f));
}

void VoiceEngine::snapVowel (float& jawValue, float& tongueValue) const noexcept
{
    const float tune = vowelTune.load ();
    if (tune <= 0.001f)
        return;
    float best = 1e9f, targetJaw = 0.0f, targetTongue = 0.0f;
    for (const auto& t : vowelTargets)
    {
        const float dj = jawValue - t[0].load (), dt = tongueValue - t[1].load ();
        const float d = dj * dj + dt * dt;
        if (d < best)
        {
            best = d;
            targetJaw = t[0].load ();
            targetTongue = t[1].load ();
        }
    }
    // The pull fades with squared distance and stops at 85 percent, so some of the singer's own
    // movement remains. At a distance of 0.22 with full tune it is exp (-0.5), about 61 percent of
    // the way to the vowel.
    const float h = std::min (std::exp (-best / 0.0968f) * tune, 0.85f);
    jawValue += (targetJaw - jawValue) * h;
    tongueValue += (targetTongue - tongueValue) * h;
}

// A one-pole filter with two speeds. run counts frames moving in one direction, positive for up
// and negative for down, and belongs to the caller because it must last between frames. Small or
// wavering changes use the slow speed; a large change that keeps its direction for three frames
// moves toward the fast one.
float VoiceEngine::smoothRoute (float previous, float target, float smoothing, double periodMs, int& run) noexcept
{
    const float delta = target - previous;
    if (delta > 0.0001f)
        run = run <= 0 ? 1 : run + 1;
    else if (delta < -0.0001f)
        run = run >= 0 ? -1 : run - 1;
    else
        run = 0;
    smoothing = std::max (smoothing, 0.0f); // a negative amount would make the filter run away
    const double fast = 1.0 - std::exp (-periodMs / 12.0);
    // The slow time constant runs from 30 ms at smoothing 0 to 400 ms at 1, against 12 ms for the
    // fast one.
    const double slow = 1.0 - std::exp (-periodMs / (smoothing * 370.0 + 30.0));
    const double h = smoothing * 0.1 + 0.04;
    // With smoothing 0.5 the threshold h is 0.09: a gap of 0.135 blends the speeds half and half,
    // and 0.18 or more uses the fast one in full.
    const double u = (std::abs (delta) - h) / h;
    const double blend = (u < 0.0 || std::abs (run) < 3) ? 0.0 : std::min (u, 1.0);
    return previous + (float) ((slow + (fast - slow) * blend) * delta);
}

// Sends a value when its quantised form differs from last, which keeps the MIDI stream thin.
// Target -1 means channel pressure, 0 to 127 a controller. Inversion happens here, so the route's
// state and display keep the value before it.
void VoiceEngine::sendRoute (int target, float value, int& last, int route)
{
    if (! midiOut || expressionMuted.load ())
        return;
    float v = juce::jlimit (0.0f, 1.0f, value);
    if (route >= 0 && route < numRoutes && routeInvert[(size_t) route].load ())
        v = 1.0f - v;
    // 0 sends to both channels, 1 to channel 1 alone and 2 to the note's channel alone. A stored
    // setting of 0 or 1 both mean both.
    const int scope = route >= 0 && route < numRoutes ? std::max (routeCcScope[(size_t) route].load () - 1, 0) : 0;
    if (target < -1 || target > 127)
        return; // names no controller
    if (target < 0)
    {
        const int q = juce::jlimit (10, 127, nearest (v * 127.0));
        if (q == last)
            return;
        last = q;
        midiOut (juce::MidiMessage::channelPressureChange (channel, q));
        return;
    }
    if (cc14bit.load () && target >= 1 && target <= 31)
    {
        // High and low seven bits travel on controllers n and n + 32: 0.5 becomes 8192, sent as 64
        // and 0.
        const int q = nearest (v * 16383.0);
        if (q == last)
            return;
        last = q;
        if (scope != 2)
        {
            midiOut (juce::MidiMessage::controllerEvent (1, target, q >> 7));
            midiOut (juce::MidiMessage::controllerEvent (1, target + 32, q & 127));
        }
        if (scope != 1)
        {
            midiOut (juce::MidiMessage::controllerEvent (channel, target, q >> 7));
            midiOut (juce::MidiMessage::controllerEvent (channel, target + 32, q & 127));
        }
        return;
    }
    const int q = nearest (v * 127.0);
    if (q == last)
        return;
    last = q;
    if (target == 74)
    {
        midiOut (juce::MidiMessage::controllerEvent (channel, 74, q)); // the slide lives on the note's channel
        return;
    }
    if (scope != 2)
        midiOut (juce::MidiMessage::controllerEvent (1, target, q));
    if (scope != 1)
        midiOut (juce::MidiMessage::controllerEvent (channel, target, q));
}

// The first enabled route with this target wins. The result is the display value, before the
// inversion sendRoute applies; -1 means no enabled route drives the controller.
float VoiceEngine::routeValueForCc (int controller) const noexcept
{
    for (int i = 0; i < numRoutes; ++i)
        if (routes[(size_t) i].on.load () && routes[(size_t) i].target.load () == controller)
            return routeDisplayOut[(size_t) i].load ();
    return -1.0f;
}

// Passes the input through the route's curve, then the smoothing. The state is updated even while
// the route is off, so switching it on continues from a current value. Without smooth, previous is
// ignored.
float VoiceEngine::computeRoute (int index, float previous, float x, bool smooth)
{
    auto& r = routes[(size_t) index];
    auto& state = routeState[(size_t) index];
    const float target = readCurveTable (curves[(size_t) index], x);
    const float value = smooth ? smoothRoute (previous, target, r.smoothing.load (), framePeriodMs, state.run) : target;
    state.value = value;
    routeDisplayIn[(size_t) index] = juce::jlimit (0.0f, 1.0f, x);
    routeDisplayOut[(size_t) index] = (float) juce::jlimit (0, 127, (int) (value * 127.0f)) / 127.0f;
    if (r.on.load ())
        sendRoute (r.target.load (), value, state.lastSent, index);
    return value;
}

// Runs once per held frame, after the pitch is tracked, because the pitch and bend routes use
// trackedPitch and currentNote.
void VoiceEngine::runRoutes (const PitchTracker::Frame& f)
{
    auto& state = routeState;
    {
        const float x = mixedLevelNorm (f.rms, f.peak);
        computeRoute (loudRoute, state[loudRoute].value, x, true);
        // Replaces the display value with one that stops at 10, the same lower limit sendRoute
        // gives channel pressure.
        routeDisplayOut[loudRoute] = (float) juce::jlimit (10, 127, (int) (state[loudRoute].value * 127.0f)) / 127.0f;
    }
    computeRoute (mouthRoute, state[mouthRoute].value, juce::jlimit (0.0f, 1.0f, f.brightness), true);

    // A negative reading carries no position, so the last usable one stays in force.
    if (f.jaw >= 0.0f)
        jawInput = f.jaw;
    if (f.tongue >= 0.0f)
        tongueInput = f.tongue;
    float j = jawInput, t = tongueInput;
    snapVowel (j, t);
    displayTunedJaw = j;
    displayTunedTongue = t;
    computeRoute (jawRoute, state[jawRoute].value, j, true);
    computeRoute (tongueRoute, state[tongueRoute].value, t, true);
    // computeRoute has just stored the snapped positions; the display input shows the ones before
    // snapping.
    routeDisplayIn[jawRoute] = jawInput;
    routeDisplayIn[tongueRoute] = tongueInput;

    {
        const float x = juce::jlimit (0.0f, 1.0f, noiseLevel (f.rms) * breathiness (f.highBandRatio, f.clarity));
        float c = readCurveTable (curves[noiseRoute], x);
        if (noiseInvert.load ())
            c = 1.0f - c;
        // The noise invert turns the curve's output, before smoothing.
        auto& r = routes[noiseRoute];
        auto& s = state[noiseRoute];
        s.value = smoothRoute (s.value, c, r.smoothing.load (), framePeriodMs, s.run);
        routeDisplayIn[noiseRoute] = x;
        routeDisplayOut[noiseRoute] = (float) juce::jlimit (0, 127, (int) (s.value * 127.0f)) / 127.0f;
        if (r.on.load ())
            sendRoute (r.target.load (), s.value, s.lastSent, noiseRoute);
    }

    const float low = voiceRangeLow.load (), high = voiceRangeHigh.load ();
    const float heard = (float) trackedPitch + (float) transpose ();
    computeRoute (pitchRoute, state[pitchRoute].value,
                  juce::jlimit (0.0f, 1.0f, (heard - low) / std::max (high - low, 1.0f)), true);

    // Jumps up at once and decays with a time constant of 20 to 400 ms set by the route's
    // smoothing. That is why the call below asks for no further smoothing.
    punchEnvelope =
        std::max (punchEnvelope
                      * (float) std::exp (-framePeriodMs
                                          / (std::max (routes[punchRoute].smoothing.load (), 0.0f) * 380.0 + 20.0)),
                  f.punch);
    computeRoute (punchRoute, 0.0f, juce::jlimit (0.0f, 1.0f, punchEnvelope), false);
    computeRoute (clipRoute, state[clipRoute].value, juce::jlimit (0.0f, 1.0f, f.clip), true);
    {
        const float span = 2.0f * std::max (bendRouteSpan.load (), 0.25f);
        // The middle, 0.5, means exactly on the note. With a span setting of 2, one semitone above
        // gives 0.75.
        const float x = juce::jlimit (0.0f, 1.0f, (heard - (float) currentNote.load ()) / span + 0.5f);
        computeRoute (bendRoute, state[bendRoute].value, x, true);
    }
    computeRoute (growlRoute, state[growlRoute].value, juce::jlimit (0.0f, 1.0f, f.growl), true);
    if (f.resonance >= 0.0f)
        resoInput = f.resonance;
    computeRoute (resoRoute, state[resoRoute].value, resoInput, true);
}

// While the gate is closed the displays follow the voice, but nothing is sent and the route states
// stay put.
void VoiceEngine::refreshRouteInputs (const PitchTracker::Frame& f)
{
    routeDisplayIn[loudRoute] = mixedLevelNorm (f.rms, f.peak);
    routeDisplayIn[mouthRoute] = juce::jlimit (0.0f, 1.0f, f.brightness);
    if (f.jaw >= 0.0f)
        routeDisplayIn[jawRoute] = jawInput = f.jaw;
    if (f.tongue >= 0.0f)
        routeDisplayIn[tongueRoute] = tongueInput = f.tongue;
    {
        float j = jawInput, t = tongueInput;
        snapVowel (j, t);
        displayTunedJaw = j;
        displayTunedTongue = t;
    }
    routeDisplayIn[noiseRoute] =
        juce::jlimit (0.0f, 1.0f, noiseLevel (f.rms) * breathiness (f.highBandRatio, f.clarity));
    routeDisplayIn[growlRoute] = juce::jlimit (0.0f, 1.0f, f.growl);
    routeDisplayIn[clipRoute] = juce::jlimit (0.0f, 1.0f, f.clip);
    if (f.resonance >= 0.0f)
        routeDisplayIn[resoRoute] = resoInput = f.resonance;
}

void VoiceEngine::startRoutes (float pressure, float brightness, float noiseValue) noexcept
{
    routeState[loudRoute].value = pressure;
    routeState[mouthRoute].value = juce::jlimit (0.0f, 1.0f, brightness);
    routeState[noiseRoute].value = juce::jlimit (0.0f, 1.0f, noiseValue);
    // -1 matches no quantised value, so the first value of a new note is sent even if it equals
    // the last one of the old note.
    for (int i = loudRoute; i <= resoRoute; ++i)
        routeState[(size_t) i].lastSent = -1;
}

// Counts down on each frame and rests a route when its counter goes from 1 to 0: one armed with 3
// fires on the third call. The zero passes through sendRoute, so an inverted route rests at full
// value and channel pressure at 10.
void VoiceEngine::countRouteReleases ()
{
    for (int i = 0; i < numRoutes; ++i)
    {
        auto& countdown = releaseCountdown[(size_t) i];
        int left = countdown.load ();
        // A failed exchange means a release just armed it again.
        if (left <= 0 || ! countdown.compare_exchange_strong (left, left - 1) || left > 1)
            continue;
        routeDisplayOut[(size_t) i] = 0.0f;
        routeState[(size_t) i].value = 0.0f;
        sendRoute (routes[(size_t) i].target.load (), 0.0f, routeState[(size_t) i].lastSent, i);
    }
}

int nearestScaleNote (double x, int mask, int root) noexcept
{
    const int n = nearest (x);
    int best = n;
    double bestDistance = 1e9;
    // Six semitones either way cover all twelve pitch classes, so a scale with any note finds one;
    // an empty mask leaves the plain rounding. On a tie the lower note wins: 61 in C major gives
    // 60.
    for (int c = n - 6; c <= n + 6; ++c)
    {
        // The second remainder is needed because % can be negative in C++: -2 becomes 10.
        const int pitchClass = ((c - root) % 12 + 12) % 12;
        if ((mask & (1 << pitchClass)) == 0)
            continue;
        const double d = std::abs (c - x);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

int VoiceEngine::nearestScaleNote (double x) const noexcept
{
    return quirkstave::nearestScaleNote (x, tuneScaleMask.load (), tuneScaleRoot.load ());
}

// Keeps the previous note until another is closer by at least 0.15, so a pitch near the midpoint
// does not flutter. Holding 60 with 62 next in the scale, 61.05 stays at 60 and 61.1 moves to 62.
// onsetBranch clears the memory for a new note.
int VoiceEngine::snapToScale (double x) noexcept
{
    const int winner = nearestScaleNote (x);
    const int mask = tuneScaleMask.load ();
    int result = winner;
    if (hysteresisNote > -1000)
    {
        const int pitchClass = ((hysteresisNote - tuneScaleRoot.load ()) % 12 + 12) % 12;
        // No scale (mask 0) holds no note: the target is then the plain rounding.
        const bool inScale = mask != 0 && (mask & (1 << pitchClass)) != 0;
        if (inScale && std::abs (x - hysteresisNote) < std::abs (x - winner) + 0.15)
            result = hysteresisNote;
    }
    hysteresisNote = result;
    return result;
}

// Full correction near the target, fading to none further away. With flex at 0 it is full up to
// 0.5 semitone and gone at 1, so 0.75 gives 0.5; with flex at 1 the limits shrink to 0.1 and 0.2.
double VoiceEngine::retuneWeight (double d) const noexcept
{
    const double a = 1.0 - 0.8 * juce::jlimit (0.0, 1.0, (double) flexAmount.load ());
    const double x = std::abs (d);
    if (x <= a / 2.0)
        return 1.0;
    if (x >= a)
        return 0.0;
    return smoothstep ((a - x) / std::max (a / 2.0, 0.000001));
}

// How many steady frames a note needs, from 3 to 64. At 2.67 ms per frame, mode 1 needs 17 and
// mode 3 needs 5. The upper limit matches the sort buffer in onsetBranch.
int VoiceEngine::onsetFrames () const noexcept
{
    static constexpr double modeMs[] = {0.0, 46.0, 93.0, 14.0};
    const int mode = juce::jlimit (0, 3, noteEntryMode.load ());
    const double ms = mode == 0 ? breathGuard.load () * 17.0 + 6.0 : modeMs[mode];
    return juce::jlimit (3, 64, nearest (ms / frameMs ()));
}

// Muting drops the message and nothing else: callers go on tracking the note as if it sounded.
void VoiceEngine::sendNoteOn (int note, int velocity)
{
    if (midiOut && ! notesMuted.load ())
        midiOut (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity));
}

void VoiceEngine::sendNoteOff (int note)
{
    if (midiOut && ! notesMuted.load ())
        midiOut (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0));
}

void VoiceEngine::sendBend (double st)
{
    if (notesMuted.load ())
        return;
    // 8192 is the centre. With a range of 48, one semitone up is 8363; a full bend up would be
    // 16384, which the limit brings to 16383.
    lastBendSent = juce::jlimit (0, 16383, nearest (st / bendRange * 8192.0) + 8192);
    if (midiOut)
        midiOut (juce::MidiMessage::pitchWheel (channel, lastBendSent));
}

// Moves at most 1.5 semitones per frame and skips changes under three steps. The accumulator keeps
// the skipped part, so a slow drift is sent once it adds up. With a range of 48, three steps are
// about 1.8 cents.
void VoiceEngine::slewBend (double st)
{
    bendAccumulator += juce::jlimit (-1.5, 1.5, st - bendAccumulator);
    const int value = juce::jlimit (0, 16383, nearest (bendAccumulator / bendRange * 8192.0) + 8192);
    if (std::abs (value - lastBendSent) < 3)
        return;
    lastBendSent = value;
    if (midiOut)
        midiOut (juce::MidiMessage::pitchWheel (channel, value));
}

// Kind 0 ends a note, 1 starts one and 2 marks a start joined to the note before. The count is
// raised after the entry is written, so an entry it covers is already filled.
void VoiceEngine::logEvent (std::uint64_t position, int kind) noexcept
{
    const auto n = eventCount.load ();
    events[(size_t) (n % eventRingSize)] = {position, kind};
    eventCount = n + 1;
}

void VoiceEngine::pushTrace (float tracked, float output, int note) noexcept
{
    const auto n = traceCount.load ();
    // The note is stored one higher so that -1, no note, fits an unsigned byte as 0.
    trace[(size_t) (n % traceRingSize)] = {tracked, output, (std::uint8_t) (note + 1)};
    traceCount = n + 1;
}

void VoiceEngine::restartSteadiness () noexcept
{
    steadyLow = 1e9;
    steadyHigh = -1e9;
    steadyClarity = 0.0;
    steadyFrames = 0;
}

void VoiceEngine::clearOnsetStats () noexcept
{
    onsetMaxRms = 0.0f;
    onsetSumRms = 0.0f;
    onsetStatFrames = 0;
}

void VoiceEngine::processFrame (const PitchTracker::Frame& f)
{
    const bool silent = holdSilent.load ();
    // The exchange comes first so that a pending request is used up even when the engine is
    // silent; otherwise it would cut a later note.
    if ((releaseRequested.exchange (false) || silent) && currentNote.load () >= 0)
    {
        resetRequested = true;
        release (0);
    }
    if (resetRequested.exchange (false))
    {
        // A release from another thread: the onset it interrupted starts over.
        onsetCount = 0;
        fromNoise = false;
        fromNoiseCount = 0;
        gateClosedFrames = 0;
        legato = false;
    }

    // The counter changes before and after the copy, which lets a reader notice that the shape
    // changed while it was reading.
    shapeSequence.fetch_add (1);
    displayShape = f.shape;
    shapeSequence.fetch_add (1);
    displayVowelClass = f.vowelClass;
    displayVowelMargin = f.vowelMargin;
    if (f.vowelJaw >= 0.0f)
        displayVowelJaw = f.vowelJaw;
    if (f.vowelTongue >= 0.0f)
        displayVowelTongue = f.vowelTongue;

    if (f.pitchNote > 12.0f && f.pitchNote < 127.0f && f.clarity > 0.55f)
    {
        // Compare-and-swap, so that a reader's reset between the load and the store is not undone.
        for (float low = observedLow.load ();
             f.pitchNote < low && ! observedLow.compare_exchange_weak (low, f.pitchNote);)
        {
        }
        for (float high = observedHigh.load ();
             f.pitchNote > high && ! observedHigh.compare_exchange_weak (high, f.pitchNote);)
        {
        }
        const bool above = f.pitchNote > voiceRangeHigh.load () + 0.5f;
        const bool below = f.pitchNote < voiceRangeLow.load () - 0.5f;
        if (above || below)
        {
            // Four clear frames outside the range are needed before it is reported, and one clear
            // frame inside ends it. Unclear frames change neither.
            if (++outOfRangeRun > 3)
                outOfRange = above ? 1 : -1;
        }
        else
        {
            outOfRangeRun = 0;
            outOfRange = 0;
        }
    }

    // The timer runs before matching, so that a note lasts seven frames after the one it began on.
    if (triggerNoteTimer > 0 && --triggerNoteTimer == 0 && triggerNote >= 0)
    {
        sendNoteOff (triggerNote);
        triggerNote = -1;
    }
    if (triggersActive.load () || teachCapture.load ())
        matchTriggers (f);
    for (auto& c : padCooldown)
        if (c > 0)
            --c;

    // Must happen before the branches: onsetBranch takes peakWrite - 1 as this frame when it
    // measures the attack.
    peakRing[(size_t) peakWrite] = f.peak;
    peakWrite = (peakWrite + 1) % (int) peakRing.size ();
    displayF1 = f.f1Hz;
    displayF2 = f.f2Hz;
    displayJaw = f.jaw;
    displayTongue = f.tongue;
    displayBrightness = f.brightness;
    displayResonance = f.resonance;
    if (! midiOut)
        return;
    // The released note's controllers still fall back to rest while the engine holds silent.
    countRouteReleases ();
    if (silent)
        return;

    const float sens = sensitivity.load ();
    const int note = currentNote.load ();
    const bool voiced = sens < f.clarity && gateOn.load () < f.peak && f.pitchNote > 20.0f;
    // Easier to satisfy than voiced, so a note does not flicker at the edge: with sensitivity 0.8
    // it starts above clarity 0.8 and holds above 0.44. In the gate-only mode below, a closed gate
    // alone ends it.
    const bool holding = f.clarity > 0.55f * sens && f.peak > gateOff.load () && f.pitchNote > 20.0f;
    const bool kept = holding || (offOnGateOffOnly.load () && note >= 0 && f.peak > gateOff.load ());
    if (note < 0)
        onsetBranch (f, voiced);
    else if (kept)
        heldBranch (f, holding);
    else
        gatedBranch (f);
}

// Waits out the hold-offs, tries a start from breath noise, then collects voiced frames until
// there are enough and their pitch is steady. After that it fixes pitch, bend and velocity and
// sets up the state heldBranch continues from.
void VoiceEngine::onsetBranch (const PitchTracker::Frame& f, bool voiced)
{
    if (retrigGuard.load () > 0)
        --retrigGuard;
    if (cooldown > 0)
    {
        --cooldown;
        onsetCount = 0;
        return;
    }
    if (voiceHoldOff > 0)
    {
        // A trigger hit just played: its noise must not also start a sung note.
        --voiceHoldOff;
        onsetCount = 0;
        noiseOnsetCount = 0;
        return;
    }

    const int shift = transpose ();
    const float level = levelNorm (f.rms);
    if (noiseStartsNotes.load () && f.peak > gateOn.load () && f.clarity < 0.35f
        && breathiness (f.highBandRatio, f.clarity) * level > 0.22f)
    {
        // Two breathy frames are needed, not necessarily in a row: a peak below the closing gate
        // clears the count, a frame in between does not.
        if (++noiseOnsetCount >= 2)
        {
            noiseOnsetCount = 0;
            // Noise has no pitch, so the last note is used again. The shift is taken off because
            // it is added back below: note 62 with shift 12 gives 50 here and 62 when sent.
            const double m = lastNotePlayed >= 0 ? lastNotePlayed - shift : (trackedPitch > 20.0 ? trackedPitch : 48.0);
            const int n = juce::jlimit (0, 127, nearest (shift + m));
            sendBend (bendPolicy.load () == 1 ? 0.0 : shift + m - n);
            sendNoteOn (n, juce::jlimit (25, 127, (int) (level * 90.0f + 25.0f)));
            logEvent (sampleClock.load () - (std::uint64_t) (PitchTracker::windowSize - f.peakIndex), 1);
            currentNote = n;
            gateClosedFrames = 0;
            startRoutes (std::max (0.25f, level), f.brightness, breathiness (f.highBandRatio, f.clarity) * level);
            trackedPitch = m;
            jumpCandidate = 0.0;
            levelFollower = f.rms;
            inDip = false;
            onsetCount = 0;
            // Tells heldBranch that this pitch was borrowed and should give way once a sung one
            // appears.
            fromNoise = true;
            fromNoiseCount = 0;
            age = 0;
            restartSteadiness ();
            return;
        }
    }
    else if (f.peak < gateOff.load ())
    {
        noiseOnsetCount = 0;
    }

    const float sens = sensitivity.load ();
    // Starting asks for more clarity than voiced does: sensitivity 0.7 with full breath guard
    // needs 0.84. One frame short of that restarts the count.
    if (! voiced || f.clarity < sens * (1.0f + 0.2f * breathGuard.load ()))
    {
        onsetCount = 0;
        clearOnsetStats ();
        return;
    }
    onsetMaxRms = std::max (onsetMaxRms, f.rms);
    onsetSumRms += f.rms;
    ++onsetStatFrames;
    // The ranges overlap and the data moves toward the end, so it must be copied from the back; a
    // forward copy would repeat the first element.
    std::copy_backward (onsetHistory.begin (), onsetHistory.end () - 1, onsetHistory.end ());
    onsetHistory[0] = f.pitchNote; // newest first
    onsetHistoryCount = std::min (onsetHistoryCount + 1, (int) onsetHistory.size ());

    // The guard blocks the count but not the readings above, so history and loudness are ready
    // when it runs out.
    if (retrigGuard.load () > 0)
        return;

    const int mode = juce::jlimit (0, 3, noteEntryMode.load ());
    const int o = onsetFrames ();
    int required = o;
    // Modes 0 to 2 may wait longer so that the velocity hears more of the attack: 20 ms of
    // lookahead at 2.67 ms per frame is 8 frames. Mode 3 ignores the setting.
    if (mode <= 2)
        required = std::max (o, (int) std::ceil (velLookaheadMs.load () / frameMs ()));
    if (onsetCount == 0)
        onsetPeakIndex = f.peakIndex;
    if (++onsetCount < required)
        return;

    const int span = std::min (o, onsetHistoryCount);
    const auto spreadOf = std::minmax_element (onsetHistory.begin (), onsetHistory.begin () + std::max (1, span));
    const double tolerance = mode == 0 ? 1.6 - 1.2 * breathGuard.load () : (mode == 3 ? 0.35 : 0.6);
    if (*spreadOf.second - *spreadOf.first > tolerance)
    {
        // Stepping the count back instead of clearing it makes the test repeat soon, with one
        // newer reading each time. Mode 3 stops waiting after about 90 ms of unsteady pitch and
        // starts anyway.
        onsetCount = o - 1;
        ++stabilityWait;
        if (! (mode == 3 && stabilityWait >= nearest (90.0 / frameMs ())))
            return;
    }
    stabilityWait = 0;

    // Outside mode 0 the newest third of the readings is used, but no fewer than three, so a slide
    // into the note weighs less: 17 frames give 5.
    int n = std::max (1, std::min (o, std::min (64, onsetHistoryCount)));
    if (mode >= 1 && n > 2)
        n = std::max (3, n / 3);
    std::array<float, 64> newest{};
    std::copy (onsetHistory.begin (), onsetHistory.begin () + n, newest.begin ());
    std::sort (newest.begin (), newest.begin () + n);
    double p = newest[(size_t) (n / 2)];

    // Without this the previous note could hold on to the new one through the margin in
    // snapToScale.
    hysteresisNote = -1000;
    nearTargetCount = 0;
    const int target = snapToScale (p);
    // Starts with the full correction in place, so heldBranch does not glide from the untuned
    // pitch at the beginning of the note.
    retuneOffset = target - p;
    retuneEnvelope = tuneGate.load () ? 1.0 : 0.0;
    // With amount 0.5 and no flex, 60.3 near the target 60 becomes 60.15: note 60 with a bend of
    // 0.15.
    const double w = shift + p + retuneEnvelope * autoTuneAmount.load () * retuneWeight (target - p) * (target - p);
    const int noteNumber = juce::jlimit (0, 127, noteSnapKey.load () ? nearestScaleNote (w) : nearest (w));
    const double bend = (mode == 3 || bendPolicy.load () == 1) ? 0.0 : w - noteNumber;
    bendAccumulator = bend;
    // Sent ahead of the note-on so that the note begins at its bent pitch; bendAccumulator gets
    // the same value because slewBend continues from it.
    sendBend (bend);
    stacPreview = 0.0;

    const float mean = onsetStatFrames > 0 ? onsetSumRms / (float) onsetStatFrames : onsetMaxRms;
    double value = levelNorm (0.65f * onsetMaxRms + 0.35f * mean);
    if (velSource.load () > 0)
    {
        const float quiet = 0.25f * std::max (onsetMaxRms, 0.0001f);
        // Counts frames back to where the peak was at most a quarter of the onset's loudest level.
        // The search stops at 15, just short of the ring's 16 entries.
        int k = 1;
        for (; k < 15; ++k)
            if (peakRing[(size_t) ((peakWrite - 1 - k + 32) % 16)] <= quiet)
                break;
        const double t = std::max (k * frameMs (), 6.0);
        // On a log scale, 12 ms or less is 1 and 150 ms or more is 0. At 2.67 ms per frame the
        // longest search, 40 ms, gives about 0.52.
        const double speed =
            juce::jlimit (0.0, 1.0, 1.0 - (std::log (t) - std::log (12.0)) / (std::log (150.0) - std::log (12.0)));
        value = velSource.load () == 1 ? speed : (speed + value) / 2.0;
    }
    lastVelocity = velocityOf (value);
    sendNoteOn (noteNumber, lastVelocity);
    lastNotePlayed = noteNumber;
    fromNoise = false;

    std::uint64_t position = sampleClock.load () - (std::uint64_t) (PitchTracker::windowSize - onsetPeakIndex);
    // Dates the start at the first frame of the onset, not the one that confirmed it: a count of 5
    // with a hop of 128 goes back 512 samples.
    if (onsetCount >= 2)
        position -= (std::uint64_t) (onsetCount - 1) * (std::uint64_t) hopSize;
    logEvent (position, legato ? 2 : 1);
    legato = false;
    currentNote = noteNumber;
    gateClosedFrames = 0;
    startRoutes (std::max (0.3f, levelNorm (f.rms)), f.brightness, 0.0f);
    levelFollower = f.rms;
    inDip = false;

    const double lo = voiceRangeLow.load () - 0.5, hi = voiceRangeHigh.load () + 0.5;
    if (p > hi || p < lo)
    {
        const double step = p > hi ? -12.0 : 12.0;
        // Tries one octave toward the range, then two, and keeps the pitch if neither fits. For a
        // range of 40 to 64, 77 tries 65, which is outside, then takes 53.
        for (const double candidate : {p + step, p + 2.0 * step})
            if (candidate > lo && candidate < hi)
            {
                p = candidate;
                break;
            }
    }
    trackedPitch = p;
    age = 0;
    jumpCandidate = 0.0;
    clearOnsetStats ();
    restartSteadiness ();
}

// Ends the note because a new one has begun: this frame already counts as the first of the next
// onset.
void VoiceEngine::endBySplit (const PitchTracker::Frame& f)
{
    sendNoteOff (currentNote.load ());
    logEvent (sampleClock.load () - (std::uint64_t) PitchTracker::windowSize, 0);
    currentNote = -1;
    age = -1;
    onsetCount = 1;
    onsetPeakIndex = f.peakIndex;
}

// Logs no end. The legato flag makes the next onset log a joined start instead, unless the gate
// closes long enough to release first.
void VoiceEngine::endByHandover ()
{
    sendNoteOff (currentNote.load ());
    currentNote = -1;
    age = -1;
    legato = true;
}

// Decides whether the note goes on, updates the tracked pitch, corrects and smooths it, then turns
// it into bend and route moves. A path that ends or replaces the note returns early, so bend and
// routes are left alone for that frame.
void VoiceEngine::heldBranch (const PitchTracker::Frame& f, bool holding)
{
    gateClosedFrames = 0;
    ++age;
    const int shift = transpose ();
    const float sens = sensitivity.load ();

    if (fromNoise)
    {
        fromNoiseCount = (holding && f.clarity > sens) ? fromNoiseCount + 1 : 0;
        if (fromNoiseCount >= 2)
        {
            fromNoise = false;
            trackedPitch = f.pitchNote;
            // Within 1.5 semitones the noise-started note stays and bends to the voice; further
            // away it ends, and the sung pitch starts its own note.
            if (std::abs (f.pitchNote + shift - currentNote.load ()) > 1.5)
            {
                sendNoteOff (currentNote.load ());
                currentNote = -1;
                age = -1;
                onsetCount = 1;
                onsetPeakIndex = f.peakIndex;
                return;
            }
        }
    }

    // Follows the loudness up at once and falls by half a percent per frame, as a reference for
    // dips. This finds repeated syllables on one pitch: from a level of 0.1, a fall below 0.03
    // marks a dip, and a rise past about 0.045, or 2.5 times the lowest point if that is more,
    // splits the note.
    levelFollower = std::max (0.995f * levelFollower, f.rms);
    if (! inDip)
    {
        if (f.rms < 0.3f * levelFollower)
        {
            inDip = true;
            dipMinimum = f.rms;
        }
    }
    else
    {
        dipMinimum = std::min (dipMinimum, f.rms);
        if (f.rms > std::max (0.45f * levelFollower, 2.5f * dipMinimum))
        {
            inDip = false;
            levelFollower = f.rms;
            endBySplit (f);
            return;
        }
    }

    const double fp = framePeriodMs;
    double p = f.pitchNote;
    double& q = trackedPitch;
    // Speed in semitones per second: one semitone in a 2.67 ms frame is 375. From the second fast,
    // unclear frame on, the pitch is frozen at its last tracked value.
    if (std::abs (p - q) * 1000.0 / std::max (fp, 1.0) > styleMaxSlew.load () && f.clarity < styleSolidClarity.load ())
    {
        if (++glitchRun >= 2)
        {
            jumpCandidate = 0.0;
            p = q;
        }
    }
    else
    {
        glitchRun = 0;
    }

    const float half = 0.5f * levelFollower;
    if (p != q && f.clarity < 0.8f * sens)
    {
        jumpCandidate = 0.0;
    }
    else if (std::abs (p - q) <= 3.0)
    {
        // On a fading voice the pitch may fall freely but rise by no more than 0.05 semitone per
        // frame.
        if (f.rms < half)
            p = std::min (p, q + 0.05);
        q = p;
        jumpCandidate = 0.0;
    }
    else if (p < q || f.rms >= half)
    {
        // A move of more than 3 semitones must be confirmed by the next reading, within 1 semitone
        // and loud enough. From 60, a frame at 67 is remembered and one at 67.3 accepts it; with a
        // split interval of 5, the note then ends and a new onset begins. Zero means no candidate.
        if (jumpCandidate != 0.0 && std::abs (p - jumpCandidate) < 1.0 && f.rms >= half)
        {
            const double old = q;
            q = p;
            jumpCandidate = 0.0;
            if (std::abs (p - old) > splitInterval.load ())
            {
                endBySplit (f);
                return;
            }
        }
        else
        {
            jumpCandidate = p;
        }
    }
    else
    {
        jumpCandidate = 0.0;
    }

    const int window = (int) (900.0 / std::max (fp, 1.0));
    steadyLow = std::min (steadyLow, q);
    steadyHigh = std::max (steadyHigh, q);
    steadyClarity += (f.clarity - steadyClarity) * 0.05;
    if (++steadyFrames >= window)
    {
        // A pitch that stays within 0.05 semitone for 900 ms at high clarity marks a steady tone.
        // The window then starts over.
        if (steadyHigh - steadyLow < 0.05 && steadyClarity > 0.88)
            steadyTone = true;
        restartSteadiness ();
    }

    // Closes a quarter of the gap per frame, so opening or closing the tune gate fades the
    // correction instead of jumping.
    retuneEnvelope += ((tuneGate.load () ? 1.0 : 0.0) - retuneEnvelope) * 0.25;
    const double strength = autoTuneAmount.load () * retuneEnvelope;
    double output = q;
    if (strength > 0.001)
    {
        const int target = snapToScale (q);
        nearTargetCount = std::abs (target - q) < 0.25 ? std::min (nearTargetCount + 1, 1000) : 0;
        // Begins after 250 ms close to the target and is complete at 450 ms. humanize then slows
        // the correction up to five times, so a 20 ms retune becomes 100 ms on a long note and
        // natural movement comes through.
        const double settle = juce::jlimit (0.0, 1.0, (nearTargetCount * fp - 250.0) / 200.0);
        const double tau = (1.0 + 4.0 * humanizeAmt.load () * smoothstep (settle)) * std::max (retuneMs.load (), 5.0f);
        retuneOffset += ((target - q) - retuneOffset) * (1.0 - std::exp (-fp / tau));
        output = q + retuneWeight (target - q) * strength * retuneOffset;
        releaseFrameMs = (float) fp;
    }

    const int w = juce::jlimit (1, 13, pitchSmoothWin.load ());
    outputRing[(size_t) outputWrite] = output;
    outputWrite = (outputWrite + 1) % 13;
    outputCount = std::min (outputCount + 1, 13);
    // Until w values have been collected the output passes unsmoothed. Adding 26, twice the ring
    // length, keeps the index from going negative.
    if (w > 1 && outputCount >= w)
    {
        std::array<double, 13> values{};
        for (int i = 0; i < w; ++i)
            values[(size_t) i] = outputRing[(size_t) ((outputWrite - 1 - i + 26) % 13)];
        std::sort (values.begin (), values.begin () + w);
        output = values[(size_t) (w / 2)];
    }

    const int note = currentNote.load ();
    // Asking again with the same pitch gives the same note, so the tuning above is not disturbed;
    // it also keeps the display right when no tuning is applied.
    displayScaleNote = snapToScale (q);
    displayTracked = (float) (q + shift);
    displayOutput = (float) (output + shift);
    pushTrace ((float) (q + shift), (float) (output + shift), note);

    const int mode = juce::jlimit (0, 3, noteEntryMode.load ());
    double s = output + shift;
    const int hold = attackHoldMs.load ();
    const double a = age * frameMs ();
    if (mode >= 1 && hold > 0 && a < hold)
    {
        // For the first half of the hold the note's own pitch is used, then it eases over to the
        // voice: with a hold of 80 ms, at 60 ms both weigh half.
        const double k = smoothstep (juce::jlimit (0.0, 1.0, (a / hold - 0.5) * 2.0));
        s = (1.0 - k) * note + k * s;
    }

    const double r = s - note;
    const bool loudEnough = f.peak >= 1.6f * gateOff.load ();
    // Near the closing gate the bend stays where it is, so an uncertain pitch in the fade is not
    // followed.
    double target = loudEnough ? r : bendAccumulator;
    if (mode == 3)
    {
        target = 0.0;
        if (stacPreviewBend.load ())
        {
            // The preview follows the voice for the first 20 ms or more and then keeps its last
            // value for the rest of the note.
            if (age * frameMs () < std::max (hold, 20))
                stacPreview = juce::jlimit (-2.0, 2.0, r);
            target = stacPreview;
        }
    }
    else if (bendPolicy.load () == 1)
    {
        target = 0.0;
        const int candidate = juce::jlimit (0, 127, noteSnapKey.load () ? nearestScaleNote (s) : nearest (s));
        // The new note must be clearly closer, not just closer: at 60.65 on note 60, 0.65 is
        // compared with 0.35 + 0.2 and passes, provided it also reaches the renote setting.
        const bool due = loudEnough && candidate != note && std::abs (s - note) > std::abs (s - candidate) + 0.2
                         && age > 3 && std::abs (s - note) >= renoteCents.load () / 100.0;
        bool take = false;
        const double step = renoteStepBeats.load ();
        if (step > 0.0)
        {
            freeBeatClock += frameMs () * 0.001 * std::max (hostTempo.load (), 20.0) / 60.0;
            const double beat = hostBeatValid.load () ? hostBeat.load () : freeBeatClock;
            // Copying the host's beat lets the free clock carry on from the same place when the
            // host stops supplying one.
            freeBeatClock = beat;
            const auto gridStep = (std::int64_t) std::floor (beat / step);
            // A change happens on the frame that enters a new grid step. The step is remembered
            // even when nothing is due, so a change that becomes due inside a step waits for the
            // next.
            take = due && gridStep != lastGridStep && age > 1;
            lastGridStep = gridStep;
        }
        else
        {
            renoteRun = due ? renoteRun + 1 : 0;
            take = renoteRun >= 2;
        }
        if (take)
        {
            renoteRun = 0;
            if (renoteLegato.load ())
            {
                // The new note starts before the old one ends, so the two overlap.
                sendNoteOn (candidate, lastVelocity);
                sendNoteOff (note);
                logEvent (sampleClock.load () - (std::uint64_t) PitchTracker::windowSize, 2);
                currentNote = candidate;
                lastNotePlayed = candidate;
                age = 0;
                return;
            }
            endByHandover ();
            return;
        }
    }
    else if (std::abs (target) > 0.9 * bendRange)
    {
        // Hands over before the bend runs out: with a range of 48, beyond 43.2 semitones.
        endByHandover ();
        return;
    }
    slewBend (target);
    runRoutes (f);
}

// Handles a note whose gate has closed: pressure fades, and the note ends if the gate stays shut
// for the release time. A frame heldBranch takes in between zeroes the closed count, so short gaps
// do not add up.
void VoiceEngine::gatedBranch (const PitchTracker::Frame& f)
{
    pushTrace (-1.0f, -1.0f, currentNote.load ());
    displayTracked = -1.0f;
    displayOutput = -1.0f;
    refreshRouteInputs (f);
    // The dip is tracked here too, so a voice that returns before the release splits the note in
    // heldBranch.
    if (! inDip)
    {
        inDip = true;
        dipMinimum = f.rms;
    }
    else
    {
        dipMinimum = std::min (dipMinimum, f.rms);
    }
    auto& pressure = routeState[loudRoute];
    if (routes[loudRoute].on.load () && pressure.lastSent > 12)
    {
        // The fade's time constant is 0.3 of the release time, at least 10 ms: 60 ms for a release
        // of 200.
        pressure.value *= (float) std::exp (-framePeriodMs / std::max (0.3 * releaseMs.load (), 10.0));
        routeDisplayOut[loudRoute] = (float) juce::jlimit (10, 127, (int) (pressure.value * 127.0f)) / 127.0f;
        sendRoute (routes[loudRoute].target.load (), pressure.value, pressure.lastSent, loudRoute);
    }
    ++gateClosedFrames;
    if (gateClosedFrames * framePeriodMs > std::max (releaseMs.load (), 10.0f))
    {
        cooldown = (int) (45.0 / std::max (framePeriodMs, 1.0));
        // Counts back over the closed frames and one analysis window, so the end is dated near
        // where the voice stopped rather than where the wait ran out.
        release ((std::uint64_t) gateClosedFrames * (std::uint64_t) hopSize + PitchTracker::windowSize);
        onsetCount = 0;
        fromNoise = false;
        fromNoiseCount = 0;
        legato = false;
        gateClosedFrames = 0;
    }
}

void VoiceEngine::release (std::uint64_t samplesBack)
{
    // The exchange lets a single caller take the note: if two threads release at once, the second
    // finds -1 and sends nothing.
    const int old = currentNote.exchange (-1);
    if (old < 0 || ! midiOut)
        return;
    retrigGuard = nearest (retrigGuardMs.load () / std::max (releaseFrameMs.load (), 0.5f));
    sendNoteOff (old);
    midiOut (juce::MidiMessage::pitchWheel (channel, 8192)); // even when notes are muted
    lastBendSent = 8192;
    logEvent (sampleClock.load () - samplesBack, 0);
    const float d = std::max (releaseFrameMs.load (), 0.5f);
    for (int i = 0; i < numRoutes; ++i)
    {
        const int ms = routeReleaseMs[(size_t) i].load ();
        // 0 leaves the controller at its last value. From 1 ms up the count is at least one frame,
        // so a release shorter than a frame still happens.
        releaseCountdown[(size_t) i] = ms < 1 ? 0 : std::max (1, (int) ((float) ms / d));
    }
}

void VoiceEngine::releaseNote (std::uint64_t samplesBack)
{
    // The onset counters are not touched here; the flag has processFrame clear them on its own
    // thread.
    resetRequested = true;
    release (samplesBack);
}

} // namespace quirkstave
