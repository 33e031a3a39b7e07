#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** The six embedded faces (SIL Open Font License 1.1; the licence travels in each file's name
    table and in editor/fonts). */
enum class UiFace
{
    juraMedium,
    juraSemiBold,
    juraBold,
    sairaRegular,
    sairaSemiBold,
    sairaBold
};

struct EmbeddedBytes
{
    const void* data = nullptr;
    size_t size = 0;
};

/** The face's file as compiled into the program. Any thread. */
EmbeddedBytes uiFaceBytes (UiFace face) noexcept;

/** The face's typeface, made on first use and kept until the process ends. Message thread (the
    first use is safe from any thread). */
juce::Typeface::Ptr uiTypeface (UiFace face);
/** Jura Medium, the face of appFont. */
juce::Typeface::Ptr appTypeface ();

/** AppSettings::uiScalePercent / 100 (0.75..2). Message thread. */
float currentUiScale ();

/** Fonts at a design height (100 % scale) multiplied by the UI scale. The Saira faces are in
    addition multiplied by 1.14, which brings the condensed face to the Jura faces' visual size.
    Message thread. */
juce::Font appFont (float height);     // Jura Medium
juce::Font appBoldFont (float height); // Jura SemiBold
juce::Font uiFont (float height);      // Jura Bold
juce::Font readoutFont (float height); // Saira SemiCondensed Regular
juce::Font makeUiFont (float height);  // Saira SemiCondensed SemiBold
juce::Font displayFont (float height); // Saira SemiCondensed Bold

/** Strokes SVG path data laid out on a 24-unit grid, scaled uniformly and centred in the area;
    the stroke width is in grid units. Path data holding only move-tos draws nothing. */
void drawIconPath (juce::Graphics& g, const juce::String& pathData, juce::Rectangle<float> area, juce::Colour colour,
                   float strokeWidth);

/** The close cross of panels and dialogs, with a soft backdrop while hovered. */
void drawCloseGlyph (juce::Graphics& g, juce::Rectangle<float> area, bool hovered);

} // namespace quirkstave
