#pragma once

#include "engine/ClapNoteTranslator.h"
#include "engine/ExpandedNotes.h"
#include "engine/MidiEngine.h"
#include "engine/MultiChannelRemapper.h"
#include "model/NoteSequence.h"
#include "processor/CCLanePlayer.h"

namespace quirkstave
{

/** The note engine as the processor's block drives it: the engine, the multi-channel remapper,
    the CC lanes' player, the chop-expanded notes it plays and the CLAP note translator. Audio
    thread, unless a member says otherwise. */
struct EnginePart
{
    explicit EnginePart (quirkstave::NoteSequence& mainSequence) : playedSequence (&mainSequence) {}

    CCLanePlayer lanePlayer;
    quirkstave::NoteSequence* playedSequence;       // whose notes the block plays
    quirkstave::NoteSequence* laneSource = nullptr; // whose lanes played last
    MidiEngine midiEngine;
    MultiChannelRemapper remapper;
    ClapNoteTranslator clapTranslator;
    ExpandedNotes expandedNotes;     // the main sequence with chopped notes expanded (message thread refreshes)
    ExpandedNotes songExpandedNotes; // the same for the song sequence; the song worker refreshes it
};

} // namespace quirkstave
