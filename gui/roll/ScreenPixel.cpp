// The X11 declarations come with JUCE's own X11 layer, which loads libX11 at run time: a plug-in
// that uses this links no X library of its own. They must come before any other JUCE include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/roll/ScreenPixel.h"

namespace quirkstave
{
namespace
{
// Gives up with an empty result at the first thing it can't get, which sends readScreenPixel to
// the program's own windows.
std::optional<juce::Colour> readRootPixel (juce::Point<int> physical)
{
    // Only looks for an existing window system, so sampling a colour never starts one.
    auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating ();
    auto* x11 = juce::X11Symbols::getInstance ();
    if (windowing == nullptr || x11 == nullptr)
        return {};
    auto* display = windowing->getDisplay ();
    if (display == nullptr)
        return {};

    // Held until return, so that other threads can't use the display connection between the
    // geometry query and the image read.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto root = x11->xDefaultRootWindow (display);
    ::Window rootOfRoot = 0;
    int rx = 0, ry = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // A point outside the root would raise an X error rather than return nothing.
    if (x11->xGetGeometry (display, root, &rootOfRoot, &rx, &ry, &width, &height, &border, &depth) == 0
        || physical.x < 0 || physical.y < 0 || physical.x >= (int) width || physical.y >= (int) height)
        return {};
    // Fetches a single pixel as an image that belongs to this function and has to be destroyed
    // here.
    auto* image = x11->xGetImage (display, root, physical.x, physical.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    const auto pixel = XGetPixel (image, 0, 0);
    // The masks live in the image, so they are copied before it is destroyed.
    const auto redMask = image->red_mask, greenMask = image->green_mask, blueMask = image->blue_mask;
    x11->xDestroyImage (image);

    // Scales a channel of any width to 0..255. For a 6 bit green with mask 0x7e0 the shift is 5
    // and bits is 63, so a value of 32 becomes 32 * 255 / 63 = 129.
    auto channel = [pixel] (unsigned long mask) -> juce::uint8
    {
        // Without a set bit the loop below would never find its end.
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        const auto bits = mask >> shift;
        const auto value = (pixel & mask) >> shift;
        return (juce::uint8) (bits == 0xff ? value : value * 255u / bits);
    };
    return juce::Colour (channel (redMask), channel (greenMask), channel (blueMask));
}

std::optional<juce::Colour> readOwnWindows (juce::Point<int> logical)
{
    auto& desktop = juce::Desktop::getInstance ();
    // Runs from the last window down because the desktop keeps the frontmost one last, so the
    // topmost window under the point wins.
    for (int i = desktop.getNumComponents (); --i >= 0;)
    {
        auto* window = desktop.getComponent (i);
        if (window == nullptr || ! window->isShowing () || ! window->getScreenBounds ().contains (logical))
            continue;
        const auto local = window->getLocalPoint (nullptr, logical);
        const auto snapshot = window->createComponentSnapshot ({local.x, local.y, 1, 1}, false, 1.0f);
        // Transparent parts of a window would otherwise give a see-through colour, while callers
        // are promised an opaque one.
        return snapshot.getPixelAt (0, 0).withAlpha ((juce::uint8) 255);
    }
    return {};
}
} // namespace

// The root window is addressed in physical pixels and components in logical ones, so each reader
// gets the point in its own units.
std::optional<juce::Colour> readScreenPixel (juce::Point<int> logicalScreenPoint)
{
    const auto physical =
        juce::Desktop::getInstance ().getDisplays ().logicalToPhysical (logicalScreenPoint.toFloat ()).roundToInt ();
    if (auto colour = readRootPixel (physical))
        return colour;
    return readOwnWindows (logicalScreenPoint);
}

} // namespace quirkstave
