#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

class RollTick;
struct PaintProfile;

/** Times a piece of the roll's work outside paint (its timers, input handlers) into the same
    per-label list as the paint stages; does nothing unless the roll's timing flag is on. The
    label must be a string literal: the list keys on its address. Message thread. */
class ProfileScope
{
public:
    ProfileScope (const RollTick& tick, PaintProfile& profile, const char* label) noexcept;
    ~ProfileScope ();
    bool isActive () const noexcept { return active; }

private:
    PaintProfile& profile;
    const char* label;
    bool active = false;
    double startMs = 0.0;
    JUCE_DECLARE_NON_COPYABLE (ProfileScope)
};

} // namespace quirkstave
