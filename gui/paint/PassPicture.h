#pragma once

#include "gui/paint/RollPass.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quirkstave
{

/** A pass's picture kept between frames: the pass still runs every frame, against a context that
    only notes what it would draw, and when that and the pixels under its area are what they were
    last time, the pixels it drew then are copied back instead of drawn again. Otherwise what it
    noted is drawn, clipped to the area, and kept. The area must hold everything the pass draws.
    Message thread. */
class PassPicture
{
public:
    /** Paints pass over area (g's coordinates) as pass.paint would, from the kept picture when it
        may. */
    void paint (juce::Graphics& g, RollPass& pass, const RollView& view, RollFrame& frame, juce::Rectangle<int> area);
    /** Whether the last paint copied the kept picture (for tests). */
    bool lastPaintKept () const noexcept { return kept; }

    /** One call a pass made on its context. */
    struct Call
    {
        enum class Op : std::uint8_t
        {
            origin,
            transform,
            clipRect,
            clipList,
            excludeClip,
            clipPath,
            clipImage,
            save,
            restore,
            beginLayer,
            endLayer,
            fill,
            opacity,
            quality,
            font,
            fillAll,
            fillIntRect,
            fillRect,
            fillRectList,
            fillPath,
            image,
            line,
            glyph
        };
        Op op = Op::save;
        bool flag = false;
        int number = 0;
        float value = 0.0f;
        juce::Point<int> point;
        juce::Rectangle<int> intRect;
        juce::Rectangle<float> rect;
        juce::Line<float> line;
        juce::AffineTransform transform;
        juce::RectangleList<int> intList;
        juce::RectangleList<float> list;
        juce::Path path;
        juce::FillType fill;
        juce::Image image;
        std::optional<juce::Font> font; // a font made by default costs a look-up of the default face

        bool draws () const noexcept { return op >= Op::fillAll; }
        bool operator== (const Call& other) const;
    };

private:
    std::vector<Call> calls, lastCalls;
    // What the picture was drawn from and onto: the context's state and device area, and the
    // device pixels under the area before and after.
    struct Start
    {
        juce::FillType fill;
        juce::Font font;
        int quality = 0;
        juce::AffineTransform transform;
        juce::Rectangle<int> device;
        juce::Image::PixelFormat format = juce::Image::UnknownFormat;
        bool operator== (const Start& other) const;
    } last;
    std::vector<std::uint8_t> before, after;
    bool valid = false, kept = false;
};

} // namespace quirkstave
