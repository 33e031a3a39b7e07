/*
 * Lays out and paints a foldable panel around controls that belong to another component. Whether
 * it is open lives in the application settings and not in the panel, so layout, painting and
 * clicks all ask isOpen. A click on the title row goes through setOpen, which saves the new state,
 * lays out the children and then asks the owner for a new layout.
 */
#include "gui/hosting/AutomationSidePanel.h"

#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

AutomationSidePanel::AutomationSidePanel ()
{
    setInterceptsMouseClicks (true, true);
}

bool AutomationSidePanel::isOpen () const
{
    return AppSettings::instance ().automationPanelOpen;
}

void AutomationSidePanel::setOpen (bool open)
{
    auto& settings = AppSettings::instance ();
    // An unchanged state returns early, which avoids a needless save and layout request.
    if (settings.automationPanelOpen == open)
        return;
    // The setting must change before resized runs, because resized reads it back through isOpen to
    // show or hide the controls.
    settings.automationPanelOpen = open;
    settings.save ();
    resized ();
    repaint ();
    if (onLayoutRequest)
        onLayoutRequest ();
}

juce::Rectangle<int> AutomationSidePanel::getTitleBounds () const
{
    return getLocalBounds ().removeFromTop (juce::roundToInt (28.0f * currentUiScale ()));
}

void AutomationSidePanel::resized ()
{
    const float s = currentUiScale ();
    const bool open = isOpen ();
    auto area = getLocalBounds ().withTrimmedTop (getTitleBounds ().getHeight ()).reduced (juce::roundToInt (8.0f * s));
    const int h = juce::roundToInt (24.0f * s), gap = juce::roundToInt (6.0f * s);
    // The slot chooser gets a row of its own; the three buttons share the next one.
    auto first = area.removeFromTop (h);
    area.removeFromTop (gap);
    auto second = area.removeFromTop (h);
    for (size_t i = 0; i < synthSideControls.size (); ++i)
    {
        auto* c = synthSideControls[i];
        // A control may be absent or currently sit in another parent. Its bounds and visibility
        // are then left alone, since they belong to that parent's layout.
        if (c == nullptr || c->getParentComponent () != this)
            continue;
        c->setVisible (open);
        if (i == 0)
            c->setBounds (first);
        else if (i == 1)
            c->setBounds (second.removeFromLeft (std::max (0, second.getWidth () - 2 * (h + gap))));
        else
        {
            second.removeFromLeft (gap);
            c->setBounds (second.removeFromLeft (h));
        }
    }
}

void AutomationSidePanel::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    g.fillAll (juce::Colour (0xff0a0f1c));
    g.setColour (juce::Colour (0x14ffffff));
    g.fillRect (getWidth () - 1, 0, 1, getHeight ());
    const auto title = getTitleBounds ();
    const bool open = isOpen ();
    g.setColour (juce::Colour (0xffa8b8ce));
    g.setFont (appBoldFont (11.0f));
    // A small triangle: pointing left folds the panel, pointing right opens it.
    const float a = 4.0f * s;
    // The tip is the triangle's left corner when open and its right corner when folded. The folded
    // arrow is shifted by a * 0.5 from the centre of the narrow bar.
    const auto tip = open ? juce::Point<float> ((float) title.getRight () - 12.0f * s - a, (float) title.getCentreY ())
                          : juce::Point<float> ((float) title.getCentreX () + a * 0.5f, (float) title.getCentreY ());
    juce::Path arrow;
    if (open)
        arrow.addTriangle (tip, tip.translated (2.0f * a, -a), tip.translated (2.0f * a, a));
    else
        arrow.addTriangle (tip, tip.translated (-2.0f * a, -a), tip.translated (-2.0f * a, a));
    g.fillPath (arrow);
    if (open)
        g.drawText ("AUTOMATION", title.reduced (juce::roundToInt (8.0f * s), 0), juce::Justification::centredLeft,
                    true);
    // A negative level, also used when no callback is set, means no frame is drawn. Other levels
    // become the frame's opacity, capped at 1.
    if (const float level = pulseLevel ? pulseLevel () : -1.0f; level >= 0.0f)
    {
        g.setColour (juce::Colour (0xff22c55e).withAlpha (juce::jlimit (0.0f, 1.0f, level)));
        g.drawRect (getLocalBounds (), juce::jmax (1, juce::roundToInt (2.0f * s)));
    }
}

void AutomationSidePanel::mouseUp (const juce::MouseEvent& e)
{
    if (getTitleBounds ().contains (e.getPosition ()))
        setOpen (! isOpen ());
}

} // namespace quirkstave
