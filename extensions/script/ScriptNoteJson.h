#pragma once

#include "model/CCAutomationLane.h"
#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** A note as scripts see it (beats of the pattern; curve times 0..1 of the note). Any thread. */
juce::var noteToScriptJson (const NoteData& note, bool selected);

/** Writes the keys a script may set (scalars clamped to what the model holds, the pitch curve,
    the three lanes, ghost, colours) onto the note. LFOs, chop and layers are not read here. */
void scriptJsonToNote (NoteData& note, const juce::var& object);

/** What a note a script adds starts from when it copies none: C4 (60) at beat 0, one beat long,
    velocity 100. Any thread. */
NoteData defaultScriptNote ();

/** The CC lanes as scripts see them; at most 20,000 points a lane and 100,000 in all. */
juce::var ccLanesToScriptJson (const std::vector<CCAutomationLane>& lanes);

/** The key is present with a value that is not a function (null counts as present). */
bool scriptHasKey (const juce::var& value, const char* key);
/** "#rrggbb" (leading #s optional) → opaque colour; false leaves the colour alone. */
bool parseScriptHexColour (const juce::var& value, std::uint32_t& colour);
juce::String colourToScriptHex (std::uint32_t colour);

juce::var scriptCurveToJson (const AutomationCurve& points);
juce::var scriptLanePointsToJson (const AutomationCurve& points);
AutomationCurve scriptLanePointsFromJson (const juce::var& value);

/** A script number: null 0, true 1, text read as a number; non-finite values give the fallback. */
double scriptNumber (const juce::var& value, double fallback = 0.0);
/** A number clamped to lo..hi before it is cut toward zero, so no out-of-range conversion. */
int scriptInt (const juce::var& value, int lo, int hi, int fallback = 0);
bool scriptFlag (const juce::var& value);

} // namespace quirkstave
