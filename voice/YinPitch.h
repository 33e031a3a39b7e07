#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace quirkstave::extract
{

/** What the offline pitch tracker is asked for. */
struct YinConfig
{
    double minHz = 30.0;
    double maxHz = 4200.0;
    float candidateThreshold = 0.6f;       // a normalised dip must lie below it
    std::int64_t sampleLimit = 57'600'000; // longer input gives empty evidence
};

struct PitchEvidenceFrame
{
    struct Candidate
    {
        float hz = 0.0f;
        float probability = 0.0f;
    };
    Candidate candidates[4]{};
    int count = 0;
    float confidence = 0.0f;
    float periodicity = 0.0f;
    float windowDb = -120.0f;
    float onset = 0.0f;
    float flatness = 1.0f;
    float hopDb = -120.0f;
    bool shortWindowUsed = false;
};

/** Per hop pitch candidates of a stretch of audio. Frame k's window starts at input sample
    firstFrameStart + k·hop and is centred on sample k·hop. */
struct PitchEvidence
{
    int hop = 0;
    int window = 0;
    int shortWindow = 0; // 0 when the short window is not shorter than the main one
    int centreOffset = 0;
    int latency = 0;
    double sampleRate = 0.0;
    std::int64_t firstFrameStart = 0;
    std::int64_t sampleCount = 0;
    double lowestHz = 0.0;
    double highestHz = 0.0;
    std::string engineTag;
    std::vector<PitchEvidenceFrame> frames;
};

/** The tag of this tracker's evidence. */
inline const char* yinEngineTag () noexcept
{
    return "native-yin/2";
}

/** The offline YIN tracker: two window lengths, a vote over 24 thresholds, a time-domain
    refinement of the best candidate and an energy-rise onset measure. Empty evidence for bad input
    or when cancel is seen set. Reads the input in place and keeps only per-hop values besides it.
    A worker thread; allocates freely. */
PitchEvidence yinTrackPitch (const float* samples, std::int64_t count, double sampleRate, const YinConfig& config,
                             const std::atomic<bool>* cancel);

} // namespace quirkstave::extract
