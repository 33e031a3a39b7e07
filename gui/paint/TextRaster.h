#pragma once

#include "gui/paint/RibbonRaster.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace quirkstave
{

/** Text recorded into a FillQueue as the software renderer would draw it on a context that maps
    user coordinates to the canvas's pixels ((user - origin) x scale) and clips to the canvas
    clip: the same glyphs (Graphics::drawText lays them out), the same glyph shapes at the same
    places and the same pixels, so that the strips write labels among the notes' fills. Keeps the
    glyph shapes it has made, at most a few thousand. Message thread. */
class TextRaster
{
public:
    TextRaster ();
    ~TextRaster ();

    /** Records what g.drawText (text, area, justification, false) draws in font and colour, for a
        context whose clip region is the canvas clip and intersects area (drawText draws nothing
        otherwise: the caller asks the context). False, and nothing recorded, for text the renderer
        would draw otherwise than as plain glyphs (an underlined font): the caller draws that. */
    bool record (FillQueue& queue, const RibbonCanvas& canvas, const juce::Font& font, const juce::String& text,
                 juce::Rectangle<float> area, juce::Justification justification, juce::Colour colour);

    /** Lets the shapes and lines go once there are many (none may be in a queue still to be
        written). */
    void trim ();

private:
    struct Recorder;
    std::unique_ptr<Recorder> recorder;
    // A line as Graphics::drawText lays it out before justifying it: its glyphs at their places
    // (the font each is drawn in), and the bounds justification moves them by. By its text, font
    // and width.
    struct Line;
    struct LineKey
    {
        juce::String text;
        juce::Font font;
        float width;
        bool operator== (const LineKey& other) const noexcept
        {
            return width == other.width && text == other.text && font == other.font;
        }
    };
    struct LineHash
    {
        size_t operator() (const LineKey& key) const noexcept;
    };
    std::unordered_map<LineKey, std::unique_ptr<Line>, LineHash> lines;
    const Line& lineOf (const juce::Font& font, const juce::String& text, float width);
    // A glyph's edge table as the renderer's glyph cache makes it, by face, height, width and glyph.
    using ShapeKey = std::tuple<const juce::Typeface*, float, float, int>;
    struct Shape
    {
        juce::Typeface::Ptr typeface;
        std::unique_ptr<juce::EdgeTable> table;
        bool hinted = false;
    };
    std::map<ShapeKey, Shape> shapes;
    const Shape& shapeOf (const juce::Font& font, int glyph);
};

} // namespace quirkstave
