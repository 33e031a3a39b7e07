#pragma once

#include "gui/roll/pointer/RollPointerContext.h"
#include "noteio/MidiExport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace quirkstave
{

/** The MIDI drag-out: the notes rendered into a temporary MIDI file and handed to an external
    file drag (into a DAW). The files stay in the temporary folder until a later export's sweep
    removes those older than a week. Message thread. */
class RollDragOut
{
public:
    explicit RollDragOut (const RollPointerContext& c) noexcept : ctx (c) {}

    /** The export options from the settings, the host and the roll. */
    MidiExportOptions makeMidiExportOptions () const;
    /** Selected non-ghost notes the DRAG MIDI button would export (0: it exports by the range
        setting): more than one, or one while the range setting asks for the selection. */
    int dragOutSelectionCount () const;
    /** What the DRAG MIDI button would hand over and how, for the status line; a plain word when
        nothing would sound. */
    juce::String dragMidiHoverText () const;
    /** Renders for a scope (0 the range setting, 1 the selected notes, 2 as 0 with the selection
        range counted as the whole sketch); an empty File when nothing is exported. */
    juce::File startMidiDragOut (int scope);
    /** Whether a scope would export no note at all (none, all ghosts, none in the range), so
        that an export can say so instead of blaming the disk. */
    bool nothingToExport (int scope) const;
    /** The processor holds a song that plays other than the pattern alone. */
    bool songPlays () const;
    /** Renders and starts the external drag of the file; false when there was nothing to drag. */
    bool start (int scope);

    /** Replaces the platform's file drag (tests). */
    std::function<void (const juce::File&)> externalDragOverride;
    /** The file of the last drag-out. */
    juce::File lastFile;
    /** The export overlay's drag area has rendered in this drag. */
    bool overlayDragStarted = false;

private:
    struct Export
    {
        MidiExportOptions options;
        std::vector<NoteData> notes;
    };
    /** The options and notes of a scope; nothing when the selection it asks for holds none. */
    std::optional<Export> exportFor (int scope) const;

    const RollPointerContext ctx;
    JUCE_DECLARE_NON_COPYABLE (RollDragOut)
};

} // namespace quirkstave
