// The tick's header theme: each widget compares what it shows with the processor and the roll and
// repaints only on a change.
#include "appearance/Theme.h"
#include "gui/editor/EditorTick.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/NoteSequence.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/TransportAndPreview.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{
namespace
{
template <typename Value>
bool assignIfChanged (Value& stored, Value fresh)
{
    if (stored == fresh)
        return false;
    stored = fresh;
    return true;
}

bool isFraction (double bpm) noexcept
{
    return std::abs (bpm - std::round (bpm)) > 0.0005;
}
} // namespace

void EditorTick::applyMenuColours (juce::LookAndFeel& lf, const Theme& theme)
{
    if (theme.background ().getBrightness () > 0.5f)
    {
        lf.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfff0f0f0));
        lf.setColour (juce::PopupMenu::textColourId, juce::Colour (0xff111111));
        lf.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff333333));
        lf.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
        lf.setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff444444));
        return;
    }
    lf.setColour (juce::PopupMenu::backgroundColourId, theme.surfaceColour ());
    lf.setColour (juce::PopupMenu::textColourId, theme.textColour ());
    lf.setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accent ());
    lf.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    lf.setColour (juce::PopupMenu::headerTextColourId, theme.secondaryTextColour ());
}

bool EditorTick::followTheme ()
{
    const auto& theme = Theme::get ();
    if (! assignIfChanged (themeIdentity, theme.identity ()))
        return false;
    applyMenuColours (window.getLookAndFeel (), theme);
    // Whichever control changed the theme, the grid takes the new theme's own opacity.
    applyPerThemeOpacity (window.getPianoRoll ());
    window.getPianoRoll ().repaint ();
    return true;
}

bool EditorTick::followHeader ()
{
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& roll = w.getPianoRoll ();
    auto& header = w.getHeader ();
    bool changed = false;

    juce::Colour colour;
    if (assignIfChanged (lastStateText, header.stateWord (colour)))
    {
        w.repaint (0, 0, w.getWidth (), header.getPlacement ().headerHeight);
        changed = true;
    }

    auto& sequence = roll.getSequence ();
    for (auto [button, can] :
         {std::pair{&header.undoButton, sequence.canUndo ()}, std::pair{&header.redoButton, sequence.canRedo ()}})
        if (assignIfChanged (button->enabled, can))
        {
            button->repaint ();
            changed = true;
        }

    // The play strip: either transport starting or stopping.
    const bool ownPlaying = p.getTransportAndPreview ().isPlaying (),
               hostPlaying = p.getParts ().getRollHost ().isHostPlaying ();
    if (assignIfChanged (playingSeen, std::pair{ownPlaying, hostPlaying}))
    {
        w.repaint (0, 0, w.getWidth (), (int) uiScaled (48.0f));
        changed = true;
    }

    auto& record = header.recordButton;
    const bool takeRunning = p.recordArmed.load () && hostPlaying;
    if (assignIfChanged (record.recording, takeRunning))
        record.repaint ();
    if (takeRunning)
    {
        record.pulsePhase += 0.25f;
        if (record.pulsePhase > 6.2831855f)
            record.pulsePhase -= 6.2831855f;
        record.repaint ();
        changed = true;
    }
    if (assignIfChanged (record.armed, p.recordArmed.load ()))
    {
        record.on = record.armed;
        record.repaint ();
        changed = true;
    }
    if (assignIfChanged (record.paintedHover, record.isMouseOver ()))
        record.repaint ();
    // The output mode can change behind the pill: the MIDI settings, a loaded sketch, the host.
    changed = header.followOutputMode () || changed;

    const int follow = roll.rollView.followMode;
    if (assignIfChanged (header.followButton.on, follow >= 1 && follow <= 3))
        header.followButton.repaint ();
    if (assignIfChanged (header.revealButton.on, roll.rollView.revealMode))
        header.revealButton.repaint ();

    // The tempo: a switch between a whole number and a fraction changes the display's width. A
    // locked display showing its own tempo keeps it: the user typed it over the host's.
    const double tempo = p.getParts ().getSketchSettings ().tempoBpm.load ();
    auto& bpm = header.bpmDisplay;
    auto& shown = bpm.followsProcessor ? bpm.followedBpm : bpm.ownBpm;
    if (tempo > 0.0 && tempo != shown && (bpm.followsProcessor || ! bpm.lockedToHost))
    {
        const bool relayout = isFraction (tempo) != isFraction (shown);
        shown = tempo;
        bpm.repaint ();
        if (relayout)
            w.resized ();
        changed = true;
    }
    return changed;
}

} // namespace quirkstave
