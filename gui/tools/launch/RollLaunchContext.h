#pragma once

#include "gui/roles/RollHostSlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class RollEditSink;
struct RollView;

/** What the tool-window launchers and the windows' holder are given instead of the roll: the view
    they read and mark, the host slot, the roll as the component the windows are children of, and
    where edits go. Message thread. */
struct RollLaunchContext
{
    RollView& view;
    const RollHostSlot& hostSlot;
    juce::Component& surface;
    RollEditSink& edits;

    /** The host in force (null: none). */
    RollHost* host () const noexcept { return hostSlot.host; }
};

} // namespace quirkstave
