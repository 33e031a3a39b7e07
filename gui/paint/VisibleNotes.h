#pragma once

#include "gui/paint/RollViewReader.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quirkstave
{

/** Which notes of the view a clip shows, and the order the notes layer draws them in: the
    unselected first, each kind by start, pitch and longest first. Any thread that may read the
    view's notes and selection while they stay as they are. */
class VisibleNotes final : protected RollViewReader
{
public:
    explicit VisibleNotes (const RollView& v) noexcept : RollViewReader (v) {}

    /** A visible note with what the drawing order sorts it by. */
    struct VisibleNote
    {
        double start;
        int nn;
        double len;
        const NoteData* note;
        bool selected;
    };
    /** The notes within clip among notes from..to (indices), in the notes' order: what the notes
        layer draws. */
    void collectVisibleNotes (juce::Rectangle<int> clip, std::vector<VisibleNote>& into, size_t from, size_t to) const;
    /** The unselected notes first, each kind as a stable sort by start, pitch and longest first
        leaves them (ties in the notes' order, which is the order of their addresses). An order
        only while no time is a number that is not. */
    static bool drawingOrder (const VisibleNote& a, const VisibleNote& b) noexcept;
};

} // namespace quirkstave
