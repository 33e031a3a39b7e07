#include "gui/editor/TemplateFiles.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchDocumentState.h"
#include "settings/RegularFile.h"
#include "sketch/SketchContainer.h"

namespace quirkstave
{
namespace
{
// What a template leaves out of the sketch it is saved from.
const char* const notesCuesAndLanes[] = {"Notes", "TriggerCues", "CCLanes"};
// What applying one never takes from it: the current sketch's States and patterns hold notes,
// and its identity is its own (two sketches never share one id and revision chain).
const char* const keptFromTheSketch[] = {"Notes", "TriggerCues", "CCLanes", "States", "Arrangement"};
const char* const identityAttributes[] = {"sketchId", "revisionId", "parentRevisionId", "revisionKind", "createdAt"};

void removeAllNamed (juce::XmlElement& document, const char* name)
{
    while (auto* child = document.getChildByName (name))
        document.removeChildElement (child, true);
}
} // namespace

juce::String templateDisplayName (const juce::File& file)
{
    return file.getFileNameWithoutExtension ();
}

void stripToTemplate (juce::XmlElement& document)
{
    for (const char* name : notesCuesAndLanes)
        removeAllNamed (document, name);
    document.removeAttribute ("sketchPath");
    document.setAttribute ("isTemplate", "1");
}

bool applyTemplate (QuirkstaveAudioProcessorEditor& editor, const juce::File& file, bool quiet)
{
    if (file.getFullPathName ().isEmpty () || ! file.existsAsFile ())
        return false;
    // Read no more than a sketch can hold: a huge file is not a template.
    juce::MemoryBlock bytes;
    if (! loadRegularFile (file, (juce::int64) sketchcontainer::maxForeignBytes, bytes) || bytes.isEmpty ())
        return false;
    auto tree = parseSketchText (bytes.toString ());
    if (tree == nullptr || tree->getTagName () != "Quirkstave")
        return false;

    // A document without notes loads as settings only: the sequence, its States and undo
    // history, the cues, lanes and the arrangement stay as they are.
    for (const char* name : keptFromTheSketch)
        removeAllNamed (*tree, name);
    tree->removeAttribute ("sketchPath");
    tree->removeAttribute ("isTemplate");
    tree->setAttribute ("keepArrangement", 1);

    // The template's phone layouts come with it; without any, the sketch keeps its own.
    std::vector<SharedElement> phoneLayouts;
    for (auto* mobile : tree->getChildWithTagNameIterator ("Mobile"))
        phoneLayouts.push_back (std::make_shared<const juce::XmlElement> (*mobile));
    removeAllNamed (*tree, "Mobile");

    auto& processor = editor.getProcessor ();
    auto& sequence = processor.getParts ().getMainSequence ();
    const int keptNotes = sequence.getNoteCount ();
    juce::MemoryBlock current;
    processor.getStateInformation (current);
    if (auto now = readSketchContainer (current.getData (), current.getSize ()))
        for (const char* name : identityAttributes)
            if (now->hasAttribute (name))
                tree->setAttribute (name, now->getStringAttribute (name));

    // No undo step: the notes travel unchanged, so there is nothing for an undo to give back.
    juce::MemoryBlock state;
    writeSketchContainer (*tree, state);
    processor.setStateInformation (state.getData (), (int) state.getSize ());
    if (! phoneLayouts.empty ())
    {
        const juce::ScopedLock sl (processor.sketchDoc.mobileLock);
        processor.sketchDoc.keptMobile = std::move (phoneLayouts);
    }
    if (! quiet) // the user's choice, not the host's restore: the host keeps it only when told
    {
        processor.nudgeUndoGuard ();
        processor.tellHostStateChanged ();
    }
    editor.getPianoRoll ().repaint ();
    editor.repaint ();

    if (! quiet)
        editor.getPianoRoll ().showNotice ("Template applied: " + templateDisplayName (file),
                                           keptNotes == 0 ? juce::String ("Settings loaded")
                                                          : juce::String (keptNotes)
                                                                + " existing note(s) kept - only settings changed",
                                           0.0f);
    return true;
}

} // namespace quirkstave
