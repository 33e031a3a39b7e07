// The tick's status bar: what it shows (a hover hint, the chord that sounds, the notes under the
// playhead or the roll's tool hint), its hover and whether it shows at all.
#include "gui/editor/EditorTick.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/TransportAndPreview.h"
#include "settings/AppSettings.h"

namespace quirkstave
{
namespace
{
// Shared by every window, as the notes under the playhead are the processor's.
juce::String& playingNotesCache ()
{
    static juce::String text;
    return text;
}
} // namespace

juce::Image EditorTick::statusIconFor (const juce::Drawable* icon)
{
    if (icon != statusIconSource)
    {
        statusIconSource = icon;
        statusIcon = {};
        if (icon != nullptr)
        {
            statusIcon = juce::Image (juce::Image::ARGB, 32, 32, true);
            juce::Graphics g (statusIcon);
            icon->drawWithin (g, {0.0f, 0.0f, 32.0f, 32.0f}, juce::RectanglePlacement::centred, 1.0f);
        }
    }
    return statusIcon;
}

bool EditorTick::followStatusBar ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& roll = w.getPianoRoll ();
    auto& bar = w.statusBar;
    const auto& settings = AppSettings::instance ();
    const auto before = bar.contentHash ();
    const bool inRoll = w.getActiveTab () == QuirkstaveAudioProcessorEditor::pianoRoll;
    const auto card = StatusBar::noteGlyph ();

    const juce::String chord =
        settings.showChordReadout && (inRoll || w.getActiveTab () == QuirkstaveAudioProcessorEditor::synthView)
            ? roll.readouts.soundingChordText ()
            : juce::String ();
    const auto showRollHint = [&]
    {
        juce::String text;
        const juce::Drawable* icon = nullptr;
        roll.updateEraserHint (text, icon);
        if (text.isEmpty ())
            bar.clearStatus ();
        else
            bar.setStatus ({}, text, statusIconFor (icon));
    };
    ++statusTicks;
    if (w.hoverHintText.isNotEmpty ())
        bar.setStatus ({}, w.hoverHintText);
    else if (chord.isNotEmpty ())
        bar.setStatus (card, chord);
    else if (inRoll)
    {
        const bool playing = p.getTransportAndPreview ().isPlaying () || p.getParts ().getRollHost ().isHostPlaying ();
        if (! playing || ! settings.showChordReadout)
            showRollHint ();
        else
        {
            auto& cache = playingNotesCache ();
            const bool crossed = roll.playheadCrossedNoteEdge ();
            if ((crossed && statusTicks - statusRefreshTick >= 3) || statusTicks - statusRefreshTick >= 6)
            {
                cache = roll.readouts.playheadKeyText ();
                statusRefreshTick = statusTicks;
            }
            if (cache.isNotEmpty ())
                bar.setStatus (card, cache);
            else
                showRollHint ();
        }
    }
    else
        bar.clearStatus ();

    if (bar.getShownGlyph () == card && ! bar.getDrawnCard ().isEmpty () && w.isShowing ())
    {
        const auto mouse = bar.getMouseXYRelative ().toFloat ();
        bar.hovered = bar.getDrawnCard ().contains (mouse);
    }
    else
        bar.hovered = false;
    bar.tick ();

    // The line stays under an open panel or modal, a toast or not: a toast still lasting when it
    // closes shows then.
    const bool visible = settings.showStatusHints && ! roll.hasOpenOverlay () && ! w.isModalOverlayShowing () && inRoll
                         && ! w.statusAnchor.isEmpty ();
    if (bar.isVisible () != visible)
        bar.setVisible (visible);
    return bar.contentHash () != before;
}

} // namespace quirkstave
