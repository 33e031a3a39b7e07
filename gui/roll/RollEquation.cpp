/*
 * Runs the panel that turns an equation into notes on the roll, from opening it through live
 * preview to placing or closing. Opening builds starting settings from what the roll's surface
 * remembers and from the loop range or playhead. Every change in the panel regenerates the notes
 * and hands the same result to the panel, the painter and the sound host. Placing regenerates once
 * more, adds the notes to the sequence as one undo step and then closes the panel. Closing stores
 * the settings for the next opening and clears the preview. The open panel is looked up through
 * the tool windows each time, and most steps do nothing without one.
 */
#include "gui/roll/RollEquation.h"

#include "gui/paint/RollPainter.h"
#include "gui/paint/RollQueries.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollPointEditing.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/equation/EquationDialog.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"
#include "tools/equation/EquationProgram.h"
#include "tools/expression/SetPitch.h"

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
    // Stays false until the first place or close; until then makeEquationSettings picks the length
    // and centre from the view.
    bool used = false;
};

// Looks the object up in the surface's property set and creates it on first use. The juce::var
// stored there holds a reference count, so the object lives on after this function returns and
// goes when the surface's properties do.
Memory& memory (juce::Component& surface)
{
    static const juce::Identifier key ("equationTool");
    auto& properties = surface.getProperties ();
    if (auto* held = dynamic_cast<Memory*> (properties[key].getObject ()))
        return *held;
    auto* made = new Memory ();
    properties.set (key, juce::var (made));
    return *made;
}

// Null when no panel is held, which the callers take as "not open".
EquationDialog* panel (RollToolWindows& toolWindows)
{
    return dynamic_cast<EquationDialog*> (toolWindows.equationDialog.get ());
}
} // namespace

// A reference into the stored object: assigning through it is how placing and closing save the
// settings.
EquationGen::Settings& lastEquationSettings (juce::Component& surface)
{
    return memory (surface).settings;
}

bool& equationUsed (juce::Component& surface)
{
    return memory (surface).used;
}

// Works on a copy, so nothing is remembered until the panel is placed or closed. A loop range from
// beat 4 to 12 gives start 4 and length 8. Without one the start is the snapped playhead, and the
// length is four bars at first (12 beats with 3 to the bar), later the remembered one.
EquationGen::Settings makeEquationSettings (RollPointerContext& roll)
{
    auto s = lastEquationSettings (roll.surface);
    const auto& view = roll.view;
    // The small margin keeps an empty or reversed range from giving a zero or negative length.
    if (view.loopRangeOn && view.loopRangeEnd > view.loopRangeStart + 1e-6)
    {
        s.startBeat = view.loopRangeStart;
        s.lengthBeats = view.loopRangeEnd - view.loopRangeStart;
    }
    else
    {
        s.startBeat = roll.edits.snapBeatToGridNonNegative (view.playheadBeat.load (), false);
        if (! equationUsed (roll.surface))
            s.lengthBeats = 4.0 * roll.calls.beatsPerBar ();
    }
    // Until the tool was first used, the centre is the view's middle row, loop or not.
    if (equationUsed (roll.surface))
        return s;
    const auto area = roll.view.geometry.noteArea ();
    s.centrePitch = juce::jlimit (12, 115, roll.view.geometry.yToNoteNumber (area.getCentreY ()));
    return s;
}

double equationSnapPitch (const RollView& view, double x)
{
    const int n = view.naming.grid.pitchDivision;
    if (n >= 2 && n != 12)
    {
        // Steps are counted from pitch 60, so 60 is on the grid for every division. With 19 steps,
        // 61.0 lies 1.58 steps up, rounds to 2 and becomes about 61.26.
        const double step = 12.0 / n;
        x = std::round ((x - 60.0) / step) * step + 60.0;
        // The limit is applied after rounding, so the ends may fall between steps: with 5
        // divisions, 127.0 rounds to 127.2 and is returned as 127.0.
        return x < 0.0 ? 0.0 : std::min (x, 127.0);
    }
    const int b = juce::jlimit (0, 127, (int) std::lround (x));
    const auto& grid = view.naming.grid;
    if (! grid.scaleHighlight || grid.isPitchInScale (b))
        return b;
    // Searches outwards, trying the side x leans to first. With 60 and 62 in the scale but not 61,
    // 61.3 gives 62 and 60.8 gives 60. Eleven semitones each way reach every other pitch class; if
    // none is in the scale, the rounded pitch stands.
    for (int i = 1; i <= 11; ++i)
        for (const int side : {x > b ? 1 : -1, x > b ? -1 : 1})
            if (const int k = b + side * i; k >= 0 && k <= 127 && grid.isPitchInScale (k))
                return k;
    return b;
}

void refreshEquationPreview (RollPointerContext& roll, RollToolWindows& toolWindows, RollPainter& painter)
{
    auto* p = panel (toolWindows);
    if (p == nullptr)
        return;
    const auto result =
        EquationGen::generate (p->settings, [&roll] (double pitch) { return equationSnapPitch (roll.view, pitch); });
    p->previewNotes = result.notes;
    p->previewError = result.error;
    p->repaint ();
    painter.equationPreviewNotes = result.notes;
    // Heard mixed into the pattern whenever the transport plays.
    if (RollSoundHost* host = roll.host ())
        host->setPreviewOverlay (result.notes);
    roll.surface.repaint ();
}

void positionEquationDialog (RollPointerContext& roll, RollToolWindows& toolWindows)
{
    auto* p = panel (toolWindows);
    if (p == nullptr)
        return;
    const float s = currentUiScale ();
    int w = (int) (460.0f * s);
    int h = p->wantedHeight ();
    int x = p->getX (), y = p->getY ();
    // No size yet means a first showing, placed near the top right of the note area. Later calls
    // keep the panel where it is and only refit it.
    if (p->getWidth () <= 0 || p->getHeight () <= 0)
    {
        const auto area = roll.view.geometry.noteArea ();
        x = (int) (area.getRight () - (float) w - 70.0f * s);
        y = (int) (area.getY () + 20.0f * s);
    }
    // Larger than the roll (a large interface scale in a small window), it is drawn smaller until
    // it fits, so its fields and buttons stay on the screen.
    const float fit = juce::jmin (1.0f, (float) roll.surface.getWidth () / (float) std::max (1, w),
                                  (float) roll.surface.getHeight () / (float) std::max (1, h));
    // The size as seen on screen, used for the limits below. A 460 by 400 panel in an 800 by 300
    // roll gets fit 0.75 and shows as 345 by 300, so x may reach 455 and y must be 0.
    const int shownW = (int) std::ceil ((float) w * fit), shownH = (int) std::ceil ((float) h * fit);
    x = juce::jlimit (0, std::max (0, roll.surface.getWidth () - shownW), x);
    y = juce::jlimit (0, std::max (0, roll.surface.getHeight () - shownH), y);
    p->setBounds (x, y, w, h);
    // Scaling about the panel's own top left corner leaves that corner at x, y, so the limits
    // above still hold.
    p->setTransform (fit < 1.0f ? juce::AffineTransform::scale (fit, fit, (float) x, (float) y)
                                : juce::AffineTransform ());
}

bool showEquationDialog (RollPointerContext& roll, RollToolWindows& toolWindows, RollPainter& painter)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (auto* open = panel (toolWindows))
    {
        open->toFront (true);
        return true;
    }
    const auto start = makeEquationSettings (roll);
    auto dialog = std::make_unique<EquationDialog> (start);
    dialog->beatsPerBar = roll.calls.beatsPerBar ();
    // The context, the tool windows and the painter live as long as the roll they belong to.
    juce::Component::SafePointer<juce::Component> safe (&roll.surface);
    const auto& view = roll.view;
    auto& naming = roll.view.naming;
    // The grid is read at every call: the pitch division may change while the panel is open. The
    // note's own spelling, not the row's label: a degree or a custom row name would not read back.
    dialog->formatCentre = [safe, &naming] (double pitch)
    {
        if (safe == nullptr)
            return juce::String (pitch);
        const int division = naming.grid.pitchDivision;
        return division < 2 || division == 12 ? naming.noteName ((int) std::lround (pitch))
                                              : naming.edoNoteName (pitch);
    };
    // The grid's own names first ("C#5" is one 19-EDO step above C5, not C#), then C5 names.
    dialog->parseCentre = [safe, &view] (const juce::String& text)
    {
        if (safe == nullptr)
            return -1.0;
        // A negative result means the text was not read as a pitch, so the next reading is tried.
        if (const double edo = parseEdoPitchName (pitchNameGridOf (view.naming), text); edo >= 0.0)
            return edo;
        return parseNoteName (text);
    };
    // Wraps an action so that it does nothing once the surface is gone; the references it captured
    // are then never touched.
    const auto withRoll = [safe] (auto action)
    {
        return [safe, action]
        {
            if (safe != nullptr)
                action ();
        };
    };
    // The argument is ignored because the refresh reads the settings from the panel itself.
    dialog->onChange = [safe, &roll, &toolWindows, &painter] (const EquationGen::Settings&)
    {
        if (safe != nullptr)
            refreshEquationPreview (roll, toolWindows, painter);
    };
    dialog->onPlace = withRoll ([&roll, &toolWindows, &painter] { placeEquationNotes (roll, toolWindows, painter); });
    dialog->onCancel = withRoll ([&roll, &toolWindows, &painter] { closeEquationDialog (roll, toolWindows, painter); });
    // Sent to the roll as a key press, so the panel's play control and Space both follow the
    // roll's own handling of that key.
    const auto space = withRoll ([&roll] { roll.surface.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)); });
    dialog->onPlayToggle = space;
    dialog->onSpaceKey = space;
    dialog->onLayoutChanged = withRoll ([&roll, &toolWindows] { positionEquationDialog (roll, toolWindows); });
    dialog->onReturnFocus = withRoll (
        [&roll]
        {
            if (roll.surface.isShowing ())
                roll.surface.grabKeyboardFocus ();
        });
    dialog->isPlaying = [safe, &roll]
    {
        auto* host = safe != nullptr ? roll.host () : nullptr;
        return host != nullptr
               && (host->isHostPlaying () || host->isTransportRunning () || host->isNotePreviewPlaying ());
    };
    auto* shown = dialog.get ();
    // Must come before the positioning and refresh below, which find the panel through toolWindows
    // and return at once without it.
    toolWindows.equationDialog = std::move (dialog);
    shown->settings = start;
    shown->syncFields ();
    roll.surface.addAndMakeVisible (shown);
    positionEquationDialog (roll, toolWindows);
    shown->layoutControls ();
    refreshEquationPreview (roll, toolWindows, painter);
    if (roll.surface.isShowing ())
        roll.surface.grabKeyboardFocus ();
    return true;
}

std::vector<int> placeEquationNotes (RollPointerContext& roll, RollToolWindows& toolWindows, RollPainter& painter)
{
    auto* p = panel (toolWindows);
    if (p == nullptr)
        return {};
    // Regenerated here so that the placed notes match the current settings and pitch grid, not
    // those at the last change.
    refreshEquationPreview (roll, toolWindows, painter);
    // With nothing to add, the panel stays open and no undo step is taken.
    if (p->previewNotes.empty ())
    {
        roll.edits.showToast (p->previewError.isNotEmpty () ? p->previewError : juce::String ("Nothing to place"),
                              3000);
        return {};
    }
    auto& sequence = roll.edits.sequence ();
    // Taken before the first note is added, so a single undo removes them all.
    sequence.pushUndoSnapshot ();
    std::vector<int> ids;
    sequence.beginBatch ();
    for (const auto& n : p->previewNotes)
        ids.push_back (sequence.addNote (n));
    sequence.endBatch ();
    lastEquationSettings (roll.surface) = p->settings;
    equationUsed (roll.surface) = true;
    // Copied now because the panel is given up by the close below, while the message still needs
    // the text.
    const auto text = p->settings.text;
    auto& view = roll.view;
    view.selectedNoteIds = {ids.begin (), ids.end ()};
    view.focusedNoteId = ids.front ();
    closeEquationDialog (roll, toolWindows, painter);
    roll.edits.syncFromModel ();
    roll.edits.showToast ("Placed " + juce::String ((int) ids.size ()) + (ids.size () == 1 ? " note" : " notes")
                              + " from y = " + text,
                          2500);
    return ids;
}

// Cancelling comes through here too, so cancelled settings are also remembered.
void closeEquationDialog (RollPointerContext& roll, RollToolWindows& toolWindows, RollPainter& painter)
{
    auto* p = panel (toolWindows);
    if (p == nullptr)
        return;
    lastEquationSettings (roll.surface) = p->settings;
    equationUsed (roll.surface) = true;
    // This can run inside one of the panel's own callbacks (onPlace, onCancel), so the panel is
    // handed over for later deletion and p is not used after this.
    toolWindows.deleteLater (toolWindows.equationDialog);
    // The painter and host hold their own preview notes; left uncleared, these would still be
    // drawn and heard after the panel has gone.
    painter.equationPreviewNotes.clear ();
    if (RollSoundHost* host = roll.host ())
        host->setPreviewOverlay ({});
    if (roll.surface.isShowing ())
        roll.surface.grabKeyboardFocus ();
    roll.surface.repaint ();
}

} // namespace quirkstave::equationtool
