/*
 * Decides when rows held back from the frame's picture must be written before something draws over
 * them. A fill joins the held rows while the marks are held too; otherwise everything is settled
 * and released first, and the fill goes straight to the graphics context. Full settling and
 * settling around a band both end in strips of rows run on the painting threads.
 */
#include "gui/paint/PaintFrame.h"

#include <cmath>
#include <cstdint>

namespace quirkstave
{

void PaintFrame::markStage (const char* label)
{
    if (profile.active || profile.probe.active)
        profile.mark (label, profile.active ? juce::Time::getMillisecondCounterHiRes () : 0.0);
}

void PaintFrame::settleBackground ()
{
    settleBackgroundOutside (0, 0);
    heldFrame.release ();
}

void PaintFrame::settleBackgroundOutside (int top, int bottom)
{
    auto write = [] (const void* held, int from, int to)
    { static_cast<const HeldFrame*> (held)->writeRows (from, to); };
    for (const auto& [from, to] : heldFrame.rowsOutside (top, bottom))
        if (to > from)
            writeRowsInStrips (from, to, &heldFrame, write);
}

void PaintFrame::settleRowsOf (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (! heldFrame.held ())
        return;
    if (profile.probe.active || ! heldFrame.marksHeld)
    {
        settleBackground ();
        return;
    }
    juce::ignoreUnused (g);
    const auto device = heldFrame.marks.toDevice (area);
    // Rounds outwards, so a row the area only partly covers is settled too: 10.4 to 12.1 gives 10
    // to 13.
    const int top = (int) std::floor (device.getY ()), bottom = (int) std::ceil (device.getBottom ());
    if (bottom > top)
        heldFrame.settleRows (top, bottom);
}

void PaintFrame::fillHeldOrNow (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    if (heldFrame.held () && ! heldFrame.marksHeld)
        settleBackground ();
    // Asked again because settling above releases the held frame, and the fill must then be drawn
    // directly.
    if (heldFrame.held ())
    {
        heldFrame.holdRect (g, r, colour);
        return;
    }
    g.setColour (colour);
    g.fillRect (r);
}

void PaintFrame::writeRowsInStrips (int top, int bottom, const void* target, void (*write) (const void*, int, int))
{
    if (paintWorkers == nullptr)
        paintWorkers = std::make_unique<PaintWorkers> ();
    struct Job
    {
        int top, bottom, strips;
        const void* target;
        void (*write) (const void*, int, int);
    } job{top, bottom, paintStripCount > 0 ? paintStripCount : 2 * paintWorkers->threadCount (), target, write};
    paintWorkers->run (
        job.strips,
        [] (void* context, int index)
        {
            // Neighbouring strips share their bound, so no row is skipped or written twice: 10
            // rows in 4 strips split at 2, 5 and 7. The 64-bit product keeps rows times index from
            // overflowing.
            const auto& j = *static_cast<const Job*> (context);
            const auto rows = (std::int64_t) j.bottom - j.top;
            j.write (j.target, j.top + (int) (rows * index / j.strips), j.top + (int) (rows * (index + 1) / j.strips));
        },
        &job);
}

} // namespace quirkstave
