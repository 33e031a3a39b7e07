/*
 * Draws a 16-pad kit on a fixed-size canvas that one transform scales to the component, and takes
 * files dropped on it. Each paint rebuilds the list of clickable regions along with the picture,
 * so hit testing answers for what was drawn last. Below the header, the pads appear either as a
 * grid or as mixer rows, and the current pad's editor is painted after them. Dropped files either
 * open a whole kit or fill pads one after another, starting from the pad under the pointer.
 */
#include "gui/instruments/BuiltInKitPanel.h"

#include "appearance/Theme.h"
#include "gui/instruments/KitPanelShared.h"
#include "instruments/BuiltInKit.h"

#include <cmath>

namespace quirkstave
{
using namespace kitpanel;

namespace
{
enum class PadState
{
    loaded,
    missing,
    empty
};

// A loaded sound wins over a remembered missing path; the path counts only when there is no sound.
PadState stateOf (const KitPad& p)
{
    if (p.hasSound ())
        return PadState::loaded;
    return p.missingSoundPath.isNotEmpty () ? PadState::missing : PadState::empty;
}

// Four columns, row by row, with 6 px gaps: pad 6 is column 2 of row 1, so its cell starts at x =
// 12 + 2 * 91.5 = 195 and y = 80 + 76 = 156.
juce::Rectangle<float> padCell (int i)
{
    return {12.0f + (float) (i % 4) * 91.5f, 80.0f + (float) (i / 4) * 76.0f, 85.5f, 70.0f};
}

/** Left and top edges inside, right and bottom outside. */
bool inside (juce::Rectangle<float> r, juce::Point<float> p)
{
    // Half-open edges mean that two areas sharing a border never both claim a point on it.
    return p.x >= r.getX () && p.y >= r.getY () && p.x < r.getRight () && p.y < r.getBottom ();
}
} // namespace

BuiltInKitPanel::BuiltInKitPanel ()
{
    setWantsKeyboardFocus (true);
    // About 30 ticks a second; paint() starts the timer again if it finds it stopped.
    startTimer (33);
}

BuiltInKitPanel::~BuiltInKitPanel ()
{
    // Stopped first, so no tick runs while the dialog and the file chooser are being destroyed.
    stopTimer ();
    renameDialog.reset ();
    fileChooser.reset ();
}

void BuiltInKitPanel::bindKit (BuiltInKit* kitToEdit)
{
    // Null is a valid binding: paint() then stops after the background, and dropped files are
    // ignored.
    kit = kitToEdit;
    repaint ();
}

void BuiltInKitPanel::addHitRegion (juce::Rectangle<float> bounds, int kind, int index)
{
    hitRegions.push_back ({bounds, kind, index});
}

const BuiltInKitPanel::HitRegion* BuiltInKitPanel::findHitRegion (juce::Point<float> p) const
{
    // Searched from the newest, because later regions are drawn on top: a mixer row is added
    // before its level bar, so a click on the bar finds the bar and not the row. The pointer
    // returned refers into hitRegions and must not be kept past the next paint, which clears the
    // list.
    for (auto it = hitRegions.rbegin (); it != hitRegions.rend (); ++it)
        if (inside (it->bounds, p))
            return &*it;
    return nullptr;
}

juce::Rectangle<float> BuiltInKitPanel::regionBounds (int kind, int index) const
{
    // Answers from the last paint, so a control that was not drawn, such as a mixer level bar
    // while the grid shows, gives an empty rectangle.
    for (const auto& r : hitRegions)
        if (r.kind == kind && r.index == index)
            return r.bounds;
    return {};
}

int BuiltInKitPanel::padAt (juce::Point<float> p) const noexcept
{
    for (int i = 0; i < 16; ++i)
    {
        // Worked out from the layout and not from hitRegions, so these numbers must match
        // paintMixer(): row 3 spans y 167 to 194, and the 2 px below it belong to no pad.
        const auto cell =
            mixerView ? juce::Rectangle<float> (12.0f, 80.0f + 29.0f * (float) i, 360.0f, 27.0f) : padCell (i);
        if (inside (cell, p))
            return i;
    }
    return -1;
}

KitPad& BuiltInKitPanel::currentPadRecord () const
{
    // setCurrentPad() stores its value unchecked, so the range is enforced here. A kit must be
    // bound before this is called.
    return kit->pad (std::clamp (currentPad, 0, 15));
}

void BuiltInKitPanel::setCurrentPad (int pad)
{
    currentPad = pad;
    repaint ();
}

juce::Point<float> BuiltInKitPanel::toCanvas (juce::Point<float> local) const noexcept
{
    // Uses the fit computed by the last paint(), as does toLocal().
    return view.toDesign (local);
}

juce::Point<float> BuiltInKitPanel::toLocal (juce::Point<float> canvas) const noexcept
{
    return view.toLocal (canvas);
}

juce::Path BuiltInKitPanel::makeChamferedRect (juce::Rectangle<float> r, float cut)
{
    const float x = r.getX (), y = r.getY (), w = r.getWidth (), h = r.getHeight ();
    juce::Path p;
    // Runs clockwise and cuts just the top left and bottom right corners; the other two stay
    // square.
    p.startNewSubPath (x + cut, y);
    p.lineTo (x + w, y);
    p.lineTo (x + w, y + h - cut);
    p.lineTo (x + w - cut, y + h);
    p.lineTo (x, y + h);
    p.lineTo (x, y + cut);
    p.closeSubPath ();
    return p;
}

juce::String BuiltInKitPanel::formatDecibels (float dB)
{
    // The level bars bottom out at -60 dB, so the last decibel above that already reads as
    // silence.
    if (dB <= -59.0f)
        return "-inf";
    return juce::String (dB, 1) + " dB";
}

juce::String BuiltInKitPanel::kitNoteName (int note)
{
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (note < 0 || note > 127)
        return {};
    // Note 60 gives 60 / 12 - 2 = 3, so "C3"; note 0 is "C-2" and 127 is "G8".
    return juce::String (names[note % 12]) + juce::String (note / 12 - 2);
}

//==============================================================================
void BuiltInKitPanel::drawButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text,
                                  juce::Colour colour, bool lit, int kind, int index)
{
    // r is in canvas units, so hoverPosition has to be as well.
    const bool hovered = r.contains (hoverPosition);
    const auto shape = makeChamferedRect (r, 4.0f);
    // An unlit button ignores its colour and reacts to hovering; a lit one uses the colour and
    // looks the same under the pointer.
    g.setColour (lit ? colour.withAlpha ((juce::uint8) 0x38) : juce::Colour (hovered ? 0x22ffffffu : 0x10ffffffu));
    g.fillPath (shape);
    g.setColour (lit ? colour.withAlpha ((juce::uint8) 0xd9) : juce::Colour (hovered ? 0x55ffffffu : 0x30ffffffu));
    g.strokePath (shape, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setFont (ui (10.0f));
    g.setColour (lit ? juce::Colours::white : juce::Colour (0xffb8c4d6));
    const auto ri = whole (r);
    g.drawFittedText (text,
                      {ri.getX () + 3, ri.getY (), std::max (0, ri.getWidth () - 6), std::max (0, ri.getHeight ())},
                      juce::Justification::centred, 1, 0.75f);
    // Drawing the button is what makes it clickable, so a button skipped in a paint cannot be hit
    // until it is drawn again.
    addHitRegion (r, kind, index);
}

void BuiltInKitPanel::drawSectionHeading (juce::Graphics& g, float x, float y, float width, const juce::String& text,
                                          juce::Colour colour)
{
    g.setColour (colour);
    g.fillRect (x, y + 2.0f, 3.0f, 10.0f);
    const auto f = ui (10.5f);
    g.setFont (f);
    g.setColour (juce::Colour (0xffa8b8ce));
    single (g, text, {std::trunc (x) + 9.0f, std::trunc (y), 160.0f, 14.0f}, juce::Justification::centredLeft);
    g.setColour (juce::Colour (0x14ffffff));
    // The text starts at x + 9, so the line begins 7 px after its end and runs to the section's
    // right edge.
    g.drawLine (x + f.getStringWidthFloat (text) + 16.0f, y + 7.0f, x + width, y + 7.0f, 1.0f);
}

//==============================================================================
void BuiltInKitPanel::paint (juce::Graphics& g)
{
    if (! isTimerRunning ())
        startTimer (33);
    // Cleared before the early returns below, so a panel that is too narrow or has no kit keeps no
    // stale clickable areas.
    hitRegions.clear ();
    routeDots.clear ();
    tooltipText.clear ();
    const float W = (float) getWidth (), H = (float) getHeight ();
    if (W < 100.0f)
        return;
    // Has to come before the transform is applied, and pointer conversion relies on it until the
    // next paint.
    view.fit (W, H, designWidth, designHeight);
    fillVerticalGradient (g, getLocalBounds ().toFloat (), juce::Colour (0xff0c1120), juce::Colour (0xff090d18), 1.0f);

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (view.transform ());
    if (kit == nullptr)
        return;
    // Read again on each paint, so a changed theme accent shows at the next repaint.
    accentColour = Theme::get ().accent ();

    paintHeader (g);
    if (mixerView)
        paintMixer (g);
    else
        paintPadGrid (g);
    paintPadEditor (g);
    drawModSourceDrag (g);
    // Drawn after the views and the editor so that they cannot cover it; its text was cleared at
    // the start of this paint.
    drawTooltip (g);
    if (fileDragHover)
    {
        g.setColour (accentColour.withAlpha (0.1f));
        g.fillRect (0.0f, 0.0f, designWidth, designHeight);
    }
}

void BuiltInKitPanel::paintHeader (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x0affffff));
    g.fillRect (0.0f, 0.0f, 960.0f, 38.0f);
    g.setColour (juce::Colour (0x14ffffff));
    g.drawLine (0.0f, 38.0f, 960.0f, 38.0f, 1.0f);

    drawButton (g, {12.0f, 8.0f, 54.0f, 22.0f}, "LOAD", accentColour, true, 1);
    drawButton (g, {72.0f, 8.0f, 66.0f, 22.0f}, juce::String::fromUTF8 ("SAVE \xe2\x96\xbe"), accentColour, false, 2);

    std::array<juce::Rectangle<float>, 3> segments;
    // The selector fills in the rectangles it drew, which are then registered as kind 5 with the
    // segment as index.
    drawSegmentedSelector (g, 698.0f, 9.0f, 3, scaledUiFont (makeUiFont (11.0f)), &segments);
    for (int i = 0; i < 3; ++i)
        addHitRegion (segments[(size_t) i], 5, i);

    const auto hint = getHint ();
    const auto name = kit->getKitName ();
    const auto nameFont = bold (13.0f);
    // The cap leaves room for the status text, which gets what remains of 534 px: with the widest
    // name, 534 - 293.7 - 10 = 230.3.
    const float width = std::min (nameFont.getStringWidthFloat (name) + 4.0f, 293.7f);
    g.setFont (nameFont);
    g.setColour (juce::Colour (0xffe6eaf0));
    g.drawFittedText (name, {150, 0, juce::roundToInt (width), 38}, juce::Justification::centredLeft, 1, 0.8f);

    const int missing = kit->countMissingSounds ();
    juce::String status;
    juce::Colour statusColour (0xff8a96a8);
    // A hint takes the place of the pad count, and of the missing warning, for as long as it is
    // not empty.
    if (hint.isNotEmpty ())
    {
        status = hint;
        statusColour = accentColour;
    }
    else
    {
        status = juce::String (kit->countLoadedSounds ()) + " of 16 pads";
        if (missing > 0)
        {
            status << juce::String::fromUTF8 ("  \xc2\xb7  ") << missing << " missing";
            statusColour = juce::Colour (0xfff0a39a);
        }
    }
    g.setFont (app (11.0f));
    g.setColour (statusColour);
    fitted (g, status, {150.0f + width + 10.0f, 0.0f, std::max (0.0f, 534.0f - width - 10.0f), 38.0f},
            juce::Justification::centredLeft, 1, 0.8f);

    drawButton (g, {12.0f, 48.0f, 72.0f, 22.0f}, "PADS", accentColour, ! mixerView, 3);
    drawButton (g, {88.0f, 48.0f, 72.0f, 22.0f}, "MIXER", accentColour, mixerView, 4);

    g.setFont (ui (8.5f));
    g.setColour (juce::Colour (0xff8496ad));
    single (g, "MASTER", {170.0f, 48.0f, 48.0f, 22.0f}, juce::Justification::centredRight);
    const float master = kit->getMasterLevel ();
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRect (222.0f, 52.0f, 104.0f, 14.0f);
    g.setColour (juce::Colour (0xff2c3750));
    g.drawRect (222.0f, 52.0f, 104.0f, 14.0f, 1.0f);
    // Maps -60..+12 dB onto 0..1: -6 dB gives 54 / 72 = 0.75, which fills 76.5 of the 102 px.
    // Values outside the range stop at the ends.
    const float v = std::clamp ((master + 60.0f) / 72.0f, 0.0f, 1.0f);
    g.setColour (accentColour.withAlpha ((juce::uint8) 0xe6));
    g.fillRect (223.0f, 53.0f, v * 102.0f, 12.0f);
    g.setColour (juce::Colour (0x88ffffff));
    // The thin mark stands at 0 dB, 60 / 72 of the way along the bar.
    g.fillRect (222.0f + 104.0f * 60.0f / 72.0f, 50.0f, 1.0f, 18.0f);
    g.setFont (bold (10.5f));
    g.setColour (juce::Colour (0xffe6eaf0));
    single (g, formatDecibels (master), {330.0f, 48.0f, 44.0f, 22.0f}, juce::Justification::centredRight);
    // Larger than the bar, by 2 px at the sides and 6 px above and below, so it is easier to grab.
    addHitRegion ({220.0f, 46.0f, 108.0f, 26.0f}, 809, 0);
}

void BuiltInKitPanel::paintPadGrid (juce::Graphics& g)
{
    const auto now = juce::Time::getMillisecondCounter ();
    for (int i = 0; i < 16; ++i)
    {
        const auto& pad = kit->pad (i);
        const auto cell = padCell (i);
        // The pad a dragged file would land on is outlined as if the pointer hovered over it.
        const bool hovered = cell.contains (hoverPosition) || i == dropTargetPad;
        const int count = kit->getPadTriggerCount (i);
        // A hit is noticed by its changed count, so several hits between two paints give a single
        // flash that starts at this paint.
        if (count != lastTriggerCount[(size_t) i])
        {
            lastTriggerCount[(size_t) i] = count;
            triggerTime[(size_t) i] = now;
        }
        // Fades in a straight line: 1 at the hit, 0.5 after 110 ms, 0 from 220 ms on.
        const float flash = std::clamp (1.0f - (float) (now - triggerTime[(size_t) i]) / 220.0f, 0.0f, 1.0f);
        const auto state = stateOf (pad);
        const bool current = i == currentPad;
        const juce::Colour padColour (pad.colour);

        const auto shape = makeChamferedRect (cell, 7.0f);
        juce::Colour fill = state == PadState::missing ? juce::Colour (0xff2a1a19) : juce::Colour (0xff161b26);
        // Missing takes precedence over current in both fill and outline; a current pad that is
        // missing its sound is then told apart by the thicker stroke.
        if (state != PadState::missing && current)
            fill = fill.interpolatedWith (accentColour, 0.16f);
        fill = fill.interpolatedWith (padColour, flash * 0.45f);
        g.setColour (fill);
        g.fillPath (shape);
        juce::Colour outline = state == PadState::missing ? juce::Colour (0xffa8483f)
                               : current                  ? accentColour
                               : hovered                  ? juce::Colour (0xff46546e)
                                                          : juce::Colour (0xff2a3346);
        g.setColour (outline);
        g.strokePath (shape, juce::PathStrokeType (current ? 1.5f : 1.0f));

        const float x = cell.getX (), y = cell.getY ();
        g.setColour (padColour.withAlpha (state == PadState::loaded ? 1.0f : 0.35f));
        g.fillRect (x + 1.0f, y + 7.0f, 3.0f, 62.0f);

        g.setFont (bold (12.0f));
        g.setColour (juce::Colour (state == PadState::loaded  ? 0xffeef1f5u
                                   : state == PadState::empty ? 0xff7d8a9cu
                                                              : 0xfff0a39au));
        fitted (g, pad.name, {x + 12.0f, y + 7.0f, 63.5f, 16.0f}, juce::Justification::centredLeft);
        g.setFont (app (10.0f));
        g.setColour (juce::Colour (0xff7d8a9c));
        // pad.sound is read only in the loaded state, where hasSound() has vouched for it.
        const auto soundLine = state == PadState::loaded  ? pad.sound->name
                               : state == PadState::empty ? juce::String ("empty")
                                                          : juce::String ("missing");
        fitted (g, soundLine, {x + 12.0f, y + 23.0f, 63.5f, 14.0f}, juce::Justification::centredLeft);

        const juce::Rectangle<float> keyLine (x + 12.0f, y + 50.0f, 63.5f, 13.0f);
        g.setFont (ui (9.0f));
        single (g, kitNoteName (pad.note) + (pad.keyMode == 1 ? "+" : ""), keyLine, juce::Justification::centredLeft);
        juce::String flagText;
        // Only groups 1 to 4 get a label; a muted pad in group 2 reads "CH2 M ".
        if (pad.chokeGroup >= 1 && pad.chokeGroup <= 4)
            flagText << "CH" << pad.chokeGroup << " ";
        if (pad.mute)
            flagText << "M ";
        if (pad.solo)
            flagText << "S";
        g.setColour (juce::Colour (0xffe8b04a));
        single (g, flagText, keyLine, juce::Justification::centredRight);
        // Same kind and index as a mixer row, so a pad is identified alike in both views.
        addHitRegion (cell, 100, i);
    }

    g.setFont (app (10.5f));
    g.setColour (juce::Colour (0xff7d8a9c));
    fitted (g,
            "Drop sounds on pads (several fill the next pads). Click to hear, double-click to rename, right-click for "
            "more.",
            {12.0f, 390.0f, 360.0f, 28.0f}, juce::Justification::topLeft, 2, 0.8f);
    // The button and its region exist only while the kit has missing sounds.
    if (kit->countMissingSounds () > 0)
        drawButton (g, {12.0f, 426.0f, 150.0f, 22.0f}, juce::String::fromUTF8 ("FIND MISSING\xe2\x80\xa6"),
                    juce::Colour (0xfff0a39a), true, 806);
}

void BuiltInKitPanel::paintMixer (juce::Graphics& g)
{
    for (int i = 0; i < 16; ++i)
    {
        const auto& pad = kit->pad (i);
        const auto state = stateOf (pad);
        const float y = 80.0f + (float) i * 29.0f;
        const juce::Rectangle<float> row (12.0f, y, 360.0f, 27.0f);
        const juce::Colour padColour (pad.colour);
        g.setColour (i == currentPad ? juce::Colour (0xff161b26).interpolatedWith (accentColour, 0.16f)
                                     : juce::Colour (i % 2 == 1 ? 0x08ffffffu : 0x03ffffffu));
        g.fillRect (row);
        // Must be added before the bars and buttons of the row: findHitRegion() goes backwards,
        // and a row added last would hide them all.
        addHitRegion (row, 100, i);

        g.setColour (padColour.withAlpha (state == PadState::loaded ? 1.0f : 0.35f));
        g.fillRect (16.0f, y + 3.0f, 4.0f, 21.0f);
        g.setFont (bold (11.5f));
        g.setColour (juce::Colour (state == PadState::loaded  ? 0xffe6eaf0u
                                   : state == PadState::empty ? 0xff7d8a9cu
                                                              : 0xfff0a39au));
        fitted (g, pad.name, {26.0f, y + 3.0f, 96.0f, 21.0f}, juce::Justification::centredLeft);
        g.setFont (ui (9.0f));
        g.setColour (juce::Colour (0xff7d8a9c));
        single (g, kitNoteName (pad.note), {122.0f, y + 3.0f, 34.0f, 21.0f}, juce::Justification::centredLeft);

        g.setColour (juce::Colour (0xff0a0f1a));
        g.fillRect (156.0f, y + 10.0f, 118.0f, 7.0f);
        g.setColour (juce::Colour (0xff2c3750));
        g.drawRect (156.0f, y + 10.0f, 118.0f, 7.0f, 1.0f);
        // The same -60..+12 dB scale as the master bar, here over 116 px.
        const float v = std::clamp ((pad.level + 60.0f) / 72.0f, 0.0f, 1.0f);
        g.setColour (padColour.withAlpha (pad.mute ? 0.3f : 0.9f));
        g.fillRect (157.0f, y + 11.0f, v * 116.0f, 5.0f);
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (156.0f + 118.0f * 60.0f / 72.0f, y + 10.0f, 1.0f, 7.0f);
        addHitRegion ({156.0f, y + 4.0f, 118.0f, 19.0f}, 200, i);

        g.setColour (juce::Colour (0xff0a0f1a));
        g.fillRect (282.0f, y + 10.0f, 48.0f, 7.0f);
        g.setColour (juce::Colour (0xff2c3750));
        g.drawRect (282.0f, y + 10.0f, 48.0f, 7.0f, 1.0f);
        // Pan -1..1 maps to x 282..330 with the centre at 306. At -0.5, p is 294 and the bar fills
        // the 12 px from there to the centre; the 1.5 px minimum keeps a centred pan visible.
        const float p = 282.0f + (pad.pan + 1.0f) / 2.0f * 48.0f;
        g.setColour (padColour);
        g.fillRect (std::min (p, 306.0f), y + 11.0f, std::max (std::abs (p - 306.0f), 1.5f), 5.0f);
        addHitRegion ({282.0f, y + 4.0f, 48.0f, 19.0f}, 300, i);

        drawButton (g, {336.0f, y + 6.0f, 20.0f, 15.0f}, "M", juce::Colour (0xffe8b04a), pad.mute, 400, i);
        drawButton (g, {359.0f, y + 6.0f, 9.0f, 15.0f}, "S", accentColour, pad.solo, 500, i);
    }
}

//==============================================================================
bool BuiltInKitPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to accept the drag; filesDropped() passes over the others.
    return std::any_of (files.begin (), files.end (),
                        [] (const juce::String& f) { return isKitAudioFile (f) || isKitFile (f); });
}

void BuiltInKitPanel::fileDragEnter (const juce::StringArray&, int x, int y)
{
    fileDragHover = true;
    // Drag positions arrive in component pixels, while the pads are laid out in canvas units.
    dropTargetPad = padAt (toCanvas ({(float) x, (float) y}));
    repaint ();
}

void BuiltInKitPanel::fileDragMove (const juce::StringArray&, int x, int y)
{
    dropTargetPad = padAt (toCanvas ({(float) x, (float) y}));
    repaint ();
}

void BuiltInKitPanel::fileDragExit (const juce::StringArray&)
{
    fileDragHover = false;
    dropTargetPad = -1;
    repaint ();
}

void BuiltInKitPanel::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Reset before the kit check, so the tint goes away even when nothing can be loaded.
    fileDragHover = false;
    if (kit == nullptr)
    {
        repaint ();
        return;
    }
    // A kit file anywhere in the drop wins: the first one is opened and everything else, sounds
    // included, is ignored.
    for (const auto& f : files)
        if (isKitFile (f))
        {
            dropTargetPad = -1;
            openKitFile (juce::File (f));
            return;
        }

    int start = padAt (toCanvas ({(float) x, (float) y}));
    // A drop in a gap or outside the pads starts at the current pad.
    if (start < 0)
        start = currentPad;
    int loaded = 0;
    juce::String refused;
    for (const auto& f : files)
    {
        // Files beyond the last pad are skipped: five sounds dropped on index 14 fill 14 and 15,
        // and the other three are left out.
        if (! isKitAudioFile (f) || start < 0 || start >= 16 || f.isEmpty ())
            continue;
        // The path is tested first because juce::File expects an absolute one.
        if (! juce::File::isAbsolutePath (f) || ! juce::File (f).existsAsFile ())
            continue;
        // start moves on only after a success, so the file after a refused one is tried on the
        // same pad. Of several refusals, the first one's notice is kept.
        if (kit->loadPadSound (start, f))
        {
            ++loaded;
            ++start;
        }
        else if (refused.isEmpty ())
            refused = kit->getLoadNotice ();
    }
    if (loaded > 0)
        currentPad = std::clamp (start - 1, 0, 15);
    dropTargetPad = -1;
    // A refusal is reported in preference to the count, and a single successful load shows no
    // hint.
    if (refused.isNotEmpty ())
        showHint (refused);
    else if (loaded > 1)
        showHint (juce::String (loaded) + " sounds loaded onto pads");
    repaint ();
}

} // namespace quirkstave
