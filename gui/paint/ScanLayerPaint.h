#pragma once

#include "gui/paint/RollGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave
{

/** The sharper picture an analyser made of one view: the beats and pitches it covers and the
    generation of the colour image it was made from. Shared read-only once made. */
struct SpectralFineImage
{
    juce::Image image;
    std::uint64_t generation = 0;
    double startBeat = 0.0, endBeat = 0.0, topPitch = 0.0, bottomPitch = 0.0;
};

/** One scan layer as a frame draws it, copied from its analyser before the frame. */
struct ScanLayerPaint
{
    int id = 0;
    float opacity = 1.0f;
    bool visible = true, solo = false;
    // The colour image and the beats it covers (no image: nothing yet).
    juce::Image image;
    double startBeat = 0.0, endBeat = 0.0;
    std::uint64_t generation = 0;
    // The top content bin the roll found in the analyser's analysis (-1 none).
    int topContentBin = -1;
    std::shared_ptr<const SpectralFineImage> fine;
    bool analysisComplete = false, fineRendering = true;
    // The analyser holds an analysis: the notes over the active layer step back.
    bool hasAnalysis = false;
    int octaveShift = 0;
    double referenceHz = 440.0;
};

/** What the spectrogram pass asks of a layer's analyser: a fine render of the view it drew, or
    to drop the one pending. The roll hands them on after the frame. */
struct ScanFineRequest
{
    int layerId = 0;
    bool cancel = false;
    double beatLeft = 0.0, beatRight = 0.0, pitchTop = 0.0, pitchBottom = 0.0;
    int width = 0, height = 0;
    float detail = 1.0f;
};

/** Where the spectrogram lies vertically (notes 21..108, 348 bins): the image's top and height,
    and the y of a fractional pitch. Any thread. */
struct SpectrogramRows
{
    float top = 0.0f, height = 0.0f;
    float y108 = 0.0f, rowHeight = 1.0f;
    float yOf (double pitch) const noexcept { return (float) (108.0 - pitch) * rowHeight + y108 + rowHeight / 2.0f; }
    double pitchAt (float y) const noexcept { return 108.0 - (y - y108 - rowHeight / 2.0f) / rowHeight; }
};
SpectrogramRows spectrogramRows (const RollGeometry& geometry) noexcept;

/** The pitch of a frequency on a layer: 12 log2 (f / max (1, A4)) + 69 + 12 x octave shift. */
double scanBandPitch (double hz, double referenceHz, int octaveShift) noexcept;

/** The bin that most loud frames reach up to (the 90th percentile of each loud frame's highest
    bin at 0.6 or more), or -1 when none: frames x bins values (quarter semitones from note 21)
    laid out frame after frame, with levelCount frame levels. Any thread. */
int spectralTopContentBin (const float* values, int frames, int bins, const float* levels, int levelCount) noexcept;

} // namespace quirkstave
