/*
 * Reads which characters a font file maps, then uses that to split text between two faces at
 * layout time. The layout tags each fallback glyph number with a high bit, and the outline and
 * edge-table calls read that bit to pick the face, so a glyph number must come back exactly as the
 * layout gave it. Text with no fallback character goes straight to the own face.
 */
#include "gui/kit/FallbackTypeface.h"

#include <freetype/freetype.h>
#include <ft2build.h>

#include <algorithm>

namespace quirkstave
{

GlyphCoverage GlyphCoverage::of (const void* data, size_t size)
{
    GlyphCoverage coverage;
    FT_Library library = nullptr;
    if (data == nullptr || size == 0 || FT_Init_FreeType (&library) != 0)
        return coverage;
    FT_Face face = nullptr;
    // FreeType reads the caller's bytes in place instead of copying them, so they must stay valid
    // until the face is closed below.
    if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0)
    {
        // FreeType selects the Unicode map where the file has one; without one nothing is covered.
        if (face->charmap != nullptr && face->charmap->encoding == FT_ENCODING_UNICODE)
        {
            FT_UInt glyph = 0;
            // A zero glyph index ends the walk; the returned code cannot, as zero is also a
            // possible character code.
            for (auto c = FT_Get_First_Char (face, &glyph); glyph != 0; c = FT_Get_Next_Char (face, c, &glyph))
                coverage.chars.push_back ((juce::juce_wchar) c);
        }
        FT_Done_Face (face);
    }
    FT_Done_FreeType (library);
    // has() does a binary search, which needs ascending order.
    std::sort (coverage.chars.begin (), coverage.chars.end ());
    return coverage;
}

bool GlyphCoverage::has (juce::juce_wchar c) const noexcept
{
    return std::binary_search (chars.begin (), chars.end (), c);
}

// The base class is built before the members, so the name and style are read while ownTypeface
// still holds the face; it must not be null. A null fallback face or coverage is allowed and turns
// the fallback off.
FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr ownTypeface, GlyphCoverage ownCoverage,
                                    juce::Typeface::Ptr fallbackTypeface,
                                    std::shared_ptr<const GlyphCoverage> fallbackCoverage)
    : juce::Typeface (ownTypeface->getName (), ownTypeface->getStyle ()), ownFace (std::move (ownTypeface)),
      fallbackFace (std::move (fallbackTypeface)), own (std::move (ownCoverage)),
      fallback (std::move (fallbackCoverage))
{
}

bool FallbackTypeface::drawsWithFallback (juce::juce_wchar c) const noexcept
{
    // ASCII is always the own face's: the common case costs no search.
    return c >= 0x80 && fallbackFace != nullptr && fallback != nullptr && ! own.has (c) && fallback->has (c);
}

bool FallbackTypeface::needsFallback (const juce::String& text) const noexcept
{
    for (auto p = text.getCharPointer (); ! p.isEmpty ();)
        if (drawsWithFallback (p.getAndAdvance ()))
            return true;
    return false;
}

float FallbackTypeface::getAscent () const
{
    return ownFace->getAscent ();
}
float FallbackTypeface::getDescent () const
{
    return ownFace->getDescent ();
}
float FallbackTypeface::getHeightToPointsFactor () const
{
    return ownFace->getHeightToPointsFactor ();
}

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    if (! needsFallback (text))
        return ownFace->getStringWidth (text);
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    return offsets.getLast ();
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                          juce::Array<float>& xOffsets)
{
    if (! needsFallback (text))
    {
        ownFace->getGlyphPositions (text, glyphs, xOffsets);
        return;
    }

    // Runs of one face each; a run is laid out by its face, kerning inside it included.
    xOffsets.add (0.0f);
    // x is where the current run starts. If "ab" ends at 12 in the own face, with a 6 wide, and a
    // fallback sign 9 wide follows, the offsets become 0, 6, 12, 21.
    float x = 0.0f;
    juce::String run;
    bool runFallback = false;
    const auto flush = [&]
    {
        // Text that starts with a fallback character switches faces before anything is collected.
        if (run.isEmpty ())
            return;
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        (runFallback ? fallbackFace : ownFace)->getGlyphPositions (run, runGlyphs, runOffsets);
        for (int i = 0; i < runGlyphs.size (); ++i)
        {
            glyphs.add (runFallback ? (runGlyphs[i] | fallbackGlyph) : runGlyphs[i]);
            // A face gives one more offset than glyphs, starting at zero, so i + 1 is the end of
            // glyph i.
            xOffsets.add (x + runOffsets[i + 1]);
        }
        x += runOffsets.isEmpty () ? 0.0f : runOffsets.getLast ();
        run.clear ();
    };
    for (auto p = text.getCharPointer (); ! p.isEmpty ();)
    {
        const auto c = p.getAndAdvance ();
        const bool useFallback = drawsWithFallback (c);
        if (useFallback != runFallback)
        {
            // The finished run must be laid out before the flag changes, because flush picks the
            // face by it.
            flush ();
            runFallback = useFallback;
        }
        run += c;
    }
    flush ();
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    // The bit is stripped because the fallback face knows only its own numbers.
    if ((glyphNumber & fallbackGlyph) != 0)
        return fallbackFace->getOutlineForGlyph (glyphNumber & ~fallbackGlyph, path);
    return ownFace->getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                         float fontHeight)
{
    if ((glyphNumber & fallbackGlyph) != 0)
        return fallbackFace->getEdgeTableForGlyph (glyphNumber & ~fallbackGlyph, transform, fontHeight);
    return ownFace->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}

} // namespace quirkstave
