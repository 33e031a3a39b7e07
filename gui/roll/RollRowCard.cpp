/*
 * Shows one settings card at a time as a child of the roll's surface and turns its result into
 * changes of the row table, the host and the notes. open builds the card and wires its callbacks
 * to apply, resize and a deferred close. apply changes customNoteSettings first, because the keys
 * width and the host's copy both follow from it. All of it belongs to the message thread.
 */
#include "gui/roll/RollRowCard.h"
#include "model/ThreadContract.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"
#include "processor/RollHost.h"

#include "model/NoteSequenceEdit.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

RollRowCard::~RollRowCard () = default;

void RollRowCard::open (int n, float y)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    close ();

    const auto found = ctx.view.naming.rowInfo.find (n);
    const RowInfo info = found != ctx.view.naming.rowInfo.end () ? found->second : RowInfo{};
    dialog = std::make_unique<CustomNoteSettingsDialog> (n, spellNoteName (ctx.view.naming.noteNaming (), n, 0),
                                                         info.name, info.autoColour, info.colour);
    auto* card = dialog.get ();
    card->onResult = [this, n] (const CustomNoteSettingsDialog::Result& r) { apply (n, r); };
    // The callback runs inside the card's own call, so it asks for a later close: resetting dialog
    // here would destroy the card while its code is still running.
    card->onCancel = [this] { viewCalls.closeRowCardLater (); };
    card->onAutoColourChanged = [this] (bool colourShown) { resize (colourShown); };

    const float s = currentUiScale ();
    const int w = (int) (s * 300.0f), h = noteSettingsDialogHeight (info.autoColour);
    // Centres the card on y: with y 200 and h 120 the top is 140. A top above the header moves
    // down to headerHeight, otherwise the card ends at least 4 pixels above the surface's bottom.
    int top = (int) y - h / 2;
    if (top < ctx.view.geometry.headerHeight)
        top = ctx.view.geometry.headerHeight;
    else
        top = juce::jmin (top, ctx.surface.getHeight () - h - 4);
    card->setBounds (ctx.view.geometry.keysWidth + 4, top, w, h);
    ctx.surface.addAndMakeVisible (card);
    card->grabKeyboardFocus ();
    card->toFront (true);
}

void RollRowCard::close ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (dialog == nullptr)
        return;
    ctx.surface.removeChildComponent (dialog.get ());
    dialog.reset ();
    ctx.surface.repaint ();
}

void RollRowCard::apply (int n, const CustomNoteSettingsDialog::Result& r)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // An entry stays in the map just while it says something: an empty name with the automatic
    // colour off counts as cleared, so the row is erased.
    if (r.cleared || (! r.autoColour && r.name.isEmpty ()))
        customNoteSettings.erase (n);
    else
        customNoteSettings[n] = {r.name, r.autoColour, r.colour};
    ctx.calls.updateKeysWidth ();

    if (RollSketchHost* host = ctx.host ())
        host->setCustomNoteSettings (customNoteSettings);

    if (! r.cleared && r.autoColour)
    {
        ctx.edits.sequence ().pushUndoSnapshot ();
        for (const auto& cached : ctx.view.notes)
        {
            if (cached.nn != n)
                continue;
            NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
            // The loop walks the view's cached notes, so an id the sequence does not find is
            // passed over.
            if (auto* note = edit.findNoteForEdit (cached.id))
            {
                note->hasCustomColours = true;
                note->colA = note->colB = r.colour;
                note->colStops.clear ();
                note->desDef = false;
                edit.publish ();
            }
        }
        ctx.edits.syncFromModel ();
    }

    viewCalls.closeRowCardLater ();
    ctx.surface.repaint ();
}

void RollRowCard::resize (bool colourShown)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* card = dialog.get ();
    if (dialog == nullptr)
        return;
    const int h = noteSettingsDialogHeight (colourShown);
    int top = dialog->getY ();
    if (top < ctx.view.geometry.headerHeight)
        top = ctx.view.geometry.headerHeight;
    else
        top = juce::jmin (top, ctx.surface.getHeight () - h - 4);
    card->setBounds (dialog->getX (), top, dialog->getWidth (), h);
}

} // namespace quirkstave
