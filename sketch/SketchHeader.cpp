/*
 * Reads a sketch root's tempo, settles its identity and turns an old root-wide width attribute
 * into per-note ones, in three independent functions of which only the last edits the tree.
 */
#include "sketch/SketchHeader.h"

#include "sketch/XmlNames.h"
#include "sketch/detail/NoteModulationXml.h"

#include <algorithm>
#include <vector>

namespace quirkstave
{
using namespace sketchxml;

std::optional<double> readTempoBpm (const juce::XmlElement& sketch)
{
    const auto& n = names ();

    if (! sketch.hasAttribute (n.tempoBpm))
        return std::nullopt;

    const double bpm = sketch.getDoubleAttribute (n.tempoBpm);

    // Written as a negated test so that NaN is refused too; a plain bpm <= 0.0 would let it
    // through to the clamp.
    if (! (bpm > 0.0))
        return std::nullopt;

    return std::clamp (bpm, 20.0, 999.0);
}

SketchIdentity resolveSketchIdentity (const std::optional<SketchIdentity>& readIdentity)
{
    if (readIdentity.has_value () && readIdentity->sketchId.isNotEmpty ())
        return *readIdentity;

    SketchIdentity fresh;
    fresh.sketchId = juce::Uuid ().toDashedString ();
    return fresh;
}

void migrateAssignWidthSource (juce::XmlElement& sketchRoot)
{
    const auto& n = names ();
    const int source = sketchRoot.getIntAttribute (n.assignWidthSrc, 0);
    sketchRoot.removeAttribute (n.assignWidthSrc);

    if (source < 1 || source > 3)
        return;

    // Iterative: the tree's depth is whatever the file's is.
    std::vector<juce::XmlElement*> pending{&sketchRoot};

    while (! pending.empty ())
    {
        auto* element = pending.back ();
        pending.pop_back ();
        const bool isNotesList = isTag (*element, n.Notes);

        for (auto* child : element->getChildIterator ())
        {
            // With source 2 a note gets wSrc 5. The visiting order doesn't matter, because each
            // note depends only on its own parent and attributes.
            if (isNotesList && isTag (*child, n.Note) && ! child->hasAttribute (n.wSrc))
                child->setAttribute (n.wSrc, source + 3);

            pending.push_back (child);
        }
    }
}

} // namespace quirkstave
