/*
 * Draws the panel's shell (frame, title, tabs, scrolled viewport, footer) and turns pointer input
 * into edits. Paint and input meet in areas: paint empties it, works out the layout from the
 * roll's size and the remembered content heights, and records each rectangle it draws; press then
 * tests those rectangles, so a press acts on the last painted frame. A press that begins a drag
 * sets dragging, and for value drags sliderDrag too; drag feeds pointer positions to them, and
 * release clears both and writes the settings if savePending was set. The two grid functions at
 * the end convert between slider positions and stored grid values and must stay inverses of each
 * other.
 */
#include "gui/roll/design/DesignPanel.h"
#include "model/ThreadContract.h"

#include "appearance/DesignHelpers.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/design/DesignCalls.h"
#include "gui/roll/design/PanelWidgets.h"
#include "gui/roll/pointer/PreferencesClicks.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{
namespace
{
// Percentages in button order. paintFooter and press both index this table and areas.uiScale with
// 0 to 5, so the table, the array and both loops must change together.
constexpr int uiScaleValues[] = {75, 100, 125, 150, 175, 200};
// Left to right the buttons show these tab ids.
constexpr int tabOrder[] = {DesignPanel::themes, DesignPanel::notes, DesignPanel::grid, DesignPanel::more};
// Indexed by tab id and not by place on screen: the third button has tabOrder[2], which is grid
// (3), and so reads "GRID".
const char* const tabLabels[] = {"THEMES", "NOTES", "MORE", "GRID"}; // by id

// At least 22 scaled pixels, or more when the tab font needs it. paint computes it once and passes
// it on as T, so that frame, tabs and viewport agree.
float tabRowHeight (float s)
{
    return juce::jmax (22.0f * s, makeUiFont (10.5f).getHeight () + 8.0f * s);
}
} // namespace

DesignPanel::DesignPanel (RollPointerContext& context, RollNoteDesign& design, PreferencesClicks& prefs,
                          RollLaunchers& l, RollMenus& m, PlayheadPicture& picture, DesignCalls& c)
    : ctx (context), noteDesign (design), preferences (prefs), launchers (l), menus (m), playheadPicture (picture),
      calls (c)
{
}

void DesignPanel::show ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    open = true;
    ctx.surface.repaint ();
}

// Keeps tab, scroll and offset, so the panel opens again where it was. It also leaves savePending
// alone: if the panel closes during a drag, the following release still writes the settings.
void DesignPanel::close ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    open = false;
    saveEntryOpen = false;
    saveEntryText.clear ();
    areas = {};
    // This switch's rectangle is kept with the edge controls and not in areas, so emptying areas
    // doesn't reach it; it has to be emptied separately here and in paint.
    edgeControls (ctx.surface).barGroupsSwitch = {};
    dragging = Drag::none;
    calls.closeHexColourEntry (false);
    calls.startEyedropper (false);
    ctx.surface.repaint ();
}

void DesignPanel::selectTab (int newTab)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Ids outside 0..3 are pulled to the nearest tab, which keeps tab usable as an index. Choosing
    // the tab already shown returns below and keeps its scroll and any entry in progress.
    newTab = juce::jlimit (0, 3, newTab);
    if (newTab == tab)
        return;
    tab = newTab;
    saveEntryOpen = false;
    areas.saveThemeOk = {};
    scroll = 0.0f;
    calls.closeHexColourEntry (false);
    calls.startEyedropper (false);
    noteDesign.themeColours.target = -1; // the THEMES tab reloads the picker from its row when shown
    ctx.surface.repaint ();
}

void DesignPanel::changed ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    ctx.surface.repaint ();
}

//==================================================================================================
void DesignPanel::paint (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Emptied before the open test, so that a closed panel leaves no rectangle behind to be hit.
    areas = {};
    edgeControls (ctx.surface).barGroupsSwitch = {};
    if (! open)
        return;
    const float s = currentUiScale ();
    const float T = tabRowHeight (s);
    const float W = 480.0f * s;
    const float rollW = (float) ctx.surface.getWidth (), rollH = (float) ctx.surface.getHeight ();
    // Everything above the content: the 44 title bar, a 4 gap, the tab row T and an 8 gap. The
    // heights below add 8 + 44 more for the bottom margin and the footer.
    const float chrome = (4.0f + 44.0f + 8.0f) * s + T;

    // Placed from the THEMES tab's height whatever tab shows, so the top stays put.
    const float hT = s * designPanelContentHeights[0] + chrome + (8.0f + 44.0f) * s;
    // Used for placing the top only, not as the drawn height: the THEMES height, capped at 580
    // scaled pixels and at 85% of the roll.
    const float h0 = juce::jmin (juce::jmin (580.0f * s, rollH * 0.85f), hT);
    // Lets the user drag the panel partly off either side while 60 scaled pixels stay in reach. At
    // scale 1 the width is 480, so x runs from -420 to the roll's width less 60.
    const float cx = juce::jlimit (W / 2.0f - W + 60.0f * s, rollW - 60.0f * s + W / 2.0f, rollW * 0.5f + offset.x);
    const float x = cx - W / 2.0f;
    // The top stays between 4 scaled pixels and the roll's height less the title bar, so the title
    // can still be grabbed. The inner jmax keeps the upper limit from falling below the lower one
    // in a very short roll, as jlimit requires.
    const float y = juce::jlimit (4.0f * s, juce::jmax (4.0f * s, rollH - 44.0f * s),
                                  juce::jmax (12.0f * s, rollH * 0.5f - h0 * 0.5f) + offset.y);
    const float avail = juce::jmax ((44.0f + 44.0f) * s + T, rollH * 0.925f - y);
    // Three heights serve four tabs: MORE (2) and GRID (3) share the last entry, and whichever was
    // painted last has its height there.
    const float hTab = s * designPanelContentHeights[(size_t) juce::jmin (tab, 2)] + chrome + (8.0f + 44.0f) * s;
    const float lo = juce::jmin (200.0f * s, avail);
    // Holds hTab between lo and avail. At scale 1 with T at 22 and nothing remembered yet, hTab is
    // 78 + 52 = 130; with enough room below, lo is 200 and wins. Once a content height of 400 is
    // remembered, hTab becomes 530 and is used if avail allows.
    const float height = lo > hTab ? lo : juce::jmin (avail, hTab);
    areas.bounds = {x, y, W, height};

    paintFrame (g, s, T);
    const float tabTop = y + (44.0f + 4.0f) * s;
    paintTabs (g, s, tabTop, T);

    // The content, clipped to its viewport and scrolled.
    const float viewportTop = tabTop + T + 8.0f * s;
    // What is left between the tab row and the footer less a 4 margin. With scale 1, T 22 and
    // height 530 this is 530 - 48 - 78 = 404, so content of 400 fits without a scroll bar.
    const float viewportHeight = areas.bounds.getBottom () - 44.0f * s - 4.0f * s - viewportTop;
    areas.viewport = juce::Rectangle<float> (x, viewportTop, W, juce::jmax (0.0f, viewportHeight)).toNearestInt ();
    float endY = 0.0f;
    {
        // The clip ends with this block; the scroll bar and the footer below must be drawn outside
        // it.
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (areas.viewport);
        const float start = viewportTop - scroll;
        switch (tab)
        {
            case themes:
                endY = paintThemesTab (g, s, start);
                break;
            case notes:
                endY = paintNotesTab (g, s, start);
                break;
            case more:
                endY = paintMoreTab (g, s, start);
                break;
            default:
                endY = paintGridTab (g, s, start);
                break;
        }
    }
    // Each tab painter returns the y below its last row, which includes the scroll shift; adding
    // scroll takes it out again. With the viewport at 200, scroll 50 and an end at 550, the
    // content is 400 high.
    contentHeight = endY + scroll - viewportTop;
    auto& remembered = designPanelContentHeights[(size_t) juce::jmin (tab, 2)];
    // Heights are stored without the scale so that they survive a change of UI scale. The
    // tolerance of one unit matters: without it, rounding differences could make each paint ask
    // for another.
    if (std::abs (contentHeight / s - remembered) > 1.0f)
    {
        remembered = contentHeight / s;
        ctx.surface.repaint (); // the panel takes its new height at the next paint
    }
    // The furthest scroll is known only after the content has been measured, so the upper bound is
    // applied here; wheel stops scroll at zero and leaves the other end to this line.
    const float limit = juce::jmax (0.0f, contentHeight - viewportHeight);
    scroll = juce::jlimit (0.0f, limit, scroll);

    if (viewportHeight < contentHeight && viewportHeight > 0.0f)
    {
        const juce::Rectangle<float> track (areas.bounds.getRight () - 6.0f * s, viewportTop, 3.0f * s, viewportHeight);
        g.setColour (juce::Colour (0x15ffffff));
        g.fillRoundedRectangle (track, 1.5f);
        // The thumb takes the share of the track that is visible, but at least 20 scaled pixels. A
        // 300 viewport over 600 of content gives a thumb of 150; at scroll 150 of a possible 300
        // it sits 75 below the track's top.
        const float thumb = juce::jmax (20.0f * s, viewportHeight / contentHeight * viewportHeight);
        const float thumbY = viewportTop + (limit > 0.0f ? scroll / limit : 0.0f) * (viewportHeight - thumb);
        g.setColour (Theme::get ().accent ().withAlpha (0.5f));
        g.fillRoundedRectangle (track.withY (thumbY).withHeight (thumb), 1.5f);
    }
    paintFooter (g, s);
}

void DesignPanel::paintFrame (juce::Graphics& g, float s, float T)
{
    const auto b = areas.bounds;
    {
        // The content's own opaque ground covers the middle: the gradient shows only above and below.
        const juce::Graphics::ScopedSaveState state (g);
        // Must equal the top of the opaque ground that paintTabs fills, which is tabTop + T. The
        // excluded area is shrunk by a pixel so that the gradient reaches under the ground's edge
        // and leaves no seam.
        const float contentTop = b.getY () + (44.0f + 4.0f) * s + T;
        g.excludeClipRegion (juce::Rectangle<float> (b.getX () + 1.0f, contentTop, b.getWidth () - 2.0f,
                                                     b.getBottom () - 44.0f * s - contentTop)
                                 .toNearestIntEdges ()
                                 .reduced (1));
        fillVerticalBands (g, b, 4.0f, juce::Colour (0xf2141418), juce::Colour (0xf20a0a0e));
    }
    g.setColour (juce::Colour (0xff334155));
    g.drawRoundedRectangle (b.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (juce::Colour (0x12ffffff));
    g.fillRect (b.getX () + 4.0f, b.getY (), b.getWidth () - 8.0f, 1.0f);

    const float innerLeft = b.getX () + 20.0f * s, innerWidth = b.getWidth () - 40.0f * s;
    g.setColour (juce::Colours::white);
    g.setFont (appBoldFont (20.0f));
    g.drawText ("Design", juce::Rectangle<float> (innerLeft, b.getY (), innerWidth, 44.0f * s),
                juce::Justification::centredLeft, false);
    // Centred in the 44 high title bar, (44 - 26) / 2 = 9. It lies inside the strip that drags the
    // panel, so press has to test it first.
    areas.close = {b.getRight () - 26.0f * s - 10.0f * s, b.getY () + 9.0f * s, 26.0f * s, 26.0f * s};
    g.setColour (juce::Colour (0x99ffffff));
    g.setFont (appBoldFont (14.0f));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x95")), areas.close, juce::Justification::centred,
                false);
}

void DesignPanel::paintTabs (juce::Graphics& g, float s, float top, float T)
{
    const auto b = areas.bounds;
    const float innerLeft = b.getX () + 20.0f * s, innerWidth = b.getWidth () - 40.0f * s;
    // Four equal tabs with three gaps of 3: at scale 1 the inner width is 440 and each tab gets
    // (440 - 9) / 4 = 107.75.
    const float w = (innerWidth - 3.0f * 3.0f * s) / 4.0f;
    const auto accent = Theme::get ().accent ();
    const auto mouse = ctx.surface.getMouseXYRelative ().toFloat ();

    // Painted before the tabs, in the same colour as the selected one, so that the selected tab
    // and the content read as one surface.
    g.setColour (juce::Colour (0xff10141f));
    g.fillRect (b.getX () + 1.0f, top + T, b.getWidth () - 2.0f, b.getBottom () - 44.0f * s - (top + T));

    g.setFont (makeUiFont (10.5f));
    for (int i = 0; i < 4; ++i)
    {
        const int id = tabOrder[i];
        const juce::Rectangle<float> r (innerLeft + (float) i * (w + 3.0f * s), top, w, T);
        // Stored by id, so press can hand the index straight to selectDesignTab although the
        // buttons stand in another order.
        areas.tabs[(size_t) id] = r;
        if (id == tab)
        {
            const auto path = partlyRoundedRect (r, 5.0f * s, true, true, false, false);
            g.setColour (juce::Colour (0xff10141f));
            g.fillPath (path);
            // Left open at the bottom on purpose: a closed outline would draw a line between the
            // selected tab and its content.
            juce::Path outline;
            const float radius = 5.0f * s;
            outline.startNewSubPath (r.getX (), r.getBottom ());
            outline.lineTo (r.getX (), r.getY () + radius);
            outline.quadraticTo (r.getX (), r.getY (), r.getX () + radius, r.getY ());
            outline.lineTo (r.getRight () - radius, r.getY ());
            outline.quadraticTo (r.getRight (), r.getY (), r.getRight (), r.getY () + radius);
            outline.lineTo (r.getRight (), r.getBottom ());
            g.setColour (juce::Colour (0xff2c374b));
            g.strokePath (outline, juce::PathStrokeType (1.0f));
            g.setColour (accent);
            g.fillRoundedRectangle (r.getX () + 5.0f * s, top + 1.5f, w - 10.0f * s, 2.0f * s, 1.0f);
            g.setColour (juce::Colours::white);
            g.drawText (tabLabels[id], r, juce::Justification::centred, false);
            continue;
        }
        const bool hovered = r.contains (mouse);
        // Other tabs are drawn 3 scaled pixels lower to look set back, while hover and press still
        // use the full rectangle r.
        const auto button = r.withTrimmedTop (3.0f * s);
        const auto path = partlyRoundedRect (button, 5.0f * s, true, true, false, false);
        g.setColour (juce::Colour (hovered ? 0xff141a28 : 0xff0b0e17));
        g.fillPath (path);
        g.setColour (juce::Colour (hovered ? 0xff3b4a63 : 0xff212a3a));
        g.strokePath (path, juce::PathStrokeType (0.8f));
        g.setColour (juce::Colour (hovered ? 0xffc7d2e2 : 0xff7f8ea6));
        g.drawText (tabLabels[id], button, juce::Justification::centred, false);
    }
    g.setColour (juce::Colour (0xff2c374b));
    const float lineY = top + T - 1.0f;
    g.fillRect (b.getX () + 1.0f, lineY, innerLeft - (b.getX () + 1.0f), 1.0f);
    // The right edge of the last tab: four widths and three gaps of 3. The rule is drawn to the
    // left and right of the tabs, not beneath them, which keeps the selected tab joined to the
    // content.
    const float lastRight = innerLeft + 4.0f * w + 9.0f * s;
    g.fillRect (lastRight, lineY, b.getRight () - 1.0f - lastRight, 1.0f);
}

void DesignPanel::paintFooter (juce::Graphics& g, float s)
{
    const auto b = areas.bounds;
    const float innerLeft = b.getX () + 20.0f * s, innerWidth = b.getWidth () - 40.0f * s;
    const float footerTop = b.getBottom () - 44.0f * s;
    const auto accent = Theme::get ().accent ();
    g.setColour (juce::Colour (0xff2a3446));
    g.fillRect (b.getX (), footerTop, b.getWidth (), s);

    const float rowTop = footerTop + (44.0f - 24.0f) / 2.0f * s, rowH = 24.0f * s;
    g.setColour (juce::Colour (0xffcbd5e1));
    g.setFont (appBoldFont (11.0f));
    g.drawText ("UI Scale", juce::Rectangle<float> (innerLeft, rowTop, innerWidth * 0.5f, rowH),
                juce::Justification::centredLeft, false);

    const int current = AppSettings::instance ().uiScalePercent ();
    const float segW = 42.0f * s;
    // The six segments are aligned to the right edge of the inner width; at scale 1 they take 252
    // of its 440.
    const float left = innerLeft + innerWidth - 6.0f * segW;
    for (int i = 0; i < 6; ++i)
    {
        const juce::Rectangle<float> r (left + (float) i * segW, rowTop, segW, rowH);
        areas.uiScale[(size_t) i] = r;
        // A saved scale that is not in the table lights no segment. The first and last flags round
        // the strip's outer corners only, so the segments look like one control.
        const bool on = uiScaleValues[i] == current, first = i == 0, last = i == 5;
        const auto path = partlyRoundedRect (r, 2.5f, first, last, first, last);
        g.setGradientFill (juce::ColourGradient (on ? accent.darker (0.1f) : juce::Colour (0xe0080c14), 0.0f, r.getY (),
                                                 on ? accent.darker (0.4f) : juce::Colour (0xf0040810), 0.0f,
                                                 r.getBottom (), false));
        g.fillPath (path);
        g.setColour (on ? accent.darker (0.5f) : juce::Colour (0xff475569));
        g.strokePath (path, juce::PathStrokeType (0.8f));
        g.setColour (on ? juce::Colours::white : juce::Colour (0xff94a3b8));
        g.drawText (juce::String (uiScaleValues[i]) + "%", r, juce::Justification::centred, false);
        if (i > 0)
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRect (r.getX (), rowTop + 2.0f, 1.0f, rowH - 4.0f);
        }
    }
    juce::DropShadow (juce::Colour (0x40000000), 3, {0, 2})
        .drawForRectangle (g, juce::Rectangle<float> (left, rowTop, 6.0f * segW, rowH).toNearestInt ());
}

//==================================================================================================
bool DesignPanel::press (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // False leaves the press to the roll. While the panel is open, each path below returns true,
    // so no press goes through to the notes.
    if (! open)
        return false;
    dragging = Drag::none;
    if (areas.close.contains (p) || ! areas.bounds.contains (p))
    {
        close ();
        return true;
    }
    // The hex entry closes, unapplied, at a press anywhere but on itself.
    if (! areas.hexField.contains (p))
        calls.closeHexColourEntry (false);
    if (p.y < areas.bounds.getY () + 44.0f * currentUiScale ())
    {
        dragging = Drag::panel;
        // Keeps the pointer's distance from offset, so the panel doesn't jump when grabbed.
        // Pressed at (300, 40) with offset (10, 0) this is (290, 40); moving to (320, 50) gives
        // offset (30, 10).
        grabOffset = p - offset;
        return true;
    }
    for (int id = 0; id < 4; ++id)
        if (areas.tabs[(size_t) id].contains (p))
        {
            calls.selectDesignTab (id);
            return true;
        }
    for (int i = 0; i < 6; ++i)
        if (areas.uiScale[(size_t) i].contains (p))
        {
            // The roll's one way to a new scale: the setting, the roll's own sizes and the window's fit.
            preferences.applyUiScale (uiScaleValues[i]);
            ctx.surface.repaint ();
            return true;
        }
    // Content rows scrolled out of sight still have rectangles, which can lie under the tabs or
    // the footer. Stopping here keeps a press outside the viewport from reaching a clipped
    // control.
    if (! areas.viewport.toFloat ().contains (p))
        return true;
    switch (tab)
    {
        case themes:
            pressThemes (p, mods);
            break;
        case notes:
            pressNotes (p);
            break;
        case more:
            pressMore (p);
            break;
        default:
            pressGrid (p);
            break;
    }
    return true;
}

// Starts a horizontal slider and applies the pressed position at once, so a plain click sets the
// value too. The lambda holds its own copy of r because paint refills areas while the drag goes
// on. A track from 100 with width 200 gives 0.25 at 150 and 1 at 320; jmax avoids a division by
// zero. Whatever apply captures must live until release.
void DesignPanel::startSlider (juce::Rectangle<float> r, juce::Point<float> p, std::function<void (float)> apply)
{
    sliderDrag = [r, apply] (juce::Point<float> at)
    { apply (juce::jlimit (0.0f, 1.0f, (at.x - r.getX ()) / juce::jmax (1.0f, r.getWidth ()))); };
    sliderDrag (p);
    dragging = Drag::slider;
    changed ();
}

void DesignPanel::drag (juce::Point<float> p)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    switch (dragging)
    {
        case Drag::panel:
            offset = p - grabOffset;
            ctx.surface.repaint ();
            break;
        // These kinds differ in what sliderDrag does, not in how it is called; the press that
        // chose the kind also installed the function.
        case Drag::slider:
        case Drag::anchor:
        case Drag::pictureSize:
        case Drag::picker:
        case Drag::stop:
            if (sliderDrag)
                sliderDrag (p);
            changed ();
            break;
        case Drag::none:
            break;
    }
}

void DesignPanel::release ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Drags change the settings in memory, and the write is left until here so that it happens
    // once and not at each pointer move.
    if (savePending)
        AppSettings::instance ().save ();
    savePending = false;
    // Read before dragging is reset. It is also true after moving the panel or an ordinary slider,
    // in which case the sync below runs as well.
    const bool dragged = dragging != Drag::none;
    dragging = Drag::none;
    sliderDrag = nullptr;
    noteDesign.themeColours.draggedStop = -1;
    // A drag may have moved the theme's note gradient: the notes that follow it take it now.
    if (dragged)
        calls.syncThemeNoteGradient ();
}

bool DesignPanel::wheel (float deltaY)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! open)
        return false;
    if (std::abs (deltaY) > 0.001f)
    {
        // A positive delta moves towards the top, 60 pixels per unit: 0.5 takes 30 off scroll.
        // Going past the end is corrected in the next paint, which knows the content's height.
        scroll = juce::jmax (0.0f, scroll - 60.0f * deltaY);
        ctx.surface.repaint ();
    }
    return true;
}

//==================================================================================================
float gridParamSliderPosition (int index)
{
    const auto& s = AppSettings::instance ();
    index = juce::jlimit (0, 13, index);
    float position = 0.0f;
    // Indexes 1 and 4 both show the first subdivision share. Detail maps 0.5, 1 and 2 to 0, 0.5
    // and 1. An "appears at" value of 10 gives 0, 200 gives 0.5 and 4000 gives 1; a stored 8 would
    // come out negative and is raised to 0 at the end.
    if (index == 0)
        position = appearance::gridBeatPct ();
    else if (index == 1)
        position = appearance::gridSubPct (0);
    else if (index == 2)
        position = appearance::gridRowPct ();
    else if (index == 3)
        position = std::log (2.0f * appearance::gridDetail ()) / std::log (4.0f);
    else if (index <= 8)
        position = appearance::gridSubPct (index - 4);
    else
        position = std::log (s.gridAppear[(size_t) (index - 9)] / 10.0f) / std::log (400.0f);
    return juce::jlimit (0.0f, 1.0f, position);
}

// Changes the settings in memory without writing them to disk.
void setGridParamFromSlider (int index, float p)
{
    auto& s = AppSettings::instance ();
    // A track of no width gives no number, which clamping would pass on into the settings.
    if (! std::isfinite (p))
        return;
    p = juce::jlimit (0.0f, 1.0f, p);
    index = juce::jlimit (0, 13, index);
    if (index == 0)
    {
        s.gridBeatPct = p;
    }
    else if (index == 1)
    {
        // The five shares move together, keeping their ratios to the first; from nothing they
        // take the default ratios.
        static constexpr float defaultRatios[] = {0.948718f, 0.6923078f, 0.5641026f, 0.43589747f};
        // Read before the loop and overwritten after it, since the ratios need the old value. With
        // shares 0.8 and 0.4, moving to 0.6 gives 0.6 and 0.3. A share above the first can reach
        // the limit: 0.5 and 0.8 moved to 1 give 1 and 1, and the old ratio is lost.
        const float first = s.gridSubPct[0];
        for (size_t level = 1; level < 5; ++level)
        {
            const float ratio = first <= 0.001f ? defaultRatios[level - 1] : s.gridSubPct[level] / first;
            s.gridSubPct[level] = juce::jlimit (0.0f, 1.0f, ratio * p);
        }
        s.gridSubPct[0] = p;
    }
    else if (index == 2)
    {
        s.gridRowPct = p;
    }
    else if (index == 3)
    {
        // The middle of the track snaps to 1.
        const float detail = 0.5f * std::pow (4.0f, p);
        // Without the snap, exactly 1 would be hard to hit by hand: position 0.51 gives about
        // 1.014 and becomes 1, while 0.53 gives about 1.043 and stays.
        s.gridDetail = std::abs (detail - 1.0f) <= 0.03f ? 1.0f : juce::jlimit (0.5f, 2.0f, detail);
    }
    else if (index <= 8)
    {
        // Index 4 sets the first share alone, whereas index 1 above carries the other four along.
        s.gridSubPct[(size_t) (index - 4)] = p;
    }
    else
    {
        // The inverse of the logarithm above, rounded to a whole number: positions 0, 0.5 and 1
        // give 10, 200 and 4000.
        s.gridAppear[(size_t) (index - 9)] =
            (float) juce::jlimit (8, 4000, juce::roundToInt (10.0f * std::pow (400.0f, p)));
    }
}

} // namespace quirkstave
