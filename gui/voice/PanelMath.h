#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

/** The voice panel's arithmetic and texts, kept apart from its components so that every rule can
    be checked without a window. Pure functions; any thread. */
namespace quirkstave::voicepanel
{

/** The panel's own scale: the UI scale clamped to 0.75..2.5. */
float clampPanelScale (float uiScale) noexcept;
/** One design pixel size at that scale, rounded on its own. */
int px (float designPixels, float scale) noexcept;
/** Nearest integer, halves to the even one (the panel's integer readouts). */
long long roundHalfEven (double value) noexcept;

/** Segment index of count across area: equal integer widths, the last one takes the rest. */
juce::Rectangle<int> segmentBounds (juce::Rectangle<int> area, int index, int count) noexcept;
/** The x of a level in dB on a level bar spanning -60..0 dB. */
float levelBarX (juce::Rectangle<float> bar, float db) noexcept;
/** The readout colour of a held peak in dB. */
juce::Colour levelReadoutColour (float db) noexcept;

/** "1:05.3" for 65.3 seconds. */
juce::String formatClockTime (double seconds);
/** "12.5 ms". */
juce::String formatMilliseconds (double ms);
/** "40-80". */
juce::String formatRangeText (double a, double b);
/** The general stream form with up to six significant digits ("46.4399", "23", "0.5"). */
juce::String formatGeneral (double value);
/** Fixed notation with exactly that many decimals. */
juce::String formatFixed (double value, int decimals);

/** The HIGH CUT knob's text: "Off" from 19500, "12.5k" from 1000, else whole hertz. */
juce::String highCutText (double hz);
/** The corner HIGH CUT stores: 0 (off) from 19500. */
float highCutStored (double knobValue) noexcept;
/** A MIDI note with sharps and octave note / 12: 60 reads "C5", 24 "C2". Empty outside 0..127. */
juce::String noteName (int note);
/** The name a MIDI keyboard gives the note (sharps, 60 = "C4"); empty outside 0..127. */
juce::String keyboardNoteName (int note);
/** The Pitch card's reading of a fractional note: the note with octave note / 12 - 1 (60 reads
    "C4") and its cents when not 0 ("A4 +12c", "A4 -7c"); "--" for no pitch (0 or below). */
juce::String pitchCardText (float pitch);

/** A gate level in linear amplitude shown on a knob in dB: -60 for 0, never below -60. */
float gateKnobDb (float linear) noexcept;
/** The linear gate a knob in dB stores (0 at or below -100). */
float gateFromDb (float db) noexcept;

/** The style table: (largest pitch slew, solid clarity) for style index 0..4 (clamped). */
struct StyleRow
{
    float maxSlew, solidClarity;
};
StyleRow styleRow (int index) noexcept;

/** The Note Entry chooser's tooltip for a selected id (clamped to the four modes). */
juce::String noteEntryTooltip (int selectedId);

/** The dynamics curve presets: five (x, y) points each, index clamped to 0..5. */
struct CurvePresetPoints
{
    std::array<float, 5> x, y;
};
CurvePresetPoints curvePreset (int index) noexcept;
/** The dynamics curve points resampled into the conditioning's 65-entry table. */
std::array<float, 65> resampleCurve (const float* values, int count) noexcept;

/** The TUNE presets 1..6 and the rule that clears the chooser when a knob leaves its preset. */
struct TunePreset
{
    const char* name;
    float autoTune, retune, flex, humanize, smooth;
};
const std::array<TunePreset, 6>& tunePresetTable () noexcept;
/** Whether the five knobs (same order) still show preset id (1..6): each within 0.5. */
bool stillShowsTunePreset (int id, float autoTune, float retune, float flex, float humanize, float smooth) noexcept;

/** The Key and Scale choosers turned into the editor's key root and scale selection. Key id 100
    follows the roll (scale selection 1, root kept); Chromatic stores 0. */
void applyKeyChoice (int keyId, int scaleId, int& keyRoot, int& scaleSelection) noexcept;

/** The Loudness Range's QUIET end moved to q dB, keeping FULL at least 6 dB above it. */
void moveQuietLevel (float q, float& quietDb, float& fullDb) noexcept;

/** The LOW and HIGH range knobs: the range keeps at least 3 semitones. */
float limitLowNote (float value, float highNote) noexcept;
float limitHighNote (float value, float lowNote) noexcept;

/** Knob tooltips: text, then the lowest and highest ends and a tip, each on its own line. */
juce::String knobTooltip (const char* text, const char* lowest, const char* highest, const char* tip);

/** The latency model of the readout below the page. */
struct LatencyInputs
{
    bool standalone = false;
    double rate = 0.0, block = 0.0; // 0: not reported (44100, 512)
    double framePeriodMs = 0.0;
    int noteEntryMode = 0;
    float breathGuard = 0.0f, velLookaheadMs = 0.0f;
    double queueAgeMs = 0.0;
    bool shortWindow = true;
    int trigWait = 2;
    int padType =
        -1; // effective type of the selected pad: -1 none, 0 Auto, 1 Kick, 2 Snare, 3 Hi-hat, 4 Click, 5 Reject
};
struct LatencyTerms
{
    double bufferMs = 0.0, fxRing = 0.0, audioIn = 0.0, analysis = 0.0, onset = 0.0, queue = 0.0, audioOut = 0.0;
    double total = 0.0, framePeriodMs = 0.0;
    int identityFrames = 0, triggerFrames = 0;
};
/** Identity frames: the note entry mode's wait over the frame period, rounded, within 3..64. */
int identityFrames (int noteEntryMode, float breathGuard, double framePeriodMs) noexcept;
LatencyTerms latencyTerms (const LatencyInputs& in, bool triggerReadout) noexcept;
/** The label text and whether it warns (red) about a long buffer. */
struct LatencyLabel
{
    juce::String text;
    bool warns = false;
};
LatencyLabel latencyLabel (const LatencyTerms& t, bool triggerReadout);
juce::String voiceLatencyTooltip (const LatencyTerms& t, bool standalone, const juce::String& rateWarnings);
juce::String triggerLatencyTooltip (const LatencyTerms& t, bool standalone, const juce::String& padTypeName);
/** The rate warnings appended to the voice tooltip. */
juce::String rateWarningText (double streamRate, double hostRate, bool pluginAnalysis, double measuredRatio);

/** The clip advice for a held peak (linear), the GAIN knob and Auto-Gain. */
struct ClipAdvice
{
    float suggestedCutDb = 0.0f;
    juce::String text;
};
ClipAdvice clipAdvice (float heldPeak, float gainKnobDb, bool autoGain);

/** The plug-in input state the status line speaks of. */
struct BusStatus
{
    bool feedbackSuppressed = false, sideChainActive = false, busInputActive = false, senderAlive = false,
         dawInputConnected = false, busMismatchShown = false, readerConflictChanged = false, senderRateMismatch = false;
    double senderSampleRate = 0.0, hostSampleRate = 0.0;
    int busIndex = 0;
};
struct StatusLine
{
    juce::String text;
    juce::Colour colour, dot;
};
StatusLine statusLine (const BusStatus& s, const juce::String& routingHint);
/** The device button of a plug-in: its text and whether input is present. */
StatusLine pluginDeviceText (const BusStatus& s, const juce::String& routingHint, int block, double rate, bool& live);

/** Tooltip line kinds: 0 plain, 1 heading, 2 tip, 3 keyword. */
int tooltipLineKind (const juce::String& line) noexcept;

/** Spectrum band j of 28: its first and end (exclusive) FFT bins at rate sr. */
std::pair<int, int> spectrumBandBins (int band, double sampleRate) noexcept;
/** A band's normalised level 0..1 from its largest bin magnitude. */
float spectrumBandLevel (float magnitude) noexcept;
/** The band value moving toward target: 0.7 of the way rising, 0.18 falling. */
float smoothBand (float previous, float target) noexcept;

/** The waveform's sample count: 0.35 s of input, at most 38400 samples. */
int waveformSampleCount (double sampleRate) noexcept;

/** The magnitude at f of the second-order Butterworth section of the input filters. */
double butterworthMagnitude (double f, double cutoff, double sampleRate, bool highPass) noexcept;
double filterChainMagnitude (double f, bool highPassOn, double highPassHz, bool lowPassOn, double lowPassHz,
                             double sampleRate) noexcept;

/** Key detection over the sung pitch-class weights: the correlation with the major and minor
    probe-tone profiles at each root, with small bonuses for the first and last note; the best
    three, best first. None when the weights sum below 1. */
struct KeyCandidate
{
    int root = 0, scale = 2; // scale: the Scale chooser's id, 2 major, 3 minor
    float score = 0.0f;
};
std::vector<KeyCandidate> detectKeyCandidates (const std::array<double, 12>& weights, int firstClass, int lastClass);

/** The Timing chooser: item 1 free, items 2..25 the grid steps 1/1 .. 1/128 plain, dotted, triplet. */
juce::String timingItemName (int id);
double timingStepBeats (int id) noexcept;
int timingItemFor (double stepBeats) noexcept;
/** The Print detail chooser and the print spacing in milliseconds. */
int printDetailFor (int spacingMs) noexcept;
int printDetailMs (int id) noexcept;

/** The trusted pitch range a file's clear voiced frames suggest: the 4th and 96th percentiles with
    3 semitones of margin; false when fewer than 30 frames count or the range spans under 5. */
bool rangeFromPitches (std::vector<float> pitches, float& low, float& high);

/** The round-trip test's report from the two loops (a system loop below 0 was not heard). */
struct RoundTripReport
{
    juce::String title, detail;
};
RoundTripReport roundTripReport (double systemLoopMs, double synthLoopMs);

/** Route destinations: -1 per-note pressure, 74 per-note slide, otherwise a controller number. */
juce::String destinationName (int target);
/** The destination chooser's item for a target and the target of an item (unknown: CC76). */
int destinationItemFor (int target) noexcept;
int destinationTargetOf (int item) noexcept;
/** A route's sweep can teach a synth: a controller other than 74 and 10. */
bool isLearnableTarget (int target) noexcept;
/** One MIDI Learn sweep value x (0..1) for a route's target and CC scope, as raw messages. */
std::vector<juce::MidiMessage> learnSweepMessages (int target, int ccScope, float x);
/** The sweep's triangle: the phase advanced one tick (0..2) and the value it gives (0..1). */
float advanceLearnPhase (float phase) noexcept;
float learnSweepValue (float phase) noexcept;

} // namespace quirkstave::voicepanel
