#pragma once

#include "model/NoteSequence.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>
#include <vector>

namespace quirkstave
{

namespace jilink
{
/** One requested link, as the "Tune from..." window hands it over. */
struct Edit
{
    std::int32_t noteId = 0;
    std::int32_t rootId = -1; // -1: the note is a root, no link is made
    std::int32_t num = 1, den = 1;
};
} // namespace jilink

/** What one Apply did. */
struct RatioTuningCounts
{
    int tuned = 0;
    int later = 0; // refused: the root neither sounds with the note nor comes before it
    int loops = 0; // refused: the root is tuned from the note itself
};

/** Pitch + micro-offset + the value of a flat pitch curve (0 for a bent or empty one). Any thread. */
double noteSoundingPitch (const NoteData& note) noexcept;

/** Moves a flat pitch-curve offset into the pitch and micro-offset. False, with nothing changed,
    when the pitch would leave 0..127. */
bool bakeFlatBend (NoteData& note) noexcept;

/** "3/2", "3:2", "1.5", "2": the reduced ratio, each term 1..1000000. */
bool parseJustRatio (const juce::String& text, int& numerator, int& denominator);

/** The nearest simple ratio of an interval in semitones, as "n/d". */
juce::String suggestJustRatio (double semitones);

double justRatioCents (int numerator, int denominator) noexcept;

/** Applies the edits in order as one undo step and one publication: each link is kept only when
    its root resolves for the note and makes no loop. keptLinks: listed notes whose existing link
    stays when their edit names no root. Message thread. */
RatioTuningCounts applyRatioTuningEdits (NoteSequence& sequence, const std::set<int>& keptLinks,
                                         std::vector<jilink::Edit> edits);

/** The notice after an Apply ("" when nothing was refused), its detail, and the toast. */
juce::String ratioTuningNoticeTitle (const RatioTuningCounts& counts);
juce::String ratioTuningNoticeDetail (const RatioTuningCounts& counts);
juce::String ratioTuningToast (const RatioTuningCounts& counts);

/** Puts the notes back to plain tuning, keeping their pitch and their keys, as one undo step;
    returns how many were linked. Message thread. */
int clearRatioTuningLinks (NoteSequence& sequence, const std::set<int>& ids);
juce::String clearRatioTuningToast (int count);

} // namespace quirkstave
