#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quirkstave
{

/** One analysis frame placed on the beat timeline, as a take or a printed file turns voice into
    notes; a take is a contiguous list in time order. f1 and f2 are the frame's jaw and tongue
    coordinates (0..1, negative when none), the pair the vowel pull works on. */
struct TranscriptionFrame
{
    double beat = 0.0;  // on the roll's timeline
    float pitch = 0.0f; // fractional MIDI note, 0 = none
    float clarity = 0.0f;
    float rms = 0.0f, peak = 0.0f; // linear levels
    float brightness = 0.0f;
    float f1 = -1.0f, f2 = -1.0f;
    float growl = 0.0f, resonance = -1.0f, onset = 0.0f, clip = 0.0f, highBandRatio = 0.0f;
};

/** The roll's print spacings, per lane (0 pressure, 1 slide, 2 pan); 0 or less takes the default. */
struct TranscriptionSpacing
{
    int defaultSpacing = 64; // 4..512
    std::array<int, 3> lanes{};
};

/** The small pure steps of turning frames into notes. Any thread; no allocation. */
namespace transcription
{
/** The frame may open a note: clear enough, loud enough, pitch inside (20, 120). */
bool isOnsetFrame (const TranscriptionFrame& frame, float noteOnGate) noexcept;
/** The frame keeps an open note voiced: as isOnsetFrame with 0.8 of its clarity and the off gate. */
bool isSustainFrame (const TranscriptionFrame& frame, float noteOffGate) noexcept;

/** The in-key MIDI note nearest to x (ties to the lower); x rounded when no key bit 0..11 is set.
    Not clamped. */
int nearestPitchInKey (double x, std::uint16_t inKeyMask, int root) noexcept;
/** The note x commits to: the nearest in-key note when keeping in key with a key, else x rounded. */
int commitNotePitch (double x, bool keepInKey, std::uint16_t inKeyMask, int root) noexcept;

/** -34 dB and below 0, -8 dB and above 1, linear between. */
float mapLevelToUnit (float level) noexcept;
/** floor dB 0, ceiling dB 1 (a window of at least 1 dB). */
float mapLevelToUnitRange (float level, float floorDb, float ceilingDb) noexcept;

/** The frame's time as a position 0..1 of the note. */
double notePositionOfFrame (const std::vector<TranscriptionFrame>& frames, int index, double start,
                            double length) noexcept;
/** The end of a renoted piece ending before frame pieceEnd (at least 1) of a segment ending
    before segmentEnd: with legato, all but a segment's last piece overlap the next by a step. */
double pieceEndTime (const std::vector<TranscriptionFrame>& frames, int pieceEnd, int segmentEnd, double frameStep,
                     bool legato) noexcept;
/** Every how many of a note's frames a lane gets a point. */
int laneFrameStride (int lane, double noteLength, int frameCount, const TranscriptionSpacing& spacing) noexcept;
} // namespace transcription

} // namespace quirkstave
