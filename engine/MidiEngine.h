#pragma once

#include "engine/MidiBytes.h"
#include "engine/MidiEventSink.h"
#include "engine/NoteStartIndex.h"
#include "engine/NoteView.h"
#include "model/PlaybackModes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace quirkstave
{

/** Turns the notes of one block into timed MIDI: MPE (a lower zone whose 14 member channels 2..15
    each carry one note with its own pitch bend, pressure, CC 74 and CC 10) or MonoBend (every note
    on channel 1, the wheel following one lead note).

    One engine per processor, plus a private one per offline export. Everything below runs on the
    audio thread inside the processing lock unless it says otherwise; nothing allocates once
    prepare() has run, the debug log's lines included. */
class MidiEngine
{
public:
    static constexpr int numMpeVoices = 14;
    static constexpr int numMonoVoices = 16;

    /** Offsets, gains and overrides that trigger modulation routes put on the notes of one group
        (bits 20..22 of a note id) or on every note. Pressure and slide values are in MIDI units. */
    struct ModulationRecord
    {
        float pitchOffset = 0.0f;
        float pressureOffset = 0.0f, slideOffset = 0.0f;
        float pressureGain = 1.0f, slideGain = 1.0f;
        bool pressureOverride = false;
        float pressureOverrideValue = 0.0f;
        bool slideOverride = false;
        float slideOverrideValue = 0.0f;
        bool velocityOverride = false;
        float velocityOverrideValue = 0.0f;
        float velocityOffset = 0.0f;
    };

    struct ControllerOutput
    {
        bool active = false;
        int controller = 1;
        int value = 0;
        bool absolute = false;
        int anchor = 0;
    };

    /** Written by the processor's trigger phase before each block. */
    struct Modulation
    {
        bool followWheel = false;
        int wheelValue = 8192, wheelReference = 8192;
        bool followPressure = false, pressureAbsolute = false;
        int pressureValue = 0, pressureReference = 0;
        bool followSlide = false, slideAbsolute = false;
        int slideValue = 64, slideReference = 64;
        std::array<ControllerOutput, 8> controllers{};
        int controllerCount = 0;
        ModulationRecord global;
        std::array<ModulationRecord, 8> slots{};
        bool useGroupRecords = false;
    };

    MidiEngine ();

    //==============================================================================
    /** Control thread, under the processing lock: stores the rate and resets every voice and the
        block-to-block state. Everything a block needs was reserved at construction. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Control thread, under the processing lock: room to remember where the notes of a view with a
        generation start and end, for sketches of up to this many notes (65536 from construction).
        Larger views are read note by note. */
    void reserveNoteIndex (std::size_t maxNotes);

    /** Every MPE voice back to its reset state, cursor 0, active count 0. */
    void reset () noexcept;

    /** One render call: appends the events for the notes over [startBeat, endBeat) in numSamples
        samples. Pass playing = false while the transport is stopped. */
    void renderBlock (juce::MidiBuffer& output, NoteView notes, double startBeat, double endBeat, int numSamples,
                      bool playing);

    /** A block that wraps the loop: [firstStart, loopEnd) into the first splitSample samples, then
        [loopStart, secondEnd) into the rest, its events shifted by splitSample (at most to the
        block's last sample). splitSample is clamped to 0..numSamples; an empty part is skipped. */
    void renderSplitBlock (juce::MidiBuffer& output, NoteView notes, double firstStart, double loopEnd,
                           double loopStart, double secondEnd, int numSamples, int splitSample, bool playing);

    //==============================================================================
    // Releases (audio thread).
    void allNotesOff (juce::MidiBuffer& output);
    void flushMpeVoices (juce::MidiBuffer& output);
    void releaseAllMpeVoices (juce::MidiBuffer& output);
    void releaseCueGroup (juce::MidiBuffer& output, int sample, int group);
    void flushMonoBend (juce::MidiBuffer& output);

    /** The processor forwarded a wheel message of its own on channel 1 while stopped. */
    void clearRecentrePending () noexcept { recentrePending = false; }
    bool isRecentrePending () const noexcept { return recentrePending; }

    /** The MonoBend re-centre rule for one host message copied into the engine buffer: while
        stopped in MonoBend, a channel-1 note-on that follows a flush which left the wheel bent is
        preceded by a wheel centre at its sample. Adds only that centre, never the message. */
    void applyMonoBendRecentre (juce::MidiBuffer& output, const uint8_t* data, int size, int sample, bool playing);

    //==============================================================================
    // Requests: any thread.
    void requestResync () noexcept { resyncRequest.store (1, std::memory_order_release); }
    void requestFullReset () noexcept { fullResetRequest.store (1, std::memory_order_release); }

    //==============================================================================
    // Configuration (audio thread, before each block; the offline export writes its own).
    void setOutputMode (int mode) noexcept;
    OutputMode getOutputMode () const noexcept { return outputMode; }
    bool isMonoBend () const noexcept { return outputMode == OutputMode::monoBend; }
    double setMpeBendRange (int semitones) noexcept;
    double setMasterBendRange (int semitones) noexcept;
    void setMasterRangeEnabled (bool enabled) noexcept;
    double setMonoBendRange (int semitones) noexcept;
    void setPolyAftertouch (bool on) noexcept { polyAftertouch = on; }
    void setKeepVoicesOnJump (bool keep) noexcept { keepVoicesOnJump = keep; }
    void setSubBlockOffset (int samples) noexcept { subBlockOffset = samples > 0 ? samples : 0; }
    double getSampleRate () const noexcept { return sampleRate; }
    double getMonoBendRange () const noexcept { return monoBendRange; }

    // message thread (the roll while it drags notes; the processor's solo count)
    void setNotesBeingMoved (bool moving) noexcept { notesBeingMoved.store (moving, std::memory_order_relaxed); }
    void setSoloCount (int count) noexcept { soloCount.store (count, std::memory_order_relaxed); }

    /** The note list's rebuilds so far (the start index made again for a changed view), and the
        longest since the performance trace last took it (it exchanges it for 0 each second).
        The audio thread writes them; any thread reads. */
    std::atomic<std::int64_t> noteListRebuilds{0};
    std::atomic<float> longestRebuildMs{0.0f};

    Modulation& modulation () noexcept { return mod; }
    void resetModulation () noexcept { mod = Modulation (); }

    //==============================================================================
    // Readers on the message thread.
    int getActiveVoiceCount () const noexcept { return activeVoiceCount.load (std::memory_order_relaxed); }
    double getPitchBendRange () const noexcept { return publishedBendRange.load (std::memory_order_relaxed); }

    /** round-half-even (semitones / MPE range * 8192) + 8192, clamped 0..16383. */
    int bendFromSemitones (double semitones) const noexcept;

    /** Notes that were not played because their key lies outside 0..127. Any thread. */
    uint64_t getSkippedKeyCount () const noexcept { return skippedKeys.load (std::memory_order_relaxed); }

    //==============================================================================
    // Voice inspection (audio thread): the remapper and the tests.
    int getMpeVoiceNoteId (int voice) const noexcept;
    const quirkstave::NoteData* findVoiceNote (int voice, NoteView notes) const noexcept;
    int getMonoWheel () const noexcept { return monoLastBend; }

private:
    struct MpeVoice
    {
        bool active = false;
        int noteId = -1;
        std::int64_t pieceKey = 0;
        int key = 0;
        double startBeat = 0.0, endBeat = 0.0;
        int lastBend = 8192, lastPressure = 0, lastSlide = 0, lastPan = 0;
        int noteOnSample = -1;
        int forcedRefresh = -1;
        uint64_t releaseSerial = 0, noteOnSerial = 0;
        mutable std::size_t hint = 0; // where the note was found last; ids are looked up by scan
    };

    struct MonoVoice
    {
        bool active = false;
        int noteId = -1;
        std::int64_t pieceKey = 0;
        int key = 0;
        double startBeat = 0.0, endBeat = 0.0;
        int noteOnSample = -1;
        int lastPolyPressure = -1;
        mutable std::size_t hint = 0;
    };

    // Configuration
    OutputMode outputMode = OutputMode::mpe;
    double mpeBendRange = 48.0, masterBendRange = 2.0, monoBendRange = 12.0;
    std::atomic<double> publishedBendRange{48.0}; // mpeBendRange for the message thread
    bool masterRangeEnabled = false;
    bool polyAftertouch = false;
    double sampleRate = 44100.0;
    bool resendRangesAfterStop = true;
    bool keepVoicesOnJump = false;
    std::atomic<bool> notesBeingMoved{false};
    std::atomic<int> soloCount{0};
    int subBlockOffset = 0;

    // Requests
    std::atomic<uint8_t> resyncRequest{0}, fullResetRequest{0};
    std::atomic<bool> modeChanged{false};

    Modulation mod;

    // Playback state
    bool wasPlaying = false, setupSent = false, rangesSent = false;
    double lastBlockEnd = -1.0;
    std::array<MpeVoice, numMpeVoices> voices{};
    int cursor = 0;
    uint64_t releaseCounter = 0, noteOnCounter = 0, stealThreshold = 1;
    int activeCount = 0;
    std::atomic<int> activeVoiceCount{0};
    std::atomic<uint64_t> skippedKeys{0};
    uint32_t lastMpeLogMs = 0, lastMonoLogMs = 0;
    bool mpeLogged = false, monoLogged = false;

    // MonoBend state
    std::array<MonoVoice, numMonoVoices> monoVoices{};
    int monoLastBend = 8192;
    bool recentrePending = false;
    std::array<int, 3> monoLastValue{-1, -1, -1}; // pressure, CC 74, CC 10
    std::array<bool, 3> monoNonDefault{false, false, false};
    int64_t monoIdleSamples = 0;
    int monoActiveCount = 0;

    MidiEventSink sink;

    // Where the notes of the current view start and end, kept while its generation stays.
    NoteStartIndex noteIndex;
    NoteStartIndex::Selection selection;
    bool indexInUse = false;

    double startOf (NoteView notes, std::size_t i) const noexcept
    {
        return indexInUse ? noteIndex.startOf (i) : notes[i].start;
    }

    /** Calls visit (index) for every note with from <= start < to, in view order. */
    template <typename Visit>
    void forEachStartingIn (NoteView notes, double from, double to, Visit&& visit);

    bool coversBeat (NoteView notes, std::size_t i, double beat, int solo) const noexcept;

    // The block being rendered
    struct Block
    {
        double start = 0.0, end = 0.0;
        int samples = 0;
    };

    void render (MidiEventSink& out, NoteView notes, double startBeat, double endBeat, int numSamples, bool playing);
    void flushMpe (MidiEventSink& out);
    void releaseAllMpe (MidiEventSink& out);
    void flushMono (MidiEventSink& out);

    bool isPlayable (const quirkstave::NoteData& note, int solo) const noexcept;
    void skipBadKey (const quirkstave::NoteData& note);
    void logPath (bool mono);
    void storeActiveCount () noexcept;

    template <typename Voice>
    const quirkstave::NoteData* lookUp (const Voice& voice, NoteView notes) const noexcept;

    // Notes considered for keeping their voice when a chase re-maps what sounds.
    static constexpr int maxChaseClaims = 256;

    /** The voices a chase keeps sounding and the notes they now play. */
    template <std::size_t NumVoices>
    struct ChaseClaims
    {
        std::array<bool, NumVoices> voice{};
        std::array<std::size_t, maxChaseClaims> notes{};
        int count = 0;

        bool hasNote (std::size_t index) const noexcept
        {
            return std::find (notes.begin (), notes.begin () + count, index) != notes.begin () + count;
        }
    };

    /** Hands each sounding voice on to the first note covering beat on its key, then calls
        onClaim (voiceIndex, voice, note). */
    template <typename Voice, std::size_t NumVoices, typename OnClaim>
    void claimChasedVoices (std::array<Voice, NumVoices>& pool, NoteView notes, double beat, int solo,
                            ChaseClaims<NumVoices>& claims, OnClaim&& onClaim);

    enum class StartCheck
    {
        skip,
        alreadySounding,
        start
    };

    /** Whether a note starting in this block takes a voice of pool: playable, on a valid key
        (a bad one is counted) and not sounding already. */
    template <typename Voice, std::size_t NumVoices>
    StartCheck checkStart (const quirkstave::NoteData& note, int solo, const std::array<Voice, NumVoices>& pool);

    // MPE path (MidiEngineMpe.cpp)
    void renderMpe (MidiEventSink& out, NoteView notes, const Block& block);
    void sendZoneSetup (MidiEventSink& out);
    void sendMpeBendRanges (MidiEventSink& out);
    void mpeNoteOffs (MidiEventSink& out, NoteView notes, const Block& block);
    void mpeNoteOns (MidiEventSink& out, NoteView notes, const Block& block, double windowStart, int solo);
    void mpeContinuous (MidiEventSink& out, NoteView notes, const Block& block);
    void resyncMpe (MidiEventSink& out, NoteView notes, double beat, bool keep, int numSamples, int solo);
    int allocMpeVoice (MidiEventSink& out, int sample);
    void startMpeVoice (MidiEventSink& out, int voice, const quirkstave::NoteData& note, double exprBeat,
                        int exprSample, int noteOnSample);
    void freeMpeVoice (int voice) noexcept;

    /** A note's values at a beat as a voice starts or is retuned with them: bend, pressure and
        slide rounded, pan truncated; no modulation. */
    struct MpeExpression
    {
        int bend, pressure, slide, pan;
    };

    MpeExpression mpeExpressionAt (const quirkstave::NoteData& note, double beat) const noexcept;
    int velocityFor (const quirkstave::NoteData& note) const noexcept;
    const ModulationRecord& slotRecordFor (int noteId) const noexcept;

    // MonoBend path (MidiEngineMonoBend.cpp)
    void renderMonoBend (MidiEventSink& out, NoteView notes, const Block& block);
    void monoNoteOffs (MidiEventSink& out, NoteView notes, const Block& block);
    int monoNoteOns (MidiEventSink& out, NoteView notes, const Block& block, double windowStart, int solo);
    void monoContinuous (MidiEventSink& out, NoteView notes, const Block& block, int latestNoteOn);
    void monoChase (MidiEventSink& out, NoteView notes, double beat, int numSamples, int solo, bool keep);
    int allocMonoVoice (MidiEventSink& out, int sample);
    void takeMonoNote (MonoVoice& voice, const quirkstave::NoteData& note, std::size_t index,
                       int noteOnSample) noexcept;
    void freeMonoVoice (MonoVoice& voice) noexcept;
    int monoLeadVoice (NoteView notes) const noexcept;
    void sendMonoExpression (MidiEventSink& out, int kind, int value, int sample);
    void sendMonoExpressionAt (MidiEventSink& out, const quirkstave::NoteData& note, double beat, int sample);
    int monoBendFor (const quirkstave::NoteData& note, double beat) const noexcept;
    void monoIdleReset (MidiEventSink& out, int numSamples);
    void storeMonoActiveCount () noexcept;

    JUCE_DECLARE_NON_COPYABLE (MidiEngine)
};

template <typename Voice, std::size_t NumVoices, typename OnClaim>
void MidiEngine::claimChasedVoices (std::array<Voice, NumVoices>& pool, NoteView notes, double beat, int solo,
                                    ChaseClaims<NumVoices>& claims, OnClaim&& onClaim)
{
    int considered = 0;

    for (std::size_t i = 0; i < notes.size () && considered < maxChaseClaims; ++i)
    {
        if (! coversBeat (notes, i, beat, solo))
            continue;

        const auto& note = notes[i];

        ++considered;

        for (std::size_t k = 0; k < NumVoices; ++k)
        {
            auto& v = pool[k];

            if (! v.active || claims.voice[k] || v.key != note.nn)
                continue;

            claims.voice[k] = true;
            claims.notes[(size_t) claims.count++] = i;
            v.noteId = note.id;
            v.pieceKey = note.pieceKey;
            v.startBeat = note.start;
            v.endBeat = playednotes::endOf (note);
            v.hint = i;
            onClaim ((int) k, v, note);
            break;
        }
    }
}

template <typename Voice, std::size_t NumVoices>
MidiEngine::StartCheck MidiEngine::checkStart (const quirkstave::NoteData& note, int solo,
                                               const std::array<Voice, NumVoices>& pool)
{
    // A note that ends where it starts, or before, has nothing to sound.
    if (! isPlayable (note, solo) || ! (playednotes::endOf (note) > note.start))
        return StartCheck::skip;

    if (! midibytes::isValidKey (note.nn))
    {
        skipBadKey (note);
        return StartCheck::skip;
    }

    const bool held = std::any_of (pool.begin (), pool.end (),
                                   [&note] (const Voice& v)
                                   { return v.active && playednotes::isSameNote (note, v.noteId, v.pieceKey); });

    return held ? StartCheck::alreadySounding : StartCheck::start;
}

template <typename Visit>
void MidiEngine::forEachStartingIn (NoteView notes, double from, double to, Visit&& visit)
{
    if (indexInUse && noteIndex.select (from, to, selection))
    {
        for (int k = 0; k < selection.count; ++k)
            visit ((std::size_t) selection.indices[(size_t) k]);

        return;
    }

    for (std::size_t i = 0; i < notes.size (); ++i)
    {
        const double start = startOf (notes, i);

        if (start >= from && start < to)
            visit (i);
    }
}

} // namespace quirkstave
