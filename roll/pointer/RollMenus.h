#pragma once

#include "base/StandIn.h"

#include <juce_core/juce_core.h>

namespace quirkstave
{

class PianoRollEditor;

/** The roll's context menus and the overlays that take the pointer before the tools: the click
    chain asks it whether an overlay is open, and the menus' result handlers live here. Message
    thread. */
class RollMenus
{
public:
    explicit RollMenus (PianoRollEditor& r) noexcept : roll (r) {}

    /** Opens the note menu later, when the roll still exists (a press held on a note). */
    void postNoteMenuLongPress ();
    /** Stand-in: the note menu waits for the context menus; each request is counted. */
    void showNoteContextMenu () { ++noteMenuRequests; }
    int noteMenuRequests = 0;
    /** Whether a modal overlay takes the pointer before the tools. */
    bool anyOverlayOpen () const noexcept
    {
        QUIRKSTAVE_STAND_IN ("Stand-in: waits for the roll's overlays and the click dispatcher");
        return false;
    }

private:
    PianoRollEditor& roll;
    JUCE_DECLARE_NON_COPYABLE (RollMenus)
};

} // namespace quirkstave
