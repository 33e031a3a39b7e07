/*
 * Lets the pointer edit a layer's level curve and colour strip, and opens the right-press menus of
 * the curve and of the colour swatches in the layer list. A left press picks or adds a curve point
 * or colour stop and stores it in the panel state as a drag kind (4 or 5) with an index; the drag
 * handler then moves whatever that index names, so a press has to come first. Hit tests use the
 * rectangles kept in the state's hits. Points and stops are held from left to right, because their
 * index decides which ones are ends and which neighbours limit a move.
 */
#include "gui/roll/RollScanPanel.h"

#include "appearance/Theme.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/ScanLayerCalls.h"
#include "gui/roll/ScanPanelParts.h"
#include "gui/roll/ScanPanelShared.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "scan/AudioLayerSet.h"
#include "scan/SpectralAnalyzer.h"
#include "scan/SpectralImage.h"

#include <cmath>

namespace quirkstave
{

using namespace scanpanel;
using scan::spectralColour;
using scan::SpectralCurve;
using scan::SpectralLook;

namespace
{
// Compares in pixels, not in curve values, so the reach feels the same along both axes. A point
// exactly at the reach still counts, and of two equally near points the later one wins. Returns -1
// when none is in reach.
int curvePointNear (const SpectralLook& look, juce::Rectangle<float> box, float u, juce::Point<float> p, float reach)
{
    int best = -1;
    float bestDistance = reach;
    for (int i = 0; i < (int) look.curvePoints.size (); ++i)
        if (const float d = curvePointAt (box, u, look.curvePoints[(size_t) i]).getDistanceFrom (p); d <= bestDistance)
            best = i, bestDistance = d;
    return best;
}

void useCustomCurve (SpectralLook& look)
{
    // A curve already in use is left alone, since seeding it again would overwrite the user's
    // points. Otherwise the points start from the shape that threshold, fade range and brightness
    // describe.
    if (look.useCurve)
        return;
    look.curvePoints = SpectralCurve::fromLook (look.threshold, look.fadeRange, look.brightness).points;
    look.useCurve = true;
}

// The colour strip along the curve's level axis: its stops from the left (level 0) to the right.
float stripLevelAt (juce::Rectangle<float> strip, float x)
{
    // A strip starting at x 100 and 200 wide gives 0.25 for x 150. The minimum width of 1 avoids a
    // division by zero on an empty strip.
    return juce::jlimit (0.0f, 1.0f, (x - strip.getX ()) / juce::jmax (1.0f, strip.getWidth ()));
}

// Only the horizontal distance counts, as stops differ in nothing but their position along the
// strip. On a tie the later stop wins; -1 means none within reach.
int stopNear (const scan::SpectralAnalyzer& a, juce::Rectangle<float> strip, float x, float reach)
{
    int best = -1;
    float bestDistance = reach;
    for (int i = 0; i < (int) a.gradientStops.size (); ++i)
    {
        const float sx = strip.getX () + a.gradientStops[(size_t) i].position * strip.getWidth ();
        if (const float d = std::abs (sx - x); d <= bestDistance)
            best = i, bestDistance = d;
    }
    return best;
}

// Indices taken before this call may name another stop afterwards. Stops at equal positions keep
// their order.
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
        // Setting the layer's own map again is only needed while the gradient is on.
        if (a.gradientActive)
            a.setColourMap (a.layerColourMap);
        return;
    }
    if (a.gradientActive)
        return;
    // The insert succeeds only the first time for a layer id, so the stops are coloured once: a
    // stop at 0.5 takes the map's colour at level 0.5. Later switches skip the loop and leave the
    // stops' colours alone.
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
    // With neighbours at 0.2 and 0.6 an inner stop can move from 0.21 to 0.59. When the neighbours
    // are closer than 0.02 the lower bound passes the upper one, so the limits are put in order
    // below before clamping.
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
    // Held off 0 and 1, which belong to the first and last stop.
    const float x = juce::jlimit (0.01f, 0.99f, position);
    // The colour is read before the stop joins the list, so it is the one shown at that level
    // until now.
    a.gradientStops.push_back ({x, scanLookColourAt (a, x).getARGB ()});
    sortStops (a);
    // Sorting may have moved the new stop, so its index is found again by its exact position;
    // callers need it to start the drag.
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

// The order of the names must match the map numbers, because the swatch menu passes the chosen
// entry's index to setColourMap. An index outside 0 to 4 is clamped.
juce::String colourMapName (int index)
{
    static const char* const names[] = {"Inferno", "Ice", "Viridis", "Mono", "Green"};
    return names[juce::jlimit (0, 4, index)];
}

} // namespace

namespace scanpanel
{
// Turns a pixel into a curve value, level across and intensity upwards, both clamped to 0..1. The
// plot leaves 16 units free at the bottom and 2 at the top: at scale 1, a box from y 0 to 118 has
// its floor at 102 and a height of 100, so y 52 gives 0.5.
juce::Point<float> curveValueAt (juce::Rectangle<float> box, float u, juce::Point<float> p)
{
    const float floor = box.getBottom () - 16.0f * u, height = juce::jmax (1.0f, box.getHeight () - 18.0f * u);
    return {juce::jlimit (0.0f, 1.0f, (p.x - box.getX ()) / juce::jmax (1.0f, box.getWidth ())),
            juce::jlimit (0.0f, 1.0f, (floor - p.y) / height)};
}

// The inverse of curveValueAt for values in 0..1. Both must use the same margins, or a point would
// be drawn and hit somewhere other than where it was dropped.
juce::Point<float> curvePointAt (juce::Rectangle<float> box, float u, juce::Point<float> v)
{
    const float floor = box.getBottom () - 16.0f * u, height = juce::jmax (1.0f, box.getHeight () - 18.0f * u);
    return {box.getX () + v.x * box.getWidth (), floor - v.y * height};
}

// Returns true when the press landed on the strip or the curve box, even if nothing could be
// added, so the caller knows it was used. Any such press also switches the layer to its custom
// strip or custom curve.
bool pressCurveOrStrip (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    auto& a = *layer.analyzer;
    const auto& h = s.hits;
    const float u = uiScale (parts);
    const auto stripArea = h.strip.expanded (0.0f, 3.0f * u);
    if (! h.strip.isEmpty () && stripArea.contains (p))
    {
        // Comes before the stop is added, so that a new stop takes its colour from the strip's own
        // gradient and is not recoloured by the first-use step.
        setCustomStrip (s, layer, true);
        if (const int i = stopNear (a, h.strip, p.x, 4.0f * u); i >= 0)
            s.drag = 5, s.dragIndex = i;
        else if (const int added = addStripStop (a, stripLevelAt (h.strip, p.x)); added < 0)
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
    if (const int i = curvePointNear (look, h.curveBox, u, p, 10.0f * u); i >= 0)
        s.drag = 4, s.dragIndex = i;
    else if (look.curvePoints.size () <= 15)
    {
        const auto v = curveValueAt (h.curveBox, u, p);
        look.curvePoints.push_back (v);
        std::stable_sort (look.curvePoints.begin (), look.curvePoints.end (),
                          [] (auto x, auto y) { return x.x < y.x; });
        // After the sort the new point is looked up at the pixel place of its stored value, not at
        // the pointer: the value may have been clamped, for instance by a press in the bottom
        // margin.
        s.drag = 4, s.dragIndex = curvePointNear (look, h.curveBox, u, curvePointAt (h.curveBox, u, v), 0.5f);
    }
    relook (layer);
    return true;
}

// Any drag kind other than 5 is handled as a curve point, so this is meant for drags 4 and 5 only.
void dragCurveOrStrip (const ScanPanelParts& parts, ScanPanelState& s, AudioLayer& layer, juce::Point<float> p)
{
    auto& a = *layer.analyzer;
    if (s.drag == 5)
    {
        // A stop stays put, and its click still opens its colour, until the pointer has gone more
        // than 3 px along the strip.
        if (! s.dragMoved && std::abs (p.x - s.dragFrom.x) <= 3.0f)
            return;
        s.dragMoved = true;
        moveStripStop (a, s.dragIndex, stripLevelAt (s.hits.strip, p.x));
        return;
    }
    s.dragMoved = true;
    auto& points = a.look.curvePoints;
    // The index dates from the press, so it is checked against the points that exist now.
    if (s.dragIndex < 0 || s.dragIndex >= (int) points.size ())
        return;
    const auto box = s.hits.curveBox;
    const int k = s.dragIndex, last = (int) points.size () - 1;
    if (k > 0 && k < last && ! box.expanded (18.0f * uiScale (parts)).contains (p))
    {
        // An inner point dragged well out of the box goes; the two ends always stay.
        points.erase (points.begin () + k);
        // Ends the drag, since the old index now names the next point, which would otherwise start
        // following the pointer.
        s.drag = 0, s.dragIndex = -1;
        relook (layer);
        parts.ctx.edits.showToast ("Point removed", 4000);
        parts.ctx.surface.repaint ();
        return;
    }
    // The ends keep the curve's edges; an inner point stays between its neighbours.
    auto v = curveValueAt (box, uiScale (parts), p);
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
        const int i = stopNear (a, h.strip, p.x, 4.0f * u);
        // Tested before the strip is switched on, so a right press on an end stop or on empty
        // strip changes nothing, though it is still taken.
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
    // While the simple mapping is in use there are no custom points to offer, so the menu only has
    // the reset entry.
    const int i = a.look.useCurve ? curvePointNear (a.look, h.curveBox, u, p, 10.0f * u) : -1;
    if (i >= 0)
    {
        const auto& v = a.look.curvePoints[(size_t) i];
        // Level 0..1 is shown as -90..0 dB: a point at (0.5, 0.75) reads "-45 dB -> 75 %".
        menu.addSectionHeader ("Point " + juce::String (i + 1) + ": "
                               + juce::String (juce::roundToInt (v.x * 90.0f - 90.0f)) + " dB -> "
                               + juce::String (juce::roundToInt (v.y * 100.0f)) + " %");
        menu.addItem (1, "Remove point", a.look.curvePoints.size () > 2);
    }
    menu.addItem (2, "Reset to simple curve");
    juce::Component::SafePointer<juce::Component> safe (&parts.ctx.surface);
    // The menu answers later, so the callback keeps the id and looks the layer up again instead of
    // holding a reference to one that may be gone.
    const int id = layer.id;
    parts.menus.showMenu (menu, RollMenus::Kind::scanPanel,
                          [safe, parts, id, i] (int result)
                          {
                              auto* set = safe != nullptr ? layerSet (parts) : nullptr;
                              auto* l = set != nullptr ? set->findLayer (id) : nullptr;
                              if (l == nullptr)
                                  return;
                              auto& look = l->analyzer->look;
                              // The points may have changed while the menu was open, so the index
                              // and the minimum of two points are checked again.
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

// Returns true for a press on any row's swatch, even when its layer no longer exists, and false
// elsewhere.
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
                                          // Marks the strip as already coloured, so that turning
                                          // it off and on again keeps the copied colours instead
                                          // of taking that layer's map.
                                          scanPanelState (parts.scans).stripsMade.insert (other->id);
                                      }
                              safe->repaint ();
                          });
    return true;
}

} // namespace scanpanel

} // namespace quirkstave
