/*
 * Turns the shortcut registry into plain rows of text and flags for display. One table is the full
 * help list, which mixes live key names with fixed descriptions of mouse gestures; the other two
 * list the rebindable keys and the rebindable modifiers. The builders only read the registry and
 * keep nothing between calls, so a caller has to build the rows again after a binding changes.
 */
#include "gui/roll/ShortcutTable.h"

#include "settings/ShortcutRegistry.h"

namespace quirkstave
{

// The order written here is the order of the rows. Rows that go through key, keys or modifier
// follow the user's bindings; those with literal text, such as "Ctrl+Z", don't, and have to be
// edited by hand when the handling of that input changes.
std::vector<ShortcutRow> buildShortcutRows (const ShortcutRegistry& r)
{
    // The numbers passed in are registry ids, not positions in the table, which is why they appear
    // out of order below. A wrong id shows another action's key beside the description.
    const auto key = [&r] (int id) { return r.bindingKeyText (id); };
    // For actions whose second key should be shown too: a main key that reads "B" with the
    // alternative 'p' gives "B/P". Only ids 0, 3 and 19 use it, so an alternative key set on
    // another action doesn't appear in the help list.
    const auto keys = [&r] (int id)
    {
        auto text = r.bindingKeyText (id);
        // An altKey of 0 means there is no second key, and the text stays as it is without a
        // trailing slash.
        if (const int alt = r.binding (id).altKey; alt != 0)
            text << "/" << juce::String::charToString ((juce::juce_wchar) alt).toUpperCase ();
        return text;
    };
    // Modifier bindings have their own numbering: modifierBinding (0) is unrelated to binding (0),
    // the Pencil's key.
    const auto modifier = modifierBindingName (r.modifierBinding (0));
    // Each row is the key text, the description and a group number. The groups run from 1 to 7 and
    // rows of one group stand together, so a new row belongs among those with its number. The same
    // key may occur in several rows where its meaning depends on the tool, as key (7) does for
    // notes and for points.
    return {
        {keys (0), "Pencil (Draw) tool", 1},
        {key (1), "Point tool", 1},
        {keys (3), "Select (Highlight) tool", 1},
        {key (4), "Cut (Slice) tool", 1},
        {key (5), "Brush (Freehand) tool", 1},
        {key (6), "Stamp (Chord) tool", 1},
        {key (2), "Perform tool", 1},
        {key (15), "Cycle follow mode (Off/Play/Cam)", 1},
        {keys (19), "Toggle this help overlay", 1},
        {key (16), "Visualizer", 1},
        {key (17), "Toggle Reveal Mode (draw-along)", 1},
        {"LClick", "Draw new note", 2},
        {"LClick+Drag", "Create note + move it (Shift: set length)", 2},
        {"DblClick note", "Add pitch point", 2},
        {"Shift+Click", "Place pitch points on note", 2},
        {"RClick+Drag", "Erase notes (or delete per pref)", 2},
        {"Hold " + key (21) + "+Drag", "Erase notes (click: delete one)", 2},
        {"Drag note body", "Move note", 2},
        {"Hold on segment", "Grab whole note to drag", 2},
        {"Alt/MidBtn+Drag", "Bend curve shape (bezier)", 2},
        {"Drag left edge", "Trim note start", 2},
        {"Drag handle >", "Extend note right", 2},
        {"Shift+Drag note", "Duplicate note(s)", 2},
        {"DblClick pt", "Add pitch point (Point tool)", 2},
        {"Drag point", "Move point (snapped)", 2},
        {"Shift (drag pt)", "XY snap (grid lock)", 2},
        {"Ctrl+Drag pt", "Free vertical (unsnapped)", 2},
        {"Alt+Drag pt", "Free horizontal (time)", 2},
        {"Alt/MidBtn+Drag pt", "Create bezier handles", 2},
        {"Alt/MidBtn Click pt", "Remove bezier handles", 2},
        {"Dbl Alt/MidBtn seg", "Reset curve to straight", 2},
        {"RClick point", "Delete pitch point", 2},
        {"Brush: Drag", "Paint freehand pitch curve", 2},
        {"Brush: +RClick", "Lock to note while painting", 2},
        {"Perform: +RClick", "Lock to note while recording", 2},
        {"Stamp: Click", "Place chord at cursor", 2},
        {"Stamp: Scroll", "Cycle chord type", 2},
        {"Stamp: Sh+Scroll", "Cycle voicing / inversion", 2},
        {"Cut: Drag", "Slice through notes", 2},
        {"Cut: Ctrl+release", "Slice + delete the part after", 2},
        {"Cut: Shift+release", "Slice + delete the part before", 2},
        {"Perform: Drag", "Record sliding pitch (playing)", 2},
        {"Ctrl+Z", "Undo", 3},
        {"Ctrl+Shift+Z", "Redo", 3},
        {"Ctrl+Y", "Redo (alternative)", 3},
        {"Ctrl+C", "Copy selected notes", 3},
        {"Ctrl+V", "Paste at playhead", 3},
        {"Ctrl+B", "Duplicate at end (FL-style)", 3},
        {"Ctrl+Shift+T", "Adjust timing (exact ms / ticks / position)", 3},
        {"Ctrl+Shift+B", "Duplicate before the selection", 3},
        {"Ctrl+D", "Deselect all", 3},
        {"Ctrl+Q", "Simplify / reduce pitch points", 3},
        {"Delete / Bksp", "Delete selected notes/points", 3},
        {key (7), "Join / merge selected notes", 3},
        {key (7) + " (Point)", "Merge selected pitch points", 3},
        {key (8), "LFO (quick-apply or Ctrl+L editor)", 3},
        {key (9), "Quick-apply ramp (last settings)", 3},
        {"Ctrl+R", "Open Ramp Editor dialog", 3},
        {"Shift+Up/Down", "Transpose +/-1 semitone", 3},
        {"Ctrl+Up/Down", "Transpose +/-12 (octave)", 3},
        {"Ctrl+Shift+Up/Dn", "Duplicate selection +/-1 st, keep pressing to move it", 3},
        {"Shift+Up/Dn (pt)", "Move points +/-1 semitone", 3},
        {"Ctrl+Up/Dn (pt)", "Move points +/-12 (octave)", 3},
        {"N", "Align Note-On to first pitch pt", 3},
        {key (12), "Detuned Unison", 3},
        {key (24), "Expression tool: shape Velocity / Pressure / Slide / Pan", 3},
        {"LClick+Drag", "Box-select notes (Select tool)", 4},
        {modifier + "+RClick+Drag", "Box-select pitch points (any tool, +Shift adds)", 4},
        {"LClick note", "Select single note", 4},
        {"Shift+Click", "Add / remove from selection", 4},
        {"Ctrl+A", "Select all notes", 4},
        {"Ctrl+D", "Deselect all (also Ctrl+Shift+A)", 4},
        {"Drag header bar", "Time-range select", 4},
        {"DblClick header", "Clear time selection", 4},
        {"Drag selected", "Move all selected notes", 4},
        {"RClick note", "Note context menu", 4},
        {"DblRClick+Drag", "Ghost / unghost paint", 4},
        {"Scroll", "Pan horizontally", 5},
        {"Shift+Scroll", "Pan vertically", 5},
        {"Ctrl+Scroll", "Zoom horizontal (at cursor)", 5},
        {"Alt+Scroll", "Zoom vertical", 5},
        {"MidClick+Drag", "Grab and pan the view", 5},
        {"Alt+RClick+Drag", "Hear the notes at that moment", 5},
        {key (14), "Zoom to fit (selection or all)", 5},
        {"Click a lane tab", "Velocity / Pressure / Slide / Pan / CC lane", 6},
        {"LClick+Drag", "Add / paint expression point", 6},
        {"Alt+Drag", "On a point or segment: bend the curve", 6},
        {"RClick+Drag", "Erase expression points", 6},
        {"W (Perform)", "Cycle MPE scroll wheel axis", 6},
        {"Space (Stamp)", "Preview stamp chord at cursor", 6},
        {"Space", "Play / Stop", 7},
        {"Esc", "MIDI Panic (stop all notes)", 7},
        {"Click header", "Move playhead to position", 7},
        {"Loop flag drag", "Set loop end marker", 7},
    };
}

// Makes one row per id that shortcutDisplayOrder lists, in that order. An action left out of that
// list gets no row here, even if the registry has a binding for it.
std::vector<ShortcutKeyRow> buildShortcutKeyRows (const ShortcutRegistry& r)
{
    std::vector<ShortcutKeyRow> rows;
    for (const int id : shortcutDisplayOrder ())
    {
        const auto& b = r.binding (id);
        ShortcutKeyRow row;
        // The id travels with the row, so that whoever shows it can refer back to the binding
        // without relying on the row's position.
        row.id = id;
        row.key = r.bindingKeyText (id);
        // Here the second key gets its own field instead of being joined with a slash as in the
        // help list. Without one, the field keeps its default.
        if (b.altKey != 0)
            row.altKey = juce::String::charToString ((juce::juce_wchar) b.altKey).toUpperCase ();
        row.name = b.name;
        row.category = b.category;
        // The registry decides this by id; comparing the displayed key text would miss a changed
        // second key.
        row.isDefault = r.isDefaultBinding (id);
        rows.push_back (row);
    }
    return rows;
}

// Works like the key rows but over the modifier ids, which must not be mixed with the ids of the
// keys. The order is that of shortcutModifierActionIds.
std::vector<ShortcutModifierRow> buildShortcutModifierRows (const ShortcutRegistry& r)
{
    std::vector<ShortcutModifierRow> rows;
    for (const int id : shortcutModifierActionIds ())
    {
        const auto& m = r.modifierBinding (id);
        ShortcutModifierRow row;
        // Two names meet here: modifierName is the text of the modifier held down, while name says
        // what it is for.
        row.modifierName = modifierBindingName (m);
        row.name = m.name;
        row.hint = m.hint;
        row.isDefault = r.isDefaultModifier (id);
        // Both conflict fields are filled for every row, so a reader should test conflict before
        // showing conflictWith. Changing one modifier can alter the conflict state of another, so
        // the whole list has to be rebuilt and not just the changed row.
        row.conflict = r.modifierHasConflict (id);
        row.conflictWith = r.conflictingModifierName (id);
        rows.push_back (row);
    }
    return rows;
}

} // namespace quirkstave
