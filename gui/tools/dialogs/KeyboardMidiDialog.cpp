/*
 * Draws a computer keyboard as two rows of piano keys per half, and turns presses on the panel
 * into callbacks or a layout change. Painting also places the press areas: paint stores the tabs,
 * close box, octave buttons and toggle as it draws them, and mouseDown tests against those stored
 * areas, so they are empty until the first paint. The switch, octave and held keys are read afresh
 * through the owner's pointers at each paint, so a change made by the owner needs a repaint to
 * show.
 */
#include "gui/tools/dialogs/KeyboardMidiDialog.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
// Divides each channel's distance from white by k, leaving the alpha alone. With k = 1.3 a channel
// of 155 becomes 255 - 100 / 1.3, rounded to 178; k = 1 changes nothing, and k must not be 0.
juce::Colour lightenedBy (juce::Colour c, float k)
{
    const auto up = [k] (juce::uint8 v)
    { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (255.0f - (255.0f - (float) v) / k)); };
    return juce::Colour (up (c.getRed ()), up (c.getGreen ()), up (c.getBlue ()), c.getAlpha ());
}

// The bytes are UTF-8 and must go through CharPointer_UTF8, as a juce::String built from a plain
// char pointer expects ASCII.
const juce::String minus = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
} // namespace

// The name comes from the remainder by 12 and the octave from the quotient less one: 61 gives
// "C#4", 0 gives "C-1" and 127 gives "G9".
juce::String noteNameWithOctave (int note)
{
    if (note < 0 || note > 127)
        return {};
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}

// Starts from the QWERTY table and replaces labels where another layout prints a different letter
// on the same physical key. Offsets and colours stay with the position, so a layout changes which
// key plays a note, not the shape of the keyboard. The two halves overlap: ',' and 'Q' both have
// offset 12.
std::array<KeyboardMidiDialog::Row, 4> KeyboardMidiDialog::rowsFor (int layout) noexcept
{
    // An empty slot still takes one of the ten columns, which keeps the black keys lined up with
    // the white row below. Its offset of -1 is what the drawing code tests.
    constexpr Key none{' ', -1, true};
    std::array<Row, 4> rows{{
        {{none,
          {'2', 13, true},
          {'3', 15, true},
          none,
          {'5', 18, true},
          {'6', 20, true},
          {'7', 22, true},
          none,
          {'9', 25, true},
          {'0', 27, true}}},
        {{{'Q', 12, false},
          {'W', 14, false},
          {'E', 16, false},
          {'R', 17, false},
          {'T', 19, false},
          {'Y', 21, false},
          {'U', 23, false},
          {'I', 24, false},
          {'O', 26, false},
          {'P', 28, false}}},
        {{{'S', 1, true},
          {'D', 3, true},
          none,
          {'G', 6, true},
          {'H', 8, true},
          {'J', 10, true},
          none,
          {'L', 13, true},
          {';', 15, true},
          none}},
        {{{'Z', 0, false},
          {'X', 2, false},
          {'C', 4, false},
          {'V', 5, false},
          {'B', 7, false},
          {'N', 9, false},
          {'M', 11, false},
          {',', 12, false},
          {'.', 14, false},
          {'/', 16, false}}},
    }};
    // The position that is ';' in QWERTY carries 'M' here, and the bottom row's 'M' position
    // carries ','. Both keep their offsets, 15 and 11.
    if (layout == 1)
    {
        rows[1][0].label = 'A';
        rows[1][1].label = 'Z';
        rows[3][0].label = 'W';
        rows[3][6].label = ',';
        rows[3][7].label = ';';
        rows[3][8].label = ':';
        rows[3][9].label = '!';
        rows[2][8].label = 'M';
    }
    else if (layout == 2)
    {
        rows[1][5].label = 'Z';
        rows[3][0].label = 'Y';
    }
    return rows;
}

// The callbacks are retired rather than just cleared, because this may run from inside one of
// them. The pointers are cleared too, so a later paint can't read values of an owner that has
// gone.
void KeyboardMidiDialog::detachFromOwner ()
{
    ToolDialog::detachFromOwner ();
    retire (onToggle);
    retire (onClose);
    retire (onOctaveChange);
    keyboardMidiOn = nullptr;
    keyboardOctave = nullptr;
    heldKeys = nullptr;
}

// The callbacks are released before the members and the base class are torn down, so what they
// captured goes while this object is still whole.
KeyboardMidiDialog::~KeyboardMidiDialog ()
{
    onToggle = nullptr;
    onClose = nullptr;
    onOctaveChange = nullptr;
}

// Lengths are design units times the interface scale, apart from the outlines and corner radii,
// which stay in pixels. The press areas are stored in the same scaled pixels that mouse positions
// use.
void KeyboardMidiDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const auto accent = Theme::get ().accent ();
    const float W = (float) getWidth (), H = (float) getHeight ();
    const int layout = AppSettings::instance ().keyboardLayout;

    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xf20e1220u), 0.0f, 0.0f, juce::Colour (0xf2060a12u), 0.0f, H, false));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 6.0f);
    g.setColour (juce::Colour (0xff2a2a3eu));
    g.drawRoundedRectangle (0.5f, 0.5f, W - 1.0f, H - 1.0f, 6.0f, 1.2f);
    g.setColour (juce::Colour (0x12ffffffu));
    g.fillRect (6.0f, 0.0f, W - 12.0f, 1.0f);
    g.setColour (juce::Colour (0x28ffffffu));
    // The grip is three columns by two rows of dots, in the strip from which the panel can be
    // dragged.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 2; ++row)
            g.fillEllipse (W / 2.0f - 10.0f * s + (float) column * 8.0f * s, 6.0f * s + (float) row * 5.0f * s,
                           2.5f * s, 2.5f * s);

    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (16.0f));
    g.drawText ("Computer Keyboard", juce::Rectangle<float> (12.0f, 18.0f, 200.0f, 22.0f) * s,
                juce::Justification::centredLeft, false);

    const juce::Point<float> cross (W - 22.0f * s, 28.0f * s);
    g.setColour (juce::Colour (0xff94a3b8u));
    g.drawLine (cross.x - 4.0f * s, cross.y - 4.0f * s, cross.x + 4.0f * s, cross.y + 4.0f * s, 1.5f);
    g.drawLine (cross.x + 4.0f * s, cross.y - 4.0f * s, cross.x - 4.0f * s, cross.y + 4.0f * s, 1.5f);
    // The box is 20 units square around the centre of the cross, which itself spans just 8, to
    // give a larger target.
    closeArea = {W - 32.0f * s, 18.0f * s, 20.0f * s, 20.0f * s};

    static const char* const tabs[] = {"QWERTY", "AZERTY", "QWERTZ"};
    // The tabs are as wide as their bold text plus 18 units, whether selected or not, so choosing
    // another layout doesn't shift them. The 8 units added to the total are the two gaps of 4
    // between the three tabs.
    float widths[3], total = 0.0f;
    for (int i = 0; i < 3; ++i)
        total += widths[i] = appBoldFont (10.0f).getStringWidthFloat (tabs[i]) + 18.0f * s;
    total += 8.0f * s;
    float tx = (W - total) / 2.0f;
    for (int i = 0; i < 3; ++i)
    {
        const juce::Rectangle<float> r (tx, 46.0f * s, widths[i], 22.0f * s);
        layoutTabAreas[(size_t) i] = r;
        const bool current = i == layout;
        g.setColour (current ? accent.withAlpha (0.22f) : juce::Colour (0xff0f0f14u));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (current ? accent : juce::Colour (0xff252530u));
        g.drawRoundedRectangle (r, 4.0f, current ? 1.2f : 0.6f);
        g.setFont (current ? appBoldFont (10.0f) : appFont (10.0f));
        g.setColour (current ? lightenedBy (accent, 1.3f) : juce::Colour (0xff94a3b8u));
        g.drawText (tabs[i], r, juce::Justification::centred, false);
        tx += widths[i] + 4.0f * s;
    }

    const auto rows = rowsFor (layout);
    // The map is copied for this paint. While the switch is off the copy is empty, so no key is
    // lit even if the owner's map still holds some.
    const auto held = heldKeys != nullptr && on () ? *heldKeys : std::map<int, int> ();
    // Ten keys share what is left after two margins of 12 and nine gaps of 3. At scale 1 a width
    // of 351 leaves 300, or 30 for each key.
    const float kw = (W - 24.0f * s - 27.0f * s) / 10.0f;
    const auto drawKeyRow = [&] (const Row& row, float top, float height)
    {
        for (int i = 0; i < 10; ++i)
        {
            const auto& key = row[(size_t) i];
            // Skipping the draw but not the index leaves a hole where a piano has no black key.
            if (key.offset < 0)
                continue;
            const juce::Rectangle<float> r (12.0f * s + (float) i * (kw + 3.0f * s), top * s, kw, height * s);
            // The label's character value doubles as the key code, so the owner's map has to use
            // the same codes: capitals for letters, and the symbol itself for punctuation.
            const bool lit = held.count ((int) key.label) > 0;
            const auto top0 = lit ? accent.withAlpha (0.6f) : juce::Colour (key.black ? 0xff1a1a2eu : 0xff2a2a48u);
            const auto bottom = lit ? accent.withAlpha (0.35f) : juce::Colour (key.black ? 0xff141422u : 0xff1e1e36u);
            g.setGradientFill (juce::ColourGradient (top0, 0.0f, r.getY (), bottom, 0.0f, r.getBottom (), false));
            g.fillRoundedRectangle (r, 5.0f);
            g.setColour (lit ? accent.withAlpha (0.8f) : juce::Colour (0xff3a3a5au));
            g.drawRoundedRectangle (r, 5.0f, lit ? 1.5f : 0.7f);
            if (lit)
            {
                g.setColour (accent.withAlpha (0.12f));
                g.fillRoundedRectangle (r.reduced (2.0f * s), 3.0f);
            }
            g.setFont (appBoldFont (key.black ? 9.5f : 12.0f));
            g.setColour (lit ? juce::Colours::white : juce::Colour (0xffbbbbddu));
            g.drawText (noteNameWithOctave (octave () * 12 + key.offset), r, juce::Justification::centred, false);
            g.setFont (appFont (8.5f));
            g.setColour (lit ? juce::Colours::white.withAlpha (0.75f) : juce::Colour (0xff555577u));
            // The step through uint8 keeps the character value from 0 to 255 on platforms where
            // char is signed.
            g.drawText (juce::String::charToString ((juce::juce_wchar) (juce::uint8) key.label),
                        r.reduced (4.0f * s, 3.0f * s).withHeight (11.0f * s), juce::Justification::topLeft, false);
        }
    };

    const auto groupLabel = [&] (const juce::String& t, float y)
    {
        g.setFont (appBoldFont (9.5f));
        // The cast picks the withAlpha overload that takes 0 to 255 instead of the one that takes
        // a fraction; 178 is about 70 % opaque.
        g.setColour (accent.withAlpha ((juce::uint8) 178));
        g.drawText (t, juce::Rectangle<float> (12.0f * s, y * s, W - 24.0f * s, 14.0f * s),
                    juce::Justification::centredLeft, false);
    };
    // The heading names the ends of the two rows. QWERTZ needs no heading of its own here, since
    // its changed key lies in the middle of the row.
    groupLabel (layout == 1 ? "UPPER  (1-0 / A-P)" : "UPPER  (1-0 / Q-P)", 78.0f);
    drawKeyRow (rows[0], 94.0f, 32.0f);
    drawKeyRow (rows[1], 129.0f, 42.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 38));
    g.fillRect (12.0f * s, 179.0f * s, W - 24.0f * s, 1.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 20));
    g.fillRect (12.0f * s, 181.0f * s, W - 24.0f * s, 1.0f);
    groupLabel (layout == 1 ? "LOWER  (S-M / W-!)" : layout == 2 ? "LOWER  (S-; / Y-/)" : "LOWER  (S-; / Z-/)", 186.0f);
    drawKeyRow (rows[2], 202.0f, 32.0f);
    drawKeyRow (rows[3], 237.0f, 42.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 31));
    g.fillRect (12.0f * s, 286.0f * s, W - 24.0f * s, 1.0f);

    g.setFont (appFont (13.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
    g.drawText ("Octave: C" + juce::String (octave ()), juce::Rectangle<float> (12.0f, 293.0f, 100.0f, 24.0f) * s,
                juce::Justification::centredLeft, false);
    // These two areas don't depend on the width, so the octave buttons stay at the left edge next
    // to their text.
    octaveDownArea = juce::Rectangle<float> (112.0f, 293.0f, 34.0f, 24.0f) * s;
    octaveUpArea = juce::Rectangle<float> (152.0f, 293.0f, 34.0f, 24.0f) * s;
    for (const auto& [area, sign] :
         {std::make_pair (octaveDownArea, minus), std::make_pair (octaveUpArea, juce::String ("+"))})
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1e2235u), 0.0f, area.getY (),
                                                 juce::Colour (0xff141828u), 0.0f, area.getBottom (), false));
        g.fillRoundedRectangle (area, 5.0f);
        g.setColour (juce::Colour (0xff3a3a5au));
        g.drawRoundedRectangle (area, 5.0f, 0.7f);
        g.setFont (appBoldFont (14.0f));
        g.setColour (juce::Colours::white);
        g.drawText (sign, area, juce::Justification::centred, false);
    }
    g.setFont (appFont (10.5f));
    g.setColour (juce::Colour (0xff64748bu));
    g.drawText ("( " + minus + " / = keys )", juce::Rectangle<float> (196.0f, 293.0f, 120.0f, 24.0f) * s,
                juce::Justification::centredLeft, false);

    // The area is set before the branch because the gradients of both states run from its top to
    // its bottom. Each branch also leaves its text colour set for the label drawn after it.
    toggleArea = {12.0f * s, 331.0f * s, W - 24.0f * s, 32.0f * s};
    if (on ())
    {
        g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.2f), 0.0f, toggleArea.getY (),
                                                 accent.withAlpha (0.08f), 0.0f, toggleArea.getBottom (), false));
        g.fillRoundedRectangle (toggleArea, 6.0f);
        g.setColour (accent.withAlpha (0.7f));
        g.drawRoundedRectangle (toggleArea, 6.0f, 1.2f);
        g.setColour (lightenedBy (accent, 1.2f));
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a1a28u), 0.0f, toggleArea.getY (),
                                                 juce::Colour (0xff12121eu), 0.0f, toggleArea.getBottom (), false));
        g.fillRoundedRectangle (toggleArea, 6.0f);
        g.setColour (juce::Colour (0xff3a3a50u));
        g.drawRoundedRectangle (toggleArea, 6.0f, 0.7f);
        g.setColour (juce::Colour (0xff7a7a9au));
    }
    g.setFont (appBoldFont (13.0f));
    g.drawText (on () ? "Keyboard MIDI: ON" : "Keyboard MIDI: OFF", toggleArea, juce::Justification::centred, false);
}

// The tabs are tested first, then the drag strip, then the buttons. A tab press writes the setting
// itself; the toggle and octave presses hand the wanted value to the owner, and the repaint at the
// end shows whatever the owner then stored.
void KeyboardMidiDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const float s = currentUiScale ();
    for (int i = 0; i < 3; ++i)
        if (layoutTabAreas[(size_t) i].contains (p))
        {
            auto& settings = AppSettings::instance ();
            settings.set (&AppSettings::keyboardLayout, i);
            repaint ();
            return;
        }
    // The strip above the tabs, 46 units high, moves the panel. The close box lies inside that
    // strip, so without its exclusion a press on it would start a drag.
    if (p.y < 46.0f * s && ! toggleArea.contains (p) && ! closeArea.contains (p))
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
        return;
    }
    if (toggleArea.contains (p))
    {
        if (onToggle)
            onToggle (! on ());
    }
    else if (closeArea.contains (p))
    {
        if (onClose)
            onClose ();
        // Returns without the repaint below, since the owner may have closed the window inside the
        // callback.
        return;
    }
    else if (keyboardOctave != nullptr && onOctaveChange)
    {
        // The octave stays within 0..8. At either end the press sends nothing.
        if (octaveDownArea.contains (p) && octave () > 0)
            onOctaveChange (octave () - 1);
        else if (octaveUpArea.contains (p) && octave () < 8)
            onOctaveChange (octave () + 1);
    }
    repaint ();
}

void KeyboardMidiDialog::mouseDrag (const juce::MouseEvent& e)
{
    // The flag is set just by a press in the top strip, so a drag that began on a button leaves
    // the panel where it is.
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void KeyboardMidiDialog::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

} // namespace quirkstave
