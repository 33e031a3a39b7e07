#pragma once

#include "model/NoteData.h"

#include <utility>

namespace quirkstave::test
{

/** The one way tests and benchmarks make a note: pitch, start and length in beats, the rest
    chained where a test needs it.

        const NoteData n = noteOf (60, 0.0, 1.0).withId (3).withVelocity (90).withPitch ({{0.0, 0.0}, {1.0, 2.0}});

    Everything not set keeps NoteData's own default. Header only, so it needs no library. */
class NoteBuilder
{
public:
    NoteBuilder (int pitch, double start, double length)
    {
        note.nn = pitch;
        note.start = start;
        note.len = length;
    }

    NoteBuilder& withId (int id)
    {
        note.id = id;
        return *this;
    }
    NoteBuilder& withVelocity (int velocity)
    {
        note.vel = velocity;
        return *this;
    }
    NoteBuilder& withReleaseVelocity (int velocity)
    {
        note.relVel = velocity;
        return *this;
    }
    /** Semitones added to the key (mp). */
    NoteBuilder& withMicroPitch (double semitones)
    {
        note.mp = semitones;
        return *this;
    }
    /** Output channel override (och), 0 for none. */
    NoteBuilder& withOutputChannel (int channel)
    {
        note.och = channel;
        return *this;
    }
    NoteBuilder& soloed (bool on = true)
    {
        note.solo = on;
        return *this;
    }

    /** The pitch curve (PP): (position 0..1 in the note, semitones) points. */
    NoteBuilder& withPitch (PitchCurve points)
    {
        note.PP = std::move (points);
        return *this;
    }
    NoteBuilder& withPressure (AutomationCurve points)
    {
        note.PressP = std::move (points);
        return *this;
    }
    NoteBuilder& withSlide (AutomationCurve points)
    {
        note.SlideP = std::move (points);
        return *this;
    }
    NoteBuilder& withPan (AutomationCurve points)
    {
        note.PanP = std::move (points);
        return *this;
    }
    /** Marks the pressure, slide and pan curves as edited by hand (prEd, slEd, paEd). */
    NoteBuilder& withEditedCurves (bool pressure, bool slide, bool pan)
    {
        note.prEd = pressure;
        note.slEd = slide;
        note.paEd = pan;
        return *this;
    }

    /** Each call adds one more; the order is the note's own. */
    NoteBuilder& withLfo (PitchLfo lfo)
    {
        note.LFO.push_back (std::move (lfo));
        return *this;
    }
    NoteBuilder& withExpressionLfo (ExpressionLfo lfo)
    {
        note.ExprLFO.push_back (std::move (lfo));
        return *this;
    }
    NoteBuilder& withLayer (ExpressionLayer layer)
    {
        note.ExprLayer.push_back (std::move (layer));
        return *this;
    }

    NoteBuilder& withChop (ChopSettings chop)
    {
        note.hasChop = true;
        note.Chop = std::move (chop);
        return *this;
    }

    /** Just intonation: the key this note offers others (jik), the key it is tuned from (jif, 0 for
        none) and the ratio to that note (jin / jid). */
    NoteBuilder& withJustIntonation (int offersKey, int tunedFromKey, int numerator = 1, int denominator = 1)
    {
        note.jik = offersKey;
        note.jif = tunedFromKey;
        note.jin = numerator;
        note.jid = denominator;
        return *this;
    }

    /** For the fields no chained setter covers: the note as built so far, to change in place. */
    template <typename Change>
    NoteBuilder& with (Change&& change)
    {
        change (note);
        return *this;
    }

    operator NoteData () const { return note; }
    NoteData build () const { return note; }

private:
    NoteData note;
};

inline NoteBuilder noteOf (int pitch, double start, double length)
{
    return {pitch, start, length};
}

/** An expression layer on a lane (0 pressure, 1 slide, 2 pan, 3 velocity) that combines by
    `combine` (0 scale, 1 add, 2 replace) with its generated curve; the rest at its defaults. */
inline ExpressionLayer layerOf (int lane, int combine, PitchCurve curve)
{
    ExpressionLayer layer;
    layer.ln = lane;
    layer.cb = combine;
    layer.XG = std::move (curve);
    return layer;
}

/** An expression LFO of a type (its lane) over t0..t1 of the note with its rendered points; the
    rest at its defaults. */
inline ExpressionLfo expressionLfoOf (int type, double t0, double t1, AutomationCurve rendered)
{
    ExpressionLfo lfo;
    lfo.type = type;
    lfo.t0 = t0;
    lfo.t1 = t1;
    lfo.EAP = std::move (rendered);
    return lfo;
}

} // namespace quirkstave::test
