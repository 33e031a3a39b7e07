#pragma once

#include <vector>

namespace quirkstave
{

/** The roll's own entry points its menus call: the delete pops of what a menu deletes, the pitch
    division dialog, and the note menu put off to a later turn of the message loop. Each forwards
    to the roll. Message thread. */
class MenuCalls
{
public:
    virtual ~MenuCalls () = default;

    /** Pictures of notes about to be deleted that fade out. */
    virtual void spawnDeletePop (const std::vector<int>& noteIds) = 0;
    /** The dialog that takes a typed division of the octave for the pitch grid. */
    virtual void showPitchDivisionDialog () = 0;
    /** Opens the note menu later, while the roll still exists (a press held on a note). */
    virtual void postNoteMenuOpen () = 0;
};

} // namespace quirkstave
