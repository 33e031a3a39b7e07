#pragma once

namespace juce
{
class Graphics;
}

namespace quirkstave
{

/** The roll's own calls the scan layers and their panel make: dropping the note extraction when the
    current layer changes or the layers go, painting the Scan panel and the extraction's preview
    notes at their places in the frame, a colour strip's stop editor and the cleaning of extracted
    notes. Each forwards to the roll. Message thread. */
class ScanLayerCalls
{
public:
    virtual ~ScanLayerCalls () = default;

    /** Drops the extraction's preview and makes any result still on its way stale. */
    virtual void cancelExtraction () = 0;
    virtual void paintScanPanel (juce::Graphics& g) = 0;
    virtual void paintExtractionPreview (juce::Graphics& g) = 0;
    /** The colour stop editor on stop stopIndex of a layer's colour strip. */
    virtual void showGradientStopSelector (int layerId, int stopIndex) = 0;
    /** A note the CLASSIC extraction placed, cleaned as a sung take is; returns its id. */
    virtual int finishRecordedNote (int noteId, bool fromAudio, bool captureVibrato) = 0;
};

} // namespace quirkstave
