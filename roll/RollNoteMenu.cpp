/*
 * Builds the context menu for a clicked note and carries out the item chosen from it.
 * showNoteContextMenu takes the pending request, makeContext records what lay under the click,
 * buildMenu turns that and the roll's state into items, and the result comes back to
 * runNoteMenuCommand with the same context. The item ids are the link between building and
 * running, so a new item needs its id handled on both sides. Three small helpers decide which
 * notes a command touches, and they differ when the clicked note lies outside the selection. Model
 * edits made here push an undo snapshot first, change the sequence, then call syncFromModel so
 * that the roll's cached notes match.
 */
#include "roll/RollNoteMenu.h"
#include "model/NoteIdRemapper.h"
#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "roll/RollRatioTuning.h"
#include "roll/pointer/RollHitTests.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"
#include "tools/edits/DuplicateNotes.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// Item ids start at 1 because a JUCE popup menu reports 0 when it is dismissed. Two ids open a
// range instead of naming one item: opacity uses 30 to 35 and the output channel uses 9100 to
// 9115. Ids from 30000 to 31999 are routed to the extensions, so a fixed item must stay out of all
// three ranges.
enum MenuId
{
    deleteId = 1,
    arpId = 2,
    tuneJiId = 3,
    ghostId = 4,
    followId = 5,
    changeDesignId = 6,
    defaultDesignId = 7,
    newLfoId = 8,
    simplifyId = 9,
    setPitchId = 10,
    editLfoId = 11,
    bakeLfoId = 12,
    unisonId = 13,
    deleteLfoId = 14,
    pastePitchId = 15,
    copyId = 16,
    cutId = 17,
    pasteId = 18,
    editChopId = 20,
    bakeChopId = 21,
    deleteChopId = 22,
    chopId = 23,
    chopRhythmId = 24,
    alignId = 25,
    standardMidiId = 26,
    savePatternId = 27,
    opacityFirstId = 30,
    opacityResetId = 35,
    copyPitchId = 40,
    vibratoToLfoId = 48,
    polishId = 49,
    freeTransformId = 50,
    duplicateId = 51,
    duplicateLinkedId = 52,
    quantizeId = 53,
    adjustTimingId = 54,
    removePointsId = 55,
    joinPointsId = 60,
    underneathId = 61,
    removeDuplicatesId = 62,
    soloId = 70,
    tuneFromId = 80,
    removeRatioId = 81,
    channelAutoId = 9100
};

// Indexed by result - opacityFirstId, so the order must match the percent labels in buildMenu. The
// sixth entry belongs to opacityResetId: 35 - 30 = 5 gives 1.0, the same as the 100% item.
constexpr float opacityValues[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.1f, 1.0f};

// A time range chosen on the ruler (an empty one is no range).
bool rulerSelectionActive (const PianoRollEditor& roll)
{
    const auto& selection = roll.ruler.selection;
    return selection.exists && selection.end > selection.start;
}

juce::String countText (int n)
{
    return juce::String (n) + (n == 1 ? " note" : " notes");
}

// The notes the painter draws last: the selection and the primary note. The duplicates are
// decided by the same order, so the menu hides and keeps what the roll shows hidden and kept.
std::set<int> drawnAsSelected (const RollView& view)
{
    // This is a copy, so adding the primary note leaves the view's own selection as it was. A
    // focusedNoteId of -1 means no primary note and adds nothing.
    auto ids = view.selectedNoteIds;
    if (view.focusedNoteId > 0)
        ids.insert (view.focusedNoteId);
    return ids;
}

// Linear search by id that returns null when the id is gone. The pointer leads into the vector
// itself, so it must not be kept across anything that rebuilds the list; editLfo syncs first and
// looks the note up afterwards for this reason.
const NoteData* findCached (const std::vector<NoteData>& notes, int id)
{
    const auto found = std::find_if (notes.begin (), notes.end (), [id] (const NoteData& n) { return n.id == id; });
    return found != notes.end () ? &*found : nullptr;
}

/** A menu that never starts with a separator nor has two in a row. */
struct MenuBuilder
{
    juce::PopupMenu menu;
    // Starts as true, so a separator asked for before the first item is dropped.
    bool lastWasSeparator = true;

    void item (int id, const juce::String& text, bool enabled = true, bool ticked = false)
    {
        menu.addItem (id, text, enabled, ticked);
        lastWasSeparator = false;
    }

    void separator ()
    {
        if (! lastWasSeparator)
            menu.addSeparator ();
        // Set even when the separator was skipped, so sections can call separator() without
        // knowing whether the section before them added anything. A separator at the very end is
        // not filtered out.
        lastWasSeparator = true;
    }

    void subMenu (const juce::String& text, const juce::PopupMenu& sub)
    {
        menu.addSubMenu (text, sub);
        lastWasSeparator = false;
    }
};
} // namespace

// Number of notes shown in the item texts. With nothing selected the menu speaks of the clicked
// note, so the result is at least 1 and the text reads "Delete 1 note" rather than "Delete 0
// notes".
int RollNoteMenu::selectedCount () const
{
    return std::max (1, (int) roll.rollView.selectedNoteIds.size ());
}

// The selection plus the clicked note, without duplicates and in ascending id order because of the
// set. With {3, 5} selected and a click on 8 this gives {3, 5, 8}, where selectionOrClicked gives
// {3, 5} and noteMenuTargets gives {8}. A negative id adds nothing.
std::vector<int> RollNoteMenu::targets (int clickedId) const
{
    std::set<int> ids (roll.rollView.selectedNoteIds);

    if (clickedId >= 0)
        ids.insert (clickedId);

    return {ids.begin (), ids.end ()};
}

// A non-empty selection wins even if the clicked note is not part of it; the clicked note counts
// only when nothing is selected. The result is empty if there is no selection and the id is
// negative.
std::vector<int> RollNoteMenu::selectionOrClicked (int clickedId) const
{
    const auto& selected = roll.rollView.selectedNoteIds;

    if (! selected.empty ())
        return {selected.begin (), selected.end ()};

    return clickedId >= 0 ? std::vector<int>{clickedId} : std::vector<int>{};
}

// A click inside the selection means the whole selection, a click outside it means just the
// clicked note. Unlike the two helpers above, there is no check for a negative id here, so the
// caller must pass a real note.
std::vector<int> RollNoteMenu::noteMenuTargets (int clickedId) const
{
    const auto& selected = roll.rollView.selectedNoteIds;

    if (selected.count (clickedId) != 0)
        return {selected.begin (), selected.end ()};

    return {clickedId};
}

// Makes the note the whole selection unless it is already selected. In that case a selection of
// several notes stays as it is, so the dialogs opened after this call can still work on the group.
void RollNoteMenu::selectAlone (int id)
{
    auto& view = roll.rollView;

    if (view.selectedNoteIds.count (id) == 0)
    {
        view.selectedNoteIds = {id};
        view.focusedNoteId = id;
    }
}

// Works out everything that depends on the click position once, before the menu opens. The
// commands use these stored values later, when the mouse has moved elsewhere.
NoteMenuContext RollNoteMenu::makeContext (int noteId, float x, float y) const
{
    NoteMenuContext context;
    context.noteId = noteId;
    context.roll = &roll;
    const auto& geometry = roll.rollView.geometry;

    if (const auto* note = findCached (roll.getNotes (), noteId))
    {
        const double width = geometry.pixelsPerBeat () * note->len;
        // Click position as a fraction of the note's length, the same 0 to 1 scale as the t of
        // pitch points and the t0 and t1 of LFOs. On a note drawn from x = 100 with a width of
        // 200, a click at 150 gives 0.25. A note without width gives 0 instead of dividing by
        // zero.
        const double r = width > 0.0 ? std::clamp ((x - geometry.beatToX (note->start)) / width, 0.0, 1.0) : 0.0;
        const auto& points = note->PP;
        int enclosing = -1;

        // Finds the pair of neighbouring points around the click. With points at 0, 0.4 and 1 and
        // r = 0.5 the result is 1, meaning points 1 and 2. Both ends are inclusive, so a click
        // exactly on 0.4 goes to the earlier segment.
        for (int i = 0; i + 1 < (int) points.size (); ++i)
            if (points[(std::size_t) i].t <= r && r <= points[(std::size_t) i + 1].t)
            {
                enclosing = i;
                break;
            }

        // Fewer than two points form no segment. The span 0 to 1 then refers to points that may
        // not exist yet; wholeNoteSegment tells the new-LFO command to create them before it opens
        // its dialog.
        if (points.size () < 2)
        {
            context.segmentStart = 0;
            context.segmentEnd = 1;
            context.wholeNoteSegment = true;
        }
        else if (enclosing >= 0)
        {
            context.segmentStart = enclosing;
            context.segmentEnd = enclosing + 1;
        }
        else
        {
            // The click is before the first point or after the last one, so the span covers the
            // whole curve.
            context.segmentStart = 0;
            context.segmentEnd = (int) points.size () - 1;
        }

        // Kept apart from segmentStart and segmentEnd because there is no fallback here: the chop
        // dialog gets a segment only if the click really lay on one, otherwise the context's
        // initial values.
        if (points.size () >= 2 && enclosing >= 0)
        {
            context.clickSegmentStart = enclosing;
            context.clickSegmentEnd = enclosing + 1;
        }

        // When LFO spans overlap, the first one in the list that covers the click is taken.
        for (int i = 0; i < (int) note->LFO.size (); ++i)
            if (note->LFO[(std::size_t) i].t0 <= r && r <= note->LFO[(std::size_t) i].t1)
            {
                context.lfoIndex = i;
                break;
            }
    }

    // The first note drawn under a duplicate of itself that holds the click.
    roll.updateOverlapSets ();
    // Read after updateOverlapSets, so that the ids fit the notes and selection of this moment and
    // not those of an earlier paint.
    const auto& hidden = roll.painter.hiddenDuplicateIds;
    context.hiddenDuplicates = ! hidden.empty ();
    for (const auto& note : roll.getNotes ())
        if (hidden.count (note.id) > 0 && hit::noteContainsPoint (roll.rollView, note, x, y, false))
        {
            context.underneathId = note.id;
            break;
        }

    context.clickBeat = geometry.xToBeat (x);
    context.clickNoteNumber = geometry.yToNoteNumber (y);
    return context;
}

// Builds the items from the context and the current state without changing the selection or the
// notes. Several texts repeat a test that the command makes again when it runs, such as the ruler
// selection for duplicating or the count of two for removing duplicates; change both places
// together or the menu will promise something else than it does.
juce::PopupMenu RollNoteMenu::buildMenu (const NoteMenuContext& context) const
{
    const auto& view = roll.rollView;
    const auto& notes = roll.getNotes ();
    const NoteData* clicked = findCached (notes, context.noteId);
    const int n = selectedCount ();
    const juce::String counted = countText (n);
    const auto& shortcuts = ShortcutRegistry::instance ();

    bool pitchPoints = false, ratioLinked = false, ghostSelected = false;

    for (const auto& note : notes)
    {
        // The pitch and ratio items look at the clicked note as well as the selection, because
        // their commands include the clicked note too.
        const bool involved = note.id == context.noteId || view.selectedNoteIds.count (note.id) != 0;
        pitchPoints = pitchPoints || (involved && ! note.PP.empty ());
        ratioLinked = ratioLinked || (involved && note.jif > 0);
        ghostSelected = ghostSelected || (view.selectedNoteIds.count (note.id) != 0 && note.ghosted);
    }

    MenuBuilder b;

    if (view.selectedPoints.size () >= 2)
    {
        b.item (joinPointsId, "Join Points  (" + shortcuts.bindingKeyText (7) + ")");
        b.separator ();
    }

    // The clicked note itself is ruled out, since selecting it again would not bring up another
    // note.
    const bool underneath = context.underneathId >= 0 && context.underneathId != context.noteId;
    if (underneath)
        b.item (underneathId, "Select note underneath");
    if (context.hiddenDuplicates)
        b.item (removeDuplicatesId, n >= 2 ? "Remove duplicates in selection" : "Remove duplicate notes");
    if (underneath || context.hiddenDuplicates)
        b.separator ();

    b.item (copyId, "Copy  (Ctrl+C)");
    b.item (cutId, "Cut  (Ctrl+X)");
    b.item (pasteId, "Paste  (Ctrl+V)", ! roll.editCommands.noteClipboard.empty ());
    // Uses the same test as duplicate(), so the text names the place where the copies will really
    // start.
    const juce::String duplicateText = rulerSelectionActive (roll) ? "Duplicate to Ruler Selection" : "Duplicate After";
    b.item (duplicateId, duplicateText);
    b.item (duplicateLinkedId, duplicateText + "  (Smart-Linked)");
    b.item (deleteId, "Delete " + counted);
    b.separator ();

    b.item (setPitchId, "Set Pitch...");

    if (n >= 2)
        b.item (tuneJiId, "Tune " + juce::String (n) + " notes (JI)");

    b.item (tuneFromId, "Tune from...  (just ratios)");

    if (ratioLinked)
        b.item (removeRatioId, "Remove Ratio Tuning");

    b.item (copyPitchId, "Copy Pitch");
    // A negative copiedPitch disables the item; 0.0 counts as a valid pitch.
    b.item (pastePitchId, "Paste Pitch", roll.pitchOps.copiedPitch >= 0.0);

    juce::PopupMenu points;
    points.addItem (simplifyId, "Simplify Pitch Points  (Ctrl+Q)");
    points.addItem (polishId, "Polish Take", pitchPoints);
    points.addItem (vibratoToLfoId, "Convert vibrato to LFO", pitchPoints);
    points.addItem (alignId, "Align Note-On  (N)", pitchPoints);
    points.addItem (removePointsId, "Remove Pitch Points", pitchPoints);
    points.addItem (standardMidiId, "Convert to Standard MIDI", pitchPoints);
    b.subMenu ("Pitch Points", points);
    b.separator ();

    // An LFO under the click replaces the item for making a new one. The clicked note may be
    // missing from the cached list, and then neither group is shown.
    if (context.lfoIndex >= 0)
    {
        b.item (editLfoId, "Edit LFO...");
        b.item (bakeLfoId, "Bake LFO to Points");
        b.item (deleteLfoId, "Delete LFO");
    }
    else if (clicked != nullptr)
    {
        b.item (newLfoId, "LFO...  (Ctrl+L)");
    }

    if (clicked != nullptr && clicked->hasChop)
    {
        b.item (editChopId, "Edit Chop...");
        b.item (bakeChopId, "Bake Chop");
        b.item (deleteChopId, "Delete Chop");
    }
    else
    {
        // An unbound Chop key reads "()" like the other shortcut items, not "(Ctrl+)".
        const auto chopKey = shortcuts.bindingKeyText (11);
        b.item (chopId, "Chop...  (" + (chopKey.isEmpty () ? juce::String () : "Ctrl+" + chopKey) + ")");
    }

    b.item (arpId, "Arpeggiate " + counted);
    b.item (unisonId, "Detuned Unison...  (" + shortcuts.bindingKeyText (12) + ")");
    b.separator ();

    b.item (quantizeId, "Quantize...  (Shift+Q)");
    b.item (adjustTimingId, "Adjust Timing...  (Ctrl+Shift+T)");
    b.item (freeTransformId,
            AppSettings::instance ().freeTransformShortcut ? "Free Transform...  (Ctrl+T)" : "Free Transform...");
    b.separator ();

    b.item (changeDesignId,
            n >= 2 ? "Change Design (" + juce::String (n) + " notes)..." : juce::String ("Change Design..."));
    b.item (defaultDesignId, "Use Default Design");

    const float opacity = clicked != nullptr ? clicked->opac : 1.0f;
    juce::PopupMenu opacityMenu;
    const char* percents[] = {"100%", "75%", "50%", "25%", "10%"};

    // The tick goes to the step within 0.01 of the clicked note's opacity. 0.75 ticks the second
    // item, while a value such as 0.6 ticks none.
    for (int i = 0; i < 5; ++i)
        opacityMenu.addItem (opacityFirstId + i, percents[i], true, std::abs (opacity - opacityValues[i]) <= 0.01f);

    opacityMenu.addSeparator ();
    opacityMenu.addItem (opacityResetId, "Reset to Full", opacity < 0.999f);
    b.subMenu ("Opacity", opacityMenu);
    b.separator ();

    b.item (ghostId, (ghostSelected ? "Unghost " : "Ghost ") + counted);
    b.item (soloId, roll.gestures.soloMenuLabel (context.noteId));

    // Channel 0 stands for Auto, which is also what a clicked note that was not found shows. The
    // item id is channelAutoId plus the channel, so channel 3 is 9103.
    const int channel = clicked != nullptr ? clicked->och : 0;
    juce::PopupMenu channels;
    channels.addItem (channelAutoId, "Auto", true, channel == 0);
    channels.addSeparator ();

    for (int c = 1; c <= 15; ++c)
        channels.addItem (channelAutoId + c, "Channel " + juce::String (c), true, channel == c);

    b.subMenu (channel == 0 ? juce::String ("Channel") : "Channel  (" + juce::String (channel) + ")", channels);
    const bool following = view.followMode == 3 && roll.followNoteId == context.noteId;
    b.item (followId, following ? "Stop Following Note" : "Follow Note");
    b.separator ();

    b.item (savePatternId, "Save as Pattern...");
    b.item (chopRhythmId, "Save as Chop Rhythm...");
    // These items go straight into the menu, past the builder's separator tracking. This works
    // because nothing is added through the builder afterwards.
    roll.addExtensionNoteMenuItems (b.menu);
    return b.menu;
}

void RollMenus::showNoteContextMenu ()
{
    ++noteMenuRequests;
    parts.noteMenu.showNoteContextMenu ();
}

// Opens the menu for the request stored in pending. The choice arrives later through a callback,
// so everything the command needs travels in the captured context.
void RollNoteMenu::showNoteContextMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto request = pending;
    // Cleared before the checks, so one request opens at most one menu and an unusable one does
    // not linger for the next call.
    pending = {};

    if (! request.requested || request.noteId < 0)
        return;

    const auto context = makeContext (request.noteId, request.x, request.y);
    auto menu = buildMenu (context);
    // The editor may be destroyed while the menu is open. SafePointer then turns null and the
    // callback does nothing, instead of calling into a dead object.
    juce::Component::SafePointer<PianoRollEditor> safeRoll (&roll);
    auto onResult = [safeRoll, context] (int result)
    {
        if (auto* r = safeRoll.getComponent ())
            r->noteMenu.runNoteMenuCommand (context, result);
    };

    if (menuShownOverride)
    {
        menuShownOverride (menu, std::move (onResult));
        return;
    }

    // Shown the way every roll menu is: one path, and the one a test replaces.
    const auto screen = roll.localPointToGlobal (juce::Point<float> (request.x, request.y)).roundToInt ();
    roll.menus.showMenu (menu, RollMenus::Kind::note, std::move (onResult),
                         juce::Rectangle<int> (screen.x, screen.y, 1, 1));
}

// Hands the ids to the clipboard along with the earliest start among them. For notes at beats 4
// and 2.5 that is 2.5.
void RollNoteMenu::copyNotes (int clickedId)
{
    const auto ids = selectionOrClicked (clickedId);
    double s0 = 1e9;
    for (const auto& note : roll.getNotes ())
        if (std::find (ids.begin (), ids.end (), note.id) != ids.end ())
            s0 = std::min (s0, note.start);
    roll.editCommands.copyNotes ({ids.begin (), ids.end ()}, s0);
}

// Removes the notes as one undo step and leaves nothing selected.
void RollNoteMenu::deleteNotes (const std::vector<int>& ids)
{
    auto& sequence = roll.getSequence ();
    sequence.pushUndoSnapshot ();
    // Called while the notes are still in the sequence; after the edit their ids would no longer
    // lead to a note.
    roll.spawnDeletePopForIds ({ids.begin (), ids.end ()});
    {
        NoteSequence::ScopedEdit edit (sequence);
        edit.removeNotes ({ids.begin (), ids.end ()});
        edit.publish ();
    }
    auto& view = roll.rollView;
    // Selection, primary note and selected points could all refer to removed notes, so they are
    // reset before the roll syncs and repaints.
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    view.selectedPoints.clear ();
    roll.syncFromModel ();
    roll.repaint ();
}

void RollNoteMenu::paste ()
{
    roll.editCommands.pasteNotesAtPlayhead (false);
}

// Copies the notes as a group, keeping their distances, and selects the copies. The group is
// shifted by d, the distance from its earliest start to the target beat.
void RollNoteMenu::duplicate (int clickedId, bool smartLinked)
{
    const auto ids = selectionOrClicked (clickedId);
    double s0 = 1e18, e0 = -1e18;
    std::vector<NoteData> sources;

    // The notes are copied out first, so the loop that adds to the sequence does not depend on the
    // roll's cached list.
    for (const auto& note : roll.getNotes ())
        if (std::find (ids.begin (), ids.end (), note.id) != ids.end ())
        {
            s0 = std::min (s0, note.start);
            e0 = std::max (e0, note.endBeat ());
            sources.push_back (note);
        }

    // If no note matched, the start values 1e18 and -1e18 are still in place and this returns. It
    // comes before the undo snapshot, so a call without effect leaves no empty undo step.
    if (! (e0 > s0))
        return;

    auto& view = roll.rollView;
    // With a time selection on the ruler the copies start where it ends.
    const double d = (rulerSelectionActive (roll) ? roll.ruler.selection.end : e0) - s0;
    auto& sequence = roll.getSequence ();
    sequence.pushUndoSnapshot ();
    // One remapper serves the whole group, so ids are mapped in the same context for all the
    // copies.
    NoteIdRemapper remapper (sequence);
    remapper.restorePreviews = true;
    remapper.remapJustIntonation = false;
    std::set<int> created;

    for (auto note : sources)
    {
        // Saved before the remapper gets the note, because the smart-link group has to be looked
        // up by the id of the source.
        const int sourceId = note.id;
        remapper.apply (note);
        note.start = std::max (0.0, note.start + d);
        // A plain copy gets group 0, so it does not stay in a link group that its source belongs
        // to.
        note.sgrp = smartLinked ? sequence.ensureSmartLinkGroup (sourceId) : 0;
        created.insert (sequence.addNote (note));
    }

    roll.syncFromModel ();
    view.selectedNoteIds = created;
    view.focusedNoteId = created.empty () ? -1 : *created.begin ();
    roll.repaint ();
}

// Turns the note's chop into separate notes, thins out their pitch curves and selects the pieces.
// The undo snapshot at the top covers both the baking and the thinning.
void RollNoteMenu::bakeChop (int id)
{
    auto& sequence = roll.getSequence ();
    sequence.pushUndoSnapshot ();
    const auto ids = sequence.bakeChopIntoNotes (id);
    roll.syncFromModel ();

    for (const int piece : ids)
    {
        NoteData note;

        // Pieces with up to 12 points keep their curve; longer ones are cut down to 10 points.
        if (! sequence.getNote (piece, note) || note.PP.size () <= 12)
            continue;

        const int count = (int) note.PP.size ();
        PitchCurve thinned{note.PP.front ()};

        // Picks eight existing inner points at even index steps, without computing new ones. With
        // 20 points the indices are 2, 4, 6 and so on to 16, between the kept ends 0 and 19. From
        // 13 points up the step is above 1, so no index repeats, and the clamp keeps the two end
        // points out.
        for (int i = 1; i <= 8; ++i)
            thinned.push_back (note.PP[(std::size_t) std::clamp (i * (count - 1) / 9, 1, count - 2)]);

        thinned.push_back (note.PP.back ());
        sequence.setPitchPoints (piece, thinned);
    }

    auto& view = roll.rollView;
    view.selectedNoteIds = ids;

    if (! ids.empty ())
        view.focusedNoteId = *ids.begin ();

    // The second sync is needed because the thinning changed the sequence after the first one.
    roll.syncFromModel ();
    roll.repaint ();
}

void RollNoteMenu::setOpacity (const std::vector<int>& ids, float value)
{
    auto& sequence = roll.getSequence ();
    sequence.pushUndoSnapshot ();
    {
        NoteSequence::ScopedEdit edit (sequence);

        // An id that is no longer in the sequence gives null and is skipped, and the other notes
        // are still set.
        for (const int id : ids)
            if (auto* note = edit.findNoteForEdit (id))
                note->opac = std::clamp (value, 0.0f, 1.0f);

        edit.publish ();
    }
    roll.syncFromModel ();
    roll.repaint ();
}

// Sets the output channel of the notes, where 0 means Auto, and remembers it in the current note
// design.
void RollNoteMenu::setChannel (const std::vector<int>& ids, int channel)
{
    auto& sequence = roll.getSequence ();
    sequence.pushUndoSnapshot ();
    // The batch must be closed by endBatch, so no early return may be put between the two calls.
    sequence.beginBatch ();

    for (const int id : ids)
        sequence.setNoteOutputChannel (id, channel);

    sequence.endBatch ();
    // The design hands the channel on to the notes it is applied to next.
    roll.design.currentNoteDesign.outputChannel = channel;
    roll.syncFromModel ();

    // The channel is kept either way; one-channel output would not tell the user why it is not heard.
    if (const RollSoundHost* host = roll.getHost (); channel >= 1 && host != nullptr && ! host->multiChannelOutputOn ())
        roll.showToast ("Channel " + juce::String (channel)
                            + " set  -  it plays once Multi-channel is on (click the MPE pill in the header)",
                        5000);
    roll.repaint ();
}

void RollNoteMenu::quickJoin ()
{
    roll.launchers.quickJoin ();
}

// Both commands work on the LFO that lay under the click when the menu was opened, and each takes
// one undo step.
void RollNoteMenu::bakeOrDeleteLfo (const NoteMenuContext& context, bool bake)
{
    auto& sequence = roll.getSequence ();
    sequence.pushUndoSnapshot ();
    if (bake)
        sequence.bakePitchLfoIntoPoints (context.noteId, context.lfoIndex);
    else
        sequence.removePitchLfo (context.noteId, context.lfoIndex);
    roll.syncFromModel ();
    roll.repaint ();
}

// Reopens the LFO dialog for an existing LFO by translating its time span back into the pitch
// point indices that the dialog takes.
void RollNoteMenu::editLfo (const NoteMenuContext& context)
{
    roll.syncFromModel ();
    const auto* note = findCached (roll.getNotes (), context.noteId);
    // The context dates from when the menu opened, so the note and the LFO index are checked again
    // against the freshly synced list.
    if (note == nullptr || context.lfoIndex < 0 || context.lfoIndex >= (int) note->LFO.size ())
        return;
    const auto& lfo = note->LFO[(size_t) context.lfoIndex];
    const int count = (int) note->PP.size ();
    // Points within 0.005 of the LFO's ends mark the span. With points at 0, 0.25, 0.75 and 1 and
    // an LFO from 0.25 to 0.75, first becomes 1 and last becomes 2. An end without a matching
    // point keeps the first or last point of the curve; if several points match, the later one
    // counts.
    int first = 0, last = count - 1;
    for (int i = 0; i < count; ++i)
    {
        const double t = note->PP[(size_t) i].t;
        if (std::abs (t - lfo.t0) <= 0.005)
            first = i;
        if (std::abs (t - lfo.t1) <= 0.005)
            last = i;
    }
    roll.lfoWindow.showLfoDialog (context.noteId, first, last);
}

// Removes duplicates as one undo step and returns how many were removed. With none found it
// changes nothing and adds no undo step. The roll is synced but not repainted here, which is left
// to the caller.
int PianoRollEditor::removeDuplicateNotes (const std::set<int>& restriction)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = rollView;
    const auto ids = duplicateNotesToRemove (getNotes (), drawnAsSelected (view), restriction);
    const int k = (int) ids.size ();
    if (k > 0)
    {
        sequence->pushUndoSnapshot ();
        {
            NoteSequence::ScopedEdit edit (*sequence);
            edit.removeNotes ({ids.begin (), ids.end ()});
            edit.publish ();
        }
        // Removed ids are dropped one by one, so the surviving notes stay selected, unlike in
        // deleteNotes.
        for (const int id : ids)
        {
            view.selectedNoteIds.erase (id);
            if (view.focusedNoteId == id)
                view.focusedNoteId = -1;
        }
        syncFromModel ();
    }
    return k;
}

void PianoRollEditor::addExtensionNoteMenuItems (juce::PopupMenu& menu)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    extensions.addNoteMenuEntries (menu);
}

// Limits the removal to the selection from two selected notes up, and otherwise passes an empty
// set. The conditional expression yields a copy, so the restriction does not shrink while
// removeDuplicateNotes erases ids from the selection.
int RollNoteMenu::removeDuplicates ()
{
    const auto& view = roll.rollView;
    const int k =
        roll.removeDuplicateNotes (view.selectedNoteIds.size () >= 2 ? view.selectedNoteIds : std::set<int>{});
    roll.showToast (k == 0   ? juce::String ("No duplicates to remove")
                    : k == 1 ? juce::String ("Removed 1 duplicate note")
                             : "Removed " + juce::String (k) + " duplicate notes",
                    4000);
    roll.repaint ();
    return k;
}

// Carries out the chosen item. The id ranges are handled first because they need arithmetic on the
// result, then the switch takes the single ids. An unknown id does nothing.
void RollNoteMenu::runNoteMenuCommand (const NoteMenuContext& context, int result)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // 0 means that the menu was closed without a choice.
    if (context.roll == nullptr || result == 0)
        return;
    if (result >= 30000 && result <= 31999)
    {
        // The entry sees the clicked note as ctx.clicked while it runs.
        roll.extensions.setExtensionClickedNote (context.noteId, context.clickBeat, context.clickNoteNumber);
        roll.handleExtensionMenuCommand (result);
        // Reset once the command returns, so an extension command started from somewhere else does
        // not see a stale clicked note.
        roll.extensions.setExtensionClickedNote (-1, 0.0, 0);
        return;
    }

    auto& view = roll.rollView;
    const int clicked = context.noteId;
    auto& sequence = roll.getSequence ();
    auto launcher = [this] (const char* name) { roll.menus.requestLauncher (name); };

    if (result >= opacityFirstId && result <= opacityResetId)
    {
        // Result 33 gives index 3, which is 0.25.
        setOpacity (targets (clicked), opacityValues[result - opacityFirstId]);
        return;
    }

    if (result >= channelAutoId && result <= channelAutoId + 15)
    {
        setChannel (targets (clicked), result - channelAutoId);
        return;
    }

    switch (result)
    {
        case deleteId:
            // An empty selection acts on the clicked note: the menu was opened on it.
            deleteNotes (selectionOrClicked (clicked));
            break;
        case ghostId:
        {
            const auto ids = selectionOrClicked (clicked);
            bool anyGhost = false;

            // The notes end up all alike: if at least one of them is ghosted they are all
            // unghosted, otherwise all are ghosted. A mixed group is not flipped note by note.
            for (const auto& note : roll.getNotes ())
                anyGhost = anyGhost || (std::find (ids.begin (), ids.end (), note.id) != ids.end () && note.ghosted);

            sequence.pushUndoSnapshot ();
            {
                NoteSequence::ScopedEdit edit (sequence);

                for (const int id : ids)
                    if (auto* note = edit.findNoteForEdit (id))
                        note->ghosted = ! anyGhost;

                edit.publish ();
            }
            roll.syncFromModel ();
            roll.repaint ();
            break;
        }
        case followId:
            // Choosing the item again for the followed note turns following off; choosing it for
            // another note moves the following there. The test matches the one that picks the
            // item's text in buildMenu.
            if (view.followMode == 3 && roll.followNoteId == clicked)
            {
                view.followMode = 0;
                roll.followNoteId = -1;
            }
            else
            {
                view.followMode = 3;
                roll.followNoteId = clicked;
            }
            roll.repaint ();
            break;
        case copyId:
            copyNotes (clicked);
            break;
        case cutId:
        {
            // The copy must come first: deleteNotes removes the notes and clears the selection
            // from which both steps take their ids.
            copyNotes (clicked);
            deleteNotes (selectionOrClicked (clicked));
            // The cut notes' curve segments go with them.
            view.selectedSegments.clear ();
            roll.repaint ();
            break;
        }
        case pasteId:
            paste ();
            break;
        case duplicateId:
        case duplicateLinkedId:
            duplicate (clicked, result == duplicateLinkedId);
            break;
        case bakeChopId:
            bakeChop (clicked);
            break;
        case deleteChopId:
            sequence.pushUndoSnapshot ();
            sequence.clearNoteChop (clicked);
            roll.syncFromModel ();
            roll.repaint ();
            break;
        case editChopId:
            // Replaces the selection even if the note was part of a larger one, since an existing
            // chop belongs to this one note. The values -1 and -1 pass no segment.
            view.selectedNoteIds = {clicked};
            view.focusedNoteId = clicked;
            roll.launchers.showChopDialog (-1, -1);
            break;
        case chopId:
            // Keeps a group that contains the clicked note, and passes on the segment under the
            // click if there was one.
            selectAlone (clicked);
            roll.launchers.showChopDialog (context.clickSegmentStart, context.clickSegmentEnd);
            break;
        case bakeLfoId:
        case deleteLfoId:
            bakeOrDeleteLfo (context, result == bakeLfoId);
            break;
        case copyPitchId:
            roll.pitchOps.copyPitch (clicked);
            break;
        case pastePitchId:
            roll.pitchOps.pastePitch (targets (clicked));
            break;
        case removePointsId:
            roll.pitchOps.flattenNotes (noteMenuTargets (clicked));
            break;
        case joinPointsId:
            quickJoin ();
            break;
        case underneathId:
            if (context.underneathId >= 0)
            {
                view.selectedNoteIds = {context.underneathId};
                view.focusedNoteId = context.underneathId;
                roll.showToast ("Selected the note underneath (it draws on top while selected)", 4000);
                roll.repaint ();
            }
            break;
        case arpId:
            roll.launchers.showArpDialog ();
            break;
        case tuneJiId:
            roll.launchers.showTuneDialog ();
            break;
        case changeDesignId:
            roll.noteDesignPanel.openForNote (clicked);
            break;
        case defaultDesignId:
        {
            // Includes the clicked note even when other notes are selected and it is not.
            const auto ids = targets (clicked);
            roll.applyCurrentDesignToNotes (std::set<int> (ids.begin (), ids.end ()));
            break;
        }
        case newLfoId:
            roll.menus.recordLauncherRequest ("LFO");
            if (context.segmentStart >= 0)
            {
                // The note had fewer than two pitch points when the menu opened, so the points for
                // the span 0 to 1 are made first, under their own undo snapshot.
                if (context.wholeNoteSegment)
                {
                    sequence.pushUndoSnapshot ();
                    sequence.ensurePitchStartPoint (context.noteId);
                    // The whole note needs its end too, or the span 0..1 would name no point.
                    NoteData note;
                    // A single point before the end gets a flat partner: a copy at t = 1.0 with
                    // the same other values and its hix, hiy, hox and hoy set to zero. After this,
                    // indices 0 and 1 both exist.
                    if (sequence.getNote (context.noteId, note) && note.PP.size () == 1 && note.PP[0].t < 1.0)
                    {
                        auto end = note.PP[0];
                        end.t = 1.0;
                        end.hix = end.hiy = end.hox = end.hoy = 0.0;
                        note.PP.push_back (end);
                        sequence.setPitchPoints (context.noteId, note.PP);
                    }
                    // Synced before the dialog opens, so that the roll's cached note already has
                    // the points the indices refer to.
                    roll.syncFromModel ();
                }
                roll.lfoWindow.showLfoDialog (context.noteId, context.segmentStart, context.segmentEnd);
            }
            break;
        case editLfoId:
            editLfo (context);
            break;
        case simplifyId:
            selectAlone (clicked);
            launcher ("Simplify");
            break;
        case setPitchId:
        {
            const auto ids = targets (clicked);
            roll.pointEditing.showSetPitchPanel ({}, std::set<int> (ids.begin (), ids.end ()));
            break;
        }
        case unisonId:
            roll.launchers.showUnisonDialog ();
            break;
        case chopRhythmId:
            selectAlone (clicked);
            roll.launchers.saveAsChopRhythm ();
            break;
        case alignId:
            roll.pitchOps.alignNoteOn (targets (clicked));
            break;
        case standardMidiId:
            roll.pitchOps.convertToStandardMidi (targets (clicked));
            break;
        case vibratoToLfoId:
            // The clicked id is passed in addition to the targets, which may be the whole
            // selection.
            roll.pitchOps.convertVibratoToLfo (noteMenuTargets (clicked), clicked);
            break;
        case polishId:
            roll.pitchOps.polishNotes (noteMenuTargets (clicked));
            break;
        case savePatternId:
            selectAlone (clicked);
            roll.saveSelectionAsPattern ();
            break;
        case freeTransformId:
            roll.startFreeTransform ();
            break;
        case quantizeId:
            selectAlone (clicked);
            roll.launchers.showQuantizeDialog ();
            break;
        case adjustTimingId:
            selectAlone (clicked);
            launcher ("Adjust Timing");
            break;
        case removeDuplicatesId:
            removeDuplicates ();
            break;
        case soloId:
            roll.gestures.toggleSolo (clicked);
            break;
        // The clicked note is one of them even when it is not selected: its link is what
        // offered Remove Ratio Tuning.
        case tuneFromId:
        {
            const auto ids = targets (clicked);
            ratiotuning::showJiRatioDialog (roll.pointerContext, roll.toolWindows,
                                            std::set<int> (ids.begin (), ids.end ()));
            break;
        }
        case removeRatioId:
        {
            const auto ids = targets (clicked);
            ratiotuning::clearRatioTuning (roll.pointerContext, std::set<int> (ids.begin (), ids.end ()));
            break;
        }
        default:
            break;
    }
}

} // namespace quirkstave
