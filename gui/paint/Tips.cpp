/*
 * Paints two kinds of tip over the roll: a wrapped box with a heading, body and optional note, and
 * a small hover tip of one or two rows. Each pass waits until its text is set and its show time
 * has come, calls settleBackground before it draws, then measures the text, places the box and
 * paints it. What ended up on screen goes into the shared painted state, which is reset when the
 * tip is hidden.
 */
#include "gui/paint/DialogPasses.h"

#include <cmath>

namespace quirkstave
{

juce::Rectangle<float> hoverTipBoundsFor (const juce::String& text, const juce::String& detail,
                                          juce::Point<float> anchor, int width, int height, float s,
                                          const juce::Font& font)
{
    const float textWidth = juce::jmax (font.getStringWidthFloat (text), font.getStringWidthFloat (detail));
    const float w = 14.0f * s + textWidth + 2.0f;
    // A second row is counted only when there is a detail. With s = 1 and a font 12 high, one row
    // gives 15 + 11 = 26 and two give 30 + 11 = 41.
    const float h = (3.0f * s + font.getHeight ()) * (detail.isNotEmpty () ? 2.0f : 1.0f) + 11.0f * s;
    float x = anchor.x + 24.0f;
    // The tip flips to the other side of the anchor rather than sliding under the pointer. With
    // width 800, anchor x 700 and w 100, 724 + 100 passes 796, so x becomes 594 and the tip ends 6
    // px left of the anchor.
    if (x + w > (float) width - 4.0f)
        x = anchor.x - w - 6.0f;
    float y = anchor.y - 2.0f;
    if (y + h > (float) height - 4.0f)
        y = anchor.y - h - 6.0f;
    return {x, juce::jmax (2.0f, y), w, h};
}

void HeaderTipPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    const auto& tip = view.tips;
    if (tip.heading.isEmpty () || nowMs () < tip.showAt)
    {
        painted.headerTipVisible = false;
        painted.headerTipRect = {};
        return;
    }
    painted.headerTipVisible = true;
    settleBackground ();

    const float s = geometry.uiScale;
    const auto headingFont = fonts.get (RollFonts::appBold, 12.0f);
    const auto bodyFont = fonts.get (RollFonts::app, 11.0f);
    const auto noteFont = fonts.get (RollFonts::app, 10.5f);
    const float pv = 8.0f * s, ph = 10.0f * s;
    // An explicit place counts only when both sizes are positive. Even then the height of the box
    // is measured from its text: explicitHeight serves just to shift the box when it has to move
    // up.
    const bool placed = tip.explicitWidth > 0.0f && tip.explicitHeight > 0.0f;
    const float wrap = placed ? tip.explicitWidth : juce::jmin ((float) getWidth () - 20.0f, 300.0f * s);
    const float tw = wrap - 2.0f * ph;

    const auto layOut = [tw] (const juce::String& text, const juce::Font& font, juce::uint32 colour)
    {
        juce::AttributedString a;
        a.append (text, font, juce::Colour (colour));
        juce::TextLayout layout;
        layout.createLayout (a, juce::jmax (1.0f, tw));
        return layout;
    };
    const auto body = layOut (tip.body, bodyFont, 0xFFCBD5E1);
    const bool hasNote = tip.note.isNotEmpty ();
    juce::TextLayout note;
    if (hasNote)
        note = layOut (tip.note, noteFont, 0xFFEAB308);

    const float hr = 2.0f * s + headingFont.getHeight ();
    const float hb = std::ceil (body.getHeight ()) + 2.0f;
    // The note's share includes the 6 * s gap above it, which is taken off again when the note is
    // drawn. The separator lies in the middle of that gap.
    const float hn = hasNote ? std::ceil (note.getHeight ()) + 2.0f + 6.0f * s : 0.0f;
    const float H = 2.0f * pv + hr + hb + hn;
    float W = wrap;
    if (! placed)
    {
        const float content = 2.0f * ph
                              + juce::jmax (body.getWidth (), hasNote ? note.getWidth () : 0.0f,
                                            headingFont.getStringWidthFloat (tip.heading))
                              + 2.0f;
        // The box shrinks to its widest line, with 170 * s as the least width and wrap as the cap
        // for longer content. At s = 1 with wrap 300, content of 142 gives 170, 220 stays 220 and
        // 350 gives 300.
        W = 170.0f * s > content ? 170.0f * s : juce::jmin (wrap, content);
    }

    float x = tip.anchor.getRight () - W, y = tip.anchor.getY () - H - 8.0f * s;
    if (placed)
    {
        x = tip.explicitX, y = tip.explicitY;
        // A box that would pass the bottom margin goes above its explicit place, explicitHeight
        // clear of it. With a view 600 high, y 580, H 100 and explicitHeight 30, y becomes 450 and
        // the box ends at 550.
        if (y + H > (float) getHeight () - 4.0f)
            y = y - tip.explicitHeight - H;
    }
    // The upper limit is itself held at 4 or more, so the left margin wins when the box is wider
    // than the view.
    x = x < 4.0f ? 4.0f : juce::jmin (juce::jmax ((float) getWidth () - W - 4.0f, 4.0f), x);
    if (y < 4.0f)
        y = tip.anchor.getBottom () + 8.0f * s;

    const juce::Rectangle<float> box (x, y, W, H);
    painted.headerTipRect = box;
    juce::DropShadow (juce::Colour (0x80000000), (int) juce::jmax (8.0f * s, 4.0f),
                      {0, (int) juce::jmax (2.0f * s, 1.0f)})
        .drawForRectangle (g, box.toNearestInt ());
    // Half a pixel of inset centres the 1 px outline within the box's outer pixels instead of
    // straddling its edge.
    const juce::Rectangle<float> inner (x + 0.5f, y + 0.5f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xF8060A12), y, juce::Colour (0xF80E1220), y + H));
    g.fillRoundedRectangle (inner, 6.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (inner, 6.0f * s, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (juce::Rectangle<float> (x + 6.0f * s, y + 1.0f, W - 12.0f * s, 1.0f));

    // From here y is the text cursor, moving down past each part. Anything that needs the top of
    // the box must use box or come before this step.
    y += pv;
    g.setColour (juce::Colours::white);
    g.setFont (headingFont);
    g.drawText (tip.heading, juce::Rectangle<float> (x + ph, y, tw, hr).toNearestInt (),
                juce::Justification::centredLeft, true);
    y += hr;
    body.draw (g, {x + ph, y, tw, hb});
    if (hasNote)
    {
        g.setColour (juce::Colour (0xFF262630));
        g.drawHorizontalLine ((int) (y + hb + 3.0f * s), x + ph, x + W - ph);
        note.draw (g, {x + ph, y + hb + 6.0f * s, tw, hn - 6.0f * s});
    }
}

void HoverTipPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    drawHoverTip (g);
}

void HoverTipPass::drawHoverTip (juce::Graphics& g)
{
    const auto& tip = view.tips;
    if (tip.hoverText.isEmpty () || nowMs () < tip.hoverShowAt)
    {
        painted.hoverTip = PaintedAreas::TipPaint::hidden;
        painted.hoverTipBounds = {};
        return;
    }
    settleBackground ();
    const float s = geometry.uiScale;
    const auto font = fonts.get (RollFonts::app, 11.0f);
    // The row height and padding repeat the sums in hoverTipBoundsFor, so change both together: 2
    // * p is its 14 * s, and the 5.5 * s above the first row is half its 11 * s. The 2 px it adds
    // to the width keep rounding from cutting the text to an ellipsis.
    const float lh = 3.0f * s + font.getHeight (), p = 7.0f * s;
    const auto b =
        hoverTipBoundsFor (tip.hoverText, tip.hoverDetail, tip.hoverAnchor, getWidth (), getHeight (), s, font);

    g.setColour (juce::Colour (0xF20E1220));
    g.fillRoundedRectangle (b, 4.0f * s);
    g.setColour (juce::Colour (tip.hoverWarning ? 0xFF7F1D1D : 0xFF334155));
    g.drawRoundedRectangle ({b.getX () + 0.5f, b.getY () + 0.5f, juce::jmax (b.getWidth () - 1.0f, 0.0f),
                             juce::jmax (b.getHeight () - 1.0f, 0.0f)},
                            4.0f * s, 1.0f);
    g.setFont (font);
    const juce::Rectangle<int> line (juce::roundToInt (b.getX () + p), juce::roundToInt (b.getY () + p - 1.5f * s),
                                     juce::roundToInt (b.getWidth () - 2.0f * p), juce::roundToInt (lh));
    g.setColour (juce::Colour (tip.hoverWarning ? 0xFFF87171 : 0xFFE2E8F0));
    g.drawText (tip.hoverText, line, juce::Justification::centredLeft, true);
    if (tip.hoverDetail.isNotEmpty ())
    {
        g.setColour (juce::Colour (0xFFCBD5E1));
        g.drawText (tip.hoverDetail, line.translated (0, juce::roundToInt (lh)), juce::Justification::centredLeft,
                    true);
    }
    const auto whole = b.toNearestInt ();
    // A clip that cuts the tip leaves only part of it freshly painted, so the state says partly
    // and hoverTipBounds keeps its earlier value.
    const bool wholeTip = g.getClipBounds ().contains (whole);
    painted.hoverTip = wholeTip ? PaintedAreas::TipPaint::whole : PaintedAreas::TipPaint::partly;
    if (wholeTip)
        painted.hoverTipBounds = whole;
}

} // namespace quirkstave
