/*
 * Paints the expression strip along the bottom edge of the note area and, when the panel is open
 * or still sliding, the ruler header and one lane below it. ExpressionPanelPass::paint builds a
 * short-lived painter whose constructor caches the strip metrics, and drawExpressionPanel then
 * chooses the closed or the open drawing. Drawing doubles as layout: the rectangles, scroll limits
 * and free areas worked out here are written into the shared panel state as they are painted.
 * Order matters in the open panel, because the header pills fix the room for the tabs, the tabs
 * fix the gap in the header line, and the lane comes last.
 */
#include "gui/paint/LanePanelPainter.h"

#include "appearance/Theme.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "model/CCAutomationLane.h"
#include "model/CurveMath.h"
#include "model/LayerBaking.h"
#include "model/LayerRendering.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Gradient ends for controls that are not active. Hovering swaps the top tone alone; the bottom
// tone is shared by both states.
const juce::Colour inactiveTop (0xFF0B1019), inactiveTopHover (0xFF141C28), inactiveBottom (0xFF05080E);

// The factor scales the colour channels, so values near 1 change little: 0.95 barely darkens,
// while 0.69 gives a strong edge tone.
juce::Colour darkenedTo (juce::Colour c, float f) noexcept
{
    return scaledChannels (c, f);
}

// The tab is inset 3 * s from the strip top and loses the same amount of height, so its bottom
// stays on the strip bottom. With s = 1, top = 500 and H = 26 it runs from 503 to 526. The origin
// already contains the scroll offset, and the pitch is the tab width plus the gap.
juce::Rectangle<float> fixedTabRect (float origin, float pitch, int t, float top, float s, float H, float width)
{
    return {origin + pitch * (float) t, top + 3.0f * s, width, H - 3.0f * s};
}

// A custom name wins, then the two special lane kinds, which are tested before the number is
// looked up as a controller. The tab width is measured from this same text, so measuring and
// drawing must both go through here.
juce::String ccTabLabel (const CCAutomationLane& lane)
{
    if (lane.name.isNotEmpty ())
        return lane.name;
    if (lane.cc == CCAutomationLane::pitchBend)
        return "Pitch Bend";
    if (lane.cc == CCAutomationLane::channelPressure)
        return "Aftertouch";
    return ccControllerName (lane.cc);
}

// A stored colour of 0 means none was chosen, and the colour then follows from the lane's position
// in view.lanes. Reordering or removing lanes therefore recolours those without a colour of their
// own.
juce::Colour ccLaneColour (const RollView& view, const CCAutomationLane& lane)
{
    if (lane.color != 0)
        return juce::Colour (lane.color);
    int index = 0;
    for (const auto& l : view.lanes)
    {
        if (l.id == lane.id)
            break;
        ++index;
    }
    return juce::Colour (laneColourForIndex (index));
}

// Returns a pointer into view.lanes, so it must not be kept beyond a change to that list. It is
// null when the active id matches no lane, which callers have to handle.
const CCAutomationLane* activeCcLane (const RollView& view)
{
    for (const auto& l : view.lanes)
        if (l.id == view.lanePanel.activeCcLaneId)
            return &l;
    return nullptr;
}

// Negative ids stand for "no note" and skip the search. The result points into view.notes and is
// null for an id that is no longer there.
const NoteData* findNote (const RollView& view, int id)
{
    if (id < 0)
        return nullptr;
    for (const auto& n : view.notes)
        if (n.id == id)
            return &n;
    return nullptr;
}

// Expects 0, 1 or 2, which is the tab index minus one. Any other value lands on the third curve,
// so callers must check the tab first.
const AutomationCurve& laneOf (const NoteData& n, int layerLane)
{
    return layerLane == 0 ? n.PressP : layerLane == 1 ? n.SlideP : n.PanP;
}

// createDashedStroke produces the outline of the dashes, not a centre line, so the result is
// filled; stroking it would draw hollow dashes.
void strokeDashed (juce::Graphics& g, const juce::Path& p, float thickness, float on, float off)
{
    juce::Path dashed;
    const float pattern[] = {on, off};
    juce::PathStrokeType (thickness).createDashedStroke (dashed, p, pattern, 2);
    g.fillPath (dashed);
}

// Halves go away from zero, so 63.5 becomes 64 and -2.5 becomes -3.
int roundHalfAway (double v) noexcept
{
    return (int) std::round (v);
}
} // namespace

// Takes the view and the graphics context for one paint and caches the strip's top, height and
// width in pixels. A change of geometry needs a new painter, since the cached numbers are not
// refreshed.
LanePanelPainter::LanePanelPainter (const RollView& v, juce::Graphics& graphics)
    : view (v), state (v.lanePanel), g (graphics)
{
    const auto& geo = view.geometry;
    s = geo.uiScale;
    top = geo.noteArea ().getBottom ();
    H = (float) geo.expressionTabStripHeight;
    W = (float) geo.width;
    // Width of the toggle tab: the title plus room for its left margin and the chevron. With s = 1
    // and a title 80 wide, T is 127; the title box covers 12 to 96 and the chevron, centred 16
    // from the right edge, covers 107.5 to 114.5.
    T = 43.0f * s + uiFont (12.5f).getStringWidthFloat ("EXPRESSION") + 4.0f;
}

// Layout code measures text through the same helpers that set the font for drawing, so changing
// the height in one place means changing it in the other.
juce::Font LanePanelPainter::uiFont (float height) const
{
    return view.fonts.get (RollFonts::ui, height);
}
juce::Font LanePanelPainter::appFont (float height) const
{
    return view.fonts.get (RollFonts::app, height);
}
juce::Font LanePanelPainter::appBoldFont (float height) const
{
    return view.fonts.get (RollFonts::appBold, height);
}

// The right and bottom edges are excluded, so two rectangles that share an edge are never both
// hovered.
bool LanePanelPainter::hovered (juce::Rectangle<float> r) const noexcept
{
    const auto m = view.mouse;
    return m.x >= r.getX () && m.y >= r.getY () && m.x < r.getRight () && m.y < r.getBottom ();
}

// A skin colour of 0 means unset, and the colour is then derived from the theme background, with a
// dark theme darkened more than a light one.
juce::Colour LanePanelPainter::panelColour ()
{
    const auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    if (skin.laneBg != 0)
        return juce::Colour (skin.laneBg);
    return darkenedTo (theme.background (), theme.isLight () ? 0.952381f : 0.869565f);
}

// Yields a tone whose brightness does not exceed 0.5, whatever the skin. A dark panel colour is
// used as it is. Otherwise a candidate is tried and rejected if it is bright: the light theme's
// default E2E8F0 has a brightness of about 0.94, so it gives way to the fixed 0A0E18.
juce::Colour LanePanelPainter::surfaceColour () const
{
    const auto panel = panelColour ();
    if (hsbBrightness (panel) <= 0.5f)
        return panel;
    const auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    const juce::Colour candidate = skin.buttonBg != 0 ? juce::Colour (skin.buttonBg)
                                   : theme.isLight () ? juce::Colour (0xFFE2E8F0)
                                                      : juce::Colour (0xFF0A0E18);
    return hsbBrightness (candidate) < 0.5f ? candidate : juce::Colour (0xFF0A0E18);
}

void LanePanelPainter::drawExpressionPanel ()
{
    // Clearing the layout on each paint leaves empty rectangles for controls that the current tab
    // does not show, and paintOpen tests for that emptiness before drawing a pill. It also empties
    // ccTabs, which is filled by appending and would otherwise grow with every paint.
    state.layout = {};
    state.layout.toggle = {0.0f, top, T, H};
    const auto& geo = view.geometry;
    // The open drawing stays in use while the panel closes, until the reveal amount has
    // practically reached zero; switching on the flag alone would make the panel vanish at once.
    if (! geo.expressionPanelOpen && geo.expressionPanelReveal <= 0.001f)
        paintClosed ();
    else
        paintOpen ();
}

//============================================================================== the strip
void LanePanelPainter::paintClosed ()
{
    // The closed strip consists of the toggle tab and the space to its right, which is published
    // for other content through stripModeLeft and stripFreeArea.
    const auto& theme = Theme::get ();
    const auto surface = surfaceColour ();
    drawExpressionToggleTab (3.0f * s, true);
    const auto titleColour = theme.isLight () && theme.accent ().getPerceivedBrightness () > 0.7f
                                 ? juce::Colour (0xFF1B2432)
                                 : theme.accent ();
    const float w = uiFont (12.5f).getStringWidthFloat ("EXPRESSION");
    g.setColour (hsbBrightness (surface) <= 0.5f ? theme.accent () : titleColour);
    g.setFont (uiFont (12.5f));
    g.drawText ("EXPRESSION", juce::Rectangle<float> (12.0f * s, top, w + 4.0f, H), juce::Justification::centredLeft,
                false);
    const float c = T - 16.0f * s, m = top + H / 2.0f;
    juce::Path chevron;
    // The apex lies above the base, so the arrow points up while the panel is closed. paintOpen
    // mirrors it.
    chevron.addTriangle (c - 3.5f * s, m + 2.0f * s, c + 3.5f * s, m + 2.0f * s, c, m - 2.0f * s);
    g.setColour (hsbBrightness (surface) > 0.5f ? juce::Colours::black.withAlpha (0.65f)
                                                : juce::Colours::white.withAlpha (0.65f));
    g.fillPath (chevron);

    state.stripModeLeft = 12.0f * s + T;
    // The free area ends 42 * s before the right side of the note area, or 10 * s before the help
    // bar if that is shown and comes first.
    float right = view.geometry.noteArea ().getRight () - 42.0f * s;
    if (state.helpBarShown && state.helpBarLeft - 10.0f * s < right)
        right = state.helpBarLeft - 10.0f * s;
    const juce::Rectangle<float> free (12.0f * s + T, top, right - (12.0f * s + T), H);
    // A stretch narrower than 60 * s is reported as an empty rectangle, meaning there is no usable
    // room. With s = 1 and T = 127 the area starts at 139, so a right limit of 190 leaves 51 and
    // counts as none.
    state.stripFreeArea = free.getWidth () < 60.0f * s ? juce::Rectangle<float> () : free;
}

// Works inwards from both ends of the strip: the toggle tab on the left, the pills on the right,
// and the scrolling tabs in what remains. The local names B, K, X, C, Y and vw carry the
// measurements from one step to the next, so the blocks cannot be reordered freely.
void LanePanelPainter::paintOpen ()
{
    const auto& theme = Theme::get ();
    const auto& geo = view.geometry;
    const auto panel = panelColour ();
    const auto surface = surfaceColour ();
    auto& layout = state.layout;
    const int tab = state.activeLaneTab;

    // Covers the area below the strip; the strip row itself is not filled here. Where a lane draws
    // nothing, as for a controller tab without a matching lane, this colour remains visible.
    g.setColour (panel);
    g.fillRect (juce::Rectangle<float> (0.0f, top + H, W, (float) geo.height - top - H));

    drawExpressionToggleTab (3.0f * s, false);
    const auto titleColour = theme.isLight () && theme.accent ().getPerceivedBrightness () > 0.7f
                                 ? juce::Colour (0xFF1B2432)
                                 : theme.accent ();
    const float titleWidth = uiFont (12.5f).getStringWidthFloat ("EXPRESSION");
    g.setColour (hsbBrightness (surface) <= 0.5f ? theme.accent () : titleColour);
    g.setFont (uiFont (12.5f));
    g.drawText ("EXPRESSION", juce::Rectangle<float> (12.0f * s, top, titleWidth + 4.0f, H),
                juce::Justification::centredLeft, false);
    {
        const float c = T - 16.0f * s, m = top + H / 2.0f;
        juce::Path chevron;
        // The apex lies below the base, so the arrow points down while the panel is open.
        chevron.addTriangle (c - 3.5f * s, m - 2.0f * s, c + 3.5f * s, m - 2.0f * s, c, m + 2.0f * s);
        g.setColour (hsbBrightness (surface) > 0.5f ? juce::Colours::black.withAlpha (0.65f)
                                                    : juce::Colours::white.withAlpha (0.65f));
        g.fillPath (chevron);
    }

    // Header buttons, right to left: SNAP, [LOCK], REC, SIMP.
    {
        float cursor = W - 8.0f * s;
        // The pills keep a margin of 4 * s above and below but stop growing at 22 * s, after which
        // they are centred in a taller strip.
        const float h = juce::jmin (H - 8.0f * s, 22.0f * s);
        const float y = top + (H - h) / 2.0f;
        // Puts a slot with its right edge at the cursor and moves the cursor left past it and a
        // gap of 4 * s. With s = 1 and W = 1000 on the controller tab, SNAP gets 944 to 992, LOCK
        // 892 to 940, REC 836 to 888 and SIMP 786 to 832.
        auto place = [&] (juce::Rectangle<float>& slot, float width)
        {
            slot = {cursor - width, y, width, h};
            cursor -= width + 4.0f * s;
        };
        if (tab != velocityTab)
            place (layout.snap, 48.0f * s);
        if (tab == ccTab)
            place (layout.lock, 48.0f * s);
        place (layout.rec, 52.0f * s);
        if (tab != velocityTab)
            place (layout.simp, 46.0f * s);
    }
    // Left edge of the leftmost pill, which bounds everything between it and the toggle tab. The
    // velocity tab has no SIMP pill, so REC is the leftmost there.
    const float B = (tab == velocityTab ? layout.rec : layout.simp).getX ();
    const float pillFont = 9.5f;
    // An empty slot means the pill was not placed for this tab; the same test guards LOCK and SNAP
    // below.
    if (! layout.simp.isEmpty ())
        drawHeaderPill (layout.simp, "SIMP", false, theme.accent (), pillFont, false);
    drawHeaderPill (layout.rec, "REC", state.isArmed (tab, state.activeCcLaneId), juce::Colour (0xFFEF4444), pillFont,
                    true);
    if (! layout.lock.isEmpty ())
        drawHeaderPill (layout.lock, "LOCK", state.ccLockToNotes, juce::Colour (0xFFF59E0B), pillFont, false);
    if (! layout.snap.isEmpty ())
        drawHeaderPill (layout.snap, "SNAP", state.laneSnap, theme.playColour (), pillFont, false);

    // Tabs.
    std::array<juce::String, 4> labels;
    float widest = 0.0f;
    for (int t = 0; t < 4; ++t)
    {
        labels[(size_t) t] = laneTabLabel (t, state.pitchWheelOutput, state.polyAftertouchPressure);
        widest = juce::jmax (widest, uiFont (12.0f).getStringWidthFloat (labels[(size_t) t]));
    }
    // The four fixed tabs share one width K, taken from the widest label, and X is the distance
    // from one tab to the next. With s = 1 and a widest label of 90, K is 106 and X is 110.
    const float K = juce::jmax (86.0f * s, widest + 16.0f * s), X = K + 4.0f * s;
    float widestCc = 0.0f;
    for (const auto& lane : view.lanes)
        widestCc = juce::jmax (widestCc, uiFont (9.5f).getStringWidthFloat (ccTabLabel (lane)));
    // The controller tabs get their own common width C and pitch Y, so one long lane name widens
    // all of them. A widest label of 70 at s = 1 gives 82 and 86.
    const float C = juce::jmax (76.0f * s, widestCc + 12.0f * s), Y = C + 4.0f * s;
    const int ccCount = (int) view.lanes.size ();
    const float tabsWidth = 4.0f * X + (float) ccCount * Y + 28.0f * s;
    // Full width of what scrolls: the fixed tabs, the controller tabs and the plus tab, and on the
    // velocity tab also the Strike and Release buttons, which add 134 * s. With the pitches 110
    // and 86, three controller lanes come to 440 + 258 + 28 = 726.
    const float content = tabsWidth + (tab == velocityTab ? 12.0f * s + 52.0f * s + 4.0f * s + 66.0f * s : 0.0f);
    const float vx = T + 8.0f * s;
    // Keeps 40 percent of the space between toggle tab and pills free of tabs, up to 190 * s; the
    // RESIZE group is drawn in that reserve. With s = 1, T = 127 and B = 786 the share would be
    // 263.6, so 190 applies and the viewport runs from 135 to 586.
    const float vRight = B - 10.0f * s - juce::jlimit (0.0f, 190.0f * s, 0.4f * (B - T));
    // In a narrow window the right limit can fall left of the start, so the width is held at zero.
    const float vw = juce::jmax (0.0f, vRight - vx);
    layout.viewport = {vx, top, vw, H};
    layout.maxTabScroll = juce::jmax (0.0f, content - vw);

    // Identifies the selected tab across paints. The offset keeps controller lane ids from being
    // mistaken for the small fixed tab numbers. Scrolling a tab into view happens on a change of
    // this key alone; doing it on every paint would undo the user's own scrolling.
    const int key = tab == ccTab ? state.activeCcLaneId + 100000 : tab;
    if (key != state.tabScrollKey)
    {
        state.tabScrollKey = key;
        // The extent of the selected tab in unscrolled coordinates. If no lane has the active id,
        // both stay 0 and the strip scrolls back to its start.
        float a = 0.0f, b = 0.0f;
        if (tab == ccTab)
        {
            for (int i = 0; i < ccCount; ++i)
                if (view.lanes[(size_t) i].id == state.activeCcLaneId)
                    a = 4.0f * X + Y * (float) i, b = a + C;
        }
        else
            a = X * (float) tab, b = a + K;
        // The right edge is brought into view first and the left edge second, so the left edge
        // wins when the tab is wider than the viewport. A tab from 612 to 694 in a viewport 451
        // wide moves the scroll from 0 to 243.
        if (b - state.tabScroll > vw)
            state.tabScroll = b - vw;
        if (a < state.tabScroll)
            state.tabScroll = a;
    }
    // Clamped on each paint and not just after a tab change, since a wider window or a deleted
    // lane can lower the limit below the stored scroll.
    state.tabScroll = juce::jlimit (0.0f, layout.maxTabScroll, state.tabScroll);
    const float origin = vx - state.tabScroll;
    const float stripBottom = top + H;

    {
        // Tabs that are partly scrolled out must not paint over the toggle tab or the pills. The
        // saved state ends with this block, and the edge fades below are drawn without the clip.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (layout.viewport.getSmallestIntegerContainer ());
        for (int t = 0; t < 4; ++t)
        {
            const auto r = fixedTabRect (origin, X, t, top, s, H, K);
            // The stored rectangle is the full tab in scrolled position, even where the viewport
            // cuts it off. Only selectedTabVisible is trimmed, because the header needs the part
            // that can be seen.
            layout.tabs[(size_t) t] = r;
            if (t == tab)
                layout.selectedTabVisible = r.getIntersection (layout.viewport);
            drawLaneTab ({r.getX (), r.getY (), K, H - 4.0f * s}, labels[(size_t) t], t == tab,
                         juce::Colour (laneTabColours[(size_t) t]), 12.0f);
        }
        // While a tool is tied to one lane, the other fixed tabs are dimmed and get a small
        // padlock. This runs after the tabs are drawn, so that the cover lies on top of them; the
        // controller tabs are left as they are.
        if (state.toolLockedLane >= 0)
            for (int t = 0; t < 4; ++t)
            {
                if (layerLaneOfTab (t) == state.toolLockedLane)
                    continue;
                const auto r = layout.tabs[(size_t) t];
                g.setColour (juce::Colour (0x900A0E18));
                g.fillRect (juce::Rectangle<float> (r.getX () + s, r.getY () + s, juce::jmax (0.0f, K - 2.0f * s),
                                                    juce::jmax (0.0f, H - 6.0f * s)));
                const float cy = r.getY () + (H - 4.0f * s) / 2.0f;
                const juce::Rectangle<float> body (r.getX () + K - 14.0f * s, cy - 0.9f * s, 7.0f * s, 6.0f * s);
                g.setColour (juce::Colour (0xFF94A3B8));
                g.fillRoundedRectangle (body, s);
                juce::Path shackle;
                // JUCE measures arc angles clockwise from twelve o'clock, so minus to plus half pi
                // gives the upper half of the ellipse, resting on the top edge of the lock body.
                shackle.addCentredArc (body.getCentreX (), body.getY (), 2.24f * s, 2.94f * s, 0.0f,
                                       -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
                g.strokePath (shackle, juce::PathStrokeType (1.2f * s));
            }
        for (int i = 0; i < ccCount; ++i)
        {
            const auto& lane = view.lanes[(size_t) i];
            const float x = origin + 4.0f * X + Y * (float) i, y = top + 3.0f * s;
            // Reaches down to the strip bottom, a little further than the height passed for
            // drawing, which leaves no dead row below the tab.
            const juce::Rectangle<float> hit (x, y, C, stripBottom - y);
            const bool active = tab == ccTab && lane.id == state.activeCcLaneId;
            if (active)
                layout.selectedTabVisible = hit.getIntersection (layout.viewport);
            // A lane that is waiting to learn its controller is shown in red in place of its
            // normal look, even when it is also the active tab.
            if (lane.id == state.ccLearnLaneId)
            {
                const auto path =
                    makeLaneTabPath ({x + 0.5f, y, juce::jmax (C - 1.0f, 0.0f), juce::jmax (H - 4.0f * s, 0.0f)}, y,
                                     stripBottom - s, true);
                g.setColour (juce::Colour (0x30EF4444));
                g.fillPath (path);
                g.setColour (juce::Colour (0xFFEF4444));
                g.strokePath (path, juce::PathStrokeType (1.5f));
                g.setFont (uiFont (9.5f));
                g.drawText (ccTabLabel (lane), juce::Rectangle<float> (x, y, C, H - 4.0f * s),
                            juce::Justification::centred, true);
            }
            else
                drawLaneTab ({x, y, C, H - 4.0f * s}, ccTabLabel (lane), active, ccLaneColour (view, lane), 9.5f);
            // Appended once per lane, whichever way the tab was drawn, so an index into ccTabs is
            // also an index into view.lanes.
            layout.ccTabs.push_back (hit);
        }
        const juce::Rectangle<float> plus (origin + 4.0f * X + (float) ccCount * Y, top + 3.0f * s, 28.0f * s,
                                           H - 4.0f * s);
        // Passing an empty label makes drawLaneTab draw just the shape; the plus sign follows in a
        // larger bold font.
        drawLaneTab (plus, {}, false, theme.accent (), 9.5f);
        g.setColour (theme.accent ());
        g.setFont (appBoldFont (14.0f));
        g.drawText ("+", plus.toNearestInt (), juce::Justification::centred, false);
        layout.plusTab = plus.withBottom (stripBottom);

        if (tab == velocityTab)
        {
            const float bh = juce::jmin (H - 10.0f * s, 20.0f * s), by = top + (H - bh) / 2.0f;
            // These buttons follow the plus tab and scroll along with the tabs, which is why their
            // width is part of the content width. On other tabs both rectangles stay empty.
            layout.strike = {origin + tabsWidth + 12.0f * s, by, 52.0f * s, bh};
            layout.release = {layout.strike.getRight () + 4.0f * s, by, 66.0f * s, bh};
            for (int k = 0; k < 2; ++k)
            {
                const auto r = k == 0 ? layout.strike : layout.release;
                g.setColour (juce::Colours::black.withAlpha (theme.isLight () ? 0.14f : 0.3f));
                g.fillRoundedRectangle (r.translated (0.0f, 1.5f * s), 3.0f * s);
                // The loop index is also the sub-lane number: 0 selects strike and 1 selects
                // release, matching the test in paintVelocityLane.
                drawSegmentButton (r, k == 0 ? "Strike" : "Release", state.velocitySubLane == k, theme.accent2 (),
                                   11.0f, true, true);
            }
        }
    }
    // Fades the cut ends of the tab row into the panel colour, and just on a side where something
    // is hidden. The half pixel of tolerance keeps rounding in the scroll value from showing a
    // fade at the very end.
    if (layout.maxTabScroll > 0.5f)
    {
        const float fade = 18.0f * s, fy = top + 1.0f, fh = stripBottom - fy;
        if (state.tabScroll > 0.5f)
        {
            g.setGradientFill (juce::ColourGradient (panel, vx, 0.0f, panel.withAlpha (0.0f), vx + fade, 0.0f, false));
            g.fillRect (juce::Rectangle<float> (vx, fy, fade, fh));
        }
        if (state.tabScroll < layout.maxTabScroll - 0.5f)
        {
            const float r = vx + vw;
            g.setGradientFill (juce::ColourGradient (panel.withAlpha (0.0f), r - fade, 0.0f, panel, r, 0.0f, false));
            g.fillRect (juce::Rectangle<float> (r - fade, fy, fade, fh));
        }
    }
    // The space for other strip content starts behind the tabs that can be seen: after the content
    // if it fits, otherwise after the viewport. It never starts further left than in the closed
    // strip.
    state.stripModeLeft = juce::jmax (vx + juce::jmin (vw, content) + 10.0f * s, 12.0f * s + T);

    if (tab >= pressureTab && tab <= panTab)
    {
        const float L = appBoldFont (9.5f).getStringWidthFloat ("RESIZE") + 8.0f * s;
        const float group = 2.0f * 52.0f * s + L + 2.0f * s;
        const float right = B - 10.0f * s;
        // The group is dropped as a whole if it does not fit, and keep and stretch then stay
        // empty. With s = 1, a label width L of 45 makes the group 151 wide; between 648 and 828
        // there are 180 pixels, more than the 159 needed, so it is drawn.
        if (right - state.stripModeLeft >= 8.0f * s + group)
        {
            const float bh = juce::jmin (H - 10.0f * s, 20.0f * s), by = top + (H - bh) / 2.0f;
            const float left = right - group;
            g.setColour (theme.secondaryTextColour ());
            g.setFont (appBoldFont (9.5f));
            g.drawText ("RESIZE", juce::Rectangle<float> (left, by, L, bh).toNearestInt (),
                        juce::Justification::centredLeft, false);
            layout.keep = {left + L, by, 52.0f * s, bh};
            layout.stretch = {layout.keep.getRight () + 2.0f * s, by, 52.0f * s, bh};
            // Exactly one of the pair is active, as both read the same flag. Their outer corners
            // alone are rounded, so that they look like one control with two halves.
            drawSegmentButton (layout.keep, "Keep", ! state.stretchCurves, theme.accent (), 10.5f, true, false);
            drawSegmentButton (layout.stretch, "Stretch", state.stretchCurves, theme.accent (), 10.5f, false, true);
        }
    }
    // The free area is offered by the closed strip; emptying it here keeps a rectangle from an
    // earlier closed paint from lingering.
    state.stripFreeArea = {};

    // Has to come after the tabs, since it reads selectedTabVisible to decide where its top line
    // is interrupted.
    paintHeader ();
    const auto lane = expressionLaneBounds (view);
    if (tab == velocityTab)
        paintVelocityLane (lane);
    else if (tab == ccTab)
        drawCcLane (lane);
    else
        drawExpressionLane (lane);
}

//============================================================================== the ruler header
void LanePanelPainter::paintHeader ()
{
    // Draws the 18 pixel ruler between the strip and the lane: the background, the top and bottom
    // lines, bar and beat ticks, and then the note or controller ranges and cursors on top.
    const auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    const auto& geo = view.geometry;
    const auto R = expressionHeaderBounds (view);
    const float x0 = R.getX (), x1 = R.getRight (), y0 = R.getY (), y1 = y0 + 18.0f;
    const juce::Colour header (skin.rulerBg != 0 ? skin.rulerBg : skin.headerBg);
    const bool light = hsbBrightness (header) > 0.5f;
    const auto line = light ? juce::Colours::black : juce::Colours::white;

    g.setColour (header);
    // The fill starts at 0 so that it also covers the column left of the ruler, while ticks and
    // ranges stay between x0 and x1.
    g.fillRect (juce::Rectangle<float> (0.0f, y0, x1, 18.0f));

    g.setColour (light ? juce::Colours::black.withAlpha (0.18f) : theme.accent ().withAlpha (0.28f));
    const float ty = std::round (y0);
    const auto gap = state.layout.selectedTabVisible;
    // The top line is left out below the visible part of the selected tab, so the tab appears to
    // run into the header. Both pieces overlap the tab by one pixel: for a tab from 200 to 282
    // they end at 201 and resume at 281. A tab that is scrolled out of view leaves an empty gap
    // and gets the unbroken line.
    if (gap.getWidth () > 0.0f && gap.getHeight () > 0.0f)
    {
        g.fillRect (juce::Rectangle<float> (0.0f, ty, gap.getX () + 1.0f, 1.0f));
        g.fillRect (juce::Rectangle<float> (gap.getRight () - 1.0f, ty, W - (gap.getRight () - 1.0f), 1.0f));
    }
    else
        g.fillRect (juce::Rectangle<float> (0.0f, ty, W, 1.0f));
    g.setColour (line.withAlpha (0.16f));
    g.fillRect (juce::Rectangle<float> (0.0f, std::round (y1), W, 1.0f));

    const auto& counting = view.timeGrid.counting;
    const double bar = counting.beatsPerBar (), step = counting.beatUnit ();
    const int ticks = juce::jmax (1, counting.numerator);
    const double length = (double) geo.timelineBeats;
    const auto numberFont = uiFont (9.5f);
    const float numberWidth = numberFont.getStringWidthFloat ("0000");
    // Bar numbers appear when a bar is at least as wide as four digits plus a margin of 6 * s. The
    // test does not depend on the bar number itself, so either all visible bars are numbered or
    // none.
    const bool numbers = bar * (double) geo.pixelsPerBeat () >= (double) (6.0f * s + numberWidth);
    // A bar length of zero would mean a division by zero; in that case just the first bar is
    // visited.
    const int lastBar = bar > 0.0 ? (int) std::floor (length / bar) : 0;
    g.setFont (numberFont);
    for (int j = 0; j <= lastBar; ++j)
        for (int k = 0; k < ticks; ++k)
        {
            // Computed from the indices and not by repeated adding, so rounding errors do not
            // build up over a long timeline. With a bar of 3 beats, 6 ticks and a step of 0.5, the
            // second bar has ticks at 3, 3.5 and so on up to 5.5.
            const double beat = j * bar + k * step;
            // The last bar may reach past the end of the timeline. This leaves the tick loop
            // alone, and the bar loop ends by its own limit.
            if (beat > length)
                break;
            const float x = geo.beatToX (beat);
            if (x < x0 || x > x1)
                continue;
            if (k == 0)
            {
                g.setColour (line.withAlpha (0.32f));
                // Truncating to a whole pixel keeps the one pixel line sharp; at a fractional
                // position it would be smeared over two columns.
                g.fillRect (juce::Rectangle<float> ((float) (int) x, y0 + 1.0f, 1.0f, y1 - y0 - 1.0f));
                if (numbers)
                {
                    g.setColour (juce::Colour (light ? 0xFF0F172A : 0xFFF1F5F9));
                    g.drawText (
                        juce::String (j + 1),
                        juce::Rectangle<int> ((int) (x + 3.0f * s), (int) y0 + 1, (int) std::ceil (numberWidth), 16),
                        juce::Justification::centredLeft, false);
                }
            }
            else if (y1 - 3.0f - (y0 + 6.0f) > 0.0f)
            {
                g.setColour (line.withAlpha (0.14f));
                g.fillRect (juce::Rectangle<float> ((float) (int) x, y0 + 6.0f, 1.0f, y1 - 3.0f - (y0 + 6.0f)));
            }
        }

    // Accepts the ends in either order, so a range dragged backwards works too. Both are clamped
    // to the ruler, and a range that lies wholly outside collapses to zero width and is skipped.
    auto drawRange = [&] (float a, float b, juce::Colour fill, juce::Colour edge)
    {
        const float lo = juce::jlimit (x0, x1, juce::jmin (a, b)), hi = juce::jlimit (x0, x1, juce::jmax (a, b));
        if (hi <= lo)
            return;
        g.setColour (fill);
        g.fillRect (juce::Rectangle<float> (lo, y0, hi - lo, 18.0f));
        g.setColour (edge);
        g.fillRect (juce::Rectangle<float> ((float) (int) lo, y0, 1.0f, 18.0f));
        g.fillRect (juce::Rectangle<float> ((float) (int) hi, y0, 1.0f, 18.0f));
    };
    auto drawCursor = [&] (float x)
    {
        // A position outside the ruler is held at the nearest edge, so the cursor stays visible
        // there and does not disappear.
        x = juce::jlimit (x0, x1, x);
        g.setColour (theme.accent ().withAlpha (0.9f));
        g.fillRect (juce::Rectangle<float> ((float) (int) x, y0, 1.0f, 18.0f));
        g.setColour (theme.accent ().withAlpha (0.45f));
        g.fillRect (juce::Rectangle<float> ((float) (int) x, y1, 1.0f, (float) geo.height - y1));
        juce::Path tri;
        tri.addTriangle (x - 4.0f, y0, x + 4.0f, y0, x, y0 + 6.0f);
        g.setColour (theme.accent ());
        g.fillPath (tri);
    };

    // The ruler values of a note are fractions of its length. For a note drawn from 300 to 500, an
    // anchor of 0.25 and an end of 0.75 give a range from 350 to 450. Range and cursor carry a
    // note id, and both are ignored here unless it is the focused note's.
    if (const auto* note = findNote (view, view.focusedNoteId))
    {
        const float a = geo.beatToX (note->start), b = geo.beatToX (note->endBeat ());
        // With the controller lane locked to notes, the focused note's span is tinted amber, the
        // colour of the active LOCK pill, in place of the usual blue.
        const bool amber = state.ccLockToNotes && state.activeLaneTab == ccTab;
        drawRange (a, b, juce::Colour (amber ? 0x20F59E0Bu : 0x1852A0FFu),
                   juce::Colour (amber ? 0x88F59E0Bu : 0x6652A0FFu));
        const auto& ruler = state.noteRuler;
        if (ruler.rangeShown && ruler.rangeNoteId == note->id)
            drawRange (a + (float) ruler.rangeAnchor * (b - a), a + (float) ruler.rangeEnd * (b - a),
                       juce::Colour (0x55FF3333), juce::Colour (0xCCFF3333));
        if (ruler.cursorShown && ruler.cursorNoteId == note->id)
            drawCursor (a + (float) ruler.cursorBeat * (b - a));
    }
    if (state.activeLaneTab == ccTab)
    {
        // The controller ruler holds beats along the timeline, not fractions of a note, so its
        // values go straight through beatToX.
        const auto& ruler = state.ccRuler;
        if (ruler.rangeShown)
            drawRange (geo.beatToX (ruler.rangeAnchor), geo.beatToX (ruler.rangeEnd), juce::Colour (0x55FF3333),
                       juce::Colour (0xCCFF3333));
        if (ruler.cursorShown)
            drawCursor (geo.beatToX (ruler.cursorBeat));
    }
}

//============================================================================== lanes
void LanePanelPainter::fillExpressionLaneBackground (juce::Rectangle<float> r)
{
    // Fills the lane with a vertical blend from a to b and, for a rectangle that starts at the
    // left window edge, darkens the keys column. Callers pass x = 0 to get that column even if
    // their lane starts further right.
    const auto& theme = Theme::get ();
    const auto& skin = theme.currentSkin ();
    const bool light = theme.isLight ();
    const auto bg = theme.background ();
    juce::Colour a, b;
    // A lane colour set by the skin becomes the top tone and just the bottom is derived from it.
    // Without one, both tones come from the theme background.
    if (skin.laneBg != 0)
        a = juce::Colour (skin.laneBg), b = darkenedTo (a, light ? 0.952381f : 0.7692308f);
    else if (light)
        a = darkenedTo (bg, 0.98039216f), b = darkenedTo (bg, 0.9259259f);
    else
        a = darkenedTo (bg, 0.9090909f), b = darkenedTo (bg, 0.7246377f);
    // A vertical gradient is one colour per pixel row: solid rows fill the wide lane several times
    // faster than the renderer's per-pixel gradient.
    const float laneTop = r.getY (), height = juce::jmax (1.0f, r.getHeight ());
    // Rows lie on whole pixels, and the first and last are cut to the rectangle: a lane starting
    // at 100.4 gets a first row from 100.4 to 101. The colour is taken at the middle of each row,
    // and the height is held at 1 or more above to avoid dividing by zero.
    for (float y = std::floor (laneTop); y < r.getBottom (); y += 1.0f)
    {
        const float y0 = juce::jmax (y, laneTop), y1 = juce::jmin (y + 1.0f, r.getBottom ());
        g.setColour (a.interpolatedWith (b, juce::jlimit (0.0f, 1.0f, ((y0 + y1) * 0.5f - laneTop) / height)));
        g.fillRect (juce::Rectangle<float> (r.getX (), y0, r.getWidth (), y1 - y0));
    }
    const int keys = view.geometry.keysWidth;
    if (r.getX () <= 0.5f && keys > 0)
    {
        const auto base =
            skin.laneBg != 0 ? juce::Colour (skin.laneBg) : darkenedTo (bg, light ? 0.952381f : 0.869565f);
        // The gutter has to stay dark, as the percent labels on it are a light grey; a bright base
        // is therefore replaced by a fixed dark tone.
        const auto gutter = hsbBrightness (base) > 0.5f ? juce::Colour (0xFF10141F) : darkenedTo (base, 0.7407407f);
        g.setColour (gutter);
        g.fillRect (juce::Rectangle<float> (r.getX (), r.getY (), (float) keys, r.getHeight ()));
        g.setColour (juce::Colours::black.withAlpha (89.0f / 255.0f));
        g.fillRect (juce::Rectangle<float> (r.getX () + (float) keys - 1.0f, r.getY (), 1.0f, r.getHeight ()));
    }
}

// Draws vertical grid lines whose spacing depends on the zoom, in three strengths for bars, whole
// beats and subdivisions. The ccLane flag changes the bar colour and slightly strengthens the
// faintest lines.
void LanePanelPainter::drawBeatGrid (juce::Rectangle<float> r, bool ccLane)
{
    const auto& theme = Theme::get ();
    const auto& geo = view.geometry;
    const double p = geo.pixelsPerBeat ();
    const double bar = view.timeGrid.counting.beatsPerBar ();
    // Picks the step so that lines do not crowd: at 80 pixels per beat it is half a beat, or 40
    // pixels. With the triplet grid that half becomes two thirds of a beat, about 53 pixels.
    double f = p >= 120.0 ? 0.25 : p >= 60.0 ? 0.5 : p >= 20.0 ? 1.0 : bar;
    if (view.gridTriplet)
        f = f <= 0.25 ? 1.0 / 3.0 : f <= 0.5 ? 2.0 / 3.0 : 1.0;
    // A step of zero would keep the loop below from ever advancing.
    if (f <= 0.0)
        return;
    const auto raised = theme.raisedBackground ();
    const auto barColour = ccLane ? (theme.isLight () ? darkenedTo (theme.background (), 0.89285713f)
                                                      : brighterBy (theme.background (), 0.1f))
                                  : raised;
    // Starts at the grid multiple at or before the left edge, so that the lines stay tied to the
    // timeline and do not shift with the scroll position.
    const double first = std::floor (geo.xToBeat (r.getX ()) / f) * f;
    const double last = geo.xToBeat (r.getRight ());
    for (double beat = first; beat <= last + 1e-9; beat += f)
    {
        if (beat < 0.0)
            continue;
        const float x = geo.beatToX (beat);
        if (x < r.getX () || x > r.getRight ())
            continue;
        // Repeated adding leaves small errors, so the tests use tolerances. With bars of 4 beats,
        // 3.9999999 would round down to bar 0; the added 1e-6 lifts it to bar 1, and the remaining
        // difference is well below 1e-4. Bars are tested first, since a bar line usually falls on
        // a whole beat as well.
        if (std::abs (beat - bar * std::floor (beat / bar + 1e-6)) < 1e-4)
            g.setColour (barColour.withAlpha (0.5f));
        else if (std::abs (beat - std::round (beat)) < 0.001)
            g.setColour (raised.withAlpha (0.3f));
        else
            g.setColour (raised.withAlpha (ccLane ? 0.15f : 0.12f));
        g.fillRect (juce::Rectangle<float> ((float) (int) x, r.getY (), 1.0f, r.getHeight ()));
    }
}

// Draws one stem with a round head at the height of the velocity. Notes in the layered set get a
// gold outlined head, others a filled one, and chop slices are smaller in both styles. The culling
// margin of 5 pixels keeps heads that are cut by the edge.
void LanePanelPainter::drawVelocityStalk (float x, int velocity, int noteId, bool selected, bool chopSlice,
                                          juce::Rectangle<float> r, const std::set<int>& layered)
{
    const auto& theme = Theme::get ();
    const float keys = (float) view.geometry.keysWidth;
    if (x < keys - 5.0f || x > W + 5.0f)
        return;
    const float y = velocityToY (velocity, r);
    // Decided by note id, so during a drag all slices of a chopped note are enlarged and labelled
    // together.
    const bool big = state.velocityDragActive && state.velocityDragNoteId == noteId;
    if (layered.count (noteId) > 0)
    {
        g.setColour (juce::Colour (0xFFEAB308).withAlpha (115.0f / 255.0f));
        g.drawLine (x, y, x, r.getBottom ());
        const float rad = (big ? 3.5f : chopSlice ? 2.25f : 2.75f) * s;
        const juce::Rectangle<float> circle (x - rad, y - rad, 2.0f * rad, 2.0f * rad);
        g.setColour (selected ? juce::Colour (0xFF38BDF8) : theme.background ());
        g.fillEllipse (circle);
        g.setColour (juce::Colour (0xFFEAB308));
        g.drawEllipse (circle, 1.4f * s);
    }
    else
    {
        auto base = selected ? juce::Colour (0xFF38BDF8) : Theme::get ().strongRaisedBackground ();
        if (chopSlice)
            base = base.withAlpha ((selected ? 217.0f : 178.0f) / 255.0f);
        g.setColour (base.withAlpha (178.0f / 255.0f));
        g.drawLine (x, y, x, r.getBottom ());
        const float rad = big ? 3.0f : chopSlice ? 1.75f : 2.25f;
        const juce::Rectangle<float> circle (x - rad, y - rad, 2.0f * rad, 2.0f * rad);
        g.setColour (base);
        g.fillEllipse (circle);
        if (selected)
        {
            g.setColour (theme.textColour ().withAlpha (204.0f / 255.0f));
            g.drawEllipse (circle, 1.0f);
        }
    }
    // The number above the head is limited to selected and dragged notes, as labels on all stems
    // would overlap.
    if (selected || big)
    {
        g.setColour (theme.textColour ().withAlpha (230.0f / 255.0f));
        g.setFont (appFont (10.0f));
        g.drawText (juce::String (velocity), juce::Rectangle<int> ((int) (x - 15.0f), (int) (y - 16.0f), 30, 12),
                    juce::Justification::centred, false);
    }
}

namespace
{
/** A layer value combined with a base velocity (0..1) by the combine mode. */
double combineVelocity (int cb, double q, double d) noexcept
{
    // Mode 1 adds the layer to the base, mode 2 replaces the base, and any other mode scales the
    // base so that a layer value of 0 leaves it unchanged. For q = 0.2 and d = 0.5 the results are
    // 0.7, 0.2 and 0.6. The result can leave the range 0 to 1, so callers clamp it.
    return cb == 1 ? q + d : cb == 2 ? q : (q + 1.0) * d;
}

// Layer lane 3 is velocity; the note curves use 0 to 2. The first such layer that has points is
// used, and the pointer refers into the note.
const ExpressionLayer* velocityLayerOf (const NoteData& n) noexcept
{
    for (const auto& layer : n.ExprLayer)
        if (layer.ln == 3 && ! layer.XG.empty ())
            return &layer;
    return nullptr;
}
} // namespace

void LanePanelPainter::paintVelocityLane (juce::Rectangle<float> r)
{
    const auto& theme = Theme::get ();
    const auto& geo = view.geometry;
    const float keys = (float) geo.keysWidth;
    // The background and the percent labels are drawn before the clip is narrowed to the lane,
    // because both reach into the keys column on the left.
    fillExpressionLaneBackground ({0.0f, r.getY (), r.getRight (), r.getHeight ()});
    g.setFont (appFont (9.0f));
    for (int percent : {25, 50, 75, 100})
    {
        // Integer division turns the percentages into whole velocities, 31, 63, 95 and 127, so the
        // lines lie at heights that a stem can actually reach.
        const int n = percent * 127 / 100;
        const float y = (float) (int) velocityToY (n, r);
        g.setColour (theme.raisedBackground ().withAlpha (0.5f));
        g.fillRect (juce::Rectangle<float> (r.getX (), y, r.getWidth (), 1.0f));
        g.setColour (juce::Colour (0xFF8A99AD));
        g.drawText (juce::String (percent) + "%", juce::Rectangle<int> (2, (int) (y - 6.0f), (int) keys - 4, 12),
                    juce::Justification::centredRight, false);
    }

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (r.getSmallestIntegerContainer ());
    const bool release = state.velocitySubLane == 1;
    // Left empty for the release sub-lane, since the layers shape the strike velocity; release
    // stems are then drawn in the plain style.
    std::set<int> layered;
    if (! release)
        for (const auto& n : view.notes)
            if (velocityLayerOf (n) != nullptr)
                layered.insert (n.id);

    std::set<double> drawnStarts;
    for (const auto& n : view.notes)
    {
        const bool selected = view.isNoteSelected (n.id);
        const auto& chop = n.Chop;
        // The slice list holds boundaries, so two entries make one slice. Such a note is drawn
        // slice by slice and does not take part in the check for shared starts further down.
        if (n.hasChop && chop.CSlice.size () >= 2)
        {
            const auto* layer = release ? nullptr : velocityLayerOf (n);
            for (size_t k = 0; k + 1 < chop.CSlice.size (); ++k)
            {
                const double bk = chop.CSlice[k], bk1 = chop.CSlice[k + 1];
                // Slice positions are relative to the chopped part of the note, and z converts
                // them to a fraction of the whole note. With rs = 0.25, re = 0.75 and bk = 0.5, z
                // is 0.5; a note at beat 4 with length 2 then has the stem at beat 5.
                const double z = chop.rs + bk * (chop.re - chop.rs);
                const float x = geo.beatToX (n.start + z * n.len);
                int velocity = release ? n.relVel : n.vel;
                const bool enveloped = ! chop.CVP.empty ();
                // The envelope is read at the middle of the slice, and a missing envelope counts
                // as 1. It applies to strike and release alike.
                const double a = enveloped ? juce::jlimit (0.0, 1.0, chop.CVP.curveValueAt ((bk + bk1) / 2.0)) : 1.0;
                if (layer != nullptr)
                {
                    // A layer without a stored velocity of at least 1 is treated as 100, giving a
                    // base of about 0.79 before the envelope is applied.
                    double d = (layer->ov >= 1 ? layer->ov : 100) / 127.0;
                    d *= a;
                    const double q = evaluatePitchCurve (layer->XG, juce::jlimit (0.0, 1.0, z));
                    velocity = juce::jlimit (
                        1, 127, unitToLayerVelocity (juce::jlimit (0.0, 1.0, combineVelocity (layer->cb, q, d))));
                }
                else if (enveloped && a != 1.0)
                    velocity = juce::jlimit (1, 127, roundHalfAway (velocity * a));
                drawVelocityStalk (x, velocity, n.id, selected, true, r, layered);
            }
            continue;
        }
        const float x = geo.beatToX (n.start);
        if (x < keys - 5.0f || x > W + 5.0f)
            continue;
        // Notes that start together would draw their stems on top of each other, so the first one
        // stands for the rest. Selected notes are drawn regardless, so that a selection inside a
        // chord can be seen.
        if (drawnStarts.count (n.start) > 0 && ! selected)
            continue;
        drawnStarts.insert (n.start);
        drawVelocityStalk (x, release ? n.relVel : n.vel, n.id, selected, false, r, layered);
    }

    if (! release)
    {
        // Collects the layer groups touched by the selection or the tool's scope; group 0 means
        // ungrouped. The passes below then visit all notes of such a group, including those that
        // are not selected, because the shape spans the whole group.
        std::set<int> groups;
        for (const auto& n : view.notes)
            if (view.isNoteSelected (n.id) || state.toolScope.count (n.id) > 0)
                for (const auto& layer : n.ExprLayer)
                    if (layer.ln == 3 && layer.g != 0)
                        groups.insert (layer.g);
        for (const int group : groups)
        {
            double sum = 0.0, m = 0.0, f0 = 0.0;
            int count = 0;
            const ExpressionLayer* reference = nullptr;
            bool scaled = false;
            for (const auto& n : view.notes)
                for (const auto& layer : n.ExprLayer)
                {
                    if (layer.ln != 3 || layer.g != group)
                        continue;
                    // Sums the base velocities so that the curve can be drawn around their mean.
                    // The note's own velocity steps in where the layer stores none.
                    sum += layer.ov > 0 ? layer.ov : n.vel;
                    ++count;
                    if (reference == nullptr)
                        reference = &layer;
                    // Recovers the beat range of the whole group from one member, whose u0 to u1
                    // is its share of the shape. A note with its origin at beat 6, length 2 and a
                    // share of 0.25 to 0.5 gives m = 8 and f0 = 4, so the shape covers beats 4 to
                    // 12. Shares of almost no width are passed over, as they would divide by
                    // nearly zero.
                    if (! scaled && layer.u1 - layer.u0 > 1e-9)
                    {
                        scaled = true;
                        m = n.len / (layer.u1 - layer.u0);
                        f0 = n.curveOrigin () - layer.u0 * m;
                    }
                    // A short bar marks the base velocity stored in the layer, since the stem
                    // itself may stand elsewhere. A replacing layer ignores its base and gets no
                    // mark.
                    if (layer.cb != 2 && layer.ov > 0)
                    {
                        const float x = geo.beatToX (n.start);
                        g.setColour (juce::Colour (0xD994A3B8));
                        g.fillRect (
                            juce::Rectangle<float> (x - 6.0f * s, velocityToY (layer.ov, r) - s, 12.0f * s, 2.0f * s));
                    }
                }
            // Without a member that gave a usable scale, m is still 0 and the shape has no place
            // on the timeline.
            if (reference == nullptr || reference->sp == 2 || m <= 0.0)
                continue;
            const auto shape = renderLayerShape (ExpressionLayerSpec::fromLayer (*reference), 0);
            if (shape.size () < 2)
                continue;
            const float left = juce::jmax (geo.beatToX (f0), r.getX ());
            const float right = juce::jmin (geo.beatToX (f0 + m), r.getRight ());
            const float width = right - left;
            if (width <= 0.0f)
                continue;
            // About one sample for every 3 pixels, so 300 pixels give 100 steps; very short curves
            // fall back to 2.
            int steps = (int) (width / 3.0f);
            if (steps < 3)
                steps = 2;
            const double d = sum / juce::jmax (count, 1) / 127.0;
            juce::Path curve;
            for (int k = 0; k <= steps; ++k)
            {
                const float x = left + width * (float) k / (float) steps;
                // The pixel is turned back into a beat and then into a position within the shape,
                // so a curve cut off by the lane edge keeps its proper form and is not squeezed
                // into the visible part.
                const double u = juce::jlimit (0.0, 1.0, (geo.xToBeat (x) - f0) / m);
                const double q = combineVelocity (reference->cb, evaluatePitchCurve (shape, u), d);
                const int velocity = unitToLayerVelocity (juce::jlimit (0.0, 1.0, q));
                // Velocity 1 lies on the lane bottom and 127 on its top, so 64 lands exactly
                // halfway: 63 / 126 = 0.5.
                const float y = r.getBottom () - r.getHeight () * (float) juce::jlimit (0, 126, velocity - 1) / 126.0f;
                if (k == 0)
                    curve.startNewSubPath (x, y);
                else
                    curve.lineTo (x, y);
            }
            g.setColour (juce::Colour (0xE6F0C84E));
            strokeDashed (g, curve, 1.5f * s, 5.0f * s, 3.0f * s);
        }
    }
}

// Draws the lines from a point to its handles. The caller supplies the pixels per unit of curve
// time: the note width for note curves, whose time runs from 0 to 1, and the pixels per beat for
// controller curves.
void LanePanelPainter::drawPointHandles (juce::Point<float> at, const AutomationPoint& p, double pixelsPerTime, float h,
                                         juce::Colour c, bool star)
{
    for (int side = 0; side < 2; ++side)
    {
        const double dx = side == 0 ? p.hix : p.hox, dy = side == 0 ? p.hiy : p.hoy;
        // A handle with no offset sits on the point itself and counts as absent.
        if (dx == 0.0 && dy == 0.0)
            continue;
        // The lane height represents a value span of 1.1, so an offset of 0.5 in a lane 220 high
        // is 100 pixels. It is subtracted because screen y grows downwards.
        const juce::Point<float> end (at.x + (float) (dx * pixelsPerTime), at.y - h * (float) dy / 1.1f);
        drawLineSolidOrDashed (g, {at, end}, c.withAlpha (128.0f / 255.0f), 1.0f, p.broken);
        if (star)
            drawStarMarker (g, end, 3.8f, c.withAlpha (204.0f / 255.0f), 0.85f, 1.0f);
        else
        {
            juce::Path starPath;
            starPath.addStar (end, 4, 2.356f, 3.8f);
            g.setColour (c.withAlpha (204.0f / 255.0f));
            g.fillPath (starPath);
            g.setColour (juce::Colours::white.withAlpha (217.0f / 255.0f));
            g.strokePath (starPath, juce::PathStrokeType (1.0f));
        }
    }
}

void LanePanelPainter::drawExpressionLane (juce::Rectangle<float> r)
{
    const auto& theme = Theme::get ();
    const auto& geo = view.geometry;
    // L is the tab number, 1 to 3, and Y the matching curve number, 0 to 2, which is also what
    // layers and LFO segments store as their lane.
    const int L = state.activeLaneTab, Y = L - 1;
    const auto c = juce::Colour (laneTabColours[(size_t) L]);
    const float h = r.getHeight (), bottom = r.getBottom ();
    const auto raised = theme.raisedBackground ();

    fillExpressionLaneBackground ({0.0f, r.getY (), r.getRight (), h});
    // Taller lanes get finer lines: every 5 percent from 300 pixels, every 10 from 180, otherwise
    // every 25. Labels are never closer than 10 percent, so the 5 percent lines between them stay
    // unlabelled.
    const int stepPct = h >= 300.0f ? 5 : h >= 180.0f ? 10 : 25;
    const int labelPct = stepPct <= 10 ? 10 : 25;
    g.setFont (appFont (9.0f));
    for (int M = 0; M <= 100; M += stepPct)
    {
        const float y = (float) (int) expressionYFromValue (M / 100.0, r);
        g.setColour (raised.withAlpha (M % 25 == 0 ? 0.5f : 0.2f));
        g.fillRect (juce::Rectangle<float> (r.getX (), y, r.getWidth (), 1.0f));
        if (M % labelPct == 0)
        {
            g.setColour (juce::Colour (0xFF8A99AD));
            g.drawText (juce::String (M) + "%", juce::Rectangle<int> (2, (int) (y - 6.0f), geo.keysWidth - 4, 12),
                        juce::Justification::centredRight, false);
        }
    }
    g.setColour (raised.withAlpha (0.7f));
    g.fillRect (juce::Rectangle<float> (r.getX (), (float) (int) (bottom - h * 0.54545456f), r.getWidth (), 1.0f));
    // The lane shows values from -0.1 to 1, so zero lies 0.1 / 1.1, or one eleventh, above the
    // bottom: 20 pixels in a lane 220 high. The line above at six elevenths is the value 0.5 by
    // the same scale. The strip below zero is shaded.
    const float zeroY = bottom - h * 0.09090909f;
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillRect (juce::Rectangle<float> (r.getX (), zeroY, r.getWidth (), bottom - zeroY));
    g.setColour (raised.withAlpha (0.8f));
    g.fillRect (juce::Rectangle<float> (r.getX (), (float) (int) zeroY, r.getWidth (), 1.0f));
    drawBeatGrid (r, false);

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (r.getSmallestIntegerContainer ());
    // Playback state is read once, so all notes in this paint are treated alike even if playback
    // starts in between.
    const bool playing = view.isPlaying.load ();
    const auto& marks = state.expressionMarks;
    for (const auto& n : view.notes)
    {
        if (! view.isNoteSelected (n.id))
            continue;
        const auto& points = laneOf (n, Y);
        if (points.empty ())
            continue;
        const float x0 = geo.beatToX (n.start), x1 = geo.beatToX (n.endBeat ()), Wn = x1 - x0;
        if (Wn < 1.0f)
            continue;
        // The focused note is drawn at full strength and other selected notes at 40 percent, which
        // keeps the editable curve recognisable.
        const float a = n.id == view.focusedNoteId ? 1.0f : 0.4f;
        const double origin = n.curveOrigin ();
        // Gives the value before layers. The time is measured from the curve origin, which need
        // not be the note start, and clamped to the curve. The first LFO segment on this lane that
        // covers the time replaces the drawn points there.
        auto baseAt = [&] (double beat)
        {
            const double t = n.len > 0.0 ? juce::jlimit (0.0, 1.0, (beat - origin) / n.len) : 0.0;
            for (const auto& lfo : n.ExprLFO)
                if (lfo.type == Y && lfo.t0 <= t && t <= lfo.t1 && ! lfo.EAP.empty ())
                    return evaluateUnitCurve (lfo.EAP, t);
            return evaluateUnitCurve (points, t);
        };
        // One sample for every 2 pixels, so a note 300 wide gets 150 steps. The positions and base
        // values are kept in xs and bases, which the layered drawing below reuses.
        const int steps = juce::jmax (2, (int) (Wn * 0.5f));
        juce::Path base, fill;
        std::vector<float> xs ((size_t) steps + 1), bases ((size_t) steps + 1);
        for (int i = 0; i <= steps; ++i)
        {
            const double beat = n.start + n.len * i / steps;
            const float x = x0 + Wn * (float) i / (float) steps;
            const double v = baseAt (beat);
            const float y = expressionYFromValue (v, r);
            xs[(size_t) i] = x, bases[(size_t) i] = (float) v;
            if (i == 0)
                base.startNewSubPath (x, y);
            else
                base.lineTo (x, y);
        }
        // Works on a copy, so the open curve can still be stroked without the two sides and the
        // bottom edge.
        auto closedToBottom = [&] (const juce::Path& curve)
        {
            juce::Path p (curve);
            p.lineTo (x1, bottom);
            p.lineTo (x0, bottom);
            p.closeSubPath ();
            return p;
        };
        bool layeredLane = false, replace = false;
        // One replacing layer is enough to treat the lane as replaced. The base curve and its dots
        // are then dimmed, since they no longer decide the result.
        for (const auto& layer : n.ExprLayer)
            if (layer.ln == Y && ! layer.XG.empty ())
                layeredLane = true, replace = replace || layer.cb == 2;
        const float d = replace ? 0.35f : 1.0f;
        // Without layers the base curve is the result and is drawn solid. With layers it becomes a
        // dashed reference, and the solid line shows the values after the layers are applied.
        if (! layeredLane)
        {
            g.setColour (c.withAlpha (0.12f * a));
            g.fillPath (closedToBottom (base));
            g.setColour (c.withAlpha (0.8f * a));
            g.strokePath (base, juce::PathStrokeType (1.5f));
        }
        else
        {
            g.setColour (c.withAlpha ((replace ? 0.22f : 0.6f) * a));
            strokeDashed (g, base, 1.2f, 4.0f, 3.0f);
            juce::Path effective;
            for (int i = 0; i <= steps; ++i)
            {
                const double t = juce::jlimit (0.0, 1.0, (n.start + n.len * i / steps - origin) / n.len);
                const double v = n.applyExpressionLayers (Y, t, bases[(size_t) i]);
                const float y = expressionYFromValue (v, r);
                if (i == 0)
                    effective.startNewSubPath (xs[0], y);
                else
                    effective.lineTo (xs[(size_t) i], y);
            }
            g.setColour (c.withAlpha (0.12f * a));
            g.fillPath (closedToBottom (effective));
            if (! replace)
            {
                // Runs forward along the effective curve and back along the base, so the closed
                // shape is the area by which the layers shift the value. A replacing layer makes
                // that difference meaningless, hence the test.
                juce::Path band (effective);
                for (int i = steps; i >= 0; --i)
                    band.lineTo (xs[(size_t) i], expressionYFromValue (bases[(size_t) i], r));
                band.closeSubPath ();
                g.setColour (brighterBy (c, 0.5f).withAlpha (0.16f * a));
                g.fillPath (band);
            }
            g.setColour (brighterBy (c, 0.4f).withAlpha (0.95f * a));
            g.strokePath (effective, juce::PathStrokeType (1.6f));
        }
        // Shows the drawn curve that an LFO segment covers, as a dashed line. It evaluates the
        // points directly, because baseAt would return the LFO value there. This is left out
        // during playback.
        if (! playing)
            for (const auto& lfo : n.ExprLFO)
            {
                if (lfo.type != Y || lfo.EAP.empty ())
                    continue;
                const float sx0 = x0 + Wn * (float) lfo.t0;
                const float width = juce::jmax (2.0f, Wn * (float) (lfo.t1 - lfo.t0));
                const int k = juce::jmax (2, (int) (width * 0.5f));
                juce::Path under;
                for (int j = 0; j <= k; ++j)
                {
                    const double t = lfo.t0 + (lfo.t1 - lfo.t0) * j / k;
                    const float x = sx0 + width * (float) j / (float) k;
                    const float y = expressionYFromValue (evaluateUnitCurve (points, t), r);
                    if (j == 0)
                        under.startNewSubPath (x, y);
                    else
                        under.lineTo (x, y);
                }
                g.setColour (c.withAlpha (0.45f * a));
                strokeDashed (g, under, 1.0f, 4.0f, 3.0f);
            }
        // Just the focused note shows its points. The index j, together with the note id, is how
        // the marks refer to a point, so it must stay the index into the stored curve.
        if (n.id == view.focusedNoteId)
            for (int j = 0; j < (int) points.size (); ++j)
            {
                const auto& p = points[(size_t) j];
                const juce::Point<float> at (x0 + Wn * (float) p.t, expressionYFromValue (p.v, r));
                const bool dragged = marks.isDragged (n.id, j), selected = marks.isSelected (n.id, j);
                if (hasHandles (p) && (dragged || selected || marks.isMarked (n.id, j)))
                    drawPointHandles (at, p, Wn, h, c, false);
                const float rad = dragged ? 3.0f : 2.25f;
                const juce::Rectangle<float> dot (at.x - rad, at.y - rad, 2.0f * rad, 2.0f * rad);
                const auto dotColour = selected ? juce::Colour (0xFFFBBF24) : c;
                g.setColour (dotColour.withMultipliedAlpha (d));
                g.fillEllipse (dot);
                g.setColour ((selected ? juce::Colour (0xE6FBBF24) : theme.textColour ().withAlpha (204.0f / 255.0f))
                                 .withMultipliedAlpha (d));
                g.drawEllipse (dot, selected ? 2.0f : 1.0f);
                if (dragged)
                {
                    g.setColour (theme.textColour ().withAlpha (230.0f / 255.0f));
                    g.setFont (appFont (10.0f));
                    // While dragging, the value is shown on the 0 to 127 scale; 0.5 gives 63.5,
                    // which is rounded to 64.
                    g.drawText (juce::String (roundHalfAway (p.v * 127.0)),
                                juce::Rectangle<int> ((int) (at.x - 15.0f), (int) (at.y - 16.0f), 30, 12),
                                juce::Justification::centred, false);
                }
            }
        g.setColour (c.withAlpha (0.3f * a));
        g.fillRect (juce::Rectangle<float> ((float) (int) x0, r.getY (), 1.0f, h));
        g.fillRect (juce::Rectangle<float> ((float) (int) x1, r.getY (), 1.0f, h));
    }
    if (marks.boxShown)
    {
        // Building the rectangle from two corners sorts the coordinates, so the box can be dragged
        // in any direction.
        const auto box = juce::Rectangle<float> (marks.boxStart, marks.boxEnd);
        g.setColour (juce::Colour (0x30FBBF24));
        g.fillRect (box);
        g.setColour (juce::Colour (0x90FBBF24));
        g.drawRect (box, 1.0f);
    }
    // Continues the ruler's red range down through the lane, using the same fractions of the note.
    // It is trimmed to the lane so that the edge lines do not end up outside it.
    const auto& ruler = state.noteRuler;
    if (ruler.rangeShown)
        if (const auto* note = findNote (view, ruler.rangeNoteId))
        {
            const float a = geo.beatToX (note->start), b = geo.beatToX (note->endBeat ());
            const float lo = a + (float) juce::jmin (ruler.rangeAnchor, ruler.rangeEnd) * (b - a);
            const float hi = a + (float) juce::jmax (ruler.rangeAnchor, ruler.rangeEnd) * (b - a);
            const auto span = juce::Rectangle<float> (lo, r.getY (), hi - lo, h).getIntersection (r);
            if (! span.isEmpty ())
            {
                g.setColour (juce::Colour (0x18FF3333));
                g.fillRect (span);
                g.setColour (juce::Colour (0x66FF3333));
                g.fillRect (juce::Rectangle<float> ((float) (int) span.getX (), r.getY (), 1.0f, h));
                g.fillRect (juce::Rectangle<float> ((float) (int) span.getRight (), r.getY (), 1.0f, h));
            }
        }
    if (view.focusedNoteId < 0 && view.selectedNoteIds.empty ())
    {
        g.setColour (theme.secondaryTextColour ().withAlpha (0.5f));
        g.setFont (appFont (12.0f));
        g.drawText ("Select a note to edit expression", r.toNearestInt (), juce::Justification::centred, false);
    }
    drawPressHoldRing (r, 1);
}

void LanePanelPainter::drawCcLane (juce::Rectangle<float> r)
{
    const auto* lane = activeCcLane (view);
    // With no matching lane nothing is drawn, and the panel fill from paintOpen stays as it is.
    if (lane == nullptr)
        return;
    const auto& theme = Theme::get ();
    const auto& geo = view.geometry;
    const auto c = ccLaneColour (view, *lane);
    const float h = r.getHeight (), bottom = r.getBottom ();
    const auto raised = theme.raisedBackground ();

    // Extends to the bottom of the window and not just to the end of the lane, starting at x = 0
    // to include the keys column.
    fillExpressionLaneBackground ({0.0f, r.getY (), W, (float) geo.height - r.getY ()});
    drawBeatGrid (r, true);
    g.setFont (appFont (9.0f));
    for (int percent : {25, 50, 75, 100})
    {
        const float y = (float) (int) expressionYFromValue (percent / 100.0, r);
        g.setColour (raised.withAlpha (0.4f));
        g.fillRect (juce::Rectangle<float> (r.getX (), y, r.getWidth (), 1.0f));
        g.setColour (juce::Colour (0xFF8A99AD));
        g.drawText (juce::String (percent) + "%", juce::Rectangle<int> (2, (int) (y - 6.0f), geo.keysWidth - 4, 12),
                    juce::Justification::centredRight, false);
    }
    g.setColour (raised.withAlpha (0.6f));
    g.fillRect (juce::Rectangle<float> (r.getX (), (float) (int) (bottom - h * 0.54545456f), r.getWidth (), 1.0f));
    const float zeroY = bottom - h * 0.09090909f;
    g.setColour (juce::Colours::black.withAlpha (64.0f / 255.0f));
    g.fillRect (juce::Rectangle<float> (r.getX (), zeroY, r.getWidth (), bottom - zeroY));
    g.setColour (raised.withAlpha (204.0f / 255.0f));
    g.fillRect (juce::Rectangle<float> (r.getX (), (float) (int) zeroY, r.getWidth (), 1.0f));

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (r.getSmallestIntegerContainer ());
    const auto& points = lane->CCP;
    // Works in timeline beats throughout, unlike the note curves. The first LFO segment that
    // covers the beat takes precedence over the drawn points.
    auto valueAt = [&] (double beat)
    {
        for (const auto& lfo : lane->CCLFO)
            if (lfo.t0 <= beat && beat <= lfo.t1 && ! lfo.CGP.empty ())
                return evaluateUnitCurve (lfo.CGP, beat);
        return evaluateUnitCurve (points, beat);
    };
    // A single point means a constant value, so one line across the lane replaces the sampled
    // curve.
    if (points.size () == 1)
    {
        g.setColour (c.withAlpha (0.4f));
        g.fillRect (juce::Rectangle<float> (r.getX (), expressionYFromValue (points[0].v, r), r.getWidth (), 1.0f));
    }
    // Only the stretch that shows is sampled; a curve wholly outside the lane's view shows nothing.
    else if (points.size () >= 2 && points.back ().t >= geo.xToBeat (r.getX ())
             && points.front ().t <= geo.xToBeat (r.getRight ()))
    {
        const double b0 = juce::jmax (points.front ().t, geo.xToBeat (r.getX ())),
                     b1 = juce::jmin (points.back ().t, geo.xToBeat (r.getRight ()));
        const int steps = juce::jmax (2, (int) ((geo.beatToX (b1) - geo.beatToX (b0)) * 0.5f));
        juce::Path curve;
        for (int j = 0; j <= steps; ++j)
        {
            const double beat = b0 + (b1 - b0) * j / steps;
            const float x = geo.beatToX (beat), y = expressionYFromValue (valueAt (beat), r);
            if (j == 0)
                curve.startNewSubPath (x, y);
            else
                curve.lineTo (x, y);
        }
        juce::Path area (curve);
        // The area is closed along the zero line and not along the lane bottom, so the shading
        // shows the distance from zero.
        area.lineTo (geo.beatToX (b1), zeroY);
        area.lineTo (geo.beatToX (b0), zeroY);
        area.closeSubPath ();
        g.setColour (c.withAlpha (20.0f / 255.0f));
        g.fillPath (area);
        g.setColour (c.withAlpha (204.0f / 255.0f));
        g.strokePath (curve, juce::PathStrokeType (1.5f));
    }
    if (! view.isPlaying.load ())
        for (const auto& lfo : lane->CCLFO)
        {
            if (lfo.CGP.empty ())
                continue;
            // Cut to the visible lane before sampling, so a long segment costs no more than the
            // lane is wide. Each pixel is converted back to a beat, which keeps the curve in place
            // despite the cut.
            const float a = juce::jmax (r.getX (), geo.beatToX (lfo.t0));
            const float width = juce::jmax (2.0f, juce::jmin (r.getRight (), geo.beatToX (lfo.t1)) - a);
            const int k = juce::jmax (2, (int) (width * 0.5f));
            juce::Path under;
            for (int j = 0; j <= k; ++j)
            {
                const float x = a + width * (float) j / (float) k;
                const float y = expressionYFromValue (evaluateUnitCurve (points, geo.xToBeat (x)), r);
                if (j == 0)
                    under.startNewSubPath (x, y);
                else
                    under.lineTo (x, y);
            }
            g.setColour (c.withAlpha (115.0f / 255.0f));
            strokeDashed (g, under, 1.0f, 4.0f, 3.0f);
        }
    if (! points.empty ())
    {
        g.setColour (c.withAlpha (76.0f / 255.0f));
        const float fx = geo.beatToX (points.front ().t), lx = geo.beatToX (points.back ().t);
        // The value is held before the first point and after the last, shown by dashed lines up to
        // the lane edges. With a single point both of them run over the constant line.
        if (fx > r.getX ())
        {
            juce::Path p;
            const float y = expressionYFromValue (points.front ().v, r);
            p.startNewSubPath (r.getX (), y);
            p.lineTo (juce::jmin (fx, r.getRight ()), y);
            strokeDashed (g, p, 1.0f, 4.0f, 3.0f);
        }
        if (lx < r.getRight ())
        {
            juce::Path p;
            const float y = expressionYFromValue (points.back ().v, r);
            p.startNewSubPath (juce::jmax (lx, r.getX ()), y);
            p.lineTo (r.getRight (), y);
            strokeDashed (g, p, 1.0f, 4.0f, 3.0f);
        }
    }

    // Dots: about one every 4 px of lane width, the dragged, selected and marked ones always.
    const auto& marks = state.ccMarks;
    // The margin of 10 pixels keeps points whose dot or halo still reaches into the lane.
    const double from = geo.xToBeat (r.getX () - 10.0f), to = geo.xToBeat (r.getRight () + 10.0f);
    const auto byTime = [] (const AutomationPoint& p, double t) { return p.t < t; };
    // Both searches rely on the points being sorted by time. For times 0, 4, 8 and 12 and a window
    // from 3 to 9, first is 1 and last is 2. If nothing falls inside, last is first - 1 and the
    // loop below does not run.
    const int first = (int) (std::lower_bound (points.begin (), points.end (), from, byTime) - points.begin ());
    const int last = (int) (std::upper_bound (points.begin (), points.end (), to,
                                              [] (double t, const AutomationPoint& p) { return t < p.t; })
                            - points.begin ())
                     - 1;
    const int visible = juce::jmax (0, last - first + 1);
    const int stride = ccDotStride (visible, r.getWidth ());
    auto drawPoint = [&] (int j)
    {
        const auto& p = points[(size_t) j];
        const bool dragged = marks.isDragged (lane->id, j), selected = marks.isSelected (lane->id, j);
        const juce::Point<float> at (geo.beatToX (p.t), expressionYFromValue (p.v, r));
        const float rad = dragged ? 3.0f : 2.25f;
        const juce::Rectangle<float> dot (at.x - rad, at.y - rad, 2.0f * rad, 2.0f * rad);
        // An untouched point that has handles is drawn as a plain dot, without an outline; its
        // handles appear once it is dragged, selected or marked.
        if (hasHandles (p) && ! dragged && ! selected && ! marks.isMarked (lane->id, j))
        {
            g.setColour (c.withAlpha (230.0f / 255.0f));
            g.fillEllipse (dot);
            return;
        }
        if (hasHandles (p))
            drawPointHandles (at, p, geo.pixelsPerBeat (), h, c, true);
        if (dragged)
        {
            g.setColour (c.withAlpha (76.0f / 255.0f));
            g.fillEllipse (dot.expanded (3.0f));
        }
        g.setColour (selected ? juce::Colour (0xFFFBBF24) : dragged ? c : c.withAlpha (230.0f / 255.0f));
        g.fillEllipse (dot);
        g.setColour (selected ? juce::Colour (0xE6FBBF24) : theme.textColour ());
        g.drawEllipse (dot, selected ? 2.0f : 1.0f);
    };
    // The stride counts from the first point in the window. Points in use are exempt from it,
    // because otherwise a selected or dragged point could vanish in a dense curve.
    for (int j = first; j <= last; ++j)
        if ((j - first) % stride == 0 || marks.isDragged (lane->id, j) || marks.isSelected (lane->id, j)
            || marks.isMarked (lane->id, j))
            drawPoint (j);
    if (marks.boxShown)
    {
        const auto box = juce::Rectangle<float> (marks.boxStart, marks.boxEnd);
        g.setColour (juce::Colour (0x30FBBF24));
        g.fillRect (box);
        g.setColour (juce::Colour (0x90FBBF24));
        g.drawRect (box, 1.0f);
    }
    drawPressHoldRing (r, 2);
}

// Draws the progress ring of a long press at the end of the held handle. Layer 1 stands for the
// note curves and layer 2 for the controller lane; a hold that belongs to the other one is
// ignored. The target is looked up anew on each paint.
void LanePanelPainter::drawPressHoldRing (juce::Rectangle<float> r, int layer)
{
    const auto& hold = view.hold;
    if ((layer == 1 && hold.action != HoldRing::lanePoint) || (layer == 2 && hold.action != HoldRing::ccLanePoint))
        return;
    const auto& geo = view.geometry;
    const bool inSide = hold.handleSide != 0;
    juce::Point<float> at;
    if (layer == 1)
    {
        const auto* n = findNote (view, hold.targetId);
        // The tab must be one of the three note curves, as laneOf would otherwise quietly return a
        // wrong one. The index check covers a curve that has become shorter during the hold.
        if (n == nullptr || state.activeLaneTab < 1 || state.activeLaneTab > 3)
            return;
        const auto& points = laneOf (*n, state.activeLaneTab - 1);
        if (hold.pointIndex < 0 || hold.pointIndex >= (int) points.size ())
            return;
        const auto& p = points[(size_t) hold.pointIndex];
        const float x0 = geo.beatToX (n->start), Wn = geo.beatToX (n->endBeat ()) - x0;
        // The handle end is the point plus its offset, in fractions of the note width. With x0 =
        // 300, Wn = 200, t = 0.5 and an offset of 0.1 the ring is centred at 420. Its radius of
        // 3.8 equals that of the star drawn at the handle.
        at = {x0 + Wn * (float) (p.t + (inSide ? p.hix : p.hox)),
              expressionYFromValue (p.v, r) - expressionValueSpanToPixels (inSide ? p.hiy : p.hoy, r)};
    }
    else
    {
        const auto* lane = activeCcLane (view);
        // The hold stores the lane id it began on, so switching to another controller lane removes
        // the ring.
        if (lane == nullptr || lane->id != hold.targetId || hold.pointIndex < 0
            || hold.pointIndex >= (int) lane->CCP.size ())
            return;
        const auto& p = lane->CCP[(size_t) hold.pointIndex];
        at = {geo.beatToX (p.t) + geo.pixelsPerBeat () * (float) (inSide ? p.hix : p.hox),
              expressionYFromValue (p.v, r) - expressionValueSpanToPixels (inSide ? p.hiy : p.hoy, r)};
    }
    drawHoldProgressRing (g, hold, at, 3.8f, s);
}

//============================================================================== control painters
void LanePanelPainter::fillInactiveGradient (const juce::Path& p, juce::Rectangle<float> r, bool hover)
{
    // The gradient uses absolute coordinates, so r has to match the vertical extent of the path;
    // otherwise the path shows just part of the blend.
    g.setGradientFill (juce::ColourGradient (hover ? inactiveTopHover : inactiveTop, 0.0f, r.getY (), inactiveBottom,
                                             0.0f, r.getBottom (), false));
    g.fillPath (p);
}

void LanePanelPainter::drawExpressionToggleTab (float radius, bool closed)
{
    const auto surface = surfaceColour ();
    if (closed)
    {
        // Pairs of spread and opacity. The three shapes overlap, so the shadow is darkest next to
        // the tab and fades outwards; the corner radius grows with the spread to keep the curves
        // parallel.
        static constexpr float shadows[3][2] = {{1.0f, 0.1f}, {3.0f, 0.06f}, {6.0f, 0.035f}};
        for (const auto& [c, alpha] : shadows)
        {
            juce::Path shadow;
            shadow.addRoundedRectangle (-c, top - c, T + 2.0f * c, H + c + 1.0f, c + radius, c + radius, false, true,
                                        false, false);
            g.setColour (juce::Colours::black.withAlpha (alpha));
            g.fillPath (shadow);
        }
    }
    const float rx = juce::jmin (radius, T / 2.0f), ry = juce::jmin (radius, (H + 1.0f) / 2.0f);
    juce::Path tab;
    // Just the top right corner is rounded, since the tab sits against the left window edge and
    // continues downwards. The extra pixel of height overlaps what lies below and prevents a gap.
    tab.addRoundedRectangle (0.0f, top, T, H + 1.0f, rx, ry, false, true, false, false);
    g.setColour (surface);
    g.fillPath (tab);
    juce::Path edge;
    // The half pixel offsets centre the one pixel stroke on a pixel row. The line covers the top
    // and right sides and leaves the bottom open.
    edge.startNewSubPath (0.0f, top + 0.5f);
    edge.lineTo (T - 0.5f - radius, top + 0.5f);
    edge.quadraticTo (T - 0.5f, top + 0.5f, T - 0.5f, top + 0.5f + radius);
    edge.lineTo (T - 0.5f, top + H + (closed ? 1.0f : 0.0f));
    g.setColour (juce::Colour (hsbBrightness (surface) > 0.5f ? 0x1A000000u : 0x1EFFFFFFu));
    g.strokePath (edge, juce::PathStrokeType (1.0f));
}

void LanePanelPainter::drawHeaderPill (juce::Rectangle<float> r, const juce::String& text, bool active,
                                       juce::Colour colour, float fontHeight, bool withDot)
{
    if (r.getWidth () <= 0.0f || r.getHeight () <= 0.0f)
        return;
    // An active pill has no hover look, so its colours do not change under the mouse.
    const bool hover = ! active && hovered (r);
    juce::Path outline;
    // The outline is moved in by half a pixel on each side so that its stroke stays within the
    // rectangle.
    outline.addRoundedRectangle (r.getX () + 0.5f, r.getY () + 0.5f, r.getWidth () - 1.0f, r.getHeight () - 1.0f,
                                 3.0f * s, 6.0f * s, true, true, true, true);
    if (active)
    {
        g.setGradientFill (juce::ColourGradient (darkenedTo (colour, 0.952381f), 0.0f, r.getY (),
                                                 darkenedTo (colour, 0.6896551f), 0.0f, r.getBottom (), false));
        g.fillPath (outline);
        g.setColour (juce::Colours::white.withAlpha (46.0f / 255.0f));
        g.fillRect (juce::Rectangle<float> (r.getX () + 4.0f * s, r.getY () + 0.5f, r.getWidth () - 10.0f * s, s));
        g.setColour (darkenedTo (colour, 0.6451613f));
    }
    else
    {
        fillInactiveGradient (outline, r, hover);
        g.setColour (juce::Colour (0x15FFFFFF));
        g.fillRect (juce::Rectangle<float> (r.getX () + 4.0f * s, r.getY () + 0.5f, r.getWidth () - 10.0f * s, s));
        g.setColour (juce::Colour (hover ? 0xFF5B6B82 : 0xFF475569));
    }
    g.strokePath (outline, juce::PathStrokeType (0.8f * s));
    auto textArea = r;
    if (withDot)
    {
        const float rad = 3.0f * s, cx = r.getX () + 11.0f * s, cy = r.getCentreY ();
        g.setColour (active ? juce::Colours::white : colour.withAlpha (191.0f / 255.0f));
        g.fillEllipse (cx - rad, cy - rad, 2.0f * rad, 2.0f * rad);
        // The text is centred in the space to the right of the dot. For a pill starting at 836
        // with s = 1, the dot covers 844 to 850 and the text area starts at 850.
        textArea = r.withLeft (r.getX () + 14.0f * s);
    }
    g.setColour (active ? juce::Colours::white : juce::Colour (hover ? 0xFFD0D8E0 : 0xFFB4BFCC));
    g.setFont (uiFont (fontHeight));
    g.drawText (text, textArea.toNearestInt (), juce::Justification::centred, false);
}

// Takes only x and width from the rectangle; the vertical extent comes from tabTop and bottom. The
// closed form is meant for filling. The open form has no bottom edge, so a stroked tab appears to
// join what is below it.
juce::Path LanePanelPainter::makeLaneTabPath (juce::Rectangle<float> r, float tabTop, float bottom, bool closed) const
{
    const float x = r.getX (), w = r.getWidth (), k = 3.0f * s;
    juce::Path p;
    p.startNewSubPath (x, bottom);
    p.lineTo (x, tabTop + k);
    p.quadraticTo (x, tabTop, x + k, tabTop);
    p.lineTo (x + w - k, tabTop);
    p.quadraticTo (x + w, tabTop, x + w, tabTop + k);
    p.lineTo (x + w, bottom);
    if (closed)
        p.closeSubPath ();
    return p;
}

// The height of r matters for the emptiness and hover tests, but not for the shape, which reaches
// the strip bottom in any case. Callers can therefore pass a slightly shorter rectangle.
void LanePanelPainter::drawLaneTab (juce::Rectangle<float> r, const juce::String& label, bool selected,
                                    juce::Colour colour, float fontHeight)
{
    if (r.getWidth () <= 0.0f || r.getHeight () <= 0.0f)
        return;
    const bool hover = ! selected && hovered (r);
    const float inset = selected ? 1.0f : 0.5f;
    // An unselected tab starts 2 * s lower, which makes the selected one stand out as taller.
    const float tabTop = selected ? r.getY () : r.getY () + 2.0f * s;
    const float bottom = top + H + inset;
    const juce::Rectangle<float> shape (r.getX () + 0.5f, r.getY (), juce::jmax (r.getWidth () - 1.0f, 0.0f),
                                        r.getHeight ());
    const auto fill = makeLaneTabPath (shape, tabTop, bottom, true);
    const auto edge = makeLaneTabPath (shape, tabTop + 0.5f, bottom, false);
    if (selected)
    {
        g.setGradientFill (juce::ColourGradient (brighterBy (colour, 0.12f), 0.0f, tabTop,
                                                 darkenedTo (colour, 0.89285713f), 0.0f, bottom, false));
        g.fillPath (fill);
        g.setColour (juce::Colours::white.withAlpha (64.0f / 255.0f));
        g.fillRect (juce::Rectangle<float> (r.getX () + 5.0f * s, tabTop + 1.0f, r.getWidth () - 10.0f * s, s));
        g.setColour (darkenedTo (colour, 0.6896551f));
        g.strokePath (edge, juce::PathStrokeType (s));
        g.setColour (juce::Colours::white);
    }
    else
    {
        // The neutral gradient is laid down first and tinted with the tab's colour, so tabs remain
        // distinguishable while they are not selected.
        fillInactiveGradient (fill, {r.getX (), tabTop, r.getWidth (), bottom - tabTop}, hover);
        g.setColour (colour.withAlpha (hover ? 0.3f : 0.18f));
        g.fillPath (fill);
        g.setColour (colour.withAlpha (hover ? 0.8f : 0.5f));
        g.strokePath (edge, juce::PathStrokeType (0.8f * s));
        g.setColour (colour.withAlpha (89.0f / 255.0f));
        g.fillRect (juce::Rectangle<float> (r.getX () + 1.0f, bottom - s, r.getWidth () - 2.0f, s));
        g.setColour (juce::Colour (hover ? 0xFFD8E0EA : 0xFFB4BFCC));
    }
    // The text is centred in the drawn shape, so it sits slightly lower on an unselected tab.
    if (label.isNotEmpty ())
    {
        g.setFont (uiFont (fontHeight));
        g.drawText (label, juce::Rectangle<float> (r.getX (), tabTop, r.getWidth (), bottom - tabTop).toNearestInt (),
                    juce::Justification::centred, true);
    }
}

// The two rounding flags let neighbouring buttons join: Keep rounds just its left side and Stretch
// just its right, while Strike and Release round both.
void LanePanelPainter::drawSegmentButton (juce::Rectangle<float> r, const juce::String& text, bool active,
                                          juce::Colour colour, float fontHeight, bool roundLeft, bool roundRight)
{
    if (r.getWidth () <= 0.0f || r.getHeight () <= 0.0f)
        return;
    const bool hover = ! active && hovered (r);
    juce::Path path;
    // JUCE takes the corner flags in the order top left, top right, bottom left, bottom right,
    // which is why each side's flag appears twice.
    path.addRoundedRectangle (r.getX (), r.getY (), r.getWidth (), r.getHeight (), 3.0f * s, 3.0f * s, roundLeft,
                              roundRight, roundLeft, roundRight);
    if (active)
    {
        g.setGradientFill (juce::ColourGradient (darkenedTo (colour, 0.9090909f), 0.0f, r.getY (),
                                                 darkenedTo (colour, 0.71428573f), 0.0f, r.getBottom (), false));
        g.fillPath (path);
        g.setColour (darkenedTo (colour, 0.6666667f));
    }
    else
    {
        fillInactiveGradient (path, r, hover);
        g.setColour (juce::Colour (hover ? 0xFF5B6B82 : 0xFF475569));
    }
    g.strokePath (path, juce::PathStrokeType (0.8f * s));
    g.setColour (active ? juce::Colours::white : juce::Colour (hover ? 0xFFD0D8E0 : 0xFFA8B3C2));
    g.setFont (uiFont (fontHeight));
    g.drawText (text, r.toNearestInt (), juce::Justification::centred, false);
}

} // namespace quirkstave

namespace quirkstave
{
void ExpressionPanelPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    // The view parameter is unnamed, so the name refers to the pass's own view. The painter lives
    // for this one statement, and its cached metrics are worked out afresh on each paint.
    LanePanelPainter (view, g).drawExpressionPanel ();
}
} // namespace quirkstave
