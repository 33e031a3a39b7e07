#pragma once

#include "model/CurvePoints.h"
#include "model/NoteData.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quirkstave
{

/** The colours the roll takes from the current skin for notes. Message thread (they read the
    current skin). */
struct RollTheme
{
    /** A note without its own colour: the first stop of the skin's note gradient, or the second
        accent brightened by 0.28 while a trigger pattern is open. */
    static juce::Colour noteColour (bool triggerPattern);
    /** The current skin's note colour. */
    static juce::Colour skinNoteColour ();
    /** The second colour of theme note gradients: the skin's note colour. */
    static juce::Colour themeNoteBottomColour ();
    /** The highlight tone of notes without their own colour: the skin's note colour brightened by
        0.5 at alpha 0.95. */
    static juce::Colour themeNoteHighlightColour ();
    /** A selected note's fill before its alpha: its own colour towards white, else the theme's
        highlight tone. */
    static juce::Colour selectedNoteColour (const NoteData& note);
    /** The skin's note gradient when it has three stops or more, else (and while a trigger
        pattern is open) an empty list. A reference into the current skin, valid until the theme
        next changes, so that painting a note allocates nothing. */
    static const std::vector<ColourStop>& themeGradientForNotes (bool triggerPattern);
    /** What the roll is filled with before anything is drawn: the skin's background. */
    static juce::Colour themeBackgroundColour ();
};

/** Adds every stop but the first and last, positions clamped to 0.001..0.999, alpha multiplied by
    the opacity. Any thread. */
void addThemeGradientStops (juce::ColourGradient& gradient, const std::vector<ColourStop>& stops, float opacity);

/** The perceived brightness sqrt(0.241 r² + 0.691 g² + 0.068 b²), channels 0..1. Any thread. */
float perceivedBrightness (juce::Colour c) noexcept;

} // namespace quirkstave
