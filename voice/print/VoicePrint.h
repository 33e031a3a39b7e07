#pragma once

#include "model/NoteSequence.h"
#include "voice/PitchTracker.h"
#include "voice/VoiceEngine.h"
#include "voice/print/TranscriptionPitch.h"

#include <array>
#include <functional>
#include <vector>

namespace quirkstave
{

/** The frame record of the print, the transcription's own. */
using VoiceFrameIn = TranscriptionFrame;

/** The frame at beat startBeat + its start sample at the tempo. */
VoiceFrameIn toVoiceFrameIn (const PitchTracker::Frame& frame, double sampleRate, double tempo, double startBeat);

/** How densely printed expression is written: the wanted spacing of points in milliseconds, per
    route (0 follows exprSpacingMs). */
struct VoicePrintSpacing
{
    int exprSpacingMs = 15;
    std::array<int, VoiceEngine::numRoutes> routeSpacingMs{};
};

/** Point densities a placement writes with, from the spacing at a tempo. */
struct VoicePrintRates
{
    int pitchPointsPerBeat = 16;
    int pressurePointsPerBeat = 0, slidePointsPerBeat = 0, panPointsPerBeat = 0; // 0: the pitch density
    double pitchTolerance = 0.03;                                                // semitones
};

/** The route's target (-1 pressure, 74 slide, 10 pan, else a controller); 10 for a bad index. */
int voiceRouteCc (const VoiceEngine& engine, int route) noexcept;
VoicePrintRates voicePrintRates (const VoiceEngine& engine, const VoicePrintSpacing& spacing, double bpm);

/** A route's value 0..1 for a frame, the live engine's mapping done offline. Holds values from
    frame to frame: feed one take's frames in time order. */
using VoiceRouteValueFn = std::function<float (const VoiceFrameIn&)>;
VoiceRouteValueFn makeVoiceRouteValueFn (const VoiceEngine& engine, int route, double tempo);
/** The value function of the first enabled route aiming at target; empty when none does. */
VoiceRouteValueFn makeVoiceTargetValueFn (const VoiceEngine& engine, int target, double tempo);

/** Writes the controller lanes of every enabled route that aims at a controller (not pressure,
    slide or pan) over the frames' span, keeping the lane's points outside it. True when a lane was
    written. Message thread. */
bool addVoiceRouteLanes (NoteSequence& sequence, const VoiceEngine& engine, const VoicePrintSpacing& spacing,
                         const VoicePrintRates& rates, const std::vector<VoiceFrameIn>& frames, double tempo);

/** Cutting a sung segment into several notes where the pitch moves to another note. */
struct RenoteSettings
{
    bool splitOnPitchChange = false;
    float thresholdCents = 60.0f;
    double gridBeats = 0.0; // 0: off
    bool snapToKey = true;
    bool legato = true;
};

struct TranscriptionSettings
{
    double tempo = 120.0;
    VoicePrintRates rates;
    RenoteSettings renote;
    float gateOn = 0.126f, gateOff = 0.05f;
    float autoTuneAmount = 0.0f, retuneMs = 10.0f;
    bool flatNotes = false;
    int transpose = 0;
    float velLookaheadMs = 15.0f;
    int scaleMask = 4095, scaleRoot = 0;
    VoiceRouteValueFn pressureFn, slideFn, panFn;
    float velocityFloorDb = -34.0f, velocityCeilingDb = -8.0f;
    /** Runs on every counted note once all are placed (the recorded-note polish), when set. */
    std::function<void (int noteId)> finishNote;
};

/** Turns frames into notes of the sequence as one undo step: segments cut by two gates and a
    re-attack detector, a steady pitch per frame, a scoop-free note pitch, a velocity from the
    attack, a simplified pitch curve and pressure, slide and pan curves. Returns the notes placed
    (renote pieces are not counted). Message thread. */
int placeTranscribedNotes (NoteSequence& sequence, const std::vector<VoiceFrameIn>& frames,
                           const TranscriptionSettings& settings);

} // namespace quirkstave
