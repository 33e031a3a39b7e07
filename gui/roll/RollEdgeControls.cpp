/*
 * Stores a small record in the roll component's properties and runs the ruler's sound switch
 * through it. Painting writes the switch's rectangle into the record and a press is tested against
 * that, so a press can only hit what was last painted. Whether the sound is on lives in
 * AppSettings, not in the record.
 */
#include "gui/roll/RollEdgeControls.h"

#include "appearance/Theme.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RollView.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
const juce::Identifier& edgeControlsKey ()
{
    static const juce::Identifier key{"edgeControls"};
    return key;
}
} // namespace

RollEdgeControls& edgeControls (juce::Component& roll)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& properties = roll.getProperties ();
    // A missing property gives a null object, so the cast fails and a record is made below.
    if (auto* held = dynamic_cast<RollEdgeControls*> (properties[edgeControlsKey ()].getObject ()))
        return *held;
    auto* made = new RollEdgeControls ();
    // The var holds the reference that keeps the record alive; references handed out are good only
    // while the property stays.
    properties.set (edgeControlsKey (), juce::var (made));
    return *made;
}

const RollEdgeControls& edgeControls (const juce::Component& roll)
{
    // The const form casts because a first use still has to add the property.
    return edgeControls (const_cast<juce::Component&> (roll));
}

bool rulerSoundPress (const RollPointerContext& roll, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& button = edgeControls (roll.surface).rulerSound;
    const auto& g = roll.view.geometry;
    // The rectangle may date from an older layout, so a press inside the note area is never taken
    // for the switch.
    if (button.isEmpty () || ! button.contains (p) || (p.x >= (float) g.keysWidth && p.y >= (float) g.headerHeight))
        return false;
    // A right press on the switch changes nothing but still counts as taken.
    if (! mods.isRightButtonDown ())
    {
        auto& settings = AppSettings::instance ();
        settings.set (&AppSettings::rulerSound, ! settings.rulerSound);
        if (! settings.rulerSound)
            roll.calls.stopDragAudition ();
        roll.surface.repaint (button.expanded (2.0f).getSmallestIntegerContainer ());
    }
    return true;
}

void paintRulerSoundButton (const RollPointerContext& roll, juce::Graphics& g)
{
    auto& button = edgeControls (roll.surface).rulerSound;
    // Emptied first, so that the early return below leaves nothing to press.
    button = {};
    const auto& geo = roll.view.geometry;
    const float u = geo.uiScale, side = 18.0f * u;
    const float barHeight = (float) geo.headerTimelineRowHeight, barTop = (float) geo.headerHeight - barHeight;
    // In the corner left of the ruler, clear of the keys' edge strip.
    if ((float) geo.keysWidth < side + 12.0f * u || barHeight < side)
        return;
    // At scale 1 with keys 60 px wide the button spans x 34 to 52, 8 px short of the ruler.
    button = {(float) geo.keysWidth - side - 8.0f * u, barTop + (barHeight - side) / 2.0f, side, side};
    drawCornerButtonBase (g, button);

    const bool on = AppSettings::instance ().rulerSound;
    const auto colour = on ? Theme::get ().accent () : juce::Colour (0xff64748b);
    const auto c = button.getCentre ();
    // The shape is laid out for an 18 px side and scaled by k.
    const float k = side / 18.0f;
    juce::Path speaker;
    speaker.startNewSubPath (c.x - 5.5f * k, c.y - 2.0f * k);
    speaker.lineTo (c.x - 3.0f * k, c.y - 2.0f * k);
    speaker.lineTo (c.x + 0.5f * k, c.y - 5.0f * k);
    speaker.lineTo (c.x + 0.5f * k, c.y + 5.0f * k);
    speaker.lineTo (c.x - 3.0f * k, c.y + 2.0f * k);
    speaker.lineTo (c.x - 5.5f * k, c.y + 2.0f * k);
    speaker.closeSubPath ();
    g.setColour (colour);
    g.fillPath (speaker);
    if (on)
    {
        for (const float r : {3.0f, 5.5f})
        {
            // JUCE measures arc angles clockwise from the top, so 0.9 to pi - 0.9 is centred on
            // the right.
            juce::Path wave;
            wave.addCentredArc (c.x + 0.5f * k, c.y, r * k, r * k, 0.0f, 0.9f, juce::MathConstants<float>::pi - 0.9f,
                                true);
            g.strokePath (wave, juce::PathStrokeType (1.2f * k));
        }
    }
    else
    {
        g.drawLine (c.x + 2.5f * k, c.y - 2.5f * k, c.x + 6.5f * k, c.y + 2.5f * k, 1.3f * k);
        g.drawLine (c.x + 2.5f * k, c.y + 2.5f * k, c.x + 6.5f * k, c.y - 2.5f * k, 1.3f * k);
    }
}

} // namespace quirkstave
