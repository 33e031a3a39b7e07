#pragma once

#include "gui/kit/UiFonts.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace quirkstave
{

/** The characters a font file maps to a glyph of its own (its Unicode character map). Made on any
    thread; read-only afterwards, so any thread may ask it. */
class GlyphCoverage
{
public:
    GlyphCoverage () = default;
    /** Reads the file's character map; an unreadable file covers nothing. */
    static GlyphCoverage of (const void* fontFileData, size_t fontFileDataSize);

    bool has (juce::juce_wchar c) const noexcept;
    size_t size () const noexcept { return chars.size (); }

private:
    std::vector<juce::juce_wchar> chars; // ascending
};

/** A typeface that draws every character with its own face's glyph where that face maps one, and
    with the fallback face's glyph where only the fallback does, so that a sign the own face lacks
    never shows as nothing or as an empty box. Name, style and metrics are the own face's, so text
    laid out in it measures and aligns as before.
    uiTypeface (UiFonts.h) makes one for each of the six faces and every font of the interface comes
    from them, the default sans-serif face included (SafeFontLookAndFeel). JUCE calls it where text is laid out and
   drawn, the painting threads included, and it only reads after construction. */
class FallbackTypeface : public juce::Typeface
{
public:
    FallbackTypeface (juce::Typeface::Ptr own, GlyphCoverage ownCoverage, juce::Typeface::Ptr fallback,
                      std::shared_ptr<const GlyphCoverage> fallbackCoverage);

    /** Whether the fallback face draws the character (the own face lacks it). Any thread. */
    bool drawsWithFallback (juce::juce_wchar c) const noexcept;

    /** What the own face maps. Any thread. */
    const GlyphCoverage& ownCoverage () const noexcept { return own; }

    float getAscent () const override;
    float getDescent () const override;
    float getHeightToPointsFactor () const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override;

private:
    // Marks the fallback face's glyph numbers; the faces' own numbers are characters (below 2^21).
    static constexpr int fallbackGlyph = 1 << 30;

    juce::Typeface::Ptr ownFace, fallbackFace;
    GlyphCoverage own;
    std::shared_ptr<const GlyphCoverage> fallback;

    bool needsFallback (const juce::String& text) const noexcept;
};

/** The fallback faces for the signs the six lack (DejaVu Sans and DejaVu Sans Bold; their licence is
    gui/kit/fonts/DejaVu-LICENSE.txt): the bold one serves the SemiBold and Bold faces. Any thread. */
EmbeddedBytes fallbackFaceBytes (bool bold) noexcept;

} // namespace quirkstave
