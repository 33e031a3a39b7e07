#pragma once

#include "instruments/KitPad.h"
#include "instruments/SampleVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave
{

/** The 16-pad drum kit: each pad one sound with its region, level, pan, tuning, envelope,
    filter, choke group, key mapping and up to 8 modulation routes; 32 voices play them.

    The message thread edits the pads and publishes an immutable snapshot; the audio thread reads
    only that snapshot. Replaced snapshots and sounds are freed on the message thread once the audio
    thread has started two further blocks. State saving may run on a host's thread, so the pads sit
    behind a lock that the audio thread never takes. */
class BuiltInKit
{
public:
    static constexpr int numPads = 16, numVoices = 32, triggerQueueSize = 32;
    /** Decoded audio the pads may hold in all; pads that share a sound count it once. */
    static constexpr juce::int64 maxDecodedBytes = (juce::int64) 512 << 20;

    BuiltInKit ();
    ~BuiltInKit ();

    // Pad editing: message thread.
    void resetPad (int index);
    void clearToNewKit ();
    void publishPads ();
    /** Index clamped to 0..15. Edit it under lockPads, then publishPads. Message thread. */
    KitPad& pad (int index) noexcept;
    /** The lock that guards the pads against a host thread's state saving. */
    const juce::CriticalSection& lockPads () const noexcept { return padLock; }
    void setMasterLevel (float dB);
    float getMasterLevel () const;
    int findRoute (int pad, int source, int target) const;
    bool setRoute (int pad, int source, int target, float depth, bool bipolar);
    /** Decodes the file without the pad lock, then swaps it in; false when it does not decode or
        would take the kit past maxDecodedBytes (getLoadNotice says so). Message thread. */
    bool loadPadSound (int pad, const juce::String& path);
    void clearPadSound (int pad);
    bool relinkPadSound (int pad, const juce::File& file);
    int relinkMissingSounds (const juce::File& folder);
    /** Applies the region rule to a pad's own fields (a start below 1 becomes 0 first). */
    void sanitiseRegion (int pad);
    /** Why the last kit read or sound load left a sound out for want of room, empty when none
        was. Any thread but the audio thread. */
    juce::String getLoadNotice () const;
    int countLoadedSounds () const;
    int countMissingSounds () const;
    juce::String getKitName () const;
    void setKitName (const juce::String& name);
    juce::String getKitFile () const;
    void setKitFile (const juce::String& path);

    /** The kit as an element "QVKit"; sound files relative to `baseFolder` when it is a folder.
        Any thread but the audio thread. */
    std::unique_ptr<juce::XmlElement> writeKitXml (const juce::File& baseFolder = {}) const;
    /** Replaces every pad, the name and the level from a kit element (its tag is not checked),
        finding sounds against `baseFolder`; publishes. Pads that name one file share its decoded
        sound; a sound past maxDecodedBytes stays missing (getLoadNotice). The files are read
        before the pad lock is taken, so a save on a host's thread never waits for them. Message
        thread. */
    void readKitXml (const juce::XmlElement& kit, const juce::File& baseFolder = {});

    /** Queues a press or release from the panel; false when the queue is full and dropped it.
        Message thread. */
    bool queuePadTrigger (int pad, bool on, float velocity = 0.85f);

    /** Replaced snapshots and sounds not yet freed. Message thread. */
    size_t getRetiredCount () const;

    // Audio side: one thread at a time (the audio thread, or the offline render under the lock).
    void prepareToPlay (double sampleRate, int maximumBlockSize = 0);
    void setPitchBendRange (double semitones) noexcept;
    void setChannelOneBendRange (double semitones, bool on) noexcept;
    void renderBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi) noexcept;

    // Outputs for the panel: any thread.
    int getPadTriggerCount (int pad) const noexcept;
    bool isPadActive (int pad) const noexcept;
    float getPadSourceValue (int pad, int source) const noexcept;
    double getPitchBendRange () const noexcept { return bendRange.load (std::memory_order_relaxed); }
    int getLastNote () const noexcept { return lastNote.load (std::memory_order_relaxed); }
    int getNoteOnCount () const noexcept { return noteOnCount.load (std::memory_order_relaxed); }
    std::uint64_t getBlockCount () const noexcept { return blockCounter.load (); }
    /** Voices sounding now. Audio thread, or while no block runs. */
    int countActiveVoices () const noexcept;

private:
    struct RetiredItem
    {
        std::shared_ptr<SampleData> sound;
        std::unique_ptr<PublishedKit> kit;
        std::uint64_t stamp;
    };

    struct KitVoice
    {
        SampleVoice voice;
        int pad = -1;
        int channel = 0;
        int playedNote = -1;
        std::uint64_t startOrder = 0;
        bool oneShot = true;
        float noteVelocity = 0.0f;
        int renderedTo = 0; // audio thread: how far into this block the voice has rendered
    };

    struct PadTrigger
    {
        int pad = -1;
        bool on = false;
        float velocity = 0.85f;
    };

    using RouteSums = std::array<double, KitRoute::numTargets>;

    void retireSound (std::shared_ptr<SampleData> sound);
    juce::int64 decodedBytesBesides (int pad) const;
    void collectRetired ();
    bool padInRange (int index) const noexcept { return index >= 0 && index < numPads; }

    // Audio thread.
    void handleMidi (const juce::MidiMessage& m) noexcept;
    void startPadVoice (int pad, int channel, int note, float velocity, bool force) noexcept;
    RouteSums sumRoutes (const KitVoice& v, const PublishedPad& e) const noexcept;
    void applyVoiceModulation (KitVoice& v, const PublishedPad& e, const RouteSums& sums, bool immediate) noexcept;
    void updateVoiceModulation () noexcept;
    void renderVoiceTo (juce::AudioBuffer<float>& output, KitVoice& voice, int to) noexcept;
    double bendRangeFor (int channel) const noexcept;
    double sourceValue (const KitVoice& v, int source) const noexcept;

    juce::CriticalSection padLock; // message side only: the audio thread never takes it
    std::vector<RetiredItem> retired;
    // A pad's sound is the one its published snapshot names, so a replaced sound may still be read
    // until the next snapshot is out: it waits here and is stamped only after that exchange.
    std::vector<std::shared_ptr<SampleData>> awaitingPublication;
    std::array<KitPad, numPads> pads;
    std::atomic<PublishedKit*> published{nullptr};
    const PublishedKit* inUse = nullptr;
    std::atomic<std::uint64_t> blockCounter{0};
    std::array<KitVoice, numVoices> voices;
    std::uint64_t startCounter = 0;
    std::array<double, 17> channelBend{}, channelPressure{}, channelSlide{};
    std::array<std::atomic<float>, numPads * 4> padSourceValues{};
    std::array<std::atomic<bool>, numPads> padActive{};
    std::array<std::uint64_t, numPads> padNewestStart{};
    juce::String kitName{"New kit"}, kitFile, loadNotice;
    float masterLevel = 0.0f;
    std::atomic<float> masterGain{1.0f};
    float smoothedGain = 1.0f;
    double sampleRate = 44100.0;
    std::atomic<double> bendRange{48.0}, channelOneBendRange{12.0};
    std::atomic<bool> channelOneRangeOn{false};
    std::array<std::atomic<int>, numPads> padTriggerCounts{};
    std::atomic<int> lastNote{-1}, noteOnCount{0};
    std::array<PadTrigger, triggerQueueSize> triggerQueue{};
    std::atomic<int> queueWrite{0}, queueRead{0};

    JUCE_DECLARE_NON_COPYABLE (BuiltInKit)
};

/** A pad's sound decoded from a file, at most two channels and ten minutes (and the absolute
    frame cap); empty on failure, and when its audio would take more than `maxBytes` (then
    `tooLarge` is set). Message thread. */
std::shared_ptr<SampleData> loadKitSound (const juce::String& path, juce::int64 maxBytes = BuiltInKit::maxDecodedBytes,
                                          bool* tooLarge = nullptr);

/** What a sound's decoded audio takes. Any thread. */
juce::int64 decodedBytesOf (const SampleData& sound) noexcept;

/** The notice for sounds left out of a kit for want of room: the first one's file name and how
    many there were. */
juce::String kitBudgetNotice (const juce::String& firstFile, int count);

/** The existing sound file a kit names by its "file" and "relPath" texts, or empty. */
juce::String resolveKitSoundFile (const juce::String& file, const juce::String& relPath, const juce::File& baseFolder);

} // namespace quirkstave
