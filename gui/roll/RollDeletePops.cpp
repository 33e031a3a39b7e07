/*
 * Runs the short animations left behind by deleted notes. spawnDeletePop captures them through the
 * painter into rollView.deletePops, and a vertical-blank callback then calls stepDeletePops, which
 * asks for repaints and drops the expired ones. Each pop remembers the rectangle of its last
 * frame, so that area can be repainted when the pop moves or goes.
 */
#include "gui/paint/DeletePopBudget.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

void PianoRollEditor::spawnDeletePop (const std::vector<int>& noteIds)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const ProfileScope scope (tick, profile, "input: delete pop spawn");
    // Too many ids skip the animation altogether; the list isn't cut down to the limit.
    if (! AppSettings::instance ().deleteAnimation || noteIds.empty () || noteIds.size () > (size_t) deletePopMaxIds)
        return;
    if (! tick.assumeShowing && ! isShowing ())
        return;

    refreshView ();
    auto& pops = rollView.deletePops;
    // The capture gets the same clock stepDeletePops reads, since the age is the difference of the
    // two.
    for (auto& pop : painter.captureDeletePops (noteIds, tick.clockMs ()))
        pops.push_back (std::move (pop));

    // New pops join at the back, so the oldest go first. The area is repainted before the erase,
    // which discards the rectangle.
    while (pops.size () > (size_t) deletePopMaxLive)
    {
        repaint (deletePopReach (pops.front ().lastRect.toFloat ()));
        pops.erase (pops.begin ());
    }

    // Made by the first spawn that leaves pops and kept for the roll's life; its step does nothing
    // while the list is empty.
    if (! pops.empty () && frameState.deletePopVBlank == nullptr)
        frameState.deletePopVBlank = std::make_unique<juce::VBlankAttachment> (this, [this] { stepDeletePops (); });
}

void PianoRollEditor::clearDeletePops ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The repaints need each pop's last rectangle, so they come before the clear.
    for (const auto& pop : rollView.deletePops)
        repaint (deletePopReach (pop.lastRect.toFloat ()));
    rollView.deletePops.clear ();
}

void PianoRollEditor::clearHoverGhosts ()
{
    clearDeletePops ();
}

void PianoRollEditor::updateOverlapSets ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    painter.findStackedDuplicates ();
}

juce::Rectangle<float> PianoRollEditor::deletePopBounds (const DeletePop& pop) const noexcept
{
    return deletePopArea (pop, geometry);
}

void PianoRollEditor::stepDeletePops ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const ProfileScope scope (tick, profile, "timer: delete pop");
    auto& pops = rollView.deletePops;
    if (pops.empty ())
        return;
    // Read once, so all pops in this step are aged against the same moment.
    const double now = tick.clockMs ();
    for (size_t i = 0; i < pops.size ();)
    {
        auto& pop = pops[i];
        // A pop swells and glows past its box: the area its last frame and its next one reach.
        const auto box = deletePopBounds (pop);
        const auto rect = box.getSmallestIntegerContainer ();
        if (! rect.isEmpty ())
            repaint (pop.lastRect.isEmpty ()
                         ? deletePopReach (box)
                         : deletePopReach (box).getUnion (deletePopReach (pop.lastRect.toFloat ())));
        else if (! pop.lastRect.isEmpty ())
            repaint (deletePopReach (pop.lastRect.toFloat ()));
        // A pop started at 1000 ms is still kept at 1239 and goes at 1240. Its area was marked for
        // repaint just above, which wipes the last frame. After the erase the index stays, as the
        // next pop has moved into it.
        if (now - pop.startMs >= 240.0)
        {
            pops.erase (pops.begin () + (std::ptrdiff_t) i);
            continue;
        }
        pop.lastRect = rect;
        ++i;
    }
}

} // namespace quirkstave
