/*
 * Turns a line of text into placed glyph coverage in a fill queue, without drawing to an image. A
 * call to record takes the laid-out line from one cache, works out the shift its justification
 * asks for, maps each glyph to canvas pixels, and takes its edge table from a second cache to
 * place, brighten and clip a copy. A line not yet cached is laid out by JUCE and drawn into the
 * one shared recorder, so calls must not overlap. Both caches grow until trim empties them.
 */
#include "gui/paint/TextRaster.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace quirkstave
{

// A context that draws nothing and keeps the glyphs Graphics::drawText asks it for, with the font
// set for each: the layout is JUCE's own, as the renderer would get it.
struct TextRaster::Recorder : juce::LowLevelGraphicsContext
{
    struct Glyph
    {
        int number;
        juce::AffineTransform transform;
        juce::Font font;
    };
    std::vector<Glyph> glyphs;
    // Works as the saved-state stack, with the current font on top. It holds at least one entry,
    // as setFont, getFont and drawGlyph use back() unchecked.
    std::vector<juce::Font> fonts{juce::Font ()};
    bool plain = true; // only glyphs were asked for

    bool isVectorDevice () const override { return false; }
    void setOrigin (juce::Point<int>) override { plain = false; }
    void addTransform (const juce::AffineTransform&) override { plain = false; }
    float getPhysicalPixelScaleFactor () override { return 1.0f; }
    bool clipToRectangle (const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList (const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override { plain = false; }
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override { plain = false; }
    bool clipRegionIntersects (const juce::Rectangle<int>&) override { return true; }
    // Wide enough that no glyph is dropped for lying outside. Starting at -2^29 with a size of
    // 2^30 puts the far edges at 2^29, within the range of int.
    juce::Rectangle<int> getClipBounds () const override { return {-(1 << 29), -(1 << 29), 1 << 30, 1 << 30}; }
    bool isClipEmpty () const override { return false; }
    void saveState () override { fonts.push_back (fonts.back ()); }
    void restoreState () override
    {
        // An unmatched restore leaves the last font in place.
        if (fonts.size () > 1)
            fonts.pop_back ();
    }
    void beginTransparencyLayer (float) override { plain = false; }
    void endTransparencyLayer () override { plain = false; }
    // Fills and opacity are ignored and leave plain as it is: a cached line has no colour, and
    // record applies its own.
    void setFill (const juce::FillType&) override {}
    void setOpacity (float) override {}
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
    void fillRect (const juce::Rectangle<int>&, bool) override { plain = false; }
    void fillRect (const juce::Rectangle<float>&) override { plain = false; }
    void fillRectList (const juce::RectangleList<float>&) override { plain = false; }
    void fillPath (const juce::Path&, const juce::AffineTransform&) override { plain = false; }
    void drawImage (const juce::Image&, const juce::AffineTransform&) override { plain = false; }
    void drawLine (const juce::Line<float>&) override { plain = false; }
    void setFont (const juce::Font& font) override { fonts.back () = font; }
    const juce::Font& getFont () override { return fonts.back (); }
    void drawGlyph (int number, const juce::AffineTransform& transform) override
    {
        glyphs.push_back ({number, transform, fonts.back ()});
    }
};

// Nothing here depends on position, justification or colour, so one entry serves a text wherever
// it is drawn at the same font and width.
struct TextRaster::Line
{
    std::vector<Recorder::Glyph> glyphs;
    juce::Rectangle<float> bounds;
    int count = 0;      // glyphs of the arrangement, whitespace included
    // Lines that are not plain stay cached too, so a repeated request is refused without a new
    // layout.
    bool plain = false; // drawn as glyphs alone
};

// Only the font's height goes into the hash, in whole 64ths: 12.0 and 12.01 both give 768. Fonts
// that differ in face or style alone collide, and the key's equality tells them apart.
size_t TextRaster::LineHash::operator() (const LineKey& key) const noexcept
{
    std::uint32_t width = 0;
    std::memcpy (&width, &key.width, sizeof width);
    return (size_t) key.text.hash () ^ ((size_t) width * 0x9e3779b97f4a7c15ull)
           ^ (size_t) (key.font.getHeight () * 64.0f);
}

// The reference outlives later insertions, since a rehash moves the owning pointers and not the
// lines. It ends when trim clears the map.
const TextRaster::Line& TextRaster::lineOf (const juce::Font& font, const juce::String& text, float width)
{
    // A missing key is inserted with a null pointer, which marks the line as still to be made.
    auto& line = lines[{text, font, width}];
    if (line != nullptr)
        return *line;
    line = std::make_unique<Line> ();
    // As Graphics::drawText lays it out, before it justifies it.
    juce::GlyphArrangement arrangement;
    arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, width, false);
    line->count = arrangement.getNumGlyphs ();
    line->bounds = arrangement.getBoundingBox (0, line->count, true);
    auto& r = *recorder;
    // The recorder is used again for every line, so glyphs, font stack and plain must all be
    // reset, or the last line's would leak into this one.
    r.glyphs.clear ();
    r.fonts.assign (1, font);
    r.plain = true;
    {
        juce::Graphics g (r);
        g.setFont (font);
        arrangement.draw (g);
    }
    line->plain = r.plain;
    line->glyphs = r.glyphs;
    return *line;
}

TextRaster::TextRaster () : recorder (std::make_unique<Recorder> ()) {}

TextRaster::~TextRaster () = default;

// Makes the edge table on first use and hands out a reference that stays valid until trim, as map
// nodes do not move.
const TextRaster::Shape& TextRaster::shapeOf (const juce::Font& font, int glyph)
{
    // As the software renderer's glyph cache generates a glyph.
    auto typeface = font.getTypefacePtr ();
    const float height = font.getHeight (), width = font.getHorizontalScale ();
    // The key holds a bare typeface pointer. The shape's own counted reference keeps that typeface
    // alive, so its address cannot come to mean another face while the entry exists.
    auto& shape = shapes[{typeface.get (), height, width, glyph}];
    // The typeface, not the table, marks an entry as made: a glyph that yields no table is not
    // asked for again.
    if (shape.typeface == nullptr && typeface != nullptr)
    {
        shape.typeface = typeface;
        shape.hinted = typeface->isHinted ();
        shape.table.reset (
            typeface->getEdgeTableForGlyph (glyph, juce::AffineTransform::scale (height * width, height), height));
    }
    return shape;
}

void TextRaster::trim ()
{
    // The whole cache goes at once, and later calls remake what they need. References from shapeOf
    // and lineOf end here.
    if (shapes.size () > 4096)
        shapes.clear ();
    if (lines.size () > 4096)
        lines.clear ();
}

bool TextRaster::record (FillQueue& queue, const RibbonCanvas& canvas, const juce::Font& font, const juce::String& text,
                         juce::Rectangle<float> area, juce::Justification justification, juce::Colour colour)
{
    if (text.isEmpty ())
        return true;
    const auto& line = lineOf (font, text, area.getWidth ());
    if (! line.plain)
        return false;
    // Where justifyGlyphs moves the line, as it works it out.
    float deltaX = area.getX (), deltaY = area.getY ();
    const auto& bb = line.bounds;
    if (justification.testFlags (juce::Justification::horizontallyJustified))
        return false; // spread out word by word
    // For an area at x 10, 100 wide, and bounds at x 1, 40 wide, deltaX is 10 + 30 - 1 = 39. The
    // line then spans 40 to 80, with 30 free on each side.
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        deltaX += (area.getWidth () - bb.getWidth ()) * 0.5f - bb.getX ();
    else if (justification.testFlags (juce::Justification::right))
        deltaX += area.getWidth () - bb.getRight ();
    else
        deltaX -= bb.getX ();
    // With neither top nor bottom set, the line is centred vertically.
    if (justification.testFlags (juce::Justification::top))
        deltaY -= bb.getY ();
    else if (justification.testFlags (juce::Justification::bottom))
        deltaY += area.getHeight () - bb.getBottom ();
    else
        deltaY += (area.getHeight () - bb.getHeight ()) * 0.5f - bb.getY ();
    const bool moves = line.count > 0 && (deltaX != 0.0f || deltaY != 0.0f);

    // The context's transform, as the renderer holds it: a whole-pixel move, or a full transform.
    juce::RenderingHelpers::TranslationOrTransform device;
    // The origin comes off before the scale applies: user x 30 with origin 10 and scale 2 lands on
    // pixel 40.
    device.addTransform (juce::AffineTransform::translation (-canvas.originX, -canvas.originY).scaled (canvas.scale));
    const auto pixel = colour.getPixelARGB ();
    // The renderer brightens light text as it fills it.
    const float brightness = colour.getBrightness () - 0.5f;
    for (const auto& glyph : line.glyphs)
    {
        const auto& t = glyph.transform;
        if (! t.isOnlyTranslation () || device.isRotated)
            return false; // never asked by drawText; would need the renderer's path fill
        juce::Point<float> at (t.getTranslationX (), t.getTranslationY ());
        if (moves)
            at.x += deltaX, at.y += deltaY;
        juce::Font face (glyph.font);
        if (device.isOnlyTranslated)
            at += device.offset.toFloat ();
        else
        {
            // The scale goes into the font and not the finished shape, so a 12 high font at scale
            // 2 gets an edge table made at 24. Both axes scale alike, so the font's own horizontal
            // scale is kept.
            at = device.transformed (at);
            face.setHeight (glyph.font.getHeight () * device.complexTransform.mat11);
            const auto xScale = device.complexTransform.mat00 / device.complexTransform.mat11;
            if (std::abs (xScale - 1.0f) > 0.01f)
                face.setHorizontalScale (xScale);
        }
        const auto& shape = shapeOf (face, glyph.number);
        // A glyph without a table has nothing to fill. It is passed over and the rest of the line
        // goes on.
        if (shape.table == nullptr)
            continue;
        // Hinted shapes are fitted to the pixel grid, so they start on a whole pixel. Others keep
        // their fraction in x, while y is rounded for both.
        if (shape.hinted)
            at.x = std::floor (at.x + 0.5f);
        // A copy, because placing, brightening and clipping change the table and the cached shape
        // is shared.
        juce::EdgeTable placed (*shape.table);
        placed.translate (at.x, juce::roundToInt (at.y));
        // White has brightness 1, so its levels are multiplied by 1 + 1.6 * 0.5 = 1.8. At
        // brightness 0.5 or below they are left alone.
        if (brightness > 0.0f)
            placed.multiplyLevels (1.0f + 1.6f * brightness);
        // The clip region's own cut: what lies outside it is left out, and nothing more.
        if (! canvas.clip.contains (placed.getMaximumBounds ()))
        {
            // For bounds from x 95 to 105 and a clip ending at 100, the list keeps 100 to 105,
            // which is cut from the glyph. A glyph wholly outside loses all its coverage.
            juce::RectangleList<int> outside (placed.getMaximumBounds ());
            if (outside.subtract (juce::RectangleList<int> (canvas.clip)))
                for (const auto& rect : outside)
                    placed.excludeRectangle (rect);
        }
        queue.recordGlyph (canvas, placed, pixel);
    }
    return true;
}

} // namespace quirkstave
