/*
 * Draws and edits a bezier curve held as time-ordered points whose in and out handles are stored
 * as offsets from their point. One pair of mappings turns time and value into pixels and back, and
 * both painting and hit-testing use it, so the two agree under margins and scrolling. A press
 * picks the selected point, the grabbed part and perhaps a timed hold; drag steps then go to
 * dragHandle or dragPoint, and the release clears that state. Finished edits end in changed, which
 * repaints and calls onChange. Painting also feeds input, since the link button can be pressed
 * only where the last paint placed it.
 */
#include "gui/tools/kit/WaveformCanvas.h"

#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/kit/VoiceStyle.h"
#include "gui/paint/PaintHelpers.h"
#include "settings/AppSettings.h"
#include "tools/generators/CurveShapes.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
float distance (juce::Point<float> a, juce::Point<float> b)
{
    return a.getDistanceFrom (b);
}

juce::Point<float> pointerOf (const juce::MouseEvent& e)
{
    return e.getPosition ().toFloat ();
}

// Four zero offsets are what shiftPhase treats as a straight segment end. The broken flag is left
// as it was.
void clearHandles (AutomationPoint& p)
{
    p.hix = p.hiy = p.hox = p.hoy = 0.0;
}
} // namespace

WaveformCanvas::WaveformCanvas ()
{
    curveColour = Theme::get ().accent ();
    setPoints (sineShapePoints ());
}

WaveformCanvas::~WaveformCanvas ()
{
    stopTimer ();
}

const char* WaveformCanvas::handleHint () noexcept
{
    return "Handle: hold = break / join   double-click = remove   Shift = lock axis";
}

// onChange runs synchronously and may itself replace the points or the selection, so callers must
// not rely on an index or reference into points after this returns.
void WaveformCanvas::changed ()
{
    repaint ();

    if (onChange)
        onChange ();
}

// Selection and dragging are dropped because an old index could name a different point, or none,
// in the new vector; a drag in progress then does nothing more. The constructor comes through here
// before an owner can set onChange, so the initial sine is not reported.
void WaveformCanvas::setPoints (std::vector<AutomationPoint> newPoints)
{
    points = std::move (newPoints);
    selectedIndex = -1;
    dragging = false;
    changed ();
}

void WaveformCanvas::invertValues ()
{
    for (auto& p : points)
    {
        p.v = juce::jlimit (minValue, maxValue, -p.v);
        p.hiy = -p.hiy;
        p.hoy = -p.hoy;
    }

    changed ();
}

void WaveformCanvas::reverseTime ()
{
    for (auto& p : points)
    {
        // The copy is needed because the in and out handles trade places, and writing one in place
        // would destroy the source of the other. Time offsets change sign and heights do not: t
        // 0.3 with an out handle (0.1, 0.2) becomes t 0.7 with an in handle (-0.1, 0.2).
        const auto old = p;
        p.t = 1.0 - old.t;
        p.hix = -old.hox;
        p.hox = -old.hix;
        p.hiy = old.hoy;
        p.hoy = old.hiy;
    }

    // The mirrored times now run downwards, while the rest of the class indexes neighbours on the
    // assumption that they ascend.
    sortPointsByTime (points);
    selectedIndex = -1;
    changed ();
}

// Cuts the curve at the old time that becomes 0, moves the part after the cut to the front, and
// joins the old ends where the two parts meet. With 0.25 the cut is at 0.75: a point at 0.8 goes
// to 0.05, one at 0.5 goes to 0.75, and the old ends meet at 0.25.
void WaveformCanvas::shiftPhase (double cycles)
{
    if (points.size () < 2 || ! std::isfinite (cycles))
        return;

    // Subtracting the floor keeps the fraction in 0..1 for negative shifts too: -0.25 gives 0.75.
    // Whole cycles give 0 and return early without reporting a change.
    const double f = cycles - std::floor (cycles);

    if (f < 1e-9)
        return;

    const double c = 1.0 - f;
    // The work is done on a copy because splitting alters handles, and the function can still
    // return below with nothing to apply.
    auto pts = points;
    int cut = -1;

    // A point already at the cut is reused; splitting beside it would leave a segment of almost no
    // length.
    for (int i = 0; i < (int) pts.size (); ++i)
        if (std::abs (pts[(size_t) i].t - c) < 1e-6)
        {
            cut = i;
            break;
        }

    if (cut < 0)
    {
        for (int j = 0; j + 1 < (int) pts.size (); ++j)
        {
            auto& a = pts[(size_t) j];
            auto& b = pts[(size_t) j + 1];

            if (! (a.t < c && c < b.t))
                continue;

            AutomationPoint split;
            split.t = c;

            // With no handles on either side the segment is straight, so interpolation is enough
            // and the neighbours need no change.
            if (a.hox == 0.0 && a.hoy == 0.0 && b.hix == 0.0 && b.hiy == 0.0)
            {
                split.v = a.v + (b.v - a.v) * (c - a.t) / (b.t - a.t);
            }
            else
            {
                const double x0 = a.t, x1 = a.t + a.hox, x2 = b.t + b.hix, x3 = b.t;
                const double y0 = a.v, y1 = a.v + a.hoy, y2 = b.v + b.hiy, y3 = b.v;
                auto xAt = [&] (double u)
                {
                    const double m = 1.0 - u;
                    return m * m * m * x0 + 3 * m * m * u * x1 + 3 * m * u * u * x2 + u * u * u * x3;
                };
                // Bisection finds the bezier parameter whose time is c. It needs time to rise
                // along the segment, which holds while both control times lie between the
                // segment's ends; dragHandle limits handles to the neighbour gaps for that reason.
                // The 48 halvings shrink the interval to about 4e-15.
                double lo = 0.0, hi = 1.0;

                for (int k = 0; k < 48; ++k)
                {
                    const double mid = 0.5 * (lo + hi);
                    (xAt (mid) < c ? lo : hi) = mid;
                }

                const double u = 0.5 * (lo + hi);
                // De Casteljau subdivision: repeated interpolation at u gives the control points
                // of both halves, so the two new segments trace exactly the old one. The handles
                // are absolute positions at this stage and become offsets again when stored.
                auto lerp = [u] (double p, double q) { return p + (q - p) * u; };
                const double qx0 = lerp (x0, x1), qy0 = lerp (y0, y1);
                const double qx1 = lerp (x1, x2), qy1 = lerp (y1, y2);
                const double qx2 = lerp (x2, x3), qy2 = lerp (y2, y3);
                const double rx0 = lerp (qx0, qx1), ry0 = lerp (qy0, qy1);
                const double rx1 = lerp (qx1, qx2), ry1 = lerp (qy1, qy2);
                const double sx = lerp (rx0, rx1), sy = lerp (ry0, ry1);
                a.hox = qx0 - x0;
                a.hoy = qy0 - y0;
                b.hix = qx2 - x3;
                b.hiy = qy2 - y3;
                split.v = sy;
                split.hix = rx0 - sx;
                split.hiy = ry0 - sy;
                split.hox = rx1 - sx;
                split.hoy = ry1 - sy;
            }

            // The insert may reallocate and leave a and b dangling, so their handles are written
            // before it and the loop is left right after.
            pts.insert (pts.begin () + j + 1, split);
            cut = j + 1;
            break;
        }
    }

    if (cut < 0)
        return; // the curve does not reach the cut time

    // These references into pts are taken only now because the insert above could have invalidated
    // earlier ones.
    const auto& first = pts.front ();
    const auto& last = pts.back ();
    const auto& cutPoint = pts[(size_t) cut];
    const int lastIndex = (int) pts.size () - 1;
    std::vector<AutomationPoint> out;
    out.reserve (pts.size () + 2);

    // The cut point is used twice, as the first and the last point of the result, so the cycle
    // closes on the same value. The copy at 0 drops its in handle and the one at 1 its out handle,
    // as no segment lies beyond them.
    auto head = cutPoint;
    head.t = 0.0;
    head.hix = head.hiy = 0.0;
    out.push_back (head);

    for (int i = cut + 1; i < lastIndex; ++i)
    {
        auto p = pts[(size_t) i];
        p.t -= c;
        out.push_back (p);
    }

    // The old last and first points become one inner point. It arrives with the last point's in
    // handle and leaves with the first point's out handle, and takes the mean when their values
    // differ: 0.2 and 0.4 give 0.3.
    AutomationPoint merged;
    merged.t = f;
    merged.v = 0.5 * (first.v + last.v);
    merged.hix = last.hix;
    merged.hiy = last.hiy;
    merged.hox = first.hox;
    merged.hoy = first.hoy;
    merged.broken = first.broken;
    out.push_back (merged);

    for (int i = 1; i < cut; ++i)
    {
        auto p = pts[(size_t) i];
        p.t += f;
        out.push_back (p);
    }

    auto tail = cutPoint;
    tail.t = 1.0;
    tail.hox = tail.hoy = 0.0;
    out.push_back (tail);

    points = std::move (out);
    selectedIndex = -1;
    changed ();
}

void WaveformCanvas::resetView ()
{
    viewX = viewY = 0.0;
    repaint ();
}

double WaveformCanvas::snapValue (double v) const noexcept
{
    if (valueStep > 0.0)
    {
        // Multiples of the step are counted from zero, not from minValue, unlike the grid rows
        // below.
        v = std::round (v / valueStep) * valueStep;
    }
    else
    {
        // Rows are counted from minValue. With 8 rows over -1..1 the step is 0.25, so 0.3 becomes
        // (1.3 / 0.25 = 5.2, rounded to 5) * 0.25 - 1 = 0.25. Fewer than two rows leave just the
        // two limits to snap to.
        const int n = gridRows < 2 ? 1 : gridRows;
        const double step = range () / n;

        if (step > 0.0)
            v = std::round ((v - minValue) / step) * step + minValue;
    }

    return juce::jlimit (minValue, maxValue, v);
}

// Rounds to the nearest column line: with 8 columns 0.3 is 2.4 columns and becomes 0.25. The
// result is not limited to 0..1, so callers clamp it.
double WaveformCanvas::snapTime (double t) const noexcept
{
    const int n = gridColumns < 2 ? 1 : gridColumns;
    return std::round (t * n) / n;
}

// Shift inverts the default: it turns snapping on where snapByDefault is false and off where it is
// true.
bool WaveformCanvas::snapOn (const juce::ModifierKeys& mods) const noexcept
{
    return mods.isShiftDown () != snapByDefault;
}

float WaveformCanvas::xForTime (double t) const noexcept
{
    const double left = viewX - marginX;
    return (float) ((t - left) / spanX () * getWidth ());
}

// The visible span fills the middle 90 % of the height, leaving 5 % free above and below so that
// points at the limits can still be seen and grabbed. At height 200 with the default range and no
// scrolling, 1 maps to y 10, 0 to 100 and -1 to 190. An empty range divides by 1 instead of 0.
float WaveformCanvas::yForValue (double v) const noexcept
{
    const double h = getHeight ();
    const double bottom = minValue - marginY * range () + viewY;
    const double sv = spanV ();
    return (float) (h - 0.05 * h - 0.9 * h * (v - bottom) / (sv != 0.0 ? sv : 1.0));
}

// Inverse of xForTime, and valueAtY is that of yForValue; change each pair together, or points
// will no longer land under the pointer. A zero size counts as one pixel to avoid a division by
// zero.
double WaveformCanvas::timeAtX (float x) const noexcept
{
    const double w = std::max (1, getWidth ());
    return x / w * spanX () + (viewX - marginX);
}

double WaveformCanvas::valueAtY (float y) const noexcept
{
    const double h = std::max (1, getHeight ());
    const double bottom = minValue - marginY * range () + viewY;
    return (0.95 * h - y) / (0.9 * h) * spanV () + bottom;
}

juce::Point<float> WaveformCanvas::pointPosition (int index) const noexcept
{
    const auto& p = points[(size_t) index];
    return {xForTime (p.t), yForValue (p.v)};
}

// Handles are offsets, so they are only scaled by pixels per unit and added to the point's
// position; scrolling is already in that position. The height is subtracted because screen y grows
// downwards.
juce::Point<float> WaveformCanvas::handlePosition (int index, bool outHandle) const noexcept
{
    const auto& p = points[(size_t) index];
    const auto at = pointPosition (index);
    const double hx = outHandle ? p.hox : p.hix, hy = outHandle ? p.hoy : p.hiy;
    const double sv = spanV () != 0.0 ? spanV () : 1.0;
    return {(float) (at.x + hx * getWidth () / spanX ()), (float) (at.y - hy * 0.9 * getHeight () / sv)};
}

// Keeps scrolling to three quarters of a cycle sideways and one whole range up or down.
void WaveformCanvas::clampView () noexcept
{
    viewX = juce::jlimit (-0.75, 0.75, viewX);
    const double r = std::abs (range ());
    viewY = juce::jlimit (-r, r, viewY);
}

// Starts the timed press: mode 1 on a handle, whose side is in handle, or mode 2 on a point. The
// timer is needed because a still pointer sends no drag events.
void WaveformCanvas::startHold (int mode, int handle, juce::Point<float> at)
{
    holdMode = mode;
    holdHandle = handle;
    holdPosition = at;
    holdStart = clock ();
    holdFired = false;
    startTimer (16);
}

// Called on each press as well, so it repaints only if a hold was active and its ring may need
// erasing.
void WaveformCanvas::cancelHold ()
{
    stopTimer ();
    const bool wasRunning = holdMode != 0;
    holdMode = 0;
    holdFired = false;
    holdHandle = 0;

    if (wasRunning)
        repaint ();
}

// Completes the hold once 400 ms have passed. holdMode stays set after firing, and holdFired stops
// a second toggle, until a drag or the release calls cancelHold.
void WaveformCanvas::checkHold ()
{
    if (holdMode == 0 || holdFired)
        return;

    // Both times are unsigned 32-bit, so the difference stays right when the millisecond counter
    // wraps to zero during a hold.
    if (clock () - holdStart < 400)
        return;

    if (! validSelection ())
    {
        cancelHold ();
        return;
    }

    holdFired = true;
    stopTimer ();

    // A held point changes nothing yet; it only arms mouseDrag to pull out a symmetric pair of
    // handles.
    if (holdMode == 2)
    {
        repaint ();
        return;
    }

    auto& p = points[(size_t) selectedIndex];
    p.broken = ! p.broken;

    // On joining, the held handle wins and the other becomes its mirror image. Holding an out
    // handle of (0.1, 0.3) sets the in handle to (-0.1, -0.3).
    if (! p.broken)
    {
        if (holdHandle > 0)
        {
            p.hix = -p.hox;
            p.hiy = -p.hoy;
        }
        else
        {
            p.hox = -p.hix;
            p.hoy = -p.hiy;
        }
    }

    changed ();
}

// Repaints on each tick to advance the ring; checkHold has stopped the timer once the hold fires.
void WaveformCanvas::timerCallback ()
{
    checkHold ();

    if (holdMode != 0 && ! holdFired)
        repaint ();
}

// The first matching target takes the press, in this order: middle or Alt press on a point,
// deletion, a handle of the selected point, the link button, a point, empty space. Handles come
// before points so that a short handle near its point can still be grabbed.
void WaveformCanvas::mouseDown (const juce::MouseEvent& e)
{
    cancelHold ();
    symmetricPull = false;
    lockGuide = 0;
    pressGrabbedHandle = 0;

    const float s = currentUiScale ();
    const auto pointer = pointerOf (e);
    const bool middle = e.mods.isMiddleButtonDown ();
    const bool left = e.mods.isLeftButtonDown ();
    const bool right = e.mods.isRightButtonDown ();

    if (middle || (left && e.mods.isAltDown ()))
    {
        for (int i = 0; i < (int) points.size (); ++i)
        {
            if (distance (pointPosition (i), pointer) > 14.0f * s)
                continue;

            selectedIndex = i;
            dragging = true;
            grabbedPart = 1;
            // Marks the press as undecided between click and drag. If dragHandle never runs,
            // mouseUp removes the handles; if it does, they stay. While this is set, dragHandle
            // also ignores Alt, which here chose the gesture and is not a request to break the
            // handles.
            handlesCreated = true;
            moved = false;
            pressPosition = pointer;
            axisDecided = false;
            auto& p = points[(size_t) i];

            if (! hasHandles (p))
            {
                // Tiny seeds give the point a handle on each side before the first movement. They
                // are repainted but not reported through onChange.
                p.hox = 0.001;
                p.hix = -0.001;
            }

            repaint ();
            return;
        }

        if (middle && panEnabled)
        {
            panning = true;
            panStart = pointer;
            panStartX = viewX;
            panStartY = viewY;
            setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        }

        return;
    }

    if (right && points.size () > 2)
    {
        // The range 1..size-2 leaves out both end points, which therefore can't be deleted. Going
        // backwards prefers the point painted on top, since paintPoints draws in ascending order.
        for (int i = (int) points.size () - 2; i >= 1; --i)
        {
            if (distance (pointPosition (i), pointer) > 12.0f * s)
                continue;

            points.erase (points.begin () + i);
            selectedIndex = -1;
            changed ();
            return;
        }

        return;
    }

    if (validSelection () && hasHandles (points[(size_t) selectedIndex]))
    {
        for (const int side : {1, -1})
        {
            if (distance (handlePosition (selectedIndex, side > 0), pointer) > 10.0f * s)
                continue;

            grabbedPart = side;
            pressGrabbedHandle = side;
            dragging = true;
            pressPosition = pointer;
            axisDecided = false;

            if (left)
                startHold (1, side, pointer);

            return;
        }
    }

    // The bounds come from the last paint and are empty while the button is hidden, so a hidden
    // button can't be hit.
    if (left && linkBounds.contains (pointer))
    {
        tiedEndpoints = ! tiedEndpoints;

        // Tying applies at once, and the first point's value is the one kept.
        if (tiedEndpoints && points.size () >= 2)
            points.back ().v = points.front ().v;

        changed ();
        return;
    }

    grabbedPart = 0;

    for (int i = (int) points.size () - 1; i >= 0; --i)
    {
        if (distance (pointPosition (i), pointer) > 10.0f * s)
            continue;

        selectedIndex = i;
        dragging = true;

        if (left)
            startHold (2, 0, pointer);

        repaint ();
        return;
    }

    if (! left)
        return;

    double t = timeAtX (pointer.x), v = valueAtY (pointer.y);

    if (snapOn (e.mods))
    {
        v = snapValue (v);
        t = snapTime (t);
    }

    AutomationPoint added;
    // The time limits keep a new point inside ends that sit at 0 and 1, even when snapping gave
    // exactly 0 or 1.
    added.t = juce::jlimit (0.01, 0.99, t);
    added.v = juce::jlimit (minValue, maxValue, v);
    points.push_back (added);
    sortPointsByTime (points);
    // Sorting moves the new point away from the back, so its index is looked up again by time.
    selectedIndex = -1;

    for (int i = 0; i < (int) points.size (); ++i)
        if (std::abs (points[(size_t) i].t - added.t) <= 0.001)
        {
            selectedIndex = i;
            break;
        }

    // The same press goes on as a drag of the new point, as grabbedPart is 0 here.
    dragging = true;
    changed ();
}

void WaveformCanvas::mouseDrag (const juce::MouseEvent& e)
{
    const float s = currentUiScale ();
    const auto pointer = pointerOf (e);

    if (panning)
    {
        const double w = std::max (1, getWidth ()), h = std::max (1, getHeight ());
        // The movement is measured from the start of the pan, so clamping does not accumulate
        // errors. Over 400 pixels with no margin, dragging 40 to the right lowers viewX by 0.1,
        // and the curve follows the pointer.
        viewX = panStartX - (pointer.x - panStart.x) / (w / spanX ());
        viewY = panStartY + (pointer.y - panStart.y) / (0.9 * h / spanV ());
        clampView ();
        repaint ();
        return;
    }

    if (! dragging || ! validSelection ())
        return;

    if (holdMode != 0)
    {
        // Checks the time here too, so that a hold which is already due counts even if its timer
        // tick has not arrived before the movement.
        checkHold ();

        // Movement under 3 scaled pixels is taken as jitter and neither ends the hold nor moves
        // anything.
        if (distance (pointer, holdPosition) < 3.0f * s)
            return;

        // Moving after a completed point hold pulls handles. Moving earlier, or after a handle
        // hold, only ends the hold and goes on as an ordinary drag.
        if (holdFired && holdMode == 2)
        {
            cancelHold ();
            pressPosition = holdPosition;
            symmetricPull = true;
            grabbedPart = 1;
            axisDecided = false;
        }
        else
        {
            cancelHold ();
        }
    }

    if (handlesCreated && ! moved && distance (pointer, pressPosition) <= 3.0f * s)
        return;

    if (grabbedPart != 0)
        dragHandle (e, pointer);
    else
        dragPoint (e, pointer);

    changed ();

    // The selection is tested again because onChange has just run and may have called setPoints.
    if (onPointDrag && validSelection ())
    {
        const auto& p = points[(size_t) selectedIndex];
        onPointDrag (selectedIndex, p.t, p.v);
    }
}

// Converts the pointer into an offset from the point, a in time and c in value, locks it to an
// axis where asked, and limits it to the gaps between neighbours. Unless the point is broken, the
// opposite handle is kept in line.
void WaveformCanvas::dragHandle (const juce::MouseEvent& e, juce::Point<float> pointer)
{
    const float s = currentUiScale ();
    const int i = selectedIndex;
    auto& p = points[(size_t) i];
    const auto at = pointPosition (i);
    const double w = std::max (1, getWidth ()), h = std::max (1, getHeight ());
    double a = (pointer.x - at.x) * spanX () / w;
    double c = -(pointer.y - at.y) * spanV () / (0.9 * h);
    // A vertical lock keeps this small time offset instead of 0, so the handle still leans to its
    // own side.
    const double upright = (grabbedPart > 0 || symmetricPull) ? 0.001 : -0.001;

    if (! e.mods.isShiftDown ())
    {
        axisDecided = false;
        lockGuide = 0;
        const float dx = std::abs (pointer.x - at.x), dy = std::abs (pointer.y - at.y), d = 6.0f * s;

        // Without Shift the handle sticks to an axis when the pointer is within 6 scaled pixels of
        // it, or within 6 % of the distance along the other axis. At scale 1 and 200 pixels
        // sideways, heights below 12 pixels become flat.
        if (std::max (0.06f * dx, d) > dy)
        {
            c = 0.0;
            lockGuide = 1;
        }
        else if (dx < std::max (0.06f * dy, d))
        {
            a = upright;
            lockGuide = 2;
        }
    }
    else
    {
        const float mx = std::abs (pointer.x - pressPosition.x), my = std::abs (pointer.y - pressPosition.y);

        // With Shift the axis is chosen once, from the first movement beyond 4 scaled pixels, and
        // then kept so that it can't flip mid-drag. Equal movement chooses horizontal, and
        // releasing Shift clears the choice.
        if (! axisDecided && (mx > 4.0f * s || my > 4.0f * s))
        {
            axisDecided = true;
            axisHorizontal = my <= mx;
        }

        lockGuide = 0;

        if (axisDecided && axisHorizontal)
        {
            c = 0.0;
            lockGuide = 1;
        }
        else if (axisDecided)
        {
            a = upright;
            lockGuide = 2;
        }
    }

    const int n = (int) points.size ();
    // Gaps to the previous and the next point. An end has no neighbour on one side and uses 0.25
    // there; the floor of 0.001 keeps both limits above zero.
    const double g = std::max (0.001, i > 0 ? p.t - points[(size_t) i - 1].t : 0.25);
    const double f = std::max (0.001, i + 1 < n ? points[(size_t) i + 1].t - p.t : 0.25);

    if (symmetricPull)
    {
        p.broken = false;
        // Both handles get the same time length, so the smaller gap limits them. Pulling to the
        // left steers the in handle, hence the flipped height: a -0.2, c 0.3, gaps 0.25 and 0.1
        // give out (0.1, -0.3) and in (-0.1, 0.3).
        const double len = std::min ({std::abs (a), g, f});
        const double cc = a >= 0.0 ? c : -c;
        p.hox = len;
        p.hoy = cc;
        p.hix = -len;
        p.hiy = -cc;
    }
    else if (grabbedPart > 0)
    {
        if (e.mods.isAltDown () && ! handlesCreated)
            p.broken = true;

        p.hox = juce::jlimit (0.0, f, a);
        p.hoy = c;

        if (! p.broken)
        {
            // Scales the mirrored handle as a whole when it would pass the previous point, so its
            // direction still matches. Out (0.2, 0.4) with a gap of 0.05 gives k 0.25 and in
            // (-0.05, -0.1).
            const double k = (p.hox > 0.0 && g < p.hox) ? g / p.hox : 1.0;
            p.hix = -p.hox * k;
            p.hiy = -c * k;
        }
    }
    else
    {
        if (e.mods.isAltDown () && ! handlesCreated)
            p.broken = true;

        p.hix = juce::jlimit (-g, 0.0, a);
        p.hiy = c;

        if (! p.broken)
        {
            const double k = (-p.hix > 0.0 && f < -p.hix) ? f / -p.hix : 1.0;
            p.hox = -p.hix * k;
            p.hoy = -c * k;
        }
    }

    // Tells mouseUp that this was a drag, so newly pulled handles are kept.
    moved = true;
}

void WaveformCanvas::dragPoint (const juce::MouseEvent& e, juce::Point<float> pointer)
{
    const int i = selectedIndex;
    const int n = (int) points.size ();
    double t = timeAtX (pointer.x);
    double v = juce::jlimit (minValue, maxValue, valueAtY (pointer.y));

    if (snapOn (e.mods))
    {
        v = snapValue (v);
        t = juce::jlimit (0.0, 1.0, snapTime (t));
    }

    auto& p = points[(size_t) i];
    p.v = v;

    // End points move only in value; returning here leaves their time untouched. With tied ends
    // the opposite end takes the same value.
    if (i == 0 || i == n - 1)
    {
        if (tiedEndpoints && n >= 2)
            (i == 0 ? points.back () : points.front ()).v = v;

        return;
    }

    // Stopping 0.005 short of each neighbour keeps the times ascending where the neighbours leave
    // room for it, so no sort is needed and selectedIndex stays right during the drag.
    const double lo = points[(size_t) i - 1].t + 0.005, hi = points[(size_t) i + 1].t - 0.005;
    p.t = std::max (lo, std::min (hi, t));
}

void WaveformCanvas::mouseUp (const juce::MouseEvent&)
{
    if (panning)
    {
        panning = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        return;
    }

    cancelHold ();
    symmetricPull = false;

    if (handlesCreated && ! moved && validSelection ())
    {
        clearHandles (points[(size_t) selectedIndex]);
        changed ();
    }

    dragging = false;
    grabbedPart = 0;
    handlesCreated = false;
    axisDecided = false;

    if (lockGuide != 0)
    {
        lockGuide = 0;
        repaint ();
    }
}

// JUCE sends this after the second release, when mouseUp has already reset grabbedPart. The handle
// is therefore known from pressGrabbedHandle, which lasts until the next press.
void WaveformCanvas::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! validSelection ())
        return;

    auto& p = points[(size_t) selectedIndex];
    const float s = currentUiScale ();

    if (pressGrabbedHandle != 0 && hasHandles (p)
        && distance (handlePosition (selectedIndex, pressGrabbedHandle > 0), pointerOf (e)) <= 8.0f * s)
    {
        cancelHold ();
        // The point has to be broken first, or the next drag of the remaining handle would mirror
        // it back onto the removed side.
        p.broken = true;

        if (pressGrabbedHandle > 0)
            p.hox = p.hoy = 0.0;
        else
            p.hix = p.hiy = 0.0;

        dragging = false;
        changed ();
        return;
    }

    if (hasHandles (p))
    {
        clearHandles (p);
    }
    else
    {
        p.hix = -0.08;
        p.hox = 0.08;
        p.hiy = p.hoy = 0.0;
    }

    changed ();
}

void WaveformCanvas::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! panEnabled)
    {
        // The base class passes the wheel on to the parent, so an enclosing scroller still works
        // when panning is off.
        Component::mouseWheelMove (e, wheel);
        return;
    }

    // Shift turns a plain vertical wheel into sideways scrolling. Events that already carry a
    // horizontal part skip this and move both axes.
    if (e.mods.isShiftDown () && std::abs (wheel.deltaX) < 1e-6f)
    {
        viewX -= wheel.deltaY * 0.5 * spanX ();
    }
    else
    {
        viewY += wheel.deltaY * 0.5 * spanV ();
        viewX -= wheel.deltaX * 0.5 * spanX ();
    }

    clampView ();
    repaint ();
}

//==============================================================================
void WaveformCanvas::paint (juce::Graphics& g)
{
    const float s = currentUiScale ();
    const float W = (float) getWidth (), H = (float) getHeight ();
    // With margins or scrolling the view can show areas outside the curve's range, so these get a
    // lighter background and the limits at t 0 and 1 get lines of their own.
    const bool offset = marginX > 0.0f || marginY > 0.0f || viewX != 0.0 || viewY != 0.0;

    if (offset)
    {
        g.fillAll (juce::Colour (0xFF0D1018));
        const auto inner = juce::Rectangle<float>::leftTopRightBottom (xForTime (0.0), yForValue (maxValue),
                                                                       xForTime (1.0), yForValue (minValue))
                               .getIntersection (getLocalBounds ().toFloat ());
        g.setColour (juce::Colour (0xFF050508));
        g.fillRect (inner);
    }
    else
    {
        g.fillAll (juce::Colour (0xFF050508));
    }

    const int n = gridColumns;

    for (int i = 1; i < n; ++i)
    {
        float alpha = (i % 2 == 1) ? 0.035f : 0.06f;

        if (i * 2 == n)
            alpha = 0.14f;
        else if (n / 4 >= 1 && i % (n / 4) == 0)
            alpha = 0.10f;

        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.fillRect (juce::Rectangle<float> (xForTime ((double) i / n), 0.0f, 1.0f, H));
    }

    const int m = std::max (gridRows, 1);

    for (int i = 1; i < m; ++i)
    {
        float alpha = (i % 2 == 1) ? 0.04f : 0.06f;

        // Quarter lines are stressed only from 8 rows up; with 4 rows each line would be a quarter
        // line. The columns above do this from 4 on.
        if (i * 2 == m)
            alpha = 0.14f;
        else if (m / 4 >= 2 && i % (m / 4) == 0)
            alpha = 0.10f;

        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.fillRect (juce::Rectangle<float> (0.0f, yForValue (minValue + i * range () / m), W, 1.0f));
    }

    g.setColour (juce::Colours::white.withAlpha (0.2f));
    g.fillRect (juce::Rectangle<float> (0.0f, yForValue (maxValue), W, 1.0f));
    g.fillRect (juce::Rectangle<float> (0.0f, yForValue (minValue), W, 1.0f));

    if (offset)
    {
        g.fillRect (juce::Rectangle<float> (xForTime (0.0), 0.0f, 1.0f, H));
        g.fillRect (juce::Rectangle<float> (xForTime (1.0), 0.0f, 1.0f, H));
    }

    const auto hintFont = appFont (9.0f);
    const auto labelFont = appBoldFont (9.0f);
    const float bottomTextWidth = bottomLabel.isEmpty () ? 0.0f : labelFont.getStringWidthFloat (bottomLabel);
    paintLabels (g, s, bottomTextWidth);

    {
        const AutomationCurve curve (points);
        // About one sample per pixel between t 0 and 1: a width of 400 with marginX 0.1 gives 400
        // / 1.2, so 333. The minimum of 2 keeps the division by samples - 1 valid on very narrow
        // components.
        int samples = (int) (W / spanX ());

        if (samples < 3)
            samples = 2;

        juce::Path path;

        for (int i = 0; i < samples; ++i)
        {
            const double t = (double) i / (samples - 1);
            const juce::Point<float> at (xForTime (t), yForValue (curve.curveValueAt (t)));

            if (i == 0)
                path.startNewSubPath (at);
            else
                path.lineTo (at);
        }

        g.setColour (curveColour);
        g.strokePath (path, juce::PathStrokeType (2.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    if (dragging && grabbedPart != 0 && lockGuide != 0 && validSelection ())
    {
        const auto at = pointPosition (selectedIndex);
        g.setColour (curveColour.withAlpha ((juce::uint8) 140));

        if (lockGuide == 1)
            g.fillRect (juce::Rectangle<float> (0.0f, at.y, W, 1.0f));
        else
            g.fillRect (juce::Rectangle<float> (at.x, 0.0f, 1.0f, H));
    }

    if (validSelection () && hasHandles (points[(size_t) selectedIndex]))
    {
        const juce::String hint (handleHint ());
        const float boxWidth = hintFont.getStringWidthFloat (hint) + 2.0f;
        const float pad = (float) juce::roundToInt (3.0f * s);
        // The hint sits at the bottom right and the bottom label at the left, so the hint is left
        // out when both, with a gap, do not fit the width.
        const float needed =
            2.0f * pad + boxWidth
            + (bottomLabel.isNotEmpty () ? (float) juce::roundToInt (14.0f * s) + bottomTextWidth : 0.0f);

        if (needed < W)
        {
            const float textHeight = hintFont.getHeight ();
            const juce::Rectangle<float> box (W - 2.0f * pad - boxWidth, H - pad - textHeight, boxWidth, textHeight);
            g.setFont (hintFont);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 82));
            g.drawText (hint, box, juce::Justification::centredRight, false);
        }
    }

    paintPoints (g, s);
    paintHoldRing (g, s);

    g.setColour (juce::Colour (0xFF252530));
    g.drawRect (getLocalBounds (), 1);

    if (showTieButton && ! points.empty ())
    {
        // Laid out here and read by mouseDown, so a change of size or scale reaches hit-testing
        // with the next paint.
        linkBounds = {W - 22.0f * s, 6.0f * s, 14.0f * s, 14.0f * s};
        const auto back = linkBounds.expanded (4.0f * s);
        g.setColour (juce::Colour (0xC0080C14));
        g.fillRoundedRectangle (back, 3.0f * s);
        g.setColour (juce::Colour (0xFF334155));
        g.drawRoundedRectangle (back, 3.0f * s, 0.8f * s);
        VoiceStyle::drawGridIcon (g, linkBounds, tiedEndpoints ? juce::Colour (0xFF22C55E) : juce::Colour (0x9994A3B8));
    }
    else
    {
        linkBounds = {};
    }
}

void WaveformCanvas::paintLabels (juce::Graphics& g, float s, float bottomTextWidth)
{
    if (topLabel.isEmpty () && bottomLabel.isEmpty ())
        return;

    const auto font = appBoldFont (9.0f);
    const float W = (float) getWidth (), H = (float) getHeight ();
    const int x = juce::roundToInt (5.0f * s), pad = juce::roundToInt (3.0f * s);
    const int right = juce::roundToInt (4.0f * s);
    const int textHeight = (int) std::ceil (font.getHeight ());
    g.setFont (font);
    g.setColour (juce::Colours::white.withAlpha (0.4f));

    if (topLabel.isNotEmpty ())
    {
        // Limiting the position keeps the label visible when its range line is scrolled out of
        // view. The inner max keeps the upper limit from falling below the lower one when the
        // component is shorter than the text.
        const int top = juce::jlimit (pad, std::max (pad, (int) H - textHeight), (int) (yForValue (maxValue) + pad));
        // The 26 units kept free on the right match the link button's background, which starts 22
        // + 4 units from the edge.
        const int width = std::min ((int) (W - 26.0f * s) - right - x, (int) (font.getStringWidthFloat (topLabel) + 2));
        g.drawText (topLabel, x, top, std::max (0, width), textHeight, juce::Justification::centredLeft, true);
    }

    if (bottomLabel.isNotEmpty ())
    {
        const int top =
            juce::jlimit (0, std::max (0, (int) H - pad - textHeight), (int) (yForValue (minValue) - pad - textHeight));
        const int width = std::min ((int) W - right - x, (int) (bottomTextWidth + 2));
        g.drawText (bottomLabel, x, top, std::max (0, width), textHeight, juce::Justification::centredLeft, true);
    }
}

void WaveformCanvas::paintPoints (juce::Graphics& g, float s)
{
    const int n = (int) points.size ();
    const bool selectedIsEnd = validSelection () && (selectedIndex == 0 || selectedIndex == n - 1);

    for (int i = 0; i < n; ++i)
    {
        const auto& p = points[(size_t) i];
        const bool isEnd = i == 0 || i == n - 1;
        const auto at = pointPosition (i);

        // Selecting either end shows the handles of both, so the join of a cyclic curve can be
        // judged from both sides.
        if ((i == selectedIndex || (selectedIsEnd && isEnd)) && hasHandles (p))
        {
            const juce::Colour handleColour (0x80FFFFFF);

            for (const bool outSide : {false, true})
            {
                const auto end = handlePosition (i, outSide);
                juce::Path line;
                line.startNewSubPath (at);
                line.lineTo (end);
                g.setColour (handleColour);

                if (p.broken)
                {
                    // Dashes mark a broken point, whose handles move independently; joined ones
                    // are solid. The dashed stroke is already an outline, hence fillPath.
                    const float dashes[] = {4.0f * s, 3.0f * s};
                    juce::Path dashed;
                    juce::PathStrokeType (1.0f * s).createDashedStroke (dashed, line, dashes, 2);
                    g.fillPath (dashed);
                }
                else
                {
                    g.strokePath (line, juce::PathStrokeType (1.0f * s));
                }

                drawStarMarker (g, end, 3.9f * s, handleColour, 0.85f, s);
            }
        }

        const bool selected = i == selectedIndex;
        const float diameter = (selected ? 8.0f : 6.0f) * s;
        const auto colour = selected ? juce::Colours::white : curveColour;
        g.setColour (colour);
        g.drawEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (at), 1.6f * s);
        const float dot = 0.42f * diameter;
        g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (at));
    }
}

void WaveformCanvas::paintHoldRing (juce::Graphics& g, float s)
{
    if (holdMode == 0 || ! validSelection ())
        return;

    const auto elapsed = (double) (clock () - holdStart);
    float progress = 0.0f, alpha = 0.75f;

    if (holdFired)
    {
        // A handle hold has done its work once it fires, so its ring vanishes. A point hold keeps
        // a full, brighter ring to show that dragging will now pull handles.
        if (holdMode == 1)
            return;

        progress = 1.0f;
        alpha = 0.95f;
    }
    else
    {
        if (elapsed < 120.0)
            return;

        // Nothing is drawn for the first 120 ms, so quick clicks do not flash a ring. The
        // remaining 280 ms fill it just as checkHold fires at 400: at 260 ms it is half full.
        progress = (float) std::min ((elapsed - 120.0) / 280.0, 1.0);
    }

    const bool onHandle = holdMode == 1;
    const auto centre = onHandle ? handlePosition (selectedIndex, holdHandle > 0) : pointPosition (selectedIndex);
    const float radius = (onHandle ? 9.9f : 10.0f) * s;
    juce::Path ring;
    ring.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.0f, progress * juce::MathConstants<float>::twoPi,
                        true);
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.strokePath (ring, juce::PathStrokeType (2.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace quirkstave
