// What the window paints above its children, in this order: the output-mode callout, the window
// frame, the performance overlay while the trace is on, and the synth quick-start card.
#include "appearance/Theme.h"
#include "gui/editor/EditorPerfTrace.h"
#include "gui/editor/EditorWindowFit.h"
#include "gui/editor/OutputModeCallout.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/SynthQuickStartCard.h"
#include "gui/kit/UiFonts.h"
#include "gui/roll/PianoRollEditor.h"
#include "model/ThreadContract.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{
namespace
{
juce::Colour blackAt (float alpha)
{
    return juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0,
                         (juce::uint8) juce::roundToInt (alpha * 255.0f));
}

juce::Colour whiteAt (float alpha)
{
    return juce::Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255,
                         (juce::uint8) juce::roundToInt (alpha * 255.0f));
}
} // namespace

void QuirkstaveAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    callout->paint (g);
    paintWindowFrame (g);
    if (processorPtr->getParts ().getObservation ().performanceTrace.load ())
        perfTrace->paintOverlay (g);
    if (quickStart->isShown ())
        paintSynthQuickStart (g);
}

void QuirkstaveAudioProcessorEditor::paintWindowFrame (juce::Graphics& g)
{
    const float w = (float) getWidth (), h = (float) getHeight ();
    g.setColour (juce::Colour (0xff01030a));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), 1.0f);
    // Two bevel rings inside the outline: lit top and left edges, shaded bottom and right.
    const auto ring = [&] (float inset, juce::Colour light, juce::Colour dark)
    {
        const float across = w - 2.0f * inset, down = h - 2.0f * inset;
        g.setColour (light);
        g.fillRect (juce::Rectangle<float> (inset, inset, across, 1.0f));
        g.fillRect (juce::Rectangle<float> (inset, inset, 1.0f, down));
        g.setColour (dark);
        g.fillRect (juce::Rectangle<float> (inset, h - inset - 1.0f, across, 1.0f));
        g.fillRect (juce::Rectangle<float> (w - inset - 1.0f, inset, 1.0f, down));
    };
    ring (1.0f, whiteAt (0.17f), blackAt (0.62f));
    ring (2.0f, whiteAt (0.06f), blackAt (0.22f));
}

bool QuirkstaveAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (key == juce::KeyPress (juce::KeyPress::F10Key))
    {
        togglePerfTrace ();
        return true;
    }
    // The typed character decides: a lower-case c, not the key (Shift+C or Caps Lock give "C").
    if (perfTrace->isOn () && key.getTextCharacter () == 'c')
    {
        juce::SystemClipboard::copyTextToClipboard (perfReportText ());
        roll.showToast ("Perf report copied to clipboard", 4000);
        return true;
    }
    if (key == juce::KeyPress (juce::KeyPress::F11Key)
        || (windowFit->isFullscreen () && key == juce::KeyPress (juce::KeyPress::escapeKey)))
    {
        toggleFitMode ();
        return true;
    }
    // Notes and Space work wherever the focus is in the window.
    if (roll.playComputerKeyboardNote (key))
        return true;
    if (key.getKeyCode () != juce::KeyPress::spaceKey)
        return false;
    // Space that the roll did not get: a plug-in set to drive the DAW hands it on whatever the
    // roll's state; otherwise it plays here, unless the output is off or a playing host (outside
    // TRIGGER) is to be stopped first.
    const auto* host = roll.getHost ();
    const bool plugin = processorPtr->wrapperType != juce::AudioProcessor::wrapperType_Standalone;
    if (roll.playbackHeader.spaceDrivesDaw && plugin)
    {
        roll.keyDispatch.forwardSpaceToHost ();
        return true;
    }
    if (host != nullptr && ! host->isOutputEnabled ())
    {
        roll.showOutputDisabledNotice ();
        return true;
    }
    if (host != nullptr && host->isHostPlaying () && host->playbackMode () != PlaybackMode::trigger)
    {
        roll.showStoppedDawNotice ();
        roll.keyDispatch.forwardSpaceToHost ();
        return true;
    }
    roll.togglePlayback ();
    return true;
}

} // namespace quirkstave
