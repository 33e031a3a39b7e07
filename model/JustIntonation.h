#pragma once

#include "model/SharedNotes.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace quirkstave
{

/** Maps a jik value to the indices of the notes that carry it, in note order. */
using JustIntonationKeyIndex = std::unordered_map<int, std::vector<int>>;

namespace detail
{
inline const NoteData& noteAt (const std::vector<NoteData>& notes, std::size_t i) noexcept
{
    return notes[i];
}
inline const NoteData& noteAt (const NoteList& notes, std::size_t i) noexcept
{
    return notes[i];
}
inline const NoteData& noteAt (const SharedNotes& notes, std::size_t i) noexcept
{
    return notes[i].get ();
}
} // namespace detail

/** Whether a candidate replaces the best one found so far: a measure larger by more than 1e-9,
    or one within 1e-9 from a note with a lower id. A best index of -1 is always replaced. */
template <typename Notes>
bool isBetterJustIntonationCandidate (const Notes& notes, double measure, double bestMeasure, int candidate,
                                      int best) noexcept
{
    if (best < 0)
        return true;

    if (measure > bestMeasure + 1e-9)
        return true;

    return std::abs (measure - bestMeasure) <= 1e-9
           && detail::noteAt (notes, (std::size_t) candidate).id < detail::noteAt (notes, (std::size_t) best).id;
}

/** The index of the note that a note tuned from a key (jif > 0) takes its pitch from, or -1.
    Prefers a candidate sounding at the note's start (latest start), then, with jim set, the one
    that ended last before it, else the one overlapping it most. Message thread. */
template <typename Notes>
int findJustIntonationReference (const Notes& notes, const NoteData& note,
                                 const JustIntonationKeyIndex* keyIndex) noexcept
{
    if (note.jif <= 0)
        return -1;

    const double s = note.start;
    const double e = note.start + note.len;
    int best[3] = {-1, -1, -1};
    double bestMeasure[3] = {0.0, 0.0, 0.0};

    auto consider = [&] (int index)
    {
        const auto& c = detail::noteAt (notes, (std::size_t) index);

        if (c.jik != note.jif || c.id == note.id)
            return;

        const double cs = c.start;
        const double ce = c.start + c.len;
        int cls = -1;
        double measure = 0.0;

        if (cs - 1e-9 <= s && s < ce - 1e-9)
        {
            cls = 0;
            measure = cs;
        }
        else if (std::min (e, ce) - std::max (s, cs) > 1e-9)
        {
            cls = 1;
            measure = std::min (e, ce) - std::max (s, cs);
        }
        else if (ce <= s + 1e-9)
        {
            cls = 2;
            measure = ce;
        }

        if (cls >= 0 && isBetterJustIntonationCandidate (notes, measure, bestMeasure[cls], index, best[cls]))
        {
            best[cls] = index;
            bestMeasure[cls] = measure;
        }
    };

    if (keyIndex != nullptr)
    {
        const auto found = keyIndex->find (note.jif);

        if (found == keyIndex->end () || found->second.empty ())
            return -1;

        for (const int index : found->second)
            consider (index);
    }
    else
    {
        for (std::size_t i = 0; i < notes.size (); ++i)
            consider ((int) i);
    }

    if (best[0] >= 0)
        return best[0];

    return note.jim ? best[2] : best[1];
}

/** Retunes every note tuned from a key against its reference, chains in order and loops left
    alone. Changes (and so copies) only the notes whose pitch moves. */
void resolveJustIntonation (SharedNotes& notes);

} // namespace quirkstave
