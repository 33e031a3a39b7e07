/*
 * Paints the shared dark look of the panels: cards, wells, headings, labels and the link icon,
 * along with the look-and-feel classes built on them. The free functions keep no state and draw
 * straight into the given Graphics, leaving its colour and font changed. AudioSetupLnF sends its
 * buttons, tick boxes and combo boxes through drawCard, and LinkLnF uses drawGridIcon, while
 * ModalBtnLF paints its own outline and reads its public fields at each paint. Sizes taken from a
 * component already include the UI scale, so they are divided by it before they reach the font
 * functions, which multiply by it again.
 */
#include "gui/kit/VoiceStyle.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/UiScale.h"

namespace quirkstave::VoiceStyle
{
namespace
{
// Moving the edges to pixel centres lets a thin stroke fall within one row of pixels: 40 x 20 at
// the origin becomes 39 x 19 at 0.5, 0.5. A size under 1 becomes 0 and not negative.
juce::Rectangle<float> halfPixelIn (juce::Rectangle<float> b)
{
    return {b.getX () + 0.5f, b.getY () + 0.5f, juce::jmax (b.getWidth () - 1.0f, 0.0f),
            juce::jmax (b.getHeight () - 1.0f, 0.0f)};
}

bool disabledSelfOrParent (const juce::Component& c)
{
    return ! c.isEnabled () || (c.getParentComponent () != nullptr && ! c.getParentComponent ()->isEnabled ());
}
} // namespace

// VoiceKnob paints with several of these palette values as literals of its own, so a change here
// does not reach the knob.
juce::Colour surfaceColour ()
{
    return juce::Colour (0xff252530);
}
juce::Colour surfaceRaisedColour ()
{
    return juce::Colour (0xff3a3a48);
}
juce::Colour textColour ()
{
    return juce::Colour (0xffcbd5e1);
}
juce::Colour textSecondaryColour ()
{
    return juce::Colour (0xffa0aec0);
}
juce::Colour textMutedColour ()
{
    return juce::Colour (0xff555568);
}

// Hover and active are independent for the fill but not for the border: an active card keeps its
// accent border while hovered, and only its gradient lightens.
void drawCard (juce::Graphics& g, juce::Rectangle<float> b, bool active, bool hovered, juce::Colour accent)
{
    const auto r = halfPixelIn (b);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (hovered ? 0xff141420u : 0xff0f0f14u), r.getY (),
                                                       juce::Colour (hovered ? 0xff0f0f18u : 0xff0a0a10u),
                                                       r.getBottom ()));
    g.fillRoundedRectangle (r, 2.0f);
    g.setColour (juce::Colour (0x10ffffff));
    // The light line on the top edge stops 2 pixels short of either side to stay clear of the
    // rounded corners.
    g.fillRect (juce::Rectangle<float> (r.getX () + 2.0f, r.getY (), r.getWidth () - 4.0f, 1.0f));
    if (active)
    {
        // A default-constructed juce::Colour has alpha 0, which is how the callers in
        // AudioSetupLnF ask for the theme accent.
        g.setColour (accent.getAlpha () == 0 ? Theme::get ().accent () : accent);
        g.drawRoundedRectangle (r, 2.0f, 1.5f);
    }
    else
    {
        g.setColour (hovered ? surfaceRaisedColour () : surfaceColour ());
        g.drawRoundedRectangle (r, 2.0f, 0.8f);
    }
}

void drawInset (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour tint)
{
    const auto r = halfPixelIn (b);
    g.setColour (juce::Colour (0xff07070c));
    g.fillRoundedRectangle (r, 2.0f);
    // The tint's own alpha only switches it on or off; the border is drawn at alpha 0x73, about 45
    // %, whatever the tint had.
    g.setColour (tint.getAlpha () != 0 ? tint.withAlpha ((juce::uint8) 0x73) : surfaceColour ());
    g.drawRoundedRectangle (r, 2.0f, 0.8f);
}

void drawHeading (juce::Graphics& g, juce::Rectangle<int> R, const juce::String& text, float f)
{
    const auto font = appBoldFont (9.0f * f);
    juce::String spaced;
    // Spacing is made with real blanks, so "ABC" is measured and drawn as "A B C".
    for (int i = 0; i < text.length (); ++i)
    {
        if (i > 0)
            spaced << ' ';
        spaced << juce::String::charToString (text[i]);
    }
    const int w = (int) font.getStringWidthFloat (spaced);
    g.setColour (textMutedColour ());
    g.setFont (font);
    // The cast above drops the fraction of the width; the 2 extra pixels keep the text from being
    // cut short with an ellipsis.
    g.drawText (spaced, R.getX (), R.getY (), w + 2, R.getHeight (), juce::Justification::centredLeft, true);
    // The rule starts 8 pixels after the text and is left out if it would be 6 pixels or shorter.
    // In an area 100 wide, text of 40 gives a rule of 52 and text of 86 gives none.
    if (w + 14 < R.getWidth ())
    {
        const int x0 = R.getX () + w + 8;
        if (x0 < R.getRight ())
        {
            g.setColour (juce::Colour (0xff1c1c26));
            g.fillRect (x0, R.getY () + R.getHeight () / 2, R.getRight () - x0, 1);
        }
    }
}

// Example with f = 1, a width of 100 and tw = 40: the text starts at 30, the gap is 5, and each
// rule is 25 long. Text wider than the area takes all of it, so gl is 0, no rules are drawn and
// the text ends in an ellipsis.
void drawLabel (juce::Graphics& g, juce::Rectangle<int> R, const juce::String& text, float f)
{
    const auto font = appBoldFont (9.0f * f);
    const int tw = (int) font.getStringWidthFloat (text) + 2;
    const int m = juce::jmin (R.getWidth (), tw);
    const int gl = (R.getWidth () - m) / 2;
    g.setColour (textMutedColour ());
    g.setFont (font);
    g.drawText (text, R.getX () + gl, R.getY (), m, R.getHeight (), juce::Justification::centred, true);
    const int gap = (int) (5.0f * f);
    const int y = R.getY () + R.getHeight () / 2;
    g.setColour (juce::Colour (0xff1c1c26));
    if (gap + 2 < gl)
        g.fillRect (R.getX (), y, gl - gap, 1);
    // The right side is worked out separately because halving rounds down: at a width of 101 the
    // left margin is 30 and the right one 31, and this rule still ends at the area's edge.
    if (gap + 2 < R.getWidth () - gl - m)
    {
        const int x = R.getX () + gl + m + gap;
        g.fillRect (x, y, R.getRight () - x, 1);
    }
}

// A middle bar and two open half-rings, meant to be stroked and not filled. Each curve is a
// quarter circle of radius 5 around (7, 12) or (17, 12); its control points lie 5 * 0.5523 =
// 2.7615 from the ends, hence 7 - 2.7615 = 4.2385.
juce::Path gridIconPath ()
{
    juce::Path p;
    p.startNewSubPath (8.0f, 12.0f);
    p.lineTo (16.0f, 12.0f);
    p.startNewSubPath (9.0f, 17.0f);
    p.lineTo (7.0f, 17.0f);
    p.cubicTo (4.2385f, 17.0f, 2.0f, 14.7615f, 2.0f, 12.0f);
    p.cubicTo (2.0f, 9.2385f, 4.2385f, 7.0f, 7.0f, 7.0f);
    p.lineTo (9.0f, 7.0f);
    p.startNewSubPath (15.0f, 7.0f);
    p.lineTo (17.0f, 7.0f);
    p.cubicTo (19.7615f, 7.0f, 22.0f, 9.2385f, 22.0f, 12.0f);
    p.cubicTo (22.0f, 14.7615f, 19.7615f, 17.0f, 17.0f, 17.0f);
    p.lineTo (15.0f, 17.0f);
    return p;
}

void drawGridIcon (juce::Graphics& g, juce::Rectangle<float> b, juce::Colour colour)
{
    auto path = gridIconPath ();
    const float m = juce::jmin (b.getWidth (), b.getHeight ());
    const float k = m / 24.0f;
    path.applyTransform (
        juce::AffineTransform (k, 0.0f, b.getCentreX () - m * 0.5f, 0.0f, k, b.getCentreY () - m * 0.5f));
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (2.0f * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==================================================================================================
void LinkLnF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    // When on, hovering picks a lighter green; when off, the grey stays the same and only its
    // alpha rises, from 0x73 to 0xd9.
    juce::Colour c;
    if (button.getToggleState ())
        c = juce::Colour (highlighted ? 0xff4ed07eu : 0xff22c55eu);
    else
        c = juce::Colour (highlighted ? 0xd994a3b8u : 0x7394a3b8u);
    drawGridIcon (g,
                  {1.0f, 1.0f, juce::jmax ((float) button.getWidth () - 2.0f, 0.0f),
                   juce::jmax ((float) button.getHeight () - 2.0f, 0.0f)},
                  c);
}

//==================================================================================================
float AudioSetupLnF::comboFontHeight (int h, float scale)
{
    // A box 33 pixels high at scale 1.5 gives 33 * 0.5 / 1.5 = 11, which appFont draws at 16.5.
    // The limits apply to the design height, so they grow with the UI scale as well.
    return juce::jlimit (10.0f, 12.0f, (float) h * 0.5f / scale);
}
float AudioSetupLnF::textButtonFontHeight (int h, float scale)
{
    return juce::jlimit (10.0f, 12.5f, (float) h * 0.44f / scale);
}
// Labels use a larger share of their height than buttons or combo boxes, so they reach the upper
// limit sooner, at about 20 pixels at scale 1.
float AudioSetupLnF::labelFontHeight (int h, float scale)
{
    return juce::jlimit (10.0f, 12.5f, (float) h * 0.62f / scale);
}

// A pressed button is an active card moved down half a pixel, so it gains the accent border. The
// button's own background colour is ignored.
void AudioSetupLnF::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted,
                                          bool down)
{
    drawCard (g, {0.0f, down ? 0.5f : 0.0f, (float) b.getWidth (), (float) b.getHeight ()}, down, highlighted,
              juce::Colour ());
}

juce::Font AudioSetupLnF::getTextButtonFont (juce::TextButton&, int h)
{
    return appBoldFont (textButtonFontHeight (h, currentUiScale ()));
}

void AudioSetupLnF::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                                 bool enabled, bool highlighted, bool)
{
    const juce::Rectangle<float> card (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
    drawCard (g, card, ticked, highlighted && enabled, juce::Colour ());
    if (! ticked)
        return;
    // Repeats the inset drawCard made, so the tick is placed relative to the visible card. For a
    // 20 x 20 box the card is 18 and its inset 17; taking 4.59 off each side leaves 7.82 for the
    // tick.
    const auto inner = halfPixelIn (card);
    const auto c = inner.reduced (0.27f * inner.getWidth ());
    const float wi = c.getWidth (), hi = c.getHeight ();
    juce::Path tick;
    tick.startNewSubPath (c.getX (), c.getY () + hi / 2.0f);
    tick.lineTo (c.getX () + wi / 2.0f - 0.06f * wi, c.getY () + hi);
    tick.lineTo (c.getX () + wi, c.getY ());
    // Only the tick fades when disabled; the card is still active and keeps its accent border.
    g.setColour (enabled ? Theme::get ().accent () : textMutedColour ());
    g.strokePath (tick, juce::PathStrokeType (juce::jmax (0.11f * w, 1.4f), juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

void AudioSetupLnF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (0xff0f0f14), 0.0f, juce::Colour (0xff0a0a10), (float) height));
    g.fillRect (0, 0, width, height);
    g.setColour (surfaceColour ());
    g.drawRect (0, 0, width, height, 1);
}

void AudioSetupLnF::drawComboBox (juce::Graphics& g, int w, int h, bool, int, int, int, int, juce::ComboBox& box)
{
    // The argument true counts child components too; without it the hover look would be lost over
    // the text label inside the box.
    const bool hovered = box.isMouseOver (true);
    drawCard (g, {0.0f, 0.0f, (float) w, (float) h}, box.isPopupActive (), hovered, juce::Colour ());
    // The chevron is designed for a box 24 pixels high and grows with it, but does not shrink
    // below that size.
    const float gs = juce::jmax ((float) h / 24.0f, 1.0f);
    const float x = (float) w - 11.0f * gs, a = 3.2f * gs, mid = (float) h / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (x - a, mid - 0.55f * a);
    chevron.lineTo (x, mid + 0.6f * a);
    chevron.lineTo (x + a, mid - 0.55f * a);
    g.setColour (hovered ? textColour () : textMutedColour ());
    g.strokePath (chevron, juce::PathStrokeType (1.3f * gs, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font AudioSetupLnF::getComboBoxFont (juce::ComboBox& box)
{
    return appFont (comboFontHeight (box.getHeight (), currentUiScale ()));
}

// Uses the same gs as drawComboBox so that text and chevron stay apart. At a height of 36, gs is
// 1.5: the label runs from 12 to 24 pixels before the right edge, and the chevron begins about 21
// pixels before it.
void AudioSetupLnF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const float gs = juce::jmax ((float) box.getHeight () / 24.0f, 1.0f);
    label.setBounds ((int) std::lround (8.0f * gs), 0, box.getWidth () - (int) std::lround (24.0f * gs),
                     box.getHeight ());
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, textColour ());
}

// The size comes from the label's height, not from the font set on the label.
juce::Font AudioSetupLnF::getLabelFont (juce::Label& label)
{
    return appFont (labelFontHeight (label.getHeight (), currentUiScale ()));
}

//==================================================================================================
ModalBtnLF::ModalBtnLF (juce::Colour accentColour, bool useAccentColour)
    : accent (accentColour), useAccent (useAccentColour)
{
}

void ModalBtnLF::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted,
                                       bool down)
{
    const float w = (float) b.getWidth (), h = (float) b.getHeight ();
    // Pressing moves the shape down 1 pixel, and drawButtonText moves the text by the same amount.
    const float y0 = down ? 1.5f : 0.5f;
    const juce::Rectangle<float> r (0.5f, y0, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));
    const auto path = makeRoundedRectPath (r, 4.0f, 7.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (highlighted ? 0xe8101820u : 0xe0080c14u),
                                                       r.getY (), juce::Colour (0xf0040810), r.getBottom ()));
    g.fillPath (path);
    g.setColour (juce::Colour (0x15ffffff));
    g.fillRect (juce::Rectangle<float> (4.5f, y0, juce::jmax (w - 1.0f, 0.0f) - 9.0f, 1.0f));
    // The wash goes on before the outline so that it does not tint it.
    if (useAccent && highlighted)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x2e));
        g.fillPath (path);
    }
    if (useAccent)
        g.setColour (highlighted ? accent.withAlpha (1.0f) : accent.withAlpha ((juce::uint8) 0x9e));
    else
        g.setColour (juce::Colour (highlighted ? 0xff64748bu : 0xff475569u));
    g.strokePath (path, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    // The dark veil comes last to dim all the layers beneath it. The text is drawn after this
    // method, so its fading is done in textColourFor.
    if (disabledSelfOrParent (b))
    {
        g.setColour (juce::Colour (0x700a0a10));
        g.fillPath (path);
    }
}

// Disabling multiplies the alpha already chosen by 0.45: accent text at rest goes from 204 to 92,
// and the opaque grey from 255 to 115.
juce::Colour ModalBtnLF::textColourFor (bool highlighted, bool disabled) const
{
    juce::Colour c;
    if (useAccent)
        c = accent.withAlpha (highlighted ? 1.0f : 0.8f);
    else
        c = juce::Colour (highlighted ? 0xffe2e8f0u : 0xffd0d8e0u);
    if (disabled)
        c = c.withAlpha ((juce::uint8) juce::jmin (255, (int) std::lround (c.getAlpha () * 0.45)));
    return c;
}

void ModalBtnLF::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool highlighted, bool)
{
    g.setColour (textColourFor (highlighted, disabledSelfOrParent (b)));
    // fontHeight is a design height; uiFont applies the UI scale, so do not scale it beforehand.
    g.setFont (uiFont (fontHeight));
    const int d = b.isDown () ? 1 : 0;
    g.drawText (b.getButtonText (), 0, d, b.getWidth (), b.getHeight (), juce::Justification::centred, true);
}

} // namespace quirkstave::VoiceStyle
