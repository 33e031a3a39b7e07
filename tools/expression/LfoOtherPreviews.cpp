#include "tools/expression/LfoOtherPreviews.h"

#include <algorithm>

namespace quirkstave
{

std::map<int, std::vector<PitchLfo>> previewLfoOnOtherNotes (const PitchLfoSession& session,
                                                             const std::vector<NoteData>& notes,
                                                             const LfoDialogValues& values, double matchRate)
{
    std::map<int, std::vector<PitchLfo>> out;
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
        auto built = buildLfosForNote (*shown, lfo, matchRate, {});
        if (built.empty ())
            continue;
        auto& list = out[note.id];
        list = shown->LFO;
        list.insert (list.end (), std::make_move_iterator (built.begin ()), std::make_move_iterator (built.end ()));
    }
    return out;
}

} // namespace quirkstave
