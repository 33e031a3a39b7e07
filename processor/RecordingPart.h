#pragma once

#include "model/NoteData.h"
#include "processor/InterfaceRings.h"
#include "processor/Recorder.h"

#include <atomic>
#include <deque>

namespace quirkstave
{

class QuirkstaveAudioProcessor;

/** Live recording as the processor runs it: the recorder, what it hands back to the block, and
    the rings that carry its notes and captured controller events to the interface. Each member
    names its threads. */
struct RecordingPart
{
    explicit RecordingPart (QuirkstaveAudioProcessor& p) : sink (p) {}

    /** Settings and counters any thread, the lane targets and the live view the message thread's. */
    Recorder recorder;
    /** What the recorder hands back to the block. Audio thread. */
    struct Sink final : Recorder::Sink
    {
        explicit Sink (QuirkstaveAudioProcessor& p) : processor (p) {}
        bool pushNote (quirkstave::NoteData&& note) noexcept override;
        void restartKey (int channel, int note, int velocity) noexcept override;
        float exactValue (int kind, int channel, int raw, int tolerance) noexcept override;
        bool pushLaneEvent (int code, int channel, double beat, double value) noexcept override;
        void log (const char* line) noexcept override;
        bool logging () const noexcept override;
        QuirkstaveAudioProcessor& processor;
    };
    Sink sink;
    RecordedNoteRing notes; // 256 notes made in place, so the audio thread only moves into them
    // The computer keyboard's notes of a take: made and drained on the message thread, so no ring.
    std::deque<quirkstave::NoteData> keyboardNotes;
    CCEventRing ccEvents; // the audio thread pushes, the message thread pops
};

} // namespace quirkstave
