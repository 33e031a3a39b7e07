#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

namespace quirkstave
{

/** The note rules every imported note passes before it may reach the model: no NaN, infinity,
    impossible key or length, a bounded number of curve points over one whole import. One object
    per import; any thread.
*/
struct ImportRules
{
    /** Points of every curve of one import together. */
    static constexpr std::size_t pointBudgetPerImport = 16u * 1024u * 1024u;

    std::size_t pointBudget = pointBudgetPerImport;
    int refused = 0;
    juce::String firstReason;
    juce::String lastReason;

    /** Clamps the note in place; false (counted, with its reason kept) when it cannot be kept. */
    bool admit (NoteData& note);
};

/** Most notes one import hands back: a file may name more, but no batch insert of the model is
    meant to take more than this. */
constexpr int maxImportNotes = 200000;

/** Moves every note by the same amount so that the earliest starts at beat 0. */
void shiftToZero (std::vector<NoteData>& notes) noexcept;

} // namespace quirkstave
