/*
 * Shows the settings card of one roll row and carries out its result. open() builds the dialog and
 * wires its callbacks, apply() stores the row's name and colour, passes the table to the host and
 * may recolour the row's notes, and resize() refits the card. At most one dialog exists at a time,
 * owned here and shown as a child of the roll.
 */
#include "roll/RollRowCard.h"
#include "model/ThreadContract.h"

#include "roll/PianoRollEditor.h"
#include "roll/RollAsyncCallback.h"

#include "model/NoteSequenceEdit.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

RollRowCard::~RollRowCard () = default;

void RollRowCard::open (int n, float y)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    close ();

    const auto found = roll.getNaming ().rowInfo.find (n);
    const RowInfo info = found != roll.getNaming ().rowInfo.end () ? found->second : RowInfo{};
    dialog = std::make_unique<CustomNoteSettingsDialog> (n, spellNoteName (roll.getNaming ().noteNaming (), n, 0),
                                                         info.name, info.autoColour, info.colour);
    auto* card = dialog.get ();
    card->onResult = [this, n] (const CustomNoteSettingsDialog::Result& r) { apply (n, r); };
    // This runs inside the dialog's own callback, so close(), which deletes the dialog, is posted
    // to run afterwards. apply() ends the same way.
    card->onCancel = [this] { RollAsyncCallback::post (roll, [this] { close (); }); };
    card->onAutoColourChanged = [this] (bool colourShown) { resize (colourShown); };

    const float s = uiScaleFactor ();
    const int w = (int) (s * 300.0f), h = noteSettingsDialogHeight (info.autoColour);
    // Centred on y, then kept below the header or 4 pixels clear of the bottom: in a roll 600
    // high, h 200 and y 580 move the top from 480 to 396.
    int top = (int) y - h / 2;
    if (top < roll.getGeometry ().headerHeight)
        top = roll.getGeometry ().headerHeight;
    else
        top = juce::jmin (top, roll.getHeight () - h - 4);
    card->setBounds (roll.getGeometry ().keysWidth + 4, top, w, h);
    roll.addAndMakeVisible (card);
    card->grabKeyboardFocus ();
    card->toFront (true);
}

void RollRowCard::close ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (dialog == nullptr)
        return;
    roll.removeChildComponent (dialog.get ());
    dialog.reset ();
    roll.repaint ();
}

void RollRowCard::apply (int n, const CustomNoteSettingsDialog::Result& r)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Without a name or a colour there is nothing to store, so the row's entry is removed rather
    // than kept blank.
    if (r.cleared || (! r.autoColour && r.name.isEmpty ()))
        customNoteSettings.erase (n);
    else
        customNoteSettings[n] = {r.name, r.autoColour, r.colour};
    roll.updateKeysWidth ();

    if (RollSketchHost* host = roll.getHost ())
        host->setCustomNoteSettings (customNoteSettings);

    if (! r.cleared && r.autoColour)
    {
        // One snapshot ahead of the loop makes the whole recolouring a single undo step. It is
        // taken even if the row holds no notes.
        roll.getSequence ().pushUndoSnapshot ();
        for (const auto& cached : roll.getNotes ())
        {
            if (cached.nn != n)
                continue;
            NoteSequence::ScopedEdit edit (roll.getSequence ());
            // The loop walks the roll's cached notes but edits the sequence's own by id; an id not
            // found there is skipped and nothing is published for it.
            if (auto* note = edit.findNoteForEdit (cached.id))
            {
                note->hasCustomColours = true;
                note->colA = note->colB = r.colour;
                note->colStops.clear ();
                note->desDef = false;
                edit.publish ();
            }
        }
        roll.syncFromModel ();
    }

    RollAsyncCallback::post (roll, [this] { close (); });
    roll.repaint ();
}

void RollRowCard::resize (bool colourShown)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* card = dialog.get ();
    if (dialog == nullptr)
        return;
    const int h = noteSettingsDialogHeight (colourShown);
    // The top stays where it is unless the new height would run past the bottom, in which case the
    // card moves up.
    int top = dialog->getY ();
    if (top < roll.getGeometry ().headerHeight)
        top = roll.getGeometry ().headerHeight;
    else
        top = juce::jmin (top, roll.getHeight () - h - 4);
    card->setBounds (dialog->getX (), top, dialog->getWidth (), h);
}

} // namespace quirkstave
