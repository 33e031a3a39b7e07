/*
 * Paints the lowest row of the header, with its background, bottom line, beat numbers and bar
 * numbers, for the part of the timeline in view. Ticks are not drawn here but collected in
 * rulerTicks, from the subdivisions first, then the beats, then the bars. Pixels per beat decide
 * how much appears: finer ticks and beat numbers come in as the view zooms in, and bar numbers are
 * thinned out when they would crowd.
 */
#include "appearance/RulerText.h"
#include "appearance/Theme.h"
#include "gui/paint/PaintHelpers.h"
#include "gui/paint/RulerPasses.h"

#include <cmath>

namespace quirkstave
{

void BeatNumbersPass::paint (juce::Graphics& g, const RollView&, RollFrame&)
{
    // Cleared before the early return, so a call that paints nothing leaves no ticks from an
    // earlier one.
    rulerTicks.clear ();
    const auto& geo = geometry;
    const auto& counting = view.timeGrid.counting;
    const int width = getWidth ();
    const int barHeight = geo.headerTimelineRowHeight, barTop = geo.headerHeight - barHeight;
    const float keys = (float) geo.keysWidth, base = (float) geo.headerHeight - 1.0f;
    const float u = geo.uiScale, ppb = geo.pixelsPerBeat ();
    if (! g.getClipBounds ().intersects (juce::Rectangle<int> (0, barTop, width, barHeight)) || ! (ppb > 0.0f))
        return;

    settleRowsOf (g, juce::Rectangle<int> (0, barTop, width, barHeight).toFloat ());
    const auto& skin = Theme::get ().currentSkin ();
    const auto rulerBg = skin.rulerBackground ();
    const auto textColour = rulerTextColour ();
    const auto barColour = hsbBrightness (rulerBg) > 0.5f ? juce::Colour (0xff0f172a) : juce::Colour (0xfff1f5f9);
    g.setColour (rulerBg);
    g.fillRect (juce::Rectangle<int> (0, barTop, width, barHeight));
    if (width > geo.keysWidth)
    {
        g.setColour (juce::Colour (skin.gridLine));
        g.fillRect (
            juce::Rectangle<float> (keys, (float) geo.headerHeight - 1.0f, (float) (width - geo.keysWidth), 1.0f));
    }

    const double bpb = counting.beatsPerBar (), unit = counting.beatUnit ();
    const int D = gridSubdivisions ();
    // Goes back to the start of the bar at the left edge, then down to a whole beat: scrollX 9.7
    // with 4 beats a bar gives 8. With 3.5 beats a bar, scrollX 5 gives 3, just before the bar at
    // 3.5; what falls left of the keys is dropped later.
    const int E = (int) std::floor (std::floor (std::floor (geo.scrollX) / bpb) * bpb);
    const int last = juce::jmin ((int) ((float) geo.timelineBeats / geo.zoomX + geo.scrollX) + 1, geo.timelineBeats);
    // Tests the exact x but stores it cut to a whole pixel, so 120.8 becomes 120.
    auto tick = [&] (float x, float top, float bottom, juce::Colour colour)
    {
        if (x >= keys && x <= (float) width)
            rulerTicks.push_back ({(float) (int) x, top, bottom, colour.getARGB ()});
    };

    // Subdivision ticks under the numbers.
    struct Level
    {
        bool on;
        float alpha, height;
        int count;
        // Fractions of a beat, of which the first count are read. The second level lists only
        // places the first lacks: 2/8 is missing because 0.25 is already there.
        double at[4];
    };
    const bool triplet = view.timeGrid.division.triplet;
    // Each level needs a fine enough grid and enough pixels per beat, then grows more opaque with
    // zoom. The quarter ticks have alpha 0.15 up to 130 pixels per beat, 0.3 at 195 and 0.45 from
    // 260.
    const Level levels[2] = {
        triplet ? Level{D >= 3 && ppb >= 12.0f,
                        juce::jlimit (0.15f, 0.45f, 0.15f + 0.3f * (ppb - 80.0f) / 100.0f),
                        4.0f,
                        2,
                        {1.0 / 3.0, 2.0 / 3.0}}
                : Level{D >= 4 && ppb >= 16.0f,
                        juce::jlimit (0.15f, 0.45f, 0.15f + 0.3f * (ppb - 130.0f) / 130.0f),
                        4.0f,
                        3,
                        {0.25, 0.5, 0.75}},
        triplet ? Level{D >= 6 && ppb >= 24.0f,
                        juce::jlimit (0.1f, 0.35f, 0.1f + 0.25f * (ppb - 180.0f) / 180.0f),
                        3.0f,
                        3,
                        {1.0 / 6.0, 3.0 / 6.0, 5.0 / 6.0}}
                : Level{D >= 8 && ppb >= 32.0f,
                        juce::jlimit (0.1f, 0.35f, 0.1f + 0.25f * (ppb - 220.0f) / 260.0f),
                        3.0f,
                        4,
                        {1.0 / 8.0, 3.0 / 8.0, 5.0 / 8.0, 7.0 / 8.0}},
    };
    for (const auto& level : levels)
        if (level.on)
            for (int j = E; j < last; ++j)
                for (int f = 0; f < level.count; ++f)
                    tick (geo.beatToX (j + level.at[f]), base - level.height, base, textColour.withAlpha (level.alpha));

    // Centred on x, and short of the row's bottom by 5 scaled pixels to leave room for the ticks.
    const auto numberBox = [&] (float x)
    {
        return juce::Rectangle<int> ((int) (x - 20.0f * u), barTop, (int) (40.0f * u),
                                     (int) ((float) barHeight - 5.0f * u));
    };
    const int firstBar = (int) std::floor (E / bpb), lastBar = (int) std::floor (last / bpb);
    const bool beatsShown = D >= 1 && ppb > 14.0f * u;
    if (beatsShown)
    {
        // Fades the beat numbers in between 14 and 24 scaled pixels per beat: at scale 1, 19
        // pixels give 0.5 and so an alpha of 0.275.
        const float fade = ppb < 24.0f * u ? (ppb - 14.0f * u) / (10.0f * u) : 1.0f;
        const auto colour = textColour.withAlpha (0.55f * fade);
        g.setFont (fonts.get (RollFonts::app, 9.0f));
        g.setColour (colour);
        // Starts at i = 1 because the first beat of a bar belongs to the bar number.
        for (int k = firstBar; k <= lastBar; ++k)
            for (int i = 1; i < counting.numerator; ++i)
            {
                const double b = k * bpb + i * unit;
                const float x = geo.beatToX (b);
                if (x < keys || x > (float) width)
                    continue;
                g.drawText (beatNumberLabel (counting, b), numberBox (x), juce::Justification::centred, true);
                tick (x, (float) geo.headerHeight - 4.0f * u, (float) geo.headerHeight, colour);
            }
    }

    const auto barFont = fonts.get (RollFonts::appBold, 10.0f);
    const double preRoll = counting.preRollBeats ();
    // One text stands for the width of all bar numbers, so the step is the same across the view.
    // With last 25, 4 beats a bar and 4 beats of pre-roll it is 1 + 6 + 1 = 8.
    const auto widest = juce::String ((juce::int64) (std::floor (preRoll / bpb) + std::floor (last / bpb) + 1.0));
    const int step = barNumberStep (barFont.getStringWidthFloat (widest), u, bpb * ppb, beatsShown);
    g.setFont (barFont);
    g.setColour (barColour);
    for (int k = firstBar; k <= lastBar; ++k)
    {
        // Counts from bar index 0 rather than the view's edge, so scrolling does not change which
        // bars are numbered at a given step. The second modulo brings negative indices into range:
        // with step 4, bar -3 gives 1 and is skipped, bar -4 gives 0 and stays.
        if (step >= 2 && ((k % step) + step) % step != 0)
            continue;
        const float x = geo.beatToX (k * bpb);
        if (x < keys || x >= (float) width - 4.0f)
            continue;
        g.drawText (barNumberLabel (counting, k), numberBox (x), juce::Justification::centred, true);
        tick (x, (float) geo.headerHeight - 7.0f * u, (float) geo.headerHeight, barColour);
    }
}

} // namespace quirkstave
