#include "processor/AudioLayerSet.h"

namespace quirkstave
{

AudioLayerSet::AudioLayerSet ()
{
    publishList (std::make_shared<const Published> ());
}

AudioLayerSet::~AudioLayerSet ()
{
    published.store (nullptr);
}

const AudioLayerSet::Published* AudioLayerSet::acquire () noexcept
{
    // Announce first, then check that the announced snapshot is still the published one, so a
    // reclaim on the message thread cannot free it in between. A few tries only: a block never
    // waits, it goes without the layers instead.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        auto* p = published.load (std::memory_order_acquire);
        inUse.store (p, std::memory_order_seq_cst);
        if (published.load (std::memory_order_seq_cst) == p)
            return p;
    }
    inUse.store (nullptr, std::memory_order_release);
    return nullptr;
}

void AudioLayerSet::publishList (std::shared_ptr<const Published> list)
{
    if (current != nullptr)
        retired.push_back (current);
    current = std::move (list);
    published.exchange (current.get (), std::memory_order_acq_rel);
    reclaimRetired ();
}

void AudioLayerSet::reclaimRetired ()
{
    const auto* reading = inUse.load (std::memory_order_seq_cst);
    std::vector<std::shared_ptr<const Published>> kept;
    for (auto& r : retired)
        if (r.get () == reading)
            kept.push_back (std::move (r));
    retired = std::move (kept);
}

void AudioLayerSet::clear ()
{
    selectedLayerId = -1;
    publishList (std::make_shared<const Published> ());
    for (auto& layer : layers)
        if (layer->ownsTemporaryFile && layer->path.isNotEmpty () && juce::File::isAbsolutePath (layer->path))
        {
            const juce::File f (layer->path);
            if (f.existsAsFile ())
                f.deleteFile ();
        }
    layers.clear ();
}

const AudioLayerSet::Layer* AudioLayerSet::findSelectedLayer () const noexcept
{
    for (auto& layer : layers)
        if (layer->id == selectedLayerId)
            return layer.get ();
    return nullptr;
}

} // namespace quirkstave
