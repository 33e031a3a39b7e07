#pragma once

#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <vector>

namespace quirkstave
{

/** A point of a voice curve pad: x and y 0..1 and the bend of the segment it starts. */
struct VoicePadPoint
{
    float x = 0.0f, y = 0.0f, bend = 0.0f;
};

/** What the voice panel shows that the engine does not hold. The editor keeps one across every
    rebuild of the panel; each new panel reads it. Message thread. */
struct VoicePanelState
{
    static constexpr int numPads = 12; // the dynamics pad, then the routes' pads

    float cardAudio = 1.75f, cardVowel = 0.7f, cardPitch = 1.05f;
    int stripExtra = 0;
    bool stripPinned = false;
    /** 0 the dynamics pad, then 1 + route index. An empty list lets the pad keep its own
        default curve. */
    std::array<std::vector<VoicePadPoint>, numPads> pads;
    std::vector<int> routeSlots; // route indices 0..10 in row order, each once
    int exprSpacingMs = 15;
    std::array<int, VoiceEngine::numRoutes> routeSpacingMs{}; // 0: follow exprSpacingMs
    int style = 1, scale = 1, curvePreset = 1, scaleSel = 1;
    bool flatNotes = false, anchorQuiet = true, gateSame = true;
    bool recNotes = true, recExpr = true, recTrigs = true;
    bool monNotes = true, monExpr = true, monTrigs = true;
    bool scan = false, previewMonitor = false, previewPlayback = true;
    bool voiceTrace = true; // the roll's live trace of the sung note
};

/** Leading blanks, a sign, then digits up to the first other character; no digits give 0.
    Values past the int range saturate. Any thread. */
int parseDecimalInt (const juce::String& text) noexcept;
/** True when the text, after leading blanks, starts with 1, t, T, y or Y. Any thread. */
bool parsePresetBool (const juce::String& text) noexcept;

/** Route rows from "4,2,9": indices 0..10 in order, repeats and others skipped. Any thread. */
std::vector<int> parseRouteSlots (const juce::String& text);
/** "4,2,9"; empty for no rows. Any thread. */
juce::String routeSlotsText (const std::vector<int>& slots);
/** The eleven per-route spacings joined by ",". Any thread. */
juce::String routeSpacingText (const std::array<int, VoiceEngine::numRoutes>& spacing);
/** A sketch's restored spacing text: the first min(count, 11) tokens, unclamped; later routes
    keep their values. Any thread. */
void applyRestoredSpacing (const juce::String& text, std::array<int, VoiceEngine::numRoutes>& spacing);
/** The panel's formant-scale field: a number clamped to 0.25..4 (text that is no number gives
    0.25). Any thread. */
float parseFormantScale (const juce::String& text) noexcept;

/** The whole preset of the present settings: engine and recorder read by atomic loads.
    Message thread. */
std::unique_ptr<juce::XmlElement> makeVoicePresetXml (const VoiceEngine& engine, const InputRecorder& recorder,
                                                      const VoicePanelState& state);

/** What reading a preset found besides the values it stored. */
struct VoicePresetRead
{
    bool engineRead = false; // the route rows and spacings changed: mirror them into the sketch
    bool uiRead = false;
    bool previewMonitor = false; // the file's live-preview choice (the state's own when it has none)
};

/** Applies a "QVVoicePreset" root in the reading order: engine, recorder (auto-gain then off),
    UI, pads, layout. Missing elements and attributes keep what was there; ranges are clamped.
    The state's previewMonitor is left for the caller, which decides (quiet loads keep it).
    Message thread. */
VoicePresetRead applyVoicePresetXml (const juce::XmlElement& root, VoiceEngine& engine, InputRecorder& recorder,
                                     VoicePanelState& state);

/** The most a preset, profile or kit file may be; larger files are not read. */
constexpr juce::int64 maxVoiceSetupFileBytes = 4 * 1024 * 1024;

/** Reads an XML file from outside: refused (null) when missing, empty, larger than maxBytes,
    short-read, too deeply nested, holding declarations the checked reader refuses, or not XML.
    Message thread (or any thread that owns the file). */
std::unique_ptr<juce::XmlElement> readVoiceSetupXml (const juce::File& file,
                                                     juce::int64 maxBytes = maxVoiceSetupFileBytes);
/** Writes the element in the XML library's default text form through a temporary file, so a
    failed write never leaves half a file over a good one. Message thread. */
bool writeVoiceSetupXml (const juce::File& file, const juce::XmlElement& root);

/** The file name without its extension, as notices show it. Any thread. */
juce::String voiceSetupDisplayName (const juce::File& file);

} // namespace quirkstave
