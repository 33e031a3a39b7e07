#include "gui/roll/RollIconArt.h"
#include "appearance/Theme.h"

namespace quirkstave
{

namespace
{
// Line art on a 24-unit grid, one entry per tool.
constexpr const char* toolPathData[RollIconArt::numTools] = {
    "M4 20 L4.5 16 L16 4.5 L19.5 8 L8 19.5 Z M13.5 7 L17 10.5",                                       // pencil
    "M12 2.5 L12 8 M12 16 L12 21.5 M2.5 12 L8 12 M16 12 L21.5 12 M12 9.5 A2.5 2.5 0 1 1 11.99 9.5 Z", // point
    "M5 3 L5 19 L9.5 14.5 L12.5 21 L15 20 L12 13.5 L18 13.5 Z",                                       // select
    "M6 3 A3 3 0 1 0 6.01 3 Z M6 15 A3 3 0 1 0 6.01 15 Z M8.5 7.5 L20 18 M8.5 16.5 L20 6",            // cut
    "M18 3 L21 6 L11 16 L8 13 Z M8 13 C5 13 4 15 4 17 C4 19 3 20 2 21 C6 21 11 20 11 16",             // brush
    "M9 3 L15 3 L14 10 L19 12 L19 16 L5 16 L5 12 L10 10 Z M4 20 L20 20",                              // stamp
    "M2 12 C5 4 7 4 9 12 C11 20 13 20 15 12 C17 4 19 4 22 12",                                        // perform
    "M3 7 L7 7 L9 4 L15 4 L17 7 L21 7 L21 19 L3 19 Z M12 9.5 A3.5 3.5 0 1 0 12.01 9.5 Z",             // camera
};

// A page with a folded corner and an arrow leaving it to the right.
constexpr const char* dragOutPathData =
    "M5 3 L13 3 L17 7 L17 10 M17 17 L17 21 L5 21 Z M13 3 L13 7 L17 7 M10 13.5 L22 13.5 M18.5 10 L22 13.5 L18.5 17";

// The pointing tools' cursors are pictures whose tip sits on the hot spot; the pencil and the
// brush are drawn elsewhere (their art here is the template), the camera is no pointer.
constexpr juce::Point<int> hotSpots[RollIconArt::numTools] = {
    {4, 20}, {4, 4}, {3, 0}, {2, 4}, {2, 21}, {10, 8}, {12, 3}, {12, 12},
};

// On the 24-unit grid, tips at the hot spots: an arrow with a pitch point; the arrow; a knife's
// blade leaving its handle.
constexpr const char* pointCursorData =
    "M4 4 L4 15 L7 12 L9 16.5 L11 15.6 L9 11.2 L13 11.2 Z M17.5 15 A3 3 0 1 1 17.49 15 Z";
constexpr const char* selectCursorData = "M3 0 L3 16 L7.5 11.5 L10.5 18 L13 17 L10 10.5 L16 10.5 Z";
constexpr const char* cutCursorData = "M2 4 L13 12.5 L10.5 15 Z M11.75 13.75 L20 22 M14.5 12.5 L21 19";

// A hand's raised finger on a 49 x 55 picture, its tip at the top middle (24, 6): rescaled to the
// cursor, round (24 x 24 / 49) and round (6 x 24 / 55) put the hot spot at (12, 3).
constexpr const char* performPictureData =
    "M20 38 L20 10 A4 4 0 0 1 28 10 L28 27 M28 23 A3 3 0 0 1 34 23 L34 28 M34 25 A3 3 0 0 1 40 25 L40 40 "
    "C40 47 35 51 29 51 L27 51 C21 51 17 48 14 44 L9 36 A3 3 0 0 1 14 32 L20 38";
constexpr int performPictureWidth = 49, performPictureHeight = 55;

// Drawn, not stroked: a white body, a lens disc in the skin's second accent ringed in half-white,
// and a white top, on a 32 x 32 canvas.
std::unique_ptr<juce::Drawable> cameraIcon (juce::Colour lens)
{
    juce::Image image (juce::Image::ARGB, 32, 32, true, juce::SoftwareImageType ());
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle ({3.0f, 9.0f, 22.0f, 15.0f}, 3.0f);
        const juce::Rectangle<float> disc (9.0f, 11.5f, 11.0f, 11.0f);
        g.setColour (lens);
        g.fillEllipse (disc);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.drawEllipse (disc, 1.5f);
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle ({11.0f, 6.0f, 8.0f, 5.0f}, 2.0f);
    }
    auto drawable = std::make_unique<juce::DrawableImage> ();
    drawable->setImage (image);
    return drawable;
}

// The art stroked into a w x h picture, scaled by `scale`; `unit` is a grid unit in the art's own
// coordinates (the strokes' widths are given in grid units).
juce::Image strokePicture (const juce::Path& art, juce::Colour colour, int w, int h, float scale, float unit = 1.0f)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType ());
    juce::Graphics g (image);
    const auto t = juce::AffineTransform::scale (scale);
    const juce::PathStrokeType outline (4.5f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType line (2.2f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // A dark rim keeps the cursor readable on every skin.
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.strokePath (art, outline, t);
    g.setColour (colour);
    g.strokePath (art, line, t);
    return image;
}

juce::Image strokeCursor (const juce::Path& art, juce::Colour colour)
{
    const int px = RollIconArt::cursorSize * RollIconArt::cursorImageScale;
    return strokePicture (art, colour, px, px, (float) RollIconArt::cursorImageScale);
}

constexpr int cursorPixels = RollIconArt::cursorSize * RollIconArt::cursorImageScale;

// A 64 x 64 picture of the grid's art, rescaled to the cursor's size.
juce::Image pictureCursor (const char* pathData, juce::Colour colour)
{
    constexpr int picture = 64;
    return strokePicture (juce::Drawable::parseSVGPath (pathData), colour, picture, picture,
                          (float) picture / (float) RollIconArt::cursorSize)
        .rescaled (cursorPixels, cursorPixels, juce::Graphics::highResamplingQuality);
}

// The stamp leans over, its face towards the upper left with the face's middle on the hot spot.
juce::Image stampCursor (juce::Colour colour)
{
    constexpr int picture = 64;
    auto art = RollIconArt::toolPath (RollIconArt::stamp);
    art.applyTransform (juce::AffineTransform::translation (-12.0f, -20.0f)
                            .rotated (juce::MathConstants<float>::pi * 0.75f)
                            .scaled (0.75f)
                            .translated (10.0f, 8.0f));
    return strokePicture (art, colour, picture, picture, (float) picture / (float) RollIconArt::cursorSize)
        .rescaled (cursorPixels, cursorPixels, juce::Graphics::highResamplingQuality);
}

juce::Image performCursor (juce::Colour colour)
{
    const auto art = juce::Drawable::parseSVGPath (performPictureData);
    // The picture is close to twice the cursor's size: its strokes a little finer than the grid's.
    return strokePicture (art, colour, performPictureWidth, performPictureHeight, 1.0f, 1.6f)
        .rescaled (cursorPixels, cursorPixels, juce::Graphics::highResamplingQuality);
}

juce::Image toolCursorPicture (int tool, juce::Colour colour)
{
    switch (tool)
    {
        case RollIconArt::point:
            return pictureCursor (pointCursorData, colour);
        case RollIconArt::select:
            return pictureCursor (selectCursorData, colour);
        case RollIconArt::cut:
            return pictureCursor (cutCursorData, colour);
        case RollIconArt::stamp:
            return stampCursor (colour);
        case RollIconArt::perform:
            return performCursor (colour);
        default:
            return strokeCursor (RollIconArt::toolPath (tool), colour);
    }
}
} // namespace

juce::Path RollIconArt::toolPath (int tool)
{
    if (tool < 0 || tool >= numTools)
        return {};
    return juce::Drawable::parseSVGPath (toolPathData[tool]);
}

bool RollIconArt::build (const Theme& theme)
{
    if (themeId != 0 && themeId == theme.identity ())
        return false;
    themeId = theme.identity ();

    const auto& skin = theme.currentSkin ();
    const auto iconColour = theme.textColour ();
    const auto penColour = skin.noteBaseColour ();
    const auto accent = theme.accent ();

    const auto lineArt = [iconColour] (const juce::Path& path)
    {
        auto drawable = std::make_unique<juce::DrawablePath> ();
        drawable->setPath (path);
        drawable->setFill (juce::FillType ());
        drawable->setStrokeFill (iconColour);
        drawable->setStrokeType (
            juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return drawable;
    };
    dragOut = lineArt (juce::Drawable::parseSVGPath (dragOutPathData));
    for (int tool = 0; tool < numTools; ++tool)
    {
        icons[(size_t) tool] = tool == camera ? cameraIcon (theme.accent2 ()) : lineArt (toolPath (tool));
        cursorImages[(size_t) tool] = toolCursorPicture (tool, tool == pencil ? penColour : accent);
        cursors[(size_t) tool] = juce::MouseCursor (
            juce::ScaledImage (cursorImages[(size_t) tool], (double) cursorImageScale), cursorHotSpot (tool));
    }
    return true;
}

const juce::Drawable* RollIconArt::icon (int tool) const noexcept
{
    return tool >= 0 && tool < numTools ? icons[(size_t) tool].get () : nullptr;
}

juce::Image RollIconArt::cursorImage (int tool) const
{
    return tool >= 0 && tool < numTools ? cursorImages[(size_t) tool] : juce::Image ();
}

juce::Point<int> RollIconArt::cursorHotSpot (int tool) const noexcept
{
    return tool >= 0 && tool < numTools ? hotSpots[tool] : juce::Point<int> ();
}

juce::MouseCursor RollIconArt::cursorFor (int tool) const
{
    if (tool < 0 || tool >= numTools || ! cursorImages[(size_t) tool].isValid ())
        return juce::MouseCursor::NormalCursor;
    return cursors[(size_t) tool];
}

} // namespace quirkstave
