#include "editor/HeaderWidgets.h"
#include "appearance/Theme.h"
#include "editor/UiFonts.h"
#include "model/Arrangement.h"
#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

HeaderButtonBase::HeaderButtonBase (juce::String labelText, const juce::String& defaultTooltip)
    : label (std::move (labelText))
{
    setRepaintsOnMouseActivity (true);
    setTooltip (defaultTooltip);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void HeaderButtonBase::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    const auto r = getLocalBounds ().toFloat ().reduced (0.5f);
    const bool light = theme.currentSkin ().isToolbarLight ();
    if (! flat)
    {
        g.setColour (theme.buttonColour (juce::Colour (light ? 0xffe2e8f0 : 0xe0080c14), isMouseOver ()));
        g.fillPath (makeRoundedRectPath (r, 4.0f, 7.0f));
        g.setColour (theme.buttonHoverColour (juce::Colour (light ? 0xffcbd5e1 : 0xff475569)));
        g.strokePath (makeRoundedRectPath (r, 4.0f, 7.0f), juce::PathStrokeType (0.8f));
    }
    // Flat segments sit on the transport group's dark backdrop whatever the skin.
    const bool lit = on || (isActive && isActive ());
    auto text = lit ? theme.accent () : juce::Colour (light && ! flat ? 0xff111111 : 0xffe2e8f0);
    g.setColour (isMouseOver () ? text : text.withMultipliedAlpha (0.85f));
    g.setFont (appBoldFont (11.0f));
    g.drawFittedText (label, getLocalBounds (), juce::Justification::centred, 1, 0.7f);
}

void HeaderButtonBase::mouseUp (const juce::MouseEvent& e)
{
    if (! getLocalBounds ().contains (e.getPosition ()))
        return;
    if (e.mods.isPopupMenu () && onRightClick)
        onRightClick ();
    else if (onClick)
        onClick ();
}

void UndoRedoButton::mouseUp (const juce::MouseEvent& e)
{
    repaint ();
    if (enabled)
        HeaderButtonBase::mouseUp (e);
}

void BpmDisplay::mouseUp (const juce::MouseEvent& e)
{
    if (getLocalBounds ().contains (e.getPosition ()) && lockedToHost && onLockedClick)
        onLockedClick ();
}

void BpmDisplay::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    const bool light = theme.currentSkin ().isToolbarLight ();
    g.setColour (theme.buttonColour (juce::Colour (light ? 0xffe2e8f0 : 0xe0080c14), false));
    g.fillPath (makeRoundedRectPath (getLocalBounds ().toFloat ().reduced (0.5f), 4.0f, 7.0f));
    g.setColour (juce::Colour (light ? 0xff111111 : 0xffe2e8f0));
    g.setFont (displayFont (14.0f));
    auto text = juce::String (bpm, 3);
    while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
        text = text.dropLastCharacters (1);
    g.drawFittedText (text + " BPM", getLocalBounds (), juce::Justification::centred, 1, 0.7f);
}

void HeaderScope::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const float h = (float) getHeight ();
    g.setColour (labelColour);
    g.fillEllipse (0.0f, h * 0.5f - 3.0f * s, 6.0f * s, 6.0f * s);
    g.setFont (appBoldFont (9.0f));
    g.drawText (label, juce::Rectangle<float> (10.0f * s, 0.0f, juce::jmax (0.0f, labelWidth - 10.0f * s), h),
                juce::Justification::centredLeft, false);
    // The trace itself comes with the scope; a resting line marks its place.
    g.setColour (labelColour.withAlpha (0.35f));
    g.fillRect (juce::Rectangle<float> (labelWidth + 8.0f * s, h * 0.5f, juce::jmax (0.0f, getWidth () - labelWidth - 16.0f * s), 1.0f));
}

HeaderScope::~HeaderScope ()
{
    stopTimer ();
}

void HeaderScope::startCapture ()
{
    if (processor == nullptr)
        return;
    processor->scope.active = true;
    lastRingIndex = -1;
    triggerTime = -1.0;
    startTimer (16);
}

void HeaderScope::stopCapture ()
{
    stopTimer ();
    if (processor != nullptr && ! (isVisualizerOpen && isVisualizerOpen ()))
        processor->scope.active = false;
}

void HeaderScope::timerCallback ()
{
    if (processor == nullptr)
        return;
    const auto index = (juce::int64) processor->scope.writeIndex.load (std::memory_order_acquire);
    if (index != lastRingIndex)
    {
        lastRingIndex = index;
        repaint ();
    }
}

int PlaylistView::getTrackCount () const
{
    return arrangement != nullptr ? (int) arrangement->tracks ().size () : 0;
}

void PlaylistView::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    g.fillAll (theme.surfaceColour ());
    g.setColour (theme.secondaryTextColour ());
    g.setFont (appFont (11.0f));
    if (arrangement == nullptr)
        return;
    int y = 4;
    for (const auto& track : arrangement->tracks ())
    {
        g.drawText (track.name, 8, y, getWidth () - 16, 18, juce::Justification::centredLeft);
        y += 24;
    }
}

} // namespace quirkstave
