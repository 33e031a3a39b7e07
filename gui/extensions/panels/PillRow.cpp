/*
 * Shows a set of labels as equal segments across the width and lets a click choose one. mouseDown
 * and paint both divide the width by the label count, so the segment hit is the segment drawn.
 * pillLabelsFit measures with the font paint uses, to tell beforehand whether labels have room.
 */
#include "gui/extensions/panels/PillRow.h"

#include "appearance/Theme.h"
#include "gui/extensions/panels/PanelColours.h"
#include "gui/kit/UiFonts.h"
#include "settings/UiScale.h"

namespace quirkstave
{

PillRow::PillRow ()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

PillRow::~PillRow () = default;

// Reports even when the index is unchanged, unlike a click. The index isn't bounded, and one
// outside the labels highlights nothing.
void PillRow::setSelected (int index)
{
    selected = index;
    repaint ();
    if (onChange)
        onChange ();
}

void PillRow::mouseDown (const juce::MouseEvent& e)
{
    const int n = labels.size ();
    const float pw = n < 2 ? 1.0f : (float) getWidth () / (float) std::max (n, 1);
    // A width under one pixel per label would divide by almost nothing, hence the floor of 1.
    int i = (int) (e.position.x / std::max (pw, 1.0f));
    // The right edge belongs to the last segment: three labels over 300 pixels turn x = 300 into
    // 3, cut to 2.
    i = i >= 0 ? (n < 2 ? 0 : std::min (i, n - 1)) : 0;
    if (i == selected)
        return;
    selected = i;
    repaint ();
    if (onChange)
        onChange ();
}

void PillRow::paint (juce::Graphics& g)
{
    const int n = labels.size ();
    if (n <= 0)
        return;
    const float pw = (float) getWidth () / (float) std::max (n, 1);
    const float w = std::max (pw - 1.0f, 0.0f), h = std::max ((float) getHeight () - 1.0f, 0.0f);
    const auto accent = Theme::get ().accent ();
    g.setFont (appBoldFont (11.0f));
    for (int i = 0; i < n; ++i)
    {
        const juce::Rectangle<float> r ((float) i * pw + 0.5f, 0.5f, w, h);
        const bool on = i == selected;
        g.setColour (on ? accent.darker (0.25f) : panelcolours::well);
        g.fillRect (r);
        g.setColour (on ? accent.darker (0.55f) : panelcolours::edge);
        g.drawRect (r, 0.8f);
        g.setColour (on ? juce::Colours::white : panelcolours::muted);
        g.drawFittedText (labels[i], juce::roundToInt (r.getX ()) + 3, 0, std::max (juce::roundToInt (w) - 6, 0),
                          std::max (juce::roundToInt (h), 0), juce::Justification::centred, 1, 0.85f);
    }
}

bool pillLabelsFit (const juce::StringArray& labels, float width)
{
    if (labels.isEmpty ())
        return true;
    // At scale 1, four labels in 300 pixels get 75 each, which leaves 63 for text.
    const float share = width / (float) labels.size ();
    const auto font = appBoldFont (11.0f);
    const float padding = 12.0f * currentUiScale (); // the font scales itself
    for (const auto& label : labels)
        if (font.getStringWidthFloat (label) + padding > share)
            return false;
    return true;
}

} // namespace quirkstave
