#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace juce
{
class Component;
}

namespace quirkstave
{
struct RollView;
struct NoteData;

/** Keeps the labels of struck notes (the setting "noteStrikeAnim"): each roll tick ages them,
    follows their notes' curves, makes labels for notes the playhead crossed and repaints only
    where they were and are. Message thread. */
class RollStrikeLabels
{
public:
    /** The labels live in the view; they repaint the roll's component c where they were and are. */
    RollStrikeLabels (RollView& v, juce::Component& c) noexcept : view (v), surface (c) {}
    static constexpr int maxLabels = 64;

    void update (double nowMs, bool enabled);
    bool active () const noexcept;

private:
    RollView& view;
    juce::Component& surface;
    /** The roll's notes by start and by id (positions into its list), for the notes version they
        were made from: a tick looks up instead of walking every note. */
    std::vector<int> byStart;
    std::vector<std::pair<int, int>> byId;
    std::int64_t indexedVersion = std::numeric_limits<std::int64_t>::min ();
    size_t indexedCount = 0;
    /** The ids the last tick saw (sorted) and the notes version they are of; not valid after a stop. */
    std::vector<int> seenIds;
    std::int64_t seenVersion = 0;
    bool seenValid = false;
    double previousBeat = -1.0, typicalStep = 0.03;
    void repaintStrikeLabels (double nowMs, juce::Rectangle<float> also);
    void reindex ();
    const NoteData* noteById (int id) const noexcept;
};

} // namespace quirkstave
