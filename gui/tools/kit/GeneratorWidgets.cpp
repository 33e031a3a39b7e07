/*
 * Draws the small controls of the tool windows by hand: a text button, an icon button and a slider
 * look. Both buttons keep their state in public fields, read hover and press from JUCE while
 * painting, and call onClick when the mouse is released inside them. The icon button shows either
 * an arrow glyph or a curve sampled beforehand by setShape, and the glyph wins. Shapes are placed
 * on half pixels within a size one less than the component's, so that edges and outlines stay
 * inside its bounds.
 */
#include "gui/tools/kit/GeneratorWidgets.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
// Dragging off the component with the button held turns this false, so the face springs back, in
// step with mouseUp, which ignores a release outside.
bool pressedOn (const juce::Component& c)
{
    return c.isMouseButtonDown () && c.isMouseOver ();
}

// The blend runs straight down from y 0.5 to h + 0.5 whatever the area is, so h should be the
// height of the face being filled.
void fillGradient (juce::Graphics& g, juce::Colour top, juce::Colour bottom, float h, juce::Rectangle<float> area,
                   float corner)
{
    g.setGradientFill (juce::ColourGradient (top, 0.5f, 0.5f, bottom, 0.5f, h + 0.5f, false));
    g.fillRoundedRectangle (area, corner);
}

// JUCE then repaints on enter, exit, press and release by itself, apart from the virtual mouse
// handlers. The paint methods count on this, as they ask for the hover and press state afresh each
// time.
void repaintOnMouse (juce::Component& c)
{
    c.setRepaintsOnMouseActivity (true);
}
} // namespace

//==============================================================================
GlowButton::GlowButton (const juce::String& caption) : text (caption)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    repaintOnMouse (*this);
}

// text can also be written directly, but only the setter asks for a repaint; the same goes for
// glowColour and primary.
void GlowButton::setText (const juce::String& caption)
{
    text = caption;
    repaint ();
}

void GlowButton::setGlowColour (juce::Colour colour)
{
    glowColour = colour;
    repaint ();
}

void GlowButton::setPrimary (bool isPrimary)
{
    primary = isPrimary;
    repaint ();
}

// JUCE sends the release to the component that was pressed, wherever the mouse is by then, so the
// position is checked: letting go outside cancels the click.
void GlowButton::mouseUp (const juce::MouseEvent& e)
{
    const auto at = e.getPosition ();

    if (isEnabled () && at.x >= 0 && at.y >= 0 && at.x < getWidth () && at.y < getHeight () && onClick)
        onClick ();
}

void GlowButton::paint (juce::Graphics& g)
{
    // A button 100 wide gives w = 99: the face spans 0.5 to 99.5 and the outline 1 to 99. The
    // lower limits of 0 keep the sizes from going negative on a button without a size.
    const float w = (float) std::max (getWidth () - 1, 0), h = (float) std::max (getHeight () - 1, 0);
    const bool hovered = isMouseOver ();
    const bool pressed = pressedOn (*this);
    const juce::Rectangle<float> face (0.5f, 0.5f, w, h);
    const juce::Rectangle<float> outline (1.0f, 1.0f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));

    // A press leaves this branch even for a plain button, which then shows the filled glow face
    // until it is released.
    if (! primary && ! pressed)
    {
        fillGradient (g, juce::Colour (hovered ? 0xE00C1220 : 0xE0080C14),
                      juce::Colour (hovered ? 0xF0060C18 : 0xF0040810), h, face, 2.5f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x15));
        g.fillRect (juce::Rectangle<float> (3.0f, 0.5f, w - 5.0f, 1.0f));
        g.setColour (hovered ? glowColour.withAlpha ((juce::uint8) 0xbf) : juce::Colour (0xFF475569));
        g.drawRoundedRectangle (outline, 2.5f, 0.8f);
        g.setFont (appFont (12.5f));
        g.setColour (hovered ? juce::Colours::white : juce::Colour (0xFFCBD5E1));
        g.drawText (text, getLocalBounds (), juce::Justification::centred, true);
        return;
    }

    // The amount by which the glow colour is darkened: least on hover, most when pressed. The
    // press is tested first because a pressed button is hovered too. The bottom gets 0.3 more, so
    // at rest the pair is 0.1 and 0.4.
    const float k = pressed ? 0.25f : (hovered ? 0.0f : 0.1f);
    fillGradient (g, darkerBy (glowColour, k), darkerBy (glowColour, 0.3f + k), h, face, 2.5f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
    g.fillRect (juce::Rectangle<float> (3.0f, 0.5f, w - 5.0f, 1.2f));
    g.setColour (scaledChannels (glowColour, 2.0f / 3.0f));
    g.drawRoundedRectangle (outline, 2.5f, 0.8f);
    g.setFont (appBoldFont (12.5f));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    // A dark copy one pixel lower goes down first and serves as the shadow of the white text drawn
    // over it.
    g.drawText (text, getLocalBounds ().translated (0, 1), juce::Justification::centred, true);
    g.setColour (juce::Colours::white);
    g.drawText (text, getLocalBounds (), juce::Justification::centred, true);
}

//==============================================================================
WaveformIconButton::WaveformIconButton ()
{
    repaintOnMouse (*this);
}

WaveformIconButton::~WaveformIconButton () = default;

void WaveformIconButton::setShape (const std::vector<AutomationPoint>& points, bool unipolar)
{
    const AutomationCurve curve (points);
    iconPoints.clear ();

    for (int i = 0; i <= 40; ++i)
    {
        // Both ends are included: i = 0 gives t = 0 and i = 40 gives exactly 1.
        const double t = i / 40.0;
        double v = curve.curveValueAt (t);

        if (unipolar)
            v = 2.0 * v - 1.0;

        // The clamp holds a curve that overshoots inside the range that paint scales to the face.
        iconPoints.emplace_back ((float) t, (float) juce::jlimit (-1.0, 1.0, v));
    }

    repaint ();
}

// Leaves selected as it is; whoever handles onClick decides on that and repaints if it changes.
void WaveformIconButton::mouseUp (const juce::MouseEvent& e)
{
    const auto at = e.getPosition ();

    if (at.x >= 0 && at.y >= 0 && at.x < getWidth () && at.y < getHeight () && onClick)
        onClick ();
}

void WaveformIconButton::paint (juce::Graphics& g)
{
    const float w = (float) std::max (getWidth () - 1, 0), h = (float) std::max (getHeight () - 1, 0);
    const bool hovered = isMouseOver ();
    // The theme is asked at each paint, so a button without a colour of its own follows a change
    // of accent.
    const auto accent = accentColour.getAlpha () != 0 ? accentColour : Theme::get ().accent ();
    const juce::Rectangle<float> face (0.5f, 0.5f, w, h);

    if (selected)
        fillGradient (g, accent.withAlpha ((juce::uint8) 0x4c), accent.withAlpha ((juce::uint8) 0x1f), h, face, 2.0f);
    else
        fillGradient (g, juce::Colour (hovered ? 0xE8101722 : 0xE0080C14),
                      juce::Colour (hovered ? 0xF0060D18 : 0xF0040810), h, face, 2.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (selected ? 0x22 : 0x15)));
    g.fillRect (juce::Rectangle<float> (2.5f, 0.5f, w - 4.0f, 1.0f));

    if (selected)
    {
        g.setColour (accent);
        g.drawRoundedRectangle (face, 2.0f, 1.2f);
    }
    else
    {
        g.setColour (juce::Colour (hovered ? 0xFF64748B : 0xFF475569));
        g.drawRoundedRectangle (face, 2.0f, 0.8f);
    }

    if (glyph != 0)
    {
        // The centre of the face, and arrow sizes taken from its shorter side. With w = h = 24 the
        // centre is 12.5, a is 6.72, b is 1.34 and d is 6.
        const float cx = w / 2.0f + 0.5f, cy = h / 2.0f + 0.5f;
        const float m = std::min (w, h), a = 0.28f * m, b = 0.2f * a, d = 0.25f * m;
        g.setColour (hovered ? accent : juce::Colour (0xFFCBD5E1));
        auto line = [&g] (float x0, float y0, float x1, float y1, float width) { g.drawLine (x0, y0, x1, y1, width); };

        switch (glyph)
        {
            case '>':
            case '<':
            {
                // dir mirrors one drawing for both arrows. The shaft and two barbs meet at the
                // tip; the barbs start 0.4 a from the centre towards it, half of a above and
                // below.
                const float dir = glyph == '>' ? 1.0f : -1.0f;
                const float tipX = cx + a * dir;
                line (cx - a * dir, cy, tipX, cy, 1.5f);
                line (cx + 0.4f * a * dir, cy - a / 2, tipX, cy, 1.5f);
                line (cx + 0.4f * a * dir, cy + a / 2, tipX, cy, 1.5f);
                break;
            }
            case 'H':
                // Two arrows point away from each other. Each shaft starts b from the centre,
                // which leaves a gap of 2 b, about 2.7 pixels when a is 6.72.
                for (const float dir : {-1.0f, 1.0f})
                {
                    line (cx + b * dir, cy, cx + a * dir, cy, 1.5f);
                    line (cx + a / 2 * dir, cy - a / 2, cx + a * dir, cy, 1.5f);
                    line (cx + a / 2 * dir, cy + a / 2, cx + a * dir, cy, 1.5f);
                }
                break;
            case 'V':
                // The 'H' drawing with x and y swapped.
                for (const float dir : {-1.0f, 1.0f})
                {
                    line (cx, cy + b * dir, cx, cy + a * dir, 1.5f);
                    line (cx - a / 2, cy + a / 2 * dir, cx, cy + a * dir, 1.5f);
                    line (cx + a / 2, cy + a / 2 * dir, cx, cy + a * dir, 1.5f);
                }
                break;
            case 'U':
            case 'E':
            {
                // y grows downwards, so -1 points up. The bar in the last line stays below the
                // arrow in both cases: 'U' points away from it and 'E' towards it, its tip 2
                // pixels short.
                const float dir = glyph == 'U' ? -1.0f : 1.0f; // the way the arrow points
                line (cx, cy - d * dir, cx, cy + d * dir, 1.8f);
                line (cx - 0.7f * d, cy + 0.3f * d * dir, cx, cy + d * dir, 1.8f);
                line (cx + 0.7f * d, cy + 0.3f * d * dir, cx, cy + d * dir, 1.8f);
                line (cx - d, cy + d + 2.0f, cx + d, cy + d + 2.0f, 1.5f);
                break;
            }
            default:
                break;
        }

        // An unknown glyph also ends here, so it leaves a bare face and not the curve.
        return;
    }

    if (iconPoints.empty ())
        return;

    juce::Path icon;

    for (size_t i = 0; i < iconPoints.size (); ++i)
    {
        // With w = 40 and h = 30, x runs from 5.5 to 35.5, and y from 5.6 for a value of 1 to 25.4
        // for -1. The value is subtracted because y grows downwards.
        const float x = (w - 10.0f) * iconPoints[i].first + 5.5f;
        const float y = (h / 2.0f + 0.5f) - 0.45f * (h - 8.0f) * iconPoints[i].second;

        if (i == 0)
            icon.startNewSubPath (x, y);
        else
            icon.lineTo (x, y);
    }

    g.setColour (selected ? accent : juce::Colour (0xFFCBD5E1));
    g.strokePath (
        icon, juce::PathStrokeType (selected ? 2.5f : 1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
void PitchPointSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                    float sliderPos, float, float, juce::Slider::SliderStyle,
                                                    juce::Slider& slider)
{
    // Draws a horizontal slider with one thumb whatever style is passed in, as the style and the
    // minimum and maximum positions are unused. Later shapes cover earlier ones: track, filled
    // part, press halo, shadow, thumb, highlight.
    const auto accent = Theme::get ().accent ();
    const float cy = (float) y + (float) height / 2.0f;
    const bool pressed = slider.isMouseButtonDown ();

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x26));
    g.fillRoundedRectangle ((float) x, cy - 0.5f, (float) width, 1.0f, 0.5f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x8c));
    // Fills from the left end to the thumb's centre; a position left of x gives a width of 0, not
    // a negative one.
    g.fillRoundedRectangle ((float) x, cy - 0.5f, std::max (0.0f, sliderPos - (float) x), 1.0f, 0.5f);

    if (pressed)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x40));
        g.fillRoundedRectangle (sliderPos - 5.0f, cy - 10.4f, 10.0f, 20.8f, 4.0f);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    // The thumb's own 5 by 16 shape, moved 0.6 right and 0.9 down, so a thin dark edge shows at
    // its lower right.
    g.fillRoundedRectangle (sliderPos - 1.9f, cy - 7.1f, 5.0f, 16.0f, 2.0f);
    g.setGradientFill (juce::ColourGradient (brighterBy (accent, pressed ? 0.5f : 0.25f), sliderPos, cy - 8.0f,
                                             scaledChannels (accent, 0.8f), sliderPos, cy + 8.0f, false));
    g.fillRoundedRectangle (sliderPos - 2.5f, cy - 8.0f, 5.0f, 16.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    g.fillRect (juce::Rectangle<float> (sliderPos - 1.5f, cy - 7.0f, 3.0f, 1.2f));
}

} // namespace quirkstave
