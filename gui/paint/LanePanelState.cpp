/*
 * Converts between pixels and lane values, lays out the strip, header and lane, and finds the
 * velocity stalk or handle under a point. The mappings to and from y must stay inverses over the
 * same lane rectangle, or a dragged value would part from the spot it is drawn at. The hit tests
 * only read the view, answer -1 while the panel is closed, and take handle heights from
 * velocityToY within expressionLaneBounds.
 */
#include "gui/paint/LanePanelState.h"

#include "gui/paint/RollView.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

double expressionValueFromY (float y, juce::Rectangle<float> r) noexcept
{
    if (r.getHeight () <= 0.0f)
        return 0.0;
    // The height spans 1.1 values, the lowest 0.1 being the margin: in a lane 110 px high, 60 px
    // above the bottom gives 0.6 - 0.1 = 0.5, and anything up to 10 px gives 0.
    const double v = (double) (r.getBottom () - y) / (double) r.getHeight () * 1.1 - 0.1;
    return juce::jlimit (0.0, 1.0, v);
}

float expressionYFromValue (double v, juce::Rectangle<float> r) noexcept
{
    return r.getBottom () - (float) juce::jlimit (0.0, 1.0, (v + 0.1) / 1.1) * r.getHeight ();
}

double expressionPixelsToValueSpan (float d, juce::Rectangle<float> r) noexcept
{
    // A difference of two heights, so the margin's offset cancels and only the 1.1 scale stays: 11
    // px of 110 is 0.11.
    return r.getHeight () <= 0.0f ? 0.0 : (double) d * 1.1 / (double) r.getHeight ();
}

float expressionValueSpanToPixels (double v, juce::Rectangle<float> r) noexcept
{
    return (float) ((double) r.getHeight () * v / 1.1);
}

int velocityFromY (float y, juce::Rectangle<float> r) noexcept
{
    if (r.getHeight () <= 0.0f)
        return 1;
    const double v = (double) (r.getBottom () - y) / (double) r.getHeight () * 126.0 + 1.0;
    return juce::jlimit (1, 127, (int) std::lround (v));
}

float velocityToY (int velocity, juce::Rectangle<float> r) noexcept
{
    // A stored velocity outside what MIDI carries stands at the lane's edge, not over the roll.
    return r.getBottom () - (float) (std::clamp (velocity, 0, 127) - 1) / 126.0f * r.getHeight ();
}

int ccDotStride (int visiblePoints, float laneWidth) noexcept
{
    const int room = juce::jmax (1, (int) (laneWidth * 0.25f));
    // Rounds up, so the dots never outnumber the room: 400 px has room for 100, and 250 points
    // give a stride of 3. Room is at least 1, which keeps a very narrow lane from dividing by
    // zero.
    return visiblePoints > room ? (visiblePoints + room - 1) / room : 1;
}

int laneStripHeightFor (float uiScale) noexcept
{
    return (int) (juce::jmax (1.0f, (uiScale - 1.0f) * 0.4f + 1.0f) * 40.0f);
}

float stepLaneReveal (float reveal, bool open, double dtSeconds) noexcept
{
    const float target = open ? 1.0f : 0.0f;
    // The clamp limits one step to about 0.59 of the way after a long gap between paints, and a
    // negative time moves nothing.
    const float step = (float) juce::jlimit (0.0, 0.1, dtSeconds) / 0.17f;
    return reveal < target ? juce::jmin (target, reveal + step) : juce::jmax (target, reveal - step);
}

juce::Rectangle<float> expressionHeaderBounds (const RollView& view) noexcept
{
    const auto& g = view.geometry;
    return {(float) g.keysWidth, g.noteArea ().getBottom () + (float) g.expressionTabStripHeight,
            (float) (g.width - g.keysWidth), 18.0f};
}

juce::Rectangle<float> expressionLaneBounds (const RollView& view) noexcept
{
    const auto& g = view.geometry;
    // The 18 here is the header's height in expressionHeaderBounds; the two must change together.
    return {(float) g.keysWidth, g.noteArea ().getBottom () + (float) g.expressionTabStripHeight + 18.0f,
            (float) (g.width - g.keysWidth), (float) g.expressionLaneHeight};
}

namespace
{
bool panelShown (const RollView& view) noexcept
{
    return view.geometry.expressionPanelOpen;
}
} // namespace

int findVelocityStalkAt (const RollView& view, float x)
{
    if (! panelShown (view))
        return -1;
    const bool filtered = ! view.selectedNoteIds.empty ();
    for (const auto& n : view.notes)
    {
        if (n.ghosted)
            continue;
        if (filtered && view.selectedNoteIds.count (n.id) == 0 && n.id != view.focusedNoteId)
            continue;
        // The first note in list order within reach wins, not the nearest one.
        if (std::abs (view.geometry.beatToX (n.start) - x) < 10.0f)
            return n.id;
    }
    return -1;
}

int findVelocityHandleAt (const RollView& view, float x, float y)
{
    if (! panelShown (view))
        return -1;
    const auto& g = view.geometry;
    const auto lane = expressionLaneBounds (view);
    if (x < (float) g.keysWidth || x > (float) g.width || y < lane.getY ()
        || y > lane.getY () + (float) g.expressionLaneHeight)
        return -1;

    const bool release = view.lanePanel.velocitySubLane == 1;
    auto handle = [&] (const NoteData& n, float& hx, float& hy)
    {
        hx = g.beatToX (n.start);
        hy = velocityToY (release ? n.relVel : n.vel, lane);
        return hx >= (float) g.keysWidth && hx <= (float) g.width;
    };
    auto selected = [&] (const NoteData& n)
    { return n.id == view.focusedNoteId || view.selectedNoteIds.count (n.id) > 0; };

    float hx = 0.0f, hy = 0.0f;
    // Selected and focused notes get the wider reach and go first, so they can be grabbed out of a
    // chord.
    for (const auto& n : view.notes)
        if (! n.ghosted && selected (n) && handle (n, hx, hy) && std::abs (hx - x) < 12.0f && std::abs (hy - y) < 16.0f)
            return n.id;

    std::set<double> starts;
    for (const auto& n : view.notes)
    {
        if (n.ghosted)
            continue;
        // The first unghosted note at a start beat claims it, and later ones there are passed over
        // unless selected or focused.
        if (starts.count (n.start) > 0 && ! selected (n))
            continue;
        starts.insert (n.start);
        if (handle (n, hx, hy) && std::abs (hx - x) < 8.0f && std::abs (hy - y) < 12.0f)
            return n.id;
    }
    return -1;
}

juce::Rectangle<int> noteDesignPanelBoundsFor (int width, int height, float uiScale, float dx, float dy) noexcept
{
    const int w = (int) (420.0f * uiScale);
    const int h = juce::jmin (height - 20, (int) (500.0f * uiScale));
    const int e = (int) ((float) (width - w) * 0.5f + dx);
    // Keeps a 4 px gap at the sides: in a width of 800 a panel 420 wide stops at x = 376. If it
    // does not fit, the left edge wins with x = 4.
    const int x = e > 3 ? juce::jmin (juce::jmax (width - w - 4, 4), e) : 4;
    const int f = (int) ((float) (height - h) * 0.5f + dy);
    const int y = f >= 4 ? juce::jmin (juce::jmax (height - h - 4, 4), f) : 4;
    return {x, y, w, h};
}

juce::String laneTabLabel (int tab, bool pitchWheelOutput, bool polyAftertouch)
{
    switch (tab)
    {
        case pressureTab:
            return pitchWheelOutput ? (polyAftertouch ? "Pressure (Poly AT)" : "Pressure (AT)") : "Pressure (Z)";
        case slideTab:
            return pitchWheelOutput ? "Slide (CC74)" : "Slide (Y)";
        case panTab:
            return pitchWheelOutput ? "Pan (CC10)" : "Pan (X)";
        default:
            return "Velocity";
    }
}

} // namespace quirkstave
