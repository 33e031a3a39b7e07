/*
 * Keeps peak times for parts of a frame's painting and follows one pixel through its stages.
 * Timers write decaying peaks into slots such as groupMs, which reportLines prints, while mark
 * turns the gap between two marks into a per-label maximum through record.
 */
#include "gui/paint/PaintProfile.h"

namespace quirkstave
{

PaintStageTimer::PaintStageTimer (float* s, bool enabled) noexcept : slot (s), active (enabled && s != nullptr)
{
    if (active)
        startMs = juce::Time::getMillisecondCounterHiRes ();
}

void PaintStageTimer::close () noexcept
{
    // Clearing active makes the destructor's close after an explicit one do nothing, so the rest
    // of the scope is not timed. A peak of 10 ms followed by short runs halves after about 138
    // closes.
    if (! active)
        return;
    active = false;
    const auto elapsed = (float) (juce::Time::getMillisecondCounterHiRes () - startMs);
    *slot = juce::jmax (*slot * 0.995f, elapsed);
}

void PaintProfile::record (const char* label, float ms)
{
    // Once 256 labels are held a new one is dropped, while known ones still update.
    auto found =
        std::find_if (stepTimes.begin (), stepTimes.end (), [label] (const StepTime& s) { return s.label == label; });
    if (found != stepTimes.end ())
        found->maxMs = juce::jmax (found->maxMs, ms);
    else if ((int) stepTimes.size () < maxStepLabels)
        stepTimes.push_back ({label, ms});
}

void PaintProfile::mark (const char* label, double nowMs)
{
    if (active)
    {
        const auto d = (float) (nowMs - lastMarkMs);
        // Moves only while timing is on, so it must be set afresh before a paint's first mark.
        lastMarkMs = nowMs;
        record (label, d);
    }

    if (probe.active && probe.target != nullptr)
    {
        const auto& img = *probe.target;
        // A pixel outside the image reads as transparent black.
        juce::uint32 c = 0;
        if (img.isValid () && img.getBounds ().contains (probe.x, probe.y))
            c = img.getPixelAt (probe.x, probe.y).getARGB ();
        const bool changed = probe.lines.isEmpty () || c != probe.lastColour;
        probe.lines.add ((changed ? "  * " : "    ") + juce::String (label) + ": "
                         + juce::Colour (c).toDisplayString (true));
        probe.lastColour = c;
    }
}

const char* PaintProfile::groupName (int group) noexcept
{
    // In the order of Group, padded to one width so the report's numbers line up.
    static const char* names[] = {"paint.prep    ", "paint.grid    ", "paint.ghosts  ", "paint.spectro ",
                                  "paint.image   ", "paint.headnav ", "paint.notes   ", "paint.lfo     ",
                                  "paint.control ", "paint.expr    ", "paint.dialogs "};
    return group >= 0 && group < numGroups ? names[group] : "";
}

juce::StringArray PaintProfile::reportLines () const
{
    juce::StringArray lines;
    lines.add ("paint.total   " + juce::String (totalMs, 3) + " ms");
    for (int i = 0; i < numGroups; ++i)
        lines.add (juce::String (groupName (i)) + juce::String (groupMs[(size_t) i], 3) + " ms");
    return lines;
}

} // namespace quirkstave
