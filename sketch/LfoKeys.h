#pragma once

#include "model/CCAutomationLane.h"
#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <variant>
#include <vector>

namespace quirkstave::sketchxml
{

/** When an attribute of a stored LFO is written. */
enum class LfoWrite
{
    always,         // numbers as they are (a non-finite double as the default); flags as 1 or 0
    whenSet,        // flags: only when true, as 1
    whenNotZero,    // ints
    whenNotNegative // ints (anchor indices, -1 for none)
};

/** One attribute of a stored LFO form: its name, the field it holds, the value a reader takes
    when it is absent (and a writer writes for a non-finite double), when it is written, and the
    clamp a reader applies to an int (when lo < hi). Readers and writers of the three forms work
    from these rows only. */
template <typename Lfo>
struct LfoKey
{
    using Field = std::variant<double Lfo::*, int Lfo::*, bool Lfo::*>;

    juce::Identifier name;
    Field field;
    double fallback = 0.0;
    LfoWrite write = LfoWrite::always;
    int lo = 0, hi = 0;

    bool clamps () const noexcept { return lo < hi; }
};

/** One curve child of a stored LFO: a child tagged tag per point, the value under valueName. */
template <typename Lfo>
struct LfoCurveKey
{
    using Field = std::variant<AutomationCurve Lfo::*, PitchCurve Lfo::*>;

    juce::Identifier tag;
    Field field;
    juce::Identifier valueName;
    double valueFallback = 0.0;
    bool writesBroken = true; // every curve reads "broken"; some never write it
};

/** A stored LFO form: its element's tag, its attributes in the order they are written, its
    curves in the order they are written. finiteOnly: a non-finite number reads as its default
    (lane LFOs, whose values reach the audio thread as controller values). */
template <typename Lfo>
struct LfoForm
{
    juce::Identifier tag;
    bool finiteOnly = false;
    std::vector<LfoKey<Lfo>> keys;
    std::vector<LfoCurveKey<Lfo>> curves;
};

/** "LFO" of a note's pitch. Any thread; built on first use. */
const LfoForm<PitchLfo>& pitchLfoForm ();

/** "ExprLFO" of a note's expression lanes. */
const LfoForm<ExpressionLfo>& expressionLfoForm ();

/** "CCLFO" of a CC lane. */
const LfoForm<LaneLfo>& laneLfoForm ();

} // namespace quirkstave::sketchxml
