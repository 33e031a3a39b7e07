#pragma once

#include "model/CCAutomationLane.h"
#include "model/NoteData.h"
#include "noteio/SmfWriter.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** The options of one MIDI export or drag-out, built just before rendering. */
struct MidiExportOptions
{
    int channelMode = 3; // 0 notes only, 1 note steps, 2 bend lane, 3 MPE, 4 multi-channel
    int bendRange = 48;
    bool includePressure = true;
    bool polyAftertouchPressure = false;
    bool includeSlide = true;
    bool includePan = true;
    int firstChannel = 1, lastChannel = 8;
    bool oneTrackPerChannel = false;
    double rangeStart = -1.0, rangeEnd = -1.0; // active when rangeStart >= 0 and rangeStart < rangeEnd
    double tempo = 120.0;
    int timeSigNumerator = 4, timeSigDenominator = 4;
    juce::String trackName;
    int ticksPerQuarter = 480;
    double laneStepBeats = 0.05;
    double bendStepBeats = 0.0125;
    double expressionStepBeats = 0.025;

    bool hasRange () const noexcept { return rangeStart >= 0.0 && rangeStart < rangeEnd; }
};

/** The names the export chooser shows for the five channel modes; the mode is clamped. Any thread. */
juce::String exportChannelModeName (int channelMode);

/** The channel mode an export uses: the "exportMidiFormat" setting when it is 0..4, else the one
    that follows the processor's output (bend lane for one channel with pitch wheel, multi-channel
    when that output is on, otherwise MPE). Any thread. */
int getExportChannelMode (int exportMidiFormatSetting, bool hasProcessor, int midiOutputMode, bool multiChannelOut);

/** One note in an export: the note itself (read only) and where the export puts it. */
struct MidiExportNote
{
    const NoteData* source = nullptr;
    double exportStart = 0.0;
    double exportLength = 0.0;
    int exportChannel = 1;

    const NoteData& note () const noexcept { return *source; }
    double exportEnd () const noexcept { return exportStart + exportLength; }
    /** The note's own beat for an export beat. */
    double noteBeat (double exportBeat) const noexcept { return exportBeat - exportStart + note ().start; }
};

/** The notes of one export in export order. Notes made by expanding chops live in `expanded`;
    the others point into the list given to prepareExportNotes, which must outlive this. Moving
    the list keeps every pointer valid. */
struct ExportNoteList
{
    std::vector<NoteData> expanded;
    std::vector<MidiExportNote> notes;
};

/** Chops expanded, ghosts, empty and out-of-range notes dropped, end overrides and the range
    applied, ordered by export start (stable). Any thread (allocates). */
ExportNoteList prepareExportNotes (const std::vector<NoteData>& notes, const MidiExportOptions& options);

/** The six controller messages of one registered-parameter write, then the null parameter.
    The thread that owns the track. */
void addRpnValue (SmfTrack& track, int channel, int parameterLsb, int value, double tick);

/** The tracks of the file: empty when no note survives preparation. Any thread (allocates). */
std::vector<SmfTrack> renderMidiExportTracks (const MidiExportOptions& options, const std::vector<NoteData>& notes,
                                              const std::vector<CCAutomationLane>& lanes);

/** The bytes of the Standard MIDI File; empty when no note survives preparation. Any thread. */
juce::MemoryBlock renderMidiExport (const MidiExportOptions& options, const std::vector<NoteData>& notes,
                                    const std::vector<CCAutomationLane>& lanes);

/** A new temporary file name: base name, "_", 32 hexadecimal digits, ".mid" in the folder (the
    system's temporary folder when none is given). Deletes "Quirkstave_*export*.mid" files in it
    older than seven days first. Message thread or a worker. */
juce::File makeExportTempFile (const juce::String& baseName, const juce::File& folder = {});

/** Renders into a fresh temporary file (makeExportTempFile) written whole and checked before it
    takes its name. An empty File when no note survives or the write failed (nothing is left on
    disk then). Message thread or a worker; the notes and lanes are the caller's copies. */
juce::File renderMidiExportFile (const MidiExportOptions& options, const std::vector<NoteData>& notes,
                                 const std::vector<CCAutomationLane>& lanes, const juce::String& baseName,
                                 const juce::File& folder = {});

} // namespace quirkstave
