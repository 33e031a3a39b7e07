/*
 * Turns a note's design settings into numbers and colours: how thick its line is along its length,
 * which gradient stops apply and what colour each position gets. The width sampler and the
 * expression gradient draw on the same kinds of source, velocity, pitch, three expression lanes
 * and CC lanes, through shared helpers. The sampler settles once, when built, whether its source
 * has anything to follow, and then answers position by position. The gradient builder samples its
 * source across the note and sends each value through the stops.
 */
#include "gui/paint/NoteDesign.h"
#include "model/CurveMath.h"

#include <cmath>

namespace quirkstave
{

GradientPreset gradientPreset (const std::vector<GradientPreset>& presets, int index)
{
    if (presets.empty ())
        return {"Fallback", {{0.0f, 0xffffffffu}, {1.0f, 0xff22c55eu}}};
    return presets[index >= 0 && index < (int) presets.size () ? (size_t) index : 0];
}

namespace
{
// Lane 0 is pressure, 1 slide and anything else pan. wSrc and exprCol number the same three lanes
// 4, 5 and 6, so callers subtract 4 first.
const AutomationCurve& laneCurve (const NoteData& n, int lane) noexcept
{
    return lane == 0 ? n.PressP : lane == 1 ? n.SlideP : n.PanP;
}

bool laneEdited (const NoteData& n, int lane) noexcept
{
    return lane == 0 ? n.prEd : lane == 1 ? n.slEd : n.paEd;
}

double laneValueAtBeat (const NoteData& n, int lane, double beat) noexcept
{
    return lane == 0   ? n.pressureAtBeat (beat, true)
           : lane == 1 ? n.slideAtBeat (beat, true)
                       : n.panAtBeat (beat, true);
}

const CCAutomationLane* findLane (const std::vector<CCAutomationLane>& lanes, int id) noexcept
{
    for (const auto& l : lanes)
        if (l.id == id)
            return &l;
    return nullptr;
}

// The lane's points, replaced by its first LFO that has rendered points.
const std::vector<AutomationPoint>* lanePointsOf (const CCAutomationLane& lane) noexcept
{
    // The result points into the lane itself, so it lasts only as long as the lane: the sampler
    // copies the points, the gradient reads them at once.
    for (const auto& lfo : lane.CCLFO)
        if (! lfo.CGP.empty ())
            return &lfo.CGP;
    return &lane.CCP;
}
} // namespace

// The note is held by reference and must outlive the sampler. kind stays 0 unless the chosen
// source proves to have something to follow.
NoteWidthSampler::NoteWidthSampler (const NoteData& n, const std::vector<CCAutomationLane>& lanes) : note (n)
{
    // The least amount: with wRng 1 the width runs from 0.5 to 1, with 2 from 0.75 to 1, otherwise
    // from 0.
    floor = n.wRng == 1 ? 0.5 : n.wRng == 2 ? 0.75 : 0.0;
    invert = n.wInv;

    switch (n.wSrc)
    {
        case 3:
        {
            // Pitch is measured against the farthest offset among the note's own points and its
            // LFO points. With offsets of 2 and -4 the scale is 4, so a bend of 2 gives half the
            // width. A note that stays within 0.01 is left inactive, which also keeps amountAt()
            // from dividing by almost nothing.
            double largest = 0.0;
            for (const auto& p : n.PP)
                largest = juce::jmax (largest, std::abs (p.p));
            for (const auto& lfo : n.LFO)
                for (const auto& p : lfo.GP)
                    largest = juce::jmax (largest, std::abs (p.p));
            if (largest > 0.01)
            {
                scale = largest;
                kind = 3;
            }
            break;
        }
        case 4:
        case 5:
        case 6:
        {
            const int lane = n.wSrc - 4;
            // An edited lane counts from two points up. Failing that, a rendered LFO on the same
            // lane or an expression layer is enough.
            bool active = laneEdited (n, lane) && laneCurve (n, lane).size () >= 2;
            for (const auto& lfo : n.ExprLFO)
                active = active || (lfo.type == lane && ! lfo.EAP.empty ());
            active = active || n.hasExpressionLayer (lane);
            if (active)
                kind = n.wSrc;
            break;
        }
        case 7:
            if (n.wCC >= 0)
                if (auto* lane = findLane (lanes, n.wCC))
                {
                    lanePoints = *lanePointsOf (*lane);
                    if (! lanePoints.empty ())
                        kind = 7;
                }
            break;
        case 1:
        case 2:
            constant = juce::jlimit (0.0, 1.0, (n.wSrc == 1 ? n.vel : n.relVel) / 127.0);
            kind = n.wSrc;
            break;
        default:
            break;
    }
}

float NoteWidthSampler::amountAt (double t) const noexcept
{
    if (kind < 1 || kind > 7)
        return 1.0f;
    const double beat = t * note.len + note.start;
    double v = constant;
    if (kind == 3)
        v = std::abs (note.pitchOffsetAtBeat (beat)) / scale;
    else if (kind >= 4 && kind <= 6)
        v = laneValueAtBeat (note, kind - 4, beat);
    else if (kind == 7)
        v = evaluateUnitCurve (lanePoints, beat);
    // Inverting comes before the floor, so the floor holds either way: with a floor of 0.5, a
    // value of 0.2 gives 0.6, or 0.9 inverted.
    v = juce::jlimit (0.0, 1.0, std::isfinite (v) ? v : 0.0);
    if (invert)
        v = 1.0 - v;
    return (float) (floor + (1.0 - floor) * v);
}

std::pair<double, double> notesPitchRange (const std::vector<NoteData>& notes) noexcept
{
    // The limits start crossed, so low > high after the loop means that no finite pitch was met.
    double low = 1.0e9, high = -1.0e9;
    for (const auto& n : notes)
    {
        auto widen = [&] (double p)
        {
            if (std::isfinite (p))
                low = juce::jmin (low, p), high = juce::jmax (high, p);
        };
        widen (n.nn + n.mp);
        for (const auto& p : n.PP)
            widen (n.nn + n.mp + p.p);
        for (const auto& lfo : n.LFO)
            for (const auto& p : lfo.GP)
                widen (n.nn + n.mp + p.p);
    }
    if (low > high)
        return {60.0, 72.0};
    // The range grows upwards only: 60 to 60.3 becomes 60 to 72.
    if (high - low < 0.5)
        high = low + 12.0;
    return {low, high};
}

juce::Colour colourThroughStops (const std::vector<ColourStop>& stops, double v) noexcept
{
    if (stops.empty ())
        return juce::Colours::white;
    if (stops.size () == 1)
        return juce::Colour (stops.front ().colour);
    // Values beyond the outer stops take the end colours. The stops must be in rising order, both
    // for this clamp and for the search below.
    v = juce::jlimit ((double) stops.front ().position, (double) stops.back ().position, std::isfinite (v) ? v : 0.0);
    for (size_t i = 1; i < stops.size (); ++i)
    {
        const auto& a = stops[i - 1];
        const auto& b = stops[i];
        if (v <= b.position || i == stops.size () - 1)
        {
            const double span = (double) b.position - a.position;
            // Two stops at one position would divide by zero.
            if (span < 0.0001)
                return juce::Colour (a.colour);
            return juce::Colour (a.colour).interpolatedWith (juce::Colour (b.colour),
                                                             (float) ((v - a.position) / span));
        }
    }
    return juce::Colour (stops.back ().colour);
}

juce::ColourGradient noteExpressionGradient (const NoteData& note, juce::Rectangle<float> bounds,
                                             const std::vector<GradientPreset>& presets,
                                             const std::vector<CCAutomationLane>& lanes,
                                             std::pair<double, double> pitchRange)
{
    const auto stops = ! note.ExprGS.empty () ? note.ExprGS : gradientPreset (presets, note.exprGrad).stops;
    const float cy = bounds.getCentreY ();

    if (note.exprCol == 1 || note.exprCol == 2)
    {
        const auto c =
            colourThroughStops (stops, juce::jlimit (0.0, 1.0, (note.exprCol == 1 ? note.vel : note.relVel) / 127.0));
        // One colour at both ends; the points lie a pixel apart so that the gradient still has a
        // direction.
        return juce::ColourGradient (c, bounds.getCentreX (), cy, c, bounds.getCentreX () + 1.0f, cy, false);
    }

    const float width = bounds.getWidth ();
    // About one step every 6 pixels, from 8 to 128: a 60 pixel note gets 10.
    const int n = width / 6.0f < 9.0f ? 8 : juce::jmin (128, (int) (width / 6.0f));
    const CCAutomationLane* lane = note.exprCol == 7 ? findLane (lanes, note.exprCCLane) : nullptr;
    const double low = pitchRange.first, high = juce::jmax (pitchRange.second, pitchRange.first + 0.5);

    auto valueAt = [&] (double t)
    {
        const double beat = note.start + t * note.len;
        // The middle of the gradient stands in wherever the source gives no usable value.
        double v = 0.5;
        if (note.exprCol == 3)
            v = (note.nn + note.pitchOffsetAtBeat (beat) - low) / (high - low);
        else if (note.exprCol >= 4 && note.exprCol <= 6)
            v = laneValueAtBeat (note, note.exprCol - 4, beat);
        else if (lane != nullptr)
        {
            const auto* points = lanePointsOf (*lane);
            v = points->empty () ? 0.5 : evaluateUnitCurve (*points, beat);
        }
        return juce::jlimit (0.0, 1.0, std::isfinite (v) ? v : 0.5);
    };

    juce::ColourGradient g (colourThroughStops (stops, valueAt (0.0)), bounds.getX (), cy,
                            colourThroughStops (stops, valueAt (1.0)), bounds.getRight (), cy, false);
    for (int i = 1; i < n; ++i)
        g.addColour ((double) i / n, colourThroughStops (stops, valueAt ((double) i / n)));
    return g;
}

std::optional<juce::uint32> parseHexColourEntry (const juce::String& text)
{
    const auto t = text.trim ().removeCharacters ("#");
    if ((t.length () != 6 && t.length () != 8) || ! t.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;
    // Read as 64 bits because eight digits can exceed a signed 32-bit integer. Six digits carry no
    // alpha and are made opaque below: 22c55e becomes 0xff22c55e.
    auto v = (juce::uint32) t.getHexValue64 ();
    if (t.length () == 6)
        v |= 0xff000000u;
    return v;
}

} // namespace quirkstave
