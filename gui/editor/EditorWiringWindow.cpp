#include "gui/editor/EditorWiringWindow.h"

#include <cmath>

namespace quirkstave
{

juce::Point<int> clampSizeToDisplay (juce::Rectangle<int> area, juce::Point<int> topLeft, juce::Point<int> size,
                                     juce::Point<int> minimum, int margin) noexcept
{
    if (area.getWidth () <= 199 || area.getHeight () <= 199)
        return size;
    const int roomW = area.getRight () - topLeft.x - margin, roomH = area.getBottom () - topLeft.y - margin;
    // The room wins over the minimum once it is at least 320 x 240.
    return {juce::jmin (juce::jmax (320, roomW), juce::jmax (minimum.x, juce::jmin (roomW, size.x))),
            juce::jmin (juce::jmax (240, roomH), juce::jmax (minimum.y, juce::jmin (roomH, size.y)))};
}

std::optional<juce::Point<int>> windowPositionInside (juce::Rectangle<int> area, juce::Rectangle<int> window,
                                                      int margin) noexcept
{
    const int availW = juce::jmax (0, area.getWidth () - 2 * margin);
    const int availH = juce::jmax (0, area.getHeight () - 2 * margin);
    const auto inside = [margin] (int at, int edge, int avail, int size)
    {
        const int lo = edge + margin, hi = lo + juce::jmax (0, avail - size);
        return juce::jlimit (lo, hi, at);
    };
    const int x = inside (window.getX (), area.getX (), availW, window.getWidth ());
    const int y = inside (window.getY (), area.getY (), availH, window.getHeight ());
    // A window only too large for the area keeps its size: it stays where it is.
    if (x == window.getX () && y == window.getY ())
        return std::nullopt;
    return juce::Point<int> (x, y);
}

void fitWindowToDisplay (juce::Component& component, int w, int h, int minW, int minH, int margin, bool standalone)
{
    auto* top = component.getTopLevelComponent ();
    const auto* display = top != nullptr && top->getPeer () != nullptr
                              ? juce::Desktop::getInstance ().getDisplays ().getDisplayForRect (top->getScreenBounds ())
                              : nullptr;
    if (display == nullptr || display->userArea.getWidth () < 200 || display->userArea.getHeight () < 200)
    {
        component.setSize (w, h);
        return;
    }
    auto area = display->userArea;
    // The window manager's frame stands around the standalone's window: it must stay on the
    // display too, its title bar above all, or the window can be neither moved nor closed.
    if (standalone)
        if (const auto frame = top->getPeer ()->getFrameSizeIfPresent ())
            area = frame->subtractedFrom (area);
    const int availW = juce::jmax (0, area.getWidth () - 2 * margin);
    const int availH = juce::jmax (0, area.getHeight () - 2 * margin);
    const int frameW = juce::jmax (0, top->getWidth () - component.getWidth ());
    const int frameH = juce::jmax (0, top->getHeight () - component.getHeight ());
    w = juce::jmax (minW, juce::jmin (w, availW - frameW));
    h = juce::jmax (minH, juce::jmin (h, availH - frameH));
    if (! standalone)
    {
        // The host owns its window: only the size, and only what the room to the right and below allows.
        const auto fitted = clampSizeToDisplay (area, component.getScreenPosition (), {w, h}, {minW, minH}, margin);
        component.setSize (fitted.x, fitted.y);
        return;
    }
    component.setSize (w, h);
    if (top == &component)
        return;
    if (const auto moved = windowPositionInside (area, top->getScreenBounds (), margin))
        top->setTopLeftPosition (*moved);
}

std::optional<juce::Point<int>> windowSizeForPlugin (const PluginFitInputs& in) noexcept
{
    int w = in.pluginSize.x, h = in.pluginSize.y;
    if (w <= 0 || h <= 0)
        return std::nullopt;
    if (in.displayScale > 1.0 && (w > 1400 || h > 900))
        w = (int) (w / in.displayScale), h = (int) (h / in.displayScale);
    const int chrome = juce::jmax (28, (int) std::lround (28.0 * in.uiScalePercent / 100.0));
    w += in.editorSize.x - in.synthViewSize.x + chrome + 26;
    h += in.editorSize.y - in.synthViewSize.y + chrome + 53;
    const double scale = in.uiScalePercent / 100.0;
    w = juce::jmax (w, (int) (900.0 * scale));
    h = juce::jmax (h, (int) (400.0 * scale));
    if (! in.userArea.isEmpty ())
        w = juce::jmin (w, in.userArea.getWidth ()), h = juce::jmin (h, in.userArea.getHeight ());
    return juce::Point<int> (w, h);
}

} // namespace quirkstave
