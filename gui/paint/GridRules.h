#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>

namespace quirkstave
{

/** The time grid chosen in the grid menu: -1 Auto (follows the zoom), 0 "Bar", 1 a beat, 2.. finer
    straight divisions ("1/8" ..), triplet or dotted when flagged. */
struct GridDivisionChoice
{
    int division = -1;
    bool triplet = false, dotted = false;
};

/** The widths in px per beat at which the five straight subdivision levels appear (the settings'
    "gridAppear"); the triplet levels scale them by their own factors. */
using GridAppearWidths = std::array<float, 5>;
constexpr GridAppearWidths defaultGridAppearWidths{56.0f, 130.0f, 220.0f, 500.0f, 1100.0f};

/** Lines per beat for the division at a detail width (the settings' "gridDetail" x px per beat):
    0 for bar lines only. The same number drives Auto snapping, so lines and snapping agree.
    Any thread. */
int gridSubdivisionsPerBeat (const GridDivisionChoice& choice, double detailPx,
                             const GridAppearWidths& appear = defaultGridAppearWidths) noexcept;

/** Calls line (beat) for every line of a dotted division (1 "1/4D", 2 "1/8D", ...) from the bar
    that holds firstBeat to lastBeat: from each bar line on, steps of 1.5 / 2^(division - 1) beats
    up to the next bar line, which is the bar's own line. Any thread. */
template <typename Line>
void forEachDottedGridLine (double firstBeat, double lastBeat, double beatsPerBar, int division, Line&& line)
{
    const double step = 1.5 / std::pow (2.0, division - 1);
    for (double bar = std::floor (firstBeat / beatsPerBar) * beatsPerBar; bar < lastBeat; bar += beatsPerBar)
        for (double position = bar + step; position < bar + beatsPerBar - 1e-6; position += step)
            line (position);
}

/** The snap division's name for the pills and menus: "1/16", "1/8T", "1/4D", "Bar", with "Auto "
    in front of the automatic one. Any thread. */
juce::String gridDivisionLabel (const GridDivisionChoice& choice, int subdivisionsPerBeat);

/** The bar counting of the ruler: the time signature and the bar number the roll starts at (1 or
    more, fractions allowed: the first bar then starts inside a bar). */
struct BarCounting
{
    int numerator = 4, denominator = 4;
    double startBar = 1.0;

    double beatsPerBar () const noexcept { return numerator * 4.0 / denominator; }
    double beatUnit () const noexcept { return 4.0 / denominator; }
    double preRollBeats () const noexcept { return beatsPerBar () * (startBar - 1.0); }
};

/** "bar.beat" of a beat of the roll as the ruler counts it (start bar 3: beat 1 reads "3.2").
    Any thread. */
juce::String beatNumberLabel (const BarCounting& counting, double beat);

/** The label of bar k of the roll: its number, and its beat as well when the start bar is
    fractional. Any thread. */
juce::String barNumberLabel (const BarCounting& counting, int barIndex);

/** Every how many bars a number is written, so that labels of the given width (plus 8 px x u)
    do not collide: 1 when beats are numbered or they fit, else the smallest power of two up to
    1024 that fits (1024 when none does). Any thread. */
int barNumberStep (float widestLabelWidth, float uiScale, double barWidthPx, bool beatNumbersShown) noexcept;

} // namespace quirkstave
