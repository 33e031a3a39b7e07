/*
 * Builds the palette the first time the Stamp tool is active and keeps it in step with the roll.
 * sync carries custom chords, the saved pattern and the position into the palette, while takeChord
 * and takePattern, run as its callbacks, carry the user's choices back to the roll.
 */
#include "roll/RollStampPalette.h"

#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "tools/harmony/windows/StampPalette.h"

namespace quirkstave
{

namespace
{
constexpr int stampTool = 5;
}

RollStampPalette::RollStampPalette (PianoRollEditor& r) noexcept : roll (r) {}

// Defined here because unique_ptr needs the complete StampPalette type to delete it, and the
// header only declares that class.
RollStampPalette::~RollStampPalette () = default;

void RollStampPalette::sync ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const bool wanted = roll.rollView.currentTool == stampTool;

    if (! wanted)
    {
        if (palette != nullptr && palette->isVisible ())
            palette->setVisible (false);
        return;
    }

    if (palette == nullptr)
    {
        palette = std::make_unique<StampPalette> ();
        palette->library = &stampLibrary ();
        palette->onChordChange = [this] { takeChord (); };
        palette->onPatternChange = [this] { takePattern (); };
        // Added invisible, so the first pass also reaches the branch below that shows the palette
        // and takes its chord.
        roll.addChildComponent (*palette);
    }

    palette->custom = customChordTypes (roll.toolState.customChords);
    auto& saved = roll.saveAsPattern;

    // A pattern saved with the Stamp tool shows selected on the Patterns tab.
    if (saved.patternsViewShown && (palette->tab != 1 || palette->selectedPatternIndex != saved.selectedPatternIndex))
    {
        palette->tab = 1;
        palette->selectedPatternIndex = saved.selectedPatternIndex;
    }

    const auto area = roll.getGeometry ().floatingPanelArea ();
    palette->place (roll.getWidth (), roll.getHeight (), (float) area.getY (), (float) area.getRight ());

    if (! palette->isVisible ())
    {
        palette->setVisible (true);
        takeChord ();
    }
}

void RollStampPalette::takeChord ()
{
    if (palette == nullptr)
        return;

    auto& sound = roll.stampSound;
    const auto intervals = palette->choice.currentChordIntervals (palette->custom);
    sound.chordIntervals.assign (intervals.begin (), intervals.end ());
    sound.chordInversion = palette->choice.chordInversion;
    // 0 is no bass, 1 a bass below, 2 the other bass choice; bassBelow counts only while bassOn is
    // set.
    sound.chordBassOption = palette->bassOn ? (palette->bassBelow ? 1 : 2) : 0;
    roll.repaint ();
}

void RollStampPalette::takePattern ()
{
    if (palette == nullptr)
        return;

    auto& saved = roll.saveAsPattern;
    // The pick must be stored here, as the next sync would otherwise put the palette back on the
    // saved pattern.
    saved.patternsViewShown = palette->tab == 1;
    saved.selectedPatternIndex = palette->selectedPatternIndex;
    roll.repaint ();
}

} // namespace quirkstave
