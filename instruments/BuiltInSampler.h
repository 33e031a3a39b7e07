#pragma once

#include "instruments/SampleData.h"
#include "instruments/SampleVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

namespace quirkstave
{

/** The one-sample instrument: one decoded file played chromatically on 15 sample voices.
    Channel 1 plays polyphonically over voices 0..13; each of channels 2..16 owns voice (channel - 2),
    so per-note bend, pressure, slide and pan reach exactly one note.

    The sample and its own settings (root, loop, play range, crossfade) live in an immutable
    SampleData, replaced as a whole by a changed copy and published through an atomic pointer;
    replaced records are freed on the message thread once the audio thread has started two further
    blocks. The sound settings are atomics that the audio thread copies into its voices at every
    block start.

    State saving may read the sampler on a host's own thread, so the message-side state sits behind
    a lock that the audio thread never takes. */
class BuiltInSampler
{
public:
    static constexpr int numVoices = 15, channelOneVoices = 14;
    static constexpr int maxOctave = 3, maxSemitone = 24;

    /** The sample-bound settings as the getters report them (the values without a sample). */
    struct Settings
    {
        int rootNote = 60;
        int loopStart = 0, loopEnd = 0;
        int playStart = 0, playEnd = 0;
        int loopMode = 0;
        int loopCrossfade = 512;
    };

    /** The sound settings, kept whether or not a sample is loaded. */
    struct Sound
    {
        double levelDb = 0.0;
        int octave = 0, semitone = 0;
        int interpolation = 1;
        double attack = 0.005, hold = 0.0, decay = 0.1, sustain = 1.0, release = 0.05;
        bool filterEnabled = true;
        int filterType = 1;
        double filterCutoff = 20000.0, filterResonance = 0.0, filterDrive = 0.0, filterMix = 1.0;
    };

    /** A consistent copy of everything the sketch keeps. */
    struct Snapshot
    {
        juce::String path;
        juce::int64 frames = 0;
        Settings settings;
        Sound sound;
    };

    BuiltInSampler ();
    ~BuiltInSampler ();

    // Sample operations: message thread.
    /** Decodes the whole file, however long, and publishes it; false (with getLastLoadError)
        leaves the previous sample. A sound whose decoded audio would take more than
        maxDecodedBytes is refused before anything is allocated, and getLoadNotice says so. */
    bool loadSample (const juce::String& path);
    bool loadSample (const juce::File& file) { return loadSample (file.getFullPathName ()); }
    void unloadSample ();
    /** Why the last load failed; empty after a successful one. Message thread. */
    juce::String getLastLoadError () const;
    /** What the user is told of the last load: why a sound too large to hold was refused; empty
        after any other load. Kept until the next load. Message thread. */
    juce::String getLoadNotice () const;
    /** A sound's length is not limited; its memory is, against a header that claims more audio
        than the machine holds (2 GB: 93 minutes of stereo at 48 kHz). */
    static constexpr juce::int64 maxDecodedBytes = (juce::int64) 2 << 30;
    juce::String getSampleName () const;

    // Sample-bound settings: message thread; without a sample they change nothing.
    void setRootNote (int note);
    void setLoopMode (int mode);
    void setLoopPoints (int start, int end);
    void setPlayRange (int start, int end);
    void setCrossfade (int frames);
    /** Finds the zero crossing nearest to a frame of the current sample (the frame itself without
        one). Message thread. */
    int nearestZeroCrossing (int frame) const;

    // Sound settings: message thread (any thread but the audio thread).
    void setOctave (int octave);
    void setSemitone (int semitones);
    void setInterpolation (int mode);
    void setLevel (double dB);
    void setAttack (double seconds);
    void setHold (double seconds);
    void setDecay (double seconds);
    void setSustain (double value);
    void setRelease (double seconds);
    void setFilterEnabled (bool on);
    void setFilterType (int type);
    void setFilterCutoff (double hz);
    void setFilterResonance (double value);
    void setFilterDrive (double value);
    void setFilterMix (double value);
    /** Every sound setting back to its initial value; the sample and its settings stay. */
    void resetSound ();

    // Readers: any thread but the audio thread.
    Snapshot snapshot () const;
    bool hasSample () const noexcept { return sampleLoaded.load (); }
    juce::String getSamplePath () const;
    Settings getSettings () const;
    Sound getSound () const;
    int getLoadCount () const noexcept { return loadCount.load (); }
    int getRootNote () const { return getSettings ().rootNote; }
    int getLoopMode () const { return getSettings ().loopMode; }
    int getLoopStart () const { return getSettings ().loopStart; }
    int getLoopEnd () const { return getSettings ().loopEnd; }
    int getPlayStart () const { return getSettings ().playStart; }
    int getPlayEnd () const { return getSettings ().playEnd; }
    int getCrossfade () const { return getSettings ().loopCrossfade; }
    // Each sound setting as stored (before the voices' clamps).
    int getOctave () const { return getSound ().octave; }
    int getSemitone () const { return getSound ().semitone; }
    int getInterpolation () const { return getSound ().interpolation; }
    double getLevel () const { return getSound ().levelDb; }
    double getAttack () const { return getSound ().attack; }
    double getHold () const { return getSound ().hold; }
    double getDecay () const { return getSound ().decay; }
    double getSustain () const { return getSound ().sustain; }
    double getRelease () const { return getSound ().release; }
    bool getFilterEnabled () const { return getSound ().filterEnabled; }
    int getFilterType () const { return getSound ().filterType; }
    double getFilterCutoff () const { return getSound ().filterCutoff; }
    double getFilterResonance () const { return getSound ().filterResonance; }
    double getFilterMix () const { return getSound ().filterMix; }
    /** The published sample for drawing, or null. Message thread: only the message thread replaces
        and frees it, so it stays valid until the caller's next sampler change. */
    const SampleData* displaySample () const noexcept { return currentSample.load (); }
    /** Replaced records not yet freed. Message thread. */
    size_t getRetiredCount () const;

    /** The processor's bend ranges, written before every block. Audio thread (any thread). */
    void setBendRanges (int mpe, int mono, bool monoBend) noexcept;

    /** Resets every voice for the rate; allocates. Under the processor's processing lock. */
    void prepareToPlay (double sampleRate, int maximumBlockSize = 0);

    /** Replaces channels 0 and 1 with the sampler's sound for this block. Audio thread (or the
        offline render while it holds the processing lock). */
    void renderBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi) noexcept;

    /** Blocks started so far. Any thread. */
    std::uint64_t getBlockCount () const noexcept { return blockCounter.load (); }

private:
    struct Retired
    {
        SampleData* item;
        std::uint64_t stamp;
    };

    /** The sound settings as the audio thread reads them. */
    struct LiveSound
    {
        std::atomic<int> octave{0}, semitone{0}, interpolation{1};
        std::atomic<double> attack{0.005}, hold{0.0}, decay{0.1}, sustain{1.0}, release{0.05};
        std::atomic<bool> filterEnabled{true};
        std::atomic<int> filterType{1};
        std::atomic<double> filterCutoff{20000.0}, filterResonance{0.0}, filterDrive{0.0}, filterMix{1.0};
    };

    template <typename Change>
    void changeSample (Change&& change);
    void publish (SampleData* replacement);  // under stateLock
    void retireSampleData (SampleData* old); // under stateLock
    void storeSound (const Sound& s);        // under stateLock
    void applySoundToVoices () noexcept;
    void handleMidi (const juce::MidiMessage& m) noexcept;
    void handleChannelOneMidi (const juce::MidiMessage& m) noexcept;
    void renderVoiceTo (juce::AudioBuffer<float>& output, int voice, int to) noexcept;
    void renderAllVoicesTo (juce::AudioBuffer<float>& output, int to) noexcept;

    juce::CriticalSection stateLock; // message side only: the audio thread never takes it
    std::vector<Retired> retired;
    std::atomic<std::uint64_t> blockCounter{0};
    std::array<SampleVoice, numVoices> voices;
    std::atomic<SampleData*> currentSample{nullptr};
    std::atomic<bool> sampleLoaded{false};
    juce::String samplePath, lastLoadError, loadNotice;
    Sound sound;
    LiveSound live;
    std::atomic<float> levelGain{1.0f};
    float smoothedGain = 1.0f;

    // Audio-thread state.
    std::array<int, numVoices> renderedTo{}; // how far into this block each voice has rendered
    std::array<int, channelOneVoices> channelOneNotes;
    int nextVoice = 0;
    double channelOneBend = 0.0;
    std::atomic<int> bendRange{48}, channelOneBendRange{12};
    std::atomic<bool> channelOneRangeOn{false};

    std::atomic<int> loadCount{0};

    JUCE_DECLARE_NON_COPYABLE (BuiltInSampler)
};

/** Decoded audio of a sound file: at most `maxChannels` channels (the first ones), at most
    `maxSeconds` at the file's rate and `maxFrames` frames, and never more frames than an
    uncompressed file's bytes can hold. Only a regular file is opened (a named pipe would block). A
    sound whose decoded audio would take more than `maxBytes` is refused before anything is
    allocated (`tooLarge`). Message thread. */
struct DecodedSound
{
    std::shared_ptr<juce::AudioBuffer<float>> audio;
    double sampleRate = 0.0;
    juce::int64 bytes = 0; // what the decoded audio takes, or would take
    bool tooLarge = false;
    juce::String error; // empty on success
};
constexpr int maxSoundFrames = 1 << 25; // about 11.6 minutes at 48 kHz
DecodedSound decodeSoundFile (const juce::File& file, int maxFrames = maxSoundFrames,
                              juce::int64 maxBytes = std::numeric_limits<juce::int64>::max (),
                              double maxSeconds = 600.0, int maxChannels = 2);

/** The MIDI root found by autocorrelation over at most 4096 frames of the left channel; 60
    without a clear pitch. Any thread. */
int detectRootNote (const float* left, int numSamples, double sampleRate);

} // namespace quirkstave
