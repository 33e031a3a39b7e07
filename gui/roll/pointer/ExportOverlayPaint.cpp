/*
 * Measures, lays out and paints the export overlay, and picks the mouse cursor over it. The two
 * tab functions serve both purposes: without a graphics context they move down the tab and return
 * its height, and with a table they also record the control rectangles. exportOverlayLayout
 * measures the content at the origin to size the frame, exportOverlayTables runs the same function
 * inside that frame to get the rectangles, and paintExportOverlay runs it once more with a
 * context. Presses match the picture only while these passes use the same scale, origin and width,
 * so a height must not depend on whether something is drawn.
 */
#include "gui/roll/pointer/ExportOverlayPaint.h"
#include "base/BendRange.h"

#include "appearance/Theme.h"
#include "gui/kit/IconPaths.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RollFonts.h"
#include "gui/paint/RollView.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/pointer/RollDragOut.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Which ends of a pill are rounded. Joined controls use leftRound, squareEnds and rightRound from
// left to right, so that together they read as one rounded bar.
enum Shape
{
    allRound,
    leftRound,
    squareEnds,
    rightRound
};

// The relative luminance of the WCAG contrast rules, from 0 for black to 1 for white (0.2126 +
// 0.7152 + 0.0722 = 1). Alpha is ignored.
float relativeLuminance (juce::Colour c) noexcept
{
    const auto lin = [] (juce::uint8 v)
    {
        // Undoes the sRGB curve, which is linear near black. Channel value 10 gives 0.0392 and
        // takes the division; 11 gives 0.0431 and takes the power.
        const float x = (float) v / 255.0f;
        return x <= 0.03928f ? x / 12.92f : std::pow ((x + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin (c.getRed ()) + 0.7152f * lin (c.getGreen ()) + 0.0722f * lin (c.getBlue ());
}

// Black or white on a filled button, judged on the middle of its gradient.
juce::Colour contrastingTextColour (juce::Colour c) noexcept
{
    const auto middle = c.interpolatedWith (c.withMultipliedBrightness (0.7692308f), 0.5f);
    const float l = relativeLuminance (middle);
    const juce::Colour nearBlack (0xff05070a);
    // WCAG contrast ratios, lighter plus 0.05 over darker plus 0.05; the 1.05 is white's own term.
    // With l = 0.5 the dark text gets about 10.6 and white about 1.9, so dark wins. The choice
    // flips near l = 0.18, and a tie goes to the dark text.
    const float onDark = (l + 0.05f) / (relativeLuminance (nearBlack) + 0.05f);
    const float onWhite = 1.05f / (l + 0.05f);
    return onDark >= onWhite ? nearBlack : juce::Colours::white;
}

// Perceived brightness from 0 to 1, taken on the raw channel values. Unlike relativeLuminance it
// does not judge contrast: callers compare it with 0.5 to decide whether a text is light enough to
// get a black shadow under it.
float labelBrightness (juce::Colour c) noexcept
{
    const float r = c.getFloatRed (), g = c.getFloatGreen (), b = c.getFloatBlue ();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

juce::Colour activeColour ()
{
    // The play colour at 1/1.1 of its channel values with alpha kept. The casts cut off the
    // fraction, so 255 becomes 231.
    const auto p = Theme::get ().playColour ();
    return juce::Colour::fromRGBA ((juce::uint8) (p.getRed () * 0.9090909f), (juce::uint8) (p.getGreen () * 0.9090909f),
                                   (juce::uint8) (p.getBlue () * 0.9090909f), p.getAlpha ());
}

juce::Colour strongText ()
{
    return Theme::get ().isLight () ? juce::Colour (0xff111111) : juce::Colour (0xfff1f5f9);
}
juce::Colour quietText ()
{
    return Theme::get ().isLight () ? juce::Colour (0xff555555) : juce::Colour (0xffb0bec5);
}

// The scale that measuring, layout and painting share. The limits keep an extreme UI scale from
// shrinking the overlay to nothing or blowing it up; a pass that used the raw uiScale would no
// longer line up with the others beyond them.
float overlayScale (const ExportOverlayParts& parts) noexcept
{
    return juce::jlimit (0.25f, 4.0f, parts.ctx.view.geometry.uiScale);
}

/** One overlay pass at a scale with the pointer: with a context it paints, without one it only
    measures (the layout asks the heights this way). */
struct Pen
{
    // Null while measuring. Methods that only draw return early then, while those that report a
    // height or move y still do so, which keeps both passes in step.
    juce::Graphics* g;
    float s;
    juce::Point<float> pointer;
    // Created for the same scale as s. Callers therefore pass font heights as plain numbers, but
    // multiply rectangles and gaps by s themselves.
    RollFonts fonts;

    juce::Font regular (float h) const { return fonts.get (RollFonts::app, h); }
    juce::Font bold (float h) const { return fonts.get (RollFonts::appBold, h); }
    bool over (juce::Rectangle<float> r) const { return r.contains (pointer); }

    void text (const juce::String& t, juce::Rectangle<float> r, const juce::Font& f, juce::Colour c,
               juce::Justification j = juce::Justification::centredLeft) const
    {
        // Single-line text adds no height of its own; its row's height is fixed by the caller, so
        // there is nothing to work out when measuring.
        if (g == nullptr)
            return;
        g->setFont (f);
        g->setColour (c);
        g->drawFittedText (t, r.toNearestInt (), j, 1, 0.75f); // squeezed a little before it is cut
    }

    // Static, so that a row's height can be found before the row is painted. The colour has no
    // effect on the size, and a caller that needs the height alone may pass an empty one.
    static juce::TextLayout wrapped (const juce::String& t, const juce::Font& f, juce::Colour c, float width)
    {
        juce::AttributedString a;
        a.append (t, f, c);
        a.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        layout.createLayout (a, juce::jmax (10.0f, width));
        return layout;
    }
    /** Text wrapped into a width from a top-left point; returns its height. */
    float wrappedText (const juce::String& t, const juce::Font& f, juce::Colour c, float x, float y, float width) const
    {
        // Laid out even without a context, since the caller adds the returned height to y. The
        // minimum width of 10 is applied both here and in the drawing area, so a very narrow panel
        // wraps and draws alike.
        const auto layout = wrapped (t, f, c, width);
        if (g != nullptr)
            layout.draw (*g, {x, y, juce::jmax (10.0f, width), layout.getHeight ()});
        return layout.getHeight ();
    }

    juce::Path pillShape (juce::Rectangle<float> r, int shape) const
    {
        const float radius = 2.5f;
        const bool left = shape == allRound || shape == leftRound, right = shape == allRound || shape == rightRound;
        juce::Path p;
        // The four flags stand for top left, top right, bottom left and bottom right, hence left
        // and right twice.
        p.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), radius, radius, left, right, left,
                               right);
        return p;
    }

    void pill (juce::Rectangle<float> r, bool active, juce::Colour colour, int shape, bool hovered) const
    {
        if (g == nullptr)
            return;
        const auto path = pillShape (r, shape);
        // An active pill is the gradient alone: it skips the hover tint, the highlight and the
        // outline below, so hovered has no effect on it.
        if (active)
            return fillButtonGradient (*g, path, colour);
        auto top = Theme::get ().raisedBackground (), bottom = Theme::get ().shadedBackground ();
        // Moves both ends of the gradient a fifth of the way to white (1 - 1 / 1.25 = 0.2).
        if (hovered)
            top = top.interpolatedWith (juce::Colours::white, 1.0f - 1.0f / 1.25f),
            bottom = bottom.interpolatedWith (juce::Colours::white, 1.0f - 1.0f / 1.25f);
        g->setGradientFill ({top, 0.0f, r.getY (), bottom, 0.0f, r.getBottom (), false});
        g->fillPath (path);
        g->setColour (juce::Colour (0x15ffffff));
        // A faint one-pixel light line along the top edge, inset by a pixel at both ends to stay
        // off the rounded corners. It goes over the fill and under the outline.
        g->fillRect (r.getX () + 1.0f, r.getY (), r.getWidth () - 2.0f, 1.0f);
        g->setColour (juce::Colour (hovered ? 0xff64748b : 0xff475569));
        g->strokePath (path, juce::PathStrokeType (0.8f));
    }

    void label (const juce::String& t, juce::Rectangle<float> r, bool selected, bool enabled, float fontHeight,
                juce::Colour colour) const
    {
        // The order of the tests matters: disabled wins over selected, so a chosen but unavailable
        // option still reads grey. A selected label is fitted to the colour of its fill; a fully
        // transparent colour, such as {}, means there is no fill to fit and gives white.
        const auto c = ! enabled                 ? juce::Colour (0xff475569)
                       : ! selected              ? juce::Colour (0xff94a3b8)
                       : colour.getAlpha () != 0 ? contrastingTextColour (colour)
                                                 : juce::Colours::white;
        const auto font = fonts.get (RollFonts::ui, fontHeight);
        // A shadow one pixel lower lifts light text off its button. Dark text gets none, as black
        // under it would only blur it. The shadow must be drawn first, or it would cover the
        // label.
        if (labelBrightness (c) > 0.5f)
            text (t, r.translated (0.0f, 1.0f), font, juce::Colours::black.withAlpha (enabled ? 0.4f : 0.2f),
                  juce::Justification::centred);
        text (t, r, font, c, juce::Justification::centred);
    }

    /** Segments side by side; a disabled or selected one shows no hover look. */
    void segments (const juce::Rectangle<float>* rects, int count, int selected, const juce::StringArray& labels,
                   const bool* enabled, float fontHeight) const
    {
        if (g == nullptr)
            return;
        const auto colour = activeColour ();
        for (int i = 0; i < count; ++i)
        {
            const auto r = rects[i];
            // A null enabled array means that every segment can be chosen, as for the overlay's
            // own tabs.
            const bool on = enabled == nullptr || enabled[i];
            const int shape = count == 1 ? allRound : i == 0 ? leftRound : i == count - 1 ? rightRound : squareEnds;
            // The filled look needs both selected and enabled. If the selected option is disabled,
            // no segment in the group looks chosen.
            pill (r, on && i == selected, colour, shape, on && i != selected && over (r));
            // The divider sits on the left edge of the second and later segments. It is drawn
            // after this segment's pill, whose outline would otherwise cover it.
            if (i > 0 && r.getHeight () > 4.0f)
            {
                g->setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
                g->fillRect (r.getX (), r.getY () + 2.0f, 1.0f, r.getHeight () - 4.0f);
            }
            label (labels[i], r, i == selected, on, fontHeight, colour);
        }
    }

    void checkbox (juce::Rectangle<float> r, bool ticked, juce::Colour colour) const
    {
        if (g == nullptr)
            return;
        pill (r, ticked, colour, allRound, false);
        if (! ticked)
            return;
        // The tick is drawn on a 14 by 14 grid and d is one grid step, so it keeps its shape at
        // other box sizes. A box 28 wide gives d = 2 and a stroke 3.6 wide.
        const float d = r.getWidth () / 14.0f, x = r.getX (), y = r.getY ();
        juce::Path tick;
        tick.startNewSubPath (x + 3.0f * d, y + 7.0f * d);
        tick.lineTo (x + 6.0f * d, y + 10.0f * d);
        tick.lineTo (x + 11.0f * d, y + 3.5f * d);
        g->setColour (contrastingTextColour (colour));
        g->strokePath (tick,
                       juce::PathStrokeType (1.8f * d, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    /** A section's bold caption; moves y past it. */
    void sectionLabel (const juce::String& t, float x, float& y, float w) const
    {
        text (t, {x, y, w, 16.0f * s}, bold (11.0f), quietText ());
        // The step is 3 units more than the text's 16, which leaves a gap under the caption. It is
        // taken when measuring too, though nothing is drawn then.
        y += 19.0f * s;
    }

    /** Grey text right of a control when it fits before the panel's right edge, else wrapped under
        the control; returns the height it added under the control. */
    float hintBeside (const juce::String& t, float after, float y, float h, float left, float right) const
    {
        const auto f = regular (10.0f);
        // The same test runs with and without a context, so the measured row is as tall as the
        // painted one. A hint that fits lies within the row and adds nothing. Otherwise it starts
        // 2 units under the row, and the result includes that gap, so the caller just adds it to
        // the row's height.
        if (after + f.getStringWidthFloat (t) <= right)
        {
            text (t, {after, y, right - after, h}, f, quietText ());
            return 0.0f;
        }
        return 2.0f * s + wrappedText (t, f, quietText (), left + 6.0f * s, y + h + 2.0f * s, right - left - 6.0f * s);
    }

    /** Minus, the value and plus joined: the outer two hover, the value reads as chosen. */
    void stepper (juce::Rectangle<float> minus, juce::Rectangle<float> value, juce::Rectangle<float> plus,
                  const juce::String& shown) const
    {
        const auto colour = activeColour ();
        pill (minus, false, colour, leftRound, over (minus));
        pill (value, false, colour, squareEnds, false);
        pill (plus, false, colour, rightRound, over (plus));
        // The empty colour makes label use white for the selected text, since these pills are not
        // filled with the active colour. The character is the true minus sign, which matches the
        // plus in width better than a hyphen.
        label (juce::String::charToString ((juce::juce_wchar) 0x2212), minus, true, true, 13.0f, {});
        label ("+", plus, true, true, 13.0f, {});
        label (shown, value, true, true, 12.5f, {});
    }

    /** A label on the left and a segmented choice across the rest; returns the segments. */
    void optionRow (const juce::String& name, const juce::StringArray& options, const bool* enabled, int selected,
                    float x, float& y, float w, juce::Rectangle<float>* out) const
    {
        text (name, {x + 2.0f * s, y, 96.0f * s, 26.0f * s}, regular (11.5f), strongText ());
        // The names take a fixed column of 98 units, so the segments of different rows begin at
        // the same place, and the options share the rest equally. With s = 1 and w = 398, two
        // options are 150 wide and three are 100.
        const float left = x + 98.0f * s, each = (x + w - left) / (float) options.size ();
        // Room for three options, and a caller's out array must hold as many rectangles as there
        // are options. A longer list would write past the end of both.
        std::array<juce::Rectangle<float>, 3> rects{};
        // Filled before segments is called, because segments returns at once without a context and
        // the layout needs these rectangles. Entries of out past the last option are left
        // untouched.
        for (int o = 0; o < options.size (); ++o)
            rects[(size_t) o] = out[o] = {left + (float) o * each, y, each, 26.0f * s};
        segments (rects.data (), options.size (), selected, options, enabled, 12.5f);
        y += 26.0f * s + 8.0f * s;
    }

    /** A 14 px box, the label and its explanation (beside it, else on the next line); the whole row
        is one control. */
    juce::Rectangle<float> toggleRow (const juce::String& name, const juce::String& explanation, bool ticked, float x,
                                      float& y, float w) const
    {
        checkbox ({x + 2.0f * s, y + 4.0f * s, 14.0f * s, 14.0f * s}, ticked, activeColour ());
        const auto f = regular (11.5f);
        const float labelX = x + 24.0f * s, labelW = f.getStringWidthFloat (name) + 2.0f;
        text (name, {labelX, y, labelW, 22.0f * s}, f, strongText ());
        const auto small = regular (10.0f);
        const float after = labelX + labelW + 10.0f * s;
        float height = 22.0f * s;
        // The explanation goes beside the label if it ends within the row. If not, it wraps under
        // the label and the row grows by its height, which also enlarges the area that takes the
        // press.
        if (after + small.getStringWidthFloat (explanation) <= x + w)
            text (explanation, {after, y, x + w - after, 22.0f * s}, small, quietText ());
        else
            height += wrappedText (explanation, small, quietText (), labelX, y + 22.0f * s, x + w - labelX);
        const juce::Rectangle<float> row (x, y, w, height);
        // The 6 units between rows are added after the rectangle is made, so the gap belongs to
        // neither row.
        y += height + 6.0f * s;
        return row;
    }
};

// The index is the channel mode, 0 to 4, and is shared with the descriptions and hints below, the
// word list in exportDragSummary and the tests for modes 3 and 4. Reordering one of them means
// changing the others as well.
const char* const formatNames[] = {"Notes only", "Note steps", "Bend lane", "MPE", "Multi-channel"};
const char* const formatDescriptions[] = {
    "Just the notes, no bends.", "Each bend becomes a run of plain notes, one per semitone.",
    "Notes plus one shared pitch wheel, for synths without MPE.", "Every note bends and moves on its own.",
    "Each note keeps its own MIDI channel."};
const char* const formatHints[] = {"Notation, sharing", "FL piano roll, any synth", "Most synths",
                                   "Ableton, Bitwig, Cubase, REAPER", "Hardware, FL per-channel import"};

// Paints one row into a rectangle whose height the caller has already worked out. descriptionWidth
// must be the width used for that height, or the text could wrap to more lines than the row has
// room for.
void paintFormatRow (const Pen& p, int i, bool selected, juce::Rectangle<float> r, float descriptionWidth)
{
    if (p.g == nullptr)
        return;
    const float s = p.s;
    const auto play = Theme::get ().playColour ();
    auto& g = *p.g;
    // The chosen row uses the lighter hover look and a stripe in the play colour instead of a
    // filled pill. A row under the pointer gets the plain pill, and the rest have no background.
    if (selected)
    {
        p.pill (r, false, play, allRound, true);
        g.setColour (play);
        g.fillRect (r.getX () + 1.0f, r.getY () + 3.0f * s, 2.0f * s, r.getHeight () - 6.0f * s);
    }
    else if (p.over (r))
    {
        p.pill (r, false, play, allRound, false);
    }
    const juce::Rectangle<float> radio (r.getX () + 9.0f * s, r.getY () + 9.0f * s, 12.0f * s, 12.0f * s);
    g.setColour (selected ? play : juce::Colour (0xff475569));
    g.drawEllipse (radio, 1.4f * s);
    if (selected)
        g.fillEllipse (radio.reduced (3.2f * s));

    const auto nameFont = p.bold (12.0f);
    const float nameX = r.getX () + 27.0f * s, nameW = nameFont.getStringWidthFloat (formatNames[i]);
    const juce::Rectangle<float> nameLine (nameX, r.getY () + 5.0f * s, nameW + 2.0f, 20.0f * s);
    // The chosen row's pill stays light in the Light theme: its texts take the theme's dark ones.
    const bool light = Theme::get ().isLight ();
    p.text (formatNames[i], nameLine, nameFont, selected && ! light ? juce::Colours::white : strongText ());
    // Follows the right end of what is drawn on the name line: first the name, then the badge if
    // there is one. The hint is placed against it.
    float taken = nameLine.getRight ();
    if (i == 3)
    {
        const auto accent = Theme::get ().accent ();
        const auto badgeFont = p.bold (8.0f);
        const juce::String badge ("RECOMMENDED");
        const juce::Rectangle<float> box (taken + 8.0f * s, nameLine.getCentreY () - 7.0f * s,
                                          badgeFont.getStringWidthFloat (badge) + 12.0f * s, 14.0f * s);
        g.setColour (accent.withAlpha (0.18f));
        g.fillRoundedRectangle (box, 3.0f * s);
        g.setColour (accent.withAlpha (0.55f));
        g.drawRoundedRectangle (box, 3.0f * s, 1.0f);
        p.text (badge, box, badgeFont, accent, juce::Justification::centred);
        taken = box.getRight ();
    }
    const auto hintFont = p.regular (10.5f);
    const float hintRight = r.getRight () - 11.0f * s, hintW = hintFont.getStringWidthFloat (formatHints[i]);
    // The hint is right-aligned and left out when it would come closer than 8 units to the name or
    // badge. It never wraps, so the row's height does not depend on it.
    if (taken + 8.0f * s + hintW <= hintRight)
        p.text (formatHints[i], {hintRight - hintW - 2.0f, nameLine.getY (), hintW + 2.0f, nameLine.getHeight ()},
                hintFont, selected && ! light ? juce::Colour (0xffcbd5e1) : Theme::get ().secondaryTextColour (),
                juce::Justification::centredRight);
    if (selected)
        p.wrappedText (formatDescriptions[i], p.regular (10.5f), juce::Colour (0xff94a3b8), nameX,
                       r.getY () + 25.0f * s, descriptionWidth);
}
} // namespace

// Runs through the MIDI tab from top and returns the height used. g and table may each be null:
// the frame is sized with neither, the layout passes a table and the painter a context. Positions
// are relative to x and top and wrapping depends on w, so a height measured at the origin holds
// wherever the panel ends up.
float paintMidiExportTab (const ExportOverlayParts& parts, juce::Graphics* g, float x, float top, float w,
                          ExportOverlayLayout* table, int mode, juce::Point<float> pointer)
{
    const float s = overlayScale (parts);
    const Pen p{g, s, pointer, RollFonts::installed (s)};
    const auto& settings = AppSettings::instance ();
    // A negative mode means the format now in use. A mode from 0 to 4 measures the tab as if that
    // format were chosen, without touching the settings.
    const int m = mode < 0 ? exportOverlayChannelMode (parts) : juce::jlimit (0, 4, mode);
    const auto play = Theme::get ().playColour ();
    const float right = x + w;
    float y = top;

    p.sectionLabel ("Format", x, y, w);
    // The description starts 27 units into the row, under the name, and stops 5 units before its
    // right edge, which makes the 32 taken off here.
    const float descriptionWidth = juce::jmax (10.0f, w - 32.0f * s);
    for (int i = 0; i < 5; ++i)
    {
        const bool selected = i == m;
        // A closed row is 30 units high; the chosen one grows by 2 units and its wrapped
        // description. With s = 1 and a description 13 high that makes 45, and the next row starts
        // 46 further down.
        float height = 30.0f * s;
        if (selected)
            height +=
                2.0f * s + Pen::wrapped (formatDescriptions[i], p.regular (10.5f), {}, descriptionWidth).getHeight ();
        const juce::Rectangle<float> row (x, y, w, height);
        if (table != nullptr)
        {
            table->formats[(size_t) i] = row;
            if (selected)
                table->formatDescription = {x + 27.0f * s, y + 25.0f * s, descriptionWidth, height - 27.0f * s};
        }
        paintFormatRow (p, i, selected, row, descriptionWidth);
        y += height + 1.0f * s;
    }

    y += 8.0f * s;
    p.sectionLabel ("Range", x, y, w);
    const auto facts = exportRangeFacts (parts);
    bool enabled[4];
    std::array<juce::Rectangle<float>, 4> ranges;
    for (int k = 0; k < 4; ++k)
    {
        enabled[k] = hasExportRange (k, facts);
        ranges[(size_t) k] = {x + (float) k * w / 4.0f, y, w / 4.0f, 26.0f * s};
    }
    if (table != nullptr)
        table->ranges = ranges;
    const int stored = juce::jlimit (0, 3, settings.exportMidiRange);
    // If the stored range does not exist at the moment, ALL is shown as chosen. The setting itself
    // is left alone, so the stored choice shows again once its range is back.
    p.segments (ranges.data (), 4, enabled[stored] ? stored : 0, {"ALL", "LOOP", "SELECTION", "SONG"}, enabled, 12.5f);
    y += 26.0f * s;
    const int refused = parts.overlay.refusedMidiRange;
    // The range is checked again here because the refusal outlives the press: when the loop,
    // selection or song it asked for has appeared since, the text goes away by itself. The bounds
    // also keep the -1 for none from being used as an index.
    if (refused >= 1 && refused <= 3 && ! enabled[refused])
    {
        y += 5.0f * s;
        y += p.wrappedText (ExportOverlay::refusalText (refused), p.regular (10.5f),
                            Theme::get ().secondaryTextColour (), x + 2.0f * s, y, w - 4.0f * s);
    }

    if (exportShowsBendRange (m))
    {
        y += 12.0f * s;
        if (g != nullptr)
        {
            g->setColour (Theme::get ().raisedBackground ().withAlpha ((juce::uint8) 0x66));
            g->fillRect (x, y, w, 1.0f);
        }
        y += 10.0f * s;
        p.text ("Pitch bend range", {x + 6.0f * s, y, 128.0f * s, 24.0f * s}, p.regular (11.5f), strongText ());
        // Three boxes without gaps. With s = 1 and x = 0, minus runs from 134 to 156, the value to
        // 212 and plus to 234, and the hint starts at 244. They are 22 high in a row of 24, hence
        // the y + s.
        const juce::Rectangle<float> minus (x + 134.0f * s, y + s, 22.0f * s, 22.0f * s);
        const juce::Rectangle<float> value (minus.getRight (), y + s, 56.0f * s, 22.0f * s);
        const juce::Rectangle<float> plus (value.getRight (), y + s, 22.0f * s, 22.0f * s);
        if (table != nullptr)
            table->bendMinus = minus, table->bendPlus = plus;
        p.stepper (minus, value, plus, juce::String (clampBendRange (settings.exportBendRange)) + " ST");
        // Modes 3 and 4, MPE and Multi-channel, get the hint that names 48. The two texts differ
        // in length, so one may wrap where the other fits, and extra carries that into the row's
        // height.
        const float extra =
            p.hintBeside (m > 2 ? "Match your synth (MPE synths: usually 48)" : "Match your synth's bend range",
                          plus.getRight () + 10.0f * s, y, 24.0f * s, x, right);
        y += 24.0f * s + extra + 8.0f * s;
    }

    if (exportShowsExpression (m))
    {
        p.text ("Expression", {x + 6.0f * s, y, 128.0f * s, 24.0f * s}, p.regular (11.5f), Theme::get ().textColour ());
        // In the order of the names below and of the first three entries of the table's switches,
        // which the press handler reads by index.
        const bool on[] = {settings.exportIncludePressure, settings.exportIncludeSlide, settings.exportIncludePan};
        const char* const names[] = {"PRESSURE", "SLIDE", "PAN"};
        const auto toggleFont = p.fonts.get (RollFonts::ui, 11.5f);
        float toggleX = x + 134.0f * s;
        for (size_t i = 0; i < 3; ++i)
        {
            // As wide as its label plus 22 units, so where a toggle starts depends on the labels
            // before it. These widths are measured in the same way when the table is filled and
            // when the tab is painted.
            const juce::Rectangle<float> r (toggleX, y + s, toggleFont.getStringWidthFloat (names[i]) + 22.0f * s,
                                            22.0f * s);
            if (table != nullptr)
                table->switches[i] = r;
            p.pill (r, on[i], play, allRound, ! on[i] && p.over (r));
            if (on[i])
            {
                const auto ink = contrastingTextColour (play);
                if (labelBrightness (ink) > 0.5f)
                    p.text (names[i], r.translated (0.0f, 1.0f), toggleFont,
                            juce::Colours::black.withAlpha ((juce::uint8) 0x66), juce::Justification::centred);
                p.text (names[i], r, toggleFont, ink, juce::Justification::centred);
            }
            else
            {
                p.text (names[i], r, toggleFont, juce::Colour (0xff94a3b8), juce::Justification::centred);
            }
            toggleX = r.getRight () + 5.0f * s;
        }
        float extra = p.hintBeside ("aftertouch, CC74, CC10", toggleX, y, 24.0f * s, x, right);
        y += 24.0f * s + extra + 8.0f * s;

        const juce::Rectangle<float> box (x + 6.0f * s, y + 5.0f * s, 14.0f * s, 14.0f * s);
        p.checkbox (box, settings.exportOneTrackPerChannel, play);
        const auto labelFont = p.regular (11.5f);
        const juce::String label ("One track per channel");
        const float labelX = box.getRight () + 8.0f * s, labelW = labelFont.getStringWidthFloat (label) + 2.0f;
        p.text (label, {labelX, y, labelW, 24.0f * s}, labelFont, strongText ());
        extra = p.hintBeside ("FL, Logic and REAPER split channels into tracks", labelX + labelW + 10.0f * s, y,
                              24.0f * s, x, right);
        // The whole row is the control, including a hint that wrapped under it, so a press on the
        // text counts as well as one on the box.
        if (table != nullptr)
            table->switches[3] = {x, y, w, 24.0f * s + extra};
        y += 24.0f * s + extra;
    }

    // This line needs a host to give the channel range. Without one it is left out in the
    // measuring pass and the painting pass alike, so no gap remains.
    if (const RollSoundHost* host = parts.ctx.host (); host != nullptr && m == 4)
    {
        y += 8.0f * s;
        const auto [first, last] = host->multiChannelRange ();
        const float height = p.wrappedText ("Notes on Auto rotate over channels " + juce::String (first) + "-"
                                                + juce::String (last) + "; notes with a channel keep it.",
                                            p.regular (10.0f), quietText (), x + 6.0f * s, y, w - 12.0f * s);
        if (table != nullptr)
            table->channelNote = {x + 6.0f * s, y, w - 12.0f * s, height};
        y += height;
    }
    return y - top;
}

void paintDragToDawCard (const ExportOverlayParts& parts, juce::Graphics& graphics, juce::Rectangle<float> card,
                         juce::Point<float> pointer)
{
    const float s = overlayScale (parts);
    const Pen p{&graphics, s, pointer, RollFonts::installed (s)};
    auto& g = graphics;
    const auto play = Theme::get ().playColour ();
    const bool hovered = p.over (card);
    p.pill (card, false, play, allRound, hovered);
    if (hovered)
    {
        juce::Path outline;
        outline.addRoundedRectangle (card.reduced (1.5f), 2.5f);
        // Dashes of 5 units with gaps of 4, shown while the pointer is over the card.
        const float dashes[] = {5.0f * s, 4.0f * s};
        juce::Path dashed;
        juce::PathStrokeType (1.2f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (play);
        g.fillPath (dashed);
    }
    const auto ink = hovered ? play : juce::Colour (0xff94a3b8);
    g.setColour (ink);
    const float gripX = card.getX () + 12.0f * s, midY = card.getCentreY ();
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 3; ++row)
            g.fillRect (gripX + (float) col * 5.0f * s, midY + ((float) row - 1.0f) * 5.0f * s - 1.25f * s, 2.5f * s,
                        2.5f * s);
    // The grip is 7.5 units wide (a 5 unit step plus a 2.5 unit dot) and a gap of 10 follows. With
    // s = 1 the grip starts 12 into the card, the arrow at 29.5 and the text at 54.5.
    const float glyphX = gripX + 7.5f * s + 10.0f * s;
    juce::Path glyph;
    glyph.startNewSubPath (glyphX + 6.5f * s, midY - 8.0f * s);
    glyph.lineTo (glyphX + 6.5f * s, midY + 3.0f * s);
    glyph.startNewSubPath (glyphX + 2.5f * s, midY - 1.0f * s);
    glyph.lineTo (glyphX + 6.5f * s, midY + 3.0f * s);
    glyph.lineTo (glyphX + 10.5f * s, midY - 1.0f * s);
    glyph.startNewSubPath (glyphX, midY + 7.0f * s);
    glyph.lineTo (glyphX + 13.0f * s, midY + 7.0f * s);
    g.strokePath (glyph, juce::PathStrokeType (1.7f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float textX = glyphX + 13.0f * s + 12.0f * s, textW = card.getRight () - 8.0f * s - textX;
    p.text ("Drag to your DAW", {textX, card.getY () + 4.0f * s, textW, card.getHeight () * 0.5f - 4.0f * s},
            p.bold (12.0f), hovered ? play : (Theme::get ().isLight () ? strongText () : juce::Colours::white),
            juce::Justification::bottomLeft);
    const auto font = p.regular (10.0f);
    // The summary gets the very font and width it is drawn with, so the wording it picks is one
    // that fits this card.
    p.text (exportDragSummary (parts, font, textW), {textX, card.getCentreY (), textW, card.getHeight () * 0.5f}, font,
            juce::Colour (0xff94a3b8), juce::Justification::topLeft);
}

float paintAudioExportTab (const ExportOverlayParts& parts, juce::Graphics* g, float x, float top, float w,
                           ExportOverlayLayout* table, juce::Point<float> pointer)
{
    const auto& overlay = parts.overlay;
    // An empty callback counts as yes. When the roll has nowhere to send a render, the tab has no
    // height and the table is not written, so its options stay empty rectangles that take no
    // press.
    if (overlay.hasAudioTarget && ! overlay.hasAudioTarget ())
        return 0.0f; // no options to show
    const float s = overlayScale (parts);
    const Pen p{g, s, pointer, RollFonts::installed (s)};
    const auto& o = overlay.audioOptions;
    float y = top;

    if (overlay.canRender && ! overlay.canRender ())
    {
        const juce::String warning ("Load a synth, the built-in synth or the sampler to render audio.");
        const auto font = p.bold (11.0f);
        const juce::Colour amber (0xfff59e0b);
        const auto text = Pen::wrapped (warning, font, amber, w - 24.0f * s);
        // The box takes its height from text wrapped at the same width, w less 24 units, as the
        // drawing below. The warning pushes the rest of the tab down, so the controls move when
        // canRender changes its answer.
        const juce::Rectangle<float> box (x, y, w, text.getHeight () + 16.0f * s);
        if (g != nullptr)
        {
            g->setColour (juce::Colour (0x24f59e0b));
            g->fillRoundedRectangle (box, 5.0f * s);
            g->setColour (juce::Colour (0xb2f59e0b));
            g->drawRoundedRectangle (box.reduced (0.5f), 5.0f * s, 1.0f);
            p.wrappedText (warning, font, amber, x + 12.0f * s, y + 4.0f * s, w - 24.0f * s);
        }
        y += box.getHeight () + 12.0f * s;
    }

    // Starts out empty because the Format row has two options: its third rectangle stays empty and
    // contains no point.
    std::array<std::array<juce::Rectangle<float>, 3>, 4> options{};
    const bool all[] = {true, true, true};
    {
        // 32-bit float is off while the format is 1, FLAC. If the depth is still 32 then, that row
        // shows no option as chosen.
        const bool depths[] = {true, true, o.format != 1};
        const bool ranges[] = {true, audioRangeAvailable (parts, 1), audioRangeAvailable (parts, 2)};
        const int range = juce::jlimit (0, 2, o.range);
        p.optionRow ("Format", {"WAV", "FLAC"}, all, o.format == 1 ? 1 : 0, x, y, w, options[0].data ());
        p.optionRow ("Bit depth", {"16-bit", "24-bit", "32 float"}, depths,
                     o.bitDepth == 16   ? 0
                     : o.bitDepth == 24 ? 1
                                        : 2,
                     x, y, w, options[1].data ());
        // Limits between the offered rates instead of exact matches, so that an odd value still
        // picks a neighbour: 44100 gives the first, 48000 the second, 96000 the third, and 50000
        // would show as 48k.
        p.optionRow ("Sample rate", {"44.1k", "48k", "96k"}, all,
                     o.sampleRate < 46000   ? 0
                     : o.sampleRate < 72000 ? 1
                                            : 2,
                     x, y, w, options[2].data ());
        p.optionRow ("Range", {"All", "Loop", "Selection"}, ranges, ranges[range] ? range : 0, x, y, w,
                     options[3].data ());
    }

    p.text ("Tail", {x + 2.0f * s, y, 96.0f * s, 26.0f * s}, p.regular (11.5f), strongText ());
    const juce::Rectangle<float> minus (x + 96.0f * s, y + s, 24.0f * s, 24.0f * s);
    const juce::Rectangle<float> value (x + 120.0f * s, y + s, 62.0f * s, 24.0f * s);
    const juce::Rectangle<float> plus (x + 182.0f * s, y + s, 24.0f * s, 24.0f * s);
    p.stepper (minus, value, plus, juce::String (o.tailSeconds, 1) + " S");
    {
        const juce::String hint ("after the last note, for reverb and delay tails");
        const auto f = p.regular (10.0f);
        const float after = plus.getRight () + 10.0f * s;
        // Unlike hintBeside, this hint is dropped when it does not fit, so the row has the same
        // height either way.
        if (after + f.getStringWidthFloat (hint) <= x + w)
            p.text (hint, {after, y, x + w - after, 26.0f * s}, f, quietText ());
    }
    y += 8.0f * s + 26.0f * s + 2.0f * s;

    // toggleRow moves y, so the order of these two calls is the order on screen. The rectangles
    // they return cover the whole rows.
    const auto normalize = p.toggleRow ("Normalize peak to -1 dB", "loudest peak at -1 dBFS", o.normalize, x, y, w);
    const auto effects = p.toggleRow ("Include effects and master level", "off: a dry stem at the synth's own level",
                                      o.includeEffects, x, y, w);
    if (table != nullptr)
    {
        table->audioOptions = options;
        table->tailMinus = minus, table->tailPlus = plus;
        table->normalize = normalize, table->includeEffects = effects;
    }
    return y - top;
}

// Gathers what hasExportRange needs to decide which ranges exist. The MIDI tab, the audio tab and
// the drag summary all ask through here, so they agree on it.
ExportRangeFacts exportRangeFacts (const ExportOverlayParts& parts)
{
    const auto& view = parts.ctx.view;
    ExportRangeFacts facts;
    // The timeline's length: the loop's end (its markers' own, else bounded by the content) while
    // the loop is on, and no end while it is off, whatever end the markers keep.
    facts.timelineLengthBeats = view.timelineLengthBeats ();
    facts.loopStartBeat = view.loopRangeOn ? view.loopRangeStart : 0.0;
    // selectedRange stays unset without a selection, which keeps "nothing selected" apart from a
    // selection that starts at beat 0.
    if (! view.selectedNoteIds.empty ())
    {
        const auto bounds = selectionBounds (view.notes, view.selectedNoteIds);
        facts.selectedRange = std::make_pair (bounds.minStart, bounds.maxEnd);
    }
    facts.songArrangementPlays = view.songArrangementPlays;
    return facts;
}

bool audioRangeAvailable (const ExportOverlayParts& parts, int kind)
{
    if (kind == 1)
        return exportRangeFacts (parts).timelineLengthBeats <= 100000.0;
    if (kind == 2)
        return hasExportRange (2, exportRangeFacts (parts));
    return true;
}

int exportOverlayChannelMode (const ExportOverlayParts& parts)
{
    // Asks the drag-out for its options instead of reading a setting, so the format shown is the
    // one a drag would use. The limits matter because the result is used as an index into the
    // arrays of names and words.
    return juce::jlimit (0, 4, parts.dragOut.makeMidiExportOptions ().channelMode);
}

// Builds the summary in three lengths and returns the longest that fits. In MPE at 48 semitones
// with 12 notes that is "12 notes · MPE ±48 · whole sketch", then "MPE ±48 · whole sketch", then
// "MPE ±48".
juce::String exportDragSummary (const ExportOverlayParts& parts, const juce::Font& font, float width)
{
    const auto& settings = AppSettings::instance ();
    const auto facts = exportRangeFacts (parts);
    const int stored = juce::jlimit (0, 3, settings.exportMidiRange);
    const int range = hasExportRange (stored, facts) ? stored : 0;
    const int mode = exportOverlayChannelMode (parts);

    // The last three end in a space because the bend range is added to them. Modes 0 and 1 have no
    // pitch wheel range to show and are used as they stand.
    juce::String words[] = {"notes only", "note steps", "bend lane ", "MPE ", "multi-channel "};
    auto modeWord = words[mode];
    if (mode > 1)
        modeWord << juce::String::charToString ((juce::juce_wchar) 0x00b1) << clampBendRange (settings.exportBendRange);
    const char* const rangeWords[] = {"whole sketch", "loop", "selection", "the song"};
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const auto short1 = modeWord + dot + rangeWords[range];
    juce::String full = short1;
    // The song range gets no note count, since the notes counted here are those of the current
    // view.
    if (range != 3)
    {
        const auto& view = parts.ctx.view;
        int count = 0;
        for (const auto& n : view.notes)
            if (! n.ghosted
                && (range == 0 || (range == 1 && n.start >= facts.loopStartBeat && n.start < facts.timelineLengthBeats)
                    || (range == 2 && view.selectedNoteIds.count (n.id) > 0)))
                ++count;
        full = juce::String (count) + (count == 1 ? " note" : " notes") + dot + short1;
    }
    if (font.getStringWidthFloat (full) <= width)
        return full;
    // The format alone is the last resort and is returned even if it is too wide; the text drawing
    // then squeezes or cuts it.
    return font.getStringWidthFloat (short1) <= width ? short1 : modeWord;
}

std::optional<juce::MouseCursor::StandardCursorType> exportOverlayHover (const ExportOverlayParts& parts,
                                                                         juce::Point<float> pointer)
{
    const auto& overlay = parts.overlay;
    const auto l = overlay.layout ();
    // Hover looks are painted from the pointer's position, so the whole frame is repainted on a
    // move. This comes before the early returns, so that a control loses its hover look when the
    // pointer leaves the frame.
    parts.ctx.surface.repaint (l.frame.getSmallestIntegerContainer ().expanded (4));
    // Outside the frame the MIDI tab leaves the cursor as it was; the other tabs show the arrow.
    if (! l.frame.contains (pointer))
        return overlay.tab == ExportOverlay::midi
                   ? std::nullopt
                   : std::optional<juce::MouseCursor::StandardCursorType> (juce::MouseCursor::NormalCursor);
    const int mode = exportOverlayChannelMode (parts);
    std::vector<juce::Rectangle<float>> controls{l.closeBox, l.tabs[0], l.tabs[1], l.tabs[2]};
    if (overlay.tab == ExportOverlay::midi)
    {
        // Tested before the other controls because the card has its own cursor, which tells that
        // it is dragged and not clicked.
        if (l.dragOut.contains (pointer))
            return juce::MouseCursor::DraggingHandCursor;
        controls.insert (controls.end (), l.formats.begin (), l.formats.end ());
        controls.insert (controls.end (), l.ranges.begin (), l.ranges.end ());
        if (exportShowsBendRange (mode))
            controls.insert (controls.end (), {l.bendMinus, l.bendPlus});
        if (exportShowsExpression (mode))
            controls.insert (controls.end (), l.switches.begin (), l.switches.end ());
        controls.insert (controls.end (), {l.midiCancel, l.exportToFile});
    }
    else if (overlay.tab == ExportOverlay::audio)
    {
        for (const auto& row : l.audioOptions)
            controls.insert (controls.end (), row.begin (), row.end ());
        controls.insert (controls.end (), {l.tailMinus, l.tailPlus, l.normalize, l.includeEffects, l.render});
    }
    else
    {
        controls.insert (controls.end (), {l.sketchCancel, l.saveSketch});
    }
    // Controls that are cut off or belong to another format have empty rectangles, which contain
    // no point, so they need no test of their own.
    for (const auto& r : controls)
        if (r.contains (pointer))
            return juce::MouseCursor::PointingHandCursor;
    return juce::MouseCursor::NormalCursor;
}

namespace
{
// The frame's own height around a tab's content: header, tabs and footer.
float frameAround (float s)
{
    // 84 fixed pixels for the title and tabs, 60 scaled units for the footer and 14 of space under
    // the content: 158 at scale 1 and 232 at scale 2. The title and tabs do not scale, so s must
    // not be applied to the 84.
    return 14.0f * s + 84.0f + 60.0f * s;
}

// Where a tab's content is drawn: under the tabs, above the footer.
juce::Rectangle<int> contentClip (juce::Rectangle<float> frame, float s)
{
    // Uses the same 84 and 60 * s as frameAround. If one of them changes, the other has to follow,
    // or content would be cut off or run into the footer.
    const float top = frame.getY () + 84.0f, bottom = frame.getBottom () - 60.0f * s;
    return juce::Rectangle<float> (frame.getX (), top, frame.getWidth (), bottom - top).toNearestInt ();
}
} // namespace

juce::Rectangle<float> exportOverlayLayout (const ExportOverlayParts& parts)
{
    const auto& geometry = parts.ctx.view.geometry;
    const int W = geometry.width, H = geometry.height;
    const float s = overlayScale (parts);
    const int tab = juce::jlimit (0, 2, parts.overlay.tab);
    // 560 scaled units, or the roll's width less 24 if that is smaller, though the roll's limit
    // does not go under 320. At scale 1 a roll 800 wide gives 560, one 500 wide gives 476 and one
    // 300 wide gives 320.
    const int width = juce::jmin (juce::jmax (320, W - 24), (int) std::floor (560.0f * s));
    // 20 pixels of margin on both sides. The layout and the painter start at x + 20 with w - 40; a
    // different width here would wrap the text differently and make the frame too short or too
    // tall.
    const float content = (float) width - 40.0f;
    const int maxH = juce::jmax (200, H - 16);
    const auto capped = [maxH] (float wanted) { return juce::jmin (maxH, (int) std::ceil (wanted)); };
    const int audio = capped (frameAround (s) + paintAudioExportTab (parts, nullptr, 0.0f, 0.0f, content, nullptr, {}));
    const int h1 = capped (paintMidiExportTab (parts, nullptr, 0.0f, 0.0f, content, nullptr, -1, {}) + frameAround (s));
    const int h4 = capped (paintMidiExportTab (parts, nullptr, 0.0f, 0.0f, content, nullptr, 4, {}) + frameAround (s));
    // The sketch tab has a fixed size of 520 by 430 that ignores the scale, so the heights
    // measured above play no part in it.
    if (tab == ExportOverlay::sketch)
        return {(float) ((W - 520) / 2), (float) ((H - 430) / 2), 520.0f, 430.0f};
    const int x = (W - width) / 2;
    if (tab == ExportOverlay::audio)
        return {(float) x, (float) ((H - audio) / 2), (float) width, (float) audio};
    // The MIDI panel's top stays put across formats: it is placed as if the tallest one showed.
    const int top = juce::jmax (8, H / 2 - juce::jmax (h1, h4) / 2);
    return {(float) x, (float) top, (float) width, (float) h1};
}

ExportOverlayLayout exportOverlayTables (const ExportOverlayParts& parts)
{
    ExportOverlayLayout l;
    const float s = overlayScale (parts);
    const auto f = l.frame = exportOverlayLayout (parts);
    const float x = f.getX (), y = f.getY (), w = f.getWidth (), h = f.getHeight ();
    l.closeBox = {x + w - 30.0f, y + 8.0f, 20.0f, 20.0f};
    for (size_t i = 0; i < l.tabs.size (); ++i)
        l.tabs[i] = {x + 16.0f + 100.0f * (float) i, y + 44.0f, 100.0f, 28.0f};
    const int tab = juce::jlimit (0, 2, parts.overlay.tab);
    // Returns before the other tabs' controls are set, so their rectangles stay empty and take no
    // press.
    if (tab == ExportOverlay::sketch)
    {
        l.sketchCancel = {x + 20.0f, y + h - 40.0f, 130.0f, 32.0f};
        l.saveSketch = {x + w - 150.0f, y + h - 40.0f, 130.0f, 32.0f};
        return l;
    }
    const float bottom = y + h - 60.0f * s;
    const juce::Rectangle<float> button (x + w - 140.0f * s - 20.0f, bottom + 4.0f * s, 140.0f * s, 40.0f * s);
    // The same origin, width and mode as the painting calls in paintExportOverlay. The pointer
    // does not matter here, since nothing is drawn.
    if (tab == ExportOverlay::midi)
        paintMidiExportTab (parts, nullptr, x + 20.0f, y + 84.0f, w - 40.0f, &l, -1, {});
    else
        paintAudioExportTab (parts, nullptr, x + 20.0f, y + 84.0f, w - 40.0f, &l, {});
    // A panel capped to the roll cuts its content off above the footer: what is not drawn takes
    // no press (a cut-off row must not act through the footer's buttons).
    const auto shown = contentClip (f, s).toFloat ();
    // A row that is partly cut off keeps the part that shows; one wholly outside becomes empty.
    // The footer buttons are set after this step, as they lie below the area and would be cut away
    // by it.
    const auto cut = [&shown] (juce::Rectangle<float>& r) { r = r.getIntersection (shown); };
    const auto cutAll = [&cut] (auto& group)
    {
        for (auto& r : group)
            cut (r);
    };
    cutAll (l.formats);
    cutAll (l.ranges);
    cutAll (l.switches);
    for (auto& row : l.audioOptions)
        cutAll (row);
    for (auto* r : {&l.formatDescription, &l.bendMinus, &l.bendPlus, &l.channelNote, &l.tailMinus, &l.tailPlus,
                    &l.normalize, &l.includeEffects})
        cut (*r);
    if (tab == ExportOverlay::midi)
    {
        l.exportToFile = button;
        // The footer is laid out from the right. With s = 1 and w = 560 the export button starts
        // at x + 400, Cancel at x + 280, and the drag card takes x + 20 to x + 270. On a narrow
        // panel the card shrinks, down to a width of 0.
        l.midiCancel = {button.getX () - 10.0f * s - 110.0f * s, button.getY (), 110.0f * s, 40.0f * s};
        l.dragOut = {x + 20.0f, button.getY (), juce::jmax (0.0f, l.midiCancel.getX () - 10.0f * s - (x + 20.0f)),
                     40.0f * s};
    }
    else
        l.render = button;
    return l;
}

void paintExportOverlay (const ExportOverlayParts& parts, juce::Graphics& g, juce::Point<float> pointer)
{
    const auto& overlay = parts.overlay;
    if (! overlay.isOpen ())
        return;
    const auto l = overlay.layout ();
    const float s = overlayScale (parts);
    const Pen p{&g, s, pointer, RollFonts::installed (s)};
    const auto& theme = Theme::get ();

    // Dims the whole roll. It must come first, as the panel is painted over it.
    g.setColour (juce::Colour (0xbb0a0a14));
    g.fillRect (parts.ctx.surface.getLocalBounds ());
    const auto f = l.frame;
    const float x = f.getX (), y = f.getY (), w = f.getWidth ();
    g.setColour (theme.shadedBackground ());
    g.fillRoundedRectangle (f, 8.0f);
    g.setColour (theme.raisedBackground ());
    g.drawRoundedRectangle (f, 8.0f, 1.0f);
    juce::Path band;
    band.addRoundedRectangle (x, y, w, 36.0f, 8.0f, 8.0f, true, true, false, false);
    g.setColour (theme.currentSkin ().topBarBackground ());
    g.fillPath (band);
    g.setColour (theme.raisedBackground ());
    g.fillRect (x, y + 36.0f, w, 1.0f);
    p.text ("Export", {x + 16.0f, y, w - 50.0f, 36.0f}, p.bold (14.0f), theme.textColour ());
    drawCloseGlyph (g, l.closeBox, p.over (l.closeBox));

    const int tab = juce::jlimit (0, 2, overlay.tab);
    p.segments (l.tabs.data (), 3, tab, {"MIDI", "AUDIO", "SKETCH"}, nullptr, 12.5f);

    const auto accent = theme.accent ();
    if (tab == ExportOverlay::sketch)
    {
        const auto secondary = theme.secondaryTextColour ();
        p.text ("Sketch Export", {x + 20.0f, y + 84.0f, 200.0f, 18.0f}, p.bold (11.0f), secondary);
        p.text ("Save as .qv (native Quirkstave format)", {x + 28.0f, y + 112.0f, 400.0f, 18.0f}, p.regular (12.0f),
                theme.textColour ());
        p.text ("Preserves all notes, pitch curves, expression data,", {x + 28.0f, y + 136.0f, 400.0f, 14.0f},
                p.regular (10.5f), secondary);
        p.text ("colors, gradients, chop settings, and CC automation.", {x + 28.0f, y + 152.0f, 400.0f, 14.0f},
                p.regular (10.5f), secondary);
        p.pill (l.sketchCancel, false, accent, allRound, p.over (l.sketchCancel));
        p.label ("CANCEL", l.sketchCancel, false, true, 13.0f, accent);
        p.pill (l.saveSketch, true, accent, allRound, false);
        p.label ("SAVE SKETCH", l.saveSketch, true, true, 13.0f, accent);
        return;
    }

    {
        // The clip lasts for this inner block only. The footer lies below it, so painting the
        // footer before the clip is undone would show nothing.
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (contentClip (f, s));
        // No table is passed: the rectangles came from layout () above, and this pass just has to
        // land on them.
        if (tab == ExportOverlay::midi)
            paintMidiExportTab (parts, &g, x + 20.0f, y + 84.0f, w - 40.0f, nullptr, -1, pointer);
        else
            paintAudioExportTab (parts, &g, x + 20.0f, y + 84.0f, w - 40.0f, nullptr, pointer);
    }
    if (tab == ExportOverlay::midi)
    {
        paintDragToDawCard (parts, g, l.dragOut, pointer);
        p.pill (l.midiCancel, false, accent, allRound, p.over (l.midiCancel));
        p.label ("CANCEL", l.midiCancel, false, true, 13.0f, accent);
        fillButtonGradient (g, p.pillShape (l.exportToFile, allRound), accent);
        p.label ("EXPORT TO FILE", l.exportToFile, true, true, 13.5f, accent);
        return;
    }
    // An empty canRender counts as yes. When a render could make no sound, the button loses its
    // fill and its label turns grey.
    const bool renders = ! overlay.canRender || overlay.canRender ();
    const juce::Rectangle<float> beside (x + 20.0f, l.render.getY (), l.render.getX () - 10.0f * s - (x + 20.0f),
                                         40.0f * s);
    // A refused range says why where the estimate stands, until the next choice.
    if (overlay.audioStatus.isNotEmpty ())
        p.text (overlay.audioStatus, beside, p.regular (10.5f), juce::Colour (0xfff59e0b));
    else if (parts.ctx.calls.windowCallbacks ().renderEstimateText)
        p.text (parts.ctx.calls.windowCallbacks ().renderEstimateText (), beside, p.regular (10.5f),
                theme.secondaryTextColour ());
    p.pill (l.render, renders, accent, allRound, false);
    p.label ("RENDER", l.render, renders, renders, 13.5f, accent);
}

} // namespace quirkstave
