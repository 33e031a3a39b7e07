#pragma once

#include "instruments/soundfont/SoundFontTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace quirkstave
{
/** Leaves new elements uninitialised: a font's samples are written right after they are made,
    and zeroing hundreds of megabytes first doubles the cost of a load. */
template <typename T>
struct UninitialisedAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <typename U>
    void construct (U* p) noexcept
    {
        ::new (static_cast<void*> (p)) U;
    }
    template <typename U, typename... Args>
    void construct (U* p, Args&&... args)
    {
        ::new (static_cast<void*> (p)) U (std::forward<Args> (args)...);
    }
};

/** Where a font's bytes come from while it is parsed: a file read piece by piece, or memory. */
class SoundFontByteSource
{
public:
    virtual ~SoundFontByteSource () = default;
    /** Copies up to n bytes; returns how many were copied. */
    virtual size_t read (void* dest, size_t n) = 0;
    /** Moves on by n bytes; false when that would pass the end. */
    virtual bool skip (size_t n) = 0;
    /** How many bytes are left, so that no chunk size is trusted beyond the real data. */
    virtual uint64_t bytesLeft () const = 0;
};

class SoundFontMemorySource final : public SoundFontByteSource
{
public:
    SoundFontMemorySource (const void* data, size_t size) noexcept
        : bytes (static_cast<const unsigned char*> (data)), total (size)
    {
    }
    size_t read (void* dest, size_t n) override;
    bool skip (size_t n) override;
    uint64_t bytesLeft () const override { return total - position; }

private:
    const unsigned char* bytes;
    size_t total, position = 0;
};

/** One loaded SoundFont 2 font: its presets flattened into regions, its samples as the file's 16-bit
    words (read as floats while a voice renders), and 16 channels played over a fixed pool of voices.

    Built whole on the message thread by load(), then driven by one thread at a time: the audio
    thread, or an offline render while the live block is held off. It has no locks and no atomics;
    with a fixed pool, note on, note off and render never allocate. */
class SoundFontEngine
{
public:
    /** Most regions a font may flatten into: a crafted hydra can otherwise ask for a region per
        pair of zones. Far above any real font. */
    static constexpr size_t maxRegions = 200000;
    /** Most pairs of a preset zone and an instrument zone a load looks at, overlapping or not:
        the walk stays bounded when few pairs overlap. Far above any real font. */
    static constexpr size_t maxZonePairs = 4000000;

    /** Parses a whole font; null for anything that is not a SoundFont 2 font this engine plays
        (compressed samples, indices outside their chunks, too many regions). Message thread. */
    static std::unique_ptr<SoundFontEngine> load (SoundFontByteSource& source);

    // message thread (or the offline render's thread while live rendering is held off)
    void setOutput (double sampleRate, float gainDb) noexcept;
    bool setVoicePoolSize (int n);
    /** The level of every 240-frame window of the sample data; kept when the load filled it. */
    bool buildLoudnessTable ();
    /** One window's level in dB, as the table holds it. Any thread. */
    static float windowLoudnessDb (const int16_t* x, size_t n) noexcept;
    /** A stored sample's value as a float: samples stay 16-bit words, as the font has them. */
    static constexpr float sampleScale = 1.0f / 32767.0f;
    /** The channel, creating channels 0..index when missing; null when memory fails. */
    SoundFontChannel* channel (int index);
    void dropChannels () noexcept;

    // the rendering thread
    /** The channel an existing channel block holds, without creating it. */
    SoundFontChannel* existingChannel (int index) noexcept;
    void setNextNoteChannel (int c) noexcept { nextNoteChannel = c; }
    /** Plays every region of the preset that holds key and the MIDI velocity (0..127). */
    void noteOn (int presetIndex, int key, int midiVelocity) noexcept;
    void noteOff (int channel, int key) noexcept;
    /** Controllers 10, 64, 120 and 123. */
    void channelController (int channel, int controller, int value) noexcept;
    void setChannelGain (int channel, float linearGain) noexcept;
    void repitchChannel (int channel) noexcept;
    void setSampleSwitching (bool on, float seconds) noexcept;
    /** Renders frames into buffer: left frames, then right frames. */
    void render (float* buffer, int frames) noexcept;
    void endVoiceQuickly (SoundFontVoice& v) noexcept;
    /** Ends quickly every voice that is not released yet or whose release is not already instant. */
    void endSoundingVoicesQuickly () noexcept;
    void releaseVoice (SoundFontVoice& v) noexcept;

    // any thread, for display (plain reads)
    int presetCount () const noexcept { return (int) presets.size (); }
    const SoundFontPreset* presetAt (int index) const noexcept;
    int activeVoiceCount () const noexcept;
    size_t sampleCount () const noexcept { return samples.size (); }
    double outputRate () const noexcept { return outputSampleRate; }
    const std::vector<SoundFontVoice>& voicePool () const noexcept { return voices; }

private:
    friend class SoundFontSwitcher;
    friend struct SoundFontBuilder;

    void startVoice (SoundFontVoice& v, const SoundFontRegion& r, int presetIndex, int key, int midiVelocity,
                     uint32_t playIndex, int layer) noexcept;
    void computePitch (SoundFontVoice& v, double bend) const noexcept;
    void renderVoice (SoundFontVoice& v, float* buffer, int frames) noexcept;
    SoundFontVoice* trySwitch (SoundFontVoice& v, int frames) noexcept;
    float readLinear (const SoundFontRegion& r, uint32_t loopStart, uint32_t loopEnd, double position) const noexcept;
    double channelBend (int channel) const noexcept;

    std::vector<SoundFontPreset> presets;
    std::vector<int16_t, UninitialisedAllocator<int16_t>> samples;
    std::vector<SoundFontChannel> channels;
    int nextNoteChannel = 0;
    std::vector<SoundFontVoice> voices;
    bool voicePoolFixed = false;
    uint32_t noteOnCounter = 0;
    double outputSampleRate = 44100.0;
    float globalGainDb = 0.0f;
    bool switchEnabled = false;
    float crossfadeSeconds = 0.05f;
    std::vector<float> loudnessTable;
    uint32_t renderCounter = 0;

    struct LastSwitch
    {
        uint32_t renderCounter = 0xffffffffu, playIndex = 0;
        double offset = 0.0, correlation = 0.0;
    } lastSwitch;
};

/** The equal-power pan factors of a pan value -0.5..0.5. */
void soundFontPanFactors (float pan, float& left, float& right) noexcept;
/** The fade gain of a crossfading voice at a phase 0..1. */
float crossfadeGain (const SoundFontVoice& v, float phase) noexcept;
/** 4-point third-order Hermite read of a region's samples at a fractional position. */
float interpolate (const int16_t* s, double x, uint32_t start, uint32_t end, uint32_t loopStart,
                   uint32_t loopEnd) noexcept;
/** Starts a voice's low-pass filter from a cutoff in absolute cents and a Q in centibels, with
    zero state. */
void startFilter (SoundFontVoice& v, double cutoffCents, int qCentibels, double rate) noexcept;
void startEnvelope (SoundFontEnvelope& e, const SoundFontEnvelopeParams& p, int key, int velocity, bool isVolume,
                    double rate) noexcept;
void advanceEnvelope (SoundFontEnvelope& e, uint8_t from, double rate) noexcept;
} // namespace quirkstave
