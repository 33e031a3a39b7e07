/*
 * Maps a mouse position to two normalised coordinates and draws them as a crosshair with a handle.
 * Presses and drags both go through setFromMouse, which clamps, snaps unless Shift is held,
 * repaints and then calls onChange. The normalised pair nx and ny is the stored state; getX, getY
 * and getValue derive the real values from it and the axis ranges.
 */
#include "gui/extensions/panels/XYPad.h"

#include "appearance/Theme.h"
#include "gui/extensions/panels/PanelColours.h"
#include "gui/kit/UiFonts.h"

#include <cmath>

namespace quirkstave
{

float normaliseValue (double v, double min, double max) noexcept
{
    // The lower bound on the divisor keeps an empty range, where min equals max, from dividing by
    // zero.
    return (float) juce::jlimit (0.0, 1.0, (v - min) / std::max (max - min, 1e-9));
}

float snapNormalised (float n, double min, double max, double step) noexcept
{
    if (step <= 0.0)
        return n;
    // With min 1, max 10 and step 4, n = 0.5 is 5.5, which snaps to 4 and returns 3 / 9 = 0.333. A
    // multiple outside the range is clamped to its end by normaliseValue.
    double v = min + n * (max - min);
    v = std::round (v / step) * step;
    return normaliseValue (v, min, max);
}

juce::String formatXYValue (double v, double step)
{
    if (step >= 1.0)
        return juce::String ((juce::int64) std::round (v));
    return juce::String (v, 2);
}

XYPad::XYPad ()
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

juce::var XYPad::getValue () const
{
    auto* object = new juce::DynamicObject ();
    object->setProperty ("x", getX ());
    object->setProperty ("y", getY ());
    return juce::var (object);
}

void XYPad::setFromMouse (const juce::MouseEvent& e)
{
    // The value range spans the centres of the first and last pixels, hence the -1 here and the
    // 0.5 below. In a pad 101 wide, x = 50.5 gives 50 / 100 = 0.5. paint uses the inverse mapping,
    // so both must change together or the handle leaves the pointer.
    const float w = (float) std::max (getWidth () - 1, 0), h = (float) std::max (getHeight () - 1, 0);
    nx = juce::jlimit (0.0f, 1.0f, (e.position.x - 0.5f) / std::max (w, 1.0f));
    // The vertical axis is flipped, because y grows downwards on screen while ny grows upwards.
    ny = juce::jlimit (0.0f, 1.0f, (h + 0.5f - e.position.y) / std::max (h, 1.0f));
    if (! e.mods.isShiftDown ())
    {
        nx = snapNormalised (nx, xMin, xMax, xStep);
        ny = snapNormalised (ny, yMin, yMax, yStep);
    }
    repaint ();
    if (onChange)
        onChange ();
}

void XYPad::mouseDown (const juce::MouseEvent& e)
{
    setFromMouse (e);
}

void XYPad::mouseDrag (const juce::MouseEvent& e)
{
    setFromMouse (e);
}

void XYPad::mouseDoubleClick (const juce::MouseEvent&)
{
    // The defaults are taken as they stand, without snapping to the steps.
    nx = defaultNx;
    ny = defaultNy;
    repaint ();
    if (onChange)
        onChange ();
}

void XYPad::paint (juce::Graphics& g)
{
    const float w = (float) std::max (getWidth () - 1, 0), h = (float) std::max (getHeight () - 1, 0);
    const float px = w * nx + 0.5f, py = h + 0.5f - h * ny;
    const juce::Rectangle<float> area (0.5f, 0.5f, w, h);
    g.setColour (panelcolours::well);
    g.fillRect (area);
    g.setColour (juce::Colour (0x14ffffff));
    for (int i = 1; i <= 3; ++i)
    {
        g.fillRect (juce::Rectangle<float> (w * (float) i / 4.0f + 0.5f, 0.5f, 1.0f, h));
        g.fillRect (juce::Rectangle<float> (0.5f, h * (float) i / 4.0f + 0.5f, w, 1.0f));
    }
    g.setColour (panelcolours::line);
    g.drawRect (area, 1.0f);
    const auto accent = Theme::get ().accent ();
    g.setColour (accent.withAlpha ((juce::uint8) 0x59));
    g.fillRect (juce::Rectangle<float> (px, 0.5f, 1.0f, h));
    g.fillRect (juce::Rectangle<float> (0.5f, py, w, 1.0f));
    g.setColour (juce::Colour (0xff0a0e16));
    g.fillEllipse (px - 6.0f, py - 6.0f, 12.0f, 12.0f);
    g.setColour (accent);
    g.fillEllipse (px - 4.5f, py - 4.5f, 9.0f, 9.0f);

    g.setColour (panelcolours::faint);
    g.setFont (appFont (10.0f));
    const juce::Rectangle<int> text (6, 4, std::max ((int) w - 12, 0), std::max ((int) h - 8, 0));
    if (yLabel.isNotEmpty ())
        g.drawText (yLabel, text, juce::Justification::topLeft, true);
    if (xLabel.isNotEmpty ())
        g.drawText (xLabel, text, juce::Justification::bottomRight, true);
    // The readout uses the stored values, so it shows the snapped position and not the raw
    // pointer.
    g.drawText (formatXYValue (getX (), xStep) + "  " + formatXYValue (getY (), yStep), text,
                juce::Justification::topRight, true);
}

} // namespace quirkstave
