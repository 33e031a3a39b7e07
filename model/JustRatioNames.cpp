/*
 * Names intervals given in cents by simple frequency ratios and turns such names back into cents.
 * The two table lookups fold their input into one octave and share one nearest-row search; the
 * stricter one then recomputes the cents from the row's text and accepts a much smaller error. The
 * other two searches leave the table alone: one repeats scale degrees over neighbouring octaves,
 * the other scores small fractions directly.
 */
#include "model/JustRatioNames.h"

#include <cmath>
#include <numeric>

namespace quirkstave
{

const std::vector<JustRatioRow>& justRatioTable ()
{
    static const std::vector<JustRatioRow> rows{
        {0.0, "1/1"},       {70.672, "25/24"},  {90.225, "256/243"},  {111.731, "16/15"}, {150.637, "12/11"},
        {165.004, "11/10"}, {182.404, "10/9"},  {203.91, "9/8"},      {231.174, "8/7"},   {266.871, "7/6"},
        {294.135, "32/27"}, {315.641, "6/5"},   {347.408, "11/9"},    {386.314, "5/4"},   {407.82, "81/64"},
        {435.084, "9/7"},   {498.045, "4/3"},   {551.318, "11/8"},    {582.512, "7/5"},   {588.27, "1024/729"},
        {590.224, "45/32"}, {609.776, "64/45"}, {611.73, "729/512"},  {617.488, "10/7"},  {701.955, "3/2"},
        {764.916, "14/9"},  {792.18, "128/81"}, {813.686, "8/5"},     {840.528, "13/8"},  {884.359, "5/3"},
        {905.865, "27/16"}, {933.129, "12/7"},  {968.826, "7/4"},     {996.09, "16/9"},   {1017.596, "9/5"},
        {1049.363, "11/6"}, {1088.269, "15/8"}, {1109.775, "243/128"}};
    return rows;
}

static double reduceIntoOctave (double cents) noexcept
{
    double a = std::fmod (cents, 1200.0);
    // fmod keeps the sign of its input, so -498.045 needs the added octave to become 701.955. A
    // tiny negative remainder such as -1e-14 rounds to 1200 itself here, so the result is not
    // strictly below 1200.
    if (a < 0.0)
        a += 1200.0;
    return a;
}

// The row nearest to an interval already in the octave (or just below its start), within 3 cents.
static juce::String nearestRatio (double a)
{
    const JustRatioRow* best = nullptr;
    double bestDistance = 0.0;
    for (const auto& row : justRatioTable ())
    {
        const double d = std::abs (a - row.cents);
        if (best == nullptr || d < bestDistance)
        {
            best = &row;
            bestDistance = d;
        }
    }
    return best != nullptr && bestDistance <= 3.0 ? juce::String (best->ratio) : juce::String ();
}

juce::String ratioLabelForCents (double cents)
{
    return std::isfinite (cents) ? nearestRatio (reduceIntoOctave (cents)) : juce::String ();
}

double ratioTextToCents (const juce::String& ratio)
{
    const int slash = ratio.indexOfChar ('/');
    const double numerator = (slash < 0 ? ratio : ratio.substring (0, slash)).getDoubleValue ();
    const double denominator = slash < 0 ? 1.0 : ratio.substring (slash + 1).getDoubleValue ();
    // Negated comparisons refuse NaN as well; a zero in either part would otherwise reach the
    // logarithm or the division.
    if (! (numerator > 0.0) || ! (denominator > 0.0) || ! std::isfinite (numerator) || ! std::isfinite (denominator))
        return 0.0;
    return 1200.0 * std::log2 (numerator / denominator);
}

juce::String exactJustRatioName (double cents)
{
    if (! std::isfinite (cents))
        return {};
    double a = reduceIntoOctave (cents);
    // A hair below the octave is the unison: looked up as it stands, not reduced once more.
    if (a > 1199.99)
        a -= 1200.0;
    const auto name = nearestRatio (a);
    // The table's cents are rounded to three decimals, so the fine test uses the ratio itself.
    // 701.96 lies 0.005 from 3/2 and passes; 702 lies 0.045 away and gives an empty string, though
    // ratioLabelForCents names it 3/2.
    if (name.isNotEmpty () && std::abs (ratioTextToCents (name) - a) <= 0.01)
        return name;
    return {};
}

double nearestDegreeCents (const std::vector<double>& degrees, double x) noexcept
{
    if (degrees.empty () || ! std::isfinite (x))
        return 0.0;
    const double k = std::floor (x / 1200.0);
    double best = 0.0, bestDistance = 1e18;
    // The octaves on either side matter near the edges: with degrees 0 and 700, x = 1190 has k =
    // 0, and the next octave's 1200 beats 700.
    for (double i = k - 1.0; i <= k + 1.0; i += 1.0)
        for (double c : degrees)
        {
            const double candidate = i * 1200.0 + c;
            const double d = std::abs (candidate - x);
            if (d < bestDistance - 1e-9)
            {
                best = candidate;
                bestDistance = d;
            }
        }
    return best;
}

JustRatio nearestJustRatio (double semitones, double toleranceCents) noexcept
{
    JustRatio result;
    const double c = std::pow (2.0, semitones / 12.0);
    double best = 1.0e9;
    for (int den = 1; den <= 16; ++den)
        for (int num = 1; num <= 64; ++num)
        {
            const double e = 1200.0 * std::log2 (c * den / num);
            if (! (std::abs (e) <= toleranceCents))
                continue;
            // Fifty cents of error weigh as much as doubling num * den. For 7 semitones 3/2 is off
            // by -1.955 cents and scores 2.585 + 0.039; 6/4 has the same error but starts from
            // log2 24, so it loses.
            const double score = std::log2 ((double) num * den) + 0.02 * std::abs (e);
            if (score < best)
            {
                best = score;
                result = {num, den, e, true};
            }
        }
    if (result.found)
    {
        const int g = std::gcd (result.numerator, result.denominator);
        result.numerator /= g;
        result.denominator /= g;
    }
    return result;
}

} // namespace quirkstave
