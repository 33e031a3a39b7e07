#pragma once

#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollViewReader.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace quirkstave
{

/** The ruler's beat and bar numbers, and its ticks, which it keeps for the timeline bar. */
class BeatNumbersPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawBeatNumbers"; }
    /** The ruler's ticks of this frame. */
    const std::vector<RulerTick>& ticks () const noexcept { return rulerTicks; }

private:
    /** The ruler's ticks of this frame (beat numbers, then the timeline bar). */
    std::vector<RulerTick> rulerTicks;
};

/** The timeline bar under the ruler, with the ruler's ticks over its strip. */
class TimelineBarPass final : public ViewPass
{
public:
    /** beatNumbers: the pass that collects the ruler's ticks each frame. */
    TimelineBarPass (const RollView& v, RollFrame& f, const BeatNumbersPass& beatNumbers) noexcept
        : ViewPass (v, f), rulerTicks (beatNumbers.ticks ())
    {
    }
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawTimelineBar"; }

private:
    const std::vector<RulerTick>& rulerTicks;
};

/** The docked navigation strip, and its floating form (paintPopup). */
class NavDockPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    /** The navigation dock's floating form. */
    void paintPopup (juce::Graphics& g);

private:
    // The navigation dock's parts, its pitch range and the docked strip's picture of the notes.
    void updateNavPitchRange ();
    void drawNavNotes (juce::Graphics& g, juce::Rectangle<float> r, double first, double last, int low, int high);
    void drawNavViewport (juce::Graphics& g, juce::Rectangle<float> r, double first, double last, int low, int high);
    void drawNavArrow (juce::Graphics& g, juce::Rectangle<float> r, bool pointsLeft, bool lit);
    int navPitchLow = 0, navPitchHigh = 127;
    std::int64_t navPitchRangeVersion = -1;
    /** How often the navigation strip's picture was made (tests look). */
    int navStripRenders = 0;
    struct NavStripCache
    {
        juce::Image image;
        std::int64_t version = -1;
        int width = 0, height = 0, low = -1, high = -1, beats = 0;
        juce::uint32 accent = 0, renderedMs = 0;
    } navStripCache;
};

/** The playback loop's flags on the ruler, the shade past its end, the "HOST" chip and the
    flags of a marked section that is not the loop. */
/** The playback loop's flags on the ruler, the shade past its end, the "HOST" chip and the flags
    of a marked section that is not the loop. */
class LoopMarkersPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawLoopMarker"; }

    /** Set for a frame whose grid was drawn dimmed already: the shade past the loop's end is left
        out. Message thread. */
    bool gridPreDimmed = false;

private:
    void drawRulerFlag (juce::Graphics& g, float x, int direction, juce::Colour fill, float alpha, bool highlighted,
                        juce::Colour outline, float outlineWidth);
};

/** The tool buttons in the header row, as hovered and pressed. */
class ToolIconsPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    const char* stage () const noexcept override { return "drawToolIcons"; }
};

} // namespace quirkstave
