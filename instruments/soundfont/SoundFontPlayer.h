#pragma once

#include "instruments/soundfont/SoundFontEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace quirkstave
{
/** The built-in SoundFont 2 instrument: one loaded font for all 16 channels, with three bend modes
    (smooth, glissando, fretted), pressure to volume, an output level and the choice between
    resampling one recording and crossfading to the nearest one while bending.

    The message thread loads fonts and changes settings; the audio thread (or an offline render
    while the live block is held off) renders and feeds the bend ranges. A font is published by an
    atomic exchange and a replaced one is freed on the message thread only after two further block
    starts. No lock is taken on the audio thread. */
class SoundFontPlayer
{
public:
    SoundFontPlayer ();
    ~SoundFontPlayer ();

    static constexpr int voicePoolSize = 256;

    /** The rendering thread while nothing renders (the processor's prepare, the offline render). */
    void prepareToPlay (double sampleRate, int blockSize);

    // message thread
    bool loadFont (const juce::File& file, juce::String& error);
    bool loadFont (const juce::String& path, juce::String& error)
    {
        return loadFont (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File (), error);
    }
    /** The load's steps after the file's checks, from a stream opened on it: a read that comes
        short of the stream's length says "cannot read file", any other parse failure that it is not
        a font. Message thread. */
    bool loadFontFrom (juce::InputStream& stream, const juce::File& file, juce::String& error);
    void unloadFont ();
    void selectPreset (int index);
    void setLevelDb (float dB);

    /** The engine's output gain under the level (any thread): the font plays at its own loudness,
        and the level and the soft clipper shape it from there. */
    static constexpr float engineGainDb = 0.0f;
    void setPressureToVolume (float depth);
    void setBendAuto (bool on);
    void setManualBendRange (double semitones);
    void setBendMode (int mode);
    void setPitchMode (int mode);
    void setCrossfadeMs (float ms);
    /** The path a sketch names for a font that could not be loaded. Any thread but the audio thread. */
    void setFilePath (const juce::String& path);
    juce::String getFilePath () const;
    /** Frees retired fonts that no block can still be reading. */
    void releaseRetiredFonts ();
    void beginOfflineHold () noexcept { offlineHold.fetch_add (1); }
    void releaseOfflineHold () noexcept { offlineHold.fetch_sub (1); }
    /** The offline render's thread, while the live block is held off. */
    void resetForOfflineRender ();

    // any thread
    int getPresetIndex () const noexcept { return selectedPreset.load (); }
    float getLevelDb () const noexcept { return levelDb.load (); }
    float getPressureToVolume () const noexcept { return pressureToVolume.load (); }
    bool getBendAuto () const noexcept { return bendAuto.load (); }
    double getManualBendRange () const noexcept { return manualBendRange.load (); }
    int getBendMode () const noexcept { return bendMode.load (); }
    int getPitchMode () const noexcept { return pitchMode.load (); }
    float getCrossfadeMs () const noexcept { return crossfadeMs.load (); }
    bool isFontLoaded () const noexcept { return fontLoaded.load (); }
    int getPresetCount () const noexcept { return presetCount.load (); }
    // any thread but the audio thread: state saving may run on a host's own thread
    juce::String getLoadedFilePath () const;
    juce::String getFontName () const;
    /** What a sketch stores: the loaded font's path, else the path kept for a missing font. */
    juce::String getSavedFilePath () const;
    /** The preset names in the font's order, for display. */
    juce::StringArray getPresetNames () const;
    int getActiveVoiceCount () const noexcept;
    /** Replaced fonts still waiting to be freed. */
    int getRetiredFontCount () const noexcept { return (int) retiredFonts.size (); }

    // audio thread
    void setPitchBendRange (double semitones) noexcept;
    void setMpeBendRange (double semitones, bool monoBend) noexcept;
    void renderBlock (juce::AudioBuffer<float>& audio, const juce::MidiBuffer& midi) noexcept;

private:
    struct Held
    {
        int note = -1;    // -1: free
        int struck = -1;  // the key the engine plays for it
        int velocity = 0; // 0..127
    };
    struct Channel
    {
        // One slot a key: a pedalled chord or a dense file holds every key of a channel; only the
        // engine's voice pool limits how many sound.
        std::array<Held, 128> held;
        int heldCount = 0;
        float volume = 1.0f, expression = 1.0f, pressure = 1.0f;
        int wheel = 8192;
        int roundedBend = 0, noteOffset = 0;
    };

    void configureEngine (SoundFontEngine& e);
    void retireFont (SoundFontEngine* old);
    void applySettings (SoundFontEngine& e, bool newEngine) noexcept;
    void clearHeldNotes () noexcept;
    void handleMidiEvent (SoundFontEngine& e, const juce::uint8* data, int size) noexcept;
    void applyChannelBend (SoundFontEngine& e, int c) noexcept;
    void applyChannelGain (SoundFontEngine& e, int c) noexcept;
    void strike (SoundFontEngine& e, int c, Held& slot, int key) noexcept;
    void renderSpan (SoundFontEngine& e, juce::AudioBuffer<float>& audio, int from, int to) noexcept;
    double bendRange (int c) const noexcept;
    double incomingBend (int c) const noexcept;
    static int roundHalfEven (double x) noexcept;
    void markChanged () noexcept { settingsChanged.store (true, std::memory_order_release); }

    std::atomic<SoundFontEngine*> engine{nullptr};
    struct Retired
    {
        std::unique_ptr<SoundFontEngine> font;
        uint64_t atBlock;
    };
    std::vector<Retired> retiredFonts;
    std::atomic<bool> fontLoaded{false};
    std::atomic<uint64_t> blockCounter{0};
    std::vector<float> scratch;
    int renderBlockSize = 64;
    double sampleRate = 44100.0;
    juce::String loadedFilePath, fontName;
    std::atomic<int> presetCount{0};
    std::atomic<int> selectedPreset{0};
    std::atomic<bool> settingsChanged{false};
    std::atomic<int> offlineHold{0};
    std::array<Channel, 16> channels;
    std::atomic<double> monoBendRange{12.0};
    std::atomic<bool> monoMode{false};
    SoundFontEngine* lastEngine = nullptr;
    int lastPreset = -1;
    mutable juce::SpinLock storedPathLock;
    juce::String storedFilePath;
    std::atomic<float> levelDb{0.0f}, targetGain{1.0f};

    float currentGain = 1.0f;
    std::atomic<float> pressureToVolume{0.0f};
    std::atomic<bool> bendAuto{true};
    std::atomic<double> manualBendRange{2.0}, mpeBendRange{48.0};
    std::atomic<int> bendMode{0}, pitchMode{0};
    std::atomic<float> crossfadeMs{50.0f};
    int activeBendMode = 0;
};
} // namespace quirkstave
