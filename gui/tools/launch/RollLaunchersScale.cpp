/*
 * Runs the scale window of the roll: it fills a new window from the stored scale, or from a key
 * guessed from the notes, and writes the window's choices back as they change. The window's
 * callbacks look it up again in the tool window slot and do nothing once that slot is empty. A
 * change updates the scale in place and repaints, while Done also saves the settings and may raise
 * a tuning hint. The root held at opening is kept in keyRootAtScaleOpen so that Done can tell
 * whether the key moved.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/tools/harmony/ScaleHighlightDialog.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLauncherCalls.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"
#include "settings/AppSettings.h"
#include "tools/edits/KeyGuess.h"

#include <algorithm>

namespace quirkstave
{

// Starts from the stored scale and overwrites the fields the window edits, so anything else in it
// survives. Root, spelling and mode are taken over only when keyChosen is already set; a key that
// was merely guessed therefore stays in the window. Callers that mean to commit a key must store
// keyChosen first.
void RollLaunchers::copyScaleDialogIntoRoll (const ScaleHighlightDialog& dialog)
{
    auto scale = viewSettings ().getScale ();
    scale.highlight = dialog.highlightOn;

    if (scale.keyChosen)
    {
        scale.root = dialog.root;
        scale.flats = dialog.preferFlats;
        scale.mode = dialog.scaleIndex;
    }

    scale.predictor = dialog.predictorOn;
    scale.lock = dialog.lockToScale;
    scale.fold = dialog.foldToScale;
    ctx.view.naming.nameRowsByDegree = dialog.nameRowsByDegree;
    calls.setScale (scale);
}

void RollLaunchers::showScaleHighlightDialog ()
{
    auto& windows = parts.toolWindows;

    // A window left in the slot is replaced, not reused, so the fields and the callbacks below
    // start afresh from the roll's present state.
    if (windows.scaleHighlightDialog != nullptr)
    {
        ctx.surface.removeChildComponent (windows.scaleHighlightDialog.get ());
        windows.scaleHighlightDialog.reset ();
    }

    auto dialog = std::make_unique<ScaleHighlightDialog> ();
    const auto& scale = viewSettings ().getScale ();
    dialog->root = scale.root;
    dialog->scaleIndex = scale.mode;
    dialog->preferFlats = scale.flats;

    // A guess is made only while no key has been chosen and the highlight is off; otherwise the
    // stored key stands. The guess goes into the window alone, not into the stored scale.
    if (! scale.keyChosen && ! scale.highlight)
    {
        const auto guess = predictKey (ctx.edits.sequence ().getNotesCopy ());

        if (guess.guessed)
        {
            dialog->root = guess.root;
            dialog->scaleIndex = guess.scaleIndex;
            dialog->preferFlats = guess.prefersFlats;
            dialog->predicted = true;
        }
    }

    dialog->highlightOn = scale.highlight;
    dialog->predictorOn = scale.predictor;
    dialog->foldToScale = scale.fold;
    dialog->lockToScale = scale.lock;
    dialog->nameRowsByDegree = ctx.view.naming.nameRowsByDegree;
    dialog->brightness = AppSettings::instance ().scaleWashBrightness;
    // Divisions below 2 count as the ordinary twelve-tone grid: 0, 1 and 12 give true, 19 gives
    // false.
    dialog->twelveToneGrid = calls.snapEdoDivisions () < 2 || calls.snapEdoDivisions () == 12;
    // The stored root is kept here, not the guessed one that the window may be showing.
    keyRootAtScaleOpen = scale.root;

    // The count is taken before the pair is built, so the flag returned beside it is the one the
    // call left behind.
    dialog->countOutOfScale = [this] (int root, int scaleIndex)
    {
        bool ofSelection = false;
        const int outside = calls.countOutOfScaleNotes (root, scaleIndex, ofSelection);
        return std::make_pair (outside, ofSelection);
    };
    dialog->fixOutOfScale = [this] (bool remove)
    {
        auto* open = dynamic_cast<ScaleHighlightDialog*> (parts.toolWindows.scaleHighlightDialog.get ());

        if (open == nullptr)
            return;

        // The window's choices are stored before the notes are snapped, so the edit follows what
        // the window shows now.
        copyScaleDialogIntoRoll (*open);
        calls.snapNotesToScale (remove);
        open->repaint ();
    };

    // Read after the guess has been filled in, so leaving a guessed key alone does not count as
    // choosing it.
    const int openedRoot = dialog->root, openedScale = dialog->scaleIndex;
    dialog->onChange = [this, openedRoot, openedScale]
    {
        auto* open = dynamic_cast<ScaleHighlightDialog*> (parts.toolWindows.scaleHighlightDialog.get ());

        if (open == nullptr)
            return;

        auto chosen = viewSettings ().getScale ();

        // Moving away from the opening key makes it a chosen one and ends the predicted mark.
        // Turning the highlight on also accepts the key as shown, but leaves that mark in place.
        if (open->root != openedRoot || open->scaleIndex != openedScale)
        {
            open->predicted = false;
            chosen.keyChosen = true;
        }
        else if (open->highlightOn)
        {
            chosen.keyChosen = true;
        }

        // keyChosen has to be stored first: the copy reads the scale back and would skip root,
        // spelling and mode without it.
        calls.setScale (chosen);
        copyScaleDialogIntoRoll (*open);
        AppSettings::instance ().scaleWashBrightness = juce::jlimit (0.0f, 3.0f, open->brightness);
        ctx.surface.repaint ();
    };
    dialog->onDone = [this]
    {
        auto* open = dynamic_cast<ScaleHighlightDialog*> (parts.toolWindows.scaleHighlightDialog.get ());

        if (open == nullptr)
            return;

        copyScaleDialogIntoRoll (*open);
        auto& settings = AppSettings::instance ();
        // A tuning built on the key's root moved with it: the notes tuned to the old root are named.
        const auto& snap = viewSettings ().getTuneSnap ();
        // A negative source in the roll's own snap settings means the application's setting
        // decides: -1 with a setting of 1 gives 1.
        const int rootSource = snap.rootSource < 0 ? settings.jiRootSource : snap.rootSource;
        if (snap.on && rootSource == 1 && viewSettings ().getScale ().root != keyRootAtScaleOpen)
            calls.updateTuningFollowHint ();
        settings.scaleWashBrightness = juce::jlimit (0.0f, 3.0f, open->brightness);
        settings.save ();
        // The window is handed to deleteLater because this callback is run by the window itself.
        parts.toolWindows.deleteLater (parts.toolWindows.scaleHighlightDialog);
        ctx.surface.repaint ();
    };

    const float s = currentUiScale ();
    // The scale factor and grid kind are captured by value, so later height changes keep the
    // figures of the moment the window opened.
    auto heightFor = [s, twelve = dialog->twelveToneGrid] (bool on)
    { return (int) ((float) ScaleHighlightDialog::logicalHeightFor (on, twelve) * s); };
    dialog->onToggle = [this, heightFor] (bool on)
    {
        auto* open = parts.toolWindows.scaleHighlightDialog.get ();

        if (open == nullptr)
            return;

        const int h = heightFor (on);
        const int top = ctx.view.geometry.headerHeight;
        int y = open->getY ();
        // Keeps the window below the header and, where there is room, 4 pixels clear of the
        // bottom. With a header of 40, a surface 600 high and h of 300, a y of 400 becomes 296 and
        // a y of 20 becomes 40.
        y = y < top ? top : std::min (y, std::max (top, ctx.surface.getHeight () - h - 4));
        open->setBounds (open->getX (), y, open->getWidth (), h);
    };

    // The plain pointer is taken before the move, which leaves dialog empty.
    auto* shown = dialog.get ();
    windows.scaleHighlightDialog = std::move (dialog);
    const int w = (int) (360.0f * s), h = heightFor (shown->highlightOn);
    calls.hideHelpBar ();
    // Opens towards the lower right, but no nearer than 10 pixels to the left edge and 30 to the
    // top. At scale 1 on a surface 1000 wide, x is 1000 - 360 - 20 = 620.
    shown->setBounds (std::max (10, ctx.surface.getWidth () - w - 20), std::max (30, ctx.surface.getHeight () - h - 70),
                      w, h);
    ctx.surface.addAndMakeVisible (shown);
}

} // namespace quirkstave
