/*
 * Loads the tuning chosen in the settings and moves notes' pitch points onto its degrees, either
 * on 12-TET or on an equal division of the octave. The settings hold the choice and syncTuning
 * turns it into loadedPreset, so a setter that changes the choice stores it first and syncs after;
 * several commands also sync on demand when nothing is loaded. Retunes go through retuneNote,
 * which reads the bass from a copy of the notes passed by its caller and branches on the division.
 * The same path run on a scratch sequence gives the count of notes that still follow an old
 * tuning. The rest serves the modal's menus, its typed reference field, the question after a grid
 * change and the pitch bend for key auditions.
 */
#include "gui/roll/RollTuningSnap.h"

#include "appearance/Theme.h"
#include "gui/kit/ConfirmDialog.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/TuningSnapCalls.h"
#include "gui/roll/TuningSnapModal.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"
#include "tools/tuning/EdoGridSteps.h"
#include "tools/tuning/MtsEspClient.h"
#include "tools/tuning/TuningApply.h"
#include "tools/tuning/TuningFiles.h"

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
// Point values are semitones relative to the note's own pitch, nn + mp, so a note without points
// sounds at offset 0. For a note with one pitch the first point speaks for all of them.
double firstOffset (const NoteData& n)
{
    return n.PP.empty () ? 0.0 : n.PP.front ().p;
}

// A division below 2 is no usable grid and counts as 12-TET, which also keeps the later 12.0 /
// division away from zero.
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
    // On 19 divisions a step is about 0.632, so pitch 61 lies 1.58 steps above 60, rounds to 2
    // steps and becomes about 61.263.
    const double step = 12.0 / division;
    return juce::jlimit (0.0, 127.0, 60.0 + std::round ((pitch - 60.0) / step) * step);
}
} // namespace

RollTuningSnap::RollTuningSnap (RollPainter& painter, const TuningSnapParts& p)
    : parts (p), modalState (std::make_unique<Modal> ())
{
    painter.registerPass (RollPainter::OwnerSlot::tuningSnapModal, modalPass);
}

// Defaulted here and not in the class, because destroying the owned Modal needs its complete type.
RollTuningSnap::~RollTuningSnap () = default;

RollViewSettings& RollTuningSnap::settings () const noexcept
{
    return parts.ctx.calls.viewSettings ();
}

int RollTuningSnap::pitchDivision () const noexcept
{
    return parts.ctx.view.naming.grid.pitchDivision;
}

//============================================================================== state
namespace
{
std::vector<TuningPreset> tuningList ()
{
    // Built-in presets come first, so their indices stay the same however many tunings the file
    // holds. The index kept in the Tuning Snap settings counts in this combined order, and so do
    // the entries of modalState->presets.
    auto list = builtInTuningPresets ();
    for (auto& saved : readTuningFile ())
        list.push_back (std::move (saved));
    return list;
}
} // namespace

void RollTuningSnap::mirrorReferencePitch ()
{
    // One A4 for the whole roll: the pitch labels read this copy of the Tuning Snap value, which
    // the sketch keeps.
    parts.ctx.view.naming.tuneSnapHz = settings ().getTuneSnap ().hz;
}

// Rebuilds loadedPreset from the stored index. It reads the settings only, so a new choice must be
// stored before the call. An index outside the list leaves no tuning loaded, which callers have to
// test for afterwards.
void RollTuningSnap::syncTuning ()
{
    mirrorReferencePitch ();
    const int index = settings ().getTuneSnap ().index;
    parts.ctx.view.tuningSourceId = index == mtsEspTuningIndex ? mtsEspTuningIndex : 0;
    if (index != mtsEspTuningIndex)
    {
        // The list is built anew on each sync, so tunings saved to the file since the last one are
        // picked up.
        const auto list = tuningList ();
        modalState->builtInCount = (int) builtInTuningPresets ().size ();
        modalState->presets = list;
        if (index >= 0 && index < (int) list.size ())
            loadedPreset = list[(size_t) index];
        else
            loadedPreset.reset ();
        return;
    }

    // The live source is wrapped as an ordinary preset, so the retune code needs no separate path
    // for it. It has no root that follows the bass and no fixed middle note; its pitches are in
    // the key table filled below.
    const auto* client = parts.calls.ensureMtsClient ();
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
        // Each entry is an absolute pitch: a key 64 that the master lowers by 0.14 semitones is
        // stored as 63.86. Without a client or a master the table stays empty.
        for (int key = 0; key < 128; ++key)
            preset.keyPitches.push_back (key + client->retuningSemitones (key));
    }
    // Taken in the same pass as the key table, so the signature describes the tuning just loaded.
    parts.tick.mtsSignature = computeMtsSignature (client);
    // The tick may sleep at rest; following the master wakes it for the poll.
    parts.tick.restart ();
    if (preset.hasKeyTable ())
        loadedPreset = preset;
    else
        loadedPreset.reset ();
}

// On 12-TET this is true even with nothing loaded, while another division needs a loaded tuning
// that fits it. A true result therefore does not allow loadedPreset to be dereferenced; callers
// check that separately.
bool RollTuningSnap::tuningFitsPitchDivision () const
{
    const int division = pitchDivision ();
    return twelveTet (division) || (loadedPreset.has_value () && tuningFitsGrid (*loadedPreset, division));
}

bool RollTuningSnap::tuningApplies () const
{
    return settings ().getTuneSnap ().on && tuningFitsPitchDivision ();
}

namespace
{
// Gives the fixed root, or -1 when there is none. A negative rootSource in the roll's settings
// defers to the application-wide value, and only source 1 with a scale root set yields a root:
// rootSource -1, jiRootSource 1 and scale root 7 give 7, but the same with scale root -1 gives -1.
int rootOverride (const RollTuningSnap& snap)
{
    auto source = snap.settings ().getTuneSnap ().rootSource;
    if (source < 0)
        source = AppSettings::instance ().jiRootSource;
    return source == 1 && snap.settings ().getScale ().root >= 0 ? snap.settings ().getScale ().root : -1;
}

/** The equal-division retune of one note: a flat note takes its step's tuned pitch, a bent note
    (or the given points) each the nearest degree. */
bool retuneOnDivision (NoteSequence& sequence, const NoteData& note, const std::vector<NoteData>& bass,
                       const TuningPreset& tuning, int division, double hz, int root,
                       const std::optional<std::vector<int>>& points)
{
    // An empty list means that no point was asked for, whereas no list at all means the whole
    // note.
    if (points.has_value () && points->empty ())
        return false;
    // The step arithmetic below indexes one entry per division, so a table of another length
    // changes nothing.
    const auto degrees = tuning.degreeCents (division);
    if ((int) degrees.size () != division)
        return false;
    const EdoGrid grid{division, 60.0};
    const double r = tuning.referenceOffsetSemitones (hz), step = grid.step ();
    // Point values are stored relative to this pitch, so each target worked out as an absolute
    // pitch has base subtracted before it is written.
    const double base = note.nn + note.mp;
    // Grid rows are counted from pitch 60. A tuning with a fixed middle note of 62 on 19 divisions
    // gets row 3, since 2 / 0.632 is 3.17. A root-dependent one uses the degree wrapped into the
    // octave, so -1 becomes 18, and any other tuning is rooted at row 0.
    const auto rootRowFor = [&] (int degree)
    {
        if (tuning.kbmMiddleNote >= 0)
            return (int) std::round ((tuning.kbmMiddleNote - 60) / step);
        return tuning.rootDependent ? ((degree % division) + division) % division : 0;
    };
    bool changed = false;

    if (! points.has_value () && tuningsnap::hasOnePitch (note))
    {
        const int s = gridStep (note, degrees, grid, tuning, r);
        // A result of -1 means no root was found, and the note then serves as its own root, with
        // its step wrapped into 0 to division - 1.
        int u = rootDegreeAt (note.start, tuning, root, grid, bass, note, r);
        if (u == -1)
            u = ((s % division) + division) % division;
        const double target = gridRowPitch (degrees, grid, s, rootRowFor (u), r) - base;
        if (note.PP.empty ())
        {
            // A note without points sounds at offset 0, so a target within 1e-4 of that needs no
            // points. Otherwise two equal points at its start and end hold the whole note at the
            // target.
            if (std::abs (target) <= 1e-4)
                return false;
            sequence.insertPitchPointAt (note.id, 0.0, target);
            sequence.insertPitchPointAt (note.id, 1.0, target);
            return true;
        }
        // Points keep their times and all take the same value, so a flat note stays flat. The loop
        // reads the caller's copy of the note, which the moves do not alter.
        for (int i = 0; i < (int) note.PP.size (); ++i)
            if (std::abs (note.PP[(size_t) i].p - target) > 1e-4)
            {
                sequence.movePitchPoint (note.id, i, note.PP[(size_t) i].t, target);
                changed = true;
            }
        return changed;
    }

    // Reached by bent notes, and also by flat notes when particular points were named. Each point
    // is judged on its own pitch and on the root at its own beat, so one curve may land on degrees
    // of several roots.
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
                // Point times are fractions of the note's length: a note from beat 4 with length 2
                // has its point at t = 0.5 on beat 5. Its last point, on beat 6, sits on the
                // note's end, and that case is flagged to gridDegreeAt.
                const double beat = note.start + note.len * p.t;
                const bool endInclusive = note.len > 0.0 && beat >= note.endBeat () - 1e-9;
                // With no other note sounding at that beat, the point's own nearest step becomes
                // the root.
                if (otherNoteSoundsAt (bass, beat, note))
                    w = gridDegreeAt (bass, beat, grid, note.id, r, &tuning, endInclusive);
                else
                    w = (int) std::round ((v - r - 60.0) / step);
            }
        }
        const double P = 60.0 + rootRowFor (w) * step;
        // The distance above the root in cents, with the reference offset r taken out so that it
        // compares directly with the degree table.
        const double x = (v - r - P) * 100.0;
        double best = 0.0, bestDistance = std::numeric_limits<double>::max ();
        const int octave = (int) std::floor (x / 1200.0);
        // The nearest degree can lie across an octave edge, so the octaves on both sides are
        // searched too. At x = 1190 the octave is 0, yet degree 0 of the next one, at 1200, is
        // only 10 cents away. On a tie the first candidate tried is kept.
        for (int j = octave - 1; j <= octave + 1; ++j)
            for (const double d : degrees)
            {
                const double g = j * 1200.0 + d;
                if (std::abs (g - x) < bestDistance - 1e-9)
                    bestDistance = std::abs (g - x), best = g;
            }
        // Undoes the steps above. With 24 even degrees, root and base at 60 and r = 0, a point at
        // 0.68 has x = 68, picks 50 over 100 and gets the value 0.5.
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
// The one step that every retune here passes through. It returns whether the note changed, and
// false for an unknown id, for a note whose jif is 1 or more, or with no tuning loaded. The bass
// list is separate from the sequence, so the caller decides whether roots are read from before or
// after its own earlier changes.
bool retuneNote (const RollTuningSnap& snap, NoteSequence& sequence, int id, const std::vector<NoteData>& bass,
                 int root, const std::optional<std::vector<int>>& points = std::nullopt)
{
    NoteData note;
    if (! sequence.getNote (id, note) || note.jif >= 1 || ! snap.loadedPreset.has_value ())
        return false;
    const auto& tuning = *snap.loadedPreset;
    const double hz = snap.settings ().getTuneSnap ().hz;
    const int division = snap.pitchDivision ();
    if (twelveTet (division))
        return retuneNoteToPreset (sequence, id, tuning, bass, hz, root, points);
    return retuneOnDivision (sequence, note, bass, tuning, division, hz, root, points);
}

// The offset a note has with no tuning applied. On 12-TET it is the nearest whole semitone, so
// -0.14 gives 0 and 1.86 gives 2.
double plainGridOffset (const RollTuningSnap& snap, const NoteData& note)
{
    const double v = firstOffset (note);
    const int division = snap.pitchDivision ();
    if (twelveTet (division))
        return std::round (v);
    const double hz = snap.settings ().getTuneSnap ().hz;
    const auto& tuning = snap.loadedPreset;
    // Without a tuning the reference pitch alone shifts the grid: 432 Hz gives 12 * log2 (432 /
    // 440), about -0.318 semitones. Differences of up to 0.01 Hz from 440 count as none.
    const double d = tuning.has_value ()            ? tuning->referenceOffsetSemitones (hz)
                     : std::abs (hz - 440.0) > 0.01 ? 12.0 * std::log2 (hz / 440.0)
                                                    : 0.0;
    return gridSnapOffset (note, EdoGrid{division, 60.0}, d, tuning.has_value () ? &*tuning : nullptr);
}
} // namespace

int RollTuningSnap::countStaleTunedNotes ()
{
    const auto notes = parts.ctx.edits.sequence ().getNotesCopy ();
    const int division = pitchDivision ();
    const bool on = settings ().getTuneSnap ().on;
    // On an equal division the fit test below fails while nothing is loaded, so the tuning has to
    // be loaded before it is asked.
    if (on && ! twelveTet (division) && ! loadedPreset.has_value ())
        syncTuning ();
    if (on && tuningFitsPitchDivision ())
    {
        if (! loadedPreset.has_value ())
            syncTuning ();
        if (! loadedPreset.has_value ())
            return 0;
        // A trial run: the notes are retuned in a scratch sequence and compared with the
        // originals, so the roll's own sequence is untouched and the count follows the same rules
        // as a real retune.
        NoteSequence scratch;
        scratch.setNotes (notes);
        const int root = rootOverride (*this);
        for (const auto& n : notes)
            if (tuningsnap::hasOnePitch (n))
                retuneNote (*this, scratch, n.id, notes, root);
        int count = 0;
        for (const auto& n : notes)
        {
            NoteData tuned;
            if (n.jif >= 1 || ! tuningsnap::hasOnePitch (n) || ! scratch.getNote (n.id, tuned))
                continue;
            // Only flat notes get this far, so comparing the first offsets compares the whole
            // note.
            if (std::abs (firstOffset (tuned) - firstOffset (n)) > 1e-4)
                ++count;
        }
        return count;
    }
    // With the snap off or the tuning not fitting the grid, a note is stale when its points still
    // hold it off the plain grid. On 12-TET an offset of -0.14 counts and 2.0 does not; a note
    // without points cannot count.
    int count = 0;
    for (const auto& n : notes)
        if (n.jif < 1 && ! n.PP.empty () && tuningsnap::hasOnePitch (n)
            && std::abs (firstOffset (n) - plainGridOffset (*this, n)) > 1e-4)
            ++count;
    return count;
}

// Call it after loadedPreset and the settings are up to date, since the count depends on both.
// While the snap follows MTS-ESP no toast is shown, and the count is refreshed only when the modal
// is open.
void RollTuningSnap::updateTuningFollowHint ()
{
    const auto& snap = settings ().getTuneSnap ();
    if (! snap.on || snap.index != mtsEspTuningIndex)
    {
        modalState->staleTunedNoteCount = countStaleTunedNotes ();
        const int n = modalState->staleTunedNoteCount;
        if (! isOpen () && n > 0)
            parts.ctx.edits.showToast (
                plural (n, " note follows", " notes follow") + " the old tuning - open Tuning Snap to update", 3500);
    }
    else if (isOpen ())
        modalState->staleTunedNoteCount = countStaleTunedNotes ();
    parts.ctx.surface.repaint ();
}

void RollTuningSnap::setReferencePitch (double hz)
{
    auto snap = settings ().getTuneSnap ();
    // A value outside the range is moved to its edge, so 500 becomes 480. A value equal to the
    // current one stops here, without a repeated toast.
    const double value = juce::jlimit (380.0, 480.0, hz);
    if (std::abs (value - snap.hz) < 1e-9)
        return;
    snap.hz = value;
    settings ().setTuneSnap (snap);
    // Reads the value back from the settings, so it has to come after they are stored.
    mirrorReferencePitch ();
    updateTuningFollowHint ();
    parts.ctx.surface.repaint ();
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
    const double hz = settings ().getTuneSnap ().hz;
    // Item ids start at 1, as a result of 0 means that the menu was dismissed. A typed value such
    // as 441.3 matches no entry and leaves all eight unticked.
    for (int i = 0; i < 8; ++i)
        menu.addItem (i + 1, items[i].first, true, std::abs (hz - items[i].second) < 1e-6);
    menu.addSeparator ();
    menu.addItem (100, "Type a value...");
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    const auto area = parts.ctx.surface.localAreaToGlobal (modalState->reference.getSmallestIntegerContainer ());
    parts.menus.showMenu (
        menu, RollMenus::Kind::snap,
        [this, safe] (int result)
        {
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
        // The flag is set before hiding, because hiding a focused field can fire onFocusLost,
        // which would otherwise commit the abandoned text.
        referenceEntry->setVisible (false);
        parts.toolWindows.deleteLater (referenceEntry);
    }
    const auto accent = Theme::get ().accent ();
    referenceEntry = std::make_unique<juce::TextEditor> ();
    auto& field = *referenceEntry;
    field.setInputRestrictions (6, "0123456789.");
    field.setJustification (juce::Justification::centred);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0B1220));
    field.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::outlineColourId, accent);
    field.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    field.setText (juce::String (settings ().getTuneSnap ().hz, 1), juce::dontSendNotification);
    field.setBounds (modalState->reference.getSmallestIntegerContainer ());
    // Return is followed by a loss of focus: each field answers once.
    referenceEntryDone = std::make_shared<bool> (false);
    // Each callback holds its own field's flag. Comparing it with referenceEntryDone later tells
    // whether that field is still the current one.
    const auto done = referenceEntryDone;
    field.onReturnKey = [this, done] { finishReferenceEntry (done, true); };
    field.onFocusLost = [this, done] { finishReferenceEntry (done, true); };
    field.onEscapeKey = [this, done] { finishReferenceEntry (done, false); };
    parts.ctx.surface.addAndMakeVisible (field);
    // JUCE expects a component to be on screen when it asks for the keyboard focus.
    if (field.isShowing ())
        field.grabKeyboardFocus ();
    field.selectAll ();
}

void RollTuningSnap::finishReferenceEntry (const std::shared_ptr<bool>& done, bool commit)
{
    if (done == nullptr || *done || referenceEntry == nullptr || done != referenceEntryDone)
        return;
    *done = true;
    // The text is read before the field is handed over for deletion. That deletion is deferred
    // because this runs inside the field's own callback.
    const double value = referenceEntry->getText ().getDoubleValue ();
    referenceEntry->setVisible (false);
    parts.toolWindows.deleteLater (referenceEntry);
    // Text with no number in it, such as a lone point, reads as 0 and leaves the reference alone.
    // A small number is accepted and then limited, so 44 gives 380.
    if (commit && value > 0.0)
        setReferencePitch (value);
    parts.ctx.surface.repaint ();
}

// One command with two outcomes. With the snap off or the tuning not fitting, stale notes are
// first put back on the plain grid and the command ends there. If none are stale, a snap that was
// off is switched on and the run goes on to retune the flat notes; bent notes are only counted.
void RollTuningSnap::retuneToGrid ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& sequence = parts.ctx.edits.sequence ();
    const auto notes = sequence.getNotesCopy ();
    std::vector<int> flat;
    int bent = 0;
    for (const auto& n : notes)
        (tuningsnap::hasOnePitch (n) ? flat.push_back (n.id) : (void) ++bent);
    std::sort (flat.begin (), flat.end ());

    auto snap = settings ().getTuneSnap ();
    const int division = pitchDivision ();
    if (snap.on && ! loadedPreset.has_value ())
        syncTuning ();
    const bool misfit = snap.on && ! twelveTet (division)
                        && (! loadedPreset.has_value () || ! tuningFitsGrid (*loadedPreset, division));
    auto& stale = modalState->staleTunedNoteCount;

    if (! snap.on || misfit)
    {
        if (countStaleTunedNotes () > 0)
        {
            // Taken once, before the first move, so a single undo restores all the notes.
            sequence.pushUndoSnapshot ();
            int k = 0;
            {
                NoteSequence::BatchScope batch (sequence); // one publication for the whole reset
                for (const auto& n : notes)
                {
                    if (n.jif >= 1 || n.PP.empty () || ! tuningsnap::hasOnePitch (n))
                        continue;
                    const double offset = plainGridOffset (*this, n);
                    if (std::abs (firstOffset (n) - offset) <= 1e-4)
                        continue;
                    // Every point gets the same offset, which keeps the note flat, as hasOnePitch
                    // found it.
                    for (int i = 0; i < (int) n.PP.size (); ++i)
                        sequence.movePitchPoint (n.id, i, n.PP[(size_t) i].t, offset);
                    ++k;
                }
            }
            stale = 0;
            parts.ctx.edits.showToast ("Reset " + plural (k, " note", " notes")
                                           + (twelveTet (division)
                                                  ? juce::String (" to 12-TET")
                                                  : " to the " + juce::String (division) + "-EDO grid"),
                                       2500);
            parts.ctx.edits.syncFromModel ();
            parts.ctx.surface.repaint ();
            return;
        }
        if (! snap.on)
        {
            snap.on = true;
            settings ().setTuneSnap (snap);
            syncTuning ();
        }
    }

    if (! loadedPreset.has_value ())
        syncTuning ();
    if (twelveTet (division) || tuningFitsPitchDivision ())
    {
        if (flat.empty ())
        {
            parts.ctx.edits.showToast (
                bent > 0 ? "Only bent notes here - their drawn curves are kept" : "No notes to retune", 2500);
            parts.ctx.surface.repaint ();
            return;
        }
        // The fit test passes on 12-TET with nothing loaded, so this check is what allows
        // loadedPreset->name to be read below.
        if (! loadedPreset.has_value ())
        {
            parts.ctx.edits.showToast ("No tuning is loaded - choose one in Tuning Snap", 2500);
            parts.ctx.surface.repaint ();
            return;
        }
        // Comes after the early returns, so a call with nothing to retune leaves no empty undo
        // step.
        sequence.pushUndoSnapshot ();
        const int root = rootOverride (*this);
        {
            NoteSequence::BatchScope batch (sequence); // one publication for the whole retune
            // The copy taken at the start serves as the bass list for every note, so roots are
            // read from the pitches before the command and do not depend on the order of the ids.
            for (const int id : flat)
                retuneNote (*this, sequence, id, notes, root);
        }
        stale = 0;
        juce::String text = "Retuned " + plural ((int) flat.size (), " note to ", " notes to ") + loadedPreset->name;
        if (bent > 0)
            text << "  (" << bent << " bent kept as drawn)";
        parts.ctx.edits.showToast (text, 3000);
    }
    else
        parts.ctx.edits.showToast (edoGridHint (division), 3000);
    parts.ctx.edits.syncFromModel ();
    parts.ctx.surface.repaint ();
}

// Choosing a tuning also switches the snap on. The stale count comes after the sync because it
// compares the notes with the newly loaded tuning.
void RollTuningSnap::selectTuning (int index)
{
    auto snap = settings ().getTuneSnap ();
    snap.index = index;
    snap.on = true;
    settings ().setTuneSnap (snap);
    syncTuning ();
    parts.ctx.calls.updateKeysWidth ();
    updateTuningFollowHint ();
    parts.ctx.surface.repaint ();
}

void RollTuningSnap::setSnapOn (bool on)
{
    auto snap = settings ().getTuneSnap ();
    if (snap.on == on)
        return;
    snap.on = on;
    settings ().setTuneSnap (snap);
    // Switching off leaves loadedPreset in place; tuningApplies and the stale count look at the
    // switch themselves.
    if (on)
        syncTuning ();
    updateTuningFollowHint ();
    parts.ctx.calls.updateKeysWidth ();
    parts.ctx.surface.repaint ();
}

void RollTuningSnap::setRootSource (int source)
{
    auto snap = settings ().getTuneSnap ();
    snap.rootSource = source;
    settings ().setTuneSnap (snap);
    // This local hides the settings () method for the rest of the function, so the roll's own
    // value is stored before it. The application-wide copy is what rootOverride falls back on when
    // a roll's rootSource is negative.
    auto& settings = AppSettings::instance ();
    settings.set (&AppSettings::jiRootSource, source);
    settings.save ();
    updateTuningFollowHint ();
    parts.ctx.surface.repaint ();
}

// Changing the grid moves no notes by itself. It refreshes the stale count and, if there are
// notes, asks whether to conform them. Divisions outside 2 to 128 are ignored, and choosing the
// current division again asks nothing.
void RollTuningSnap::changePitchDivision (int divisions)
{
    if (divisions < 2 || divisions > 128)
        return;
    const int previous = pitchDivision ();
    parts.calls.setPitchDivision (divisions);
    parts.ctx.surface.repaint ();
    if (previous == divisions)
        return;

    modalState->staleTunedNoteCount = countStaleTunedNotes ();
    if (parts.ctx.edits.sequence ().getNotesCopy ().empty ())
        return;
    auto& windows = parts.toolWindows;
    // The earlier question loses its callback first, so it cannot answer for the old grid while it
    // waits to be deleted.
    if (auto* old = dynamic_cast<ConfirmDialog*> (windows.confirmDialog.get ()))
        old->onResult = nullptr;
    parts.toolWindows.deleteLater (windows.confirmDialog);
    const auto name = gridName (divisions);
    auto dialog = std::make_unique<ConfirmDialog> (
        "Grid changed to " + name,
        "Keep everything sounding as it is, or conform existing notes to the nearest " + name
            + " degree?  Conform is one undoable step; pitch curves ride along unchanged.",
        "Conform notes", 0, "Don't conform");
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    dialog->onResult = [this, safe] (bool conform)
    {
        if (safe == nullptr)
            return;
        if (conform)
        {
            parts.calls.conformNotesToDivision ();
            parts.ctx.edits.syncFromModel ();
            modalState->staleTunedNoteCount = countStaleTunedNotes ();
        }
        // The dialog is still running its own callback at this point, so its deletion is deferred.
        parts.toolWindows.deleteLater (parts.toolWindows.confirmDialog);
        parts.ctx.surface.repaint ();
    };
    auto* shown = dialog.get ();
    windows.confirmDialog = std::move (dialog);
    parts.ctx.surface.addAndMakeVisible (shown);
    shown->setBounds (parts.ctx.surface.getLocalBounds ());
    shown->toFront (true);
}

void RollTuningSnap::conformNotesToDivision ()
{
    auto& sequence = parts.ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    // Walks a copy, since moveNote and setNoteFineTune change the sequence during the loop.
    for (const auto& n : sequence.getNotesCopy ())
    {
        const double d = snapPitchToDivision (n.nn + n.mp, pitchDivision ());
        // Splits the snapped pitch into a key and a fine tune. On 19 divisions pitch 61 becomes
        // 61.263, stored as key 61 with 0.263; on 24 divisions 60.5 rounds up to key 61 with -0.5.
        // Pitch points are relative to the note, so its curve moves with it.
        const int e = juce::jlimit (0, 127, (int) std::round (d));
        sequence.moveNote (n.id, e, std::max (n.start, 0.0));
        sequence.setNoteFineTune (n.id, juce::jlimit (-0.5, 0.5, d - e));
    }
}

//============================================================================== gestures
void tuningsnap::retuneForRootChange (RollTuningSnap& snap, int noteId)
{
    if (! snap.settings ().getTuneSnap ().on)
        return;
    // If the tuning had to be loaded just now, only the note itself is retuned and the notes
    // around it are left as they are.
    const bool wasLoaded = snap.loadedPreset.has_value ();
    if (! wasLoaded)
        snap.syncTuning ();
    if (! snap.loadedPreset.has_value () || ! snap.tuningFitsPitchDivision ())
        return;
    auto& sequence = snap.parts.ctx.edits.sequence ();
    const auto notes = sequence.getNotesCopy ();
    const int root = rootOverride (snap);
    retuneNote (snap, sequence, noteId, notes, root);
    NoteData note;
    if (! wasLoaded || ! sequence.getNote (noteId, note))
        return;
    // The notes sounding with it may have a new bass; only a tuning that follows the bass moves them.
    if (! snap.loadedPreset->rootDependent || root >= 0)
        return;
    // The copy is taken again for each neighbour, so one retuned earlier in the loop is already at
    // its new pitch when it acts as a bass. Overlap is strict: a note starting at beat 4 does not
    // sound with one that ends there.
    for (const auto& other : sequence.getNotesCopy ())
        if (other.id != noteId && other.start < note.endBeat () && other.endBeat () > note.start
            && tuningsnap::hasOnePitch (other))
            retuneNote (snap, sequence, other.id, sequence.getNotesCopy (), -1);
}

void tuningsnap::retuneNotesInSpan (RollTuningSnap& snap, double from, double to, const std::set<int>& leaveOut)
{
    // Written as a negation so that an inverted span, which retuneNoteSet passes when none of its
    // ids exist, and a NaN bound are both refused.
    if (! snap.settings ().getTuneSnap ().on || ! (from < to))
        return;
    if (! snap.loadedPreset.has_value ())
        snap.syncTuning ();
    // Other tunings, and those with a fixed root, do not depend on the bass, so a moved bass
    // leaves their notes where they are.
    if (! snap.loadedPreset.has_value () || ! snap.tuningFitsPitchDivision () || ! snap.loadedPreset->rootDependent
        || rootOverride (snap) >= 0)
        return;
    auto& sequence = snap.parts.ctx.edits.sequence ();
    for (const auto& note : sequence.getNotesCopy ())
        if (leaveOut.count (note.id) == 0 && from < note.endBeat () && to > note.start
            && tuningsnap::hasOnePitch (note))
            retuneNote (snap, sequence, note.id, sequence.getNotesCopy (), -1);
}

// Tells, in semitones, how much further the tuning moves other than source. If it lowers other by
// 14 cents and leaves source in place, the result is -0.14. Without an applying tuning it is 0.
double tuningsnap::tuningOffsetBetween (const RollTuningSnap& snap, const NoteData& source, const NoteData& other)
{
    const auto& preset = snap.loadedPreset;
    if (! preset.has_value () || ! snap.tuningApplies ())
        return 0.0;
    const auto& tuning = *preset;
    const double hz = snap.settings ().getTuneSnap ().hz;
    const int fixed = rootOverride (snap);
    // With no fixed root the source acts as the root, through the pitch class of its key after
    // snapping to the scale.
    const int key = fixed >= 0 ? fixed : ((snap.parts.calls.snapPitchToScale (source.nn) % 12) + 12) % 12;
    const int division = snap.pitchDivision ();
    const auto micro = [] (const NoteData& n) { return std::isfinite (n.mp) ? n.mp : 0.0; };
    if (twelveTet (division))
        return (tuning.centsOffset (other.nn, key, hz) - tuning.centsOffset (source.nn, key, hz)) / 100.0;

    const EdoGrid grid{division, 60.0};
    const double step = grid.step (), shift = tuning.referenceOffsetSemitones (hz);
    const auto degrees = tuning.degreeCents (division);
    const auto degreeOf = [&] (const NoteData& n) { return (int) std::lround ((n.nn + micro (n) - 60.0) / step); };
    int rootRow = 0;
    if (tuning.kbmMiddleNote >= 0)
        rootRow = (int) std::lround ((tuning.kbmMiddleNote - 60) / step);
    else if (tuning.rootDependent)
        rootRow = fixed >= 0 ? grid.nearestDegree (fixed) : degreeOf (source);
    const auto deviation = [&] (const NoteData& n)
    { return gridRowPitch (degrees, grid, degreeOf (n), rootRow, shift) - (n.nn + micro (n)); };
    return deviation (other) - deviation (source);
}

// Unlike the gestures, this checks neither the switch nor the fit and loads nothing. The caller
// names the sequence, which need not be the roll's own, and gets false when no tuning is loaded.
bool tuningsnap::retuneNoteIn (const RollTuningSnap& snap, NoteSequence& sequence, int id)
{
    return retuneNote (snap, sequence, id, sequence.getNotesCopy (), rootOverride (snap));
}

int tuningsnap::fixedTuningRoot (const RollTuningSnap& snap)
{
    return rootOverride (snap);
}

void tuningsnap::retuneNoteSet (RollTuningSnap& snap, const std::set<int>& ids)
{
    if (! snap.settings ().getTuneSnap ().on || ids.empty ())
        return;
    if (! snap.loadedPreset.has_value ())
        snap.syncTuning ();
    if (! snap.loadedPreset.has_value () || ! snap.tuningFitsPitchDivision ())
        return;
    auto& sequence = snap.parts.ctx.edits.sequence ();
    const auto notes = sequence.getNotesCopy ();
    const int root = rootOverride (snap);
    // The bounds start inverted and grow to cover the retuned notes. Ids that are not in the
    // sequence add nothing, so a set of only such ids leaves them inverted.
    double from = std::numeric_limits<double>::max (), to = std::numeric_limits<double>::lowest ();
    for (const int id : ids)
    {
        retuneNote (snap, sequence, id, notes, root);
        NoteData note;
        if (sequence.getNote (id, note))
            from = std::min (from, note.start), to = std::max (to, note.endBeat ());
    }
    // Notes whose bass moved with the set follow it.
    retuneNotesInSpan (snap, from, to, ids);
}

// A note without points counts as having one pitch, and the loop then never touches front ().
// Points at 0.14 and 0.14 are flat; 0 and 0.5 make a bent note.
bool tuningsnap::hasOnePitch (const NoteData& note) noexcept
{
    for (const auto& p : note.PP)
        if (std::abs (p.p - note.PP.front ().p) > 1e-6)
            return false;
    return true;
}

// The result says whether points or segments were selected, not whether a pitch changed: it is
// true even with the snap off.
bool tuningsnap::retuneSelectedPoints (RollTuningSnap& snap)
{
    const auto& view = snap.parts.ctx.view;
    if (view.selectedPoints.empty () && view.selectedSegments.empty ())
        return false;
    // Works on a copy, so the selection shown in the roll stays as it is. Segment 2 joins points 2
    // and 3, and the set drops duplicates when point 2 is selected as well.
    auto points = view.selectedPoints;
    for (const auto& [id, segment] : view.selectedSegments)
        points.insert ({id, segment}), points.insert ({id, segment + 1});
    retunePitchPoints (snap, points);
    return true;
}

void tuningsnap::retunePitchPoints (RollTuningSnap& snap, const std::set<std::pair<int, int>>& points)
{
    if (! snap.settings ().getTuneSnap ().on || points.empty ())
        return;
    if (! snap.loadedPreset.has_value ())
        snap.syncTuning ();
    if (! snap.loadedPreset.has_value () || ! snap.tuningFitsPitchDivision ())
        return;
    // Grouped by note, so each note is retuned once with all its points. Negative ids and indices
    // are dropped here.
    std::map<int, std::vector<int>> byNote;
    for (const auto& [id, index] : points)
        if (id >= 0 && index >= 0)
            byNote[id].push_back (index);
    auto& sequence = snap.parts.ctx.edits.sequence ();
    const auto notes = sequence.getNotesCopy ();
    const int root = rootOverride (snap);
    for (const auto& [id, indices] : byNote)
        retuneNote (snap, sequence, id, notes, root, indices);
}

void tuningsnap::retunePointAt (RollTuningSnap& snap, int noteId, double time)
{
    if (! snap.settings ().getTuneSnap ().on)
        return;
    NoteData note;
    if (! snap.parts.ctx.edits.sequence ().getNote (noteId, note))
        return;
    int best = -1;
    // Also serves as the tolerance: a point has to lie within 1e-6 of the given time, which is a
    // fraction of the note's length like the points' own times. If none does, nothing is retuned.
    double bestDistance = 1e-6;
    for (int i = 0; i < (int) note.PP.size (); ++i)
        if (const double d = std::abs (note.PP[(size_t) i].t - time); d < bestDistance)
            best = i, bestDistance = d;
    if (best >= 0)
        retunePitchPoints (snap, {{noteId, best}});
}

//============================================================================== the modal
void RollTuningSnap::open ()
{
    parts.ctx.panels.tuningSnapModalOpen = true;
    parts.ctx.surface.repaint ();
}

void RollTuningSnap::close ()
{
    parts.ctx.panels.tuningSnapModalOpen = false;
    parts.ctx.surface.repaint ();
}

bool RollTuningSnap::isOpen () const noexcept
{
    return parts.ctx.panels.tuningSnapModalOpen;
}

//============================================================================== key auditions
int tuningsnap::tuningBendForNote (RollTuningSnap& snap, int n)
{
    // The middle of the 14-bit bend range, meaning no bend. It is returned whenever no tuning
    // applies, so the key then sounds untuned.
    constexpr int centre = 8192;
    if (! snap.settings ().getTuneSnap ().on)
        return centre;
    if (! snap.loadedPreset.has_value ())
        snap.syncTuning ();
    if (! snap.loadedPreset.has_value () || ! snap.tuningFitsPitchDivision ())
        return centre;
    const auto& tuning = *snap.loadedPreset;
    const double hz = snap.settings ().getTuneSnap ().hz, shift = tuning.referenceOffsetSemitones (hz);
    const auto& view = snap.parts.ctx.view;
    const double playhead = view.playheadBeat.load ();
    // The root is looked up at the playhead while playing, and otherwise at the playhead marker.
    const double t = view.isPlaying.load () && playhead >= 0.0 ? playhead : snap.settings ().playheadMarker;
    const auto& notes = snap.parts.ctx.view.notes;
    const int fixedRoot = rootOverride (snap);
    const int division = snap.pitchDivision ();

    double offset = 0.0;
    if (twelveTet (division))
    {
        const int k = ((n % 12) + 12) % 12;
        // The key is its own root unless the tuning depends on one. A fixed root comes next, and
        // failing that the pitch sounding at t, which is asked for only when some note covers that
        // beat.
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
        NoteData none;
        none.id = -1;
        none.start = t;
        int h = rootDegreeAt (t, tuning, fixedRoot, grid, notes, none, shift);
        if (h < 0)
            h = ((s % division) + division) % division;
        const int o = tuning.kbmMiddleNote >= 0 ? (int) std::lround ((tuning.kbmMiddleNote - 60) / step)
                      : tuning.rootDependent    ? ((h % division) + division) % division
                                                : 0;
        // The tuned pitch minus the key's own, so the bend carries only the difference.
        offset = gridRowPitch (degrees, grid, s, o, shift) - n;
    }
    // With 4096 units to a semitone, an offset of -0.14 gives 8192 - 573 = 7619. Offsets beyond
    // the bend range stop at its ends.
    return juce::jlimit (0, 16383, centre + (int) std::lround (snap.parts.calls.pitchBendUnitsPerSemitone () * offset));
}

} // namespace quirkstave
