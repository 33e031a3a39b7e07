#include "gui/editor/TemplateFiles.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/RegularFile.h"
#include "sketch/SketchContainer.h"

namespace quirkstave
{
namespace
{
// The parts of a document that are the sketch's own rather than its settings.
const char* const sketchOwnChildren[] = {"Notes", "TriggerCues", "CCLanes", "States", "Arrangement", "Mobile"};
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
    for (const char* name : sketchOwnChildren)
        removeAllNamed (document, name);
    for (const char* name : identityAttributes)
        document.removeAttribute (name);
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
    // history, the cues, lanes, phone layouts and the arrangement stay as they are (an older
    // template may still carry them).
    stripToTemplate (*tree);
    tree->removeAttribute ("isTemplate");
    tree->setAttribute ("keepArrangement", 1);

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
