/*
 * Draws the window's small controls and turns mouse input on them into calls on the editor. A drag
 * on the grip runs through begin, dragTo and end of the drag flush, which works out the wanted
 * size, holds it in pending while resizes would come too close together, and applies it in flush.
 * The pill and the hint bar paint from their own fields and the current theme. The callout area
 * reacts only around its close box.
 */
#include "editor/WindowParts.h"
#include "appearance/Theme.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "ui/UiFonts.h"

namespace quirkstave
{

WindowGrip::WindowGrip (QuirkstaveAudioProcessorEditor& e, int gripKind) : kind (gripKind), editor (e)
{
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
    setRepaintsOnMouseActivity (true);
    setAlwaysOnTop (true);
}

// Accepts the lower-right triangle plus a band a quarter of the height wide. At 16 x 16, x = 0
// needs y >= 12, x = 8 needs y >= 4, and from x = 12 on the whole column counts. The w <= 0 test
// comes first because it guards the division.
bool WindowGrip::hitTest (int x, int y)
{
    const int w = getWidth (), h = getHeight ();
    return w <= 0 || y >= h - h / 4 - x * h / w;
}

void WindowGrip::paint (juce::Graphics& g)
{
    getLookAndFeel ().drawCornerResizer (g, getWidth (), getHeight (), isMouseOverOrDragging (), isMouseButtonDown ());
}

void WindowGrip::mouseDown (const juce::MouseEvent& e)
{
    // Screen coordinates are needed because the grip moves with the corner it resizes, so its
    // local positions would shift during the drag.
    editor.windowDragFlush.begin (e.getScreenPosition ());
}

void WindowGrip::mouseDrag (const juce::MouseEvent& e)
{
    editor.windowDragFlush.dragTo (e.getScreenPosition ());
}

void WindowGrip::mouseUp (const juce::MouseEvent&)
{
    editor.windowDragFlush.end ();
}

// Drops whatever an earlier drag left waiting, then records the size and pointer that each later
// dragTo measures from.
void WindowDragFlush::begin (juce::Point<int> screenPointer)
{
    stopTimer ();
    pending.reset ();
    startBounds = editor.getBounds ();
    startPointer = screenPointer;
    dragging = true;
}

void WindowDragFlush::dragTo (juce::Point<int> screenPointer)
{
    if (! dragging || editor.isFullscreen ())
        return;
    // The offset is taken from the start of the drag, not from the last event, so clamped or
    // delayed steps add up to no drift. From 800 x 600, a pointer moved by (30, -10) asks for 830
    // x 590.
    const auto d = screenPointer - startPointer;
    int w = startBounds.getWidth () + d.x, h = startBounds.getHeight () + d.y;
    if (auto* c = editor.getConstrainer ())
    {
        // The inner jmax keeps the upper limit from falling below the lower one, which jlimit
        // requires.
        w = juce::jlimit (c->getMinimumWidth (), juce::jmax (c->getMinimumWidth (), c->getMaximumWidth ()), w);
        h = juce::jlimit (c->getMinimumHeight (), juce::jmax (c->getMinimumHeight (), c->getMaximumHeight ()), h);
    }
    if (w == editor.getWidth () && h == editor.getHeight ())
    {
        // The pointer is back at the current size, so an older waiting size must go too, or the
        // timer would still apply it.
        pending.reset ();
        return;
    }
    pending = juce::Point<int> (w, h);
    const bool spaced = throttles ? throttles ()
                                  : editor.isShowing () && editor.getSynthView ().hasPluginEditor
                                        && ! editor.getSynthView ().isFloating ();
    if (spaced)
    {
        const double since = juce::Time::getMillisecondCounterHiRes () - lastResizeMs;
        if (since < minimumSpacingMs)
        {
            // A running timer is left alone, since restarting it on each mouse move would keep
            // pushing the resize back. When it fires it applies the newest pending size. With a
            // spacing of 40 ms and 12.3 ms gone, it would be set to 28 ms.
            if (! isTimerRunning ())
                startTimer (juce::jmax (1, (int) std::ceil (minimumSpacingMs - since)));
            return;
        }
    }
    flush ();
}

void WindowDragFlush::end ()
{
    // The last size is applied at once, without waiting out the spacing, so the window ends where
    // the pointer was released.
    stopTimer ();
    flush ();
    dragging = false;
}

void WindowDragFlush::flush ()
{
    if (! pending)
        return;
    const auto size = *pending;
    // Cleared before setSize, so a flush reached from within the resize finds nothing to do.
    pending.reset ();
    editor.setSize (size.x, size.y);
    // Read after setSize returns, so the time spent in the resize itself doesn't count towards the
    // spacing.
    lastResizeMs = juce::Time::getMillisecondCounterHiRes ();
}

void WindowDragFlush::timerCallback ()
{
    stopTimer ();
    flush ();
}

void OutputModePill::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    const bool light = theme.currentSkin ().isToolbarLight ();
    // The half-pixel inset keeps the 0.8 px outline inside the bounds: it reaches 0.4 px to either
    // side of its path.
    const auto r = getLocalBounds ().toFloat ().reduced (0.5f);
    g.setColour (theme.buttonColour (juce::Colour (light ? 0xffe2e8f0 : 0xe0080c14), false));
    g.fillRoundedRectangle (r, r.getHeight () * 0.5f);
    g.setColour (theme.accent ().withAlpha (0.6f));
    g.drawRoundedRectangle (r, r.getHeight () * 0.5f, 0.8f);
    g.setColour (juce::Colour (light ? 0xff111111 : 0xffe2e8f0));
    g.setFont (makeUiFont (15.0f));
    g.drawText (compact ? compactPillText (state) : outputPillText (state), getLocalBounds (),
                juce::Justification::centred, false);
}

void OutputModePill::mouseUp (const juce::MouseEvent& e)
{
    // A release outside the pill cancels the click, and an unset onClick is skipped.
    if (getLocalBounds ().contains (e.getPosition ()) && onClick)
        onClick ();
}

void StatusBar::paint (juce::Graphics& g)
{
    if (text.isEmpty () && title.isEmpty ())
        return;
    const auto& theme = Theme::get ();
    g.setColour (theme.raisedBackground ().withAlpha (0.92f));
    g.fillRoundedRectangle (getLocalBounds ().toFloat (), 4.0f);
    g.setColour (theme.textColour ());
    g.setFont (appFont (11.0f));
    const juce::String line = title.isNotEmpty () ? title + "  " + text : text;
    // The text box is twice the bar's width and centred on the offset, so the text can sit off the
    // middle. With w = 400 and an offset of 150 it spans -250 to 550. An offset of zero or less
    // means the bar's own middle.
    const int w = getWidth ();
    const int centre = (int) (textCentreOffset > 0.0f ? textCentreOffset : (float) w * 0.5f);
    g.drawText (line, centre - w, 0, 2 * w, getHeight (), juce::Justification::centred, true);
}

void StatusBar::set (const juce::String& t, const juce::String& body, juce::juce_wchar i)
{
    title = t, text = body, icon = i;
    repaint ();
}

void StatusBar::clear ()
{
    set ({}, {}, 0);
}

void PillCalloutHit::mouseMove (const juce::MouseEvent& e)
{
    // Uses the same 3 px margin as mouseDown, so the hand cursor shows exactly where a click
    // dismisses the callout.
    setMouseCursor (closeArea.expanded (3.0f).contains (e.position) ? juce::MouseCursor::PointingHandCursor
                                                                    : juce::MouseCursor::NormalCursor);
}

void PillCalloutHit::mouseDown (const juce::MouseEvent& e)
{
    if (closeArea.expanded (3.0f).contains (e.position))
        editor.dismissPillCallout ();
}

} // namespace quirkstave
