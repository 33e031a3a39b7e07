#pragma once

namespace quirkstave
{

/** A note's place at the current view, in pixels: x and width w, the row height, the top of its
    row and its centre line, and T, the thickest it may be drawn. */
struct NoteGeometry
{
    double exact = 60.0; // pitch + micro-offset
    float x = 0.0f, w = 0.0f, rowH = 0.0f, pitchY = 0.0f, centreY = 0.0f, T = 0.0f;

    /** The y of a pitch offset (semitones) where the rows are not folded: a plain scale. Any
        thread; inline, since curves ask it per column. */
    float unfoldedOffsetY (double offset) const noexcept { return centreY + (float) (-offset * (double) rowH); }
};

} // namespace quirkstave
