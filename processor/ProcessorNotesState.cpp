#include "processor/ProcessorState.h"
#include "processor/QuirkstaveAudioProcessor.h"

// The note element here carries the basic fields and pitch points only; the full stored form
// replaces it when the sketch document is wired in.

namespace quirkstave::state
{
std::unique_ptr<juce::XmlElement> writeNotes (QuirkstaveAudioProcessor& p)
{
    auto e = std::make_unique<juce::XmlElement> ("Notes");
    for (const auto& n : p.getMainSequence().getNotesCopy())
    {
        auto* x = e->createNewChildElement ("Note");
        x->setAttribute ("nn", n.nn);
        x->setAttribute ("mp", n.mp);
        x->setAttribute ("start", n.start);
        x->setAttribute ("len", n.len);
        x->setAttribute ("vel", n.vel);
        x->setAttribute ("relVel", n.relVel);
        x->setAttribute ("och", n.och);
        if (n.solo)
            x->setAttribute ("solo", 1);
        for (const auto& pt : n.PP)
        {
            auto* c = x->createNewChildElement ("PP");
            c->setAttribute ("t", pt.t);
            c->setAttribute ("p", pt.p);
        }
    }
    return e;
}

void readNotes (QuirkstaveAudioProcessor& p, const juce::XmlElement& root)
{
    std::vector<NoteData> notes;
    if (auto* e = root.getChildByName ("Notes"))
        for (auto* x : e->getChildWithTagNameIterator ("Note"))
        {
            NoteData n;
            const auto finite = [x] (const char* key, double fallback)
            {
                const double v = x->getDoubleAttribute (key, fallback);
                return std::isfinite (v) ? v : fallback;
            };
            n.nn = juce::jlimit (0, 127, x->getIntAttribute ("nn", n.nn));
            n.mp = finite ("mp", n.mp);
            n.start = juce::jmax (0.0, finite ("start", n.start));
            n.len = juce::jmax (1e-6, finite ("len", n.len));
            n.vel = juce::jlimit (1, 127, x->getIntAttribute ("vel", n.vel));
            n.relVel = juce::jlimit (0, 127, x->getIntAttribute ("relVel", n.relVel));
            n.och = juce::jlimit (0, 16, x->getIntAttribute ("och", n.och));
            n.solo = x->getIntAttribute ("solo") != 0;
            for (auto* c : x->getChildWithTagNameIterator ("PP"))
            {
                PitchPoint pt;
                pt.t = juce::jlimit (0.0, 1.0, c->getDoubleAttribute ("t"));
                const double v = c->getDoubleAttribute ("p");
                pt.p = std::isfinite (v) ? v : 0.0;
                n.PP.push_back (pt);
            }
            notes.push_back (std::move (n));
        }
    p.getMainSequence().setNotes (notes);
}

int mainSoloCount (QuirkstaveAudioProcessor& p)
{
    return p.getMainSequence().countSoloNotes();
}
} // namespace quirkstave::state
