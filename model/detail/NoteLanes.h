#pragma once

#include "model/NoteData.h"

namespace quirkstave::detail
{

/** A note's own points of an expression lane: 0 pressure, 1 slide, anything else pan. */
inline const AutomationCurve& lanePoints (const NoteData& note, int lane) noexcept
{
    return lane == 0 ? note.PressP : (lane == 1 ? note.SlideP : note.PanP);
}

} // namespace quirkstave::detail
