#include "roll/design/GradientStopSelector.h"

#include "base/StandIn.h"
#include "roll/PianoRollEditor.h"

namespace quirkstave
{

void renderScanOverlay (ScanLayer& layer)
{
    QUIRKSTAVE_STAND_IN ("Stand-in: the layer's picture waits for the audio scan");
    ++layer.overlayRenders;
}

GradientStopSelector::GradientStopSelector (juce::Colour start) : juce::ColourSelector (flags)
{
    setCurrentColour (start, juce::dontSendNotification);
    setSize (260, 300);
    addChangeListener (this);
}

GradientStopSelector::~GradientStopSelector ()
{
    removeChangeListener (this);
    onColour = nullptr;
}

void GradientStopSelector::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! onColour)
        return;
    auto picked = getCurrentColour ();
    if ((flags & showAlphaChannel) == 0)
        picked = picked.withAlpha ((juce::uint8) 255);
    onColour (picked);
}

namespace
{
ScanLayerEntry* findLayer (PianoRollEditor& roll, int layerId)
{
    for (auto& entry : roll.scanLayers)
        if (entry.id == layerId)
            return &entry;
    return nullptr;
}
} // namespace

void showGradientStopSelector (PianoRollEditor& roll, int layerId, int stopIndex)
{
    const auto* entry = findLayer (roll, layerId);
    if (entry == nullptr || entry->layer == nullptr || entry->layer->customGradient.empty ())
        return;
    const auto& stops = entry->layer->customGradient;
    const auto start = juce::Colour (stops[(size_t) juce::jlimit (0, (int) stops.size () - 1, stopIndex)].colour);
    auto selector = std::make_unique<GradientStopSelector> (start);
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    selector->onColour = [safe, layerId, stopIndex] (juce::Colour colour)
    {
        if (safe != nullptr)
            setScanGradientStop (*safe, layerId, stopIndex, colour);
    };
    const auto at = roll.localPointToGlobal (roll.getMouseXYRelative ());
    const juce::Rectangle<int> area (at.x, at.y, 1, 1);
    if (roll.launchers.calloutLauncher)
        roll.launchers.calloutLauncher (std::move (selector), area);
    else
        juce::CallOutBox::launchAsynchronously (std::move (selector), area, nullptr);
}

void setScanGradientStop (PianoRollEditor& roll, int layerId, int stopIndex, juce::Colour colour)
{
    auto* entry = findLayer (roll, layerId);
    if (entry == nullptr || entry->layer == nullptr)
        return;
    auto& layer = *entry->layer;
    if (! layer.customGradient.empty ())
    {
        const auto index = (size_t) juce::jlimit (0, (int) layer.customGradient.size () - 1, stopIndex);
        layer.customGradient[index].colour = colour.getARGB ();
        if (layer.useCustomGradient)
            renderScanOverlay (layer);
    }
    roll.repaint ();
}

} // namespace quirkstave
