#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quirkstave
{

class RollIconArt;

/** The pictures behind the roll's drawn cursors, at twice their logical size (a 24-unit design
    scaled by 2, or 32 units for the badges). Any thread. */
namespace cursorart
{
/** The note-resize double arrow with its right (variant 1) or left (-1) half in the colour, or
    plain (0); a dark colour is lightened to stay visible. 48 x 48. */
juce::Image resizeArrow (int variant, juce::Colour colour);
/** The colour the resize arrow's half takes: a colour darker than 0.45 perceived brightness is
    moved 37.5 % towards white. */
juce::Colour resizeHighlight (juce::Colour colour) noexcept;
/** The speaker, with its two sound arcs in the accent when sounding. 48 x 48. */
juce::Image speaker (bool sounding, juce::Colour accent);
/** SVG path data fitted into the design's middle, stroked dark and then light. 48 x 48. */
juce::Image outline (const char* pathData);
/** The arrow with a ghost or a "blocked" badge. 64 x 64. */
juce::Image badge (juce::Colour fill, juce::Colour outlineColour, bool ghost);
/** The pencil with its tip in the note colour. 48 x 48. */
juce::Image pencil (juce::Colour tip);
/** The pixels inside a brush template's outline: a flood fill from (10/24, 8/24) of its size over
    pixels of alpha below 128; a fill that leaks (more than a quarter of the picture) gives the
    single entry (-1, -1), which tints nothing. */
std::vector<juce::Point<int>> brushInterior (const juce::Image& brushTemplate);
/** The template over its interior filled in the colour, 48 x 48. */
juce::Image tintedBrush (const juce::Image& brushTemplate, const std::vector<juce::Point<int>>& interior,
                         juce::Colour colour);
} // namespace cursorart

/** The arrow with a ghost or a "blocked" badge, hot spot at the arrow's tip. */
juce::MouseCursor makeBadgeCursor (juce::Colour fill, juce::Colour outlineColour, bool ghost);

/** The cursors the roll draws at run time, each made when first asked for and again only when
    its colour changed: the note-resize arrows in the theme's note colour, the speakers in the
    accent, the edge and badge arrows, the Pencil in the skin's note colour and the Brush in the
    colour a brushed note would get. The pointer code chooses which one shows. Message thread. */
class RollCursors
{
public:
    /** Makes the cursors whose colours never change: the edge outlines and the badge arrows. */
    RollCursors ();

    /** The resize arrow for a note's edge: side 1 highlights the left half, side 0 the right;
        plain when not highlighted. */
    juce::MouseCursor toolCursor (int side, bool highlighted, juce::Colour noteColour);
    juce::MouseCursor speakerCursor (bool sounding, juce::Colour accent);
    const juce::MouseCursor& horizontalEdgeCursor () const noexcept { return horizontalEdge; }
    const juce::MouseCursor& verticalEdgeCursor () const noexcept { return verticalEdge; }
    const juce::MouseCursor& blockedBadgeCursor () const noexcept { return blocked; }
    const juce::MouseCursor& ghostBadgeCursor () const noexcept { return ghost; }
    /** The Pencil in the skin's note colour, drawn again when that colour changed. */
    juce::MouseCursor pencilCursor (juce::Colour noteColour);
    /** A tool's own cursor: the Pencil drawn here in the skin's note colour, the others from the
        icon art. */
    juce::MouseCursor forTool (int tool, const RollIconArt& art);
    /** The Pencil was drawn in a colour other than the skin's note colour now. */
    bool pencilStale () const;
    /** The cursor is the Pencil as last drawn. */
    bool isPencil (const juce::MouseCursor& cursor) const { return pencilBuilds > 0 && cursor == pencil; }
    /** The Brush's cursor for the colour it would paint, over the template (kept with its
        interior, found once per template). */
    void setBrushTemplate (const juce::Image& picture);
    juce::MouseCursor brushCursor (juce::Colour colour);

    /** The colour the resize arrows were built for (no alpha byte: never built), and how often
        they, the Pencil and the Brush were drawn (tests look). */
    juce::uint32 resizeCursorColour = 0;
    int resizeBuilds = 0, pencilBuilds = 0, brushBuilds = 0;

    static juce::MouseCursor cursorFromImageData (const juce::Image& image, int hotX, int hotY);

private:
    juce::MouseCursor resize[3]; // right half, left half, plain
    juce::MouseCursor speakers[2];
    juce::uint32 speakerAccent[2]{};
    juce::MouseCursor horizontalEdge, verticalEdge, blocked, ghost;
    juce::MouseCursor pencil;
    juce::uint32 pencilColour = 0;
    juce::Image brushTemplate;
    std::vector<juce::Point<int>> brushPixels;
    juce::MouseCursor brush;
    juce::uint32 brushColour = 0;
};

} // namespace quirkstave
