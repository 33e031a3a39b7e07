/*
 * Paints the header's small widgets, the track list and the hint bubble, and turns mouse releases
 * into calls on stored callbacks. Colours are read from the current theme at paint time, so a
 * repaint is enough to pick up a new skin. The scope also runs a timer: startCapture sets it
 * going, timerCallback repaints while the processor's ring advances and rests once it stands
 * still, and wakeIfRingMoved has to be called from outside to resume it. The bubble's paint stores
 * the close square that its mouseUp tests, so drawing and clicking share one geometry.
 */
#include "editor/HeaderWidgets.h"
#include "appearance/Theme.h"
#include "model/Arrangement.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "ui/UiFonts.h"

namespace quirkstave
{

// Repainting on mouse activity is needed because paint reads isMouseOver for the background and
// the text's strength.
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
    // Lit wins over the skin's text colour. Near-black text is used only on a light skin with the
    // button's own light background; a flat segment keeps the pale text.
    auto text = lit ? theme.accent () : juce::Colour (light && ! flat ? 0xff111111 : 0xffe2e8f0);
    g.setColour (isMouseOver () ? text : text.withMultipliedAlpha (0.85f));
    g.setFont (appBoldFont (11.0f));
    g.drawFittedText (label, getLocalBounds (), juce::Justification::centred, 1, 0.7f);
}

void HeaderButtonBase::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends the release to the component that was pressed, even if the pointer has left it,
    // so dragging off the button cancels the click.
    if (! getLocalBounds ().contains (e.getPosition ()))
        return;
    if (e.mods.isPopupMenu () && onRightClick)
        onRightClick ();
    else if (onClick)
        onClick ();
}

void UndoRedoButton::mouseUp (const juce::MouseEvent& e)
{
    // Comes before the enabled test, so a disabled button is redrawn too.
    repaint ();
    if (enabled)
        HeaderButtonBase::mouseUp (e);
}

// Acts only on a release inside while the tempo is locked; an unlocked display ignores the click.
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
    // Strips trailing zeros and then the point: "92.500" becomes "92.5" and "120.000" becomes
    // "120". The test for a point ends the loop there, so the zero of 120 itself survives.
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
    // Stand-in: the trace waits for the oscilloscope; a resting line marks its place.
    g.setColour (labelColour.withAlpha (0.35f));
    // The margins scale with s but labelWidth is used as given. At scale 1, a width of 200 and a
    // labelWidth of 60, the line runs from 68 to 192; jmax keeps a narrow strip from giving a
    // negative width.
    g.fillRect (juce::Rectangle<float> (labelWidth + 8.0f * s, h * 0.5f,
                                        juce::jmax (0.0f, getWidth () - labelWidth - 16.0f * s), 1.0f));
}

HeaderScope::~HeaderScope ()
{
    stopTimer ();
}

// Does nothing without a processor, so setProcessor has to come first. Setting lastRingIndex to -1
// makes the first tick see a non-negative write index as new and repaint.
void HeaderScope::startCapture ()
{
    if (processor == nullptr)
        return;
    processor->scope.active = true;
    lastRingIndex = -1;
    triggerTime = -1.0;
    stillTicks = 0;
    startTimer (16);
}

// Meant to be called regularly while the scope rests. It leaves lastRingIndex alone, so the
// restarted timer's first tick still finds the difference and repaints.
void HeaderScope::wakeIfRingMoved ()
{
    if (! shown || processor == nullptr || isTimerRunning ())
        return;
    if ((juce::int64) processor->scope.writeIndex.load (std::memory_order_acquire) != lastRingIndex)
    {
        stillTicks = 0;
        startTimer (16);
    }
}

// An empty isVisualizerOpen counts as closed, so the capture flag then drops. The timer stops in
// either case.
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
    // Only the index is read here, and it is compared for change, not for order.
    const auto index = (juce::int64) processor->scope.writeIndex.load (std::memory_order_acquire);
    if (index != lastRingIndex)
    {
        lastRingIndex = index;
        stillTicks = 0;
        repaint ();
    }
    else if (++stillTicks > 30)
        stopTimer (); // the window's tick wakes it when the ring moves again
}

// Without an arrangement the count is 0.
int PlaylistView::getTrackCount () const
{
    return arrangement != nullptr ? (int) arrangement->tracks ().size () : 0;
}

void PlaylistView::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    // Filled before the null test, so a view without an arrangement still shows its background.
    g.fillAll (theme.surfaceColour ());
    g.setColour (theme.secondaryTextColour ());
    g.setFont (appFont (11.0f));
    if (arrangement == nullptr)
        return;
    int y = 4;
    // Rows are 24 px apart and 18 px tall from y = 4, so the third track is drawn at y = 52.
    for (const auto& track : arrangement->tracks ())
    {
        g.drawText (track.name, 8, y, getWidth () - 16, 18, juce::Justification::centredLeft);
        y += 24;
    }
}

// The square is as tall as the bubble's body and sits at its right end. At 400 x 60 with a stem of
// 12, top is 20, right is 399 and body is 39, so it starts at x = 360 and ends at y = 59. The jmax
// calls stop a tiny component from giving a negative size.
juce::Rectangle<float> ViewSwitchTip::closeSquareForSize () const noexcept
{
    const float top = stemLength + 8.0f, right = (float) juce::jmax (getWidth () - 2, 0) + 1.0f;
    const float body = juce::jmax ((float) getHeight () - stemLength - 9.0f, 0.0f);
    return {right - body, top, body, body};
}

void ViewSwitchTip::paint (juce::Graphics& g)
{
    const auto accent = Theme::get ().accent ();
    const float stem = stemLength, ax = anchorX, w = (float) getWidth ();
    if (stem > 0.0f)
    {
        // Keeps the 3 px stem at least 10 px from the left edge, and from the right when the width
        // allows: an anchor of 3 is drawn at 10.
        const float x = ax < 10.0f ? 10.0f : juce::jmin (w - 10.0f, ax);
        g.setColour (accent.withAlpha ((juce::uint8) 204));
        g.fillRect (juce::Rectangle<float> (x - 1.5f, 0.0f, 3.0f, stem + 8.0f));
    }
    // Kept for mouseUp, so a click is tested against the square last drawn.
    closeSquare = closeSquareForSize ();
    const float top = closeSquare.getY (), right = closeSquare.getRight (), body = closeSquare.getHeight ();
    const float bottom = top + body, x0 = closeSquare.getX ();

    juce::Path outline;
    outline.startNewSubPath (6.0f, top);
    // With no stem, an arrowhead 14 px wide is worked into the top edge instead. Its centre is
    // clamped so that it stays clear of the rounded corners.
    if (stem <= 0.0f)
    {
        const float ac = ax < 13.0f ? 13.0f : juce::jmin (right - 12.0f, ax);
        outline.lineTo (ac - 7.0f, top);
        outline.lineTo (ac, top - 6.5f);
        outline.lineTo (ac + 7.0f, top);
    }
    outline.lineTo (right - 5.0f, top);
    outline.quadraticTo (right, top, right, top + 5.0f);
    outline.lineTo (right, bottom - 5.0f);
    outline.quadraticTo (right, bottom, right - 5.0f, bottom);
    outline.lineTo (6.0f, bottom);
    outline.quadraticTo (1.0f, bottom, 1.0f, bottom - 5.0f);
    outline.lineTo (1.0f, top + 5.0f);
    outline.quadraticTo (1.0f, top, 6.0f, top);
    outline.closeSubPath ();
    g.setColour (juce::Colour (0xea0f1523));
    g.fillPath (outline);
    g.setColour (accent.withAlpha ((juce::uint8) 204));
    g.strokePath (outline, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (juce::Colour (0xffdbe4f0));
    g.setFont (makeUiFont (13.0f));
    // The text usually starts at x = 12 and ends where the close square begins; with the square at
    // 360 it gets 348 px.
    g.drawText (text, juce::Rectangle<float> (juce::jmin (x0, 1.0f) + 11.0f, top, juce::jmax (x0 - 12.0f, 0.0f), body),
                juce::Justification::centredLeft, false);
    if (body > 10.0f)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
        // The cast drops the fraction so that the 1 px divider starts on a whole pixel.
        g.fillRect (juce::Rectangle<float> ((float) (int) x0, top + 5.0f, 1.0f, body - 10.0f));
    }
    const float cx = x0 + body / 2.0f, cy = top + body / 2.0f;
    g.setColour (juce::Colour (0xffc3cfdd));
    g.drawLine (cx - 4.0f, cy - 4.0f, cx + 4.0f, cy + 4.0f, 1.7f);
    g.drawLine (cx + 4.0f, cy - 4.0f, cx - 4.0f, cy + 4.0f, 1.7f);
}

// The limit lies 1 px above the body's top edge, which is at stemLength + 8, so half of the
// outline's stroke is roughly covered as well.
bool ViewSwitchTip::hitTest (int, int y)
{
    return (float) y >= stemLength + 7.0f;
}

void ViewSwitchTip::mouseMove (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ViewSwitchTip::mouseUp (const juce::MouseEvent& e)
{
    if (! getLocalBounds ().contains (e.getPosition ()))
        return;
    // Before the first paint the stored square is empty, so it is worked out from the present
    // size.
    const auto box = closeSquare.isEmpty () ? closeSquareForSize () : closeSquare;
    const auto p = e.position;
    // The right and bottom edges are excluded; a release elsewhere in the bubble goes to onClick.
    if (p.x >= box.getX () && p.y >= box.getY () && p.x < box.getRight () && p.y < box.getBottom ())
    {
        if (onClose)
            onClose ();
    }
    else if (onClick)
        onClick ();
}

} // namespace quirkstave
