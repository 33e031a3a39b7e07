/*
 * Runs an extension's tool panel over the roll, with a live preview in the real note sequence.
 * Opening copies the notes, CC lanes, selection and script context into the session. A change in
 * the panel goes to runToolPreview, which first takes the last preview back and then runs the
 * script on the context from the opening, so previews don't build on one another. Closing reverts
 * once more and, when applying, runs the script a last time and hands the result to
 * applyScriptResult, which makes the undo step. The changed and added ids in the session tie these
 * steps together: the preview fills them, the revert reads and empties them.
 */
#include "extensions/files/ExtensionFiles.h"
#include "extensions/files/ExtensionImages.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "extensions/script/ScriptNoteJson.h"
#include "extensions/script/ScriptResult.h"
#include "gui/extensions/panels/ExtensionPanel.h"
#include "gui/extensions/panels/PanelControls.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/ExtensionCalls.h"
#include "gui/roll/RollExtensionSession.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "settings/SafeJson.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Compared with the script's time plus the time spent applying its result. A script of 120 ms
// whose notes take 40 ms to apply comes to 160 and is reported; either part alone would not be.
constexpr double slowPreviewMs = 150.0;

/** The groups above 0 of a note's expression layers. */
void collectGroups (const NoteData& note, std::set<int>& groups)
{
    for (const auto& layer : note.ExprLayer)
        if (layer.g > 0)
            groups.insert (layer.g);
}
} // namespace

// Null when the extension state doesn't exist yet, when no panel is open, or when the component
// kept there is not an ExtensionPanel, so callers must test the result.
ExtensionPanel* RollExtensions::getToolPanel () const
{
    const auto& state = parts.toolWindows.extState;
    return state != nullptr ? dynamic_cast<ExtensionPanel*> (state->openToolPanel.get ()) : nullptr;
}

// With first set, the panel goes near the lower right corner at its own width. Later calls keep
// its x and width, so a panel the user has moved stays put, and change just the height and, where
// needed, y.
void RollExtensions::placeToolPanel (int wantedHeight, bool first)
{
    auto* panel = getToolPanel ();
    if (panel == nullptr)
        return;
    const auto& geometry = ctx.view.geometry;
    const int top = (int) std::ceil (geometry.noteArea ().getY ());
    const int strip = (int) std::ceil (52.0f * geometry.uiScale);
    // Leaves 8 pixels above and 8 below the panel. With a surface 800 high and top at 100, 684 are
    // available: a panel that tall starts at 108 and ends at 792.
    const int available = std::max (0, ctx.surface.getHeight () - top - 16);
    if (first)
    {
        const int h = std::min (wantedHeight, available);
        const int w = panel->getPanelWidth ();
        panel->setBounds (std::max (8, ctx.surface.getWidth () - strip - w - 26),
                          std::max (top + 8, ctx.surface.getHeight () - h - 80), w, h);
        return;
    }
    const int h = std::min (wantedHeight, available);
    // Holds the panel between the top of the note area and the bottom of the surface as it grows.
    // With 684 available, top at 100 and h at 300, y may lie from 108 to 492, and a panel dragged
    // to 600 is pulled up to 492.
    panel->setBounds (panel->getX (), std::max (top + 8, std::min (panel->getY (), top + 8 + available - h)),
                      panel->getWidth (), h);
}

// The indices are positions in the registry's loaded list and hold until the next scan. A tool
// that is already open is cancelled before the checks, so it is gone even when the new one is then
// refused.
void RollExtensions::openToolPanel (int extensionIndex, int entryIndex)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (hasOpenToolPanel ())
        closeToolPanel (false);
    if (parts.toolWindows.blockIfExpressionOpen ("Extensions"))
        return;
    auto* reg = registry ();
    if (reg == nullptr || extensionIndex < 0 || extensionIndex >= (int) reg->loaded.size ())
        return;
    const auto& extension = *reg->loaded[(size_t) extensionIndex];
    if (entryIndex < 0 || entryIndex >= (int) extension.entries.size ())
        return;
    auto& s = *session;
    s.openToolExtension = extensionIndex;
    s.openToolEntry = entryIndex;
    s.entry = extension.entries[(size_t) entryIndex];
    s.extensionId = extension.id;
    s.extensionName = extension.name;
    s.extensionFolder = juce::File (extension.folder);

    auto& sequence = ctx.edits.sequence ();
    // Taken before the first preview touches the sequence. The notes are keyed by id so the revert
    // can put back single notes, while the lanes go back as a whole list.
    s.originalNotes.clear ();
    for (auto& note : sequence.getNotesCopy ())
        s.originalNotes[note.id] = note;
    s.originalLanes = sequence.getCCLanesCopy ();
    s.lanesChanged = false;
    s.previewChangedIds.clear ();
    s.previewAddedIds.clear ();
    // Built once for the panel's whole life. Previews and the final apply get this context, so the
    // script reads the notes as they were at the opening and not its own preview.
    s.openContext = buildScriptContext ();
    s.openSelection = ctx.view.selectedNoteIds;
    s.openPrimaryNote = ctx.view.focusedNoteId;
    // The focused note counts as selected even when it wasn't. restoreToolSelection gives the
    // focus back just to a note in this set, so without the insert a focus outside the selection
    // would be lost on closing.
    if (s.openPrimaryNote >= 0)
        s.openSelection.insert (s.openPrimaryNote);

    auto uiState = loadToolUiState (s.extensionId);
    const auto remembered = childObject (uiState, s.entry.id);
    juce::StringArray warnings;
    const auto flat = parsePanelControls (s.entry.controls, &warnings);
    for (const auto& warning : warnings)
        appendExtensionLog (s.extensionName + " - " + s.entry.title + ": " + warning);
    // A remembered list wins even when it is empty, so a user who has unfolded everything doesn't
    // get the defaults back. Without a list, the headings whose control says "folded" start
    // folded.
    juce::StringArray folded;
    if (const auto* list = remembered["folded"].getArray ())
        for (const auto& label : *list)
            folded.add (label.toString ());
    else if (const auto* controls = flat.getArray ())
        for (const auto& control : *controls)
            if (controlText (control, "type") == "label" && controlText (control, "style") == "heading"
                && control["folded"].isBool () && (bool) control["folded"])
                folded.add (controlText (control, "label"));
    // Anything but a number gives tab 0. The limit is applied while the value is still a double,
    // since a stored 5e9 would not fit the int it is cast to; here it becomes 1000.
    const int tab = remembered["tab"].isInt () || remembered["tab"].isInt64 () || remembered["tab"].isDouble ()
                        ? (int) juce::jlimit (-1.0, 1000.0, (double) remembered["tab"])
                        : 0;

    auto panel = buildExtensionPanel (flat, s.entry.title, remembered["last"], folded, s.entry.panel, tab);
    panel->extensionName = s.extensionName;
    // The callbacks below, some of them run on a later message pass, do their work only while the
    // surface still exists.
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    panel->onChange = [this, safe] (const juce::var& values)
    {
        if (safe != nullptr)
            runToolPreview (values);
    };
    // The panel's own buttons call these: the close goes on the next message pass.
    panel->onApply = [this, safe]
    {
        juce::MessageManager::callAsync (
            [this, safe]
            {
                if (safe != nullptr)
                    closeToolPanel (true);
            });
    };
    panel->onCancel = [this, safe]
    {
        juce::MessageManager::callAsync (
            [this, safe]
            {
                if (safe != nullptr)
                    closeToolPanel (false);
            });
    };
    panel->onHeightChanged = [this, safe] (int height)
    {
        if (safe != nullptr)
            placeToolPanel (height, false);
    };
    panel->onPresets = [this, safe] (juce::Rectangle<int> area)
    {
        if (safe != nullptr)
            showToolPresetsMenu (area);
    };
    panel->onHear = [this, safe] (bool on)
    {
        if (safe != nullptr)
            toggleToolHear (on);
    };
    // The roll's own playback comes before the tool's hear playback, and -1 tells the panel that
    // neither gives a position. The two hear functions are optional, so they are tested before
    // they are called.
    panel->getPlayPosition = [this, safe]
    {
        if (safe == nullptr)
            return -1.0;
        auto& self = *this;
        if (ctx.view.isPlaying.load ())
            return calls.displayedPlayheadBeat ();
        if (self.session->hearing && self.isHearPlaying && self.isHearPlaying () && self.hearBeat)
            return self.hearBeat ();
        return -1.0;
    };
    // Copies rather than reads from the session, whose fields are overwritten when another tool
    // opens. The tab and banner state are thus saved under the tool this panel was built for.
    const auto extensionId = s.extensionId, toolId = s.entry.id;
    panel->onTabChanged = [extensionId, toolId] (int index)
    {
        // Loaded afresh and written back with one property changed, so the other tools' entries
        // and this tool's other remembered values survive.
        auto state = loadToolUiState (extensionId);
        childObject (state, toolId).getDynamicObject ()->setProperty ("tab", index);
        saveToolUiState (extensionId, state);
    };

    juce::var manifest;
    // The banner is optional: an unreadable manifest, a missing name or an image that doesn't load
    // leaves the panel without one and raises no error.
    if (readJsonFile (s.extensionFolder.getChildFile ("manifest.json"), manifest).wasOk ()
        && manifest["banner"].isString ())
    {
        const auto banner = loadExtensionImage (s.extensionFolder, manifest["banner"].toString ());
        if (banner.isValid ())
        {
            const bool collapsed = remembered["bannerCollapsed"].isBool () && (bool) remembered["bannerCollapsed"];
            panel->setBanner (banner, collapsed);
            panel->onBannerToggled = [extensionId, toolId] (bool isCollapsed)
            {
                auto state = loadToolUiState (extensionId);
                childObject (state, toolId).getDynamicObject ()->setProperty ("bannerCollapsed", isCollapsed);
                saveToolUiState (extensionId, state);
            };
        }
    }

    auto* raw = panel.get ();
    // The panel must be in the state before the next calls, since both placeToolPanel and
    // runToolPreview look it up through getToolPanel. The state exists here because registry() was
    // not null above.
    parts.toolWindows.extState->openToolPanel = std::move (panel);
    placeToolPanel (raw->preferredHeight (), true);
    ctx.surface.addAndMakeVisible (*raw);
    raw->toFront (true);
    runToolPreview (raw->values);
}

// The order matters: revert, run the script, apply its result, then set the selection and update
// what is being heard. The revert comes before the early returns below it, so an extension that is
// no longer loaded or a failing script leaves the original notes in the roll.
void RollExtensions::runToolPreview (const juce::var& values)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* panel = getToolPanel ();
    auto* reg = registry ();
    if (panel == nullptr || reg == nullptr)
        return;
    auto& s = *session;
    revertToolPreview ();
    const auto event = panel->takePendingEvent ();
    auto* extension = reg->findLoaded (s.extensionId);
    if (extension == nullptr)
        return;
    // Set for a press on one of the panel's buttons and not for a run caused by a changed value.
    // It is cleared straight after the call so that it can't carry over into a later one.
    extension->userAction = event["type"].toString () == "button";
    juce::String error;
    const auto result = extension->runToolPreview (s.entry.id, values, s.openContext, event, error);
    extension->userAction = false;
    if (error.isNotEmpty ())
    {
        // The panel shows the first line of the error and the log gets the whole text. The preview
        // is already reverted, so the views are synced before returning to show that.
        reportScriptError (s.extensionName, error);
        panel->setStatusText ("Error: " + error.upToFirstOccurrenceOf ("\n", false, false));
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
        return;
    }
    const auto started = juce::Time::getMillisecondCounterHiRes ();
    if (isJsonObject (result))
    {
        applyScriptNoteUpdates (result, false, &s.previewChangedIds, s.previewAddedIds);
        // Set whenever the result names "cc", whether or not a lane really changed, because the
        // revert puts the whole lane list back.
        if (scriptHasKey (result, "cc"))
            s.lanesChanged = true;
        panel->applySetAndDraw (result);
    }
    const double applyingMs = juce::Time::getMillisecondCounterHiRes () - started;
    auto status = result["status"].isVoid () ? juce::String () : result["status"].toString ().substring (0, 200);
    const double total = extension->lastCallMs + applyingMs;
    if (total > slowPreviewMs)
    {
        if (status.isNotEmpty ())
            status << "  ";
        status << "(slow preview: " << juce::String ((juce::int64) total) << " ms)";
        appendExtensionLog (s.extensionName + ": slow preview " + juce::String ((juce::int64) extension->lastCallMs)
                            + " ms in the script + " + juce::String ((juce::int64) applyingMs) + " ms applying "
                            + juce::String ((int) s.previewAddedIds.size ()) + " new / "
                            + juce::String ((int) s.previewChangedIds.size ()) + " changed notes");
    }
    panel->setStatusText (status);

    auto& view = ctx.view;
    view.selectedPoints.clear ();
    // A script may choose the selection itself, and the focus then goes to the lowest selected id.
    // Otherwise the selection from the opening returns with the added notes joined to it, and the
    // focus goes to the note focused at the opening, else the first added note, else -1.
    if (isJsonObject (result) && scriptHasKey (result, "select"))
    {
        view.selectedNoteIds = scriptSelectionIds (ctx.edits.sequence (), result["select"], s.previewAddedIds);
        view.focusedNoteId = view.selectedNoteIds.empty () ? -1 : *view.selectedNoteIds.begin ();
    }
    else
    {
        view.selectedNoteIds = s.openSelection;
        view.selectedNoteIds.insert (s.previewAddedIds.begin (), s.previewAddedIds.end ());
        view.focusedNoteId = s.openPrimaryNote >= 0         ? s.openPrimaryNote
                             : ! s.previewAddedIds.empty () ? s.previewAddedIds.front ()
                                                            : -1;
    }

    if (s.hearing)
    {
        // Playback may have ended since the last preview; the panel's button is then switched off.
        // If it still runs, it is given the new preview's notes without being stopped.
        if (! isHearPlaying || ! isHearPlaying ())
        {
            s.hearing = false;
            panel->setHearing (false);
        }
        else
        {
            std::vector<NoteData> notes;
            double start = 0.0, length = 0.0;
            if (collectHearNotes (notes, start, length) && updateHear)
                updateHear (notes, start, std::max (length, 0.25));
        }
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Puts the sequence back as it was at the opening and empties the bookkeeping, so a second call in
// a row changes nothing. The snapshot itself stays for the next preview.
void RollExtensions::revertToolPreview ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = *session;
    auto& sequence = ctx.edits.sequence ();
    if (s.lanesChanged)
    {
        sequence.setCCLanes (s.originalLanes);
        s.lanesChanged = false;
    }
    if (s.previewChangedIds.empty () && s.previewAddedIds.empty ())
        return;
    // Changing one note of an expression group can change the others, which are not in the changed
    // ids. Groups are gathered from the note as it is now and as it was: one that the preview
    // moved from group 2 to group 3 gives both, and the original members of both are restored
    // below.
    std::set<int> groups;
    for (int id : s.previewChangedIds)
    {
        NoteData now;
        if (sequence.getNote (id, now))
            collectGroups (now, groups);
        if (auto it = s.originalNotes.find (id); it != s.originalNotes.end ())
            collectGroups (it->second, groups);
    }
    for (int id : s.previewAddedIds)
    {
        NoteData now;
        if (sequence.getNote (id, now))
            collectGroups (now, groups);
    }
    {
        NoteSequence::BatchScope batch (sequence);
        if (! s.previewAddedIds.empty ())
        {
            std::vector<NoteData> none;
            // Replacing the added notes with an empty list removes them.
            sequence.replaceNotesById (std::set<int> (s.previewAddedIds.begin (), s.previewAddedIds.end ()), none);
        }
        NoteSequence::ScopedEdit edit (sequence);
        auto restore = [&] (int id, const NoteData& original)
        {
            // A note that is no longer in the sequence is passed over; this puts back contents and
            // does not add notes.
            if (auto* note = edit.findNoteForEdit (id))
                *note = original;
        };
        for (int id : s.previewChangedIds)
            if (auto it = s.originalNotes.find (id); it != s.originalNotes.end ())
                restore (id, it->second);
        if (! groups.empty ())
            for (const auto& [id, original] : s.originalNotes)
            {
                if (s.previewChangedIds.count (id) > 0)
                    continue;
                bool inGroup = false;
                for (const auto& layer : original.ExprLayer)
                    inGroup = inGroup || (layer.g > 0 && groups.count (layer.g) > 0);
                if (inGroup)
                    restore (id, original);
            }
        edit.publish ();
    }
    s.previewChangedIds.clear ();
    s.previewAddedIds.clear ();
}

// Runs after the revert, when the added notes are gone, and keeps those selected notes that still
// exist. With 3 and 7 selected, 7 focused and 7 since removed, 3 is left selected and takes the
// focus.
void RollExtensions::restoreToolSelection ()
{
    auto& s = *session;
    auto& view = ctx.view;
    view.selectedNoteIds.clear ();
    view.selectedPoints.clear ();
    NoteData note;
    for (int id : s.openSelection)
        if (ctx.edits.sequence ().getNote (id, note))
            view.selectedNoteIds.insert (id);
    if (s.openPrimaryNote >= 0 && view.selectedNoteIds.count (s.openPrimaryNote) > 0)
        view.focusedNoteId = s.openPrimaryNote;
    else
        view.focusedNoteId = view.selectedNoteIds.empty () ? -1 : *view.selectedNoteIds.begin ();
}

// Does nothing without an open panel, so a reload can call it at any time. Cancelling and applying
// share all steps but the final script run.
void RollExtensions::closeToolPanel (bool apply)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* panel = getToolPanel ();
    if (panel == nullptr)
        return;
    auto& s = *session;
    // Text still being typed has to reach the values before they are copied, since that copy is
    // what gets saved and applied.
    panel->commitPendingTextEdits ();
    const auto values = panel->values.clone ();
    if (s.hearing)
    {
        if (isHearPlaying && isHearPlaying () && stopHear)
            stopHear ();
        s.hearing = false;
        panel->setHearing (false);
    }
    {
        // Saved on cancel too, so the tool opens next time with the values and folds it was left
        // with.
        auto state = loadToolUiState (s.extensionId);
        auto tool = childObject (state, s.entry.id);
        tool.getDynamicObject ()->setProperty ("last", values.clone ());
        juce::Array<juce::var> folded;
        for (const auto& label : panel->foldedSectionLabels ())
            folded.add (label);
        tool.getDynamicObject ()->setProperty ("folded", folded);
        saveToolUiState (s.extensionId, state);
    }
    // Must come before the apply: the undo snapshot taken in applyScriptResult then holds the
    // notes from before the tool, and the result isn't laid on top of the last preview.
    revertToolPreview ();
    if (apply)
    {
        // A deep copy, so the "applying" mark, by which the script can tell the final run from a
        // preview, stays out of the session's context.
        auto context = s.openContext.clone ();
        if (auto* object = context.getDynamicObject ())
            object->setProperty ("applying", true);
        juce::var event (new juce::DynamicObject ());
        event.getDynamicObject ()->setProperty ("type", "apply");
        juce::String error;
        juce::var result;
        // Looked up again by id because the registry may have been scanned since the opening. If
        // the extension is gone, the result stays void, applyScriptResult ignores it, and the
        // close ends like a cancel.
        if (auto* extension = registry () != nullptr ? registry ()->findLoaded (s.extensionId) : nullptr)
        {
            extension->userAction = true;
            result = extension->runToolPreview (s.entry.id, values, context, event, error);
            extension->userAction = false;
        }
        // Comes before the result is applied, so a "select" in the result can replace this
        // selection and a result without one leaves the user's own.
        restoreToolSelection ();
        if (error.isNotEmpty ())
            reportScriptError (s.extensionName, error);
        else
            applyScriptResult (s.extensionName, result);
    }
    else
        restoreToolSelection ();

    // Once moved out of the state, the panel can't be found by getToolPanel, although the object
    // itself lives on until the deferred delete.
    auto owned = std::move (parts.toolWindows.extState->openToolPanel);
    ctx.surface.removeChildComponent (owned.get ());
    owned->setVisible (false);
    s.originalNotes.clear ();
    s.originalLanes.clear ();
    s.lanesChanged = false;
    s.openToolExtension = s.openToolEntry = -1;
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
    // The close may have come from the panel's own button.
    auto* released = owned.release ();
    // A raw pointer is captured because callAsync takes a std::function, whose callable must be
    // copyable, and a unique_ptr is not.
    juce::MessageManager::callAsync ([released] { delete released; });
}

// The span covers the opening's selection at its original place and the previewed notes at their
// present place. The notes returned are all those that overlap this span, so the tool's notes are
// heard among their neighbours.
bool RollExtensions::collectHearNotes (std::vector<NoteData>& notes, double& startBeat, double& lengthBeats) const
{
    const auto& s = *session;
    // The ends start crossed, so with no note to widen them the test for lo < hi fails and nothing
    // is heard.
    double lo = 1.0e12, hi = -1.0e12;
    auto widen = [&] (const NoteData& note)
    {
        lo = std::min (lo, note.start);
        hi = std::max (hi, note.start + note.len);
    };
    if (const auto* selection = s.openContext["selection"].getArray ())
        for (const auto& id : *selection)
            if (auto it = s.originalNotes.find ((int) id); it != s.originalNotes.end ())
                widen (it->second);
    const auto& sequence = ctx.edits.sequence ();
    NoteData note;
    for (int id : s.previewChangedIds)
        if (sequence.getNote (id, note))
            widen (note);
    for (int id : s.previewAddedIds)
        if (sequence.getNote (id, note))
            widen (note);
    if (! (lo < hi))
        return false;
    notes.clear ();
    for (auto& n : sequence.getNotesCopy ())
        if (n.start < hi && n.start + n.len > lo)
            notes.push_back (n);
    // Widens the span to quarter beats and adds a quarter beat of tail. Notes from 1.3 to 2.6 give
    // a start of 1.25 and an end of 2.75, so the length is 1.75.
    startBeat = std::max (0.0, std::floor (lo * 4.0) / 4.0);
    lengthBeats = std::max (0.5, std::ceil (hi * 4.0) / 4.0 - startBeat + 0.25);
    return ! notes.empty ();
}

void RollExtensions::toggleToolHear (bool on)
{
    auto* panel = getToolPanel ();
    if (panel == nullptr || ! startHear)
        return;
    auto& s = *session;
    if (on)
    {
        panel->commitPendingTextEdits ();
        RollTransportHost* host = ctx.host ();
        if (host != nullptr && host->isHostPlaying ())
            ctx.edits.showToast ("The DAW is playing - stop it to hear the tool", 2500);
        else
        {
            std::vector<NoteData> notes;
            double start = 0.0, length = 0.0;
            if (collectHearNotes (notes, start, length) && startHear (notes, start, length))
                s.hearing = true;
        }
    }
    else
    {
        if (isHearPlaying && isHearPlaying () && stopHear)
            stopHear ();
        s.hearing = false;
    }
    // Set from the outcome and not from the request, so the button springs back when the host is
    // playing, nothing is there to hear, or the start is refused.
    panel->setHearing (s.hearing);
}

} // namespace quirkstave
