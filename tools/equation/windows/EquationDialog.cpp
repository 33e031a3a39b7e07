/*
 * Edits one equation and its placement settings in a floating panel. Edits from the text box,
 * number fields, sliders and pills land in the settings member, and notifyChanged then repaints
 * and hands them to onChange. In the other direction syncFields writes settings back into the
 * controls without sending change messages, so the two paths do not loop. layoutControls computes
 * the rectangles that paint draws and mouseDown hit-tests, so those three must agree. The note
 * count and the mini preview are drawn from previewNotes and previewError, which are only read
 * here.
 */
#include "tools/equation/windows/EquationDialog.h"

#include "appearance/Theme.h"
#include "settings/AppSettings.h"
#include "tools/equation/EquationProgram.h"
#include "ui/UiFonts.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
float uiScale ()
{
    return uiScaleFactor (AppSettings::instance ());
}

// Scales a design size to pixels and drops the fraction: at a scale of 1.25, sc (22) is 27, not
// 27.5. A sum of scaled parts can therefore be smaller than the scaled sum.
int sc (double v)
{
    return (int) (v * uiScale ());
}

// Checks the characters, not the grammar, so a half-typed "-" passes and then reads as 0. Empty or
// blank text fails, which lets fieldEdited keep the old value while a field is being retyped.
bool isNumberText (const juce::String& text)
{
    return text.trim ().isNotEmpty () && text.containsOnly ("0123456789.-+eE ");
}

// Indexed by field number. An empty entry draws no label, except for spanField, whose label paint
// chooses from fitSpan.
const char* const fieldLabels[EquationDialog::numberFieldCount] = {
    "Start bar", "Length (bars)", "", "x from", "x to", "", "Break at jumps over (st)", "Clip past span (st)"};
const char* const sliderNames[4] = {"a", "b", "c", "d"};
// Step lengths in beats, index for index with stepLabels: a 1/4 step is one beat and a 1/32 step
// is 0.125.
constexpr double stepValues[4] = {1.0, 0.5, 0.25, 0.125};
const char* const stepLabels[4] = {"1/4", "1/8", "1/16", "1/32"};
const char* const snapLabels[3] = {"Off", "Semitone", "Scale / grid"};

// Returns a reference so that the slider callbacks can write and syncFields can read through the
// same mapping. Index 3, like any other index outside 0 to 2, gives d.
double& input (EquationGen::Settings& s, int i)
{
    return i == 0 ? s.a : i == 1 ? s.b : i == 2 ? s.c : s.d;
}

// Leaves its own colour and font set on g, so a caller that draws text afterwards has to set what
// it needs again.
void drawPill (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool on)
{
    const auto accent = Theme::get ().accent ();
    const auto area = r.toFloat ();
    g.setColour (on ? accent.withAlpha ((juce::uint8) 0x40) : juce::Colour (0xff101724));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (on ? accent : juce::Colour (0xff334155));
    g.drawRoundedRectangle (area.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (on ? juce::Colours::white : juce::Colour (0xff94a3b8));
    g.setFont (appFont (11.0f * uiScale ()));
    g.drawText (text, r, juce::Justification::centred, true);
}
} // namespace

//==============================================================================
bool EquationDialog::NumberEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers ();
    // A plain space never reaches the number text: it goes to onSpace and is consumed even when no
    // callback is set. With Shift, Ctrl or Alt held, the key takes the normal editor path.
    if (key.getKeyCode () == juce::KeyPress::spaceKey && ! mods.isShiftDown () && ! mods.isCtrlDown ()
        && ! mods.isAltDown ())
    {
        if (onSpace)
            onSpace ();
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

// Covers text that arrives by insertion and not as a key press. A lone space acts like the space
// key, while longer text loses its spaces, so a pasted "1 000" goes in as "1000".
void EquationDialog::NumberEditor::insertTextAtCaret (const juce::String& text)
{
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
    const auto accent = Theme::get ().accent ();
    const auto style = [accent] (juce::TextEditor& e)
    {
        e.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff070b13));
        e.setColour (juce::TextEditor::textColourId, juce::Colours::white);
        e.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff334155));
        e.setColour (juce::TextEditor::focusedOutlineColourId, accent.withAlpha ((juce::uint8) 0xcc));
        e.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x59));
        e.setJustification (juce::Justification::centredLeft);
    };

    editor.setMultiLine (true, true);
    editor.setReturnKeyStartsNewLine (true);
    style (editor);
    // Has to follow style (), which sets centred-left text for the one-line fields and would
    // otherwise undo this.
    editor.setJustification (juce::Justification::topLeft);
    editor.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName (), 14.0f * uiScale (), juce::Font::plain));
    editor.setTextToShowWhenEmpty ("y = sin(x)", juce::Colour (0xff64748b));
    // The false argument suppresses the change message, so filling the box is not treated as an
    // edit.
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
        // The lambda looks up onSpaceKey at the moment of the press, so the owner may assign it
        // after construction.
        f.onSpace = [this]
        {
            if (onSpaceKey)
                onSpaceKey ();
        };
        addAndMakeVisible (f);
    }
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
        s.setColour (juce::Slider::trackColourId, accent);
        s.setColour (juce::Slider::thumbColourId, accent);
        s.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff334155));
        // Runs for user changes only, because syncFields sets the sliders with
        // dontSendNotification.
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
        // Added hidden; layoutControls shows a slider once the compiled equation uses its letter.
        addChildComponent (s);
    }

    placeButton.setPrimary (true);
    placeButton.setGlowColour (juce::Colour (0xff22c55e));
    cancelButton.setGlowColour (juce::Colour (0xff64748b));
    playButton.setGlowColour (juce::Colour (0xff22c55e));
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

    syncFields ();
    // The component may still have no size here. resized () runs the same layout again when the
    // owner sets the bounds.
    layoutControls ();
    // Ten polls a second keep the Play button's text in step with isPlaying; see timerCallback.
    startTimer (100);
}

EquationDialog::~EquationDialog ()
{
    stopTimer ();
}

//==============================================================================
juce::String EquationDialog::formatFieldNumber (double v)
{
    auto text = juce::String (v, 3);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text == "-0" ? juce::String ("0") : text;
}

// The inverse of fieldEdited. Bars count from 1, so with 4 beats per bar a startBeat of 8 shows as
// 3. The lower bound on beatsPerBar keeps the divisions finite. With fitSpan off, spanField and
// unitField show the same setting.
juce::String EquationDialog::fieldText (int field) const
{
    const double b = beatsPerBar > 1e-9 ? beatsPerBar : 1e-9;
    switch (field)
    {
        case startField:
            return formatFieldNumber (settings.startBeat / b + 1.0);
        case lengthField:
            return formatFieldNumber (settings.lengthBeats / b);
        case spanField:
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

// Writes a control only where its text differs, which leaves the caret and selection alone in
// fields that are already right. After an edit settings.text is trimmed, so a sync also drops
// blank lines at the ends of the editor.
void EquationDialog::syncFields ()
{
    if (editor.getText () != settings.text)
        editor.setText (settings.text, false);
    for (int i = 0; i < numberFieldCount; ++i)
        if (const auto text = fieldText (i); fields[(size_t) i].getText () != text)
            fields[(size_t) i].setText (text, false);
    // Without a formatCentre callback the centre is shown as a plain pitch number.
    const auto centre = formatCentre ? formatCentre (settings.centrePitch) : formatFieldNumber (settings.centrePitch);
    if (centreField.getText () != centre)
        centreField.setText (centre, false);
    // The slider limits what it shows to -10 to 10 in steps of 0.01, but settings keeps its exact
    // value because no notification comes back.
    for (int i = 0; i < 4; ++i)
        sliders[(size_t) i].setValue (input (settings, i), juce::dontSendNotification);
}

// Unscaled height: 48 for up to two lines, then 16 for each further line up to five more. Four
// lines give 80, and seven or more give 128.
int EquationDialog::editorHeight () const
{
    const int lines = std::max (1, juce::StringArray::fromLines (editor.getText ()).size ());
    return 48 + 16 * juce::jlimit (0, 5, lines - 2);
}

// Repeats the chip wrapping of layoutControls to count rows, so a change to chip padding, gaps or
// font must be made in both. It measures in scaled pixels but returns an unscaled height, 24 per
// row. The minimum width of 460 gives a usable answer before the dialog has a size.
int EquationDialog::presetAreaHeight () const
{
    const float s = uiScale ();
    const auto font = appFont (11.0f * s);
    const float width = (float) std::max (getWidth (), sc (460)) - 28 * s;
    float x = 0;
    int rows = 1;
    for (const auto& preset : equationPresets ())
    {
        const float w = font.getStringWidthFloat (preset.name) + 16 * s;
        if (x > 0 && x + w > width)
            ++rows, x = 0;
        x += w + 4 * s;
    }
    return rows * 24;
}

// Adds up the same vertical steps that layoutControls takes, so a changed gap there must change
// here too. Two text lines, one chip row, no sliders and More closed give 388 before scaling; each
// slider adds 22 and More adds 170. The result is rounded up so the last row is not cut.
int EquationDialog::wantedHeight () const
{
    const auto program = EquationProgram::compile (settings.text);
    const int k = (int) program.usesA + (int) program.usesB + (int) program.usesC + (int) program.usesD;
    const double h = editorHeight () + 38 + 4 + 14 + 6 + presetAreaHeight () + 8 + 22 * k + 6 + 110 + 8 + 20 + 22 + 30
                     + 10 + 28 + 12 + (moreOpen ? 170 : 0);
    return (int) std::ceil (h * uiScale ());
}

// Called after settings has been changed, since onChange receives it as it stands now.
void EquationDialog::notifyChanged ()
{
    repaint ();
    if (onChange)
        onChange (settings);
}

// An error takes the place of the count, and paint turns the line red on the same condition.
juce::String EquationDialog::countText () const
{
    if (previewError.isNotEmpty ())
        return previewError;
    const auto n = (int) previewNotes.size ();
    return juce::String (n) + (n == 1 ? " note" : " notes");
}

// Walks a y cursor down the panel. It depends on the width, the editor's line count, the equation
// text and moreOpen, so it must run again when one of these changes.
void EquationDialog::layoutControls ()
{
    const float s = uiScale ();
    const int W = getWidth (), pad = sc (14);
    titleRect = {0, 0, W, sc (34)};
    closeRect = {W - sc (34), sc (8), sc (22), sc (22)};
    int y = sc (38);
    editor.setBounds (pad, y, W - 2 * pad, sc (editorHeight ()));
    // Skips a gap, the 14-high line where paint writes the count, and another gap.
    y += sc (editorHeight ()) + sc (4) + sc (14) + sc (6);

    chipRects.clear ();
    const auto font = appFont (11.0f * s);
    int x = pad;
    for (const auto& preset : equationPresets ())
    {
        const int w = (int) (font.getStringWidthFloat (preset.name) + 16 * s);
        // The x > pad test keeps a chip wider than the panel on its own row instead of leaving an
        // empty row before it.
        if (x > pad && x + w > W - pad)
            x = pad, y += sc (24);
        // One rectangle per preset in list order; paint and mouseDown use the position as the
        // preset index.
        chipRects.emplace_back (x, y, w, sc (20));
        x += w + sc (4);
    }
    y += sc (24) + sc (8);

    const auto program = EquationProgram::compile (settings.text);
    const bool uses[4] = {program.usesA, program.usesB, program.usesC, program.usesD};
    for (int i = 0; i < 4; ++i)
    {
        // While the text does not compile no slider is shown. The slider values stay in settings
        // and return with the next valid equation.
        const bool show = program.error.isEmpty () && uses[i];
        sliderShown[(size_t) i] = show;
        sliders[(size_t) i].setVisible (show);
        if (show)
        {
            // The strip left of the slider holds the letter that paint draws.
            sliders[(size_t) i].setBounds (pad + sc (20), y, W - 2 * pad - sc (20), sc (20));
            y += sc (22);
        }
    }
    y += sc (6);
    previewRect = {pad, y, W - 2 * pad, sc (110)};
    y += sc (110) + sc (8);

    // Four pills share the width left by three gaps. At scale 1 and a width of 460 that is (460 -
    // 28 - 18) / 4 = 103, with the spare pixels left at the right edge.
    const int pillW = (W - 2 * pad - 3 * sc (6)) / 4;
    glideRect = {pad, y, pillW, sc (20)};
    notesRect = glideRect.translated (pillW + sc (6), 0);
    beatsRect = notesRect.translated (pillW + sc (6), 0);
    moreRect = beatsRect.translated (pillW + sc (6), 0);
    // The gap below the pills is deep enough for the 14-high labels that paint puts above the
    // fields.
    y += sc (20) + sc (22);

    // The -1 marks the column of centreField, which is not part of the fields array.
    const int visibleFields[6] = {startField, lengthField, spanField, -1, xFromField, xToField};
    const int colW = (W - 2 * pad - 5 * sc (6)) / 6;
    for (int c = 0; c < 6; ++c)
    {
        const juce::Rectangle<int> r (pad + c * (colW + sc (6)), y, colW, sc (22));
        if (visibleFields[c] < 0)
            centreField.setBounds (r);
        else
            fields[(size_t) visibleFields[c]].setBounds (r);
    }
    y += sc (30) + sc (10);

    for (const int f : {unitField, jumpField, clipField})
        fields[(size_t) f].setVisible (moreOpen);
    if (moreOpen)
    {
        const int half = (W - 2 * pad - sc (6)) / 2;
        fitRect = {pad, y, sc (90), sc (20)};
        unitRect = {pad + sc (96), y, sc (90), sc (20)};
        fields[unitField].setBounds (pad + sc (192), y, sc (60), sc (20));
        y += sc (30);
        for (int i = 0; i < 4; ++i)
            stepRects[(size_t) i] = {pad + sc (60) + i * sc (56), y, sc (50), sc (20)};
        y += sc (30);
        for (int i = 0; i < 3; ++i)
            snapRects[(size_t) i] = {pad + sc (60) + i * sc (96), y, sc (90), sc (20)};
        // Leaves more than the row's height, again to make room for the labels above the next two
        // fields.
        y += sc (44);
        fields[jumpField].setBounds (pad, y, half, sc (22));
        fields[clipField].setBounds (pad + half + sc (6), y, half, sc (22));
        y += sc (66);
    }
    else
    {
        // Empty rectangles contain no point, so positions from an earlier open state cannot be
        // hit.
        fitRect = unitRect = {};
        stepRects = {};
        snapRects = {};
    }

    const int bw = sc (96);
    placeButton.setBounds (W - pad - bw, y, bw, sc (28));
    cancelButton.setBounds (W - pad - 2 * bw - sc (8), y, bw, sc (28));
    playButton.setBounds (pad, y, sc (80), sc (28));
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
        settings.text = editor.getText ().trim ();
        // Read before layoutControls runs, because that call overwrites sliderShown.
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

// Runs on each keystroke. A rejected value leaves the setting as it was, and the field is not
// rewritten, so half-typed text survives until Return calls syncFields.
void EquationDialog::fieldEdited (juce::TextEditor& e)
{
    const auto text = e.getText ().trim ();
    const double b = beatsPerBar > 1e-9 ? beatsPerBar : 1e-9;
    if (&e == &centreField)
    {
        // A negative result means parseCentre did not understand the text. Digits and dots are
        // then read as a plain number, so "60.5" gives 60.5, and a value outside 0 to 127 changes
        // nothing.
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
    // The field number is the editor's position in the contiguous fields array. This holds because
    // the only other editors that report here, the equation box and centreField, have been handled
    // before this point.
    const auto field = (int) (static_cast<NumberEditor*> (&e) - fields.data ());
    switch (field)
    {
        case startField:
            // Undoes the 1-based bar: with 4 beats per bar, bar 3 becomes (3 - 1) * 4 = 8 beats.
            if (number && v >= 1.0)
                settings.startBeat = (v - 1.0) * beatsPerBar;
            break;
        case lengthField:
            if (number && v > 0.0)
                settings.lengthBeats = v * b;
            break;
        case spanField:
            // Writes whichever setting fieldText shows in this field. Zero is refused, while a
            // negative value is accepted.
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
            // Text that is not a number keeps the old threshold, and a negative number becomes 0.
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

// In the equation box Return only starts a new line. In a field it replaces the typed text with
// the value that was accepted, so a start bar of "0" turns back into the last valid bar.
void EquationDialog::textEditorReturnKeyPressed (juce::TextEditor& e)
{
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

// As a key listener this sees the key before the text editor does, so Command+Return (Ctrl+Return
// outside macOS) places the notes without adding a line. False lets other keys carry on to the
// editor.
bool EquationDialog::keyPressed (const juce::KeyPress& key, juce::Component*)
{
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
    // Playback can start or stop outside this dialog, so the state is polled and the button is
    // touched only when it flips.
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
    applyEquationPreset (presets[(size_t) index], settings, snapTouched);
    // Must come before layoutControls, whose editor height is counted from the text in the box and
    // not from settings.
    syncFields ();
    layoutControls ();
    notifyChanged ();
    if (onLayoutChanged)
        onLayoutChanged ();
}

void EquationDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition ();
    if (onReturnFocus)
        onReturnFocus ();
    // Tested before the title bar because the close button lies inside it; the other order would
    // start a drag.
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
        // Until the user picks a snap mode, it follows the note mode: Notes turns Off into
        // Semitone and Glide turns Semitone back into Off. Scale / grid is kept either way.
        if (! snapTouched)
            settings.snapMode = settings.notesMode ? (settings.snapMode == 0 ? 1 : settings.snapMode)
                                                   : (settings.snapMode == 1 ? 0 : settings.snapMode);
        notifyChanged ();
        return;
    }
    if (beatsRect.contains (at))
    {
        // Same condition that lights the pill. Switching off restores only the two flags; the 12
        // semitones, the x start and the clip margin set below stay.
        if (settings.xInBeats && ! settings.fitSpan)
        {
            settings.xInBeats = false;
            settings.fitSpan = true;
        }
        else
        {
            // Makes one unit of y an octave, starts x at 0 and raises the clip margin to at least
            // 60, keeping a larger one.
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
        // Settings are untouched, so onChange is not called; the owner only hears that the wanted
        // height differs.
        layoutControls ();
        if (onLayoutChanged)
            onLayoutChanged ();
        repaint ();
        return;
    }
    if (! moreOpen)
        return;
    if (fitRect.contains (at) || unitRect.contains (at))
    {
        settings.fitSpan = fitRect.contains (at);
        // spanField shows a different setting in each mode, so its text must be refreshed.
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
            // From now on the Glide and Notes pills leave the snap mode alone, and applyPreset
            // passes the flag on.
            snapTouched = true;
            notifyChanged ();
            return;
        }
}

void EquationDialog::mouseDrag (const juce::MouseEvent& e)
{
    // Only a press that began on the title bar moves the dialog.
    if (draggingTitle)
        dragger.dragComponent (this, e, nullptr);
}

void EquationDialog::mouseUp (const juce::MouseEvent&)
{
    draggingTitle = false;
}

void EquationDialog::paint (juce::Graphics& g)
{
    const float s = uiScale ();
    const auto bounds = getLocalBounds ().toFloat ();
    const auto accent = Theme::get ().accent ();
    const int pad = sc (14);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xf20e1220), 0, 0, juce::Colour (0xf2060a12), 0,
                                             bounds.getHeight (), false));
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (16.0f * s));
    g.drawText ("Equation", juce::Rectangle<int> (pad, sc (8), getWidth () - sc (60), sc (22)),
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff94a3b8));
    g.setFont (appBoldFont (14.0f * s));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x95")), closeRect, juce::Justification::centred, false);

    const int countY = editor.getBottom () + sc (4);
    g.setFont (appFont (11.0f * s));
    g.setColour (previewError.isNotEmpty () ? juce::Colour (0xfff87171) : juce::Colour (0xff94a3b8));
    g.drawText (countText (), juce::Rectangle<int> (pad, countY, getWidth () - 2 * pad, sc (14)),
                juce::Justification::centredLeft, true);

    const auto& presets = equationPresets ();
    // A chip lights up when its text equals the current equation exactly, so one changed character
    // turns it off.
    for (int i = 0; i < (int) chipRects.size () && i < (int) presets.size (); ++i)
        drawPill (g, chipRects[(size_t) i], presets[(size_t) i].name, presets[(size_t) i].text == settings.text);

    g.setFont (appBoldFont (11.0f * s));
    for (int i = 0; i < 4; ++i)
        if (sliderShown[(size_t) i])
        {
            g.setColour (juce::Colour (0xff94a3b8));
            g.drawText (sliderNames[i], juce::Rectangle<int> (pad, sliders[(size_t) i].getY (), sc (18), sc (20)),
                        juce::Justification::centredLeft, false);
        }

    // The mini preview: the notes over the span, lowest to highest pitch.
    g.setColour (juce::Colour (0xff070b13));
    g.fillRoundedRectangle (previewRect.toFloat (), 4.0f);
    g.setColour (juce::Colour (0xff1f2937));
    g.drawRoundedRectangle (previewRect.toFloat ().reduced (0.5f), 4.0f, 1.0f);
    if (! previewNotes.empty ())
    {
        double lo = 1e9, hi = -1e9;
        for (const auto& n : previewNotes)
        {
            // Pitches in PP are offsets from nn + mp. A note with no points counts at its base
            // pitch.
            lo = std::min (lo, n.nn + n.mp + (n.PP.empty () ? 0.0 : n.PP.front ().p));
            hi = std::max (hi, n.nn + n.mp + (n.PP.empty () ? 0.0 : n.PP.front ().p));
            for (const auto& p : n.PP)
                lo = std::min (lo, n.nn + n.mp + p.p), hi = std::max (hi, n.nn + n.mp + p.p);
        }
        // The lower bounds prevent division by zero when all notes share one pitch or the length
        // is 0. With lo 60 and hi 72, pitch 66 lands halfway up.
        const double span = std::max (1.0, hi - lo), len = std::max (1e-6, settings.lengthBeats);
        const auto inner = previewRect.toFloat ().reduced (6.0f);
        const auto xOf = [&] (double beat)
        { return inner.getX () + (float) ((beat - settings.startBeat) / len) * inner.getWidth (); };
        // Subtracts from the bottom edge because screen y grows downwards.
        const auto yOf = [&] (double pitch)
        { return inner.getBottom () - (float) ((pitch - lo) / span) * inner.getHeight (); };
        g.setColour (accent);
        for (const auto& n : previewNotes)
        {
            juce::Path path;
            if (n.PP.empty ())
            {
                path.startNewSubPath (xOf (n.start), yOf (n.nn + n.mp));
                path.lineTo (xOf (n.start + n.len), yOf (n.nn + n.mp));
            }
            else
                for (size_t i = 0; i < n.PP.size (); ++i)
                {
                    // A point's t is a fraction of the note's length, so 0.5 on a 4-beat note lies
                    // 2 beats after its start.
                    const auto p =
                        juce::Point<float> (xOf (n.start + n.PP[i].t * n.len), yOf (n.nn + n.mp + n.PP[i].p));
                    i == 0 ? path.startNewSubPath (p) : path.lineTo (p);
                }
            g.strokePath (path, juce::PathStrokeType (1.5f * s));
        }
    }

    drawPill (g, glideRect, "Glide", ! settings.notesMode);
    drawPill (g, notesRect, "Notes", settings.notesMode);
    drawPill (g, beatsRect, juce::String (juce::CharPointer_UTF8 ("Beats \xc2\xb7 octaves")),
              settings.xInBeats && ! settings.fitSpan);
    drawPill (g, moreRect, moreOpen ? "Less" : "More", moreOpen);

    g.setFont (appFont (10.0f * s));
    g.setColour (juce::Colour (0xff8a98ad));
    const auto labelAbove = [&] (const juce::Component& c, const juce::String& text)
    {
        // The visibility test drops the labels of the extra fields while More is closed.
        if (c.isVisible () && text.isNotEmpty ())
            g.drawText (text, c.getBounds ().translated (0, -sc (14)).withHeight (sc (14)),
                        juce::Justification::centredLeft, true);
    };
    for (int i = 0; i < numberFieldCount; ++i)
        labelAbove (fields[(size_t) i], i == spanField ? (settings.fitSpan ? "Pitch span (st)" : "1 y = (st)")
                                                       : juce::String (fieldLabels[i]));
    labelAbove (centreField, "Centre");

    if (moreOpen)
    {
        drawPill (g, fitRect, "Span (fit)", settings.fitSpan);
        drawPill (g, unitRect, "1 y = N st", ! settings.fitSpan);
        // Needed again because drawPill has changed the colour.
        g.setColour (juce::Colour (0xff8a98ad));
        g.drawText ("Step", juce::Rectangle<int> (pad, stepRects[0].getY (), sc (56), sc (20)),
                    juce::Justification::centredLeft, false);
        g.drawText ("Snap", juce::Rectangle<int> (pad, snapRects[0].getY (), sc (56), sc (20)),
                    juce::Justification::centredLeft, false);
        // Compares with a small tolerance; a step that matches none of the four lights no pill.
        for (int i = 0; i < 4; ++i)
            drawPill (g, stepRects[(size_t) i], stepLabels[i], std::abs (settings.stepBeats - stepValues[i]) < 1e-9);
        for (int i = 0; i < 3; ++i)
            drawPill (g, snapRects[(size_t) i], snapLabels[i], settings.snapMode == i);
    }
}

} // namespace quirkstave
