/*
 * Shows and edits the settings of the scale highlight: root, scale, spelling, switches and
 * brightness, held in fields that the mouse handlers change in place. Each such change goes
 * through changed, which calls onChange and repaints, so the owner can follow at once. layOut
 * computes the rectangles in unscaled units; the mouse handlers divide the pointer by the UI scale
 * to match, and paint applies that scale as a transform. Counting and fixing out-of-scale notes is
 * left to the callbacks countOutOfScale and fixOutOfScale.
 */
#include "gui/tools/harmony/ScaleHighlightDialog.h"
#include "settings/UiScale.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/tools/timing/PanelPaint.h"
#include "model/KeySpelling.h"
#include "tools/edits/KeyGuess.h"
#include "tools/harmony/PitchNames.h"

#include <cmath>

namespace quirkstave
{

namespace
{
constexpr float margin = 18.0f;
const juce::Colour lockColour{0xFFFBBF24}, predictorColour{0xFFEF4444}, foldColour{0xFFA78BFA}, nameColour{0xFF38BDF8};

juce::Font headingFont (float height)
{
    return uiFont (height).withHeight (height);
}

// Limits an index to the table, so a value outside it picks the first or last scale instead of
// reading out of bounds. The table must not be empty.
int clampedScale (int index) noexcept
{
    return juce::jlimit (0, (int) scaleTable ().size () - 1, index);
}

std::uint16_t maskOf (int index) noexcept
{
    return scaleTable ()[(size_t) clampedScale (index)].mask;
}
} // namespace

ScaleHighlightDialog::ScaleHighlightDialog () : ToolDialog ("Scale") {}

// The Done button starts 42 units above the bottom, so these heights place it under the last row
// shown: at 404 it starts at 362, below the brightness row ending at 350; at 456 it starts at 414,
// below the snap and delete buttons ending at 406.
int ScaleHighlightDialog::logicalHeightFor (bool on, bool twelve) noexcept
{
    return on ? (twelve ? 456 : 404) : 176;
}

void ScaleHighlightDialog::changed ()
{
    if (onChange)
        onChange ();

    repaint ();
}

void ScaleHighlightDialog::setBrightnessFromX (float x)
{
    // The place along the track becomes 0 to 3, read out as 0% to 300%: a quarter of the way gives
    // 0.25 * 3 = 0.75, or 75%. A drag past either end stays at that end, and the least width of 1
    // avoids dividing by zero.
    brightness =
        juce::jlimit (0.0f, 1.0f, (x - brightnessTrack.getX ()) / std::max (brightnessTrack.getWidth (), 1.0f)) * 3.0f;
    changed ();
}

bool ScaleHighlightDialog::outOfScaleEnabled () const
{
    // The low 12 mask bits stand for the twelve pitch classes; with all of them set nothing can
    // lie outside the scale, so no count is taken.
    if (! countOutOfScale || (maskOf (scaleIndex) & 0xFFF) == 0xFFF)
        return false;

    // paint repeats this rule with its own count; a change here has to be made there too, or the
    // buttons' look and effect part ways.
    return countOutOfScale (root, scaleIndex).first >= 1;
}

// Runs on paint, pointer move and press as well as on resize, so the rectangles fit the scale in
// force even if no resize came. A component 744 wide at scale 2 is laid out with W = 372 and G =
// 336 between the margins.
void ScaleHighlightDialog::layOut ()
{
    const float s = currentUiScale ();
    const float W = (float) getWidth () / s, H = (float) getHeight () / s, G = W - 2.0f * margin;
    const auto font = panelpaint::regular (14.0f);
    float widest = 0.0f;

    // The widest caption sets where the switches start; a longer one drawn by drawSwitchRow but
    // not listed here could be clipped.
    for (const auto* name : {"Scale", "Predictor", "Fold to Scale", "Name rows 1-7"})
        widest = std::max (widest, font.getStringWidthFloat (name));

    switchColumn = margin + std::ceil (widest) + 8.0f;
    closeRect = {W - 34.0f, 8.0f, 24.0f, 24.0f};
    // Wider than the switch drawn in it: 44 for the switch, a gap of 6 and 30 for the On or Off
    // text make 80, so a click on the text counts too.
    scaleSwitch = {switchColumn, 53.0f, 80.0f, 22.0f};
    lockSwitch = {W - margin - 74.0f, 53.0f, 74.0f, 22.0f};
    sharpRect = {W - margin - 51.0f, 90.0f, 24.0f, 15.0f};
    flatRect = {W - margin - 24.0f, 90.0f, 24.0f, 15.0f};
    rootCells.clear ();
    scaleCells.clear ();

    for (int i = 0; i < 12; ++i)
        rootCells.emplace_back (margin + G / 12.0f * (float) i, 108.0f, G / 12.0f - 2.0f, 26.0f);

    // Two rows of six: index 7 lands in column 7 % 6 = 1 and row 7 / 6 = 1, so its top is at 158 +
    // 28 = 186. The 2 taken off the width is the gap between cells.
    for (int i = 0; i < 12; ++i)
        scaleCells.emplace_back (margin + G / 6.0f * (float) (i % 6), 158.0f + 28.0f * (float) (i / 6), G / 6.0f - 2.0f,
                                 24.0f);

    predictorRow = {switchColumn, 226.0f, W - margin - switchColumn, 28.0f};
    foldRow = predictorRow.withY (258.0f);
    nameRow = predictorRow.withY (290.0f);
    const float trackX = switchColumn + 6.0f;
    // The 56 is 6 before the track plus 50 after it, where the percentage takes a gap of 6 and a
    // width of 44 and so ends at the right margin.
    brightnessTrack = {trackX, 322.0f + 12.0f, G - (switchColumn - margin) - 56.0f, 4.0f};
    // Two buttons share the width with 6 between them: G = 336 gives 165 each, the second 171
    // further right.
    snapRect = {margin, 380.0f, (G - 6.0f) / 2.0f, 26.0f};
    deleteRect = snapRect.translated ((G - 6.0f) / 2.0f + 6.0f, 0.0f);
    doneRect = {(W - 96.0f) / 2.0f, H - 12.0f - 30.0f, 96.0f, 30.0f};
}

void ScaleHighlightDialog::resized ()
{
    layOut ();
}

void ScaleHighlightDialog::mouseMove (const juce::MouseEvent& e)
{
    layOut ();
    pointer = e.position / currentUiScale ();
    const auto& at = pointer;
    // A switch row shows the hand across the panel's whole width, its label included; the width is in
    // the pointer's layout units, or a small interface scale would cut the rows short.
    const float layoutWidth = (float) getWidth () / currentUiScale ();
    const auto wholeRow = [layoutWidth] (const juce::Rectangle<float>& row)
    { return juce::Rectangle<float> (0.0f, row.getY (), layoutWidth, row.getHeight ()); };
    bool hand = closeRect.contains (at) || doneRect.contains (at)
                || juce::Rectangle<float> (0.0f, 50.0f, layoutWidth, 28.0f).contains (at);

    // These controls are shown only while the highlight is on. outOfScaleEnabled is asked last, so
    // notes are counted only with the pointer over one of its two buttons.
    if (highlightOn)
        hand = hand || panelpaint::indexAt (rootCells, at) >= 0 || panelpaint::indexAt (scaleCells, at) >= 0
               || wholeRow (predictorRow).contains (at) || wholeRow (foldRow).contains (at)
               || wholeRow (nameRow).contains (at) || sharpRect.contains (at) || flatRect.contains (at)
               || (twelveToneGrid && (snapRect.contains (at) || deleteRect.contains (at)) && outOfScaleEnabled ());

    setMouseCursor (hand ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint ();
}

void ScaleHighlightDialog::mouseEnter (const juce::MouseEvent&)
{
    // The out-of-scale count is taken at paint: notes edited while the pointer was away show now.
    if (highlightOn && twelveToneGrid)
        repaint ();
}

void ScaleHighlightDialog::mouseExit (const juce::MouseEvent&)
{
    // A point outside the rectangles, so nothing is drawn as hovered.
    pointer = {-1.0f, -1.0f};
    repaint ();
}

// Tests run in order and the first hit returns. The close button lies inside the title strip that
// drags the window, so it has to be asked first; the Scale switch comes before the highlightOn
// check because it must work while the other controls are hidden.
void ScaleHighlightDialog::mouseDown (const juce::MouseEvent& e)
{
    layOut ();
    const float s = currentUiScale ();
    const auto at = e.position / s;

    if (closeRect.contains (at))
    {
        if (onDone)
            onDone ();
        return;
    }

    if (at.y < 42.0f)
    {
        draggingWindow = true;
        dragger.startDraggingComponent (this, e);
        return;
    }

    if (doneRect.contains (at))
    {
        if (onDone)
            onDone ();
        return;
    }

    if (scaleSwitch.contains (at))
    {
        highlightOn = ! highlightOn;
        // onChange is called before onToggle, and both find highlightOn already flipped.
        changed ();
        if (onToggle)
            onToggle (highlightOn);
        return;
    }

    if (! highlightOn)
        return;

    if (sharpRect.contains (at) || flatRect.contains (at))
    {
        preferFlats = flatRect.contains (at);
        changed ();
        return;
    }

    if (const int cell = panelpaint::indexAt (rootCells, at); cell >= 0)
    {
        root = cell;
        // A new root picks its own spelling and so replaces a sharp or flat choice made by hand;
        // choosing a scale does the same.
        preferFlats = prefersFlatSpelling (root, maskOf (scaleIndex));
        changed ();
        return;
    }

    if (const int cell = panelpaint::indexAt (scaleCells, at); cell >= 0)
    {
        scaleIndex = cell;
        preferFlats = prefersFlatSpelling (root, maskOf (scaleIndex));
        changed ();
        return;
    }

    // Points at the one flag whose area was hit, so the four switches share one toggle and one
    // changed call; null lets the press go on to the tests below.
    bool* toggled = lockSwitch.contains (at)     ? &lockToScale
                    : predictorRow.contains (at) ? &predictorOn
                    : foldRow.contains (at)      ? &foldToScale
                    : nameRow.contains (at)      ? &nameRowsByDegree
                                                 : nullptr;

    if (toggled != nullptr)
    {
        *toggled = ! *toggled;
        changed ();
        return;
    }

    if (twelveToneGrid && (snapRect.contains (at) || deleteRect.contains (at)) && outOfScaleEnabled ())
    {
        // True asks for deleting the notes, false for snapping them. The repaint takes a new
        // count, which disables the buttons once it is zero.
        if (fixOutOfScale)
            fixOutOfScale (deleteRect.contains (at));
        repaint ();
        return;
    }

    // The track is only 4 high, so 8 units above and below count as well, 20 in all. The press
    // sets the value at once and a drag goes on from there.
    if (brightnessTrack.expanded (0.0f, 8.0f).contains (at))
    {
        draggingBrightness = true;
        setBrightnessFromX (at.x);
    }
}

void ScaleHighlightDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingBrightness)
        setBrightnessFromX (e.position.x / currentUiScale ());
    else if (draggingWindow)
        dragger.dragComponent (this, e, nullptr);
}

void ScaleHighlightDialog::mouseUp (const juce::MouseEvent&)
{
    draggingBrightness = draggingWindow = false;
}

void ScaleHighlightDialog::drawSwitch (juce::Graphics& g, juce::Rectangle<float> sw, bool on, juce::Colour colour) const
{
    g.setColour (on ? colour.withAlpha ((juce::uint8) 0x4C) : juce::Colour (0xFF1E293B));
    g.fillRoundedRectangle (sw, sw.getHeight () / 2.0f);
    g.setColour (on ? colour : juce::Colour (0xFF475569));
    g.drawRoundedRectangle (sw.reduced (0.5f), sw.getHeight () / 2.0f, 1.0f);
    // The knob sits 3 in from the edges: a height of 22 gives a diameter of 16, at the right end
    // when on and at the left when off.
    const float d = sw.getHeight () - 6.0f;
    g.setColour (on ? colour : juce::Colour (0xFF94A3B8));
    g.fillEllipse (on ? sw.getRight () - 3.0f - d : sw.getX () + 3.0f, sw.getY () + 3.0f, d, d);
    g.setFont (panelpaint::bold (11.0f));
    g.setColour (on ? colour : juce::Colour (0xFF64748B));
    g.drawText (on ? "On" : "Off", juce::Rectangle<float> (sw.getRight () + 6.0f, sw.getY (), 30.0f, sw.getHeight ()),
                juce::Justification::centredLeft, false);
}

void ScaleHighlightDialog::drawSwitchRow (juce::Graphics& g, const juce::String& caption, float y, bool on,
                                          juce::Colour colour) const
{
    g.setFont (panelpaint::regular (14.0f));
    g.setColour (juce::Colour (0xFFE2E8F0));
    g.drawText (caption, juce::Rectangle<float> (margin, y, switchColumn - margin, 28.0f),
                juce::Justification::centredLeft, false);
    // Centres the 22 high switch in the 28 high row; for the Scale row at 50 that gives 53, where
    // layOut has scaleSwitch.
    drawSwitch (g, {switchColumn, y + 3.0f, 44.0f, 22.0f}, on, colour);
}

void ScaleHighlightDialog::paint (juce::Graphics& g)
{
    using namespace panelpaint;
    layOut ();
    const float s = currentUiScale ();
    const float W = (float) getWidth () / s, H = (float) getHeight () / s, G = W - 2.0f * margin;
    const auto accent = Theme::get ().accent ();
    // All drawing after this is in layout units, which is why the sizes above are divided by s.
    g.addTransform (juce::AffineTransform::scale (s));

    drawPanel (g, W, H, 6.0f);
    drawGrip (g, W);
    g.setFont (bold (20.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("Scale Highlight", juce::Rectangle<float> (margin, 8.0f, G, 24.0f), juce::Justification::centredLeft,
                false);
    drawCloseGlyph (g, closeRect, 14.0f, closeRect.contains (pointer));
    g.setFont (regular (10.5f));
    g.setColour (accent);
    g.drawText ("Live preview on the roll", juce::Rectangle<float> (margin, 32.0f, G, 13.0f),
                juce::Justification::centredLeft, false);

    drawSwitchRow (g, "Scale", 50.0f, highlightOn, accent);

    if (! highlightOn)
    {
        // With predicted set, root and scaleIndex are worded as the guess: index 1 reads as minor,
        // any other index as major.
        juce::String text;

        if (predicted)
            text << "Your notes look like " << spellPitchClassInKey (root, preferFlats)
                 << (scaleIndex == 1 ? " minor. " : " major. ");

        text << "Turn it on to light up a key on the roll, lock notes to it, or fold away the rows outside it.";
        g.setFont (regular (12.0f));
        g.setColour (juce::Colour (0xFF94A3B8));
        g.drawFittedText (text, juce::Rectangle<int> ((int) margin, 82, (int) G, 40), juce::Justification::topLeft, 3,
                          1.0f);
    }
    else
    {
        g.setFont (regular (14.0f));
        g.setColour (juce::Colour (0xFFE2E8F0));
        g.drawText ("Lock to Scale", juce::Rectangle<float> (margin, 50.0f, lockSwitch.getX () - 8.0f - margin, 28.0f),
                    juce::Justification::centredRight, false);
        drawSwitch (g, lockSwitch.withWidth (44.0f), lockToScale, lockColour);

        drawRule (g, 82.0f, W, margin, false, accent);
        g.setFont (headingFont (10.0f));
        g.setColour (accent.withAlpha (0.85f));
        g.drawText ("ROOT NOTE", juce::Rectangle<float> (margin, 90.0f, 80.0f, 15.0f), juce::Justification::centredLeft,
                    false);

        if (predicted)
        {
            g.setFont (regular (10.0f));
            g.setColour (juce::Colour (0xFF64748B));
            g.drawText ("guessed from your notes", juce::Rectangle<float> (margin + 80.0f, 90.0f, 140.0f, 15.0f),
                        juce::Justification::centredLeft, false);
        }

        const std::pair<juce::Rectangle<float>, bool> accidentals[2] = {{sharpRect, ! preferFlats},
                                                                        {flatRect, preferFlats}};
        const juce::juce_wchar glyphs[2] = {0x266F, 0x266D};

        for (int i = 0; i < 2; ++i)
        {
            const auto [r, chosen] = accidentals[i];
            g.setColour (chosen ? accent : juce::Colour (0xFF1E293B));
            g.fillRoundedRectangle (r, 3.0f);
            g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName (), 12.0f, juce::Font::plain));
            g.setColour (chosen ? juce::Colours::white : juce::Colour (0xFF94A3B8));
            g.drawText (juce::String::charToString (glyphs[i]), r, juce::Justification::centred, false);
        }

        const auto drawCell = [&] (juce::Rectangle<float> r, const juce::String& caption, bool chosen)
        {
            const bool hovered = r.contains (pointer);
            g.setColour (chosen ? accent : juce::Colour (hovered ? 0xFF1E293B : 0xFF111827));
            g.fillRoundedRectangle (r, 3.0f);
            g.setFont (chosen ? bold (10.0f) : regular (10.0f));
            g.setColour (chosen ? juce::Colours::white : juce::Colour (0xFF94A3B8));
            g.drawText (caption, r, juce::Justification::centred, false);
        };

        for (int i = 0; i < 12; ++i)
            drawCell (rootCells[(size_t) i], spellPitchClassInKey (i, preferFlats), i == root);

        g.setFont (headingFont (10.0f));
        g.setColour (accent.withAlpha (0.85f));
        g.drawText ("SCALE", juce::Rectangle<float> (margin, 140.0f, 80.0f, 15.0f), juce::Justification::centredLeft,
                    false);

        // Shows the first twelve scales, so the table needs at least that many. A scaleIndex above
        // 11 marks no cell.
        for (int i = 0; i < 12; ++i)
            drawCell (scaleCells[(size_t) i], scaleTable ()[(size_t) i].shortName, i == scaleIndex);

        drawRule (g, 218.0f, W, margin, false, accent);
        drawSwitchRow (g, "Predictor", 226.0f, predictorOn, predictorColour);
        drawSwitchRow (g, "Fold to Scale", 258.0f, foldToScale, foldColour);
        drawSwitchRow (g, "Name rows 1-7", 290.0f, nameRowsByDegree, nameColour);

        g.setFont (regular (11.0f));
        g.setColour (juce::Colour (0xFF94A3B8));
        g.drawText ("Brightness", juce::Rectangle<float> (margin, 322.0f, switchColumn - margin, 28.0f),
                    juce::Justification::centredLeft, false);
        const auto track = brightnessTrack;
        g.setColour (juce::Colour (0xFF1E293B));
        g.fillRoundedRectangle (track, 2.0f);
        // The inverse of setBrightnessFromX: 1.5 fills half the track. The limit keeps the bar
        // inside it if brightness was set above 3 elsewhere.
        const float filled = track.getWidth () * juce::jlimit (0.0f, 1.0f, brightness / 3.0f);
        g.setColour (accent.withAlpha (0.8f));
        g.fillRoundedRectangle (track.withWidth (filled), 2.0f);
        g.setColour (accent);
        g.fillEllipse (track.getX () + filled - 6.0f, track.getCentreY () - 6.0f, 12.0f, 12.0f);
        g.setFont (bold (10.0f));
        g.drawText (juce::String (juce::roundToInt (brightness * 100.0f)) + "%",
                    juce::Rectangle<float> (track.getRight () + 6.0f, 322.0f, 44.0f, 28.0f),
                    juce::Justification::centredLeft, false);

        if (twelveToneGrid)
        {
            drawRule (g, 354.0f, W, margin, false, accent);
            g.setFont (headingFont (10.0f));
            g.setColour (accent.withAlpha (0.85f));
            g.drawText ("OUT-OF-SCALE NOTES", juce::Rectangle<float> (margin, 362.0f, 160.0f, 15.0f),
                        juce::Justification::centredLeft, false);
            // One count serves the text and both buttons; without the callback it is 0, which
            // leaves them disabled. The second value tells whether the count is of the selection
            // or the pattern.
            const auto counted = countOutOfScale ? countOutOfScale (root, scaleIndex) : std::pair<int, bool>{0, false};
            g.setFont (regular (11.0f));
            g.setColour (juce::Colour (counted.first < 1 ? 0xFF64748B : 0xFFE2E8F0));
            g.drawText (juce::String (counted.first) + (counted.second ? " of selection" : " in pattern"),
                        juce::Rectangle<float> (margin, 362.0f, G, 15.0f), juce::Justification::centredRight, false);
            const bool enabled = counted.first >= 1 && (maskOf (scaleIndex) & 0xFFF) != 0xFFF;
            drawButton (g, snapRect, "Snap to scale", false, snapRect.contains (pointer), enabled, accent);
            drawButton (g, deleteRect, "Delete", false, deleteRect.contains (pointer), enabled, accent);
        }
    }

    const bool doneHovered = doneRect.contains (pointer);
    g.setColour (doneHovered ? darker (accent, 0.2f) : accent);
    g.fillRoundedRectangle (doneRect, 5.0f);
    g.setFont (bold (14.0f));
    g.setColour (juce::Colours::white);
    g.drawText ("Done", doneRect, juce::Justification::centred, false);
}

} // namespace quirkstave
