#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace quirkstave
{

/** The roll's entry points the note menu's items end in, so that the roll's own forwards stay
    the one way in: the hidden duplicates and their removal, the extensions' entries and
    commands, the current design on notes, Save as Pattern and Free Transform. Each forwards to
    the roll. Message thread. */
class NoteMenuCalls
{
public:
    virtual ~NoteMenuCalls () = default;

    /** The notes drawn under a duplicate of themselves are found again. */
    virtual void updateOverlapSets () = 0;
    /** One of each pair of duplicate notes goes (only among restriction unless empty); the count. */
    virtual int removeDuplicateNotes (const std::set<int>& restriction) = 0;
    /** The extension entries that asked for the note menu. */
    virtual void addExtensionNoteMenuItems (juce::PopupMenu& menu) = 0;
    /** An extension menu id; false for any other id. */
    virtual bool handleExtensionMenuCommand (int itemId) = 0;
    virtual void applyCurrentDesignToNotes (const std::set<int>& ids) = 0;
    virtual void saveSelectionAsPattern () = 0;
    virtual void startFreeTransform () = 0;
};

} // namespace quirkstave
