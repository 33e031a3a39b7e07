// The header's oscilloscope: its capture step, its settings menu and its trace.
#include "appearance/Theme.h"
#include "gui/editor/HeaderWidgets.h"
#include "gui/kit/UiFonts.h"
#include "model/JustRatioNames.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"

#include <cmath>
#include <numeric>

namespace quirkstave
{
namespace
{
// Reads the processor's scope ring on a timer, chooses which stretch of sound to show and draws it
// in the header. On each tick timerCallback gathers the shared values into a Feed, and step
// chooses between a window locked to a note, one still picture per beat, and the newest samples
// scrolling by. The result is left in buffer, bufferStart, windowStart and windowLength for paint,
// with positions given on the running count totalSamples instead of as ring indexes. measureLevel
// supplies the peak and the automatic gain. Menu choices go to AppSettings, which later steps and
// paints read.
constexpr juce::uint32 ringMask = (juce::uint32) HeaderScope::bufferSize - 1;
// Masking equals a modulo only for a power of two: a size of 8 gives the mask 7, and index 9 wraps
// to 1.
static_assert ((HeaderScope::bufferSize & (HeaderScope::bufferSize - 1)) == 0, "the ring wraps by a mask");
// How long the lock keeps the last frequency once none is reported, so the picture does not fall
// apart at a note's end.
constexpr double holdMs = 600.0;
} // namespace

HeaderScope::HeaderScope ()
{
    setTooltip ("Output waveform, locked to the lowest note - click: open a Visualizer (O), right-click: settings");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setOpaque (false);
}

HeaderScope::~HeaderScope ()
{
    stopTimer ();
}

// Starts afresh: lastRingIndex = -1 makes the next step take totalSamples from the write index,
// and a negative trigger makes the lock search anew. Ticks come about 60 times a second.
void HeaderScope::startCapture ()
{
    if (processor == nullptr)
        return;
    processor->getParts ().getObservation ().scope.active = true;
    lastRingIndex = -1;
    trigger = -1.0;
    startTimer (16);
}

// The active flag is shared with the visualizer, so it stays up while one is open.
void HeaderScope::stopCapture ()
{
    stopTimer ();
    if (processor != nullptr && ! (isVisualizerOpen && isVisualizerOpen ()))
        processor->getParts ().getObservation ().scope.active = false;
}

void HeaderScope::timerCallback ()
{
    if (processor == nullptr)
        return;
    auto& s = processor->getParts ().getObservation ().scope;
    Feed feed;
    feed.ring = s.left ();
    // The acquire load keeps the later reads, the samples included, from being moved ahead of the
    // index. beatCounter is loaded the same way before the beat's ring index.
    feed.writeIndex = s.writeIndex.load (std::memory_order_acquire);
    feed.sampleRate = processor->getSampleRate ();
    feed.lowest = s.lowestFrequency.load ();
    feed.highest = s.highestFrequency.load ();
    feed.last = s.currentFrequency.load ();
    feed.beatCounter = s.beatCounter.load (std::memory_order_acquire);
    feed.beatRingIndex = s.lastBeatRingIndex.load ();
    feed.playing = s.playing.load ();
    // Raised again on each tick, so the flag recovers if something else has cleared it.
    s.active = true;
    step (feed, juce::Time::getMillisecondCounterHiRes ());
}

void HeaderScope::askRepaint ()
{
    ++repaintsAsked;
    repaint ();
}

// Unrolls the newest n samples into buffer, oldest first, or zeros without a ring. The unsigned
// subtraction may wrap below zero and the mask still lands right: in a ring of 16, write index 5
// and n = 8 read slots 13, 14, 15, 0 and on to 4.
void HeaderScope::copyNewest (const Feed& feed, int n)
{
    n = juce::jlimit (1, bufferSize, n);
    const juce::uint32 start = feed.writeIndex - (juce::uint32) n;
    for (int i = 0; i < n; ++i)
        buffer[(size_t) i] = feed.ring != nullptr ? feed.ring[(start + (juce::uint32) i) & ringMask] : 0.0f;
    count = n;
}

// Takes the peak of the part of the range that lies in buffer. The gain drops to its target at
// once, so a loud attack is not cut off, but climbs by only 4% of the gap per call. Peak 0.5 has
// the target 2: a gain of 5 becomes 2, a gain of 1 becomes 1.04. Silence aims at 12, the upper
// limit.
void HeaderScope::measureLevel (int from, int n)
{
    const int a = juce::jlimit (0, count, from), b = juce::jlimit (a, count, from + n);
    float p = 0.0f;
    for (int i = a; i < b; ++i)
        p = juce::jmax (p, std::abs (buffer[(size_t) i]));
    peak = p;
    const float target = 1.0f / juce::jmax (p, 1.0f / 12.0f);
    if (autoGain > target)
        autoGain = target;
    else
        autoGain += 0.04f * (target - autoGain);
}

// Silence or a stalled ring asks for one last repaint and then rests, unless the mouse is over the
// scope.
void HeaderScope::decideRepaint (bool newData)
{
    if (peak < 0.00001f || ! newData)
    {
        if (! quietPainted || isMouseOver (false))
            askRepaint ();
        quietPainted = true;
    }
    else
    {
        quietPainted = false;
        askRepaint ();
    }
}

// Finds after how many periods of f the whole chord repeats: the least common multiple of the
// ratios' denominators. Tones at 1/1, 5/4 and 3/2 give lcm (1, 4, 2) = 4. A tone more than 16
// cents off its ratio, or a result above 16, gives 1, which means locking to f alone.
int HeaderScope::chordFactorFor (double f, const std::vector<double>& pitches)
{
    if (f <= 0.0 || pitches.size () < 2)
        return 1;
    // f as a fractional MIDI note number, the unit of pitches: 440 Hz is 69 and 220 Hz is 57.
    const double h = 12.0 * std::log2 (f / 440.0) + 69.0;
    int q = 1;
    for (double p : pitches)
    {
        const auto r = nearestJustRatio (p - h, 45.0);
        if (! r.found || std::abs (r.cents) > 16.0)
            return 1;
        q = std::lcm (q, r.denominator);
        if (q > 16)
            return 1;
    }
    return q;
}

void HeaderScope::step (const Feed& feed, double now)
{
    const auto& settings = AppSettings::instance ();
    const double sr = feed.sampleRate > 0.0 ? feed.sampleRate : 44100.0;
    const juce::int64 w = (juce::int64) (feed.writeIndex & ringMask);
    const juce::int64 previousIndex = lastRingIndex;
    // Extends the wrapping ring position into a steady count. In a ring of 16, going from 14 to 3
    // adds (3 - 14 + 16) % 16 = 5. This holds while fewer than bufferSize samples arrive between
    // steps.
    if (lastRingIndex < 0)
        totalSamples = (juce::int64) feed.writeIndex;
    else
        totalSamples += (w - lastRingIndex + bufferSize) % bufferSize;
    lastRingIndex = w;
    const bool newData = previousIndex != w;

    double f = 0.0;
    if (settings.headerScopeLock && feed.lowest > 0.0)
    {
        const int which = settings.headerScopeLockNote;
        f = which == 1 ? feed.highest : (which == 2 ? feed.last : feed.lowest);
        if (f <= 20.0)
            f = feed.lowest;
    }
    // A usable frequency renews the hold. Without one, the held value serves until 600 ms after
    // the last renewal and is then dropped.
    if (f > 20.0)
    {
        heldFrequency = (float) f;
        heldAt = now;
    }
    else if (settings.headerScopeLock && heldFrequency > 20.0f && now - heldAt < holdMs)
        f = heldFrequency;
    else
        heldFrequency = 0.0f;
    locked = f > 20.0;

    if ((int) feed.beatCounter != lastBeatCount)
    {
        lastBeatCount = (int) feed.beatCounter;
        // Turns the beat's ring index into a position on the running count: if the write index is
        // 5 past the beat and totalSamples is 1000, the beat lies at 995.
        beatPosition = (double) (totalSamples - (juce::int64) ((feed.writeIndex - feed.beatRingIndex) & ringMask));
        snapshotPending = true;
    }

    // Dropping the picture here keeps an old beat from reappearing when the lock ends or playback
    // restarts.
    if (locked || lastBeatCount < 1 || ! feed.playing)
    {
        snapshotExists = false;
        period = 0.0;
    }
    if (locked)
        return lockedStep (feed, f, sr);

    const int range = settings.headerScopeRangeMs;
    if (lastBeatCount < 1 || ! feed.playing)
    {
        trigger = -1.0;
        // Without beats the newest samples simply scroll by: 100 ms at 44100 Hz is 4410 samples.
        const int n = juce::jlimit (64, bufferSize, (int) (range * sr / 1000.0));
        copyNewest (feed, n);
        bufferStart = windowStart = (double) (totalSamples - n);
        windowLength = n;
        measureLevel (0, n);
        return decideRepaint (newData);
    }

    // A picture per beat, starting an eighth of its length before the beat.
    trigger = -1.0;
    period = 0.0;
    const int n = juce::jlimit (64, 8192, (int) (range * sr / 1000.0));
    // An empty window makes paint draw only the centre line until the first beat picture is ready.
    if (! snapshotExists)
        count = windowLength = 0;
    const double t = beatPosition - (double) (n / 8);
    // Waits until the full length has been recorded. With n = 4410 and a beat at 100000, t is
    // 99449 and the picture is taken once totalSamples reaches 103859.
    if (snapshotPending && (double) totalSamples >= n + t)
    {
        snapshotPending = false;
        // The copy reaches from t to the newest sample, so that buffer[0] is t. If the ring no
        // longer holds t, this beat gets no picture.
        if ((double) totalSamples - t <= bufferSize)
        {
            copyNewest (feed, (int) ((double) totalSamples - t));
            bufferStart = windowStart = t;
            windowLength = n;
            snapshotExists = true;
            measureLevel (0, n);
            askRepaint ();
        }
        return;
    }
    if (snapshotExists)
    {
        // The picture stands still but its gain may still be easing upwards; repaints stop once a
        // step changes the gain by 1% or less.
        const float before = autoGain;
        measureLevel ((int) (windowStart - bufferStart), windowLength);
        if (std::abs (autoGain - before) > 0.01f * juce::jmax (before, 1.0e-6f))
            askRepaint ();
        return;
    }
    decideRepaint (false);
}

// Keeps the wave still by starting each window at the same point of its cycle. The old trigger is
// moved on by whole repeats, then corrected towards a nearby rising zero crossing of the
// low-passed signal.
void HeaderScope::lockedStep (const Feed& feed, double f, double sr)
{
    const auto& settings = AppSettings::instance ();
    // The chord factor, recomputed only when the pitches or the frequency change.
    int q = 1;
    if (soundingPitches && f > 0.0)
    {
        const auto pitches = soundingPitches ();
        if (pitches.size () >= 2)
        {
            if (pitches == cachedPitches && std::abs (f - cachedFrequency) < f * 0.0001)
                q = cachedFactor;
            else
            {
                cachedPitches = pitches;
                cachedFrequency = f;
                q = cachedFactor = chordFactorFor (f, pitches);
            }
        }
    }
    const double T = sr / f;
    int c = settings.headerScopeCycles > 0 ? settings.headerScopeCycles
                                           : (f < 55.0    ? 1
                                              : f < 200.0 ? 2
                                              : f < 500.0 ? 4
                                                          : 8);
    // Long periods show fewer cycles: at 30 Hz and 44100 Hz one period is 1470 samples, so 8
    // cycles (11760) are halved to 4 (5880).
    while (c > 1 && c * T > 7372.8)
        c /= 2;
    const int W = juce::jmax (8, (int) std::ceil (c * T));
    if (q > 1 && (q + 1) * T + W + 16 > bufferSize)
        q = 1;
    // The trigger moves in steps of the chord's repeat, not of one period, or the other tones
    // would shift against the window.
    const double P = q * T;
    // A whole tone changes T by about 11% and resets the trigger; a semitone, just under 6%, only
    // counts as moved.
    const bool reset = trigger < 0.0 || std::abs (T - previousPeriod) > 0.06 * previousPeriod || q != chordFactor;
    const bool moved = previousPeriod > 0.0 && std::abs (T - previousPeriod) > 0.002 * previousPeriod;
    chordFactor = q;
    previousPeriod = T;

    // The latest start that still has a full window of samples after it. With trigger 1000, newest
    // 5000 and P 1600, two repeats fit and the trigger becomes 4200.
    const double newest = (double) (totalSamples - W);
    if (reset)
        trigger = newest;
    else if (const double k = std::floor ((newest - trigger) / P); k > 0.0)
        trigger += k * P;
    if (newest < trigger)
        trigger -= P;

    const double half = T / 2.0, quarter = T / 4.0;
    const int pre = juce::jmax (2, (int) quarter), post = juce::jmax (2, (int) half);
    // Room for the filter's run-in, for a trigger up to one repeat behind newest, and for the
    // search after it; the window itself is added below.
    const int need = pre + (int) P + post;
    const int n = juce::jmin (need + W + 8, bufferSize);
    copyNewest (feed, n);
    bufferStart = (double) (totalSamples - n);
    if (bufferStart > trigger - post - pre)
        trigger = newest;

    const int s0 = juce::jmax ((int) std::floor (trigger - post - bufferStart) - pre, 0);
    const int s1 = juce::jmin ((int) std::ceil (trigger + post - bufferStart), count - 1);
    if (s0 < count)
    {
        // A one-pole low-pass at 1.5 times f, which weakens the overtones that would add zero
        // crossings of their own. At 110 Hz and 44100 Hz the cutoff is 165 Hz and alpha about
        // 0.023.
        const double rc = 1.0 / (juce::MathConstants<double>::twoPi * 1.5 * f), dt = 1.0 / sr;
        const double alpha = dt / (rc + dt);
        double y = buffer[(size_t) s0], top = std::abs (y), best = 0.0;
        bool armed = false, haveBest = false;
        for (int i = s0 + 1; i <= s1; ++i)
        {
            const double y2 = y + alpha * (buffer[(size_t) i] - y);
            top = juce::jmax (top, std::abs (y2));
            // A rising crossing counts only after the signal has dipped below minus 5% of its
            // largest value so far, so small wiggles around zero are passed over.
            const double threshold = juce::jmax (0.05 * top, 0.0001);
            if (y < -threshold)
                armed = true;
            if (armed && y <= 0.0 && 0.0 < y2)
            {
                // Places the crossing between two samples: y = -0.02 and y2 = 0.06 put it 0.25
                // after sample i - 1.
                const double x = bufferStart + (i - 1) + (-y / (y2 - y));
                if (x >= trigger - post && (! haveBest || std::abs (x - trigger) < std::abs (best - trigger)))
                    best = x, haveBest = true;
                armed = false;
            }
            y = y2;
        }
        if (haveBest)
        {
            // After a reset or a clear change of pitch the trigger jumps to the crossing.
            // Otherwise it closes a quarter of the distance, 2 samples for an error of 8, and
            // ignores a crossing a quarter period or more away, so the picture does not hop.
            if (reset || (moved && std::abs (best - trigger) < half))
                trigger = best;
            else if (std::abs (best - trigger) < quarter)
                trigger += 0.25 * (best - trigger);
        }
    }
    // The correction may have pushed the trigger past the last full window, or before the copied
    // samples; both are put right before paint relies on it.
    if (trigger > newest)
        trigger -= P;
    if (bufferStart > trigger)
        trigger = bufferStart;
    windowStart = trigger;
    windowLength = W;
    period = T;
    measureLevel ((int) (trigger - bufferStart), W);
    decideRepaint (true); // a locked picture moves with every step; only silence paints once
}

//==================================================================================================
void HeaderScope::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown ())
    {
        if (onOpenVisualizer)
            onOpenVisualizer ();
        return;
    }
    // The menu answers later, when the scope may already be gone; the safe pointer is null then
    // and the answer is dropped.
    juce::Component::SafePointer<HeaderScope> safe (this);
    buildMenu ().showMenuAsync (juce::PopupMenu::Options ().withTargetScreenArea (getScreenBounds ()),
                                [safe] (int id)
                                {
                                    if (auto* scope = safe.getComponent ())
                                        scope->handleMenuResult (id);
                                });
}

// Each id is a group's base plus an index, which handleMenuResult subtracts again. Its tables of
// cycles, ranges and gains must keep the same order as these.
juce::PopupMenu HeaderScope::buildMenu () const
{
    const auto& s = AppSettings::instance ();
    juce::PopupMenu m;
    m.addSectionHeader ("Lock to");
    m.addItem (510, "Lowest note", true, s.headerScopeLock && s.headerScopeLockNote == 0);
    m.addItem (511, "Highest note", true, s.headerScopeLock && s.headerScopeLockNote == 1);
    m.addItem (512, "Last played note", true, s.headerScopeLock && s.headerScopeLockNote == 2);
    m.addItem (513, "Off (scrolling)", true, ! s.headerScopeLock);
    m.addSectionHeader ("Cycles shown (locked)");
    const int cycles[] = {0, 1, 2, 4, 8};
    for (int i = 0; i < 5; ++i)
        m.addItem (520 + i, i == 0 ? juce::String ("Auto") : juce::String (cycles[i]), true,
                   s.headerScopeCycles == cycles[i]);
    m.addSectionHeader ("Range (unlocked)");
    const int ranges[] = {30, 60, 100, 150, 300};
    for (int i = 0; i < 5; ++i)
        m.addItem (100 + i, juce::String (ranges[i]) + " ms", true, s.headerScopeRangeMs == ranges[i]);
    m.addSectionHeader ("Gain");
    const int gains[] = {0, 1, 2, 4};
    for (int i = 0; i < 4; ++i)
        m.addItem (200 + i, i == 0 ? juce::String ("Auto") : juce::String (gains[i]) + "x", true,
                   s.headerScopeGain == gains[i]);
    m.addSectionHeader ("Style");
    m.addItem (300, "Line", true, s.headerScopeStyle == 0);
    m.addItem (301, "Filled", true, s.headerScopeStyle == 1);
    m.addItem (302, "Colour by volume", true, s.headerScopeVolumeColour);
    m.addSeparator ();
    m.addItem (400, "Open Visualizer  (O)");
    m.addItem (402, "Tuning Snap...");
    m.addItem (401, "Hide from header");
    return m;
}

void HeaderScope::handleMenuResult (int id)
{
    auto& s = AppSettings::instance ();
    // Tells whether the settings still need saving at the end. A dismissed menu returns 0, matches
    // no branch and changes nothing.
    bool stored = true;
    if (id >= 510 && id <= 513)
    {
        s.headerScopeLock = id != 513;
        if (id != 513)
            s.headerScopeLockNote = id - 510;
        trigger = -1.0;
    }
    else if (id >= 520 && id <= 524)
    {
        const int cycles[] = {0, 1, 2, 4, 8};
        s.headerScopeCycles = cycles[id - 520];
        trigger = -1.0;
    }
    else if (id >= 100 && id <= 104)
    {
        const int ranges[] = {30, 60, 100, 150, 300};
        s.headerScopeRangeMs = juce::jlimit (10, 1000, ranges[id - 100]);
    }
    else if (id >= 200 && id <= 203)
    {
        const int gains[] = {0, 1, 2, 4};
        s.headerScopeGain = juce::jlimit (0, 8, gains[id - 200]);
    }
    else if (id == 300 || id == 301)
        s.headerScopeStyle = id - 300;
    else if (id == 302)
        s.headerScopeVolumeColour = ! s.headerScopeVolumeColour;
    else if (id == 401)
    {
        // Saved before the callback runs, so whoever rebuilds the layout finds the choice already
        // stored.
        s.headerScopeShown = false;
        s.save ();
        stored = false;
        if (onLayoutChanged)
            onLayoutChanged ();
    }
    else
    {
        stored = false;
        if (id == 400 && onOpenVisualizer)
            onOpenVisualizer ();
        else if (id == 402 && onOpenTuningSnap)
            onOpenTuningSnap ();
    }
    if (stored)
        s.save ();
    repaint ();
}

//==================================================================================================
void HeaderScope::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    const float w = juce::jmax ((float) getWidth () - 1.0f, 0.0f), h = juce::jmax ((float) getHeight () - 1.0f, 0.0f);
    const float u = currentUiScale ();
    const bool hover = isMouseOver (false);
    const auto shape = makeRoundedRectPath ({0.5f, 0.5f, w, h}, 4.0f, 7.0f);
    const auto top = hover ? theme.buttonColour (juce::Colour (0xe8101722), true)
                           : theme.buttonColour (juce::Colour (0xe0080c14), false);
    const auto bottom = hover ? juce::Colour (0xf0060d18) : theme.buttonBorderColour (juce::Colour (0xf0040810));
    g.setGradientFill (juce::ColourGradient::vertical (top, 0.5f, bottom, h + 0.5f));
    g.fillPath (shape);
    g.setColour (theme.buttonOverlayColour (juce::Colour (0x15ffffff)));
    if (w > 9.0f)
        g.fillRect (juce::Rectangle<float> (4.5f, 0.5f, w - 9.0f, 1.0f));
    strokeHeaderChrome (g, shape, hover ? theme.accent ().withAlpha ((juce::uint8) 204) : headerChromeBorderColour (),
                        0.8f);

    float pw = juce::jmax (w - 12.0f, 0.0f);
    if (label.isNotEmpty ())
    {
        const auto font = appBoldFont (9.0f);
        const float d = 6.0f * u, t = font.getStringWidthFloat (label);
        // A preset labelWidth replaces the measured one, so the trace then keeps its width when
        // the text changes.
        const float lw = labelWidth > 0.0f ? labelWidth : 4.0f * u + d + t + 2.0f;
        const float x0 = w + 0.5f - 9.0f * u - lw;
        const auto bg = theme.currentSkin ().buttonBg;
        const auto dot = ensureContrast (labelColour, juce::Colour (bg != 0 ? bg : 0xe0080c14u));
        g.setColour (dot);
        g.fillEllipse (x0, h / 2.0f + 0.5f - d / 2.0f, d, d);
        g.setColour (dot.withAlpha ((juce::uint8) 217));
        g.setFont (font);
        g.drawText (label, juce::Rectangle<int> ((int) (x0 + d + 4.0f * u), 0, (int) (t + 2.0f), (int) h),
                    juce::Justification::centredLeft, true);
        pw = juce::jmax (pw - (3.0f * u + lw + 8.0f * u), 0.0f);
    }
    const int columns = (int) pw;
    if (columns <= 1)
        return;
    const float ph = juce::jmax (h - 8.0f, 0.0f);
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (6, 4, columns, (int) ph);
    const float y0 = ph / 2.0f + 4.5f;
    g.setColour (juce::Colour (0x16ffffff));
    g.fillRect (juce::Rectangle<float> (6.5f, (float) (int) y0, pw, 1.0f));
    if (count <= 1 || windowLength <= 1)
        return;

    const auto& settings = AppSettings::instance ();
    const float gain = settings.headerScopeGain > 0 ? (float) settings.headerScopeGain : autoGain;
    const float A = 0.42f * ph;
    // Samples per pixel column; 802 samples over 200 columns give about 4.
    const double s = (double) windowLength / columns;
    const double offset = windowStart - bufferStart;
    juce::Colour colour = theme.accent ();
    if (settings.headerScopeVolumeColour)
    {
        const float v = juce::jlimit (0.0f, 1.0f, peak);
        colour = v < 0.5f ? theme.accent ().interpolatedWith (juce::Colour (0xfffbbf24), 2.0f * v)
                          : juce::Colour (0xfffbbf24).interpolatedWith (juce::Colour (0xffef4444), 2.0f * (v - 0.5f));
    }
    auto sampleAt = [this, gain] (int i) { return juce::jlimit (-1.0f, 1.0f, buffer[(size_t) i] * gain); };
    const bool line = settings.headerScopeStyle == 0;
    // Columns per period, or 0 without a lock, which leaves only the first test below to choose
    // the interpolated line.
    const double periodPixels = period > 0.0 ? period * columns / windowLength : 0.0;
    juce::Path path;
    const juce::PathStrokeType glow (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType thin (1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // One interpolated point per column is enough while few samples share a column, or up to 12 if
    // a period spans at least 6 columns. Beyond that peaks could slip between the points, so the
    // other branch draws each column's extremes.
    if (line && (s < 1.5 || (s < 12.0 && periodPixels >= 6.0)))
    {
        for (int j = 0; j < columns; ++j)
        {
            const double p = offset + j * s;
            float v = 0.0f;
            const int i = (int) std::floor (p);
            if (p >= 0.0 && i + 1 < count)
            {
                const float frac = (float) (p - i);
                v = juce::jlimit (-1.0f, 1.0f,
                                  (buffer[(size_t) i] * (1.0f - frac) + buffer[(size_t) i + 1] * frac) * gain);
            }
            const float x = (float) j + 6.5f, y = y0 - v * A;
            if (j == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
    }
    else
    {
        std::vector<float> tops, bottoms;
        if (! line)
            tops.reserve ((size_t) columns), bottoms.reserve ((size_t) columns);
        bool started = false;
        for (int j = 0; j < columns; ++j)
        {
            const double p = offset + j * s;
            const int k = juce::jmax ((int) std::floor (p), 0);
            // Each column ends where the next begins, so no sample is skipped: at 2.5 samples per
            // column the first takes 0 and 1, the second 2 to 4.
            const int end = juce::jmin (juce::jmax (k + 1, (int) std::floor (p + s)), count);
            float lo = 0.0f, hi = 0.0f;
            int loAt = -1, hiAt = -1;
            for (int i = k; i < end; ++i)
            {
                const float v = sampleAt (i);
                if (loAt < 0 || v < lo)
                    lo = v, loAt = i;
                if (hiAt < 0 || v > hi)
                    hi = v, hiAt = i;
            }
            float yBottom = y0 - lo * A, yTop = y0 - hi * A;
            if (yBottom - yTop < 1.0f)
            {
                const float mid = (yBottom + yTop) / 2.0f;
                yBottom = mid + 0.5f, yTop = mid - 0.5f;
            }
            if (line)
            {
                if (loAt < 0)
                    continue;
                auto xOf = [this, s] (int i) { return (float) ((bufferStart + i - windowStart) / s + 6.5); };
                // The extremes are joined in the order they occurred, so the line does not run
                // backwards within a column.
                const bool lowFirst = loAt <= hiAt;
                const float xa = xOf (lowFirst ? loAt : hiAt), ya = lowFirst ? yBottom : yTop;
                const float xb = xOf (lowFirst ? hiAt : loAt), yb = lowFirst ? yTop : yBottom;
                if (! started)
                    path.startNewSubPath (xa, ya), started = true;
                else
                    path.lineTo (xa, ya);
                path.lineTo (xb, yb);
            }
            else
            {
                // Stretching each column to the centre line fills the area between it and the
                // wave.
                tops.push_back (juce::jmin (yTop, y0));
                bottoms.push_back (juce::jmax (yBottom, y0));
            }
        }
        if (! line && ! tops.empty ())
        {
            // Runs along the tops to the right and back along the bottoms, which makes one closed
            // outline to fill.
            path.startNewSubPath (6.5f, tops[0]);
            for (size_t j = 1; j < tops.size (); ++j)
                path.lineTo ((float) j + 6.5f, tops[j]);
            for (size_t j = bottoms.size (); j-- > 0;)
                path.lineTo ((float) j + 6.5f, bottoms[j]);
            path.closeSubPath ();
            g.setColour (colour.withAlpha (hover ? 0.95f : 0.85f));
            g.fillPath (path);
            g.setColour (colour.withAlpha (hover ? 1.0f : 0.95f));
            g.strokePath (path, juce::PathStrokeType (0.8f));
            return;
        }
    }
    // The wide faint stroke goes first, so the thin line lies on top of its glow.
    g.setColour (colour.withAlpha ((juce::uint8) 56));
    g.strokePath (path, glow);
    g.setColour (colour.withAlpha (hover ? 1.0f : 0.9f));
    g.strokePath (path, thin);
}

} // namespace quirkstave
