#include "gui/editor/WindowParts.h"
#include "appearance/Theme.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/kit/UiFonts.h"

namespace quirkstave
{

WindowGrip::WindowGrip (QuirkstaveAudioProcessorEditor& e, int gripKind) : kind (gripKind), editor (e)
{
    setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor);
    setRepaintsOnMouseActivity (true);
    setAlwaysOnTop (true);
}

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
    editor.beginGripResize (e.getScreenPosition ());
}

void WindowGrip::mouseDrag (const juce::MouseEvent& e)
{
    const auto offset = e.getScreenPosition () - editor.windowDragFlush.pressedAt ();
    editor.gripResizeBy (offset);
}

void WindowGrip::mouseUp (const juce::MouseEvent&)
{
    editor.endWindowResize ();
}

void WindowDragFlush::begin (juce::Point<int> screenPointer)
{
    stopTimer ();
    pending.reset ();
    lastResizeMs = -1.0e9;
    startBounds = editor.getBounds ();
    startPointer = screenPointer;
    dragging = true;
}

void WindowDragFlush::resizeBy (juce::Point<int> d)
{
    if (! dragging || editor.isFullscreen ())
        return;
    int w = startBounds.getWidth () + d.x, h = startBounds.getHeight () + d.y;
    if (auto* c = editor.getConstrainer ())
    {
        w = juce::jlimit (c->getMinimumWidth (), juce::jmax (c->getMinimumWidth (), c->getMaximumWidth ()), w);
        h = juce::jlimit (c->getMinimumHeight (), juce::jmax (c->getMinimumHeight (), c->getMaximumHeight ()), h);
    }
    if (w == editor.getWidth () && h == editor.getHeight ())
    {
        pending.reset ();
        stopTimer ();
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
            if (! isTimerRunning ())
                startTimer (juce::jmax (1, (int) std::ceil (minimumSpacingMs - since)));
            return;
        }
    }
    stopTimer ();
    editor.flushGripResize ();
}

void WindowDragFlush::end ()
{
    stopTimer ();
    editor.flushGripResize ();
    dragging = false;
}

void WindowDragFlush::flush ()
{
    if (! pending)
        return;
    const auto size = *pending;
    pending.reset ();
    editor.setSize (size.x, size.y);
    lastResizeMs = juce::Time::getMillisecondCounterHiRes ();
}

void WindowDragFlush::timerCallback ()
{
    stopTimer ();
    editor.flushGripResize ();
}

std::vector<OutputModePill::Piece> OutputModePill::pieces (const OutputPillState& p, bool shortLabel)
{
    const auto range = juce::String (p.bendRange) + "st";
    if (shortLabel)
        return {{range, 1.0f}};
    if (p.singleChannel)
        return {{"PW: ", 1.0f}, {range, 1.0f}};
    if (p.multiChannel)
        return {{"MULTI " + juce::String (p.firstChannel) + "-" + juce::String (p.channelCount) + ": ", 1.0f},
                {range, 1.0f}};
    if (p.managerRange > 0)
        return {{"PW: ", 0.62f}, {juce::String (p.managerRange) + "st", 0.62f}, {"   MPE: ", 1.0f}, {range, 1.0f}};
    return {{"MPE: ", 1.0f}, {range, 1.0f}};
}

void OutputModePill::paint (juce::Graphics& g)
{
    const auto& theme = Theme::get ();
    const float w = (float) getWidth (), h = (float) getHeight ();
    const bool hovered = isMouseOverOrDragging ();
    juce::Path outline;
    outline.addRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 7.0f);
    g.setGradientFill (
        juce::ColourGradient::vertical (theme.buttonColour (juce::Colour (hovered ? 0xe8101820 : 0xe0080c14), hovered),
                                        0.0f, theme.buttonBorderColour (juce::Colour (0xf0040810)), h));
    g.fillPath (outline);
    // The skins carry no sheen colour of their own: the light sheen.
    g.setColour (juce::Colour (0x15ffffffu));
    g.fillRect (juce::Rectangle<float> (4.5f, 0.5f, juce::jmax (0.0f, w - 11.0f), 1.0f));
    const auto accent = state.singleChannel ? juce::Colour (0xff22c55e) : theme.accent ();
    g.setColour (accent.withAlpha (hovered ? 0.7f : 0.5f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    const auto font = makeUiFont (15.0f);
    const float textAlpha = hovered ? 1.0f : 0.85f;
    const auto row = pieces (state, compact);
    float total = 0.0f;
    for (const auto& piece : row)
        total += font.getStringWidthFloat (piece.text);
    float x = w / 2.0f + 0.5f - total / 2.0f;
    g.setFont (font);
    for (const auto& piece : row)
    {
        const float pw = font.getStringWidthFloat (piece.text);
        g.setColour (accent.withAlpha (textAlpha * piece.alpha));
        g.drawText (piece.text, juce::Rectangle<float> (x, 0.0f, pw + 1.0f, h), juce::Justification::centredLeft,
                    false);
        x += pw;
    }
}

void OutputModePill::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick ();
}

void PillCalloutHit::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (closeArea.expanded (3.0f).contains (e.position) ? juce::MouseCursor::PointingHandCursor
                                                                    : juce::MouseCursor::NormalCursor);
}

void PillCalloutHit::mouseDown (const juce::MouseEvent& e)
{
    if (closeArea.expanded (3.0f).contains (e.position))
        dismiss ();
}

} // namespace quirkstave
