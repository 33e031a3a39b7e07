#pragma once

#include "voice/setup/TriggerPads.h"

namespace quirkstave
{

/** One completed hit as the engine recorded it while capture was armed. */
struct TriggerHit
{
    std::array<float, TriggerPad::templateSize> values{};        // 16 shape means, then 16 changes since the onset
    float peak = 0.0f, peakAtDecision = 0.0f, brightness = 0.0f; // linear levels, 0..1
};

/** Copies the engine's newest taught hit when its counter moved on since lastSeq and the copy was
    not torn (the counter stays even and unchanged across it); lastSeq follows. Message thread. */
bool readTeachHit (const VoiceEngine& engine, std::uint32_t& lastSeq, TriggerHit& hit) noexcept;

/** What teaching a pad remembers between hits. */
struct TriggerTeachState
{
    int replaceTake = -1; // the take the next hit replaces
    struct Held
    {
        std::array<float, TriggerPad::templateSize> values{};
        float db = 0.0f, dbE = 0.0f, br = 0.0f;
        bool valid = false;
    } held;
};

/** What became of a hit. */
struct TriggerTeachResult
{
    enum Kind
    {
        full,     // the pad already had all its takes: nothing taught, the pad is finished again
        heldBack, // it matched the earlier takes too poorly: kept aside as a possible variant
        accepted, // appended (after a variant when two misses matched each other)
        replaced, // took the place of the take chosen for redo
        finished  // appended as the last take
    };
    Kind kind = accepted;
    int take = -1;        // the take written (the replaced one, or the appended one)
    bool variant = false; // a held take was appended before it
    bool capturesAudio = false;
    double best = 1.0, need = 0.0;
    bool disarm = false; // capture ends
    juce::String title, detail;
};

/** Cosine of two templates in double, the product of lengths floored at 1e-9. Any thread. */
double triggerSimilarity (const float* a, const float* b) noexcept;

/** How one slot of the take strip shows a take of the selected pad: how like the rest of its pad
    it is (1 the most alike, 0 the odd one out, 1 for every take while fewer than two or all about
    equally alike) and whether a take of another pad matches it too well. */
struct TakeSlotLook
{
    float consistency = 1.0f;
    bool confusable = false;
};
/** The strip of the pad at index selected (a slot past its takes keeps the defaults); every slot
    is empty for an index that names no pad. Message thread. */
std::array<TakeSlotLook, TriggerPad::maxTakes> takeStripLook (const std::vector<TriggerPad>& pads, int selected);

/** Teaches one hit to the pad (the caller captures the audio of the take the result names and
    republishes unless it was held back). Message thread. */
TriggerTeachResult teachTriggerHit (TriggerPad& pad, TriggerTeachState& state, const TriggerHit& hit);

/** The notice when a pad has all its takes; an Auto pad's default guard follows its guess. Message
    thread. */
TriggerTeachResult finishTriggerPad (TriggerPad& pad);

/** "HH:MM:SS  name take n  db dB  br b  bal x" and CR LF, appended to the teaching log. Any thread. */
juce::String triggerTeachLogLine (const TriggerPad& pad, int take, const juce::Time& when);
/** The engine's newest trigger decision, copied when its counters moved on and agree. Message thread. */
bool readTriggerDecision (const VoiceEngine& engine, std::uint32_t& lastSeq,
                          VoiceEngine::TriggerDiagnosis& out) noexcept;
/** "no template", "FIRED", ... "background" (verdicts clamped to 0..10). Any thread. */
const char* triggerVerdictName (int verdict) noexcept;
/** The status line of a decision and the advice that goes with it (empty for none and FIRED). */
juce::String triggerDecisionReadout (const VoiceEngine::TriggerDiagnosis& d, const juce::String& padName);
juce::String triggerDecisionAdvice (const VoiceEngine::TriggerDiagnosis& d, const juce::String& padName);
/** Appends a line to "trig_diag.log" while that file is below 2 MiB. Message thread. */
void appendTriggerDiagLog (const juce::String& line);

/** Appends a line to "trig_teach.log" in the application data folder; a failed write is ignored.
    Message thread. */
void appendTriggerTeachLog (const juce::String& line);

} // namespace quirkstave
