/*
 * Drives the roll through repeatable synthetic work for the performance bench. A bench kind is
 * mapped to a step number, and the step runs either at once or as a posted message; pointer steps
 * build mouse events and hand them to the roll's own handlers. benchNoteId and benchPoint carry a
 * press from one tick to the next, with -1 meaning that nothing is held. Ending a run releases a
 * held press, and raising the run number makes ticks still in the queue do nothing.
 */
#include "gui/roll/RollBench.h"

#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollBenchCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/ThreadContract.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
constexpr double pi = 3.14159265358979323846;
} // namespace

void RollBench::runBenchStep (int step, int tick)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& g = ctx.view.geometry;
    // The direction flips every 90 ticks: 0 to 89 go forward, 90 to 179 back. The two zoom factors
    // are reciprocals, so a full pair of phases returns close to the starting zoom.
    const bool forward = (tick / 90) % 2 == 0;
    const float dir = forward ? 1.0f : -1.0f, factor = forward ? 1.015f : 0.9852217f;
    // The timeline length must be set before the steps use it: the visible span and the pixels per
    // beat are both derived from it.
    if (g.timelineBeats < 1)
        g.timelineBeats = calls.timelineViewBeats ();
    const auto area = g.noteArea ();
    switch (step)
    {
        case 0:
            // Moves by 0.8 % of the visible beats a tick: 64 beats at zoom 2 show 32, so the step
            // is 0.256 beats.
            g.scrollX += ((float) g.timelineBeats / std::max (g.zoomX, 0.01f)) * dir * 0.008f;
            calls.repaintViewArea ();
            break;
        case 1:
            g.scrollY = g.clampScrollY (g.scrollY + (128.0f / g.zoomY) * dir * 0.008f);
            calls.repaintViewArea ();
            break;
        case 2:
            calls.zoomXAt (area.getX () + area.getWidth () * 0.5f, factor);
            calls.repaintViewArea ();
            break;
        case 3:
            calls.zoomYAt (area.getY () + area.getHeight () * 0.5f, factor);
            calls.repaintViewArea ();
            break;
        case 4:
            // The press takes a tick of its own and dragging starts with the next. With no note to
            // press, the search is repeated on each tick.
            if (benchNoteId < 0)
            {
                benchNoteId = benchTargetNote (0, benchPoint);
                if (benchNoteId >= 0)
                    press (benchPoint);
                break;
            }
            {
                // The sideways swing repeats after 120 ticks and the vertical one, at half the
                // angle, after 240, which is when the curve closes.
                const double angle = tick * 2.0 * pi / 120.0;
                dragTo ({benchPoint.x + 40.0f * (float) std::sin (angle),
                         benchPoint.y + (float) std::sin (angle * 0.5) * 3.0f * g.pixelsPerRow ()});
            }
            break;
        case 5:
            if (tick % 8 == 0)
            {
                // Bursts move through the notes in threes: tick 0 asks for notes 0 to 2, tick 8
                // for 3 to 5. With fewer than three candidates the index wraps, so repeated ids
                // are filtered out.
                const int base = (tick / 8) * 3;
                std::vector<int> ids;
                for (int k = 0; k < 3; ++k)
                {
                    juce::Point<float> at;
                    const int id = benchTargetNote (base + k, at);
                    if (id >= 0 && std::find (ids.begin (), ids.end (), id) == ids.end ())
                        ids.push_back (id);
                }
                calls.spawnDeletePop (ids);
            }
            break;
        case 6:
        {
            // One cycle is 80 ticks: press at 0, drag from 1 to 47, release at 48, then rest. The
            // half sine peaks at 24, 60 pixels right and two rows down, and is back at the press
            // point by 48.
            const int c = tick % 80;
            if (c == 0)
            {
                benchNoteId = benchTargetNote (tick / 80, benchPoint);
                if (benchNoteId >= 0)
                {
                    benchPressTimes.push_back (juce::Time::getMillisecondCounterHiRes ());
                    press (benchPoint);
                }
            }
            else if (benchNoteId >= 0 && c < 48)
            {
                const float d = (float) std::sin (c * pi / 48.0);
                dragTo ({benchPoint.x + 60.0f * d, benchPoint.y + 2.0f * g.pixelsPerRow () * d});
            }
            else if (benchNoteId >= 0 && c == 48)
                release ();
            break;
        }
        case 7:
            if (tick == 0)
            {
                sweepSteps.clear ();
                staleRecords.clear ();
                staleShotCount = 0;
                runScriptedHover ();
                benchSnapshot.sweepActive = true;
            }
            // The check comes before the next action, while sweepStepLabel still names the step
            // whose effects are being looked at.
            writeBenchSnapshot ();
            if (tick % 8 == 0 && (size_t) (tick / 8) < sweepSteps.size ())
            {
                auto& next = sweepSteps[(size_t) (tick / 8)];
                sweepStepLabel = next.label;
                next.action ();
            }
            break;
        default:
            break;
    }
}

void RollBench::finishBenchRun (int step)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Raised before anything else, so ticks posted during this run no longer match and cannot
    // press again after the release below.
    ++run;
    if ((step == 4 || step == 6) && benchNoteId >= 0)
        release ();
    else if (step == 5)
        calls.clearDeletePops ();
    else if (step == 7)
    {
        // The records, the script's size and its grid stay for the bench to read.
        benchSnapshot.sweepActive = false;
        benchSnapshot.staleReference = {};
        staleTileCounts.clear ();
        sweepSteps.clear ();
    }
}

void RollBench::benchTick (int kind, int frame)
{
    switch (kind)
    {
        case 2:
        case 3:
        case 4:
        case 5:
            runBenchStep (kind - 2, frame);
            break;
        case 6:
            later (0, frame, -1);
            break;
        case 7:
        case 9:
            // These kinds run two ticks a frame, the second 8 ms later: frame 3 posts ticks 6 and
            // 7.
            later (kind == 7 ? 4 : 6, 2 * frame, -1);
            later (kind == 7 ? 4 : 6, 2 * frame + 1, 8);
            break;
        case 8:
            runBenchStep (5, frame);
            break;
        case 10:
        case 11:
            runBenchStep (7, frame);
            break;
        default:
            break;
    }
}

void RollBench::benchEnd (int kind)
{
    switch (kind)
    {
        case 7:
            finishBenchRun (4);
            break;
        case 8:
            finishBenchRun (5);
            break;
        case 9:
            finishBenchRun (6);
            break;
        case 10:
        case 11:
            finishBenchRun (7);
            break;
        default:
            break;
    }
}

void RollBench::later (int step, int tick, int delayMs)
{
    // The bench lives as long as the roll, which the safe pointer watches.
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    const int runAtPost = run;
    auto call = [safe, self = this, step, tick, runAtPost]
    {
        // Both conditions are tested when the call runs, not when it is posted; the roll is
        // checked first because self must not be touched once it is gone.
        if (safe != nullptr && self->run == runAtPost)
            self->runBenchStep (step, tick);
    };
    if (delayMs < 0)
        juce::MessageManager::callAsync (std::move (call));
    else
        juce::Timer::callAfterDelay (delayMs, std::move (call));
}

// Collects the notes whose press point is visible and really hits them, then picks by n modulo
// their count: n = 5 with three candidates takes the last one.
int RollBench::benchTargetNote (int n, juce::Point<float>& at) const
{
    const auto& g = ctx.view.geometry;
    const auto r = g.noteArea ();
    const double ppb = (double) (g.width - g.keysWidth) / ((double) g.timelineBeats / (double) g.zoomX);
    struct Target
    {
        int id;
        juce::Point<float> p;
    };
    std::vector<Target> kept;
    for (const auto& note : ctx.view.notes)
    {
        if (note.ghosted)
            continue;
        const auto startX = (float) (g.keysWidth + (note.start - g.scrollX) * ppb);
        const auto endX = (float) (g.keysWidth + (note.start + note.len - g.scrollX) * ppb);
        const float w = endX - startX;
        // The point lies 30 % into the note but at most 12 pixels: 6 pixels in for a 20 pixel
        // note, 12 for a 100 pixel one.
        const float x = startX + std::min (w * 0.3f, 12.0f);
        const float y = g.pitchToY (note.nn + note.mp) + g.pixelsPerRow () * 0.5f;
        // The point must keep 8 pixels from the grid's edges, and the hit test must return this
        // very note, which rules out one covered by another.
        if (x >= r.getX () + 8.0f && y >= r.getY () + 8.0f
            && x < r.getX () + 8.0f + std::max (r.getWidth () - 16.0f, 0.0f)
            && y < r.getY () + 8.0f + std::max (r.getHeight () - 16.0f, 0.0f) && w > 6.0f
            && calls.noteAt (x, y, false, false) == note.id)
            kept.push_back ({note.id, {x, y}});
    }
    if (kept.empty ())
        return -1;
    const auto& chosen = kept[(size_t) (n % (int) kept.size ())];
    at = chosen.p;
    return chosen.id;
}

// benchPoint is passed as the mouse-down position for every event, so it must be set before a
// press and stay unchanged until the release.
juce::MouseEvent RollBench::makeBenchMouseEvent (juce::Point<float> p, bool moved, bool leftButton) const
{
    auto& desktop = juce::Desktop::getInstance ();
    auto source = desktop.getMainMouseSource ();
    for (const auto& s : desktop.getMouseSources ())
        if (s.isMouse ())
        {
            source = s;
            break;
        }
    const auto now = juce::Time::getCurrentTime ();
    auto* self = &ctx.surface;
    return juce::MouseEvent (
        source, p, leftButton ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys (),
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, self, self, now, benchPoint, now, 1, moved);
}

void RollBench::press (juce::Point<float> p)
{
    ctx.surface.mouseDown (makeBenchMouseEvent (p, false, true));
}

void RollBench::dragTo (juce::Point<float> p)
{
    ctx.surface.mouseDrag (makeBenchMouseEvent (p, true, true));
}

void RollBench::release ()
{
    ctx.surface.mouseUp (makeBenchMouseEvent (benchPoint, true, false));
    // Marks the press as ended, which lets step 4 look for a note again and keeps finishBenchRun
    // from releasing twice.
    benchNoteId = -1;
}

} // namespace quirkstave
