/*
 * Does the arithmetic behind voice transcription: gates that open and sustain a note, snapping to
 * a key, mapping levels to 0..1, and working out piece ends and point strides. Nothing is kept
 * between calls. Frame indices and note lengths are taken as given, so their preconditions rest
 * with the caller.
 */
#include "voice/print/TranscriptionPitch.h"

#include "voice/Decibels.h"
#include "voice/VoiceEngine.h"

#include <algorithm>
#include <cmath>

namespace quirkstave::transcription
{

namespace
{
constexpr float minimumClarity = 0.4f;

bool voiced (const TranscriptionFrame& f, float clarity, float gate) noexcept
{
    // Written so that a NaN fails every test.
    return f.clarity >= clarity && f.peak >= gate && f.pitch > 20.0f && f.pitch < 120.0f;
}
} // namespace

bool isOnsetFrame (const TranscriptionFrame& frame, float noteOnGate) noexcept
{
    return voiced (frame, minimumClarity, noteOnGate);
}

bool isSustainFrame (const TranscriptionFrame& frame, float noteOffGate) noexcept
{
    // 0.8 times 0.4 lets an open note go on down to a clarity of 0.32, so a frame hovering at the
    // opening limit does not break it up.
    return voiced (frame, 0.8f * minimumClarity, noteOffGate);
}

int nearestPitchInKey (double x, std::uint16_t inKeyMask, int root) noexcept
{
    return nearestScaleNote (x, inKeyMask, root);
}

int commitNotePitch (double x, bool keepInKey, std::uint16_t inKeyMask, int root) noexcept
{
    if (! keepInKey || inKeyMask == 0)
        return (int) std::round (x);
    return nearestPitchInKey (x, inKeyMask, root);
}

float mapLevelToUnit (float level) noexcept
{
    return mapLevelToUnitRange (level, -34.0f, -8.0f);
}

float mapLevelToUnitRange (float level, float floorDb, float ceilingDb) noexcept
{
    // The negated test also sends NaN to 0, before the conversion to decibels.
    if (! (level >= 0.0001f))
        return 0.0f;
    const float v = (gainToDecibels (level, -60.0f) - floorDb) / std::max (ceilingDb - floorDb, 1.0f);
    return v < 0.0f ? 0.0f : std::min (v, 1.0f);
}

double notePositionOfFrame (const std::vector<TranscriptionFrame>& frames, int index, double start,
                            double length) noexcept
{
    // length must not be 0; placeTranscribedNotes drops notes under 0.01 beats beforehand.
    const double v = (frames[(size_t) index].beat - start) / length;
    return v < 0.0 ? 0.0 : std::min (v, 1.0);
}

double pieceEndTime (const std::vector<TranscriptionFrame>& frames, int pieceEnd, int segmentEnd, double frameStep,
                     bool legato) noexcept
{
    double end = frames[(size_t) pieceEnd - 1].beat + frameStep;
    if (legato && pieceEnd < segmentEnd)
        end += frameStep;
    return end;
}

int laneFrameStride (int lane, double noteLength, int frameCount, const TranscriptionSpacing& spacing) noexcept
{
    const int own = lane >= 0 && lane < 3 ? spacing.lanes[(size_t) lane] : 0;
    const int s = own > 0 ? own : spacing.defaultSpacing;
    // Half a beat at 64 points per beat gives k = 32, so 100 frames give a stride of 3.
    const double product = std::ceil ((double) s * noteLength);
    const int k = (int) std::clamp (std::isfinite (product) ? product : 512.0, 4.0, 512.0);
    return std::max (frameCount / k, 1);
}

} // namespace quirkstave::transcription
