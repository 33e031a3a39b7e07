#include "processor/ProcessorCore.h"
#include "processor/ProcessorParts.h"
#include "processor/ProcessorState.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchLists.h"
#include "sketch/StatesXml.h"
#include "voice/VoiceEngine.h"

#include <cmath>

namespace quirkstave
{

std::unique_ptr<juce::XmlElement> writeVoiceRoutes (QuirkstaveAudioProcessor& p)
{
    auto e = std::make_unique<juce::XmlElement> ("VoiceRoutes");
    for (auto& r : p.getParts ().getVoiceEngine ().routes)
    {
        auto* c = e->createNewChildElement ("R");
        c->setAttribute ("n", r.name);
        c->setAttribute ("on", r.on.load () ? 1 : 0);
        c->setAttribute ("t", r.target.load ());
        c->setAttribute ("s", juce::String (r.smoothing.load ()));
    }
    e->setAttribute ("slots", p.getParts ().getSketchLists ().voiceRouteTexts.slots);
    e->setAttribute ("spacing", p.getParts ().getSketchLists ().voiceRouteTexts.spacing);
    return e;
}

void readVoiceRoutes (QuirkstaveAudioProcessor& p, const juce::XmlElement& e)
{
    for (auto& r : p.getParts ().getVoiceEngine ().routes)
    {
        const juce::XmlElement* found = nullptr;
        for (auto* c : e.getChildWithTagNameIterator ("R"))
            if (c->getStringAttribute ("n") == r.name)
            {
                found = c;
                break;
            }
        if (found == nullptr)
            continue;
        if (found->hasAttribute ("on"))
            r.on = found->getIntAttribute ("on") != 0;
        // Kept as read and written back so; a target that names no controller sends nothing.
        if (found->hasAttribute ("t"))
            r.target = found->getIntAttribute ("t");
        if (found->hasAttribute ("s"))
        {
            // A value that is not a number must not reach the voice thread's smoothing filter.
            const float s = (float) found->getDoubleAttribute ("s");
            r.smoothing = std::isfinite (s) ? s : VoiceEngine::defaultSmoothing (r.name);
        }
    }
    if (e.hasAttribute ("slots"))
        p.getParts ().getSketchLists ().voiceRouteTexts.slots = e.getStringAttribute ("slots");
    if (e.hasAttribute ("spacing"))
        p.getParts ().getSketchLists ().voiceRouteTexts.spacing = e.getStringAttribute ("spacing");
    p.getParts ().getSketchLists ().voiceRoutesLoaded = true;
}

void ProcessorState::loadNotes (QuirkstaveAudioProcessor& p, std::vector<quirkstave::NoteData>&& notes,
                                const quirkstave::StoredStates* states)
{
    auto& seq = p.core->mainSequence;
    // One batch: clearing, the notes and the States reach the audio thread as one snapshot, so
    // it never plays an empty one between the old notes and the new.
    seq.beginBatch ();
    seq.clear ();
    for (auto& note : notes)
        seq.addNote (std::move (note));
    if (states != nullptr)
        seq.setStates (states->states, states->currentId, states->nextId);
    else
        seq.setStates ({}, 0, 1);
    seq.endBatch ();
    seq.updateNextSmartLinkGroup ();
}

} // namespace quirkstave
