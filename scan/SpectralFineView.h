#pragma once

#include "scan/SpectralImage.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace quirkstave::scan
{

/** The part of the roll a fine view draws: beats left to right, pitches top to bottom, and the
    pixel size of the picture it wants. A plain value. */
struct SpectralViewRequest
{
    double beatStart = 0.0, beatEnd = 0.0;    // beatEnd > beatStart
    double pitchTop = 0.0, pitchBottom = 0.0; // MIDI, top > bottom
    int width = 0, height = 0;
    float lineWidth = 1.1f;

    bool isValid () const noexcept { return width > 0 && height > 0 && beatEnd > beatStart && pitchTop > pitchBottom; }
    bool operator== (const SpectralViewRequest& o) const noexcept
    {
        return beatStart == o.beatStart && beatEnd == o.beatEnd && pitchTop == o.pitchTop
               && pitchBottom == o.pitchBottom && width == o.width && height == o.height && lineWidth == o.lineWidth;
    }
    bool operator!= (const SpectralViewRequest& o) const noexcept { return ! operator== (o); }
};

/** A re-analysis of the audio around a view with a smaller hop. A plain value. */
struct FineAnalysisJob
{
    std::shared_ptr<const SpectralSourceContext> context;
    int firstSample = 0, sampleCount = 0, hop = 0;
    int generation = 0; // of the coarse snapshot it refines
    std::uint64_t jobId = 0;
    bool valid = false;

    bool sameWork (const FineAnalysisJob& o) const noexcept
    {
        return valid && o.valid && context == o.context && firstSample == o.firstSample && sampleCount == o.sampleCount
               && hop == o.hop && generation == o.generation;
    }
};

/** What a view needs of the fine analysis of a coarse snapshot. Any thread. */
struct FineAnalysisPlan
{
    bool wanted = false;                  // zoomed in far enough, with audio enough for a transform
    FineAnalysisJob job;                  // the region and hop to analyse (valid when wanted)
    int visibleFirst = 0, visibleEnd = 0; // the samples the view shows

    /** Whether a fine analysis already made for stored serves this view: the same coarse
        generation, covering the visible samples, with a hop at most 1.5 times the wanted one. */
    bool reuses (const FineAnalysisJob& stored) const noexcept;
};
FineAnalysisPlan planFineAnalysis (const SpectralAnalysisSnapshot& coarse, const SpectralViewRequest& request) noexcept;

/** The fine image the picture worker made for a view: the picture (request width x height),
    the snapshots it was drawn from and the request. Immutable once published. */
struct SpectralFineSnapshot
{
    juce::Image image;
    std::shared_ptr<const SpectralAnalysisSnapshot> coarse, fine; // fine may be null
    SpectralViewRequest request;
    int coarseGeneration = 0, lookSerial = 0;
    std::uint64_t requestId = 0;
};

class SpectralAnalyzer;

/** The fine view of one scanned layer: the visible part of the layer re-analysed around the view
    with a smaller hop and drawn from the peaks as traces, exactly the view's size. The analysis
    and the picture run on the process worker pool, one of each at a time, a newer one cancelling
    an older; requests, analyses and pictures are deduplicated, so an unchanged view costs
    nothing. A new coarse analysis of the layer supersedes the fine one. After the view goes,
    nothing of its running work is published. Message thread unless said. */
class SpectralFineView
{
public:
    SpectralFineView ();
    ~SpectralFineView ();
    SpectralFineView (const SpectralFineView&) = delete;
    SpectralFineView& operator= (const SpectralFineView&) = delete;

    /** Asks for the fine image of a view of the analyzer's layer (the roll, on every paint that
        draws the layer finely): queues a fine analysis and a picture only when something they
        depend on changed; an unchanged request whose picture keeps failing is retried at most
        three times. */
    void requestFineImage (const SpectralAnalyzer& analyzer, const SpectralViewRequest& request);
    /** Queues a fine analysis unless the same work is pending or running; a running one whose
        work differs stops. */
    void queueFineAnalysis (FineAnalysisJob job);
    /** The latest fine image, the current fine analysis and its job (null or invalid when none).
        Any thread. */
    std::shared_ptr<const SpectralFineSnapshot> fineImage () const;
    std::shared_ptr<const SpectralAnalysisSnapshot> fineAnalysis () const;
    /** Drops the picture, the analysis and the work queued or running for them. */
    void clearFineView ();
    /** Called on a worker thread after a new fine analysis or picture is kept (the roll repaints
        and asks again). */
    void setImageReadyCallback (std::function<void ()> callback);
    /** Fine analyses finished and fine pictures made (for tests). Any thread. */
    int fineAnalysesDone () const noexcept;
    int fineImagesDone () const noexcept;

    struct Shared;

private:
    std::shared_ptr<Shared> shared;
};

/** The view drawn from spectral peaks as linked, median-smoothed traces with a Gaussian
    cross-section: the fine snapshot's peaks where it reaches, the coarse one's elsewhere. Null
    when the coarse snapshot holds no peaks, the request is invalid or cancel became true. Any
    thread. */
juce::Image renderFineImage (const SpectralAnalysisSnapshot& coarse, const SpectralLook& look,
                             const SpectralViewRequest& request, const std::atomic<bool>& cancel,
                             const SpectralAnalysisSnapshot* fine);

} // namespace quirkstave::scan
