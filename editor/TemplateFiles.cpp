/*
 * Merges a template document into the open sketch by way of the processor's own state format. The
 * template's XML is parsed, its note, cue and lane children are swapped for those in the current
 * state, and the result is written as a sketch container and handed back as a state restore. The
 * checks that can reject the file all run before the processor is touched, so a false result
 * leaves the sketch as it was.
 */
#include "editor/TemplateFiles.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "sketch/SketchContainer.h"

namespace quirkstave
{

juce::String templateDisplayName (const juce::File& file)
{
    return file.getFileNameWithoutExtension ();
}

bool applyTemplate (QuirkstaveAudioProcessorEditor& editor, const juce::File& file, bool quiet)
{
    if (file.getFullPathName ().isEmpty () || ! file.existsAsFile ())
        return false;
    // Read no more than a sketch can hold: a huge file is not a template.
    if (file.getSize () <= 0 || (juce::uint64) file.getSize () > sketchcontainer::maxForeignBytes)
        return false;
    juce::MemoryBlock bytes;
    // A read that yields fewer bytes than the file's size counts as a failure, so a partly read
    // file is never parsed.
    if (! file.loadFileAsData (bytes) || bytes.getSize () != (size_t) file.getSize ())
        return false;
    auto tree = parseSketchText (bytes.toString ());
    if (tree == nullptr || tree->getTagName () != "Quirkstave")
        return false;

    auto& processor = editor.getProcessor ();
    int keptNotes = 0;
    juce::MemoryBlock current;
    processor.getStateInformation (current);
    if (auto now = readSketchContainer (current.getData (), current.getSize ()))
    {
        // The template's child is removed even when the current state has none of that name, so a
        // sketch without notes does not take over the template's.
        for (const char* name : {"Notes", "TriggerCues", "CCLanes"})
        {
            if (auto* own = tree->getChildByName (name))
                tree->removeChildElement (own, true);
            if (auto* kept = now->getChildByName (name))
            {
                // The new parent takes ownership of what is added, while the original belongs to
                // the state tree freed after this block, so a deep copy is needed.
                auto* copy = new juce::XmlElement (*kept);
                tree->addChildElement (copy);
                if (juce::String (name) == "Notes")
                    keptNotes = copy->getNumChildElements ();
            }
        }
    }
    tree->removeAttribute ("sketchPath");

    juce::MemoryBlock state;
    writeSketchContainer (*tree, state);
    processor.setStateInformation (state.getData (), (int) state.getSize ());
    editor.getRoll ().repaint ();
    editor.repaint ();

    if (! quiet)
        editor.getRoll ().showNotice ("Template applied: " + templateDisplayName (file),
                                      keptNotes == 0
                                          ? juce::String ("Settings loaded")
                                          : juce::String (keptNotes) + " existing note(s) kept - only settings changed",
                                      0.0f);
    return true;
}

} // namespace quirkstave
