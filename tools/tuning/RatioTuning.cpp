/*
 * Links notes to root notes by whole-number ratios, removes such links, and reads, suggests and
 * words the ratios. applyRatioTuningEdits tests each edit on a private copy of the notes and
 * mirrors accepted changes into the sequence, so a later edit sees the links made by earlier ones.
 * A link is the root's key jik stored in the note's jif, with the terms in jin and jid; jif 0
 * means no link. The counts it returns feed the notice and toast texts.
 */
#include "tools/tuning/RatioTuning.h"

#include "model/JustIntonation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quirkstave
{

namespace
{
// A bent curve gives 0 just like an empty one; points within 1e-6 of the first count as flat.
double flatOffset (const NoteData& note) noexcept
{
    if (note.PP.empty ())
        return 0.0;
    const double a = note.PP.front ().p;
    for (const auto& pt : note.PP)
        if (std::abs (pt.p - a) > 1e-6)
            return 0.0;
    return a;
}

/** A leading sign and digits; the rest is ignored. Texts are at most 16 characters, so it fits. */
std::int64_t readWhole (const juce::String& text)
{
    auto s = text.getCharPointer ();
    bool negative = false;
    if (*s == '-' || *s == '+')
        negative = *s++ == '-';
    std::int64_t value = 0;
    while (*s >= '0' && *s <= '9')
        value = value * 10 + (*s++ - '0');
    return negative ? -value : value;
}

// A decimal comes back in thousandths, to stand over a denominator of 1000. Zero, negative or
// non-finite values become 0, which parseJustRatio refuses.
std::int64_t readTerm (const juce::String& text)
{
    if (! text.containsChar ('.'))
        return readWhole (text);
    const double x = text.getDoubleValue ();
    if (! (x > 0.0) || ! std::isfinite (x))
        return 0;
    return (std::int64_t) std::round (x * 1000.0);
}

juce::String plural (int count, const char* one, const char* many)
{
    return juce::String (count) + (count == 1 ? one : many);
}

// Replaces the stored note as a whole, so the caller's copy must be current in every field. An id
// that is gone is skipped without a publication.
void writeNote (NoteSequence& sequence, const NoteData& note)
{
    NoteSequence::ScopedEdit edit (sequence);
    if (auto* target = edit.findNoteForEdit (note.id))
    {
        *target = note;
        edit.publish ();
    }
}

// Leaves jik alone, so notes tuned from this one still hold a matching key.
void makePlain (NoteData& note) noexcept
{
    note.jif = 0;
    note.jin = 1;
    note.jid = 1;
    note.jim = false;
}

NoteData* byId (std::vector<NoteData>& notes, int id)
{
    const auto found = std::find_if (notes.begin (), notes.end (), [id] (const NoteData& n) { return n.id == id; });
    return found == notes.end () ? nullptr : &*found;
}
} // namespace

double noteSoundingPitch (const NoteData& note) noexcept
{
    return note.nn + note.mp + flatOffset (note);
}

// The sounding pitch stays the same: nn 60, mp 0.2 and a flat curve at 0.9 sum to 61.1, which
// becomes nn 61, mp 0.1 and points at 0. A bent curve counts as nothing to move and returns true.
bool bakeFlatBend (NoteData& note) noexcept
{
    const double a = flatOffset (note);
    if (std::abs (a) < 1e-9)
        return true;
    const double b = note.nn + note.mp + a;
    const double m = std::round (b);
    if (m < 0.0 || m > 127.0)
        return false;
    note.nn = (int) m;
    note.mp = std::clamp (b - m, -0.5, 0.5);
    for (auto& pt : note.PP)
        pt.p -= a;
    return true;
}

bool parseJustRatio (const juce::String& input, int& numerator, int& denominator)
{
    const auto text = input.trim ().replaceCharacter (':', '/');
    if (text.length () > 16 || ! text.containsAnyOf ("0123456789"))
        return false;
    std::int64_t n, d;
    const int slash = text.indexOfChar ('/');
    if (slash < 0)
    {
        n = readWhole (text);
        d = 1;
        if (text.containsChar ('.'))
        {
            n = readTerm (text);
            d = 1000;
        }
    }
    else
    {
        n = readWhole (text.substring (0, slash).trim ());
        d = readWhole (text.substring (slash + 1).trim ());
    }
    if (n <= 0 || d <= 0)
        return false;
    const auto g = std::gcd (n, d);
    n /= g;
    d /= g;
    // The limit is tested on the reduced terms, so 2000000/1000000 passes as 2/1, and "1.5"
    // arrives as 1500/1000 and leaves as 3/2. The outputs are written only on success.
    if (n > 1000000 || d > 1000000)
        return false;
    numerator = (int) n;
    denominator = (int) d;
    return true;
}

double justRatioCents (int numerator, int denominator) noexcept
{
    return 1200.0 * std::log2 ((double) numerator / (double) denominator);
}

// Folds the interval into one octave, matches it there and puts the octaves back at the end. 19
// semitones fold to 700 cents, match 3/2 and double to 6/2, so 3/1; -5 floors to octave -1, also
// 700 cents, and doubles the denominator to 3/4.
juce::String suggestJustRatio (double semitones)
{
    const int octaves = (int) std::floor (semitones / 12.0);
    const double cents = (semitones - 12.0 * octaves) * 100.0;
    static constexpr int table[][2] = {{1, 1}, {16, 15}, {9, 8}, {6, 5},  {5, 4}, {4, 3},  {45, 32}, {3, 2},
                                       {8, 5}, {5, 3},   {7, 4}, {16, 9}, {9, 5}, {15, 8}, {2, 1}};
    std::int64_t n = 1, d = 1;
    double best = 1e300;
    for (const auto& r : table)
    {
        const double off = std::abs (justRatioCents (r[0], r[1]) - cents);
        if (off < best)
        {
            best = off;
            n = r[0];
            d = r[1];
        }
    }
    // When the table has nothing within 25 cents, all ratios of one octave with denominators up to
    // 16 are tried: 250 cents gives 15/13. The 1e-9 margin keeps the first, smallest form of equal
    // ratios, such as 2/1 over 4/2.
    if (best > 25.0)
    {
        best = 1e300;
        for (int den = 1; den <= 16; ++den)
            for (int num = den; num <= 2 * den; ++num)
            {
                const double off = std::abs (justRatioCents (num, den) - cents);
                if (off < best - 1e-9)
                {
                    best = off;
                    n = num;
                    d = den;
                }
            }
    }
    for (int i = 0; i < std::abs (octaves); ++i)
        (octaves > 0 ? n : d) *= 2;
    const auto g = std::gcd (n, d);
    return juce::String (n / g) + "/" + juce::String (d / g);
}

RatioTuningCounts applyRatioTuningEdits (NoteSequence& sequence, const std::set<int>& keptLinks,
                                         std::vector<jilink::Edit> edits)
{
    // An edit without a root would strip the note's link, so it is dropped for the notes whose
    // link is to stay.
    edits.erase (std::remove_if (edits.begin (), edits.end (),
                                 [&] (const jilink::Edit& e)
                                 { return e.rootId < 0 && keptLinks.count (e.noteId) > 0; }),
                 edits.end ());
    sequence.pushUndoSnapshot ();
    sequence.beginBatch ();
    auto working = sequence.getNotesCopy ();
    RatioTuningCounts counts;

    for (const auto& e : edits)
    {
        NoteData* note = byId (working, e.noteId);
        if (note == nullptr)
            continue;
        if (e.rootId < 0)
        {
            if (note->jif > 0)
            {
                makePlain (*note);
                writeNote (sequence, *note);
            }
            continue;
        }
        NoteData* root = byId (working, e.rootId);
        if (root == nullptr || root == note)
            continue;
        // A root needs a key before a link can name it. The key is written at once and stays even
        // if the link is then refused.
        if (root->jik <= 0)
        {
            root->jik = sequence.allocateJustIntonationKey ();
            writeNote (sequence, *root);
        }
        const NoteData before = *note;
        note->jif = root->jik;
        note->jin = e.num;
        note->jid = e.den;
        const int rootIndex = (int) (root - working.data ());
        bool resolves = false;
        // Both values of jim are tried, false first, until the lookup lands on the chosen root; if
        // neither does, the note is restored and counted as later.
        for (const bool flag : {false, true})
        {
            note->jim = flag;
            if (findJustIntonationReference (working, *note, nullptr) == rootIndex)
            {
                resolves = true;
                break;
            }
        }
        if (! resolves)
        {
            *note = before;
            ++counts.later;
            continue;
        }
        // Following the references from the note must end without coming back to it.
        bool loop = false;
        const NoteData* step = note;
        // If A is already tuned from B, linking B to A walks from B to A and back to B, which is a
        // loop. The step limit ends a walk caught in a cycle that leaves this note out, and that
        // is refused too.
        for (size_t steps = 0;; ++steps)
        {
            const int next = findJustIntonationReference (working, *step, nullptr);
            if (next < 0)
                break;
            const NoteData* referenced = &working[(size_t) next];
            if (referenced == note || steps > working.size ())
            {
                loop = true;
                break;
            }
            if (referenced->jif <= 0)
                break;
            step = referenced;
        }
        if (loop)
        {
            *note = before;
            ++counts.loops;
            continue;
        }
        // Bends are baked only once the link is accepted. A note whose pitch would leave the key
        // range keeps its bend, as the result is not needed here.
        bakeFlatBend (*note);
        bakeFlatBend (*root);
        writeNote (sequence, *root);
        writeNote (sequence, *note);
        ++counts.tuned;
    }
    sequence.endBatch ();
    return counts;
}

juce::String ratioTuningNoticeTitle (const RatioTuningCounts& counts)
{
    // Loops take precedence here and in the detail text, so that both speak of the same refusals.
    const int refused = counts.loops > 0 ? counts.loops : counts.later;
    if (refused <= 0)
        return {};
    return plural (refused, " note was", " notes were") + " left as they were";
}

juce::String ratioTuningNoticeDetail (const RatioTuningCounts& counts)
{
    if (counts.loops > 0)
        return "Tuning them that way would make a loop (a root tuned from its own note).";
    if (counts.later > 0)
        return "Tune from a note that sounds with it or comes before it, not one that starts later.";
    return {};
}

juce::String ratioTuningToast (const RatioTuningCounts& counts)
{
    return plural (counts.tuned, " note", " notes") + " tuned by ratio";
}

int clearRatioTuningLinks (NoteSequence& sequence, const std::set<int>& ids)
{
    sequence.pushUndoSnapshot ();
    sequence.beginBatch ();
    int count = 0;
    for (const int id : ids)
    {
        NoteData note;
        if (! sequence.getNote (id, note) || note.jif <= 0)
            continue;
        makePlain (note);
        writeNote (sequence, note);
        ++count;
    }
    sequence.endBatch ();
    return count;
}

juce::String clearRatioTuningToast (int count)
{
    return plural (count, " note", " notes") + " back to plain tuning (they keep their pitch)";
}

} // namespace quirkstave
