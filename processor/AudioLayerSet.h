#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace quirkstave
{

/** The scanned audio layers and their hand-off to the audio thread: the message thread
    publishes immutable list snapshots, the block announces the one it reads, and retired
    snapshots are freed only while no block announces them. The layers' analysis is the scan
    side's; here a layer is its id, its file and whether that file is a temporary of its own. */
class AudioLayerSet
{
public:
    struct Layer
    {
        int id = 0;
        juce::String path;
        bool ownsTemporaryFile = false;
    };

    struct Published
    {
        bool enabled = false;
        bool layersOnly = false;
        std::vector<std::shared_ptr<const Layer>> layers;
        int layerCount () const noexcept { return (int) layers.size (); }
    };

    AudioLayerSet ();
    ~AudioLayerSet ();

    // message thread
    void publishList (std::shared_ptr<const Published> list);
    void reclaimRetired ();
    void clear ();
    const Layer* findSelectedLayer () const noexcept;
    void addLayer (std::unique_ptr<Layer> layer) { layers.push_back (std::move (layer)); }
    std::size_t getRetiredCount () const noexcept { return retired.size (); }

    // audio thread
    const Published* acquire () noexcept; // null when it keeps changing under the block
    void release () noexcept { inUse.store (nullptr, std::memory_order_release); }

    int nextLayerId = 1;
    int selectedLayerId = -1;

private:
    std::vector<std::unique_ptr<Layer>> layers;
    std::shared_ptr<const Published> current;
    std::vector<std::shared_ptr<const Published>> retired;
    std::atomic<const Published*> published{nullptr};
    std::atomic<const Published*> inUse{nullptr};
};

} // namespace quirkstave
