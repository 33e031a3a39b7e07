/*
 * Rebuilds the chop-expanded note list on the message thread whenever the sequence's version
 * differs from that of the last published list, then hands it over through the exchange.
 */
#include "engine/ExpandedNotes.h"

#include <juce_core/juce_core.h>

#include "model/ChopExpansion.h"

#include <algorithm>

namespace quirkstave
{

void ExpandedNotes::refresh (const quirkstave::NoteSequence& sequence)
{
    exchange.releaseRetired ();
    const auto version = sequence.getVersion ();
    if (const auto* current = exchange.latest (); current != nullptr && current->version == version)
        return;

    auto notes = sequence.getNotesCopy ();
    // A publication between the two reads leaves the copy unmatched: the next poll tries again.
    if (sequence.getVersion () != version)
        return;

    auto next = std::make_shared<List> ();
    next->version = version;
    // A sequence without chops still publishes a list, empty but carrying the version, so that the
    // next poll returns at the comparison above instead of copying the notes again.
    next->hasChops = std::any_of (notes.begin (), notes.end (), [] (const auto& n) { return n.hasChop; });
    if (next->hasChops)
    {
        const auto result = expandChoppedNotesInto (notes, next->notes);
        next->notesPlayedWhole = result.notesPlayedWhole;
        if (result.notesPlayedWhole > 0)
            juce::Logger::writeToLog ("Chopped notes play whole past the playback budget of "
                                      + juce::String (ChopBudget{}.maxPieces)
                                      + " pieces: " + juce::String (result.notesPlayedWhole) + " of the sequence's "
                                      + juce::String (notes.size ()) + " notes");
    }
    // From here on the list counts as immutable, so its fields must be filled before this call.
    exchange.publish (std::move (next));
}

} // namespace quirkstave
