/*
 * Runs the equation tool on the piano roll, from opening its panel to writing the notes. Starting
 * settings come from a small record kept in the roll's component properties, adjusted for the loop
 * or the playhead. A change in the panel regenerates the notes, which go to the panel, the painter
 * and the sound host as a preview; placing regenerates once more and writes that list to the
 * sequence. Closing saves the settings and takes the preview out again. The panel lives in
 * roll.toolWindows, and the functions that act on it look it up there and return early when it is
 * not open.
 */
#include "roll/RollEquation.h"

#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "roll/RollToolWindowTypes.h"
#include "roll/paint/RollQueries.h"
#include "settings/AppSettings.h"
#include "tools/equation/EquationProgram.h"
#include "tools/equation/windows/EquationDialog.h"

#include <algorithm>
#include <cmath>

namespace quirkstave::equationtool
{

namespace
{
/** What the roll remembers of the tool, kept with the roll itself. */
struct Memory : juce::ReferenceCountedObject
{
    EquationGen::Settings settings;
    bool used = false;
};

// Made on first use and held by the property set through a reference-counted var, so the returned
// reference lasts while the roll keeps that property.
Memory& memory (PianoRollEditor& roll)
{
    static const juce::Identifier key ("equationTool");
    auto& properties = roll.getProperties ();
    if (auto* held = dynamic_cast<Memory*> (properties[key].getObject ()))
        return *held;
    auto* made = new Memory ();
    properties.set (key, juce::var (made));
    return *made;
}

EquationDialog* panel (PianoRollEditor& roll)
{
    return dynamic_cast<EquationDialog*> (roll.toolWindows.equationDialog.get ());
}
} // namespace

EquationGen::Settings& lastEquationSettings (PianoRollEditor& roll)
{
    return memory (roll).settings;
}

bool& equationUsed (PianoRollEditor& roll)
{
    return memory (roll).used;
}

EquationGen::Settings makeEquationSettings (PianoRollEditor& roll)
{
    auto s = lastEquationSettings (roll);
    const auto& view = roll.rollView;
    // A loop longer than 1e-6 beats sets start and length: 8 to 12 gives start 8 and length 4. An
    // empty or reversed range falls through to the playhead.
    if (view.loopRangeOn && view.loopRangeEnd > view.loopRangeStart + 1e-6)
    {
        s.startBeat = view.loopRangeStart;
        s.lengthBeats = view.loopRangeEnd - view.loopRangeStart;
        return s;
    }
    s.startBeat = roll.snapBeatToGridNonNegative (view.playheadBeat.load (), false);
    // Once a panel has been closed, its length and centre are kept. Before that the length is four
    // bars, 16 beats when beatsPerBar gives 4, and the centre is the note at the middle of the
    // note area, held to 12..115.
    if (equationUsed (roll))
        return s;
    s.lengthBeats = 4.0 * roll.beatsPerBar ();
    const auto area = roll.getGeometry ().noteArea ();
    s.centrePitch = juce::jlimit (12, 115, roll.getGeometry ().yToNoteNumber (area.getCentreY ()));
    return s;
}

double equationSnapPitch (const PianoRollEditor& roll, double x)
{
    const int n = roll.snapEdoDivisions ();
    if (n >= 2 && n != 12)
    {
        const double step = 12.0 / n;
        // Steps are counted from pitch 60, so 60 is on the grid for any division. With n = 24 the
        // step is 0.5, and 60.3 is 0.6 steps up, rounded to 1, which gives 60.5.
        x = std::round ((x - 60.0) / step) * step + 60.0;
        return x < 0.0 ? 0.0 : std::min (x, 127.0);
    }
    const int b = juce::jlimit (0, 127, (int) std::lround (x));
    const auto& grid = const_cast<PianoRollEditor&> (roll).getNaming ().grid;
    if (! grid.scaleHighlight || grid.inScale (b))
        return b;
    // Searches outwards one key at a time, first on the side where the unrounded pitch lies; an
    // exact key tries below first. With 61 outside the scale and 60 and 62 in it, 61.3 gives 62
    // and 60.8 gives 60. If no key within eleven steps fits, the rounded key is returned.
    for (int i = 1; i <= 11; ++i)
        for (const int side : {x > b ? 1 : -1, x > b ? -1 : 1})
            if (const int k = b + side * i; k >= 0 && k <= 127 && grid.inScale (k))
                return k;
    return b;
}

void refreshEquationPreview (PianoRollEditor& roll)
{
    auto* p = panel (roll);
    if (p == nullptr)
        return;
    const auto result =
        EquationGen::generate (p->settings, [&roll] (double pitch) { return equationSnapPitch (roll, pitch); });
    p->previewNotes = result.notes;
    p->previewError = result.error;
    p->repaint ();
    roll.painter.equationPreviewNotes = result.notes;
    // Heard mixed into the pattern whenever the transport plays.
    if (RollSoundHost* host = roll.getHost ())
        host->setPreviewOverlay (result.notes);
    roll.repaint ();
}

void positionEquationDialog (PianoRollEditor& roll)
{
    auto* p = panel (roll);
    if (p == nullptr)
        return;
    const float s = uiScaleFactor ();
    int w = (int) (460.0f * s);
    int h = p->wantedHeight ();
    int x = p->getX (), y = p->getY ();
    // A panel without a size has not been placed yet and gets a spot near the top right; later
    // calls keep its position. At scale 1 with a note area ending at 1200, x is 1200 - 460 - 70 =
    // 670.
    if (p->getWidth () <= 0 || p->getHeight () <= 0)
    {
        const auto area = roll.getGeometry ().noteArea ();
        x = (int) (area.getRight () - (float) w - 70.0f * s);
        y = (int) (area.getY () + 20.0f * s);
    }
    w = std::min (w, roll.getWidth ());
    h = std::min (h, roll.getHeight ());
    x = juce::jlimit (0, std::max (0, roll.getWidth () - w), x);
    y = juce::jlimit (0, std::max (0, roll.getHeight () - h), y);
    p->setBounds (x, y, w, h);
}

bool showEquationDialog (PianoRollEditor& roll)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (auto* open = panel (roll))
    {
        open->toFront (true);
        return true;
    }
    const auto start = makeEquationSettings (roll);
    auto dialog = std::make_unique<EquationDialog> (start);
    dialog->beatsPerBar = roll.beatsPerBar ();
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    // Decided once at opening, so the centre field keeps this kind of naming while the panel stays
    // open.
    const bool twelve = roll.snapEdoDivisions () < 2 || roll.snapEdoDivisions () == 12;
    dialog->formatCentre = [safe, twelve] (double pitch)
    {
        if (safe == nullptr)
            return juce::String (pitch);
        return twelve ? safe->getNaming ().rowLabel ((int) std::lround (pitch))
                      : safe->getNaming ().edoNoteName (pitch);
    };
    dialog->parseCentre = [] (const juce::String& text) { return parseNoteName (text); };
    // Wraps an action so that it does nothing once the roll is gone.
    const auto withRoll = [safe] (auto action)
    {
        return [safe, action]
        {
            if (safe != nullptr)
                action (*safe);
        };
    };
    dialog->onChange = [safe] (const EquationGen::Settings&)
    {
        if (safe != nullptr)
            refreshEquationPreview (*safe);
    };
    dialog->onPlace = withRoll ([] (PianoRollEditor& r) { placeEquationNotes (r); });
    dialog->onCancel = withRoll ([] (PianoRollEditor& r) { closeEquationDialog (r); });
    const auto space = withRoll ([] (PianoRollEditor& r) { r.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)); });
    dialog->onPlayToggle = space;
    dialog->onSpaceKey = space;
    dialog->onLayoutChanged = withRoll ([] (PianoRollEditor& r) { positionEquationDialog (r); });
    dialog->onReturnFocus = withRoll (
        [] (PianoRollEditor& r)
        {
            if (r.isShowing ())
                r.grabKeyboardFocus ();
        });
    dialog->isPlaying = [safe]
    {
        auto* host = safe != nullptr ? safe->getHost () : nullptr;
        return host != nullptr && (host->isHostPlaying () || host->isNotePreviewPlaying ());
    };
    auto* shown = dialog.get ();
    // The panel has to be in its slot before positioning and the first preview, because both find
    // it through panel (). The raw pointer stays valid after the move, as the object itself does
    // not move.
    roll.toolWindows.equationDialog = std::move (dialog);
    shown->settings = start;
    shown->syncFields ();
    roll.addAndMakeVisible (shown);
    positionEquationDialog (roll);
    shown->layoutControls ();
    refreshEquationPreview (roll);
    if (roll.isShowing ())
        roll.grabKeyboardFocus ();
    return true;
}

std::vector<int> placeEquationNotes (PianoRollEditor& roll)
{
    auto* p = panel (roll);
    if (p == nullptr)
        return {};
    refreshEquationPreview (roll);
    if (p->previewNotes.empty ())
    {
        roll.showToast (p->previewError.isNotEmpty () ? p->previewError : juce::String ("Nothing to place"), 3000);
        return {};
    }
    auto& sequence = roll.getSequence ();
    // One snapshot ahead of the batch makes all the added notes a single undo step.
    sequence.pushUndoSnapshot ();
    std::vector<int> ids;
    sequence.beginBatch ();
    for (const auto& n : p->previewNotes)
        ids.push_back (sequence.addNote (n));
    sequence.endBatch ();
    lastEquationSettings (roll) = p->settings;
    equationUsed (roll) = true;
    // Copied now, because the panel is handed over for deletion before the toast text is built.
    const auto text = p->settings.text;
    auto& view = roll.rollView;
    view.selectedNoteIds = {ids.begin (), ids.end ()};
    view.focusedNoteId = ids.front ();
    closeEquationDialog (roll);
    roll.syncFromModel ();
    roll.showToast ("Placed " + juce::String ((int) ids.size ()) + (ids.size () == 1 ? " note" : " notes")
                        + " from y = " + text,
                    2500);
    return ids;
}

void closeEquationDialog (PianoRollEditor& roll)
{
    auto* p = panel (roll);
    if (p == nullptr)
        return;
    // Cancel comes here too, so edited settings survive a close without placing.
    lastEquationSettings (roll) = p->settings;
    equationUsed (roll) = true;
    // Place and Cancel get here from the panel's own callbacks, so deletion is left to
    // deleteLater; destroying the panel on the spot would remove it under its running code.
    roll.toolWindows.deleteLater (roll.toolWindows.equationDialog);
    roll.painter.equationPreviewNotes.clear ();
    // The empty overlay replaces the preview in the host, so that its notes are no longer mixed
    // into the pattern.
    if (RollSoundHost* host = roll.getHost ())
        host->setPreviewOverlay ({});
    if (roll.isShowing ())
        roll.grabKeyboardFocus ();
    roll.repaint ();
}

} // namespace quirkstave::equationtool
