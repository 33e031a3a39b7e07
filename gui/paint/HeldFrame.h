#pragma once

#include "gui/paint/LayerBlend.h"
#include "gui/paint/PaintProfile.h"
#include "gui/paint/RollViewReader.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace quirkstave
{

/** What a large frame holds back for the notes' blend, which writes each row's background, grid,
    marks and left edge shadow just before the row's blend: whatever else draws into the frame
    before settles the rows it reaches first. Prepared and released by the message thread; its
    rows are written by the painting threads during a run, one writer per row. */
class HeldFrame
{
public:
    /** Two ranges of device rows (either perhaps empty). */
    using RowRanges = std::array<std::pair<int, int>, 2>;

    /** The frame's background fill, prepared but not yet written. */
    ClipFill background;
    /** The grid: its rectangles or its cached picture (one of the two is prepared). */
    RectanglesFill gridFill;
    LayerBlend gridImage;
    /** Plain rectangles the passes before the notes draw, joined with the rows. */
    RectanglesFill marks;
    /** The left edge's shadow, a picture blended with the rows. */
    LayerBlend edgeShadow;
    bool backgroundHeld = false, gridHeld = false, marksHeld = false, shadowHeld = false;
    /** Rows a pass drew into directly, written first (device rows, sorted and merged). */
    std::vector<std::pair<int, int>> settledRows;

    /** Whether the background or the grid waits for the notes' blend. */
    bool held () const noexcept { return backgroundHeld || gridHeld; }
    /** The held rows outside the frame's device rows top..bottom. */
    RowRanges rowsOutside (int top, int bottom) const;
    /** The held background, then the held lines, of frame device rows top..bottom. Any thread
        while they are held (the painting threads during a run), one writer per row. */
    void writeRows (int top, int bottom) const noexcept;
    /** Writes device rows top..bottom now and keeps them as settled. Message thread. */
    void settleRows (int top, int bottom);
    /** r in colour joins the held marks; where it lands on settled rows it is drawn over them now
        through g. Message thread, while the marks are held. */
    void holdRect (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour);
    /** Lets go of what is held, written. Message thread. */
    void release ();
};

/** The painting threads' hand-out of rows: write (target, top, bottom) for strips of the rows
    top..bottom, waited for. Message thread. */
class RowStrips
{
public:
    virtual void writeRowsInStrips (int top, int bottom, const void* target,
                                    void (*write) (const void* target, int top, int bottom)) = 0;
    /** False while everything is written on the message thread (tests compare). */
    virtual bool writesInStrips () const noexcept = 0;

protected:
    ~RowStrips () = default;
};

/** The shadow along the note area's left edge: a picture of its gradient, blended with the held
    rows when the frame holds its marks, else drawn at once. */
class LeftEdgeShadowPass final : public ViewPass
{
public:
    LeftEdgeShadowPass (const RollView& v, RollFrame& f, HeldFrame& h, const PaintProfile& p) noexcept
        : ViewPass (v, f), heldFrame (h), profile (p)
    {
    }
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    /** How many pictures of the gradient were made. Message thread. */
    std::uint64_t pictures () const noexcept { return picturesMade; }

private:
    HeldFrame& heldFrame;
    const PaintProfile& profile;
    juce::Image image;
    std::uint64_t picturesMade = 0;
    float imageScale = 0.0f;
};

/** The shadow under the header row, over the notes. */
class TopEdgeShadowPass final : public ViewPass
{
public:
    using ViewPass::ViewPass;
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
};

} // namespace quirkstave
