#pragma once

#include "instruments/SampleData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave
{

/** One modulation route of a pad: a source (0 velocity, 1 pressure, 2 slide, 3 bend) moves a
    target (0 level, 1 pan, 2 tune, 3 cutoff, 4 resonance, 5 attack, 6 hold, 7 decay, 8 sustain,
    9 release) by depth along the target's own scale. */
struct KitRoute
{
    enum Source
    {
        velocitySource = 0,
        pressureSource,
        slideSource,
        bendSource
    };
    enum Target
    {
        levelTarget = 0,
        panTarget,
        tuneTarget,
        cutoffTarget,
        resonanceTarget,
        attackTarget,
        holdTarget,
        decayTarget,
        sustainTarget,
        releaseTarget,
        numTargets
    };

    int source = velocitySource;
    int target = levelTarget;
    float depth = 0.5f;
    bool bipolar = false;
};

/** One pad as the kit edits it. Message thread only. */
struct KitPad
{
    enum PlayMode
    {
        oneShot = 0,
        gate,
        loop
    };
    enum KeyMode
    {
        oneNote = 0,
        acrossKeys
    };
    static constexpr int maxRoutes = 8;

    juce::String name;
    std::uint32_t colour = 0;
    int note = 36;
    juce::String soundFile, missingSoundPath;
    std::shared_ptr<SampleData> sound;
    int regionStart = 0, regionEnd = 0; // 0 / 0: the whole sound
    float level = 0.0f, pan = 0.0f, tune = 0.0f, fine = 0.0f;
    float attack = 0.0f, hold = 0.0f, decay = 2.0f, sustain = 1.0f, release = 0.08f;
    float velocityAmount = 1.0f;
    int playMode = oneShot, chokeGroup = 0, keyMode = oneNote;
    std::vector<KitRoute> routes;
    bool mute = false, solo = false, filterOn = false;
    int filterType = 0;
    float cutoff = 20000.0f, resonance = 0.0f;

    bool hasSound () const noexcept { return sound != nullptr && sound->hasSound (); }
};

/** One pad as the audio thread sees it; never changed after publication. */
struct PublishedPad
{
    const SampleData* sound = nullptr;
    int note = 36;
    float level = 0.0f, pan = 0.0f, tune = 0.0f;
    double attack = 0.0, hold = 0.0, decay = 2.0, sustain = 1.0, release = 0.08;
    float velocityAmount = 1.0f;
    int playMode = 0, chokeGroup = 0, keyMode = 0;
    std::array<KitRoute, KitPad::maxRoutes> routes{};
    int routeCount = 0;
    bool audible = true;
    bool filterActive = false;
    int filterType = 0;
    double cutoff = 20000.0, resonance = 0.0;
};

struct PublishedKit
{
    std::array<PublishedPad, 16> pads;
};

/** The name, note, colour and choke group of each default pad. */
struct DefaultPad
{
    const char* name;
    int note;
    std::uint32_t colour;
    int chokeGroup;
};
const std::array<DefaultPad, 16>& defaultPads () noexcept;

/** A fresh pad with the name, note, colour and choke group of default pad `index` (clamped). */
KitPad defaultKitPad (int index);

/** The region rule: where a pad's region starts and ends in a sound of n frames (an end of 0
    plays to the end). */
struct PadRegion
{
    int start, end;
};
PadRegion padRegionFor (int numSamples, int regionStart, int regionEnd) noexcept;

/** The value of a route target at a normalised position 0..1; other targets give 0. Any thread. */
float kitTargetValue (int target, float position) noexcept;

/** Where a pad's value sits on its target's 0..1 scale. Any thread. */
float kitTargetPosition (int target, double value) noexcept;

} // namespace quirkstave
