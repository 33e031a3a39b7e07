#pragma once

#include "model/NoteData.h"

namespace quirkstave::detail
{

/** A note's own points of an expression lane: 0 pressure, 1 slide, anything else pan. */
inline const AutomationCurve& lanePoints (const NoteData& note, int lane) noexcept
{
    // Velocity LFOs follow the pan points; a code that names no lane has no points.
    static const AutomationCurve none;
    return lane == 0 ? note.PressP : lane == 1 ? note.SlideP : lane == 2 || lane == 3 ? note.PanP : none;
}

} // namespace quirkstave::detail
