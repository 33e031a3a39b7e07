#pragma once

#include "gui/roll/PianoRollEditor.h"
#include "tools/tuning/TuningPreset.h"

namespace quirkstave::test
{
/** The index of the built-in tuning of that name, or -1. */
inline int builtInTuningIndex (const juce::String& name)
{
    const auto list = builtInTuningPresets ();
    for (int i = 0; i < (int) list.size (); ++i)
        if (list[(size_t) i].name == name)
            return i;
    return -1;
}

/** Tuning Snap on the roll set to the built-in tuning of that name, as its modal's row does. Message thread. */
inline void chooseTuning (PianoRollEditor& roll, const juce::String& name, bool on = true)
{
    auto state = roll.getTuneSnap ();
    state.index = builtInTuningIndex (name);
    state.on = on;
    roll.setTuneSnap (state);
    roll.syncTuning ();
}
} // namespace quirkstave::test
