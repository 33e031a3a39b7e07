#pragma once

#include "gui/paint/HeldFrame.h"
#include "gui/paint/PaintProfile.h"
#include "gui/paint/PaintWorkers.h"
#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollPass.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace quirkstave
{

/** The frame the passes paint into: where it drew what a click may hit, its stages in the paint
    profile, and the background, grid, marks and left edge shadow a large frame holds for the
    notes' blend, written out by strips of rows on the painting threads when something is drawn
    over them. Message thread; the held rows are written by the painting threads during a run. */
class PaintFrame final : public RollFrame, public RowStrips
{
public:
    /** stripCount: how many strips rows are written in, 0 as many as this machine has threads
        for, 1 all on the message thread; workers: the painting threads, made on first use. */
    PaintFrame (PaintedAreas& a, PaintProfile& p, HeldFrame& h, std::unique_ptr<PaintWorkers>& workers,
                const int& stripCount) noexcept
        : painted (a), profile (p), heldFrame (h), paintWorkers (workers), paintStripCount (stripCount)
    {
    }

    PaintedAreas& areas () noexcept override { return painted; }
    void markStage (const char* label) override;
    /** Writes the held background and grid now. */
    void settleBackground () override;
    /** Writes now the held rows outside the frame's device rows top..bottom, which the caller
        writes with its own. */
    void settleBackgroundOutside (int top, int bottom);
    /** Writes the held rows an area of g's coordinates reaches, for drawing into it directly. */
    void settleRowsOf (juce::Graphics& g, juce::Rectangle<float> area) override;
    /** g.fillRect (r) in colour, or the same held with the frame's rows. */
    void fillHeldOrNow (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour) override;
    /** Has the painting threads call write (target, rows) for strips of the rows top..bottom
        (paintStripCount of them when set), and waits for them. */
    void writeRowsInStrips (int top, int bottom, const void* target,
                            void (*write) (const void* target, int top, int bottom)) override;
    bool writesInStrips () const noexcept override { return paintStripCount != 1; }

private:
    PaintedAreas& painted;
    PaintProfile& profile;
    HeldFrame& heldFrame;
    std::unique_ptr<PaintWorkers>& paintWorkers;
    const int& paintStripCount;

    JUCE_DECLARE_NON_COPYABLE (PaintFrame)
};

} // namespace quirkstave
