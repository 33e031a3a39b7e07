#include "processor/ExpandedNotes.h"

#include <juce_core/juce_core.h>

#include "model/ChopExpansion.h"

#include <algorithm>

void ExpandedNotes::refresh (const quirkstave::NoteSequence& sequence)
{
    releaseRetired();
    const auto version = sequence.getVersion();
    if (current != nullptr && current->version == version)
        return;

    auto notes = sequence.getNotesCopy();
    // A publication between the two reads leaves the copy unmatched: the next poll tries again.
    if (sequence.getVersion() != version)
        return;

    auto next = std::make_shared<List>();
    next->version = version;
    next->hasChops = std::any_of (notes.begin(), notes.end(), [] (const auto& n) { return n.hasChop; });
    if (next->hasChops)
        next->notes = quirkstave::expandChoppedNotes (notes);
    publish (std::move (next));
}

void ExpandedNotes::publish (std::shared_ptr<const List> next)
{
    retired.reserve (retired.size() + 1);
    if (current != nullptr)
        retired.push_back (std::move (current));
    current = std::move (next);
    published.exchange (current.get());
    releaseRetired();
}

// The exchange of the published pointer comes before this load, so an announcement this load
// misses is re-checked by the reader against the new pointer.
void ExpandedNotes::releaseRetired()
{
    const auto* used = inUse.load();
    retired.erase (std::remove_if (retired.begin(), retired.end(), [used] (const auto& l) { return l.get() != used; }),
                   retired.end());
}

ExpandedNotes::Guard ExpandedNotes::acquire() noexcept
{
    jassert (inUse.load (std::memory_order_relaxed) == nullptr);
    for (;;)
    {
        const auto* p = published.load();
        inUse.exchange (p);
        if (published.load() == p)
            return Guard (inUse, p);
    }
}
