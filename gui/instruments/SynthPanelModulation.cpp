/*
 * Manages the panel's modulation routes and its lower card: it names sources and targets, builds
 * the menus that edit routes, starts drags on handles, grips and pads, and paints the macro knobs,
 * response pads and drag cable. Painting stores the rectangles and knob centres that the mouse
 * code then tests, so a control can be hit only after it has been painted. Menu items carry the
 * route or target in their number, which onRouteMenuResult takes apart again. A pad's curve, its
 * handles and its drag all rest on the same formulas, so a change to one has to be made in the
 * others.
 */
#include "gui/instruments/BuiltInSynthPanel.h"
#include "gui/instruments/InstrumentPanelHelpers.h"
#include "gui/kit/IconPaths.h"
#include "gui/kit/UiFonts.h"
#include "instruments/BuiltInSynth.h"

#include <cmath>

namespace quirkstave
{
namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
const char* const moveIcon = "M12 2v20 M2 12h20 M5 9l-3 3 3 3 M9 5l3-3 3 3 M15 19l-3 3-3-3 M19 9l3 3-3 3";

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Adding 0.5 and rounding down
// alone would turn -2.5 into -2 and show inverted depths differently.
int roundHalfAway (double v)
{
    return (int) (v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5));
}

// A bipolar route that is switched off at depth 0.5 reads "(50%, bi, off)". The leading spaces set
// it apart from the name it is appended to.
juce::String routeSummary (const SynthModRoute& r)
{
    return "  (" + juce::String (roundHalfAway (100.0 * r.depth)) + "%" + (r.bipolar ? ", bi" : "")
           + (r.enabled ? "" : ", off") + ")";
}
} // namespace

// Connects a knob id with the target number used in routes, and gives -1 for a knob that cannot be
// modulated. No two knobs share a target. paintHighlights lists the same eight knobs by hand, so a
// new case here needs an entry there.
int BuiltInSynthPanel::knobModTarget (int knob) noexcept
{
    switch (knob)
    {
        case 3:
            return 6;
        case 7:
            return 3;
        case 8:
            return 4;
        case 9:
            return 5;
        case 15:
            return 0;
        case 16:
            return 1;
        case 17:
            return 2;
        case 18:
            return 7;
        default:
            return -1;
    }
}

// Target numbers fall into separate ranges, each with its own table or formula. A number outside
// them still gets a readable text, so a route with an unknown target can be listed and removed.
juce::String BuiltInSynthPanel::modTargetName (int t)
{
    static const char* const first[] = {"Cutoff", "Resonance", "Drive",      "Detune",     "Blend",
                                        "Width",  "Level",     "Filter Mix", "WT Position"};
    static const char* const pitch[] = {"Pitch A", "Pitch B", "Shape A", "Shape B", "Cross A", "Cross B"};
    if (t >= 0 && t <= 8)
        return first[t];
    static const char* const others[] = {"WT Position B", "Detune B", "Level A", "Level B",   "Sub Level",
                                         "Noise Level",   "Pan A",    "Pan B",   "Voice Pan", "Sub Pan",
                                         "Noise Pan",     "Blend B",  "Width B"};
    if (t >= 22 && t <= 27)
        return pitch[t - 22];
    if (t >= 9 && t <= 21)
        return others[t - 9];
    if (t >= 64 && t <= 159)
    {
        // Each effect slot has eight parameters, the first four in one block of 48 numbers and the
        // rest in the next. Target 118 is 54 into the range: 54 % 48 / 4 is slot 1 and the
        // parameter is 4 + 2, so it reads "Voice FX 2 P7". Slots 6 to 11 are the master ones.
        const int slot = ((t - 64) % 48) / 4, parameter = 4 * (t >= 112 ? 1 : 0) + (t - 64) % 4;
        return juce::String (slot < 6 ? "Voice FX " : "Master FX ") + juce::String (slot % 6 + 1) + " P"
               + juce::String (parameter + 1);
    }
    return "Target " + juce::String (t);
}

// The position in the table is the source number stored in routes, so entries must not be
// reordered.
juce::String BuiltInSynthPanel::modSourceName (int s)
{
    static const char* const names[] = {"Macro 1",  "Macro 2", "Macro 3",    "Macro 4", "Velocity",
                                        "Pressure", "Slide",   "Filter Env", "LFO",     "LFO 2",
                                        "LFO 3",    "LFO 4",   "Amp Env",    "Pan Lane"};
    if (s >= 0 && s <= 13)
        return names[s];
    return "Source " + juce::String (s);
}

// The four macros share one colour. Velocity, pressure and slide have the same colours as their
// pads in drawPad, and the remaining sources share the last one.
juce::Colour BuiltInSynthPanel::modSourceColour (int s) noexcept
{
    if (s >= 0 && s <= 3)
        return juce::Colour (0xffec4899);
    if (s == 4)
        return juce::Colour (0xffeab308);
    if (s == 5)
        return juce::Colour (0xfff97316);
    if (s == 6)
        return juce::Colour (0xff8b5cf6);
    return juce::Colour (0xff38bdf8);
}

// Returns indices in route order, the order in which drawKnob numbers its rings, so entry 1
// belongs to the second ring. Disabled routes are included, as they have rings too. The indices
// hold only until a route is removed.
std::vector<int> BuiltInSynthPanel::routesForTarget (int target) const
{
    std::vector<int> found;
    if (engine != nullptr)
    {
        const auto& routes = engine->modRoutes ();
        for (size_t i = 0; i < routes.size (); ++i)
            if (routes[i].target == target)
                found.push_back ((int) i);
    }
    return found;
}

// Names the target if velocity has exactly one, otherwise gives a count. It counts routes and not
// distinct targets, so two routes to the same knob read as two.
juce::String BuiltInSynthPanel::velocityTargetText () const
{
    if (engine == nullptr)
        return "NOT MAPPED";
    int count = 0, single = -1;
    // Unlike the rings, this passes over disabled routes.
    for (const auto& r : engine->modRoutes ())
        if (r.enabled && r.source == 4)
        {
            ++count;
            single = r.target;
        }
    // Velocity can also reach the cutoff through a setting of its own, which counts as one more
    // route to target 0. The setting together with a route to the level reads "-> 2 TARGETS".
    if (engine->getSettings ().velocityToCutoff.load (relaxed) > 1.0e-6)
    {
        ++count;
        single = 0;
    }
    if (count == 0)
        return "NOT MAPPED";
    if (count == 1)
        return "-> " + modTargetName (single).toUpperCase ();
    return "-> " + juce::String (count) + " TARGETS";
}

//==============================================================================
juce::PopupMenu BuiltInSynthPanel::buildRouteItems (int r) const
{
    juce::PopupMenu m;
    // An index that no longer fits the list gives an empty menu.
    if (engine == nullptr || r < 0 || r >= (int) engine->modRoutes ().size ())
        return m;
    const auto& route = engine->modRoutes ()[(size_t) r];
    // Each route has ten numbers starting at 1000, with the action in the last digit: removing
    // route 3 is 1031. A new action must use a free digit below 10 and be handled in
    // onRouteMenuResult.
    const int b = 1000 + 10 * r;
    m.addItem (b + 7, "Enabled", true, route.enabled);
    m.addItem (b + 2, "Bipolar (swing around knob)", true, route.bipolar);
    m.addItem (b + 3, "Invert depth");
    m.addItem (b + 4, "Depth 25%");
    m.addItem (b + 5, "Depth 50%");
    m.addItem (b + 6, "Depth 100%");
    m.addSeparator ();
    m.addItem (b + 1, "Remove");
    return m;
}

// Lists the routes that leave the source, each with a submenu of actions, then the targets it can
// be assigned to. buildKnobMenu is the same seen from the target.
juce::PopupMenu BuiltInSynthPanel::buildSourceMenu (int source) const
{
    juce::PopupMenu m;
    bool any = false;
    if (engine != nullptr)
    {
        const auto& routes = engine->modRoutes ();
        for (size_t i = 0; i < routes.size (); ++i)
            if (routes[i].source == source)
            {
                m.addSubMenu ("-> " + modTargetName (routes[i].target) + routeSummary (routes[i]),
                              buildRouteItems ((int) i));
                any = true;
            }
    }
    if (any)
        m.addSeparator ();
    juce::PopupMenu assign;
    // Assignable targets are 0 to 27 and become items 200 to 227. Effect parameters have names but
    // are not offered here.
    for (int t = 0; t <= 27; ++t)
        assign.addItem (200 + t, modTargetName (t));
    m.addSubMenu ("Assign to", assign);
    return m;
}

juce::PopupMenu BuiltInSynthPanel::buildKnobMenu (int target) const
{
    juce::PopupMenu m;
    // A line of information, disabled so that it cannot be chosen. Its number would otherwise be
    // read as an action on route 800.
    m.addItem (9000, "Per-voice: MPE pressure / slide / velocity modulate each note", false);
    m.addSeparator ();
    bool any = false;
    if (engine != nullptr)
    {
        const auto& routes = engine->modRoutes ();
        for (size_t i = 0; i < routes.size (); ++i)
            if (routes[i].target == target)
            {
                m.addSubMenu (modSourceName (routes[i].source) + routeSummary (routes[i]), buildRouteItems ((int) i));
                any = true;
            }
    }
    if (any)
        m.addSeparator ();
    juce::PopupMenu by;
    // The sources offered for a knob are the macros, velocity, pressure, slide and the first LFO.
    // Routes from other sources still appear in the list above if they exist.
    const int sources[] = {0, 1, 2, 3, 4, 5, 6, 8};
    for (int s : sources)
        by.addItem (100 + s, modSourceName (s));
    m.addSubMenu ("Modulate by", by);
    return m;
}

// The target or source the menu was opened for travels with it, because an assignment item holds
// only the other half of the route. -1 stands for the half that is not known.
void BuiltInSynthPanel::showRouteMenu (const juce::PopupMenu& menu, int target, int source)
{
    showMenu (menu, target, source);
}

void BuiltInSynthPanel::showSourceMenu (int source)
{
    showRouteMenu (buildSourceMenu (source), -1, source);
}

// Applies the chosen item to the engine. The number's range decides the meaning: 100 to 199 picks
// a source, 200 to 299 a target, and from 1000 on a route and an action.
void BuiltInSynthPanel::onRouteMenuResult (int result, juce::Component::SafePointer<BuiltInSynthPanel> panel,
                                           int target, int source)
{
    // Zero means that the menu was dismissed. The panel may have been deleted while it was open,
    // in which case the safe pointer is null, so it has to be tested before its engine.
    if (result == 0 || panel == nullptr || panel->engine == nullptr)
        return;
    auto& e = *panel->engine;
    // Item 206 from the menu of source 4 adds velocity to level. New routes start one-sided at
    // half depth.
    if (result >= 200 && result <= 299 && source >= 0)
        e.addModRoute (source, result - 200, 0.5, false);
    else if (result >= 100 && result <= 199 && target >= 0)
        e.addModRoute (result - 100, target, 0.5, false);
    else if (result >= 1000)
    {
        // Undoes the numbering of buildRouteItems: 1042 is route 4, action 2, which flips bipolar.
        const int r = (result - 1000) / 10, op = (result - 1000) % 10;
        // The list may have become shorter while the menu was open.
        if (r >= (int) e.modRoutes ().size ())
            return;
        // A copy, so the values read here do not depend on what the calls below do to the list.
        const auto route = e.modRoutes ()[(size_t) r];
        // The fixed depths keep the route's direction: choosing 25% on a depth of -0.8 gives
        // -0.25. A depth of zero counts as positive.
        const double sign = route.depth < 0.0 ? -1.0 : 1.0;
        switch (op)
        {
            case 1:
                e.removeModRoute (r);
                break;
            case 2:
                e.setModRouteBipolar (r, ! route.bipolar);
                break;
            case 3:
                e.setModRouteDepth (r, -route.depth);
                break;
            case 4:
                e.setModRouteDepth (r, 0.25 * sign);
                break;
            case 5:
                e.setModRouteDepth (r, 0.5 * sign);
                break;
            case 6:
                e.setModRouteDepth (r, 1.0 * sign);
                break;
            case 7:
                e.setModRouteEnabled (r, ! route.enabled);
                break;
            default:
                return;
        }
    }
    else
        return;
    // Reached only after a change was requested; the early returns above leave the panel as it is.
    panel->repaint ();
}

//==============================================================================
void BuiltInSynthPanel::updateHoveredSource ()
{
    // Later tests overrule earlier ones, so a grip under the mouse wins over a hovered macro knob.
    // Knob ids 19 to 22 stand for macros 0 to 3.
    int s = -1;
    if (hoveredId >= 19 && hoveredId <= 22)
        s = hoveredId - 19;
    // An unpainted grip is empty, but widening it would still give a small square at the origin
    // that could catch the mouse, hence the emptiness test.
    for (int i = 0; i < 4; ++i)
        if (! macroGrips[(size_t) i].isEmpty () && macroGrips[(size_t) i].expanded (3.0f).contains (mouse))
            s = i;
    // Source grips are ordered velocity, pressure, slide, so adding 4 gives the source number.
    for (int i = 0; i < 3; ++i)
        if (! sourceGrips[(size_t) i].isEmpty () && sourceGrips[(size_t) i].expanded (3.0f).contains (mouse))
            s = 4 + i;
    hoveredSource = s;
}

// Returns true if the press has been used up and false to leave it to the caller. An engine must
// be present. Handles are tested first, then grips and pads, and last the space around the knobs,
// so the more exact target wins.
bool BuiltInSynthPanel::modulationMouseDown (const juce::MouseEvent&, juce::Point<float> p, bool right)
{
    const auto& routes = engine->modRoutes ();
    for (const auto& h : routeHandles)
        if (p.getDistanceFrom ({h.x, h.y}) <= 8.0f)
        {
            // Handles date from the last painting and routes may have gone since, so the index is
            // checked again. The press is used up even if the route no longer exists.
            if (h.route >= 0 && h.route < (int) routes.size ())
            {
                if (right)
                    showRouteMenu (buildRouteItems (h.route), -1, -1);
                else
                {
                    depthDragRoute = h.route;
                    depthDragStart = p;
                    // The depth at the press is kept together with the starting point, so a drag
                    // can be worked out from the whole distance moved instead of adding up small
                    // steps.
                    depthAtPress = routes[(size_t) h.route].depth;
                    hoveredId = -1;
                }
            }
            return true;
        }

    if (! right)
    {
        for (int i = 0; i < 3; ++i)
            if (! sourceGrips[(size_t) i].isEmpty () && sourceGrips[(size_t) i].expanded (3.0f).contains (p))
            {
                draggedSource = 4 + i;
                dragPoint = p;
                hoveredId = -1;
                repaint ();
                return true;
            }
        for (int i = 0; i < 4; ++i)
            if (! pads[(size_t) i].isEmpty () && pads[(size_t) i].contains (p))
            {
                padDrag = i;
                const auto& r = pads[(size_t) i];
                const float fraction = (p.x - r.getX ()) / std::max (r.getWidth (), 1.0f);
                // A pad has two things to drag, and the side of the press picks one. The velocity
                // pad has its end handle on the left, the others on the right. A press 80 into a
                // pad 100 wide takes the end handle on pressure but the curve on velocity.
                padEndHandle = i == 3 ? fraction < 0.3f : fraction > 0.7f;
                hoveredId = -1;
                // Applied at once, so a click without movement already sets the value.
                applyPadDrag (p);
                repaint ();
                return true;
            }
        for (int i = 0; i < 4; ++i)
            if (! macroGrips[(size_t) i].isEmpty () && macroGrips[(size_t) i].expanded (2.0f).contains (p))
            {
                draggedSource = i;
                dragPoint = p;
                hoveredId = -1;
                repaint ();
                return true;
            }
    }
    else
    {
        for (int i = 0; i < 4; ++i)
            if (! macroGrips[(size_t) i].isEmpty () && macroGrips[(size_t) i].expanded (3.0f).contains (p))
            {
                showSourceMenu (i);
                return true;
            }
        for (int i = 0; i < 3; ++i)
            if (! sourceGrips[(size_t) i].isEmpty () && sourceGrips[(size_t) i].expanded (3.0f).contains (p))
            {
                showSourceMenu (4 + i);
                return true;
            }
        // Velocity, pressure, slide pads: 3, 0, 1.
        const int padSources[][2] = {{3, 4}, {0, 5}, {1, 6}};
        // The pan pad is missing because it is no source; a right press on it goes on to the knob
        // test.
        for (const auto& ps : padSources)
            if (! pads[(size_t) ps[0]].isEmpty () && pads[(size_t) ps[0]].contains (p))
            {
                showSourceMenu (ps[1]);
                return true;
            }
    }

    const int k = knobAt (p);
    if (right && k >= 0)
    {
        const int t = knobModTarget (k);
        // A knob that can be modulated lists its routes. The macro knobs cannot be, but are
        // sources themselves, so they show where they lead. Other knobs just get a line saying
        // that they are global.
        if (t >= 0)
            showRouteMenu (buildKnobMenu (t), t, -1);
        else if (k >= 19 && k <= 22)
            showSourceMenu (k - 19);
        else
        {
            juce::PopupMenu m;
            m.addItem (9000, "Global parameter - one value for all voices", false);
            showRouteMenu (m, -1, -1);
        }
        return true;
    }
    if (! right && k >= 0 && knobModTarget (k) >= 0)
    {
        const float distance = p.getDistanceFrom (knobCentre (k));
        const auto onTarget = routesForTarget (knobModTarget (k));
        // The band covers the three rings and starts outside the dial, so presses closer in still
        // turn the knob. This lets a depth be dragged from anywhere on a ring, not just by its
        // handle.
        if (distance > 26.0f && distance < 38.0f && ! onTarget.empty ())
        {
            // Finds the nearest ring: a distance of 33 gives 5 / 3.4 = 1.47, so ring 1. If there
            // are fewer routes than that, the last one is taken.
            const int ring = juce::jlimit (0, 2, roundHalfAway ((distance - 28.0f) / 3.4f));
            const int route = ring < (int) onTarget.size () ? onTarget[(size_t) ring] : onTarget.back ();
            depthDragRoute = route;
            depthDragStart = p;
            depthAtPress = routes[(size_t) route].depth;
            hoveredId = -1;
            return true;
        }
    }
    return false;
}

// Turns a point on the active pad into a setting by solving the formulas of padCurve backwards, so
// that the curve passes under the pointer as far as the limits allow.
void BuiltInSynthPanel::applyPadDrag (juce::Point<float> p)
{
    if (padDrag < 0 || padDrag > 3)
        return;
    const auto& r = pads[(size_t) padDrag];
    // The inverse of padPoint, with the same margin of 6. Only v is limited here; u can leave 0 to
    // 1 during a drag and is limited where a logarithm needs it.
    const double u = (p.x - r.getX () - 6.0) / (r.getWidth () - 12.0);
    const double v = juce::jlimit (0.0, 1.0, 1.0 - (p.y - r.getY () - 6.0) / (r.getHeight () - 12.0));
    const auto& s = engine->getSettings ();
    if (padDrag == 0 || padDrag == 1)
    {
        const bool pressure = padDrag == 0;
        // At full input the curve equals its depth whatever its shape, so the end handle sets the
        // depth directly.
        if (padEndHandle)
        {
            if (pressure)
                engine->setPressureToCutoff (v);
            else
                engine->setSlideToCutoff (v);
            return;
        }
        // The condition selects one of two references and loads from it, as an atomic itself
        // cannot be copied.
        const double depth = (pressure ? s.pressureToCutoff : s.slideToCutoff).load (relaxed);
        // With almost no depth the curve is flat and its shape cannot be told from a point, so it
        // is left alone.
        if (depth <= 0.02)
            return;
        // Solves v = depth * u^curve for the exponent. A depth of 0.8 with u 0.5 and v 0.2 gives
        // ln 0.25 / ln 0.5 = 2. The inner limits keep both logarithms finite and the divisor away
        // from zero.
        const double curve = juce::jlimit (0.3, 3.5,
                                           std::log (juce::jlimit (0.01, 0.999, v / std::max (depth, 0.02)))
                                               / std::log (juce::jlimit (0.02, 0.98, u)));
        if (pressure)
            engine->setPressureCurve (curve);
        else
            engine->setSlideCurve (curve);
    }
    else if (padDrag == 2)
        engine->setPan (2.0 * v - 1.0);
    else if (padEndHandle)
        engine->setVelocityAmount (1.0 - v);
    else
    {
        // The velocity curve is shaped by how far it drops below 1, so without an amount there is
        // nothing to bend.
        const double amount = s.velocityAmount.load (relaxed);
        if (amount <= 0.02)
            return;
        // This is u raised to the curve. An amount of 0.8 and a v of 0.4 give 1 - 0.6 / 0.8 =
        // 0.25, and at u 0.5 the exponent is again 2.
        const double e = 1.0 - (1.0 - v) / amount;
        const double uc = juce::jlimit (0.02, 0.98, u);
        // Outside this range no exponent reaches the pointer, so the last curve stays.
        if (e > 0.001 && e < 0.999)
            engine->setVelocityCurve (juce::jlimit (0.3, 3.5, std::log (e) / std::log (uc)));
    }
}

//==============================================================================
void BuiltInSynthPanel::drawSubHeading (juce::Graphics& g, const juce::String& text, float x)
{
    if (! drawsStill ())
        return;
    g.setColour (juce::Colour (0xff5b6c84));
    g.setFont (scaledUiFont (makeUiFont (8.0f)));
    g.drawText (text, juce::Rectangle<float> (x, 614.0f, 160.0f, 10.0f), juce::Justification::centredLeft, true);
}

// The caller stores the rectangle itself, so a grip can still be hit after a pass that draws
// nothing here.
void BuiltInSynthPanel::drawGrip (juce::Graphics& g, juce::Rectangle<float> grip, bool active, juce::uint32 activeFill)
{
    if (! drawsStill ())
        return;
    g.setColour (juce::Colour (active ? activeFill : 0x12ffffffu));
    g.fillRoundedRectangle (grip, 3.5f);
    drawIconPath (g, moveIcon, grip.reduced (2.0f), active ? juce::Colours::white : juce::Colour (0xff8496ad), 2.4f);
}

// Paints the card at fixed panel coordinates. Its knobs have ids 19 to 23, so the oscillator,
// unison, envelope and filter sections must have been painted before it.
void BuiltInSynthPanel::paintModulationCard (juce::Graphics& g)
{
    if (drawsStill ())
    {
        const juce::Rectangle<float> card (8.0f, 584.0f, 944.0f, 150.0f);
        fillVerticalGradient (g, card, juce::Colour (0xff0d1322), juce::Colour (0xff0a0e18), view.pixel (), 8.0f);
        g.setColour (juce::Colour (0xff242f47));
        g.drawRoundedRectangle (card.reduced (0.5f), 8.0f, 1.0f);
        g.setColour (juce::Colour (0xffa78bfa));
        g.fillRoundedRectangle (20.0f, 591.0f, 3.0f, 10.0f, 1.5f);
        g.setColour (juce::Colour (0xffa8b8ce));
        g.setFont (scaledUiFont (makeUiFont (11.5f)));
        g.drawText ("MODULATION", juce::Rectangle<float> (30.0f, 586.0f, 914.0f, 20.0f),
                    juce::Justification::centredLeft, true);
    }

    drawSubHeading (g, "MACROS", 26.0f);
    // drawKnob takes the colour of its value arc from this member, so it must be set before the
    // knobs and again before the glide knob.
    accent = 0xffec4899;
    for (int i = 0; i < 4; ++i)
    {
        const float x = 52.0f + 62.0f * (float) i;
        // drawKnob adds 26 to the row, so the dials end up centred at 672.
        drawKnobById (g, x, 672.0f - 26.0f, 19 + i, "MACRO " + juce::String (i + 1));
        const juce::Rectangle<float> grip (x + 26.0f, 698.0f, 12.0f, 12.0f);
        // Stored in both passes, for the hover test and for the start of the drag cable.
        macroGrips[(size_t) i] = grip;
        drawGrip (g, grip, grip.expanded (3.0f).contains (mouse) || draggedSource == i, 0x59ec4899);
    }
    if (drawsStill ())
    {
        g.setColour (juce::Colour (0x14ffffffu));
        g.fillRect (273.0f, 616.0f, 1.0f, 106.0f);
    }
    drawPad (g, 0, 304.0f);
    drawPad (g, 1, 420.0f);
    drawPad (g, 2, 536.0f);
    drawPad (g, 3, 652.0f);
    if (drawsStill ())
    {
        g.setColour (juce::Colour (0x14ffffffu));
        g.fillRect (764.0f, 616.0f, 1.0f, 106.0f);
    }
    drawSubHeading (g, "PORTA", 830.0f);
    accent = 0xff8496ad;
    drawKnobById (g, 856.0f, 672.0f - 26.0f, 23, "GLIDE");
}

// Maps input u and output v, both 0 to 1, into the pad with a margin of 6 and v pointing up. On a
// pad of 100 by 96, u 0.5 and v 1 lie 50 across and 6 down. applyPadDrag has the inverse written
// out.
juce::Point<float> BuiltInSynthPanel::padPoint (juce::Rectangle<float> r, double u, double v) noexcept
{
    return {r.getX () + 6.0f + (r.getWidth () - 12.0f) * (float) u,
            r.getY () + 6.0f + (1.0f - (float) v) * (r.getHeight () - 12.0f)};
}

// Gives the output a pad shows for an input from 0 to 1. The curve, the star handles and the voice
// dots all come from here, which keeps them on one line.
double BuiltInSynthPanel::padCurve (int pad, double u) const
{
    const auto& s = engine->getSettings ();
    switch (pad)
    {
        case 0:
            return s.pressureToCutoff.load (relaxed) * std::pow (u, s.pressureCurve.load (relaxed));
        case 1:
            return s.slideToCutoff.load (relaxed) * std::pow (u, s.slideCurve.load (relaxed));
        case 2:
            // Pan shifts the voice's own position and the sum stops at the sides. An input of 0.75
            // with a pan of 0.25 gives 0.5 + 0.25 = 0.75, drawn at 0.875.
            return (juce::jlimit (-1.0, 1.0, (u - 0.5) * 2.0 + juce::jlimit (-1.0, 1.0, s.pan.load (relaxed))) + 1.0)
                   / 2.0;
        default:
            // Amount sets how far soft notes fall below full level: at 0 the line is flat at 1,
            // and at zero input the output is 1 less the amount.
            return 1.0 - (1.0 - std::pow (u, s.velocityCurve.load (relaxed))) * s.velocityAmount.load (relaxed);
    }
}

void BuiltInSynthPanel::drawPadFrame (juce::Graphics& g, juce::Rectangle<float> r)
{
    const float x = r.getX (), y = r.getY (), w = r.getWidth (), h = r.getHeight ();
    g.setColour (juce::Colour (0xff0a0f1a));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (juce::Colour (0x0dffffffu));
    g.fillRect (x + 3.0f, std::trunc (y + h / 2.0f), w - 6.0f, 1.0f);
    g.fillRect (std::trunc (x + w / 2.0f), y + 3.0f, 1.0f, h - 6.0f);
    g.setColour (juce::Colour (0xff27324a));
    g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);
}

void BuiltInSynthPanel::drawPadCurve (juce::Graphics& g, int pad, juce::Rectangle<float> r, juce::Colour colour)
{
    juce::Path path;
    // Steps through 25 points with both ends included, so the line reaches the handles at inputs 0
    // and 1.
    for (int i = 0; i <= 24; ++i)
    {
        const double u = i / 24.0;
        const auto pt = padPoint (r, u, padCurve (pad, u));
        if (i == 0)
            path.startNewSubPath (pt);
        else
            path.lineTo (pt);
    }
    g.setColour (colour.withAlpha ((juce::uint8) 0xeb));
    g.strokePath (path, juce::PathStrokeType (2.2f));
}

// A star marks a handle that bends the curve, a circle one that sets an amount or position. The
// star has the proportions of the release handle in the envelope graph.
void BuiltInSynthPanel::drawPadHandle (juce::Graphics& g, juce::Point<float> c, bool star, juce::Colour colour)
{
    if (star)
    {
        juce::Path p;
        p.addStar (c, 4, 3.224f, 5.2f);
        g.setColour (juce::Colour (0xff0d1322));
        g.fillPath (p);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (1.6f));
    }
    else
    {
        g.setColour (juce::Colour (0xff0d1322));
        g.fillEllipse (c.x - 5.5f, c.y - 5.5f, 11.0f, 11.0f);
        g.setColour (colour);
        g.drawEllipse (c.x - 5.5f, c.y - 5.5f, 11.0f, 11.0f, 1.6f);
    }
    g.setColour (juce::Colours::white);
    g.fillRect (c.x - 1.5f, c.y - 1.5f, 3.0f, 3.0f);
}

// Places a dot on the curve for each sounding voice, up to sixteen, using the voice's current
// input for this pad.
void BuiltInSynthPanel::drawPadVoiceDots (juce::Graphics& g, int pad, juce::Rectangle<float> r, juce::Colour colour)
{
    int shown = 0;
    for (int i = 0; i < BuiltInSynth::numVoices && shown < 16; ++i)
    {
        const auto& d = engine->voiceDisplay (i);
        if (! d.active.load (relaxed))
            continue;
        ++shown;
        double u = 0.0;
        // Entries 5 and 6 are the pressure and slide source numbers, the same that routes use.
        if (pad == 0 || pad == 1)
            u = d.sources[(size_t) (pad == 0 ? 5 : 6)].load (relaxed);
        else if (pad == 2)
            u = d.panInput.load (relaxed);
        else
            u = d.velocity.load (relaxed);
        // Keeps the dot inside the pad and gives the power in padCurve no negative base.
        u = juce::jlimit (0.0, 1.0, u);
        const auto c = padPoint (r, u, padCurve (pad, u));
        g.setColour (juce::Colours::white);
        g.fillRect (c.x - 2.0f, c.y - 2.0f, 4.0f, 4.0f);
        g.setColour (colour);
        g.drawEllipse (c.x - 2.6f, c.y - 2.6f, 5.2f, 5.2f, 1.0f);
    }
}

void BuiltInSynthPanel::drawPadCaption (juce::Graphics& g, int pad, float x, juce::Colour colour)
{
    static const char* const labels[] = {"PRESSURE", "SLIDE", "PAN", "VELOCITY"};
    const auto captionFont = scaledUiFont (makeUiFont (9.0f));
    // Measured even when no text is drawn, since the grip's position depends on it.
    const float labelWidth = captionFont.getStringWidthFloat (labels[pad]);
    if (drawsStill ())
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0xe6));
        g.setFont (captionFont);
        g.drawText (labels[pad], juce::Rectangle<float> (x, 614.0f, labelWidth + 2.0f, 12.0f),
                    juce::Justification::centredLeft, false);
    }
    // Pan cannot be dragged onto a knob, so it gets no grip.
    if (pad != 2)
    {
        const juce::Rectangle<float> grip (x + labelWidth + 7.0f, 613.0f, 12.0f, 12.0f);
        // Reorders pads into source order: velocity 0, pressure 1, slide 2. The mouse code relies
        // on this when it adds 4.
        sourceGrips[(size_t) (pad == 0 ? 1 : (pad == 1 ? 2 : 0))] = grip;
        drawGrip (g, grip, grip.expanded (3.0f).contains (mouse), 0x30ffffff);
    }
}

void BuiltInSynthPanel::drawPad (juce::Graphics& g, int pad, float x)
{
    const auto& s = engine->getSettings ();
    const juce::Rectangle<float> r (x, 628.0f, 100.0f, 96.0f);
    // The drag and the hit test work from this rectangle, so it is stored before any pass check.
    pads[(size_t) pad] = r;
    static const juce::uint32 colours[] = {0xfff97316, 0xff8b5cf6, 0xff22d3ee, 0xffeab308};
    const auto colour = juce::Colour (colours[pad]);

    if (drawsStill ())
    {
        drawPadFrame (g, r);
        drawPadCurve (g, pad, r, colour);
        auto handleAt = [&] (double u, double v, bool star) { drawPadHandle (g, padPoint (r, u, v), star, colour); };
        if (pad <= 1)
        {
            // At input 1 the power is 1 for any exponent, so the depth alone gives the height of
            // the circle.
            const double depth = pad == 0 ? s.pressureToCutoff.load (relaxed) : s.slideToCutoff.load (relaxed);
            handleAt (0.55, padCurve (pad, 0.55), true);
            handleAt (1.0, depth, false);
        }
        else if (pad == 2)
            handleAt (0.5, (juce::jlimit (-1.0, 1.0, s.pan.load (relaxed)) + 1.0) / 2.0, false);
        else
        {
            // The circle sits at zero input, which is why the end handle of this pad is on the
            // left. The star at 0.55 lies outside both end zones of modulationMouseDown, so
            // pressing it bends the curve.
            handleAt (0.0, 1.0 - s.velocityAmount.load (relaxed), false);
            handleAt (0.55, padCurve (pad, 0.55), true);
        }
    }
    // The sounding voices' inputs on the curve.
    if (drawsMoving ())
        drawPadVoiceDots (g, pad, r, colour);
    drawPadCaption (g, pad, x, colour);
    // Over the voices' dots, so drawn with them.
    if (! drawsMoving ())
        return;
    // Pressure, slide and pan have fixed texts, while velocity depends on its routes and is worked
    // out anew each time.
    const juce::String target = pad <= 1 ? "-> CUTOFF" : (pad == 2 ? "-> VOICE PAN" : velocityTargetText ());
    g.setColour (juce::Colour (0xff546078));
    g.setFont (scaledUiFont (makeUiFont (7.5f)));
    g.drawText (target,
                juce::Rectangle<float> (x + 6.0f, r.getY () + 4.0f, r.getWidth () - 12.0f, r.getHeight () - 8.0f),
                juce::Justification::bottomRight, true);
}

// Rings the knobs that a source already reaches while it is hovered or dragged. During a drag it
// also rings the knobs that can take it and draws a cable from the grip to the pointer. It needs
// the knob centres and grips from this painting, so it comes after them.
void BuiltInSynthPanel::paintHighlights (juce::Graphics& g)
{
    const int source = draggedSource >= 0 ? draggedSource : hoveredSource;
    if (source >= 0)
    {
        const auto colour = modSourceColour (source);
        // Disabled routes are ringed as well. A route whose target has no knob here matches
        // nothing and is passed over.
        for (const auto& r : engine->modRoutes ())
            if (r.source == source)
                for (int k = 0; k < (int) knobCentres.size (); ++k)
                    if (knobModTarget (k) == r.target)
                    {
                        const auto c = knobCentres[(size_t) k];
                        g.setColour (colour.withAlpha (0.55f));
                        g.drawEllipse (c.x - 29.0f, c.y - 29.0f, 58.0f, 58.0f, 1.6f);
                    }
    }
    if (draggedSource < 0)
        return;
    const auto colour = modSourceColour (draggedSource);
    // These are the knobs for which knobModTarget gives a target; the two must be kept in step.
    const int targets[] = {3, 7, 8, 9, 15, 16, 17, 18};
    for (int k : targets)
    {
        const auto c = knobCentre (k);
        // The knob within 30 units of the pointer gets a brighter, thicker ring.
        const bool near = c.getDistanceFrom (dragPoint) < 30.0f;
        g.setColour (colour.withAlpha (near ? 0.95f : 0.28f));
        g.drawEllipse (c.x - 29.0f, c.y - 29.0f, 58.0f, 58.0f, near ? 2.4f : 1.2f);
    }
    juce::Rectangle<float> grip;
    // The grip is found again from the source number: 0 to 3 are macros, 5 and 6 pressure and
    // slide, and velocity falls to the last branch.
    if (draggedSource >= 0 && draggedSource <= 3)
        grip = macroGrips[(size_t) draggedSource];
    else if (draggedSource == 5)
        grip = sourceGrips[1];
    else if (draggedSource == 6)
        grip = sourceGrips[2];
    else
        grip = sourceGrips[0];
    const auto from = grip.getCentre ();
    juce::Path cable;
    cable.startNewSubPath (from);
    // The bend lies midway between the ends and 24 above the higher one, so the cable arches
    // upwards wherever it is dragged. From 700 to a pointer at 300, the control point is at 276.
    cable.quadraticTo ((from.x + dragPoint.x) / 2.0f, std::min (dragPoint.y, from.y) - 24.0f, dragPoint.x, dragPoint.y);
    g.setColour (colour.withAlpha (0.9f));
    g.strokePath (cable, juce::PathStrokeType (2.0f));
    g.setColour (colour);
    g.fillEllipse (dragPoint.x - 3.5f, dragPoint.y - 3.5f, 7.0f, 7.0f);
}

} // namespace quirkstave
