/*
 * Spreads one expression shape over several notes, then previews it, bakes it into the notes' lane
 * data, or removes and unlinks the groups that hold it. computeExpressionScope gives each note a
 * window inside a common phrase, and fitScopeToPositions may swap those windows for selection
 * positions; preview and bake both run this same pair. Both start from the unshaped copies in the
 * session and write edited copies back by note id, so a repeated preview never builds on its own
 * output. Each preview leaves velocities and geometry in the session, which the next one hands to
 * commitExpressionEdits before clearing them.
 */
#include "tools/expression/ExpressionGroups.h"

#include "model/LayerBaking.h"
#include "model/LayerGroupRefit.h"
#include "tools/expression/ExpressionPresets.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace quirkstave
{

namespace
{
// Spans shorter than this count as empty, which keeps the divisions by phrase length and by u1 -
// u0 away from zero.
constexpr double tiny = 1e-9;

double anchoredStart (const NoteData& n) noexcept
{
    return n.curveOrigin ();
}
double anchoredEnd (const NoteData& n) noexcept
{
    return n.curveOrigin () + n.len;
}

// Returns the first match in layer order, as a pointer into ExprLayer: adding or erasing layers
// can leave it dangling.
const ExpressionLayer* firstLayerOfGroup (const NoteData& n, int g) noexcept
{
    for (const auto& l : n.ExprLayer)
        if (l.g == g)
            return &l;
    return nullptr;
}

ExpressionLayer* firstLayerOfGroup (NoteData& n, int g) noexcept
{
    for (auto& l : n.ExprLayer)
        if (l.g == g)
            return &l;
    return nullptr;
}

// The test g > 0 skips ungrouped layers, which may sit on the same lane.
const ExpressionLayer* firstGroupLayerOnLane (const NoteData& n, int lane) noexcept
{
    for (const auto& l : n.ExprLayer)
        if (l.ln == lane && l.g > 0)
            return &l;
    return nullptr;
}

// A time span that notes are measured against. While valid is false, no note or layer has supplied
// one.
struct Phrase
{
    double start = 0.0, length = 0.0;
    bool valid = false;

    // Expresses a note as fractions of the phrase. With start 4 and length 8, a note from 6 to 8
    // gets 0.25 to 0.5. Nothing is clamped, so a note outside the phrase gets values below 0 or
    // above 1.
    void window (const NoteData& n, double& u0, double& u1) const noexcept
    {
        // With no usable span the note gets the whole window, 0 to 1, instead of a division by
        // zero.
        if (! valid || length < tiny)
        {
            u0 = 0.0, u1 = 1.0;
            return;
        }
        u0 = (anchoredStart (n) - start) / length;
        u1 = (anchoredEnd (n) - start) / length;
    }
};

// Takes a container of note pointers and covers the earliest start to the latest end, gaps
// included: notes 2 to 4 and 3 to 7 give start 2, length 5. An empty container gives an invalid
// phrase.
template <typename Notes>
Phrase spanOf (const Notes& notes)
{
    Phrase p;
    double lo = 0.0, hi = 0.0;
    bool any = false;
    for (const NoteData* n : notes)
    {
        // The first note seeds both bounds; otherwise the initial 0.0 would pull the start of a
        // later phrase back to zero.
        lo = any ? std::min (lo, anchoredStart (*n)) : anchoredStart (*n);
        hi = any ? std::max (hi, anchoredEnd (*n)) : anchoredEnd (*n);
        any = true;
    }
    if (any)
        p = {lo, hi - lo, true};
    return p;
}

int laneEditedFlag (const NoteData& n, int lane) noexcept
{
    return lane == 0 ? n.prEd : lane == 1 ? n.slEd : lane == 2 ? n.paEd : false;
}

// Any lane other than 0 and 1 yields PanP, so callers must handle the velocity lane, 3, before
// coming here, as bakeExpressionScope does.
std::vector<AutomationPoint>& lanePoints (NoteData& n, int lane)
{
    return lane == 0 ? n.PressP : lane == 1 ? n.SlideP : n.PanP;
}

void markLaneEdited (NoteData& n, int lane) noexcept
{
    (lane == 0 ? n.prEd : lane == 1 ? n.slEd : n.paEd) = true;
}

// Works across all lanes, and invalidates layer pointers taken from this note earlier.
void removeGroupLayers (NoteData& n, int g)
{
    n.ExprLayer.erase (
        std::remove_if (n.ExprLayer.begin (), n.ExprLayer.end (), [g] (const ExpressionLayer& l) { return l.g == g; }),
        n.ExprLayer.end ());
}

// Makes the note's velocity follow its first layer on lane 3; later ones on that lane are ignored.
// Without such a layer, the velocity stays as it is and the map gets no entry.
void bindFirstVelocityLayer (NoteData& n, ExprPreviewVelocityMap* previewVelocity)
{
    for (auto& l : n.ExprLayer)
        if (l.ln == 3)
        {
            l.boundVelocity = l.velocityAtStart ();
            n.vel = l.boundVelocity;
            if (previewVelocity != nullptr)
                (*previewVelocity)[n.id] = n.vel;
            return;
        }
}

/** Writes edited copies over the model's notes under one lock, finding them through one index. */
class NoteWriter
{
public:
    explicit NoteWriter (NoteSequence& sequence) : edit (sequence)
    {
        // The stored indices hold only while notes are neither added, removed nor reordered during
        // this edit.
        indexOf.reserve ((size_t) edit.getNoteCount ());
        for (int i = 0; i < edit.getNoteCount (); ++i)
            indexOf.emplace (edit.getNote (i).id, i);
    }
    // Moves from the copy only when its id is found; otherwise it returns false and publishes
    // nothing.
    bool write (NoteData&& copy)
    {
        const auto at = indexOf.find (copy.id);
        if (at == indexOf.end ())
            return false;
        edit.editNote (at->second) = std::move (copy);
        edit.publish ();
        return true;
    }

private:
    // Lives as long as the writer, so a writer's scope sets how long the edit stays open.
    NoteSequence::ScopedEdit edit;
    std::unordered_map<int, int> indexOf;
};

// The tolerance absorbs rounding when a shape is recomputed: values 0.0000005 apart still match.
// The broken flag must agree exactly.
bool samePoint (const PitchPoint& a, const PitchPoint& b) noexcept
{
    constexpr double e = 1e-6;
    return std::abs (a.t - b.t) <= e && std::abs (a.p - b.p) <= e && std::abs (a.hix - b.hix) <= e
           && std::abs (a.hiy - b.hiy) <= e && std::abs (a.hox - b.hox) <= e && std::abs (a.hoy - b.hoy) <= e
           && a.broken == b.broken;
}
} // namespace

//==============================================================================
ExpressionScope computeExpressionScope (const std::vector<NoteData>& notes, const std::set<int>& scopeIds, int lane,
                                        int pinnedGroupId, const std::set<int>& addedIds, bool refitAll)
{
    // Settles on a group first, then on windows. Once a group is found, its members come from all
    // the notes and not just scopeIds, so editing one member reaches the others.
    ExpressionScope scope;
    std::vector<const NoteData*> inScope;
    inScope.reserve (std::min (notes.size (), scopeIds.size ()));
    for (const auto& n : notes)
        if (scopeIds.count (n.id) != 0)
            inScope.push_back (&n);

    // A positive pinned id wins outright; zero or less means the group is looked up from the notes
    // in scope.
    int group = pinnedGroupId > 0 ? pinnedGroupId : 0;
    if (group == 0)
    {
        // Collects distinct group ids on this lane. Groups 5, 5 and 8 give two ids, so no group is
        // chosen and groupCount becomes 2; a single id is adopted. Added notes have no vote, so
        // one brought in from elsewhere cannot make the choice ambiguous.
        std::set<int> named;
        for (const auto* n : inScope)
            if (addedIds.count (n->id) == 0)
                if (const auto* l = firstGroupLayerOnLane (*n, lane))
                    named.insert (l->g);
        if (named.size () == 1)
            group = *named.begin ();
        else if (named.size () > 1)
            scope.groupCount = (int) named.size ();
    }

    // Without a group, the notes in scope form their own phrase and every entry is a non-member.
    if (group == 0)
    {
        const auto phrase = spanOf (inScope);
        scope.entries.reserve (inScope.size ());
        for (const auto* n : inScope)
        {
            ScopeEntry e{n->id, 0.0, 1.0, false};
            phrase.window (*n, e.start, e.end);
            scope.entries.push_back (e);
        }
        scope.phraseStart = phrase.start;
        scope.phraseLength = phrase.length;
        return scope;
    }

    scope.groupId = group;
    std::vector<std::pair<const NoteData*, const ExpressionLayer*>> members;
    for (const auto& n : notes)
        if (const auto* l = firstLayerOfGroup (n, group))
            members.emplace_back (&n, l);

    // The phrase stored on a layer takes priority, and the first member with a usable length
    // supplies it.
    Phrase phrase;
    for (const auto& [n, l] : members)
        if (l->pl > tiny)
        {
            phrase = {l->pa, l->pl, true};
            break;
        }
    // Otherwise the phrase is worked back from one member's window. A note of length 2 at 6 with
    // window 0.25 to 0.5 gives length 2 / 0.25 = 8 and start 6 - 0.25 * 8 = 4.
    if (! phrase.valid)
        for (const auto& [n, l] : members)
            if (l->u1 - l->u0 > tiny)
            {
                const double length = n->len / (l->u1 - l->u0);
                phrase = {anchoredStart (*n) - l->u0 * length, length, true};
                break;
            }

    const bool anyTimeLocked = std::any_of (members.begin (), members.end (),
                                            [] (const auto& m) { return ! m.second->lk && m.second->sp != 2; });
    std::vector<const NoteData*> entryNotes;
    for (const auto& [n, l] : members)
    {
        ScopeEntry e{n->id, l->u0, l->u1, true};
        // A member with lk set keeps its stored window. The others are measured again from their
        // note's present time, so moving or resizing a note shifts its place in the phrase, but
        // only if some member has lk unset and an sp other than 2.
        if (phrase.valid && ! l->lk && anyTimeLocked)
            phrase.window (*n, e.start, e.end);
        scope.entries.push_back (e);
        entryNotes.push_back (n);
        ++scope.memberCount;
        if (scopeIds.count (n->id) != 0)
            ++scope.selectedMemberCount;
    }

    for (const auto* n : inScope)
    {
        // With a pinned group, only membership of that group counts as matching; otherwise any
        // grouped layer on the lane does.
        const bool matching = pinnedGroupId > 0 ? firstLayerOfGroup (*n, pinnedGroupId) != nullptr
                                                : firstGroupLayerOnLane (*n, lane) != nullptr;
        if (addedIds.count (n->id) == 0 && matching)
            continue;
        // Catches a note that belongs to the group through a layer on another lane. It was already
        // entered as a member above.
        if (firstLayerOfGroup (*n, group) != nullptr && addedIds.count (n->id) == 0)
            continue;
        ScopeEntry e{n->id, 0.0, 1.0, false};
        phrase.window (*n, e.start, e.end);
        scope.entries.push_back (e);
        entryNotes.push_back (n);
        ++scope.outsideCount;
    }

    scope.phraseStart = phrase.valid ? phrase.start : 0.0;
    scope.phraseLength = phrase.valid ? phrase.length : 0.0;

    // Newcomers stretch the phrase, so every window is recomputed over the joint span. A phrase 0
    // to 8 joined by a note from 8 to 10 becomes 0 to 10, and a member at 0 to 2 goes from 0 to
    // 0.25 to 0 to 0.2. This relies on entryNotes matching scope.entries index by index.
    if (scope.outsideCount > 0 || refitAll)
    {
        const auto all = spanOf (entryNotes);
        for (size_t i = 0; i < scope.entries.size (); ++i)
            all.window (*entryNotes[i], scope.entries[i].start, scope.entries[i].end);
        scope.phraseStart = all.start;
        scope.phraseLength = all.length;
    }
    return scope;
}

ExpressionScope fitScopeToPositions (ExpressionScope scope, const std::vector<NoteData>& notes,
                                     const ExpressionLayerSpec& spec)
{
    // Only sp 2 places notes by position; other values keep the time windows.
    if (spec.sp != 2)
        return scope;

    std::map<int, const NoteData*> byId;
    for (const auto& n : notes)
        byId[n.id] = &n;

    // If every member already has sp 2 with the same vo and pc, the stored windows stand and
    // positions are not worked out again. Entries whose note is absent do not block this.
    if (scope.groupId > 0 && scope.outsideCount == 0)
    {
        const bool settled =
            std::all_of (scope.entries.begin (), scope.entries.end (),
                         [&] (const ScopeEntry& e)
                         {
                             const auto found = byId.find (e.noteId);
                             if (found == byId.end ())
                                 return true;
                             const auto* l = firstLayerOfGroup (*found->second, scope.groupId);
                             return l != nullptr && l->sp == 2 && (l->vo != 0) == spec.vo && (l->pc != 0) == spec.pc;
                         });
        if (settled)
            return scope;
    }

    std::vector<NoteData> entryNotes;
    for (const auto& e : scope.entries)
        if (const auto found = byId.find (e.noteId); found != byId.end ())
            entryNotes.push_back (*found->second);

    const auto places = notePositionsInSelection (entryNotes, spec.vo, spec.pc);
    // Start and end become equal, so each note takes a single place in the shape instead of a
    // stretch. A note without a position keeps its time window.
    for (auto& e : scope.entries)
        if (const auto found = places.find (e.noteId); found != places.end ())
            e.start = e.end = found->second;
    return scope;
}

//==============================================================================
ExpressionScope ExpressionSessionNotes::scopeOn (int lane) const
{
    // Passes refitAll as false and skips fitScopeToPositions, so these windows can differ from
    // those the preview and bake use.
    return computeExpressionScope (unshaped, noteIds, lane, pinnedGroupId, addedIds, false);
}

bool ExpressionSessionNotes::hasUnshaped (int id) const
{
    return findUnshaped (id) != nullptr;
}

const NoteData* ExpressionSessionNotes::findUnshaped (int id) const
{
    for (const auto& n : unshaped)
        if (n.id == id)
            return &n;
    return nullptr;
}

// Opens an edit for a single note. It returns false and publishes nothing if the id is no longer
// in the sequence.
bool writeNoteBack (NoteSequence& sequence, const NoteData& copy)
{
    NoteSequence::ScopedEdit edit (sequence);
    auto* live = edit.findNoteForEdit (copy.id);
    if (live == nullptr)
        return false;
    *live = copy;
    edit.publish ();
    return true;
}

// Takes the larger of the allocator's id and one above the highest in the pattern: with 7 in use
// and 5 allocated, the result is 8. It is at least 1, which keeps 0 free to mean no group.
int newExpressionGroupId (NoteSequence& sequence, const std::vector<NoteData>& patternNotes)
{
    int highest = 0;
    for (const auto& n : patternNotes)
        for (const auto& l : n.ExprLayer)
            highest = std::max (highest, l.g);
    return std::max (highest + 1, sequence.allocateLayerGroupId ());
}

//==============================================================================
ExpressionPreviewStatus writeExpressionPreview (NoteSequence& sequence, ExpressionSessionNotes& session,
                                                const ExpressionLayerSpec& spec, const std::set<int>& selection,
                                                const std::vector<NoteData>& patternNotes)
{
    ExpressionPreviewStatus status;
    NoteSequence::BatchScope batch (sequence);
    // The two maps still hold what the last preview recorded, so they must be passed on before
    // being cleared.
    sequence.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    session.previewVelocity.clear ();
    session.previewGeometry.clear ();

    // Refitting every window to the notes applies only to sp 1.
    const bool refitAll = spec.fitToNotes && spec.sp == 1;
    const auto scope = fitScopeToPositions (computeExpressionScope (session.unshaped, session.noteIds, spec.ln,
                                                                    session.pinnedGroupId, session.addedIds, refitAll),
                                            session.unshaped, spec);

    for (const auto& n : patternNotes)
        for (const auto& l : n.ExprLayer)
            if (l.g >= 1 && l.g != session.newGroupId && l.g != scope.groupId)
                status.otherGroupsExist = true;

    std::unordered_map<int, const NoteData*> unshapedById;
    for (const auto& n : session.unshaped)
        unshapedById[n.id] = &n;
    std::unordered_map<long long, std::vector<size_t>> spanBuckets;
    spanBuckets.reserve (scope.entries.size ());
    status.noteSpans.reserve (scope.entries.size ());

    for (const auto& e : scope.entries)
    {
        status.scopeIds.insert (e.noteId);
        if (e.member)
        {
            status.memberIds.insert (e.noteId);
            if (selection.count (e.noteId) != 0)
                ++status.selectedMembers;
        }
        const auto found = unshapedById.find (e.noteId);
        if (found == unshapedById.end ())
            continue;
        const auto& note = *found->second;
        status.hasOwnLaneCurves = status.hasOwnLaneCurves || laneEditedFlag (note, spec.ln);
        status.hasChoppedNotes = status.hasChoppedNotes || note.hasChop;
        // Chord notes share a window: an entry within 1e-6 of an earlier one is left out. Earlier
        // windows are found by their start in micro-units, so the check is not quadratic.
        const auto bucket = (long long) std::floor (e.start * 1e6);
        bool repeated = false;
        // Neighbouring buckets are searched because close starts can straddle a boundary:
        // 0.2500009 falls in bucket 250000 and 0.2500011 in 250001.
        for (long long b = bucket - 1; b <= bucket + 1 && ! repeated; ++b)
            if (const auto earlier = spanBuckets.find (b); earlier != spanBuckets.end ())
                for (const size_t index : earlier->second)
                {
                    const auto& span = status.noteSpans[index];
                    repeated =
                        repeated || (std::abs (span.start - e.start) <= 1e-6 && std::abs (span.end - e.end) <= 1e-6);
                }
        if (! repeated)
        {
            // The size before the push is the index the new span is about to get.
            spanBuckets[bucket].push_back (status.noteSpans.size ());
            status.noteSpans.push_back ({e.start, e.end, note.len});
        }
    }

    status.inGroup = scope.groupId >= 1;
    // Within a group only members are counted, not the outsiders about to join; without one, all
    // entries are.
    status.groupSize = scope.groupId > 0 ? scope.memberCount : (int) scope.entries.size ();
    status.outsideCount = scope.outsideCount;
    status.groupId = scope.groupId;
    status.selectedGroupCount = scope.groupCount;

    // An existing group is rewritten even by a neutral spec. With no group, a neutral spec gives 0
    // and no note is written, so no empty group is created.
    const int group = scope.groupId > 0 ? scope.groupId : (isNeutralLayerSpec (spec) ? 0 : session.newGroupId);

    if (group > 0)
    {
        // Scoped to this block so that its edit closes before setPreviewOriginals is called.
        NoteWriter writer (sequence);
        for (const auto& e : scope.entries)
        {
            const auto found = unshapedById.find (e.noteId);
            if (found == unshapedById.end ())
                continue;
            NoteData copy = *found->second;
            const double pitch = copy.exactPitch ();
            ExpressionLayer* shaped = nullptr;

            if (e.member)
            {
                if (auto* old = firstLayerOfGroup (copy, group))
                {
                    // Read first, because the assignment below replaces the whole layer.
                    const int ownVelocity = old->ov;
                    *old = makeExpressionLayer (group, spec, e.start, e.end, copy.len, old->p0, old->p1);
                    old->ov = ownVelocity;
                    shaped = old;
                }
            }
            else
            {
                // A joining note loses all its layers on this lane. The last erased layer with ov
                // of at least 1 supplies the velocity to remember, else the note's own: vel 90
                // with an erased ov of 70 gives 70.
                int remembered = copy.vel;
                for (auto it = copy.ExprLayer.begin (); it != copy.ExprLayer.end ();)
                {
                    if (it->ln != spec.ln)
                    {
                        ++it;
                        continue;
                    }
                    if (it->ov >= 1)
                        remembered = it->ov;
                    it = copy.ExprLayer.erase (it);
                }
                copy.ExprLayer.push_back (makeExpressionLayer (group, spec, e.start, e.end, copy.len, 0.0, 1.0));
                // Taken after push_back, which may move the layers in memory.
                shaped = &copy.ExprLayer.back ();
                if (spec.ln == 3)
                    shaped->ov = remembered;
            }

            if (shaped != nullptr)
            {
                // Every layer carries the phrase, so a later computeExpressionScope can recover it
                // from any member.
                shaped->pa = scope.phraseStart;
                shaped->pl = scope.phraseLength;
                shaped->kp = pitch;
                shaped->h0 = shaped->u0;
                shaped->h1 = shaped->u1;
                session.previewGeometry[copy.id] = {group, shaped->pa, shaped->pl, shaped->kp, shaped->u0, shaped->u1};
            }

            // Must follow the shaping, since the velocity is read from the new layer.
            bindFirstVelocityLayer (copy, &session.previewVelocity);
            writer.write (std::move (copy));
        }
    }

    // Covers every unshaped note, including those outside the scope; the velocity pair is filled
    // in only where this preview bound one.
    std::map<int, NoteSequence::PreviewOriginal> originals;
    for (const auto& n : session.unshaped)
    {
        auto& original = originals[n.id];
        original.layers = n.ExprLayer;
        if (const auto v = session.previewVelocity.find (n.id); v != session.previewVelocity.end ())
        {
            original.savedVelocity = n.vel;
            original.previewVelocity = v->second;
        }
    }
    sequence.setPreviewOriginals (std::move (originals));
    return status;
}

//==============================================================================
std::vector<int> bakeExpressionScope (NoteSequence& sequence, const ExpressionSessionNotes& session,
                                      const ExpressionLayerSpec& spec)
{
    // Must match the computation in writeExpressionPreview, or the baked shape would differ from
    // the previewed one.
    const bool refitAll = spec.fitToNotes && spec.sp == 1;
    const auto scope = fitScopeToPositions (computeExpressionScope (session.unshaped, session.noteIds, spec.ln,
                                                                    session.pinnedGroupId, session.addedIds, refitAll),
                                            session.unshaped, spec);

    // Taken before the first write, so that the snapshot holds the notes as they were before the
    // bake.
    sequence.pushUndoSnapshot ();
    {
        NoteSequence::BatchScope batch (sequence);
        NoteWriter writer (sequence);
        for (const auto& e : scope.entries)
        {
            const auto* unshaped = session.findUnshaped (e.noteId);
            if (unshaped == nullptr)
                continue;
            NoteData copy = *unshaped;

            if (spec.ln == 3)
            {
                // The last lane 3 layer with a positive ov wins over the note's velocity, so the
                // bake starts from the remembered value.
                int v = copy.vel;
                for (const auto& l : copy.ExprLayer)
                    if (l.ln == 3 && l.ov > 0)
                        v = l.ov;
                auto layer = makeExpressionLayer (0, spec, e.start, e.end, copy.len, 0.0, 1.0);
                layer.ov = v;
                copy.bakeVelocityLayer (layer);
            }
            else
            {
                copy.bakeLaneExpressionLfos (spec.ln);
                // Fetched after the LFO bake, so the shape is rendered over the points as that
                // call leaves them.
                auto& points = lanePoints (copy, spec.ln);
                points = renderLayerIntoLane (points, spec.ln, spec.cb,
                                              renderExpressionLayer (spec, e.start, e.end, copy.len, 0.0, 1.0));
                markLaneEdited (copy, spec.ln);
            }

            // The shape now lives in the note's own data; leaving the group's layers in place
            // would apply it a second time.
            if (scope.groupId > 0)
                removeGroupLayers (copy, scope.groupId);
            writer.write (std::move (copy));
        }
    }

    // Reports all session notes that had LFOs before the bake, whether or not they were in scope.
    std::vector<int> withLfos;
    for (const auto& n : session.unshaped)
        if (! n.ExprLFO.empty ())
            withLfos.push_back (n.id);
    return withLfos;
}

void removeExpressionGroupLayers (NoteSequence& sequence, const ExpressionSessionNotes& session, int groupId)
{
    // Ungrouped layers have g 0, so letting 0 through would strip them. Returning here also avoids
    // an undo snapshot for nothing.
    if (groupId <= 0)
        return;
    sequence.pushUndoSnapshot ();
    NoteSequence::BatchScope batch (sequence);
    for (const auto& n : session.unshaped)
    {
        if (firstLayerOfGroup (n, groupId) == nullptr)
            continue;
        NoteData copy = n;
        // Restores the remembered velocity before the layers holding it are removed; if several
        // match, the last wins.
        for (const auto& l : copy.ExprLayer)
            if (l.g == groupId && l.ln == 3 && l.ov >= 1)
                copy.vel = l.ov;
        removeGroupLayers (copy, groupId);
        writeNoteBack (sequence, copy);
    }
}

// Returns copies in pattern order. Group members outside the selection are left out, which is what
// lets unlinking split a group.
std::vector<NoteData> selectedGroupNotes (const std::vector<NoteData>& patternNotes, const std::set<int>& selection,
                                          int groupId)
{
    std::vector<NoteData> out;
    for (const auto& n : patternNotes)
        if (selection.count (n.id) != 0 && firstLayerOfGroup (n, groupId) != nullptr)
            out.push_back (n);
    return out;
}

namespace
{
Phrase phraseOf (const std::vector<NoteData>& notes)
{
    std::vector<const NoteData*> list;
    for (const auto& n : notes)
        list.push_back (&n);
    auto p = spanOf (list);
    // A span without length is reset to the default, so windows fall back to 0 to 1 and the stored
    // start and length become 0.
    if (p.valid && p.length <= 0.0)
        p = {};
    return p;
}

void refitWindow (const Phrase& phrase, const NoteData& n, const ExpressionLayer& l, double& u0, double& u1)
{
    // With sp 2 the window is a position in a selection, not a time, so the phrase cannot replace
    // it.
    if (l.sp == 2)
        u0 = l.u0, u1 = l.u1;
    else
        phrase.window (n, u0, u1);
}
} // namespace

bool unlinkWouldChangeShape (const std::vector<NoteData>& patternNotes, const std::set<int>& selection, int groupId)
{
    // Rebuilds each chosen layer as unlinkGroupNotes would without keepSound, and compares the
    // points. One difference is enough for true; an empty choice gives false.
    const auto chosen = selectedGroupNotes (patternNotes, selection, groupId);
    const auto phrase = phraseOf (chosen);
    for (const auto& n : chosen)
    {
        // Cannot be null: selectedGroupNotes admits only notes with a layer in this group.
        const auto* l = firstLayerOfGroup (n, groupId);
        double u0 = 0.0, u1 = 1.0;
        refitWindow (phrase, n, *l, u0, u1);
        const auto rebuilt =
            makeExpressionLayer (groupId, ExpressionLayerSpec::fromLayer (*l), u0, u1, n.len, 0.0, 1.0);
        // Equal sizes are required before the loop indexes both lists together.
        if (rebuilt.XG.size () != l->XG.size ())
            return true;
        for (size_t i = 0; i < rebuilt.XG.size (); ++i)
            if (! samePoint (rebuilt.XG[i], l->XG[i]))
                return true;
    }
    return false;
}

std::set<int> unlinkGroupNotes (NoteSequence& sequence, const std::vector<NoteData>& patternNotes,
                                const std::set<int>& selection, int groupId, int newGroupId, bool keepSound)
{
    const auto chosen = selectedGroupNotes (patternNotes, selection, groupId);
    std::set<int> ids;
    if (chosen.empty ())
        return ids;
    const auto phrase = phraseOf (chosen);
    NoteSequence::BatchScope batch (sequence);
    for (auto copy : chosen)
    {
        for (auto& l : copy.ExprLayer)
        {
            if (l.g != groupId)
                continue;
            // Only the group id changes here. Points, window and stored phrase stay as they were,
            // so the layer's shape is kept.
            if (keepSound)
            {
                l.g = newGroupId;
                continue;
            }
            // The shape is fitted to the chosen notes alone. If notes at 4 to 6 and 6 to 8 leave a
            // phrase of 0 to 8, the first goes from 0.5 to 0.75 to 0 to 0.5.
            double u0 = 0.0, u1 = 1.0;
            refitWindow (phrase, copy, l, u0, u1);
            auto rebuilt =
                makeExpressionLayer (newGroupId, ExpressionLayerSpec::fromLayer (l), u0, u1, copy.len, 0.0, 1.0);
            // Copied over by hand, as the spec-based rebuild is not given the old layer's ov.
            rebuilt.ov = l.ov;
            rebuilt.pa = phrase.start;
            rebuilt.pl = phrase.length;
            rebuilt.kp = copy.exactPitch ();
            rebuilt.h0 = u0;
            rebuilt.h1 = u1;
            l = std::move (rebuilt);
        }
        // Passes no map, so the session's preview velocities are not touched.
        bindFirstVelocityLayer (copy, nullptr);
        writeNoteBack (sequence, copy);
        ids.insert (copy.id);
    }
    return ids;
}

} // namespace quirkstave
