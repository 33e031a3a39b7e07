/*
 * Writes the rendered points of a note's expression LFOs into its lane curves and removes those
 * LFOs from the list. They are handled in list order, so where two on one lane overlap, the later
 * one wins.
 */
#include "model/NoteData.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
// Sets edited only when the lane has a curve; a null result leaves it untouched.
AutomationCurve* laneCurve (NoteData& note, int lane, bool*& edited) noexcept
{
    switch (lane)
    {
        case 0:
            edited = &note.prEd;
            return &note.PressP;
        case 1:
            edited = &note.slEd;
            return &note.SlideP;
        case 2:
            edited = &note.paEd;
            return &note.PanP;
        default:
            return nullptr;
    }
}
} // namespace

bool NoteData::bakeExpressionLfos (int lane)
{
    bool changed = false;

    for (auto it = ExprLFO.begin (); it != ExprLFO.end ();)
    {
        const auto& lfo = *it;

        // A negative lane bakes every type.
        if (lane >= 0 && lfo.type != lane)
        {
            ++it;
            continue;
        }

        bool* edited = nullptr;
        auto* curve = laneCurve (*this, lfo.type, edited);

        if (curve == nullptr)
        {
            // A velocity LFO lives on in chop slices; without a chop it has nowhere to go.
            if (lfo.type == 3 && ! hasChop)
            {
                it = ExprLFO.erase (it);
                changed = true;
            }
            else
            {
                ++it;
            }
            continue;
        }

        // With fewer than two points there is no span to write: the LFO is still removed, but the
        // curve and its edited flag stay as they are.
        if (lfo.EAP.size () >= 2)
        {
            // An empty lane means the lane's default; keep it outside the span.
            if (curve->empty ())
            {
                const double value = lfo.type == 0 ? 1.0 : 0.5;
                *curve = {{0.0, value}, {1.0, value}};
            }

            // Both ends are inclusive, so old points exactly on the border do not double the LFO's
            // own.
            const double from = lfo.EAP.front ().t, to = lfo.EAP.back ().t;
            curve->erase (std::remove_if (curve->begin (), curve->end (),
                                          [&] (const AutomationPoint& p) { return p.t >= from && p.t <= to; }),
                          curve->end ());
            curve->insert (curve->end (), lfo.EAP.begin (), lfo.EAP.end ());
            sortPointsByTime (*curve);
            *edited = true;
        }

        // Erasing invalidates lfo, so its points must have been copied by now.
        it = ExprLFO.erase (it);
        changed = true;
    }

    return changed;
}

} // namespace quirkstave
