/*
 * Draws and handles a small add button, a two-way mode chip that times out, and a popup menu row
 * with a curve preview. Both chips act on mouse press and hand the result to optional callbacks,
 * so their owner decides what a click means. In the mode chip, the same geometry helpers serve
 * painting and hit testing, which keeps the clickable areas on top of what is drawn. Sizes are
 * design units multiplied by the current UI scale.
 */
#include "gui/tools/expression/ExpressionChips.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "model/CurveMath.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

ExprAddChip::ExprAddChip (const juce::String& text, juce::Colour c) : label (text), colour (c)
{
    const float s = currentUiScale ();
    // The label is measured in the font that paint uses. Of the 30 extra units, 20 lie left of the
    // text for the plus sign and 10 are left over on the right.
    setSize ((int) (appBoldFont (11.0f).getStringWidthFloat (label) + 30.0f * s), (int) (22.0f * s));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ExprAddChip::~ExprAddChip () = default;

void ExprAddChip::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint ();
}

void ExprAddChip::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint ();
}

void ExprAddChip::mouseDown (const juce::MouseEvent&)
{
    // The callback comes last, with no member touched after it.
    if (onClick)
        onClick ();
}

void ExprAddChip::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    // The outline is one unit wide and centred on its path, so an inset of half a unit keeps it
    // inside the bounds.
    const auto r = getLocalBounds ().toFloat ().reduced (0.5f * s);
    g.setColour (juce::Colour (0xF20E1220));
    g.fillRoundedRectangle (r, 3.0f * s);
    // The tint goes over a nearly opaque dark base, so it looks much the same whatever lies behind
    // the chip.
    g.setColour (colour.withAlpha (hovered ? 0.3f : 0.16f));
    g.fillRoundedRectangle (r, 3.0f * s);
    g.setColour (colour);
    g.drawRoundedRectangle (r, 3.0f * s, s);
    // The plus is centred 11 units in with arms 7 units long, so it spans 7.5 to 14.5 and clears
    // the text at 20.
    const float cx = r.getX () + 11.0f * s, cy = r.getCentreY ();
    g.fillRect (cx - 3.5f * s, cy - 0.75f * s, 7.0f * s, 1.5f * s);
    g.fillRect (cx - 0.75f * s, cy - 3.5f * s, 1.5f * s, 7.0f * s);
    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (11.0f));
    g.drawText (label,
                juce::Rectangle<float> (r.getX () + 20.0f * s, r.getY (), r.getWidth () - 20.0f * s, r.getHeight ()),
                juce::Justification::centredLeft, false);
}

//==============================================================================
ExprCutChip::ExprCutChip (int m) : mode (m)
{
    const float s = currentUiScale ();
    setSize ((int) (270.0f * s), (int) (28.0f * s));
    // Left alone, the chip dismisses itself after seven seconds.
    startTimer (7000);
}

ExprCutChip::~ExprCutChip () = default;

juce::Rectangle<float> ExprCutChip::labelArea () const
{
    const float h = (float) getHeight ();
    return {0.0f, 0.0f, 2.2f * h, h};
}

// Measured from the right edge: at scale 1 the chip is 270 by 28, so d is 22 and the box runs from
// x 237.4 to 266.
juce::Rectangle<float> ExprCutChip::tickBox () const
{
    const float s = currentUiScale ();
    const float d = (float) getHeight () - 6.0f * s;
    return {(float) getWidth () - 4.0f * s - 1.3f * d, 3.0f * s, 1.3f * d, d};
}

// The two buttons share what the label and tick box leave over; index must be 0 or 1. At scale 1 a
// slot is (270 - 4 - 28.6 - 4 - 61.6) / 2 = 85.9, so the buttons start at 61.6 and 147.5, each
// 83.9 wide.
juce::Rectangle<float> ExprCutChip::buttonArea (int index) const
{
    const float s = currentUiScale ();
    const float w = (float) getWidth (), h = (float) getHeight ();
    const float d = h - 6.0f * s;
    const float slot = (w - 4.0f * s - 1.3f * d - 4.0f * s - 2.2f * h) / 2.0f;
    return {2.2f * h + (float) index * slot, 3.0f * s, slot - 2.0f * s, d};
}

void ExprCutChip::mouseMove (const juce::MouseEvent& e)
{
    const bool over = tickBox ().contains (e.position);
    // Repaints only when the pointer crosses the box's edge, not on each move.
    if (over != hoveredTick)
    {
        hoveredTick = over;
        repaint ();
    }
}

void ExprCutChip::mouseExit (const juce::MouseEvent&)
{
    hoveredTick = false;
    repaint ();
}

void ExprCutChip::mouseDown (const juce::MouseEvent& e)
{
    if (tickBox ().contains (e.position))
    {
        // Stopped first, so the timeout cannot report a second dismissal.
        stopTimer ();
        if (onDismiss)
            onDismiss ();
        return;
    }
    for (int i = 0; i < 2; ++i)
        if (buttonArea (i).contains (e.position))
        {
            // Pressing the mode already chosen reports it again too. The chip is still used after
            // onModeChosen, so that callback must not delete it.
            mode = i;
            if (onModeChosen)
                onModeChosen (i);
            repaint ();
            // Restarts the running countdown with four seconds, leaving time to change the choice.
            // A press outside the buttons and tick box does not extend it.
            startTimer (4000);
            return;
        }
}

void ExprCutChip::timerCallback ()
{
    // A JUCE timer repeats until stopped; this makes it fire once.
    stopTimer ();
    if (onDismiss)
        onDismiss ();
}

void ExprCutChip::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const auto bounds = getLocalBounds ().toFloat ();
    const auto accent = Theme::get ().accent ();
    g.setColour (juce::Colour (0xF20E1220));
    g.fillRoundedRectangle (bounds, 3.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f * s), 3.0f * s, s);
    g.setFont (appBoldFont (11.0f));
    g.setColour (juce::Colour (0xFF94A3B8));
    g.drawText ("SHAPE", labelArea (), juce::Justification::centred, false);

    // The order matches the mode numbers passed to onModeChosen: 0, then 1.
    static const char* const names[2] = {"Whole each", "Split"};
    for (int i = 0; i < 2; ++i)
    {
        const auto r = buttonArea (i);
        if (i == mode)
        {
            g.setGradientFill (
                {accent.withAlpha (0.1f), 0.0f, r.getY (), accent.withAlpha (0.45f), 0.0f, r.getBottom (), false});
            g.fillRoundedRectangle (r, 2.0f * s);
            g.setColour (accent.withAlpha (0.5f));
        }
        else
            g.setColour (juce::Colour (0xFF475569));
        g.drawRoundedRectangle (r, 2.0f * s, 0.8f * s);
        g.setColour (i == mode ? juce::Colours::white : juce::Colour (0xFF94A3B8));
        g.drawText (names[i], r, juce::Justification::centred, false);
    }

    const auto box = tickBox ();
    g.setColour (juce::Colour (hoveredTick ? 0xFF1E293B : 0xFF0B0F1A));
    g.fillRoundedRectangle (box, 2.0f * s);
    g.setColour (juce::Colour (0xFF475569));
    g.drawRoundedRectangle (box, 2.0f * s, 0.8f * s);
    const float r = 0.22f * box.getHeight (), cx = box.getCentreX (), cy = box.getCentreY ();
    juce::Path tick;
    tick.startNewSubPath (cx - 1.3f * r, cy);
    tick.lineTo (cx - 0.3f * r, cy + r);
    tick.lineTo (cx + 1.4f * r, cy - r);
    g.setColour (accent.brighter (0.3f));
    g.strokePath (tick, juce::PathStrokeType (1.8f * s));
}

//==============================================================================
GroupMenuItem::GroupMenuItem (const juce::String& t, PitchCurve points, juce::Colour c, bool replace)
    : title (t), shapePoints (std::move (points)), colour (c), replaceMode (replace)
{
}

GroupMenuItem::~GroupMenuItem () = default;

void GroupMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    const float s = currentUiScale ();
    idealWidth = (int) (300.0f * s);
    idealHeight = (int) (30.0f * s);
}

void GroupMenuItem::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const float w = (float) getWidth (), h = (float) getHeight ();
    if (isItemHighlighted ())
    {
        // The cast picks the overload that counts alpha from 0 to 255, so 0x2E is about 18%.
        g.setColour (colour.withAlpha ((juce::uint8) 0x2E));
        g.fillAll ();
    }
    const float boxW = juce::jmin (w, 78.0f * s);
    const juce::Rectangle<float> inner (6.0f * s, 5.0f * s, boxW - 12.0f * s, h - 10.0f * s);
    g.setColour (juce::Colour (0xFF050508));
    g.fillRect (inner);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRect (inner, 1.0f);

    // About one sample per pixel of width, and at least two, so the division below is never by
    // zero.
    const int n = juce::jmax ((int) inner.getWidth (), 2);
    juce::Path path;
    // The centre line marks zero for a signed curve; in replace mode zero lies near the bottom
    // instead.
    if (! replaceMode)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
        g.fillRect (inner.getX (), inner.getCentreY () - 0.5f, inner.getWidth (), 1.0f);
    }
    for (int i = 0; i <= n; ++i)
    {
        const double t = (double) i / n;
        // An empty shape is drawn as a flat line at zero without evaluating the curve.
        const float v =
            juce::jlimit (-1.0f, 1.0f, shapePoints.empty () ? 0.0f : (float) evaluatePitchCurve (shapePoints, t));
        const float x = inner.getX () + (float) t * inner.getWidth ();
        // For a row 30 high at scale 1, the box spans y 5 to 25. Replace mode puts 0 at 23 and 1
        // at 7; otherwise 0 is at 15, 1 at 6.6 and -1 at 23.4.
        const float y = replaceMode ? inner.getBottom () - 2.0f * s - v * (inner.getHeight () - 4.0f * s)
                                    : inner.getCentreY () - v * 0.42f * inner.getHeight ();
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    g.setColour (colour.brighter (0.3f));
    g.strokePath (path, juce::PathStrokeType (1.4f * s));

    g.setColour (juce::Colour (0xFFE2E8F0));
    g.setFont (appFont (13.0f));
    g.drawText (title, juce::Rectangle<float> (boxW + 6.0f * s, 0.0f, w - boxW - 12.0f * s, h),
                juce::Justification::centredLeft, false);
}

} // namespace quirkstave
