/*
 * Turns presses, drags and moves on the roll's navigation map into scrolling, zooming and window
 * placement, whether the map is a bar docked in the header or a popped-out window. Hit tests use
 * the rectangles in ctx.painted. mouseDown asks holds first, then acts at once or starts a single
 * gesture: dragging the view, dragging one of its edges, moving the window or resizing it.
 * mouseDrag continues that gesture from the values saved at the press, and mouseUp clears it.
 * Scroll and zoom are written to ctx.view.geometry, the window's place to chrome. While the view
 * follows playback, map presses and drags leave the scroll alone.
 */
#include "gui/roll/RollNavigator.h"

#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollView.h"
#include "gui/roll/RollChrome.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"

#include "gui/paint/RollQueries.h"
#include "model/ThreadContract.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// The edge of the view rectangle within the reach of p: corners before sides; none inside.
int edgeAt (juce::Rectangle<float> v, juce::Point<float> p, float reach, bool vertical)
{
    // Distances are to the endless lines through the sides, so a point far above the rectangle can
    // still count as left. Callers therefore test the expanded rectangle first. On a rectangle
    // narrower than twice the reach both sides can match, and left wins.
    const bool l = std::abs (p.x - v.getX ()) <= reach, r = std::abs (p.x - v.getRight ()) <= reach;
    const bool t = vertical && std::abs (p.y - v.getY ()) <= reach;
    const bool b = vertical && std::abs (p.y - v.getBottom ()) <= reach;
    if (t && l)
        return RollNavigator::topLeft;
    if (t && r)
        return RollNavigator::topRight;
    if (b && l)
        return RollNavigator::bottomLeft;
    if (b && r)
        return RollNavigator::bottomRight;
    if (l)
        return RollNavigator::left;
    if (r)
        return RollNavigator::right;
    if (t)
        return RollNavigator::top;
    if (b)
        return RollNavigator::bottom;
    return RollNavigator::none;
}

bool hits (juce::Rectangle<float> r, juce::Point<float> p) noexcept
{
    return ! r.isEmpty () && r.contains (p);
}
} // namespace

// Both conditions are needed: a follow mode while stopped leaves the map free. The flag is read
// anew at each call, so playback that starts in the middle of a drag is noticed by the next
// mouseDrag.
bool RollNavigator::followingPlayback () const noexcept
{
    return ctx.view.followMode != 0 && ctx.view.isPlaying.load ();
}

bool RollNavigator::docked () const noexcept
{
    const auto& geo = ctx.view.geometry;
    return geo.navBarShown && ! geo.navBarPoppedOut;
}

bool RollNavigator::floating () const noexcept
{
    const auto& geo = ctx.view.geometry;
    return geo.navBarShown && geo.navBarPoppedOut;
}

// At least one beat, so that an empty timeline still gives the map a length to scale by.
float RollNavigator::timelineBeats ()
{
    return (float) juce::jmax (1, viewCalls.timelineViewBeats ());
}

// The furthest scroll is the content's extent less what is on screen: 64 beats of content with 16
// visible leaves 48.
float RollNavigator::clampScrollX (float beats)
{
    const auto& geo = ctx.view.geometry;
    const float extent = scrollExtentBeats (viewCalls.timelineViewBeats (), ctx.view.notes) - geo.visibleBeats ();
    return geo.clampScrollX (beats, extent);
}

// Map height to pitch, then to a row, which may be folded. With pitches 36 to 83 shown, the map
// spans 48 steps: its top edge gives 84, its middle 60 and its bottom 36. The map must have a
// height, which callers ensure by hitting it first.
float RollNavigator::mapRowAt (float y, juce::Rectangle<float> map) const
{
    const auto& painted = ctx.painted;
    const int lo = painted.navMapLow, hi = painted.navMapHigh;
    const double pitch = (1.0 - (y - map.getY ()) / map.getHeight ()) * (hi - lo + 1) + lo;
    return (float) ctx.view.geometry.pitchToRowPosition (pitch);
}

// Centres the view on the pressed point. With a 64-beat timeline and 16 beats visible, a press a
// quarter of the way along gives 16 - 8 = beat 8.
void RollNavigator::scrollMapTo (juce::Point<float> p, juce::Rectangle<float> map)
{
    auto& geo = ctx.view.geometry;
    const float visible = geo.visibleBeats (), rows = geo.visibleRows ();
    geo.scrollX = clampScrollX ((p.x - map.getX ()) / map.getWidth () * timelineBeats () - visible * 0.5f);
    const float row = mapRowAt (p.y, map);
    // A quarter of a screen may show beyond either end: 128 rows with 40 visible allow -10 to 98.
    // When the rows fill less than half the screen the limits cross, and their mean centres the
    // rows: 20 rows with 60 visible give -15 and -25, so -20.
    float low = -rows / 4.0f, high = (float) geo.rowCount () - rows + rows / 4.0f;
    if (low > high)
        low = high = (low + high) / 2.0f;
    geo.scrollY = juce::jlimit (low, high, row - rows / 2.0f);
}

// Tells whether mouseDown would take a press at p, without changing anything. Its areas must stay
// in step with the ones mouseDown tests, since mouseDown refuses whatever this refuses.
bool RollNavigator::holds (juce::Point<float> p) const noexcept
{
    const auto& geo = ctx.view.geometry;
    const auto& painted = ctx.painted;
    // The view rectangle is tested for emptiness before it is expanded, because an empty one grown
    // by 5 would become a 10 by 10 target.
    const auto viewRect = painted.navViewportBounds;
    if (floating ())
    {
        // Until the window has painted bounds, the bounds held in chrome stand in for them.
        const auto window = painted.navPopupBounds.isEmpty () ? chrome.navPopupBounds : painted.navPopupBounds;
        return hits (painted.navPopupDockButton, p) || hits (painted.navPopupZoomOutButton, p)
               || hits (painted.navPopupZoomInButton, p)
               || (! viewRect.isEmpty () && viewRect.expanded (5.0f).contains (p))
               || hits (painted.navPopupMapBounds, p) || window.contains (p);
    }
    if (! docked () || p.y < (float) geo.headerToolRowHeight
        || p.y >= (float) (geo.headerToolRowHeight + geo.headerNavRowHeight))
        return false;
    return hits (painted.navBarPopOutButton, p) || hits (painted.navBarLeftButton, p)
           || hits (painted.navBarRightButton, p)
           || (! viewRect.isEmpty () && viewRect.expanded (4.0f, 0.0f).contains (p)) || hits (painted.navBarBounds, p);
}

bool RollNavigator::mouseDown (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto p = e.position;
    if (! holds (p))
        return false;
    auto& geo = ctx.view.geometry;
    const auto& painted = ctx.painted;
    // The scroll at the press is kept so that the drag is measured from there. Adding up small
    // steps instead would lose the distance dragged past a clamped end.
    const auto beginViewDrag = [&]
    {
        viewDrag = true;
        dragStart = p;
        startScrollX = geo.scrollX, startScrollY = geo.scrollY;
    };

    if (floating ())
    {
        const auto window = painted.navPopupBounds.isEmpty () ? chrome.navPopupBounds : painted.navPopupBounds;
        if (hits (painted.navPopupDockButton, p))
        {
            geo.navBarPoppedOut = false;
            geo.updateHeaderLayout ();
            ctx.surface.repaint ();
            return true;
        }
        // Both buttons shift the view sideways by 4, as the docked bar's left and right buttons
        // do; neither changes the zoom.
        if (hits (painted.navPopupZoomOutButton, p) || hits (painted.navPopupZoomInButton, p))
        {
            viewCalls.scrollBy (hits (painted.navPopupZoomOutButton, p) ? -4.0f : 4.0f);
            return true;
        }
        const auto viewRect = painted.navViewportBounds;
        // Tested before the map because the rectangle lies over it: a press here drags the view or
        // an edge, and one elsewhere on the map jumps there.
        if (! viewRect.isEmpty () && viewRect.expanded (5.0f).contains (p))
        {
            edgeDrag = edgeAt (viewRect, p, 5.0f, true);
            if (edgeDrag == none)
                beginViewDrag ();
            return true;
        }
        if (hits (painted.navPopupMapBounds, p))
        {
            if (! followingPlayback ())
            {
                scrollMapTo (p, painted.navPopupMapBounds);
                ctx.surface.repaint ();
            }
            return true;
        }
        if (! window.contains (p))
            return false;
        // The move strip at the top scales with the interface, 33 pixels at a scale of 1.5. It
        // comes after the buttons and the map, so they keep their presses.
        if (p.y < window.getY () + 22.0f * geo.uiScale)
        {
            windowMove = true;
            grabOffset = p - window.getPosition ();
            return true;
        }
        // The resize corner is a fixed 15 pixels. Other presses inside the window are still taken,
        // so they don't reach the roll beneath.
        if (p.x >= window.getRight () - 15.0f && p.y >= window.getBottom () - 15.0f)
        {
            windowResize = true;
            dragStart = p;
            startWindow = window;
        }
        return true;
    }

    if (! docked () || p.y < (float) geo.headerToolRowHeight
        || p.y >= (float) (geo.headerToolRowHeight + geo.headerNavRowHeight))
        return false;
    if (hits (painted.navBarPopOutButton, p))
    {
        // The layout is updated before the note area is read, so the window is placed against the
        // area as it is without the docked bar. It keeps its size and sits 8 pixels in from the
        // top right.
        geo.navBarPoppedOut = true;
        geo.updateHeaderLayout ();
        auto& window = chrome.navPopupBounds;
        const auto area = geo.noteArea ();
        window.setPosition (area.getRight () - window.getWidth () - 8.0f, area.getY () + 8.0f);
        ctx.surface.repaint ();
        return true;
    }
    if (hits (painted.navBarLeftButton, p) || hits (painted.navBarRightButton, p))
    {
        viewCalls.scrollBy (hits (painted.navBarLeftButton, p) ? -4.0f : 4.0f);
        return true;
    }
    const auto viewRect = painted.navViewportBounds;
    if (! viewRect.isEmpty () && viewRect.expanded (4.0f, 0.0f).contains (p))
    {
        // The docked bar has no vertical edges to drag, so only left, right or none can come back.
        edgeDrag = edgeAt (viewRect, p, 4.0f, false);
        if (edgeDrag == none)
            beginViewDrag ();
        return true;
    }
    const auto track = painted.navBarBounds;
    if (hits (track, p))
    {
        if (! followingPlayback ())
        {
            // The ends are inset by 18 pixels. On a track 436 wide starting at 100, a press at 218
            // is 100 of 400 usable pixels, or 0.25.
            const float at = juce::jlimit (0.0f, 1.0f, (p.x - (track.getX () + 18.0f)) / (track.getWidth () - 36.0f));
            geo.scrollX = clampScrollX (timelineBeats () * at - geo.visibleBeats () / 2.0f);
        }
        ctx.surface.repaint ();
        return true;
    }
    return false;
}

bool RollNavigator::mouseDrag (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Without a gesture under way the drag is left to the caller.
    if (! viewDrag && ! windowMove && ! windowResize && edgeDrag == none)
        return false;
    const auto p = e.position;
    auto& geo = ctx.view.geometry;
    const auto& painted = ctx.painted;
    const bool inWindow = floating ();
    const auto area = inWindow ? painted.navPopupMapBounds : painted.navBarBounds;
    const float T = timelineBeats ();
    const int lo = painted.navMapLow, hi = painted.navMapHigh;

    if (viewDrag)
    {
        // Ends the drag for good: if playback stops before the button is released, the view does
        // not start moving again.
        if (followingPlayback ())
            viewDrag = false;
        else if (area.getWidth () > 0.0f)
        {
            // Pixels become beats by the map's scale: 400 pixels for 100 beats is 4 per beat, so
            // 20 pixels scroll 5 beats.
            geo.scrollX = clampScrollX (startScrollX + (p.x - dragStart.x) / (area.getWidth () / T));
            if (inWindow && area.getHeight () > 10.0f)
            {
                const float rowsPerPixel = (float) (hi - lo + 1) / area.getHeight ();
                if (geo.isFoldedRows ())
                {
                    // Through the pitches: a pixel of the map is a pitch step, not a folded row.
                    const double startPitch = geo.rowPositionToPitch (startScrollY);
                    // The distance is subtracted because moving down the map lowers the pitch,
                    // whereas the unfolded row position below grows downward.
                    geo.scrollY = geo.clampScrollY (
                        (float) geo.pitchToRowPosition (startPitch - (p.y - dragStart.y) * rowsPerPixel));
                }
                else
                    geo.scrollY = geo.clampScrollY (startScrollY + (p.y - dragStart.y) * rowsPerPixel);
            }
        }
    }
    else if (windowMove)
        chrome.navPopupBounds.setPosition (p - grabOffset);
    else if (windowResize)
        chrome.navPopupBounds.setSize (
            juce::jlimit (minWindowWidth, maxWindowWidth, startWindow.getWidth () + p.x - dragStart.x),
            juce::jlimit (minWindowHeight, maxWindowHeight, startWindow.getHeight () + p.y - dragStart.y));
    else if (followingPlayback ())
        edgeDrag = none;
    else if (area.getWidth () > 0.0f)
    {
        // B is the beat count that a zoom of 1 spans, so showing w beats takes a zoom of B / w. T,
        // the map's own length, only turns the pointer into a beat.
        const float B = (float) geo.timelineBeats, V = geo.visibleBeats (), G = geo.visibleRows ();
        const float beat = juce::jlimit (0.0f, 1.0f, (p.x - area.getX ()) / area.getWidth ()) * T;
        const float zoomMax = juce::jmax (B, 128.0f);
        if (edgeDrag == left || edgeDrag == topLeft || edgeDrag == bottomLeft)
        {
            // The right end stays put while the left one moves. With B = 64, 16 beats visible and
            // a scroll of 8, the end is 24; dragging to beat 16 leaves w = 8, a scroll of 16 and a
            // zoom of 8. Spans of 2 beats or less are ignored, so the last accepted view remains.
            const float end = V + geo.scrollX, w = end - juce::jmax (beat, 0.0f);
            if (w > 2.0f)
            {
                geo.scrollX = juce::jmax (beat, 0.0f);
                geo.zoomX = juce::jlimit (1.0f, zoomMax, B / w);
            }
        }
        if (edgeDrag == right || edgeDrag == topRight || edgeDrag == bottomRight)
        {
            const float w = beat - geo.scrollX;
            if (w > 2.0f)
                geo.zoomX = juce::jlimit (1.0f, zoomMax, B / w);
        }
        // Corners pass through here as well as one of the horizontal cases above. The comparison
        // relies on the edges that move vertically being numbered from top upward.
        if (inWindow && edgeDrag >= top && area.getHeight () > 0.0f)
        {
            // The map's top is pitch hi, so 127 - hi rows lie above it. With hi = 83, 48 pitches
            // and a height of 96, a pointer 20 pixels down is at 10 + 44 = row 54.
            float row = (p.y - area.getY ()) / (area.getHeight () / (float) (hi - lo + 1)) + (float) (127 - hi);
            if (geo.isFoldedRows ())
                row = (float) geo.pitchToRowPosition (127.0 - row);
            row = juce::jmax (0.0f, row);
            const bool upper = edgeDrag == top || edgeDrag == topLeft || edgeDrag == topRight;
            // An upper edge keeps the bottom row fixed, a lower edge the scroll. With a scroll of
            // 40 and 32 rows visible the bottom is 72, so an upper edge at row 54 leaves 18 rows.
            const float rows = upper ? G + geo.scrollY - row : row - geo.scrollY;
            if (rows > 4.0f && rows < 128.0f)
            {
                geo.zoomY = juce::jlimit (0.5f, 42.0f, 128.0f / rows);
                if (upper)
                    geo.scrollY = geo.clampScrollY (row);
            }
        }
    }
    ctx.surface.repaint ();
    return true;
}

// Returns true only where it has set a cursor for the map or window. The docked step buttons are
// also tracked for their hover mark, as -1 for left and 1 for right.
bool RollNavigator::mouseMove (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto p = e.position;
    const auto& geo = ctx.view.geometry;
    const auto& painted = ctx.painted;
    int hover = 0;
    bool over = false;
    juce::MouseCursor cursor;
    if (floating ())
    {
        const auto window = painted.navPopupBounds;
        const auto viewRect = painted.navViewportBounds;
        if (! viewRect.isEmpty () && viewRect.expanded (5.0f).contains (p))
        {
            over = true;
            switch (edgeAt (viewRect, p, 5.0f, true))
            {
                case topLeft:
                case bottomRight:
                    cursor = juce::MouseCursor::TopLeftCornerResizeCursor;
                    break;
                case topRight:
                case bottomLeft:
                    cursor = juce::MouseCursor::TopRightCornerResizeCursor;
                    break;
                case top:
                case bottom:
                    cursor = juce::MouseCursor::UpDownResizeCursor;
                    break;
                case left:
                case right:
                    cursor = juce::MouseCursor::LeftRightResizeCursor;
                    break;
                default:
                    cursor = juce::MouseCursor::DraggingHandCursor;
            }
        }
        else if (hits (painted.navPopupMapBounds, p))
            over = true, cursor = juce::MouseCursor::PointingHandCursor;
        else if (! window.isEmpty () && window.contains (p) && p.x >= window.getRight () - 15.0f
                 && p.y >= window.getBottom () - 15.0f)
            over = true, cursor = juce::MouseCursor::BottomRightCornerResizeCursor;
    }
    if (! over && docked () && p.y >= (float) geo.headerToolRowHeight
        && p.y < (float) (geo.headerToolRowHeight + geo.headerNavRowHeight))
    {
        if (hits (painted.navBarLeftButton, p))
            hover = -1;
        else if (hits (painted.navBarRightButton, p))
            hover = 1;
        const auto viewRect = painted.navViewportBounds;
        if (! viewRect.isEmpty () && viewRect.expanded (4.0f, 0.0f).contains (p))
            over = true, cursor = edgeAt (viewRect, p, 4.0f, false) != none ? juce::MouseCursor::LeftRightResizeCursor
                                                                            : juce::MouseCursor::DraggingHandCursor;
        else if (hits (painted.navBarPopOutButton, p) || hits (painted.navBarBounds, p))
            over = true, cursor = juce::MouseCursor::PointingHandCursor;
    }
    // Repaints only when the hovered button changes, which includes clearing the mark once the
    // pointer has left the bar.
    if (std::exchange (chrome.navBarHoverButton, hover) != hover)
        ctx.surface.repaint ();
    if (over)
    {
        ctx.surface.setMouseCursor (cursor);
        return true;
    }
    // The ruler takes clicks too: the pointing hand, but its own hover marks still follow.
    const float rulerTop = (float) (geo.headerHeight - geo.headerTimelineRowHeight);
    if (p.y >= rulerTop && p.y < (float) geo.headerHeight && p.x >= (float) geo.keysWidth)
        ctx.surface.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    return false;
}

// The answer is worked out before the flags are cleared. It is false after presses that acted at
// once, such as a button or a jump on the map, since they start no gesture.
bool RollNavigator::mouseUp ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const bool any = viewDrag || windowMove || windowResize || edgeDrag != none;
    viewDrag = windowMove = windowResize = false;
    edgeDrag = none;
    return any;
}

} // namespace quirkstave
