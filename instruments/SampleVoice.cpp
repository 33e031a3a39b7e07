/*
 * Turns a started voice into sound added to two output buffers. start resets the envelope, filter
 * and read position; render then derives the read step and balance gains and cuts the block into
 * runs that end on the control grid, updating the cutoff where a new 32-frame stretch begins.
 * renderRun walks the envelope and position through a run first, then reads, filters and mixes
 * those frames in separate loops. Position, level and smoothing state stay in the voice between
 * calls, so the next block carries on where the last one stopped. Once the release has faded out,
 * the voice is inactive and render adds nothing.
 */
#include "instruments/SampleVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace quirkstave
{
namespace
{
constexpr double sixtyDb = 6.907755; // -ln (0.001)

using Float4 = float __attribute__ ((vector_size (16)));

/** hermite4 over a run of read positions, four frames at a time: the same operations in the same
    order, so every frame gets the very value hermite4 gives it. */
void hermiteRun (const float* src, const int* index, const float* fraction, float* out, int frames) noexcept
{
    // The caller must ensure that index - 1 to index + 2 lie inside the sound for each frame,
    // since nothing is checked here.
    int f = 0;
    for (; f + 4 <= frames; f += 4)
    {
        // Each frame's four neighbours lie side by side: load them as one vector and transpose.
        Float4 v0, v1, v2, v3;
        std::memcpy (&v0, src + index[f] - 1, sizeof (v0));
        std::memcpy (&v1, src + index[f + 1] - 1, sizeof (v1));
        std::memcpy (&v2, src + index[f + 2] - 1, sizeof (v2));
        std::memcpy (&v3, src + index[f + 3] - 1, sizeof (v3));
        const Float4 ym1 = {v0[0], v1[0], v2[0], v3[0]};
        const Float4 y0 = {v0[1], v1[1], v2[1], v3[1]};
        const Float4 y1 = {v0[2], v1[2], v2[2], v3[2]};
        const Float4 y2 = {v0[3], v1[3], v2[3], v3[3]};
        Float4 t;
        std::memcpy (&t, fraction + f, sizeof (t));
        const Float4 c1 = 0.5f * (y1 - ym1);
        const Float4 c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const Float4 c3 = 1.5f * y0 - 0.5f * ym1 - 1.5f * y1 + 0.5f * y2;
        const Float4 y = ((c3 * t + c2) * t + c1) * t + y0;
        std::memcpy (out + f, &y, sizeof (y));
    }
    // The last one to three frames of a run that is no multiple of four.
    for (; f < frames; ++f)
    {
        const float* a = src + index[f];
        out[f] = hermite4 (fraction[f], a[-1], a[0], a[1], a[2]);
    }
}
} // namespace

void SampleVoice::start (int newNote, int newVelocity) noexcept
{
    // A flag set before the call keeps its expression value for this note, a clear one resets the
    // value to zero. Both flags are cleared, so they count for one start.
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
    // Starts at the base cutoff, so the note does not glide from the one before. The zero
    // countdown makes the first rendered frame begin a new control stretch.
    smoothedCutoff = cutoff;
    controlCountdown = 0;
    position = sample != nullptr && sample->playStart > 0 ? (double) sample->playStart : 0.0;
    forward = true;
}

// smoothedCutoff is left alone here: it moves towards the new base in updateCutoff.
void SampleVoice::setCutoff (double hz) noexcept
{
    cutoff = hz;
    filter.setCutoff (hz);
}

// Advances the level by one frame and returns false on the frame where the release ends. The walk
// in renderRun calls it before taking the frame's level.
inline bool SampleVoice::stepEnvelope () noexcept
{
    switch (stage)
    {
        case sustainStage:
            level = sustain;
            break;
        case attackStage:
            // At 44100 Hz an attack of 0.005 s is 220.5 frames, so full level comes on frame 221.
            // The lower limit of one frame turns a zero attack into a jump to 1 instead of a
            // division by zero.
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
            // The change of stage takes effect on the next frame, so even a hold of 0 spends one
            // frame here at full level.
            if (holdCounter >= sampleRate * hold)
                stage = decayStage;
            break;
        case decayStage:
        {
            // The factor is the same every frame while the time stays: keep it rather than call exp.
            const double frames = std::max (1.0, sampleRate * decay);
            if (frames != decayFrames)
            {
                decayFrames = frames;
                decayFactor = std::exp (-sixtyDb / frames);
            }
            // The distance to sustain shrinks to a thousandth over the decay time. From 1 down to
            // a sustain of 0.5 it goes from 0.5 to 0.0005, just where the test below ends the
            // decay; with a sustain of 1 that happens on the first frame.
            level = sustain + (level - sustain) * decayFactor;
            if (level - sustain <= 0.0005)
            {
                level = sustain;
                stage = sustainStage;
            }
            break;
        }
        case releaseStage:
        {
            const double frames = std::max (1.0, sampleRate * (fastRelease ? 0.003 : release));
            if (frames != releaseFrames)
            {
                releaseFrames = frames;
                releaseFactor = std::exp (-sixtyDb / frames);
            }
            level *= releaseFactor;
            // The release time is the time to fall to a thousandth, but the voice ends at 0.0001
            // of full scale. From level 1 that takes about 4/3 of it: 0.05 s at 44100 Hz is 2205
            // frames, and the voice stops after some 2940.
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

// Fetches one frame for the slow path, mapping an index outside the loop back into it when looped
// is set. Indices outside the sound read as silence.
float SampleVoice::readFrame (const SampleData& s, int channel, int i, bool looped) const noexcept
{
    if (looped && s.loopMode == SampleData::pingPongLoop)
    {
        // Mirrored rather than wrapped, so the frames around a turn are the ones the voice turns on.
        const int length = s.loopEnd - s.loopStart, period = 2 * length;
        int j = (i - s.loopStart) % period;
        if (j < 0)
            j += period;
        // The turning frame sounds twice: in a loop from 10 to 14, index 14 gives j = 4 and reads
        // 13, while index 9 gives j = 7 and reads 10.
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
        // The table stands in for the loop's last frames. The wrapping above has already put i
        // below loopEnd, so the table index stays between 0 and table - 1.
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
    // A position before loopStart is read without wrapping, so the part leading into the loop
    // sounds as recorded.
    const float y0 = readFrame (s, channel, i, looped), y1 = readFrame (s, channel, i + 1, looped);
    if (interpolation == 0)
        return y0 + (y1 - y0) * t;
    return hermite4 (t, readFrame (s, channel, i - 1, looped), y0, y1, readFrame (s, channel, i + 2, looped));
}

// The position and direction come in as the caller's locals, so the loop keeps them in registers.
inline void SampleVoice::moveAndWrap (const SampleData& s, double step, double& pos, bool& fwd) noexcept
{
    pos += fwd ? step : -step;
    if (s.hasLoop ())
    {
        const double start = s.loopStart, length = s.loopEnd - s.loopStart;
        if (s.loopMode == SampleData::forwardLoop)
        {
            if (pos >= s.loopEnd)
                pos = start + std::fmod (pos - start, length);
        }
        else if (s.loopMode == SampleData::pingPongLoop)
        {
            // Folded modulo twice the loop, so a step longer than the loop still lands inside it.
            if ((fwd && pos >= s.loopEnd) || (! fwd && pos < start))
            {
                const double period = 2.0 * length;
                // The phase counts along one trip out and back. In a loop from 10 to 14, moving
                // forward to 14.5 gives phase 4.5, hence backward at 13.5; moving backward to 9.5
                // gives 8.5, folded to 0.5, hence forward at 10.5.
                double phase = fwd ? pos - start : period - (pos - start);
                phase = std::fmod (phase, period);
                if (phase < 0.0)
                    phase += period;
                fwd = phase < length;
                pos = fwd ? start + phase : start + period - phase;
            }
        }
        // A looping voice ignores the play end and goes on looping through its release, so the
        // envelope alone ends it.
        return;
    }
    // Reaching the play end starts the release instead of cutting the sound. The position moves on
    // meanwhile, so frames after the play end are still heard as they fade, and silence follows
    // past the end of the sound.
    if (pos >= s.effectivePlayEnd () && stage != releaseStage)
        stage = releaseStage;
}

// Values that hold for one whole render call and are shared by its runs. The direct range includes
// directFrom and excludes directTo.
struct SampleVoice::Run
{
    double step;
    float leftGain, rightGain;
    bool stereo, linear;
    int directFrom, directTo;
};

void SampleVoice::updateCutoff () noexcept
{
    if (! filter.enabled)
        return;
    // With both amounts at 1, full timbre raises the cutoff by 2.5 octaves and full pressure by 2:
    // a base of 1000 Hz with timbre 1 and no pressure gives about 5657 Hz.
    const double target = std::clamp (
        cutoff * std::exp2 (timbre * 2.5 * timbreToCutoff + pressure * 2.0 * pressureToCutoff), 20.0, 20000.0);
    if (sampleRate != smoothingRate)
    {
        smoothingRate = sampleRate;
        // One update covers controlInterval frames of a 15 ms exponential approach. At 44100 Hz it
        // closes about 4.7 % of the remaining distance.
        smoothingStep = 1.0 - std::exp (-controlInterval / (sampleRate * 0.015));
    }
    smoothedCutoff += (target - smoothedCutoff) * smoothingStep;
    // A change below a fifth of a cent is not worth new coefficients.
    if (std::abs (smoothedCutoff - filter.getCutoff ()) > filter.getCutoff () * 1e-4)
        filter.setCutoff (smoothedCutoff);
}

void SampleVoice::render (float* outLeft, float* outRight, int numFrames) noexcept
{
    if (! active || sample == nullptr || ! sample->hasSound ())
        return;
    const auto& s = *sample;

    // Semitones above the pitch at which the recording sounds. Note 72 on a root of 60 gives 12
    // and doubles the step; a rootCents of 50 lowers the result by half a semitone.
    const double pitch = note + bend + tuneOffset + 12.0 * octave + semitone - (s.rootCents / 100.0 + s.rootNote);
    const double ratio = s.sourceSampleRate / sampleRate;
    // The exponential is computed again only when one of its inputs has changed. The initial
    // stepPitch lies far outside any note range, so the first call computes it.
    if (pitch != stepPitch || ratio != stepRatio)
    {
        stepPitch = pitch;
        stepRatio = ratio;
        stepValue = std::exp2 (pitch / 12.0) * ratio;
    }
    Run run;
    run.step = stepValue;
    // A balance that lowers one side and never raises the other: pan 0.5 leaves both at 1, pan
    // 0.75 gives left 0.5 and right 1.
    const double p = std::clamp ((pan - 0.5) * 2.0, -1.0, 1.0);
    run.leftGain = (float) std::min (1.0, 1.0 - p);
    run.rightGain = (float) std::min (1.0, 1.0 + p);
    run.stereo = s.numChannels >= 2;
    run.linear = interpolation == 0;
    // Frames whose four neighbours need no wrapping, crossfade or bounds: read straight from the sound.
    const bool looped = s.hasLoop ();
    // The Hermite read needs one frame before the index and two after it. At loopStart the one
    // before already comes from the loop's end, hence the + 1.
    run.directFrom = looped ? s.loopStart + 1 : 1;
    // With 1000 frames and no loop the limit is 998, so the last direct index, 997, reads up to
    // frame 999. For a forward loop the reads must also stop short of the crossfade table.
    run.directTo = ! looped                                ? s.numSamples - 2
                   : s.loopMode == SampleData::forwardLoop ? s.loopEnd - s.crossfadeAudio.getNumSamples () - 2
                                                           : s.loopEnd - 2;

    for (int done = 0; done < numFrames;)
    {
        // The countdown outlives the call, which ties the updates to the voice's own frames:
        // blocks of 20 and 44 frames update at frames 0 and 32, just as one block of 64 does.
        if (controlCountdown <= 0)
        {
            updateCutoff ();
            controlCountdown = controlInterval;
        }
        const int frames = std::min (numFrames - done, controlCountdown);
        controlCountdown -= frames;
        if (! renderRun (s, run, outLeft + done, outRight + done, frames))
            return;
        done += frames;
    }
}

// Renders at most controlInterval frames and returns false when the voice ended within them.
bool SampleVoice::renderRun (const SampleData& s, const Run& run, float* outLeftBuffer, float* outRightBuffer,
                             int numFrames) noexcept
{
    // The buffers never alias the voice, so its fields may stay in registers across the loops.
    float* __restrict outLeft = outLeftBuffer;
    float* __restrict outRight = outRightBuffer;
    float l[controlInterval], r[controlInterval], amplitude[controlInterval];
    // The local arrays hold controlInterval frames, so a longer run would write past them.
    numFrames = std::min (numFrames, controlInterval);

    // The walk, the reads, the filter over the run and the mix into the output each run as a loop of
    // their own: every frame still sees the values it would see frame by frame.
    const double step = run.step;
    const int directFrom = run.directFrom, directTo = run.directTo;
    // A sustaining loop cannot leave its stage inside a run, so its level is fixed.
    const bool steady = stage == sustainStage && s.hasLoop ();
    // A steady run skips stepEnvelope, so a changed sustain has to be taken up here.
    if (steady)
        level = sustain;

    // The walk: envelope, read position, level and balance gains of every frame. The gain
    // smoothing is a chain of its own that runs alongside the position's; once its step rounds
    // away the gains hold for the run.
    int index[controlInterval];
    float fraction[controlInterval], gainL[controlInterval], gainR[controlInterval];
    double pos = position;
    bool fwd = forward;
    int lowest = std::numeric_limits<int>::max (), highest = std::numeric_limits<int>::min ();
    float gainLeft = gainCurrent[0], gainRight = gainCurrent[1];
    const float targetLeft = gainTarget[0], targetRight = gainTarget[1];
    const bool gainsRest = gainLeft + (targetLeft - gainLeft) * 0.004f == gainLeft
                           && gainRight + (targetRight - gainRight) * 0.004f == gainRight;
    int frames = 0;
    // The two tags choose the branches at compile time, giving four loops without a test per frame
    // for a fixed level or resting gains.
    const auto walk = [&] (auto isSteady, auto isResting)
    {
        constexpr bool steadyLevel = decltype (isSteady)::value, resting = decltype (isResting)::value;
        const float steadyAmplitude = (float) (level * velocity);
        for (; frames < numFrames; ++frames)
        {
            if constexpr (steadyLevel)
                amplitude[frames] = steadyAmplitude;
            else
            {
                // The frame on which the envelope ends is not counted, so frames stays below
                // numFrames and the later loops leave it out.
                if (! stepEnvelope ())
                    break;
                amplitude[frames] = (float) (level * velocity);
            }
            const int i = (int) pos;
            index[frames] = i;
            fraction[frames] = (float) (pos - i);
            lowest = std::min (lowest, i);
            highest = std::max (highest, i);
            if constexpr (! resting)
            {
                gainLeft += (targetLeft - gainLeft) * 0.004f;
                gainRight += (targetRight - gainRight) * 0.004f;
                gainL[frames] = gainLeft;
                gainR[frames] = gainRight;
            }
            // Moves after the frame is recorded, so the first one is read at the starting
            // position. A release begun here acts on the next frame's envelope step, which is why
            // a voice without a loop is never treated as steady.
            moveAndWrap (s, step, pos, fwd);
        }
    };
    using Yes = std::true_type;
    using No = std::false_type;
    if (steady)
        gainsRest ? walk (Yes{}, Yes{}) : walk (Yes{}, No{});
    else
        gainsRest ? walk (No{}, Yes{}) : walk (No{}, No{});
    position = pos;
    forward = fwd;
    // The extremes over the whole run decide, since a wrap inside it can put later frames below
    // earlier ones. If no frame was walked this is true, and the loops below do nothing.
    const bool direct = lowest >= directFrom && highest < directTo;
    gainCurrent[0] = gainLeft;
    gainCurrent[1] = gainRight;

    // The reads: straight from the sound when no frame of the run needs wrapping or bounds.
    const bool stereo = run.stereo, linear = run.linear;
    if (direct)
    {
        for (int c = 0; c < (stereo ? 2 : 1); ++c)
        {
            const float* src = c == 0 ? s.left : s.right;
            float* out = c == 0 ? l : r;
            if (linear)
                for (int f = 0; f < frames; ++f)
                {
                    const float* a = src + index[f];
                    out[f] = a[0] + (a[1] - a[0]) * fraction[f];
                }
            else
                hermiteRun (src, index, fraction, out, frames);
        }
        if (! stereo)
            std::copy (l, l + frames, r);
    }
    else
        for (int f = 0; f < frames; ++f)
        {
            const int i = index[f];
            const float t = fraction[f];
            float left = 0.0f, right = 0.0f;
            // One frame outside the direct range sends the whole run here, but the frames inside
            // it still take the short way. Positions outside the sound keep the zeros set above.
            if (i >= directFrom && i < directTo)
            {
                const float* a = s.left + i;
                left = linear ? a[0] + (a[1] - a[0]) * t : hermite4 (t, a[-1], a[0], a[1], a[2]);
                if (stereo)
                {
                    const float* b = s.right + i;
                    right = linear ? b[0] + (b[1] - b[0]) * t : hermite4 (t, b[-1], b[0], b[1], b[2]);
                }
                else
                    right = left;
            }
            else if (i >= 0 && i < s.numSamples)
            {
                left = readInterpolated (s, 0, i, t);
                right = stereo ? readInterpolated (s, 1, i, t) : left;
            }
            l[f] = left;
            r[f] = right;
        }

    if (filter.enabled && frames > 0)
    {
        // The filter works in place, so a partial mix needs its own copy to keep the dry signal.
        // From 0.999 up the mix counts as fully wet and the copy is saved.
        if (filterMix < 0.999)
        {
            float wetL[controlInterval], wetR[controlInterval];
            std::copy (l, l + frames, wetL);
            std::copy (r, r + frames, wetR);
            filter.processBlock (wetL, wetR, frames);
            const float mix = (float) filterMix;
            for (int f = 0; f < frames; ++f)
            {
                l[f] += (wetL[f] - l[f]) * mix;
                r[f] += (wetR[f] - r[f]) * mix;
            }
        }
        else
            filter.processBlock (l, r, frames);
    }

    const float leftGain = run.leftGain, rightGain = run.rightGain;
    // Resting gains were not stored per frame, so gainL and gainR hold no values in this case.
    if (gainsRest)
        for (int f = 0; f < frames; ++f)
        {
            outLeft[f] += amplitude[f] * l[f] * leftGain * gainLeft;
            outRight[f] += amplitude[f] * r[f] * rightGain * gainRight;
        }
    else
        for (int f = 0; f < frames; ++f)
        {
            outLeft[f] += amplitude[f] * l[f] * leftGain * gainL[f];
            outRight[f] += amplitude[f] * r[f] * rightGain * gainR[f];
        }
    return frames == numFrames;
}

} // namespace quirkstave
