#pragma once

#include "base/StandIn.h"
#include "roll/paint/ScanLayerPaint.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace quirkstave
{

/** Stand-in: the analyser of one scan layer waits for the audio scan. It holds what the roll
    reads of it (the colour image and its beats, the analysis, the fine image, whether the
    analysis is done) and records what the roll asks of it (the decode, the settings, fine
    renders and their cancelling); nothing is decoded. Message thread. */
class SpectralAnalyzer
{
public:
    SpectralAnalyzer () { QUIRKSTAVE_STAND_IN ("Stand-in: the spectral analyser waits for the audio scan"); }

    struct ImageInfo
    {
        juce::Image image;
        double startBeat = 0.0, endBeat = 0.0;
        std::uint64_t generation = 0;
        bool hasImage () const noexcept { return image.isValid (); }
    };
    ImageInfo imageInfo () const { return info; }
    std::shared_ptr<const SpectralSnapshot> analysisSnapshot () const { return analysis; }
    std::shared_ptr<const SpectralFineImage> fineSnapshot () const { return fine; }
    bool isAnalysisComplete () const noexcept { return complete; }
    bool isLoading () const noexcept { return loading; }

    void startDecode (const juce::String& path, double bpm, double startBeat)
    {
        decodePath = path, decodeBpm = bpm, decodeStartBeat = startBeat;
        loading = true;
    }
    void requestFineRender (const ScanFineRequest& view)
    {
        lastFineRequest = view;
        ++fineRequests;
    }
    void cancelFineRender () { ++fineCancels; }
    void setImageReadyCallback (std::function<void ()> callback) { imageReady = std::move (callback); }
    void stop () { loading = false; }
    /** Re-times the layer's picture to a new tempo. */
    void retime (double bpm) { retimedTo = bpm; }

    // The analyser's defaults and settings (channel 0 mono, 1 left, 2 right; -1: whole file).
    std::vector<std::pair<float, juce::uint32>> colourMap{{0.0f, 0xff0b1020}, {0.5f, 0xff22c55e}, {1.0f, 0xffffffff}};
    float floorDb = -74.0f;
    double referenceHz = 440.0;
    int octaveShift = 0, channel = 0, fftDetail = 4;
    double matchTempo = -1.0, sectionStart = -1.0, sectionEnd = -1.0;
    bool fineRendering = true;

    // What the stand-in was given and asked, and what a test sets as its results.
    ImageInfo info;
    std::shared_ptr<const SpectralSnapshot> analysis;
    std::shared_ptr<const SpectralFineImage> fine;
    bool complete = false, loading = false;
    // The source's length and how much of it was scanned (seconds), the pitch found (0 none),
    // the tempo it was timed at and whether it follows the session's tempo; the last re-timing.
    double sourceSeconds = 0.0, scannedSeconds = 0.0, detectedPitch = 0.0, sourceTempo = 0.0, retimedTo = 0.0;
    bool followsTempo = false;
    juce::String decodePath;
    double decodeBpm = 0.0, decodeStartBeat = 0.0;
    int fineRequests = 0, fineCancels = 0;
    ScanFineRequest lastFineRequest;
    std::function<void ()> imageReady;
};

} // namespace quirkstave
