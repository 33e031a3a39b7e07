/*
 * Keeps the list of scanned audio layers and passes the active layer's analyzer from the message
 * thread to the audio thread without locks. Each change of the active layer goes through one
 * publish step: the old analyzer moves to a retired list, the new raw pointer is stored, and
 * retired analyzers that the audio thread hasn't announced are dropped. The audio side must
 * acquire an analyzer before rendering from it and release it afterwards. Rendering mixes the
 * layer's mono audio into the block at interpolated positions.
 */
#include "scan/AudioLayerSet.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

using scan::SpectralAnalyzer;

// The retired list is emptied here without looking at what the audio thread announced, so the last
// audio block must have finished before the set is destroyed.
AudioLayerSet::~AudioLayerSet ()
{
    clear ();
    retired.clear ();
    publishedAnalyzer.reset ();
    layers.clear ();
}

// The new layer isn't made active; that takes a selectLayer call. Layers are held by pointer, so
// the returned address survives later additions and moves, until the layer is removed or the set
// cleared.
AudioLayer* AudioLayerSet::addLayer (const juce::String& filePath, const juce::String& displayName, int sourceKind,
                                     bool ownsFile)
{
    if ((int) layers.size () >= maxLayers)
        return nullptr;
    auto layer = std::make_unique<AudioLayer> ();
    layer->id = nextLayerId++;
    layer->filePath = filePath;
    // Without a display name the file name is used, cut after the last separator of either kind:
    // "/takes/lead.wav" gives "lead.wav". A path with no separator is kept whole.
    layer->displayName =
        displayName.isNotEmpty ()
            ? displayName
            : filePath.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
    layer->sourceKind = sourceKind;
    layer->ownsFile = ownsFile;
    layers.push_back (std::move (layer));
    return layers.back ().get ();
}

AudioLayer* AudioLayerSet::findLayer (int id) noexcept
{
    for (auto& l : layers)
        if (l->id == id)
            return l.get ();
    return nullptr;
}

bool AudioLayerSet::exists (int id) const noexcept
{
    return std::any_of (layers.begin (), layers.end (), [id] (const auto& l) { return l->id == id; });
}

bool AudioLayerSet::selectLayer (int id)
{
    auto* layer = findLayer (id);
    if (layer == nullptr)
        return false;
    // Compares the analyzer as well as the id, so an active layer that has been given another
    // analyzer is published again.
    if (id == activeId && publishedAnalyzer == layer->analyzer)
        return true;
    activeId = id;
    publishActive (layer->analyzer);
    return true;
}

// When the active layer goes, the last one left takes over, or none with id -1. Removing any layer
// also forgets the A|B pair.
bool AudioLayerSet::removeLayer (int id)
{
    auto it = std::find_if (layers.begin (), layers.end (), [id] (const auto& l) { return l->id == id; });
    if (it == layers.end ())
        return false;
    auto gone = std::move (*it);
    layers.erase (it);
    if (id == activeId)
    {
        activeId = layers.empty () ? -1 : layers.back ()->id;
        // Must come before the analyzer is reset below: publishing puts a reference on the retired
        // list, which keeps the analyzer alive while a block still reads it.
        publishActive (layers.empty () ? nullptr : layers.back ()->analyzer);
    }
    else
        compactRetired ();
    pairA = pairB = -1;
    pairShowsA = false;
    gone->analyzer->stop ();
    gone->analyzer.reset ();
    if (gone->ownsFile && juce::File::isAbsolutePath (gone->filePath))
        if (const juce::File f (gone->filePath); f.existsAsFile ())
            f.deleteFile ();
    return true;
}

// Answers what swapPair would, without changing anything: a remembered pair that still exists is
// enough, even though one of its layers is hidden.
bool AudioLayerSet::canSwapPair () const
{
    if (exists (pairA) && exists (pairB))
        return true;
    return std::count_if (layers.begin (), layers.end (), [] (const auto& l) { return l->visible; }) >= 2;
}

bool AudioLayerSet::moveBy (int id, int steps)
{
    const auto it = std::find_if (layers.begin (), layers.end (), [id] (const auto& l) { return l->id == id; });
    if (it == layers.end ())
        return false;
    const int from = (int) (it - layers.begin ());
    // Clamped to the ends: in a list of 4, index 1 moved by 5 goes to 3. The two layers trade
    // places and those between stay, so moving a by 2 in a, b, c, d gives c, b, a, d.
    const int to = juce::jlimit (0, (int) layers.size () - 1, from + steps);
    if (to == from)
        return false;
    std::swap (layers[(size_t) from], layers[(size_t) to]);
    return true;
}

// Shows one layer of the pair, hides the other and makes the shown one active. With layers 1, 2
// and 3 visible the pair is 3 and 2: the first call shows 3, the next shows 2, and so on. Other
// layers are left alone.
bool AudioLayerSet::swapPair ()
{
    if (! (exists (pairA) && exists (pairB)))
    {
        pairA = pairB = -1;
        for (auto it = layers.rbegin (); it != layers.rend (); ++it)
            if ((*it)->visible)
            {
                if (pairA < 0)
                    pairA = (*it)->id;
                else if (pairB < 0)
                {
                    pairB = (*it)->id;
                    break;
                }
            }
        if (pairB < 0)
        {
            pairA = pairB = -1;
            return false;
        }
        // Flipped just below, so a newly chosen pair starts by showing A, the later of the two in
        // the list.
        pairShowsA = false;
    }
    pairShowsA = ! pairShowsA;
    auto* a = findLayer (pairA);
    auto* b = findLayer (pairB);
    a->visible = pairShowsA;
    b->visible = ! pairShowsA;
    a->soloed = b->soloed = false;
    selectLayer (pairShowsA ? pairA : pairB);
    return true;
}

// Nothing is published before the layers let go of their analyzers, so one still being read lives
// on in the retired list. Ids aren't restarted, so an old id can't match a new layer.
void AudioLayerSet::clear ()
{
    activeId = -1;
    publishActive (nullptr);
    for (auto& layer : layers)
    {
        layer->analyzer->stop ();
        layer->analyzer.reset ();
        if (layer->ownsFile && juce::File::isAbsolutePath (layer->filePath))
            if (const juce::File f (layer->filePath); f.existsAsFile ())
                f.deleteFile ();
    }
    layers.clear ();
    pairA = pairB = -1;
    pairShowsA = false;
}

void AudioLayerSet::publishActive (std::shared_ptr<SpectralAnalyzer> analyzer)
{
    // The owner is retired before the pointer is replaced, so the published pointer has an owner
    // at each moment.
    if (publishedAnalyzer != nullptr)
        retired.push_back (std::move (publishedAnalyzer));
    publishedAnalyzer = std::move (analyzer);
    published.store (publishedAnalyzer.get (), std::memory_order_seq_cst);
    compactRetired ();
}

// Must run after the new pointer is stored. In the single order of the sequentially consistent
// operations, either this load sees the audio thread's announcement, or acquire's second load sees
// the new pointer and gives up the old one.
void AudioLayerSet::compactRetired ()
{
    const auto* reading = inUse.load (std::memory_order_seq_cst);
    retired.erase (
        std::remove_if (retired.begin (), retired.end (), [reading] (const auto& a) { return a.get () != reading; }),
        retired.end ());
    for (auto& layer : layers)
        if (layer->analyzer != nullptr)
            layer->analyzer->compactSnapshotList ();
}

// Announces a pointer, then checks that it is still the published one, and starts over with the
// newer one if not. Only a confirmed pointer is returned. There is a single announcement slot, so
// one thread at a time may use it.
SpectralAnalyzer* AudioLayerSet::acquire () noexcept
{
    auto* p = published.load (std::memory_order_seq_cst);
    for (;;)
    {
        inUse.store (p, std::memory_order_seq_cst);
        auto* again = published.load (std::memory_order_seq_cst);
        if (again == p)
            return p;
        p = again;
    }
}

void AudioLayerPlayback::render (SpectralAnalyzer& a, juce::AudioBuffer<float>& output, double startBeat,
                                 double beatsPerSample) noexcept
{
    if (! a.playAudio.load (std::memory_order_relaxed) || a.playbackLength () <= 0)
        return;
    const auto view = a.acquirePlayback ();
    if (view.buffer == nullptr || view.length <= 0)
    {
        // A null view is released too: each return after acquirePlayback has its own release.
        a.releasePlayback ();
        return;
    }
    const double scanBpm = a.scanBpm ();
    double e = -1.0, d = scanBpm;
    if (! view.stretched)
    {
        e = a.useOwnBpm.load (std::memory_order_relaxed) ? a.ownBpm.load (std::memory_order_relaxed) : -1.0;
        if (e > 0.0)
            e = std::clamp (e, 20.0, 999.0);
        d = e > 0.0 ? e : scanBpm;
    }
    // The block's start in beats from the start of the scanned audio. At beat 10 with offset 2,
    // scan start 4 and no decoder delay it is 4.
    double g = startBeat - a.offsetBeats.load (std::memory_order_relaxed) + a.decoderDelayBeats () - a.scanStartBeat ();
    double s = beatsPerSample;
    if (e > 0.0 && scanBpm > 0.0 && std::abs (e - scanBpm) > 0.01)
    {
        g *= e / scanBpm;
        s *= e / scanBpm;
    }
    // Written as a negation so that a tempo that is not a number also stops here, before the
    // division.
    if (! (d > 0.0))
    {
        a.releasePlayback ();
        return;
    }
    const float gain = a.gain.load (std::memory_order_relaxed);
    const float* y = view.buffer->data ();
    const int length = view.length;
    // Samples per beat: 60 / 120 * 48000 = 24000 at 120 BPM and 48 kHz.
    const double toSamples = 60.0 / d * view.sampleRate;
    const int channels = output.getNumChannels ();
    const int frames = output.getNumSamples ();
    float* const* out = output.getArrayOfWritePointers ();
    for (int i = 0; i < frames; ++i)
    {
        // Worked out from the index instead of summed up, so rounding errors don't build up over
        // the block.
        const double p = (g + s * i) * toSamples;
        const double fl = std::floor (p);
        // Frames before the audio or past its end add nothing. The second test guarantees a
        // following sample for the interpolation.
        if (fl < 0.0 || fl + 1.0 >= (double) length)
            continue;
        const int n = (int) fl;
        const float t = (float) (p - fl);
        float v;
        // The cubic needs one sample before and two after. With 100 samples that holds for n from
        // 1 to 97; 0 and 98 fall back to a straight line. Both curves meet the samples exactly at
        // t = 0 and t = 1.
        if (n > 0 && n + 2 < length)
        {
            const float ym = y[n - 1], y0 = y[n], y1 = y[n + 1], y2 = y[n + 2];
            const float a1 = (y1 - ym) * 0.5f;
            const float a2 = ym - 2.5f * y0 + 2.0f * y1 - y2 * 0.5f;
            const float a3 = (y2 - ym) * 0.5f + 1.5f * (y0 - y1);
            v = ((a3 * t + a2) * t + a1) * t + y0;
        }
        else
            v = y[n] + (y[n + 1] - y[n]) * t;
        v *= gain;
        for (int c = 0; c < channels; ++c)
            out[c][i] += v;
    }
    a.releasePlayback ();
}

} // namespace quirkstave
