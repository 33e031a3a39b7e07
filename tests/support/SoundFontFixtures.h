#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quirkstave::test
{
/** Writes small SoundFont 2 files for tests: samples, instruments of zones and presets of zones,
    laid out as the format asks (terminal records included). No modulators. */
struct SoundFontFixture
{
    struct Gen
    {
        uint16_t oper;
        int16_t amount;
    };
    static Gen range (uint16_t oper, int lo, int hi) { return {oper, (int16_t) ((lo & 0xff) | ((hi & 0xff) << 8))}; }

    struct Sample
    {
        std::vector<int16_t> data;
        uint32_t rate = 44100;
        uint8_t rootKey = 60;
        int8_t correction = 0;
        uint32_t loopStart = 0, loopEnd = 0; // relative to the sample's first frame
        uint16_t type = 1;                   // mono
    };
    struct Zone
    {
        std::vector<Gen> gens; // without the terminating instrument / sampleID
        int target = -1;       // instrument or sample index; -1 for a global zone
    };
    struct Instrument
    {
        std::string name;
        std::vector<Zone> zones;
    };
    struct Preset
    {
        std::string name;
        uint16_t program = 0, bank = 0;
        std::vector<Zone> zones;
    };

    std::vector<Sample> samples;
    std::vector<Instrument> instruments;
    std::vector<Preset> presets;
    int versionMajor = 2;
    bool withInfo = true, withSm24 = false;
    int pmodBytes = -1; // a chunk size other than the records', for damaged fonts

    std::vector<char> bytes () const;
    juce::File write (const juce::File& file) const;

    /** A one-cycle-looped sine of `period` frames, or a plain sine when looped is false. */
    static Sample sine (int period, int cycles, uint32_t rate, uint8_t root, bool looped = true);
    /** One preset playing one sample over all keys, looping continuously when the sample loops. */
    static SoundFontFixture single (const Sample& s, std::vector<Gen> instrumentGens = {});
};

enum SoundFontGen : uint16_t
{
    genInitialFilterFc = 8,
    genInitialFilterQ = 9,
    genPan = 17,
    genAttackVolEnv = 34,
    genHoldVolEnv = 35,
    genDecayVolEnv = 36,
    genSustainVolEnv = 37,
    genReleaseVolEnv = 38,
    genDelayVolEnv = 33,
    genKeyRange = 43,
    genVelRange = 44,
    genAttenuation = 48,
    genCoarseTune = 51,
    genSampleModes = 54,
    genScaleTuning = 56,
    genExclusiveClass = 57,
    genRootKey = 58,
};
} // namespace quirkstave::test
