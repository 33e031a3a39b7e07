#pragma once

#include "engine/NoteView.h"
#include "model/PlaybackModes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace quirkstave
{

/** What the processor's block keeps from one block to the next: its scratch MIDI, the latches
    that see a setting change between blocks, and the notes it sends. Audio thread, unless a
    member says otherwise (prepare and release run under the processing lock, no block running). */
struct BlockState
{
    juce::MidiBuffer engineBuffer, echoList, dedupOutput, effectMidi, splitBuffer, soundOffScratch, incomingCopy;
    // The host's part of a block and the engine's joined to it; the second swaps with engineBuffer.
    juce::MidiBuffer hostPartScratch, mergeScratch;
    // The host's buffer is given storage reserved here before the block adds to it. The capacity of
    // a host's storage cannot be asked, so ours is known by its address.
    static constexpr int hostMidiReserve = 131072;
    juce::MidiBuffer hostSwap, hostSpare;
    std::array<const juce::uint8*, 2> reservedHostStorage{};
    // Note-offs for what a prepare or release cut off, owed to the host by the next block that
    // reaches the outputs (under the processing lock).
    juce::MidiBuffer resumeNoteOffs, resumeScratch;
    bool resumeNoteOffsPending = false;
    // The host's events of blocks of no frames, handed on at the start of the next block with
    // frames (a note-off dropped there would leave its note sounding). At most hostMidiReserve bytes.
    juce::MidiBuffer heldHostMidi;
    std::array<std::array<bool, 128>, 16> heldNotes{}; // (channel, note) sent by the live input paths
    std::array<bool, 128> auditionHeld{}, forwardedAudition{};
    InstrumentMode blockInstrumentMode = InstrumentMode::hostedPlugin,
                   previousInstrumentMode = InstrumentMode::hostedPlugin;
    InstrumentMode keysInstrumentMode = InstrumentMode::hostedPlugin;
    bool bypassLatch = false;
    bool previousInternalAudio = true; // set by the constructor from the sketch
    double lastPlayTrigger = 0.0;
    bool stateLatch = false;
    bool stateSwitchWaiting = false; // this block plays edit notes until a stored state's switch point
    struct VoiceInputState
    {
        std::uint64_t lastSenderCounter = 0;
        int freshness = 0, sidechainCountdown = 0;
        bool resyncLatch = false;
        double levelSum = 0.0;
        int levelCount = 0;
    };
    VoiceInputState voiceInput;
    struct EngineExpression
    {
        int pressure = 0, slide = 0, pan = 0, bend = 8192;
    };
    EngineExpression lastEngineExpression;
    double testTonePhase = 0.0;
    float historySum = 0.0f;
    int historyCount = 0;
    std::array<float, 16> liveBend{}; // normalised bend per channel, for recording
    NoteView blockNotes;              // what this block plays, valid while its snapshot is held

    const void* viewSequence = nullptr;
    const void* viewStateNotes = nullptr;
    std::uint64_t viewVersion = 0, viewGeneration = 0;
    bool multiChannelWasActive = false;
    int multiChannelLo = 0, multiChannelHi = 0;
};

} // namespace quirkstave
