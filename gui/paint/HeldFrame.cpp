#include "gui/paint/HeldFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quirkstave
{

HeldFrame::RowRanges HeldFrame::rowsOutside (int top, int bottom) const
{
    RowRanges ranges{};
    if (! held ())
        return ranges;
    int heldTop = std::numeric_limits<int>::max (), heldBottom = std::numeric_limits<int>::min ();
    for (const FrameRows* rows :
         {backgroundHeld ? (const FrameRows*) &background : nullptr, gridHeld ? (const FrameRows*) &gridFill : nullptr,
          gridHeld ? (const FrameRows*) &gridImage : nullptr, marksHeld ? (const FrameRows*) &marks : nullptr,
          shadowHeld ? (const FrameRows*) &edgeShadow : nullptr})
        if (rows != nullptr && rows->bottom () > rows->top ())
        {
            heldTop = juce::jmin (heldTop, rows->top ());
            heldBottom = juce::jmax (heldBottom, rows->bottom ());
        }
    if (bottom <= top)
        top = bottom = heldBottom;
    if (juce::jmin (top, heldBottom) > heldTop)
        ranges[0] = {heldTop, juce::jmin (top, heldBottom)};
    if (heldBottom > juce::jmax (bottom, heldTop))
        ranges[1] = {juce::jmax (bottom, heldTop), heldBottom};
    return ranges;
}

void HeldFrame::writeRows (int top, int bottom) const noexcept
{
    // A row's background before its grid, its marks and its shadow, as they were drawn; rows
    // written already (under what was drawn over them since) are left alone.
    auto write = [this] (int from, int to)
    {
        if (to <= from)
            return;
        // Where the grid's picture is opaque it replaces the background whole.
        if (backgroundHeld && gridHeld)
            background.fillRowsUnder (from, to, gridImage);
        else if (backgroundHeld)
            background.fillRows (from, to);
        if (gridHeld)
        {
            // One of the two is prepared: the grid's rectangles, or its cached picture.
            gridFill.fillRows (from, to);
            gridImage.blendRows (from, to);
        }
        if (marksHeld)
            marks.fillRows (from, to);
        if (shadowHeld)
            edgeShadow.blendRows (from, to);
    };
    int from = top;
    for (const auto& [settledTop, settledBottom] : settledRows)
    {
        if (settledBottom <= from || settledTop >= bottom)
            continue;
        write (from, juce::jmin (settledTop, bottom));
        from = juce::jmax (from, settledBottom);
    }
    write (from, bottom);
}

void HeldFrame::settleRows (int top, int bottom)
{
    writeRows (top, bottom);
    // Kept sorted and merged: the writers walk it in order.
    settledRows.push_back ({top, bottom});
    std::sort (settledRows.begin (), settledRows.end ());
    size_t kept = 0;
    for (size_t i = 1; i < settledRows.size (); ++i)
        if (settledRows[i].first <= settledRows[kept].second)
            settledRows[kept].second = juce::jmax (settledRows[kept].second, settledRows[i].second);
        else
            settledRows[++kept] = settledRows[i];
    settledRows.resize (kept + 1);
}

void HeldFrame::holdRect (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    // What lands on rows written already is drawn over them now; the rest joins the held rows.
    const auto device = marks.toDevice (r);
    float from = device.getY ();
    for (const auto& [settledTop, settledBottom] : settledRows)
    {
        if ((float) settledBottom <= from || (float) settledTop >= device.getBottom ())
            continue;
        if ((float) settledTop > from)
            marks.addDevice (device.withTop (from).withBottom ((float) settledTop), colour);
        const auto now = device.withTop (juce::jmax (from, (float) settledTop))
                             .withBottom (juce::jmin (device.getBottom (), (float) settledBottom));
        g.setColour (colour);
        g.fillRect (marks.fromDevice (now));
        from = (float) settledBottom;
    }
    if (from < device.getBottom ())
        marks.addDevice (device.withTop (from), colour);
}

void HeldFrame::release ()
{
    backgroundHeld = gridHeld = marksHeld = shadowHeld = false;
    settledRows.clear ();
    marks.release ();
    edgeShadow.release ();
    background.release ();
    gridFill.release ();
    gridImage.release ();
}

} // namespace quirkstave
