/*
 * Builds two pieces of display text from plain values: the length and size estimate of an audio
 * render, and a host-specific hint for routing a microphone. Neither function keeps state or
 * depends on the other.
 */
#include "gui/editor/RenderEstimate.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace quirkstave
{

juce::String renderEstimateText (const RenderEstimateInputs& in)
{
    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    // A zero, negative or NaN tempo fails this test and counts as 120, which keeps the division
    // below defined.
    const double tempo = in.tempoBpm > 0.0 ? in.tempoBpm : 120.0;
    const double beats = std::isfinite (in.beats) ? juce::jmax (0.0, in.beats) : 0.0;
    // The tail is in seconds, so tempo doesn't scale it: 8 beats at 120 give 4 s, plus a 2 s tail
    // makes 6 s.
    const double seconds = beats / (tempo / 60.0) + juce::jmax (0.0, in.tailSeconds);
    const int bytes = in.bitDepth == 32 ? 4 : juce::jmax (2, in.bitDepth / 8);
    // Two channels: 6 s at 48000 Hz and 3 bytes is 1728000 bytes, shown as 1.6.
    double megabytes = seconds * in.sampleRate * 2.0 * bytes / 1048576.0;
    if (in.compressed)
        megabytes *= 0.6;
    // Cuts the fraction off, so 6.9 s reads 0:06.
    const auto whole = (juce::int64) seconds;
    const auto size =
        megabytes < 10.0 ? juce::String (megabytes, 1) : juce::String ((juce::int64) std::nearbyint (megabytes));
    auto text = juce::String ((juce::int64) std::nearbyint (beats)) + " beats" + dot + juce::String (whole / 60) + ":"
                + juce::String (whole % 60).paddedLeft ('0', 2) + dot + "~" + size + " MB";
    if (in.compressed)
        text << " (est.)";
    if (! in.throughEffects)
        text << dot << "dry";
    return text;
}

juce::String audioSendRoutingHint (int bus, const juce::PluginHostType& host)
{
    // Out-of-range buses are clamped: -1 gives A, 9 gives H.
    const char letter = (char) ('A' + juce::jlimit (0, 7, bus));
    const juce::String name = juce::String ("Quirkstave Audio Send on bus ") + letter;
    if (host.isFruityLoops ())
        return "Add " + name + " to your mic's mixer track";
    if (host.isGarageBand ())
        return "Add " + name + " to your mic track";
    if (host.isLogic ())
        return "Side Chain menu (top of this window) -> your mic track, or " + name;
    if (host.isAbletonLive ())
        return "Audio From on this device (if shown) -> your mic track, or " + name;
    if (host.isReaper ())
        return "Send your mic track here (input pins 1/2), or " + name;
    if (host.isArdour () || host.isBitwigStudio () || host.isCubase () || host.isNuendo () || host.isStudioOne ())
        return "Route your mic into this instrument's side-chain input if your host offers one, or " + name;
    return "Side-chain your mic into this instrument if your host offers it, or add " + name;
}

} // namespace quirkstave
