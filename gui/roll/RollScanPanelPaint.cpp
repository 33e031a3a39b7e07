/*
 * Paints the floating scan panel over the roll and, in the same pass, records the rectangles where
 * its controls can be hit. paintScanPanel is the entry: it clears the old rectangles, sizes and
 * places the panel, then paints the header, the tab strip, the page of the selected tab and the
 * footer. The pages draw through one ScanPaintCursor, whose y moves down row by row from a start
 * shifted by the scroll. ScanPanelState carries the results: bounds, body, scroll limits and hits.
 * Order matters at the end, because the page's rectangles are cut to the body before the footer,
 * which lies outside it, adds its own.
 */
#include "gui/roll/RollScanPanel.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollScanLayers.h"
#include "gui/roll/ScanLayerCalls.h"
#include "gui/roll/ScanPanelPainters.h"
#include "gui/roll/ScanPanelParts.h"
#include "gui/roll/ScanPanelShared.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "scan/AudioLayerSet.h"
#include "scan/ScanTrace.h"
#include "scan/SpectralAnalyzer.h"
#include "scan/SpectralImage.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

using namespace scanpanel;

namespace
{
using scan::spectralColour;
using scan::SpectralCurve;
using scan::SpectralLook;

// Gives the unscaled height of the selected tab's page before anything is drawn, since the panel's
// size and scroll range depend on it. Each case adds up the row steps its painter uses, so a row
// added, removed or resized there needs the same change here, or the page is cut short or scrolls
// past its end.
float contentHeight (const ScanPanelParts& parts, const ScanPanelState& s, const AudioLayer& layer)
{
    // The stored tab is forced into 0 to 4 here, in paintTabs and in the page switch, so an
    // out-of-range setting gives the same tab in all three places.
    const auto tab = juce::jlimit (0, 4, AppSettings::instance ().scanPanelTab);
    const int layers = layerSet (parts) != nullptr ? (int) layerSet (parts)->getLayers ().size () : 0;
    switch (tab)
    {
        case 0:
            // At most four rows of 30 show at once, and from five layers on a 12 high line counts
            // the hidden ones. Three layers give 90, six give 120 + 12 = 132.
            return 30.0f * (float) juce::jmin (4, layers) + (layers >= 5 ? 12.0f : 0.0f);
        case 1:
            // Level reference 24, curve box 106, Fine view 24, Curve choice 26, Visible range 24
            // and the expander 24 make 228. The SIMPLE look adds two sliders (68) and the open
            // advanced section three more (102), so the tallest page is 398.
            return 24.0f + 106.0f + 24.0f + 26.0f + 24.0f + 24.0f
                   + (layer.analyzer->look.useCurve ? 0.0f : 2.0f * 34.0f) + (s.advancedOpen ? 3.0f * 34.0f : 0.0f);
        case 2:
            // One choice row, one switch and two sliders: 24 + 26 + 68 = 118.
            return 24.0f + 26.0f + 2.0f * 34.0f;
        case 3:
            // Five value, stepper or channel rows of 24 and two switches of 26, 172 in all.
            return 5.0f * 24.0f + 2.0f * 26.0f;
        default:
            // Four rows of 24, the Notes choice at 26, 32 + 6 for the status and warning lines
            // with their gap, then three buttons of 28 with 6 between steps: 262. Both engines and
            // both note shapes keep this height.
            return 4.0f * 24.0f + 26.0f + 32.0f + 6.0f + 3.0f * (28.0f + 6.0f);
    }
}

// Rounds to whole percent, so 0.256 reads "26%".
juce::String percent (float v)
{
    return juce::String (juce::roundToInt (v * 100.0f)) + "%";
}

// Draws the strip that stays visible when the panel is collapsed. It dereferences layerSet and the
// analyzer without a check, relying on paintScanPanel having returned early when there is no set
// or active layer.
void paintHeader (juce::Graphics& g, const ScanPanelParts& parts, ScanPanelState& s, const AudioLayer& layer,
                  juce::Rectangle<float> header, float u, juce::Colour accent)
{
    auto& hits = s.hits;
    hits.header = header;
    g.setColour (juce::Colour (0x14ffffff));
    g.drawHorizontalLine ((int) header.getBottom (), header.getX () + 7.0f * u, header.getRight () - 7.0f * u);
    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (16.0f));
    const juce::Rectangle<float> title (header.getX () + 14.0f * u, header.getY (), 60.0f * u, header.getHeight ());
    g.drawFittedText ("Scan", title.toNearestInt (), juce::Justification::centredLeft, 1);
    if (s.locked)
    {
        // The pill follows the measured width of the title, so the width has to be taken in the
        // same 16 point bold font the title was drawn with.
        const float w = appBoldFont (16.0f).getStringWidthFloat ("Scan");
        const juce::Rectangle<float> pill (title.getX () + w + 8.0f * u, header.getCentreY () - 8.0f * u, 52.0f * u,
                                           16.0f * u);
        g.setColour (juce::Colour (0x40f59e0b));
        g.fillRoundedRectangle (pill, 8.0f * u);
        g.setColour (juce::Colour (0xfff59e0b));
        g.setFont (appBoldFont (9.0f));
        g.drawFittedText ("LOCKED", pill.toNearestInt (), juce::Justification::centred, 1);
    }
    g.setColour (juce::Colour (0x66ffffff));
    // Five grip dots, 6u apart and centred on the header; the extra 1u to the left is half a dot's
    // width.
    for (int i = -2; i <= 2; ++i)
        g.fillEllipse (header.getCentreX () + (float) i * 6.0f * u - 1.0f * u, header.getY () + 4.0f * u, 2.0f * u,
                       2.0f * u);
    // A collapsed panel stops here, and because the hits were cleared before painting, the FFT,
    // A|B and CLEAR rectangles stay empty and cannot be clicked.
    if (s.hidden)
        return;

    // FFT menu, A|B and CLEAR, from the right.
    g.setFont (appBoldFont (10.5f));
    // The menu is right-aligned and its width changes with the blend mode name, so the text is
    // measured first, in the font set just above, and the rectangle is built leftwards from the
    // edge.
    const auto fftText = "FFT " + layer.analyzer->blendModeName () + juce::String::fromUTF8 (" \xe2\x96\xbc");
    const float fftWidth = g.getCurrentFont ().getStringWidthFloat (fftText) + 4.0f * u;
    hits.fft = {header.getRight () - 12.0f * u - fftWidth, header.getY () + 6.0f * u, fftWidth, 22.0f * u};
    g.setColour (juce::Colour (0xffcbd5e1));
    g.drawText (fftText, hits.fft, juce::Justification::centredRight, false);

    // The tab is drawn even when there is no pair to swap, so the header keeps its layout; its
    // rectangle is then emptied to take it out of hit testing.
    const bool canSwap = layerSet (parts)->canSwapPair ();
    hits.ab = {header.getRight () - 154.0f * u, header.getY () + 6.0f * u, 42.0f * u, 22.0f * u};
    drawScanTab (g, hits.ab, "A|B", canSwap, accent, u);
    if (! canSwap)
        hits.ab = {};
    // Placed from the A|B position: 154u to that tab's left edge, an 8u gap and 58u of its own
    // width, so it starts 220u from the right edge whether or not A|B is usable.
    hits.clear = {header.getRight () - 154.0f * u - 8.0f * u - 58.0f * u, header.getY () + 6.0f * u, 58.0f * u,
                  22.0f * u};
    const bool hover = hits.clear.contains (parts.ctx.surface.getMouseXYRelative ().toFloat ());
    g.setColour (juce::Colour (0xffef4444).withAlpha (hover ? 0.28f : 0.14f));
    g.fillRoundedRectangle (hits.clear, 4.0f * u);
    g.setColour (juce::Colour (0xfffca5a5));
    g.setFont (appBoldFont (10.5f));
    g.drawFittedText (juce::String::fromUTF8 ("\xc3\x97  CLEAR"), hits.clear.toNearestInt (),
                      juce::Justification::centred, 1);
}

// Lays five equal tabs across the panel and stores each rectangle under the index that
// scanPanelTab uses, so the order of the names must match the page switch in paintScanPanel.
void paintTabs (juce::Graphics& g, const ScanPanelParts& parts, ScanPanelState& s, juce::Rectangle<float> panel,
                float top, float u, juce::Colour accent)
{
    static const char* const names[] = {"LAYERS", "LOOK", "NOTES", "ALIGN", "EXTRACT"};
    const int selected = juce::jlimit (0, 4, AppSettings::instance ().scanPanelTab);
    // The 320 wide panel loses 16 on each side and four gaps of 3, leaving 276 / 5 = 55.2 per tab.
    // A change of panel width has to be repeated here.
    const float w = (320.0f - 32.0f - 4.0f * 3.0f) / 5.0f * u;
    const auto mouse = parts.ctx.surface.getMouseXYRelative ().toFloat ();
    for (int i = 0; i < 5; ++i)
    {
        const juce::Rectangle<float> r (panel.getX () + 16.0f * u + (float) i * (w + 3.0f * u), top, w, 22.0f * u);
        s.hits.tabs[(size_t) i] = r;
        const bool on = i == selected, hover = ! on && r.contains (mouse);
        g.setColour (juce::Colour (on ? 0xff0d1120 : hover ? 0xff141a2a : 0xff0a0d16));
        g.fillRoundedRectangle (r, 3.0f * u);
        if (! on)
        {
            g.setColour (juce::Colour (hover ? 0xff3b4a63 : 0xff222b3c));
            g.drawRoundedRectangle (r.reduced (0.5f), 3.0f * u, 1.0f);
        }
        else
        {
            g.setColour (accent);
            g.fillRect (r.getX () + 2.0f * u, r.getBottom () - 2.0f * u, r.getWidth () - 4.0f * u, 2.0f * u);
        }
        g.setColour (on ? juce::Colours::white : juce::Colour (hover ? 0xffc7d2e2 : 0xff7f8ea6));
        g.setFont (appBoldFont (10.5f));
        g.drawFittedText (names[i], r.toNearestInt (), juce::Justification::centred, 1);
    }
}

// Lists the layers four rows at a time with the last one on top, and pushes a LayerRow of hit
// rectangles for each row it draws. The id is stored with the rectangles, so a hit names its layer
// without depending on row position or scroll.
void paintLayers (ScanPaintCursor& c, const ScanPanelParts& parts, ScanPanelState& s)
{
    auto& set = *layerSet (parts);
    const auto& layers = set.getLayers ();
    const int count = juce::jmin (8, (int) layers.size ());
    // The first row is clamped again at each paint, because layers may have gone since the last
    // one. With six layers it can be 0 to 2; with four or fewer it is 0.
    s.listFirst = juce::jlimit (0, juce::jmax (0, count - 4), s.listFirst);
    s.list = {c.x, c.y, c.width, 30.0f * c.u * (float) juce::jmin (4, count)};
    const auto mono = juce::Colour (0xff46556b);
    // With six layers and listFirst 0 the rows show indexes 5, 4, 3 and 2; with listFirst 2 they
    // show 3, 2, 1 and 0.
    for (int row = s.listFirst; row < juce::jmin (count, s.listFirst + 4); ++row)
    {
        const auto& layer = *layers[(size_t) (count - 1 - row)]; // the last layer first
        ScanPanelState::LayerRow hit;
        hit.id = layer.id;
        // The row is 28u high in a step of 30u, which leaves a 2u gap between neighbours.
        hit.row = {c.x, c.y, c.width, 28.0f * c.u};
        const bool active = layer.id == set.activeLayerId ();
        if (active)
        {
            c.g.setColour (c.accent.withAlpha (0.11f));
            c.g.fillRoundedRectangle (hit.row, 4.0f * c.u);
            c.g.setColour (c.accent.withAlpha (0.32f));
            c.g.drawRoundedRectangle (hit.row.reduced (0.5f), 4.0f * c.u, 1.0f);
        }
        const float mid = hit.row.getCentreY ();
        hit.visible = {c.x + 4.0f * c.u, mid - 7.0f * c.u, 17.0f * c.u, 14.0f * c.u};
        c.g.setColour (layer.visible ? juce::Colour (0xffb9c8dc) : mono);
        c.g.drawRoundedRectangle (hit.visible.reduced (0.5f), 3.0f * c.u, 1.0f);
        if (layer.visible)
        {
            juce::Path tick;
            const auto v = hit.visible.reduced (4.0f * c.u, 3.0f * c.u);
            tick.startNewSubPath (v.getX (), v.getCentreY ());
            tick.lineTo (v.getX () + v.getWidth () * 0.4f, v.getBottom ());
            tick.lineTo (v.getRight (), v.getY ());
            c.g.strokePath (tick, juce::PathStrokeType (1.5f * c.u));
        }
        hit.swatch = {hit.visible.getRight () + 5.0f * c.u, mid - 6.0f * c.u, 12.0f * c.u, 12.0f * c.u};
        const auto& a = *layer.analyzer;
        if (a.gradientActive && ! a.gradientStops.empty ())
        {
            // Low levels at the bottom, as the LOOK tab's colour strip shows the stops.
            juce::ColourGradient gradient;
            // The gradient starts without colours or direction, so both end points must be set
            // here, bottom to top.
            gradient.point1 = hit.swatch.getBottomLeft ();
            gradient.point2 = hit.swatch.getTopLeft ();
            for (const auto& stop : a.gradientStops)
                gradient.addColour (juce::jlimit (0.0, 1.0, (double) stop.position), juce::Colour (stop.argb));
            // JUCE expects at least two colours in a gradient, so a single stop is repeated at 1.0
            // and the swatch comes out in one flat colour.
            if (gradient.getNumColours () == 1)
                gradient.addColour (1.0, juce::Colour (a.gradientStops.front ().argb));
            c.g.setGradientFill (gradient);
        }
        else
            c.g.setColour (juce::Colour (spectralColour (a.layerColourMap, 0.72f, c.accent.getARGB ())));
        c.g.fillRoundedRectangle (hit.swatch, 2.0f * c.u);

        const float right = hit.row.getRight () - 4.0f * c.u;
        // The button calls below take their place from the cursor, so the row centre and the start
        // x must both be set before the first of them, and their order is the order on screen.
        c.rowCentreY = mid;
        // Two buttons of 12, two of 16 and 6 of spacing reserve 62u at the right end of the row.
        const float buttons = (12.0f * 2.0f + 16.0f * 2.0f + 6.0f) * c.u;
        c.layerX = right - buttons;
        hit.moveUp = drawScanLayerButton (c, juce::String::fromUTF8 ("\xe2\x96\xb2"), 12.0f, false);
        hit.moveDown = drawScanLayerButton (c, juce::String::fromUTF8 ("\xe2\x96\xbc"), 12.0f, false);
        hit.solo = drawScanLayerButton (c, "S", 16.0f, layer.soloed);
        hit.remove = drawScanLayerButton (c, "x", 16.0f, false);
        // The opacity slider sits left of the buttons with a 6u gap and is 48u long. An opacity of
        // 0.5 fills 24u and puts the knob's centre there.
        hit.opacity = {right - buttons - 6.0f * c.u - 48.0f * c.u, mid - 3.0f * c.u, 48.0f * c.u, 6.0f * c.u};
        c.g.setColour (juce::Colour (0x24ffffff));
        c.g.fillRoundedRectangle (hit.opacity, 3.0f * c.u);
        c.g.setColour (c.accent);
        c.g.fillRoundedRectangle (hit.opacity.withWidth (hit.opacity.getWidth () * layer.opacity), 3.0f * c.u);
        c.g.setColour (juce::Colours::white);
        c.g.fillEllipse (juce::Rectangle<float> (8.0f * c.u, 8.0f * c.u)
                             .withCentre ({hit.opacity.getX () + hit.opacity.getWidth () * layer.opacity, mid}));
        // The name gets what is left between swatch and slider, less 6u on each side. In a 288u
        // row the swatch ends at 38u and the slider starts at 168u, which leaves 118u.
        const juce::Rectangle<float> name (hit.swatch.getRight () + 6.0f * c.u, hit.row.getY (),
                                           hit.opacity.getX () - hit.swatch.getRight () - 12.0f * c.u,
                                           hit.row.getHeight ());
        c.g.setColour (layer.visible ? juce::Colour (0xffd4deeb) : juce::Colour (0xff65748a));
        c.g.setFont (makeUiFont (9.5f));
        c.g.drawFittedText (layer.displayName + (a.isLoading () ? "  ..." : ""), name.toNearestInt (),
                            juce::Justification::centredLeft, 1);
        // The bar is painted 6u high, too thin to grab easily, so the stored rectangle grows by 6u
        // above and below to 18u. This must come after the drawing, which uses the thin shape.
        hit.opacity = hit.opacity.expanded (0.0f, 6.0f * c.u);
        s.hits.rows.push_back (hit);
        c.y += 30.0f * c.u;
    }
    if (count >= 5)
    {
        // Six layers with listFirst 1 give one hidden above and one below; a side with nothing
        // hidden is left out of the line.
        const int above = s.listFirst, below = count - s.listFirst - 4;
        juce::String line;
        if (above > 0)
            line << juce::String::fromUTF8 ("\xe2\x96\xb4 ") << above << "  ";
        if (below > 0)
            line << juce::String::fromUTF8 ("\xe2\x96\xbe ") << below;
        c.g.setColour (juce::Colour (0xff6b7a90));
        c.g.setFont (makeUiFont (9.0f));
        c.g.drawText (line, juce::Rectangle<float> (c.x, c.y, c.width, 12.0f * c.u), juce::Justification::centredLeft,
                      false);
        c.y += 12.0f * c.u;
    }
}

// Plots the look's response from level to intensity and shows the resulting colours beneath it on
// the same horizontal axis. The box and strip rectangles are kept in the hits for pointer work on
// curve points and colour stops.
void paintCurveBox (ScanPaintCursor& c, const SpectralLook& look, const scan::SpectralAnalyzer& a, ScanPanelState& s)
{
    // The curve over its box, the colour strip along its level axis under it, the axis labels last.
    const juce::Rectangle<float> box (c.x, c.y, c.width, 80.0f * c.u);
    const juce::Rectangle<float> strip (c.x, box.getBottom () + 2.0f * c.u, c.width, 12.0f * c.u);
    s.hits.curveBox = box;
    s.hits.strip = strip;
    c.g.setColour (juce::Colour (0xff0a0f1a));
    c.g.fillRoundedRectangle (box, 4.0f * c.u);
    c.g.setColour (juce::Colour (0x22ffffff));
    c.g.drawRoundedRectangle (box.reduced (0.5f), 4.0f * c.u, 1.0f);
    juce::Path curve;
    // 65 samples, both ends included, are joined by straight lines. The intensity is limited to 0
    // to 1 so the line cannot leave the box.
    for (int i = 0; i <= 64; ++i)
    {
        const float x = (float) i / 64.0f;
        const float v = juce::jlimit (0.0f, 1.0f, scanLookIntensity (a, x));
        const auto p = scanpanel::curvePointAt (box, c.u, {x, v});
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    c.g.setColour (c.accent);
    c.g.strokePath (curve, juce::PathStrokeType (1.5f * c.u));
    // The point handles appear in CUSTOM mode only, through the same curvePointAt mapping as the
    // line, so they line up with it.
    if (look.useCurve)
        for (const auto& p : look.curvePoints)
            c.g.fillEllipse (
                juce::Rectangle<float> (6.0f * c.u, 6.0f * c.u).withCentre (scanpanel::curvePointAt (box, c.u, p)));
    // One column per unit of width, each with its own colour lookup. The divisor is kept at 1 or
    // more to avoid dividing by zero on an empty strip.
    for (int i = 0; i < (int) strip.getWidth (); ++i)
    {
        const float t = (float) i / juce::jmax (1.0f, strip.getWidth ());
        c.g.setColour (scanLookColourAt (a, t));
        c.g.fillRect (strip.getX () + (float) i, strip.getY (), 1.0f, strip.getHeight ());
    }
    if (a.gradientActive)
        for (const auto& stop : a.gradientStops)
        {
            const float x = strip.getX () + stop.position * strip.getWidth ();
            c.g.setColour (juce::Colours::white);
            c.g.drawRect (juce::Rectangle<float> (x - 2.0f * c.u, strip.getY () - 2.0f * c.u, 4.0f * c.u,
                                                  strip.getHeight () + 4.0f * c.u),
                          1.0f);
        }
    c.g.setColour (juce::Colour (0xff6b7c94));
    c.g.setFont (appFont (9.0f));
    const juce::Rectangle<float> under (c.x, strip.getBottom () + 1.0f * c.u, box.getWidth (), 10.0f * c.u);
    c.g.drawFittedText ("-90 dB", under.toNearestInt (), juce::Justification::centredLeft, 1);
    c.g.drawFittedText (look.wholeLayerReference ? "0 = layer's loudest" : "0 = frame peak", under.toNearestInt (),
                        juce::Justification::centredRight, 1);
    // Box 80, gap 2, strip 12, gap 1 and labels 10 take 105u; the step of 106u is the figure
    // contentHeight counts for this block.
    c.y += 106.0f * c.u;
}

// Paints the LOOK page. rowStep is set before each group of rows because the row helpers share the
// cursor. Controls that are not drawn, such as the two simple sliders in CUSTOM mode, keep the
// empty rectangles they were given at the start of the paint.
void paintLook (ScanPaintCursor& c, const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer)
{
    auto& a = *layer.analyzer;
    auto& look = a.look;
    auto& hits = s.hits;
    c.rowStep = 24.0f;
    const auto ref =
        drawScanChoiceRow (c, "Level reference", {"EACH FRAME", "WHOLE LAYER"}, look.wholeLayerReference ? 1 : 0);
    std::copy (ref.begin (), ref.end (), hits.levelReference.begin ());
    if (! look.useCurve)
    {
        c.rowStep = 34.0f;
        // The threshold runs from -90 to 0 dB and is mapped to 0 to 1: -45 dB gives 45 / 90 = 0.5,
        // the middle of the slider.
        hits.sliders[Slider::threshold] = drawScanSliderRow (c, "Threshold", (look.threshold + 90.0f) / 90.0f,
                                                             juce::String (juce::roundToInt (look.threshold)) + " dB");
        // Brightness runs from 0 to 4, so a value of 1 shows as 25%.
        hits.sliders[Slider::brightness] =
            drawScanSliderRow (c, "Brightness", look.brightness / 4.0f, percent (look.brightness / 4.0f));
    }
    paintCurveBox (c, look, a, s);
    c.rowStep = 26.0f;
    const auto curve = drawScanChoiceRow (c, "Curve", {"SIMPLE", "CUSTOM"}, look.useCurve ? 1 : 0);
    std::copy (curve.begin (), curve.end (), hits.curve.begin ());
    c.rowStep = 24.0f;
    // The switch shows on only when fine view is set for this layer and its analysis has
    // completed; until then it reads off even if fine view was chosen.
    const bool fine = parts.scans.fineView (layer.id) && a.isAnalysisComplete ();
    hits.fineView = drawScanSwitchRow (c, "Fine view", fine);
    hits.visibleRange = drawScanValueRow (c, "Visible range", scanDisplayRangeText (parts), 130.0f);

    // Compares the look with the values that count as unmodified: 0, 0.2, 1 and 0.5. The float
    // tests allow 0.01 so rounding does not light the badge. fadeRange has no slider on this page
    // but still counts.
    const bool modified = std::abs (look.lineWidth) > 0.01f || std::abs (look.noiseSuppression - 0.2f) > 0.01f
                          || look.ridgeSmoothing != 1 || std::abs (look.fadeRange - 0.5f) > 0.01f;
    const juce::Rectangle<float> expander (c.x, c.y, c.width, 20.0f * c.u);
    hits.advanced = expander;
    c.g.setColour (juce::Colour (0xffcbd5e1));
    c.g.setFont (makeUiFont (12.0f));
    c.g.drawFittedText (juce::String::fromUTF8 (s.advancedOpen ? "\xe2\x96\xbe" : "\xe2\x96\xb8") + "  Advanced detail",
                        expander.toNearestInt (), juce::Justification::centredLeft, 1);
    if (modified)
    {
        c.g.setColour (juce::Colour (0xfff59e0b));
        c.g.setFont (appBoldFont (9.0f));
        c.g.drawFittedText ("MODIFIED", expander.withTrimmedRight (56.0f * c.u).toNearestInt (),
                            juce::Justification::centredRight, 1);
        // RESET takes the right 48u of the expander row and overlaps its rectangle, so hit testing
        // has to look at the reset before the expander. It stays empty while nothing is modified.
        hits.advancedReset = expander.withLeft (expander.getRight () - 48.0f * c.u).reduced (0.0f, 1.0f * c.u);
        drawScanTab (c.g, hits.advancedReset, "RESET", false, c.accent, c.u);
    }
    c.y += 24.0f * c.u;
    if (s.advancedOpen)
    {
        c.rowStep = 34.0f;
        hits.sliders[Slider::lineWidth] =
            drawScanSliderRow (c, "Line width", look.lineWidth / 2.0f,
                               look.lineWidth < 0.05f ? juce::String ("thin") : juce::String (look.lineWidth, 2));
        hits.sliders[Slider::noise] =
            drawScanSliderRow (c, "Noise suppression", look.noiseSuppression, percent (look.noiseSuppression));
        // The slider has four positions, and the text gives the width of the smoothing window: 1
        // reads "3 cols", 2 reads "5 cols" and 3 reads "7 cols".
        const int n = juce::jlimit (0, 3, look.ridgeSmoothing);
        hits.sliders[Slider::ridge] =
            drawScanSliderRow (c, "Ridge smoothing", (float) n / 3.0f,
                               n == 0 ? juce::String ("off - raw ridges") : juce::String (2 * n + 1) + " cols");
    }
}

// Paints the NOTES page. Placement and dimming come from the application settings, while the two
// trace sliders come from the panel's own state, and none of it depends on the active layer.
void paintNotes (ScanPaintCursor& c, ScanPanelState& s)
{
    auto& settings = AppSettings::instance ();
    c.rowStep = 24.0f;
    const auto place =
        drawScanChoiceRow (c, "Scan", {"BEHIND NOTES", "ABOVE NOTES"}, settings.scanOverlayOnTop ? 1 : 0);
    std::copy (place.begin (), place.end (), s.hits.place.begin ());
    c.rowStep = 26.0f;
    s.hits.ghost = drawScanSwitchRow (c, "Dim unselected notes", settings.scanGhostNotes);
    c.rowStep = 34.0f;
    s.hits.sliders[Slider::traceSmooth] =
        drawScanSliderRow (c, "Trace smoothing", s.traceSmoothing, percent (s.traceSmoothing));
    s.hits.sliders[Slider::traceQuant] =
        drawScanSliderRow (c, "Trace quantize", s.traceQuantize, percent (s.traceQuantize));
}

void paintAlign (ScanPaintCursor& c, ScanPanelState& s, AudioLayer& layer)
{
    auto& a = *layer.analyzer;
    auto& hits = s.hits;
    // Loaded once, so the BPM row and the stretch switch agree within one paint. Zero or less
    // means the layer has no tempo of its own and shows as "--".
    const double own = a.ownBpm.load ();
    c.rowStep = 24.0f;
    hits.bpm = drawScanValueRow (c, "BPM", own > 0.0 ? juce::String (own, 1) : juce::String ("--"), 70.0f);
    c.rowStep = 26.0f;
    // Without a tempo there is nothing to stretch to, so the switch reads off even when useOwnBpm
    // is set.
    hits.stretch = drawScanSwitchRow (c, "Stretch to BPM", own > 0.0 && a.useOwnBpm.load ());
    c.rowStep = 24.0f;
    const double offset = a.offsetBeats.load ();
    // Offsets within a thousandth of a beat read "0", which keeps tiny leftovers from showing as
    // "0.00 b" or "-0.00 b".
    hits.offset = drawScanValueRow (
        c, "Offset", std::abs (offset) <= 0.001 ? juce::String ("0") : juce::String (offset, 2) + " b", 70.0f);
    c.rowStep = 26.0f;
    hits.snap = drawScanSwitchRow (c, "Snap anchor", s.anchorSnap);
    c.rowStep = 24.0f;
    const int octave = a.look.pitchOffsetOctaves;
    std::tie (hits.octaveMinus, hits.octavePlus) =
        drawScanStepperRow (c, "Octave", octave > 0 ? "+" + juce::String (octave) : juce::String (octave), 40.0f);
    std::tie (hits.tuneMinus, hits.tunePlus) =
        drawScanStepperRow (c, "Tune", juce::String (juce::roundToInt (a.a4Hz)) + " Hz", 56.0f);
    static const char* const channels[] = {"Mono", "Left", "Right"};
    hits.channel = drawScanValueRow (c, "Channel", channels[juce::jlimit (0, 2, a.channel)], 70.0f);
}

// Paints the EXTRACT page for either engine: extractEngine 1 is the classic one, which works on
// the whole layer and has no preview to accept. Besides drawing, it can rebuild the preview and
// schedule repaints, so painting this page has side effects.
void paintExtract (ScanPaintCursor& c, const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer)
{
    auto& hits = s.hits;
    c.rowStep = 24.0f;
    drawScanValueRow (c, "Source", layer.displayName.isNotEmpty () ? layer.displayName : juce::String ("-"), 170.0f);
    const auto& range = parts.ruler.selection;
    juce::String rangeText = "whole layer";
    if (s.extractEngine == 1)
        rangeText = "whole layer (classic)";
    else if (range.exists && range.end - range.start > 1e-6)
    {
        const int n = parts.ctx.calls.viewSettings ().timeSigNumerator,
                  d = parts.ctx.calls.viewSettings ().timeSigDenominator;
        rangeText = "selection " + formatBarBeat (range.start, n, d) + " - " + formatBarBeat (range.end, n, d);
    }
    drawScanValueRow (c, "Range", rangeText, 170.0f);
    const auto engine = drawScanChoiceRow (c, "Engine", {"NATIVE", "CLASSIC"}, s.extractEngine);
    std::copy (engine.begin (), engine.end (), hits.engine.begin ());
    c.rowStep = 26.0f;
    // Only shape 2 counts as bent; the other values are shown as STRAIGHT.
    const bool bent = s.extractNoteShape == 2;
    const auto shape = drawScanChoiceRow (c, "Notes", {"STRAIGHT", "BENT"}, bent ? 1 : 0);
    std::copy (shape.begin (), shape.end (), hits.shape.begin ());
    c.rowStep = 24.0f;
    // Bent notes have no Keep tuning switch, but the cursor still moves by its 24u so the status
    // and buttons below stay put and the height matches contentHeight.
    if (! bent)
        hits.keepTuning = drawScanSwitchRow (c, "Keep tuning", s.extractKeepTuning);
    else
        c.y += 24.0f * c.u;
    const bool classic = s.extractEngine == 1;
    const bool tracing = s.classic != nullptr && s.classic->isRunning ();
    c.g.setColour (juce::Colour (0xffcbd5e1));
    c.g.setFont (appFont (10.5f));
    // The receiver's bend range moved under a kept result: its warnings follow.
    if (! classic && s.extractResult != nullptr && parts.ctx.host () != nullptr
        && parts.ctx.host ()->pitchBendRange () != s.extractBendRange)
        rebuildExtractionPreview (parts);
    const auto status =
        classic ? juce::String (tracing ? "Classic: extracting..."
                                        : "Classic: grid extractor, inserts straight into the sketch (undo to revert).")
        : s.extractStatus.isNotEmpty ()
            ? s.extractStatus
            : juce::String ("Analyze the active layer with the new engine; preview appears on the roll.");
    c.g.drawFittedText (status, juce::Rectangle<float> (c.x, c.y, c.width, 20.0f * c.u).toNearestInt (),
                        juce::Justification::centredLeft, 2);
    if (! classic && ! s.extractWarnings.isEmpty ())
    {
        // Only the first warning is spelled out, after the total: two warnings read "2 warnings: "
        // and then the first text.
        const int n = s.extractWarnings.size ();
        c.g.setColour (juce::Colour (0xfff59e0b));
        c.g.drawFittedText (juce::String (n) + " warning" + (n > 1 ? "s: " : ": ") + s.extractWarnings[0],
                            juce::Rectangle<float> (c.x, c.y + 20.0f * c.u, c.width, 12.0f * c.u).toNearestInt (),
                            juce::Justification::centredLeft, 1);
    }
    // The space for the warning line is used up even when there is none, so the buttons do not
    // jump when a warning appears.
    c.y += 32.0f * c.u + 6.0f * c.u;
    const bool analysed = layer.analyzer->analysisSnapshot () != nullptr;
    if (tracing || (! classic && s.extractRunning))
    {
        // The status and the button follow the run: another look in 100 ms.
        juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
        juce::Timer::callAfterDelay (100,
                                     [safe]
                                     {
                                         if (safe != nullptr)
                                             safe->repaint ();
                                     });
    }
    if (classic)
    {
        // The extract button doubles as cancel while a run is going. It is enabled only when the
        // layer has an analysis snapshot.
        hits.analyse = drawScanActionButton (c, tracing ? "Extracting...  (click to cancel)" : "Extract (classic)",
                                             analysed, true);
        // Accept and Discard are drawn disabled, so the page has three buttons with either engine.
        hits.accept = drawScanActionButton (c, "Accept", false, false);
        hits.discard = drawScanActionButton (c, "Discard preview", false, false);
        return;
    }
    const int previewed = (int) s.previewNotes.size ();
    hits.analyse =
        drawScanActionButton (c, s.extractRunning ? "Analyzing...  (click to cancel)" : "Analyze", analysed, true);
    hits.accept = drawScanActionButton (
        c, previewed == 0 ? juce::String ("Accept") : "Accept " + juce::String (previewed) + " notes", previewed > 0,
        false);
    // Discard is also enabled during a run, when there may be no preview notes yet.
    hits.discard = drawScanActionButton (c, "Discard preview", previewed > 0 || s.extractRunning, false);
}

// Paints the bottom strip: monitor choice on the left, TRACE on the right and the level slider in
// the space between. Both ends are laid out first because the slider's length comes from them.
void paintFooter (juce::Graphics& g, const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer,
                  juce::Rectangle<float> footer, float u, juce::Colour accent)
{
    g.setColour (juce::Colour::fromRGB (10, 14, 26));
    g.fillRect (footer);
    // The processor keeps the choice past this editor: a reopened one shows what still plays.
    const RollSketchHost* host = parts.ctx.host ();
    const bool alone = host != nullptr ? host->isLayerAudioOnly () : s.audioOnly;
    const bool plays = layer.analyzer->playAudio.load ();
    // A layer that does not play its audio is SYNTH whatever the host says; otherwise the
    // audio-only flag decides between AUDIO and BOTH.
    const int selected = ! plays ? 1 : (alone ? 0 : 2);
    static const char* const names[] = {"AUDIO", "SYNTH", "BOTH"};
    float x = footer.getX () + 10.0f * u;
    g.setFont (appBoldFont (10.5f));
    for (int i = 0; i < 3; ++i)
    {
        const float w = g.getCurrentFont ().getStringWidthFloat (names[i]) + 14.0f * u;
        s.hits.monitor[(size_t) i] = {x, footer.getCentreY () - 10.0f * u, w, 20.0f * u};
        drawScanTab (g, s.hits.monitor[(size_t) i], names[i], i == selected, accent, u);
        // Set again after each drawScanTab, so the next name is measured in this font whatever the
        // tab drawing left selected.
        g.setFont (appBoldFont (10.5f));
        x += w + 3.0f * u;
    }
    g.setFont (appBoldFont (10.5f));
    const float traceWidth = g.getCurrentFont ().getStringWidthFloat ("TRACE") + 14.0f * u;
    s.hits.trace = {footer.getRight () - 10.0f * u - traceWidth, footer.getCentreY () - 10.0f * u, traceWidth,
                    20.0f * u};
    drawScanTab (g, s.hits.trace, "TRACE", s.traceOn, accent, u);
    const float left = x + 6.0f * u, right = s.hits.trace.getX () - 8.0f * u;
    // The track keeps at least 20u even when the tabs leave less room between them.
    const juce::Rectangle<float> track (left, footer.getCentreY () - 2.5f * u, juce::jmax (20.0f * u, right - left),
                                        5.0f * u);
    const float gain = juce::jlimit (0.0f, 1.0f, layer.analyzer->gain.load ());
    const float alpha = selected == 1 ? 0.3f : 1.0f;
    g.setColour (juce::Colour (0x1effffff));
    g.fillRoundedRectangle (track, 2.5f * u);
    g.setColour (accent.withAlpha (0.85f * alpha));
    // At least 3u is filled, so a gain of 0 still shows a sliver, while the knob sits at the true
    // position.
    g.fillRoundedRectangle (track.withWidth (juce::jmax (3.0f * u, gain * track.getWidth ())), 2.5f * u);
    g.setColour (juce::Colours::white.withAlpha (selected == 1 ? (juce::uint8) 102 : (juce::uint8) 255));
    g.fillEllipse (juce::Rectangle<float> (10.0f * u, 10.0f * u)
                       .withCentre ({track.getX () + gain * track.getWidth (), track.getCentreY ()}));
    // The 5u track becomes a 19u high target. This rectangle is set after paintScanPanel has cut
    // the others to the body, as the footer lies below the body.
    s.hits.sliders[Slider::level] = track.expanded (0.0f, 7.0f * u);
    s.hits.monitorStrip = footer;
    juce::ignoreUnused (parts);
}

} // namespace

// Runs one whole paint of the panel. The clamped scroll is written back to the state, while the
// drag offset is only read.
void paintScanPanel (const ScanPanelParts& parts, juce::Graphics& g)
{
    // The panel state is read and written here without a lock, so painting has to stay on the
    // message thread.
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = scanPanelState (parts.scans);
    // Everything from the last paint is cleared before the early returns below, so a panel that is
    // gone or collapsed leaves no old areas that can still be hit. It also empties the row list
    // that paintLayers appends to.
    s.hits = {};
    s.bounds = s.body = s.list = {};
    parts.painter.painted.scanPanel = {};
    auto* set = layerSet (parts);
    auto* layer = activeLayer (parts);
    if (set == nullptr || set->getLayers ().empty () || layer == nullptr)
    {
        // With no layer left, a running extraction or a kept result has nothing to belong to, so
        // it is cancelled.
        if (s.extractRunning || s.extractResult != nullptr)
            parts.calls.cancelExtraction ();
        return;
    }
    const float u = uiScale (parts);
    const auto accent = Theme::get ().accent ();
    const auto& geometry = parts.ctx.view.geometry;
    const auto area = geometry.noteArea ();
    const float content = contentHeight (parts, s, *layer) * u;
    // The fixed parts besides the header: tab strip 26, gap 8, gap above the footer 10 and footer
    // 34. These 78 and the 34 of the header come back in the body's arithmetic below.
    const float chrome = (26.0f + 8.0f + 10.0f + 34.0f) * u;
    const float total = 34.0f * u + (s.hidden ? 0.0f : chrome + content);
    // The panel takes its full height if the note area allows it with 12u of margin above and
    // below, but does not shrink under 114u for a small area. With u = 1, the NOTES page totals 34
    // + 78 + 118 = 230; an area 200 high gives a panel of 176.
    const float height = juce::jmin (total, juce::jmax ((80.0f + 34.0f) * u, area.getHeight () - 24.0f * u));
    // The part that does not fit becomes the scroll range, 230 - 176 = 54 in that example. A
    // collapsed panel always fits, so its range is 0 and the scroll goes back to the top.
    s.maxScroll = juce::jmax (0.0f, total - height);
    s.scroll = juce::jlimit (0.0f, s.maxScroll, s.scroll);
    const float width = 320.0f * u;
    float x = area.getRight () - 52.0f * u - width + s.offset.x;
    float y = area.getBottom () - 12.0f * u - height + s.offset.y;
    // The jmax keeps the upper limit from falling below the lower one when the area is narrower
    // than the panel, as jlimit needs its limits in order. The vertical limit does the same.
    const float rightLimit = juce::jmax (area.getX (), (float) geometry.floatingPanelArea ().getRight () - width);
    x = juce::jlimit (area.getX (), rightLimit, x);
    y = juce::jlimit (area.getY (), juce::jmax (area.getY (), area.getBottom () - height), y);
    const juce::Rectangle<float> panel (x, y, width, height);
    s.bounds = panel;
    parts.painter.painted.scanPanel = panel;

    // Frame.
    for (int i = 7; i > 0; --i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.035f));
        g.fillRoundedRectangle (panel.expanded ((float) i * u), 7.0f * u + (float) i * u);
    }
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xf2060a12), panel.getY (),
                                                       juce::Colour (0xf20e1220), panel.getBottom ()));
    g.fillRoundedRectangle (panel, 7.0f * u);
    g.setColour (juce::Colour (0xff39465e));
    g.drawRoundedRectangle (panel.reduced (0.5f), 7.0f * u, 1.0f);

    paintHeader (g, parts, s, *layer, panel.withHeight (34.0f * u), u, accent);
    if (s.hidden)
        return;
    const float tabsTop = panel.getY () + 34.0f * u;
    paintTabs (g, parts, s, panel, tabsTop + 2.0f * u, u, accent);
    // Inset by one unit at the sides and bottom, so the footer's fill does not paint over the
    // frame line.
    const juce::Rectangle<float> footer (panel.getX () + 1.0f, panel.getBottom () - 34.0f * u, panel.getWidth () - 2.0f,
                                         34.0f * u - 1.0f);
    // Starts 68u below the panel's top and ends 44u above its bottom, 112u in all, the same as
    // header plus chrome. The body is therefore as high as the content when nothing scrolls; in
    // the 176 high example it is 64, and 118 - 64 = 54 is the scroll range.
    s.body = {panel.getX (), tabsTop + (26.0f + 8.0f) * u, panel.getWidth (),
              juce::jmax (0.0f, footer.getY () - 10.0f * u - (tabsTop + (26.0f + 8.0f) * u))};
    {
        // Restores the clip at the end of the block; otherwise the footer, which lies outside the
        // body, would not show.
        juce::Graphics::ScopedSaveState keep (g);
        g.reduceClipRegion (s.body.toNearestInt ());
        // The page starts above the body by the scrolled amount and the clip cuts it there. The
        // 16u margins on both sides leave 288u of width.
        ScanPaintCursor c{g, u, panel.getX () + 16.0f * u, panel.getWidth () - 32.0f * u, s.body.getY () - s.scroll};
        c.accent = accent;
        switch (juce::jlimit (0, 4, AppSettings::instance ().scanPanelTab))
        {
            case 0:
                paintLayers (c, parts, s);
                break;
            case 1:
                paintLook (c, parts, s, *layer);
                break;
            case 2:
                paintNotes (c, s);
                break;
            case 3:
                paintAlign (c, s, *layer);
                break;
            default:
                paintExtract (c, parts, s, *layer);
                break;
        }
    }
    // What the clip hides cannot be hit.
    auto clip = [&s] (juce::Rectangle<float>& r)
    {
        if (! r.isEmpty ())
            r = r.getIntersection (s.body);
    };
    auto& h = s.hits;
    for (auto* r : {&h.advanced, &h.advancedReset, &h.curveBox, &h.fineView, &h.visibleRange, &h.ghost, &h.bpm,
                    &h.stretch, &h.offset, &h.snap, &h.octaveMinus, &h.octavePlus, &h.tuneMinus, &h.tunePlus,
                    &h.channel, &h.keepTuning, &h.analyse, &h.accept, &h.discard})
        clip (*r);
    for (auto* group : {&h.levelReference, &h.curve, &h.place, &h.engine, &h.shape})
        for (auto& r : *group)
            clip (r);
    // Relies on the page sliders having smaller indexes than Slider::level, whose rectangle
    // belongs to the footer and must not be cut to the body.
    for (int i = 0; i < Slider::level; ++i)
        clip (h.sliders[(size_t) i]);
    for (auto& row : h.rows)
        for (auto* r : {&row.row, &row.visible, &row.swatch, &row.opacity, &row.solo, &row.remove})
            clip (*r);
    // Opacity has one slider per layer, kept in the rows, so the single shared slot stays empty.
    h.sliders[Slider::opacity] = {};

    // The half-unit threshold hides the bar for rounding leftovers and keeps the division by
    // maxScroll below away from zero.
    if (s.maxScroll > 0.5f)
    {
        const auto track = s.body.withLeft (s.body.getRight () - 5.0f * u).withWidth (3.0f * u);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 20));
        g.fillRoundedRectangle (track, 1.5f * u);
        // The thumb shrinks as the content grows but stays at least 12u long so it can be seen.
        const float thumb = juce::jmax (12.0f * u, s.body.getHeight () / total * track.getHeight ());
        // The thumb moves over the track less its own length: scroll 0 puts it at the top,
        // maxScroll at the bottom and 27 of 54 halfway.
        const float at = track.getY () + (track.getHeight () - thumb) * (s.scroll / s.maxScroll);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 72));
        g.fillRoundedRectangle (track.withY (at).withHeight (thumb), 1.5f * u);
    }
    paintFooter (g, parts, s, *layer, footer, u, accent);
}

} // namespace quirkstave
