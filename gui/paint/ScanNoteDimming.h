#pragma once

namespace quirkstave
{

struct RollView;

/** Whether the notes paint dimmed over the scan: the setting asks for it and the active scan
    layer holds an analysis. Any thread that paints the view. */
bool scanLayerDimsNotes (const RollView& view) noexcept;

} // namespace quirkstave
