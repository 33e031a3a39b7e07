/*
 * Turns captured audio, MIDI pitches and a beat position into the per-frame state of four views:
 * waveform, XY, groove and chord. After new samples reach the rings, afterCopy updates the running
 * sample count and the silence count that the wave and XY steps depend on. A view's step method
 * then computes its window, path, marks or curve and sets drawColour, returning whether there is
 * still something to animate. Absolute sample positions and wrap connect the trigger code to the
 * rings. The slider and drag setters write the parameters that the next step reads.
 */
#include "gui/visualizer/OscilloscopeState.h"

#include "appearance/Theme.h"
#include "model/JustRatioNames.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
// Lengths in quarter-note beats. The order must match the labels in snapDivisionLabel, and the
// clamps to 0..4 must change with the table size.
constexpr std::array<double, 5> divisionBeats{0.25, 0.5, 1.0, 2.0, 4.0};
} // namespace

// The index order must match the revolutions table in syncedOrbitAngle. Out-of-range indices take
// the nearest end.
juce::String syncRatioLabel (int index)
{
    static const char* const labels[] = {"4 bars", "2 bars", "1 bar", "1/2 bar", "1 beat"};
    return labels[juce::jlimit (0, 4, index)];
}

juce::String snapDivisionLabel (int index)
{
    static const char* const labels[] = {"1/16", "1/8", "1/4", "1/2", "1 bar"};
    return labels[juce::jlimit (0, 4, index)];
}

double snapDivisionBeats (int index)
{
    return divisionBeats[(size_t) juce::jlimit (0, 4, index)];
}

juce::String chordIntervalText (const std::vector<double>& pitches)
{
    juce::String text;
    if (pitches.size () < 2)
        text = "Drag to orbit";
    // Shows at most three intervals, all measured from the first pitch rather than from the
    // neighbouring note. With fewer than two pitches the loop does not run and the hint stays.
    for (size_t k = 1; k <= 3 && k < pitches.size (); ++k)
    {
        const double d = pitches[k] - pitches[0];
        if (text.isNotEmpty ())
            text << "   ";
        const auto ratio = nearestJustRatio (d, 45.0);
        if (ratio.found)
        {
            text << ratio.numerator << ":" << ratio.denominator;
            // Deviations below 0.05 would print as 0.0 at one decimal, so they are left out. The
            // plus sign is added by hand because the number formatting supplies only a minus.
            if (std::abs (ratio.cents) >= 0.05)
                text << "  " << (ratio.cents > 0.0 ? "+" : "") << juce::String (ratio.cents, 1) << "c";
        }
        else
            text << juce::String (d, 2) << "st";
    }
    return text + juce::String::fromUTF8 ("  \xc2\xb7  from MIDI");
}

// Solves sqrt(persist)^n = 1/255 for n, rounds up and adds two frames. A persist of 0.25 gives 8 +
// 2 = 10, and 0.98 gives 549 + 2 = 551. Persist must stay below 1, where the logarithm in the
// divisor becomes zero; setXYParam caps it at 0.98. Near zero the early return avoids log(0).
int xyFadeFrames (float persist)
{
    if (persist < 0.001f)
        return 1;
    return (int) std::ceil (std::log (1.0 / 255.0) / std::log (std::sqrt ((double) persist))) + 2;
}

juce::Colour Oscilloscope::State::accent () const
{
    return Theme::get ().accent ();
}

//============================================================================= capture and Wave

void Oscilloscope::State::afterCopy (bool bothChannels)
{
    // The first call seeds the counter with writeIndex and later calls add the wrapped advance.
    // The counter therefore stays congruent with writeIndex, which is what lets wrap turn an
    // absolute position into a ring index. An advance of a whole ring or more between two calls is
    // counted only by its remainder.
    if (lastWriteIndex >= 0)
        sampleCounter += wrap ((std::int64_t) writeIndex - lastWriteIndex);
    else
        sampleCounter = writeIndex;
    lastWriteIndex = writeIndex;

    float peak = 0.0f;
    for (int i = 1; i <= 4096; ++i)
    {
        const int at = wrap ((std::int64_t) writeIndex - i);
        peak = std::max (peak, std::abs (ringA[(size_t) at]));
        if (bothChannels)
            peak = std::max (peak, std::abs (ringB[(size_t) at]));
    }
    // Counts consecutive captures whose latest 4096 samples stay below 0.0001, about -80 dB. One
    // louder sample resets it to zero.
    silentFrames = peak < 0.0001f ? silentFrames + 1 : 0;
}

float Oscilloscope::State::targetFrequency () const
{
    switch (waveSync)
    {
        case WaveSync::Follow:
            return followFrequency;
        case WaveSync::MIDI:
            // A live frequency above 20 Hz takes precedence over the stored note. Snap and Free
            // have no pitch and end at 0.
            return liveFrequency > 20.0f ? liveFrequency : noteFrequency;
        case WaveSync::Snap:
        case WaveSync::Free:
            break;
    }
    return 0.0f;
}

// Finds a rising zero crossing near where the previous trigger predicts one, so a periodic wave
// stands still between frames. Returns a ring position that may have a fractional part. The
// trigger is remembered as an absolute position, since a ring index would become ambiguous after a
// wrap.
double Oscilloscope::State::findPeriodTrigger (int window, int period, float hz)
{
    const std::int64_t n0 = sampleCounter;
    // The latest start that still leaves a full window of written samples, and the oldest sample
    // the ring still holds.
    const std::int64_t newest = n0 - window, oldest = n0 - ringSize;
    // Without a usable pitch the view runs free on the newest window. waveStep passes a period of
    // 0 to reach this branch on purpose.
    if (hz <= 20.0f || sampleRate <= 0.0 || period <= 3)
    {
        lastTrigger = -1;
        return wrap (newest);
    }
    // A period change of more than one sixteenth drops the lock. From 160 samples, 170 keeps it
    // (16 * 10 = 160) and 171 drops it (176).
    if (lastPeriod > 0 && 16 * std::abs (lastPeriod - period) > lastPeriod)
        lastTrigger = -1;
    lastPeriod = period;

    // Steps forward from the last trigger by whole periods to the latest point not after newest.
    // With a trigger at 1000, newest at 1450 and a period of 100, the guess is 1400.
    const std::int64_t guess =
        (lastTrigger < 0 || newest < lastTrigger) ? newest : newest - ((newest - lastTrigger) % period);
    const int m = period > 5 ? period / 2 : 2;
    const std::int64_t h = (guess - period - m < oldest) ? newest : guess;
    const std::int64_t l = h - period - m;
    if (l < oldest)
    {
        lastTrigger = -1;
        return wrap (newest);
    }

    // The search covers one and a half periods before h and half a period after it. The extra
    // leading period gives the filter time to settle.
    const int count = 2 * m + period + 1;
    scratch.resize ((size_t) count);
    // Smoothing factor of a one-pole low-pass with its cutoff at 1.5 times the pitch. It weakens
    // harmonics that would otherwise add zero crossings within a period.
    const double a = (1.0 / sampleRate) / (1.0 / (twoPi * 1.5 * hz) + 1.0 / sampleRate);
    float y = ringA[(size_t) wrap (l)];
    scratch[0] = y;
    float amp = 0.0f;
    for (int i = 1; i < count; ++i)
    {
        y += (ringA[(size_t) wrap (l + i)] - y) * (float) a;
        scratch[(size_t) i] = y;
        amp = std::max (amp, std::abs (y));
    }

    // A crossing counts only after the signal has dipped below 5% of its filtered peak, so small
    // ripples around zero cannot trigger.
    const float arm = -std::max (0.05f * amp, 0.0001f);
    bool armed = false, found = false;
    double best = 0.0;
    std::int64_t bestDistance = 0;
    for (int j = 0; j + 1 < count; ++j)
    {
        const float y0 = scratch[(size_t) j], y1 = scratch[(size_t) j + 1];
        if (y0 < arm)
            armed = true;
        if (armed && y0 <= 0.0f && y1 > 0.0f)
        {
            armed = false;
            // Crossings in the settling period are skipped, but they still use up the armed state.
            if (j + 1 < period)
                continue;
            // Linear interpolation places the crossing between two samples: -0.1 followed by 0.3
            // gives a fraction of 0.25. The divisor is positive because y0 <= 0 < y1.
            const double b = (double) l + j + (-y0 / (y1 - y0));
            const std::int64_t distance = std::abs ((std::int64_t) b - h);
            if (! found || distance < bestDistance)
            {
                found = true;
                best = b;
                bestDistance = distance;
            }
        }
    }

    if (! found)
    {
        // With an existing lock, a frame without a crossing coasts on the predicted position.
        // Without one, the newest window is used and no lock is made.
        if (lastTrigger >= 0)
        {
            lastTrigger = h;
            return wrap (h);
        }
        return wrap (newest);
    }
    double t = best;
    // The search reaches past newest, so a late crossing moves back one period to keep the window
    // from running past the written samples.
    if (t > (double) newest && t - period >= (double) oldest)
        t -= period;
    const double whole = std::floor (t);
    lastTrigger = (std::int64_t) whole;
    // Only the whole part is wrapped; the fraction is added afterwards to keep subsample
    // steadiness.
    return wrap ((std::int64_t) whole) + (t - whole);
}

// Starts the window on the latest beat division. snapFilled tells how many samples of it have
// arrived since that division; -1 means the window needs no such split.
double Oscilloscope::State::findGridStart (int window)
{
    if (! processorPlaying || sampleRate <= 0.0 || bpm <= 0.0 || window < 8)
    {
        snapFilled = -1;
        return wrap ((std::int64_t) writeIndex - window);
    }
    const double div = snapDivisionBeats (snapDivision);
    const double spb = 60.0 / bpm * sampleRate;
    std::int64_t divLen = std::llround (spb * div);
    if (divLen < 9)
        divLen = 8;
    // Samples between the division line before stampBeat and the stamp itself. At 120 bpm and 48
    // kHz a beat is 24000 samples, so beat 5.3 with a 0.25 division lies 0.05 beats, or 1200
    // samples, past its line.
    const std::int64_t m = std::llround ((stampBeat - std::floor (stampBeat / div) * div) * spb);
    const std::int64_t n0 = sampleCounter;
    std::int64_t r = n0 - wrap ((std::int64_t) writeIndex - stampRingIndex) - m;
    std::int64_t since = n0 - r;
    // Divisions that have passed since the stamp are skipped by keeping only the remainder, which
    // moves r to the most recent line.
    if (since >= divLen)
    {
        since %= divLen;
        r = n0 - since;
    }
    // A full window before the division must also still be in the ring; otherwise the trailing
    // window is shown.
    if (since < 0 || r - window < n0 - ringSize)
    {
        snapFilled = -1;
        return wrap ((std::int64_t) writeIndex - window);
    }
    snapFilled = (int) std::min<std::int64_t> (window, since);
    if (snapFilled == window)
        snapFilled = -1;
    return wrap (r);
}

float Oscilloscope::State::windowRms (double start, float window) const
{
    const int n = std::max (1, (int) window);
    const auto from = (std::int64_t) start;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float v = ringA[(size_t) wrap (from + i)];
        sum += (double) v * v;
    }
    return (float) std::sqrt (sum / n);
}

juce::Colour Oscilloscope::State::levelColour (double start, float window) const
{
    const float r = windowRms (start, window);
    const juce::Colour amber (0xFFFBBF24), red (0xFFEF4444);
    // Blends accent to amber up to an RMS of 0.25, then amber to red up to 0.5. An RMS of 0.125 is
    // halfway to amber, and above 0.5 the colour stays red.
    if (r < 0.25f)
        return accent ().interpolatedWith (amber, r * 4.0f);
    return amber.interpolatedWith (red, std::min (1.0f, (r - 0.25f) * 4.0f));
}

bool Oscilloscope::State::waveStep ()
{
    if (waveSync == WaveSync::Follow)
    {
        const float heard = followTop ? highestFrequency : lowestFrequency;
        if (heard > 20.0f)
            followFrequency = heard;
        else
        {
            // When no pitch is heard the frequency decays by 4% per step instead of dropping out
            // at once, bridging short gaps. From 440 Hz it falls under the 20 Hz trigger limit
            // after 76 steps.
            followFrequency *= 0.96f;
            if (followFrequency < 15.0f)
                followFrequency = 0.0f;
        }
    }
    const float f = targetFrequency ();
    waveWindow = 8192.0f;
    switch (waveSync)
    {
        case WaveSync::Free:
            waveWindow = 4096.0f;
            waveStart = wrap ((std::int64_t) writeIndex - 4096);
            snapFilled = -1;
            break;
        case WaveSync::Follow:
        case WaveSync::MIDI:
            if (f > 20.0f && sampleRate > 0.0)
            {
                const int period = (int) (sampleRate / f);
                // Shows three periods if they fit in 8192 samples, otherwise two. At 48 kHz, 100
                // Hz gives 3 * 480 = 1440; at 96 kHz, 30 Hz gives 2 * 3200 = 6400.
                waveWindow = (float) juce::jlimit (64, 8192, period * (3 * period <= 8192 ? 3 : 2));
                waveStart = findPeriodTrigger ((int) waveWindow, period, f);
            }
            else
                waveStart = findPeriodTrigger (8192, 0, f);
            snapFilled = -1;
            break;
        case WaveSync::Snap:
            // One division long, capped at 8192 samples. At 120 bpm and 48 kHz a 1/16 is 6000
            // samples, while a 1/8 would be 12000 and shows only its first 8192.
            waveWindow = (float) juce::jlimit (
                64.0, 8192.0, 60.0 / std::max (bpm, 30.0) * snapDivisionBeats (snapDivision) * sampleRate);
            waveStart = findGridStart ((int) waveWindow);
            break;
    }
    // Must follow the switch, because levelColour measures the window just chosen.
    if (hasCustomColour)
        drawColour = customColour;
    else
        drawColour = colourByVolume ? levelColour (waveStart, waveWindow) : accent ();
    ++waveFrame;
    return silentFrames < 13 || (waveSync == WaveSync::Snap && processorPlaying);
}

juce::String Oscilloscope::State::waveLeftText () const
{
    switch (waveSync)
    {
        case WaveSync::Follow:
            if (followFrequency <= 20.0f)
                return "---";
            return juce::String (followFrequency, 1) + " Hz" + (followTop ? " (top)" : " (root)");
        case WaveSync::MIDI:
            if (lockedNoteId >= 0 && targetFrequency () > 20.0f)
                return juce::String (targetFrequency (), 1) + " Hz (locked)";
            if (noteFrequency > 20.0f)
                return juce::String (noteFrequency, 1) + " Hz (MIDI)";
            return learning ? "Click a note..." : "No note";
        case WaveSync::Snap:
            return "Snap: " + snapDivisionLabel (snapDivision);
        case WaveSync::Free:
            break;
    }
    return "Free";
}

juce::String Oscilloscope::State::waveRightText () const
{
    const float rms = windowRms (waveStart, waveWindow);
    // The floor avoids the logarithm of zero and joins smoothly, as 0.0001 is exactly -80 dB.
    const double db = rms <= 0.0001f ? -80.0 : 20.0 * std::log10 ((double) rms);
    return juce::String (db, 1) + " dB";
}

//============================================================================= XY

void Oscilloscope::State::setXYParam (int index, float x)
{
    x = juce::jlimit (0.0f, 1.0f, x);
    if (index == 0)
        xyOffsetMs = 10.0f * x;
    else if (index == 1)
        xyPersist = 0.98f * x;
    else if (index == 2)
        xyGlow = 4.0f * x;
}

bool Oscilloscope::State::xyStep ()
{
    const int delay = (int) (xyOffsetMs * 0.001 * sampleRate);
    const int count = std::min ((int) (sampleRate * 0.03), 8192);
    // Channel A is read from start and B from start + delay, so B ends at the write position and A
    // lags by the offset. At 48 kHz, 10 ms is 480 samples.
    const std::int64_t start = wrap ((std::int64_t) writeIndex - count - delay);
    float peak = 0.0001f;
    for (int j = 0; j < count; ++j)
        peak = std::max (
            {peak, std::abs (ringA[(size_t) wrap (start + j)]), std::abs (ringB[(size_t) wrap (start + delay + j)])});
    // Scales the larger channel peak to 1. The 0.0001 starting peak limits the gain to 10000 in
    // silence.
    xyGain = 1.0f / peak;

    xyPath.clear ();
    juce::Point<float> last;
    for (int j = 0; j < count; ++j)
    {
        const juce::Point<float> p (xyGain * ringB[(size_t) wrap (start + delay + j)],
                                    -(xyGain * ringA[(size_t) wrap (start + j)]));
        // Points closer than 0.01 to the last kept one are dropped. last moves only on kept
        // points, so slow movement adds up until it is drawn.
        if (j == 0)
            xyPath.startNewSubPath (p);
        else if (p.getDistanceSquaredFrom (last) >= 0.0001f)
            xyPath.lineTo (p);
        else
            continue;
        last = p;
    }
    ++xyFrame;
    drawColour = baseColour ();
    // Keeps running through silence for as many frames as the trail needs to fade.
    return xyFadeFrames (xyPersist) >= silentFrames;
}

//============================================================================= Groove

bool Oscilloscope::State::grooveStep (const std::optional<double>& beat,
                                      const std::function<std::vector<GrooveHit> (double, double)>& hits, double nowMs)
{
    drawColour = baseColour ();
    grooveNow = nowMs;
    if (beat.has_value () && hits)
    {
        const double v = *beat;
        double u = lastGrooveBeat;
        // On the first beat, or after a jump backwards, only the last 0.02 beats are queried
        // instead of a long or reversed range. An unchanged beat queries nothing, so hits are not
        // added twice.
        if (u < 0.0 || u > v)
            u = v - 0.02;
        if (u < v)
        {
            for (const auto& hit : hits (u, v))
            {
                GrooveMark mark;
                const double angle = twoPi * hit.phase;
                mark.sinA = (float) std::sin (angle);
                mark.cosA = (float) std::cos (angle);
                mark.velocity = hit.velocity;
                mark.phase = hit.phase;
                mark.start = hit.start;
                mark.end = hit.end;
                mark.time = nowMs;
                mark.sustaining = sustainHits && v < hit.end;
                grooveMarks.push_back (mark);
            }
            lastGrooveBeat = v;
        }
        if (v != lastBeatSeen)
        {
            lastBeatSeen = v;
            lastBeatChangeTime = nowMs;
        }
        // A beat that has not moved for 250 ms counts as stopped and releases held marks.
        const bool stalled = nowMs - lastBeatChangeTime > 250.0;
        for (auto& mark : grooveMarks)
        {
            if (! mark.sustaining)
                continue;
            if (! sustainHits || stalled || v < mark.start || v >= mark.end)
            {
                mark.sustaining = false;
                // Restarting the time makes the fade begin at release rather than at the hit.
                mark.time = nowMs;
            }
            else
            {
                // One beat is one full turn. A mark with phase 0.25 held for half a beat stands at
                // 0.75 of a turn.
                const double angle = twoPi * ((v - mark.start) + mark.phase);
                mark.sinA = (float) std::sin (angle);
                mark.cosA = (float) std::cos (angle);
            }
        }
    }
    const double life = fadeSeconds * 1000.0;
    // Sustaining marks do not expire by age, but the cap below drops the oldest marks whether held
    // or not.
    grooveMarks.erase (std::remove_if (grooveMarks.begin (), grooveMarks.end (),
                                       [&] (const GrooveMark& m) { return ! m.sustaining && nowMs - m.time > life; }),
                       grooveMarks.end ());
    if (grooveMarks.size () > 160)
        grooveMarks.erase (grooveMarks.begin (), grooveMarks.end () - 160);
    return ! grooveMarks.empty ();
}

void Oscilloscope::State::setFadeFromX (int x)
{
    if (fadeSlider.getWidth () <= 0)
        return;
    fadeSeconds =
        juce::jlimit (0.15f, 4.0f, 0.15f + 3.85f * (float) (x - fadeSlider.getX ()) / (float) fadeSlider.getWidth ());
}

void Oscilloscope::State::setSustain (bool on, double nowMs)
{
    sustainHits = on;
    if (! on)
        for (auto& mark : grooveMarks)
            if (mark.sustaining)
            {
                mark.sustaining = false;
                mark.time = nowMs;
            }
}

//============================================================================= Chord

double Oscilloscope::State::syncedOrbitAngle (double nowMs)
{
    double beats;
    if (hostBeat.has_value ())
        beats = *hostBeat;
    else if (ownBeat.has_value ())
        beats = *ownBeat;
    else
    {
        // Without a beat source the position runs on from the last known beat at the current
        // tempo. The step is capped at 250 ms so a long pause causes no leap.
        const double dt = (lastSyncTime > 0.0 && nowMs >= lastSyncTime) ? std::min (250.0, nowMs - lastSyncTime) : 0.0;
        beats = songBeats + dt / 60000.0 * std::max (bpm, 20.0);
    }
    songBeats = beats;
    lastSyncTime = nowMs;
    // Bar length in quarter notes, so 6/8 gives 3. In 4/4, ratio index 0 then takes 16 beats per
    // turn.
    const double beatsPerBar = std::max (1.0, timeSigNumerator * 4.0 / std::max (1, timeSigDenominator));
    static constexpr double revolutions[] = {4.0, 2.0, 1.0, 0.5, 0.25};
    const double r = revolutions[juce::jlimit (0, 4, syncRatioIndex)];
    const double turns = beats / (beatsPerBar * r);
    return (turns - std::floor (turns)) * twoPi;
}

void Oscilloscope::State::setSpinFromX (int x)
{
    if (spinSlider.getWidth () <= 0)
        return;
    const float p = juce::jlimit (0.0f, 1.0f, (float) (x - spinSlider.getX ()) / (float) spinSlider.getWidth ());
    // Five equal slider zones; the far right end yields 5 and is clamped to 4.
    if (orbitSync)
        syncRatioIndex = juce::jlimit (0, 4, (int) std::floor (5.0f * p));
    else
        spin = (p < 0.03f ? 0.0f : p) * 0.02f;
}

void Oscilloscope::State::setOrbitSync (bool on, double nowMs)
{
    orbitSync = on;
    if (on)
    {
        // Clearing the time makes the first free-running step zero. The offset then absorbs the
        // difference to the current yaw, so enabling sync does not make the orbit jump.
        lastSyncTime = 0.0;
        syncOffset = orbitYaw - (float) syncedOrbitAngle (nowMs);
    }
}

void Oscilloscope::State::buildChordCurve (double seconds)
{
    chordCurve.clear ();
    if (chordPitches.empty ())
        return;
    const double low = chordPitches.front ();
    const size_t n = chordPitches.size ();
    // x carries the first pitch, taken as frequency 1. One note keeps all ratios at 1, two notes
    // put the second on y, and three or more put the middle one on y and the last on z. Twelve
    // semitones give a ratio of 2.
    double rB = 1.0, rA = 1.0, zPhase = 0.25;
    if (n == 2)
        rB = std::pow (2.0, (chordPitches.back () - low) / 12.0);
    else if (n >= 3)
    {
        rB = std::pow (2.0, (chordPitches[n / 2] - low) / 12.0);
        rA = std::pow (2.0, (chordPitches.back () - low) / 12.0);
        zPhase = 0.0;
    }
    const double t = std::fmod (seconds * 6.0, 1000000.0);
    chordScale = 0.001f;
    const float sy = std::sin (orbitYaw), cy = std::cos (orbitYaw), st = std::sin (orbitTilt),
                ct = std::cos (orbitTilt);
    chordCurve.reserve (1401);
    for (int i = 0; i <= 1400; ++i)
    {
        const double h = 8.0 * i / 1400.0 + t;
        const auto x = (float) std::sin (twoPi * h);
        const auto y = (float) std::sin (twoPi * rB * h + 0.4);
        const auto z = (float) std::sin (twoPi * (rA * h + zPhase));
        // Largest distance from the origin. Rotation preserves length, so the scale does not
        // depend on the viewing angle.
        chordScale = std::max (chordScale, std::sqrt (x * x + y * y + z * z));
        const float x1 = z * sy + x * cy, z1 = z * cy - x * sy;
        const float y2 = y * ct - z1 * st, z2 = z1 * ct + y * st;
        chordCurve.push_back ({x1, y2, z2});
    }
}

bool Oscilloscope::State::chordStep (double nowMs)
{
    drawColour = baseColour ();
    // While dragging, orbitDrag controls the yaw. Spin is added per call, so its speed follows the
    // frame rate.
    if (! orbitDragging)
    {
        if (orbitSync)
            orbitYaw = (float) std::fmod (syncOffset + syncedOrbitAngle (nowMs), twoPi);
        else
            orbitYaw = (float) std::fmod (orbitYaw + spin, twoPi);
    }
    buildChordCurve (nowMs / 1000.0);
    return ! chordPitches.empty ();
}

void Oscilloscope::State::orbitDrag (juce::Point<int> at)
{
    orbitYaw = (float) (at.x - orbitStart.x) * 0.008f + orbitStartYaw;
    // Re-anchors the offset so synced motion resumes from the dragged yaw. The nowMs given to
    // chordStep has to come from this same clock.
    if (orbitSync)
        syncOffset = orbitYaw - (float) syncedOrbitAngle (juce::Time::getMillisecondCounterHiRes ());
    const float half = juce::MathConstants<float>::halfPi;
    float tilt = juce::jlimit (-half, half, (float) (at.y - orbitStart.y) * 0.008f + orbitStartTilt);
    // Within 0.05236 radians, about 3 degrees, of either limit the tilt snaps to it.
    if (tilt > half - 0.05236f)
        tilt = half;
    else if (tilt < -half + 0.05236f)
        tilt = -half;
    orbitTilt = tilt;
}

} // namespace quirkstave
