#pragma once

#include "voice/DoubleFft.h"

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
    std::atomic<bool> lateShapeEnabled{false};
    std::atomic<float> f1LowHz{250.0f}, f1HighHz{900.0f};  // mapped to jaw 0..1
    std::atomic<float> f2LowHz{700.0f}, f2HighHz{2500.0f}; // mapped to tongue 0..1
    std::atomic<float> vowelBlend{0.8f};
    std::atomic<float> f2PriorLowHz{700.0f}, f2PriorHighHz{2500.0f};
    std::atomic<float> brightnessLow{0.0f}, brightnessHigh{1.0f};

    /** Vowel templates a calibration recorded: unit-length shapes with their vowel's position. */
    struct CalibrationSlot
    {
        std::int32_t count = 0; // 0..16
        std::array<std::array<float, 16>, 16> templates{};
        std::array<float, 16> pitch{}, tongue{}, jaw{};
        std::array<std::int32_t, 16> classId{};
    };
    /** What a front end keeps for the trackers it starts: the ranges and weights above and a
        pending calibration block. Written on the message thread. */
    struct Calibration
    {
        float f1LowHz = 250.0f, f1HighHz = 900.0f, f2LowHz = 700.0f, f2HighHz = 2500.0f;
        float f2PriorLowHz = 700.0f, f2PriorHighHz = 2500.0f;
        float brightnessLow = 0.0f, brightnessHigh = 1.0f;
        float levelWindowMs = 21.0f, clipThreshold = 0.7f, vowelBlend = 0.8f;
        CalibrationSlot pending;
    };
    /** Takes the settings; a pending block with a template fills the inactive slot, which then
        becomes the one matched against. rate: the front end's, 48000 when it has none. Any thread
        but the one feeding the tracker may call it while that one runs. */
    void loadCalibration (const Calibration& calibration, double frontEndRate);
    int getActiveSlot () const noexcept { return activeSlot.load (); }

    /** The formant peak at point i of an envelope of n log-spaced points, refined by a parabola
        through the log powers. */
    static double formantPeakHz (const float* envelope, int n, int i) noexcept;

private:
    void measureSpectrum (Frame& frame) noexcept;
    void detectPitch (Frame& frame) noexcept;
    void detectPunch (Frame& frame) noexcept;
    /** The all-pole envelope and the 16-value shape of this hop; false when the model fails. */
    bool spectralEnvelope (Frame& frame) noexcept;
    void lateEnvelope (Frame& frame) noexcept;
    void matchVowel (Frame& frame) noexcept;
    void trackFormants (Frame& frame) noexcept;
    void resetPhrase () noexcept;
    /** The envelope grid's cosines and sines at this rate; allocates. */
    void prepareEnvelopeGrid ();
    double correlationAt (int lag) const noexcept;
    /** Whether the pitch buffer repeats at least as well at a period shorter than lo that lag is a
        multiple of: a tone above the lag range. */
    bool periodBelowRange (int lag, int lo) const noexcept;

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
    // Planned once here, so that a hop only runs them. Their buffers are aligned as FFTW's SIMD
    // code wants them, so that it reads them in place.
    juce::dsp::FFT spectrumFft{10};
    alignas (16) std::array<float, 2 * windowSize> fftBuffer{};
    std::array<float, windowSize / 2 + 1> spectrumMagnitude{};
    std::array<float, windowSize> hannWindow{};
    // The pitch buffer's products at the lags up to half the window through transforms instead
    // of a product per lag and sample, which took half of each hop. In double, so that every
    // lag's products come out as their plain sum does: JUCE's float pair left them a few float
    // steps off, enough to flip the sign of those near zero. The window's two halves go in as one
    // complex signal, zero-padded to twice their length; the products come back through a real
    // inverse of that length. All sized by prepare.
    DoubleFft lagFft, lagInverseFft;
    std::vector<double> halvesRe, halvesIm, halvesSpectrumRe, halvesSpectrumIm, lagSpectrumRe, lagSpectrumIm,
        lagProducts;
    // The two energy terms of the normalisation at each lag up to half the window: the energy
    // without the last and without the first lag samples.
    std::array<double, windowSize / 2 + 1> lagHead{}, lagTail{};
    bool lagProductsFresh = false; // whether lagProducts are this hop's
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

    // The vocal tract model: smoothed across the hops of a phrase.
    std::array<CalibrationSlot, 2> slots{};
    std::atomic<int> activeSlot{-1};
    std::array<double, 15> smoothedAutocorr{};
    bool haveSmoothedAutocorr = false;
    std::array<float, 128> envelope{};
    // cos and sin of k·w for k = 1..14 at every grid point, as the envelope reads them: all
    // points of k = 1, then all of k = 2, and so on.
    std::vector<double> gridCos, gridSin;
    float envelopeMean = 0.0f;
    int lastClass = -1, classRun = 0;
    std::array<float, 3> jawHistory{-1.0f, -1.0f, -1.0f}, tongueHistory{-1.0f, -1.0f, -1.0f};
    float jawSmoothed = -1.0f, tongueSmoothed = -1.0f;
    int hopsWithoutF2 = 0;
    std::array<float, 5> tongueFallback{};
    int fallbackWrite = 0, fallbackCount = 0;
};

} // namespace quirkstave
