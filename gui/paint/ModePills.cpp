/*
 * Draws the row of mode labels at the bottom right of the note area and the export button in its
 * corner. The label pass first builds a list of texts, colours and ids, then measures it, because
 * the row is placed from its right end and needs its full width before anything is drawn. Both
 * passes write the rectangles they draw into the shared painted state, and clear them first, so a
 * paint that draws nothing leaves no old rectangle behind.
 */
#include "appearance/Theme.h"
#include "gui/paint/DialogPasses.h"
#include "gui/paint/PaintHelpers.h"

#include <cmath>

namespace quirkstave
{

void ModePillsPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    painted.statusPanelRect = {};
    painted.pillRects = {};
    if (chromeHidden () || isPlaying.load () || geometry.expressionPanelOpen)
        return;
    settleBackground ();

    const auto& theme = Theme::get ();
    const auto& m = view.modes;
    const float s = geometry.uiScale;
    const auto accent = theme.accent (), play = theme.playColour ();
    const juce::Colour off (0xff64748b);
    struct Pill
    {
        // The id is the pill's slot in painted.pillRects, not its place in the row: the row starts
        // 7, 1, 6, 2, 4. A new pill needs an id of its own that fits that array.
        juce::String text;
        juce::Colour colour;
        bool dimmed;
        int id;
    };
    std::vector<Pill> pills;
    // A division of 12 or anything below 2 reads "12-TET"; 19 reads "19-EDO".
    const int division = naming.grid.pitchDivision;
    pills.push_back ({division == 12 || division < 2 ? juce::String ("12-TET") : juce::String (division) + "-EDO",
                      accent, false, 7});
    // The pill shows the state in effect, not the stored setting: while Alt is down it reads OFF
    // even if snapping is on. Ctrl does the same for pitch snap below.
    const bool timeOn = m.timeSnapOn && ! m.altDown;
    pills.push_back ({timeOn ? "Time Snap" : "Time Snap OFF", timeOn ? play : off, ! timeOn, 1});
    pills.push_back (
        {gridDivisionLabel (view.timeGrid.division, gridSubdivisions ()), timeOn ? play : off, ! timeOn, 6});
    const bool pitchOn = m.pitchSnapOn && ! m.ctrlDown;
    pills.push_back ({pitchOn ? "Pitch Snap" : "Pitch Snap OFF", pitchOn ? play : off, ! pitchOn, 2});
    const bool points = settings.showPitchPoints;
    pills.push_back ({points ? "Points" : "Points OFF", points ? play : off, ! points, 4});
    if (m.tuningEnabled && m.tuningLoaded)
    {
        auto name = m.tuningName;
        // A name of 20 characters stays whole; one of 21 becomes its first 18 and an ellipsis.
        if (name.length () > 20)
            name = name.substring (0, 18) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
        pills.push_back (
            {juce::String (juce::CharPointer_UTF8 ("\xe2\x99\xab ")) + name, juce::Colour (0xfffbbf24), false, 5});
    }
    if (naming.grid.scaleHighlight && m.scaleLockOn)
        pills.push_back ({"Scale Lock", juce::Colour (0xfffbbf24), false, 3});

    const auto font = fonts.get (RollFonts::appBold, 11.0f);
    std::vector<float> widths;
    float total = 0.0f;
    for (const auto& p : pills)
    {
        widths.push_back (font.getStringWidthFloat (p.text));
        total += widths.back ();
    }
    // The gap of 16 must match the steps in the drawing loop: 6 before the dot, 4 for the dot, 6
    // after it. Five pills are added unconditionally, so size () - 1 cannot wrap.
    total += 16.0f * s * (float) (pills.size () - 1);
    const float W = (float) getWidth (), R = geometry.noteArea ().getRight ();
    const float textTop = noteAreaBottom () - 4.0f * s - 16.0f * s;
    // At a scale of 1 the text normally ends 46 px left of the note area's right edge and its
    // panel 38 px left of it, which leaves 6 px to the export button's left edge at 32 px.
    const float margin = juce::jmax (W - (R - 32.0f * s) + 14.0f * s, 10.0f * s);
    // When space is short the expression panel's edge wins, and the row runs on to the right
    // instead of under that panel.
    const float x0 = juce::jmax (W - total - margin, view.panels.expressionPanelRight + 8.0f * s);
    if (total > 0.0f)
    {
        painted.statusPanelRect = {x0 - 8.0f * s, textTop - 4.0f * s, total + 16.0f * s, 24.0f * s};
        g.setColour (juce::Colour (0xd9000000));
        g.fillRoundedRectangle (painted.statusPanelRect, 4.0f * s);
        const auto& r = painted.statusPanelRect;
        g.setColour (juce::Colour (0x30ffffff));
        g.drawRoundedRectangle (r.getX () + 0.5f, r.getY () + 0.5f, juce::jmax (0.0f, r.getWidth () - 1.0f),
                                juce::jmax (0.0f, r.getHeight () - 1.0f), 4.0f * s, 1.0f);
    }
    g.setFont (font);
    float x = x0;
    for (size_t i = 0; i < pills.size (); ++i)
    {
        const auto& p = pills[i];
        const float w = widths[i];
        // Each rectangle reaches 4 px (scaled) past its text on both sides, so neighbours stay 8
        // px apart and never overlap.
        painted.pillRects[(size_t) p.id] = {x - 4.0f * s, textTop - 4.0f * s, w + 8.0f * s, 24.0f * s};
        const auto colour = ensureContrast (p.colour, juce::Colours::black)
                                .withAlpha (p.dimmed ? (juce::uint8) 128 : (juce::uint8) 255);
        g.setColour (colour);
        g.drawText (p.text, juce::Rectangle<int> ((int) x, (int) textTop, (int) (4.0f * s + w), (int) (16.0f * s)),
                    juce::Justification::centredLeft, true);
        x += w;
        if (i + 1 < pills.size ())
        {
            x += 6.0f * s;
            g.setColour (juce::Colour (0x8064748b));
            g.fillEllipse (x, textTop + 6.0f * s, 4.0f * s, 4.0f * s);
            x += 10.0f * s;
        }
    }
}

void ExportButtonPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    drawExportButton (g);
}

void ExportButtonPass::drawExportButton (juce::Graphics& g)
{
    painted.exportButtonRect = {};
    if (chromeHidden ())
        return;
    settleBackground ();
    const float s = geometry.uiScale, size = 24.0f * s;
    const auto r =
        juce::Rectangle<float> (geometry.noteArea ().getRight () - size - 8.0f * s, cornerButtonsTop (), size, size);
    // The rectangle is recorded whether or not there is anything to export; only the colours below
    // tell the two cases apart.
    painted.exportButtonRect = r;
    const auto inset = juce::Rectangle<float> (r.getX () + 0.5f, r.getY () + 0.5f, juce::jmax (0.0f, size - 1.0f),
                                               juce::jmax (0.0f, size - 1.0f));
    juce::Colour fill, border, icon;
    if (hasAudibleNotes (notes, settings.exportMidiRange, view.songArrangementPlays))
    {
        fill = Theme::get ().playColour ();
        // Pressed wins over hover. The border and the icon colour are derived from the fill after
        // this step, so they follow both states.
        if (view.panels.exportButtonPressed)
            fill = scaledChannels (fill, 0.8695652f);
        else if (view.panels.exportButtonHover)
            fill = lightened (fill, 0.8928571f);
        border = scaledChannels (fill, 0.6896551f);
        icon = perceivedBrightness (fill) > 0.55f ? juce::Colour (0xff05070a) : juce::Colours::white;
    }
    else
    {
        fill = juce::Colour (0xd9000000);
        border = juce::Colour (0x30ffffff);
        icon = juce::Colour (0xff64748b);
    }
    g.setColour (fill);
    g.fillRoundedRectangle (r, 4.0f * s);
    g.setColour (border);
    g.drawRoundedRectangle (inset, 4.0f * s, 1.0f);

    const float cx = r.getCentreX (), cy = r.getCentreY ();
    juce::Path arrow;
    arrow.startNewSubPath (cx, cy - 6.0f * s);
    arrow.lineTo (cx, cy + 2.0f * s);
    arrow.startNewSubPath (cx - 4.0f * s, cy - 2.0f * s);
    arrow.lineTo (cx, cy + 2.0f * s);
    arrow.lineTo (cx + 4.0f * s, cy - 2.0f * s);
    arrow.startNewSubPath (cx - 6.0f * s, cy + 5.5f * s);
    arrow.lineTo (cx + 6.0f * s, cy + 5.5f * s);
    if (arrow.isEmpty () || g.getClipBounds ().isEmpty ())
        return;
    g.setColour (icon);
    g.strokePath (arrow, juce::PathStrokeType (1.7f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
}

} // namespace quirkstave
