// The metronome's sound pop-up and the look of the call-out box it opens in.
#include "appearance/Theme.h"
#include "gui/editor/HeaderWidgets.h"
#include "gui/kit/UiFonts.h"
#include "gui/kit/VoiceStyle.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

// Lets the user set the metronome's volume, pick one of three sound modes and choose the MIDI note
// and channel of its click, and paints the call-out box around those controls. A press, drag or
// wheel step changes volume, mode or midiClick, then reports the new value through its callback if
// one is set and repaints. layoutControls computes the rectangles that both hit testing and
// painting read. In the MIDI effect edition the audio section has no height and its handlers do
// nothing, which leaves note and channel.
MetronomeVolumePopup::MetronomeVolumePopup (float initialVolume, int initialMode, MidiClick click, bool fx)
    : volume (juce::jlimit (0.0f, 2.0f, initialVolume)), mode (initialMode), midiClick (click), midiEffectEdition (fx)
{
    const float u = currentUiScale ();
    // The full height is 76 for the audio section plus 72 for the MIDI section; the effect edition
    // keeps only the 72. layoutControls reads the width set here, so it has to follow.
    setSize ((int) (214.0f * u), (int) ((fx ? 72.0f : 148.0f) * u));
    layoutControls ();
}

// Doubles as the y where the MIDI section starts. The 0 of the effect edition moves the MIDI rows
// to the top, so one layout serves both editions.
float MetronomeVolumePopup::audioSectionHeight () const noexcept
{
    return midiEffectEdition ? 0.0f : 76.0f * currentUiScale ();
}

// Counts octaves so that 60 is C4: 60 % 12 picks C and 60 / 12 - 1 gives 4. Note 0 becomes C-1.
// The clamp keeps the index inside the table.
juce::String MetronomeVolumePopup::noteName (int note)
{
    static const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    note = juce::jlimit (0, 127, note);
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}

// Rebuilds the hit rectangles from the current size and UI scale. mouseDown, mouseWheelMove and
// paint call it first, so what is clicked matches what is drawn even after a scale change.
void MetronomeVolumePopup::layoutControls ()
{
    const float u = currentUiScale (), W = (float) getWidth (), A = audioSectionHeight ();
    const float g = juce::jmax (W - 4.0f * u, 0.0f);
    // The 5, 14 and 4 are the gap, heading and gap that paint steps through with its row helper.
    // Change both together, or the boxes drift away from the text around them.
    const float rowY = A + 5.0f * u + 14.0f * u + 4.0f * u, rowH = 18.0f * u;
    float x = 2.0f * u, left = g;
    // Hands out widths from left to right, never more than is left, so a narrow popup shrinks the
    // later items instead of letting them run out. At scale 1 there are 210 to share, and 28 + 72
    // + 12 + 20 + 58 = 190 are used.
    auto take = [&x, &left] (float wanted)
    {
        const float w = juce::jmin (left, wanted);
        const float at = x;
        x += w, left -= w;
        return std::pair<float, float> (at, w);
    };
    const auto [lx, lw] = take (28.0f * u);
    const auto [nx, nw] = take (72.0f * u);
    take (12.0f * u);
    const auto [chx, chw] = take (20.0f * u);
    noteLabel = {lx, rowY, lw, rowH};
    channelLabel = {chx, rowY, chw, rowH};
    const auto [cx, cw] = take (58.0f * u);
    auto box = [u, rowY, rowH] (float bx, float bw, juce::Rectangle<float>& minus, juce::Rectangle<float>& plus,
                                juce::Rectangle<float>& whole)
    {
        whole = {bx, rowY, bw, rowH};
        // Minus is served first and plus gets what remains, so the two cannot overlap in a narrow
        // box.
        const float mw = juce::jmin (bw, 14.0f * u), pw = juce::jmin (14.0f * u, bw - mw);
        const float by = rowY + 2.0f * u, bh = juce::jmax (rowH - 4.0f * u, 0.0f);
        minus = {bx, by, mw, bh};
        plus = {bx + bw - pw, by, pw, bh};
    };
    box (nx, nw, noteMinus, notePlus, noteBox);
    box (cx, cw, channelMinus, channelPlus, channelBox);

    const auto content = juce::Rectangle<float> (0.0f, 0.0f, W, A).reduced (2.0f * u);
    const float modeY = content.getY () + 11.0f * u + 2.0f * u, modeH = juce::jmax (18.0f * u - 4.0f * u, 0.0f);
    const float t = content.getWidth () / 3.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Neighbours are 4 units apart. At scale 1 and width 214 a third is 70 wide, and the
        // buttons span 2 to 70, 74 to 140 and 144 to 210.
        const float x0 = content.getX () + (float) i * t + (i > 0 ? 2.0f * u : 0.0f);
        const float x1 = content.getX () + (float) (i + 1) * t - 2.0f * u;
        // An empty rectangle contains no point, so the effect edition has no mode button to hit.
        modeButtons[i] =
            midiEffectEdition ? juce::Rectangle<float> () : juce::Rectangle<float> (x0, modeY, x1 - x0, modeH);
    }
}

// Maps x to a volume of 0 to 2 along the track, clamped beyond its ends. At scale 1 and width 214
// the track runs from 2 to 212, so x = 107 lies halfway and gives 1.0.
void MetronomeVolumePopup::setVolumeFromX (float x)
{
    const float u = currentUiScale ();
    const float trackX = 2.0f * u, trackW = juce::jmax ((float) getWidth () - 4.0f * u, 0.0f);
    if (trackW <= 1.0f)
        return;
    volume = 2.0f * juce::jlimit (0.0f, 1.0f, (x - trackX) / trackW);
    if (onVolumeChanged)
        onVolumeChanged (volume);
    repaint ();
}

void MetronomeVolumePopup::stepNote (int delta)
{
    // Stopping at 120 leaves room for the higher beat 1 that paint announces: a fifth is 7
    // semitones, and 120 + 7 is 127, the top MIDI note.
    midiClick.note = juce::jlimit (0, 120, midiClick.note + delta);
    if (onMidiClickChanged)
        onMidiClickChanged (midiClick);
    repaint ();
}

void MetronomeVolumePopup::stepChannel (int delta)
{
    midiClick.channel = juce::jlimit (1, 16, midiClick.channel + delta);
    if (onMidiClickChanged)
        onMidiClickChanged (midiClick);
    repaint ();
}

// Tries the step buttons first, then the mode buttons. Any other press in the audio section sets
// the volume, so the pointer need not hit the thin track.
void MetronomeVolumePopup::mouseDown (const juce::MouseEvent& e)
{
    layoutControls ();
    const auto p = e.position;
    const bool shift = e.mods.isShiftDown ();
    // Cleared on every press, so a drag that begins in the MIDI section cannot move the volume.
    pressInAudioSection = false;
    // With shift the note moves by an octave; the channel below moves by 4.
    if (noteMinus.contains (p) || notePlus.contains (p))
        return stepNote ((noteMinus.contains (p) ? -1 : 1) * (shift ? 12 : 1));
    if (channelMinus.contains (p) || channelPlus.contains (p))
        return stepChannel ((channelMinus.contains (p) ? -1 : 1) * (shift ? 4 : 1));
    if (midiEffectEdition || p.y >= audioSectionHeight ())
        return;
    pressInAudioSection = true;
    for (int i = 0; i < 3; ++i)
        if (modeButtons[i].contains (p))
        {
            if (mode != i)
            {
                mode = i;
                if (onModeChanged)
                    onModeChanged (mode);
                repaint ();
            }
            return;
        }
    setVolumeFromX (p.x);
}

void MetronomeVolumePopup::mouseDrag (const juce::MouseEvent& e)
{
    if (pressInAudioSection && ! midiEffectEdition)
        setVolumeFromX (e.position.x);
}

void MetronomeVolumePopup::mouseDoubleClick (const juce::MouseEvent&)
{
    if (midiEffectEdition)
        return;
    // The presses of the double-click have already gone through mouseDown and may have set the
    // volume from the pointer; this value replaces that.
    volume = 1.0f;
    if (onVolumeChanged)
        onVolumeChanged (volume);
    repaint ();
}

void MetronomeVolumePopup::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Only the sign counts: one wheel event is one step, however large its delta.
    const int direction = wheel.deltaY > 0.0f ? 1 : (wheel.deltaY < 0.0f ? -1 : 0);
    if (direction == 0)
        return;
    layoutControls ();
    const bool shift = e.mods.isShiftDown ();
    if (noteBox.contains (e.position))
        stepNote (direction * (shift ? 12 : 1));
    else if (channelBox.contains (e.position))
        stepChannel (direction * (shift ? 4 : 1));
}

namespace
{
void paintStepButton (juce::Graphics& g, juce::Rectangle<float> r, const char* glyph, bool hovered)
{
    // The half-pixel inset puts the outline on pixel centres, and jmax keeps a tiny button from
    // getting a negative size.
    const juce::Rectangle<float> area (r.getX () + 0.5f, r.getY () + 0.5f, juce::jmax (r.getWidth () - 1.0f, 0.0f),
                                       juce::jmax (r.getHeight () - 1.0f, 0.0f));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (hovered ? 0xff141420u : 0xff0f0f14u), area.getY (),
                                                       juce::Colour (hovered ? 0xff0f0f18u : 0xff0a0a10u),
                                                       area.getBottom ()));
    g.fillRoundedRectangle (area, 2.0f);
    g.setColour (juce::Colour (0x10ffffff));
    g.fillRect (
        juce::Rectangle<float> (area.getX () + 2.0f, area.getY (), juce::jmax (area.getWidth () - 4.0f, 0.0f), 1.0f));
    g.setColour (juce::Colour (hovered ? 0xff3a3a48u : 0xff252530u));
    g.drawRoundedRectangle (area, 2.0f, 0.8f);
    g.setColour (juce::Colour (0xffcbd5e1));
    g.setFont (appBoldFont (10.0f));
    g.drawText (glyph, r, juce::Justification::centred, false);
}
} // namespace

void MetronomeVolumePopup::paint (juce::Graphics& g)
{
    layoutControls ();
    const float u = currentUiScale (), W = (float) getWidth (), A = audioSectionHeight ();
    const auto accent = Theme::get ().accent ();
    // No control reaches a negative coordinate, so (-1, -1) stands for a pointer that hovers over
    // nothing.
    const auto mouse = isMouseOver (true) ? getMouseXYRelative ().toFloat () : juce::Point<float> (-1.0f, -1.0f);
    const float g0 = juce::jmax (W - 4.0f * u, 0.0f), x0 = 2.0f * u;

    // The MIDI note section.
    if (! midiEffectEdition)
    {
        g.setColour (VoiceStyle::surfaceColour ());
        g.fillRect (juce::Rectangle<float> (x0, A, g0, 1.0f));
    }
    float y = A, left = juce::jmax ((float) getHeight () - A, 0.0f);
    // Cuts the next strip off the MIDI section, cropped to the height that remains. The strips
    // have no width; callers that draw in one set x and width themselves, the others use it as a
    // gap.
    auto row = [&y, &left] (float h)
    {
        const float take = juce::jmin (h, left);
        const juce::Rectangle<float> r (0.0f, y, 0.0f, take);
        y += take, left -= take;
        return r;
    };
    row (5.0f * u);
    const auto heading = row (14.0f * u).withX (x0).withWidth (g0);
    row (4.0f * u);
    row (18.0f * u);
    row (4.0f * u);
    const auto line1 = row (11.0f * u).withX (x0).withWidth (g0);
    const auto line2 = row (11.0f * u).withX (x0).withWidth (g0);
    g.setFont (appBoldFont (9.0f));
    g.setColour (VoiceStyle::textMutedColour ());
    g.drawText (midiEffectEdition ? "METRONOME: MIDI NOTE" : (mode == 2 ? "MIDI NOTE" : "MIDI NOTE  (pick MIDI above)"),
                heading, juce::Justification::centredLeft, false);
    g.setFont (appFont (9.0f));
    g.drawText ("Note", noteLabel, juce::Justification::centredLeft, false);
    g.drawText ("Ch", channelLabel, juce::Justification::centredLeft, false);
    // Mode 2 is MIDI. In the other modes the values are drawn dimmer but can still be stepped.
    const bool clickInUse = midiEffectEdition || mode == 2;
    auto valueBox = [&] (juce::Rectangle<float> box, juce::Rectangle<float> minus, juce::Rectangle<float> plus,
                         const juce::String& text)
    {
        if (box.getWidth () <= 0.0f || box.getHeight () <= 0.0f)
            return;
        paintStepButton (g, minus, "-", minus.contains (mouse));
        paintStepButton (g, plus, "+", plus.contains (mouse));
        g.setColour (juce::Colour (clickInUse ? 0xffcbd5e1u : 0xffa0aec0u));
        g.setFont (appBoldFont (9.5f));
        g.drawText (
            text,
            juce::Rectangle<float> (minus.getRight (), box.getY (), plus.getX () - minus.getRight (), box.getHeight ()),
            juce::Justification::centred, false);
    };
    valueBox (noteBox, noteMinus, notePlus, noteName (midiClick.note));
    valueBox (channelBox, channelMinus, channelPlus, juce::String (midiClick.channel));
    g.setFont (appFont (8.5f));
    g.setColour (VoiceStyle::textMutedColour ());
    g.drawText ("Beat 1 plays a fifth higher, louder", line1, juce::Justification::centredLeft, false);
    g.drawText (midiEffectEdition ? "MIDI FX has no audio: this is its click"
                                  : "Plays through your synth, like your notes",
                line2, juce::Justification::centredLeft, false);
    if (midiEffectEdition)
        return;

    // The audio section.
    auto content = juce::Rectangle<float> (0.0f, 0.0f, W, A).reduced (2.0f * u);
    const auto title = content.removeFromTop (11.0f * u);
    g.setFont (appBoldFont (9.0f));
    g.setColour (VoiceStyle::textMutedColour ());
    g.drawText ("METRONOME", title, juce::Justification::centredLeft, false);
    if (mode == 2)
    {
        g.setColour (VoiceStyle::textSecondaryColour ());
        g.drawText ("no audio", title, juce::Justification::centredRight, false);
    }
    else if (volume > 0.005f)
    {
        g.setColour (VoiceStyle::textColour ());
        g.drawText (juce::String (juce::roundToInt (volume * 100.0f)) + "%", title, juce::Justification::centredRight,
                    false);
    }
    else
    {
        g.setColour (juce::Colour (0xfff87171));
        g.drawText ("MUTED", title, juce::Justification::centredRight, false);
    }
    content.removeFromTop (18.0f * u + 2.0f * u);
    static const char* labels[] = {"CLICK", "TONE", "MIDI"};
    for (int i = 0; i < 3; ++i)
    {
        VoiceStyle::drawCard (g, modeButtons[i], mode == i, modeButtons[i].contains (mouse), juce::Colour ());
        g.setFont (appBoldFont (8.5f));
        g.setColour (mode == i ? juce::Colours::white : VoiceStyle::textSecondaryColour ());
        g.drawText (labels[i], modeButtons[i], juce::Justification::centred, false);
    }
    const juce::Rectangle<float> track (2.0f * u, 42.0f * u, juce::jmax (W - 4.0f * u, 0.0f), 6.0f * u);
    g.setColour (juce::Colour (0xff16161e));
    g.fillRoundedRectangle (track, 2.0f);
    g.setColour (VoiceStyle::surfaceColour ());
    g.drawRoundedRectangle (track.reduced (0.5f), 2.0f, 0.8f);
    // Volume 0 to 2 becomes 0 to 1 of the track, so 100% sits at the centre, where the thin mark
    // is drawn. A volume of 0.5 fills a quarter.
    const float f = volume * 0.5f;
    if (f > 0.001f)
    {
        g.setColour (accent.withAlpha (mode == 2 ? 0.25f : 0.85f));
        g.fillRoundedRectangle (track.withWidth (juce::jmax (track.getWidth () * f, 2.0f * u)), 2.0f);
    }
    g.setColour (juce::Colour (0x66ffffff));
    g.fillRect (juce::Rectangle<float> (track.getX () + track.getWidth () * 0.5f - 0.5f, track.getY () - 3.0f * u, 1.0f,
                                        track.getHeight () + 6.0f * u));
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (track.getX () + f * track.getWidth () - 2.0f * u, track.getY () - 4.0f * u, 4.0f * u,
                            track.getHeight () + 8.0f * u, 1.5f);
    // Moves only the top edge, so the hint is taken from the space below the track.
    content.setTop (track.getBottom ());
    g.setFont (appFont (9.0f));
    g.setColour (VoiceStyle::textMutedColour ());
    g.drawText ("drag  -  double-click for 100%", content.removeFromBottom (11.0f * u), juce::Justification::centred,
                false);
}

//==================================================================================================
void GlassCallOutLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g,
                                                        const juce::Path& outline, juce::Image&)
{
    // The gradient spans the whole box, arrow included. The image that JUCE passes in for caching
    // is not used, so the background is drawn afresh on each paint.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff0f0f14), 0.0f, juce::Colour (0xff0a0a10),
                                                       (float) box.getHeight ()));
    g.fillPath (outline);
    g.setColour (juce::Colour (0xff3a3a48));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

int GlassCallOutLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    return (int) uiScaled (9.0f);
}

} // namespace quirkstave
