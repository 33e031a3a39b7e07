#pragma once

#include "voice/VoiceEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace quirkstave
{

/** One percussive trigger pad of the voice panel: what it fires and what it was taught. A value;
    the message thread. */
struct TriggerPad
{
    static constexpr int maxTakes = 12;
    static constexpr int templateSize = 32;

    juce::String name;
    int note = 36;
    bool vel = true;
    int type = 0; // 0 Auto, 1 Kick, 2 Snare, 3 Hi-hat, 4 Click, 5 Reject
    float guardMs = 30.0f;
    bool cutSelf = false;
    int takeCount = 0;
    std::array<std::array<float, templateSize>, maxTakes> templates{};
    std::array<float, maxTakes> takeDb{}, takeDbE{}, takeBr{};
    std::array<float, 16> tmpl{};
    int tmplN = 0;
    float simLo = 1.0f;
    std::array<juce::AudioBuffer<float>, maxTakes> takeAudio;
    std::array<bool, maxTakes> takeHasAudio{};
    juce::String sample;
    bool hasSample = false;
    std::array<float, 48> sampleWave{};
};

constexpr int maxTriggerPads = VoiceEngine::maxTriggerPads;

/** "Auto", "Kick", "Snare", "Hi-hat", "Click", "Reject"; out of range gives "Auto". Any thread. */
const char* triggerTypeName (int type) noexcept;
/** The type the takes sound like (0 with fewer than two takes). */
int autoTriggerType (const TriggerPad& pad) noexcept;
/** The pad's type, or its guess when it is Auto; 0 (no guess) for a type outside 0..5. Any thread. */
int effectiveTriggerType (const TriggerPad& pad) noexcept;
/** Kick 45, Snare 40, any other 30 milliseconds. */
float defaultGuardMs (int type) noexcept;
/** (low bands - high bands) / 4 of a template's first 16 values. */
float templateBalance (const float* values) noexcept;
/** A take's linear level in dB, floored at -60. */
float takeLevelDb (float linear) noexcept;

/** The engine's bank for these pads (at most the first 8), as the matcher reads it. Message
    thread; allocates nothing. */
int buildTriggerBank (const std::vector<TriggerPad>& pads, double framePeriodMs,
                      std::array<VoiceEngine::TriggerPad, maxTriggerPads>& bank) noexcept;
/** Builds and hands the bank to the engine, and sets its triggers-active flag: on only when the
    switch is on and a pad has something to match. Message thread. */
void publishTriggerBank (VoiceEngine& engine, const std::vector<TriggerPad>& pads, bool triggersSwitch);

/** Keeps 10 ms before the hit's onset and 50 ms after its tail falls below 2 % of the peak (at
    48 kHz). Message thread. */
void trimTakeAudio (juce::AudioBuffer<float>& take);

/** Take audio stored as 16-bit samples at 22050 Hz in JUCE's base64 form; rate is the playback
    rate (at least 8000). Empty text for an empty take. Message thread. */
juce::String encodeTakeAudio (const juce::AudioBuffer<float>& take, double rate);
/** False with the buffer emptied when the text is not such audio: its byte count must be 2 to
    132,300 (three seconds) and agree with the text's length before anything is allocated. Message
    thread. */
bool decodeTakeAudio (const juce::String& text, juce::AudioBuffer<float>& take, double rate);

/** The pads of a "QVKit" root (its tag in any case), at most 8, or one "Kick" when it has none;
    an empty list when the root is no kit. Message thread. */
std::vector<TriggerPad> readKitPads (const juce::XmlElement& root, double rate);
/** One "Trig" child per pad. Message thread. */
void writeKitTriggers (juce::XmlElement& root, const std::vector<TriggerPad>& pads, double rate);
/** A pad's one-shot sample: the first four seconds of the file, one or two channels, resampled
    to dstRate (44100 when not positive), and its 48-column thumbnail. False, with nothing changed,
    for a folder, a file no basic format reads, a header past 64 channels or 768 kHz, or no audio.
    Message thread. */
bool loadPadSampleAudio (const juce::File& file, double dstRate, juce::AudioBuffer<float>& out,
                         std::array<float, 48>& wave);

/** The pad the panel starts with and a kit without pads gets. Any thread. */
TriggerPad defaultKickPad ();

} // namespace quirkstave
