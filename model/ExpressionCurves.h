#pragma once

#include "model/NoteData.h"

namespace quirkstave
{

/** The pressure (0), slide (1) or pan (2) curve of a note; null for any other lane. The thread that
    owns the note. */
inline AutomationCurve* expressionCurve (NoteData& note, int lane) noexcept
{
    return lane == 0 ? &note.PressP : lane == 1 ? &note.SlideP : lane == 2 ? &note.PanP : nullptr;
}
inline const AutomationCurve* expressionCurve (const NoteData& note, int lane) noexcept
{
    return expressionCurve (const_cast<NoteData&> (note), lane);
}

} // namespace quirkstave
