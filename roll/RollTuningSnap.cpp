/*
 * Moves notes onto the loaded tuning by rewriting their pitch points, and works out the matching
 * pitch bend for auditioned keys. syncTuning turns the snap's tuning index into loadedPreset,
 * which a retune needs, so the entry points load it when it is missing and test it again. Retunes
 * meet in retuneNote, which picks the twelve-tone path or the equal-division path. Changing the
 * reference, the tuning or the root source moves no notes: it recounts the stale ones and may show
 * a hint, and retuneToGrid does the moving.
 */
#include "roll/RollTuningSnap.h"

#include "appearance/Theme.h"
#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "roll/RollToolWindowTypes.h"
#include "roll/TuningSnapModal.h"
#include "settings/AppSettings.h"
#include "tools/tuning/EdoGridSteps.h"
#include "tools/tuning/MtsEspClient.h"
#include "tools/tuning/TuningApply.h"
#include "tools/tuning/TuningFiles.h"
#include "ui/ConfirmDialog.h"
#include "ui/UiFonts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace quirkstave
{

namespace
{
// A note without points counts as offset 0. The first point can speak for the whole note only
// where hasOnePitch holds, which the callers check beforehand.
double firstOffset (const NoteData& n)
{
    return n.PP.empty () ? 0.0 : n.PP.front ().p;
}

// A division under 2 counts as twelve-tone too, which also keeps the 12.0 / division in
// snapPitchToDivision away from zero.
bool twelveTet (int division)
{
    return division < 2 || division == 12;
}

juce::String gridName (int division)
{
    return division == 12 ? juce::String ("12-TET") : juce::String (division) + "-EDO";
}

juce::String plural (int n, const char* one, const char* many)
{
    return juce::String (n) + (n == 1 ? one : many);
}

/** The nearest whole semitone on 12-TET, else the nearest step of 12 / n from pitch 60. */
double snapPitchToDivision (double pitch, int division)
{
    if (twelveTet (division))
        return juce::jlimit (0.0, 127.0, std::round (pitch));
    // With 24 divisions the step is 0.5, so 60.3 lies 0.6 steps above 60 and goes to 60.5. With 5
    // divisions 127 rounds to step 28, which is 127.2, and the clamp brings it back to 127.
    const double step = 12.0 / division;
    return juce::jlimit (0.0, 127.0, 60.0 + std::round ((pitch - 60.0) / step) * step);
}
} // namespace

// The modal is drawn by modalPass, which takes its own slot in the roll's painter here.
RollTuningSnap::RollTuningSnap (PianoRollEditor& r) : roll (r), modalState (std::make_unique<Modal> ())
{
    roll.painter.registerPass (RollPainter::OwnerSlot::tuningSnapModal, modalPass);
}

// Defaulted here, where Modal is a complete type, because modalState's unique_ptr has to delete
// one.
RollTuningSnap::~RollTuningSnap () = default;

//============================================================================== state
namespace
{
// The order matters: the snap's index is a position in this list. Built-in presets come first, so
// indices below their count are built-in and the saved tunings follow.
std::vector<TuningPreset> tuningList ()
{
    auto list = builtInTuningPresets ();
    for (auto& saved : readTuningFile ())
        list.push_back (std::move (saved));
    return list;
}
} // namespace

// Rebuilds loadedPreset from the snap's index, either from the list or, for mtsEspTuningIndex,
// from the connected master. It can end with no preset, for example when the index is out of range
// or no master is connected, so callers test loadedPreset again afterwards.
void RollTuningSnap::syncTuning ()
{
    const int index = roll.getTuneSnap ().index;
    roll.rollView.tuningSourceId = index == mtsEspTuningIndex ? mtsEspTuningIndex : 0;
    if (index != mtsEspTuningIndex)
    {
        const auto list = tuningList ();
        modalState->builtInCount = (int) builtInTuningPresets ().size ();
        modalState->presets = list;
        if (index >= 0 && index < (int) list.size ())
            loadedPreset = list[(size_t) index];
        else
            loadedPreset.reset ();
        return;
    }

    const auto* client = roll.ensureMtsClient ();
    TuningPreset preset;
    preset.name = "MTS-ESP";
    preset.category = "MTS-ESP";
    preset.rootDependent = false;
    preset.numIntervals = 12;
    preset.periodCents = 1200.0;
    preset.kbmMiddleNote = -1;
    preset.builtIn = true;
    if (client != nullptr && client->hasMaster ())
    {
        if (const auto name = client->getScaleName (); name.isNotEmpty ())
            preset.name << ": " << name;
        // Each key is stored as an absolute pitch: key 60 raised by a quarter semitone becomes
        // 60.25. The table is a copy, so a later change at the master reaches it through another
        // sync.
        for (int key = 0; key < 128; ++key)
            preset.keyPitches.push_back (key + client->retuningSemitones (key));
    }
    // Taken from the same client as the table above, so the signature and the copied pitches
    // describe one state of the master.
    roll.tick.mtsSignature = computeMtsSignature (client);
    // Without a master the table above stays unfilled, and the named but empty preset is dropped
    // rather than loaded.
    if (preset.hasKeyTable ())
        loadedPreset = preset;
    else
        loadedPreset.reset ();
}

bool RollTuningSnap::tuningFitsPitchDivision () const
{
    const int division = roll.snapEdoDivisions ();
    // A twelve-tone grid passes even when no preset is loaded, so a true result does not replace
    // the test of loadedPreset.
    return twelveTet (division) || (loadedPreset.has_value () && tuningFitsGrid (*loadedPreset, division));
}

bool PianoRollEditor::usesTwelveToneNames () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return getTuneSnap ().on && tuningSnap.tuningFitsPitchDivision ();
}

namespace
{
// Gives the scale's root when the root source is 1 and the scale has one, else -1, which tells the
// retune to look for the root among the notes. A negative source in the snap defers to the
// application-wide setting.
int rootOverride (const PianoRollEditor& roll)
{
    auto source = roll.getTuneSnap ().rootSource;
    if (source < 0)
        source = AppSettings::instance ().jiRootSource;
    return source == 1 && roll.getScale ().root >= 0 ? roll.getScale ().root : -1;
}

/** The equal-division retune of one note: a flat note takes its step's tuned pitch, a bent note
    (or the given points) each the nearest degree. */
bool retuneOnDivision (NoteSequence& sequence, const NoteData& note, const std::vector<NoteData>& bass,
                       const TuningPreset& tuning, int division, double hz, int root,
                       const std::optional<std::vector<int>>& points)
{
    // No list means the whole note; an empty list means that no point was picked, so nothing may
    // move.
    if (points.has_value () && points->empty ())
        return false;
    const auto degrees = tuning.degreeCents (division);
    // The tuning must supply one degree for each step of the grid, otherwise the note stays as it
    // is.
    if ((int) degrees.size () != division)
        return false;
    const EdoGrid grid{division, 60.0};
    const double r = tuning.referenceOffsetSemitones (hz), step = grid.step ();
    // Pitch points hold offsets from this pitch, so each target has base subtracted before it is
    // written.
    const double base = note.nn + note.mp;
    // Chooses the grid row the degrees are counted from. A mapped middle note wins: 69 with 24
    // divisions gives 9 / 0.5 = row 18. A root-dependent tuning wraps the degree into the grid, so
    // -3 with 19 divisions becomes 16. Other tunings count from row 0.
    const auto rootRowFor = [&] (int degree)
    {
        if (tuning.kbmMiddleNote >= 0)
            return (int) std::round ((tuning.kbmMiddleNote - 60) / step);
        return tuning.rootDependent ? ((degree % division) + division) % division : 0;
    };
    bool changed = false;

    // This path sets one pitch for the whole note. A flat note with chosen points goes through the
    // loop below instead, so that its other points stay put.
    if (! points.has_value () && tuningsnap::hasOnePitch (note))
    {
        const int s = gridStep (note, degrees, grid, tuning, r);
        int u = rootDegreeAt (note.start, tuning, root, grid, bass, note, r);
        // With no root found the note is its own root, its step wrapped into 0 to division - 1.
        if (u == -1)
            u = ((s % division) + division) % division;
        const double target = gridRowPitch (degrees, grid, s, rootRowFor (u), r) - base;
        if (note.PP.empty ())
        {
            // A note already in tune gets no points at all. Otherwise two points of equal value,
            // at the start and at the end, hold the whole note at the target.
            if (std::abs (target) <= 1e-4)
                return false;
            sequence.insertPitchPointAt (note.id, 0.0, target);
            sequence.insertPitchPointAt (note.id, 1.0, target);
            return true;
        }
        for (int i = 0; i < (int) note.PP.size (); ++i)
            if (std::abs (note.PP[(size_t) i].p - target) > 1e-4)
            {
                // The point keeps its time and changes only its pitch.
                sequence.movePitchPoint (note.id, i, note.PP[(size_t) i].t, target);
                changed = true;
            }
        return changed;
    }

    for (int i = 0; i < (int) note.PP.size (); ++i)
    {
        if (points.has_value () && std::find (points->begin (), points->end (), i) == points->end ())
            continue;
        const auto& p = note.PP[(size_t) i];
        const double v = base + p.p;
        int w = 0;
        if (tuning.rootDependent)
        {
            if (root >= 0)
                w = grid.nearestDegree (root);
            else
            {
                // Point times are fractions of the note: start 4, length 2 and time 0.5 give beat
                // 5. The root is looked up at that beat, so one bent note can follow several
                // basses.
                const double beat = note.start + note.len * p.t;
                const bool endInclusive = note.len > 0.0 && beat >= note.endBeat () - 1e-9;
                // When nothing else sounds at that beat, the point's own step becomes the root.
                if (otherNoteSoundsAt (bass, beat, note))
                    w = gridDegreeAt (bass, beat, grid, note.id, r, &tuning, endInclusive);
                else
                    w = (int) std::round ((v - r - 60.0) / step);
            }
        }
        // P is the pitch of the root row, and x the point's distance from it in cents with the
        // reference shift r taken out, so that it can be compared with the degrees directly.
        const double P = 60.0 + rootRowFor (w) * step;
        const double x = (v - r - P) * 100.0;
        double best = 0.0, bestDistance = std::numeric_limits<double>::max ();
        const int octave = (int) std::floor (x / 1200.0);
        // The neighbouring octaves are searched as well because the nearest degree may lie across
        // the boundary. At x = 1190 the octave is 0, yet a degree at 0 cents in the next octave,
        // 1200, is just 10 cents away. On a tie the first one found stays.
        for (int j = octave - 1; j <= octave + 1; ++j)
            for (const double d : degrees)
            {
                const double g = j * 1200.0 + d;
                if (std::abs (g - x) < bestDistance - 1e-9)
                    bestDistance = std::abs (g - x), best = g;
            }
        // Turns the winner back into an offset: 386 cents over a root row at 60, with no reference
        // shift and a base of 60, gives 3.86.
        const double value = best / 100.0 + P + r - base;
        if (std::abs (p.p - value) > 1e-4)
        {
            sequence.movePitchPoint (note.id, i, p.t, value);
            changed = true;
        }
    }
    return changed;
}
} // namespace

namespace
{
// The common way into a retune, returning whether the note changed. Roots are read from bass,
// which is separate from the sequence being edited: a caller that loops with one copy gets each
// root as it was before the first edit. Without a preset, or with an unknown id, nothing happens.
bool retuneNote (const PianoRollEditor& roll, NoteSequence& sequence, int id, const std::vector<NoteData>& bass,
                 int root, const std::optional<std::vector<int>>& points = std::nullopt)
{
    NoteData note;
    if (! sequence.getNote (id, note) || note.jif >= 1 || ! roll.tuningSnap.loadedPreset.has_value ())
        return false;
    const auto& tuning = *roll.tuningSnap.loadedPreset;
    const double hz = roll.getTuneSnap ().hz;
    const int division = roll.snapEdoDivisions ();
    if (twelveTet (division))
        return retuneNoteToPreset (sequence, id, tuning, bass, hz, root, points);
    return retuneOnDivision (sequence, note, bass, tuning, division, hz, root, points);
}

// The offset a one-pitch note has on the bare grid, used where no tuning applies or the loaded one
// does not fit the division.
double plainGridOffset (const PianoRollEditor& roll, const NoteData& note)
{
    const double v = firstOffset (note);
    const int division = roll.snapEdoDivisions ();
    // On the twelve-tone grid drift is removed but whole semitones stay: 0.3 becomes 0, and 1.6
    // becomes 2.
    if (twelveTet (division))
        return std::round (v);
    const double hz = roll.getTuneSnap ().hz;
    const auto& tuning = roll.tuningSnap.loadedPreset;
    // The preset knows its own reference shift. Without one it comes from the frequency: 432 Hz
    // gives 12 * log2(432 / 440), about -0.318 semitones, and anything within 0.01 Hz of 440
    // counts as no shift.
    const double d = tuning.has_value ()            ? tuning->referenceOffsetSemitones (hz)
                     : std::abs (hz - 440.0) > 0.01 ? 12.0 * std::log2 (hz / 440.0)
                                                    : 0.0;
    return gridSnapOffset (note, EdoGrid{division, 60.0}, d, tuning.has_value () ? &*tuning : nullptr);
}
} // namespace

// Counts the one-pitch notes whose offset differs from what a retune, or a reset to the plain
// grid, would give them. It edits no notes, but it may load the preset.
int RollTuningSnap::countStaleTunedNotes ()
{
    const auto notes = roll.getSequence ().getNotesCopy ();
    const int division = roll.snapEdoDivisions ();
    const bool on = roll.getTuneSnap ().on;
    // Off the twelve-tone grid the fit test fails without a preset, so the preset is loaded first;
    // otherwise a fitting tuning would be taken for a misfit.
    if (on && ! twelveTet (division) && ! loadedPreset.has_value ())
        syncTuning ();
    if (on && tuningFitsPitchDivision ())
    {
        if (! loadedPreset.has_value ())
            syncTuning ();
        if (! loadedPreset.has_value ())
            return 0;
        // The retune runs on a scratch copy and the results are compared with the originals. Roots
        // come from the untouched list, as they do in retuneToGrid, so both agree on what is
        // stale.
        NoteSequence scratch;
        scratch.setNotes (notes);
        const int root = rootOverride (roll);
        for (const auto& n : notes)
            if (tuningsnap::hasOnePitch (n))
                retuneNote (roll, scratch, n.id, notes, root);
        int count = 0;
        for (const auto& n : notes)
        {
            NoteData tuned;
            if (n.jif >= 1 || ! tuningsnap::hasOnePitch (n) || ! scratch.getNote (n.id, tuned))
                continue;
            if (std::abs (firstOffset (tuned) - firstOffset (n)) > 1e-4)
                ++count;
        }
        return count;
    }
    int count = 0;
    // Notes without points have nothing to reset and are left out. On the twelve-tone grid an
    // offset of 0.14 counts as stale, while exactly 1.0 does not.
    for (const auto& n : notes)
        if (n.jif < 1 && ! n.PP.empty () && tuningsnap::hasOnePitch (n)
            && std::abs (firstOffset (n) - plainGridOffset (roll, n)) > 1e-4)
            ++count;
    return count;
}

void RollTuningSnap::updateTuningFollowHint ()
{
    const auto& snap = roll.getTuneSnap ();
    // While a live MTS-ESP tuning is on and the modal is closed, nothing is counted and no toast
    // appears. Otherwise the count is refreshed, and the toast is kept for a closed modal because
    // it asks the user to open it.
    if (! snap.on || snap.index != mtsEspTuningIndex)
    {
        modalState->staleTunedNoteCount = countStaleTunedNotes ();
        const int n = modalState->staleTunedNoteCount;
        if (! isOpen () && n > 0)
            roll.showToast (
                plural (n, " note follows", " notes follow") + " the old tuning - open Tuning Snap to update", 3500);
    }
    else if (isOpen ())
        modalState->staleTunedNoteCount = countStaleTunedNotes ();
    roll.repaint ();
}

void RollTuningSnap::setReferencePitch (double hz)
{
    auto snap = roll.getTuneSnap ();
    const double value = juce::jlimit (380.0, 480.0, hz);
    // Compared after clamping, so asking for 500 when the reference is already 480 changes nothing
    // and raises no hint.
    if (std::abs (value - snap.hz) < 1e-9)
        return;
    snap.hz = value;
    roll.setTuneSnap (snap);
    updateTuningFollowHint ();
    roll.repaint ();
}

void RollTuningSnap::showReferencePitchMenu ()
{
    // Static because the menu's callback reads the table after this method has returned.
    static const std::pair<const char*, double> items[] = {{"A = 415 Hz  (Baroque)", 415.0},
                                                           {"A = 430 Hz  (Classical)", 430.0},
                                                           {"A = 432 Hz", 432.0},
                                                           {"A = 435 Hz  (French, 1859)", 435.0},
                                                           {"A = 440 Hz  (standard)", 440.0},
                                                           {"A = 442 Hz  (orchestras)", 442.0},
                                                           {"A = 443 Hz", 443.0},
                                                           {"A = 444 Hz", 444.0}};
    juce::PopupMenu menu;
    const double hz = roll.getTuneSnap ().hz;
    // Item ids are the index plus one, since a result of 0 means the menu was dismissed.
    for (int i = 0; i < 8; ++i)
        menu.addItem (i + 1, items[i].first, true, std::abs (hz - items[i].second) < 1e-6);
    menu.addSeparator ();
    menu.addItem (100, "Type a value...");
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    const auto area = roll.localAreaToGlobal (modalState->reference.getSmallestIntegerContainer ());
    roll.menus.showMenu (
        menu, RollMenus::Kind::snap,
        [this, safe] (int result)
        {
            // The menu answers later, when the roll may be gone together with this object, so safe
            // is tested before anything else is touched.
            if (safe == nullptr || result == 0)
                return;
            if (result >= 1 && result <= 8)
                setReferencePitch (items[result - 1].second);
            else if (result == 100)
                showReferenceEntry ();
        },
        area);
}

void RollTuningSnap::showReferenceEntry ()
{
    // An earlier field gives way unanswered.
    if (referenceEntry != nullptr)
    {
        *referenceEntryDone = true;
        // Hiding the field can cost it the focus and so call finishReferenceEntry. Its flag is
        // already set, and that call returns at once.
        referenceEntry->setVisible (false);
        roll.toolWindows.deleteLater (referenceEntry);
    }
    const auto accent = Theme::get ().accent ();
    referenceEntry = std::make_unique<juce::TextEditor> ();
    auto& field = *referenceEntry;
    // Six characters are enough for a value such as 442.25, and a sign cannot be typed.
    field.setInputRestrictions (6, "0123456789.");
    field.setJustification (juce::Justification::centred);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0B1220));
    field.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::outlineColourId, accent);
    field.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    field.setText (juce::String (roll.getTuneSnap ().hz, 1), juce::dontSendNotification);
    field.setBounds (modalState->reference.getSmallestIntegerContainer ());
    // Return is followed by a loss of focus: each field answers once.
    referenceEntryDone = std::make_shared<bool> (false);
    const auto done = referenceEntryDone;
    // Each callback holds its own field's flag, so a late call from a replaced field can be told
    // from one that belongs to the current field.
    field.onReturnKey = [this, done] { finishReferenceEntry (done, true); };
    field.onFocusLost = [this, done] { finishReferenceEntry (done, true); };
    field.onEscapeKey = [this, done] { finishReferenceEntry (done, false); };
    roll.addAndMakeVisible (field);
    if (field.isShowing ())
        field.grabKeyboardFocus ();
    field.selectAll ();
}

void RollTuningSnap::finishReferenceEntry (const std::shared_ptr<bool>& done, bool commit)
{
    if (done == nullptr || *done || referenceEntry == nullptr || done != referenceEntryDone)
        return;
    *done = true;
    // The text is read before the field is handed over for deletion. Deletion is deferred because
    // this method runs inside one of the field's own callbacks.
    const double value = referenceEntry->getText ().getDoubleValue ();
    referenceEntry->setVisible (false);
    roll.toolWindows.deleteLater (referenceEntry);
    // Empty or unreadable text parses as 0 and leaves the reference alone.
    if (commit && value > 0.0)
        setReferencePitch (value);
    roll.repaint ();
}

// Either resets notes to the plain grid or retunes them to the loaded tuning. With the snap off,
// stale notes are reset and the method ends; if there are none, it turns the snap on and goes on
// to retune. With the snap on, a tuning that does not fit the division also leads to a reset, or
// to a hint when nothing is stale.
void RollTuningSnap::retuneToGrid ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& sequence = roll.getSequence ();
    const auto notes = sequence.getNotesCopy ();
    std::vector<int> flat;
    int bent = 0;
    // Only the ids of one-pitch notes are collected; bent notes are counted for the message and
    // keep their curves. The cast gives both branches the type void.
    for (const auto& n : notes)
        (tuningsnap::hasOnePitch (n) ? flat.push_back (n.id) : (void) ++bent);
    std::sort (flat.begin (), flat.end ());

    auto snap = roll.getTuneSnap ();
    const int division = roll.snapEdoDivisions ();
    if (snap.on && ! loadedPreset.has_value ())
        syncTuning ();
    const bool misfit = snap.on && ! twelveTet (division)
                        && (! loadedPreset.has_value () || ! tuningFitsGrid (*loadedPreset, division));
    auto& stale = modalState->staleTunedNoteCount;

    if (! snap.on || misfit)
    {
        // Counted before the undo snapshot is taken, so a reset with nothing to do adds no undo
        // step.
        if (countStaleTunedNotes () > 0)
        {
            sequence.pushUndoSnapshot ();
            int k = 0;
            {
                NoteSequence::BatchScope batch (sequence); // one publication for the whole reset
                for (const auto& n : notes)
                {
                    if (n.jif >= 1 || n.PP.empty () || ! tuningsnap::hasOnePitch (n))
                        continue;
                    const double offset = plainGridOffset (roll, n);
                    if (std::abs (firstOffset (n) - offset) <= 1e-4)
                        continue;
                    for (int i = 0; i < (int) n.PP.size (); ++i)
                        sequence.movePitchPoint (n.id, i, n.PP[(size_t) i].t, offset);
                    ++k;
                }
            }
            stale = 0;
            roll.showToast ("Reset " + plural (k, " note", " notes")
                                + (twelveTet (division) ? juce::String (" to 12-TET")
                                                        : " to the " + juce::String (division) + "-EDO grid"),
                            2500);
            roll.syncFromModel ();
            roll.repaint ();
            return;
        }
        if (! snap.on)
        {
            snap.on = true;
            roll.setTuneSnap (snap);
            syncTuning ();
        }
    }

    if (! loadedPreset.has_value ())
        syncTuning ();
    if (twelveTet (division) || tuningFitsPitchDivision ())
    {
        if (flat.empty ())
        {
            roll.showToast (bent > 0 ? "Only bent notes here - their drawn curves are kept" : "No notes to retune",
                            2500);
            roll.repaint ();
            return;
        }
        if (! loadedPreset.has_value ())
        {
            roll.showToast ("No tuning is loaded - choose one in Tuning Snap", 2500);
            roll.repaint ();
            return;
        }
        // Taken after the early returns above, and before the first edit, so that one undo brings
        // back all the notes.
        sequence.pushUndoSnapshot ();
        const int root = rootOverride (roll);
        {
            NoteSequence::BatchScope batch (sequence); // one publication for the whole retune
            // Each note gets the copy made at the start, so no root depends on which notes were
            // retuned before it.
            for (const int id : flat)
                retuneNote (roll, sequence, id, notes, root);
        }
        stale = 0;
        juce::String text = "Retuned " + plural ((int) flat.size (), " note to ", " notes to ") + loadedPreset->name;
        if (bent > 0)
            text << "  (" << bent << " bent kept as drawn)";
        roll.showToast (text, 3000);
    }
    else
        roll.showToast (edoGridHint (division), 3000);
    roll.syncFromModel ();
    roll.repaint ();
}

void RollTuningSnap::selectTuning (int index)
{
    auto snap = roll.getTuneSnap ();
    snap.index = index;
    snap.on = true;
    // Stored before the sync, because syncTuning reads the index back from the roll.
    roll.setTuneSnap (snap);
    syncTuning ();
    roll.updateKeysWidth ();
    updateTuningFollowHint ();
    roll.repaint ();
}

void RollTuningSnap::setSnapOn (bool on)
{
    auto snap = roll.getTuneSnap ();
    if (snap.on == on)
        return;
    snap.on = on;
    roll.setTuneSnap (snap);
    // Switching off keeps loadedPreset, and plainGridOffset goes on using its reference shift on
    // grids other than twelve-tone.
    if (on)
        syncTuning ();
    updateTuningFollowHint ();
    roll.updateKeysWidth ();
    roll.repaint ();
}

void RollTuningSnap::setRootSource (int source)
{
    auto snap = roll.getTuneSnap ();
    snap.rootSource = source;
    roll.setTuneSnap (snap);
    auto& settings = AppSettings::instance ();
    // The choice goes into the application settings as well, where rootOverride finds it for a
    // roll whose own source is negative.
    settings.set (&AppSettings::jiRootSource, source);
    settings.save ();
    updateTuningFollowHint ();
    roll.repaint ();
}

void RollTuningSnap::changePitchDivision (int divisions)
{
    if (divisions < 2 || divisions > 128)
        return;
    const int previous = roll.snapEdoDivisions ();
    roll.setPitchDivision (divisions);
    roll.repaint ();
    // An unchanged division asks no question. The same goes for an empty roll below, which has
    // nothing to conform.
    if (previous == divisions)
        return;

    modalState->staleTunedNoteCount = countStaleTunedNotes ();
    if (roll.getSequence ().getNotesCopy ().empty ())
        return;
    auto& windows = roll.toolWindows;
    // An earlier question is silenced before it is removed, so that it cannot still answer for the
    // previous grid.
    if (auto* old = dynamic_cast<ConfirmDialog*> (windows.confirmDialog.get ()))
        old->onResult = nullptr;
    roll.toolWindows.deleteLater (windows.confirmDialog);
    const auto name = gridName (divisions);
    auto dialog = std::make_unique<ConfirmDialog> (
        "Grid changed to " + name,
        "Keep everything sounding as it is, or conform existing notes to the nearest " + name
            + " degree?  Conform is one undoable step; pitch curves ride along unchanged.",
        "Conform notes", 0, "Don't conform");
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    dialog->onResult = [this, safe] (bool conform)
    {
        if (safe == nullptr)
            return;
        // Declining moves nothing. Conforming changes what counts as stale, so the count is taken
        // again afterwards.
        if (conform)
        {
            roll.conformNotesToDivision ();
            roll.syncFromModel ();
            modalState->staleTunedNoteCount = countStaleTunedNotes ();
        }
        // The dialog is deleted later because this code runs inside its own callback.
        roll.toolWindows.deleteLater (roll.toolWindows.confirmDialog);
        roll.repaint ();
    };
    // The plain pointer is taken first, since moving the dialog into its slot empties the local
    // one.
    auto* shown = dialog.get ();
    windows.confirmDialog = std::move (dialog);
    roll.addAndMakeVisible (shown);
    shown->setBounds (roll.getLocalBounds ());
    shown->toFront (true);
}

// Moves each note to the nearest step and splits the result into a whole key and a fine tune. With
// 24 divisions 60.3 goes to 60.5, which rounds to key 61 with a fine tune of -0.5. Pitch points
// are not touched, so curves move along with their notes.
void RollTuningSnap::conformNotesToDivision ()
{
    auto& sequence = roll.getSequence ();
    sequence.pushUndoSnapshot ();
    for (const auto& n : sequence.getNotesCopy ())
    {
        const double d = snapPitchToDivision (n.nn + n.mp, roll.snapEdoDivisions ());
        const int e = juce::jlimit (0, 127, (int) std::round (d));
        sequence.moveNote (n.id, e, std::max (n.start, 0.0));
        sequence.setNoteFineTune (n.id, juce::jlimit (-0.5, 0.5, d - e));
    }
}

//============================================================================== gestures
void tuningsnap::retuneForRootChange (PianoRollEditor& roll, int noteId)
{
    auto& snap = roll.tuningSnap;
    if (! roll.getTuneSnap ().on)
        return;
    // Remembers whether a preset was there on entry. When it had to be loaded here, just the given
    // note is retuned and its neighbours stay as they are.
    const bool wasLoaded = snap.loadedPreset.has_value ();
    if (! wasLoaded)
        snap.syncTuning ();
    if (! snap.loadedPreset.has_value () || ! snap.tuningFitsPitchDivision ())
        return;
    auto& sequence = roll.getSequence ();
    const auto notes = sequence.getNotesCopy ();
    const int root = rootOverride (roll);
    retuneNote (roll, sequence, noteId, notes, root);
    NoteData note;
    if (! wasLoaded || ! sequence.getNote (noteId, note))
        return;
    // The notes sounding with it may have a new bass; only a tuning that follows the bass moves them.
    if (! snap.loadedPreset->rootDependent || root >= 0)
        return;
    // Notes that merely touch end to end do not overlap and are skipped. The sequence is copied
    // afresh for each neighbour, so its root is read after the edits made before it.
    for (const auto& other : sequence.getNotesCopy ())
        if (other.id != noteId && other.start < note.endBeat () && other.endBeat () > note.start
            && tuningsnap::hasOnePitch (other))
            retuneNote (roll, sequence, other.id, sequence.getNotesCopy (), -1);
}

void tuningsnap::retuneNotesInSpan (PianoRollEditor& roll, double from, double to, const std::set<int>& leaveOut)
{
    // Written as a negation so that an empty or reversed span is refused, including the one
    // retuneNoteSet ends up with when none of its ids exist.
    if (! roll.getTuneSnap ().on || ! (from < to))
        return;
    auto& snap = roll.tuningSnap;
    if (! roll.tuningSnap.loadedPreset.has_value ())
        snap.syncTuning ();
    // Neighbours depend on the bass only when the tuning is root-dependent and no root is fixed;
    // in other cases the span needs no work.
    if (! roll.tuningSnap.loadedPreset.has_value () || ! snap.tuningFitsPitchDivision ()
        || ! roll.tuningSnap.loadedPreset->rootDependent || rootOverride (roll) >= 0)
        return;
    auto& sequence = roll.getSequence ();
    for (const auto& note : sequence.getNotesCopy ())
        if (leaveOut.count (note.id) == 0 && from < note.endBeat () && to > note.start
            && tuningsnap::hasOnePitch (note))
            retuneNote (roll, sequence, note.id, sequence.getNotesCopy (), -1);
}

// How much further, in semitones, the tuning shifts other than it shifts source, both judged from
// the same root. If other is 14 cents flat and source is unshifted, the result is -0.14. Without a
// usable tuning it is 0.
double tuningsnap::tuningOffsetBetween (const PianoRollEditor& roll, const NoteData& source, const NoteData& other)
{
    const auto& preset = roll.tuningSnap.loadedPreset;
    if (! preset.has_value () || ! roll.usesTwelveToneNames ())
        return 0.0;
    const auto& tuning = *preset;
    const double hz = roll.getTuneSnap ().hz;
    const int fixed = rootOverride (roll);
    // With no fixed root the source note, snapped to the scale and wrapped to 0 to 11, acts as the
    // root for both notes.
    const int key = fixed >= 0 ? fixed : ((roll.snapPitchToScale (source.nn) % 12) + 12) % 12;
    const int division = roll.snapEdoDivisions ();
    const auto micro = [] (const NoteData& n) { return std::isfinite (n.mp) ? n.mp : 0.0; };
    if (twelveTet (division))
        return (tuning.centsOffset (other.nn, key, hz) - tuning.centsOffset (source.nn, key, hz)) / 100.0;

    const EdoGrid grid{division, 60.0};
    const double step = grid.step (), shift = tuning.referenceOffsetSemitones (hz);
    const auto degrees = tuning.degreeCents (division);
    const auto degreeOf = [&] (const NoteData& n) { return (int) std::lround ((n.nn + micro (n) - 60.0) / step); };
    // Order of choice: the mapped middle note, then the fixed root, then the step of the source
    // itself.
    int rootRow = 0;
    if (tuning.kbmMiddleNote >= 0)
        rootRow = (int) std::lround ((tuning.kbmMiddleNote - 60) / step);
    else if (tuning.rootDependent)
        rootRow = fixed >= 0 ? grid.nearestDegree (fixed) : degreeOf (source);
    const auto deviation = [&] (const NoteData& n)
    { return gridRowPitch (degrees, grid, degreeOf (n), rootRow, shift) - (n.nn + micro (n)); };
    return deviation (other) - deviation (source);
}

// Works on whichever sequence it is given, not just the roll's own. It neither checks that the
// snap is on nor loads a preset; without one it returns false.
bool tuningsnap::retuneNoteIn (const PianoRollEditor& roll, NoteSequence& sequence, int id)
{
    return retuneNote (roll, sequence, id, sequence.getNotesCopy (), rootOverride (roll));
}

int tuningsnap::fixedTuningRoot (const PianoRollEditor& roll)
{
    return rootOverride (roll);
}

void tuningsnap::retuneNoteSet (PianoRollEditor& roll, const std::set<int>& ids)
{
    if (! roll.getTuneSnap ().on || ids.empty ())
        return;
    auto& snap = roll.tuningSnap;
    if (! roll.tuningSnap.loadedPreset.has_value ())
        snap.syncTuning ();
    if (! roll.tuningSnap.loadedPreset.has_value () || ! snap.tuningFitsPitchDivision ())
        return;
    auto& sequence = roll.getSequence ();
    const auto notes = sequence.getNotesCopy ();
    const int root = rootOverride (roll);
    // The span starts out reversed and grows with each note found, so ids that are not in the
    // sequence leave it unchanged.
    double from = std::numeric_limits<double>::max (), to = std::numeric_limits<double>::lowest ();
    for (const int id : ids)
    {
        retuneNote (roll, sequence, id, notes, root);
        NoteData note;
        if (sequence.getNote (id, note))
            from = std::min (from, note.start), to = std::max (to, note.endBeat ());
    }
    // Notes whose bass moved with the set follow it.
    retuneNotesInSpan (roll, from, to, ids);
}

bool tuningsnap::hasOnePitch (const NoteData& note) noexcept
{
    // Comparing each point with the first is enough. A note without points never enters the loop
    // and counts as having one pitch.
    for (const auto& p : note.PP)
        if (std::abs (p.p - note.PP.front ().p) > 1e-6)
            return false;
    return true;
}

bool tuningsnap::retuneSelectedPoints (PianoRollEditor& roll)
{
    const auto& view = roll.rollView;
    if (view.selectedPoints.empty () && view.selectedSegments.empty ())
        return false;
    auto points = view.selectedPoints;
    // A segment stands for the points at both its ends: segment 2 adds points 2 and 3. The set
    // absorbs points that were also selected directly. The result says that there was a selection,
    // not that a pitch changed.
    for (const auto& [id, segment] : view.selectedSegments)
        points.insert ({id, segment}), points.insert ({id, segment + 1});
    retunePitchPoints (roll, points);
    return true;
}

void tuningsnap::retunePitchPoints (PianoRollEditor& roll, const std::set<std::pair<int, int>>& points)
{
    if (! roll.getTuneSnap ().on || points.empty ())
        return;
    auto& snap = roll.tuningSnap;
    if (! roll.tuningSnap.loadedPreset.has_value ())
        snap.syncTuning ();
    if (! roll.tuningSnap.loadedPreset.has_value () || ! snap.tuningFitsPitchDivision ())
        return;
    // Grouped by note, so that each note is retuned once with all of its chosen points.
    std::map<int, std::vector<int>> byNote;
    for (const auto& [id, index] : points)
        if (id >= 0 && index >= 0)
            byNote[id].push_back (index);
    auto& sequence = roll.getSequence ();
    const auto notes = sequence.getNotesCopy ();
    const int root = rootOverride (roll);
    for (const auto& [id, indices] : byNote)
        retuneNote (roll, sequence, id, notes, root, indices);
}

void tuningsnap::retunePointAt (PianoRollEditor& roll, int noteId, double time)
{
    if (! roll.getTuneSnap ().on)
        return;
    NoteData note;
    if (! roll.getSequence ().getNote (noteId, note))
        return;
    int best = -1;
    // A point matches only within 1e-6 of the given time. If none is that close, best stays -1 and
    // nothing is retuned.
    double bestDistance = 1e-6;
    for (int i = 0; i < (int) note.PP.size (); ++i)
        if (const double d = std::abs (note.PP[(size_t) i].t - time); d < bestDistance)
            best = i, bestDistance = d;
    if (best >= 0)
        retunePitchPoints (roll, {{noteId, best}});
}

//============================================================================== the modal
void RollTuningSnap::open ()
{
    roll.panels.tuningSnapModalOpen = true;
    roll.repaint ();
}

void RollTuningSnap::close ()
{
    roll.panels.tuningSnapModalOpen = false;
    roll.repaint ();
}

bool RollTuningSnap::isOpen () const noexcept
{
    return roll.panels.tuningSnapModalOpen;
}

//============================================================================== key auditions
int tuningsnap::tuningBendForNote (PianoRollEditor& roll, int n)
{
    // The middle of the 14-bit pitch bend range, meaning no bend. It is also the answer when no
    // tuning applies.
    constexpr int centre = 8192;
    auto& snap = roll.tuningSnap;
    if (! roll.getTuneSnap ().on)
        return centre;
    if (! snap.loadedPreset.has_value ())
        snap.syncTuning ();
    if (! snap.loadedPreset.has_value () || ! snap.tuningFitsPitchDivision ())
        return centre;
    const auto& tuning = *snap.loadedPreset;
    const double hz = roll.getTuneSnap ().hz, shift = tuning.referenceOffsetSemitones (hz);
    const auto& view = roll.rollView;
    const double playhead = view.playheadBeat.load ();
    // The beat at which the root is looked up: the playhead while playing, otherwise the marker.
    const double t = view.isPlaying.load () && playhead >= 0.0 ? playhead : roll.playheadMarker;
    const auto& notes = roll.getNotes ();
    const int fixedRoot = rootOverride (roll);
    const int division = roll.snapEdoDivisions ();

    double offset = 0.0;
    if (twelveTet (division))
    {
        const int k = ((n % 12) + 12) % 12;
        // The key is its own root unless the tuning depends on one. Then a fixed root comes first,
        // and after it whatever sounds at beat t.
        int r = k;
        if (tuning.rootDependent && fixedRoot >= 0)
            r = ((fixedRoot % 12) + 12) % 12;
        else if (tuning.rootDependent
                 && std::any_of (notes.begin (), notes.end (),
                                 [t] (const NoteData& x) { return x.start <= t && t < x.endBeat (); }))
            r = soundingPitchAt (notes, t, -1, shift, false);
        // The root itself sounds at the reference, whatever the table's first degree says.
        offset =
            tuning.rootDependent && k == r && ! tuning.hasKeyTable () ? shift : tuning.centsOffset (n, r, hz) / 100.0;
    }
    else
    {
        const auto degrees = tuning.degreeCents (division);
        if ((int) degrees.size () != division)
            return centre;
        const EdoGrid grid{division, 60.0};
        const double step = grid.step ();
        const int s = (int) std::lround ((n - 60) / step);
        // An auditioned key is not in the sequence, so a blank note with id -1 at beat t is passed
        // in its place.
        NoteData none;
        none.id = -1;
        none.start = t;
        int h = rootDegreeAt (t, tuning, fixedRoot, grid, notes, none, shift);
        if (h < 0)
            h = ((s % division) + division) % division;
        const int o = tuning.kbmMiddleNote >= 0 ? (int) std::lround ((tuning.kbmMiddleNote - 60) / step)
                      : tuning.rootDependent    ? ((h % division) + division) % division
                                                : 0;
        // The tuned pitch minus the plain key leaves the shift in semitones.
        offset = gridRowPitch (degrees, grid, s, o, shift) - n;
    }
    // At 4096 units per semitone a shift of 0.25 gives 8192 + 1024 = 9216. A shift of 2 would give
    // 16384 and is clamped to 16383.
    return juce::jlimit (0, 16383, centre + (int) std::lround (roll.pitchBendUnitsPerSemitone () * offset));
}

} // namespace quirkstave
