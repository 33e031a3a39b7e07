#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** Placeholder instruments: silent, but they keep the MIDI they were given (the last block's
    events) and every setter value, so that the block's wiring can be checked. */
class SilentInstrument
{
public:
    SilentInstrument ();
    virtual ~SilentInstrument () = default;

    void prepareToPlay (double newRate, int newBlockSize = 0);                  // under the processing lock
    void renderBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi); // audio thread

    double getSampleRate () const noexcept { return sampleRate; }
    int getRenderCount () const noexcept { return renderCount.load (); }
    /** The events of the last rendered block. Read it only while no block runs. */
    const juce::MidiBuffer& getLastMidi () const noexcept { return lastMidi; }

protected:
    static int clampBend (int semitones) noexcept { return juce::jlimit (1, 96, semitones); }

private:
    double sampleRate = 44100.0;
    juce::MidiBuffer lastMidi;
    std::atomic<int> renderCount{0};
};

class BuiltInSynth : public SilentInstrument
{
public:
    void rebuildLfos () { ++lfoBuilds; }
    void setPitchBendRange (int semitones) noexcept { bendRange = clampBend (semitones); }
    void setFilterCutoff (double hz) noexcept { cutoff = hz; }
    void setFilterResonance (double v) noexcept { resonance = juce::jlimit (0.0, 1.0, v); }
    void setLevel (float dB) noexcept { gain = dB <= -59.0f ? 0.0f : std::pow (10.0f, dB / 20.0f); }

    double lfoTempo = 0.0; // tempo of the last LFO rebuild
    int lfoBuilds = 0;
    std::atomic<int> bendRange{48};
    std::atomic<double> cutoff{20000.0}, resonance{0.0};
    std::atomic<float> gain{1.0f};

    // Oscillator and tuning settings. The interface writes them; the audio thread reads them.
    struct Oscillator
    {
        std::atomic<bool> on{false};
        std::atomic<int> octave{0}, semitone{0};
        std::atomic<double> cents{0.0};
    };
    BuiltInSynth () { oscillators[0].on = true; }
    std::array<Oscillator, 2> oscillators; // A, B
    std::atomic<bool> subOn{false};
    std::atomic<int> subOctave{-1};
    std::atomic<double> tuningReferenceHz{440.0};
    std::atomic<int> transposeSemitones{0}, octaveShift{0};

    /** Semitones between a played note and the pitch it sounds at: the lowest oscillator that is
        on, the tuning reference, the transpose and the octave shift. Any thread. */
    double soundingOffsetSemitones () const noexcept;
};

/** Stand-in sampler: it reads an audio file's format but keeps no audio, so it plays silence.

    Its file and settings are read by state saving on whatever thread the host uses, so they sit
    behind a lock that the audio thread never takes. */
class BuiltInSampler : public SilentInstrument
{
public:
    /** The source settings of the loaded sample, in frames from its start. They belong to the
        sample: loading or clearing one starts from these defaults. */
    struct Settings
    {
        int rootNote = 60;
        int loopStart = 0, loopEnd = 0; // no loop while start >= end
        int playStart = 0, playEnd = 0; // the whole sample while start >= end
        int loopMode = 0;
        int loopCrossfade = -1; // none
    };

    /** The sound settings, kept whether or not a sample is loaded. */
    struct Sound
    {
        double levelDb = 0.0;
        int octave = 0, semitone = 0;
    };
    static constexpr int maxOctave = 8, maxSemitone = 48;

    /** A consistent copy of everything the sketch keeps. */
    struct Snapshot
    {
        juce::String path;
        juce::int64 frames = 0;
        Settings settings;
        Sound sound;
    };

    void setBendRanges (int mpe, int mono, bool monoBend) noexcept
    {
        mpeRange = clampBend (mpe);
        monoRange = clampBend (mono);
        isMonoBend = monoBend;
    }

    // message thread
    bool loadSample (const juce::File& file);
    void clear ();
    // message thread; without a sample these change nothing
    void setRootNote (int note);
    void setLoopStart (int start, int end); // the loop region, clamped to the sample
    void setPlayRange (int start, int end); // the played region, clamped to the sample
    void setLoopMode (int mode);
    void setLoopCrossfade (int frames);
    // any thread but the audio thread
    void setLevel (double dB);
    void setOctave (int octave);
    void setSemitone (int semitones);

    // any thread but the audio thread
    Snapshot snapshot () const;
    bool hasSample () const;
    juce::String getSamplePath () const;
    Settings getSettings () const;
    Sound getSound () const;
    int getLoadCount () const noexcept { return loadCount.load (); }

    std::atomic<int> mpeRange{48}, monoRange{12};
    std::atomic<bool> isMonoBend{false};

private:
    int clampToSample (int frame) const noexcept;

    juce::CriticalSection lock;
    juce::String samplePath;
    juce::int64 sampleFrames = 0;
    Settings settings;
    Sound sound;
    std::atomic<int> loadCount{0};
};

/** The two bend setters that the SoundFont player and the kit share. */
class TwoRangeInstrument : public SilentInstrument
{
public:
    void setPitchBendRange (int semitones) noexcept { bendRange = clampBend (semitones); }
    void setMpeBendRange (int semitones, bool monoBend) noexcept
    {
        mpeRange = clampBend (semitones);
        isMonoBend = monoBend;
    }

    std::atomic<int> bendRange{48}, mpeRange{12};
    std::atomic<bool> isMonoBend{false};
};

class SoundFontPlayer : public TwoRangeInstrument
{
public:
    bool loadFont (const juce::String& path, juce::String& error);
    void selectPreset (int index) { selectedPreset = juce::jlimit (0, juce::jmax (0, presetCount.load () - 1), index); }
    void setFilePath (const juce::String& path)
    {
        const juce::ScopedLock sl (pathLock);
        filePath = path;
    }
    // any thread but the audio thread: state saving may run on the host's own thread
    juce::String getFilePath () const
    {
        const juce::ScopedLock sl (pathLock);
        return filePath;
    }
    void unloadFont ()
    {
        setFilePath ({});
        loaded = false;
        presetCount = 0;
    }

    std::atomic<bool> loaded{false};
    std::atomic<int> presetCount{0};
    std::atomic<int> selectedPreset{0};
    std::atomic<bool> presetChanged{false};

private:
    juce::CriticalSection pathLock;
    juce::String filePath;
};

class BuiltInKit : public TwoRangeInstrument
{
public:
    void readKitXml (const juce::XmlElement& kit) { kitName = kit.getStringAttribute ("name", "Kit"); }
    void clearToNewKit () { kitName = "New kit"; }

    juce::String kitName{"New kit"};
};
