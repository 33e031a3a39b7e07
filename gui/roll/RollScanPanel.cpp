/*
 * Carries out the Scan panel's actions on the layers: selecting, removing, soloing, slider moves,
 * the inline BPM field and the displayed frequency band. The panel's record is made on first use
 * and hangs on RollScanLayers, which the functions reach through ScanPanelParts. A change of tempo
 * loads the file again and restarts the tick, while a change of look asks the analyser for a new
 * picture. The functions at the end give the colour and strength the present look assigns to a
 * level.
 */
#include "gui/roll/RollScanPanel.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollScanLayers.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/ScanLayerCalls.h"
#include "gui/roll/ScanPanelParts.h"
#include "gui/roll/ScanPanelShared.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "scan/AudioLayerSet.h"
#include "scan/SpectralAnalyzer.h"
#include "scan/SpectralImage.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

using namespace scanpanel;

// Makes the record on the first call, and only then reads the snap setting; later calls return the
// same record. Code that must not create it tests scans.panel for null instead.
ScanPanelState& scanPanelState (RollScanLayers& scans)
{
    if (scans.panel == nullptr)
    {
        scans.panel = std::make_shared<ScanPanelState> ();
        scans.panel->anchorSnap = AppSettings::instance ().scanAnchorSnap;
    }
    return *scans.panel;
}

namespace scanpanel
{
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

// The tick may have come to rest since the last scan; it is restarted so that finishScans follows
// this load to its end.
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
    // The active pointer and the extraction are touched only when the set accepted the id.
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
    // The set goes first, then the refresh: until that runs, activeAnalyzer may still point into
    // the removed layer.
    set->removeLayer (id);
    parts.scans.refreshActiveScanLayer ();
    // With the last layer gone the monitor goes back to the instruments, as in clearActiveScan.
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
    // One pass sets the chosen layer and clears the others, so at most one is soloed. With on
    // false it clears them all.
    for (const auto& l : set->getLayers ())
        l->soloed = on && l.get () == &layer;
    // A hidden layer is shown when it is soloed; ending the solo does not hide it again.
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
    // A track from 100 with a width of 200 gives 0.25 at x = 150, and points outside it give 0 or
    // 1. A width below 1 counts as 1, so an empty track does not divide by zero.
    return juce::jlimit (0.0f, 1.0f, (x - track.getX ()) / juce::jmax (1.0f, track.getWidth ()));
}

bool needsLayer (Slider which)
{
    return which != Slider::traceSmooth && which != Slider::traceQuant && which != Slider::none;
}

// f is the slider's position from 0 to 1, and each case stretches it to its own range. The cases
// that change the look ask for a new picture; the trace values, the level and the opacity do not
// need one.
void applySlider (const ScanPanelParts& parts, ScanPanelState& s, Slider which, float f, int layerId)
{
    auto* layer = activeLayer (parts);
    if (layer == nullptr && needsLayer (which))
        return;
    auto& look = layer->analyzer->look;
    switch (which)
    {
        case Slider::threshold:
            // While the curve is on, scanLookIntensity ignores threshold and brightness, so moving
            // either slider switches it off. The threshold runs from -90 to 0, with -45 in the
            // middle.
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
            // Rounds to one of four steps: 0.1 gives 0, 0.5 gives 2 and 1 gives 3.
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
            // The opacity belongs to the layer whose id was passed, which need not be the active
            // one.
            if (auto* set = layerSet (parts))
                if (auto* l = set->findLayer (layerId))
                    setOpacity (parts, *l, f);
            break;
        case Slider::none:
            break;
    }
}

} // namespace scanpanel

// The field is laid over the panel's BPM hit area, so nothing opens while that area is still
// empty.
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
    // A layer without a tempo of its own holds -1 and gets an empty field.
    field.setText (own > 0.0 ? juce::String (own, 1) : juce::String (), juce::dontSendNotification);
    parts.ctx.surface.addAndMakeVisible (field);
    field.setBounds (box.toNearestInt ().expanded (6, 3));
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    // The surface is tested before parts is used, as parts refers to objects that may go with it.
    // Losing the focus shares this handler, so a click elsewhere commits like Return, and Escape
    // alone discards.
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
    // The field is taken out of its owner before anything else. Hiding it further down can take
    // its focus away and call this function again, and that second call then finds null and
    // returns.
    auto field = std::move (parts.scans.layerBpmField);
    if (field == nullptr)
        return;
    if (auto* layer = commit ? activeLayer (parts) : nullptr)
    {
        // An empty field or a 0 reads as 0 and is stored as -1, which removes the layer's own
        // tempo.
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
    // The upper bound keeps the rounded value well within a long long.
    if (std::abs (v - std::round (v)) < 1e-9 && std::abs (v) < 1e15)
        return juce::String ((long long) std::llround (v));
    return juce::String (v);
}
} // namespace

juce::String formatHzShort (double hz)
{
    // 22050 becomes "22.05k" and 440 stays "440".
    return hz >= 1000.0 ? juce::String (hz / 1000.0, 2) + "k" : plainNumber (hz);
}

juce::String hzToNoteName (const ScanPanelParts& parts, double hz)
{
    // Note 69 is 440 Hz and an octave is 12 notes: 880 Hz gives 81, and 22050 Hz gives 137, above
    // the last MIDI note. hz has to be above 0 for the logarithm.
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Unclamped: a band up to the Nyquist limit reaches past the keyboard's last key.
    return parts.ctx.view.naming.noteName ((int) std::lround (69.0 + 12.0 * std::log2 (hz / 440.0)));
}

void applyScanDisplayRange (const ScanPanelParts& parts, const juce::String& minText, const juce::String& maxText,
                            double nyquistHz)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& scans = parts.scans;
    const auto lo = minText.trim (), hi = maxText.trim ();
    // Two empty texts bring back the whole range, which both limits at 0 stand for.
    if (lo.isEmpty () && hi.isEmpty ())
    {
        scans.displayMinHz = scans.displayMaxHz = 0.0;
        parts.ctx.surface.repaint ();
        return;
    }
    const double mn = lo.getDoubleValue (), mx = hi.getDoubleValue ();
    // An empty text reads as 0, so a range with one side missing is refused here too: a minimum of
    // 0 is below 1, and a maximum of 0 is not above the minimum. The finite test is needed because
    // a NaN would pass the comparisons. On refusal the former range stays.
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
    // A band from 27.5 to 22050 reads "27.5-22.05k Hz".
    if (scans.displayMaxHz > scans.displayMinHz && scans.displayMinHz > 0.0)
        return formatHzShort (scans.displayMinHz) + "-" + formatHzShort (scans.displayMaxHz) + " Hz";
    return "Full";
}

juce::Colour scanLookColourAt (const scan::SpectralAnalyzer& a, float t)
{
    const auto& table = a.look.colourTable;
    // The size is tested because the index can reach 1023. t from 0 to 1 covers the table, with
    // 0.5 rounding to entry 512, and values outside are held to the ends.
    if (a.gradientActive && table.size () == 1024)
        return juce::Colour (table[(size_t) juce::jlimit (0, 1023, (int) std::lround (t * 1023.0f))]);
    return juce::Colour (scan::spectralColourWithAlpha (a.layerColourMap, t, 0xff, a.look.accentColour));
}

float scanLookIntensity (const scan::SpectralAnalyzer& a, float level)
{
    const auto& look = a.look;
    // The curve replaces threshold, fade range and brightness altogether; the two ways are not
    // combined.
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
