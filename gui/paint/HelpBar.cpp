/*
 * Draws the help bar that stands on the "?" button: title, header buttons, tabs, rows of help text
 * and a footer of switches. The layout follows from the panel's scale s and the button's
 * rectangle, with the bar's bottom right corner on the button's. As the controls are drawn, their
 * rectangles go into painted.helpBar, so the picture and the recorded areas come from the same
 * numbers. The tabs, the theme switch and the scale strip share one painter, which takes its
 * outline from stripShape.
 */
#include "appearance/Theme.h"
#include "gui/paint/DialogPasses.h"

namespace quirkstave
{

namespace
{
// Scales red, green and blue by f and keeps alpha. The clamp comes before the narrowing to a byte,
// which would otherwise wrap: 200 x 1.5 gives 255, not 44.
juce::Colour times (juce::Colour c, float f) noexcept
{
    const auto ch = [f] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) ((float) v * f)); };
    return juce::Colour (ch (c.getRed ()), ch (c.getGreen ()), ch (c.getBlue ()), c.getAlpha ());
}

/** A tab-like shape: the first of a strip rounds its top left and cuts its bottom left, the last
    cuts its top right and rounds its bottom right. */
juce::Path stripShape (juce::Rectangle<float> r, bool first, bool last)
{
    juce::Path p;
    const float x = r.getX (), y = r.getY (), R = r.getRight (), B = r.getBottom ();
    // Fixed pixels that do not grow with the bar's scale. The outline runs clockwise from the top
    // left, and a part that is neither first nor last is a plain rectangle.
    constexpr float radius = 3.0f, cut = 5.0f;
    if (first)
    {
        p.startNewSubPath (x, y + radius);
        p.quadraticTo (x, y, x + radius, y);
    }
    else
        p.startNewSubPath (x, y);
    if (last)
    {
        p.lineTo (R - cut, y);
        p.lineTo (R, y + cut);
        p.lineTo (R, B - radius);
        p.quadraticTo (R, B, R - radius, B);
    }
    else
    {
        p.lineTo (R, y);
        p.lineTo (R, B);
    }
    if (first)
    {
        p.lineTo (x + cut, B);
        p.lineTo (x, B - cut);
    }
    else
        p.lineTo (x, B);
    // Closing draws the left edge back up to the starting point, which is (x, y + radius) for a
    // first part.
    p.closeSubPath ();
    return p;
}
} // namespace

void HelpBarPass::drawHelpBar (juce::Graphics& g)
{
    const auto& panels = view.panels;
    const float s = panels.helpBarScale;
    const auto accent = Theme::get ().accent ();
    // The whole bar hangs from this rectangle, so the button must have been laid out before this
    // runs.
    const auto button = painted.helpButtonRect;
    auto& out = painted.helpBar;
    // Cleared first, so that a part skipped below, such as the "Laggy or glitchy?" link or the
    // renderer row, leaves no rectangle from an earlier paint.
    out = {};

    // Counts up to the first empty text, so an empty row also hides those after it. The limit is
    // tested before the array is read.
    int n = 0;
    while (n < 9 && panels.helpRows[(size_t) n].isNotEmpty ())
        ++n;
    // Every tab gets the height of the tallest (nine rows): the bar stands on the "?" button, so a
    // shorter tab moved the tabs down and the next tab click fell through to the roll beneath.
    constexpr int lines = (9 + 1) / 2;
    const bool rendererRow = panels.helpRendererRowOpen;
    const float W = juce::jmin ((float) geometry.width - 40.0f, 560.0f * s);
    // The parts from top to bottom: title, tab strip, gap, five lines of text, gap, footer. At s =
    // 1 that is 279 px, or 309 with the renderer row; as the bottom edge is fixed, opening that
    // row moves everything above it up by 30.
    const float H = (30.0f + 45.0f + 8.0f + 30.0f * (float) lines + 8.0f + 38.0f + (rendererRow ? 30.0f : 0.0f)) * s;
    const float x0 = button.getRight () - W, y0 = button.getBottom () - H;
    out.top = y0;

    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xf20e1220u), 0.0f, y0, juce::Colour (0xf2060a12u), 0.0f, y0 + H, false));
    g.fillRoundedRectangle (x0, y0, W, H, 6.0f);
    g.setColour (juce::Colour (0xff334155u));
    g.drawRoundedRectangle (x0 + 0.5f, y0 + 0.5f, W - 1.0f, H - 1.0f, 6.0f, 1.0f);

    // Title in three pieces.
    {
        const auto f = fonts.get (RollFonts::appBold, 20.0f);
        g.setFont (f);
        float tx = x0 + 16.0f * s;
        const float ty = y0 + 8.0f * s, th = 26.0f * s;
        const std::pair<const char*, juce::Colour> pieces[] = {
            {"Quick Start ", juce::Colours::white}, {"// ", accent}, {"Help", juce::Colours::white}};
        // Each piece starts where the one before ended, by its measured width plus a small gap.
        // The last takes what is left up to 44 px x s from the right edge, which keeps it clear of
        // the close button at 38.
        for (size_t i = 0; i < 3; ++i)
        {
            const float w =
                i < 2 ? f.getStringWidthFloat (pieces[i].first) + 2.0f * s : juce::jmax (0.0f, x0 + W - 44.0f * s - tx);
            g.setColour (pieces[i].second);
            g.drawText (pieces[i].first, juce::Rectangle<float> (tx, ty, w, th), juce::Justification::centredLeft,
                        false);
            tx += w;
        }
    }

    out.close = {x0 + W - 38.0f * s, y0 + 8.0f * s, 24.0f * s, 24.0f * s};
    g.setFont (fonts.get (RollFonts::appBold, 15.0f));
    g.setColour (juce::Colour (0xff64748bu));
    g.drawText (juce::CharPointer_UTF8 ("\xe2\x9c\x95"), out.close, juce::Justification::centred, false);

    const auto headerFont = fonts.get (RollFonts::ui, 9.0f);
    // The widths follow the text, with 9 px x s of padding on either side. Both buttons are then
    // placed leftwards from the close button, so a wider label pushes its neighbour further left.
    const float w1 = headerFont.getStringWidthFloat ("ALL SHORTCUTS") + 18.0f * s;
    const float w2 = headerFont.getStringWidthFloat ("ASK THE DOCS") + 18.0f * s;
    out.allShortcuts = {out.close.getX () - w1 - 8.0f * s, out.close.getY () + 2.0f * s, w1, 20.0f * s};
    out.docs = {out.allShortcuts.getX () - w2 - 6.0f * s, out.allShortcuts.getY (), w2, 20.0f * s};
    for (const auto& [r, label, hoverId] :
         {std::make_tuple (out.docs, "ASK THE DOCS", 1), std::make_tuple (out.allShortcuts, "ALL SHORTCUTS", 2)})
    {
        // helpHoverButton holds 1 for the docs and 2 for the shortcuts; any other value leaves
        // both plain.
        const bool hover = panels.helpHoverButton == hoverId;
        g.setColour (hover ? accent.withAlpha ((juce::uint8) 0x29)
                           : juce::Colours::white.withAlpha ((juce::uint8) 0x0a));
        g.fillRoundedRectangle (r, 4.0f * s);
        g.setColour (hover ? accent.withAlpha ((juce::uint8) 0xcc) : juce::Colour (0xff334155u));
        // Half a pixel inwards the 1 px outline stays inside the filled shape. The limits keep a
        // rectangle under one pixel from being reduced past its centre.
        g.drawRoundedRectangle (
            r.reduced (juce::jmin (0.5f, r.getWidth () / 2.0f), juce::jmin (0.5f, r.getHeight () / 2.0f)), 4.0f * s,
            1.0f);
        g.setFont (headerFont);
        g.setColour (hover ? juce::Colours::white : juce::Colour (0xff94a3b8u));
        g.drawText (label, r, juce::Justification::centred, true);
    }

    // Paints one part of a strip from back to front: fill, top line, outline, text shadow, text.
    // It leaves its own font and colour set in g, so whatever draws next has to set both again.
    const auto paintPart = [&] (juce::Rectangle<float> r, bool first, bool last, bool current, bool topLine,
                                float outlineWidth, const juce::String& label, const juce::Font& font, bool shadow)
    {
        const auto shape = stripShape (r, first, last);
        if (current)
            g.setGradientFill (juce::ColourGradient (times (accent, 1.0f / 1.1f), 0.0f, r.getY (),
                                                     times (accent, 1.0f / 1.4f), 0.0f, r.getBottom (), false));
        else
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xe0080c14u), 0.0f, r.getY (),
                                                     juce::Colour (0xf0040810u), 0.0f, r.getBottom (), false));
        g.fillPath (shape);
        if (topLine)
        {
            // These insets repeat stripShape's radius and cut, which keeps the line off the
            // rounded and the cut corner; the numbers have to change together.
            const float left = r.getX () + (first ? 3.0f : 0.0f), right = r.getRight () - (last ? 5.0f : 0.0f);
            g.setColour (current ? juce::Colours::white.withAlpha (0.18f) : juce::Colour (0x15ffffffu));
            g.fillRect (left, r.getY (), right - left, current ? 1.2f : 1.0f);
        }
        g.setColour (current ? times (accent, 1.0f / 1.5f) : juce::Colour (0xff475569u));
        g.strokePath (shape, juce::PathStrokeType (outlineWidth));
        g.setFont (font);
        if (shadow)
        {
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.drawText (label, r.translated (0.0f, 1.0f), juce::Justification::centred, false);
        }
        g.setColour (current ? juce::Colours::white : juce::Colour (0xff94a3b8u));
        g.drawText (label, r, juce::Justification::centred, false);
    };
    const auto divider = [&] (float x, float top, float bottom)
    {
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (x, top, 1.0f, bottom - top);
    };

    static const char* const tabNames[] = {"Notes", "Curves", "Select", "Navigate", "Synth", "More", "Trackpad"};
    // A tab number out of range lights the nearest tab instead of none.
    const int tab = juce::jlimit (0, 6, panels.helpBarTab);
    const float V = 62.0f * s, U = y0 + 45.0f * s, th = 26.0f * s;
    // Seven tabs of 62 px x s are centred in the bar: at s = 1 and full width, 434 of 560 px, so
    // the strip starts 63 px in.
    const float left = x0 + (W - 7.0f * V) / 2.0f;
    g.setColour (juce::Colour (0x40000000u));
    // Same height as the tabs but 2 px x s lower, so it shows beneath them as a shadow.
    g.fillRoundedRectangle (left + 0.5f, U + 2.0f * s, 7.0f * V - 1.0f, th, 4.0f);
    for (int j = 0; j < 7; ++j)
    {
        const juce::Rectangle<float> r (left + (float) j * V, U, V, th);
        out.tabs[(size_t) j] = r;
        paintPart (r, j == 0, j == 6, j == tab, true, 0.8f, tabNames[j], fonts.get (RollFonts::ui, 13.0f), true);
        // The divider marks this tab's left edge and comes after paintPart, whose fill would cover
        // it.
        if (j > 0)
            divider (r.getX (), U + 2.0f * s, U + th - 2.0f * s);
    }

    const float cw = (W - 48.0f * s) / 2.0f, rowsLeft = x0 + 24.0f * s, first = y0 + 83.0f * s, lineH = 30.0f * s;
    g.setFont (fonts.get (RollFonts::app, 15.0f));
    for (int k = 0; k < n; ++k)
    {
        // Rows fill left to right, then down: k = 5 lands in the right column of the third line,
        // and a ninth row stands alone at the left of the fifth.
        const float bx = rowsLeft + (float) (k % 2) * cw, by = first + (float) (k / 2) * lineH;
        g.setColour (accent.withAlpha (0.65f));
        // The dot keeps its 7 px at any scale; half of that is taken off the middle of the line to
        // centre it.
        g.fillEllipse (bx, by + 15.0f * s - 3.5f, 7.0f, 7.0f);
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.drawText (panels.helpRows[(size_t) k], juce::Rectangle<float> (bx + 14.0f * s, by, cw - 18.0f * s, lineH),
                    juce::Justification::centredLeft, true);
    }

    // Top of the footer. It lies 241 px x s below the bar's top whether or not the renderer row is
    // open, since that row adds as much to H as is taken off here.
    const float F = y0 + H - 38.0f * s - (rendererRow ? 30.0f * s : 0.0f);
    g.setColour (juce::Colour (0xff334155u).withAlpha (0.5f));
    g.fillRect (x0 + 16.0f * s, F, W - 32.0f * s, 1.0f);

    // Changes the colour, and when ticked the font as well, so the labels set theirs after calling
    // it.
    const auto tickBox = [&] (juce::Rectangle<float> box, bool on, const juce::Font& tickFont)
    {
        g.setColour (on ? accent : juce::Colour (0xff475569u));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (juce::Colour (0xff334155u));
        g.drawRoundedRectangle (box, 3.0f, 1.0f);
        if (on)
        {
            g.setColour (juce::Colours::white);
            g.setFont (tickFont);
            g.drawText (juce::CharPointer_UTF8 ("\xe2\x9c\x93"), box, juce::Justification::centred, false);
        }
    };
    const juce::Rectangle<float> startupBox (x0 + 16.0f * s, F + 12.0f * s, 14.0f * s, 14.0f * s);
    tickBox (startupBox, panels.showQuickStartOnOpen, fonts.get (RollFonts::ui, 11.0f));
    g.setColour (juce::Colour (0xffcbd5e1u));
    g.setFont (fonts.get (RollFonts::app, 11.0f));
    g.drawText ("Show on Startup",
                juce::Rectangle<float> (startupBox.getRight () + 5.0f, startupBox.getY (), 104.0f * s, 14.0f * s),
                juce::Justification::centredLeft, false);
    // Wider than the box, to take in its label, and 2 px taller on each side.
    out.showOnStartup = {startupBox.getX (), startupBox.getY () - 2.0f, 120.0f * s, 14.0f * s + 4.0f};

    out.theme = {x0 + W - 16.0f * s - 104.0f * s, F + 6.0f * s, 104.0f * s, 26.0f * s};
    // Judged by the brightness of the background itself, so exactly one of the two halves below is
    // lit.
    const bool dark = Theme::get ().background ().getBrightness () < 0.5f;
    const auto halfFont = fonts.get (RollFonts::ui, 11.0f);
    paintPart (out.theme.withWidth (52.0f * s), true, false, dark, false, 1.0f, "Dark", halfFont, false);
    paintPart (out.theme.withTrimmedLeft (52.0f * s), false, true, ! dark, false, 1.0f, "Light", halfFont, false);
    divider (out.theme.getX () + 52.0f * s, out.theme.getY () + 2.0f * s, out.theme.getBottom () - 2.0f * s);

    static const char* const scaleLabels[] = {"75%", "100%", "125%", "150%", "175%", "200%"};
    const auto scaleFont = fonts.get (RollFonts::ui, 11.0f).withExtraKerningFactor (0.01f);
    // Six parts of 34 px x s, placed so that the strip ends 10 px x s left of the theme switch.
    const float sx = out.theme.getX () - 6.0f * 34.0f * s - 10.0f * s;
    for (int i = 0; i < 6; ++i)
    {
        const juce::Rectangle<float> r (sx + (float) i * 34.0f * s, F + 6.0f * s, 34.0f * s, 26.0f * s);
        out.scales[(size_t) i] = r;
        // Part i stands for 0.75 + 0.25 x i, so i = 2 is 125%. The tolerance absorbs float error;
        // a scale between the steps, such as 1.1, lights none.
        const bool current = std::abs (s - (0.75f + 0.25f * (float) i)) < 0.01f;
        paintPart (r, i == 0, i == 5, current, false, 1.0f, scaleLabels[i], scaleFont, false);
        if (i > 0)
            divider (r.getX (), r.getY () + 2.0f * s, r.getBottom () - 2.0f * s);
    }

    // The link gets the space between the startup label and the scale strip. At s = 1 a bar 560 px
    // wide leaves 80 px and shows it; one of 550 leaves 70, and the link is dropped with its
    // rectangle left empty.
    const float linkX = x0 + 16.0f * s + 122.0f * s, linkW = sx - 8.0f * s - linkX;
    if (linkW > 76.0f * s)
    {
        out.laggy = {linkX, F, linkW, 38.0f * s};
        g.setFont (fonts.get (RollFonts::app, 11.0f));
        g.setColour (rendererRow ? accent : juce::Colour (0xff7c8ba1u));
        g.drawText ("Laggy or glitchy?", out.laggy, juce::Justification::centred, false);
    }

    if (rendererRow)
    {
        // The extra row starts where the 38 px x s footer ends and fills the 30 that H gained for
        // it.
        const float R = F + 38.0f * s;
        g.setColour (juce::Colour (0xff334155u).withAlpha (0.5f));
        g.fillRect (x0 + 16.0f * s, R, W - 32.0f * s, 1.0f);
        const juce::Rectangle<float> box (x0 + 16.0f * s, R + 8.0f * s, 14.0f * s, 14.0f * s);
        tickBox (box, panels.softwareRenderer, fonts.get (RollFonts::appBold, 11.0f));
        g.setColour (juce::Colour (0xffcbd5e1u));
        g.setFont (fonts.get (RollFonts::app, 11.0f));
        g.drawText ("Compatibility renderer - slower, fixes rare display glitches",
                    juce::Rectangle<float> (box.getRight () + 6.0f * s, R, W - 32.0f * s - 20.0f * s, 30.0f * s),
                    juce::Justification::centredLeft, true);
        // The full width of the row is recorded, not just the box.
        out.renderer = {x0 + 16.0f * s, R, W - 32.0f * s, 30.0f * s};
    }
    out.bounds = {x0, y0, W, H};
}

} // namespace quirkstave
