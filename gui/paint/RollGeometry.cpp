/*
 * Converts between beats, pitches, rows and pixels, and keeps zoom and scroll in range. Horizontal
 * positions go through pixelsPerBeat and scrollX; vertical ones go through a row position, then
 * pixelsPerRow and scrollY. With rowsFolded set, rowNotes and rowPositionOfPitch replace the
 * linear rows; nothing here fills them, so they must already agree with each other. The areas and
 * vertical conversions read headerHeight, so updateHeaderLayout has to run before them after a
 * change of scale or navigation bar.
 */
#include "gui/paint/RollGeometry.h"

#include <cmath>

namespace quirkstave
{

float RollGeometry::pixelsPerBeat () const noexcept
{
    // A roll narrower than its keys still maps beats to finite pixels.
    return (float) juce::jmax (1, width - keysWidth) / ((float) timelineBeats / zoomX);
}

float RollGeometry::pixelsPerRow () const noexcept
{
    // The default zoomY of 5.12 fits 128 / 5.12 = 25 rows below the header; the floor of one pixel
    // keeps divisions by the result finite.
    return (float) juce::jmax (1, height - headerHeight) / (128.0f / zoomY);
}

float RollGeometry::visibleBeats () const noexcept
{
    return (float) timelineBeats / zoomX;
}
float RollGeometry::visibleRows () const noexcept
{
    return 128.0f / zoomY;
}

float RollGeometry::beatToX (double beat) const noexcept
{
    return (float) ((double) pixelsPerBeat () * (beat - (double) scrollX)) + (float) keysWidth;
}

int RollGeometry::beatToXInt (double beat) const noexcept
{
    // Truncation, not rounding: every integer position of the roll agrees on this.
    return (int) beatToX (beat);
}

double RollGeometry::xToBeat (float x) const noexcept
{
    return (double) ((x - (float) keysWidth) / pixelsPerBeat () + scrollX);
}

float RollGeometry::pitchToY (double pitch) const noexcept
{
    return (float) (pitchToRowPosition (pitch) - (double) scrollY) * pixelsPerRow () + (float) headerHeight;
}

float RollGeometry::noteNumberToY (int n) const noexcept
{
    if (rowsFolded)
        return pitchToY ((double) n);

    // Linear rows are worked in float here but in double in pitchToY, so sharing one path could
    // shift the last pixel.
    return pixelsPerRow () * ((float) (127 - n) - scrollY) + (float) headerHeight;
}

double RollGeometry::yToPitch (float y) const noexcept
{
    return rowPositionToPitch ((double) (y - (float) headerHeight) / (double) pixelsPerRow () + (double) scrollY);
}

int RollGeometry::yToNoteNumber (float y) const noexcept
{
    const float r = (y - (float) headerHeight) / pixelsPerRow () + scrollY;

    if (rowsFolded && ! rowNotes.empty ())
    {
        const auto index = (int) std::floor (r);

        // Positions past either end give the nearest row's note, whereas rowNoteNumber counts on
        // beyond the ends.
        if (index < 0)
            return rowNotes.front ();

        if (index >= (int) rowNotes.size ())
            return rowNotes.back ();

        return rowNotes[(size_t) index];
    }

    const int n = 127 - (int) r;
    return n < 0 ? 0 : (n > 127 ? 127 : n);
}

float RollGeometry::pitchDeltaToPixels (double dp) const noexcept
{
    // Assumes one row a semitone even when rows are folded; pitchOffsetToDeltaY follows the folded
    // tables.
    return (float) (-dp * (double) pixelsPerRow ());
}

double RollGeometry::pixelsToPitchDelta (float dy) const noexcept
{
    // A roll squeezed to its header has no rows: a drag over it moves nothing rather than by infinity.
    return -(double) dy / (double) juce::jmax (1.0e-3f, pixelsPerRow ());
}

float RollGeometry::pitchOffsetToDeltaY (double base, double offset) const noexcept
{
    if (! rowsFolded)
        return (float) (-offset * (double) pixelsPerRow ());

    // Folded semitones differ in height, so the distance depends on base and is taken between two
    // positions.
    return pitchToY (base + offset) - pitchToY (base);
}

double RollGeometry::deltaYToPitchOffset (double base, float dy) const noexcept
{
    if (! rowsFolded)
        return pixelsToPitchDelta (dy);

    // Shifts the base pitch's y by dy and undoes header and scroll to get the row position there.
    const double row =
        (double) (pitchToY (base) + dy - (float) headerHeight) / (double) pixelsPerRow () + (double) scrollY;
    return rowPositionToPitch (row) - base;
}

double RollGeometry::pitchToRowPosition (double p) const noexcept
{
    if (! rowsFolded)
        return 127.0 - p;

    if (p <= 0.0)
        return rowPositionOfPitch[0] - p;

    if (p >= 127.0)
        return rowPositionOfPitch[127] - (p - 127.0);

    // p lies between 0 and 127 here, so i + 1 stays within the table.
    const auto i = (size_t) p;
    return rowPositionOfPitch[i] + (rowPositionOfPitch[i + 1] - rowPositionOfPitch[i]) * (p - (double) i);
}

double RollGeometry::rowPositionToPitch (double r) const noexcept
{
    if (! rowsFolded || rowNotes.empty ())
        return 127.0 - r;

    // This is the last row's index. With rows 72 and 60, r = 0.5 gives 66 and r = 2 gives 59; a
    // single row never reaches the interpolation.
    const auto n = (double) rowNotes.size () - 1.0;

    if (r <= 0.0)
        return (double) rowNotes.front () - r;

    if (r >= n)
        return (double) rowNotes.back () - (r - n);

    const auto i = (size_t) r;
    const auto a = (double) rowNotes[i], b = (double) rowNotes[i + 1];
    return a - (a - b) * (r - (double) i);
}

int RollGeometry::rowNoteNumber (int row) const noexcept
{
    if (! rowsFolded || rowNotes.empty ())
        return 127 - row;

    const auto count = (int) rowNotes.size ();

    if (row < 0)
        return rowNotes.front () - row;

    if (row >= count)
        return rowNotes.back () - (row - (count - 1));

    return rowNotes[(size_t) row];
}

juce::Rectangle<float> RollGeometry::noteArea () const noexcept
{
    const float t = juce::jlimit (0.0f, 1.0f, expressionPanelReveal);
    // Smoothstep easing, slow at both ends: with a lane height of 150, a reveal of 0.25 takes 26
    // pixels, 0.5 takes 84 and 1 takes 168.
    const int reveal = (int) std::lround ((3.0f - 2.0f * t) * t * t * (float) (expressionLaneHeight + 18));
    return juce::Rectangle<int> (keysWidth, headerHeight, width - keysWidth,
                                 height - expressionTabStripHeight - headerHeight - reveal)
        .toFloat ();
}

juce::Rectangle<int> RollGeometry::floatingPanelArea () const noexcept
{
    const int rail = (int) std::ceil (uiScale * 52.0f);
    return {0, headerHeight, juce::jmax (1, width - rail), juce::jmax (1, height - headerHeight)};
}

bool RollGeometry::isKeysEdgeAt (float x, float y) const noexcept
{
    if (y < (float) headerHeight || y >= noteArea ().getBottom ())
        return false;

    // The grip is the last 6 pixels inside the keys: for a width of 46, x from 40 up to but not
    // including 46.
    if (x >= (float) keysWidth || x < (float) (keysWidth - 6))
        return false;

    const auto& b = expressionButtonBounds;

    // The button wins where it overlaps the grip; empty bounds block nothing.
    if (b.getWidth () > 0.0f && b.getHeight () > 0.0f && x >= b.getX () && x < b.getRight () && y >= b.getY ()
        && y < b.getBottom ())
        return false;

    return true;
}

float RollGeometry::clampScrollY (float v) const noexcept
{
    const float visible = 128.0f / zoomY;
    const float margin = visible * 0.25f;
    float lo = -margin;
    float hi = (float) rowCount () - visible + margin;

    // Too few rows to fill the view are centred: 4 rows in a view of 25 give lo -6.25 and hi
    // -14.75, so both become -10.5.
    if (lo > hi)
        lo = hi = (lo + hi) / 2.0f;

    return v < lo ? lo : juce::jmin (hi, v);
}

float RollGeometry::scrollMarginBeforeStart () const noexcept
{
    return viewBeforeBarOne ? visibleBeats () * 0.25f : 0.0f;
}

float RollGeometry::clampScrollX (float v, float maxScroll) const noexcept
{
    const float lo = -scrollMarginBeforeStart ();
    // The lower limit wins if maxScroll lies below it, so the range is never inverted.
    return v < lo ? lo : juce::jmin (v, juce::jmax (maxScroll, lo));
}

float RollGeometry::maxScrollX () const noexcept
{
    return juce::jmax (0.0f, (float) timelineBeats - visibleBeats ());
}

void RollGeometry::clampZoomX () noexcept
{
    zoomX = juce::jlimit (1.0f, (float) juce::jmax (timelineBeats, 128), zoomX);
}

void RollGeometry::autoScrollAtEdges (float x, float y, bool horizontalOnly) noexcept
{
    const auto a = noteArea ();
    const auto zone = (float) edgeZone;
    auto depth = [zone] (float d) { return juce::jlimit (0.0f, 1.0f, d / zone); };

    if (x < a.getX () + zone)
    {
        const float t = depth (a.getX () + zone - x);
        // Squaring the depth makes the step grow toward the edge. Scrolling left stops at beat 0,
        // and a view already before it stays put.
        scrollX = juce::jmax (scrollX - 0.35f * t * t, juce::jmin (scrollX, 0.0f));
    }
    else if (x > a.getRight () - zone)
    {
        const float t = depth (x - (a.getRight () - zone));
        scrollX += 0.35f * t * t;
    }

    // This skips the final clamp, so scrollX may run past maxScrollX in this mode.
    if (horizontalOnly)
        return;

    if (y < a.getY () + zone)
    {
        const float t = depth (a.getY () + zone - y);
        scrollY = clampScrollY (scrollY - 0.3f * t * t);
    }
    else if (y > a.getBottom () - zone)
    {
        const float t = depth (y - (a.getBottom () - zone));
        scrollY += 0.3f * t * t;
    }

    const float lo = -scrollMarginBeforeStart ();
    scrollX = juce::jlimit (lo, juce::jmax (lo, maxScrollX ()), scrollX);
    scrollY = clampScrollY (scrollY);
}

void RollGeometry::updateHeaderLayout () noexcept
{
    headerTimelineRowHeight = (int) (uiScale * 26.0f);
    headerToolRowHeight = (int) (uiScale * 40.0f);
    // This row does not scale. At scale 1.25 with it shown, the header is 50 + 22 + 32 = 104
    // pixels.
    headerNavRowHeight = navBarShown && ! navBarPoppedOut ? 22 : 0;
    headerHeight = headerToolRowHeight + headerNavRowHeight + headerTimelineRowHeight;
}

bool RollGeometry::shouldFollowTranspose (int oldLow, int oldHigh, int newLow, int newHigh) const noexcept
{
    if (transposeFollow == 0)
        return false;

    if (transposeFollow == 2)
        return true;

    const int shown = (int) std::ceil (128.0f / zoomY);
    int top = 0, bottom = 0;

    if (rowsFolded)
    {
        const int r = (int) std::ceil (scrollY);
        top = rowNoteNumber (r);
        bottom = rowNoteNumber (r + shown - 1);
    }
    else
    {
        // With scrollY 55 and 25 rows shown, the view spans notes 72 down to 48.
        top = (int) std::floor (127.0f - scrollY);
        bottom = top - shown + 1;
    }

    auto inside = [top, bottom] (int lo, int hi) { return lo >= bottom && hi <= top; };

    if (inside (newLow, newHigh))
        return false;

    if (inside (oldLow, oldHigh))
        return true;

    // Notes already outside are followed only past the edge they move toward: in a view of 48 to
    // 72, lowering 80..82 to 75..77 does not scroll.
    return newHigh > oldHigh ? newHigh > top : newLow < bottom;
}

} // namespace quirkstave
