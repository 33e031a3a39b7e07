#include "processor/ProcessorState.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "sketch/CCLaneXml.h"
#include "sketch/NoteXml.h"
#include "sketch/StatesXml.h"

namespace quirkstave
{

namespace state
{
std::unique_ptr<juce::XmlElement> writeNotes (QuirkstaveAudioProcessor& p)
{
    auto& seq = p.getMainSequence ();
    auto notes = writeNotesXml (seq.getNotesWithoutPreview ());
    notes->addChildElement (writeCCLanesXml (seq.getCCLanesCopy ()).release ());
    if (auto states = writeStatesXml (seq)) // none while no State is stored
        notes->addChildElement (states.release ());
    return notes;
}

void readNotes (QuirkstaveAudioProcessor& p, const juce::XmlElement& root)
{
    auto& seq = p.getMainSequence ();
    const auto* notes = root.getChildByName ("Notes");
    if (notes == nullptr)
    {
        seq.setNotes ({});
        return;
    }
    // The lanes and States travel inside the notes element; the note reader skips them.
    juce::XmlElement onlyNotes (*notes);
    const juce::XmlElement* lanes = nullptr;
    const juce::XmlElement* states = nullptr;
    const juce::String lanesTag ("CCLanes"), statesTag ("States");
    for (auto* c : notes->getChildIterator ())
    {
        if (c->getTagName () == lanesTag)
            lanes = c;
        else if (c->getTagName () == statesTag)
            states = c;
    }
    for (auto* c = onlyNotes.getFirstChildElement (); c != nullptr;)
    {
        auto* next = c->getNextElement ();
        if (c->getTagName () != "Note")
            onlyNotes.removeChildElement (c, true);
        c = next;
    }
    seq.setNotes (readNotesXml (onlyNotes));
    seq.setCCLanes (lanes != nullptr ? readCCLanesXml (*lanes) : std::vector<CCAutomationLane>{});
    readStatesXml (seq, states);
}

int mainSoloCount (QuirkstaveAudioProcessor& p)
{
    return p.getMainSequence ().countSoloNotes ();
}
} // namespace state

} // namespace quirkstave
