#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

class RollLaunchers;
class RollScanLayers;

/** A colour selector that hands every change of its colour to onColour at once. Message thread. */
class GradientStopSelector : public juce::ColourSelector, public juce::ChangeListener
{
public:
    explicit GradientStopSelector (juce::Colour start);
    ~GradientStopSelector () override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::function<void (juce::Colour)> onColour;

private:
    static constexpr int flags = showAlphaChannel | showColourAtTop | showSliders | showColourspace;
};

/** Opens the selector for one stop (0 low, 1 mid, 2 high; clamped to the gradient) of a scan
    layer's custom gradient, in a call-out box at the pointer; nothing happens for a missing
    layer or an empty gradient. The box opens through the launchers' call-out launcher when set;
    surface is the roll, repainted after a change and the pointer's place. */
void showGradientStopSelector (juce::Component& surface, RollScanLayers& scans, RollLaunchers& launchers, int layerId,
                               int stopIndex);
/** Writes a colour into that stop (clamped to the gradient) and recolours the layer's picture
    when it draws with its custom gradient; nothing for a layer that is gone. */
void setScanGradientStop (juce::Component& surface, RollScanLayers& scans, int layerId, int stopIndex,
                          juce::Colour colour);

} // namespace quirkstave
