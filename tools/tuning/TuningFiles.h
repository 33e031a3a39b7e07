#pragma once

#include "tools/tuning/TuningPreset.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** The part of a Scala keyboard map the program uses. */
struct KeyboardMapInfo
{
    bool valid = false;
    int mapSize = 0;
    int middleNote = 60;
    int referenceNote = 69;
    double referenceFrequency = 440.0;
};

/** Files beyond this size are not read: a tuning has at most a few hundred degrees. */
constexpr juce::int64 maxTuningFileBytes = 4 * 1024 * 1024;

/** "tunings" in the program's application-data folder, made when missing (a failure is left to
    the writers to report). Message thread. */
juce::File tuningsFolder ();

/** The file name a preset is written under: its name with the ten characters a file name cannot
    hold replaced by "_", then ".qvtune". Any thread. */
juce::String tuningFileName (const TuningPreset& preset);

/** The preset as a tuning file's one-line JSON text. Any thread. */
juce::String tuningFileText (const TuningPreset& preset);

/** Writes the preset into the folder (the tunings folder by default). A file of the same name
    holding another tuning is kept: the new one gets "_2", "_3", ... before its extension. The
    result tells a failed write; written is the file the preset is in. Message thread. */
juce::Result writeTuningFile (const TuningPreset& preset, juce::File* written = nullptr, const juce::File& folder = {});

/** One preset per "*.qvtune" file directly in the folder (the tunings folder by default), sorted
    by file name; unreadable files are skipped. filePath of each names the file it came from.
    Message thread. */
std::vector<TuningPreset> readTuningFile (const juce::File& folder = {});

/** A Scala scale file as a preset (numIntervals 0 when it holds no readable pitch). Any thread. */
TuningPreset loadScalaFile (const juce::File& file);
TuningPreset parseScalaScale (const juce::String& text, const juce::String& fallbackName,
                              const juce::String& sourcePath);

/** The fields of a Scala keyboard map. Any thread. */
KeyboardMapInfo parseKeyboardMap (const juce::String& text);
/** The preset with the map laid on it: a scale anchored on the map's middle note and shifted so
    that its reference key sounds at the map's frequency. Any thread. */
TuningPreset applyKeyboardMap (TuningPreset preset, const KeyboardMapInfo& map, const juce::String& mapName);

/** A decimal number read whole and in the "C" locale; false for anything else or a value that is
    not finite. Any thread. */
bool readFiniteNumber (juce::StringRef text, double& value) noexcept;

} // namespace quirkstave
