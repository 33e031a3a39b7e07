/*
 * Ends an expression preview by putting the unshaped layers back into the live notes while keeping
 * what changed in the meantime. The copies are matched to live notes by id, adjusted for group
 * refits and velocity edits, written back inside one batch, and returned to the caller in step
 * with the model. The stored preview originals are swapped separately under the same mutex.
 */
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace quirkstave
{

namespace
{
constexpr double eps = 1e-9;

bool differs (double a, double b) noexcept
{
    return std::abs (a - b) > eps;
}

bool hasVelocityLayer (const NoteData& note) noexcept
{
    return std::any_of (note.ExprLayer.begin (), note.ExprLayer.end (),
                        [] (const ExpressionLayer& l) { return l.ln == 3; });
}

// The model refits group layers on publication (moved notes, retuned notes, pitch windows): the
// copy takes those refits so that putting it back does not undo them.
void carryGroupRefits (NoteData& copy, const NoteData& live, const ExprPreviewGeometry& previewed)
{
    // The first live layer of the group stands for the whole group when measuring how far it moved
    // since the preview.
    const auto found = std::find_if (live.ExprLayer.begin (), live.ExprLayer.end (),
                                     [&] (const ExpressionLayer& l) { return l.g == previewed.groupId; });
    if (found == live.ExprLayer.end ())
        return;

    const auto& layer = *found;
    // Both pl values must exceed eps, which also keeps the division by previewed.pl below away
    // from zero.
    const bool phraseMoved =
        previewed.pl > eps && layer.pl > eps && (differs (previewed.pa, layer.pa) || differs (previewed.pl, layer.pl));
    const bool pitchMoved = previewed.kp > -500.0 && layer.kp > -500.0 && differs (previewed.kp, layer.kp);
    const bool windowMoved = layer.sp == 2 && (differs (previewed.u0, layer.u0) || differs (previewed.u1, layer.u1));

    for (auto& own : copy.ExprLayer)
    {
        if (own.g != previewed.groupId)
            continue;

        if (phraseMoved && own.pl > eps)
        {
            // Maps the old span onto the new one. With previewed pa 0, pl 4 and live pa 2, pl 8,
            // the ratio is 2, so an own pa 1, pl 2 becomes pa 4, pl 4.
            const double ratio = layer.pl / previewed.pl;
            own.pa = (own.pa - previewed.pa) * ratio + layer.pa;
            own.pl *= ratio;
        }

        if (pitchMoved && own.kp > -500.0)
            own.kp += layer.kp - previewed.kp;

        if (windowMoved && own.sp == 2)
        {
            own.u0 = layer.u0;
            own.u1 = layer.u1;
        }
    }
}
} // namespace

void NoteSequence::commitExpressionEdits (std::vector<NoteData>& unshaped,
                                          const ExprPreviewVelocityMap& previewVelocity,
                                          const ExprPreviewGeometryMap& previewGeometry)
{
    ScopedEdit edit (*this);
    edit.beginBatch ();
    // One index for the whole restore: a search per note would make it quadratic.
    std::unordered_map<int, int> indexOf;
    indexOf.reserve ((size_t) edit.getNoteCount ());
    for (int i = 0; i < edit.getNoteCount (); ++i)
        indexOf.emplace (edit.getNote (i).id, i);

    for (auto& copy : unshaped)
    {
        const auto at = indexOf.find (copy.id);
        if (at == indexOf.end ())
            continue;
        auto& live = edit.editNote (at->second);

        if (const auto g = previewGeometry.find (copy.id); g != previewGeometry.end ())
            carryGroupRefits (copy, live, g->second);

        // Both flags and the velocity are read before the live layers are overwritten, as
        // afterwards the live note's own state is lost.
        const bool copyHadVelocityLayer = hasVelocityLayer (copy);
        const bool liveHasVelocityLayer = hasVelocityLayer (live);
        const int liveVelocity = live.vel;
        // The live note keeps everything the roll changed and takes back the copy's layers.
        live.ExprLayer = copy.ExprLayer;

        if (const auto v = previewVelocity.find (copy.id);
            v != previewVelocity.end () && liveVelocity != v->second && ! liveHasVelocityLayer)
        {
            // A velocity typed over the preview wins, and the velocity layer it replaced goes.
            copy.vel = liveVelocity;
            live.ExprLayer.erase (std::remove_if (live.ExprLayer.begin (), live.ExprLayer.end (),
                                                  [] (const ExpressionLayer& l) { return l.ln == 3; }),
                                  live.ExprLayer.end ());
        }

        // With a preview velocity of 80 and a live one still at 80, the copy's velocity returns.
        // If the live one was changed to 100, copy.vel was set to 100 above and this keeps it.
        if (copyHadVelocityLayer || liveHasVelocityLayer)
            live.vel = copy.vel;

        // The caller's copy now equals the committed note, including edits made during the
        // preview.
        copy = live;
        edit.publish ();
    }

    // Copies whose note is no longer in the sequence are dropped, so the caller keeps only notes
    // that were committed.
    unshaped.erase (std::remove_if (unshaped.begin (), unshaped.end (),
                                    [&indexOf] (const NoteData& n) { return indexOf.count (n.id) == 0; }),
                    unshaped.end ());
    edit.endBatch ();
}

void NoteSequence::setPreviewOriginals (std::map<int, PreviewOriginal> originals)
{
    // Declared outside the locked block so that the previous map, moved here by the two swaps, is
    // freed after the mutex is released.
    std::map<int, PreviewOriginal> old;
    {
        const std::lock_guard<CheckedMutex> lock (mutex);
        previewOriginals.swap (originals);
        old.swap (originals);
    }
}

} // namespace quirkstave
