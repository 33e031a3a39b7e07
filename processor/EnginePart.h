#pragma once

#include "engine/ClapNoteTranslator.h"
#include "engine/MidiEngine.h"
#include "engine/MultiChannelRemapper.h"
#include "model/NoteSequence.h"
#include "processor/CCLanePlayer.h"

namespace quirkstave
{

/** The note engine as the processor's block drives it: the engine, the multi-channel remapper,
    the CC lanes' player and the CLAP note translator. Audio thread, unless a member says
    otherwise. */
struct EnginePart
{
    explicit EnginePart (quirkstave::NoteSequence& mainSequence) : playedSequence (&mainSequence) {}

    CCLanePlayer lanePlayer;
    quirkstave::NoteSequence* playedSequence;       // whose notes the block plays
    quirkstave::NoteSequence* laneSource = nullptr; // whose lanes played last
    MidiEngine midiEngine;
    MultiChannelRemapper remapper;
    ClapNoteTranslator clapTranslator;
};

} // namespace quirkstave
