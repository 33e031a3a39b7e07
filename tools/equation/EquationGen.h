#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace quirkstave
{

/** Notes from an equation: x runs across a span of beats and y becomes pitch, as bending notes
    (Glide) or one short note a step (Notes). It edits nothing: the caller places the result.
    Message thread (the program's evaluation is not re-entrant). */
struct EquationGen
{
    /** A value type, copied freely; fields in the dialog's order. */
    struct Settings
    {
        juce::String text{"sin(x)"};
        double a = 1.0, b = 1.0, c = 1.0, d = 1.0; // the slider inputs
        double xFrom = -6.283185307179586, xTo = 6.283185307179586;
        double startBeat = 0.0, lengthBeats = 16.0;
        bool notesMode = false; // Notes, or Glide
        double stepBeats = 0.5;
        bool fitSpan = true;
        double pitchSpan = 12.0, semitonesPerUnit = 1.0, centrePitch = 60.0, clipMargin = 12.0, jumpThreshold = 1.0;
        int snapMode = 0; // 0 none, 1 semitones, 2 the caller's snap
        int velocity = 100;
        bool xInBeats = false;
    };

    struct Result
    {
        std::vector<NoteData> notes;
        juce::String error; // empty on success; then notes is not empty
    };

    using SnapFunction = std::function<double (double)>;

    static constexpr int maxNotes = 4096;
    static constexpr double maxLengthBeats = 4096.0;
    /** Midpoints a whole generation may add to follow steep stretches. */
    static constexpr int maxBridgePoints = 65536;

    static Result generate (const Settings& settings, const SnapFunction& snap = {});
};

/** One of the built-in equations the dialog offers as presets. */
struct EquationPreset
{
    juce::String name, text;
    double a = 1.0, b = 1.0, xFrom = 0.0, xTo = 0.0;
    bool beatsMapping = false;
    double lengthBeats = 0.0; // 0: the dialog's length stays
    bool notesMode = false;
};

/** The fourteen presets, made once. Any thread. */
const std::vector<EquationPreset>& equationPresets ();

/** What applying a preset does to the settings; userChoseSnap keeps the dialog's snap mode. */
void applyEquationPreset (const EquationPreset& preset, EquationGen::Settings& settings, bool userChoseSnap);

} // namespace quirkstave
