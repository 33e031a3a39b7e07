#pragma once

#include "model/EdoGrid.h"
#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** One tuning: a table of cent offsets per degree, an equal division, a Scala-style scale with its
    own period, a scale laid on the keyboard by a keyboard map, or the key-by-key tuning of an
    MTS-ESP master. A preset is read by the first kind that applies: key table (128 key pitches),
    scale, offset table, plain 12-TET. Pure value type; any thread. */
struct TuningPreset
{
    juce::String name;
    juce::String category;
    bool rootDependent = true; // degrees counted from a chosen root, else from C (or the map's note)
    int numIntervals = 12;
    std::vector<double> centOffsets; // per degree, cents from the degree's 12-TET key
    bool builtIn = true;
    juce::String sourcePath;
    std::vector<double> scaleCents; // degrees above degree 0 (first 0), stored order, no period
    double periodCents = 1200.0;    // 1 or less means 1200
    juce::StringArray intervalLabels;
    int kbmMiddleNote = -1; // key of degree 0 under a keyboard map; -1 none
    double kbmShiftCents = 0.0;
    juce::String kbmName;
    std::vector<double> keyPitches; // empty, or the sounding pitch of keys 0..127
    juce::String filePath;          // the tuning file it was read from; not stored

    bool hasKeyTable () const noexcept { return keyPitches.size () == 128; }
    /** Whether the tuning names pitches by its degree names or just ratios (TuningRatioNames.h). */
    bool hasRatioNames () const;

    /** The whole-tuning shift in semitones: the map's shift, else the reference's distance from
        440 Hz, else 0 (a key table carries its own). */
    double referenceOffsetSemitones (double refHz) const noexcept;
    /** The key of degree 0. */
    int anchorNote (int root) const noexcept;
    /** The scale pitch nearest to a cent value (the value itself without a scale). */
    double nearestScaleCents (double cents) const noexcept;
    /** Cents by which the key sounds away from 12-TET under the preset, reference included. */
    double centsOffset (int pitch, int root, double refHz) const noexcept;
    /** The degrees as cents for an n-step grid, empty when the preset does not fit n steps. */
    std::vector<double> degreeCents (int n) const;
    /** Semitones from the integer key to the tuned pitch nearest to a fractional target. */
    double nearestTunedOffset (int key, double target, int root, double refHz) const noexcept;
};

/** "C", "C#", ... "B" for a pitch class (any integer). */
juce::String sharpPitchClassName (int pitchClass);
/** The class name and key / 12: key 60 is "C5", 69 "A5". */
juce::String sharpNoteNameWithOctave (int key);

/** The 12-TET key a note sounds at, judged by its first pitch point against the reference shift. */
int soundingKey (const NoteData& note, double referenceShift) noexcept;
/** The pitch class of the lowest note sounding at the beat (0 when none), the bass a root-dependent
    tuning takes as its root. */
int soundingPitchAt (const std::vector<NoteData>& notes, double beat, int ownId, double referenceShift,
                     bool endInclusive) noexcept;
/** Whether a note other than the given one sounds at the beat. */
bool otherNoteSoundsAt (const std::vector<NoteData>& notes, double beat, const NoteData& note) noexcept;
/** Whether the preset can give the n rows of an n-step grid their pitches. */
bool tuningFitsGrid (const TuningPreset& preset, int n);

TuningPreset makeRatioPreset (const juce::String& name, const juce::String& category, const juce::StringArray& ratios);
TuningPreset makeCentsPreset (const juce::String& name, const juce::String& category, const std::vector<double>& cents,
                              const juce::StringArray& labels);
TuningPreset makeScalePreset (const juce::String& name, const juce::String& category, std::vector<double> cents,
                              double periodCents, bool rootDependent);
TuningPreset makeEdoPreset (int divisions);
/** The 23 built-in presets, made afresh on every call. */
std::vector<TuningPreset> builtInTuningPresets ();

/** Cents of a ratio written "n/d" or "n" (0 when it does not read as two positive numbers). */
double ratioTextCents (const juce::String& ratio) noexcept;

} // namespace quirkstave
