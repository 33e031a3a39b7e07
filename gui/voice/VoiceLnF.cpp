/*
 * Paints the controls of a dark JUCE panel (buttons, tabs, tick boxes, text editors, combo boxes,
 * sliders, tooltips) plus a small button that draws its own symbol. The constructor fills the
 * colour table; JUCE then calls the overrides at layout and paint time, and they mix those colours
 * with fixed ones and the theme's accent. Tooltips take two passes that must agree:
 * getTooltipBounds measures and places the window, drawTooltip paints it, and both rely on
 * tooltipLines, tooltipLineHeight and the same scale. Properties set on a button select its tab
 * and large-font variants.
 */
#include "gui/voice/VoiceLnF.h"
#include "settings/UiScale.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/kit/VoiceStyle.h"
#include "gui/voice/PanelMath.h"

#include <algorithm>

namespace quirkstave
{
namespace
{
// Asks the theme on each call, so painting code that uses it picks up the accent current at that
// paint.
juce::Colour accent ()
{
    return Theme::get ().accent ();
}

int scaled (float v, float s)
{
    return juce::roundToInt (v * s);
}

// Darkens by multiplying each channel and cutting off the fraction; alpha is kept. The factor must
// stay within 0 to 1, or a channel could exceed what a byte holds.
juce::Colour scaledRgb (juce::Colour c, float factor)
{
    return juce::Colour ((juce::uint8) (c.getRed () * factor), (juce::uint8) (c.getGreen () * factor),
                         (juce::uint8) (c.getBlue () * factor), c.getAlpha ());
}

// Drops blank lines but leaves the others untrimmed. Measuring and painting both split the text
// here, so they see the same lines in the same order.
juce::Array<juce::String> tooltipLines (const juce::String& text)
{
    juce::Array<juce::String> lines;
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.trim ().isNotEmpty ())
            lines.add (line);
    return lines;
}
} // namespace

VoiceLnF::VoiceLnF ()
{
    // The accent is copied into the table here, so the ids set from it hold the value read at
    // construction.
    const auto a = accent ();
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xff252530));
    setColour (juce::Slider::trackColourId, a);
    setColour (juce::Slider::thumbColourId, juce::Colour (0xffcbd5e1));
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffcbd5e1));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff0f0f14));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff252530));
    setColour (juce::Label::textColourId, juce::Colour (0xffcbd5e1));
    setColour (juce::ToggleButton::textColourId, juce::Colour (0xffcbd5e1));
    setColour (juce::ToggleButton::tickColourId, a);
    setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff3a3a48));
    // buttonGradient compares against this exact value to recognise an untinted button, so the two
    // have to change together.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0f0f14));
    // A toggled button is drawn with this colour: the default one, so that its border is the accent.
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff0f0f14));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffcbd5e1));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff0f0f14));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff252530));
    setColour (juce::ComboBox::textColourId, juce::Colour (0xffcbd5e1));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff555568));
    setColour (juce::ComboBox::focusedOutlineColourId, juce::Colour (0xff3a3a48));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff0f0f14));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffcbd5e1));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff555568));
    // The cast selects the 0 to 255 overload of withAlpha; a bare int would be ambiguous with the
    // float one. 0x38 is 56 of 255, about 22% opaque.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, a.withAlpha ((juce::uint8) 0x38));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));
}

// Returns the top and bottom fill, and records in custom whether the caller gave the button a tint
// of its own, which drawButtonBackground uses to choose the border.
VoiceLnF::Gradient VoiceLnF::buttonGradient (juce::Colour c, bool highlighted, bool down)
{
    Gradient g;
    // The default fill and a fully transparent colour both count as no tint.
    g.custom = c != juce::Colour (0xff0f0f14) && ! c.isTransparent ();
    if (g.custom)
    {
        // The dark overlay has alpha 0xe0, about 88%, so only a hint of the tint shows through and
        // light text stays readable on a bright colour.
        g.top = c.withMultipliedAlpha (0.55f).overlaidWith (juce::Colour (0xe00f0f14));
        g.bottom = c.withMultipliedAlpha (0.35f).overlaidWith (juce::Colour (0xe00a0a10));
    }
    else
    {
        g.top = juce::Colour (highlighted ? 0xff141420 : 0xff0f0f14);
        g.bottom = juce::Colour (highlighted ? 0xff0f0f18 : 0xff0a0a10);
    }
    // Runs last so that it darkens whichever pair was chosen. The plain top 0f0f14 becomes 0a0a0d:
    // 15 * 0.69 = 10.3, cut to 10, and 20 * 0.69 = 13.8, cut to 13.
    if (down)
    {
        g.top = scaledRgb (g.top, 0.6896551f);
        g.bottom = scaledRgb (g.bottom, 0.8333333f);
    }
    return g;
}

void VoiceLnF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& c, bool highlighted,
                                     bool down)
{
    const float W = (float) button.getWidth (), H = (float) button.getHeight ();
    // A property that was not set reads as false, so ordinary buttons skip this branch. Tabs
    // return early and ignore the passed colour, the down state and the toggle state; vsTabOn
    // alone marks the selected one.
    if ((bool) button.getProperties ()["vsTab"])
    {
        // The corner radius is 5, or less on a tiny tab so that the two curves cannot cross: a
        // width of 9.5 gives (9.5 - 1.5) / 2 = 4. The 0.75 inset is half the 1.5 stroke, which
        // keeps the outline inside the component.
        const float rx = std::min ((W - 1.5f) / 2.0f, 5.0f), ry = std::min ((H - 0.75f) / 2.0f, 5.0f);
        juce::Path p;
        p.startNewSubPath (0.75f, 0.75f + ry);
        // Control points 0.45 of the radius from the corner make the Bezier a close match to a
        // quarter circle.
        p.cubicTo (0.75f, 0.75f + 0.45f * ry, 0.75f + 0.45f * rx, 0.75f, 0.75f + rx, 0.75f);
        p.lineTo (W - 0.75f - rx, 0.75f);
        p.cubicTo (W - 0.75f - 0.45f * rx, 0.75f, W - 0.75f, 0.75f + 0.45f * ry, W - 0.75f, 0.75f + ry);
        p.lineTo (W - 0.75f, H);
        p.lineTo (0.75f, H);
        p.closeSubPath ();
        if ((bool) button.getProperties ()["vsTabOn"])
        {
            g.setColour (juce::Colour (0xff0f0f14));
            g.fillPath (p);
            g.setColour (accent ().withAlpha (0.45f));
            g.strokePath (p, juce::PathStrokeType (1.5f));
            // Painted after the stroke to wipe out the outline along the bottom 3 pixels, so the
            // selected tab has no line closing it off below.
            g.setColour (juce::Colour (0xff0f0f14));
            g.fillRect (0.0f, H - 3.0f, W, 3.0f);
        }
        else
        {
            g.setColour (juce::Colour (highlighted ? 0xff12121a : 0xff0a0a10));
            g.fillPath (p);
            g.setColour (juce::Colour (highlighted ? 0xff3a3a48 : 0xff1a1a24));
            g.strokePath (p, juce::PathStrokeType (0.8f));
        }
        return;
    }

    const auto grad = buttonGradient (c, highlighted, down);
    const bool pressed = down || button.getToggleState ();
    // A held button is drawn half a pixel lower, which gives the impression of it being pushed in.
    const float t = down ? 1.0f : 0.5f;
    const juce::Rectangle<float> r (0.5f, t, std::max (W - 1.0f, 0.0f), std::max (H - 1.0f, 0.0f));
    g.setGradientFill (juce::ColourGradient (grad.top, 0.0f, r.getY (), grad.bottom, 0.0f, r.getBottom (), false));
    g.fillRoundedRectangle (r, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (down ? 0x08 : 0x10)));
    g.fillRect (2.5f, t, W - 1.0f - 4.0f, 1.0f);
    // Being held or toggled on is tested first, so a toggled button keeps its strong border even
    // while disabled. Next come enabled tinted buttons, and the thin grey border is left for the
    // rest.
    if (pressed)
    {
        g.setColour (grad.custom ? c.withAlpha (down ? 1.0f : 0.85f) : accent ());
        g.drawRoundedRectangle (r, 2.0f, down ? 1.8f : 1.4f);
    }
    else if (button.isEnabled () && grad.custom)
    {
        g.setColour (c.withAlpha (0.85f));
        g.drawRoundedRectangle (r, 2.0f, 1.4f);
    }
    else
    {
        g.setColour (juce::Colour (highlighted ? 0xff3a3a48 : 0xff252530));
        g.drawRoundedRectangle (r, 2.0f, 0.8f);
    }
    // The veil goes on last so that it dims fill, highlight and border together.
    if (! button.isEnabled ())
    {
        g.setColour (juce::Colour (0x600a0a10));
        g.fillRoundedRectangle (r, 2.0f);
    }
}

juce::Font VoiceLnF::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    if ((bool) button.getProperties ()["vsGlyph"])
        return appBoldFont (18.0f);
    // The font follows the button height between two limits: a height of 24 gives 11.04, 16 is
    // raised to 9 and 40 is held at 12.5.
    return appBoldFont (juce::jlimit (9.0f, 12.5f, (float) buttonHeight * 0.46f));
}

void VoiceLnF::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                            bool enabled, bool, bool)
{
    // The largest square that fits, less a pixel on each side, is centred in the given area; 30 by
    // 20 gives an 18 pixel box.
    const float s = std::min (w, h) - 2.0f;
    const juce::Rectangle<float> box (x + (w - s) / 2.0f, y + (h - s) / 2.0f, s, s);
    VoiceStyle::drawInset (g, box, ticked ? accent () : juce::Colour ());
    if (! ticked)
        return;
    g.setColour (accent ().withAlpha (enabled ? 0.22f : 0.1f));
    g.fillRoundedRectangle (box.reduced (1.0f), 2.0f);
    // The tick fills the middle of the box: a margin of 28% on each side leaves 44% for q, so a
    // box of 18 has a tick about 7.9 wide.
    const float k = 0.28f * s, q = std::max (s - 2.0f * k, 0.0f);
    const float x0 = box.getX () + k, y0 = box.getY () + k;
    juce::Path p;
    p.startNewSubPath (x0, y0 + q / 2.0f);
    p.lineTo (x0 + 0.36f * q, y0 + q);
    p.lineTo (x0 + q, y0);
    g.setColour (enabled ? accent () : accent ().withAlpha ((juce::uint8) 0x66));
    g.strokePath (p, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void VoiceLnF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colour (0xff0b0b11));
    // Uses the same rectangle and radius as drawTextEditorOutline, so the fill does not show
    // outside the border.
    g.fillRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 2.0f);
}

void VoiceLnF::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const bool focused = editor.hasKeyboardFocus (true);
    g.setColour (focused ? accent ().withAlpha ((juce::uint8) 0x99) : juce::Colour (0xff252530));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 2.0f, focused ? 1.2f : 0.8f);
}

juce::Font VoiceLnF::getPopupMenuFont ()
{
    return appBoldFont (12.0f);
}

void VoiceLnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // Passing true counts child components too, so the pointer over the text label still lights up
    // the box.
    const bool hover = box.isMouseOver (true);
    VoiceStyle::drawCard (g, juce::Rectangle<int> (width, height).toFloat (), box.hasKeyboardFocus (true), hover,
                          juce::Colour ());
    const float w = (float) width, m = (float) height / 2.0f;
    juce::Path p;
    // The arrow spans 16.2 to 9.8 pixels from the right edge. positionComboBoxText ends the label
    // 16 pixels from that edge, so a change to one needs a matching change to the other.
    p.startNewSubPath (w - 16.2f, m - 1.76f);
    p.lineTo (w - 13.0f, m + 1.92f);
    p.lineTo (w - 9.8f, m - 1.76f);
    g.setColour (hover ? juce::Colour (0xffcbd5e1) : box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (p, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font VoiceLnF::getComboBoxFont (juce::ComboBox&)
{
    return appBoldFont (12.0f);
}

void VoiceLnF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // 8 pixels on the left and 16 on the right are kept free: a box 120 wide has its text from 8
    // to 104.
    label.setBounds (8, 0, box.getWidth () - 24, box.getHeight ());
    label.setFont (appBoldFont (12.0f));
    if (label.getMinimumHorizontalScale () != 0.7f)
        label.setMinimumHorizontalScale (0.7f);
}

juce::Font VoiceLnF::getLabelFont (juce::Label& label)
{
    // Every label takes the panel's bold face, at its own height up to 13 (both at the UI scale).
    const float s = currentUiScale ();
    // The cap is applied in scaled pixels, then the result is divided back to an unscaled size. At
    // scale 2, a height of 30 is capped at 26 and passed on as 13, while 20 passes on as 10.
    return appBoldFont (std::min (label.getFont ().getHeight (), 13.0f * s) / s);
}

// The position is a pixel coordinate, not a slider value. The style and the two limit positions
// are ignored, so whatever reaches this method is drawn as a horizontal bar with one thumb.
void VoiceLnF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position, float, float,
                                 juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float cy = (float) y + (float) height / 2.0f;
    const float fx = (float) x, fw = (float) width;
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillRoundedRectangle (fx, cy - 2.0f, fw, 4.0f, 2.0f);
    g.setColour (slider.findColour (juce::Slider::trackColourId).withAlpha (slider.isEnabled () ? 0.85f : 0.3f));
    // At least 4 pixels are filled, enough for both rounded ends of radius 2 when the thumb sits
    // at the far left.
    g.fillRoundedRectangle (fx, cy - 2.0f, std::max (position - fx, 4.0f), 4.0f, 2.0f);
    const juce::Rectangle<float> thumb (position - 5.0f, cy - 5.0f, 10.0f, 10.0f);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (thumb);
    g.setColour (juce::Colour (0xff0a0a10));
    g.drawEllipse (thumb, 1.0f);
}

// JUCE passes rotary sliders a 0 to 1 proportion, which is turned into the pixel position
// drawLinearSlider expects: x 4, width 100 and 0.25 give 29. A rotary slider therefore appears as
// a bar.
void VoiceLnF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float, float,
                                 juce::Slider& slider)
{
    const float p = (float) x + juce::jlimit (0.0f, 1.0f, position) * (float) width;
    drawLinearSlider (g, x, y, width, height, p, (float) x, (float) (x + width), juce::Slider::LinearHorizontal,
                      slider);
}

juce::Label* VoiceLnF::createSliderTextBox (juce::Slider& slider)
{
    // The base class allocates the label and the slider that asked for it takes ownership; only
    // its text style is changed here.
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (appBoldFont (11.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setMinimumHorizontalScale (0.55f);
    return label;
}

// Builds one styled line, which tooltipLineHeight measures and drawTooltip paints. Font sizes here
// must stay in step with those getTooltipBounds uses to find the natural width.
juce::AttributedString VoiceLnF::tooltipLine (const juce::String& line) const
{
    juce::AttributedString a;
    a.setWordWrap (juce::AttributedString::byWord);
    a.setJustification (juce::Justification::topLeft);
    switch (voicepanel::tooltipLineKind (line))
    {
        case 2:
            a.append (line, appBoldFont (10.5f), juce::Colour (0xffeab308));
            break;
        case 3:
        {
            // Splits at the first space and resumes three characters on, so the separator is
            // expected to be three wide: "Drag   adjust" yields "Drag" in the accent colour and
            // "adjust" in grey.
            const int space = line.indexOfChar (' ');
            a.append (line.substring (0, space) + "   ", appBoldFont (11.5f), accent ());
            a.append (line.substring (space + 3).trim (), appBoldFont (10.5f), juce::Colour (0xffcbd5e1));
            break;
        }
        case 1:
        {
            // The colon stays with the dimmer heading: "Gain: 3 dB" becomes "Gain: " and "3 dB".
            const int colon = line.indexOfChar (':');
            a.append (line.substring (0, colon + 1) + " ", appBoldFont (10.5f), juce::Colour (0xff7c8aa0));
            a.append (line.substring (colon + 1).trim (), appBoldFont (10.5f), juce::Colour (0xffcbd5e1));
            break;
        }
        default:
            a.append (line, appBoldFont (11.5f), juce::Colours::white);
            break;
    }
    return a;
}

int VoiceLnF::tooltipLineHeight (const juce::String& line, int textWidth) const
{
    juce::TextLayout layout;
    layout.createLayout (tooltipLine (line), (float) std::max (textWidth, 40));
    // Wrapped text height plus 2 pixels, but no less than a scaled 15: a layout of 13.2 gives 14 +
    // 2 = 16 at scale 1.
    return std::max ((int) std::ceil (layout.getHeight ()) + 2, scaled (15.0f, scale));
}

juce::Rectangle<int> VoiceLnF::getTooltipBounds (const juce::String& text, juce::Point<int> pos,
                                                 juce::Rectangle<int> area)
{
    const float s = scale;
    const auto lines = tooltipLines (text);
    int natural = 0;
    for (const auto& line : lines)
    {
        const int kind = voicepanel::tooltipLineKind (line);
        const auto font = appBoldFont ((kind == 0 || kind == 3) ? 11.5f : 10.5f);
        // The 22 covers both side margins of 10 plus 2 spare, the amounts taken off again for
        // textWidth. At scale 1 a widest line of 200 makes a 222 wide tooltip with 200 left for
        // text, so it need not wrap.
        natural = std::max (natural, (int) std::ceil (font.getStringWidthFloat (line)) + scaled (22.0f, s));
    }
    // At scale 1 in an area 800 wide, a natural width of 122 is raised to 170 and 422 is held at
    // 340, after which long lines wrap and add height.
    int w = natural < scaled (170.0f, s) ? scaled (170.0f, s)
                                         : std::min ({scaled (340.0f, s), area.getWidth () - 20, natural});
    const int textWidth = w - 2 * scaled (10.0f, s) - 2;
    int e = 2 * scaled (7.0f, s);
    for (const auto& line : lines)
    {
        e += tooltipLineHeight (line, textWidth);
        // Room for the separator drawTooltip puts above such a line, with a gap of 3 on either
        // side.
        if (voicepanel::tooltipLineKind (line) == 2)
            e += scaled (6.0f, s);
    }
    // The tooltip opens towards the larger side of the area. With an area from 0 to 800, the
    // pointer at 600 and a width of 170, it starts at 600 - 170 - 10 = 420.
    int x = area.getX () + area.getWidth () / 2 < pos.x ? pos.x - w - 10 : pos.x + 14;
    int y = area.getY () + area.getHeight () / 2 < pos.y ? pos.y - e - 6 : pos.y + 18;
    // jlimit needs its lower bound not to exceed the upper, so a tooltip as large as the area or
    // larger is pinned to the edge instead, and its size is cut to the area on return.
    x = area.getWidth () - w < 1 ? area.getX () : juce::jlimit (area.getX (), area.getRight () - w, x);
    y = area.getHeight () - e < 1 ? area.getY () : juce::jlimit (area.getY (), area.getBottom () - e, y);
    return {x, y, std::min (area.getWidth (), w), std::min (area.getHeight (), e)};
}

void VoiceLnF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max ((float) width - 1.0f, 0.0f),
                                    std::max ((float) height - 1.0f, 0.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff15151d), 0.0f, 0.0f, juce::Colour (0xff0a0a11), 0.0f,
                                             r.getBottom (), false));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (juce::Colour (0xff3a3a48));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    // Same margins as in getTooltipBounds; a different text width would wrap lines differently
    // from the measured height.
    const int p = scaled (10.0f, scale), tw = width - 2 * p - 2;
    int y = scaled (7.0f, scale);
    for (const auto& line : tooltipLines (text))
    {
        if (voicepanel::tooltipLineKind (line) == 2)
        {
            y += scaled (3.0f, scale);
            // Skips the rule when the margins leave no width for it.
            if (width - p > p)
            {
                g.setColour (juce::Colour (0xff262630));
                g.fillRect (p, y, width - 2 * p, 1);
            }
            y += scaled (3.0f, scale);
        }
        const int h = tooltipLineHeight (line, tw);
        tooltipLine (line).draw (g, juce::Rectangle<int> (p, y, std::max (tw, 1), h).toFloat ());
        y += h;
    }
}

void GlyphButton::setGlyph (int g)
{
    if (g != glyph)
    {
        glyph = g;
        repaint ();
    }
}

// Draws a card with a symbol chosen by glyph: 0 is a triangle pointing right, 1 two vertical bars,
// 2 a speaker with two waves, and other values the speaker with a slash. Hovered and held look the
// same.
void GlyphButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float W = (float) getWidth (), H = (float) getHeight ();
    VoiceStyle::drawCard (g, getLocalBounds ().toFloat (), false, highlighted || down, juce::Colour ());
    // The symbol's box is centred and grows with the button: 0.3 + 0.4 + 0.3 of the width, 0.28 +
    // 0.44 + 0.28 of the height.
    const float L = 0.3f * W, T = 0.28f * H, IW = std::max (0.4f * W, 0.0f), IH = std::max (0.44f * H, 0.0f);
    const float M = T + IH / 2.0f;
    g.setColour (findColour (juce::TextButton::textColourOffId));
    if (glyph == 0)
    {
        juce::Path p;
        p.addTriangle (L, T, L, T + IH, L + IW, M);
        g.fillPath (p);
    }
    else if (glyph == 1)
    {
        g.fillRect (L, T, 0.34f * IW, IH);
        g.fillRect (L + IW - 0.34f * IW, T, 0.34f * IW, IH);
    }
    else
    {
        const float u = 0.3f * IW;
        juce::Path p;
        p.addRectangle (L, M - 0.2f * IH, 0.7f * u, 0.4f * IH);
        p.addTriangle (L + 0.7f * u, M, L + 1.7f * u, T, L + 1.7f * u, T + IH);
        g.fillPath (p);
        const float cx = L + 1.9f * u;
        if (glyph == 2)
        {
            for (float radius : {0.15f * IW, 0.30f * IW})
            {
                juce::Path arc;
                // JUCE measures arc angles clockwise from the top, so 0.7 to 2.44 radians is
                // centred on a quarter turn and the waves open to the right.
                arc.addCentredArc (cx, M, radius, radius, 0.0f, 0.7f, 2.44f, true);
                g.strokePath (arc, juce::PathStrokeType (1.3f));
            }
        }
        else
        {
            g.drawLine (cx, M - 0.24f * IH, cx + 0.26f * IW, M + 0.24f * IH, 1.4f);
        }
    }
}

} // namespace quirkstave
