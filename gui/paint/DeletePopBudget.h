#pragma once

namespace quirkstave
{

/** What one delete may spend on its pictures: a batch of more ids is not animated, a batch keeps
    its pictures near 8 M pixels in all and 4 M for any one note, and at most 128 live at once. */
constexpr int deletePopMaxIds = 64;
constexpr int deletePopMaxLive = 128;
constexpr double deletePopBatchPixels = 8000000.0;
constexpr double deletePopNotePixels = 4000000.0;

/** The capture scale of one note's picture in a batch of batchSize: the budget's square-root
    share of the box, never above the display's scale cap; 0 for an empty or non-finite box.
    A scale under 0.5 means the note is not captured. Any thread. */
float deletePopCaptureScale (int batchSize, float boxWidth, float boxHeight, float scaleCap) noexcept;

} // namespace quirkstave
