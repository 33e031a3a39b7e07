#pragma once

#include "gui/paint/HeldFrame.h"
#include "gui/paint/LayerBlend.h"
#include "gui/paint/PaintProfile.h"
#include "gui/paint/RollViewReader.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace quirkstave
{

/** The grid under everything: the bar, beat and row lines, the rows' shades and the scale wash,
    drawn through a cached picture once the view holds still, and held with the frame's background
    for the notes' blend when the frame is large. Message thread. */
class GridPass final : public ViewPass
{
public:
    GridPass (const RollView& v, RollFrame& f, HeldFrame& h, PaintProfile& p, RowStrips& s) noexcept
        : ViewPass (v, f), heldFrame (h), profile (p), strips (s)
    {
    }
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawGrid"; }

    /** The cached grid picture (physical pixels), what its rows have alike, its scale and key,
        the key seen last frame and when it last changed (the frame clock); the picture is made
        again once the key has held still for 150 ms. */
    juce::Image gridCacheImage;
    PictureRows gridCacheRows;
    float gridCacheScale = 1.0f;
    std::uint64_t gridCacheImageKey = 0, gridCacheSeenKey = 0;
    double gridCacheKeyChangedMs = 0.0;
    int gridCacheRebuilds = 0; // tests look

private:
    HeldFrame& heldFrame;
    PaintProfile& profile;
    RowStrips& strips;

    // A hash of everything the grid's picture depends on.
    std::uint64_t gridCacheKey () const;
    void drawGridThroughCache (juce::Graphics& g);
    // Holds the grid with the background, or writes both when the background is not held.
    void holdGrid (juce::Graphics& g);
    void paintGridDirect (juce::Graphics& g);
    // The grid into the cache picture, its rectangles written by the painting threads.
    void paintGridContentInStrips (juce::Graphics& g);
    // Every layer of the grid in component coordinates, within g's clip; its fills go to held
    // when given (then nothing but fills may be drawn: no equal-division labels).
    void paintGridContent (juce::Graphics& g, RectanglesFill* held);
};

} // namespace quirkstave
