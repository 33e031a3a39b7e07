#pragma once

#include "engine/NoteView.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace quirkstave
{

class MidiEngine;

/** Spreads the engine's MPE member channels (2..15) over a smaller, user-chosen range of output
    channels. Each new note goes to a free output channel of the range, round robin, or to the
    note's own output channel when it names one; the messages of a note follow it; an output
    channel gets its bend-range set-up the first time a note lands on it.

    Audio thread only (inside the processing lock), apart from construction. */
class MultiChannelRemapper
{
public:
    MultiChannelRemapper ();

    /** Message thread or prepare: room for the rewritten events, so remapping never allocates
        while the caller's buffers stay within this size. */
    void reserve (size_t bytes);

    // audio thread
    void configure (int lowChannel, int highChannel);

    /** Audio thread: rewrites the engine buffer of a normal block; a new note honours its own
        output channel when the engine's voice on its source channel plays it. */
    void remapWithVoices (juce::MidiBuffer& buffer, NoteView notes, int bendRange, const MidiEngine& engine);

    /** Audio thread: the same without voices, for the releases of the stop and panic paths. */
    void remap (juce::MidiBuffer& buffer, int bendRange);

    /** Audio thread: puts CC 123 and a pitch-wheel centre for channels 1..15 at sample 0, before
        every event already in the buffer (sent when the range or the on/off state changes). */
    void prependResetList (juce::MidiBuffer& buffer);

    int getLowChannel () const noexcept { return low; }
    int getHighChannel () const noexcept { return high; }
    int getOutputChannel (int sourceChannel) const noexcept;
    int getBusyCount (int outputChannel) const noexcept;
    bool isConfigured (int outputChannel) const noexcept;

private:
    int low = 1, high = 1, cursor = 0;
    std::array<int, 16> channelMap{};  // source nibble -> 1-based output channel
    std::array<bool, 17> configured{}; // by 1-based output channel
    std::array<int, 17> busy{};        // by 1-based output channel
    juce::MidiBuffer scratch;

    void run (juce::MidiBuffer& buffer, int bendRange, const NoteView* notes, const MidiEngine* engine);
    int rangeSize () const noexcept { return high - low + 1; }
};

} // namespace quirkstave
