/*
 * Paints the themes tab of the design panel and answers the mouse and keyboard for it. Painting
 * doubles as layout: paintThemesTab stores the rectangles of its controls in areas, and the input
 * methods work from those rectangles, so they follow the last paint. A press that changes the
 * theme or the edited colours also asks for the repaint that shows the result. A press that begins
 * a drag leaves a function in sliderDrag that turns later mouse positions into new values. Key
 * presses matter only while the name entry for a saved theme is open.
 */
#include "appearance/DesignHelpers.h"
#include "appearance/SavedThemes.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/design/DesignCalls.h"
#include "gui/roll/design/DesignPanel.h"
#include "gui/roll/design/PanelWidgets.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/ThreadContract.h"

namespace quirkstave
{
namespace
{
// The skins the cards show, in order: Custom last, and three dark skins alike to others only
// while current.
std::vector<int> shownSkins (int current)
{
    std::vector<int> shown;
    // The same cap of 24 sets themeCardCount in paintThemesTab, so the loop yields no index beyond
    // those that pressThemes searches.
    const int count = juce::jmin (Theme::numSkins, 24);
    for (int i = 0; i < count; ++i)
    {
        // Custom is skipped here and appended after the loop, so it appears once and last whatever
        // its index is.
        if (i == Theme::customSkinIndex ())
            continue;
        const auto& name = Theme::get ().skins ()[(size_t) i].name;
        if ((name == "Ember" || name == "Slate" || name == "Neon") && i != current)
            continue;
        shown.push_back (i);
    }
    shown.push_back (Theme::customSkinIndex ());
    return shown;
}

// Fills r with the stops running top to bottom when vertical, otherwise left to right. The first
// and last stops are expected to be the ends: their colours go on the edges of r whatever their
// positions say, and only the stops between them are placed by position.
void fillGradient (juce::Graphics& g, juce::Rectangle<float> r, const std::vector<ColourStop>& stops, bool vertical,
                   float corner)
{
    // A gradient needs two ends, so a single stop becomes a flat fill and an empty list becomes
    // black. Past this point front() and back() are known to exist and to be different stops.
    if (stops.size () <= 1)
    {
        g.setColour (stops.empty () ? juce::Colours::black : juce::Colour (stops.front ().colour));
        g.fillRoundedRectangle (r, corner);
        return;
    }
    juce::ColourGradient gradient (juce::Colour (stops.front ().colour), r.getX (), r.getY (),
                                   juce::Colour (stops.back ().colour), vertical ? r.getX () : r.getRight (),
                                   vertical ? r.getBottom () : r.getY (), false);
    // Written as i + 1 < size because size() is unsigned. The clamp keeps a middle stop strictly
    // between the ends: one at position 0 is placed at 0.001 and so does not take over the first
    // colour.
    for (size_t i = 1; i + 1 < stops.size (); ++i)
        gradient.addColour (juce::jlimit (0.001, 0.999, (double) stops[i].position), juce::Colour (stops[i].colour));
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (r, corner);
}

// Formats the colour as # and six capital hex digits; the false leaves out the alpha, so a
// translucent and an opaque colour can give the same text.
juce::String hexOf (juce::Colour c)
{
    return "#" + c.toDisplayString (false).toUpperCase ();
}

// Draws the pipette icon centred in the button. The icon keeps its size of 14 * s whatever the
// button's size, and the shape is given in icon units that at() converts to pixels.
void drawPipette (juce::Graphics& g, juce::Rectangle<float> button, juce::Colour colour, float s)
{
    // Drawn in a 24-unit box: the strokes shrink with it.
    const float side = 14.0f * s, k = side / 24.0f;
    const auto o = button.getCentre () - juce::Point<float> (side / 2.0f, side / 2.0f);
    auto at = [o, k] (float u, float v) { return juce::Point<float> (o.x + u * k, o.y + v * k); };
    g.setColour (colour);
    const auto c = at (14.0f, 3.0f);
    g.drawEllipse (c.x, c.y, 7.0f * k, 7.0f * k, 1.4f * k);
    const juce::PathStrokeType thin (1.4f * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType thick (3.0f * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path a, b, d;
    a.startNewSubPath (at (12.0f, 8.0f));
    a.lineTo (at (16.0f, 12.0f));
    b.startNewSubPath (at (7.0f, 17.0f));
    b.lineTo (at (3.0f, 21.0f));
    d.startNewSubPath (at (13.5f, 10.5f));
    d.lineTo (at (7.0f, 17.0f));
    g.strokePath (a, thin);
    g.strokePath (b, thin);
    g.strokePath (d, thick);
}
} // namespace

// Draws the tab from y downwards and returns the y just below its content. It also has side
// effects that input relies on: it fills in areas, moves an open hex entry into place, and selects
// a colour slot when none is selected.
float DesignPanel::paintThemesTab (juce::Graphics& g, float s, float y)
{
    auto& theme = Theme::get ();
    const auto accent = theme.accent ();
    const float x = areas.bounds.getX () + 20.0f * s, width = areas.bounds.getWidth () - 40.0f * s;
    // rows.y is the running vertical position. Each block draws at it and then adds its own
    // height, so the order of the blocks is the layout, and a changed height moves everything
    // below.
    PanelRows rows{g, s, x, width, y, accent};
    rows.sectionHeader ("THEMES");

    // Skin cards.
    const float cw = (width - 4.0f * 6.0f * s) / 5.0f;
    const auto shown = shownSkins (theme.skinIndex ());
    // This counts skin indices, not visible cards. themeCards is indexed by skin, so pressThemes
    // can pass the index it finds straight to setSkinIndex, although shown skips some skins and
    // moves Custom to the end.
    areas.themeCardCount = juce::jmin (Theme::numSkins, 24);
    for (size_t n = 0; n < shown.size (); ++n)
    {
        const int index = shown[n];
        const auto& skin = theme.skins ()[(size_t) index];
        // n is the place in the grid and index the skin. The row step of 66 is the card's height
        // of 60 plus a gap of 6, so the seventh card (n = 6) lands in column 1 of row 1.
        const float cx = x + (cw + 6.0f * s) * (float) (n % 5), cy = rows.y + 66.0f * s * (float) (n / 5);
        areas.themeCards[(size_t) index] = {cx, cy, cw, 60.0f * s};
        const juce::Rectangle<float> preview (cx, cy, cw, 44.0f * s);
        const bool current = index == theme.skinIndex ();
        // The glow has to come before the preview is filled, because the fill covers the part of
        // the shadow that lies inside the card.
        if (current)
            juce::DropShadow (accent.withAlpha (0.4f), juce::roundToInt (6.0f * s), {})
                .drawForRectangle (g, preview.toNearestInt ());
        // From here to the accent bar the colours come from the card's own skin, not from the
        // current theme, so each card previews what choosing it would give.
        g.setColour (juce::Colour (skin.background));
        g.fillRoundedRectangle (preview, 5.0f * s);
        g.setColour (juce::Colour (skin.noteDefault));
        g.fillRoundedRectangle (cx + 4.0f * s, cy + 6.0f * s, 18.0f * s, 4.0f * s, 1.5f);
        g.setColour (juce::Colour (skin.noteDefault).withAlpha (0.6f));
        g.fillRoundedRectangle (cx + 12.0f * s, cy + 14.0f * s, 14.0f * s, 4.0f * s, 1.5f);
        g.setColour (juce::Colour (skin.gridLine));
        g.fillRect (cx + 4.0f * s, cy + 22.0f * s, cw - 8.0f * s, 1.0f);
        g.fillRect (cx + 4.0f * s, cy + 30.0f * s, cw - 8.0f * s, 1.0f);
        g.setColour (juce::Colour (skin.accent));
        g.fillRoundedRectangle (cx + 4.0f * s, cy + 36.0f * s, cw - 8.0f * s, 3.0f * s, 1.5f);
        if (current)
        {
            g.setColour (accent.withAlpha (0.9f));
            g.drawRoundedRectangle (preview.reduced (0.5f), 5.0f * s, 2.0f);
        }
        else
        {
            g.setColour (juce::Colour (0x30ffffff));
            g.drawRoundedRectangle (preview, 5.0f * s, 0.8f);
        }
        g.setColour (current ? juce::Colours::white : juce::Colour (0xff94a3b8));
        g.setFont (appFont (9.0f));
        g.drawText (skin.name, juce::Rectangle<float> (cx, cy + 45.0f * s, cw, 16.0f * s),
                    juce::Justification::centredTop, true);
    }
    // Rounds up to whole rows: 10 cards give 14 / 5 = 2 rows and 11 cards give 15 / 5 = 3.
    const int cardRows = (int) (shown.size () + 4) / 5;
    rows.y += 66.0f * s * (float) cardRows + 8.0f * s;
    g.setColour (juce::Colour (0xff2c374b));
    g.fillRect (x, rows.y, width, 1.0f);
    rows.y += 14.0f * s;

    // Saved themes.
    const auto& saved = savedThemeList ();
    const auto titleFont = appBoldFont (13.0f);
    const float titleWidth = titleFont.getStringWidthFloat ("SAVED THEMES") + 2.0f;
    g.setColour (accent);
    g.setFont (titleFont);
    g.drawText ("SAVED THEMES", juce::Rectangle<float> (x, rows.y, titleWidth, 16.0f * s),
                juce::Justification::centredLeft, false);
    areas.saveTheme = {x + width - 54.0f * s, rows.y - 1.0f * s, 54.0f * s, 18.0f * s};
    g.setColour (accent.withAlpha (0.2f));
    g.fillRoundedRectangle (areas.saveTheme, 3.0f);
    g.setColour (accent);
    g.drawRoundedRectangle (areas.saveTheme, 3.0f, 0.8f);
    g.setFont (appBoldFont (10.0f));
    g.drawText ("+ Save", areas.saveTheme, juce::Justification::centred, false);

    const float boxX = x + titleWidth + 8.0f * s;
    // The box takes what is left between the title and the Save button, with 8 * s of space on
    // each side. On a narrow panel it keeps a width of 40 pixels, even if it then runs under the
    // button.
    areas.savedThemes = {boxX, rows.y - 1.0f * s, juce::jmax (40.0f, areas.saveTheme.getX () - 8.0f * s - boxX),
                         18.0f * s};
    const auto box = areas.savedThemes;
    g.setColour (juce::Colour (0xff141c2a));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (juce::Colour (saved.empty () ? 0xff1e293b : 0xff334155));
    g.drawRoundedRectangle (box, 3.0f, 0.8f);
    // The box names the first theme of these colours; the menu's tick follows where they came from.
    const int match = matchingSavedTheme (saved);
    juce::String text;
    float textX = box.getX () + 6.0f * s;
    // The empty list is dealt with first. A negative match then means that no saved theme has the
    // present colours, and the box shows the number of themes in place of a name.
    if (saved.empty ())
        text = "No saved themes yet";
    else if (match < 0)
        text = juce::String ((int) saved.size ()) + (saved.size () == 1 ? " saved theme" : " saved themes");
    else
    {
        const auto& t = saved[(size_t) match];
        for (auto colour : {t.background, t.headerBg, t.accent, t.noteDefault, t.gridLine})
        {
            g.setColour (juce::Colour (colour));
            g.fillRoundedRectangle (textX, box.getCentreY () - 5.0f * s, 8.0f * s, 10.0f * s, 1.5f);
            textX += 8.0f * s + 1.5f * s;
        }
        // Swaps the gap of 1.5 after the last swatch for one of 5. Five swatches take 5 * 9.5 =
        // 47.5, and the extra 3.5 puts the name 51 units right of the first swatch.
        textX += 5.0f * s - 1.5f * s;
        text = t.name;
    }
    g.setColour (juce::Colour (saved.empty () ? 0xff475569 : 0xffcbd5e1));
    g.setFont (appFont (9.5f));
    // The 14 * s kept free on the right is for the chevron. The width is held at zero or more,
    // since the swatches can use up a narrow box.
    g.drawText (text,
                juce::Rectangle<float> (textX, box.getY (), juce::jmax (0.0f, box.getRight () - 14.0f * s - textX),
                                        box.getHeight ()),
                juce::Justification::centredLeft, true);
    {
        const float cx = box.getRight () - 7.0f * s - 1.0f, cy = box.getCentreY ();
        juce::Path chevron;
        chevron.startNewSubPath (cx - 3.5f, cy - 2.5f);
        chevron.lineTo (cx, cy + 1.0f);
        chevron.lineTo (cx + 3.5f, cy - 2.5f);
        g.setColour (juce::Colour (saved.empty () ? 0xff475569 : 0xff94a3b8));
        g.strokePath (chevron, juce::PathStrokeType (1.2f));
    }
    rows.y += 20.0f * s;
    if (saveEntryOpen)
    {
        const juce::Rectangle<float> field (x, rows.y, width, 22.0f * s);
        g.setColour (juce::Colour (0xff1e293b));
        g.fillRoundedRectangle (field, 3.0f);
        g.setColour (accent);
        g.drawRoundedRectangle (field, 3.0f, 1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (appFont (11.0f));
        // The underscore stands for the caret. The placeholder matches the name that pressThemes
        // saves under when the entry is empty, so the two strings must be changed together.
        g.drawText ((saveEntryText.isEmpty () ? juce::String ("My Theme") : saveEntryText) + "_",
                    juce::Rectangle<float> (x + 6.0f, rows.y, width - 50.0f * s, 22.0f * s),
                    juce::Justification::centredLeft, true);
        areas.saveThemeOk = {x + width - 36.0f * s - 3.0f, rows.y + 2.0f, 36.0f * s, 18.0f * s};
        g.setColour (accent.withAlpha (0.3f));
        g.fillRoundedRectangle (areas.saveThemeOk, 3.0f);
        g.setColour (accent);
        g.setFont (appBoldFont (10.0f));
        g.drawText ("OK", areas.saveThemeOk, juce::Justification::centred, false);
        rows.y += 26.0f * s;
    }
    rows.y += 8.0f * s;
    g.setColour (juce::Colour (0xff2c374b));
    g.fillRect (x, rows.y, width, 1.0f);
    rows.y += 14.0f * s;

    // The Custom colours.
    rows.sectionHeader ("CUSTOM COLORS");
    auto& editor = noteDesign.themeColours;
    const auto& skin = theme.currentSkin ();
    const float tw = (width - 6.0f * 4.0f * s) / 7.0f, th = 24.0f * s;
    // Labels are measured in bold because the selected row is drawn in bold, which keeps the chips
    // from changing width with the selection.
    float widest = 0.0f;
    for (int k = 0; k < 14; ++k)
        widest = juce::jmax (widest, appBoldFont (9.0f).getStringWidthFloat (colourRowLabel (k)));
    // One chip width serves all 14 tiles: at most 40% of the tile, less if the widest label needs
    // the room, but at least 10 * s. With tiles of 68 at s = 1, a label of 30.5 leaves 68 - 30.5 -
    // 16.5 = 21, while one of 45 leaves 6.5 and so gets the minimum of 10.
    const float chipWidth = (float) juce::roundToInt (
        juce::jmax (10.0f * s, juce::jmin (tw * 0.4f, tw - widest - (2.5f + 8.0f + 6.0f) * s)));
    for (int k = 0; k < 14; ++k)
    {
        const juce::Rectangle<float> tile (x + (tw + 4.0f * s) * (float) (k % 7), rows.y + 28.0f * s * (float) (k / 7),
                                           tw, th);
        areas.colourRows[(size_t) k] = tile;
        g.setColour (juce::Colour (0xff0b0f18));
        g.fillRoundedRectangle (tile, 3.0f * s);
        const auto chip = tile.reduced (2.5f * s).withWidth (chipWidth);
        {
            // The clip holds the fill to whole pixels. It ends with this scope; without that, the
            // outline and the label that follow would be cut to the chip as well.
            const juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (chip.toNearestInt ());
            // Gradient rows show their stops from top to bottom, row 0 those of the roll and the
            // others those of the notes. Other rows show the one colour of their slot.
            if (isGradientRow (k))
                fillGradient (g, chip, k == 0 ? skin.rollGradientStops () : skin.noteGradientStops (), true, 0.0f);
            else
            {
                g.setColour (ThemeColourEditor::shownSlotColour (skin, colourRowSlot (k)));
                g.fillRect (chip);
            }
        }
        g.setColour (juce::Colour (0x40ffffff));
        g.drawRect (chip, 0.8f);
        const bool selected = k == editor.row;
        g.setColour (selected ? juce::Colours::white : juce::Colour (0x30ffffff));
        g.drawRoundedRectangle (tile, 3.0f * s, selected ? 1.5f : 0.7f);
        g.setColour (selected ? juce::Colours::white : juce::Colour (0xffcbd5e1));
        g.setFont (selected ? appBoldFont (9.0f) : appFont (9.0f));
        g.drawFittedText (colourRowLabel (k),
                          tile.withTrimmedLeft (chipWidth + 8.0f * s).withTrimmedRight (3.0f * s).toNearestInt (),
                          juce::Justification::centredLeft, 1, 0.8f);
    }
    rows.y += (2.0f * 24.0f + 4.0f + 10.0f) * s;
    // These are filled in again only when the edited row is a gradient. Emptying them first keeps
    // pressThemes from finding the markers, buttons or bar of a row that is no longer being
    // edited.
    areas.gradientStops.clear ();
    areas.gradientModes = {};
    areas.gradientBar = {};

    // A negative target means that the picker has no slot loaded. Applying a saved theme sets it
    // to -1 for this reason: the next paint selects the row again, before the editing controls
    // below read the editor.
    if (editor.target < 0)
        calls.selectThemeColourSlot (editor.row);

    // The row being edited.
    g.setColour (juce::Colour (0xff94a3b8));
    g.setFont (appFont (9.5f));
    g.drawText ("EDITING", juce::Rectangle<float> (x, rows.y, 56.0f * s, 20.0f * s), juce::Justification::centredLeft,
                false);
    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (12.0f));
    g.drawText (colourRowLabel (editor.row), juce::Rectangle<float> (x + 58.0f * s, rows.y, 90.0f * s, 20.0f * s),
                juce::Justification::centredLeft, false);

    if (isGradientRow (editor.row))
    {
        const auto stops = calls.editedThemeGradient ();
        const char* modes[] = {"Solid", "Gradient"};
        for (int m = 0; m < 2; ++m)
        {
            const juce::Rectangle<float> r (x + width - (float) (2 - m) * 70.0f * s, rows.y, 70.0f * s, 20.0f * s);
            areas.gradientModes[(size_t) m] = r;
            // The number of stops is the mode: exactly one is Solid and two or more is Gradient.
            // With no stops neither button is lit.
            const bool on = m == 1 ? stops.size () > 1 : stops.size () == 1;
            const auto path = partlyRoundedRect (r, 3.0f * s, m == 0, m == 1, m == 0, m == 1);
            g.setColour (on ? accent.withAlpha (0.85f) : juce::Colour (0xff0d1117));
            g.fillPath (path);
            g.setColour (juce::Colour (0xff334155));
            g.strokePath (path, juce::PathStrokeType (0.7f));
            g.setColour (on ? ensureContrast (juce::Colours::white, accent) : juce::Colour (0xff94a3b8));
            g.setFont (on ? appBoldFont (10.0f) : appFont (10.0f));
            g.drawText (modes[m], r, juce::Justification::centred, false);
        }
        // The choice of span is offered only for row 0, and only while it has a real gradient to
        // spread.
        if (editor.row == 0 && stops.size () >= 2)
        {
            float runningX = x + 150.0f * s;
            areas.rollSpans[0] = rows.subTab (runningX, rows.y, 20.0f * s, "View", theme.customSkin ().rollSpan == 0);
            areas.rollSpans[1] =
                rows.subTab (runningX, rows.y, 20.0f * s, "Full range", theme.customSkin ().rollSpan == 1);
        }
        rows.y += (8.0f + 20.0f) * s;
        if (stops.size () >= 2)
        {
            areas.gradientBar = {x, rows.y, width, 18.0f * s};
            // The bar lies on its side: its left end is the top of the gradient, which the chips
            // draw vertically. The two labels below say so.
            fillGradient (g, areas.gradientBar, stops, false, 3.0f);
            g.setColour (juce::Colour (0xff334155));
            g.drawRoundedRectangle (areas.gradientBar, 3.0f, 0.8f);
            g.setColour (juce::Colour (0xaaffffff));
            g.setFont (appFont (8.5f));
            g.drawText ("top", areas.gradientBar.reduced (5.0f * s, 0.0f), juce::Justification::centredLeft, false);
            g.drawText ("bottom", areas.gradientBar.reduced (5.0f * s, 0.0f), juce::Justification::centredRight, false);
            const float apex = areas.gradientBar.getBottom () + 1.0f * s;
            for (size_t i = 0; i < stops.size (); ++i)
            {
                // Position 0 is the bar's left edge and 1 its right edge. pressThemes does the
                // reverse sum with the stored bar, so both must use the same x and width.
                const float px = x + width * stops[i].position;
                juce::Path marker;
                marker.addTriangle (px, apex, px - 6.0f * s, apex + 9.0f * s, px + 6.0f * s, apex + 9.0f * s);
                g.setColour (juce::Colour (stops[i].colour));
                g.fillPath (marker);
                const bool edited = editor.target == ThemeColourEditor::stopTarget && (int) i == editor.stop;
                g.setColour (edited ? juce::Colours::white : juce::Colour (0xff64748b));
                g.strokePath (marker, juce::PathStrokeType (edited ? 1.6f : 0.8f));
                // Pushed in the order of the stops, so an index in gradientStops is also the index
                // of the stop. The area is 2 pixels larger than the triangle on each side, to make
                // it easier to hit.
                areas.gradientStops.push_back ({px - 6.0f * s - 2.0f, apex - 2.0f, 12.0f * s + 4.0f, 9.0f * s + 4.0f});
            }
            rows.y += (18.0f + 9.0f + 6.0f) * s;
            g.setColour (juce::Colour (0xff64748b));
            g.setFont (appFont (9.0f));
            g.drawText ("Click the bar to add a stop - drag to move - right-click to remove.",
                        juce::Rectangle<float> (x, rows.y, width, 13.0f * s), juce::Justification::centredLeft, true);
            rows.y += (13.0f + 6.0f) * s;
        }
    }
    else
        rows.y += (8.0f + 20.0f) * s;

    // The picker.
    if (editor.target >= 0)
    {
        // The three rows are drawn through one layout that carries its own y, which is why rows.y
        // is read back from it afterwards. Each call returns the bar that pickColour later
        // measures against.
        PickerRowLayout layout{g, x, rows.y, s, width, 14.0f * s, appFont (10.0f)};
        areas.hueBar = drawHueRow (layout, editor.hue);
        areas.saturationBar = drawSaturationRow (layout, editor.saturation, editor.hue, editor.brightness);
        areas.brightnessBar = drawBrightnessRow (layout, editor.brightness, editor.hue, editor.saturation);
        rows.y = layout.y;
        const auto colour = editor.pickerColour ();
        const juce::Rectangle<float> preview (x + 16.0f * s, rows.y, 26.0f * s, 26.0f * s);
        g.setColour (colour);
        g.fillRoundedRectangle (preview, 2.0f);
        g.setColour (juce::Colour (0xff475569));
        g.drawRoundedRectangle (preview, 2.0f, 0.6f);
        // The field fills the space between the preview and the eyedropper. For a width of 500 at
        // s = 1 it is 500 - 76 = 424 wide, from x + 46 to x + 470, and the eyedropper starts at x
        // + 476.
        areas.hexField = {x + (16.0f + 26.0f + 4.0f) * s, rows.y, width - (16.0f + 24.0f + 6.0f + 26.0f + 4.0f) * s,
                          26.0f * s};
        // While a real text entry exists it takes the place of the painted field, and setting its
        // bounds on each paint keeps it there when the panel moves or is scaled.
        if (noteDesign.hexColourEntry != nullptr)
            noteDesign.hexColourEntry->setBounds (areas.hexField.toNearestInt ());
        else
        {
            g.setColour (juce::Colour (0xff0d1117));
            g.fillRoundedRectangle (areas.hexField, 3.0f);
            g.setColour (juce::Colour (0xff334155));
            g.drawRoundedRectangle (areas.hexField, 3.0f, 0.6f);
            g.setColour (juce::Colour (0xfff1f5f9));
            g.setFont (appBoldFont (13.5f));
            g.drawText (hexOf (colour), areas.hexField.reduced (8.0f, 0.0f), juce::Justification::centredLeft, false);
        }
        areas.eyedropper = {x + width - 24.0f * s, rows.y, 24.0f * s, 26.0f * s};
        const bool active = noteDesign.eyedropperActive;
        g.setColour (juce::Colour (active ? 0xff1e3a5f : 0xff0d1117));
        g.fillRoundedRectangle (areas.eyedropper, 3.0f);
        g.setColour (juce::Colour (active ? 0xff60a5fa : 0xff334155));
        g.drawRoundedRectangle (areas.eyedropper, 3.0f, 0.6f);
        drawPipette (g, areas.eyedropper, juce::Colour (active ? 0xff60a5fa : 0xff94a3b8), s);
        rows.y += (26.0f + 4.0f) * s;
    }
    return rows.y;
}

//==================================================================================================
void DesignPanel::pickColour (int component, float x)
{
    const auto bar = component == 0 ? areas.hueBar : component == 1 ? areas.saturationBar : areas.brightnessBar;
    // The divisor is at least 1, so a bar without width cannot cause a division by zero.
    noteDesign.themeColours.pickComponent (component, (x - bar.getX ()) / juce::jmax (1.0f, bar.getWidth ()));
    // The view holds its own copy of this colour, so it is set here too. It must follow
    // pickComponent, since pickerColour reads the new value.
    if (noteDesign.themeColours.target == 6)
        ctx.view.playheadColour = noteDesign.themeColours.pickerColour ().getARGB ();
    calls.syncThemeNoteGradient ();
    if (auto* top = ctx.surface.getTopLevelComponent ())
        top->repaint ();
}

// Finds the control under p, acts on it and returns true, or returns false if there is none. The
// tests run in order and the first match wins, so where areas overlap the earlier test decides.
bool DesignPanel::pressThemes (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    auto& theme = Theme::get ();
    auto& editor = noteDesign.themeColours;
    // For changes that can alter colours outside the panel: the note gradient is brought up to
    // date first, then the roll and the whole window are repainted.
    auto repaintAll = [this]
    {
        calls.syncThemeNoteGradient ();
        ctx.surface.repaint ();
        if (auto* top = ctx.surface.getTopLevelComponent ())
            top->repaint ();
    };

    for (int i = 0; i < areas.themeCardCount; ++i)
        if (areas.themeCards[(size_t) i].contains (p))
        {
            theme.setSkinIndex (i);
            calls.applyPerThemeOpacity ();
            repaintAll ();
            return true;
        }
    if (areas.saveTheme.contains (p))
    {
        saveEntryOpen = true;
        saveEntryText.clear ();
        changed ();
        return true;
    }
    // The rectangle keeps its last value after the entry closes, so the flag is tested too.
    if (saveEntryOpen && areas.saveThemeOk.contains (p))
    {
        const auto name = saveEntryText.trim ().isEmpty () ? juce::String ("My Theme") : saveEntryText.trim ();
        const auto result = saveThemeFile (savedThemeList (), name);
        if (result.failed ())
            ctx.edits.showNotice ("The theme could not be saved", result.getErrorMessage (),
                                  4000.0f / (60.0f * (float) RollTick::intervalMs));
        // The entry closes and the typed name is dropped whether or not the save succeeded; a
        // failure is reported only by the notice.
        saveEntryOpen = false;
        saveEntryText.clear ();
        changed ();
        return true;
    }
    if (areas.savedThemes.contains (p))
    {
        auto& list = savedThemeList ();
        // With nothing saved there is no menu to show, but the press still counts as handled.
        if (list.empty ())
            return true;
        juce::PopupMenu menu, remove;
        const int currentTheme = currentSavedTheme (list);
        for (size_t i = 0; i < list.size (); ++i)
        {
            // Ids from 1 apply a theme and ids from 1001 delete one, so the third theme has 3 and
            // 1003. Zero is left free because a menu closed without a choice returns it. The
            // ranges stay apart for up to 1000 themes.
            menu.addItem (1 + (int) i, list[i].name, true, (int) i == currentTheme);
            remove.addItem (1001 + (int) i, "Delete \"" + list[i].name + "\"");
        }
        menu.addSeparator ();
        menu.addSubMenu ("Delete", remove);
        // The panel lives as long as the roll the menu is over.
        juce::Component::SafePointer<juce::Component> alive (&ctx.surface);
        menus.showMenu (
            menu, RollMenus::Kind::savedThemes,
            [this, alive] (int result)
            {
                // The list is fetched again when the choice arrives, and the index is checked
                // against its size at that moment.
                auto& current = savedThemeList ();
                if (alive == nullptr || result <= 0)
                    return;
                if (result >= 1001 && (size_t) (result - 1001) < current.size ())
                    deleteSavedTheme (current, (size_t) (result - 1001));
                else if ((size_t) (result - 1) < current.size ())
                {
                    applySavedTheme (current[(size_t) (result - 1)]);
                    calls.applyPerThemeOpacity ();
                    noteDesign.themeColours.target = -1;
                    calls.syncThemeNoteGradient ();
                }
                alive->repaint ();
                if (auto* top = alive->getTopLevelComponent ())
                    top->repaint ();
            },
            ctx.surface.localAreaToGlobal (areas.savedThemes.toNearestInt ()));
        return true;
    }
    for (int k = 0; k < 14; ++k)
        if (areas.colourRows[(size_t) k].contains (p))
        {
            // Back to the first stop, since the old index may not exist in the new row. The hex
            // entry is closed while the old slot is still selected, before the editor turns to the
            // new one.
            editor.stop = 0;
            calls.closeHexColourEntry (false);
            calls.selectThemeColourSlot (k);
            changed ();
            return true;
        }
    for (int m = 0; m < 2; ++m)
        if (areas.gradientModes[(size_t) m].contains (p))
        {
            if (m == 0)
                editor.makeSolid ();
            else
                editor.makeGradient ();
            repaintAll ();
            return true;
        }
    for (int i = 0; i < 2; ++i)
        if (areas.rollSpans[(size_t) i].contains (p))
        {
            theme.setCustomRollSpan (i);
            repaintAll ();
            return true;
        }
    // Markers are tested from the last, which lies on top.
    for (int i = (int) areas.gradientStops.size (); --i >= 0;)
        if (areas.gradientStops[(size_t) i].contains (p))
        {
            if (mods.isRightButtonDown ())
                editor.removeStop (i);
            else
            {
                editor.selectStop (i);
                // A drag starts only if selecting the stop also made it the dragged one.
                if (editor.draggedStop >= 0)
                {
                    // The bar is copied into the function, so the whole drag is measured against
                    // the bar as it was at the press, even when a repaint lays it out again.
                    const auto bar = areas.gradientBar;
                    dragging = Drag::stop;
                    sliderDrag = [this, bar] (juce::Point<float> at) {
                        noteDesign.themeColours.moveDraggedStop ((at.x - bar.getX ())
                                                                 / juce::jmax (1.0f, bar.getWidth ()));
                    };
                }
            }
            repaintAll ();
            return true;
        }
    if (areas.gradientBar.contains (p) && ! mods.isRightButtonDown ())
    {
        const auto bar = areas.gradientBar;
        // Turns x into a position along the bar: with the bar at 20 and 500 wide, a press at 145
        // gives 0.25. The drag begins in the same press, so a new stop can be placed in one
        // movement.
        editor.addStopAt ((p.x - bar.getX ()) / juce::jmax (1.0f, bar.getWidth ()));
        dragging = Drag::stop;
        sliderDrag = [this, bar] (juce::Point<float> at)
        { noteDesign.themeColours.moveDraggedStop ((at.x - bar.getX ()) / juce::jmax (1.0f, bar.getWidth ())); };
        repaintAll ();
        return true;
    }
    // The order must match the component numbers of pickColour, because the index is passed on as
    // the component. Unlike a stop drag, this one reads the bar from areas at every step.
    const juce::Rectangle<float> bars[] = {areas.hueBar, areas.saturationBar, areas.brightnessBar};
    for (int c = 0; c < 3; ++c)
        if (bars[c].contains (p))
        {
            pickColour (c, p.x);
            dragging = Drag::picker;
            sliderDrag = [this, c] (juce::Point<float> at) { pickColour (c, at.x); };
            return true;
        }
    if (areas.hexField.contains (p))
    {
        noteDesign.showDesignHexEntry (areas.hexField.toNearestInt ());
        return true;
    }
    if (areas.eyedropper.contains (p))
    {
        calls.startEyedropper (! noteDesign.eyedropperActive);
        return true;
    }
    return false;
}

// Takes keys for the name entry and returns true for those it used. Other keys, and all keys while
// the entry is closed, return false.
bool DesignPanel::key (const juce::KeyPress& key)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! open || ! saveEntryOpen)
        return false;
    // Return acts as a click on the centre of OK, so it depends on the rectangle from the last
    // paint and needs no saving code of its own.
    if (key == juce::KeyPress::returnKey)
        return press (areas.saveThemeOk.getCentre (), {});
    if (key == juce::KeyPress::escapeKey)
    {
        saveEntryOpen = false;
        saveEntryText.clear ();
    }
    else if (key.getKeyCode () == juce::KeyPress::backspaceKey)
        saveEntryText = saveEntryText.dropLastCharacters (1);
    else if (const auto c = key.getTextCharacter (); c >= ' ' && c <= '~')
    {
        if (saveEntryText.length () < 24) // a longer name is cut off silently
            saveEntryText += juce::String::charToString (c);
    }
    else
        return false;
    changed ();
    return true;
}

// Picks the cursor for p: a crosshair everywhere while the eyedropper is active, a pointing hand
// over a control, the normal one elsewhere. A new control has to be added to these lists to get
// the hand.
juce::MouseCursor DesignPanel::cursorAt (juce::Point<float> p) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (noteDesign.eyedropperActive)
        return juce::MouseCursor::CrosshairCursor;
    const auto& a = areas;
    bool over = false;
    const auto one = [&] (const juce::Rectangle<float>& r) { over = over || r.contains (p); };
    const auto all = [&] (const auto& rects)
    {
        for (const auto& r : rects)
            one (r);
    };
    // An empty rectangle contains no point, so a control without an area needs no test of its own.
    for (const auto& r :
         {a.close,          a.saveTheme,          a.saveThemeOk,       a.gradientBar,         a.hueBar,
          a.saturationBar,  a.brightnessBar,      a.hexField,          a.eyedropper,          a.noteThicknessRect,
          a.pointSizeRect,  a.shadingDepthRect,   a.gridOpacityRect,   a.gridAdvancedRect,    a.gridResetRect,
          a.cleanUiRect,    a.flatBackgroundRect, a.realisticKeysRect, a.playheadOpacityRect, a.playheadSizeRect,
          a.pictureBoxRect, a.pictureImageRect,   a.pictureChooseRect, a.pictureRemoveRect,   a.pictureSizeRect,
          a.pictureTintRect})
        one (r);
    // The saved themes' box is a control only while there is a theme to choose.
    if (! savedThemeList ().empty ())
        one (a.savedThemes);
    // Limited by the size of the array as well as by the count, so the index stays valid whatever
    // the count says.
    for (int i = 0; i < juce::jmin (a.themeCardCount, (int) a.themeCards.size ()); ++i)
        one (a.themeCards[(size_t) i]);
    all (a.tabs);
    all (a.uiScale);
    all (a.colourRows);
    all (a.gradientModes);
    all (a.rollSpans);
    all (a.gradientStops);
    all (a.noteShadingRects);
    all (a.mpeGradientRects);
    all (a.mpeShadingRects);
    all (a.gridParamRects);
    all (a.shapeTileRects);
    return over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
}

} // namespace quirkstave
