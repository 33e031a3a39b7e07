/*
 * Paints the LFO window's own surface and gives its combo box a matching look. Drawing runs from
 * back to front: the frame, the title and hints, the tabs, two switches that appear only in
 * certain states, the grid steppers and last the preset button. The rectangles of the tabs,
 * switches and steppers are members that must be laid out before a paint, since nothing here works
 * them out. Tabs and switches follow one scheme: the selected segment gets a coloured gradient,
 * the others a dark one with a grey outline.
 */
#include "gui/tools/generators/LFODialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/tools/generators/LFODialogShared.h"
#include "gui/tools/generators/WindowPaint.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"

namespace quirkstave
{

using lfodialog::dark0;
using lfodialog::dark1;
using lfodialog::idleOutline;
using lfodialog::muted;

namespace
{
// Rounds the corners by side rather than one by one: each flag goes to both the top and the bottom
// corner of its side. Segments in a row can then meet with square edges while the outer ends of
// the row stay rounded.
juce::Path sidedRectangle (juce::Rectangle<float> r, float corner, bool roundLeft, bool roundRight)
{
    juce::Path p;
    p.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), corner, corner, roundLeft, roundRight,
                           roundLeft, roundRight);
    return p;
}

} // namespace

// Draws a row of segments as one control. rects and labels must each hold at least count entries,
// in the same order. A selected index outside 0 to count - 1 is harmless and simply leaves every
// segment dark.
void LFODialog::drawSwitch (juce::Graphics& g, const juce::Rectangle<int>* rects, int count, const char* const* labels,
                            int selected, juce::Colour accent, float selectedFont, float otherFont) const
{
    for (int i = 0; i < count; ++i)
    {
        const auto r = rects[i].toFloat ();
        // A segment narrower than 8 pixels, which includes one not laid out, is left out together
        // with its label. Rounding still goes by index, so the neighbour of a skipped end segment
        // keeps its square edge.
        if (r.getWidth () < 8.0f)
            continue;
        const auto shape = sidedRectangle (r, 3.0f, i == 0, i == count - 1);
        if (i == selected)
        {
            // The accent grows from 10% opacity at the top to 45% at the bottom, so the window's
            // frame shows through the selected segment.
            g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.1f), 0.0f, r.getY (), accent.withAlpha (0.45f),
                                                     0.0f, r.getBottom (), false));
            g.fillPath (shape);
            g.setColour (accent.withAlpha (0.55f));
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (dark0, 0.0f, r.getY (), dark1, 0.0f, r.getBottom (), false));
            g.fillPath (shape);
            g.setColour (idleOutline);
        }
        // The outline uses the colour that the branch above set last, so both branches have to end
        // with a setColour.
        g.strokePath (shape, juce::PathStrokeType (0.8f));
        g.setFont (makeUiFont (i == selected ? selectedFont : otherFont));
        g.setColour (i == selected ? juce::Colours::white : muted);
        g.drawText (labels[i], r, juce::Justification::centred, false);
    }
}

// Draws a small dark box with a three-bar grip at the left, the value in the middle and a pair of
// chevrons at the right. It only draws: the value comes from the caller and clicks are handled
// elsewhere. The offsets are plain pixels and don't follow the UI scale.
void LFODialog::drawGridStepper (juce::Graphics& g, juce::Rectangle<int> rect, int value, bool horizontalBars) const
{
    const auto r = rect.toFloat ();
    juce::Path box;
    box.addRoundedRectangle (r, 3.0f);
    g.setGradientFill (juce::ColourGradient (dark0, 0.0f, r.getY (), dark1, 0.0f, r.getBottom (), false));
    g.fillPath (box);
    g.setColour (idleOutline);
    g.strokePath (box, juce::PathStrokeType (0.8f));

    // The grip is centred 12 pixels in from the left edge and halfway down; cy also places the
    // chevrons.
    const float cx = r.getX () + 12.0f, cy = r.getY () + r.getHeight () / 2.0f;
    g.setColour (muted);
    // The bars sit at -3.5, 0 and +3.5 pixels from the centre. Taking off 0.6, half of the 1.2
    // thickness, centres each bar on its offset.
    for (int i = -1; i <= 1; ++i)
    {
        if (horizontalBars)
            g.fillRect (juce::Rectangle<float> (cx - 5.0f, cy + (float) i * 3.5f - 0.6f, 10.0f, 1.2f));
        else
            g.fillRect (juce::Rectangle<float> (cx + (float) i * 3.5f - 0.6f, cy - 5.0f, 1.2f, 10.0f));
    }

    g.setFont (appBoldFont (11.0f));
    // The cast picks the 8-bit overload of withAlpha, where 0xd9 is 217 of 255, about 85%. A plain
    // int would be ambiguous between that overload and the float one.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xd9));
    // The text keeps clear of 20 pixels at the left for the grip and 14 at the right for the
    // chevrons, hence the 34. A box 60 wide leaves 26 for the number, and one under 34 gets a
    // width of zero instead of a negative one.
    g.drawText (
        juce::String (value),
        juce::Rectangle<float> (r.getX () + 20.0f, r.getY (), std::max (0.0f, r.getWidth () - 34.0f), r.getHeight ()),
        juce::Justification::centred, false);

    // Both chevrons go into one path as two open sub-paths, so a single stroke draws them. Their
    // tips lie 6 pixels above and below the centre line, 8 in from the right edge.
    const float right = r.getRight ();
    juce::Path chevrons;
    chevrons.startNewSubPath (right - 11.2f, cy - 2.0f);
    chevrons.lineTo (right - 8.0f, cy - 6.0f);
    chevrons.lineTo (right - 4.8f, cy - 2.0f);
    chevrons.startNewSubPath (right - 11.2f, cy + 2.0f);
    chevrons.lineTo (right - 8.0f, cy + 6.0f);
    chevrons.lineTo (right - 4.8f, cy + 2.0f);
    g.setColour (muted);
    g.strokePath (chevrons, juce::PathStrokeType (1.0f));
}

// Vertical positions of the header texts are multiplied by the UI scale u, while their horizontal
// margins are fixed pixels.
void LFODialog::paint (juce::Graphics& g)
{
    const int W = getWidth ();
    const float u = currentUiScale ();
    const auto& theme = Theme::get ();

    // The frame is the background, so it has to come before everything else.
    windowpaint::drawFrame (g, W, getHeight ());

    const auto title = titleText ();
    const auto titleFont = appBoldFont (20.0f);
    g.setFont (titleFont);
    g.setColour (juce::Colours::white);
    g.drawText (title, juce::Rectangle<float> (12.0f, 3.0f * u, (float) W - 24.0f, 26.0f * u),
                juce::Justification::centredLeft, true);

    const auto key = windowpaint::shortcutKeyText ((int) ShortcutAction::quickLFO);
    // The title starts at x = 12, so adding 24 to its width leaves a gap of 12 before the hint.
    // The width must be measured with titleFont, the font the title is drawn in, or the two texts
    // could overlap.
    const float hintX = titleFont.getStringWidthFloat (title) + 24.0f;
    g.setFont (appFont (11.0f));
    g.setColour (juce::Colour (0xFF64748B));
    g.drawText ("Quick Apply: " + key + "   Settings: Ctrl+" + key,
                juce::Rectangle<float> (hintX, 11.0f * u, std::max (0.0f, (float) W - 12.0f - hintX), 14.0f * u),
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0x28FFFFFF));
    // Six small dots, three columns by two rows, counted from the right edge so that they stay in
    // the corner when the width changes.
    for (const int x : {W - 30, W - 22, W - 14})
        for (const int y : {12, 18})
            g.fillRect (juce::Rectangle<float> ((float) x, (float) y, 2.5f, 2.5f));

    g.setFont (appFont (11.0f));
    g.setColour (juce::Colour (0x66FFFFFF));
    g.drawText ("Click: add  |  Right: del  |  Mid: bezier  |  Shift: snap",
                juce::Rectangle<float> (12.0f, 30.0f * u, (float) W - 24.0f, 14.0f * u),
                juce::Justification::centredLeft, true);

    // A separatorY below 1 means that there is no line to draw.
    if (separatorY >= 1)
    {
        g.setColour (juce::Colour (0x0FFFFFFF));
        g.fillRect (juce::Rectangle<float> (8.0f, (float) separatorY, (float) W - 16.0f, 1.0f));
    }

    const char* const tabLabels[] = {"SHAPE", "DEPTH", "SPEED"};
    const juce::Colour tabColours[] = {theme.accent (), theme.playColour (), theme.accent2 ()};
    // The index ties each label, colour and rectangle together and is compared with activeTab, so
    // the three arrays must keep the same order. An empty rectangle hides its tab.
    for (int i = 0; i < 3; ++i)
    {
        const auto r = tabRects[(size_t) i].toFloat ();
        if (r.isEmpty ())
            continue;
        const auto shape = sidedRectangle (r, 3.0f, i == 0, i == 2);
        const auto colour = tabColours[i];
        const bool active = i == activeTab;
        if (active)
        {
            g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.1f), 0.0f, r.getY (), colour.withAlpha (0.45f),
                                                     0.0f, r.getBottom (), false));
            g.fillPath (shape);
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            // A thin light line along the top edge, held 3 pixels off each end so that it clears
            // the rounded corners.
            g.fillRect (juce::Rectangle<float> (r.getX () + 3.0f, r.getY (), r.getWidth () - 6.0f, 1.2f));
            g.setColour (colour.withAlpha (0.55f));
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (dark0, 0.0f, r.getY (), dark1, 0.0f, r.getBottom (), false));
            g.fillPath (shape);
            g.setColour (idleOutline);
        }
        g.strokePath (shape, juce::PathStrokeType (0.8f));
        if (i < 2)
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.drawLine (r.getRight (), r.getY () + 2.0f, r.getRight (), r.getBottom () - 2.0f, 1.0f);
        }
        g.setFont (active ? appBoldFont (12.0f) : appFont (12.0f));
        // The label is drawn twice: first in translucent black one pixel lower as a shadow, then
        // in its real colour on top.
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.drawText (tabLabels[i], r.translated (0.0f, 1.0f), juce::Justification::centred, false);
        g.setColour (active ? juce::Colours::white : muted);
        g.drawText (tabLabels[i], r, juce::Justification::centred, false);
    }

    // The open preset panel suppresses this switch and the next one, though not the steppers
    // below.
    if (multiNote && ! presetPanelOpen)
    {
        const char* const labels[] = {"SAME CYCLES", "SAME SPEED"};
        drawSwitch (g, sameModeRects.data (), 2, labels, sameSpeedActive () ? 1 : 0, applyButton.glowColour, 9.5f,
                    9.5f);
    }

    // Index 2 is the SPEED tab, so the anchor switch shows only there, and only while the anchor
    // is enabled.
    if (activeTab == 2 && speedAnchorEnabled && ! presetPanelOpen)
    {
        const char* const labels[] = {"START", "END", "BOTH"};
        drawSwitch (g, anchorRects.data (), 3, labels, speedAnchor, theme.accent2 (), 10.5f, 10.0f);
    }

    auto& canvas = const_cast<LFODialog*> (this)->activeCanvas ();
    // The numbers are read from the active canvas at each paint, so a change to its grid shows
    // after the next repaint.
    drawGridStepper (g, rowsStepperRect, canvas.gridRows, true);
    drawGridStepper (g, columnsStepperRect, canvas.gridColumns, false);

    drawPresetButton (g);
}

//============================================================================== the chooser's look
LFODialog::HouseComboLnF::HouseComboLnF ()
{
    // The accent is copied into the menu's highlight colour once, at construction, whereas
    // drawComboBox asks the theme at every paint.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF0A0F1A));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFCBD5E1));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Theme::get ().accent ().withAlpha ((juce::uint8) 0x40));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
}

// The button rectangle and the pressed state that JUCE passes in are ignored; the arrow is placed
// from the box's size alone.
void LFODialog::HouseComboLnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                             juce::ComboBox& box)
{
    // One pixel less in each direction, with the origin at 0.5, puts the outline on pixel centres:
    // a box 100 wide spans 0.5 to 99.5. The max keeps a box of size zero from going negative.
    const float w = (float) std::max (width - 1, 0), h = (float) std::max (height - 1, 0);
    const juce::Rectangle<float> r (0.5f, 0.5f, w, h);
    g.setGradientFill (juce::ColourGradient (dark0, 0.5f, 0.5f, dark1, 0.5f, h + 0.5f, false));
    g.fillRoundedRectangle (r, 2.5f);
    g.setColour (juce::Colour (0x15FFFFFF));
    g.fillRect (juce::Rectangle<float> (3.0f, 0.5f, w - 5.0f, 1.0f));
    // Passing false asks about the box itself and leaves out focus held by a child component.
    g.setColour (box.hasKeyboardFocus (false) ? juce::Colour (0xFF64748B) : idleOutline);
    g.drawRoundedRectangle (r, 2.5f, 0.8f);

    // The arrow's centre lies 12 pixels inside the right edge of the frame: a width of 100 gives w
    // = 99 and cx = 87.5.
    const float cx = w + 0.5f - 12.0f, cy = h * 0.5f + 0.5f;
    juce::Path arrow;
    arrow.startNewSubPath (cx - 4.0f, cy - 2.0f);
    arrow.lineTo (cx, cy + 2.5f);
    arrow.lineTo (cx + 4.0f, cy - 2.0f);
    g.setColour (Theme::get ().accent ());
    g.strokePath (arrow, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font LFODialog::HouseComboLnF::getComboBoxFont (juce::ComboBox&)
{
    return appFont (13.0f);
}

// The same size as getComboBoxFont, so an entry looks alike in the open menu and in the closed
// box.
juce::Font LFODialog::HouseComboLnF::getPopupMenuFont ()
{
    return appFont (13.0f);
}

} // namespace quirkstave
