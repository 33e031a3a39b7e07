#include "sketch/StatesXml.h"

#include "sketch/CCLaneXml.h"
#include "sketch/NoteXml.h"
#include "sketch/XmlNames.h"
#include "sketch/detail/NoteModulationXml.h"
#include "sketch/detail/StoredFormWriting.h"

#include <limits>

namespace quirkstave
{
using namespace sketchxml;

std::unique_ptr<juce::XmlElement> writeStatesXml (const NoteSequence::StateList& states, int currentId, int nextId)
{
    if (states.empty ())
        return nullptr;

    XmlTreeWriter tree;
    writeStates (tree, states, currentId, nextId);
    return tree.take ();
}

void writeStatesXml (XmlTextWriter& writer, const NoteSequence::StateList& states, int currentId, int nextId)
{
    writeStates (writer, states, currentId, nextId);
}

StoredStates readStatesXml (const juce::XmlElement* statesElement, const NoteListSource* lists, NoteBudget* budget)
{
    StoredStates stored;

    if (statesElement == nullptr)
        return stored;

    const auto& n = names ();
    stored.currentId = readInt (*statesElement, n.current, 0);
    stored.nextId = readInt (*statesElement, n.next, 1);

    std::vector<NoteListRead> reads; // one per state kept, in order

    for (auto* child : statesElement->getChildIterator ())
    {
        if (! isTag (*child, n.State))
            continue;

        // Every State is installed; only a count no user can make is cut, so a hostile file cannot
        // make the panels walk an unbounded list.
        if (stored.states.size () >= maxStatesRead)
            break;

        NoteSequence::SequenceState state;
        state.id = readInt (*child, n.id, 0);

        // A repeated id is kept as it stands.
        if (state.id <= 0)
            continue;

        state.name = child->getStringAttribute (n.name);
        state.logged = true;

        // A state always has a notes list, so it can be played and switched to; the lists are
        // read together below.
        reads.emplace_back ().element = firstChildTagged (*child, n.Notes);

        if (auto* lanes = firstChildTagged (*child, n.CCLanes))
            state.ccLanes = std::make_shared<const std::vector<CCAutomationLane>> (readCCLanesXml (*lanes));

        stored.states.push_back (std::move (state));
    }

    readNoteLists (reads, lists, budget);

    for (std::size_t i = 0; i < reads.size (); ++i)
    {
        stored.states[i].notes = std::make_shared<const std::vector<NoteData>> (std::move (reads[i].notes));
        stored.refusedNotes += reads[i].refused;
    }

    return stored;
}

} // namespace quirkstave
