/*
 * Turns picker, bar and marker actions into writes to the Custom skin. Selecting a row sets the
 * target, a slot or one stop of a gradient, and loads its colour into the hue, saturation and
 * brightness fields. Edits read the current skin's gradient as a copy, change it and store it
 * whole, and each store first makes Custom current. The stop indexes refer to the sorted list, so
 * a row should be selected before its gradient is edited.
 */
#include "appearance/ThemeColourEditor.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace
{
// The sort is stable, so a stop appended at an occupied position lands after the ones already
// there.
void sortStops (std::vector<ColourStop>& stops)
{
    std::stable_sort (stops.begin (), stops.end (),
                      [] (const ColourStop& a, const ColourStop& b) { return a.position < b.position; });
}

// Prefers a stop that matches in position and colour, since several may share a position; failing
// that, the first at that position, or -1.
int indexAt (const std::vector<ColourStop>& stops, float position, juce::uint32 colour)
{
    for (size_t i = 0; i < stops.size (); ++i)
        if (std::abs (stops[i].position - position) <= 1.0e-6f && stops[i].colour == colour)
            return (int) i;
    for (size_t i = 0; i < stops.size (); ++i)
        if (std::abs (stops[i].position - position) <= 1.0e-6f)
            return (int) i;
    return -1;
}
} // namespace

juce::Colour colourAtPosition (const std::vector<ColourStop>& stops, float position)
{
    // JUCE's ColourGradient rule, without its assumption that the first stop sits at 0.
    if (stops.empty ())
        return juce::Colours::black;
    if (position <= stops.front ().position || stops.size () == 1)
        return juce::Colour (stops.front ().colour);
    for (size_t i = stops.size () - 1; i > 0; --i)
    {
        const auto& a = stops[i - 1];
        const auto& b = stops[i];
        if (position >= a.position)
        {
            if (position >= b.position)
                return juce::Colour (b.colour);
            // Here a.position <= position < b.position, so the span is above 0 even when other
            // stops coincide. Between stops at 0.5 and 1, position 0.75 gives (0.75 - 0.5) / 0.5 =
            // 0.5, an even mix.
            const float span = b.position - a.position;
            return juce::Colour (a.colour).interpolatedWith (juce::Colour (b.colour), (position - a.position) / span);
        }
    }
    return juce::Colour (stops.front ().colour);
}

juce::Colour ThemeColourEditor::shownSlotColour (const Skin& skin, int slot)
{
    switch (slot)
    {
        case 0:
            return juce::Colour (skin.background);
        case 1:
            return juce::Colour (skin.headerBg);
        case 2:
            return juce::Colour (skin.accent);
        case 3:
            return juce::Colour (skin.accent2);
        case 4:
            return juce::Colour (skin.noteDefault);
        case 5:
            return juce::Colour (skin.gridLine);
        case 6:
            return juce::Colour (skin.playheadColor);
        case 7:
            return juce::Colour (skin.playColor);
        // From here to slot 14 the skin's accessors answer, because a stored 0 means not set and
        // would show as transparent black.
        case 8:
            return skin.buttonBackground ();
        case 9:
            return skin.noteTopColour ();
        case 10:
            return skin.navBarColour ();
        case 11:
            return skin.laneBackground ();
        case 12:
            return skin.rulerBackground ();
        case 13:
            return skin.toolbarBackground ();
        case 14:
            return skin.topBarBackground ();
        case 15:
            return juce::Colour (skin.rollBottom != 0 ? skin.rollBottom : skin.background);
        default:
            return {};
    }
}

void ThemeColourEditor::ensureCustom ()
{
    auto& theme = Theme::get ();
    if (theme.skinIndex () == Theme::customSkinIndex ())
        return;
    // Copy before switching: once Custom is current, its own index would be passed and the copy
    // ignored. The colours Custom held until now are overwritten.
    theme.copySkinToCustom (theme.skinIndex ());
    theme.setSkinIndex (Theme::customSkinIndex ());
}

juce::Colour ThemeColourEditor::pickerColour () const
{
    // Full alpha means a picked colour is never 0, the value that marks a slot as not set.
    return juce::Colour::fromHSV (hue, saturation, brightness, 1.0f);
}

void ThemeColourEditor::setPicker (juce::Colour colour)
{
    colour.getHSB (hue, saturation, brightness);
}

void ThemeColourEditor::selectThemeColourSlot (int newRow)
{
    row = juce::jlimit (0, 13, newRow);
    if (! isGradientRow (row))
    {
        target = colourRowSlot (row);
        setPicker (shownSlotColour (Theme::get ().currentSkin (), target));
        return;
    }
    const auto stops = editedThemeGradient ();
    // A single colour is edited through the row's slot, since there is no stop to choose between.
    if (stops.size () < 2)
    {
        target = colourRowSlot (row);
        setPicker (stops.empty () ? juce::Colours::black : juce::Colour (stops.front ().colour));
        return;
    }
    target = stopTarget;
    // The index may come from a longer gradient: stop 4 on a list of three becomes 2.
    stop = stop < 0 ? 0 : juce::jmin (stop, (int) stops.size () - 1);
    setPicker (juce::Colour (stops[(size_t) stop].colour));
}

void ThemeColourEditor::applyPickedColour (juce::Colour colour)
{
    ensureCustom ();
    if (target != stopTarget)
    {
        Theme::get ().setCustomColour (target, colour.getARGB ());
        return;
    }
    auto stops = editedThemeGradient ();
    if (stop >= 0 && stop < (int) stops.size ())
    {
        stops[(size_t) stop].colour = colour.getARGB ();
        setEditedGradient (std::move (stops));
    }
}

void ThemeColourEditor::pickComponent (int component, float value)
{
    const float v = juce::jlimit (0.0f, 1.0f, value);
    (component == 0 ? hue : component == 1 ? saturation : brightness) = v;
    // The picker fields are not read back from the written colour, so hue and saturation survive a
    // brightness of 0.
    applyPickedColour (pickerColour ());
}

std::vector<ColourStop> ThemeColourEditor::editedThemeGradient () const
{
    const auto& skin = Theme::get ().currentSkin ();
    return row != 0 ? skin.noteGradientStops () : skin.rollGradientStops ();
}

void ThemeColourEditor::setEditedGradient (std::vector<ColourStop> stops)
{
    ensureCustom ();
    if (row != 0)
        Theme::get ().setCustomNoteStops (std::move (stops));
    else
        Theme::get ().setCustomRollStops (std::move (stops));
}

void ThemeColourEditor::makeSolid ()
{
    if (! isGradientRow (row))
        return;
    const auto stops = editedThemeGradient ();
    // Keeps the colour makeGradient builds on: the bottom one for notes, the top one for the roll.
    // Switching to gradient and back therefore returns to it.
    if (stops.size () >= 2)
        setEditedGradient ({{0.0f, row == 3 ? stops.back ().colour : stops.front ().colour}});
    stop = 0;
    selectThemeColourSlot (row);
}

void ThemeColourEditor::makeGradient ()
{
    if (! isGradientRow (row))
        return;
    const auto stops = editedThemeGradient ();
    if (stops.size () == 1)
    {
        const juce::Colour c (stops.front ().colour);
        // Notes get a lighter top over the old colour. The roll keeps the old colour on top and
        // moves away from its brightness, so white ends at 188 per channel (255 / 1.35).
        if (row == 3)
            setEditedGradient ({{0.0f, c.brighter (0.35f).getARGB ()}, {1.0f, c.getARGB ()}});
        else
            setEditedGradient (
                {{0.0f, c.getARGB ()},
                 {1.0f, (c.getBrightness () > 0.5f ? c.darker (0.35f) : c.brighter (0.45f)).getARGB ()}});
    }
    stop = 0;
    selectThemeColourSlot (row);
}

void ThemeColourEditor::addStopAt (float barPosition)
{
    auto stops = editedThemeGradient ();
    if (stops.size () < 2)
        return;
    // The ends belong to the first and last stops, so a click at 0.995 lands at 0.98.
    const float p = juce::jlimit (0.02f, 0.98f, barPosition);
    const auto colour = colourAtPosition (stops, p);
    stops.push_back ({p, colour.getARGB ()});
    sortStops (stops);
    setEditedGradient (stops);
    // Looked up in the stored gradient, because sorting moved the stop from the end of the list.
    // If it is not found, stop 0 is selected and nothing is dragged.
    const int found = indexAt (editedThemeGradient (), p, colour.getARGB ());
    stop = juce::jmax (0, found);
    draggedStop = found;
    target = stopTarget;
    setPicker (colour);
}

void ThemeColourEditor::selectStop (int i)
{
    const auto stops = editedThemeGradient ();
    if (i < 0 || i >= (int) stops.size ())
        return;
    stop = i;
    target = stopTarget;
    setPicker (juce::Colour (stops[(size_t) i].colour));
    draggedStop = i > 0 && i < (int) stops.size () - 1 ? i : -1;
}

bool ThemeColourEditor::removeStop (int i)
{
    auto stops = editedThemeGradient ();
    if (stops.size () <= 2 || i < 0 || i >= (int) stops.size ())
        return false;
    stops.erase (stops.begin () + i);
    // Removing an end stop promotes its neighbour: 0, 0.4, 1 without the first becomes 0, 1.
    stops.front ().position = 0.0f;
    stops.back ().position = 1.0f;
    setEditedGradient (stops);
    stop = juce::jlimit (0, (int) stops.size () - 1, i - 1);
    // The indexes have shifted, so an earlier drag index could now mean another stop.
    draggedStop = -1;
    selectThemeColourSlot (row);
    return true;
}

void ThemeColourEditor::moveDraggedStop (float barPosition)
{
    auto stops = editedThemeGradient ();
    if (draggedStop <= 0 || draggedStop >= (int) stops.size () - 1)
        return;
    const auto i = (size_t) draggedStop;
    // Between neighbours at 0.4 and 0.6 a pointer at 0.9 gives 0.59. Neighbours less than 0.02
    // apart leave lo above hi, which is no valid range for jlimit.
    const float lo = stops[i - 1].position + 0.01f, hi = stops[i + 1].position - 0.01f;
    if (lo > hi)
        return;
    stops[i].position = juce::jlimit (lo, hi, barPosition);
    setEditedGradient (stops);
    stop = draggedStop;
}

} // namespace quirkstave
