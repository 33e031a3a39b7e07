#include "instruments/SampleVoice.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace
{
constexpr double sixtyDb = 6.907755; // -ln (0.001)
}

void SampleVoice::start (int newNote, int newVelocity) noexcept
{
    const bool hadPressure = pressureSeen, hadTimbre = timbreSeen;
    pressureSeen = timbreSeen = false;
    note = newNote;
    active = true;
    stage = attackStage;
    level = 0.0;
    holdCounter = 0.0;
    fastRelease = false;
    velocity = (float) newVelocity / 127.0f;
    filter.reset ();
    if (! hadPressure)
        pressure = 0.0;
    if (! hadTimbre)
        timbre = 0.0;
    smoothedCutoff = cutoff;
    position = sample != nullptr && sample->playStart > 0 ? (double) sample->playStart : 0.0;
    forward = true;
}

void SampleVoice::setCutoff (double hz) noexcept
{
    cutoff = hz;
    filter.setCutoff (hz);
}

bool SampleVoice::stepEnvelope () noexcept
{
    switch (stage)
    {
        case attackStage:
            level += 1.0 / std::max (1.0, sampleRate * attack);
            if (level >= 1.0)
            {
                level = 1.0;
                holdCounter = 0.0;
                stage = holdStage;
            }
            break;
        case holdStage:
            holdCounter += 1.0;
            if (holdCounter >= sampleRate * hold)
                stage = decayStage;
            break;
        case decayStage:
            level = sustain + (level - sustain) * std::exp (-sixtyDb / std::max (1.0, sampleRate * decay));
            if (level - sustain <= 0.0005)
            {
                level = sustain;
                stage = sustainStage;
            }
            break;
        case sustainStage:
            level = sustain;
            break;
        case releaseStage:
        {
            const double time = fastRelease ? 0.003 : release;
            level *= std::exp (-sixtyDb / std::max (1.0, sampleRate * time));
            if (level <= 0.0001)
            {
                level = 0.0;
                active = false;
                stage = idle;
                fastRelease = false;
            }
            break;
        }
        default:
            break;
    }
    return active;
}

float SampleVoice::readFrame (const SampleData& s, int channel, int i, bool looped) const noexcept
{
    if (looped && s.loopMode == SampleData::pingPongLoop)
    {
        // Mirrored rather than wrapped, so the frames around a turn are the ones the voice turns on.
        const int length = s.loopEnd - s.loopStart, period = 2 * length;
        int j = (i - s.loopStart) % period;
        if (j < 0)
            j += period;
        i = s.loopStart + (j < length ? j : period - 1 - j);
    }
    else if (looped)
    {
        const int length = s.loopEnd - s.loopStart;
        if (i >= s.loopEnd)
            i = s.loopStart + (i - s.loopStart) % length;
        else if (i < s.loopStart)
            i = s.loopEnd - 1 - (s.loopStart - 1 - i) % length;
        const int table = s.crossfadeAudio.getNumSamples ();
        if (s.loopMode == SampleData::forwardLoop && table > 0 && i >= s.loopEnd - table)
        {
            const int tc = channel == 1 && s.crossfadeAudio.getNumChannels () > 1 ? 1 : 0;
            return s.crossfadeAudio.getReadPointer (tc)[i - (s.loopEnd - table)];
        }
    }
    if (i < 0 || i >= s.numSamples)
        return 0.0f;
    return (channel == 1 ? s.right : s.left)[i];
}

float SampleVoice::readInterpolated (const SampleData& s, int channel, int i, float t) const noexcept
{
    // Inside the loop the neighbours wrap around it and pass through the crossfade table.
    const bool looped = s.hasLoop () && i >= s.loopStart;
    const float y0 = readFrame (s, channel, i, looped), y1 = readFrame (s, channel, i + 1, looped);
    if (interpolation == 0)
        return y0 + (y1 - y0) * t;
    return hermite4 (t, readFrame (s, channel, i - 1, looped), y0, y1, readFrame (s, channel, i + 2, looped));
}

void SampleVoice::moveAndWrap (const SampleData& s, double step) noexcept
{
    position += forward ? step : -step;
    if (s.hasLoop ())
    {
        const double start = s.loopStart, length = s.loopEnd - s.loopStart;
        if (s.loopMode == SampleData::forwardLoop)
        {
            if (position >= s.loopEnd)
                position = start + std::fmod (position - start, length);
        }
        else if (s.loopMode == SampleData::pingPongLoop)
        {
            // Folded modulo twice the loop, so a step longer than the loop still lands inside it.
            if ((forward && position >= s.loopEnd) || (! forward && position < start))
            {
                const double period = 2.0 * length;
                double phase = forward ? position - start : period - (position - start);
                phase = std::fmod (phase, period);
                if (phase < 0.0)
                    phase += period;
                forward = phase < length;
                position = forward ? start + phase : start + period - phase;
            }
        }
        return;
    }
    if (position >= s.effectivePlayEnd () && stage != releaseStage)
        stage = releaseStage;
}

void SampleVoice::render (float* outLeftBuffer, float* outRightBuffer, int numFrames) noexcept
{
    // The buffers never alias the voice, so its fields may stay in registers across the loop.
    float* __restrict outLeft = outLeftBuffer;
    float* __restrict outRight = outRightBuffer;
    if (! active || sample == nullptr || ! sample->hasSound ())
        return;
    const auto& s = *sample;

    if (filter.enabled)
    {
        const double target = std::clamp (
            cutoff * std::exp2 (timbre * 2.5 * timbreToCutoff + pressure * 2.0 * pressureToCutoff), 20.0, 20000.0);
        if (numFrames != smoothingFrames || sampleRate != smoothingRate)
        {
            smoothingFrames = numFrames;
            smoothingRate = sampleRate;
            smoothingStep = 1.0 - std::exp (-numFrames / (sampleRate * 0.015));
        }
        smoothedCutoff += (target - smoothedCutoff) * smoothingStep;
        // Runs between MIDI events are short: a change below a fifth of a cent is not worth new coefficients.
        if (std::abs (smoothedCutoff - filter.getCutoff ()) > filter.getCutoff () * 1e-4)
            filter.setCutoff (smoothedCutoff);
    }

    const double pitch = note + bend + tuneOffset + 12.0 * octave + semitone - (s.rootCents / 100.0 + s.rootNote);
    const double ratio = s.sourceSampleRate / sampleRate;
    if (pitch != stepPitch || ratio != stepRatio)
    {
        stepPitch = pitch;
        stepRatio = ratio;
        stepValue = std::exp2 (pitch / 12.0) * ratio;
    }
    const double step = stepValue;
    const double p = std::clamp ((pan - 0.5) * 2.0, -1.0, 1.0);
    const float leftGain = (float) std::min (1.0, 1.0 - p), rightGain = (float) std::min (1.0, 1.0 + p);
    const bool stereo = s.numChannels >= 2;
    // Frames whose four neighbours need no wrapping, crossfade or bounds: read straight from the sound.
    const bool looped = s.hasLoop ();
    const int directFrom = looped ? s.loopStart + 1 : 1;
    const int directTo = ! looped ? s.numSamples - 2
                         : s.loopMode == SampleData::forwardLoop ? s.loopEnd - s.crossfadeAudio.getNumSamples () - 2
                                                                  : s.loopEnd - 2;
    const bool linear = interpolation == 0;
    float gainLeft = gainCurrent[0], gainRight = gainCurrent[1];
    const float targetLeft = gainTarget[0], targetRight = gainTarget[1];

    for (int frame = 0; frame < numFrames; ++frame)
    {
        if (! stepEnvelope ())
            return;

        const int i = (int) position;
        float l = 0.0f, r = 0.0f;
        if (i >= directFrom && i < directTo)
        {
            const float t = (float) (position - i);
            const float* a = s.left + i;
            l = linear ? a[0] + (a[1] - a[0]) * t : hermite4 (t, a[-1], a[0], a[1], a[2]);
            if (stereo)
            {
                const float* b = s.right + i;
                r = linear ? b[0] + (b[1] - b[0]) * t : hermite4 (t, b[-1], b[0], b[1], b[2]);
            }
            else
                r = l;
        }
        else if (i >= 0 && i < s.numSamples)
        {
            const float t = (float) (position - i);
            l = readInterpolated (s, 0, i, t);
            r = stereo ? readInterpolated (s, 1, i, t) : l;
        }

        if (filter.enabled)
        {
            const float fl = filter.processSample (l, 0), fr = filter.processSample (r, 1);
            if (filterMix < 0.999)
            {
                l += (fl - l) * (float) filterMix;
                r += (fr - r) * (float) filterMix;
            }
            else
            {
                l = fl;
                r = fr;
            }
        }

        double a = level * velocity;
        if (pressureToLevel > 0.0)
            a *= pressureToLevel * pressure + (1.0 - pressureToLevel);
        gainLeft += (targetLeft - gainLeft) * 0.004f;
        gainRight += (targetRight - gainRight) * 0.004f;
        gainCurrent[0] = gainLeft;
        gainCurrent[1] = gainRight;
        outLeft[frame] += (float) a * l * leftGain * gainLeft;
        outRight[frame] += (float) a * r * rightGain * gainRight;

        moveAndWrap (s, step);
    }
}

} // namespace quirkstave
