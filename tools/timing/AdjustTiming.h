#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

enum class AdjustTimingTarget
{
    notes = 0,
    pitchPoints = 1,
    expressionPoints = 2
};

/** What the Adjust Timing panel sets. */
struct AdjustTimingSettings
{
    int mode = 0;           // 0 "Move by", 1 "Move to"
    double amount = -10;    // in unit; negative is earlier
    int unit = 0;           // 0 "ms", 1 "ticks", 2 "Grid", 3 "1/16", 4 "1/32", 5 "1/64"
    int whatMoves = 0;      // 0 "Whole note", 1 "Start only", 2 "End only"
    int positionFormat = 0; // 0 "Bar.beat.tick", 1 "Seconds"
    juce::String positionText;
};

/** What the computation reads of the roll. */
struct AdjustTimingContext
{
    double tempoBpm = 120.0; // as tempoBpmOrDefault gives it
    int timeSigNumerator = 4, timeSigDenominator = 4;
    double startBar = 1.0;
    double gridStepBeats = 0.25;
};

/** What is moved: the notes worked on as they were at opening, and (note id, point index) pairs. */
struct AdjustTimingSelection
{
    AdjustTimingTarget adjustTimingTarget = AdjustTimingTarget::notes;
    int adjustTimingLane = 1; // expression points: 1 pressure, 2 slide, 3 pan
    /** The notes worked on, in id order. */
    std::set<int> adjustTimingNoteIds;
    /** (note id, point index) of the points worked on. */
    std::set<std::pair<int, int>> adjustTimingPoints;
    /** Copies of the notes worked on, taken at opening, in the roll's note order. */
    std::vector<NoteData> adjustTimingBaseNotes;
};

// Pure functions: any thread.

/** The processor's tempo when above 1 BPM, else 120. */
double tempoBpmOrDefault (double tempoBpm) noexcept;
double adjustAmountInBeats (const AdjustTimingSettings& settings, const AdjustTimingContext& context) noexcept;
/** The value with n decimals, trailing zeros and a trailing point removed; "-0" reads "0". */
juce::String formatTrimmedNumber (double value, int decimals);
/** "bar.beat.tick" of a beat position, bars counted from the start bar. */
juce::String formatBarBeatTick (double beats, const AdjustTimingContext& context);
/** The Move-to position in beats, read in the settings' format; false when it is not one. */
bool parseAdjustTimingPosition (const AdjustTimingSettings& settings, const AdjustTimingContext& context,
                                double& beats);
/** The position written in the settings' format. */
juce::String formatAdjustTimingPosition (double beats, const AdjustTimingSettings& settings,
                                         const AdjustTimingContext& context);

/** The adjusted copies of the notes concerned, or false with the reason in message. On success
    message is "~" when a points move stopped at a neighbour, else empty. */
bool computeAdjustTiming (const AdjustTimingSettings& settings, const AdjustTimingContext& context,
                          const AdjustTimingSelection& selection, std::vector<NoteData>& out, juce::String& message);

/** The minus and plus buttons: the position by a grid step, or the amount by 1 (10 ticks). False
    when a Move-to position does not read. */
bool stepAdjustTiming (AdjustTimingSettings& settings, const AdjustTimingContext& context, int direction);

/** "mode,amount,unit,whatMoves,positionFormat", the amount with six decimals. */
juce::String adjustTimingSettingsText (const AdjustTimingSettings& settings);
/** Reads that text into the settings; fewer than five pieces change nothing. */
void readAdjustTimingSettingsText (const juce::String& text, AdjustTimingSettings& settings);

/** Every curve time of the note moved so that each point keeps its absolute time once the note
    starts offset x its length later and is 1 / scale as long: t' = (t - offset) x scale. */
void remapCurveTimes (NoteData& note, double offset, double scale);

/** "Stopped at the neighbouring points." for a "~" message. */
extern const char* const adjustTimingStoppedInfo;

} // namespace quirkstave
