#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** Stand-in: the equation-to-notes generator waits for the equation engine. Only its settings
    record is here: the roll keeps one for the Equation dialog from the start. */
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
};

} // namespace quirkstave
