#pragma once

#include "model/NoteData.h"

#include <map>

namespace quirkstave
{

class NoteSequence;

/** Prepares copied notes for insertion into a sequence (one remapper per paste, duplicate or
    partial load): fresh just-intonation keys and layer groups, the same new value for every copy
    of one old value, so the copies stay linked among themselves but not to their originals. */
class NoteIdRemapper
{
public:
    explicit NoteIdRemapper (NoteSequence& target) noexcept : sequence (target) {}

    /** Prepares one copied note in place. Message thread; takes the sequence's mutex for its
        searches, so it must be called without it held. */
    void apply (NoteData& note);

    NoteSequence& sequence;
    std::map<int, int> layerGroupMap;       // old layer group -> new
    std::map<int, bool> keepGroupDecisions; // layer group -> an identical layer already exists
    bool restorePreviews = true;            // strip live layer previews first
    bool remapJustIntonation = true;        // give the copies fresh just-intonation keys
    std::map<int, int> justIntonationKeyMap;

private:
    bool sequenceHasIdenticalLayer (const ExpressionLayer& layer) const;
};

} // namespace quirkstave
