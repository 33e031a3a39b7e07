/*
 * Matches the intervals between sounding pitches to simple ratios and lets the matched ratios
 * drive the modes of a plate whose sand the painter shows. A step sorts the pitches, derives the
 * wanted modes, turns them into targets on the modes held in the shared field, eases and mixes
 * those, then advances the particles and raises cymaticsChanged. The controls write the same field
 * by index; the two that alter the matching raise cymaticsRetune, which the next step with notes
 * consumes. The fraction and text readers use the same indices.
 */
#include "gui/visualizer/OscilloscopeState.h"
#include "model/JustRatioNames.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
struct WantedMode
{
    int m = 1, n = 2;
    double beat = 0.0;
    float weight = 1.0f;
};

// The plate's base mode, then one mode per interval that matches a simple ratio; intervals that
// match none count as dissonance.
std::vector<WantedMode> wantedModes (const std::vector<double>& pitches, int detail, float tolerance, int& dissonance)
{
    std::vector<WantedMode> wanted{{1, 2, 0.0, 0.7f}};
    dissonance = 0;
    // The limit counts the base mode: detail 1 allows 3 modes, 2 allows 5 and 3 allows 7. Once it
    // is reached the pairs are still examined, so that dissonance covers the whole chord.
    const size_t limit = (size_t) (1 + 2 * juce::jlimit (1, 3, detail));
    for (size_t i = 0; i < pitches.size (); ++i)
        for (size_t j = i + 1; j < pitches.size (); ++j)
        {
            const auto ratio = nearestJustRatio (pitches[j] - pitches[i], tolerance);
            if (! ratio.found)
            {
                ++dissonance;
                continue;
            }
            int m = ratio.numerator, n = ratio.denominator;
            if (m == n)
                continue; // a unison excites nothing new
            // A matched ratio with a side above 12, such as 16:15, still counts as dissonance and
            // adds no mode.
            if (m > 12 || n > 12)
            {
                ++dissonance;
                continue;
            }
            // The beating of a tempered interval against its ratio, in cycles per second at a 1 Hz root.
            const double beat = std::abs (ratio.cents) / 100.0;
            const bool known = std::any_of (wanted.begin (), wanted.end (),
                                            [&] (const WantedMode& w) { return w.m == m && w.n == n; });
            if (! known && wanted.size () < limit)
                wanted.push_back ({m, n, beat, 1.0f});
        }
    return wanted;
}
} // namespace

// Returns false only once no notes sound and the last mode has been dropped; until then the sand
// keeps moving. The kick decays by calls, not by elapsed time: five calls leave 0.86^5, about
// 0.47, of it.
bool Oscilloscope::State::cymaticsStep (const std::vector<double>& pitches, float level, double nowMs)
{
    auto& field = cymatics;
    auto notes = pitches;
    std::sort (notes.begin (), notes.end ());
    const double t = nowMs / 1000.0;
    field.level = juce::jlimit (0.0f, 1.0f, level);
    field.hasNotes = ! notes.empty ();
    field.kick *= 0.86f;

    if (notes.empty ())
    {
        for (auto& plateMode : field.modes)
            plateMode.target = 0.0f;
        field.easeModes ();
        field.dropSilentModes ();
        if (! field.modes.empty ())
        {
            field.mixModes (t);
            field.ensureParticles ();
            for (int i = 0; i < 5; ++i)
                field.step ();
            cymaticsChanged = true;
        }
        previousCymaticsNotes.clear ();
        return ! field.modes.empty ();
    }

    // Both comparisons must come before previousCymaticsNotes is overwritten. It was emptied in
    // the silent branch, so the first chord after silence counts as fresh.
    const bool fresh = previousCymaticsNotes.empty ();
    const bool newNotes = notes != previousCymaticsNotes;
    const bool retune = newNotes || cymaticsRetune;
    cymaticsRetune = false;
    previousCymaticsNotes = notes;
    field.modesChanged = false;
    if (retune)
    {
        const auto wanted = wantedModes (notes, field.detail, field.tolerance, field.dissonance);
        // Modes no longer wanted get a target of 0 and stay in the list to ease out, rather than
        // vanish at once.
        for (auto& plateMode : field.modes)
        {
            const auto keep =
                std::find_if (wanted.begin (), wanted.end (),
                              [&] (const WantedMode& w) { return w.m == plateMode.m && w.n == plateMode.n; });
            plateMode.target = keep == wanted.end () ? 0.0f : keep->weight;
        }
        // The loop above gave wanted modes already present a positive target, so this adds just
        // the missing ones, starting at 0 to fade in.
        for (const auto& w : wanted)
            if (std::none_of (field.modes.begin (), field.modes.end (),
                              [&] (const CymaticsMode& m) { return m.m == w.m && m.n == w.n && m.target > 0.0f; }))
            {
                CymaticsMode added;
                added.m = w.m;
                added.n = w.n;
                added.beat = w.beat;
                added.current = 0.0f;
                added.target = added.rate = w.weight;
                added.fillPattern ();
                field.modes.push_back (std::move (added));
                field.modesChanged = true;
            }
        if (newNotes)
            field.kick = std::min (1.0f, field.kick + 1.0f);
        field.mixDirty = true;
    }

    field.ensureParticles ();
    // After silence there is nothing to ease from: modes jump to their targets and 400 steps run
    // ahead of the first picture. The kick is held at 0 meanwhile so that it cannot disturb the
    // settling, then put back for the later steps.
    if (fresh)
    {
        for (auto& plateMode : field.modes)
            plateMode.current = plateMode.target;
        field.dropSilentModes ();
        field.respawnParticles (1.0f);
        field.mixModes (t);
        const float kick = field.kick;
        field.kick = 0.0f;
        for (int i = 0; i < 400; ++i)
            field.step ();
        field.kick = kick;
    }
    else
    {
        if (field.modesChanged)
            field.respawnParticles (0.35f);
        field.easeModes ();
        field.dropSilentModes ();
        const bool beats =
            std::any_of (field.modes.begin (), field.modes.end (), [] (const CymaticsMode& m) { return m.beat > 0.0; });
        // Without a beat or a pending change the last mix still holds and is reused.
        if (field.mixDirty || beats)
            field.mixModes (t);
        for (int i = 0; i < 5; ++i)
            field.step ();
    }
    cymaticsChanged = true;
    return true;
}

void Oscilloscope::State::setCymaticsParam (int index, float x)
{
    x = juce::jlimit (0.0f, 1.0f, x);
    auto& field = cymatics;
    switch (index)
    {
        case 0:
            // Three equal parts of the pill give 1, 2 and 3; at x = 1 the product is 3, which the
            // inner limit brings back to 2.
            field.detail = 1 + juce::jlimit (0, 2, (int) (x * 3.0f));
            cymaticsRetune = true;
            break;
        case 1:
            field.settle = x;
            break;
        case 2:
            field.tolerance = std::round (minTolerance + (maxTolerance - minTolerance) * x);
            cymaticsRetune = true;
            break;
        case 3:
            field.sand = minSand + 100 * juce::roundToInt ((float) (maxSand - minSand) / 100.0f * x);
            break;
        case 4:
            // The pill's first few pixels switch the glow off, as the slider ends of the other modes do.
            field.glow = x < 0.03f ? 0.0f : std::round (x * 100.0f) / 100.0f;
            break;
        default:
            return;
    }
    cymaticsChanged = true;
}

float Oscilloscope::State::cymaticsFraction (int index) const
{
    const auto& field = cymatics;
    switch (index)
    {
        case 0:
            // Gives the middle of the detail's third: 2 gives 0.5, which setCymaticsParam maps
            // back to 2.
            return ((float) juce::jlimit (1, 3, field.detail) - 0.5f) / 3.0f;
        case 1:
            return field.settle;
        case 2:
            return (field.tolerance - minTolerance) / (maxTolerance - minTolerance);
        case 3:
            return (float) (field.sand - minSand) / (float) (maxSand - minSand);
        case 4:
            return field.glow;
        default:
            return 0.0f;
    }
}

juce::String Oscilloscope::State::cymaticsText (int index) const
{
    const auto& field = cymatics;
    switch (index)
    {
        case 0:
            return "Detail " + juce::String (juce::jlimit (1, 3, field.detail));
        case 1:
            return "Settle " + juce::String (juce::roundToInt (field.settle * 100.0f)) + "%";
        case 2:
            return "Tol " + juce::String (juce::roundToInt (field.tolerance)) + "c";
        case 3:
            return "Sand " + juce::String (juce::jlimit (minSand, maxSand, field.sand));
        case 4:
            return field.glow <= 0.01f ? juce::String ("Glow off")
                                       : "Glow " + juce::String (juce::roundToInt (field.glow * 100.0f)) + "%";
        default:
            return {};
    }
}

} // namespace quirkstave
