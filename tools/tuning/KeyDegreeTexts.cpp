/*
 * Builds the text of each degree of a tuning and spreads those texts over 128 keys by their
 * distance from the root. fill compares the tuning with the copy it kept from the last call and
 * runs keyDegreeText only after a difference, so repeated calls just copy strings.
 */
#include "tools/tuning/KeyDegreeTexts.h"

#include "model/JustRatioNames.h"

namespace quirkstave
{

namespace
{
// A table without its count still has one degree per offset.
int degreeCount (const TuningPreset& tuning) noexcept
{
    return tuning.numIntervals >= 1 ? tuning.numIntervals : (int) tuning.centOffsets.size ();
}
} // namespace

juce::String keyDegreeText (const TuningPreset& tuning, int m)
{
    const int n = degreeCount (tuning);
    if (tuning.centOffsets.empty () || n < 1 || m < 0 || m >= n)
        return {};
    // Labels count only when there is one per degree; a partial list is ignored as a whole.
    if (tuning.intervalLabels.size () == n)
        return tuning.intervalLabels[m];
    if (m < (int) tuning.centOffsets.size ())
        return ratioLabelForCents (m * 100.0 + tuning.centOffsets[(size_t) m]);
    return ratioLabelForCents (m * 1200.0 / n);
}

void KeyDegreeTexts::fill (const TuningPreset& tuning, int root, std::array<juce::String, 128>& texts)
{
    const int n = degreeCount (tuning);
    if (n != intervals || tuning.centOffsets != offsets || tuning.intervalLabels != names)
    {
        intervals = n;
        offsets = tuning.centOffsets;
        names = tuning.intervalLabels;
        perDegree.clear ();
        for (int m = 0; m < n; ++m)
            perDegree.push_back (keyDegreeText (tuning, m));
    }
    for (int k = 0; k < 128; ++k)
    {
        if (n < 1 || tuning.centOffsets.empty ())
        {
            if (texts[(size_t) k].isNotEmpty ())
                texts[(size_t) k].clear ();
            continue;
        }
        // The second modulo brings keys below the root into range: with n 12 and root 2, key 0
        // gives -2, then 10.
        const int m = ((k - root) % n + n) % n;
        texts[(size_t) k] = perDegree[(size_t) m];
    }
}

} // namespace quirkstave
