/*
 * Runs imported notes through the shared validation while counting refusals, and moves a list of
 * notes to beat 0.
 */
#include "noteio/ImportRules.h"

#include "sketch/NoteValidation.h"

#include <algorithm>

namespace quirkstave
{

bool ImportRules::admit (NoteData& note)
{
    juce::String reason;
    if (validateNote (note, pointBudget, reason, storedNoteLimits))
        return true;

    lastReason = reason;
    // The old count is 0 at the first refusal alone, so firstReason is set once.
    if (refused++ == 0)
        firstReason = reason;
    return false;
}

void shiftToZero (std::vector<NoteData>& notes) noexcept
{
    if (notes.empty ())
        return;

    double earliest = notes.front ().start;
    for (const auto& n : notes)
        earliest = std::min (earliest, n.start);

    for (auto& n : notes)
        n.start -= earliest;
}

} // namespace quirkstave
