#pragma once

#include "model/CCAutomationLane.h"
#include "model/NoteSequence.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

// What a script's note entry may carry beyond the note's own fields (pitch LFOs, lane LFOs and
// the chop) and the readers shared with the CC and expression results. Every function here runs on
// the message thread unless its comment says otherwise.

/** The key's value when it is a number or a boolean (true = 1), the fallback when the key is
    absent, NaN when it holds anything else. Any thread. */
double scriptNumberOr (const juce::var& object, const char* key, double fallback);

/** A shape name or a list of points as a curve; the fallback (and a message) when it is neither. */
AutomationCurve parseScriptShape (const juce::var& value, const AutomationCurve& fallback, juce::String& message,
                                  const juce::String& prefix);
/** The named shapes' points (names after normalising: lower case, "-" and blanks as "_"). */
bool scriptNamedShape (const juce::String& normalisedName, AutomationCurve& points);
/** Deep equality of script values; numbers within one part in a billion. */
bool scriptValuesEqual (const juce::var& a, const juce::var& b);

struct ScriptLfoSpec
{
    double t0 = 0.0, t1 = 1.0, cycles = 2.0, depth = 1.0;
    bool tied = true;
    int speedAnchor = 0;
    AutomationCurve shape, depthEnv, speedEnv;
};

struct ScriptLaneLfoSpec
{
    int lane = 0; // 0 pressure, 1 slide, 2 pan
    ScriptLfoSpec lfo;
};

struct ScriptChopSpec
{
    int slices = 4;
    double gap = 0.1;
    bool followCurve = true, exprWhole = true;
    double t0 = 0.0, t1 = 1.0;
    AutomationCurve speedEnv, velocityEnv, gapEnv;
    std::vector<double> sliceTimes;
};

bool parseNoteSpan (const juce::var& object, double& t0, double& t1, juce::String& message, const juce::String& prefix);
bool parseScriptLfo (const juce::var& value, bool lane, ScriptLfoSpec& spec, juce::String& message);
bool parseScriptChop (const juce::var& value, ScriptChopSpec& spec, juce::String& message);
/** slices + 1 boundaries 0..1, packed closer where the speed envelope is higher; empty when the
    envelope leaves no room. */
std::vector<double> computeChopSliceTimes (int slices, const AutomationCurve& speedEnv);

/** The entry has lfos, laneLfos or chop. */
bool hasCarriedFields (const juce::var& entry);
/** A copy of the entry without each carried key whose value equals the note's own. */
juce::var stripUnchangedCarriedFields (const juce::var& entry, const NoteData& note);

/** Checks and writes the entry's lfos, laneLfos and chop on the note. The budget (cycles x shape
    points, 2,000,000 for a whole result) shrinks by what this note uses. Empty when applied, else
    the reason. */
juce::String applyScriptLfos (NoteSequence& sequence, int noteId, const juce::var& entry, double& budget);

struct CCLaneMerge
{
    std::vector<AutomationPoint> points;
    std::vector<LaneLfo> lfos;
    int removedPoints = 0, droppedLfos = 0;
};
/** The lane's points outside start..end, the new ones, sorted by beat (stable), and the lane LFOs
    that neither overlap the range nor lose their anchors. */
CCLaneMerge mergeCCLaneRange (const CCAutomationLane& lane, double start, double end,
                              const std::vector<AutomationPoint>& newPoints);

/** One entry of a result's cc list on the working copy of the lanes. Empty when applied. */
juce::String applyScriptCcLanes (std::vector<CCAutomationLane>& lanes, const juce::var& entry, int& nextLaneId);
/** One entry of a result's expression list: a new layer group laid across its notes, or the
    target's layers taken off. Empty when applied or when it names no note. */
juce::String parseScriptExpression (NoteSequence& sequence, const juce::var& entry, const std::vector<int>& addedIds,
                                    std::vector<int>& changedIds);

} // namespace quirkstave
