#pragma once

#include <vector>

namespace quirkstave
{

struct ColourStop;

/** The roll's own calls the Design panel makes: its colour entry and eyedropper, the tab switch,
    the grid sliders, the playhead shape, the theme colour editor and the per-skin grid opacity.
    Each forwards to the roll's entry point. Message thread. */
class DesignCalls
{
public:
    virtual ~DesignCalls () = default;

    /** Closes the hex colour field, taking its text when apply is set. */
    virtual void closeHexColourEntry (bool apply) = 0;
    virtual void startEyedropper (bool on) = 0;
    virtual void selectDesignTab (int tab) = 0;
    /** Where grid parameter index's slider sits (0..1), and setting it from one. */
    virtual float gridSliderPosition (int index) const = 0;
    virtual void setGridAppearanceSlider (int index, float fraction) = 0;
    virtual void applyPlayheadShape (int shape) = 0;
    /** The playhead picture's Remove; its anchor from a pointer on the shown picture, and its size
        from a pointer along the Size slider (each saved when save is set). */
    virtual void removePlayheadImage () = 0;
    virtual void applyAppearancePad (float x, float y, bool save) = 0;
    virtual void applyAppearanceSlider (float x, bool save) = 0;
    /** The colour row the picker edits, and the gradient it edits now. */
    virtual void selectThemeColourSlot (int row) = 0;
    virtual std::vector<ColourStop> editedThemeGradient () const = 0;
    /** The notes take the edited theme colours again. */
    virtual void syncThemeNoteGradient () = 0;
    /** The grid opacity the current skin keeps (its saved value, else its default). */
    virtual void applyPerThemeOpacity () = 0;
};

} // namespace quirkstave
