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

void RollLaunchers::copyScaleDialogIntoRoll (const ScaleHighlightDialog& dialog)
{
    auto scale = viewSettings ().getScale ();
    scale.highlight = dialog.scaleOn;

    if (scale.keyChosen)
    {
        scale.root = dialog.root;
        scale.flats = dialog.flats;
        scale.mode = dialog.scaleIndex;
    }

    scale.predictor = dialog.predictor;
    scale.lock = dialog.lock;
    scale.fold = dialog.fold;
    ctx.view.naming.nameRowsByDegree = dialog.nameRows;
    calls.setScale (scale);
}

void RollLaunchers::showScaleHighlightDialog ()
{
    auto& windows = parts.toolWindows;

    if (windows.scaleHighlightDialog != nullptr)
    {
        ctx.surface.removeChildComponent (windows.scaleHighlightDialog.get ());
        windows.scaleHighlightDialog.reset ();
    }

    auto dialog = std::make_unique<ScaleHighlightDialog> ();
    const auto& scale = viewSettings ().getScale ();
    dialog->root = scale.root;
    dialog->scaleIndex = scale.mode;
    dialog->flats = scale.flats;

    if (! scale.keyChosen && ! scale.highlight)
    {
        const auto guess = predictKey (ctx.edits.sequence ().getNotesCopy ());

        if (guess.guessed)
        {
            dialog->root = guess.root;
            dialog->scaleIndex = guess.scaleIndex;
            dialog->flats = guess.prefersFlats;
            dialog->guessed = true;
        }
    }

    dialog->scaleOn = scale.highlight;
    dialog->predictor = scale.predictor;
    dialog->fold = scale.fold;
    dialog->lock = scale.lock;
    dialog->nameRows = ctx.view.naming.nameRowsByDegree;
    dialog->brightness = AppSettings::instance ().scaleWashBrightness;
    dialog->twelveNoteGrid = calls.snapEdoDivisions () < 2 || calls.snapEdoDivisions () == 12;
    keyRootAtScaleOpen = scale.root;

    dialog->countOutOfScale = [this] (int root, int scaleIndex)
    {
        bool ofSelection = false;
        const int outside = calls.countNotesOutsideScale (root, scaleIndex, ofSelection);
        return std::make_pair (outside, ofSelection);
    };
    dialog->onSnapToScale = [this] (bool remove)
    {
        auto* open = dynamic_cast<ScaleHighlightDialog*> (parts.toolWindows.scaleHighlightDialog.get ());

        if (open == nullptr)
            return;

        copyScaleDialogIntoRoll (*open);
        calls.snapNotesToScale (remove);
        open->repaint ();
    };

    const int openedRoot = dialog->root, openedScale = dialog->scaleIndex;
    dialog->onChange = [this, openedRoot, openedScale]
    {
        auto* open = dynamic_cast<ScaleHighlightDialog*> (parts.toolWindows.scaleHighlightDialog.get ());

        if (open == nullptr)
            return;

        auto chosen = viewSettings ().getScale ();

        if (open->root != openedRoot || open->scaleIndex != openedScale)
        {
            open->guessed = false;
            chosen.keyChosen = true;
        }
        else if (open->scaleOn)
        {
            chosen.keyChosen = true;
        }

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
        const int rootSource = snap.rootSource < 0 ? settings.jiRootSource : snap.rootSource;
        if (snap.on && rootSource == 1 && viewSettings ().getScale ().root != keyRootAtScaleOpen)
            calls.updateTuningFollowHint ();
        settings.scaleWashBrightness = juce::jlimit (0.0f, 3.0f, open->brightness);
        settings.save ();
        parts.toolWindows.deleteLater (parts.toolWindows.scaleHighlightDialog);
        ctx.surface.repaint ();
    };

    const float s = currentUiScale ();
    auto heightFor = [s, twelve = dialog->twelveNoteGrid] (bool on)
    { return (int) ((float) ScaleHighlightDialog::logicalHeightFor (on, twelve) * s); };
    dialog->onScaleSwitch = [this, heightFor] (bool on)
    {
        auto* open = parts.toolWindows.scaleHighlightDialog.get ();

        if (open == nullptr)
            return;

        const int h = heightFor (on);
        const int top = ctx.view.geometry.headerHeight;
        int y = open->getY ();
        y = y < top ? top : std::min (y, std::max (top, ctx.surface.getHeight () - h - 4));
        open->setBounds (open->getX (), y, open->getWidth (), h);
    };

    auto* shown = dialog.get ();
    windows.scaleHighlightDialog = std::move (dialog);
    const int w = (int) (360.0f * s), h = heightFor (shown->scaleOn);
    calls.hideHelpBar ();
    shown->setBounds (std::max (10, ctx.surface.getWidth () - w - 20), std::max (30, ctx.surface.getHeight () - h - 70),
                      w, h);
    ctx.surface.addAndMakeVisible (shown);
}

} // namespace quirkstave
