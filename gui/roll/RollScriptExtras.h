#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

namespace quirkstave
{

class ScriptResultCalls;
struct RollPointerContext;

/** The keys of a script's result beyond the notes (playhead, red range, tempo, meter, loop, key,
    new patterns, row names and colours, the clipboard), with one summary toast. Not part of the
    notes' undo. Message thread. */
void applyScriptResultExtras (const RollPointerContext& roll, ScriptResultCalls& calls,
                              const juce::String& extensionName, const juce::var& result);

/** What all of a sketch's extensions may store in it together, in UTF-8 bytes. */
constexpr std::size_t sketchExtensionDataLimitBytes = 2097152;

/** A script's chord name of MIDI pitches: the chord of their pitch classes, with "/" and the bass
    when the lowest pitch is not the root ("Cmaj/E"); "" for no pitches. Message thread. */
juce::String scriptChordName (const std::vector<int>& pitches);

/** A script's key of MIDI pitches, each counted as often as it appears: {"root", "mode", "name",
    "confidence" 0..1} of the best key, or void when there is none. Message thread. */
juce::var scriptKeyOf (const std::vector<int>& pitches);

} // namespace quirkstave
