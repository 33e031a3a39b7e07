#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace quirkstave
{

class Theme;

/** The roll's tool icons and mouse cursors: line art on a 24-unit grid, stroked in the current
    skin's colours. Cursor pictures are drawn at twice their size and shown at scale 2. Built again
    only when the skin changes. Message thread. */
class RollIconArt
{
public:
    enum Tool
    {
        pencil,
        point,
        select,
        cut,
        brush,
        stamp,
        perform,
        camera,
        numTools
    };

    static constexpr int cursorSize = 24; // logical pixels
    static constexpr int cursorImageScale = 2;

    /** Builds the art for the theme unless it was built for the same skin already; true when it
        was built. */
    bool build (const Theme& theme);
    /** The skin identity the art was built for; 0 before the first build. */
    int builtFor () const noexcept { return themeId; }

    /** The tool's icon, null for a tool without one (its button then shows none). */
    const juce::Drawable* icon (int tool) const noexcept;
    /** The MIDI drag-out's icon (a file carried out of the roll); null before the first build. */
    const juce::Drawable* dragOutIcon () const noexcept { return dragOut.get (); }
    /** The tool's cursor; the normal arrow for a tool without one. */
    juce::MouseCursor cursorFor (int tool) const;
    /** The picture behind a tool's cursor (twice the cursor size), invalid for none. */
    juce::Image cursorImage (int tool) const;
    juce::Point<int> cursorHotSpot (int tool) const noexcept;

    /** The line art of a tool, empty for none. */
    static juce::Path toolPath (int tool);

private:
    int themeId = 0;
    std::array<std::unique_ptr<juce::Drawable>, numTools> icons;
    std::unique_ptr<juce::Drawable> dragOut;
    std::array<juce::Image, numTools> cursorImages;
    std::array<juce::MouseCursor, numTools> cursors;
};

} // namespace quirkstave
