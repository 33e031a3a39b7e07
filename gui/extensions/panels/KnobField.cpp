/*
 * Turns mouse gestures and typed text into a bounded number and draws it as a rotary control.
 * Drag, wheel, double-click and the text editor all end in setValue, which clamps, snaps, stores,
 * repaints and calls onChange. mouseDown sets up the state that mouseDrag and mouseUp use: a press
 * on the value text stays a possible click until the pointer moves far enough, and otherwise
 * mouseUp opens the editor. resized works out the text areas that hit testing and painting share.
 */
#include "gui/extensions/panels/KnobField.h"

#include "appearance/Theme.h"
#include "gui/extensions/panels/PanelColours.h"
#include "gui/kit/UiFonts.h"
#include "settings/UiScale.h"

#include <cmath>

namespace quirkstave
{

KnobField::KnobField () : scale (currentUiScale ())
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

KnobField::~KnobField () = default;

// Shares out the height from the top: knob, gap, label, then value, each taking what is left up to
// its own size. At scale 1 a height of 60 gives 36, 4, 14 and 6; at 30 the knob takes it all and
// both text areas get height 0.
void KnobField::updateValueArea ()
{
    const int h = getHeight ();
    const int knob = std::min (h, ipx (36));
    const int gap = std::min (h - knob, ipx (4));
    const int y = knob + gap, rest = h - knob - gap;
    const int labelHeight = std::min (rest, ipx (14));
    labelArea = {0, y, getWidth (), std::max (labelHeight, 0)};
    valueArea = juce::Rectangle<float> (0.0f, (float) (y + labelHeight), (float) getWidth (),
                                        (float) std::max (std::min (rest - labelHeight, ipx (14)), 0));
}

void KnobField::resized ()
{
    updateValueArea ();
}

void KnobField::setValue (double v)
{
    v = juce::jlimit (min, max, v);
    // Steps count from min, not from zero. The second clamp catches a last step that overshoots:
    // with 0 to 1 and step 0.35, 1 is 2.86 steps, rounds to 3 and gives 1.05, which is cut back to
    // 1.
    if (step > 0.0)
        v = juce::jlimit (min, max, std::round ((v - min) / step) * step + min);
    if (std::abs (v - value) < 1e-12)
        return;
    value = v;
    repaint ();
    if (onChange)
        onChange ();
}

void KnobField::mouseEnter (const juce::MouseEvent&)
{
    repaint ();
}

void KnobField::mouseExit (const juce::MouseEvent&)
{
    repaint ();
}

void KnobField::mouseDown (const juce::MouseEvent& e)
{
    dragAnchorY = e.position.y;
    dragValue = value;
    dragging = true;
    valueClickPending = valueArea.contains (e.position) && e.getNumberOfClicks () == 1;
}

void KnobField::mouseDrag (const juce::MouseEvent& e)
{
    // The anchor stays put while the click is undecided, so the first accepted move applies the
    // whole distance since the press.
    if (valueClickPending && juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) < 3)
        return;
    valueClickPending = false;
    const float dy = dragAnchorY - e.position.y;
    // Moving the anchor on each event lets Shift be pressed or released in mid-drag without a
    // jump.
    dragAnchorY = e.position.y;
    const double pixels = e.mods.isShiftDown () ? 1500.0 : 180.0;
    // dragValue keeps the unsnapped position. With 0 to 10 and step 1, one pixel adds only 0.056,
    // which setValue rounds away; ten pixels add up to 0.56 and reach 1.
    dragValue = juce::jlimit (min, max, dragValue + (max - min) / pixels * dy);
    setValue (dragValue);
}

void KnobField::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint ();
    if (valueClickPending)
    {
        valueClickPending = false;
        openValueEditor ();
    }
}

void KnobField::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (valueArea.contains (e.position))
        return;
    setValue (defaultValue);
}

void KnobField::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Only the sign of the movement counts, not its size. A purely horizontal scroll is used with
    // its sign turned.
    double d = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    if (wheel.isReversed)
        d = -d;
    if (std::abs (d) < 1e-6)
        return;
    const bool fine = e.mods.isShiftDown ();
    double increment = 0.0;
    // A coarse notch is about a fiftieth of the range in whole steps, and at least one: 0 to 1000
    // with step 1 moves by 20, 0 to 10 by 1.
    if (step > 0.0)
        increment = fine ? step : step * std::max (1.0, std::round ((max - min) / step / 50.0));
    else
        increment = (max - min) / (fine ? 500.0 : 50.0);
    setValue (d > 0.0 ? value + increment : value - increment);
}

void KnobField::openValueEditor ()
{
    valueEditor = std::make_unique<juce::TextEditor> ();
    auto& editor = *valueEditor;
    // Font and text colour are set before setText because a juce::TextEditor applies them to text
    // inserted afterwards.
    editor.setFont (appFont (11.0f));
    editor.setJustification (juce::Justification::centred);
    editor.setColour (juce::TextEditor::backgroundColourId, panelcolours::well);
    editor.setColour (juce::TextEditor::outlineColourId, panelcolours::edge);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::get ().accent ());
    editor.setColour (juce::TextEditor::textColourId, panelcolours::ink);
    editor.setText (formatControlValue (look, value), false);
    const auto area = valueArea.toNearestInt ();
    editor.setBounds (area.getX () - ipx (2), area.getY () - ipx (1), std::max (area.getWidth () + ipx (4), 0),
                      std::max (area.getHeight () + ipx (2), 0));
    addAndMakeVisible (editor);
    editor.selectAll ();
    editor.grabKeyboardFocus ();
    editor.onReturnKey = [this] { finishValueEdit (true); };
    editor.onFocusLost = [this] { finishValueEdit (true); };
    editor.onEscapeKey = [this] { finishValueEdit (false); };
}

// Return, Escape and loss of focus can follow one another for the same editor. The first call
// moves valueEditor away, so a later one finds null and does nothing.
void KnobField::finishValueEdit (bool commit)
{
    if (valueEditor == nullptr)
        return;
    const auto text = valueEditor->getText ();
    // The editor may be inside its own callback: it goes on the next pass of the message loop.
    retiredEditor = std::move (valueEditor);
    // Handlers go before the editor is hidden, since hiding it can take the focus away and call
    // back in here.
    retiredEditor->onReturnKey = nullptr;
    retiredEditor->onFocusLost = nullptr;
    retiredEditor->onEscapeKey = nullptr;
    retiredEditor->setVisible (false);
    // The knob may be deleted before the message arrives, so the lambda checks a SafePointer
    // instead of using this.
    juce::Component::SafePointer<KnobField> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->retiredEditor.reset ();
        });
    if (commit)
        setValue (parseControlValueText (look, text, value));
}

void KnobField::paint (juce::Graphics& g)
{
    const float w = (float) getWidth ();
    const int box = ipx (36);
    const float left = (w - (float) box) / 2.0f;
    const float top = (float) (std::min (getHeight (), box) - box) / 2.0f;
    // A drag that leaves the component keeps the highlight until mouseUp.
    const bool hovered = isMouseOver () || dragging;
    const juce::Rectangle<float> body (left + px (4.0f), top + px (4.0f), px (28.0f), px (28.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (hovered ? 0xff141420 : 0xff0f0f14), 0.0f, top,
                                             juce::Colour (hovered ? 0xff0f0f18 : 0xff0a0a10), 0.0f, top + (float) box,
                                             false));
    g.fillEllipse (body);
    g.setColour (juce::Colour (hovered ? 0xff3a3a48 : 0xff252530));
    g.drawEllipse (body, px (0.8f));

    const float cx = left + (float) box / 2.0f, cy = top + (float) box / 2.0f, radius = px (15.5f);
    const float pi = juce::MathConstants<float>::pi;
    auto arc = [&] (float from, float to, juce::Colour colour)
    {
        juce::Path path;
        path.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (px (2.5f)));
    };
    arc (1.25f * pi, 2.75f * pi, juce::Colour (0xff1c1c26));
    // An empty range would divide by zero, so it draws as the minimum.
    const float f = max > min ? (float) ((value - min) / (max - min)) : 0.0f;
    // Angles run clockwise from twelve o'clock. The sweep is 270 degrees, from lower left to lower
    // right, so the middle of the range (f = 0.5) gives 2 pi, straight up.
    const float angle = 1.25f * pi + f * 1.5f * pi;
    // The bipolar origin is the middle of the range, not the value zero: for -10 to 30 the arc
    // grows from 10.
    const float origin = bipolar ? 2.0f * pi : 1.25f * pi;
    const auto arcColour = accent.getAlpha () == 0 ? Theme::get ().accent () : accent;
    if (std::abs (angle - origin) > 0.001f)
        arc (std::min (angle, origin), std::max (angle, origin), arcColour);
    g.setColour (hovered ? juce::Colours::white : juce::Colour (0xffcbd5e1));
    const float inner = px (8.5f), outer = px (13.5f);
    g.drawLine (cx + std::sin (angle) * inner, cy - std::cos (angle) * inner, cx + std::sin (angle) * outer,
                cy - std::cos (angle) * outer, px (1.6f));

    g.setFont (appFont (11.0f)); // the font grows with the scale by itself
    g.setColour (panelcolours::muted);
    g.drawFittedText (label, labelArea, juce::Justification::centred, 1, 0.8f);
    g.setColour (hovered ? arcColour : panelcolours::ink);
    g.drawFittedText (formatControlValue (look, value), valueArea.toNearestInt (), juce::Justification::centred, 1,
                      0.75f);
}

} // namespace quirkstave
