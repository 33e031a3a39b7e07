#pragma once

#include "sketch/SketchDocument.h"
#include "sketch/XmlValues.h"

namespace quirkstave::parts
{

// The children of the sketch root whose form belongs to the document itself. Any thread.

std::unique_ptr<juce::XmlElement> writeParamMappings (const std::vector<ParamMapping>& mappings);
std::vector<ParamMapping> readParamMappings (const juce::XmlElement& element);

std::unique_ptr<juce::XmlElement> writeSavedDesigns (const std::vector<SavedDesign>& designs);
std::vector<SavedDesign> readSavedDesigns (const juce::XmlElement& element);

/** The colStops text of a design, and its reading (fewer than 3 stops read as none). */
juce::String formatColourStops (const std::vector<ColourStop>& stops);
std::vector<ColourStop> parseColourStops (const juce::String& text);

std::unique_ptr<juce::XmlElement> writeVideoMarkers (const std::vector<VideoMarker>& markers);
std::vector<VideoMarker> readVideoMarkers (const juce::XmlElement& element);

std::unique_ptr<juce::XmlElement> writeSavedExprGrads (const std::vector<SavedExprGradient>& gradients);
std::vector<SavedExprGradient> readSavedExprGrads (const juce::XmlElement& element);

std::unique_ptr<juce::XmlElement> writeExtensionData (const std::map<juce::String, juce::String>& data);
std::map<juce::String, juce::String> readExtensionData (const juce::XmlElement& element);

std::unique_ptr<juce::XmlElement> writeCustomNoteSettings (const std::map<int, CustomNoteSetting>& settings);
std::map<int, CustomNoteSetting> readCustomNoteSettings (const juce::XmlElement& element);

/** triggerModRouteCount, each route's attributes and, for a curve of more than one point, its
    curve child (appended through the builder). */
void writeTriggerRoutes (const std::vector<TriggerRouteRecord>& routes, juce::XmlElement& root,
                         sketchxml::ChildListBuilder& children);
std::unique_ptr<juce::XmlElement> writeTriggerCues (const std::vector<TriggerCueRecord>& cues);

} // namespace quirkstave::parts
