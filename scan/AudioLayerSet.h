#pragma once

#include "scan/SpectralAnalyzer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace quirkstave
{

/** One scanned audio file on the roll. Message thread. */
struct AudioLayer
{
    int id = 0;
    juce::String displayName;
    std::shared_ptr<scan::SpectralAnalyzer> analyzer = std::make_shared<scan::SpectralAnalyzer> ();
    int sourceKind = 0; // 0 a scanned file, 1 a render of the current track
    juce::String filePath;
    bool ownsFile = false; // a render of our own: deleted with the layer
    bool visible = true, soloed = false;
    float opacity = 1.0f;
};

/** The audio thread's playback of the active layer: adds its audio, placed on the timeline by
    the analyzer's tempo and offset, to every channel of a block. */
struct AudioLayerPlayback
{
    /** Audio thread: no allocation, no lock. */
    static void render (scan::SpectralAnalyzer& analyzer, juce::AudioBuffer<float>& output, double startBeat,
                        double beatsPerSample) noexcept;
};

/** The processor's scanned layers (at most 8), the active one and the A|B pair, and the hand-over
    of the active analyzer to the audio thread: published as an atomic pointer next to its owning
    pointer, the block announcing what it reads, retired analyzers freed only once the block has
    let go. Edited on the message thread only. */
class AudioLayerSet
{
public:
    static constexpr int maxLayers = 8;

    AudioLayerSet () = default;
    ~AudioLayerSet ();

    // Message thread.
    /** Appends a layer with the next id and returns it (null when the set is full). */
    AudioLayer* addLayer (const juce::String& filePath, const juce::String& displayName, int sourceKind, bool ownsFile);
    bool selectLayer (int id);
    bool removeLayer (int id);
    int activeLayerId () const noexcept { return activeId; }
    AudioLayer* findLayer (int id) noexcept;
    AudioLayer* activeLayer () noexcept { return findLayer (activeId); }
    const std::vector<std::unique_ptr<AudioLayer>>& getLayers () const noexcept { return layers; }
    /** Swaps the layer with the one steps places away (clamped to the list); false when nothing
        moved (no such layer, or already at that end). */
    bool moveBy (int id, int steps);
    bool canSwapPair () const;
    bool swapPair ();
    void clear ();
    void publishActive (std::shared_ptr<scan::SpectralAnalyzer> analyzer);
    void compactRetired ();
    std::size_t retiredCount () const noexcept { return retired.size (); }

    int nextLayerId = 1;
    int pairA = -1, pairB = -1;
    bool pairShowsA = false;

    // Audio thread.
    /** The published analyzer with the in-use handshake, null when none; pair with release. */
    scan::SpectralAnalyzer* acquire () noexcept;
    void release () noexcept { inUse.store (nullptr, std::memory_order_release); }

private:
    bool exists (int id) const noexcept;

    std::vector<std::unique_ptr<AudioLayer>> layers;
    int activeId = -1;
    std::shared_ptr<scan::SpectralAnalyzer> publishedAnalyzer;
    std::vector<std::shared_ptr<scan::SpectralAnalyzer>> retired;
    std::atomic<scan::SpectralAnalyzer*> published{nullptr};
    std::atomic<scan::SpectralAnalyzer*> inUse{nullptr};
};

} // namespace quirkstave
