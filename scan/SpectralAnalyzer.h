#pragma once

#include "scan/SpectralImage.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quirkstave::scan
{

/** The whole-layer picture an analyzer made, with the beats it covers. */
struct SpectralColourSnapshot
{
    juce::Image image;
    std::shared_ptr<const SpectralAnalysisSnapshot> analysis;
    int generation = 0, lookSerial = 0, columns = 0;
    double startBeat = 0.0, endBeat = 0.0;
};

/** An analyzer's picture worker: one colour render at a time on the process worker pool. A newer
    accepted job cancels an older render instead of queueing behind it; a job older than the last
    accepted one (by generation, then look serial) is refused, and a finished render is kept only
    while no newer job was accepted meanwhile. Any thread. */
class SpectralImageWorker : public std::enable_shared_from_this<SpectralImageWorker>
{
public:
    /** Queues a picture of the snapshot in the look; false when refused (no data, older than the
        last accepted job, stopped, or the pool would not start the render). */
    bool queueColourJob (std::shared_ptr<const SpectralAnalysisSnapshot> snapshot, SpectralLook look);
    std::shared_ptr<const SpectralColourSnapshot> colourImage () const;
    /** Drops the pending job and cancels the running render; nothing of either is kept. */
    void stop ();
    /** Takes jobs again after stop. */
    void resume ();
    int threadStartFailures () const
    {
        std::lock_guard<std::mutex> g (lock);
        return startFailures;
    }

    /** Called on the render's thread after a new picture is stored; set once before any job. */
    std::function<void ()> ready;

private:
    struct Job
    {
        std::shared_ptr<const SpectralAnalysisSnapshot> snapshot;
        SpectralLook look;
    };
    void loop ();

    mutable std::mutex lock;
    bool pending = false, running = false, accepted = false, stopped = false;
    int acceptedGeneration = 0, acceptedSerial = 0, startFailures = 0;
    Job pendingJob;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<const SpectralColourSnapshot> colour;
};

/** One scanned audio layer: it decodes a file on the process worker pool, mixes it to one
    channel, keeps a playback copy (stretched to the project tempo when the audio has a tempo of
    its own) and analyses it into a pitch-by-time matrix with peaks, then colours it into a
    picture. Results are immutable snapshots behind shared pointers; a scan still running when a
    newer one starts, or when the analyzer stops or goes, publishes nothing.

    Settings are set on the message thread before a scan; the playback fields are read by the
    audio thread too and are atomics. */
class SpectralAnalyzer
{
public:
    SpectralAnalyzer ();
    ~SpectralAnalyzer ();
    SpectralAnalyzer (const SpectralAnalyzer&) = delete;
    SpectralAnalyzer& operator= (const SpectralAnalyzer&) = delete;

    // Scan settings (message thread).
    int fftDetail = 0; // 0..5, 5 blends five sizes
    int blendMode = 0; // 0 geometric mean, 1 maximum, 2 weighted sum
    int channel = 0;   // 0 mono mix, 1 left, 2 right
    double sectionStartSec = -1.0, sectionEndSec = -1.0;
    float a4Hz = 440.0f;
    // Whether the roll may draw this layer's sharper picture when zoomed in; kept here so it
    // lasts as long as the layer, not the editor.
    bool fineView = true;

    // Timing and playback, read by the audio thread as well.
    std::atomic<bool> useOwnBpm{true};
    std::atomic<double> ownBpm{-1.0}; // the audio's own tempo, <= 0 none
    std::atomic<double> offsetBeats{0.0};
    std::atomic<bool> playAudio{true};
    std::atomic<float> gain{0.5f};

    // Look (message thread); requestSpectralImage hands a copy to the picture.
    SpectralLook look;
    int layerColourMap = 0;
    std::vector<GradientStop> gradientStops{{0.0f, 0xff0b1020}, {0.5f, 0xff22c55e}, {1.0f, 0xffffffff}};
    bool gradientActive = false;

    /** Starts a scan of path at the project tempo, the audio beginning at startBeat; a scan still
        running is cancelled first, its snapshot staying until the new one is published. Message
        thread. */
    void startDecode (const juce::String& path, double projectBpm, double startBeat);
    /** Rescans the last file (when it still exists), at the last or at a new tempo (> 0). Message
        thread. */
    void loadFile ();
    void rescanAtTempo (double projectBpm);
    /** Cancels the running scan and picture: nothing of them is published after this returns. The
        analyzer stays usable. Message thread. */
    void stop ();
    /** Asks a running scan to stop: while loading, raises its cancel flag and returns what the
        flag was; otherwise false. The scan publishes nothing once it sees the flag. Message
        thread. */
    bool requestCancel ();

    // Any thread.
    bool isLoading () const noexcept;
    float loadProgress () const noexcept;
    bool loadFailed () const noexcept;
    double fileDurationSec () const noexcept;
    double analysedDurationSec () const noexcept;
    double centrePitch () const noexcept;
    double decoderDelayBeats () const noexcept;
    double scanBpm () const noexcept;
    double scanStartBeat () const noexcept;
    int generation () const noexcept;
    juce::String filePath () const;
    juce::String scannedFileName () const;
    std::shared_ptr<const SpectralAnalysisSnapshot> analysisSnapshot () const;
    bool isAnalysisComplete () const;
    /** An analysis exists (once one was published, also while the next one runs). Any thread. */
    bool hasAnalysis () const;
    juce::String blendModeName () const;
    static juce::String blendModeName (int detail);

    /** Called on a worker thread just before a new snapshot is published. Message thread. */
    void setAnalysisReadyCallback (std::function<void ()> callback);

    // The picture: message thread unless said.
    /** Publishes the look pictures are drawn with: the edited fields, the chosen map or gradient
        and the current skin's accent. A scan's first picture takes the look published last. */
    void publishLook ();
    /** A copy of the published look stamped with a new serial. Any thread. */
    SpectralLook lookSnapshot () const;
    void requestSpectralImage ();
    /** Where every published look takes the skin's accent from (the interface installs it; none
        leaves the accent unset, which the accent map draws as white). Message thread. */
    using AccentSource = juce::uint32 (*) ();
    static void setAccentSource (AccentSource source) noexcept;
    void setColourMap (int map);
    void applyGradient ();
    /** The latest picture, empty when none yet. Any thread. */
    std::shared_ptr<const SpectralColourSnapshot> colourImage () const;
    /** Called on a worker thread after a new picture is stored. Message thread. */
    void setImageReadyCallback (std::function<void ()> callback);

    // Playback buffer, published to the audio thread.
    struct PlaybackView
    {
        const std::vector<float>* buffer = nullptr;
        int length = 0;
        double sampleRate = 44100.0;
        bool stretched = false;
    };
    /** The published playback buffer with the in-use handshake; pair with releasePlayback.
        Audio thread, never blocks. */
    PlaybackView acquirePlayback () noexcept;
    void releasePlayback () noexcept;
    int playbackLength () const noexcept;
    /** Frees retired playback buffers the audio thread does not hold. Message thread. */
    void compactSnapshotList ();

    struct Shared;

private:
    std::shared_ptr<Shared> shared;
};

} // namespace quirkstave::scan
