/*
 * Paints the keyboard shortcuts overlay over a dimmed window, either as a searchable reference
 * list or as the customize view, chosen by o.customize. Layout runs top down from one centred
 * panel: each block's top is derived from the one above, and the scrolling list takes what is left
 * above the footer. A stored scroll is first limited to what the view can show, and that one value
 * then places both the rows and the scroll thumb. While painting, the pass records button and
 * scroll bar rectangles in painted, so what is drawn and what takes a press come from the same
 * numbers.
 */
#include "appearance/Theme.h"
#include "gui/paint/DialogPasses.h"
#include "gui/paint/PaintHelpers.h"

#include <cmath>

namespace quirkstave
{

// A row must pass both tests: its category, then the search. The search is a plain substring match
// that ignores case and looks in the key and the action, so "ctrl" keeps a row whose key reads
// "Ctrl+Z".
bool shortcutRowPasses (const ShortcutRow& row, int category, const juce::String& search)
{
    // Category 0 is the "All" tab and lets every row through; other numbers must equal the row's
    // own.
    if (category != 0 && row.category != category)
        return false;
    if (search.isEmpty ())
        return true;
    const auto wanted = search.toLowerCase ();
    return row.key.toLowerCase ().contains (wanted) || row.action.toLowerCase ().contains (wanted);
}

// Walks clockwise from just right of the top left corner. The top left and bottom right corners
// are rounded by a, with the corner itself as the curve's control point; the top right and bottom
// left are cut straight by b.
juce::Path makeCutCornerPath (juce::Rectangle<float> r, float a, float b)
{
    const float x = r.getX (), y = r.getY (), R = r.getRight (), B = r.getBottom ();
    // Both sizes stop at half the shorter side, so two corners that share an edge cannot overlap:
    // in a 20 by 10 rectangle a cut of 8 becomes 5.
    a = juce::jmin (a, r.getWidth () / 2.0f, r.getHeight () / 2.0f);
    b = juce::jmin (b, r.getWidth () / 2.0f, r.getHeight () / 2.0f);
    juce::Path p;
    p.startNewSubPath (x + a, y);
    p.lineTo (R - b, y);
    p.lineTo (R, y + b);
    p.lineTo (R, B - a);
    p.quadraticTo (R, B, R - a, B);
    p.lineTo (x + b, B);
    p.lineTo (x, B - b);
    p.lineTo (x, y + a);
    p.quadraticTo (x, y, x + a, y);
    p.closeSubPath ();
    return p;
}

namespace
{
// Divides each colour channel by 1 + a and keeps alpha: with a = 0.4 a channel of 200 becomes 142,
// the fraction being dropped. Keep a at zero or above, since a factor over 1 could push a channel
// past what a byte holds.
juce::Colour darkened (juce::Colour c, float a) noexcept
{
    const float f = 1.0f / (1.0f + a);
    return juce::Colour ((juce::uint8) ((float) c.getRed () * f), (juce::uint8) ((float) c.getGreen () * f),
                         (juce::uint8) ((float) c.getBlue () * f), c.getAlpha ());
}

// The gradient spans r from top to bottom, and equal x values keep it purely vertical. It stays
// behind as the fill of g, so callers set a new colour before they stroke an outline.
void fillVertical (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> r, juce::Colour top,
                   juce::Colour bottom)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY (), bottom, 0.0f, r.getBottom (), false));
    g.fillPath (shape);
}

// The list's scroll as shown: a scroll stored for a shorter view (before the window grew) is shown
// as the largest this view allows, so the last rows stay at the bottom instead of leaving a gap.
float shownScroll (float scroll, float view, float content)
{
    // The inner jmax keeps the upper limit from falling below 0 when the content is shorter than
    // the view. With content 960 and view 400, a stored scroll of 700 is shown as 560.
    return juce::jlimit (0.0f, juce::jmax (0.0f, content - view), scroll);
}

// Draws the list's scroll bar and records its track, thumb and largest scroll for the presses
// (all empty when the list fits). The thumb lights in the accent while hovered or dragged.
void drawShortcutsOverlayScrollbar (juce::Graphics& g, float x, float top, float height, float content, float scroll,
                                    float s, const ShortcutsOverlayState& o, PaintedAreas& painted)
{
    // Cleared before the early return, so a bar recorded by an earlier paint cannot outlive a list
    // that now fits.
    painted.shortcutScrollTrack = painted.shortcutScrollThumb = {};
    painted.shortcutScrollMax = juce::jmax (0.0f, content - height);
    if (painted.shortcutScrollMax <= 0.0f || height <= 0.0f)
    {
        // A view without height can arrive here with a positive largest scroll, because content
        // minus height is then positive; zero makes it agree with the empty rectangles.
        painted.shortcutScrollMax = 0.0f;
        return;
    }
    // The thumb takes the view's share of the content, but never less than 28 scaled pixels:
    // height 400 over content 1600 gives 100, over content 8000 it would give 20 and is raised to
    // 28. Content is larger than height here, so the division is sound.
    const float thumbHeight = juce::jmax (height / content * height, 28.0f * s);
    // The scrolled fraction is applied to the travel left beside the thumb, not to the whole
    // track, so full scroll brings the thumb's end to the track's end. Height 400, content 1600
    // and scroll 600 give half of 300, which is 150 below top.
    const float at = top + juce::jlimit (0.0f, 1.0f, scroll / painted.shortcutScrollMax) * (height - thumbHeight);
    const juce::Rectangle<float> track{x, top, 8.0f * s, height}, thumb{x, at, 8.0f * s, thumbHeight};
    const bool hovered = o.thumbHovered;
    g.setColour (juce::Colour (0x28000000));
    g.fillRoundedRectangle (track, 4.0f * s);
    const auto accent = Theme::get ().accent ();
    // Dragging is tested first, so a thumb that is both dragged and hovered shows the full accent.
    g.setColour (o.thumbDragging ? accent.withAlpha ((juce::uint8) 255)
                                 : (hovered ? accent.withAlpha ((juce::uint8) 217) : juce::Colour (0xFF475569)));
    // The visible thumb sits one pixel inside the rectangle recorded for presses; the jmax calls
    // keep its size and radius from going negative at a small scale.
    g.fillRoundedRectangle (thumb.getX () + 1.0f, thumb.getY () + 1.0f, juce::jmax (0.0f, thumb.getWidth () - 2.0f),
                            juce::jmax (0.0f, thumb.getHeight () - 2.0f), juce::jmax (0.0f, 4.0f * s - 1.0f));
    if (o.thumbDragging || hovered)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x38));
        g.fillRoundedRectangle (thumb.getX () + 1.0f, thumb.getY () + 1.0f, juce::jmax (0.0f, thumb.getWidth () - 2.0f),
                                2.0f, 1.0f);
    }
    painted.shortcutScrollTrack = track;
    painted.shortcutScrollThumb = thumb;
}
} // namespace

// Draws back to front: dimming, panel, then one view. The list branch returns at its end, so the
// code after it belongs to the customize view alone.
void ShortcutsOverlayPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    // Comes before any drawing here, so that background still held back ends up under the overlay.
    settleBackground ();
    const auto& o = view.shortcuts;
    const float s = geometry.uiScale, width = (float) getWidth (), height = (float) getHeight ();
    const auto accent = Theme::get ().accent ();
    // Sets font and colour on each call, so callers need not restore either; the last argument of
    // drawText shortens text that does not fit with an ellipsis.
    auto text = [&g] (const juce::String& t, juce::Font f, juce::Colour c, juce::Rectangle<float> r,
                      juce::Justification j = juce::Justification::centredLeft)
    {
        g.setFont (f);
        g.setColour (c);
        g.drawText (t, r, j, true);
    };
    // The label is drawn last, over fill and outline. Here a is the radius of the rounded corners
    // and b the size of the cut ones, as makeCutCornerPath takes them.
    auto button = [&] (juce::Rectangle<float> r, float a, float b, juce::Colour top, juce::Colour bottom,
                       juce::Colour outline, const juce::String& label, juce::Font f, juce::Colour labelColour)
    {
        const auto shape = makeCutCornerPath (r, a, b);
        fillVertical (g, shape, r, top, bottom);
        g.setColour (outline);
        g.strokePath (shape, juce::PathStrokeType (0.8f * s));
        text (label, f, labelColour, r, juce::Justification::centred);
    };

    // The frame of both views.
    g.setColour (juce::Colour (0xcc000000));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, width, height));
    // The panel is limited by the window less 40 unscaled pixels, which leaves at least 20 on each
    // side. At s = 1 a window 800 wide gives W = 760 and X = 20, one 1200 wide gives 780 and 210.
    const float W = juce::jmin (780.0f * s, width - 40.0f), H = juce::jmin (720.0f * s, height - 40.0f);
    const float X = (width - W) / 2.0f, Y = (height - H) / 2.0f;
    g.setColour (juce::Colour (0x55000000));
    // The shadow is the panel's own shape moved down by 3 scaled pixels; it has to be drawn before
    // the body, which covers all but its lower edge.
    g.fillRoundedRectangle (X, Y + 3.0f * s, W, H, 8.0f * s);
    {
        juce::Path body;
        body.addRoundedRectangle (X, Y, W, H, 8.0f * s);
        fillVertical (g, body, {X, Y, W, H}, juce::Colour (0xf4141c2c), juce::Colour (0xf40b111c));
    }
    g.setColour (juce::Colour (0x2affffff));
    // A stroke is centred on its outline, so the rectangle is moved in by half the line width to
    // keep the line inside the panel.
    g.drawRoundedRectangle (X + s / 2.0f, Y + s / 2.0f, W - s, H - s, 8.0f * s, s);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (juce::Rectangle<float> (X + 8.0f * s, Y + 1.0f, W - 16.0f * s, s));
    // Left edge and width of the content column, with a margin of 20 scaled pixels on both sides;
    // nearly everything below is placed from these two.
    const float K = X + 20.0f * s, C = W - 40.0f * s;
    const auto ui = [this] (float h) { return fonts.get (RollFonts::ui, h); };
    const auto app = [this] (float h) { return fonts.get (RollFonts::app, h); };
    const auto bold = [this] (float h) { return fonts.get (RollFonts::appBold, h); };

    if (! o.customize)
    {
        const float y0 = Y + 16.0f * s;
        text ("QUIRKSTAVE SHORTCUTS", ui (15.0f), juce::Colours::white, {K, y0, C, 20.0f * s});
        text ("? closes  |  type to search", app (10.0f), juce::Colour (0xff64748b),
              {X + W - 220.0f * s, y0, 200.0f * s, 20.0f * s}, juce::Justification::centredRight);

        const float y1 = y0 + 28.0f * s;
        g.setColour (juce::Colour (0xff080c14));
        g.fillRoundedRectangle (K, y1, C, 26.0f * s, 6.0f * s);
        g.setColour (o.search.isEmpty () ? juce::Colour (0x22ffffff) : accent.withAlpha (0.6f));
        g.drawRoundedRectangle (K, y1, C, 26.0f * s, 6.0f * s, s);
        g.setColour (juce::Colour (0xff64748b));
        g.drawEllipse (K + 6.0f * s, y1 + 8.0f * s, 7.0f * s, 7.0f * s, 1.2f * s);
        g.drawLine (K + 12.0f * s, y1 + 14.5f * s, K + 15.5f * s, y1 + 18.0f * s, 1.4f * s);
        text (o.search.isEmpty () ? juce::String ("Search shortcuts...") : o.search, app (12.0f),
              o.search.isEmpty () ? juce::Colour (0xff64748b) : juce::Colours::white,
              {K + 22.0f * s, y1, C - 24.0f * s, 26.0f * s});

        // Eight tabs and the seven gaps of 4 between them fill the column exactly: at s = 1 and C
        // = 740 each tab is 89 wide and the last one ends at K + 740.
        const float y2 = y1 + 32.0f * s, tabW = (C - 28.0f * s) / 8.0f;
        // The position in this array is the category number that shortcutRowPasses compares with a
        // row, so the order must match the numbers the rows carry, with "All" first.
        static const char* const tabs[] = {"All",    "Tools",    "Drawing",  "Editing",
                                           "Select", "Navigate", "Express.", "Playback"};
        for (int i = 0; i < 8; ++i)
        {
            const juce::Rectangle<float> r (K + (float) i * (tabW + 4.0f * s), y2, tabW, 20.0f * s);
            juce::Path tab;
            tab.addRoundedRectangle (r, 4.0f * s);
            const bool selected = i == o.category;
            fillVertical (g, tab, r, selected ? darkened (accent, 0.1f) : juce::Colour (0xe0101625),
                          selected ? darkened (accent, 0.45f) : juce::Colour (0xf0080c14));
            g.setColour (selected ? darkened (accent, 0.55f) : juce::Colour (0xff3b475a));
            g.strokePath (tab, juce::PathStrokeType (0.8f * s));
            text (tabs[i], ui (9.0f), selected ? juce::Colours::white : juce::Colour (0xff9fb0c6), r,
                  juce::Justification::centred);
        }

        // Holds pointers into o.rows, which this paint does not change. The widest key is measured
        // over all kept rows, visible or not, so the action column stays put while the list
        // scrolls.
        std::vector<const ShortcutRow*> kept;
        float widest = 0.0f;
        const auto keyFont = ui (11.0f);
        for (const auto& row : o.rows)
            if (shortcutRowPasses (row, o.category, o.search))
            {
                kept.push_back (&row);
                widest = juce::jmax (widest, keyFont.getStringWidthFloat (row.key));
            }
        // The key column is at least 200 and at most half the panel. At s = 1 and W = 780 a widest
        // key of 150 gives 200, one of 300 gives 328, and one of 400 is held at 390.
        const float kw = juce::jmin (juce::jmax (200.0f * s, widest + 28.0f * s), W / 2.0f);
        const float ax = K + 10.0f * s + kw + 8.0f * s, aw = juce::jmax (40.0f, K + C - ax);

        const float y3 = y2 + 28.0f * s;
        g.setColour (juce::Colour (0xff0b111c));
        g.fillRoundedRectangle (K, y3, C, 20.0f * s, 4.0f * s);
        g.setColour (juce::Colour (0x22ffffff));
        g.drawRoundedRectangle (K, y3, C, 20.0f * s, 4.0f * s, 0.8f * s);
        text ("SHORTCUT", ui (8.5f), juce::Colour (0xff8a98ad), {K + 10.0f * s, y3, kw, 20.0f * s});
        text ("ACTION", ui (8.5f), juce::Colour (0xff8a98ad), {ax, y3, aw, 20.0f * s});

        // The list gets what remains between the header and the 70 kept for the footer. With s =
        // 1, Y = 0 and H = 720 it starts at 128 and is 522 high, room for about 16 rows.
        const float t = y3 + 24.0f * s, lh = Y + H - t - 70.0f * s, rowH = 32.0f * s;
        // Limited against the filtered count, so a search that shortens the list also pulls the
        // shown scroll back; the stored one is left alone.
        const float scroll = shownScroll (o.scroll, lh, rowH * (float) kept.size ());
        {
            // The block ends the clip together with the rows; the scroll bar and footer below must
            // not be cut to the list.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (juce::Rectangle<float> (K, t, C, juce::jmax (0.0f, lh)).getSmallestIntegerContainer ());
            for (size_t i = 0; i < kept.size (); ++i)
            {
                const float ri = t - scroll + rowH * (float) i;
                // Skips rows that lie outside the view by a full row or more. With t = 128, rowH =
                // 32 and scroll = 320, row 8 would start at 64 and is skipped, and row 9 at 96 is
                // the first drawn.
                if (! (ri + rowH > t - rowH && ri < t + lh + rowH))
                    continue;
                // Striping follows the index among the kept rows, so it still alternates under a
                // filter and moves along with its row.
                if (i % 2 == 0)
                {
                    g.setColour (juce::Colour (0x0affffff));
                    g.fillRoundedRectangle (K, ri, C, rowH, 3.0f * s);
                }
                // The chip is as wide as its own key plus 8 on each side, and its 20 height leaves
                // 6 above and below in a row of 32.
                const juce::Rectangle<float> chip (K + 10.0f * s, ri + 6.0f * s,
                                                   keyFont.getStringWidthFloat (kept[i]->key) + 16.0f * s, 20.0f * s);
                juce::Path shape;
                shape.addRoundedRectangle (chip, 4.0f * s);
                fillVertical (g, shape, chip, juce::Colour (0xff1c2534), juce::Colour (0xff101724));
                g.setColour (juce::Colour (0xff3b475a));
                g.strokePath (shape, juce::PathStrokeType (0.8f * s));
                text (kept[i]->key, keyFont, juce::Colour (0xffe2e8f0), chip, juce::Justification::centred);
                text (kept[i]->action, app (13.0f), juce::Colour (0xffb6c2d4), {ax, ri, aw, rowH});
            }
        }
        // Called even when no row is kept, since this call is also what clears the recorded bar.
        // At 8 wide it ends on the content column's right edge.
        drawShortcutsOverlayScrollbar (g, X + W - 28.0f * s, t, lh, rowH * (float) kept.size (), scroll, s, o, painted);

        const float yf = Y + H - 52.0f * s;
        text (juce::String ((int) kept.size ()) + " commands", app (11.0f), juce::Colour (0xff64748b),
              {K, yf, 200.0f * s, 36.0f * s});
        // The footer is laid out from the right: Close ends at the content edge and Customize is
        // placed from Close, so a wider Close moves both.
        painted.shortcutCloseButtonRect = {X + W - 20.0f * s - 96.0f * s, yf, 96.0f * s, 36.0f * s};
        painted.shortcutCustomizeButtonRect = {painted.shortcutCloseButtonRect.getX () - 10.0f * s - 190.0f * s, yf,
                                               190.0f * s, 36.0f * s};
        button (painted.shortcutCustomizeButtonRect, 3.0f * s, 6.0f * s, juce::Colour (0xff1c2534),
                juce::Colour (0xff101724), juce::Colour (0xff475569), "CUSTOMIZE SHORTCUTS", ui (11.0f),
                juce::Colour (0xffe2e8f0));
        button (painted.shortcutCloseButtonRect, 3.0f * s, 6.0f * s, darkened (accent, 0.1f), darkened (accent, 0.4f),
                darkened (accent, 0.5f), "CLOSE", ui (11.0f), juce::Colours::white);
        return;
    }

    // The customize view.
    const float yf = Y + H - 50.0f * s;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xf2141418), 0.0f, Y, juce::Colour (0xf2121216), 0.0f,
                                             Y + 102.0f * s, false));
    g.fillRect (juce::Rectangle<float> (X + s, Y + s, W - 2.0f * s, 102.0f * s));
    text ("Customize Shortcuts", bold (18.0f), juce::Colours::white,
          {X + 20.0f * s, Y + 10.0f * s, W - 40.0f * s, 24.0f * s});
    text ("Work in progress - rebinding may cause unexpected interactions", bold (12.0f), juce::Colour (0xfffbbf24),
          {X + 20.0f * s, Y + 32.0f * s, W - 40.0f * s, 18.0f * s});
    text ("Click to rebind  |  RClick clear  |  Esc cancel", app (11.0f), juce::Colour (0xff64748b),
          {X + W - 320.0f * s, Y + 12.0f * s, 300.0f * s, 22.0f * s}, juce::Justification::centredRight);
    // Centres two tabs of 160 and the 6 between them, 326 in all; the loop steps by 166, one tab
    // and one gap.
    const float tabsLeft = X + (W - (320.0f * s + 6.0f * s)) / 2.0f;
    for (int i = 0; i < 2; ++i)
    {
        const juce::Rectangle<float> r (tabsLeft + (float) i * 166.0f * s, Y + 56.0f * s, 160.0f * s, 40.0f * s);
        const bool selected = i == o.customizeTab;
        const auto shape = makeCutCornerPath (r, 4.0f * s, 7.0f * s);
        fillVertical (g, shape, r, selected ? darkened (accent, 0.1f) : juce::Colour (0xe0080c14),
                      selected ? darkened (accent, 0.4f) : juce::Colour (0xf0040810));
        g.setColour (selected ? juce::Colours::white.withAlpha (0.18f) : juce::Colour (0x15ffffff));
        // The light line keeps clear of both top corners: it starts after the rounding of 4 and
        // stops before the cut of 7, hence 11 off the width.
        g.fillRect (juce::Rectangle<float> (r.getX () + 4.0f * s, r.getY (), r.getWidth () - 11.0f * s,
                                            selected ? 1.2f * s : s));
        g.setColour (selected ? darkened (accent, 0.5f) : juce::Colour (0xff475569));
        g.strokePath (shape, juce::PathStrokeType (0.8f * s));
        text (i == 0 ? "Keys" : "Modifiers", bold (16.0f), selected ? juce::Colours::white : juce::Colour (0xff94a3b8),
              r, juce::Justification::centred);
    }
    const float yc = Y + 56.0f * s + 40.0f * s + 10.0f * s;
    // Gathered before the tabs part ways because the footer is shared: a conflict among the
    // modifiers also greys Done while the Keys tab is open.
    bool conflict = false;
    for (const auto& m : o.modifierRows)
        conflict = conflict || m.conflict;

    if (o.customizeTab == 0)
    {
        // Rows step by 38 but their backgrounds are 36 high, which leaves a gap of 2 between
        // neighbours.
        const float rowH = 38.0f * s, listH = yf - yc - 4.0f * s;
        const float scroll = shownScroll (o.scroll, listH, rowH * (float) o.keyRows.size ());
        {
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (juce::Rectangle<float> (X + 10.0f * s, yc, W - 20.0f * s, juce::jmax (0.0f, listH))
                                    .getSmallestIntegerContainer ());
            for (size_t i = 0; i < o.keyRows.size (); ++i)
            {
                const auto& row = o.keyRows[i];
                const float ri = yc - scroll + rowH * (float) i;
                if (! (ri + rowH > yc - rowH && ri < yc + listH + rowH))
                    continue;
                // The row being rebound is found by its id, not its position; rebindSecond then
                // tells which of its two chips waits for a key.
                const bool capturing = o.rebindActive && o.rebindAction == row.id;
                if (capturing)
                {
                    g.setColour (juce::Colour (0xff1e3a5f));
                    g.fillRoundedRectangle (K, ri, C, 36.0f * s, 5.0f * s);
                }
                else if (i % 2 == 0)
                {
                    g.setColour (juce::Colour (0x0cffffff));
                    g.fillRect (juce::Rectangle<float> (K, ri, C, 36.0f * s));
                }
                // isDefault belongs to the whole row, so one changed key turns both filled chips
                // blue.
                const auto keyColour = juce::Colour (row.isDefault ? 0xff334155u : 0xff2563ebu);
                auto chip =
                    [&] (float x, juce::Colour fill, const juce::String& label, juce::Font f, juce::Colour colour)
                {
                    const juce::Rectangle<float> r (x, ri + 7.0f * s, 44.0f * s, 24.0f * s);
                    g.setColour (fill);
                    g.fillRoundedRectangle (r, 5.0f * s);
                    text (label, f, colour, r, juce::Justification::centred);
                };
                // The second chip starts 50 after the first, 44 for the chip and 6 between them;
                // the name at K + 114 relies on the same widths.
                const float first = K + 10.0f * s, second = first + 50.0f * s;
                // Capturing outranks the stored key, so the waiting slot shows dots while the
                // other slot keeps its own label. An empty first slot is a red "none", an empty
                // second one a neutral "+".
                if (capturing && ! o.rebindSecond)
                    chip (first, accent, "...", bold (14.0f), juce::Colours::white);
                else if (row.key.isNotEmpty ())
                    chip (first, keyColour, row.key, bold (14.0f), juce::Colours::white);
                else
                    chip (first, juce::Colour (0x40ef4444), "none", bold (12.0f), juce::Colour (0xffef4444));
                if (capturing && o.rebindSecond)
                    chip (second, accent, "...", bold (14.0f), juce::Colours::white);
                else if (row.altKey.isNotEmpty ())
                    chip (second, keyColour, row.altKey, bold (14.0f), juce::Colours::white);
                else
                    chip (second, juce::Colour (0x20ffffff), "+", bold (14.0f), juce::Colour (0xff64748b));
                text (row.name, app (14.0f), juce::Colour (0xffe2e8f0), {K + 114.0f * s, ri, C - 210.0f * s, rowH});
                text (row.category, app (12.0f), juce::Colour (0xff64748b), {K + C - 90.0f * s, ri, 80.0f * s, rowH},
                      juce::Justification::centredRight);
            }
        }
        drawShortcutsOverlayScrollbar (g, X + W - 28.0f * s, yc, listH, rowH * (float) o.keyRows.size (), scroll, s, o,
                                       painted);
    }
    else
    {
        // The Keys list's bar is not drawn here: left behind, it would still take presses and wheel.
        painted.shortcutScrollTrack = painted.shortcutScrollThumb = {};
        painted.shortcutScrollMax = 0.0f;
        text ("Click modifier to cycle: Ctrl / Alt / Shift", app (13.0f), juce::Colour (0xff94a3b8),
              {K, yc + 4.0f * s, C, 22.0f * s});
        // Rows are placed without any scroll: row i starts 32 + 48 * i below yc, so at s = 1 row 2
        // starts 128 below it.
        for (size_t i = 0; i < o.modifierRows.size (); ++i)
        {
            const auto& m = o.modifierRows[i];
            const float ri = yc + 32.0f * s + 48.0f * s * (float) i;
            if (m.conflict)
            {
                g.setColour (juce::Colour (0x30ef4444));
                g.fillRoundedRectangle (K, ri, C, 46.0f * s, 5.0f * s);
            }
            else if (i % 2 == 0)
            {
                g.setColour (juce::Colour (0x0cffffff));
                g.fillRect (juce::Rectangle<float> (K, ri, C, 46.0f * s));
            }
            const juce::Rectangle<float> chip (K + 10.0f * s, ri + 10.0f * s, 60.0f * s, 28.0f * s);
            // A conflict outranks the default test, so its red replaces both grey and blue.
            g.setColour (juce::Colour (m.conflict ? 0xffdc2626u : (m.isDefault ? 0xff334155u : 0xff2563ebu)));
            g.fillRoundedRectangle (chip, 5.0f * s);
            text (m.modifierName, bold (13.0f), juce::Colours::white, chip, juce::Justification::centred);
            text (m.name, app (14.0f), juce::Colour (m.conflict ? 0xfffca5a5u : 0xffe2e8f0u),
                  {K + 80.0f * s, ri, C - 100.0f * s, 24.0f * s});
            if (m.conflict)
                text ("Conflicts with " + m.conflictWith, bold (12.0f), juce::Colour (0xffef4444),
                      {K + 80.0f * s, ri + 22.0f * s, C - 100.0f * s, 20.0f * s});
            else
                text (m.hint, app (12.0f), juce::Colour (0xff64748b),
                      {K + 80.0f * s, ri + 22.0f * s, C - 100.0f * s, 20.0f * s});
        }
    }

    // Done is recorded with or without a conflict; below, only its colours differ.
    painted.shortcutDoneRect = {X + W - 100.0f * s, yf, 80.0f * s, 36.0f * s};
    painted.shortcutResetDefaultsRect = {painted.shortcutDoneRect.getX () - 10.0f * s - 140.0f * s, yf, 140.0f * s,
                                         36.0f * s};
    button (painted.shortcutResetDefaultsRect, 3.0f * s, 6.0f * s, juce::Colour (0xff5f1a1a), juce::Colour (0xff3f0d0d),
            juce::Colour (0xffef4444).withAlpha (0.4f), "Reset Defaults", bold (14.0f), juce::Colour (0xfffca5a5));
    if (conflict)
        button (painted.shortcutDoneRect, 3.0f * s, 6.0f * s, juce::Colour (0xe0101820), juce::Colour (0xf0040810),
                juce::Colour (0xff475569), "Done", bold (14.0f), juce::Colour (0xff94a3b8));
    else
        button (painted.shortcutDoneRect, 3.0f * s, 6.0f * s, darkened (accent, 0.1f), darkened (accent, 0.4f),
                darkened (accent, 0.5f), "Done", bold (14.0f), juce::Colours::white);
    // The message ends 8 before the Reset Defaults button: at s = 1 and W = 780 that button starts
    // at X + 530 and the text stops at X + 522.
    const juce::Rectangle<float> message (X + 20.0f * s, yf, painted.shortcutResetDefaultsRect.getX () - X - 28.0f * s,
                                          36.0f * s);
    // A conflict hides any status text; with neither, the space stays empty.
    if (conflict)
        text ("Resolve modifier conflicts to continue", bold (12.0f), juce::Colour (0xffef4444), message);
    else if (o.status.isNotEmpty ())
        text (o.status, app (12.0f), juce::Colour (0xfffbbf24), message);
}

} // namespace quirkstave
