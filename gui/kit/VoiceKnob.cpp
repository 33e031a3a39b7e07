/*
 * Draws a rotary slider whose look follows its value, its enabled state and the pointer. The
 * constructor sets up vertical dragging and the same angles that paint uses; the mouse handlers
 * pass events on to juce::Slider and ask for a repaint, because hovering changes both colours and
 * text. paint takes its layout from geometryFor, turns the value into an angle and draws face,
 * track, value arc, pointer and text in that order. The public fields are read at paint time, so
 * changing one shows only after a repaint.
 */
#include "gui/kit/VoiceKnob.h"
#include "settings/UiScale.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Angles run clockwise from 12 o'clock. 1.25 pi is 225 degrees, at lower left, and 2.75 pi is 495,
// the same as 135 degrees, at lower right. The middle of the sweep is 2 pi, straight up, which the
// bipolar arc relies on.
constexpr float startAngle = 1.25f * juce::MathConstants<float>::pi;
constexpr float endAngle = 2.75f * juce::MathConstants<float>::pi;

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

VoiceKnob::VoiceKnob (const juce::String& labelText) : label (labelText)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRotaryParameters (startAngle, endAngle, true);
    // The whole range takes a drag of 180 pixels.
    setMouseDragSensitivity (180);
}

VoiceKnob::~VoiceKnob () = default;

void VoiceKnob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    repaint ();
}

void VoiceKnob::mouseExit (const juce::MouseEvent& e)
{
    // The slider's own exit handling takes its value pop-up away.
    juce::Slider::mouseExit (e);
    repaint ();
}

void VoiceKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (resetOnDoubleClick)
    {
        // The synchronous notification means listeners have run before this returns. The reset
        // takes the place of the slider's own double-click handling.
        setValue (resetValue, juce::sendNotificationSync);
        return;
    }
    const bool parentEnabled = getParentComponent () == nullptr || getParentComponent ()->isEnabled ();
    if (isEnabled () && parentEnabled)
        juce::Slider::mouseDoubleClick (e);
}

// The design is 50 units high with a 36-unit face. A 50 x 50 knob gets diameter 36, x0 7, y0 0 and
// 14 pixels of text; at 30 x 50 the width limits the face to 30 and the text gets 20. The face
// never goes below 12, so at 40 x 8 there is no text strip and y0 is -2, with the face centred
// over the edges.
VoiceKnob::Geometry VoiceKnob::geometryFor (int w, int h) noexcept
{
    const float s = (float) h / 50.0f;
    const int diameter = juce::jmax (12, juce::jmin ((int) std::lround (36.0f * s), w));
    const int textHeight = juce::jlimit (0, juce::jmax (0, h), h - diameter);
    return {diameter, (w - diameter) / 2, (h - textHeight - diameter) / 2, textHeight};
}

void VoiceKnob::paint (juce::Graphics& g)
{
    const int w = getWidth (), h = getHeight ();
    const auto geo = geometryFor (w, h);
    // k scales the parts of the face by its real diameter, s scales the text by the height. They
    // differ when the width limits the face: at 30 x 50, k is 0.83 and s is 1.
    const float D = (float) geo.diameter, k = D / 36.0f, s = (float) h / 50.0f;
    const float x0 = (float) geo.x0, y0 = (float) geo.y0;
    const float cx = x0 + D / 2.0f, cy = y0 + D / 2.0f, R = D / 2.0f - 2.5f * k;

    const double range = getMaximum () - getMinimum ();
    // An empty range would divide by zero, so the knob then rests at its start angle.
    const float t = range > 0.0 ? (float) ((getValue () - getMinimum ()) / range) : 0.0f;
    const float angle = startAngle + 1.5f * juce::MathConstants<float>::pi * t;

    const bool parentEnabled = getParentComponent () == nullptr || getParentComponent ()->isEnabled ();
    const bool enabled = isEnabled () && parentEnabled;
    const bool hot = enabled && isMouseOverOrDragging ();
    const float alpha = enabled ? 1.0f : 0.38f;

    // Face.
    const float faceSize = juce::jmax (0.0f, D - 8.0f * k);
    const juce::Rectangle<float> face (x0 + 4.0f * k, y0 + 4.0f * k, faceSize, faceSize);
    g.setGradientFill (juce::ColourGradient (juce::Colour (hot ? 0xff141420u : 0xff0f0f14u), 0.0f, y0,
                                             juce::Colour (hot ? 0xff0f0f18u : 0xff0a0a10u), 0.0f, y0 + D, false));
    g.fillEllipse (face);
    g.setColour (juce::Colour (hot ? 0xff3a3a48u : 0xff252530u).withMultipliedAlpha (alpha));
    g.drawEllipse (face, juce::jmax (0.8f * k, 0.8f));

    // Track and value arc.
    const float thickness = juce::jmax (2.5f * k, 2.5f);
    g.setColour (juce::Colour (0xff1c1c26));
    strokeArc (g, cx, cy, R, startAngle, endAngle, thickness);

    const juce::Colour colour = (accent >> 24) != 0 ? juce::Colour (accent) : Theme::get ().accent ();
    // A bipolar knob at mid-range has t = 0.5 and an angle of 1.25 pi + 0.75 pi = 2 pi, equal to
    // arcStart, so no value arc is drawn.
    const float arcStart = bipolar ? 2.0f * juce::MathConstants<float>::pi : startAngle;
    if (std::abs (angle - arcStart) > 0.001f)
    {
        g.setColour (colour.withMultipliedAlpha (alpha));
        // Below the middle a bipolar angle lies before arcStart, so the two are put in order: t =
        // 0.25 draws from 1.625 pi to 2 pi.
        strokeArc (g, cx, cy, R, juce::jmin (angle, arcStart), juce::jmax (angle, arcStart), thickness);
    }

    // Pointer.
    const float inner = R - 7.0f * k, outer = R - 2.0f * k;
    g.setColour ((hot ? juce::Colours::white : juce::Colour (0xffcbd5e1)).withMultipliedAlpha (alpha));
    // Sine gives x and minus cosine gives y because the angle starts at the top and y grows
    // downwards.
    g.drawLine (cx + std::sin (angle) * inner, cy - std::cos (angle) * inner, cx + std::sin (angle) * outer,
                cy - std::cos (angle) * outer, juce::jmax (1.6f * k, 1.6f));

    // Text: the value while hot, else the label.
    const float u = currentUiScale ();
    // The knob's height already includes the UI scale and appBoldFont applies it again, so it is
    // divided out first. A height of 75 at scale 1.5 asks for 9 and is drawn at 13.5. The minimum
    // of 7 is a design height too.
    g.setFont (appBoldFont (juce::jmax (9.0f * s / u, 7.0f)));
    const juce::Rectangle<int> textArea (0, h - geo.textHeight, w, geo.textHeight);
    if (hot)
    {
        auto text = getTextFromValue (getValue ());
        if (text.isEmpty ())
            text = juce::String (getValue (), decimals);
        g.setColour (colour.withMultipliedAlpha (alpha));
        g.drawFittedText (text + suffix, textArea, juce::Justification::centred, 1, 0.65f);
    }
    else
    {
        g.setColour (juce::Colour (0xff555568).withMultipliedAlpha (alpha));
        g.drawFittedText (label, textArea, juce::Justification::centred, 1, 0.65f);
    }
}

} // namespace quirkstave
