#include "gui/tools/launch/RollLaunchers.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/tools/launch/LaunchSelection.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLauncherCalls.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <unordered_map>

namespace quirkstave
{

namespace launching
{
std::vector<NoteData> selectedCachedNotes (const RollView& view)
{
    std::vector<NoteData> saved;
    const auto& selected = view.selectedNoteIds;

    for (const auto& note : view.notes)
        if (selected.count (note.id) != 0)
            saved.push_back (note);

    return saved;
}

void selectOnly (RollView& view, const std::vector<int>& ids)
{
    view.selectedNoteIds = {ids.begin (), ids.end ()};

    if (! ids.empty ())
        view.focusedNoteId = ids.front ();
}

void replacePreviewNotes (NoteSequence& sequence, std::vector<int>& previewIds, const std::vector<NoteData>& notes)
{
    NoteSequence::ScopedEdit edit (sequence);
    edit.removeNotes ({previewIds.begin (), previewIds.end ()});
    previewIds.clear ();

    for (const auto& note : notes)
        previewIds.push_back (edit.addNote (note));

    edit.publish ();
}

} // namespace launching

namespace
{
/** The notes, those the reference also holds put in its order among the places they take; the
    others keep their places. */
std::vector<NoteData> inOrderOf (const std::vector<NoteData>& reference, const std::vector<NoteData>& notes)
{
    std::unordered_map<int, std::size_t> place;
    place.reserve (reference.size ());
    for (std::size_t i = 0; i < reference.size (); ++i)
        place.emplace (reference[i].id, i);
    std::vector<std::size_t> slots;
    std::vector<NoteData> known;
    for (std::size_t i = 0; i < notes.size (); ++i)
        if (place.count (notes[i].id) != 0)
        {
            slots.push_back (i);
            known.push_back (notes[i]);
        }
    std::stable_sort (known.begin (), known.end (),
                      [&place] (const NoteData& a, const NoteData& b) { return place.at (a.id) < place.at (b.id); });
    std::vector<NoteData> ordered (notes);
    for (std::size_t k = 0; k < slots.size (); ++k)
        ordered[slots[k]] = std::move (known[k]);
    return ordered;
}

} // namespace

RollViewSettings& RollLaunchers::viewSettings () const noexcept
{
    return calls.viewSettings ();
}

void RollLaunchers::restoreSaved (const std::vector<NoteData>& saved)
{
    NoteSequence::ScopedEdit edit (ctx.edits.sequence ());

    // One pass over the pattern: a whole-pattern preview restores every note, and looking each up
    // by id walked the pattern once per note.
    std::unordered_map<int, const NoteData*> byId;
    byId.reserve (saved.size ());
    for (const auto& copy : saved)
        byId[copy.id] = &copy;
    for (int i = 0, n = edit.getNoteCount (); i < n && ! byId.empty (); ++i)
        if (const auto found = byId.find (edit.getNote (i).id); found != byId.end ())
        {
            edit.editNote (i) = *found->second;
            byId.erase (found);
        }

    edit.publish ();
}

namespace
{
// 20 px from the roll's right and 70 from its bottom; 10 and 30 when the window does not fit.
juce::Point<int> lowerRightOf (const juce::Component& surface, int w, int h)
{
    return {std::max (10, surface.getWidth () - w - 20), std::max (30, surface.getHeight () - h - 70)};
}
} // namespace

void RollLaunchers::placeDialog (juce::Component& dialog, int width, int height)
{
    const float s = currentUiScale ();
    const int w = (int) ((float) width * s), h = (int) ((float) height * s);
    dialog.setBounds (juce::Rectangle<int> (w, h) + lowerRightOf (ctx.surface, w, h));
    ctx.surface.addAndMakeVisible (dialog);
    dialog.toFront (true);
}

void RollLaunchers::placeDialog (juce::Component& dialog, int width)
{
    const int w = (int) ((float) width * currentUiScale ());
    dialog.setSize (w, dialog.getHeight ()); // its layout gives it its height
    dialog.setTopLeftPosition (lowerRightOf (ctx.surface, w, dialog.getHeight ()));
    ctx.surface.addAndMakeVisible (dialog);
    dialog.toFront (true);
}

void RollLaunchers::removeNotes (const std::vector<int>& ids)
{
    if (ids.empty ())
        return;

    NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
    edit.removeNotes ({ids.begin (), ids.end ()});
    edit.publish ();
}

void RollLaunchers::revertPreviewStep (std::uint64_t serial, const std::vector<int>& previewIds,
                                       const std::vector<NoteData>& saved)
{
    // The notes are put back by id rather than by restoring the launch step: another tool open
    // meanwhile may have changed the model since, and a whole-model restore would take its work
    // back too (or bring this tool's preview back when it cancels later).
    auto& sequence = ctx.edits.sequence ();
    removeNotes (previewIds);
    auto notes = sequence.getNotesCopy ();
    bool missing = false;

    for (const auto& note : saved)
        if (std::none_of (notes.begin (), notes.end (), [&] (const NoteData& n) { return n.id == note.id; }))
        {
            notes.push_back (note);
            missing = true;
        }

    if (missing)
        sequence.setNotes (notes);

    // The launch step goes when it is still the newest, so the history reads as before opening;
    // what the model holds now (the notes put back) stays.
    if (sequence.getTopUndoSerial () == serial)
    {
        const auto kept = sequence.getNotesCopy ();
        auto lanes = sequence.getCCLanesCopy ();
        const auto groove = sequence.getGroove ();

        if (sequence.revertToLastSnapshot (serial))
        {
            // The snapshot holds the notes in their order before the launch: the ones put back
            // take their old places rather than the end of the list.
            sequence.setNotes (inOrderOf (sequence.getNotesCopy (), kept));
            sequence.setCCLanes (std::move (lanes));
            sequence.setGroove (groove);
        }
    }
}

void RollLaunchers::cancelAllPreviews ()
{
    auto& windows = parts.toolWindows;

    if (! grooveOriginals.empty ())
    {
        restoreGrooveOriginals ();
        calls.setGrooveSettings (grooveSettingsAtOpen);
        grooveOriginals.clear ();
    }

    if (windows.strumDialog != nullptr && ! strumOriginals.empty ())
    {
        restoreSaved (strumOriginals);
        strumOriginals.clear ();
    }

    if (windows.chopDialog != nullptr)
        cancelChop ();

    if (joinPreviewActive)
    {
        revertJoinPreview ();
        joinPreviewActive = false;
    }

    if (windows.unisonDialog != nullptr && unisonSourceId >= 0)
        unisonCancel ();

    if (windows.arpDialog != nullptr && ! arpSourceNotes.empty ())
        arpCancel ();

    if (windows.rampDialog != nullptr && ! rampOriginals.empty ())
        cancelRamp ();

    if (windows.rhythmDialog != nullptr && ! rhythmSourceNotes.empty ())
        cancelRhythm ();

    if (! quantizeOriginals.empty ())
    {
        restoreQuantizeOriginals ();
        quantizeOriginals.clear ();
    }

    calls.dropSimplifyPanels ();
}

} // namespace quirkstave
