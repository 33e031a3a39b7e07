/*
 * Shows a modal-style panel over its parent where a division count is typed, and reports one
 * integer through onResult. Buttons, keys and a press on the backdrop meet in finish, which lets
 * only the first call through. The text field is the sole store of the number: currentValue parses
 * it afresh for the readout, the hint and the result. computeLayout derives the geometry for
 * resized, paint and mouseDown, so what is drawn and what is hit agree.
 */
#include "gui/tools/tuning/PitchDivisionDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
// computeLayout measures both hints, so the panel keeps its width when the text switches between
// them while typing.
const char* const okHint = "2 to 128 divisions. 12 is standard 12-TET.";
const char* const badHint = "Outside 2-128 - the division will not change.";
} // namespace

PitchDivisionDialog::PitchDivisionDialog (int currentDivision)
{
    setWantsKeyboardFocus (true);
    const auto accent = Theme::get ().accent ();
    field.setFont (appFont (14.0f));
    field.setJustification (juce::Justification::centredLeft);
    // Three digits and no minus sign, so typed input runs from 0 to 999 and cannot produce the -1
    // that stands for cancelling. The 2..128 range is not enforced here.
    field.setInputRestrictions (3, "0123456789");
    field.setTextToShowWhenEmpty ("Divisions (2-128)", juce::Colour (0xFF64748B));
    field.setSelectAllWhenFocused (true);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF0F172A));
    field.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF334155));
    field.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    field.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x4C));
    field.setColour (juce::TextEditor::highlightedTextColourId, accent);
    // The false suppresses the change notification for this initial text.
    field.setText (juce::String (currentDivision), false);
    // The readout and hint are worked out in paint from the current text, so a repaint is all an
    // edit needs.
    field.onTextChange = [this] { repaint (); };
    // The number goes out as typed, without clamping: 300 reaches onResult as 300 and an empty
    // field as 0.
    field.onReturnKey = [this] { finish (currentValue ()); };
    field.onEscapeKey = [this] { finish (-1); };
    addAndMakeVisible (field);

    applyButton.setGlowColour (juce::Colour (0xFF22C55E));
    applyButton.setPrimary (true);
    cancelButton.setGlowColour (juce::Colour (0xFFEF4444));
    applyButton.onClick = [this] { finish (currentValue ()); };
    cancelButton.onClick = [this] { finish (-1); };
    addAndMakeVisible (applyButton);
    addAndMakeVisible (cancelButton);
}

PitchDivisionDialog::~PitchDivisionDialog () = default;

void PitchDivisionDialog::focusEditor ()
{
    // JUCE expects a component to be on screen before it takes keyboard focus. The text is
    // selected either way, so the next digit typed replaces the old number.
    if (field.isShowing ())
        field.grabKeyboardFocus ();
    field.selectAll ();
}

int PitchDivisionDialog::currentValue () const
{
    return field.getText ().getIntValue ();
}

void PitchDivisionDialog::finish (int result)
{
    if (finished)
        return;
    // Set before the dialog hides and before the callback, so anything those trigger that leads
    // back here returns at once and onResult cannot run twice.
    finished = true;
    setVisible (false);
    // Last on purpose: no member is touched after the callback has run.
    if (onResult)
        onResult (result);
}

// Stacks the rows from the top using measured font heights, then sizes and places the panel around
// them. The Y values are relative to the panel until y is added at the end.
PitchDivisionDialog::Layout PitchDivisionDialog::computeLayout () const
{
    const float s = currentUiScale ();
    const auto titleFont = appBoldFont (18.0f), promptFont = appFont (12.5f), labelFont = makeUiFont (10.0f),
               readoutFont = appBoldFont (11.0f), fieldFont = appFont (14.0f), hintFont = appFont (11.0f),
               buttonFont = appBoldFont (12.5f);
    const float T = titleFont.getHeight (), P = promptFont.getHeight ();
    const float L = std::max (readoutFont.getHeight (), labelFont.getHeight ());
    const float F = 12 * s + fieldFont.getHeight (), Hh = hintFont.getHeight ();
    const float B = std::max (14 * s + buttonFont.getHeight (), 30 * s);
    const float titleY = 16 * s, promptY = titleY + T + 6 * s, labelY = promptY + P + 16 * s;
    const float fieldY = labelY + L + 5 * s, hintY = fieldY + F + 8 * s, buttonsY = hintY + Hh + 18 * s;
    const float height = buttonsY + B + 16 * s;
    // Both buttons take the width of the wider caption plus padding, with a floor of 96 * s.
    const float bw = std::max ({buttonFont.getStringWidthFloat ("Cancel") + 34 * s,
                                buttonFont.getStringWidthFloat ("Apply") + 34 * s, 96 * s});
    const float content = std::max (
        {readoutFont.getStringWidthFloat ("128-EDO") + labelFont.getStringWidthFloat ("DIVISIONS PER OCTAVE") + 16 * s,
         titleFont.getStringWidthFloat ("Custom Pitch Division"),
         promptFont.getStringWidthFloat ("Enter the number of equal divisions per octave:"),
         hintFont.getStringWidthFloat (okHint), hintFont.getStringWidthFloat (badHint), 2 * bw + 8 * s});
    // The 36 * s is two side margins of 18 * s, which cw takes off again below.
    const float width = std::max (content + 36 * s, 380 * s);
    const float x = std::max (0.0f, ((float) getWidth () - width) * 0.5f);
    // The factor 0.45 sets the panel a little above centre: with a height of 600 and a panel of
    // 200, y is 180, not 200. When the panel is larger than the dialog, max pins it to the top
    // left corner.
    const float y = std::max (0.0f, ((float) getHeight () - height) * 0.45f);
    const float cx = x + 18 * s, cw = width - 36 * s;
    Layout l;
    l.panel = {x, y, width, height};
    l.title = {cx, y + titleY, cw, T};
    l.prompt = {cx, y + promptY, cw, P};
    l.labelRow = {cx, y + labelY, cw, L};
    l.fieldRow = {cx, y + fieldY, cw, F};
    l.hint = {cx, y + hintY, cw, Hh};
    l.buttons = {cx, y + buttonsY, cw, B};
    l.buttonWidth = bw;
    l.buttonHeight = B;
    l.fieldHeight = F;
    return l;
}

void PitchDivisionDialog::resized ()
{
    const float s = currentUiScale ();
    const auto l = computeLayout ();
    // The scale may have changed since the text was typed.
    field.applyFontToAllText (appFont (14.0f));
    field.setBounds (l.fieldRow.toNearestInt ());
    // Buttons are placed from the right edge inwards. At scale 1 with a panel right of 500 and a
    // button width of 96, right is 482, Cancel spans 386 to 482 and Apply 282 to 378, leaving a
    // gap of 8.
    const float right = l.panel.getRight () - 18 * s;
    cancelButton.setBounds (
        juce::Rectangle<float> (right - l.buttonWidth, l.buttons.getY (), l.buttonWidth, l.buttonHeight)
            .toNearestInt ());
    applyButton.setBounds (
        juce::Rectangle<float> (right - 2 * l.buttonWidth - 8 * s, l.buttons.getY (), l.buttonWidth, l.buttonHeight)
            .toNearestInt ());
}

void PitchDivisionDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const auto l = computeLayout ();
    const auto accent = Theme::get ().accent ();
    // Translucent, so the parent stays dimly visible around the panel.
    g.fillAll (juce::Colour (0xB8060A12));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), 0, l.panel.getY (), juce::Colour (0xF2060A12),
                                             0, l.panel.getBottom (), false));
    g.fillRoundedRectangle (l.panel, 6 * s);
    // At least one pixel, so the outline does not thin out at scales below 1.
    const float w = std::max (s, 1.0f);
    g.setColour (juce::Colour (0xFF334155));
    // Pulled in by half the stroke so the whole line falls inside the panel.
    g.drawRoundedRectangle (l.panel.reduced (w / 2), 6 * s, w);
    g.setColour (juce::Colour (0x12FFFFFF));
    // Starts and ends 6 * s in, the corner radius, to stay clear of the rounded corners.
    g.fillRect (juce::Rectangle<float> (l.panel.getX () + 6 * s, l.panel.getY (), l.panel.getWidth () - 12 * s, w));

    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (18.0f));
    g.drawText ("Custom Pitch Division", l.title, juce::Justification::centredLeft, false);
    g.setColour (accent);
    g.setFont (appFont (12.5f));
    g.drawText ("Enter the number of equal divisions per octave:", l.prompt, juce::Justification::centredLeft, false);
    const int v = currentValue ();
    // An empty field reads as 0 and so counts as invalid; 2 and 128 themselves are valid.
    const bool valid = v >= 2 && v <= 128;
    g.setColour (juce::Colour (0xFF94A3B8));
    g.setFont (makeUiFont (10.0f));
    g.drawText ("DIVISIONS PER OCTAVE", l.labelRow, juce::Justification::centredLeft, false);
    if (valid)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0xD9));
        g.setFont (appBoldFont (11.0f));
        g.drawText (juce::String (v) + "-EDO", l.labelRow, juce::Justification::centredRight, false);
    }
    g.setFont (appFont (11.0f));
    g.setColour (juce::Colour (valid ? 0xFF64748B : 0xFFEF4444));
    g.drawText (valid ? okHint : badHint, l.hint, juce::Justification::centredLeft, false);
}

void PitchDivisionDialog::mouseDown (const juce::MouseEvent& e)
{
    // The buttons and the field are children that take their own presses, so this sees only the
    // bare panel and the backdrop.
    if (! computeLayout ().panel.contains (e.position))
        finish (-1);
}

void PitchDivisionDialog::visibilityChanged ()
{
    if (isVisible () && ! finished)
        focusEditor ();
}

bool PitchDivisionDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    // With Shift, Ctrl or Alt held, Return and Escape do not close the dialog, though the key is
    // still consumed.
    const bool plain = ! mods.isShiftDown () && ! mods.isCtrlDown () && ! mods.isAltDown ();
    if (plain && key.getKeyCode () == juce::KeyPress::escapeKey)
        finish (-1);
    else if (plain && key.getKeyCode () == juce::KeyPress::returnKey)
        finish (currentValue ());
    // Returned for unhandled keys too, so none travels on to the parent's shortcuts.
    return true;
}

void PitchDivisionDialog::parentSizeChanged ()
{
    // Keeps the dialog covering the parent; the pointer is null once it has been removed from it.
    if (auto* parent = getParentComponent ())
        setBounds (parent->getLocalBounds ());
}

} // namespace quirkstave
