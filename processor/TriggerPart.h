#pragma once

#include "engine/Channel14Player.h"
#include "engine/NoteView.h"
#include "processor/TransportAndPreview.h"
#include "processor/TriggerCues.h"
#include "processor/TriggerPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace quirkstave
{

class QuirkstaveAudioProcessor;

/** Trigger playback as the processor's block runs it: the player, the snapshots of the cues and
    routes it reads, the block's merged notes and the song's channel-14 keys. Audio thread, unless
    a member says otherwise. */
struct TriggerPart
{
    explicit TriggerPart (QuirkstaveAudioProcessor& p) : follower (p) {}

    TriggerMergedNotes merged;
    TriggerPlayer player;
    juce::MidiBuffer passThrough;
    quirkstave::PublishedGuard<PublishedTriggerCues> cueGuard;        // within one block
    quirkstave::PublishedGuard<PublishedTriggerModRoutes> routeGuard; // within one block
    NoteView notes;                                                   // the block's notes before the cues
    Channel14Player channel14;                                        // inside the processing lock
    /** Published by any thread but the audio thread under sketchDoc.triggerLock; the destructor
        frees it early, before the instruments go. */
    std::unique_ptr<TriggerSnapshots> snapshots = std::make_unique<TriggerSnapshots> ();

    /** Trigger playback moves the own transport while a key started it. */
    struct Follower final : TransportAndPreview::Follower
    {
        explicit Follower (QuirkstaveAudioProcessor& p) : processor (p) {}
        bool ownsTransport () const noexcept override;
        bool advanceOwn (double& next, bool& wrapped) noexcept override;
        bool ownLoop (double& loopStart, double& loopEnd) const noexcept override;
        QuirkstaveAudioProcessor& processor;
    };
    Follower follower;

    /** Where the host's transport stood, asked once by the key pass. */
    struct HostPosition
    {
        bool playing = false, hasPosition = false, hasTempo = false;
        double position = 0.0, tempo = 120.0;
    };
    /** Step one of the key pass: the song's trigger clips as channel-14 keys into the host MIDI. */
    static void runChannel14 (QuirkstaveAudioProcessor&, juce::MidiBuffer& midi, int numSamples,
                              const HostPosition& host) noexcept;
    static TriggerPlayer::Block block (const QuirkstaveAudioProcessor&) noexcept;
};

} // namespace quirkstave
