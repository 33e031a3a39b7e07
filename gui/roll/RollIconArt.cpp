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

constexpr juce::Point<int> hotSpots[RollIconArt::numTools] = {
    {4, 20}, {12, 12}, {5, 3}, {12, 12}, {2, 21}, {12, 20}, {12, 12}, {12, 12},
};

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

juce::Image strokeCursor (const juce::Path& art, juce::Colour colour)
{
    const int px = RollIconArt::cursorSize * RollIconArt::cursorImageScale;
    juce::Image image (juce::Image::ARGB, px, px, true, juce::SoftwareImageType ());
    juce::Graphics g (image);
    const auto t = juce::AffineTransform::scale ((float) RollIconArt::cursorImageScale);
    const juce::PathStrokeType outline (4.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType line (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // A dark rim keeps the cursor readable on every skin.
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.strokePath (art, outline, t);
    g.setColour (colour);
    g.strokePath (art, line, t);
    return image;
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
        cursorImages[(size_t) tool] = strokeCursor (toolPath (tool), tool == pencil ? penColour : accent);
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
