#pragma once

#include "appearance/Theme.h"

namespace quirkstave
{

/** What the Design panel's colour editor is editing and the picker's colour: the selected colour
    row, the Custom slot or gradient stop the picker writes, and the operations that connect the
    picker, the hex field and the eyedropper with the Custom skin. An edit while a built-in skin is
    current first copies that skin into Custom and makes Custom current, so it starts from what the
    user sees. Message thread. */
struct ThemeColourEditor
{
    /** The picker writes a stop of the row's gradient rather than a slot. */
    static constexpr int stopTarget = 100;

    int row = 0;     // 0 "Roll" ... 13 "Nav"
    int target = -1; // a Custom slot 0..15, stopTarget, or -1: nothing yet
    int stop = 0;    // the selected gradient stop
    float hue = 0.0f, saturation = 0.0f, brightness = 0.0f;
    int draggedStop = -1; // an inner stop being moved, -1 none

    /** Selects a row and loads its colour, as the current skin shows it, into the picker. */
    void selectThemeColourSlot (int newRow);
    /** Writes a colour into the current target (after making Custom current). */
    void applyPickedColour (juce::Colour colour);
    /** The picker's colour, opaque. */
    juce::Colour pickerColour () const;
    void setPicker (juce::Colour colour);
    /** Sets one picker component (0 hue, 1 saturation, 2 brightness) from a bar position clamped
        to 0..1 and applies the colour. */
    void pickComponent (int component, float value);

    /** The current skin's note gradient, or its roll gradient for row 0. */
    std::vector<ColourStop> editedThemeGradient () const;
    /** Stores a gradient for the selected row in the Custom skin. */
    void setEditedGradient (std::vector<ColourStop> stops);

    /** "Solid" and "Gradient" of a gradient row; either then reselects the row. */
    void makeSolid ();
    void makeGradient ();
    /** A click on the gradient bar away from the markers: a stop at the bar position (kept off the
        ends), coloured as the gradient is there, selected and being dragged. */
    void addStopAt (float barPosition);
    /** A left click on marker i: selects it; an inner stop also starts being dragged. */
    void selectStop (int i);
    /** A right click on marker i: removes it when more than two stops are left, puts the first stop
        at 0 and the last at 1, and selects the stop before it. False when nothing was removed. */
    bool removeStop (int i);
    /** The dragged stop follows the pointer, held 0.01 inside its neighbours so the stops keep
        their order (and it stays where it is when they leave no room). */
    void moveDraggedStop (float barPosition);

    /** The colour a slot shows in the current skin (derived tones for the unset fields). */
    static juce::Colour shownSlotColour (const Skin& skin, int slot);

private:
    void ensureCustom ();
};

/** The colour of a gradient at a position, as JUCE's ColourGradient gives it over the stops
    (black for no stops). Any thread. */
juce::Colour colourAtPosition (const std::vector<ColourStop>& stops, float position);

} // namespace quirkstave
