/*
 * Lets the user recolour one stop of a scan layer's gradient in a call-out box, each change going
 * straight to the layer. The selector knows only its onColour callback, which finds the layer
 * again by id through setScanGradientStop.
 */
#include "roll/design/GradientStopSelector.h"

#include "roll/PianoRollEditor.h"
#include "scan/AudioLayerSet.h"

namespace quirkstave
{

GradientStopSelector::GradientStopSelector (juce::Colour start) : juce::ColourSelector (flags)
{
    // Set silently and before the listener is added, so that opening the selector does not write a
    // colour back.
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
// The result is a borrowed pointer, null when the set, the layer or its analyser is missing.
scan::SpectralAnalyzer* analyzerOf (PianoRollEditor& roll, int layerId)
{
    auto* set = roll.scans.layerSet ();
    auto* layer = set != nullptr ? set->findLayer (layerId) : nullptr;
    return layer != nullptr ? layer->analyzer.get () : nullptr;
}
} // namespace

void showGradientStopSelector (PianoRollEditor& roll, int layerId, int stopIndex)
{
    const auto* a = analyzerOf (roll, layerId);
    if (a == nullptr || a->gradientStops.empty ())
        return;
    const auto& stops = a->gradientStops;
    // The clamp needs the non-empty list checked above; with three stops, index 5 reads stop 2.
    const auto start = juce::Colour (stops[(size_t) juce::jlimit (0, (int) stops.size () - 1, stopIndex)].argb);
    auto selector = std::make_unique<GradientStopSelector> (start);
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    // The box can outlive the roll or the layer, so the callback keeps a SafePointer and the id
    // instead of the analyser.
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
    auto* a = analyzerOf (roll, layerId);
    if (a == nullptr)
        return;
    if (auto& stops = a->gradientStops; ! stops.empty ())
    {
        stops[(size_t) juce::jlimit (0, (int) stops.size () - 1, stopIndex)].argb = colour.getARGB ();
        // With the gradient inactive the colour is only stored.
        if (a->gradientActive)
            a->applyGradient (); // recoloured on the analyser's workers
    }
    roll.repaint ();
}

} // namespace quirkstave
