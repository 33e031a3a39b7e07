#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quirkstave
{

struct RollPointerContext;

/** The picture behind the notes and its IMAGE panel: a dropped picture is decoded on a worker and
    put behind the notes at the drop place; the panel's sliders set its opacity, place and size,
    its lock ties the two sizes, and "Clear Image" removes it. The picture and its values live in
    the roll's view, which the painter draws them from; the panel's rectangles are those of the
    last frame. Message thread. */
class BackgroundImagePanel
{
public:
    explicit BackgroundImagePanel (RollPointerContext& context);
    ~BackgroundImagePanel ();

    /** Whether a file may become the background picture (PNG, JPEG or GIF by its extension). */
    static bool isPictureFile (const juce::File& file);
    /** Decodes the file (through the checked decoders, within the size bounds) and puts it behind
        the notes (adoptPicture); false, with the current picture kept, when it does not decode. */
    bool loadPicture (const juce::File& file);
    /** Puts a decoded picture behind the notes with its left edge at the view's left-edge beat and
        its top at pitch 60, at its pixel size for the current zoom, and opens the panel. */
    void adoptPicture (const juce::Image& image);
    /** Removes the picture and closes the panel. */
    void clearPicture ();
    /** A press on the panel's last frame: true when it took it (a slider starts following the
        pointer, the lock toggles, "Clear Image" clears). */
    bool press (juce::Point<float> position);
    /** Continues a slider; false when none is held. */
    bool drag (juce::Point<float> position);
    void release () noexcept { heldSlider = -1; }

private:
    RollPointerContext& ctx;
    int heldSlider = -1;
    void setSlider (int index, juce::Point<float> position);
    JUCE_DECLARE_NON_COPYABLE (BackgroundImagePanel)
};

} // namespace quirkstave
