#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace quirkstave
{

/** One user picture, an SVG drawing or a bitmap, with its aspect and the two last renderings the
    painter made of it. A failed load keeps what the slot held. Message thread. */
struct PictureSlot
{
    struct Rendering
    {
        int size = 0; // 0: empty
        juce::Image image;
    };

    struct Size
    {
        float width = 0.0f, height = 0.0f;
    };

    std::unique_ptr<juce::Drawable> drawable; // empty for bitmaps
    juce::Image image;                        // ARGB; empty for drawings
    std::array<Rendering, 2> renderCache;
    int nextCacheEntry = 0;
    float aspect = 1.0f; // width / height

    /** The largest picture file read, in bytes. */
    static constexpr juce::int64 maxFileBytes = 10 * 1024 * 1024;

    /** Empties the slot: drawing, image and both renderings; the aspect becomes 1. */
    void clear ();
    /** An SVG document; "currentColor" draws black so that a tint can colour it. Documents nested
        too deeply, and embedded or linked bitmaps, are refused or left out. */
    bool loadSvgText (const juce::String& text);
    /** An SVG (by its extension, any case) or PNG, JPEG or GIF file of at most 10 MiB, bitmaps
        within the checked decoder's bounds. */
    bool loadFile (const juce::File& file);
    bool hasPicture () const noexcept { return drawable != nullptr || image.isValid (); }
    /** The picture fitted into a square of side box, its aspect kept. */
    Size fitSize (float box) const noexcept;

    /** Draws the picture stretched into the area; with tint its shape is filled with the colour
        (alpha times opacity), else it is drawn at that opacity. Drawings are rendered, and large
        bitmaps downsized, to a square of twice the area's larger side (8..512), and the last two
        renderings are kept. */
    void draw (juce::Graphics& g, juce::Rectangle<float> area, bool tint, juce::Colour colour, float opacity);
};

/** Destroys what a slot holds (drawing, image and renderings). Message thread. */
void releaseLoadedImage (PictureSlot& slot);

} // namespace quirkstave
