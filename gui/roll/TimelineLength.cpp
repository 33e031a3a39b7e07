/*
 * Turns note ends and the view's position into timeline and song lengths in beats, counts the
 * pitches notes touch, and picks the message for a blocked action. Both timeline functions build
 * on contentWithEightBars; the view one also reaches past the scrolled edge and, with auto-expand
 * off, keeps a high-water mark owned by the caller. The song length reuses the loop length with
 * the loop switched off.
 */
#include "gui/roll/TimelineLength.h"

#include <cmath>

namespace quirkstave
{

namespace
{
double finiteOr (double v, double fallback) noexcept
{
    return std::isfinite (v) ? v : fallback;
}

// Everything is bounded before it is turned into an int: a note at 1e300 beats must not be
// undefined behaviour, whatever the file readers let through.
double bounded (double v) noexcept
{
    return juce::jlimit (0.0, (double) maxTimelineBeats, finiteOr (v, 0.0));
}

double beatsPerBarOf (const TimelineInputs& in) noexcept
{
    // A part outside 1..32 falls back to 4 beats, which also keeps a zero denominator out of the
    // division. 6/8 gives 3 beats.
    const bool validSignature = in.numerator >= 1 && in.numerator <= 32 && in.denominator >= 1 && in.denominator <= 32;
    return validSignature ? (double) in.numerator * 4.0 / (double) in.denominator : 4.0;
}

// The content plus 8 bars, rounded up to whole bars.
double contentWithEightBars (const TimelineInputs& in) noexcept
{
    const double beatsPerBar = beatsPerBarOf (in);
    const double content = bounded (in.contentBeats);
    const double eightBars = std::ceil (beatsPerBar * 8.0);
    // In 4/4 with content ending at 10.5: 32 + 11 = 43 beats, 10.75 bars, so 11 bars or 44. The
    // outer ceil matters for fractional bars: nine bars of 7/8 are 31.5 beats and become 32.
    return std::ceil (std::ceil ((eightBars + std::ceil (content)) / beatsPerBar) * beatsPerBar);
}
} // namespace

int contentTimelineBeats (const TimelineInputs& in) noexcept
{
    return (int) juce::jmin ((double) maxTimelineBeats, juce::jmax (64.0, contentWithEightBars (in)));
}

int timelineViewBeats (const TimelineInputs& in, int& highWater) noexcept
{
    const double beatsPerBar = beatsPerBarOf (in);
    const double E = contentWithEightBars (in);

    const double current =
        ! in.autoExpandTimeline && in.timelineBeats > 0 ? (double) in.timelineBeats : juce::jmax (64.0, E);
    const float zoom = std::isfinite (in.zoomX) && in.zoomX > 0.0f ? in.zoomX : 1.0f;
    const double viewEnd = bounded ((double) std::ceil ((float) current / zoom + finiteOr (in.scrollX, 0.0f)));
    const double G = std::ceil (std::ceil ((viewEnd + 4.0) / beatsPerBar) * beatsPerBar);
    const double H = std::ceil (beatsPerBar * 1024.0);

    // The view may push the length to 1024 bars, or to E when the content is longer. An empty 4/4
    // roll at zoom 2 scrolled to 40 ends at 72, so G and the result are 76.
    const double result =
        juce::jmin ((double) maxTimelineBeats, juce::jmax (64.0, E, juce::jmin (juce::jmax (E, H), G)));
    const int beats = (int) result;

    // Auto-expand leaves highWater untouched, so the length can shrink again.
    if (in.autoExpandTimeline)
        return beats;

    if (beats > highWater)
        highWater = beats;

    return highWater;
}

double latestNoteEnd (const std::vector<NoteData>& notes) noexcept
{
    double end = 0.0;

    for (const auto& n : notes)
    {
        const double e = n.start + n.len;

        if (std::isfinite (e) && e > end)
            end = e;
    }

    return end;
}

double loopOrContentLengthBeats (double loopEndBeat, double beatsPerBar, const std::vector<NoteData>& notes) noexcept
{
    if (loopEndBeat > 0.0)
        return loopEndBeat;
    const double bar = beatsPerBar > 0.0 ? beatsPerBar : 4.0;
    if (notes.empty ())
        return 4.0 * bar;
    // The tolerance stops rounding noise from adding a bar: an end at 16.000000001 in 4/4 stays
    // 16.
    return std::ceil (latestNoteEnd (notes) / bar - 1e-9) * bar;
}

double songLengthBeats (double beatsPerBar, const std::vector<NoteData>& notes) noexcept
{
    const double bar = beatsPerBar > 0.0 ? beatsPerBar : 4.0;
    // A loop end of -1 selects the content branch; the minimum covers notes that all end at 0.
    return juce::jmax (bar, loopOrContentLengthBeats (-1.0, bar, notes));
}

namespace
{
/** Calls touch with every pitch the note touches, as a pitch 0..127. */
template <typename Touch>
void forEachTouchedPitch (const NoteData& n, Touch&& touch) noexcept
{
    // NaN fails both comparisons and touches nothing.
    auto add = [&touch] (double pitch) noexcept
    {
        // Clamped first, so adding a half and truncating rounds halves away from zero like lround.
        if (pitch >= 0.0)
            touch (pitch < 127.0 ? (int) (pitch + 0.5) : 127);
        else if (pitch < 0.0)
            touch (0);
    };
    const double base = n.nn + n.mp;
    add ((double) n.nn);
    add (base);
    for (const auto& point : n.PP)
        add (base + point.p);
}
} // namespace

void PitchUseCounts::add (const NoteData& n) noexcept
{
    // A note without micro-offset counts its pitch twice, so remove must see the same note values
    // that add saw.
    forEachTouchedPitch (n, [this] (int pitch) noexcept { ++counts[(size_t) pitch]; });
}

void PitchUseCounts::remove (const NoteData& n) noexcept
{
    forEachTouchedPitch (n,
                         [this] (int pitch) noexcept
                         {
                             auto& c = counts[(size_t) pitch];
                             // Stops at 0, since an unsigned count would wrap and mark the pitch
                             // as used.
                             c = c > 0 ? c - 1 : 0;
                         });
}

PitchMask PitchUseCounts::usedPitchMask () const noexcept
{
    PitchMask mask;
    for (int pitch = 0; pitch < 128; ++pitch)
        if (counts[(size_t) pitch] > 0)
            mask.setUnchecked (pitch);
    return mask;
}

juce::String modalBlockReason (const ModalBlockState& s)
{
    if (s.freeTransformPending)
        return "Apply or cancel Free Transform first (Enter / Esc)";
    if (s.lfoGeneratorOpen)
        return "Close the LFO Generator first";
    if (s.expressionPanelDirty)
        return "Apply or cancel the Expression panel first";
    if (s.linkEditingOtherInstance)
        return "Switch back from the Link edit first - states are per instance";
    if (s.recording)
        return "Stop recording first";
    return {};
}

} // namespace quirkstave
