#pragma once

#include "sketch/FastXml.h"
#include "sketch/Sha256.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

namespace quirkstave
{

/** One stored state of a pattern (ids above 0 only). */
struct StateSummary
{
    int id = 0;
    juce::String name;
    int noteCount = 0;
};

/** One pattern of a sketch, as the tool reports and extracts it. */
struct PatternSummary
{
    int id = -1;
    juce::String name;
    bool live = false; // its notes and states are the sketch's root ones
    int noteCount = 0;
    int liveState = 0;
    std::vector<StateSummary> states;
};

/** What probe reports of a sketch file. */
struct SketchProbe
{
    bool ok = false;
    juce::String error;
    juce::String sha256; // of the whole file, lower case

    juce::String appVersion, schema, sketchId, revisionId, parentRevisionId, revisionKind, createdAt, displayName;
    int boundPattern = -1;
    int liveState = 0;
    int patternCount = 0;
    int noteCount = 0;
    bool dirty = false;
    double bpm = 0.0; // 0: the sketch gives no tempo
    std::vector<PatternSummary> patterns;
};

/** Checks the file's bytes (checkSketchContainer) and reads its identity, tempo, patterns and
    states. Counts notes by walking children, never by reading them. The bytes' SHA-256, when taken
    as the file was read, is not taken again. Any thread. */
SketchProbe probeSketch (const void* data, std::size_t size, const juce::String& fileSha256 = {});

/** The number of children named "Note" (tags compared ignoring case); 0 for none. Any thread. */
int countNoteElements (const juce::XmlElement* element);

/** The summary's live state ("current") and states from a "States" element; none changes
    nothing. Any thread. */
void readPatternStates (const juce::XmlElement* statesElement, PatternSummary& summary);

namespace detail
{
/** probeSketch's reading of an already parsed document (the root or none); false with the
    probe's error set when it is not a sketch. Lets an extraction parse the text once. */
bool summariseSketch (const juce::XmlElement* root, SketchProbe& probe);
bool summariseSketch (const sketchxml::FastXmlElement* root, SketchProbe& probe);
} // namespace detail

} // namespace quirkstave
