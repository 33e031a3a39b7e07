#pragma once

#include "gui/roll/RollScanPanel.h"

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

class AudioLayerSet;

/** What the Scan panel's paint, pointer and editing files share: its layers and the operations
    its controls run on them. Message thread. */
namespace scanpanel
{
using Slider = ScanPanelState::Slider;

/** The roll's layers and the active one; nullptr without a host or a layer. */
AudioLayerSet* layerSet (const ScanPanelParts& parts);
AudioLayer* activeLayer (const ScanPanelParts& parts);
float uiScale (const ScanPanelParts& parts);

/** Reads the layer's audio again, or only draws its picture again. */
void rescan (const ScanPanelParts& parts, AudioLayer& layer);
void relook (AudioLayer& layer);

void selectLayer (const ScanPanelParts& parts, int id);
/** Removes a layer, and the extraction that reads it. */
void removeLayer (const ScanPanelParts& parts, int id);
void setVisible (const ScanPanelParts& parts, AudioLayer& layer, bool on);
void setSolo (const ScanPanelParts& parts, AudioLayer& layer, bool on);
void setOpacity (const ScanPanelParts& parts, AudioLayer& layer, float value);

/** The level curve's point (level, strength) at a position in its box, each 0..1, and back: the
    strength runs over the box's height less 4 u and 12 u below and 2 u above. */
juce::Point<float> curveValueAt (juce::Rectangle<float> box, float u, juce::Point<float> p);
juce::Point<float> curvePointAt (juce::Rectangle<float> box, float u, juce::Point<float> v);

/** Where x lies along a slider's track, 0..1. */
float sliderFraction (juce::Rectangle<float> track, float x);
/** Whether a slider sets something of the active layer (false for the trace's own two). */
bool needsLayer (Slider which);
void applySlider (const ScanPanelParts& parts, ScanPanelState& s, Slider which, float f, int layerId);

/** The Look tab's level curve box and colour strip, and a layer row's colour chip: true when
    the press was theirs. */
bool pressCurveOrStrip (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p);
void dragCurveOrStrip (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p);
bool rightPressCurveOrStrip (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p);
// A layer row's colour chip, right-clicked: the five maps, the custom gradient and its three colours.
bool rightPressColourChip (const ScanPanelParts& parts, ScanPanelState& s, juce::Point<float> p);
} // namespace scanpanel

} // namespace quirkstave
