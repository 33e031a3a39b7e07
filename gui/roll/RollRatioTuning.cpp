/*
 * Opens, fills, applies and closes the overlay dialog in which notes are tuned as ratios of other
 * notes. Opening gathers the chosen notes plus the notes they are already tuned from, sorts them,
 * and gives each row a root row and a ratio, either the stored one or a suggestion. The dialog's
 * callbacks then lead to applying or closing, with its ownership held in the tool windows' slot.
 * Applying and clearing both edit the sequence first, then sync the view, repaint and report the
 * result in a toast.
 */
#include "gui/roll/RollRatioTuning.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "gui/tools/tuning/JiRatioDialog.h"
#include "model/JustIntonation.h"
#include "model/ThreadContract.h"

#include <algorithm>
#include <cmath>

namespace quirkstave::ratiotuning
{

juce::String ratioNoteLabel (const RollView& view, double pitch)
{
    // Only divisions of 2 or more other than 12 use the view's own step names; the rest get the
    // nearest semitone's label plus an offset in cents. Pitch 60.04 gives row 60 and +4, while
    // 60.5 rounds up to row 61 and gives -50.
    const int division = view.naming.grid.pitchDivision;
    if (division >= 2 && division != 12)
        return view.naming.edoNoteName (pitch);
    const int n = (int) std::round (pitch);
    auto label = view.naming.rowLabel (n);
    const double c = (pitch - n) * 100.0;
    if (std::abs (c) >= 0.5)
        label << (c > 0 ? " +" : " ") << juce::roundToInt (c) << juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"));
    return label;
}

void closeJiRatioDialog (RollToolWindows& toolWindows)
{
    auto& slot = toolWindows.jiRatioDialog;
    if (slot == nullptr)
        return;
    // This is reached from the dialog's own callbacks, so it is hidden at once and handed to
    // deleteLater rather than destroyed while its code is still running.
    slot->setVisible (false);
    toolWindows.deleteLater (slot);
}

void showJiRatioDialog (RollPointerContext& roll, RollToolWindows& toolWindows, std::set<int> ids)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    roll.edits.syncFromModel ();
    // Taken after the sync; the indices returned by findJustIntonationReference point into this
    // list, not into the sorted one below.
    const auto& notes = roll.view.notes;
    std::vector<NoteData> listed;
    for (const auto& n : notes)
        if (ids.count (n.id) > 0)
            listed.push_back (n);
    if (listed.empty ())
        return;

    // Whole chains come in: the root of every listed note is listed too.
    for (size_t i = 0; i < listed.size () && listed.size () < 64; ++i)
    {
        // The list grows while it is walked, so a root's own root is found in turn. The insert
        // into the local id set succeeds once per id, which stops duplicates and circular links.
        const int found = findJustIntonationReference (notes, listed[i], nullptr);
        if (found >= 0 && ids.insert (notes[(size_t) found].id).second)
            listed.push_back (notes[(size_t) found]);
    }
    // Must come before the rows are built: from here on a row and its note share one index, and
    // rootRow is such an index.
    std::stable_sort (listed.begin (), listed.end (),
                      [] (const NoteData& a, const NoteData& b)
                      {
                          if (a.start != b.start)
                              return a.start < b.start;
                          return noteSoundingPitch (a) < noteSoundingPitch (b);
                      });
    if (listed.size () > 24)
    {
        listed.resize (24);
        roll.edits.showToast ("Tune from... shows the first 24 notes", 3000);
    }

    std::vector<JiRatioDialog::Row> rows;
    for (const auto& n : listed)
    {
        JiRatioDialog::Row row;
        row.noteId = n.id;
        row.pitch = noteSoundingPitch (n);
        row.label = n.jif > 0 ? roll.view.naming.rowLabel ((int) std::round (row.pitch))
                              : ratioNoteLabel (roll.view, row.pitch);
        rows.push_back (row);
    }

    std::set<int> keptLinks;
    for (int i = 0; i < (int) listed.size (); ++i)
    {
        const auto& m = listed[(size_t) i];
        auto& row = rows[(size_t) i];
        if (m.jif <= 0)
        {
            // An unlinked note takes the lowest listed note sounding at its start. With 60, 64 and
            // 67 starting together, 64 and 67 get 60 as root and 60 gets none (-1). The tolerance
            // keeps out a note ending exactly where this one starts.
            int lowest = -1, others = 0;
            for (int j = 0; j < (int) listed.size (); ++j)
            {
                const auto& o = listed[(size_t) j];
                if (o.start <= m.start + 1e-9 && m.start < o.start + o.len - 1e-9)
                {
                    others += j != i ? 1 : 0;
                    if (lowest < 0 || rows[(size_t) j].pitch < rows[(size_t) lowest].pitch)
                        lowest = j;
                }
            }
            int root = others > 0 && lowest != i ? lowest : -1;
            // With nothing else sounding, the root is the latest earlier start, ties going to the
            // closest pitch: for 67 after a chord of 60 and 64, that is 64.
            if (others == 0)
            {
                int last = -1;
                for (int j = 0; j < (int) listed.size (); ++j)
                {
                    const auto& o = listed[(size_t) j];
                    if (o.start >= m.start - 1e-9)
                        continue;
                    if (last < 0 || o.start > listed[(size_t) last].start + 1e-9)
                        last = j;
                    else if (std::abs (o.start - listed[(size_t) last].start) <= 1e-9
                             && std::abs (rows[(size_t) j].pitch - row.pitch)
                                    < std::abs (rows[(size_t) last].pitch - row.pitch))
                        last = j;
                }
                root = last;
            }
            row.rootRow = root;
            if (root >= 0)
                row.ratioText = suggestJustRatio (row.pitch - rows[(size_t) root].pitch);
        }
        else
        {
            const int found = findJustIntonationReference (notes, m, nullptr);
            int rootRow = -1;
            for (int j = 0; found >= 0 && j < (int) listed.size (); ++j)
                if (listed[(size_t) j].id == notes[(size_t) found].id)
                    rootRow = j;
            if (rootRow >= 0)
            {
                row.rootRow = rootRow;
                row.ratioText = juce::String (m.jin) + "/" + juce::String (m.jid);
            }
            else
                keptLinks.insert (m.id);
        }
    }

    auto dialog = std::make_unique<JiRatioDialog> (std::move (rows));
    // The context and the tool windows live as long as the roll they belong to.
    juce::Component::SafePointer<juce::Component> safe (&roll.surface);
    dialog->onCancel = [safe, &toolWindows]
    {
        if (safe != nullptr)
            closeJiRatioDialog (toolWindows);
    };
    dialog->onApply = [safe, &roll, &toolWindows, keptLinks] (std::vector<jilink::Edit> edits)
    {
        if (safe != nullptr)
            applyRatioTuning (roll, toolWindows, keptLinks, std::move (edits));
    };
    auto& slot = toolWindows.jiRatioDialog;
    if (slot != nullptr)
    {
        roll.surface.removeChildComponent (slot.get ());
        slot.reset ();
    }
    auto* shown = dialog.get ();
    slot = std::move (dialog);
    roll.surface.addAndMakeVisible (shown);
    shown->setBounds (roll.surface.getLocalBounds ());
    shown->toFront (true);
    if (shown->isShowing ())
        shown->grabKeyboardFocus ();
}

void applyRatioTuning (RollPointerContext& roll, RollToolWindows& toolWindows, const std::set<int>& keptLinks,
                       std::vector<jilink::Edit> edits)
{
    const auto counts = applyRatioTuningEdits (roll.edits.sequence (), keptLinks, std::move (edits));
    roll.edits.syncFromModel ();
    roll.surface.repaint ();
    if (const auto title = ratioTuningNoticeTitle (counts); title.isNotEmpty ())
        roll.edits.showNotice (title, ratioTuningNoticeDetail (counts), 0.0f);
    roll.edits.showToast (ratioTuningToast (counts), 2500);
    closeJiRatioDialog (toolWindows);
}

void clearRatioTuning (RollPointerContext& roll, const std::set<int>& ids)
{
    const int count = clearRatioTuningLinks (roll.edits.sequence (), ids);
    roll.edits.syncFromModel ();
    roll.surface.repaint ();
    roll.edits.showToast (clearRatioTuningToast (count), 2500);
}

} // namespace quirkstave::ratiotuning
