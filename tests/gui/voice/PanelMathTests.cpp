/*
 * Pins the panel's pure calculations to worked numbers: layout, level and text formatting, key and
 * range detection, latency terms, and the advice and status texts. No panel or engine is built;
 * each test calls free functions with plain values and compares the results. Many expected numbers
 * sit right at a limit, so a changed threshold or rounding rule shows up here. Where a test reuses
 * a struct, it resets it with `{}` or relies on the values left by the step before.
 */
#include "gui/voice/PanelMath.h"

#include <gtest/gtest.h>

namespace quirkstave::voicepanel
{
namespace
{

TEST (VoicePanelMath, DesignPixelsRoundOnTheirOwn)
{
    EXPECT_EQ (px (4.0f, 1.25f), 5);
    EXPECT_EQ (px (22.0f, 1.25f), 28); // 27.5 rounds up
    EXPECT_EQ (px (4.0f, 1.25f) + px (22.0f, 1.25f), 33);
    // 32.5 has to give 33, where rounding halves to even would give 32. The 27.5 above gives 28
    // under either rule, so this line is the one that tells them apart.
    EXPECT_EQ (px (26.0f, 1.25f), 33);
    EXPECT_EQ (clampPanelScale (3.0f), 2.5f);
    EXPECT_EQ (clampPanelScale (0.5f), 0.75f);
    // NaN needs a case of its own, since comparisons with it are false and a plain clamp would let
    // it through.
    EXPECT_EQ (clampPanelScale (std::nanf ("")), 1.0f);
}

TEST (VoicePanelMath, SegmentsShareTheWidthAndTheLastTakesTheRest)
{
    const juce::Rectangle<int> area (10, 0, 64, 22);
    EXPECT_EQ (segmentBounds (area, 0, 2), juce::Rectangle<int> (10, 0, 32, 22));
    EXPECT_EQ (segmentBounds (area, 1, 2), juce::Rectangle<int> (42, 0, 32, 22));
    // Ten pixels over three labels make 3 each; the last starts at 6 and takes 4, so no pixel is
    // left untinted at the right.
    EXPECT_EQ (segmentBounds ({0, 0, 10, 5}, 2, 3), juce::Rectangle<int> (6, 0, 4, 5));
    EXPECT_TRUE (segmentBounds (area, 2, 2).isEmpty ()) << "an index outside the labels tints nothing";
    EXPECT_TRUE (segmentBounds (area, -1, 2).isEmpty ());
    // With no labels even index 0 is outside, and the width must not be divided by a count of 0.
    EXPECT_TRUE (segmentBounds (area, 0, 0).isEmpty ());
}

TEST (VoicePanelMath, LevelBarPositionsAndReadoutColours)
{
    const juce::Rectangle<float> bar (10.0f, 0.0f, 120.0f, 8.0f);
    EXPECT_FLOAT_EQ (levelBarX (bar, -60.0f), 10.0f);
    // The bar spans -60 to 0 dB, so -30 is half of its 120 pixels: 10 + 60 = 70.
    EXPECT_FLOAT_EQ (levelBarX (bar, -30.0f), 70.0f);
    EXPECT_FLOAT_EQ (levelBarX (bar, 6.0f), 130.0f) << "above 0 dB stays at the bar's end";
    EXPECT_FLOAT_EQ (levelBarX (bar, -90.0f), 10.0f);
    struct Case
    {
        float linear;
        juce::uint32 colour;
    };
    // In decibels the five levels are about -6, -3.1, -0.9, -26 and -60, one for each readout
    // colour.
    for (const auto& c : {Case{0.5f, 0xff22c55e}, Case{0.7f, 0xffeab308}, Case{0.9f, 0xffef4444},
                          Case{0.05f, 0xff38bdf8}, Case{0.001f, 0xff94a3b8}})
        EXPECT_EQ (levelReadoutColour (20.0f * std::log10 (c.linear)).getARGB (), c.colour) << c.linear;
}

TEST (VoicePanelMath, Texts)
{
    // Seconds are padded to two digits, so 65.3 s reads 1:05.3 and not 1:5.3.
    EXPECT_EQ (formatClockTime (65.3), "1:05.3");
    EXPECT_EQ (formatClockTime (63.5), "1:03.5");
    EXPECT_EQ (formatClockTime (0.0), "0:00.0");
    EXPECT_EQ (formatMilliseconds (12.345), "12.3 ms");
    EXPECT_EQ (formatRangeText (40.4, 79.6), "40-80");
    // Six significant digits, not a fixed number of decimals.
    EXPECT_EQ (formatGeneral (46.43990929), "46.4399");
    struct Cut
    {
        double hz;
        const char* text;
        float stored;
    };
    // From 19500 Hz up the cut reads Off and is stored as 0. Just below, 19450 is shown with one
    // decimal but stored unrounded, so the text must not be used to get the value back.
    for (const auto& c : {Cut{20000.0, "Off", 0.0f}, Cut{19500.0, "Off", 0.0f}, Cut{19450.0, "19.4k", 19450.0f},
                          Cut{12500.0, "12.5k", 12500.0f}, Cut{950.0, "950", 950.0f}})
    {
        EXPECT_EQ (highCutText (c.hz), c.text) << c.hz;
        EXPECT_EQ (highCutStored (c.hz), c.stored) << c.hz;
    }
    // Here the octave is the note divided by 12: 60 / 12 = 5 gives C5, and 70 is 5 remainder 10,
    // A#5. Notes outside 0 to 127 give an empty text.
    EXPECT_EQ (noteName (60), "C5");
    EXPECT_EQ (noteName (24), "C2");
    EXPECT_EQ (noteName (52), "E4");
    EXPECT_EQ (noteName (70), "A#5");
    EXPECT_EQ (noteName (128), "");
    EXPECT_EQ (noteName (-1), "");
}

// One octave lower than noteName for the same number: 60 is C4 here and C5 there, so the two are
// not interchangeable.
TEST (VoicePanelMath, ThePitchCardNamesMiddleCAsC4WithItsCents)
{
    struct Case
    {
        float pitch;
        const char* text;
    };
    // Cents are counted from the nearest note: 68.93 is 7 below 69, not 93 above 68. The 0.4 cents
    // of 61.004 round to 0 and are left out. Zero and negative pitches mean no pitch.
    for (const auto& c : {Case{60.0f, "C4"}, Case{69.12f, "A4 +12c"}, Case{68.93f, "A4 -7c"}, Case{61.004f, "C#4"},
                          Case{24.0f, "C1"}, Case{0.0f, "--"}, Case{-3.0f, "--"}})
        EXPECT_EQ (pitchCardText (c.pitch), c.text) << c.pitch;
}

TEST (VoicePanelMath, GateKnobsInDecibels)
{
    // A gate of 0 has no finite decibel value, so the knob's lower end stands in for it.
    EXPECT_FLOAT_EQ (gateKnobDb (0.0f), -60.0f);
    EXPECT_FLOAT_EQ (gateKnobDb (0.0001f), -60.0f) << "a stored gate below -60 dB opens the knob at -60";
    EXPECT_NEAR (gateKnobDb (0.5f), -6.0206f, 1e-3);
    // Far below the knob's range the gate is exactly 0, not the 0.00001 that -100 dB works out to.
    EXPECT_FLOAT_EQ (gateFromDb (-100.0f), 0.0f);
    EXPECT_NEAR (gateFromDb (-20.0f), 0.1f, 1e-6);
}

TEST (VoicePanelMath, StylesPresetsAndKeys)
{
    EXPECT_EQ (styleRow (4).maxSlew, 120.0f);
    EXPECT_EQ (styleRow (9).maxSlew, 120.0f) << "clamped";
    EXPECT_EQ (styleRow (-3).solidClarity, 0.75f);
    EXPECT_TRUE (noteEntryTooltip (4).contains ("STACCATO - a different rule"));
    EXPECT_TRUE (noteEntryTooltip (0).contains ("INSTANT -"));

    const auto linear = curvePreset (0);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (linear.x[(size_t) i], linear.y[(size_t) i]) << "the identity curve";
    EXPECT_FLOAT_EQ (curvePreset (-1).y[2], 0.5f) << "nothing selected applies Linear";
    EXPECT_FLOAT_EQ (curvePreset (8).y[1], 0.04f) << "above 6 applies the expander";

    EXPECT_TRUE (stillShowsTunePreset (3, 100, 5, 0, 0, 3));
    EXPECT_TRUE (stillShowsTunePreset (3, 100, 5.4f, 0, 0, 3)) << "0.4 away keeps the name";
    // 5.5 - 5 is exactly 0.5 in a float, so this pins the limit itself: a difference has to be
    // below 0.5 to keep the name.
    EXPECT_FALSE (stillShowsTunePreset (3, 100, 5.5f, 0, 0, 3)) << "0.5 away clears it";
    // The same values as in the first call; the first argument of 0 alone makes this false.
    EXPECT_FALSE (stillShowsTunePreset (0, 100, 5, 0, 0, 3));

    // The three calls run on the same two variables, so each starts from the result of the one
    // before. Root choices are numbered one above the stored root: 3 stores 2 and 10 stores 9,
    // while 100 stands for Roll and leaves the root alone.
    int root = 7, selection = 4;
    applyKeyChoice (100, 3, root, selection);
    EXPECT_EQ (root, 7) << "Roll keeps the root";
    EXPECT_EQ (selection, 1);
    applyKeyChoice (3, 1, root, selection);
    EXPECT_EQ (root, 2) << "D";
    EXPECT_EQ (selection, 0) << "Chromatic stores 0";
    applyKeyChoice (10, 5, root, selection);
    EXPECT_EQ (root, 9);
    EXPECT_EQ (selection, 5);
}

TEST (VoicePanelMath, LoudnessRangeKeepsSixDecibels)
{
    struct Case
    {
        float full, q, expectFull, expectQuiet;
    };
    // Full is pushed up to stay 6 dB above quiet, but not past 0 dB. A quiet of -8 moves full from
    // -10 to -2. A quiet of -5 would need full at +1, so full stops at 0 and quiet falls back to
    // -6.
    for (const auto& c : {Case{0.0f, -3.0f, 0.0f, -6.0f}, Case{-20.0f, -40.0f, -20.0f, -40.0f},
                          Case{-10.0f, -8.0f, -2.0f, -8.0f}, Case{-3.0f, -5.0f, 0.0f, -6.0f}})
    {
        // Quiet starts at a value no case expects, so a call that left it unchanged would fail.
        float quiet = -50.0f, full = c.full;
        moveQuietLevel (c.q, quiet, full);
        EXPECT_FLOAT_EQ (full, c.expectFull) << c.q;
        EXPECT_FLOAT_EQ (quiet, c.expectQuiet) << c.q;
    }
    // The two ends stay at least 3 semitones apart: a low note of 80 under a high of 82 becomes 82
    // - 3 = 79, and a high of 62 - 2 over a low of 62 becomes 65.
    EXPECT_FLOAT_EQ (limitLowNote (80.0f, 82.0f), 79.0f);
    EXPECT_FLOAT_EQ (limitHighNote (60.0f, 62.0f), 65.0f);
}

TEST (VoicePanelMath, LatencyModel)
{
    LatencyInputs in;
    in.rate = 48000.0, in.block = 64.0, in.framePeriodMs = 2.9, in.noteEntryMode = 1;
    auto t = latencyTerms (in, false);
    // One buffer lasts 64 / 48000 s, or 1.33 ms.
    EXPECT_NEAR (t.bufferMs, 1.3333, 1e-3);
    EXPECT_EQ (t.identityFrames, 16) << "lround (46 / 2.9)";
    // The onset is counted in whole frames, so it is 46.4 ms and not the 46 ms that the frame
    // count came from.
    EXPECT_NEAR (t.onset, 16 * 2.9, 1e-9);
    EXPECT_NEAR (t.queue, 0.5, 1e-12) << "the queue term is at least 0.5 ms";
    EXPECT_FALSE (latencyLabel (t, false).warns);

    in = {};
    in.rate = 44100.0, in.block = 1024.0, in.framePeriodMs = 2.9;
    t = latencyTerms (in, false);
    // 1024 samples at 44100 Hz last 23.2 ms, which the label rounds to 23.
    const auto label = latencyLabel (t, false);
    EXPECT_TRUE (label.warns);
    EXPECT_TRUE (label.text.endsWith ("   -  buffer 23 ms/leg, set 128-256")) << label.text;
    EXPECT_TRUE (label.text.startsWith ("Delay  ~")) << label.text;

    EXPECT_EQ (identityFrames (0, 0.0f, 0.1), 12) << "a frame period below 0.5 ms counts as 0.5";
    EXPECT_EQ (identityFrames (2, 0.0f, 0.5), 64);
    EXPECT_EQ (identityFrames (3, 0.0f, 20.0), 3);
    // Ties go to the even neighbour, so 23.5 and 24.5 both give 24, unlike px, which takes 32.5 up
    // to 33.
    EXPECT_EQ (roundHalfEven (23.5), 24);
    EXPECT_EQ (roundHalfEven (24.5), 24);

    in = {};
    in.standalone = true, in.framePeriodMs = 2.0;
    t = latencyTerms (in, true);
    EXPECT_EQ (t.fxRing, 0.0);
    EXPECT_EQ (t.triggerFrames, 3) << "no pad selected: 3 frames";
    const auto tip = triggerLatencyTooltip (t, true, "pad");
    EXPECT_TRUE (tip.contains ("(this pad, 3 frames - TYPE + SPEED)")) << tip;
    EXPECT_FALSE (tip.contains ("FX ring"));
    EXPECT_TRUE (tip.endsWith ("so this is the whole software chain."));
    in.padType = 3;
    EXPECT_EQ (latencyTerms (in, true).triggerFrames, 2) << "a hi-hat";
    // The pad type goes back to none, so the 2 frames can only come from the speed setting.
    in.padType = -1, in.trigWait = 1;
    EXPECT_EQ (latencyTerms (in, true).triggerFrames, 2) << "the fastest speed";
    EXPECT_FALSE (voiceLatencyTooltip (latencyTerms (in, false), true, {}).contains ("FX ring"));
    // Both calls are given the same terms, so the flag decides whether the FX ring is mentioned,
    // not the value of its term.
    EXPECT_TRUE (voiceLatencyTooltip (latencyTerms (in, false), false, {}).contains ("FX ring: "));

    EXPECT_TRUE (rateWarningText (44100.0, 48000.0, false, 0.0).contains ("at 44.1k while the host runs at 48.0k"));
    EXPECT_TRUE (rateWarningText (48000.0, 48000.0, true, 0.0).isEmpty ()) << "a ratio of 0 never warns";
    // The ratio counts only with the flag set: with equal rates, 1.5 warns here and gives no text
    // two lines on when the flag is false.
    EXPECT_TRUE (rateWarningText (48000.0, 48000.0, true, 1.5).contains ("WRONG RATE"));
    EXPECT_TRUE (rateWarningText (48000.0, 48000.0, false, 1.5).isEmpty ());
}

TEST (VoicePanelMath, ClipAdvice)
{
    // A first value of 1 asks for a 6 dB cut, and 4, being 12 dB higher, asks for 18. Gain can
    // give what lies between its setting and -12 dB: at 10 that is 22 dB, enough for the 6. At -12
    // or -9 it is 0 or 3 dB, too little, so the advice turns to the interface and suggests no Gain
    // cut.
    auto a = clipAdvice (1.0f, -12.0f, false);
    EXPECT_EQ (a.text, "Clipping before Quirkstave - turn your interface's input down about 6 dB");
    EXPECT_EQ (a.suggestedCutDb, 0.0f);
    a = clipAdvice (1.0f, 10.0f, false);
    EXPECT_EQ (a.text, "Clipping - lower Gain by about 6 dB");
    EXPECT_FLOAT_EQ (a.suggestedCutDb, 6.0f);
    a = clipAdvice (4.0f, 2.0f, false);
    EXPECT_EQ (a.text, "Clipping - lower Gain to 0 dB, then turn your interface down") << "18 dB needed, 14 there";
    a = clipAdvice (1.0f, -9.0f, false);
    EXPECT_EQ (a.text, "Clipping before Quirkstave - turn your interface's input down about 6 dB");
    // Gain at 0 could give the 6 dB, but with Auto-Gain on the advice changes and no cut is
    // suggested.
    a = clipAdvice (1.0f, 0.0f, true);
    EXPECT_TRUE (a.text.startsWith ("Clipping - Auto-Gain is driving it."));
    EXPECT_EQ (a.suggestedCutDb, 0.0f);
}

TEST (VoicePanelMath, StatusLineTakesTheFirstRowThatApplies)
{
    // Several flags are set at once so that the winning text proves the order of the rows;
    // resetting `s` between steps keeps an earlier flag from deciding a later one.
    BusStatus s;
    s.sideChainActive = s.busInputActive = true;
    s.busMismatchShown = true;
    EXPECT_EQ (statusLine (s, "hint").text, "Receiving from the DAW's side-chain");
    s = {};
    s.busInputActive = s.busMismatchShown = s.readerConflictChanged = s.senderRateMismatch = true;
    EXPECT_TRUE (statusLine (s, "hint").text.startsWith ("Reinstall Quirkstave"));
    s = {};
    s.busInputActive = s.senderRateMismatch = true;
    s.senderSampleRate = 44100.0, s.hostSampleRate = 48000.0;
    EXPECT_EQ (statusLine (s, "hint").text, "FX at 44.1k, host at 48.0k - pitch and timing will be wrong");
    s = {};
    // Bus numbers start at 0, so 2 is bus C, and 1 below is bus B.
    s.senderAlive = true, s.busIndex = 2, s.readerConflictChanged = true;
    EXPECT_TRUE (statusLine (s, "hint").text.startsWith ("Two Quirkstaves reading bus C"));
    s = {};
    s.dawInputConnected = true;
    const auto line = statusLine (s, "Add it");
    EXPECT_EQ (line.text, "DAW input connected, no signal yet - Add it");
    EXPECT_EQ (line.dot.getARGB (), 0xffeab308u);
    s = {};
    // The red colour shows that suppressed feedback outranks the side-chain, which won the first
    // step.
    s.feedbackSuppressed = true, s.sideChainActive = true;
    EXPECT_EQ (statusLine (s, "hint").colour.getARGB (), 0xffef4444u);
    EXPECT_EQ (statusLine ({}, "just the hint").text, "just the hint");

    bool live = false;
    s = {};
    s.busInputActive = true, s.busIndex = 1;
    // 512 samples at 48000 Hz last 10.67 ms, shown as 10.7. `live` is an output and has to be
    // written on both paths: the second call must turn the true left here back to false.
    EXPECT_EQ (pluginDeviceText (s, "hint", 512, 48000.0, live).text,
               "Audio in: Quirkstave Audio Send  bus B   buffer 512 (10.7 ms)");
    EXPECT_TRUE (live);
    EXPECT_EQ (pluginDeviceText ({}, "hint", 512, 48000.0, live).text, "No audio - hint");
    EXPECT_FALSE (live);
}

TEST (VoicePanelMath, TooltipLineKinds)
{
    struct Case
    {
        const char* line;
        int kind;
    };
    // Kind 3 takes a word in capitals before " - ", but two letters are too few and the hyphenated
    // AUTO-TUNE does not count. Kind 1 takes a short label before a colon; the long one stays
    // plain.
    for (const auto& c : {Case{"TIP: leave it on", 2}, Case{"GAIN - boosts", 3}, Case{"AUTO-TUNE - pulls", 0},
                          Case{"Lowest: no boost", 1}, Case{"Plain words here", 0}, Case{"AB - too short", 0},
                          Case{"ONSET - the one line", 3}, Case{"A very long heading text: x", 0}})
        EXPECT_EQ (tooltipLineKind (c.line), c.kind) << c.line;
}

TEST (VoicePanelMath, SpectrumBandsAndWaveformWindow)
{
    const auto [first, end] = spectrumBandBins (0, 44100.0);
    // Bin 0, the constant offset, is left out, and the band must hold at least one bin even where
    // bands are narrower than a bin.
    EXPECT_EQ (first, 1);
    EXPECT_GE (end, first + 1);
    const auto last = spectrumBandBins (27, 44100.0);
    EXPECT_LE (last.second, 512);
    EXPECT_FLOAT_EQ (spectrumBandLevel (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (spectrumBandLevel (256.0f), 1.0f);
    // With one fixed smoothing share these two results would add up to 1. They do not, so rising
    // and falling levels move at different speeds.
    EXPECT_FLOAT_EQ (smoothBand (0.0f, 1.0f), 0.7f);
    EXPECT_FLOAT_EQ (smoothBand (1.0f, 0.0f), 0.82f);
    struct Case
    {
        double rate;
        int samples;
    };
    // The window is 0.35 s: 48000 gives 16800. At 44100 the product is cut to 15434, not rounded
    // to 15435. A rate of 0 counts as 44100, and 192000 would need 67200 but stops at 38400.
    for (const auto& c :
         {Case{0.0, 15434}, Case{44100.0, 15434}, Case{48000.0, 16800}, Case{96000.0, 33600}, Case{192000.0, 38400}})
        EXPECT_EQ (waveformSampleCount (c.rate), c.samples) << c.rate;
}

TEST (VoicePanelMath, KeyDetection)
{
    std::array<double, 12> weights{};
    EXPECT_TRUE (detectKeyCandidates (weights, -1, -1).empty ());
    // The index is the pitch class with C at 0, so these are C, E and G with equal weight.
    weights[0] = weights[4] = weights[7] = 10.0;
    auto keys = detectKeyCandidates (weights, 0, 7);
    ASSERT_EQ (keys.size (), 3u);
    EXPECT_EQ (keys[0].root, 0);
    EXPECT_EQ (keys[0].scale, 2) << "C major";
    EXPECT_EQ (keys[1].root, 4);
    EXPECT_EQ (keys[1].scale, 3) << "E minor";
    EXPECT_EQ (keys[2].root, 7);
    EXPECT_EQ (keys[2].scale, 2) << "G major";
    // Added to the three weights above, so the notes are now A, C, E and G, and A minor has to
    // move ahead of C major.
    weights[9] = 10.0;
    keys = detectKeyCandidates (weights, 9, 9);
    EXPECT_EQ (keys[0].root, 9);
    EXPECT_EQ (keys[0].scale, 3) << "A minor";
    EXPECT_EQ (keys[1].root, 0);
    EXPECT_EQ (keys[2].root, 4);
}

TEST (VoicePanelMath, TimingItemsAndPrintDetail)
{
    // From item 2 the names run in threes: plain, dotted, triplet. 1/8 is 2 + 3 * 3 = 11, so 12 is
    // its dotted form.
    EXPECT_EQ (timingItemName (2), "1/1");
    EXPECT_EQ (timingItemName (12), "1/8 dotted");
    EXPECT_EQ (timingItemName (25), "1/128 triplet");
    EXPECT_DOUBLE_EQ (timingStepBeats (17), 0.125) << "1/32";
    // A quarter note is 1 beat, so 1/16 is 0.25 and its dotted form 0.375. Lengths that match no
    // item, such as 0.3, give item 1.
    EXPECT_EQ (timingItemFor (0.375), 15) << "1/16 dotted";
    EXPECT_EQ (timingItemFor (0.3), 1);
    EXPECT_EQ (timingItemFor (0.0), 1);
    EXPECT_EQ (printDetailFor (20), 2);
    EXPECT_EQ (printDetailFor (5), 4);
    EXPECT_EQ (printDetailFor (30), 1);
    EXPECT_EQ (printDetailMs (3), 8);
}

TEST (VoicePanelMath, RangeFromAFile)
{
    std::vector<float> pitches (100, 60.0f);
    for (int i = 0; i < 100; ++i)
        pitches[(size_t) i] = 55.2f + 12.7f * (float) i / 96.0f;
    float lo = 0.0f, hi = 0.0f;
    ASSERT_TRUE (rangeFromPitches (pitches, lo, hi));
    // The pitches rise in order, so the low end is item 4 and the high end item 96, each widened
    // by 3 semitones: 55.2 + 12.7 + 3 = 70.9. The few values beyond them are ignored as strays.
    EXPECT_NEAR (lo, 55.2f + 12.7f * 4.0f / 96.0f - 3.0f, 1e-4);
    EXPECT_NEAR (hi, 70.9f, 1e-4);
    EXPECT_FALSE (rangeFromPitches (std::vector<float> (29, 60.0f), lo, hi)) << "fewer than 30 frames";
    ASSERT_TRUE (rangeFromPitches (std::vector<float> (50, 60.0f), lo, hi)) << "one held note still spans the margins";
    EXPECT_FLOAT_EQ (lo, 57.0f);
    EXPECT_FLOAT_EQ (hi, 63.0f);
}

} // namespace
} // namespace quirkstave::voicepanel

namespace quirkstave::voicepanel
{
namespace
{
TEST (VoicePanelMath, RoundTripReportsAndThresholds)
{
    struct Case
    {
        double system, synth;
        const char *title, *detail;
    };
    // The second case blames the synth for 120 - 40 = 80 ms, while 55 ms in the third is still
    // healthy. A system time of -1 means not measured: it drops out of the title, and 300 ms alone
    // blames nothing.
    for (const auto& c :
         {Case{130.0, 150.0, "System 130 ms  |  Synth 150 ms", "Your AUDIO SYSTEM adds 130 ms on its own"},
          Case{40.0, 120.0, "System 40 ms  |  Synth 120 ms", "The SYNTH PATH adds 80 ms"},
          Case{40.0, 95.0, "System 40 ms  |  Synth 95 ms", "Chain is healthy."},
          Case{-1.0, 300.0, "Synth 300 ms", "Chain is healthy."},
          Case{46.4399, 80.0, "System 46.4399 ms  |  Synth 80 ms", "Chain is healthy."}})
    {
        const auto r = roundTripReport (c.system, c.synth);
        EXPECT_EQ (r.title, c.title);
        EXPECT_TRUE (r.detail.startsWith (c.detail)) << r.detail;
    }
}
} // namespace
} // namespace quirkstave::voicepanel
