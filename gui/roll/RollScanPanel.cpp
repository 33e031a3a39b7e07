#include "gui/roll/RollScanPanel.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollScanLayers.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/ScanLayerCalls.h"
#include "gui/roll/ScanPanelPainters.h"
#include "gui/roll/ScanPanelParts.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"
#include "gui/tools/launch/RollToolWindows.h"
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

ScanPanelState& scanPanelState (RollScanLayers& scans)
{
    if (scans.panel == nullptr)
    {
        scans.panel = std::make_shared<ScanPanelState> ();
        scans.panel->anchorSnap = AppSettings::instance ().scanAnchorSnap;
    }
    return *scans.panel;
}

namespace
{
using Slider = ScanPanelState::Slider;
using scan::spectralColour;
using scan::SpectralCurve;
using scan::SpectralLook;

AudioLayerSet* layerSet (const ScanPanelParts& parts)
{
    RollSketchHost* host = parts.ctx.host ();
    return host != nullptr ? &host->getAudioLayers () : nullptr;
}

AudioLayer* activeLayer (const ScanPanelParts& parts)
{
    auto* set = layerSet (parts);
    return set != nullptr ? set->activeLayer () : nullptr;
}

float uiScale (const ScanPanelParts& parts)
{
    return parts.ctx.view.geometry.uiScale;
}

float contentHeight (const ScanPanelParts& parts, const ScanPanelState& s, const AudioLayer& layer)
{
    const auto tab = juce::jlimit (0, 4, AppSettings::instance ().scanPanelTab);
    const int layers = layerSet (parts) != nullptr ? (int) layerSet (parts)->getLayers ().size () : 0;
    switch (tab)
    {
        case 0:
            return 30.0f * (float) juce::jmin (4, layers) + (layers >= 5 ? 12.0f : 0.0f);
        case 1:
            return 24.0f + 106.0f + 24.0f + 26.0f + 24.0f + 24.0f
                   + (layer.analyzer->look.useCurve ? 0.0f : 2.0f * 34.0f) + (s.advancedOpen ? 3.0f * 34.0f : 0.0f);
        case 2:
            return 24.0f + 26.0f + 2.0f * 34.0f;
        case 3:
            return 5.0f * 24.0f + 2.0f * 26.0f;
        default:
            return 4.0f * 24.0f + 26.0f + 32.0f + 6.0f + 3.0f * (28.0f + 6.0f);
    }
}

void rescan (const ScanPanelParts& parts, AudioLayer& layer)
{
    layer.analyzer->loadFile ();
    parts.tick.restart ();
}

void relook (AudioLayer& layer)
{
    layer.analyzer->requestSpectralImage ();
}

void selectLayer (const ScanPanelParts& parts, int id)
{
    if (auto* set = layerSet (parts); set != nullptr && set->selectLayer (id))
        parts.scans.refreshActiveScanLayer ();
}

void removeLayer (const ScanPanelParts& parts, int id)
{
    auto* set = layerSet (parts);
    if (set == nullptr)
        return;
    // An extraction of the removed layer would land notes from audio that is gone.
    if (const auto& s = scanPanelState (parts.scans);
        (s.extractRunning && s.extractRequestLayerId == id) || (s.extractResult != nullptr && s.extractLayerId == id))
        parts.calls.cancelExtraction ();
    set->removeLayer (id);
    parts.scans.refreshActiveScanLayer ();
    if (set->getLayers ().empty ())
    {
        parts.calls.cancelExtraction ();
        auto& s = scanPanelState (parts.scans);
        s.audioOnly = false;
        if (s.setLayerAudioOnly)
            s.setLayerAudioOnly (false);
    }
}

void setVisible (const ScanPanelParts& parts, AudioLayer& layer, bool on)
{
    layer.visible = on;
    parts.ctx.surface.repaint ();
}

void setSolo (const ScanPanelParts& parts, AudioLayer& layer, bool on)
{
    auto* set = layerSet (parts);
    for (const auto& l : set->getLayers ())
        l->soloed = on && l.get () == &layer;
    if (on)
        setVisible (parts, layer, true);
}

void setOpacity (const ScanPanelParts& parts, AudioLayer& layer, float value)
{
    layer.opacity = juce::jlimit (0.0f, 1.0f, value);
    parts.ctx.surface.repaint ();
}

float sliderFraction (juce::Rectangle<float> track, float x)
{
    return juce::jlimit (0.0f, 1.0f, (x - track.getX ()) / juce::jmax (1.0f, track.getWidth ()));
}

bool needsLayer (Slider which)
{
    return which != Slider::traceSmooth && which != Slider::traceQuant && which != Slider::none;
}

void applySlider (const ScanPanelParts& parts, ScanPanelState& s, Slider which, float f, int layerId)
{
    auto* layer = activeLayer (parts);
    if (layer == nullptr && needsLayer (which))
        return;
    auto& look = layer->analyzer->look;
    switch (which)
    {
        case Slider::threshold:
            look.useCurve = false;
            look.threshold = -90.0f + 90.0f * f;
            relook (*layer);
            break;
        case Slider::brightness:
            look.useCurve = false;
            look.brightness = 4.0f * f;
            relook (*layer);
            break;
        case Slider::lineWidth:
            look.lineWidth = 2.0f * f;
            relook (*layer);
            break;
        case Slider::noise:
            look.noiseSuppression = f;
            relook (*layer);
            break;
        case Slider::ridge:
            look.ridgeSmoothing = juce::jlimit (0, 3, (int) std::lround (3.0f * f));
            relook (*layer);
            break;
        case Slider::traceSmooth:
            s.traceSmoothing = f;
            break;
        case Slider::traceQuant:
            s.traceQuantize = f;
            break;
        case Slider::level:
            layer->analyzer->gain = f;
            break;
        case Slider::opacity:
            if (auto* set = layerSet (parts))
                if (auto* l = set->findLayer (layerId))
                    setOpacity (parts, *l, f);
            break;
        case Slider::none:
            break;
    }
}

juce::String percent (float v)
{
    return juce::String (juce::roundToInt (v * 100.0f)) + "%";
}

//============================================================================== paint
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
    for (int i = -2; i <= 2; ++i)
        g.fillEllipse (header.getCentreX () + (float) i * 6.0f * u - 1.0f * u, header.getY () + 4.0f * u, 2.0f * u,
                       2.0f * u);
    if (s.hidden)
        return;

    // FFT menu, A|B and CLEAR, from the right.
    g.setFont (appBoldFont (10.5f));
    const auto fftText = "FFT " + layer.analyzer->blendModeName () + juce::String::fromUTF8 (" \xe2\x96\xbc");
    const float fftWidth = g.getCurrentFont ().getStringWidthFloat (fftText) + 4.0f * u;
    hits.fft = {header.getRight () - 12.0f * u - fftWidth, header.getY () + 6.0f * u, fftWidth, 22.0f * u};
    g.setColour (juce::Colour (0xffcbd5e1));
    g.drawText (fftText, hits.fft, juce::Justification::centredRight, false);

    const bool canSwap = layerSet (parts)->canSwapPair ();
    hits.ab = {header.getRight () - 154.0f * u, header.getY () + 6.0f * u, 42.0f * u, 22.0f * u};
    drawScanTab (g, hits.ab, "A|B", canSwap, accent, u);
    if (! canSwap)
        hits.ab = {};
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

void paintTabs (juce::Graphics& g, const ScanPanelParts& parts, ScanPanelState& s, juce::Rectangle<float> panel,
                float top, float u, juce::Colour accent)
{
    static const char* const names[] = {"LAYERS", "LOOK", "NOTES", "ALIGN", "EXTRACT"};
    const int selected = juce::jlimit (0, 4, AppSettings::instance ().scanPanelTab);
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

void paintLayers (ScanPaintCursor& c, const ScanPanelParts& parts, ScanPanelState& s)
{
    auto& set = *layerSet (parts);
    const auto& layers = set.getLayers ();
    const int count = juce::jmin (8, (int) layers.size ());
    s.listFirst = juce::jlimit (0, juce::jmax (0, count - 4), s.listFirst);
    s.list = {c.x, c.y, c.width, 30.0f * c.u * (float) juce::jmin (4, count)};
    const auto mono = juce::Colour (0xff46556b);
    for (int row = s.listFirst; row < juce::jmin (count, s.listFirst + 4); ++row)
    {
        const auto& layer = *layers[(size_t) (count - 1 - row)]; // the last layer first
        ScanPanelState::LayerRow hit;
        hit.id = layer.id;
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
            gradient.point1 = hit.swatch.getBottomLeft ();
            gradient.point2 = hit.swatch.getTopLeft ();
            for (const auto& stop : a.gradientStops)
                gradient.addColour (juce::jlimit (0.0, 1.0, (double) stop.position), juce::Colour (stop.argb));
            if (gradient.getNumColours () == 1)
                gradient.addColour (1.0, juce::Colour (a.gradientStops.front ().argb));
            c.g.setGradientFill (gradient);
        }
        else
            c.g.setColour (juce::Colour (spectralColour (a.layerColourMap, 0.72f, c.accent.getARGB ())));
        c.g.fillRoundedRectangle (hit.swatch, 2.0f * c.u);

        const float right = hit.row.getRight () - 4.0f * c.u;
        c.rowCentreY = mid;
        const float buttons = (12.0f * 2.0f + 16.0f * 2.0f + 6.0f) * c.u;
        c.layerX = right - buttons;
        hit.moveUp = drawScanLayerButton (c, juce::String::fromUTF8 ("\xe2\x96\xb2"), 12.0f, false);
        hit.moveDown = drawScanLayerButton (c, juce::String::fromUTF8 ("\xe2\x96\xbc"), 12.0f, false);
        hit.solo = drawScanLayerButton (c, "S", 16.0f, layer.soloed);
        hit.remove = drawScanLayerButton (c, "x", 16.0f, false);
        hit.opacity = {right - buttons - 6.0f * c.u - 48.0f * c.u, mid - 3.0f * c.u, 48.0f * c.u, 6.0f * c.u};
        c.g.setColour (juce::Colour (0x24ffffff));
        c.g.fillRoundedRectangle (hit.opacity, 3.0f * c.u);
        c.g.setColour (c.accent);
        c.g.fillRoundedRectangle (hit.opacity.withWidth (hit.opacity.getWidth () * layer.opacity), 3.0f * c.u);
        c.g.setColour (juce::Colours::white);
        c.g.fillEllipse (juce::Rectangle<float> (8.0f * c.u, 8.0f * c.u)
                             .withCentre ({hit.opacity.getX () + hit.opacity.getWidth () * layer.opacity, mid}));
        const juce::Rectangle<float> name (hit.swatch.getRight () + 6.0f * c.u, hit.row.getY (),
                                           hit.opacity.getX () - hit.swatch.getRight () - 12.0f * c.u,
                                           hit.row.getHeight ());
        c.g.setColour (layer.visible ? juce::Colour (0xffd4deeb) : juce::Colour (0xff65748a));
        c.g.setFont (makeUiFont (9.5f));
        c.g.drawFittedText (layer.displayName + (a.isLoading () ? "  ..." : ""), name.toNearestInt (),
                            juce::Justification::centredLeft, 1);
        hit.opacity = hit.opacity.expanded (0.0f, 6.0f * c.u);
        s.hits.rows.push_back (hit);
        c.y += 30.0f * c.u;
    }
    if (count >= 5)
    {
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

void paintCurveBox (ScanPaintCursor& c, const SpectralLook& look, const scan::SpectralAnalyzer& a, ScanPanelState& s)
{
    const juce::Rectangle<float> box (c.x, c.y, c.width - 22.0f * c.u, 96.0f * c.u);
    const juce::Rectangle<float> strip (box.getRight () + 8.0f * c.u, c.y, 14.0f * c.u, 96.0f * c.u);
    s.hits.curveBox = box;
    s.hits.strip = strip;
    c.g.setColour (juce::Colour (0xff0a0f1a));
    c.g.fillRoundedRectangle (box, 4.0f * c.u);
    c.g.setColour (juce::Colour (0x22ffffff));
    c.g.drawRoundedRectangle (box.reduced (0.5f), 4.0f * c.u, 1.0f);
    juce::Path curve;
    for (int i = 0; i <= 64; ++i)
    {
        const float x = (float) i / 64.0f;
        const float v = juce::jlimit (0.0f, 1.0f, scanLookIntensity (a, x));
        const juce::Point<float> p (box.getX () + x * box.getWidth (), box.getBottom () - v * box.getHeight ());
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    c.g.setColour (c.accent);
    c.g.strokePath (curve, juce::PathStrokeType (1.5f * c.u));
    if (look.useCurve)
        for (const auto& p : look.curvePoints)
            c.g.fillEllipse (
                juce::Rectangle<float> (6.0f * c.u, 6.0f * c.u)
                    .withCentre ({box.getX () + p.x * box.getWidth (), box.getBottom () - p.y * box.getHeight ()}));
    for (int i = 0; i < (int) strip.getHeight (); ++i)
    {
        const float t = 1.0f - (float) i / juce::jmax (1.0f, strip.getHeight ());
        c.g.setColour (scanLookColourAt (a, t));
        c.g.fillRect (strip.getX (), strip.getY () + (float) i, strip.getWidth (), 1.0f);
    }
    if (a.gradientActive)
        for (const auto& stop : a.gradientStops)
        {
            const float y = strip.getBottom () - stop.position * strip.getHeight ();
            c.g.setColour (juce::Colours::white);
            c.g.drawRect (juce::Rectangle<float> (strip.getX () - 2.0f * c.u, y - 2.0f * c.u,
                                                  strip.getWidth () + 4.0f * c.u, 4.0f * c.u),
                          1.0f);
        }
    c.g.setColour (juce::Colour (0xff6b7c94));
    c.g.setFont (appFont (9.0f));
    const juce::Rectangle<float> under (c.x, box.getBottom () + 1.0f * c.u, box.getWidth (), 10.0f * c.u);
    c.g.drawFittedText ("-90 dB", under.toNearestInt (), juce::Justification::centredLeft, 1);
    c.g.drawFittedText (look.wholeLayerReference ? "0 = layer's loudest" : "0 = frame peak", under.toNearestInt (),
                        juce::Justification::centredRight, 1);
    c.y += 106.0f * c.u;
}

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
        hits.sliders[Slider::threshold] = drawScanSliderRow (c, "Threshold", (look.threshold + 90.0f) / 90.0f,
                                                             juce::String (juce::roundToInt (look.threshold)) + " dB");
        hits.sliders[Slider::brightness] =
            drawScanSliderRow (c, "Brightness", look.brightness / 4.0f, percent (look.brightness / 4.0f));
    }
    paintCurveBox (c, look, a, s);
    c.rowStep = 26.0f;
    const auto curve = drawScanChoiceRow (c, "Curve", {"SIMPLE", "CUSTOM"}, look.useCurve ? 1 : 0);
    std::copy (curve.begin (), curve.end (), hits.curve.begin ());
    c.rowStep = 24.0f;
    const bool fine = parts.scans.fineView (layer.id) && a.isAnalysisComplete ();
    hits.fineView = drawScanSwitchRow (c, "Fine view", fine);
    hits.visibleRange = drawScanValueRow (c, "Visible range", scanDisplayRangeText (parts), 130.0f);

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
        const int n = juce::jlimit (0, 3, look.ridgeSmoothing);
        hits.sliders[Slider::ridge] =
            drawScanSliderRow (c, "Ridge smoothing", (float) n / 3.0f,
                               n == 0 ? juce::String ("off - raw ridges") : juce::String (2 * n + 1) + " cols");
    }
}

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
    const double own = a.ownBpm.load ();
    c.rowStep = 24.0f;
    hits.bpm = drawScanValueRow (c, "BPM", own > 0.0 ? juce::String (own, 1) : juce::String ("--"), 70.0f);
    c.rowStep = 26.0f;
    hits.stretch = drawScanSwitchRow (c, "Stretch to BPM", own > 0.0 && a.useOwnBpm.load ());
    c.rowStep = 24.0f;
    const double offset = a.offsetBeats.load ();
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
    const bool bent = s.extractNoteShape == 2;
    const auto shape = drawScanChoiceRow (c, "Notes", {"STRAIGHT", "BENT"}, bent ? 1 : 0);
    std::copy (shape.begin (), shape.end (), hits.shape.begin ());
    c.rowStep = 24.0f;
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
        const int n = s.extractWarnings.size ();
        c.g.setColour (juce::Colour (0xfff59e0b));
        c.g.drawFittedText (juce::String (n) + " warning" + (n > 1 ? "s: " : ": ") + s.extractWarnings[0],
                            juce::Rectangle<float> (c.x, c.y + 20.0f * c.u, c.width, 12.0f * c.u).toNearestInt (),
                            juce::Justification::centredLeft, 1);
    }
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
        hits.analyse = drawScanActionButton (c, tracing ? "Extracting...  (click to cancel)" : "Extract (classic)",
                                             analysed, true);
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
    hits.discard = drawScanActionButton (c, "Discard preview", previewed > 0 || s.extractRunning, false);
}

void paintFooter (juce::Graphics& g, const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer,
                  juce::Rectangle<float> footer, float u, juce::Colour accent)
{
    g.setColour (juce::Colour::fromRGB (10, 14, 26));
    g.fillRect (footer);
    const bool alone = s.audioOnly;
    const bool plays = layer.analyzer->playAudio.load ();
    const int selected = ! plays ? 1 : (alone ? 0 : 2);
    static const char* const names[] = {"AUDIO", "SYNTH", "BOTH"};
    float x = footer.getX () + 10.0f * u;
    g.setFont (appBoldFont (10.5f));
    for (int i = 0; i < 3; ++i)
    {
        const float w = g.getCurrentFont ().getStringWidthFloat (names[i]) + 14.0f * u;
        s.hits.monitor[(size_t) i] = {x, footer.getCentreY () - 10.0f * u, w, 20.0f * u};
        drawScanTab (g, s.hits.monitor[(size_t) i], names[i], i == selected, accent, u);
        g.setFont (appBoldFont (10.5f));
        x += w + 3.0f * u;
    }
    g.setFont (appBoldFont (10.5f));
    const float traceWidth = g.getCurrentFont ().getStringWidthFloat ("TRACE") + 14.0f * u;
    s.hits.trace = {footer.getRight () - 10.0f * u - traceWidth, footer.getCentreY () - 10.0f * u, traceWidth,
                    20.0f * u};
    drawScanTab (g, s.hits.trace, "TRACE", s.traceOn, accent, u);
    const float left = x + 6.0f * u, right = s.hits.trace.getX () - 8.0f * u;
    const juce::Rectangle<float> track (left, footer.getCentreY () - 2.5f * u, juce::jmax (20.0f * u, right - left),
                                        5.0f * u);
    const float gain = juce::jlimit (0.0f, 1.0f, layer.analyzer->gain.load ());
    const float alpha = selected == 1 ? 0.3f : 1.0f;
    g.setColour (juce::Colour (0x1effffff));
    g.fillRoundedRectangle (track, 2.5f * u);
    g.setColour (accent.withAlpha (0.85f * alpha));
    g.fillRoundedRectangle (track.withWidth (juce::jmax (3.0f * u, gain * track.getWidth ())), 2.5f * u);
    g.setColour (juce::Colours::white.withAlpha (selected == 1 ? (juce::uint8) 102 : (juce::uint8) 255));
    g.fillEllipse (juce::Rectangle<float> (10.0f * u, 10.0f * u)
                       .withCentre ({track.getX () + gain * track.getWidth (), track.getCentreY ()}));
    s.hits.sliders[Slider::level] = track.expanded (0.0f, 7.0f * u);
    s.hits.monitorStrip = footer;
    juce::ignoreUnused (parts);
}
} // namespace

void paintScanPanel (const ScanPanelParts& parts, juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = scanPanelState (parts.scans);
    s.hits = {};
    s.bounds = s.body = s.list = {};
    parts.painter.painted.scanPanel = {};
    auto* set = layerSet (parts);
    auto* layer = activeLayer (parts);
    if (set == nullptr || set->getLayers ().empty () || layer == nullptr)
    {
        if (s.extractRunning || s.extractResult != nullptr)
            parts.calls.cancelExtraction ();
        return;
    }
    const float u = uiScale (parts);
    const auto accent = Theme::get ().accent ();
    const auto& geometry = parts.ctx.view.geometry;
    const auto area = geometry.noteArea ();
    const float content = contentHeight (parts, s, *layer) * u;
    const float chrome = (26.0f + 8.0f + 10.0f + 34.0f) * u;
    const float total = 34.0f * u + (s.hidden ? 0.0f : chrome + content);
    const float height = juce::jmin (total, juce::jmax ((80.0f + 34.0f) * u, area.getHeight () - 24.0f * u));
    s.maxScroll = juce::jmax (0.0f, total - height);
    s.scroll = juce::jlimit (0.0f, s.maxScroll, s.scroll);
    const float width = 320.0f * u;
    float x = area.getRight () - 52.0f * u - width + s.offset.x;
    float y = area.getBottom () - 12.0f * u - height + s.offset.y;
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
    const juce::Rectangle<float> footer (panel.getX () + 1.0f, panel.getBottom () - 34.0f * u, panel.getWidth () - 2.0f,
                                         34.0f * u - 1.0f);
    s.body = {panel.getX (), tabsTop + (26.0f + 8.0f) * u, panel.getWidth (),
              juce::jmax (0.0f, footer.getY () - 10.0f * u - (tabsTop + (26.0f + 8.0f) * u))};
    {
        juce::Graphics::ScopedSaveState keep (g);
        g.reduceClipRegion (s.body.toNearestInt ());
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
    for (int i = 0; i < Slider::level; ++i)
        clip (h.sliders[(size_t) i]);
    for (auto& row : h.rows)
        for (auto* r : {&row.row, &row.visible, &row.swatch, &row.opacity, &row.solo, &row.remove})
            clip (*r);
    h.sliders[Slider::opacity] = {};

    if (s.maxScroll > 0.5f)
    {
        const auto track = s.body.withLeft (s.body.getRight () - 5.0f * u).withWidth (3.0f * u);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 20));
        g.fillRoundedRectangle (track, 1.5f * u);
        const float thumb = juce::jmax (12.0f * u, s.body.getHeight () / total * track.getHeight ());
        const float at = track.getY () + (track.getHeight () - thumb) * (s.scroll / s.maxScroll);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 72));
        g.fillRoundedRectangle (track.withY (at).withHeight (thumb), 1.5f * u);
    }
    paintFooter (g, parts, s, *layer, footer, u, accent);
}

//============================================================================== pointer
bool scanPanelContains (const ScanPanelParts& parts, juce::Point<float> p)
{
    return parts.scans.panel != nullptr && parts.scans.panel->bounds.contains (p);
}

bool scanPanelHover (const ScanPanelParts& parts, juce::Point<float> p)
{
    if (parts.scans.panel == nullptr)
        return false;
    auto& s = *parts.scans.panel;
    if (s.bounds.isEmpty () || s.hidden || ! s.bounds.contains (p))
        return false;
    const auto& h = s.hits;
    const auto* layer = activeLayer (parts);
    const bool wholeLayer = layer != nullptr && layer->analyzer->look.wholeLayerReference;
    struct Row
    {
        juce::Rectangle<float> at;
        bool always; // a tab or toolbar control, tested wherever the pointer is in the panel
        const char *title, *description, *tip;
    };
    const Row rows[] = {
        {h.curveBox, false, "Level curve",
         wholeLayer ? "x = dB below the layer's loudest, y = how strongly it draws, painted in the layer's colours."
                    : "x = dB below the frame's peak, y = how strongly it draws, painted in the layer's colours.",
         "TIP: Click to add a point, drag one out of the box to remove it."},
        {h.strip, false, "Colour strip",
         "The gradient along the level axis. Click a stop to pick its colour, drag to move it, right-click to "
         "remove; click the strip to add one.",
         "TIP: The first click keeps the preset's colours."},
        {h.curve[0], false, "Simple curve", "Threshold and Brightness sliders shape the curve.",
         "TIP: This is the way back from a custom curve."},
        {h.curve[1], false, "Custom curve", "Edit the curve by its points; the sliders hide.",
         "TIP: Starts from the current slider curve, nothing changes until you drag."},
        {h.fineView, false, "Fine view",
         "Draws the visible window from the scan's peak records at screen resolution - thin lines at their exact "
         "pitch.",
         "TIP: Off shows the coarser grid image."},
        {h.visibleRange, false, "Visible range",
         "Clips what the layer shows on the keyboard. Display only - not an extraction band.",
         "TIP: Full range = 0 / 0."},
        {h.advanced, false, "Advanced detail",
         "Line width, noise suppression and ridge smoothing - representation controls a level curve cannot express.",
         "TIP: MODIFIED means one of them is off its default."},
        {h.advancedReset, false, "Reset detail",
         "Puts line width, noise suppression, ridge smoothing and the hidden knee back to their defaults.",
         "TIP: Only these four change."},
        {h.place[0], false, "Scan behind notes", "The heatmap draws under your notes.", "TIP: Roll-wide view setting."},
        {h.place[1], false, "Scan above notes",
         "The heatmap draws over your notes, for tracing against dense material.", "TIP: Roll-wide view setting."},
        {h.ghost, false, "Dim unselected notes",
         "Unselected notes recede while a scan is loaded. Visual only - nothing is ghosted or muted.",
         "TIP: Select a note to bring it forward."},
        {h.stretch, false, "Stretch to BPM",
         "Fits this layer to the project tempo from its source BPM: the picture is re-placed and the monitor audio "
         "is time-stretched (pitch kept). Follows tempo changes. Off keeps the number but stops applying it.",
         "TIP: Per layer."},
        {h.snap, false, "Snap anchor", "The grab tab at the scan's start snaps to the grid while you drag it.",
         "TIP: Hold Alt for the finer step."},
        {h.octaveMinus, false, "Octave", "Shifts the display by octaves - playback and your notes are untouched.",
         "TIP: Use it when a bass scan reads an octave off."},
        {h.octavePlus, false, "Octave", "Shifts the display by octaves - playback and your notes are untouched.",
         "TIP: Use it when a bass scan reads an octave off."},
        {h.monitor[0], true, "Monitor: audio", "You hear the scanned reference audio alone.",
         "TIP: Reference level sets its volume."},
        {h.monitor[1], true, "Monitor: synth", "You hear Quirkstave's own output alone.",
         "TIP: Both stacks them for an A/B."},
        {h.monitor[2], true, "Monitor: both", "Reference audio and Quirkstave's output together.",
         "TIP: Balance with Reference level."},
        {h.sliders[ScanPanelState::level], true, "Reference level",
         "Volume of the scanned reference audio while monitoring.", "TIP: Not a master mix."},
        {h.trace, true, "Trace", "Pitch-point drags snap onto the scan's ridges.",
         "TIP: Smoothing and Quantize shape the snap."},
        {h.ab, true, "Compare layers",
         "Flips the top two scan layers and follows the newly visible one - LOOK, trace and monitoring follow it "
         "too.",
         "TIP: Needs two layers."},
        {h.fft, true, "FFT size", "Longer windows resolve pitch, shorter ones resolve time. Blend combines several.",
         "TIP: 1024 is the default; 4096 for chords, 512 for fast runs."},
        {h.clear, true, "Clear scan", "Removes every scan layer and its audio. The notes in the sketch are untouched.",
         "TIP: One layer goes with the x on its row."},
        {h.tabs[0], true, "Layers", "The scanned files: active layer, visibility, solo, colour, opacity, remove.",
         "TIP: Up to 8 layers; A|B flips the top two."},
        {h.tabs[1], true, "Look", "How the picture reads: level reference, the level curve and colour strip, detail.",
         "TIP: Drag the curve points; right-click a stop to remove it."},
        {h.tabs[2], true, "Notes", "Where the scan sits against the notes, dimming, and the trace shaping sliders.",
         "TIP: Trace on/off lives in the bar below."},
        {h.tabs[3], true, "Align",
         "Tempo, tuning and placement of the active layer: source BPM, stretch, anchor snap, octave.",
         "TIP: Drag the tab on the scan's top pitch to move it in time."},
        {h.tabs[4], true, "Extract",
         "Audio to MIDI with the new engine: analyze the active layer, preview the notes on the roll, accept them "
         "in one step.",
         "TIP: The classic extractor stays on the Scan tab."},
        {h.shape[0], false, "Straight", "Plain integer notes - no bends, no expression.",
         "TIP: Change this after analyzing; it never re-analyses."},
        {h.keepTuning, false, "Keep tuning",
         "Each straight note keeps one micro-pitch from its stable middle (JI and drift survive).",
         "TIP: Pitch points stay flat."},
        {h.shape[1], false, "Bent",
         "The pitch trajectory becomes pitch points: glides, vibrato, scoops. Bends beyond the receiver's range "
         "are kept and flagged.",
         "TIP: Warnings show under this row."},
        {h.engine[0], false, "Native",
         "The new engine: pitch evidence + note segmenter, previewed on the roll before anything enters the sketch.",
         "TIP: Best on a dry, single-voice source."},
        {h.engine[1], false, "Classic",
         "The previous grid extractor: reads the heatmap on screen and inserts notes straight away, cleaned like a "
         "voice take.",
         "TIP: Undo reverts the whole insertion."},
        {h.analyse, false, "Analyze",
         "Runs the new engine on the whole active layer in the background; a newer request replaces an older one.",
         "TIP: Click again to cancel."},
        {h.accept, false, "Accept",
         "Inserts the previewed notes into the sketch as one undo step, if the sketch has not changed since the "
         "preview.",
         "TIP: Ctrl+Z removes all of them."},
        {h.discard, false, "Discard", "Drops the preview and cancels any analysis still running.",
         "TIP: Nothing in the sketch changes."},
    };
    const bool inBody = s.body.contains (p);
    auto& gestures = parts.gestures;
    const float u = uiScale (parts);
    for (const auto& row : rows)
        if (! row.at.isEmpty () && row.at.contains (p) && (row.always || inBody))
        {
            gestures.setHeaderTip (row.at, row.title, row.description, row.tip);
            auto& tip = parts.ctx.panels.headerTip;
            tip.explicitX = s.bounds.getX (), tip.explicitY = s.bounds.getBottom () + 6.0f * u;
            tip.explicitWidth = s.bounds.getWidth (), tip.explicitHeight = s.bounds.getHeight () + 6.0f * u;
            gestures.contextHint = juce::String (row.title) + "  |  " + row.description;
            parts.ctx.surface.setMouseCursor (juce::MouseCursor::PointingHandCursor);
            parts.ctx.surface.repaint ();
            return true;
        }
    gestures.contextHint = "Scan  |  Right-click: hide settings or lock the panel";
    parts.ctx.surface.setMouseCursor (juce::MouseCursor::NormalCursor);
    parts.ctx.surface.repaint ();
    return true;
}

namespace
{
void showHeaderMenu (const ScanPanelParts& parts)
{
    auto& s = scanPanelState (parts.scans);
    juce::PopupMenu menu;
    menu.addItem (1, s.hidden ? "Show Settings" : "Hide Settings");
    menu.addItem (2, s.locked ? "Unlock" : "Lock");
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    parts.menus.showMenu (menu, RollMenus::Kind::scanPanel,
                          [safe, parts] (int result)
                          {
                              if (safe == nullptr)
                                  return;
                              auto& state = scanPanelState (parts.scans);
                              if (result == 1)
                                  state.hidden = ! state.hidden;
                              else if (result == 2)
                                  state.locked = ! state.locked;
                              safe->repaint ();
                          });
}

void showFftMenu (const ScanPanelParts& parts)
{
    auto* layer = activeLayer (parts);
    if (layer == nullptr)
        return;
    const auto& a = *layer->analyzer;
    juce::PopupMenu menu;
    const int sizes[] = {4, 0, 1, 2, 3};
    const char* const names[] = {"512", "1024", "2048", "4096", "8192"};
    for (int i = 0; i < 5; ++i)
        menu.addItem (1 + sizes[i], names[i], true, a.fftDetail == sizes[i]);
    menu.addSeparator ();
    menu.addItem (6, "BLEND (multi-res 1k-8k)", true, a.fftDetail == 5);
    if (a.fftDetail == 5)
    {
        menu.addSectionHeader ("Blend mode");
        menu.addItem (7, "Sharp - resolutions must agree", true, a.blendMode == 0);
        menu.addItem (8, "Bright - union of all", true, a.blendMode == 1);
        menu.addItem (9, "Bands - bass long, treble short", true, a.blendMode == 2);
    }
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    const int id = layer->id;
    parts.menus.showMenu (menu, RollMenus::Kind::scanPanel,
                          [safe, parts, id] (int result)
                          {
                              if (safe == nullptr || result <= 0)
                                  return;
                              auto* set = layerSet (parts);
                              auto* l = set != nullptr ? set->findLayer (id) : nullptr;
                              if (l == nullptr)
                                  return;
                              auto& analyzer = *l->analyzer;
                              bool changed = false;
                              if (result <= 6 && analyzer.fftDetail != result - 1)
                                  analyzer.fftDetail = result - 1, changed = true;
                              else if (result >= 7 && result <= 9 && analyzer.blendMode != result - 7)
                                  analyzer.blendMode = result - 7, changed = true;
                              if (changed)
                                  rescan (parts, *l);
                              safe->repaint ();
                          });
}

void showOffsetPrompt (const ScanPanelParts& parts, AudioLayer& layer)
{
    auto* window = new juce::AlertWindow ("Set Audio Offset", "Enter the start offset in beats.\n0 = no offset.",
                                          juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("offset", juce::String (layer.analyzer->offsetBeats.load (), 2), "Beats");
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    const int id = layer.id;
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe, parts, id, window] (int result)
                                 {
                                     if (safe != nullptr)
                                         applyAudioOffsetResult (parts, result,
                                                                 window->getTextEditorContents ("offset"), id);
                                 }),
                             true);
}

} // namespace

void applyAudioOffsetResult (const ScanPanelParts& parts, int result, const juce::String& typedBeats, int layerId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (result != 1)
        return;
    const double beats = typedBeats.trim ().getDoubleValue ();
    if (auto* set = layerSet (parts))
        if (auto* l = set->findLayer (layerId); l != nullptr && std::isfinite (beats))
        {
            l->analyzer->offsetBeats = beats;
            rescan (parts, *l);
        }
    parts.ctx.surface.repaint ();
}

namespace
{
// The rate of the layer's decoded audio (44.1 kHz until it is known).
double layerSampleRate (const scan::SpectralAnalyzer& a)
{
    const auto snapshot = a.analysisSnapshot ();
    const double rate = snapshot != nullptr && snapshot->source != nullptr ? snapshot->source->sampleRate : 0.0;
    return rate > 0.0 ? rate : 44100.0;
}

// The level curve box: x is the level (0 = -90 dB), y the strength drawn.
juce::Point<float> curveValueAt (juce::Rectangle<float> box, juce::Point<float> p)
{
    return {juce::jlimit (0.0f, 1.0f, (p.x - box.getX ()) / juce::jmax (1.0f, box.getWidth ())),
            juce::jlimit (0.0f, 1.0f, (box.getBottom () - p.y) / juce::jmax (1.0f, box.getHeight ()))};
}

juce::Point<float> curvePointAt (juce::Rectangle<float> box, juce::Point<float> v)
{
    return {box.getX () + v.x * box.getWidth (), box.getBottom () - v.y * box.getHeight ()};
}

int curvePointNear (const SpectralLook& look, juce::Rectangle<float> box, juce::Point<float> p, float reach)
{
    int best = -1;
    float bestDistance = reach;
    for (int i = 0; i < (int) look.curvePoints.size (); ++i)
        if (const float d = curvePointAt (box, look.curvePoints[(size_t) i]).getDistanceFrom (p); d <= bestDistance)
            best = i, bestDistance = d;
    return best;
}

void useCustomCurve (SpectralLook& look)
{
    if (look.useCurve)
        return;
    look.curvePoints = SpectralCurve::fromLook (look.threshold, look.fadeRange, look.brightness).points;
    look.useCurve = true;
}

// The colour strip beside the curve: its stops from the bottom (level 0) to the top (level 1).
float stripLevelAt (juce::Rectangle<float> strip, float y)
{
    return juce::jlimit (0.0f, 1.0f, (strip.getBottom () - y) / juce::jmax (1.0f, strip.getHeight ()));
}

int stopNear (const scan::SpectralAnalyzer& a, juce::Rectangle<float> strip, float y, float reach)
{
    int best = -1;
    float bestDistance = reach;
    for (int i = 0; i < (int) a.gradientStops.size (); ++i)
    {
        const float sy = strip.getBottom () - a.gradientStops[(size_t) i].position * strip.getHeight ();
        if (const float d = std::abs (sy - y); d <= bestDistance)
            best = i, bestDistance = d;
    }
    return best;
}

void sortStops (scan::SpectralAnalyzer& a)
{
    std::stable_sort (a.gradientStops.begin (), a.gradientStops.end (),
                      [] (const auto& x, const auto& y) { return x.position < y.position; });
}

// The layer's colour strip drawn instead of its map, or the map again. The first time a strip
// is used its stops take the colours of the map shown so far; after that they keep the user's.
void setCustomStrip (ScanPanelState& s, AudioLayer& layer, bool on)
{
    auto& a = *layer.analyzer;
    if (! on)
    {
        if (a.gradientActive)
            a.setColourMap (a.layerColourMap);
        return;
    }
    if (a.gradientActive)
        return;
    if (s.stripsMade.insert (layer.id).second)
        for (auto& stop : a.gradientStops)
            stop.argb = spectralColour (a.layerColourMap, stop.position, Theme::get ().accent ().getARGB ());
    a.applyGradient ();
}

// An inner stop stays 0.01 inside its neighbours; the first stop stays at 0 and the last at 1.
void moveStripStop (scan::SpectralAnalyzer& a, int index, float position)
{
    auto& stops = a.gradientStops;
    const int last = (int) stops.size () - 1;
    if (index < 0 || index > last)
        return;
    const float lower = index == 0 ? 0.0f : stops[(size_t) index - 1].position + 0.01f;
    const float upper = index == last ? 1.0f : stops[(size_t) index + 1].position - 0.01f;
    stops[(size_t) index].position =
        index == 0      ? 0.0f
        : index == last ? 1.0f
                        : juce::jlimit (juce::jmin (lower, upper), juce::jmax (lower, upper), position);
    if (a.gradientActive)
        a.applyGradient ();
}

// A stop in the colour the layer draws there now; -1 when the strip is full.
int addStripStop (scan::SpectralAnalyzer& a, float position)
{
    if (a.gradientStops.size () >= 8)
        return -1;
    const float x = juce::jlimit (0.01f, 0.99f, position);
    a.gradientStops.push_back ({x, scanLookColourAt (a, x).getARGB ()});
    sortStops (a);
    int index = -1;
    for (int i = 0; i < (int) a.gradientStops.size (); ++i)
        if (a.gradientStops[(size_t) i].position == x)
            index = i;
    if (a.gradientActive)
        a.applyGradient ();
    return index;
}

// Only an inner stop of a strip of three or more goes.
void removeStripStop (scan::SpectralAnalyzer& a, int index)
{
    if (a.gradientStops.size () < 3 || index <= 0 || index >= (int) a.gradientStops.size () - 1)
        return;
    a.gradientStops.erase (a.gradientStops.begin () + index);
    if (a.gradientActive)
        a.applyGradient ();
}

bool pressCurveOrStrip (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    auto& a = *layer.analyzer;
    const auto& h = s.hits;
    const float u = uiScale (parts);
    const auto stripArea = h.strip.expanded (0.0f, 3.0f * u);
    if (! h.strip.isEmpty () && stripArea.contains (p))
    {
        setCustomStrip (s, layer, true);
        if (const int i = stopNear (a, h.strip, p.y, 4.0f * u); i >= 0)
            s.drag = 5, s.dragIndex = i;
        else if (const int added = addStripStop (a, stripLevelAt (h.strip, p.y)); added < 0)
            parts.ctx.edits.showToast ("Colour strip: 8 stops maximum", 4000);
        else
            s.drag = 5, s.dragIndex = added;
        s.dragMoved = false;
        s.dragFrom = p;
        return true;
    }
    if (h.curveBox.isEmpty () || ! h.curveBox.contains (p))
        return false;
    auto& look = a.look;
    useCustomCurve (look);
    if (const int i = curvePointNear (look, h.curveBox, p, 10.0f * u); i >= 0)
        s.drag = 4, s.dragIndex = i;
    else if (look.curvePoints.size () <= 15)
    {
        const auto v = curveValueAt (h.curveBox, p);
        look.curvePoints.push_back (v);
        std::stable_sort (look.curvePoints.begin (), look.curvePoints.end (),
                          [] (auto x, auto y) { return x.x < y.x; });
        s.drag = 4, s.dragIndex = curvePointNear (look, h.curveBox, curvePointAt (h.curveBox, v), 0.5f);
    }
    relook (layer);
    return true;
}

void dragCurveOrStrip (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    auto& a = *layer.analyzer;
    if (s.drag == 5)
    {
        // A stop stays put, and its click still opens its colour, until the pointer has gone more
        // than 3 px along the strip.
        if (! s.dragMoved && std::abs (p.y - s.dragFrom.y) <= 3.0f)
            return;
        s.dragMoved = true;
        moveStripStop (a, s.dragIndex, stripLevelAt (s.hits.strip, p.y));
        return;
    }
    s.dragMoved = true;
    auto& points = a.look.curvePoints;
    if (s.dragIndex < 0 || s.dragIndex >= (int) points.size ())
        return;
    const auto box = s.hits.curveBox;
    const int k = s.dragIndex, last = (int) points.size () - 1;
    if (k > 0 && k < last && ! box.expanded (18.0f * uiScale (parts)).contains (p))
    {
        // An inner point dragged well out of the box goes; the two ends always stay.
        points.erase (points.begin () + k);
        s.drag = 0, s.dragIndex = -1;
        relook (layer);
        parts.ctx.edits.showToast ("Point removed", 4000);
        parts.ctx.surface.repaint ();
        return;
    }
    // The ends keep the curve's edges; an inner point stays between its neighbours.
    auto v = curveValueAt (box, p);
    if (k == 0)
        v.x = 0.0f;
    else if (k == last)
        v.x = 1.0f;
    else
        v.x = juce::jlimit (points[(size_t) k - 1].x + 0.005f,
                            juce::jmax (points[(size_t) k - 1].x + 0.005f, points[(size_t) k + 1].x - 0.005f), v.x);
    points[(size_t) k] = v;
    relook (layer);
}

bool rightPressCurveOrStrip (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    auto& a = *layer.analyzer;
    const auto& h = s.hits;
    const float u = uiScale (parts);
    if (! h.strip.isEmpty () && h.strip.expanded (0.0f, 3.0f * u).contains (p))
    {
        const int i = stopNear (a, h.strip, p.y, 4.0f * u);
        if (i > 0 && i < (int) a.gradientStops.size () - 1 && a.gradientStops.size () >= 3)
        {
            setCustomStrip (s, layer, true);
            removeStripStop (a, i);
        }
        return true;
    }
    if (h.curveBox.isEmpty () || ! h.curveBox.contains (p))
        return false;
    juce::PopupMenu menu;
    const int i = a.look.useCurve ? curvePointNear (a.look, h.curveBox, p, 10.0f * u) : -1;
    if (i >= 0)
    {
        const auto& v = a.look.curvePoints[(size_t) i];
        menu.addSectionHeader ("Point " + juce::String (i + 1) + ": "
                               + juce::String (juce::roundToInt (v.x * 90.0f - 90.0f)) + " dB -> "
                               + juce::String (juce::roundToInt (v.y * 100.0f)) + " %");
        menu.addItem (1, "Remove point", a.look.curvePoints.size () > 2);
    }
    menu.addItem (2, "Reset to simple curve");
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    const int id = layer.id;
    parts.menus.showMenu (menu, RollMenus::Kind::scanPanel,
                          [safe, parts, id, i] (int result)
                          {
                              auto* set = safe != nullptr ? layerSet (parts) : nullptr;
                              auto* l = set != nullptr ? set->findLayer (id) : nullptr;
                              if (l == nullptr)
                                  return;
                              auto& look = l->analyzer->look;
                              if (result == 1 && i >= 0 && i < (int) look.curvePoints.size ()
                                  && look.curvePoints.size () > 2)
                                  look.curvePoints.erase (look.curvePoints.begin () + i);
                              else if (result == 2)
                                  look.useCurve = false;
                              else
                                  return;
                              relook (*l);
                              safe->repaint ();
                          });
    return true;
}

juce::String colourMapName (int index)
{
    static const char* const names[] = {"Inferno", "Ice", "Viridis", "Mono", "Green"};
    return names[juce::jlimit (0, 4, index)];
}

// A layer row's colour chip, right-clicked: the five maps, the custom gradient and its three colours.
bool rightPressColourChip (const ScanPanelParts& parts, ScanPanelState& s, juce::Point<float> p)
{
    const auto row =
        std::find_if (s.hits.rows.begin (), s.hits.rows.end (), [p] (const auto& r) { return r.swatch.contains (p); });
    if (row == s.hits.rows.end ())
        return false;
    auto* layer = layerSet (parts)->findLayer (row->id);
    if (layer == nullptr)
        return true;
    const auto& a = *layer->analyzer;
    juce::PopupMenu menu;
    for (int i = 0; i < 5; ++i)
        menu.addItem (i + 1, colourMapName (i), true, ! a.gradientActive && a.layerColourMap == i);
    menu.addSeparator ();
    menu.addItem (104, "Use custom gradient", true, a.gradientActive);
    menu.addItem (101, "Custom gradient: low colour...");
    menu.addItem (102, "Custom gradient: mid colour...");
    menu.addItem (103, "Custom gradient: high colour...");
    menu.addItem (105, "Copy custom gradient to all layers", a.gradientActive);
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    const int id = row->id;
    parts.menus.showMenu (menu, RollMenus::Kind::scanPanel,
                          [safe, parts, id] (int result)
                          {
                              auto* set = safe != nullptr ? layerSet (parts) : nullptr;
                              auto* l = set != nullptr ? set->findLayer (id) : nullptr;
                              if (l == nullptr || result <= 0)
                                  return;
                              auto& analyzer = *l->analyzer;
                              if (result >= 1 && result <= 5)
                                  analyzer.setColourMap (result - 1);
                              else if (result == 104)
                                  setCustomStrip (scanPanelState (parts.scans), *l, ! analyzer.gradientActive);
                              else if (result >= 101 && result <= 103)
                                  // Low, mid and high are stops 0, 1 and 2; the selector holds them
                                  // to the stops the gradient has.
                                  parts.calls.showGradientStopSelector (id, result - 101);
                              else if (result == 105)
                                  for (const auto& other : set->getLayers ())
                                      if (other.get () != l)
                                      {
                                          other->analyzer->gradientStops = analyzer.gradientStops;
                                          other->analyzer->applyGradient ();
                                          scanPanelState (parts.scans).stripsMade.insert (other->id);
                                      }
                              safe->repaint ();
                          });
    return true;
}

bool pressLayers (const ScanPanelParts& parts, ScanPanelState& s, juce::Point<float> p)
{
    auto* set = layerSet (parts);
    for (const auto& row : s.hits.rows)
    {
        auto* layer = set->findLayer (row.id);
        if (layer == nullptr || ! row.row.contains (p))
            continue;
        if (row.visible.contains (p))
        {
            setVisible (parts, *layer, ! layer->visible);
            set->pairA = set->pairB = -1;
        }
        else if (row.swatch.contains (p))
        {
            layer->analyzer->setColourMap ((layer->analyzer->layerColourMap + 1) % 5);
        }
        else if (row.opacity.contains (p))
        {
            selectLayer (parts, row.id);
            setOpacity (parts, *layer, sliderFraction (row.opacity, p.x));
            s.drag = 2, s.slider = Slider::opacity, s.dragLayer = row.id;
            s.hits.sliders[Slider::opacity] = row.opacity;
        }
        else if (row.moveUp.contains (p) || row.moveDown.contains (p))
        {
            // The pair was taken from the list's order: a move makes the next A|B choose again.
            if (set->moveBy (row.id, row.moveUp.contains (p) ? 1 : -1))
                set->pairA = set->pairB = -1;
        }
        else if (row.solo.contains (p))
        {
            setSolo (parts, *layer, ! layer->soloed);
            selectLayer (parts, row.id);
        }
        else if (row.remove.contains (p))
            removeLayer (parts, row.id);
        else
            selectLayer (parts, row.id);
        return true;
    }
    return false;
}

bool pressLook (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    auto& a = *layer.analyzer;
    auto& look = a.look;
    const auto& h = s.hits;
    for (int i = 0; i < 2; ++i)
        if (h.levelReference[(size_t) i].contains (p))
        {
            look.wholeLayerReference = i == 1;
            relook (layer);
            return true;
        }
    for (int i = 0; i < 2; ++i)
        if (h.curve[(size_t) i].contains (p))
        {
            if (i == 0)
                look.useCurve = false;
            else if (! look.useCurve)
            {
                look.curvePoints = SpectralCurve::fromLook (look.threshold, look.fadeRange, look.brightness).points;
                look.useCurve = true;
            }
            relook (layer);
            return true;
        }
    if (h.fineView.contains (p))
    {
        if (a.isAnalysisComplete ())
            parts.scans.setFineView (layer.id, ! parts.scans.fineView (layer.id));
        else
            parts.ctx.edits.showNotice ("No fine view for this scan",
                                        "This scan has no peak records - rescan the layer", 0.0f);
        return true;
    }
    if (h.visibleRange.contains (p))
    {
        showScanRangeDialog (parts);
        return true;
    }
    if (h.advancedReset.contains (p))
    {
        look.lineWidth = 0.0f, look.noiseSuppression = 0.2f, look.fadeRange = 0.5f, look.ridgeSmoothing = 1;
        relook (layer);
        return true;
    }
    if (h.advanced.contains (p))
    {
        s.advancedOpen = ! s.advancedOpen;
        return true;
    }
    return false;
}

bool pressAlign (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    auto& a = *layer.analyzer;
    const auto& h = s.hits;
    if (h.bpm.contains (p))
        openScanLayerBpmEditor (parts);
    else if (h.stretch.contains (p))
    {
        if (a.ownBpm.load () <= 0.0)
            parts.ctx.edits.showNotice ("No source BPM", "Type the file's BPM in the BPM pill first", 0.0f);
        else
        {
            a.useOwnBpm = ! a.useOwnBpm.load ();
            rescan (parts, layer);
        }
    }
    else if (h.offset.contains (p))
        showOffsetPrompt (parts, layer);
    else if (h.snap.contains (p))
    {
        s.anchorSnap = ! s.anchorSnap;
        AppSettings::instance ().set (&AppSettings::scanAnchorSnap, s.anchorSnap);
    }
    else if (h.octaveMinus.contains (p) || h.octavePlus.contains (p))
    {
        a.look.pitchOffsetOctaves =
            juce::jlimit (-4, 4, a.look.pitchOffsetOctaves + (h.octavePlus.contains (p) ? 1 : -1));
        relook (layer);
    }
    else if (h.tuneMinus.contains (p) || h.tunePlus.contains (p))
    {
        a.a4Hz = juce::jlimit (420.0f, 460.0f, a.a4Hz + (h.tunePlus.contains (p) ? 1.0f : -1.0f));
        rescan (parts, layer);
    }
    else if (h.channel.contains (p))
    {
        a.channel = (a.channel + 1) % 3;
        rescan (parts, layer);
    }
    else
        return false;
    return true;
}

// CLASSIC: the whole layer traced on a worker, its notes put straight into the pattern it started on
// as one undo step; a click while it runs cancels it.
void runClassicExtraction (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer)
{
    if (s.classic == nullptr)
        s.classic = std::make_shared<scan::ScanTraceWorker> ();
    if (s.classic->isRunning ())
    {
        s.classic->cancel ();
        ++s.classicRun;
        return;
    }
    // The analysis behind the picture on screen, else the newest one.
    auto snapshot = spectralImageOf (parts.scans);
    if (snapshot == nullptr)
        snapshot = layer.analyzer->analysisSnapshot ();
    if (snapshot == nullptr || snapshot->magnitudes.empty () || snapshot->columns < 1)
        return;
    const int run = ++s.classicRun;
    s.classicSequence = &parts.ctx.edits.sequence ();
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    s.classic->start (snapshot->magnitudes, snapshot->columnLevels, snapshot->columns, snapshot->startBeat,
                      snapshot->endBeat, snapshot->bpm, parts.scans.traceSettings, false,
                      [safe, parts, run] (std::vector<NoteData> notes)
                      {
                          if (safe == nullptr)
                              return;
                          auto& state = scanPanelState (parts.scans);
                          // A cancelled or superseded run, or another pattern on show: nothing lands.
                          if (run != state.classicRun || state.classicSequence != &parts.ctx.edits.sequence ()
                              || notes.empty ())
                          {
                              safe->repaint ();
                              return;
                          }
                          auto& sequence = parts.ctx.edits.sequence ();
                          sequence.pushUndoSnapshot ();
                          auto& selected = parts.ctx.view.selectedNoteIds;
                          selected.clear ();
                          const int count = (int) notes.size ();
                          {
                              NoteSequence::BatchScope batch (sequence);
                              // Cleaned as a sung take is, without turning its wobble into LFOs.
                              for (auto& n : notes)
                              {
                                  const int id = sequence.addNote (std::move (n));
                                  parts.calls.finishRecordedNote (id, true, false);
                                  selected.insert (id);
                              }
                          }
                          parts.ctx.edits.syncFromModel ();
                          safe->repaint ();
                          parts.ctx.edits.showNotice (juce::String (count) + " notes extracted",
                                                      "Cleaned like a voice take - undo to revert", 0.0f);
                      });
    parts.tick.restart ();
    parts.ctx.surface.repaint ();
}

// The MONITOR & TRACE strip: a press anywhere on it is its own.
void pressMonitor (ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    const auto& h = s.hits;
    if (auto it = std::find_if (h.monitor.begin (), h.monitor.end (), [p] (const auto& r) { return r.contains (p); });
        it != h.monitor.end ())
    {
        const int choice = (int) (it - h.monitor.begin ());
        layer.analyzer->playAudio = choice != 1;
        s.audioOnly = choice == 0;
        if (s.setLayerAudioOnly)
            s.setLayerAudioOnly (s.audioOnly);
    }
    else if (h.sliders[Slider::level].contains (p))
    {
        layer.analyzer->gain = sliderFraction (h.sliders[Slider::level], p.x);
        s.drag = 2, s.slider = Slider::level;
    }
    else if (h.trace.contains (p))
        s.traceOn = ! s.traceOn;
}

bool pressExtract (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    const auto& h = s.hits;
    if (h.analyse.contains (p))
    {
        // A NATIVE analysis still running is cancelled first, whichever engine is chosen now.
        if (s.extractEngine == 1 && ! s.extractRunning)
            runClassicExtraction (parts, s, layer);
        else
            analyseScanSelection (parts);
        return true;
    }
    if (h.accept.contains (p))
    {
        acceptExtraction (parts);
        return true;
    }
    if (h.discard.contains (p))
    {
        parts.calls.cancelExtraction ();
        return true;
    }
    for (int i = 0; i < 2; ++i)
        if (h.engine[(size_t) i].contains (p))
        {
            s.extractEngine = i;
            return true;
        }
    if (s.extractEngine == 1)
        return false; // CLASSIC paints the shape rows but ignores them
    if (h.shape[0].contains (p))
        s.extractNoteShape = s.extractKeepTuning ? 1 : 0;
    else if (h.shape[1].contains (p))
        s.extractNoteShape = 2;
    else if (h.keepTuning.contains (p))
    {
        s.extractKeepTuning = ! s.extractKeepTuning;
        s.extractNoteShape = s.extractNoteShape == 2 ? 2 : (s.extractKeepTuning ? 1 : 0);
    }
    else
        return false;
    rebuildExtractionPreview (parts); // the kept result, not analysed again
    return true;
}
// The body's own controls, one tab's at a time (only the shown tab's have rectangles).
bool pressBody (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    const auto& h = s.hits;
    if (pressCurveOrStrip (parts, s, layer, p))
        return true;
    for (int i = 1; i < Slider::level; ++i)
        if (h.sliders[(size_t) i].contains (p))
        {
            const auto which = (Slider) i;
            applySlider (parts, s, which, sliderFraction (h.sliders[(size_t) i], p.x), 0);
            s.drag = 2, s.slider = which;
            return true;
        }
    auto& settings = AppSettings::instance ();
    if (h.ghost.contains (p))
    {
        settings.set (&AppSettings::scanGhostNotes, ! settings.scanGhostNotes);
        return true;
    }
    if (pressLook (parts, s, layer, p))
        return true;
    if (h.place[0].contains (p) || h.place[1].contains (p))
    {
        settings.set (&AppSettings::scanOverlayOnTop, h.place[1].contains (p));
        return true;
    }
    return pressAlign (parts, s, layer, p);
}

// A left press on an unlocked panel. Header buttons first, then the monitor strip, the tabs and the
// body's lists, and only then the header's background (the panel's grip); the body's own controls
// answer only inside it, so a control scrolled out of sight takes no press. Every press on the
// panel is its own, whether or not it hits a control.
void pressLeft (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    const auto& h = s.hits;
    const auto tab = std::find_if (h.tabs.begin (), h.tabs.end (), [p] (const auto& r) { return r.contains (p); });
    const bool inBody = s.body.contains (p);
    if (! (h.header.contains (p) || tab != h.tabs.end () || h.monitorStrip.contains (p) || inBody))
        return;
    if (h.ab.contains (p))
        toggleScanAB (parts);
    else if (h.clear.contains (p))
    {
        const int n = (int) layerSet (parts)->getLayers ().size ();
        parts.scans.clearActiveScan ();
        parts.calls.cancelExtraction ();
        parts.ctx.edits.showNotice ("Scan cleared", juce::String (n) + (n == 1 ? " layer removed" : " layers removed"),
                                    0.0f);
    }
    else if (h.monitorStrip.contains (p))
        pressMonitor (s, layer, p);
    else if (tab != h.tabs.end ())
    {
        AppSettings::instance ().set (&AppSettings::scanPanelTab, (int) (tab - h.tabs.begin ()));
        s.scroll = 0.0f;
    }
    else if (inBody && (pressExtract (parts, s, layer, p) || pressLayers (parts, s, p)))
        return;
    else if (h.fft.contains (p))
        showFftMenu (parts);
    else if (h.header.contains (p))
    {
        s.drag = 1;
        s.dragFrom = p;
        s.offsetFrom = s.offset;
    }
    else if (inBody)
        pressBody (parts, s, layer, p);
}
} // namespace

void showScanRangeDialog (const ScanPanelParts& parts)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* layer = activeLayer (parts);
    if (layer == nullptr)
        return;
    const double nyquist = layerSampleRate (*layer->analyzer) / 2.0;
    auto* window = new juce::AlertWindow (
        "Scan display range",
        "Show only this frequency band. Display only: audio, extraction and tuning are untouched, and the keyboard "
        "stays aligned.\nLeave both empty for the full range. Analysis covers 27.5 Hz (A0) to 4186 Hz (C8).",
        juce::MessageBoxIconType::QuestionIcon, &parts.ctx.surface);
    const auto& scans = parts.scans;
    window->addTextEditor ("min", scans.displayMinHz > 0.0 ? juce::String (scans.displayMinHz, 1) : juce::String (),
                           "Min Hz");
    window->addTextEditor ("max", scans.displayMaxHz > 0.0 ? juce::String (scans.displayMaxHz, 1) : juce::String (),
                           "Max Hz");
    window->addButton ("OK", 1);
    window->addButton ("Cancel", 0);
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe, parts, window, nyquist] (int result)
                                 {
                                     if (safe != nullptr && result == 1)
                                         applyScanDisplayRange (parts, window->getTextEditorContents ("min"),
                                                                window->getTextEditorContents ("max"), nyquist);
                                 }),
                             true);
}

bool scanPanelPress (const ScanPanelParts& parts, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = scanPanelState (parts.scans);
    auto* layer = activeLayer (parts);
    if (layer == nullptr)
        return false;
    if (! s.bounds.contains (p))
    {
        if (! mods.isLeftButtonDown () || mods.isRightButtonDown () || ! parts.painter.painted.scanGripTab.contains (p))
            return false;
        parts.gestures.armScanMove (p, s.anchorSnap);
        return true;
    }
    if (mods.isPopupMenu ())
    {
        if (s.locked || ! (rightPressColourChip (parts, s, p) || rightPressCurveOrStrip (parts, s, *layer, p)))
            showHeaderMenu (parts); // the menu opens while locked too
        s.pressTaken = true;
        return true;
    }
    if (s.locked)
        return false; // a locked panel's controls ignore presses: they reach the roll
    pressLeft (parts, s, *layer, p);
    s.pressTaken = true;
    parts.ctx.surface.repaint ();
    return true;
}

bool scanPanelDrag (const ScanPanelParts& parts, juce::Point<float> p)
{
    if (parts.scans.panel == nullptr || parts.scans.panel->drag == 0)
        return false;
    auto& s = *parts.scans.panel;
    if (s.drag == 1)
        s.offset = s.offsetFrom + (p - s.dragFrom);
    else if ((s.drag == 4 || s.drag == 5) && activeLayer (parts) != nullptr)
        dragCurveOrStrip (parts, s, *activeLayer (parts), p);
    else if (s.drag == 2 && (! needsLayer (s.slider) || activeLayer (parts) != nullptr))
        applySlider (parts, s, s.slider, sliderFraction (s.hits.sliders[(size_t) s.slider], p.x), s.dragLayer);
    parts.ctx.surface.repaint ();
    return true;
}

bool scanPanelRelease (const ScanPanelParts& parts)
{
    if (parts.scans.panel == nullptr || ! parts.scans.panel->pressTaken)
        return false;
    auto& s = *parts.scans.panel;
    s.pressTaken = false;
    if (s.drag == 5 && ! s.dragMoved)
        if (auto* layer = activeLayer (parts))
            parts.calls.showGradientStopSelector (layer->id, s.dragIndex);
    s.drag = 0;
    s.dragIndex = -1;
    s.slider = Slider::none;
    return true;
}

bool scanPanelWheel (const ScanPanelParts& parts, juce::Point<float> p, float deltaY)
{
    // Only a list or a body that can move takes the turn; any other goes on to the roll beneath.
    if (parts.scans.panel == nullptr || deltaY == 0.0f || ! parts.scans.panel->bounds.contains (p))
        return false;
    auto& s = *parts.scans.panel;
    if (s.locked)
        return false;
    const auto* set = layerSet (parts);
    const int count = set != nullptr ? juce::jmin (8, (int) set->getLayers ().size ()) : 0;
    if (count > 4 && s.list.contains (p) && AppSettings::instance ().scanPanelTab == 0)
        s.listFirst = juce::jlimit (0, count - 4, s.listFirst + (deltaY > 0.0f ? -1 : 1));
    else if (s.maxScroll > 0.5f && s.body.contains (p))
        s.scroll = juce::jlimit (0.0f, s.maxScroll, s.scroll - 60.0f * uiScale (parts) * deltaY);
    else
        return false;
    parts.ctx.surface.repaint ();
    return true;
}

std::shared_ptr<const scan::SpectralAnalysisSnapshot> spectralImageOf (const RollScanLayers& scans)
{
    // The analysis behind the picture on screen, not a newer one still being coloured.
    auto* layer = scans.currentLayer ();
    const auto image = layer != nullptr ? layer->analyzer->colourImage () : nullptr;
    return image != nullptr ? image->analysis : nullptr;
}

bool toggleScanAB (const ScanPanelParts& parts)
{
    auto* set = layerSet (parts);
    if (set == nullptr || ! set->swapPair ())
        return false;
    parts.scans.refreshActiveScanLayer ();
    parts.ctx.surface.repaint ();
    return true;
}

//============================================================================== BPM field, display band
void openScanLayerBpmEditor (const ScanPanelParts& parts)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* layer = activeLayer (parts);
    const auto box = parts.scans.panel != nullptr ? parts.scans.panel->hits.bpm : juce::Rectangle<float> ();
    if (layer == nullptr || box.getWidth () <= 0.0f || box.getHeight () <= 0.0f)
        return;
    auto& scans = parts.scans;
    scans.layerBpmField = std::make_unique<juce::TextEditor> ();
    auto& field = *scans.layerBpmField;
    field.setMultiLine (false);
    field.setFont (appBoldFont (11.0f));
    field.setJustification (juce::Justification::centred);
    const auto accent = Theme::get ().accent ();
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0a0f1a));
    field.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::outlineColourId, accent.withAlpha ((juce::uint8) 0xcc));
    field.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    field.setInputRestrictions (6, "0123456789.");
    const double own = layer->analyzer->ownBpm.load ();
    field.setText (own > 0.0 ? juce::String (own, 1) : juce::String (), juce::dontSendNotification);
    parts.ctx.surface.addAndMakeVisible (field);
    field.setBounds (box.toNearestInt ().expanded (6, 3));
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    field.onReturnKey = [safe, parts]
    {
        if (safe != nullptr)
            commitScanLayerBpmEditor (parts, true);
    };
    field.onFocusLost = field.onReturnKey;
    field.onEscapeKey = [safe, parts]
    {
        if (safe != nullptr)
            commitScanLayerBpmEditor (parts, false);
    };
    field.grabKeyboardFocus ();
}

void commitScanLayerBpmEditor (const ScanPanelParts& parts, bool commit)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto field = std::move (parts.scans.layerBpmField);
    if (field == nullptr)
        return;
    if (auto* layer = commit ? activeLayer (parts) : nullptr)
    {
        const double value = field->getText ().getDoubleValue ();
        // Kept as typed: the analysis and the playback hold it to a usable tempo where they use it.
        layer->analyzer->ownBpm = value > 0.0 ? value : -1.0;
        rescan (parts, *layer);
    }
    field->setVisible (false);
    // Called from the field's own key or focus handling: it goes after that returns.
    auto* raw = field.release ();
    juce::MessageManager::callAsync ([raw] { delete raw; });
    parts.ctx.surface.repaint ();
}

namespace
{
// A number without forced decimals: 22050, 27.5.
juce::String plainNumber (double v)
{
    if (std::abs (v - std::round (v)) < 1e-9 && std::abs (v) < 1e15)
        return juce::String ((long long) std::llround (v));
    return juce::String (v);
}
} // namespace

juce::String formatHzShort (double hz)
{
    return hz >= 1000.0 ? juce::String (hz / 1000.0, 2) + "k" : plainNumber (hz);
}

juce::String hzToNoteName (const ScanPanelParts& parts, double hz)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return parts.ctx.view.naming.noteName (
        juce::jlimit (0, 127, (int) std::lround (69.0 + 12.0 * std::log2 (hz / 440.0))));
}

void applyScanDisplayRange (const ScanPanelParts& parts, const juce::String& minText, const juce::String& maxText,
                            double nyquistHz)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& scans = parts.scans;
    const auto lo = minText.trim (), hi = maxText.trim ();
    if (lo.isEmpty () && hi.isEmpty ())
    {
        scans.displayMinHz = scans.displayMaxHz = 0.0;
        parts.ctx.surface.repaint ();
        return;
    }
    const double mn = lo.getDoubleValue (), mx = hi.getDoubleValue ();
    if (! std::isfinite (mn) || ! std::isfinite (mx) || mn < 1.0 || mn >= mx || mx > nyquistHz)
    {
        parts.ctx.edits.showNotice ("Range not applied",
                                    "Needs 1 Hz <= min < max <= " + juce::String ((long long) std::floor (nyquistHz))
                                        + " Hz (the source's Nyquist)",
                                    0.0f);
        return;
    }
    scans.displayMinHz = mn, scans.displayMaxHz = mx;
    parts.ctx.edits.showNotice ("Scan range " + juce::String (mn, 1) + " Hz (" + hzToNoteName (parts, mn) + ") to "
                                    + juce::String (mx, 1) + " Hz (" + hzToNoteName (parts, mx) + ")",
                                "Display only - clipped on the keyboard's own pitch mapping", 0.0f);
    parts.ctx.surface.repaint ();
}

juce::String scanDisplayRangeText (const ScanPanelParts& parts)
{
    const auto& scans = parts.scans;
    if (scans.displayMaxHz > scans.displayMinHz && scans.displayMinHz > 0.0)
        return formatHzShort (scans.displayMinHz) + "-" + formatHzShort (scans.displayMaxHz) + " Hz";
    return "Full";
}

juce::Colour scanLookColourAt (const scan::SpectralAnalyzer& a, float t)
{
    const auto& table = a.look.colourTable;
    if (a.gradientActive && table.size () == 1024)
        return juce::Colour (table[(size_t) juce::jlimit (0, 1023, (int) std::lround (t * 1023.0f))]);
    return juce::Colour (scan::spectralColourWithAlpha (a.layerColourMap, t, 0xff, a.look.accentColour));
}

float scanLookIntensity (const scan::SpectralAnalyzer& a, float level)
{
    const auto& look = a.look;
    if (look.useCurve)
    {
        scan::SpectralCurve curve;
        curve.useCurve = true;
        curve.points = look.curvePoints;
        return curve.evaluate (level);
    }
    return scan::spectralLevelCurve (level, look.threshold, look.fadeRange, look.brightness);
}

} // namespace quirkstave
