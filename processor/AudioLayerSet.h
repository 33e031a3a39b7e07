#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

/** The scanned audio layers. For now the published set is always empty and disabled. */
class AudioLayerSet
{
public:
    struct Published
    {
        bool enabled = false;
        int layerCount = 0;
        bool layersOnly = false;
    };

    AudioLayerSet () : published (&emptySet) {}

    const Published* acquire () noexcept // audio thread
    {
        auto* p = published.load (std::memory_order_acquire);
        inUse.store (p, std::memory_order_release);
        return p;
    }
    void release () noexcept { inUse.store (nullptr, std::memory_order_release); }

    int nextLayerId = 1;
    int selectedLayerId = -1;

private:
    Published emptySet;
    std::atomic<const Published*> published;
    std::atomic<const Published*> inUse{nullptr};
};
