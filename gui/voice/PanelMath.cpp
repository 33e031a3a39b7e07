/*
 * Turns voice-panel values into layout, colours, text, latency estimates, key guesses and MIDI
 * messages. No function keeps changing state between calls: constant tables aside, each works from
 * its arguments and answers by return value or reference parameter, so the caller holds things
 * such as the learn phase or the previous band level. Latency flows in one direction: latencyTerms
 * fills a LatencyTerms, and the label and the two tooltips only format it. Several functions come
 * in pairs that read the same table or threshold from opposite sides (timing items, destinations,
 * print detail, high cut), so a change to one side has to be matched in the other.
 */
#include "gui/voice/PanelMath.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <iomanip>
#include <sstream>

namespace quirkstave::voicepanel
{

// The finite test comes first because a NaN fails both comparisons inside jlimit and would pass
// through the clamp into every pixel size.
float clampPanelScale (float uiScale) noexcept
{
    return std::isfinite (uiScale) ? juce::jlimit (0.75f, 2.5f, uiScale) : 1.0f;
}

int px (float designPixels, float scale) noexcept
{
    return (int) std::lround (designPixels * scale); // halves up: 27.5 is 28, 32.5 is 33
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, unlike px, which gives 3 and 4.
long long roundHalfEven (double value) noexcept
{
    return (long long) std::nearbyint (value); // the default rounding mode is to nearest, ties to even
}

juce::Rectangle<int> segmentBounds (juce::Rectangle<int> area, int index, int count) noexcept
{
    if (count <= 0 || index < 0 || index >= count)
        return {};
    const int w = area.getWidth () / std::max (count, 1);
    // The last segment takes the remainder of the integer division, so the row fills the area
    // exactly: 100 pixels in 3 segments gives 33, 33 and 34.
    int width = index == count - 1 ? area.getWidth () - (count - 1) * w : w;
    if (width < 1)
        width = 0;
    return {area.getX () + index * w, area.getY (), width, area.getHeight ()};
}

// Maps -60..0 dB linearly onto the bar and pins anything outside to its ends; -15 dB lands three
// quarters of the way along.
float levelBarX (juce::Rectangle<float> bar, float db) noexcept
{
    return bar.getX () + juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f) * bar.getWidth ();
}

juce::Colour levelReadoutColour (float db) noexcept
{
    if (db >= -3.0f)
        return juce::Colour (0xffef4444);
    if (db >= -6.0f)
        return juce::Colour (0xffeab308);
    if (db >= -18.0f)
        return juce::Colour (0xff22c55e);
    // This bound is exclusive while the ones above are inclusive, so exactly -40 dB already gets
    // the last colour.
    if (db > -40.0f)
        return juce::Colour (0xff38bdf8);
    return juce::Colour (0xff94a3b8);
}

juce::String formatFixed (double value, int decimals)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision (decimals) << value;
    return out.str ();
}

juce::String formatGeneral (double value)
{
    std::ostringstream out;
    out << value;
    return out.str ();
}

juce::String formatClockTime (double seconds)
{
    seconds = std::max (0.0, seconds);
    const int minutes = (int) (seconds / 60.0);
    const double rest = seconds - 60.0 * minutes;
    // The pad width of 4 counts the point and the decimal, so 65.3 seconds reads "1:05.3".
    // Negative times were raised to zero above.
    return juce::String (minutes) + ":" + formatFixed (rest, 1).paddedLeft ('0', 4);
}

juce::String formatMilliseconds (double ms)
{
    return formatFixed (ms, 1) + " ms";
}

juce::String formatRangeText (double a, double b)
{
    return juce::String (roundHalfEven (a)) + "-" + juce::String (roundHalfEven (b));
}

juce::String highCutText (double hz)
{
    if (hz >= 19500.0)
        return "Off";
    if (hz >= 1000.0)
        return formatFixed (hz / 1000.0, 1) + "k";
    // Below 1000 the fraction is cut off, not rounded: 999.9 shows "999".
    return juce::String ((int) hz);
}

// Uses the same 19500 threshold at which highCutText says "Off", and stores that position as 0
// rather than as a frequency.
float highCutStored (double knobValue) noexcept
{
    return knobValue >= 19500.0 ? 0.0f : (float) knobValue;
}

namespace
{
const char* const sharpNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
}

// Octaves count from 0 at note 0, so note 60 is "C5"; keyboardNoteName calls the same note "C4".
// Notes outside 0..127 give an empty string.
juce::String noteName (int note)
{
    if (note < 0 || note > 127)
        return {};
    return juce::String (sharpNames[note % 12]) + juce::String (note / 12);
}

juce::String keyboardNoteName (int note)
{
    if (note < 0 || note > 127)
        return {};
    return juce::String (sharpNames[note % 12]) + juce::String (note / 12 - 1);
}

juce::String pitchCardText (float pitch)
{
    // Written as a negated comparison so that a NaN pitch also shows the dashes.
    if (! (pitch > 0.0f))
        return "--";
    const int n = juce::roundToInt (pitch);
    // The cents are measured from the nearest note, so they stay within about 50 either way: 69.3
    // becomes "A4 +30c" and 69.6 becomes "A#4 -40c". The minus sign comes from the number itself,
    // which is why only the positive branch adds a sign.
    const int c = juce::roundToInt ((pitch - (float) n) * 100.0f);
    juce::String text = juce::String (sharpNames[((n % 12) + 12) % 12]) + juce::String (n / 12 - 1);
    if (c >= 1)
        text << " +" << c << "c";
    else if (c <= -1)
        text << " " << c << "c";
    return text;
}

// Zero, negative and NaN levels never reach the logarithm; they read as the -60 dB floor.
float gateKnobDb (float linear) noexcept
{
    if (! (linear > 0.0f))
        return -60.0f;
    return std::max (20.0f * std::log10 (linear), -60.0f);
}

// Exact zero is returned only at -100 dB or below. The -60 that gateKnobDb bottoms out at converts
// to 0.001.
float gateFromDb (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

StyleRow styleRow (int index) noexcept
{
    static constexpr StyleRow rows[] = {{45.0f, 0.75f}, {200.0f, 0.55f}, {80.0f, 0.85f}, {25.0f, 0.7f}, {120.0f, 0.6f}};
    return rows[juce::jlimit (0, 4, index)];
}

// selectedId counts from 1 and is clamped, so an id outside 1..4 shows the text of the nearest
// mode.
juce::String noteEntryTooltip (int selectedId)
{
    static const char* const modes[] = {
        "INSTANT - fires the moment it hears you and sends the slide with the note, so the scoop becomes part of "
        "the performance. The pitch is committed mid-slide, which is why it can land sharp.",
        "SMOOTH - waits about 46 ms, holds the attack back, and takes the note from where you landed rather than "
        "where you started. Still feels live.",
        "MELODY - waits about 93 ms, the longest wait and the most likely to give you the note you actually meant. "
        "For writing lines rather than playing along.",
        "STACCATO - a different rule, not a longer wait: one gate is one note, flat, with no bend at all. For "
        "percussive singing where every hit should be its own clean note."};
    return juce::String ("How long to wait before believing your pitch. Humming SLIDES INTO a note, so the start of "
                         "one is approach, not intent.")
           + "\n\n" + modes[juce::jlimit (0, 3, selectedId - 1)]
           + "\n\nTIP: the Delay readout at the bottom shows what this costs here. Live play only - recorded takes "
             "are always re-analysed at full accuracy.";
}

CurvePresetPoints curvePreset (int index) noexcept
{
    static constexpr std::array<float, 5> even{0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    static const CurvePresetPoints presets[] = {
        {even, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {{0.0f, 0.125f, 0.5f, 0.75f, 1.0f}, {0.0f, 0.0f, 0.58f, 0.88f, 0.97f}},
        {even, {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}},
        {even, {0.0f, 0.38f, 0.6f, 0.78f, 0.92f}},
        {even, {0.0f, 0.52f, 0.72f, 0.85f, 0.94f}},
        {even, {0.0f, 0.04f, 0.3f, 0.72f, 1.0f}},
    };
    return presets[juce::jlimit (0, 5, index)];
}

// Stretches or shrinks any curve to 65 evenly spaced values by linear interpolation, clamped to
// 0..1. Null input or fewer than two values yields the straight diagonal instead. With 33 input
// values, output 1 sits at position 0.5, halfway between inputs 0 and 1.
std::array<float, 65> resampleCurve (const float* values, int count) noexcept
{
    std::array<float, 65> out{};
    if (values == nullptr || count < 2)
    {
        for (int i = 0; i < 65; ++i)
            out[(size_t) i] = (float) i / 64.0f;
        return out;
    }
    for (int i = 0; i < 65; ++i)
    {
        const double p = (double) i / 64.0 * (count - 1);
        const int a = juce::jlimit (0, count - 1, (int) p);
        // At the last output the position equals count - 1, so the right neighbour is held at the
        // final element instead of reading one past the end.
        const int b = std::min (a + 1, count - 1);
        const float t = (float) (p - a);
        out[(size_t) i] = juce::jlimit (0.0f, 1.0f, values[a] + (values[b] - values[a]) * t);
    }
    return out;
}

const std::array<TunePreset, 6>& tunePresetTable () noexcept
{
    static const std::array<TunePreset, 6> presets{{
        {"Natural", 55, 40, 50, 40, 5},
        {"Flat holds", 100, 5, 0, 0, 7},
        {"Hard tune", 100, 5, 0, 0, 3},
        {"Expressive", 40, 90, 70, 70, 5},
        {"Smooth glides", 70, 140, 90, 30, 9},
        {"No correction", 0, 40, 50, 40, 5},
    }};
    return presets;
}

// Tells whether the knobs still match preset id, counted from 1. Each of the five values must lie
// less than 0.5 from the table, so a stored 54.7 still counts as 55 but a move of half a unit does
// not. Ids outside the table return false before it is indexed.
bool stillShowsTunePreset (int id, float autoTune, float retune, float flex, float humanize, float smooth) noexcept
{
    if (id < 1 || id > 6)
        return false;
    const auto& p = tunePresetTable ()[(size_t) id - 1];
    const auto near = [] (float a, float b) { return std::abs (a - b) < 0.5f; };
    return near (autoTune, p.autoTune) && near (retune, p.retune) && near (flex, p.flex) && near (humanize, p.humanize)
           && near (smooth, p.smooth);
}

// Key id 100 sets scale selection 1 and leaves keyRoot as it was, so the earlier root survives.
// Other ids are counted from 1 and become roots 0..11. There scaleId 1 is turned into 0, which
// leaves selection 1 reachable only through key id 100.
void applyKeyChoice (int keyId, int scaleId, int& keyRoot, int& scaleSelection) noexcept
{
    if (keyId == 100)
    {
        scaleSelection = 1;
        return;
    }
    keyRoot = juce::jlimit (0, 11, keyId - 1);
    scaleSelection = scaleId == 1 ? 0 : scaleId;
}

// Keeps at least 6 dB between the two levels while the quiet one is moved. Pushing it up carries
// fullDb along until that reaches 0 dB, after which the quiet level itself is held back. With
// fullDb at -12, moving to -10 gives -10 and -4; moving to -3 gives -6 and 0.
void moveQuietLevel (float q, float& quietDb, float& fullDb) noexcept
{
    if (q > fullDb - 6.0f)
        fullDb = std::min (q + 6.0f, 0.0f);
    // Must follow the update of fullDb, since the limit is taken from its new value.
    quietDb = std::min (fullDb - 6.0f, q);
}

// Together with limitHighNote this keeps the two ends of the range at least 3 apart, by holding
// back the end being moved and leaving the other alone.
float limitLowNote (float value, float highNote) noexcept
{
    return std::min (value, highNote - 3.0f);
}

float limitHighNote (float value, float lowNote) noexcept
{
    return std::max (value, lowNote + 3.0f);
}

// Null parts are left out along with their labels. The labels matter beyond wording:
// tooltipLineKind classifies the "Lowest:" and "Highest:" lines as kind 1 and the "TIP:" line as
// kind 2.
juce::String knobTooltip (const char* text, const char* lowest, const char* highest, const char* tip)
{
    juce::String s (text);
    if (lowest != nullptr)
        s << "\nLowest: " << lowest;
    if (highest != nullptr)
        s << "\nHighest: " << highest;
    if (tip != nullptr)
        s << "\nTIP: " << tip;
    return s;
}

// Converts the note-entry wait into analysis frames. Mode 0 has no fixed wait; its time grows from
// 6 to 23 ms as breathGuard goes from 0 to 1. With 10 ms frames, mode 1 needs 46 / 10, rounded to
// 5 frames, while mode 0 with no breath guard rounds to 1 and is raised to the minimum of 3.
int identityFrames (int noteEntryMode, float breathGuard, double framePeriodMs) noexcept
{
    static constexpr double modeMs[] = {0.0, 46.0, 93.0, 14.0};
    const int mode = juce::jlimit (0, 3, noteEntryMode);
    const double ms = mode == 0 ? 6.0 + 17.0 * breathGuard : modeMs[mode];
    // The 0.5 ms floor keeps a zero or tiny frame period from dividing by zero or inflating the
    // count.
    return juce::jlimit (3, 64, (int) std::lround (ms / std::max (framePeriodMs, 0.5)));
}

// Builds the delay estimate term by term, in milliseconds. A missing rate or block falls back to
// 44100 and 512. The buffer time counts once for input, once for output and, outside standalone,
// once more for the FX ring: 256 samples at 48000 is 5.33 ms, so a plugin pays 16 ms in buffers
// alone.
LatencyTerms latencyTerms (const LatencyInputs& in, bool triggerReadout) noexcept
{
    LatencyTerms t;
    const double rate = in.rate > 0.0 ? in.rate : 44100.0;
    const double block = in.block > 0.0 ? in.block : 512.0;
    t.bufferMs = std::max (block, 1.0) * 1000.0 / std::max (rate, 1.0);
    t.fxRing = in.standalone ? 0.0 : t.bufferMs;
    t.audioIn = t.bufferMs;
    t.audioOut = t.bufferMs;
    t.queue = std::max (in.queueAgeMs, 0.5);
    t.framePeriodMs = in.framePeriodMs;
    // Both frame counts are filled whichever readout is asked for; triggerReadout only selects
    // which one feeds the onset term.
    t.identityFrames = identityFrames (in.noteEntryMode, in.breathGuard, in.framePeriodMs);
    const bool fast = in.trigWait == 1 || in.padType == 3 || in.padType == 4;
    t.triggerFrames = (fast ? 1 : 2) + 1;
    if (triggerReadout)
    {
        t.analysis = (in.shortWindow ? 256.0 : 512.0) * 1000.0 / rate;
        t.onset = t.triggerFrames * in.framePeriodMs;
    }
    else
    {
        t.analysis = 512.0 * 1000.0 / rate;
        // The lookahead and the identity wait are not added together; the longer one sets the
        // onset.
        t.onset = std::max ((double) in.velLookaheadMs, t.identityFrames * in.framePeriodMs);
    }
    t.total = t.fxRing + t.audioIn + t.analysis + t.onset + t.queue + t.audioOut;
    return t;
}

LatencyLabel latencyLabel (const LatencyTerms& t, bool triggerReadout)
{
    LatencyLabel l;
    const auto total = juce::String (roundHalfEven (t.total));
    l.text = triggerReadout ? "Trigger delay  ~" + total + " ms   (hover for the sources)" : "Delay  ~" + total + " ms";
    // The warning depends on one buffer's length, not on the total: 512 samples at 44100 is 11.6
    // ms and stays quiet, while 1024 at 48000 is 21.3 ms and warns.
    if (t.bufferMs > 12.0)
    {
        l.text << "   -  buffer " << juce::String (roundHalfEven (t.bufferMs)) << " ms/leg, set 128-256";
        l.warns = true;
    }
    return l;
}

// Expects terms computed with triggerReadout false, since it explains the onset through
// identityFrames. rateWarnings is appended as it stands, so it has to bring its own leading blank
// line, as rateWarningText does; an empty string adds nothing.
juce::String voiceLatencyTooltip (const LatencyTerms& t, bool standalone, const juce::String& rateWarnings)
{
    juce::String s;
    s << "~" << juce::String (roundHalfEven (t.total)) << " ms from your voice to the synth receiving MIDI."
      << "\n\nAudio in: " << formatMilliseconds (t.audioIn) << "\n";
    if (! standalone)
        s << "FX ring: " << formatMilliseconds (t.fxRing) << "\n";
    s << "Analysis: " << formatMilliseconds (t.analysis) << "\nOnset: " << formatMilliseconds (t.onset) << "   ("
      << t.identityFrames << " frames of " << formatFixed (t.framePeriodMs, 1)
      << " ms)\nQueue: " << formatMilliseconds (t.queue) << "\nAudio out: " << formatMilliseconds (t.audioOut)
      << "\n\nONSET - the one line you are buying rather than paying. It is how long the tracker watches before it "
         "commits, set by Note Entry on TRACKING and by Breath in Instant. It is what buys the right note instead "
         "of the pitch you were sliding through.\n\nTIP: a floor, not a worst case - that is a clean onset. A note "
         "still sliding commits later, and the synth's own attack sits on top of all of it."
      << rateWarnings;
    return s;
}

// Counterpart for terms computed with triggerReadout true: it explains the onset through
// triggerFrames and names the analysis window as the short one.
juce::String triggerLatencyTooltip (const LatencyTerms& t, bool standalone, const juce::String& padTypeName)
{
    juce::String s;
    s << "~" << formatFixed (t.total, 1) << " ms from the hit reaching Quirkstave to its MIDI and sample leaving."
      << "\n\nAudio in: " << formatFixed (t.audioIn, 1) << " ms\n";
    if (! standalone)
        s << "FX ring: " << formatFixed (t.fxRing, 1) << " ms   (mic track -> instrument)\n";
    s << "Analysis: " << formatFixed (t.analysis, 1) << " ms   (short window)\nIdentity: " << formatFixed (t.onset, 1)
      << " ms   (this " << padTypeName << ", " << t.triggerFrames
      << " frames - TYPE + SPEED)\nQueue: " << formatFixed (t.queue, 1)
      << " ms\nAudio out: " << formatFixed (t.audioOut, 1) << " ms\n\n"
      << (standalone ? "TIP: standalone talks to the interface directly, so this is the whole software chain."
                     : "TIP: your INTERFACE's driver latency is on top of this - no plugin can see it. Read it in the "
                       "DAW's audio settings, or measure the whole chain with a loopback recording.");
    return s;
}

// Returns an empty string when nothing is wrong, and may return both paragraphs at once. Rates
// within 1 Hz of each other count as equal, and a hostRate of 0 skips the comparison.
juce::String rateWarningText (double streamRate, double hostRate, bool pluginAnalysis, double measuredRatio)
{
    juce::String s;
    streamRate = std::max (streamRate, 1.0);
    if (hostRate > 0.0 && std::abs (hostRate - streamRate) > 1.0)
        s << "\n\nSAMPLE RATE MISMATCH - the voice stream is at " << formatFixed (streamRate / 1000.0, 1)
          << "k while the host runs at " << formatFixed (hostRate / 1000.0, 1)
          << "k. Timing is corrected for it, but check the FX and the host agree.";
    // The measured ratio has a 2 percent tolerance on both sides. A ratio of zero or less never
    // warns.
    if (pluginAnalysis && (measuredRatio > 1.02 || (measuredRatio > 0.0 && measuredRatio < 0.98)))
        s << "\n\nWRONG RATE - more than one Quirkstave Audio Send may be feeding this instance. Note placement "
             "corrects for it, but the audio itself is wrong.";
    return s;
}

// Aims to bring the held peak down to 6 dB below full scale, asking for at least 3 dB. The Gain
// knob is taken to reach down to -12 dB. A peak of 1.0 needs 6 dB: with the knob at 0 there is
// room for it, but at -10 only 2 dB are left, so the advice moves to the interface input.
ClipAdvice clipAdvice (float heldPeak, float gainKnobDb, bool autoGain)
{
    ClipAdvice a;
    const float heldDb = heldPeak > 0.0f ? std::max (20.0f * std::log10 (heldPeak), -60.0f) : -60.0f;
    const float needed = std::max (heldDb + 6.0f, 3.0f);
    if (autoGain)
    {
        a.text = "Clipping - Auto-Gain is driving it. Turn Auto-Gain off to set the level by hand.";
        return a;
    }
    const float headroom = std::max (gainKnobDb + 12.0f, 0.0f);
    a.suggestedCutDb = std::min (headroom, needed);
    // The 0.05 slack means a cut that falls just short of the need still counts as enough.
    if (a.suggestedCutDb >= needed - 0.05f)
        a.text = "Clipping - lower Gain by about " + juce::String (roundHalfEven (a.suggestedCutDb)) + " dB";
    else if (gainKnobDb > 0.5f)
        a.text = "Clipping - lower Gain to 0 dB, then turn your interface down";
    else
        a.text = "Clipping before Quirkstave - turn your interface's input down about "
                 + juce::String (roundHalfEven (needed)) + " dB";
    return a;
}

static juce::String busLetter (int index)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 7, index)));
}

// Picks one message by priority, so the order of the branches is the rule: feedback first, then
// the side-chain, then bus faults, then plain reception, then waiting states. Branches that set no
// colour keep the one taken from the dot.
StatusLine statusLine (const BusStatus& s, const juce::String& routingHint)
{
    const juce::Colour green (0xff22c55e), amber (0xffeab308), red (0xffef4444);
    StatusLine l;
    // The dot reflects only whether audio is arriving. Later branches change the text colour but
    // not the dot, so an error can appear in red beside a green dot.
    l.dot = s.sideChainActive || s.busInputActive ? green : amber;
    l.colour = l.dot;
    // A living sender counts as a live bus even before its audio is used, so mismatch and conflict
    // messages can appear while the line would otherwise say it is waiting.
    const bool busLive = s.busInputActive || (s.senderAlive && ! s.sideChainActive);
    if (s.feedbackSuppressed)
        l.text = "Feedback suppressed - pause singing to reset", l.colour = red;
    else if (s.sideChainActive)
        l.text = "Receiving from the DAW's side-chain", l.colour = green;
    else if (busLive && s.busMismatchShown)
        l.text = "Reinstall Quirkstave - Audio Send version mismatch (the installer updates both)", l.colour = red;
    else if (busLive && s.readerConflictChanged)
        l.text = "Two Quirkstaves reading bus " + busLetter (s.busIndex)
                 + " - each gets half the audio. Use one bus per instance",
        l.colour = red;
    else if (busLive && s.senderRateMismatch)
        l.text = "FX at " + formatFixed (s.senderSampleRate / 1000.0, 1) + "k, host at "
                 + formatFixed (s.hostSampleRate / 1000.0, 1) + "k - pitch and timing will be wrong",
        l.colour = amber;
    else if (s.busInputActive)
        l.text = "Receiving from Quirkstave Audio Send";
    else if (s.senderAlive)
        l.text = "Audio Send is live on bus " + busLetter (s.busIndex) + " - waiting for the DAW input to go quiet";
    else if (s.dawInputConnected)
        l.text = "DAW input connected, no signal yet - " + routingHint, l.colour = amber;
    else
        l.text = routingHint;
    return l;
}

// Always writes live, which reports whether side-chain or bus audio is arriving. The buffer suffix
// is added only in that case and needs a positive block and rate: 512 at 48000 adds "buffer 512
// (10.7 ms)".
StatusLine pluginDeviceText (const BusStatus& s, const juce::String& routingHint, int block, double rate, bool& live)
{
    StatusLine l;
    live = true;
    if (s.sideChainActive)
        l.text = "Audio in: the DAW's side-chain";
    else if (s.busInputActive)
        l.text = "Audio in: Quirkstave Audio Send  bus " + busLetter (s.busIndex);
    else
    {
        live = false;
        l.text = (s.dawInputConnected ? "DAW input connected, no signal yet - " : "No audio - ") + routingHint;
    }
    if (live && block > 0 && rate > 0.0)
        l.text << "   buffer " << block << " (" << formatFixed (block * 1000.0 / rate, 1) << " ms)";
    l.colour = juce::Colour (live ? 0xff4ade80 : 0xffef4444);
    return l;
}

int tooltipLineKind (const juce::String& line) noexcept
{
    // Tested first because the colon after "TIP" would otherwise make the line kind 1.
    if (line.startsWith ("TIP:"))
        return 2;
    const int space = line.indexOfChar (' ');
    // Kind 3 needs a single word of 3 to 12 capitals directly before " - ", as in "ONSET - the one
    // line". "SAMPLE RATE MISMATCH - ..." does not qualify, since its first space is followed by
    // another word.
    if (space >= 3 && space <= 12 && line.substring (space, space + 3) == " - ")
    {
        bool upper = true;
        for (int i = 0; i < space; ++i)
            upper = upper && line[i] >= 'A' && line[i] <= 'Z';
        if (upper)
            return 3;
    }
    const int colon = line.indexOfChar (':');
    if (colon >= 0 && colon <= 13)
        return 1;
    return 0;
}

// Splits 60..14000 Hz into 28 logarithmic bands and returns a first bin and an end bin one past
// the last. At 48000, band 0 covers 60 to about 73 Hz, bins 1.28 to 1.56, giving {1, 2}. Narrow
// low bands can therefore share a bin. Bin 0 is never used.
std::pair<int, int> spectrumBandBins (int band, double sampleRate) noexcept
{
    const double sr = sampleRate > 0.0 ? sampleRate : 44100.0;
    const double ratio = 14000.0 / 60.0;
    const double lo = 60.0 * std::pow (ratio, band / 28.0), hi = 60.0 * std::pow (ratio, (band + 1) / 28.0);
    const int first = juce::jlimit (1, 511, (int) (lo * 1024.0 / sr));
    // Forces at least one bin per band, even where both edges truncate to the same bin or the band
    // lies above the last one.
    const int end = std::max (first + 1, std::min (1 + (int) (hi * 1024.0 / sr), 512));
    return {first, end};
}

// A magnitude of 256 is 0 dB and gives 1; -66 dB and below give 0. The -72 floor lies under that
// range, so silence ends up at 0 without taking the logarithm of zero.
float spectrumBandLevel (float magnitude) noexcept
{
    const float m = magnitude / 256.0f;
    const float db = m > 0.0f ? std::max (20.0f * std::log10 (m), -72.0f) : -72.0f;
    return juce::jlimit (0.0f, 1.0f, (db + 66.0f) / 66.0f);
}

// Rises quickly and falls slowly: one step from 0 towards 1 reaches 0.7, while one step from 1
// towards 0 only drops to 0.82. The speed depends on how often it is called.
float smoothBand (float previous, float target) noexcept
{
    return previous + (target - previous) * (target > previous ? 0.7f : 0.18f);
}

// Covers 0.35 seconds of audio, capped at 38400 samples, so 192000 Hz gets a shorter span. Without
// a rate it uses the count for 44100.
int waveformSampleCount (double sampleRate) noexcept
{
    return sampleRate > 0.0 ? std::min ((int) (0.35 * sampleRate), 38400) : 15434;
}

double butterworthMagnitude (double f, double cutoff, double sampleRate, bool highPass) noexcept
{
    const double w0 = 2.0 * juce::MathConstants<double>::pi * cutoff / sampleRate;
    const double cw = std::cos (w0), alpha = std::sin (w0) / 1.4142;
    const double a0 = 1.0 + alpha, a1 = -2.0 * cw, a2 = 1.0 - alpha;
    const double b0 = highPass ? (1.0 + cw) / 2.0 : (1.0 - cw) / 2.0;
    const double b1 = highPass ? -(1.0 + cw) : 1.0 - cw;
    const std::complex<double> z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f / sampleRate);
    const auto z2 = z1 * z1;
    // b0 appears twice because the first and last numerator coefficients are equal in both filter
    // types.
    const auto num = b0 + b1 * z1 + b0 * z2;
    const auto den = a0 + a1 * z1 + a2 * z2;
    return std::abs (num) / std::max (std::abs (den), 1e-300);
}

// The filters are in series, so their magnitudes multiply; with both off the result is 1.
double filterChainMagnitude (double f, bool highPassOn, double highPassHz, bool lowPassOn, double lowPassHz,
                             double sampleRate) noexcept
{
    double m = 1.0;
    if (highPassOn)
        m *= butterworthMagnitude (f, highPassHz, sampleRate, true);
    if (lowPassOn)
        m *= butterworthMagnitude (f, lowPassHz, sampleRate, false);
    return m;
}

// Correlates the pitch-class weights with two profiles at all 12 roots and returns the three best
// matches, best first. A total weight below 1 returns an empty list, so callers must not assume
// three entries.
std::vector<KeyCandidate> detectKeyCandidates (const std::array<double, 12>& weights, int firstClass, int lastClass)
{
    double total = 0.0;
    for (double v : weights)
        total += v;
    if (total < 1.0)
        return {};
    static constexpr double profiles[2][12] = {
        {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88},
        {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17}};
    std::array<double, 12> h{};
    double hm = 0.0;
    for (size_t k = 0; k < 12; ++k)
        hm += (h[k] = weights[k] / total);
    hm /= 12.0;
    double hs = 0.0;
    for (double v : h)
        hs += (v - hm) * (v - hm);
    struct Scored
    {
        double score;
        int root, scale;
    };
    std::vector<Scored> all;
    for (int m = 0; m < 2; ++m)
    {
        double pm = 0.0, ps = 0.0;
        for (double v : profiles[m])
            pm += v / 12.0;
        for (double v : profiles[m])
            ps += (v - pm) * (v - pm);
        for (int j = 0; j < 12; ++j)
        {
            double num = 0.0;
            // Adding the root j rotates the histogram, so that profile entry 0 lines up with the
            // candidate root.
            for (int k = 0; k < 12; ++k)
                num += (profiles[m][k] - pm) * (h[(size_t) ((j + k) % 12)] - hm);
            // The lower bound covers perfectly even weights, whose deviation is zero and would
            // otherwise divide by zero.
            double score = num / std::max (std::sqrt (ps) * std::sqrt (hs), 1e-9);
            // Starting or ending on the root earns a bonus, with the ending worth more. Since
            // these come on top of the correlation, a score can exceed 1.
            if (j == firstClass)
                score += 0.06;
            if (j == lastClass)
                score += 0.09;
            all.push_back ({score, j, m == 0 ? 2 : 3});
        }
    }
    // A stable sort makes ties repeatable: the first profile goes before the second, and lower
    // roots before higher ones.
    std::stable_sort (all.begin (), all.end (), [] (const Scored& a, const Scored& b) { return a.score > b.score; });
    std::vector<KeyCandidate> best;
    for (size_t i = 0; i < 3; ++i)
        best.push_back ({all[i].root, all[i].scale, (float) all[i].score});
    return best;
}

static constexpr int timingDenominators[] = {1, 2, 4, 8, 16, 32, 64, 128};

// Ids 2..25 run through eight denominators with three kinds each, so (id - 2) / 3 picks the
// denominator and the remainder picks the kind. Id 12 gives 10, hence index 3 and remainder 1:
// "1/8 dotted".
juce::String timingItemName (int id)
{
    if (id < 2 || id > 25)
        return "Free - switch anytime";
    const int d = timingDenominators[(id - 2) / 3];
    static const char* const kinds[] = {"", " dotted", " triplet"};
    return "1/" + juce::String (d) + kinds[(id - 2) % 3];
}

// Uses the same id layout as timingItemName. Id 12 is 4 / 8 * 1.5 = 0.75 beats; ids outside the
// range give 0.
double timingStepBeats (int id) noexcept
{
    if (id < 2 || id > 25)
        return 0.0;
    static constexpr double factors[] = {1.0, 1.5, 2.0 / 3.0};
    return 4.0 / timingDenominators[(id - 2) / 3] * factors[(id - 2) % 3];
}

// Searches by value through timingStepBeats, with a small tolerance for rounding. Zero, negative
// or unlisted steps return item 1, the free setting.
int timingItemFor (double stepBeats) noexcept
{
    if (stepBeats > 0.0)
        for (int id = 2; id <= 25; ++id)
            if (std::abs (timingStepBeats (id) - stepBeats) < 1e-6)
                return id;
    return 1;
}

// Rounds a spacing to the nearest listed step at or below it, with 4 as the finest: 20 ms becomes
// detail 2, which printDetailMs turns back into 15.
int printDetailFor (int spacingMs) noexcept
{
    return spacingMs >= 30 ? 1 : spacingMs >= 15 ? 2 : spacingMs >= 8 ? 3 : 4;
}

int printDetailMs (int id) noexcept
{
    static constexpr int ms[] = {30, 15, 8, 4};
    return ms[juce::jlimit (1, 4, id) - 1];
}

// Takes the pitches by value because it sorts them. It trims roughly 4 percent at each end and
// then widens by 3: with 50 pitches it reads sorted entries 2 and 48. When it returns false, low
// and high are untouched.
bool rangeFromPitches (std::vector<float> pitches, float& low, float& high)
{
    const auto n = pitches.size ();
    if (n < 30)
        return false;
    std::sort (pitches.begin (), pitches.end ());
    const float lo = pitches[(size_t) (0.04 * (double) n)] - 3.0f;
    const float hi = pitches[std::min ((size_t) (0.96 * (double) n), n - 1)] + 3.0f;
    if (hi - lo < 5.0f)
        return false;
    low = lo, high = hi;
    return true;
}

// s is the system's share and m the synth path's full time. With s at 40 and m at 130, the
// difference of 90 exceeds 60 and blames the synth path. When s is 0 or less, that comparison is
// skipped and the title leaves the system part out.
RoundTripReport roundTripReport (double s, double m)
{
    RoundTripReport r;
    if (s > 120.0)
        r.detail = "Your AUDIO SYSTEM adds " + formatGeneral (s) + " ms on its own (device type / driver / speakers).";
    else if (s > 0.0 && m - s > 60.0)
        r.detail = "The SYNTH PATH adds " + formatGeneral (m - s) + " ms - check patch attack/glide and lookahead FX.";
    else
        r.detail = "Chain is healthy.";
    r.title =
        (s > 0.0 ? "System " + formatGeneral (s) + " ms  |  " : juce::String ()) + "Synth " + formatGeneral (m) + " ms";
    return r;
}

juce::String destinationName (int target)
{
    if (target < 0)
        return "Pressure (Z)";
    switch (target)
    {
        case 74:
            return "Slide CC74 (Y)";
        case 10:
            return "CC10 Pan";
        case 1:
            return "CC1 Mod";
        case 2:
            return "CC2 Breath";
        default:
            return "CC" + juce::String (target);
    }
}

// The position plus one is the menu item, so reordering entries changes what an item means. The
// last entry doubles as the fallback in both functions below.
static constexpr int destinationTargets[] = {-1, 74, 1, 2, 3, 11, 16, 10, 75, 76};

int destinationItemFor (int target) noexcept
{
    // All negative targets fold into the first entry. A target missing from the list shows as item
    // 10, so it does not survive a trip back through destinationTargetOf, which gives 76.
    for (int i = 0; i < 10; ++i)
        if (destinationTargets[i] == (target < 0 ? -1 : target))
            return i + 1;
    return 10;
}

int destinationTargetOf (int item) noexcept
{
    return item >= 1 && item <= 9 ? destinationTargets[item - 1] : 76;
}

bool isLearnableTarget (int target) noexcept
{
    return target >= 0 && target <= 127 && target != 74 && target != 10;
}

// Builds the messages for one sweep position x in 0..1. Pressure and controller 74 go only to
// channel 16. For other controllers, ccScope 2 sends on channel 1 alone, 3 on channel 16 alone,
// and anything else on both.
std::vector<juce::MidiMessage> learnSweepMessages (int target, int ccScope, float x)
{
    const int v = juce::jlimit (0, 127, (int) std::lround (x * 127.0f));
    if (target > 127)
        return {};  // names no controller
    // Pressure is kept at 10 or more, so the sweep never sends zero pressure.
    if (target < 0) // every negative target names the note's pressure
        return {juce::MidiMessage::channelPressureChange (16, std::max (v, 10))};
    if (target == 74)
        return {juce::MidiMessage::controllerEvent (16, 74, v)};
    std::vector<juce::MidiMessage> out;
    if (ccScope != 3)
        out.push_back (juce::MidiMessage::controllerEvent (1, target, v));
    if (ccScope != 2)
        out.push_back (juce::MidiMessage::controllerEvent (16, target, v));
    return out;
}

// Advances by 1/36 per call, so a full up-and-down sweep over phase 0..2 takes 72 calls. Wrapping
// subtracts 2 instead of resetting, which keeps the leftover fraction.
float advanceLearnPhase (float phase) noexcept
{
    phase += 1.0f / 36.0f;
    return phase >= 2.0f ? phase - 2.0f : phase;
}

// Folds the phase into a triangle: it rises to 1 at phase 1 and falls back after, so 1.25 gives
// 0.75.
float learnSweepValue (float phase) noexcept
{
    return phase <= 1.0f ? phase : 2.0f - phase;
}

} // namespace quirkstave::voicepanel
