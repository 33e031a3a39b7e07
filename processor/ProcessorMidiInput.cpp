#include "model/ThreadContract.h"
#include "processor/QuirkstaveAudioProcessor.h"

#include "processor/ScopedPeakTimer.h"

#include <cmath>

namespace quirkstave
{

//============================================================================== expression echo log (audio thread)
void QuirkstaveAudioProcessor::logSentExpression (const juce::MidiMessage& message, float exactValue) noexcept
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    const auto* d = message.getRawData ();
    int kind = -1, value = 0;
    if (message.isPitchWheel ())
        kind = 0, value = d[2] * 128 + d[1];
    else if (message.isChannelPressure ())
        kind = 1, value = d[1];
    else if (message.isControllerOfType (74))
        kind = 2, value = d[2];
    else if (message.isControllerOfType (10))
        kind = 3, value = d[2];
    if (kind < 0 || expressionLog.count >= (int) expressionLog.entries.size ())
        return;
    auto& e = expressionLog.entries[(size_t) expressionLog.count++];
    e.kind = kind;
    e.channel = d[0] < 0xf0 ? (d[0] & 0x0f) + 1 : 0;
    e.value = value;
    e.exact = exactValue;
}

float QuirkstaveAudioProcessor::lookupExactValue (int kind, int channel, int raw, int tolerance) noexcept
{
    QUIRKSTAVE_ASSERT_AUDIO_THREAD;
    for (int i = 0; i < expressionLog.count; ++i)
    {
        auto& e = expressionLog.entries[(size_t) i];
        if (e.kind == kind && e.channel == channel && std::abs (e.value - raw) <= tolerance)
        {
            e.kind = -1;
            return e.exact;
        }
    }
    return std::numeric_limits<float>::quiet_NaN ();
}

} // namespace quirkstave
