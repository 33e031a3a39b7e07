/*
 * Answers questions about notes, selection, export, song clips and the playhead through free
 * functions that work from their arguments and keep no state between calls. In song mode
 * collectSoundingPitches has clipLocalBeat turn the song's beat into a beat inside each clip and
 * scans the notes there; soundingPitchesHash digests such a list. soundingPitchesAtPlayhead takes
 * a separate path: it reads the notes at one beat, adds held input and falls back on the selection
 * while stopped. Both paths treat a sounding note as a half-open span, so where one note ends and
 * the next begins just the later one counts.
 */
#include "gui/paint/RollQueries.h"

#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quirkstave
{

//============================================================================== note names
double parseNoteName (const juce::String& input)
{
    // Upper case lets one switch serve both cases, but it also makes a flat sign and the note B
    // the same character, which the flat branch below has to tell apart.
    const auto text = input.trim ().toUpperCase ();
    const int length = text.length ();
    if (length == 0)
        return -1.0;

    int semitone = 0;
    switch (text[0])
    {
        case 'C':
            semitone = 0;
            break;
        case 'D':
            semitone = 2;
            break;
        case 'E':
            semitone = 4;
            break;
        case 'F':
            semitone = 5;
            break;
        case 'G':
            semitone = 7;
            break;
        case 'A':
            semitone = 9;
            break;
        case 'B':
            semitone = 11;
            break;
        default:
            return -1.0;
    }

    // Reads past the end give 0, which matches none of the tests below, so looking ahead needs no
    // length check.
    auto at = [&text, length] (int i) -> juce::juce_wchar { return i < length ? text[i] : 0; };
    auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

    int i = 1;
    if (at (1) == '#')
    {
        semitone += 1;
        i = 2;
    }
    else if (at (1) == 'B' && text[0] != 'B')
    {
        // "Eb4" flattens; "Bb" does not (a second B is not read at all).
        const auto next = at (2);
        // The B counts as a flat only where a name could go on or end after it: "Eb4" gives 3 + 48
        // = 51, while in "Ebx" it is left unread and the note stays E.
        if (length <= 2 || isDigit (next) || next == '+' || next == '-' || next == ' ')
        {
            semitone -= 1;
            i = 2;
        }
    }

    int octave = 5;
    // A minus directly before a digit is taken as the octave's sign here, so negative cents need
    // an octave in front of them: "C5-50" is 59.5, but "C-5" is octave -5.
    if (at (i) == '-' && isDigit (at (i + 1)))
    {
        octave = -(int) (at (i + 1) - '0');
        i += 2;
    }
    else if (isDigit (at (i)))
    {
        octave = (int) (at (i) - '0');
        i += 1;
    }

    while (at (i) == ' ' || at (i) == '\t')
        ++i;

    double note = semitone + 12.0 * octave;
    if (at (i) == '+' || at (i) == '-')
    {
        // The text from the sign onwards is parsed as one number once the cent sign is removed:
        // "C5+50¢" gives 60 + 0.5 = 60.5.
        const double cents =
            text.substring (i).removeCharacters (juce::CharPointer_UTF8 ("\xc2\xa2")).getDoubleValue ();
        if (std::isfinite (cents))
            note += cents / 100.0;
    }
    return note;
}

//============================================================================== selection
SelectionBounds selectionBounds (const std::vector<NoteData>& notes, const std::set<int>& selectedNoteIds)
{
    SelectionBounds b;
    bool first = true;
    for (const auto& n : notes)
    {
        if (selectedNoteIds.count (n.id) == 0)
            continue;
        const double base = n.exactPitch ();
        double lo = base, hi = base;
        if (! n.PP.empty ())
        {
            for (const auto& p : n.PP)
            {
                lo = std::min (lo, base + p.p);
                hi = std::max (hi, base + p.p);
            }
            // The 21 samples, a twentieth of the length apart with both ends included, widen the
            // range where the curve runs beyond the values taken above. The range is as fine as
            // this spacing: 0.2 beats on a 4 beat note.
            for (int k = 0; k <= 20; ++k)
            {
                const double v = base + n.pitchOffsetAtBeat (n.start + n.len * k / 20.0);
                lo = std::min (lo, v);
                hi = std::max (hi, v);
            }
        }
        // The first selected note replaces the zeros outright; taking the minimum against them
        // would pin the lower bounds at 0.
        if (first)
        {
            b = {n.start, n.endBeat (), lo, hi};
            first = false;
        }
        else
        {
            b.minStart = std::min (b.minStart, n.start);
            b.maxEnd = std::max (b.maxEnd, n.endBeat ());
            b.minPitch = std::min (b.minPitch, lo);
            b.maxPitch = std::max (b.maxPitch, hi);
        }
    }
    return b;
}

//============================================================================== export
bool hasExportRange (int kind, const ExportRangeFacts& facts) noexcept
{
    switch (kind)
    {
        case 1:
            // The limit of 100000 rejects the 999999 that stands for an unbounded timeline, so a
            // loop needs a real end as well as a start before it.
            return facts.timelineLengthBeats < 100000.0 && facts.loopStartBeat < facts.timelineLengthBeats;
        case 2:
            return facts.selectedRange.has_value () && facts.selectedRange->second > facts.selectedRange->first;
        case 3:
            return facts.songArrangementPlays;
        default:
            // Kind 0 needs no facts, and an unknown kind is accepted the same way.
            return true;
    }
}

bool hasAudibleNotes (const std::vector<NoteData>& notes, int exportRange, bool songArrangementPlays) noexcept
{
    for (const auto& n : notes)
        if (! n.ghosted)
            return true;
    return exportRange == 3 && songArrangementPlays;
}

bool hasPointGroupSelection (int currentTool, size_t selectedPoints, bool pointGroupSelected,
                             bool selectedSegmentsEmpty) noexcept
{
    if (currentTool != 0 && currentTool != 1)
        return false;
    // Three points are enough with either tool. Two need the explicit group flag under tool 0,
    // while tool 1 also takes them when no segment is selected.
    return selectedPoints >= 3
           || (selectedPoints == 2 && (pointGroupSelected || (currentTool == 1 && selectedSegmentsEmpty)));
}

// A segment that starts at the last run's end point extends that run, otherwise it opens a new
// one: segments 2, 3 and 5 give (2, 4) and (5, 6).
std::vector<std::pair<int, int>> selectedPointRuns (const std::set<std::pair<int, int>>& selectedSegments, int noteId)
{
    std::vector<std::pair<int, int>> runs;

    // The set is ordered by note, then segment: this note's segments come ascending.
    for (auto it = selectedSegments.lower_bound ({noteId, std::numeric_limits<int>::min ()});
         it != selectedSegments.end () && it->first == noteId; ++it)
        if (! runs.empty () && it->second == runs.back ().second)
            runs.back ().second = it->second + 1;
        else
            runs.emplace_back (it->second, it->second + 1);

    return runs;
}

float scrollExtentBeats (int timelineViewBeats, const std::vector<NoteData>& notes) noexcept
{
    double last = 0.0;
    bool any = false;
    for (const auto& n : notes)
        if (! n.ghosted)
        {
            last = any ? std::max (last, n.endBeat ()) : n.endBeat ();
            any = true;
        }
    // The 4 beat margin counts even when the last note ends inside the timeline: with 16 beats, an
    // end at 14 gives 18 and an end at 10 gives 16.
    return (float) (any ? std::max ((double) timelineViewBeats, last + 4.0) : (double) timelineViewBeats);
}

//============================================================================== what sounds
std::optional<double> clipLocalBeat (const SongClipSlot& slot, double m, bool clipLoop, bool restAfterWrap) noexcept
{
    if (! slot.active)
        return std::nullopt;
    const double d = m - slot.start;
    if (d < 0.0)
        return std::nullopt;
    const double L = slot.loopLength;
    if (L <= 0.0)
        return slot.offset + d;
    double D = slot.loopStart, E = L - D;
    // A loop start at or past the loop's end leaves nothing to repeat, so the whole length repeats
    // instead; this also keeps fmod's divisor above 0.
    if (E <= 0.0)
    {
        E = L;
        D = 0.0;
    }
    if (d < L)
        return slot.offset + d;
    if (! clipLoop)
        return std::nullopt;
    const double F = std::fmod (d - L, E);
    // In that example beat 12.05 is 0.05 after the wrap, so a resting cursor shows 3.9999 and
    // sounding notes are read at 1.05.
    return restAfterWrap && F < 0.08 ? slot.offset + L - 0.0001 : slot.offset + D + F;
}

static void scanSoundingAt (const std::vector<NoteData>& notes, double x, std::vector<SoundingPair>& out)
{
    for (const auto& n : notes)
    {
        if (n.ghosted || ! n.hasPlayableKey () || ! (n.start <= x && x < n.start + n.len))
            continue;
        // Turns the beat into a fraction of the note, without dividing by a length close to zero.
        const double q = n.len <= 1e-9 ? 0.0 : juce::jlimit (0.0, 1.0, (x - n.start) / n.len);
        out.emplace_back (n.exactPitch (), n.pitchOffsetAt (q));
    }
}

void collectSoundingPitches (const std::vector<NoteData>& notes, bool playing, double beat, const SongPlayback& song,
                             std::vector<SoundingPair>& out)
{
    out.clear ();
    if (! playing)
        return;
    if (! song.on)
    {
        scanSoundingAt (notes, beat, out);
        return;
    }
    // Clips that overlap append to the same list, so one note can appear more than once. The rest
    // after a wrap is off because the sound has already gone back.
    for (const auto& slot : song.slots)
        if (const auto local = clipLocalBeat (slot, beat, song.clipLoop, false))
            scanSoundingAt (notes, *local, out);
}

std::uint64_t soundingPitchesHash (const std::vector<SoundingPair>& pitches) noexcept
{
    std::uint64_t h = 1469598103934665603ull ^ (std::uint64_t) pitches.size ();
    for (const auto& [base, offset] : pitches)
    {
        // Pitches are rounded to steps of 0.02 semitones before mixing: 60.0 becomes 3000 and
        // 60.02 becomes 3001. The clamp and the finite test keep llround within its range. The
        // order of the pairs matters to the result.
        const double v = (base + offset) * 50.0;
        h ^= (std::uint64_t) (std::isfinite (v) ? std::llround (juce::jlimit (-1.0e15, 1.0e15, v)) : 0);
        h *= 1099511628211ull;
    }
    return h;
}

std::vector<SoundingPitch> soundingPitchesAtPlayhead (const std::vector<NoteData>& notes, bool playing, double p,
                                                      const HeldInputPitches* held,
                                                      const std::set<int>& selectedNoteIds, int focusedNoteId)
{
    std::vector<SoundingPitch> out;
    if (playing)
        for (const auto& n : notes)
            if (! n.ghosted && n.start <= p && p < n.start + n.len)
                out.push_back ({n.exactPitch () + n.pitchOffsetAtBeat (p), n.id, p, false});

    if (held != nullptr)
        for (int i = 0; i < 16; ++i)
            if ((held->mask >> i) & 1u)
                out.push_back ({(double) held->pitches[(size_t) i], -1, p, false});

    // The selection stands in only while stopped with no held input; playing over a gap leaves the
    // list empty. The focused note counts only when no ids are selected.
    if (out.empty () && ! playing && (! selectedNoteIds.empty () || focusedNoteId >= 0))
        for (const auto& n : notes)
        {
            const bool chosen = selectedNoteIds.empty () ? n.id == focusedNoteId : selectedNoteIds.count (n.id) > 0;
            if (chosen)
                out.push_back ({n.exactPitch () + n.pitchOffsetAtBeat (n.start), n.id, n.endBeat (), true});
        }

    // Sorting before the cut is what keeps the 8 lowest. Equal pitches stay in the order they were
    // added, notes before held input.
    std::stable_sort (out.begin (), out.end (), [] (const auto& a, const auto& b) { return a.pitch < b.pitch; });
    if (out.size () > 8)
        out.resize (8);
    return out;
}

std::vector<double> distinctChordPitches (std::vector<double> pitches)
{
    std::sort (pitches.begin (), pitches.end ());
    std::vector<double> out;
    // Each pitch is compared with the last one kept, not the last one seen, so a chain of close
    // pitches still yields a new entry once it has drifted more than 0.0001.
    for (const double p : pitches)
        if (out.size () < 8 && (out.empty () || p - out.back () > 0.0001))
            out.push_back (p);
    return out;
}

juce::Rectangle<int> navBarPlayheadMarkerBounds (double beat, bool navBarDocked, int timelineViewBeats, int rollWidth,
                                                 int keysWidth, int toolBarHeight, int navBarHeight)
{
    const double L = (double) timelineViewBeats;
    // Written as a negated range so that a NaN beat is refused too; the length test keeps the
    // division below from blowing up.
    if (! navBarDocked || L < 0.01 || ! (beat >= 0.0 && beat <= L))
        return {};
    // The bar's track has an 18 px margin at each end, and the 5 px marker is centred by the - 2.
    // With width 1000, keys 64 and 16 beats, beat 8 gives 450 + 82 - 2 = 530.
    const int x = (int) std::trunc (beat / L * (rollWidth - keysWidth - 36) + keysWidth + 18) - 2;
    return {x, toolBarHeight, 5, navBarHeight};
}

} // namespace quirkstave
