#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave
{

/** Turns a mono stream into one analysis frame per hop: levels, clipping, spectral colour, an
    onset strength and the pitch with its clarity. A plain object with fixed buffers: prepare it,
    then push samples from one thread. Nothing allocates after prepare.

    prepare, pushSample, processSamples, analyse and bestCorrelation: the one thread that feeds the
    tracker (the voice analysis thread for the live tracker). The atomic settings: any thread; a
    change takes effect at the next use. */
class PitchTracker
{
public:
    static constexpr int windowSize = 1024;
    static constexpr int ringSize = 2048;

    /** One record per hop. pitchNote above 0 means a pitch was found; jaw, tongue and the vowel
        fields are used only when not negative; startSample + windowSize is the window's end. */
    struct Frame
    {
        std::int64_t startSample = 0;
        float pitchNote = 0.0f;
        float clarity = 0.0f;
        float rms = 0.0f;
        float peak = 0.0f;
        std::int32_t peakIndex = 0;
        float jaw = -1.0f;
        float tongue = -1.0f;
        float brightness = 0.0f;
        float highBandRatio = 0.0f;
        float growl = 0.0f;
        float resonance = -1.0f;
        float punch = 0.0f;
        float punchCentroidHz = 0.0f;
        float clip = 0.0f;
        float f1Hz = -1.0f;
        float f2Hz = -1.0f;
        std::array<float, 16> shape{};
        bool shapeValid = false;
        std::array<float, 16> lateShape{};
        bool lateShapeValid = false;
        float envelopeBalance = 0.5f;
        std::int32_t vowelClass = -1;
        float vowelTongue = -1.0f;
        float vowelJaw = -1.0f;
        float vowelMargin = 0.0f;
        float vowelConfidence = 0.0f;
        float vowelStability = 0.0f;
    };

    PitchTracker ();
    ~PitchTracker ();
    PitchTracker (const PitchTracker&) = delete;
    PitchTracker& operator= (const PitchTracker&) = delete;

    /** Sets the rate and the hop (clamped to 64..1024) and empties the input; levels, spectra and
        the phrase state carry over. Must run before the first sample; allocates. */
    void prepare (double sampleRate, int hop);
    /** Feeds one sample; true when it completed a hop, whose frame is then in `frame`. */
    bool pushSample (float x, Frame& frame) noexcept;
    /** Pushes count samples and appends every frame produced; neither clears nor prepares. */
    void processSamples (const float* samples, int count, std::vector<Frame>& frames);
    /** One hop over the newest windowSize samples; only while the ring holds that many. */
    Frame& analyse (Frame& frame) noexcept;
    /** The largest normalised correlation of this hop's pitch buffer over centre ± radius, at
        least 0; lags beyond the hop's range are computed on demand, 992 and above give 0. */
    float bestCorrelation (int centre, int radius) const noexcept;

    double getSampleRate () const noexcept { return sampleRate; }
    int getHop () const noexcept { return hop; }
    int getMinLag () const noexcept { return minLag; }
    int getMaxLag () const noexcept { return maxLag; }
    /** Samples pushed since prepare. */
    std::int64_t getTotalSamples () const noexcept { return totalSamples; }

    std::atomic<int> levelWindow{1024};     // samples of the rms and peak window, used as 16..1024
    std::atomic<float> clipThreshold{0.7f}; // used as 0.02..0.99
    std::atomic<int> pitchDecimation{1};    // pitch buffer decimation, used as 1..8

private:
    void measureSpectrum (Frame& frame) noexcept;
    void detectPitch (Frame& frame) noexcept;
    void detectPunch (Frame& frame) noexcept;
    double correlationAt (int lag) const noexcept;

    double sampleRate = 44100.0;
    int hop = 256;
    int minLag = 44, maxLag = 630;

    std::array<float, ringSize> inputRing{};
    int inputWrite = 0, inputFill = 0;
    std::int64_t totalSamples = 0;
    int hopCounter = 0;
    std::array<float, ringSize> decimatedRing{};
    int decimatedWrite = 0, decimatedFill = 0, decimationPhase = 0;
    std::array<float, 9> decimationHistory{};

    std::array<float, windowSize> analysisBuffer{}, pitchBuffer{};
    const float* pitchSource = analysisBuffer.data (); // the buffer this hop's pitch reads
    std::unique_ptr<juce::dsp::FFT> fft;
    std::array<float, 2 * windowSize> fftBuffer{};
    std::vector<float> nsdf;
    std::array<float, windowSize / 2 + 1> previousSpectrum{};
    bool hasPreviousSpectrum = false;

    float slowRmsMax = 0.0f, levelEnvelope = 0.0f;
    int loudRun = 999, quietRun = 999, voicedRun = 999, unvoicedRun = 999;

    float fluxRatio = 0.0f, centroidHz = 0.0f;
    int punchState = -1, punchRefractory = 0;
    float punchPeakFlux = 0.0f, punchPeakCentroid = 0.0f, fluxBaseline = 0.0f;

    int hopLo = 2, hopHi = 0; // this hop's lag range
    int previousLag = 0, anchorLag = 0, hopsSinceAnchor = 0;
    double lagRate = 0.0; // the rate the remembered lags count at
    std::array<float, 3> growlHistory{};
    float growlHold = 0.0f;
};

} // namespace quirkstave
