/*
 * Works out which LFOs the other notes of an open edit would get from the dialog's current values.
 * One template is taken from the session and handed to buildLfosForNote note by note, so span,
 * rate and overlap rules are the ones Apply uses. A cache that lives for a single call lets notes
 * of equal length and equal points share one rendering.
 */
#include "tools/expression/LfoOtherPreviews.h"

#include <algorithm>

namespace quirkstave
{
namespace
{
// Fields are compared without tolerance: a near match would hand a note a rendering made over a
// slightly different base curve.
bool samePoints (const PitchCurve& a, const PitchCurve& b)
{
    if (a.size () != b.size ())
        return false;
    for (size_t i = 0; i < a.size (); ++i)
    {
        const auto &p = a[i], &q = b[i];
        if (p.t != q.t || p.p != q.p || p.hix != q.hix || p.hiy != q.hiy || p.hox != q.hox || p.hoy != q.hoy
            || p.org != q.org || p.broken != q.broken)
            return false;
    }
    return true;
}
} // namespace

std::map<int, std::vector<PitchLfo>> previewLfoOnOtherNotes (const PitchLfoSession& session,
                                                             const std::vector<NoteData>& notes,
                                                             const LfoDialogValues& values, double matchRate)
{
    std::map<int, std::vector<PitchLfo>> out;
    // Notes of a chord often share their length and curve: they get the same LFOs, rendered once.
    struct Rendered
    {
        double len;
        PitchCurve points;
        std::vector<PitchLfo> built;
    };
    std::vector<Rendered> rendered;
    const auto& others = session.otherNoteIds;
    if (! session.isOpen () || others.empty ())
        return out;
    auto lfo = session.currentLfo (values);
    lfo.GP.clear (); // every note renders its own
    for (const auto& note : notes)
    {
        if (std::find (others.begin (), others.end (), note.id) == others.end ())
            continue;
        // Apply gives such a note its two endpoints first; the preview shows it as Apply leaves it.
        const NoteData* shown = &note;
        NoteData flat;
        if (note.PP.size () < 2)
        {
            flat = note;
            PitchPoint a, b;
            a.p = b.p = note.PP.empty () ? 0.0 : note.PP.front ().p;
            a.t = 0.0;
            b.t = 1.0;
            b.org = true;
            flat.PP = {a, b};
            shown = &flat;
        }
        // Length counts as well as points because a match rate turns beats into cycles: at 4
        // cycles per beat a 1-beat note gets 4 cycles, a 2-beat note 8.
        const auto same = std::find_if (rendered.begin (), rendered.end (),
                                        [shown] (const Rendered& r)
                                        { return r.len == shown->len && samePoints (r.points, shown->PP); });
        std::vector<PitchLfo> built;
        const auto& spans = spansOf (session.otherNoteSpans, note.id);
        // Only notes that take their whole curve share a rendering.
        if (shown->LFO.empty () && spans.empty () && same != rendered.end ())
            built = same->built;
        else
        {
            built = buildLfosForNote (*shown, lfo, matchRate, spans);
            if (shown->LFO.empty () && spans.empty ())
                rendered.push_back ({shown->len, shown->PP, built});
        }
        // Tested before out[note.id], which would otherwise create an empty entry for a note whose
        // runs all overlap its own LFOs.
        if (built.empty ())
            continue;
        auto& list = out[note.id];
        list = shown->LFO;
        // Moving out of built leaves the cache whole, since rendered holds its own copy.
        list.insert (list.end (), std::make_move_iterator (built.begin ()), std::make_move_iterator (built.end ()));
    }
    return out;
}

} // namespace quirkstave
