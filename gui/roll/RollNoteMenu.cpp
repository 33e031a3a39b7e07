/*
 * Builds the note context menu of the roll and carries out what the user picks in it. A pending
 * request is turned into a context that freezes what lay under the click (note, pitch segment,
 * LFO, hidden duplicate, beat). The menu is built from that context, and the same context comes
 * back with the chosen id when the menu closes. Commands that edit here push an undo snapshot,
 * change the sequence, sync the view's cached notes from the model and repaint; the others hand
 * over to dialogs, launchers and pitch operations. Which notes a command touches depends on how it
 * combines the clicked note with the selection, and three helpers give three different answers.
 */
#include "gui/roll/RollNoteMenu.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/NoteMenuCalls.h"
#include "gui/roll/RollEditCommands.h"
#include "gui/roll/RollExtensions.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/RollPointEditing.h"
#include "gui/roll/RollRatioTuning.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/design/NoteDesignPanel.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteIdRemapper.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// Item ids double as command codes. They start at 1 because the popup menu reports 0 when it
// closes without a choice. Two stretches are computed rather than named: 30 to 34 for the opacity
// steps, with 35 for the reset, and 9100 to 9115 for the channels. A new id has to stay out of
// both, and out of 30000 to 31999, which go to the extensions.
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
    // Channel c has the id 9100 + c, so 9101 to 9115 are taken as well although no name here shows
    // it.
    channelAutoId = 9100
};

// Indexed by the item id minus opacityFirstId. The first five must stay in the order of the
// percent labels in buildMenu; the sixth is the value for "Reset to Full", because 35 - 30 = 5.
constexpr float opacityValues[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.1f, 1.0f};

// A time range chosen on the ruler (an empty one is no range).
bool rulerSelectionActive (const RulerClicks& ruler)
{
    // A selection whose start equals its end counts as absent, so a duplicate does not take such a
    // range's end as its target.
    const auto& selection = ruler.selection;
    return selection.exists && selection.end > selection.start;
}

juce::String countText (int n)
{
    return juce::String (n) + (n == 1 ? " note" : " notes");
}

// The result points into the vector that was passed in, so it must not be used after that vector
// changes. An id that is not in it, such as -1 for no note, gives null.
const NoteData* findCached (const std::vector<NoteData>& notes, int id)
{
    const auto found = std::find_if (notes.begin (), notes.end (), [id] (const NoteData& n) { return n.id == id; });
    return found != notes.end () ? &*found : nullptr;
}

/** A menu that never starts with a separator nor has two in a row. */
struct MenuBuilder
{
    juce::PopupMenu menu;
    // Starts as true so that a separator asked for before the first item is dropped.
    bool lastWasSeparator = true;

    void item (int id, const juce::String& text, bool enabled = true, bool ticked = false)
    {
        menu.addItem (id, text, enabled, ticked);
        lastWasSeparator = false;
    }

    // Sections can close with a separator without checking whether anything followed the last one:
    // a second call in a row adds nothing. A separator at the very end of the menu would still
    // show.
    void separator ()
    {
        if (! lastWasSeparator)
            menu.addSeparator ();
        lastWasSeparator = true;
    }

    void subMenu (const juce::String& text, const juce::PopupMenu& sub)
    {
        menu.addSubMenu (text, sub);
        lastWasSeparator = false;
    }
};
} // namespace

// The count that the labels show. With nothing selected the clicked note is what the menu is
// about, hence at least 1.
int RollNoteMenu::selectedCount () const
{
    return std::max (1, (int) ctx.view.selectedNoteIds.size ());
}

// The selection plus the clicked note, even when that note is not selected. With 3 and 5 selected
// and a click on 8 the result is 3, 5, 8. The set removes the double entry when the clicked note
// is selected too, and gives ascending order.
std::vector<int> RollNoteMenu::targets (int clickedId) const
{
    std::set<int> ids (ctx.view.selectedNoteIds);

    if (clickedId >= 0)
        ids.insert (clickedId);

    return {ids.begin (), ids.end ()};
}

// The selection wins and the clicked note only stands in for an empty one. With 3 and 5 selected
// and a click on 8 the result is 3, 5. A negative id with no selection gives an empty list.
std::vector<int> RollNoteMenu::selectionOrClicked (int clickedId) const
{
    const auto& selected = ctx.view.selectedNoteIds;

    if (! selected.empty ())
        return {selected.begin (), selected.end ()};

    return clickedId >= 0 ? std::vector<int>{clickedId} : std::vector<int>{};
}

// The whole selection when the clicked note belongs to it, otherwise the clicked note by itself.
// With 3 and 5 selected, a click on 5 gives 3, 5 and a click on 8 gives just 8.
std::vector<int> RollNoteMenu::noteMenuTargets (int clickedId) const
{
    const auto& selected = ctx.view.selectedNoteIds;

    if (selected.count (clickedId) != 0)
        return {selected.begin (), selected.end ()};

    return {clickedId};
}

// A clicked note that is already selected leaves a multiple selection as it is; any other note
// replaces the selection and takes the focus. Used before dialogs that are opened without being
// told the note.
void RollNoteMenu::selectAlone (int id)
{
    auto& view = ctx.view;

    if (view.selectedNoteIds.count (id) == 0)
    {
        view.selectedNoteIds = {id};
        view.focusedNoteId = id;
    }
}

// Reads the view's cached notes, so it describes the roll as it was drawn at the click. When the
// id is not among them, the segment and LFO fields keep their defaults and only the duplicate and
// click-position fields are filled in.
NoteMenuContext RollNoteMenu::makeContext (int noteId, float x, float y) const
{
    NoteMenuContext context;
    context.noteId = noteId;
    context.roll = &ctx.surface;
    const auto& geometry = ctx.view.geometry;

    if (const auto* note = findCached (ctx.view.notes, noteId))
    {
        const double width = geometry.pixelsPerBeat () * note->len;
        // The click as a fraction of the note's length, the same 0 to 1 scale the pitch points and
        // LFO spans use. A note 200 pixels wide clicked 50 pixels in gives 0.25. The clamp takes
        // clicks just outside the note to its nearer end, and a note of no width gives 0 instead
        // of a division by zero.
        const double r = width > 0.0 ? std::clamp ((x - geometry.beatToX (note->start)) / width, 0.0, 1.0) : 0.0;
        const auto& points = note->PP;
        int enclosing = -1;

        // Both ends count as inside, so a click exactly on a shared point belongs to the earlier
        // segment. With points at 0, 0.4 and 1, a click at 0.4 gives segment 0 and one at 0.5
        // gives segment 1.
        for (int i = 0; i + 1 < (int) points.size (); ++i)
            if (points[(std::size_t) i].t <= r && r <= points[(std::size_t) i + 1].t)
            {
                enclosing = i;
                break;
            }

        // No segment exists yet with fewer than two points. The indices 0 and 1 name points that
        // the LFO command creates before it uses them, and the flag tells it to do so.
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
            // The click lies before the first point or after the last one, so the span runs over
            // all the points.
            context.segmentStart = 0;
            context.segmentEnd = (int) points.size () - 1;
        }

        // Kept apart from the segment above, which falls back to a wider span. This pair is set
        // only when the click really hit a segment, and it is what the Chop dialog receives.
        if (points.size () >= 2 && enclosing >= 0)
        {
            context.clickSegmentStart = enclosing;
            context.clickSegmentEnd = enclosing + 1;
        }

        // Where LFO spans touch or overlap, the first in the note's list is taken. Its index is
        // valid only as long as that list stays the same, which is why editLfo checks it again.
        for (int i = 0; i < (int) note->LFO.size (); ++i)
            if (note->LFO[(std::size_t) i].t0 <= r && r <= note->LFO[(std::size_t) i].t1)
            {
                context.lfoIndex = i;
                break;
            }
    }

    // The first note drawn under a duplicate of itself that holds the click.
    calls.updateOverlapSets ();
    // Filled by the call just above; reading it earlier would use the sets of a previous state of
    // the notes.
    const auto& hidden = parts.painter.hiddenDuplicateIds;
    context.hiddenDuplicates = ! hidden.empty ();
    for (const auto& note : ctx.view.notes)
        if (hidden.count (note.id) > 0 && hit::noteContainsPoint (ctx.view, note, x, y, false))
        {
            context.underneathId = note.id;
            break;
        }

    context.clickBeat = geometry.xToBeat (x);
    context.clickNoteNumber = geometry.yToNoteNumber (y);
    return context;
}

// Only builds and changes nothing, so each condition here decides what is offered and
// runNoteMenuCommand decides what happens. Items that cannot apply are either left out or shown
// greyed.
juce::PopupMenu RollNoteMenu::buildMenu (const NoteMenuContext& context) const
{
    const auto& view = ctx.view;
    const auto& notes = ctx.view.notes;
    const NoteData* clicked = findCached (notes, context.noteId);
    const int n = selectedCount ();
    const juce::String counted = countText (n);
    const auto& shortcuts = ShortcutRegistry::instance ();

    // Collected in one pass over the notes. The first two look at the clicked note as well as the
    // selected ones, so a menu opened on an unselected note still offers what that note allows.
    bool pitchPoints = false, ratioLinked = false, ghostSelected = false;

    for (const auto& note : notes)
    {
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

    // The second test keeps the item away when the hidden duplicate under the click is the clicked
    // note itself, since selecting it would change nothing.
    const bool underneath = context.underneathId >= 0 && context.underneathId != context.noteId;
    if (underneath)
        b.item (underneathId, "Select note underneath");
    if (context.hiddenDuplicates)
        b.item (removeDuplicatesId, n >= 2 ? "Remove duplicates in selection" : "Remove duplicate notes");
    if (underneath || context.hiddenDuplicates)
        b.separator ();

    b.item (copyId, "Copy  (Ctrl+C)");
    b.item (cutId, "Cut  (Ctrl+X)");
    b.item (pasteId, "Paste  (Ctrl+V)", ! parts.editCommands.noteClipboard.empty ());
    const juce::String duplicateText =
        rulerSelectionActive (parts.ruler) ? "Duplicate to Ruler Selection" : "Duplicate After";
    b.item (duplicateId, duplicateText);
    b.item (duplicateLinkedId, duplicateText + "  (Smart-Linked)");
    b.item (deleteId, "Delete " + counted);
    b.separator ();

    b.item (setPitchId, "Set Pitch...");

    // Tuning notes against each other takes at least two of them.
    if (n >= 2)
        b.item (tuneJiId, "Tune " + juce::String (n) + " notes (JI)");

    b.item (tuneFromId, "Tune from...  (just ratios)");

    if (ratioLinked)
        b.item (removeRatioId, "Remove Ratio Tuning");

    b.item (copyPitchId, "Copy Pitch");
    // A negative copied pitch means that nothing has been copied so far, and the item is then
    // greyed.
    b.item (pastePitchId, "Paste Pitch", parts.pitchOps.copiedPitch >= 0.0);

    juce::PopupMenu points;
    points.addItem (simplifyId, "Simplify Pitch Points  (Ctrl+Q)");
    points.addItem (polishId, "Polish Take", pitchPoints);
    points.addItem (vibratoToLfoId, "Convert vibrato to LFO", pitchPoints);
    points.addItem (alignId, "Align Note-On  (N)", pitchPoints);
    points.addItem (removePointsId, "Remove Pitch Points", pitchPoints);
    points.addItem (standardMidiId, "Convert to Standard MIDI", pitchPoints);
    b.subMenu ("Pitch Points", points);
    b.separator ();

    // An LFO under the click gets the commands for that one LFO. Elsewhere on the note the menu
    // offers a new one, so a note that already has an LFO can be given another at a different
    // place.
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

    // The tolerance of 0.01 lets a stored value that is not exactly the listed one still tick its
    // item: 0.745 ticks 75%. A value between the steps, such as 0.6, ticks none.
    for (int i = 0; i < 5; ++i)
        opacityMenu.addItem (opacityFirstId + i, percents[i], true, std::abs (opacity - opacityValues[i]) <= 0.01f);

    opacityMenu.addSeparator ();
    opacityMenu.addItem (opacityResetId, "Reset to Full", opacity < 0.999f);
    b.subMenu ("Opacity", opacityMenu);
    b.separator ();

    b.item (ghostId, (ghostSelected ? "Unghost " : "Ghost ") + counted);
    b.item (soloId, parts.gestures.soloMenuLabel (context.noteId));

    // 0 stands for Auto, and also for a clicked note that is not found. The submenu's title shows
    // the number only for a fixed channel.
    const int channel = clicked != nullptr ? clicked->och : 0;
    juce::PopupMenu channels;
    channels.addItem (channelAutoId, "Auto", true, channel == 0);
    channels.addSeparator ();

    for (int c = 1; c <= 15; ++c)
        channels.addItem (channelAutoId + c, "Channel " + juce::String (c), true, channel == c);

    b.subMenu (channel == 0 ? juce::String ("Channel") : "Channel  (" + juce::String (channel) + ")", channels);
    // Both parts are needed: the stored note id matters only while the follow mode is 3.
    const bool following = view.followMode == 3 && ctx.calls.viewSettings ().followNoteId == context.noteId;
    b.item (followId, following ? "Stop Following Note" : "Follow Note");
    b.separator ();

    b.item (savePatternId, "Save as Pattern...");
    b.item (chopRhythmId, "Save as Chop Rhythm...");
    // Written straight into the menu, past the builder, so the builder's separator rule does not
    // cover what the extensions add.
    calls.addExtensionNoteMenuItems (b.menu);
    return b.menu;
}

// A member of the menus class that is defined here: it counts the request, then passes it on. The
// count rises even when no request is pending and no menu opens.
void RollMenus::showNoteContextMenu ()
{
    ++noteMenuRequests;
    parts.noteMenu.showNoteContextMenu ();
}

void RollNoteMenu::showNoteContextMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The request is taken and cleared before anything else, so one request opens at most one
    // menu, also when the checks below turn it down.
    const auto request = pending;
    pending = {};

    if (! request.requested || request.noteId < 0)
        return;

    const auto context = makeContext (request.noteId, request.x, request.y);
    auto menu = buildMenu (context);
    // The choice can arrive after this method has returned. The pointer turns null when the roll
    // component is deleted, and the choice is then dropped. The context is captured by value so
    // that it outlives this call.
    juce::Component::SafePointer<juce::Component> safeRoll (&ctx.surface);
    auto onResult = [this, safeRoll, context] (int result)
    {
        if (safeRoll != nullptr)
            runNoteMenuCommand (context, result);
    };

    // When set, it receives the finished menu and the result handler in place of the screen, so a
    // choice can be fed in without a popup.
    if (menuShownOverride)
    {
        menuShownOverride (menu, std::move (onResult));
        return;
    }

    // Shown the way every roll menu is: one path, and the one a test replaces.
    const auto screen = ctx.surface.localPointToGlobal (juce::Point<float> (request.x, request.y)).roundToInt ();
    // The menu is anchored to a one-pixel rectangle at the click, given in screen coordinates.
    parts.menus.showMenu (menu, RollMenus::Kind::note, std::move (onResult),
                          juce::Rectangle<int> (screen.x, screen.y, 1, 1));
}

void RollNoteMenu::copyNotes (int clickedId)
{
    const auto ids = selectionOrClicked (clickedId);
    // Becomes the start of the earliest copied note, which is passed along as the reference for
    // the copy: notes at beats 6 and 4 give 4.
    double s0 = 1e9;
    for (const auto& note : ctx.view.notes)
        if (std::find (ids.begin (), ids.end (), note.id) != ids.end ())
            s0 = std::min (s0, note.start);
    parts.editCommands.copyNotes ({ids.begin (), ids.end ()}, s0);
}

// Callers pass the ids they resolved themselves. The selection is emptied afterwards because its
// ids and points may belong to notes that are gone, so anything that still needs the selection has
// to read it before this call.
void RollNoteMenu::deleteNotes (const std::vector<int>& ids)
{
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    // Runs while the notes are still in the sequence.
    viewCalls.spawnDeletePopForIds ({ids.begin (), ids.end ()});
    {
        // The inner block ends the edit before the view is synced, so the sync reads the published
        // notes.
        NoteSequence::ScopedEdit edit (sequence);
        edit.removeNotes ({ids.begin (), ids.end ()});
        edit.publish ();
    }
    auto& view = ctx.view;
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    view.selectedPoints.clear ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollNoteMenu::paste ()
{
    parts.editCommands.pasteNotesAtPlayhead (false);
}

void RollNoteMenu::duplicate (int clickedId, bool smartLinked)
{
    const auto ids = selectionOrClicked (clickedId);
    // The starting values are turned round on purpose: with no matching note e0 stays below s0,
    // and the check further down returns before an undo step is taken.
    double s0 = 1e18, e0 = -1e18;
    std::vector<NoteData> sources;

    for (const auto& note : ctx.view.notes)
        if (std::find (ids.begin (), ids.end (), note.id) != ids.end ())
        {
            s0 = std::min (s0, note.start);
            e0 = std::max (e0, note.endBeat ());
            sources.push_back (note);
        }

    if (! (e0 > s0))
        return;

    auto& view = ctx.view;
    // With a time selection on the ruler the copies start where it ends.
    const double d = (rulerSelectionActive (parts.ruler) ? parts.ruler.selection.end : e0) - s0;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    NoteIdRemapper remapper (sequence);
    remapper.restorePreviews = true;
    remapper.remapJustIntonation = false;
    std::set<int> created;

    for (auto note : sources)
    {
        // Read before the remapper works on the copy, because the smart-link group is asked for by
        // the original note's id.
        const int sourceId = note.id;
        remapper.apply (note);
        // A ruler selection can end before the notes, which makes the shift negative; the limit
        // keeps the copies from starting before beat 0.
        note.start = std::max (0.0, note.start + d);
        note.sgrp = smartLinked ? sequence.ensureSmartLinkGroup (sourceId) : 0;
        created.insert (sequence.addNote (note));
    }

    ctx.edits.syncFromModel ();
    // The copies become the selection, so repeating the command continues from them.
    view.selectedNoteIds = created;
    view.focusedNoteId = created.empty () ? -1 : *created.begin ();
    ctx.surface.repaint ();
}

// Replaces the chop with real notes and selects the pieces. The bake and the thinning that follows
// share one undo snapshot. The view is synced twice, since the thinning changes the notes again
// after the first sync.
void RollNoteMenu::bakeChop (int id)
{
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    const auto ids = sequence.bakeChopIntoNotes (id);
    ctx.edits.syncFromModel ();

    for (const int piece : ids)
    {
        NoteData note;

        // Pieces with up to 12 pitch points keep them all.
        if (! sequence.getNote (piece, note) || note.PP.size () <= 12)
            continue;

        const int count = (int) note.PP.size ();
        PitchCurve thinned{note.PP.front ()};

        // Eight inner points at even steps, plus the first and last, make ten. With 13 points the
        // indices are 0, 1, 2, 4, 5, 6, 8, 9, 10 and 12. As there are more than 12 points, the
        // step is above one and no index comes up twice.
        for (int i = 1; i <= 8; ++i)
            thinned.push_back (note.PP[(std::size_t) std::clamp (i * (count - 1) / 9, 1, count - 2)]);

        thinned.push_back (note.PP.back ());
        sequence.setPitchPoints (piece, thinned);
    }

    auto& view = ctx.view;
    view.selectedNoteIds = ids;

    if (! ids.empty ())
        view.focusedNoteId = *ids.begin ();

    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollNoteMenu::setOpacity (const std::vector<int>& ids, float value)
{
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    {
        NoteSequence::ScopedEdit edit (sequence);

        // Ids that are no longer in the sequence are passed over.
        for (const int id : ids)
            if (auto* note = edit.findNoteForEdit (id))
                note->opac = std::clamp (value, 0.0f, 1.0f);

        edit.publish ();
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Channel 0 is Auto. The notes change inside one batch, under a single undo snapshot.
void RollNoteMenu::setChannel (const std::vector<int>& ids, int channel)
{
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    sequence.beginBatch ();

    for (const int id : ids)
        sequence.setNoteOutputChannel (id, channel);

    sequence.endBatch ();
    // The design hands the channel on to the notes it is applied to next.
    parts.design.currentNoteDesign.outputChannel = channel;
    ctx.edits.syncFromModel ();

    // The channel is kept either way; one-channel output would not tell the user why it is not heard.
    if (const RollSoundHost* host = ctx.host (); channel >= 1 && host != nullptr && ! host->multiChannelOutputOn ())
        ctx.edits.showToast ("Channel " + juce::String (channel)
                                 + " set  -  it plays once Multi-channel is on (click the MPE pill in the header)",
                             5000);
    ctx.surface.repaint ();
}

void RollNoteMenu::quickJoin ()
{
    parts.launchers.quickJoin ();
}

// The LFO index is the one found when the menu opened, and both actions are one undo step.
void RollNoteMenu::bakeOrDeleteLfo (const NoteMenuContext& context, bool bake)
{
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    if (bake)
        sequence.bakePitchLfoIntoPoints (context.noteId, context.lfoIndex);
    else
        sequence.removePitchLfo (context.noteId, context.lfoIndex);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// The dialog takes a pair of pitch points rather than an LFO index, so the LFO's span is
// translated back into point indices here.
void RollNoteMenu::editLfo (const NoteMenuContext& context)
{
    ctx.edits.syncFromModel ();
    const auto* note = findCached (ctx.view.notes, context.noteId);
    // The note may have changed while the menu was open, so the note and the index are checked
    // against the freshly synced copy.
    if (note == nullptr || context.lfoIndex < 0 || context.lfoIndex >= (int) note->LFO.size ())
        return;
    const auto& lfo = note->LFO[(size_t) context.lfoIndex];
    const int count = (int) note->PP.size ();
    int first = 0, last = count - 1;
    // Points within 0.005 of the span's ends are taken as its ends. For points at 0, 0.25, 0.75
    // and 1 and an LFO from 0.25 to 0.75, the dialog gets 1 and 2. An end with no point nearby
    // keeps the note's first or last point.
    for (int i = 0; i < count; ++i)
    {
        const double t = note->PP[(size_t) i].t;
        if (std::abs (t - lfo.t0) <= 0.005)
            first = i;
        if (std::abs (t - lfo.t1) <= 0.005)
            last = i;
    }
    parts.lfoWindow.showLfoDialog (context.noteId, first, last);
}

int RollNoteMenu::removeDuplicates ()
{
    const auto& view = ctx.view;
    // Below two selected notes an empty set is passed, the same limit at which the menu's label
    // starts to speak of the selection.
    const int k =
        calls.removeDuplicateNotes (view.selectedNoteIds.size () >= 2 ? view.selectedNoteIds : std::set<int>{});
    ctx.edits.showToast (k == 0   ? juce::String ("No duplicates to remove")
                         : k == 1 ? juce::String ("Removed 1 duplicate note")
                                  : "Removed " + juce::String (k) + " duplicate notes",
                         4000);
    ctx.surface.repaint ();
    return k;
}

// The ranges are tested before the switch because their ids are computed and have no case of their
// own. The context is that of the click, while the selection is read as it is now.
void RollNoteMenu::runNoteMenuCommand (const NoteMenuContext& context, int result)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (context.roll == nullptr || result == 0)
        return;
    if (result >= 30000 && result <= 31999)
    {
        // The entry sees the clicked note as ctx.clicked while it runs.
        parts.extensions.setExtensionClickedNote (context.noteId, context.clickBeat, context.clickNoteNumber);
        calls.handleExtensionMenuCommand (result);
        // Cleared straight away so that later extension commands do not see a stale clicked note.
        parts.extensions.setExtensionClickedNote (-1, 0.0, 0);
        return;
    }

    auto& view = ctx.view;
    const int clicked = context.noteId;
    auto& sequence = ctx.edits.sequence ();
    auto launcher = [this] (const char* name) { parts.menus.requestLauncher (name); };

    // The reset id falls in this range too. Id 32 gives index 2, which is 0.5; id 35 gives index
    // 5, which is 1.0.
    if (result >= opacityFirstId && result <= opacityResetId)
    {
        setOpacity (targets (clicked), opacityValues[result - opacityFirstId]);
        return;
    }

    // Id 9103 sets channel 3, and 9100 itself gives 0 for Auto.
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
            // One ghosted note among them is enough to unghost them all; only when none is ghosted
            // do they all become ghosts. A mixed group therefore ends up uniform instead of each
            // note flipping.
            bool anyGhost = false;

            for (const auto& note : ctx.view.notes)
                anyGhost = anyGhost || (std::find (ids.begin (), ids.end (), note.id) != ids.end () && note.ghosted);

            sequence.pushUndoSnapshot ();
            {
                NoteSequence::ScopedEdit edit (sequence);

                for (const int id : ids)
                    if (auto* note = edit.findNoteForEdit (id))
                        note->ghosted = ! anyGhost;

                edit.publish ();
            }
            ctx.edits.syncFromModel ();
            ctx.surface.repaint ();
            break;
        }
        case followId:
            // A second use on the followed note turns following off. On another note, or in
            // another follow mode, it moves the following to the clicked note.
            if (view.followMode == 3 && ctx.calls.viewSettings ().followNoteId == clicked)
            {
                view.followMode = 0;
                ctx.calls.viewSettings ().followNoteId = -1;
            }
            else
            {
                view.followMode = 3;
                ctx.calls.viewSettings ().followNoteId = clicked;
            }
            ctx.surface.repaint ();
            break;
        case copyId:
            copyNotes (clicked);
            break;
        case cutId:
        {
            // The copy has to come first: deleting removes the notes and empties the selection,
            // from which both steps work out their notes.
            copyNotes (clicked);
            deleteNotes (selectionOrClicked (clicked));
            // The cut notes' curve segments go with them.
            view.selectedSegments.clear ();
            ctx.surface.repaint ();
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
            ctx.edits.syncFromModel ();
            ctx.surface.repaint ();
            break;
        // A chop belongs to one note, so the clicked note becomes the whole selection, and -1, -1
        // passes no segment. A new chop below keeps a multiple selection that holds the clicked
        // note, and passes the segment under the click.
        case editChopId:
            view.selectedNoteIds = {clicked};
            view.focusedNoteId = clicked;
            parts.launchers.showChopDialog (-1, -1);
            break;
        case chopId:
            selectAlone (clicked);
            parts.launchers.showChopDialog (context.clickSegmentStart, context.clickSegmentEnd);
            break;
        case bakeLfoId:
        case deleteLfoId:
            bakeOrDeleteLfo (context, result == bakeLfoId);
            break;
        case copyPitchId:
            parts.pitchOps.copyPitch (clicked);
            break;
        case pastePitchId:
            parts.pitchOps.pastePitch (targets (clicked));
            break;
        case removePointsId:
            parts.pitchOps.flattenNotes (noteMenuTargets (clicked));
            break;
        case joinPointsId:
            quickJoin ();
            break;
        case underneathId:
            // The note on top stays where it is; only the selection and the focus move to the
            // hidden one.
            if (context.underneathId >= 0)
            {
                view.selectedNoteIds = {context.underneathId};
                view.focusedNoteId = context.underneathId;
                ctx.edits.showToast ("Selected the note underneath (it draws on top while selected)", 4000);
                ctx.surface.repaint ();
            }
            break;
        case arpId:
            parts.launchers.showArpDialog ();
            break;
        case tuneJiId:
            parts.launchers.showTuneDialog ();
            break;
        case changeDesignId:
            parts.noteDesignPanel.openForNote (clicked);
            break;
        case defaultDesignId:
        {
            const auto ids = targets (clicked);
            calls.applyCurrentDesignToNotes (std::set<int> (ids.begin (), ids.end ()));
            break;
        }
        case newLfoId:
            parts.menus.recordLauncherRequest ("LFO");
            if (context.segmentStart >= 0)
            {
                // Reached when the note had fewer than two pitch points. The points the dialog
                // will refer to are made first, with their own undo snapshot, and synced into the
                // view before it opens.
                if (context.wholeNoteSegment)
                {
                    sequence.pushUndoSnapshot ();
                    sequence.ensurePitchStartPoint (context.noteId);
                    // The whole note needs its end too, or the span 0..1 would name no point.
                    NoteData note;
                    // With a lone start point, a copy of it is added at t = 1, so the pitch stays
                    // level and indices 0 and 1 both exist. The four values are zeroed so that the
                    // new end does not inherit them from the start point.
                    if (sequence.getNote (context.noteId, note) && note.PP.size () == 1 && note.PP[0].t < 1.0)
                    {
                        auto end = note.PP[0];
                        end.t = 1.0;
                        end.hix = end.hiy = end.hox = end.hoy = 0.0;
                        note.PP.push_back (end);
                        sequence.setPitchPoints (context.noteId, note.PP);
                    }
                    ctx.edits.syncFromModel ();
                }
                parts.lfoWindow.showLfoDialog (context.noteId, context.segmentStart, context.segmentEnd);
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
            parts.pointEditing.showSetPitchPanel ({}, std::set<int> (ids.begin (), ids.end ()));
            break;
        }
        case unisonId:
            parts.launchers.showUnisonDialog ();
            break;
        case chopRhythmId:
            selectAlone (clicked);
            parts.launchers.saveAsChopRhythm ();
            break;
        case alignId:
            parts.pitchOps.alignNoteOn (targets (clicked));
            break;
        case standardMidiId:
            parts.pitchOps.convertToStandardMidi (targets (clicked), false);
            break;
        // An unselected clicked note is handled alone here and the selection is left out. The
        // clicked id is passed as well, beside the list that may hold many notes.
        case vibratoToLfoId:
            parts.pitchOps.convertVibratoToLfo (noteMenuTargets (clicked), clicked);
            break;
        case polishId:
            parts.pitchOps.polishNotes (noteMenuTargets (clicked));
            break;
        case savePatternId:
            selectAlone (clicked);
            calls.saveSelectionAsPattern ();
            break;
        case freeTransformId:
            calls.startFreeTransform ();
            break;
        case quantizeId:
            selectAlone (clicked);
            parts.launchers.showQuantizeDialog ();
            break;
        case adjustTimingId:
            selectAlone (clicked);
            launcher ("Adjust Timing");
            break;
        case removeDuplicatesId:
            removeDuplicates ();
            break;
        case soloId:
            parts.gestures.toggleSolo (clicked);
            break;
        // The clicked note is one of them even when it is not selected: its link is what
        // offered Remove Ratio Tuning.
        case tuneFromId:
        {
            const auto ids = targets (clicked);
            ratiotuning::showJiRatioDialog (ctx, parts.toolWindows, std::set<int> (ids.begin (), ids.end ()));
            break;
        }
        case removeRatioId:
        {
            const auto ids = targets (clicked);
            ratiotuning::clearRatioTuning (ctx, std::set<int> (ids.begin (), ids.end ()));
            break;
        }
        // An id that nothing above handles is ignored.
        default:
            break;
    }
}

} // namespace quirkstave
