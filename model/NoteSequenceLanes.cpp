#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// Index of the first point within 1e-6 of t, or -1.
int findPointAtTime (const std::vector<AutomationPoint>& points, double t) noexcept
{
    for (size_t i = 0; i < points.size (); ++i)
        if (std::abs (points[i].t - t) <= 1e-6)
            return (int) i;

    return -1;
}
} // namespace

// Lanes are shared with the published snapshot, the undo steps and the States; the list is copied
// on the first change while anything else holds it, as lanes are few and small next to the notes.
// ownLanes and ccLanes are the two references the model itself keeps to a list it made.
NoteSequence::LaneList& NoteSequence::editLanes ()
{
    if (ownLanes == nullptr || ownLanes != ccLanes || ownLanes.use_count () > 2)
    {
        auto copy = std::make_shared<LaneList> (*ccLanes);
        ccLanes = copy;
        ownLanes = std::move (copy);
    }

    return *ownLanes;
}

void NoteSequence::setLanesLocked (StateLanes lanes) noexcept
{
    jassert (lanes != nullptr);
    ccLanes = std::move (lanes);
    ownLanes.reset ();
}

void NoteSequence::raiseNextLaneId (const LaneList& lanes) noexcept
{
    for (const auto& lane : lanes)
        nextLaneId = std::max (nextLaneId, lane.id + 1);
}

// While a ScopedEdit has handed the live list out for writing, whatever keeps lanes beyond the
// live model gets a copy, so that later writes through the handle reach only the model.
NoteSequence::StateLanes NoteSequence::shareableLanesLocked () const
{
    return lanesHandedOut ? std::make_shared<LaneList> (*ccLanes) : ccLanes;
}

CCAutomationLane* NoteSequence::editLaneById (int id)
{
    const auto& lanes = *ccLanes;
    const auto found = std::find_if (lanes.begin (), lanes.end (), [id] (const auto& l) { return l.id == id; });

    if (found == lanes.end ())
        return nullptr;

    const auto index = (size_t) (found - lanes.begin ());
    return &editLanes ()[index];
}

int NoteSequence::addCCLane (int cc, const juce::String& name, int colourIndex, int channel)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto& lanes = editLanes ();

    CCAutomationLane lane;
    lane.id = nextLaneId++;
    lane.cc = cc;
    lane.name = name;
    lane.ch = channel;
    lane.color = laneColourForIndex (colourIndex < 0 ? (int) lanes.size () : colourIndex);
    lane.defVal = 0.5;
    lanes.push_back (std::move (lane));

    republishCCLanesLocked ();
    return lanes.back ().id;
}

void NoteSequence::setCCLanes (std::vector<CCAutomationLane> lanes)
{
    const std::lock_guard<CheckedMutex> lock (mutex);

    raiseNextLaneId (lanes);
    ownLanes = std::make_shared<LaneList> (std::move (lanes));
    ccLanes = ownLanes;
    republishCCLanesLocked ();
}

int NoteSequence::addCCPoint (int laneId, double time, double value)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* lane = editLaneById (laneId);
    if (lane == nullptr)
        return -1;
    auto& points = lane->CCP;
    const auto at = std::find_if (points.begin (), points.end (), [time] (const auto& q) { return q.t >= time; });
    const int index = (int) (at - points.begin ());
    AutomationPoint point;
    point.t = time;
    point.v = std::clamp (value, 0.0, 1.0);
    points.insert (at, point);
    for (auto& lfo : lane->CCLFO)
        for (int* anchor : {&lfo.ai0, &lfo.ai1})
            if (*anchor >= index)
                ++*anchor;
    republishCCLanesLocked ();
    return index;
}

void NoteSequence::deleteCCPoint (int laneId, int pointIndex)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    // Looked up read-only first, so that a miss leaves a shared lane list unshared.
    const auto found =
        std::find_if (ccLanes->begin (), ccLanes->end (), [laneId] (const auto& l) { return l.id == laneId; });
    if (found == ccLanes->end () || pointIndex < 0 || pointIndex >= (int) found->CCP.size ())
        return;
    auto* lane = editLaneById (laneId);
    lane->CCP.erase (lane->CCP.begin () + pointIndex);
    auto& lfos = lane->CCLFO;
    for (int i = (int) lfos.size () - 1; i >= 0; --i)
    {
        auto& lfo = lfos[(size_t) i];
        if (lfo.ai0 == pointIndex || lfo.ai1 == pointIndex)
        {
            lfos.erase (lfos.begin () + i);
            continue;
        }
        for (int* anchor : {&lfo.ai0, &lfo.ai1})
            if (*anchor > pointIndex)
                --*anchor;
    }
    republishCCLanesLocked ();
}

void NoteSequence::moveCCPoint (int laneId, int pointIndex, double time, double value)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const auto found =
        std::find_if (ccLanes->begin (), ccLanes->end (), [laneId] (const auto& l) { return l.id == laneId; });
    if (found == ccLanes->end () || pointIndex < 0 || pointIndex >= (int) found->CCP.size ())
        return;
    auto& point = editLaneById (laneId)->CCP[(size_t) pointIndex];
    point.t = time;
    point.v = std::clamp (value, 0.0, 1.0);
    republishCCLanesLocked ();
}

std::vector<CCAutomationLane> NoteSequence::getCCLanesCopy () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return *ccLanes;
}

void NoteSequence::setLaneName (int id, const juce::String& name)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* lane = editLaneById (id);

    if (lane == nullptr)
        return;

    lane->name = name;
    republishCCLanesLocked ();
}

void NoteSequence::appendCCLanePoints (int id, const std::vector<AutomationPoint>& points)
{
    if (points.empty ())
        return;

    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* lane = editLaneById (id);

    if (lane == nullptr)
        return;

    const auto oldPoints = lane->CCP;
    lane->CCP.insert (lane->CCP.end (), points.begin (), points.end ());
    sortPointsByTime (lane->CCP);

    // An anchor is moved by the given points that now sort before its own point. Its point's time
    // comes from the list as it was: after the merge, index a may hold one of the given points.
    if (! oldPoints.empty ())
    {
        const int n = (int) lane->CCP.size ();

        auto moveAnchor = [&] (int& a)
        {
            if (a < 0 || a >= (int) oldPoints.size ())
                return;

            const double t = oldPoints[(size_t) a].t;
            const auto earlier =
                std::count_if (points.begin (), points.end (), [t] (const AutomationPoint& p) { return p.t < t; });
            a = std::clamp (a + (int) earlier, 0, n - 1);
        };

        for (auto& lfo : lane->CCLFO)
        {
            moveAnchor (lfo.ai0);
            moveAnchor (lfo.ai1);
        }
    }

    republishCCLanesLocked ();
}

void NoteSequence::reanchorCCLaneLfos (int id, const std::vector<AutomationPoint>& newPoints)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* lane = editLaneById (id);

    if (lane == nullptr)
        return;

    const auto& oldPoints = lane->CCP;

    auto findNewAnchor = [&] (int a)
    {
        if (a < 0 || a >= (int) oldPoints.size ())
            return -1;

        return findPointAtTime (newPoints, oldPoints[(size_t) a].t);
    };

    for (int i = (int) lane->CCLFO.size (); --i >= 0;)
    {
        auto& lfo = lane->CCLFO[(size_t) i];
        const int a0 = findNewAnchor (lfo.ai0);
        const int a1 = findNewAnchor (lfo.ai1);

        if (a0 < 0 || a1 < 0)
        {
            lane->CCLFO.erase (lane->CCLFO.begin () + i);
            continue;
        }

        lfo.ai0 = a0;
        lfo.ai1 = a1;
    }

    lane->CCP = AutomationCurve (newPoints);
    republishCCLanesLocked ();
}

} // namespace quirkstave
