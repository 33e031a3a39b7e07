/*
 * Gathers the expression layers of several notes into the layers of one joined note, lane by lane.
 * For lanes 0 to 3 it first measures what the notes hold, then either renders one layer over the
 * joined length or writes the layers into the notes' own lane points. The notes passed in are
 * changed on the way, so lane points must be read from them after this step, as joinNoteList does
 * with joinedLanePoints.
 */
#include "model/LayerBaking.h"
#include "model/LayerRendering.h"
#include "model/NoteQueries.h"
#include "tools/edits/JoinNotes.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
// Any lane other than 0 or 1 yields pan, so lane 3 must not get here; mergeJoinLayers leaves its
// loop before that.
AutomationCurve& laneOf (NoteData& note, int lane) noexcept
{
    return lane == 0 ? note.PressP : (lane == 1 ? note.SlideP : note.PanP);
}

bool& editedFlagOf (NoteData& note, int lane) noexcept
{
    return lane == 0 ? note.prEd : (lane == 1 ? note.slEd : note.paEd);
}

// Baked as the Expression tool bakes a layer: the lane's own LFOs go into its points first, so
// the joined note keeps what it sounded.
void bakeLayerIntoLane (NoteData& note, const ExpressionLayer& layer)
{
    note.bakeLaneExpressionLfos (layer.ln);
    auto& lane = laneOf (note, layer.ln);
    lane = renderLayerIntoLane (lane, layer.ln, std::clamp (layer.cb, 0, 2), layer.XG);
    editedFlagOf (note, layer.ln) = true;
}
} // namespace

std::vector<ExpressionLayer> mergeJoinLayers (std::vector<NoteData>& notes, double joinedLengthBeats, bool& baked)
{
    std::vector<ExpressionLayer> merged;

    for (int lane = 0; lane <= 3; ++lane)
    {
        bool everyNote = true, anyNote = false, oneGroup = true;
        int group = 0;
        // The ranges start inverted so that the first layer found sets both ends: 0.2 to 0.6 and
        // 0.4 to 0.9 give 0.2 to 0.9.
        double u0 = 1.0, u1 = 0.0, p0 = 1.0, p1 = 0.0;
        const ExpressionLayer* first = nullptr;

        for (const auto& note : notes)
        {
            const auto found = std::find_if (note.ExprLayer.begin (), note.ExprLayer.end (),
                                             [lane] (const ExpressionLayer& l) { return l.ln == lane; });

            if (found == note.ExprLayer.end ())
            {
                everyNote = false;
                continue;
            }

            if (first == nullptr)
            {
                first = &*found;
                group = found->g;
            }
            else if (found->g != group)
            {
                oneGroup = false;
            }

            anyNote = true;
            u0 = std::min (u0, found->u0);
            u1 = std::max (u1, found->u1);
            p0 = std::min (p0, found->p0);
            p1 = std::max (p1, found->p1);
        }

        if (! anyNote)
            continue;

        // Group 0 never merges, even when the notes agree on it.
        if (everyNote && oneGroup && group > 0)
        {
            // Settings other than the ranges come from the first note that has the layer.
            auto layer = *first;
            layer.u0 = layer.h0 = u0;
            layer.u1 = layer.h1 = u1;
            layer.p0 = p0;
            layer.p1 = p1;
            layer.XG =
                renderExpressionLayer (ExpressionLayerSpec::fromLayer (layer), u0, u1, joinedLengthBeats, p0, p1);
            layer.generatedLength = joinedLengthBeats;
            merged.push_back (std::move (layer));
            continue;
        }

        if (lane == 3)
        {
            // The joined note takes no layer here; a chopped note keeps the layer's shape in its slices.
            for (auto& note : notes)
            {
                if (note.hasChop)
                    for (const auto& layer : note.ExprLayer)
                        if (layer.ln == 3 && ! layer.XG.empty ())
                            note.bakeVelocityLayer (layer);

                const auto before = note.ExprLayer.size ();
                note.ExprLayer.erase (std::remove_if (note.ExprLayer.begin (), note.ExprLayer.end (),
                                                      [] (const ExpressionLayer& l) { return l.ln == 3; }),
                                      note.ExprLayer.end ());
                baked = baked || note.ExprLayer.size () != before;
            }

            break;
        }

        for (auto& note : notes)
        {
            bool hadLayer = false;

            for (auto it = note.ExprLayer.begin (); it != note.ExprLayer.end ();)
            {
                if (it->ln != lane)
                {
                    ++it;
                    continue;
                }

                hadLayer = true;

                // A layer with fewer than two points is removed without changing the lane or
                // setting baked.
                if (it->XG.size () > 1)
                {
                    const auto layer = *it;
                    bakeLayerIntoLane (note, layer);
                    baked = true;
                }

                it = note.ExprLayer.erase (it);
            }

            // joinedLanePoints skips notes whose lane is not flagged as edited. A note without a
            // layer is therefore flagged and, if it has no points, given a flat default line;
            // otherwise its span would bring no points of its own between its neighbours' baked
            // curves.
            if (! hadLayer)
            {
                auto& points = laneOf (note, lane);

                if (points.empty ())
                    points = {{0.0, defaultLaneValue (lane)}, {1.0, defaultLaneValue (lane)}};

                editedFlagOf (note, lane) = true;
            }
        }
    }

    return merged;
}

} // namespace quirkstave
