#pragma once

#include "instruments/SilentInstrument.h"

namespace quirkstave
{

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

} // namespace quirkstave
