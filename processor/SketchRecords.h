#pragma once

#include "sketch/SketchDocument.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <vector>

namespace quirkstave
{

/** Output, playback and metronome values of the sketch that the audio thread reads. */
struct SketchSettings
{
    std::atomic<bool> outputEnabled{true}, midiOutputEnabled{true}, internalAudioEnabled{true};
    std::atomic<int> mpePitchBendRange{48}, mpeManagerBendRange{2};
    std::atomic<bool> mpeWheelEnabled{true};
    std::atomic<int> midiOutputMode{0}; // 0 MPE, 1 MonoBend
    std::atomic<bool> multiChannelOut{false};
    std::atomic<int> multiChLo{1}, multiChHi{8};
    std::atomic<int> monoBendRange{12}, pwPressureMode{0};
    std::atomic<int> playbackMode{0}; // 1 trigger playback
    std::atomic<int> metroSound{0};   // 0 click, 1 tone, 2 MIDI note
    std::atomic<bool> metronomeOn{false};
    std::atomic<float> metroVol{0.7f};
    std::atomic<int> midiClickCh{10}, midiClickNote{37};
    std::atomic<bool> iaOffBitwig{false};
    std::atomic<bool> triggerEnabled{false}, triggerLoopWhileHeld{true}, triggerTieAtLoop{false};
    std::atomic<double> tempoBpm{120.0};
    /** The bar of the host's timeline at which beat 0 lies (fractions kept) and how many passes the
        loop plays (0 or less: endless). Written on the message thread, read by the audio thread. */
    std::atomic<double> loopStartBar{1.0}, loopCount{0.0};
    std::atomic<int> playOffsetMs{0}, stateAutoTiming{0};
    std::atomic<bool> midiInIgnoreHost{false};
    juce::String midiOutDev;
};

/** The start bar a stored or typed value gives: finite and at least 1. Any thread. */
inline double playableStartBar (double bar) noexcept
{
    return std::isfinite (bar) ? juce::jmax (1.0, bar) : 1.0;
}

/** The loop count a stored or typed value gives: finite and at least -1. Any thread. */
inline double playableLoopCount (double count) noexcept
{
    return std::isfinite (count) ? juce::jmax (-1.0, count) : 0.0;
}

/** The two texts of the voice side that the sketch keeps verbatim. */
struct VoiceRouteTexts
{
    juce::String slots, spacing;
};

/** Expression messages that hardware input delivered this block, with their exact values. */
struct ExpressionEchoLog
{
    struct Entry
    {
        int kind = -1; // 0 pitch bend, 1 channel pressure, 2 CC 74, 3 CC 10; -1 empty or used
        int channel = 0;
        int value = 0;
        float exact = 0.0f;
    };
    std::array<Entry, 512> entries{};
    int count = 0;
};

} // namespace quirkstave
