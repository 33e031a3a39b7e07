/*
 * Moves notes onto a tuning by writing their pitch points, which are semitone offsets from the
 * note's key. applyTuningToNotes handles a whole selection and takes a moving root from the bass
 * of that selection; retuneNoteToPreset handles one note or some of its points and takes it from
 * the notes it is given. Both take the reference shift out of a pitch before rounding it to a key,
 * then ask the preset for that key's offset. retuneDirectionText only words such an offset and
 * changes nothing.
 */
#include "tools/tuning/TuningApply.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// The % operator keeps the sign of x: -1 % 12 is -1, which becomes 11 here.
int positiveModulo (int x, int n) noexcept
{
    const int r = x % n;
    return r < 0 ? r + n : r;
}

// A point on the note's end asks soundingPitchAt for inclusive ends, so that a bass ending on the
// same beat can still serve as its root.
bool pointAtEnd (const NoteData& n, double beat) noexcept
{
    return n.len > 0.0 && beat >= n.start + n.len - 1e-9;
}

bool flatCurve (const NoteData& n) noexcept
{
    for (const auto& p : n.PP)
        if (std::abs (p.p - n.PP.front ().p) > 1e-6)
            return false;
    return true;
}

// One batch, so that a retune of many notes is one publication.
struct Batch
{
    explicit Batch (NoteSequence& s) : sequence (s) { sequence.beginBatch (); }
    ~Batch () { sequence.endBatch (); }
    NoteSequence& sequence;
};
} // namespace

void applyTuningToNotes (NoteSequence& sequence, const std::set<int>& ids, const TuningPreset& preset, bool fixedRoot,
                         int root, double refHz)
{
    std::vector<NoteData> selected;
    for (auto& n : sequence.getNotesCopy ())
        if (ids.count (n.id) != 0)
            selected.push_back (std::move (n));
    if (selected.empty ())
        return;

    // A preset that is not root dependent also uses the given root, so no bass is looked up for
    // it.
    const bool givenRoot = fixedRoot || ! preset.rootDependent;
    auto rootAt = [&] (const NoteData& n, double t, bool endInclusive)
    { return givenRoot ? root : soundingPitchAt (selected, t, n.id, 0.0, endInclusive); };
    const double s = preset.referenceOffsetSemitones (refHz);

    const Batch batch (sequence);
    for (const auto& n : selected)
    {
        if (n.PP.empty ())
        {
            const double c = preset.centsOffset (n.nn, rootAt (n, n.start, false), refHz) / 100.0;
            // Offsets are in semitones here, so 1e-4 is a hundredth of a cent; below that the note
            // gets no points.
            if (std::abs (c) > 1e-4)
            {
                sequence.insertPitchPointAt (n.id, 0.0, c);
                sequence.insertPitchPointAt (n.id, 1.0, c);
            }
            continue;
        }
        auto points = n.PP;
        for (auto& p : points)
        {
            // p.t is a fraction of the note's length, so each point finds the root at its own
            // beat. With nn 60, s 0 and a point at 1.3, k is 61; an offset of -14 cents puts the
            // point at 0.86.
            const double b = n.start + n.len * p.t;
            const int r = rootAt (n, b, pointAtEnd (n, b));
            const int k = (int) std::round (n.nn + p.p - s);
            p.p = (k - n.nn) + preset.centsOffset (k, r, refHz) / 100.0;
        }
        sequence.setPitchPoints (n.id, points);
    }
}

bool retuneNoteToPreset (NoteSequence& sequence, int id, const TuningPreset& preset,
                         const std::vector<NoteData>& bassNotes, double refHz, int root,
                         const std::optional<std::vector<int>>& selection)
{
    // An empty selection means no points and changes nothing, while an absent one means the whole
    // note.
    if (selection.has_value () && selection->empty ())
        return false;
    NoteData note;
    if (! sequence.getNote (id, note))
        return false;

    const double s = preset.referenceOffsetSemitones (refHz);
    const bool autoRoot = root < 0;

    // The note's own root, for a note without points or with a flat curve.
    int e;
    if (! preset.rootDependent)
        e = 0;
    else if (! autoRoot)
        e = positiveModulo (root, 12);
    else
    {
        // The span includes its start but not its end, so a note that stops where this one begins
        // gives no root. With no other note sounding, the note's own pitch class becomes the root.
        const bool other =
            std::any_of (bassNotes.begin (), bassNotes.end (),
                         [&note] (const NoteData& b)
                         { return b.id != note.id && b.start <= note.start && note.start < b.start + b.len; });
        e = other ? soundingPitchAt (bassNotes, note.start, note.id, s, false) : positiveModulo (note.nn, 12);
    }

    if (note.PP.empty ())
    {
        // A key on the root takes only the reference shift, without asking the preset for a degree
        // offset.
        const double c = preset.rootDependent && e == positiveModulo (note.nn, 12)
                             ? s
                             : preset.centsOffset (note.nn, e, refHz) / 100.0;
        if (selection.has_value () || std::abs (c) <= 1e-4)
            return false;
        const Batch batch (sequence);
        sequence.insertPitchPointAt (id, 0.0, c);
        sequence.insertPitchPointAt (id, 1.0, c);
        return true;
    }

    auto points = note.PP;
    bool moved = false;
    // A flat curve gets one key and one root for all its points, so it stays flat even if the bass
    // changes under it. Otherwise each point is tuned by itself.
    if (! selection.has_value () && flatCurve (note))
    {
        const int k = soundingKey (note, s);
        const double c =
            preset.rootDependent && positiveModulo (k, 12) == e ? s : preset.centsOffset (k, e, refHz) / 100.0;
        const double target = (k - note.nn) + c;
        for (auto& p : points)
            if (std::abs (p.p - target) > 1e-4)
            {
                p.p = target;
                moved = true;
            }
    }
    else
    {
        for (int i = 0; i < (int) points.size (); ++i)
        {
            if (selection.has_value () && std::find (selection->begin (), selection->end (), i) == selection->end ())
                continue;
            auto& p = points[(size_t) i];
            const int k = (int) std::round (note.nn + p.p - s);
            int pointRoot;
            if (! preset.rootDependent)
                pointRoot = 0;
            else if (! autoRoot)
                pointRoot = root;
            else
            {
                const double b = note.start + note.len * p.t;
                pointRoot = otherNoteSoundsAt (bassNotes, b, note)
                                ? soundingPitchAt (bassNotes, b, note.id, s, pointAtEnd (note, b))
                                : positiveModulo (k, 12);
            }
            const double target = preset.rootDependent && positiveModulo (k, 12) == positiveModulo (pointRoot, 12)
                                      ? k - note.nn + s
                                      : preset.nearestTunedOffset (note.nn, note.nn + p.p, pointRoot, refHz);
            if (std::abs (p.p - target) > 1e-4)
            {
                p.p = target;
                moved = true;
            }
        }
    }
    // Points already within 1e-4 of their target cause no write, so a second retune under the same
    // conditions publishes nothing.
    if (moved)
        sequence.setPitchPoints (id, points);
    return moved;
}

juce::String retuneDirectionText (const NoteData& note, const TuningPreset& preset, int root, double refHz, int key)
{
    if (key == -1)
        key = note.nn;
    const double x = preset.centsOffset (key, root, refHz);
    const auto label = sharpNoteNameWithOctave (key);
    if (std::abs (x) < 0.01)
        return label + "   no change";
    return label + "   " + (x > 0.0 ? "+" : "") + juce::String (x, 1)
           + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2")) + "  (" + (x > 0.0 ? "sharper" : "flatter") + ")";
}

} // namespace quirkstave
