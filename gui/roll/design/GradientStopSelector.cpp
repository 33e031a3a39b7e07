/*
 * Lets the user recolour one gradient stop of a scan layer from a call-out box, with the picture
 * following each change. The selector listens to its own change messages and hands the colour to
 * onColour, whose callback ends in setScanGradientStop. That function finds the layer again by id
 * on each change, so the layer may go while the box is open.
 */
#include "gui/roll/design/GradientStopSelector.h"

#include "gui/roll/RollScanLayers.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "scan/AudioLayerSet.h"

namespace quirkstave
{

GradientStopSelector::GradientStopSelector (juce::Colour start) : juce::ColourSelector (flags)
{
    // Set without a notification and before the listener is added, so opening the box does not
    // count as a pick.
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
scan::SpectralAnalyzer* analyzerOf (RollScanLayers& scans, int layerId)
{
    auto* set = scans.layerSet ();
    auto* layer = set != nullptr ? set->findLayer (layerId) : nullptr;
    return layer != nullptr ? layer->analyzer.get () : nullptr;
}
} // namespace

void showGradientStopSelector (juce::Component& surface, RollScanLayers& scans, RollLaunchers& launchers, int layerId,
                               int stopIndex)
{
    const auto* a = analyzerOf (scans, layerId);
    if (a == nullptr || a->gradientStops.empty ())
        return;
    const auto& stops = a->gradientStops;
    // With three stops, an index of 5 gives 2 and -1 gives 0. The empty check above has to come
    // first, as the upper limit would otherwise be -1.
    const auto start = juce::Colour (stops[(size_t) juce::jlimit (0, (int) stops.size () - 1, stopIndex)].argb);
    auto selector = std::make_unique<GradientStopSelector> (start);
    // The scan layers live as long as the roll, which the safe pointer watches.
    juce::Component::SafePointer<juce::Component> safe (&surface);
    selector->onColour = [safe, &scans, layerId, stopIndex] (juce::Colour colour)
    {
        if (safe != nullptr)
            setScanGradientStop (*safe, scans, layerId, stopIndex, colour);
    };
    const auto at = surface.localPointToGlobal (surface.getMouseXYRelative ());
    const juce::Rectangle<int> area (at.x, at.y, 1, 1);
    if (launchers.calloutLauncher)
        launchers.calloutLauncher (std::move (selector), area);
    else
        juce::CallOutBox::launchAsynchronously (std::move (selector), area, nullptr);
}

void setScanGradientStop (juce::Component& surface, RollScanLayers& scans, int layerId, int stopIndex,
                          juce::Colour colour)
{
    auto* a = analyzerOf (scans, layerId);
    if (a == nullptr)
        return;
    if (auto& stops = a->gradientStops; ! stops.empty ())
    {
        // The colour is stored even while the custom gradient is off; only the recolouring waits
        // for gradientActive.
        stops[(size_t) juce::jlimit (0, (int) stops.size () - 1, stopIndex)].argb = colour.getARGB ();
        if (a->gradientActive)
            a->applyGradient (); // recoloured on the analyser's workers
    }
    surface.repaint ();
}

} // namespace quirkstave
