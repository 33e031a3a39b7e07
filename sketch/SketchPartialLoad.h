#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** What the Open Sketch dialog chose to take from a document. */
struct PartialLoadChoice
{
    bool includeNotes = true;
    bool includeSynth = true;
    bool keepLook = false;
};

/** Edits a loaded document so that loading it takes only the chosen parts: the parts not chosen
    are removed (a missing element leaves the live part as it is) or carry the current document's
    values. With the notes left out, the loaded document's route curves are replaced by the
    current ones, so that foreign curves never attach to the current routes. Any thread. */
void filterPartialLoad (juce::XmlElement& loaded, const juce::XmlElement& current, const PartialLoadChoice& choice);

/** Removes the note-look attributes and ExprGS children from every child of a Notes element. */
void stripNoteLook (juce::XmlElement& notes);

} // namespace quirkstave
