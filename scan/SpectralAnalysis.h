#pragma once

#include "voice/SpectralSourceContext.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace juce::dsp
{
class FFT;
}

namespace quirkstave::scan
{

/** The analysis grid: quarter semitones from MIDI note 21, 348 bins up to note 108. */
constexpr int spectralBins = 348;
constexpr int maxSpectralColumns = 8192;

struct SpectralPeak
{
    float pitch = 0.0f;      // fractional MIDI note
    float level = 0.0f;      // 0..1 against the strongest peak of its column
    float confidence = 0.0f; // 0..1
};

/** The working record one analysis fills. */
struct SpectralAnalysisResult
{
    std::vector<float> magnitudes; // columns x bins, column after column
    std::vector<float> columnLevels;
    std::vector<SpectralPeak> peaks;
    std::vector<int> peakOffsets; // columns + 1
    std::vector<float> columnPeakLevels;
    int columns = 0;
    double firstBeat = 1e9, lastBeat = -1e9;
    double beatsPerHop = 0.0, beatsPerColumn = 0.0;
};

/** A layer's analysis, immutable once published and read by any thread without locks. */
struct SpectralAnalysisSnapshot
{
    std::vector<float> magnitudes; // each column divided by its own maximum
    std::vector<float> columnLevels;
    std::vector<float> columnPeakLevels;
    int columns = 1;
    int bins = spectralBins;
    double startBeat = 0.0, endBeat = 0.0, audioStartBeat = 0.0, audioEndBeat = 0.0;
    double beatsPerColumn = 0.0, bpm = 120.0;
    int generation = 0;
    std::vector<SpectralPeak> peaks;
    std::vector<int> peakOffsets;
    std::shared_ptr<const SpectralSourceContext> source;

    bool hasPeaks () const noexcept { return ! peaks.empty () && (int) peakOffsets.size () == columns + 1; }
};

/** FFT size and order of an FFT detail choice (5 is the five-size blend, based on 4096). */
int fftSizeForDetail (int detail) noexcept;
int fftOrderForDetail (int detail) noexcept;
/** Hop for an FFT size and an overlap choice: 1 half, 3 an eighth, 4 a sixteenth, else a quarter. */
int hopForOverlap (int fftSize, int overlap) noexcept;

/** JUCE's real transforms the analyses run, one per size (2^0 to 2^20 points), each planned when
    first asked for and kept while any holder of the set lives; a scanned layer holds it through a
    juce::SharedResourcePointer, so its rescans and fine views plan nothing. A transform is const
    and safe to run from several threads at once. Any thread. */
class SpectralTransforms
{
public:
    SpectralTransforms ();
    ~SpectralTransforms ();
    /** The transform of 2^order points, null outside 0..20; throws std::bad_alloc. */
    const juce::dsp::FFT* forOrder (int order);

private:
    std::mutex lock;
    std::array<std::unique_ptr<const juce::dsp::FFT>, 21> transforms;
};

/** Progress of a long analysis, 0..1; called on the thread that analyses. */
using SpectralProgress = std::function<void (float)>;

/** The analysis core: a reassigned FFT of samples [0, count) into the result's pitch-by-time
    cells and peaks, timed by the context's tempo, offset and tuning. sampleOffset places the
    samples inside the source. False when cancel became true or memory ran out. Any thread. */
bool analyseRange (const float* samples, int count, double sampleRate, double projectBpm, double startBeat, int fftSize,
                   int fftOrder, int hop, SpectralAnalysisResult& result, std::int64_t sampleOffset,
                   const std::atomic<bool>& cancel, const SpectralSourceContext& timing,
                   const SpectralProgress& progress = {}, float progressBase = 0.0f, float progressSpan = 0.0f);

/** The five-size analysis (512 to 8192) combined onto the grid of the one with most columns.
    Any thread. */
bool analyseBlend (const float* samples, int count, const SpectralSourceContext& context,
                   SpectralAnalysisResult& result, const std::atomic<bool>& cancel,
                   const SpectralProgress& progress = {});

/** A copy of samples stretched in time by ratio (grains of 2048 at hop 512, aligned by
    cross-correlation), or a plain copy where a stretch does not apply; empty when cancelled.
    Any thread. */
std::vector<float> timeStretchWsola (const std::vector<float>& samples, double ratio, const std::atomic<bool>& cancel);

/** The level-weighted median of the columns' loudest bins (columns at least 5 % of the loudest),
    as a MIDI pitch; -1 when no column qualifies. Any thread. */
double spectralCentrePitch (const SpectralAnalysisResult& result) noexcept;

} // namespace quirkstave::scan
