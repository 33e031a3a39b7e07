#include "gui/roll/pointer/RollClicks.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/pointer/ClickCalls.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"
#include "processor/RollHost.h"

#include <cmath>

namespace quirkstave
{

namespace
{
constexpr float sweepStepPx = 3.0f;
constexpr int maxSweepSteps = 400;

bool stackedOn (const NoteData& a, const NoteData& b) noexcept
{
    return std::abs (a.exactPitch () - b.exactPitch ()) <= 1.0e-6 && std::abs (a.start - b.start) <= 1.0e-6
           && std::abs (a.len - b.len) <= 1.0e-6;
}
} // namespace

void RollClicks::ghostSweepHit (int noteId)
{
    const auto* hit = ctx.edits.findCachedNote (noteId);
    if (hit == nullptr)
        return;
    const NoteData target = *hit;
    std::vector<int> stack;
    bool anyPlain = false;
    for (const auto& n : ctx.view.notes)
        if (n.id == target.id || stackedOn (n, target))
        {
            stack.push_back (n.id);
            anyPlain = anyPlain || ! n.ghosted;
        }
    if (! records.ghostSweepDecided)
    {
        records.ghostSweepMakesGhosts = anyPlain;
        records.ghostSweepDecided = true;
    }
    auto& sequence = ctx.edits.sequence ();
    bool changed = false;
    {
        const NoteSequence::BatchScope batch (sequence);
        for (int id : stack)
            if (records.ghostSweepDone.insert (id).second)
            {
                const auto* n = ctx.edits.findCachedNote (id);
                if (n == nullptr || n->ghosted == records.ghostSweepMakesGhosts)
                    continue;
                sequence.setNoteGhost (id, records.ghostSweepMakesGhosts);
                changed = true;
            }
    }
    if (changed)
        ctx.edits.syncFromModel ();
}

void RollClicks::sweepGhostsTo (juce::Point<float> p)
{
    std::vector<juce::Point<float>> steps;
    if (records.ghostLastValid)
    {
        const auto from = records.ghostLast;
        const int n = juce::jlimit (1, maxSweepSteps, (int) std::ceil (from.getDistanceFrom (p) / sweepStepPx));
        for (int i = 1; i <= n; ++i)
            steps.push_back (from + (p - from) * ((float) i / (float) n));
    }
    else
        steps.push_back (p);
    for (const auto& step : steps)
    {
        const int id = hit::noteAt (ctx.view, step.x, step.y, false, true);
        if (id >= 0 && records.ghostSweepDone.count (id) == 0)
            ghostSweepHit (id);
    }
    records.ghostLast = p;
    records.ghostLastValid = true;
    ctx.surface.repaint ();
}

} // namespace quirkstave
