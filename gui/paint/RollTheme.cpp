/*
 * Looks up note and background colours in the current skin on each call, so a theme change shows
 * at the next paint, and offers two helpers for gradient stops and brightness.
 */
#include "gui/paint/RollTheme.h"
#include "appearance/Theme.h"

namespace quirkstave
{

juce::Colour RollTheme::noteColour (bool triggerPattern)
{
    const auto& skin = Theme::get ().currentSkin ();
    if (triggerPattern)
        return brighterBy (juce::Colour (skin.accent2), 0.28f); // each channel 255 - (255 - c) / 1.28, truncated
    return skin.noteBaseColour ();
}

juce::Colour RollTheme::skinNoteColour ()
{
    return Theme::get ().currentSkin ().noteColour ();
}

juce::Colour RollTheme::themeNoteBottomColour ()
{
    return skinNoteColour ();
}

juce::Colour RollTheme::themeNoteHighlightColour ()
{
    return brighterBy (skinNoteColour (), 0.5f).withAlpha (0.95f);
}

juce::Colour RollTheme::selectedNoteColour (const NoteData& note)
{
    return note.hasCustomColours ? juce::Colour (note.colA).interpolatedWith (juce::Colours::white, 0.35f)
                                 : themeNoteHighlightColour ();
}

const std::vector<ColourStop>& RollTheme::themeGradientForNotes (bool triggerPattern)
{
    // Static so that the returned reference outlives the call. Both arms of the conditional must
    // stay lvalues of this type, or it would refer to a temporary.
    static const std::vector<ColourStop> none;
    return triggerPattern ? none : Theme::get ().currentSkin ().drawnNoteStops ();
}

juce::Colour RollTheme::themeBackgroundColour ()
{
    return Theme::get ().background ();
}

void addThemeGradientStops (juce::ColourGradient& gradient, const std::vector<ColourStop>& stops, float opacity)
{
    // Writing i + 1 < size keeps an empty list from wrapping the unsigned count; two stops or
    // fewer add nothing.
    for (size_t i = 1; i + 1 < stops.size (); ++i)
    {
        const auto c = juce::Colour (stops[i].colour);
        const int alpha = juce::jmin (255, juce::roundToInt (c.getAlpha () * opacity));
        // ColourGradient replaces its start colour when a stop is added at 0, hence the clamp.
        gradient.addColour (juce::jlimit (0.001, 0.999, (double) stops[i].position),
                            c.withAlpha ((juce::uint8) juce::jmax (0, alpha)));
    }
}

float perceivedBrightness (juce::Colour c) noexcept
{
    const float r = c.getFloatRed (), g = c.getFloatGreen (), b = c.getFloatBlue ();
    // The weights add up to 1, so white gives 1 and black 0; alpha is ignored.
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

} // namespace quirkstave
