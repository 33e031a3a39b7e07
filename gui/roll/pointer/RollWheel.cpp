/*
 * Turns wheel and pinch input into zooming and scrolling of the piano roll. A wheel event passes
 * through a fixed chain: the detune edit, open panels and overlays, the lane panel and the active
 * tool can each take it, and only what is left moves the view. Both zoom methods find the beat or
 * row under the pointer, change the zoom, then set the scroll so that the same spot stays there as
 * far as the limits allow. The view state lives in the shared geometry, which is changed first and
 * repainted after.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollScanPanel.h"

#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

void PianoRollEditor::zoomXAt (float x, float factor)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& g = geometry;
    // An unset timeline is filled in here, because the length is a divisor further down.
    if (g.timelineBeats <= 0)
        g.timelineBeats = timelineViewBeats ();
    const double beats = g.timelineBeats, keys = g.keysWidth;
    const double span = juce::jmax ((double) g.width - keys, 1.0);
    const double f = juce::jlimit (0.0, 1.0, (x - keys) / span);
    // The beat at the clamped position: a pointer left of the keys keeps the grid's left edge.
    const double b = f * span / (span / (beats / g.zoomX)) + g.scrollX;
    // Zoom 1 shows the whole timeline. A 64-beat timeline can still be zoomed to 128, which shows
    // half a beat.
    const double limit = juce::jmax (beats, 128.0);
    double zoom = juce::jlimit (1.0, limit, (double) g.zoomX * (std::isfinite (factor) ? factor : 1.0));
    // Solves the scroll for an unchanged beat under the pointer. With 64 beats, zoom 2, scroll 8
    // and the pointer halfway, b is 0.5 * 32 + 8 = 24; doubling the zoom shows 16 beats, so the
    // scroll becomes 24 - 8 = 16.
    double scroll = b - f * (beats / zoom);

    const int t = timelineViewBeats ();
    if (! AppSettings::instance ().autoExpandTimeline && t != g.timelineBeats && g.timelineBeats > 0)
    {
        // A new timeline length would change how many beats are visible, so the zoom is scaled
        // along: 64 beats at zoom 4 show 16, and at 128 beats zoom 8 shows the same 16. The scroll
        // is solved again because the limit may have cut the zoom.
        zoom = juce::jlimit (1.0, limit, t * zoom / beats);
        g.timelineBeats = t;
        scroll = b - f * (t / zoom);
    }
    g.zoomX = (float) zoom;
    const double visible = g.timelineBeats / zoom;
    // With viewBeforeBarOne, up to a quarter of the visible beats may lie left of beat 0: 16
    // visible beats allow a scroll down to -4.
    const double m = AppSettings::instance ().viewBeforeBarOne ? visible * 0.25 : 0.0;
    if (scroll < -m)
        scroll = -m;
    else
        scroll = juce::jmin (scroll, juce::jmax (juce::jmax (g.timelineBeats - visible, 0.0), -m));
    g.scrollX = (float) scroll;
}

void PianoRollEditor::zoomYAt (float y, float factor)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& g = geometry;
    // The pointer's height in rows at zoom 1, where the body shows 128 rows. Halfway down, e is
    // 64; at zoom 2 and scroll 40 the row under the pointer is 64 / 2 + 40 = 72.
    const double e = (y - g.headerHeight) / juce::jmax ((double) g.height - g.headerHeight, 1.0) * 128.0;
    const double r = e / g.zoomY + g.scrollY;
    const double zoom = juce::jlimit ((double) RollGeometry::minZoomY, (double) RollGeometry::maxZoomY,
                                      (double) g.zoomY * (std::isfinite (factor) ? factor : 1.0));
    double scroll = r - e / zoom;
    const double v = 128.0 / zoom, rows = g.rowCount ();
    // A quarter of the view may run past either end. When the rows fill less than half the view,
    // lo passes hi and both become the midpoint, which centres the rows: 24 rows in a view of 64
    // give -20, so 20 empty rows on each side. It also gives jlimit the ordered bounds it needs.
    double lo = -v / 4.0, hi = rows - v + v / 4.0;
    if (lo > hi)
        lo = hi = (lo + hi) / 2.0;
    g.zoomY = (float) zoom;
    g.scrollY = (float) juce::jlimit (lo, hi, scroll);
}

void PianoRollEditor::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    zoomXAt (e.position.x, scaleFactor);
    zoomYAt (e.position.y, scaleFactor);
    repaintViewArea ();
}

// The first taker ends the event, so the order of these checks is the priority. Some open panels
// return even when they have no use for the turn, which keeps the roll behind them from moving.
void PianoRollEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const float dx = wheel.deltaX, dy = wheel.deltaY;
    if (std::abs (dx) < 0.001f && std::abs (dy) < 0.001f)
        return;
    const bool vertical = std::abs (dy) >= 0.001f;
    // A Detune edit takes the wheel first, then the Shortcuts list (drawn over everything), then the
    // Scan panel under the pointer, before the other open panels.
    if (detuneTool.detuneMouseWheel (e, wheel))
        return;
    if (panels.shortcutsOverlayOpen && vertical)
    {
        // The inner jmax keeps the upper bound at 0 or more, so a list that fits without scrolling
        // stays at 0.
        panels.shortcutListScroll = juce::jlimit (0.0f, juce::jmax (0.0f, painter.painted.shortcutScrollMax),
                                                  panels.shortcutListScroll - dy * 80.0f);
        repaint ();
        return;
    }
    // Over the Scan panel the wheel scrolls its layer list or its body when they can move.
    if (scanPanelWheel (scanPanelParts, e.position, vertical ? (float) dy : 0.0f))
        return;
    if (noteDesignPanel.wheel (e.position, dy))
        return;
    if (designPanel.open)
    {
        if (vertical)
            designPanel.wheel (dy);
        return;
    }
    const float uiScale = currentUiScale ();
    if (panels.preferencesOpen && vertical)
    {
        preferences.scroll = juce::jlimit (0.0f, juce::jmax (0.0f, preferences.layout.maxScroll),
                                           preferences.scroll - uiScale * 60.0f * dy);
        repaint ();
        return;
    }
    if (panels.tuningSnapModalOpen)
    {
        if (vertical)
            tuningSnap.wheel (e.position, dy);
        return;
    }
    if (panels.mpeRecordModalOpen)
    {
        // A sideways turn, or Shift with a vertical one, is offered to the sideways scroll first;
        // if that declines, a vertical turn still scrolls the panel.
        if ((! vertical || e.mods.isShiftDown ()) && recordPanels.wheelSideways (vertical ? dy : dx))
            return;
        if (vertical)
            recordPanels.wheel (dy);
        return;
    }
    if (panels.playbackSettingsOpen && vertical)
    {
        modals.playbackScroll = juce::jmax (0.0f, modals.playbackScroll - 60.0f * dy); // the paint caps it
        repaint ();
        return;
    }
    if (anyOverlayOpen ())
        return;
    if (lanePanel.wheel (e.position, wheel))
        return;

    // The Perform tool's wheel amount, while a take is painted and the wheel drives pressure, slide
    // or pan; between takes the wheel is the roll's.
    const int tool = getTool ();
    if (tool == 6 && perform.strokeActive && keyDispatch.performWheelTarget != 0 && vertical)
    {
        perform.expressionTarget = keyDispatch.performWheelTarget;
        perform.expressionValue = juce::jlimit (0.0, 1.0, perform.expressionValue + dy * 0.15);
        keyDispatch.performWheelAccumulated = (float) perform.expressionValue;
        repaint ();
        return;
    }
    // The Stamp tool's wheel picks the chord: plain the chord, Shift the inversion, Ctrl the family.
    if (tool == 5 && ! e.mods.isAltDown ())
    {
        // A sideways or tiny turn is no chord step, and no scroll or zoom either.
        stampPalette.chordWheel (e.mods, wheel);
        return;
    }

    auto& g = geometry;
    const auto& settings = AppSettings::instance ();
    const float u = wheel.isSmooth ? 1.0f : juce::jlimit (0.25f, 4.0f, settings.mouseWheelSpeed);
    const auto mods = e.mods;
    // The exponential makes equal turns cancel out: at normal speed a notch of 1 zooms by 1.35 and
    // a notch of -1 by 0.74, which multiply to 1. One event can at most halve or double the zoom.
    auto zoomFactor = [&] (float delta, float smoothK)
    { return juce::jlimit (0.5f, 2.0f, std::exp ((wheel.isSmooth ? smoothK : u * 0.3f) * delta)); };

    if (mods.isCommandDown () || mods.isAltDown ())
    {
        // Momentum events after the fingers lift would keep zooming, so they are dropped.
        if (wheel.isInertial)
            return;
        // The stronger axis decides. Sideways movement counts with its sign turned, for systems
        // that swap the axes while a modifier is held.
        const float delta = std::abs (dy) > std::abs (dx) ? dy : -dx;
        if (std::abs (delta) < 0.001f)
            return;
        gestures.wheelZoomed = true;
        if (mods.isCommandDown ())
            zoomXAt (e.position.x, zoomFactor (delta, 0.9f));
        else
            zoomYAt (e.position.y, zoomFactor (delta, 1.0f));
        repaintViewArea ();
        return;
    }

    const double visibleBeats = g.timelineBeats / g.zoomX;
    auto scrollHorizontally = [&] (double target)
    {
        const double max = juce::jmax ((double) g.timelineBeats - visibleBeats, 0.0);
        // Past the right end the view still moves, but only a quarter of the way: at a limit of 48
        // and scroll 48, a target of 52 gives 49. Moving back left takes the clamped branch.
        if (target > max && target > g.scrollX)
        {
            const double m0 = juce::jmax (max, (double) g.scrollX);
            g.scrollX = (float) (m0 + (target - m0) * 0.25);
        }
        else
            g.scrollX = g.clampScrollX ((float) target, g.maxScrollX ());
    };

    if (mods.isShiftDown ())
    {
        const float d = std::abs (dx) <= std::abs (dy) ? dy : dx;
        scrollHorizontally (g.scrollX - visibleBeats * 0.08 * u * d);
        repaintViewArea ();
        return;
    }

    // Momentum left over from a zoom must not turn into a scroll once the modifier is released.
    // The flag holds until a real, non-inertial turn arrives here.
    if (! wheel.isInertial)
        gestures.wheelZoomed = false;
    else if (gestures.wheelZoomed)
        return;
    auto accelerated = [&] (float d)
    {
        if (! wheel.isSmooth)
            return u * d;
        // Trackpad movement grows faster than linearly, so slow moves stay fine: 0.01 becomes
        // 0.0115 and 0.1 becomes 0.25, before the speed setting. The product has lost its sign,
        // which copysign restores.
        return std::copysign ((std::abs (d) * 15.0f + 1.0f) * std::abs (d), d) * settings.trackpadScrollSpeed;
    };
    const bool horizontal = std::abs (dx) > 0.001f;
    if (horizontal)
        scrollHorizontally (g.scrollX - visibleBeats * 0.06 * accelerated (dx));
    // One unit moves a tenth of the visible rows: at zoom 4, 32 rows are visible and the step is
    // 3.2. The step is a little larger when the event also moves sideways.
    if (vertical)
        g.scrollY = g.clampScrollY (g.scrollY - (128.0f / g.zoomY) * (horizontal ? 0.12f : 0.1f) * accelerated (dy));
    // The view moved under the header's top row, which shows nothing of it.
    repaintViewArea ();
}

} // namespace quirkstave
