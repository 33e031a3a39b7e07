/*
 * Edits the settings of an equation that becomes notes: its text, its place in bars and pitch,
 * four sliders and the drawing options. Typed text, sliders and clicks write straight into
 * settings, and notifyChanged then repaints and passes the settings to the owner; syncFields goes
 * the other way, from settings to the controls, without sending change messages. layoutControls
 * must run when the size, the text or the More section changes, because it sets the rectangles
 * that paint draws in and mouseDown tests. Place, cancel and play are callbacks to the owner.
 */
#include "gui/tools/equation/EquationDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"
#include "tools/equation/EquationProgram.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quirkstave
{

namespace
{
// This tests characters and does not parse. A half-typed "-" passes and reads as 0, so callers
// that can't use 0 must refuse it themselves.
bool isNumberText (const juce::String& text)
{
    return text.trim ().isNotEmpty () && text.containsOnly ("0123456789.-+eE ");
}

const char* const sliderNames[4] = {"a", "b", "c", "d"};
// Lengths in beats, matched by index with stepLabels: 1.0 is the "1/4" pill and 0.125 the "1/32"
// pill.
constexpr double stepValues[4] = {1.0, 0.5, 0.25, 0.125};
const char* const stepLabels[4] = {"1/4", "1/8", "1/16", "1/32"};
// The index is the value stored in settings.snapMode, so the order must not change.
const char* const snapLabels[3] = {"Off", "Semitone", "Scale / grid"};

// Returns a reference, so the sliders can read and write the same value through it. An index
// outside 0..2 means d.
double& input (EquationGen::Settings& s, int i)
{
    return i == 0 ? s.a : i == 1 ? s.b : i == 2 ? s.c : s.d;
}

constexpr juce::uint32 green = 0xff22c55e, slate = 0xff64748b, light = 0xff94a3b8;

/** Lengths at 100 % scale, in pixels now. */
int px (double v)
{
    // Rounds each length to the nearest pixel, so a sum of rounded parts can differ from the
    // rounded sum: at scale 1.25, px (5) + px (5) is 12 but px (10) is 13.
    return (int) std::lround (v * currentUiScale ());
}
} // namespace

//==============================================================================
bool EquationDialog::NumberEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    // A plain space is passed to onSpace and reported as handled, so it never becomes text in a
    // number field. With Shift, Ctrl or Alt it goes on to the text editor.
    if (key.getKeyCode () == juce::KeyPress::spaceKey && ! mods.isShiftDown () && ! mods.isCtrlDown ()
        && ! mods.isAltDown ())
    {
        if (onSpace)
            onSpace ();
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

void EquationDialog::NumberEditor::insertTextAtCaret (const juce::String& text)
{
    // A space can also arrive as inserted text instead of a key press, and is treated the same
    // way. Longer text, such as a paste, just loses its spaces: "1 000" becomes "1000".
    if (text == " ")
    {
        if (onSpace)
            onSpace ();
        return;
    }
    juce::TextEditor::insertTextAtCaret (text.removeCharacters (" "));
}

//==============================================================================
EquationDialog::EquationDialog (const EquationGen::Settings& start) : settings (start)
{
    const auto style = [] (juce::TextEditor& e)
    {
        e.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0a0e18));
        e.setColour (juce::TextEditor::textColourId, juce::Colour (0xffe2e8f0));
        e.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff243044));
        e.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (green));
        e.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x4c22c55e));
        e.setJustification (juce::Justification::centredLeft);
    };

    editor.setMultiLine (true, true);
    editor.setReturnKeyStartsNewLine (true);
    style (editor);
    // Replaces the vertically centred alignment that style has just set, so that several lines
    // start at the top.
    editor.setJustification (juce::Justification::topLeft);
    editor.setFont (
        juce::Font (juce::Font::getDefaultMonospacedFontName (), 14.0f * currentUiScale (), juce::Font::plain));
    editor.setTextToShowWhenEmpty ("y = sin(x)", juce::Colour (0xff475569));
    // The text goes in without a change message and before the listener is added, so opening the
    // dialog doesn't report an edit.
    editor.setText (settings.text, false);
    editor.addListener (this);
    editor.addKeyListener (this);
    addAndMakeVisible (editor);

    for (auto& f : fields)
    {
        style (f);
        f.setFont (appFont (12.0f));
        f.setSelectAllWhenFocused (true);
        f.addListener (this);
        f.addKeyListener (this);
        // In the number fields the space bar is handed to the owner through onSpaceKey. The
        // equation editor has no such hook, as spaces belong in its text.
        f.onSpace = [this]
        {
            if (onSpaceKey)
                onSpaceKey ();
        };
        addAndMakeVisible (f);
    }
    // This field is set up apart from the others because its text goes through formatCentre and
    // parseCentre, so it need not be a plain number.
    style (centreField);
    centreField.setFont (appFont (12.0f));
    centreField.setSelectAllWhenFocused (true);
    centreField.addListener (this);
    addAndMakeVisible (centreField);

    for (int i = 0; i < 4; ++i)
    {
        auto& s = sliders[(size_t) i];
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setRange (-10.0, 10.0, 0.01);
        s.setTextBoxStyle (juce::Slider::TextBoxRight, false, 44, 16);
        s.setColour (juce::Slider::trackColourId, juce::Colour (0xcc22c55e));
        s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff1e293b));
        s.setColour (juce::Slider::thumbColourId, juce::Colours::white);
        s.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffe2e8f0));
        s.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff0a0e18));
        s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff243044));
        // Writes the value through input, then reports it. syncFields sets the sliders with
        // dontSendNotification, so filling them from the settings doesn't come back through here.
        s.onValueChange = [this, i]
        {
            input (settings, i) = sliders[(size_t) i].getValue ();
            notifyChanged ();
        };
        s.onDragStart = [this]
        {
            if (onReturnFocus)
                onReturnFocus ();
        };
        // Added hidden: layoutControls decides which sliders the equation needs.
        addChildComponent (s);
    }

    placeButton.setPrimary (true);
    placeButton.setGlowColour (juce::Colour (green));
    cancelButton.setGlowColour (juce::Colour (slate));
    playButton.setGlowColour (juce::Colour (green));
    placeButton.onClick = [this]
    {
        if (onPlace)
            onPlace ();
    };
    cancelButton.onClick = [this]
    {
        if (onCancel)
            onCancel ();
    };
    playButton.onClick = [this]
    {
        if (onPlayToggle)
            onPlayToggle ();
    };
    addAndMakeVisible (placeButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (playButton);

    // The controls are filled before the first layout. The timer then looks ten times a second
    // whether playback has started or stopped.
    syncFields ();
    layoutControls ();
    startTimer (100);
}

EquationDialog::~EquationDialog ()
{
    stopTimer ();
}

//==============================================================================
juce::String EquationDialog::formatFieldNumber (double v)
{
    // Three decimals with the trailing zeros cut: 2.5 gives "2.500" and then "2.5", while 4 gives
    // "4". The test for a point protects whole numbers such as 100 from losing their zeros. A tiny
    // negative value would end as "-0" and is shown as "0".
    auto text = juce::String (v, 3);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text == "-0" ? juce::String ("0") : text;
}

juce::String EquationDialog::fieldText (int field) const
{
    // The lower limit keeps the divisions below finite if beatsPerBar is zero or negative.
    const double b = beatsPerBar > 1e-9 ? beatsPerBar : 1e-9;
    switch (field)
    {
        case startField:
            // Bars are shown counting from 1 while beats count from 0: with four beats to the bar,
            // beat 8 is shown as bar 3. fieldEdited does the reverse.
            return formatFieldNumber (settings.startBeat / b + 1.0);
        case lengthField:
            return formatFieldNumber (settings.lengthBeats / b);
        case spanField:
            // One field serves two settings, chosen by fitSpan. fieldEdited must choose in the
            // same way, or typing would change the value that isn't on show.
            return formatFieldNumber (settings.fitSpan ? settings.pitchSpan : settings.semitonesPerUnit);
        case xFromField:
            return formatFieldNumber (settings.xFrom);
        case xToField:
            return formatFieldNumber (settings.xTo);
        case unitField:
            return formatFieldNumber (settings.semitonesPerUnit);
        case jumpField:
            return formatFieldNumber (settings.jumpThreshold);
        default:
            return formatFieldNumber (settings.clipMargin);
    }
}

void EquationDialog::syncFields ()
{
    // Text is replaced just where it differs, so a field that already agrees keeps its caret and
    // selection.
    if (editor.getText () != settings.text)
        editor.setText (settings.text, false);
    for (int i = 0; i < numberFieldCount; ++i)
        if (const auto text = fieldText (i); fields[(size_t) i].getText () != text)
            fields[(size_t) i].setText (text, false);
    const auto centre = formatCentre ? formatCentre (settings.centrePitch) : formatFieldNumber (settings.centrePitch);
    if (centreField.getText () != centre)
        centreField.setText (centre, false);
    for (int i = 0; i < 4; ++i)
        sliders[(size_t) i].setValue (input (settings, i), juce::dontSendNotification);
}

int EquationDialog::editorHeight () const
{
    // One or two lines both give 48 units, as 2 * 18 + 12 is 48. From there each line adds 18, and
    // the height stops at seven lines with 138.
    const int lines = 1 + settings.text.retainCharacters ("\n").length ();
    return lines > 1 ? std::min (lines, 7) * 18 + 12 : 48;
}

namespace
{
/** The preset chips wrapped into a width (design units): each chip's x, width and row. */
struct ChipPlace
{
    float x = 0.0f, width = 0.0f;
    int row = 0;
};
std::vector<ChipPlace> wrapChips (float contentWidth)
{
    const float s = currentUiScale ();
    const auto font = appFont (10.5f);
    std::vector<ChipPlace> out;
    float x = 0.0f;
    int row = 0;
    for (const auto& preset : equationPresets ())
    {
        // The font measures in pixels, so the width is divided by the scale to get design units;
        // 16 is the padding around the name.
        const float w = font.getStringWidthFloat (preset.name) / s + 16.0f;
        // The test for x > 0 keeps a chip that is wider than the whole area on its own row,
        // instead of leaving an empty row before it.
        if (x > 0.0f && x + w > contentWidth)
            ++row, x = 0.0f;
        out.push_back ({x, w, row});
        x += w + 5.0f;
    }
    return out;
}
} // namespace

int EquationDialog::presetAreaHeight () const
{
    // Before the window has a size the usual width of 460 is assumed. The 28 taken off are the two
    // side margins of 14.
    const float contentWidth = getWidth () > 0 ? (float) getWidth () / currentUiScale () - 28.0f : 460.0f - 28.0f;
    const auto chips = wrapChips (contentWidth);
    const int rows = chips.empty () ? 1 : chips.back ().row + 1;
    // Rows are 23 apart and a chip is 18 high, so three rows take 18 + 46 = 64.
    return 18 + 23 * (rows - 1);
}

// The terms follow layoutControls from top to bottom, so a distance changed there must be changed
// here as well. One line of text, one row of chips and no sliders make 382 units, or 552 with More
// open. The sum is scaled once and rounded up.
int EquationDialog::wantedHeight () const
{
    const auto program = EquationProgram::compile (settings.text);
    const int k = (int) program.usesA + (int) program.usesB + (int) program.usesC + (int) program.usesD;
    const double h = editorHeight () + 38 + 4 + 14 + 6 + presetAreaHeight () + 8 + 22 * k + 6 + 110 + 8 + 20 + 22 + 30
                     + 10 + 28 + 12 + (moreOpen ? 170 : 0);
    return (int) std::ceil (h * currentUiScale ());
}

// The settings are handed on as a whole. The preview notes and the error text are not worked out
// here, so the drawing changes when the owner supplies new ones.
void EquationDialog::notifyChanged ()
{
    repaint ();
    if (onChange)
        onChange (settings);
}

// An error takes the place of the count. The hint about breaks appears in Glide mode with more
// than one note, as there the pieces come from breaks in the curve, not from steps.
juce::String EquationDialog::countText () const
{
    if (previewError.isNotEmpty ())
        return previewError;
    const auto n = (int) previewNotes.size ();
    auto text = juce::String (n) + (n == 1 ? " note" : " notes");
    if (! settings.notesMode && n > 1)
        text << "  -  breaks where the curve jumps or leaves the window";
    return text;
}

// Places everything from top to bottom, each block measured from the one above, so a taller editor
// or a further row of chips pushes the rest down. It takes the width from the window but does not
// change the window's height.
void EquationDialog::layoutControls ()
{
    const int W = getWidth ();
    const int C = W - px (28);
    titleRect = {px (14), px (10), W - px (48), px (22)};
    closeRect = {W - px (32), px (10), px (18), px (22)};
    const int eh = px (editorHeight ());
    editor.setBounds (px (14), px (38), C, eh);
    editor.setVisible (true);
    countRect = {px (14), px (38) + eh + px (4), C, px (14)};
    presetArea = {px (14), countRect.getY () + px (20), C, px (presetAreaHeight ())};

    const auto program = EquationProgram::compile (settings.text);
    const bool uses[4] = {program.usesA, program.usesB, program.usesC, program.usesD};
    int y = presetArea.getBottom () + px (8);
    for (int i = 0; i < 4; ++i)
    {
        // A slider appears when the text compiles, yRoot is not -1 and the equation uses its
        // letter. While a line is half typed the sliders can therefore vanish for a moment; their
        // values stay in settings.
        const bool show = program.error.isEmpty () && program.yRoot != -1 && uses[i];
        sliderShown[(size_t) i] = show;
        sliders[(size_t) i].setVisible (show);
        if (show)
        {
            sliders[(size_t) i].setBounds (px (32), y, W - px (46), px (20));
            // Hidden sliders take no room: if the equation uses just a and c, c sits directly
            // below a.
            y += px (22);
        }
    }
    previewRect = {px (14), y + px (6), C, px (110)};
    modeRow = {px (14), previewRect.getY () + px (118), C, px (20)};

    // The four fields of a row: Start bar, Length, span, Centre; x from, x to, jumps, clip.
    const int F = (C - px (24)) / 4;
    // Four equal columns with three gaps of 8. At scale 1 a width of 460 gives F = (432 - 24) / 4
    // = 102, so the second column starts at 14 + 110 = 124.
    const auto column = [&] (int i, int top, int height)
    { return juce::Rectangle<int> (px (14) + i * (F + px (8)), top, F, height); };
    const int fieldRow = modeRow.getY () + px (42);
    fields[startField].setBounds (column (0, fieldRow, px (26)));
    fields[lengthField].setBounds (column (1, fieldRow, px (26)));
    fields[spanField].setBounds (column (2, fieldRow, px (26)));
    centreField.setBounds (column (3, fieldRow, px (26)));
    for (auto* c : {(juce::Component*) &fields[startField], (juce::Component*) &fields[lengthField],
                    (juce::Component*) &fields[spanField], (juce::Component*) &centreField})
        c->setVisible (true);

    const int buttons = fieldRow + px (40);
    moreRect = {px (14), buttons, px (80), px (28)};
    // The three buttons are placed from the right edge with gaps of 6, so they stay together there
    // as the window gets wider.
    playButton.setBounds (W - px (14) - px (286), buttons, px (90), px (28));
    cancelButton.setBounds (W - px (14) - px (190), buttons, px (90), px (28));
    placeButton.setBounds (W - px (14) - px (94), buttons, px (94), px (28));

    for (const int f : {xFromField, xToField, jumpField, clipField})
        fields[(size_t) f].setVisible (moreOpen);
    fields[unitField].setVisible (moreOpen && ! settings.fitSpan);
    // The places in the More section are emptied first, so none is left over from an earlier
    // layout once the section is closed.
    fitRect = unitRect = mappingLabel = stepLabel = snapLabel = helpRect = {};
    stepRects = {};
    snapRects = {};
    if (moreOpen)
    {
        // The 60 units cover the 28 of the buttons and leave room for the labels, which are drawn
        // 14 above each field.
        const int second = buttons + px (60);
        fields[xFromField].setBounds (column (0, second, px (24)));
        fields[xToField].setBounds (column (1, second, px (24)));
        fields[jumpField].setBounds (column (2, second, px (24)));
        fields[clipField].setBounds (column (3, second, px (24)));
        const int mapping = second + px (26);
        mappingLabel = {px (14), mapping, px (90), px (20)};
        fitRect = {px (104), mapping, px (80), px (20)};
        unitRect = {px (188), mapping, px (80), px (20)};
        fields[unitField].setBounds (px (276), mapping, W - px (290), px (20));
        const int step = mapping + px (26);
        stepLabel = {px (14), step, px (90), px (20)};
        // The pills start 50 apart and are 46 wide, which leaves 4 between them. Their order
        // matches stepValues, as mouseDown uses the index to look up the length.
        for (int i = 0; i < 4; ++i)
            stepRects[(size_t) i] = {px (104 + 50 * i), step, px (46), px (20)};
        const int snap = step + px (26);
        snapLabel = {px (14), snap, px (90), px (20)};
        for (int i = 0; i < 3; ++i)
            snapRects[(size_t) i] = {px (104 + 82 * i), snap, px (78), px (20)};
        helpRect = {px (14), snap + px (30), C, px (36)};
    }
    placeChipsAndModePills ();
    repaint ();
}

void EquationDialog::resized ()
{
    layoutControls ();
}

//==============================================================================
void EquationDialog::textEditorTextChanged (juce::TextEditor& e)
{
    if (&e == &editor)
    {
        // The text is stored first because layoutControls compiles settings.text, not what the
        // editor shows.
        settings.text = editor.getText ().trim ();
        const bool anyBefore = std::any_of (sliderShown.begin (), sliderShown.end (), [] (bool b) { return b; });
        const int heightBefore = wantedHeight ();
        layoutControls ();
        const bool anyAfter = std::any_of (sliderShown.begin (), sliderShown.end (), [] (bool b) { return b; });
        if ((anyBefore != anyAfter || heightBefore != wantedHeight ()) && onLayoutChanged)
            onLayoutChanged ();
        notifyChanged ();
        return;
    }
    fieldEdited (e);
}

// Runs at each keystroke in a field. Text that isn't a usable number leaves its setting as it was,
// and the field isn't corrected while the user is typing; syncFields does that on Return.
void EquationDialog::fieldEdited (juce::TextEditor& e)
{
    const auto text = e.getText ().trim ();
    const double b = beatsPerBar > 1e-9 ? beatsPerBar : 1e-9;
    if (&e == &centreField)
    {
        // A negative result means that no pitch was recognised, and the same holds when there is
        // no parser. Plain digits are then read as a number, so "60" sets 60. Values above 127 are
        // ignored.
        double value = parseCentre ? parseCentre (text) : -1.0;
        if (value < 0.0 && text.containsOnly ("0123456789."))
            value = text.getDoubleValue ();
        if (value >= 0.0 && value <= 127.0)
            settings.centrePitch = value;
        notifyChanged ();
        return;
    }
    const bool number = isNumberText (text);
    const double v = text.getDoubleValue ();
    // The position in the array is the field's number. The cast holds because the equation editor
    // and the centre field have been dealt with before, and the dialog listens to no other editor
    // than these and the number fields.
    const auto field = (int) (static_cast<NumberEditor*> (&e) - fields.data ());
    switch (field)
    {
        case startField:
            // The first bar is 1, so nothing can start before beat 0. Bar 3 with four beats to the
            // bar stores (3 - 1) * 4 = 8.
            if (number && v >= 1.0)
                settings.startBeat = (v - 1.0) * beatsPerBar;
            break;
        case lengthField:
            if (number && v > 0.0)
                settings.lengthBeats = v * b;
            break;
        case spanField:
            // Zero is refused, as it would flatten the curve to a single pitch; negative values
            // are accepted.
            if (number && v != 0.0)
                (settings.fitSpan ? settings.pitchSpan : settings.semitonesPerUnit) = v;
            break;
        case xFromField:
            if (number)
                settings.xFrom = v;
            break;
        case xToField:
            if (number)
                settings.xTo = v;
            break;
        case unitField:
            if (number && v != 0.0)
                settings.semitonesPerUnit = v;
            break;
        case jumpField:
            // Unreadable text keeps the present value, while a negative number is raised to 0:
            // "-3" stores 0. The clip field below works alike.
            settings.jumpThreshold = std::max (0.0, number ? v : settings.jumpThreshold);
            break;
        case clipField:
            settings.clipMargin = std::max (0.0, number ? v : settings.clipMargin);
            break;
        default:
            break;
    }
    notifyChanged ();
}

void EquationDialog::textEditorReturnKeyPressed (juce::TextEditor& e)
{
    // In the equation editor Return starts a new line. In a field it ends the entry: syncFields
    // rewrites the text in its usual form, so "2.50" becomes "2.5" and refused text gives way to
    // the stored value.
    if (&e == &editor)
        return;
    syncFields ();
    if (onReturnFocus)
        onReturnFocus ();
}

void EquationDialog::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    if (onCancel)
        onCancel ();
}

bool EquationDialog::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // isCommandDown means Cmd on macOS and Ctrl elsewhere. Other keys return false, so the editor
    // that has the focus still receives them.
    if (key.getKeyCode () == juce::KeyPress::returnKey && key.getModifiers ().isCommandDown ())
    {
        if (onPlace)
            onPlace ();
        return true;
    }
    return false;
}

void EquationDialog::timerCallback ()
{
    if (! isPlaying)
        return;
    const bool playing = isPlaying ();
    // The button is touched just when the state changes, not at each tick. Playback may also end
    // by itself, which is why the state is polled instead of being set by the click.
    if (playing == lastPlaying)
        return;
    lastPlaying = playing;
    playButton.setText (playing ? "Stop" : "Play");
}

//==============================================================================
void EquationDialog::applyPreset (int index)
{
    const auto& presets = equationPresets ();
    if (index < 0 || index >= (int) presets.size ())
        return;
    // The preset goes into settings first; the controls, the layout and the owner then follow from
    // there. onLayoutChanged comes last, as the new text may need another height.
    applyEquationPreset (presets[(size_t) index], settings, snapTouched);
    syncFields ();
    layoutControls ();
    notifyChanged ();
    if (onLayoutChanged)
        onLayoutChanged ();
}

// The first area that contains the press takes it and returns. Handlers that change a value shown
// in a field call syncFields before they report the change.
void EquationDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition ();
    // A press on the panel itself gives the keyboard focus back, so it doesn't stay in a text
    // field.
    if (onReturnFocus)
        onReturnFocus ();
    if (closeRect.contains (at))
    {
        if (onCancel)
            onCancel ();
        return;
    }
    if (titleRect.contains (at))
    {
        draggingTitle = true;
        dragger.startDraggingComponent (this, e);
        return;
    }
    for (int i = 0; i < (int) chipRects.size () && i < (int) equationPresets ().size (); ++i)
        if (chipRects[(size_t) i].contains (at))
        {
            applyPreset (i);
            return;
        }
    if (glideRect.contains (at) || notesRect.contains (at))
    {
        settings.notesMode = notesRect.contains (at);
        // Until the user picks a snap, it follows the mode: Notes turns Off into Semitone, and
        // Glide turns Semitone back into Off. "Scale / grid" is kept in both directions.
        if (! snapTouched)
            settings.snapMode = settings.notesMode ? (settings.snapMode == 0 ? 1 : settings.snapMode)
                                                   : (settings.snapMode == 1 ? 0 : settings.snapMode);
        notifyChanged ();
        return;
    }
    if (beatsRect.contains (at))
    {
        // The mapping counts as on when x is in beats and the span isn't fitted, the same test
        // that lights the pill. After "Span (fit)" has been chosen xInBeats is still set, so the
        // next press turns the mapping on again.
        if (settings.xInBeats && ! settings.fitSpan)
        {
            settings.xInBeats = false;
            settings.fitSpan = true;
        }
        else
        {
            // Twelve semitones per unit make 1 y an octave. The clip margin is raised to at least
            // 60 but never lowered: 24 becomes 60 and 72 stays. Switching the mapping off restores
            // none of these values.
            settings.semitonesPerUnit = 12.0;
            settings.xInBeats = true;
            settings.fitSpan = false;
            settings.xFrom = 0.0;
            settings.clipMargin = std::max (60.0, settings.clipMargin);
        }
        syncFields ();
        notifyChanged ();
        return;
    }
    if (moreRect.contains (at))
    {
        moreOpen = ! moreOpen;
        // The new places are set before the owner is asked to adapt the window.
        layoutControls ();
        if (onLayoutChanged)
            onLayoutChanged ();
        repaint ();
        return;
    }
    // From here on the controls belong to the More section, which takes no presses while it is
    // closed.
    if (! moreOpen)
        return;
    if (fitRect.contains (at) || unitRect.contains (at))
    {
        settings.fitSpan = fitRect.contains (at);
        // The third field shows another setting after this change, so its text has to be filled
        // again.
        syncFields ();
        notifyChanged ();
        return;
    }
    for (int i = 0; i < 4; ++i)
        if (stepRects[(size_t) i].contains (at))
        {
            settings.stepBeats = stepValues[i];
            notifyChanged ();
            return;
        }
    for (int i = 0; i < 3; ++i)
        if (snapRects[(size_t) i].contains (at))
        {
            settings.snapMode = i;
            // From now on Glide and Notes leave the user's snap alone.
            snapTouched = true;
            notifyChanged ();
            return;
        }
}

void EquationDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingTitle)
        dragger.dragComponent (this, e, nullptr);
}

void EquationDialog::mouseUp (const juce::MouseEvent&)
{
    draggingTitle = false;
}

void EquationDialog::placeChipsAndModePills ()
{
    chipRects.clear ();
    // The area is in pixels and wrapChips works in design units, hence the division. The chips
    // keep the order of equationPresets, so their index can be used for both the drawing and the
    // press.
    for (const auto& chip : wrapChips ((float) presetArea.getWidth () / currentUiScale ()))
        chipRects.emplace_back (presetArea.getX () + px (chip.x), presetArea.getY () + px (23 * chip.row),
                                px (chip.width), px (18));
    glideRect = {modeRow.getX (), modeRow.getY (), px (64), modeRow.getHeight ()};
    // Notes starts 68 units after Glide, which is 64 wide, so 4 remain between them.
    notesRect = glideRect.translated (px (68), 0);
    beatsRect = {modeRow.getRight () - px (118), modeRow.getY (), px (118), modeRow.getHeight ()};
}

void EquationDialog::drawPill (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& label,
                               bool selected) const
{
    const bool hovered = r.contains (pointer);
    const auto area = r.toFloat ();
    const float corner = 3.0f * currentUiScale ();
    g.setColour (juce::Colour (selected ? 0x2e22c55eu : 0xff0d1320u));
    g.fillRoundedRectangle (area, corner);
    // A selected pill keeps its green outline under the pointer; the hover colour is for the
    // others.
    g.setColour (juce::Colour (selected ? 0xe622c55eu : hovered ? 0xff475569u : 0xff243044u));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
    g.setColour (selected ? juce::Colours::white : juce::Colour (light));
    g.setFont (selected ? appBoldFont (10.5f) : appFont (10.5f));
    g.drawText (label, r, juce::Justification::centred, true);
}

void EquationDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const auto bounds = getLocalBounds ().toFloat ();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xf40e1220), 0.0f, 0.0f, juce::Colour (0xf4060a12), 0.0f,
                                             bounds.getHeight (), false));
    // The corners and the top line's inset grow with the scale; the border and the line stay a pixel.
    const float corner = 6.0f * s;
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f), corner, 1.0f);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (corner, 0.0f, juce::jmax (0.0f, bounds.getWidth () - 2.0f * corner), 1.0f);

    // Title, subtitle and the close box.
    g.setColour (juce::Colours::white);
    g.setFont (makeUiFont (13.0f));
    g.drawText ("EQUATION", titleRect, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (slate));
    g.setFont (appFont (10.5f));
    const juce::String subtitle =
        settings.xInBeats ? "x = beats from the start, 1 y = an octave" : "x runs across the bars, y is pitch";
    g.drawText (subtitle + "  -  Cmd/Ctrl+Enter: place  (Y)", titleRect.withLeft (px (84)),
                juce::Justification::centredLeft, true);
    g.setColour (closeRect.contains (pointer) ? juce::Colours::white : juce::Colour (light));
    g.setFont (appBoldFont (14.0f));
    g.drawText ("x", closeRect, juce::Justification::centred, false);

    g.setFont (appFont (10.5f));
    g.setColour (juce::Colour (previewError.isNotEmpty () ? 0xfff87171u : light));
    g.drawText (countText (), countRect, juce::Justification::centredLeft, true);

    // Preset chips, wrapped as presetAreaHeight counts them.
    placeChipsAndModePills ();
    const auto& presets = equationPresets ();
    // A chip is lit when its text equals the present equation exactly, so a single edited
    // character puts it out, and typing the same text by hand lights it.
    for (size_t i = 0; i < chipRects.size () && i < presets.size (); ++i)
        drawPill (g, chipRects[i], presets[i].name, presets[i].text == settings.text);

    g.setColour (juce::Colour (light));
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), 12.0f * s, juce::Font::bold));
    for (int i = 0; i < 4; ++i)
        if (sliderShown[(size_t) i])
        {
            const auto r = sliders[(size_t) i].getBounds ();
            g.drawText (sliderNames[i], juce::Rectangle<int> (r.getX () - px (16), r.getY (), px (12), r.getHeight ()),
                        juce::Justification::centredRight, false);
        }

    // The preview box: every note as one line over the notes' own span and pitch range.
    g.setColour (juce::Colour (0xff12161d));
    g.fillRoundedRectangle (previewRect.toFloat (), 4.0f * s);
    g.setColour (juce::Colour (0xff1f2630));
    // Three lines at the quarters of the box. At a height of 110 they lie 27, 55 and 82 below its
    // top.
    for (int i = 1; i <= 3; ++i)
        g.fillRect (previewRect.getX (), previewRect.getY () + (int) (previewRect.getHeight () * i / 4),
                    previewRect.getWidth (), 1);
    if (! previewNotes.empty ())
    {
        // The limits start at the opposite extremes, so the first note sets them all.
        double t0 = std::numeric_limits<double>::max (), t1 = std::numeric_limits<double>::lowest ();
        double lo = t0, hi = t1;
        for (const auto& n : previewNotes)
        {
            t0 = std::min (t0, n.start), t1 = std::max (t1, n.start + n.len);
            // A note with no PP points counts at its base pitch. Otherwise the range comes from
            // the points alone, each added to the base.
            const double base = n.nn + n.mp;
            if (n.PP.empty ())
                lo = std::min (lo, base), hi = std::max (hi, base);
            for (const auto& p : n.PP)
                lo = std::min (lo, base + p.p), hi = std::max (hi, base + p.p);
        }
        // The lower limit keeps xOf from dividing by zero when the notes have no length.
        const double length = std::max (1e-9, t1 - t0);
        // A range under one semitone is widened by half a semitone on each side. A single note at
        // 60 then spans 59.5 to 60.5 and is drawn in the middle, and yOf can't divide by zero.
        if (hi - lo < 1.0)
            lo -= 0.5, hi += 0.5;
        const auto inner = previewRect.toFloat ().reduced (8.0f * s);
        const float iw = juce::jmax (0.0f, inner.getWidth ()), ih = juce::jmax (0.0f, inner.getHeight ());
        const auto xOf = [&] (double beat) { return inner.getX () + (float) ((beat - t0) / length) * iw; };
        // Screen positions grow downwards, so the pitch is taken from the bottom edge: lo lies at
        // the bottom of the inner area and hi at its top.
        const auto yOf = [&] (double pitch) { return inner.getY () + ih - (float) ((pitch - lo) / (hi - lo)) * ih; };
        g.setColour (juce::Colour (green));
        const juce::PathStrokeType stroke (2.2f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        for (const auto& n : previewNotes)
        {
            juce::Path path;
            const double base = n.nn + n.mp;
            if (n.PP.empty ())
            {
                path.startNewSubPath (xOf (n.start), yOf (base));
                path.lineTo (xOf (n.start + n.len) - 1.0f, yOf (base));
            }
            else
                for (size_t i = 0; i < n.PP.size (); ++i)
                {
                    // A point's t is a fraction of the note's length: in a note that starts at
                    // beat 2 and lasts 4 beats, t = 0.5 is drawn at beat 4.
                    const juce::Point<float> p (xOf (n.start + n.PP[i].t * n.len), yOf (base + n.PP[i].p));
                    i == 0 ? path.startNewSubPath (p) : path.lineTo (p);
                }
            g.strokePath (path, stroke);
        }
    }

    // The mode row: Glide, Notes, the hint, and Beats · octaves at the right.
    drawPill (g, glideRect, "Glide", ! settings.notesMode);
    drawPill (g, notesRect, "Notes", settings.notesMode);
    drawPill (g, beatsRect, juce::String (juce::CharPointer_UTF8 ("Beats \xc2\xb7 octaves")),
              settings.xInBeats && ! settings.fitSpan);
    g.setColour (juce::Colour (slate));
    g.setFont (appFont (10.0f));
    // The hint fills the space between the pills: Notes ends at 132 from the left and the
    // right-hand pill starts 118 from the right.
    g.drawText (settings.notesMode ? "one note per step" : "one bending MPE note per piece",
                juce::Rectangle<int>::leftTopRightBottom (modeRow.getX () + px (140), modeRow.getY (),
                                                          modeRow.getRight () - px (124), modeRow.getBottom ()),
                juce::Justification::centredLeft, true);

    const auto labelAbove = [&] (const juce::Component& c, const juce::String& text)
    {
        // The label is tied to the control's visibility, so hiding a field also removes its label.
        if (c.isVisible () && text.isNotEmpty ())
        {
            const auto r = c.getBounds ();
            g.drawText (text, juce::Rectangle<int> (r.getX (), r.getY () - px (14), r.getWidth (), px (13)),
                        juce::Justification::bottomLeft, true);
        }
    };
    g.setColour (juce::Colour (slate));
    g.setFont (appFont (10.0f));
    labelAbove (fields[startField], "Start bar");
    labelAbove (fields[lengthField], "Length (bars)");
    labelAbove (fields[spanField], settings.fitSpan ? "Pitch span (st)" : "1 y = (st)");
    labelAbove (centreField, "Centre");

    g.setColour (moreRect.contains (pointer) ? juce::Colours::white : juce::Colour (light));
    g.setFont (appFont (11.0f));
    g.drawText (moreOpen ? "More  ^" : "More  v", moreRect, juce::Justification::centredLeft, false);

    if (moreOpen)
    {
        g.setColour (juce::Colour (slate));
        g.setFont (appFont (10.0f));
        labelAbove (fields[xFromField], "x from");
        labelAbove (fields[xToField], "x to");
        labelAbove (fields[jumpField], "Break at jumps over (st)");
        labelAbove (fields[clipField], "Clip past span (st)");
        g.setFont (appFont (10.5f));
        g.drawText ("Mapping", mappingLabel, juce::Justification::centredLeft, false);
        g.drawText ("Step (Notes)", stepLabel, juce::Justification::centredLeft, false);
        g.drawText ("Snap", snapLabel, juce::Justification::centredLeft, false);
        drawPill (g, fitRect, "Span (fit)", settings.fitSpan);
        drawPill (g, unitRect, "1 y = N st", ! settings.fitSpan);
        // Lengths are compared with a small tolerance. A step that isn't among the four lights no
        // pill.
        for (int i = 0; i < 4; ++i)
            drawPill (g, stepRects[(size_t) i], stepLabels[i], std::abs (settings.stepBeats - stepValues[i]) < 1e-9);
        for (int i = 0; i < 3; ++i)
            drawPill (g, snapRects[(size_t) i], snapLabels[i], settings.snapMode == i);
        g.setColour (juce::Colour (slate));
        g.setFont (appFont (9.5f));
        // At most three lines are used, and the scale of 1.0 stops the text from being squeezed
        // sideways.
        g.drawFittedText ("One statement per line:  K(d) = 4.7e^(-12d) - 2.2   u = x mod 4   c = (0, 7, 12)  (c[i] "
                          "wraps)   y = ...   Piecewise: { a if cond, b otherwise } - no otherwise = silence.  "
                          "defined for cond.  sin cos tan abs sqrt log exp floor ceil round min max mod clamp, pi e, "
                          "|x|, a b c d = sliders",
                          helpRect, juce::Justification::topLeft, 3, 1.0f);
    }
}

void EquationDialog::mouseMove (const juce::MouseEvent& e)
{
    // The rectangles drawn in paint aren't components and get no hover state of their own, so the
    // position is kept and the whole panel is repainted at each move.
    pointer = e.getPosition ();
    repaint ();
}

void EquationDialog::mouseExit (const juce::MouseEvent&)
{
    // A point outside the window lies in none of the rectangles, which clears the hover.
    pointer = {-1, -1};
    repaint ();
}

} // namespace quirkstave
