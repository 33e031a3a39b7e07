#pragma once

#include <juce_graphics/juce_graphics.h>

#include <set>

namespace quirkstave
{
class PianoRollEditor;

/** Keeps the labels of struck notes (the setting "noteStrikeAnim"): each roll tick ages them,
    follows their notes' curves, makes labels for notes the playhead crossed and repaints only
    where they were and are. Message thread. */
class RollStrikeLabels
{
public:
    explicit RollStrikeLabels (PianoRollEditor& r) noexcept : roll (r) {}
    static constexpr int maxLabels = 64;

    void update (double nowMs, bool enabled);
    bool active () const noexcept;

private:
    PianoRollEditor& roll;
    std::set<int> seenIds;
    double previousBeat = -1.0, typicalStep = 0.03;
    void repaintLabels (double nowMs, juce::Rectangle<float> also);
};

} // namespace quirkstave
