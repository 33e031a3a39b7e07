/*
 * Plays one loaded sound file from MIDI, with an editable amplitude envelope and filter. Edits are
 * made under stateLock: a changed sample is a new object swapped into an atomic pointer, and sound
 * settings are mirrored into atomics. The audio side takes no lock; each block it raises a
 * counter, hands the current pointer and settings to the voices, renders up to each channel event,
 * handles the event, then applies gain and clipping. Replaced samples wait until that counter has
 * moved on far enough for no block to be reading them. Channels 2 to 16 each drive one voice, and
 * channel 1 shares the lowest-numbered ones.
 */
#include "instruments/BuiltInSampler.h"
#include "base/BendRange.h"
#include "settings/RegularAudioFile.h"
#include "settings/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace quirkstave
{
namespace
{
// Leaves samples up to 0.8 untouched and bends louder ones towards 1.0. The factors 0.2 and 5
// multiply to a slope of 1 at the join, so the curve has no corner there; an input of 1.0 comes
// out at about 0.952.
float softClip (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 0.8f)
        return x;
    return std::copysign (0.8f + 0.2f * std::tanh (5.0f * (a - 0.8f)), x);
}

// Levels of -59 dB and below give an exact zero, so the quietest setting is real silence; -20 dB
// gives 0.1.
float gainForDb (double dB) noexcept
{
    // Past about +770 dB a float gain is infinite, and silence times it NaN: the largest float
    // sounds the same.
    return dB <= -59.0 ? 0.0f
                       : (float) std::min (std::pow (10.0, dB / 20.0), (double) std::numeric_limits<float>::max ());
}

// Needed before std::clamp, which lets NaN through because every comparison with it is false. An
// infinity also takes the fallback instead of the nearest limit.
double finiteOr (double v, double fallback) noexcept
{
    return std::isfinite (v) ? v : fallback;
}
} // namespace

// Checks the file, its format, rate, length and decoded size in turn, and only then allocates and
// reads. Failure leaves the audio pointer null and a message in error. A file longer than
// maxFrames or maxSeconds is cut short without an error, while one above maxBytes is refused and
// marked tooLarge.
DecodedSound decodeSoundFile (const juce::File& file, int maxFrames, juce::int64 maxBytes, double maxSeconds,
                              int maxChannels)
{
    DecodedSound out;
    const auto name = file.getFileName ();
    if (! isRegularFile (file))
    {
        out.error = "\"" + name + "\" is not a sound file.";
        return out;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    const auto reader = createRegularFileReader (formats, file);
    if (reader == nullptr)
    {
        out.error = "Couldn't read \"" + name + "\" as a WAV, AIFF, FLAC, Ogg or MP3 sound.";
        return out;
    }
    // The rate comes from the file's header and later divides and scales lengths, so it is bounded
    // before use.
    const double rate = reader->sampleRate;
    if (! std::isfinite (rate) || rate < 1000.0 || rate > 1536000.0)
    {
        out.error = "\"" + name + "\" has a sample rate that can't be played.";
        return out;
    }
    const int channels = std::min ((int) reader->numChannels, std::max (1, maxChannels));
    juce::int64 frames = std::min<juce::int64> (reader->lengthInSamples, std::max (0, maxFrames));
    // Ten minutes at 48000 Hz allows 28,800,000 frames. An infinite maxSeconds makes the product
    // infinite, so the comparison fails and the length stays as it was.
    if (maxSeconds * rate < (double) frames)
        frames = (juce::int64) std::max (0.0, maxSeconds * rate);
    if (channels < 1 || frames < 1)
    {
        out.error = "\"" + name + "\" holds no readable audio.";
        return out;
    }
    frames = std::max<juce::int64> (0, frames);
    // Counted in 64 bits and before allocating: 48000 stereo frames take 48000 * 2 * 4 = 384000
    // bytes. The figure is filled in even when the sound is then refused.
    out.bytes = frames * channels * (juce::int64) sizeof (float);
    if (out.bytes > maxBytes)
    {
        out.tooLarge = true;
        out.error = "\"" + name + "\" is too long to load here.";
        return out;
    }
    try
    {
        out.audio = std::make_shared<juce::AudioBuffer<float>> (channels, (int) frames);
    }
    catch (const std::bad_alloc&)
    {
        out.error = "Not enough memory to load \"" + name + "\".";
        return out;
    }
    // In pieces: a read the data cannot give stops the decode before it touches the rest.
    constexpr int piece = 1 << 16;
    for (int done = 0; done < (int) frames; done += piece)
        if (! reader->read (out.audio.get (), done, std::min (piece, (int) frames - done), done, true, channels >= 2))
        {
            // Drops the partly filled buffer, because callers take a non-null audio pointer as
            // success.
            out.audio.reset ();
            out.error = "\"" + name + "\" could not be decoded: it is damaged or holds less audio than it says.";
            return out;
        }
    out.sampleRate = rate;
    return out;
}

// Estimates the pitch by autocorrelation: it compares a stretch of the sound with itself shifted
// by each lag, takes the best-matching lag as the period and turns it into a MIDI note. Sounds
// that are too short, nearly silent or without a clear pitch give 60.
int detectRootNote (const float* x, int numSamples, double rate)
{
    if (x == nullptr || numSamples <= 0 || ! (rate > 0.0))
        return 60;
    const int window = std::min (numSamples, 4096);
    // The lags cover pitches from about 4000 Hz down to 30 Hz; at 44100 Hz that is 11 to 1469. The
    // longest lag also stays within half the window, so at least half of it always overlaps.
    const int smallestLag = std::max (2, (int) (rate / 4000.0));
    const int largestLag = std::min ((int) (rate / 30.0), window / 2);
    if (smallestLag >= largestLag)
        return 60;
    // Starts a quarter of the way in to get past the attack, or earlier when the window would run
    // off the end: 5000 samples start at 904, not 1250.
    const int from = std::max (0, std::min (numSamples - window, numSamples / 4));
    const float* w = x + from;
    double energy = 0.0;
    for (int k = 0; k < window; ++k)
        energy += (double) w[k] * w[k];
    if (energy < 1e-10)
        return 60;

    // Every multiple of the period correlates almost as well as the period itself, and rounding
    // lets a far multiple win by a hair: take the shortest lag that peaks within a whisker of the best.
    std::vector<double> correlation ((size_t) largestLag, -2.0);
    double best = -2.0;
    for (int lag = smallestLag; lag < largestLag; ++lag)
    {
        // Each lag is divided by the energy of its own two overlapping stretches, because the
        // overlap shrinks as the lag grows and raw sums would favour short lags.
        double c = 0.0, e1 = 0.0, e2 = 0.0;
        for (int k = 0; k < window - lag; ++k)
        {
            const double a = w[k], b = w[k + lag];
            c += a * b;
            e1 += a * a;
            e2 += b * b;
        }
        const double norm = std::sqrt (e1 * e2);
        // Silent overlaps keep the initial -2, which lies below any real correlation (-1 to 1), so
        // they cannot win against a measured lag.
        if (norm < 1e-10)
            continue;
        correlation[(size_t) lag] = c / norm;
        best = std::max (best, c / norm);
    }
    int bestLag = -1;
    for (int lag = smallestLag; lag < largestLag && bestLag < 0; ++lag)
    {
        const double r = correlation[(size_t) lag];
        // A lag at either end of the range has only one neighbour to beat. With 0.99 at lag 100
        // and 1.0 at lag 200, lag 100 is taken because it lies within 0.02 of the best.
        const bool peak = (lag == smallestLag || r >= correlation[(size_t) lag - 1])
                          && (lag + 1 == largestLag || r >= correlation[(size_t) lag + 1]);
        if (peak && r >= best - 0.02)
            bestLag = lag;
    }
    best = bestLag >= 0 ? correlation[(size_t) bestLag] : best;
    // Below 0.5 the sound hardly repeats, as with noise, so no pitch is claimed.
    if (bestLag < 0 || best < 0.5)
        return 60;
    // At 44100 Hz a lag of 100 is 441 Hz, which gives 69.04 and rounds to note 69.
    const double note = 12.0 * std::log2 (rate / bestLag / 440.0) + 69.0;
    return std::clamp ((int) std::round (note), 0, 127);
}

//==============================================================================
BuiltInSampler::BuiltInSampler ()
{
    // -1 marks a voice that channel 1 does not hold; it can't collide with a note number, which
    // runs from 0 to 127.
    channelOneNotes.fill (-1);
    for (auto& v : voices)
    {
        v.filter.enabled = true;
        v.filter.type = SynthFilter::lowPass24;
    }
}

// Frees the replaced samples without waiting for the block counter, so no block may be running by
// now. The current sample is never in the retired list as well, since publish takes it out of the
// pointer first.
BuiltInSampler::~BuiltInSampler ()
{
    for (auto& r : retired)
        delete r.item;
    delete currentSample.load ();
}

// Edits a private copy and publishes it, so the audio thread sees either the old sample or the
// finished new one. The lock spans copy and publish; otherwise two edits could start from the same
// original and one would be lost. With no sample loaded the change is dropped.
template <typename Change>
void BuiltInSampler::changeSample (Change&& change)
{
    const juce::ScopedLock sl (stateLock);
    const auto* current = currentSample.load ();
    if (current == nullptr)
        return;
    auto copy = std::make_unique<SampleData> (*current);
    change (*copy);
    publish (copy.release ());
}

// Takes ownership of the replacement, and null means no sample. Call it with stateLock held. The
// exchange comes before the stamp is read, so a block that starts after the stamp can't pick up
// the old pointer.
void BuiltInSampler::publish (SampleData* replacement)
{
    retireSampleData (currentSample.exchange (replacement));
}

void BuiltInSampler::retireSampleData (SampleData* old)
{
    const auto now = blockCounter.load ();
    // Freed here, on the message thread, once the audio thread has started two further blocks.
    retired.erase (std::remove_if (retired.begin (), retired.end (),
                                   [now] (const Retired& r)
                                   {
                                       // A sample stamped at block 10 is kept while the counter
                                       // reads 10 or 11 and freed from 12 on, by when block 10,
                                       // which may have been reading it, is over. While the
                                       // counter stands still, newly retired samples stay.
                                       if (r.stamp + 2 > now)
                                           return false;
                                       delete r.item;
                                       return true;
                                   }),
                   retired.end ());
    if (old != nullptr)
        retired.push_back ({old, now});
}

// Decodes and analyses without the lock, taking it only for short updates, so other users of the
// state don't wait for the disk. On failure the current sample, its path and sampleLoaded are left
// alone.
bool BuiltInSampler::loadSample (const juce::String& path)
{
    // juce::File expects an absolute path, so a relative one becomes an empty File and fails the
    // existence check below.
    const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::String ());
    {
        const juce::ScopedLock sl (stateLock);
        loadNotice.clear ();
    }
    if (path.isEmpty () || ! file.existsAsFile ())
    {
        const juce::ScopedLock sl (stateLock);
        lastLoadError = path.isEmpty () ? "No sound file was given." : "\"" + path + "\" is not a sound file.";
        return false;
    }
    // Every channel is kept with the sound, though only the first two play.
    auto decoded = decodeSoundFile (file, std::numeric_limits<int>::max (), maxDecodedBytes,
                                    std::numeric_limits<double>::infinity (), std::numeric_limits<int>::max ());
    if (decoded.audio == nullptr)
    {
        const juce::ScopedLock sl (stateLock);
        lastLoadError = decoded.error;
        if (decoded.tooLarge)
            loadNotice = "\"" + file.getFileName () + "\" was not loaded: a sample may take at most "
                         + juce::String (maxDecodedBytes >> 20) + " MB once decoded.";
        return false;
    }

    // The new object is still private here, so it can be filled in without the lock. The audio
    // goes in first because the loop end, crossfade and root note are worked out from it.
    auto data = std::make_unique<SampleData> ();
    data->setAudio (std::move (decoded.audio));
    data->sourceSampleRate = decoded.sampleRate;
    data->name = sampleNameFromPath (file.getFullPathName ());
    data->loopMode = SampleData::noLoop;
    data->loopStart = 0;
    data->loopEnd = data->numSamples;
    data->crossfadeLength = 512;
    data->rebuildCrossfade ();
    data->rootNote = detectRootNote (data->left, data->numSamples, data->sourceSampleRate);

    // Path, pointer and flag change under one lock, so snapshot never pairs the new path with the
    // old sample.
    const juce::ScopedLock sl (stateLock);
    samplePath = file.getFullPathName ();
    lastLoadError.clear ();
    publish (data.release ());
    sampleLoaded = true;
    ++loadCount;
    return true;
}

// Publishes null, which the voices receive at the start of the next block. The sound settings stay
// as they are, whereas loop, range and root note go with the sample.
void BuiltInSampler::unloadSample ()
{
    const juce::ScopedLock sl (stateLock);
    samplePath.clear ();
    sampleLoaded = false;
    publish (nullptr);
}

juce::String BuiltInSampler::getLastLoadError () const
{
    const juce::ScopedLock sl (stateLock);
    return lastLoadError;
}

juce::String BuiltInSampler::getLoadNotice () const
{
    const juce::ScopedLock sl (stateLock);
    return loadNotice;
}

juce::String BuiltInSampler::getSampleName () const
{
    const juce::ScopedLock sl (stateLock);
    // Holding stateLock keeps this pointer valid: replacing and freeing samples happens under the
    // same lock.
    const auto* s = currentSample.load ();
    return s != nullptr ? s->name : juce::String ();
}

void BuiltInSampler::setRootNote (int note)
{
    changeSample ([note] (SampleData& s) { s.rootNote = note; });
}

void BuiltInSampler::setLoopMode (int mode)
{
    changeSample (
        [mode] (SampleData& s)
        {
            // The crossfade is rebuilt on the copy, so the new mode and its crossfade reach the
            // audio thread together.
            s.loopMode = mode;
            s.rebuildCrossfade ();
        });
}

void BuiltInSampler::setLoopPoints (int start, int end)
{
    changeSample (
        [start, end] (SampleData& s)
        {
            // Keeps the loop at least one frame long. With 1000 frames, a request for 2000 to 500
            // becomes 999 to 1000.
            const int n = s.numSamples;
            s.loopStart = std::clamp (start, 0, std::max (0, n - 1));
            s.loopEnd = std::max (std::min (end, n), s.loopStart + 1);
            s.rebuildCrossfade ();
        });
}

void BuiltInSampler::setPlayRange (int start, int end)
{
    changeSample (
        [start, end] (SampleData& s)
        {
            // Clamped like the loop points: on a longer sound, -5 to 0 becomes 0 to 1. The loop is
            // untouched, so no crossfade has to be rebuilt.
            const int n = s.numSamples;
            s.playStart = std::clamp (start, 0, std::max (0, n - 1));
            s.playEnd = std::max (std::min (end, n), s.playStart + 1);
        });
}

void BuiltInSampler::setCrossfade (int frames)
{
    changeSample (
        [frames] (SampleData& s)
        {
            // The crossfade may take at most half the loop: a loop from 300 to 1300 allows 500
            // frames. Without a loop it becomes 0.
            const int length = s.hasLoop () ? s.loopEnd - s.loopStart : 0;
            s.crossfadeLength = std::clamp (frames, 0, length / 2);
            s.rebuildCrossfade ();
        });
}

int BuiltInSampler::nearestZeroCrossing (int frame) const
{
    const juce::ScopedLock sl (stateLock);
    const auto* s = currentSample.load ();
    return s != nullptr ? s->nearestZeroCrossing (frame) : frame;
}

//==============================================================================
void BuiltInSampler::storeSound (const Sound& s)
{
    // Call with stateLock held. sound keeps the values as set, for reading back, while live holds
    // what is played: a sustain of 1.5 stays 1.5 here but plays as 1.0. The live fields are
    // separate atomics, so a block may catch some new values beside old ones.
    sound = s;
    live.octave = s.octave;
    live.semitone = s.semitone;
    live.interpolation = s.interpolation;
    live.attack = std::max (s.attack, 0.0);
    live.hold = std::max (s.hold, 0.0);
    live.decay = std::max (s.decay, 0.0);
    live.sustain = std::clamp (s.sustain, 0.0, 1.0);
    live.release = std::max (s.release, 0.0);
    live.filterEnabled = s.filterEnabled;
    live.filterType = s.filterType;
    live.filterCutoff = s.filterCutoff;
    live.filterResonance = s.filterResonance;
    live.filterDrive = s.filterDrive;
    live.filterMix = s.filterMix;
    // Converted here so that the audio thread only multiplies.
    levelGain = gainForDb (s.levelDb);
}

// Generates a setter that copies the whole sound, changes one field and stores it again, all under
// one lock, so simultaneous setters don't undo each other. The expression must refer to the
// parameter as value.
#define QUIRKSTAVE_SOUND_SETTER(name, type, field, expression)                                                         \
    void BuiltInSampler::name (type value)                                                                             \
    {                                                                                                                  \
        const juce::ScopedLock sl (stateLock);                                                                         \
        auto s = sound;                                                                                                \
        s.field = expression;                                                                                          \
        storeSound (s);                                                                                                \
    }

QUIRKSTAVE_SOUND_SETTER (setOctave, int, octave, std::clamp (value, -maxOctave, maxOctave))
QUIRKSTAVE_SOUND_SETTER (setSemitone, int, semitone, std::clamp (value, -maxSemitone, maxSemitone))
QUIRKSTAVE_SOUND_SETTER (setInterpolation, int, interpolation, value)
// An endless level would turn silence into NaN after the gain; any finite one is kept as written.
QUIRKSTAVE_SOUND_SETTER (setLevel, double, levelDb, finiteOr (value, 0.0))
QUIRKSTAVE_SOUND_SETTER (setAttack, double, attack, finiteOr (value, 0.005))
QUIRKSTAVE_SOUND_SETTER (setHold, double, hold, finiteOr (value, 0.0))
QUIRKSTAVE_SOUND_SETTER (setDecay, double, decay, finiteOr (value, 0.1))
QUIRKSTAVE_SOUND_SETTER (setSustain, double, sustain, finiteOr (value, 1.0))
QUIRKSTAVE_SOUND_SETTER (setRelease, double, release, finiteOr (value, 0.05))
QUIRKSTAVE_SOUND_SETTER (setFilterEnabled, bool, filterEnabled, value)
QUIRKSTAVE_SOUND_SETTER (setFilterType, int, filterType, value)
QUIRKSTAVE_SOUND_SETTER (setFilterCutoff, double, filterCutoff, std::clamp (finiteOr (value, 20000.0), 20.0, 20000.0))
QUIRKSTAVE_SOUND_SETTER (setFilterResonance, double, filterResonance, std::clamp (finiteOr (value, 0.0), 0.0, 1.0))
QUIRKSTAVE_SOUND_SETTER (setFilterDrive, double, filterDrive, std::clamp (finiteOr (value, 0.0), 0.0, 1.0))
QUIRKSTAVE_SOUND_SETTER (setFilterMix, double, filterMix, std::clamp (finiteOr (value, 1.0), 0.0, 1.0))

#undef QUIRKSTAVE_SOUND_SETTER

void BuiltInSampler::resetSound ()
{
    const juce::ScopedLock sl (stateLock);
    storeSound (Sound{});
}

BuiltInSampler::Snapshot BuiltInSampler::snapshot () const
{
    const juce::ScopedLock sl (stateLock);
    Snapshot s;
    s.path = samplePath;
    // Without a sample, frames and settings keep their defaults.
    if (const auto* d = currentSample.load ())
    {
        s.frames = d->numSamples;
        // Filled by position, so this order has to match the Settings declaration. The play end is
        // the effective one, not the raw field.
        s.settings = {d->rootNote, d->loopStart,      d->loopEnd, d->playStart, d->effectivePlayEnd (),
                      d->loopMode, d->crossfadeLength};
    }
    s.sound = sound;
    return s;
}

juce::String BuiltInSampler::getSamplePath () const
{
    const juce::ScopedLock sl (stateLock);
    return samplePath;
}

BuiltInSampler::Settings BuiltInSampler::getSettings () const
{
    return snapshot ().settings;
}

BuiltInSampler::Sound BuiltInSampler::getSound () const
{
    const juce::ScopedLock sl (stateLock);
    return sound;
}

size_t BuiltInSampler::getRetiredCount () const
{
    const juce::ScopedLock sl (stateLock);
    return retired.size ();
}

// The ranges are read when a pitch wheel message arrives, so a voice already bent keeps its bend
// until the next one. With a range of 48, a wheel at 12288 gives 0.5 * 48 = 24.
void BuiltInSampler::setBendRanges (int mpe, int mono, bool monoBend) noexcept
{
    bendRange.store (clampBendRange (mpe), std::memory_order_relaxed);
    channelOneBendRange.store (clampBendRange (mono), std::memory_order_relaxed);
    channelOneRangeOn.store (monoBend, std::memory_order_relaxed);
}

//==============================================================================
void BuiltInSampler::prepareToPlay (double sampleRate, int)
{
    // Silences all voices at once and forgets channel 1's held notes. It writes plain voice
    // fields, so it must not overlap a block. The smoothed gain and channel 1's bend carry over.
    for (auto& v : voices)
    {
        v.sampleRate = sampleRate;
        v.level = 0.0;
        v.stage = SampleVoice::idle;
        v.active = false;
        v.filter.prepare (sampleRate);
    }
    channelOneNotes.fill (-1);
}

void BuiltInSampler::applySoundToVoices () noexcept
{
    // Read once per block, so every voice gets the same values and a later change waits for the
    // next block.
    const int oct = live.octave.load (std::memory_order_relaxed), semi = live.semitone.load (std::memory_order_relaxed);
    const int interp = live.interpolation.load (std::memory_order_relaxed);
    const double a = live.attack.load (std::memory_order_relaxed), h = live.hold.load (std::memory_order_relaxed),
                 d = live.decay.load (std::memory_order_relaxed), s = live.sustain.load (std::memory_order_relaxed),
                 r = live.release.load (std::memory_order_relaxed);
    const bool filterOn = live.filterEnabled.load (std::memory_order_relaxed);
    const int type = live.filterType.load (std::memory_order_relaxed);
    const double cutoff = live.filterCutoff.load (std::memory_order_relaxed),
                 resonance = live.filterResonance.load (std::memory_order_relaxed),
                 drive = live.filterDrive.load (std::memory_order_relaxed),
                 mix = live.filterMix.load (std::memory_order_relaxed);
    for (auto& v : voices)
    {
        v.octave = oct;
        v.semitone = semi;
        v.interpolation = interp;
        v.attack = a;
        v.hold = h;
        v.decay = d;
        v.sustain = s;
        v.release = r;
        v.filter.enabled = filterOn;
        v.filter.type = type;
        if (v.cutoff != cutoff)
            v.setCutoff (cutoff);
        v.filter.setResonance (resonance);
        v.filter.setDrive (drive);
        v.filterMix = mix;
    }
}

// Brings one voice up to a sample position. The mark advances even for an inactive voice;
// otherwise a note started at sample 200 would be rendered from the start of the block.
void BuiltInSampler::renderVoiceTo (juce::AudioBuffer<float>& output, int voice, int to) noexcept
{
    auto& from = renderedTo[(size_t) voice];
    if (from >= to)
        return;
    auto& v = voices[(size_t) voice];
    if (v.active)
        v.render (output.getWritePointer (0) + from, output.getWritePointer (1) + from, to - from);
    from = to;
}

void BuiltInSampler::renderAllVoicesTo (juce::AudioBuffer<float>& output, int to) noexcept
{
    for (int v = 0; v < numVoices; ++v)
        renderVoiceTo (output, v, to);
}

void BuiltInSampler::renderBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi) noexcept
{
    output.clear ();
    // Counted before the pointer is read, so a block still using a replaced sample never has a
    // number above that sample's stamp. The pointer is read once and serves the whole block.
    blockCounter.fetch_add (1);
    const SampleData* sample = currentSample.load ();
    for (auto& v : voices)
        v.sample = sample;
    applySoundToVoices ();

    const int length = output.getNumSamples ();
    // Such a buffer stays silent and its events are not handled, but the block has been counted,
    // so replaced samples can still be freed.
    if (output.getNumChannels () < 2 || length <= 0)
        return;

    // A voice renders on until an event that can change it: a channel of its own splits only its
    // own run, channel 1 splits the voices it shares.
    renderedTo.fill (0);
    int position = 0;
    for (const auto metadata : midi)
    {
        // Positions never run backwards or past the block. In a block of 512, an event at 600 is
        // handled at 512, and a note it starts sounds from the first sample of the next block.
        const int end = std::min (length, std::max (metadata.samplePosition, position));
        const auto message = metadata.getMessage ();
        const int status = message.getRawDataSize () > 0 ? message.getRawData ()[0] : 0xf0;
        const int channel = (status & 0x0f) + 1;
        // The voices must be rendered up to the event before it changes them. Channel 5 touches
        // only voice 3, while system messages split nothing.
        if (status >= 0x80 && status < 0xf0)
        {
            if (channel == 1)
                for (int v = 0; v < channelOneVoices; ++v)
                    renderVoiceTo (output, v, end);
            else
                renderVoiceTo (output, channel - 2, end);
        }
        handleMidi (message);
        position = end;
    }
    renderAllVoicesTo (output, length);

    const float target = levelGain.load (std::memory_order_relaxed);
    auto* l = output.getWritePointer (0);
    auto* r = output.getWritePointer (1);
    for (int i = 0; i < length; ++i)
    {
        // Closes about 0.5% of the gap per sample, so a level change glides without a click:
        // roughly 63% is covered after 200 samples, or 4.5 ms at 44100 Hz.
        smoothedGain += (target - smoothedGain) * 0.004999995f;
        l[i] = softClip (l[i] * smoothedGain);
        r[i] = softClip (r[i] * smoothedGain);
    }
}

void BuiltInSampler::handleMidi (const juce::MidiMessage& m) noexcept
{
    if (m.isSysEx () || m.getRawDataSize () < 1 || m.getRawData ()[0] >= 0xf0)
        return;
    const int channel = m.getChannel ();
    if (channel == 1)
    {
        handleChannelOneMidi (m);
        return;
    }
    if (channel < 2 || channel > 16)
        return;
    // Channels 2 to 16 map to voices 0 to 14. Each such channel plays one note at a time, so a
    // note-off releases the voice without comparing note numbers.
    auto& v = voices[(size_t) (channel - 2)];
    const auto release = [&v]
    {
        v.pressureSeen = v.timbreSeen = false;
        if (v.active)
            v.stage = SampleVoice::releaseStage;
    };
    // JUCE reports a note-on with velocity 0 as a note-off, so it takes the release branch.
    if (m.isNoteOn ())
    {
        // Takes the voice away from channel 1 if it held it; otherwise channel 1's later note-off
        // or bend would still act on this new note.
        if (channel - 2 < channelOneVoices)
            channelOneNotes[(size_t) (channel - 2)] = -1;
        v.start (m.getNoteNumber (), m.getVelocity ());
    }
    else if (m.isNoteOff ())
        release ();
    else if (m.isPitchWheel ())
        v.bend = (m.getPitchWheelValue () - 8192) / 8192.0 * bendRange.load (std::memory_order_relaxed);
    else if (m.isChannelPressure ())
    {
        v.pressure = m.getChannelPressureValue () / 127.0;
        v.pressureSeen = true;
    }
    else if (m.isController ())
    {
        const int cc = m.getControllerNumber (), value = m.getControllerValue ();
        // Controller 123 is All Notes Off and gives a normal release; 120 is All Sound Off and
        // asks an active voice for the fast one.
        if (cc == 123)
            release ();
        else if (cc == 120)
        {
            if (v.active)
            {
                v.fastRelease = true;
                v.stage = SampleVoice::releaseStage;
            }
            else
            {
                v.level = 0.0;
                v.stage = SampleVoice::idle;
            }
        }
        else if (cc == 74)
        {
            v.timbre = value / 127.0;
            v.timbreSeen = true;
        }
        else if (cc == 10)
            v.pan = std::clamp (value / 127.0, 0.0, 1.0);
    }
}

void BuiltInSampler::handleChannelOneMidi (const juce::MidiMessage& m) noexcept
{
    // Visits only voices whose channel 1 note is still held, so a released tail no longer follows
    // bend, pressure or controllers.
    const auto forHolding = [this] (auto&& fn)
    {
        for (int i = 0; i < channelOneVoices; ++i)
            if (channelOneNotes[(size_t) i] != -1)
                fn (voices[(size_t) i], i);
    };
    const auto release = [this] (SampleVoice& v, int i)
    {
        v.pressureSeen = v.timbreSeen = false;
        if (v.active)
            v.stage = SampleVoice::releaseStage;
        channelOneNotes[(size_t) i] = -1;
    };

    if (m.isNoteOn ())
    {
        // Takes the highest-numbered idle voice. If none is idle, nextVoice picks one in rotation;
        // its old note number is overwritten below, so that note's later note-off can't cut the
        // new one.
        int chosen = -1;
        for (int i = channelOneVoices - 1; i >= 0 && chosen < 0; --i)
            if (! voices[(size_t) i].active)
                chosen = i;
        if (chosen < 0)
            chosen = nextVoice % channelOneVoices;
        nextVoice = (nextVoice + 1) % channelOneVoices;
        auto& v = voices[(size_t) chosen];
        v.start (m.getNoteNumber (), m.getVelocity ());
        // The wheel is sent only when it moves, so a new note takes over the bend already in
        // force.
        v.bend = channelOneBend;
        channelOneNotes[(size_t) chosen] = m.getNoteNumber ();
    }
    else if (m.isNoteOff ())
    {
        const int note = m.getNoteNumber ();
        // Goes through all slots, since the same note may be held by more than one voice.
        for (int i = 0; i < channelOneVoices; ++i)
            if (channelOneNotes[(size_t) i] == note)
                release (voices[(size_t) i], i);
    }
    else if (m.isPitchWheel ())
    {
        // Channel 1 uses its own range only when that is switched on. With a range of 12, a wheel
        // at 0 gives -12; switched off with a general range of 48, it gives -48.
        const int range = channelOneRangeOn.load (std::memory_order_relaxed)
                              ? channelOneBendRange.load (std::memory_order_relaxed)
                              : bendRange.load (std::memory_order_relaxed);
        channelOneBend = (m.getPitchWheelValue () - 8192) / 8192.0 * range;
        forHolding ([this] (SampleVoice& v, int) { v.bend = channelOneBend; });
    }
    else if (m.isChannelPressure ())
    {
        // Pressure, like pan and timbre below, reaches only the notes held now and is not stored
        // for later ones, unlike the bend.
        const double value = m.getChannelPressureValue () / 127.0;
        forHolding (
            [value] (SampleVoice& v, int)
            {
                v.pressure = value;
                v.pressureSeen = true;
            });
    }
    else if (m.isController ())
    {
        const int cc = m.getControllerNumber ();
        const double value = m.getControllerValue () / 127.0;
        if (cc == 10)
            forHolding ([value] (SampleVoice& v, int) { v.pan = std::clamp (value, 0.0, 1.0); });
        else if (cc == 123)
            forHolding (release);
        else if (cc == 120)
            forHolding (
                [this] (SampleVoice& v, int i)
                {
                    if (v.active)
                    {
                        v.fastRelease = true;
                        v.stage = SampleVoice::releaseStage;
                    }
                    else
                    {
                        v.level = 0.0;
                        v.stage = SampleVoice::idle;
                    }
                    // Frees the slot at once, so later channel 1 messages pass over the voice
                    // while it fades.
                    channelOneNotes[(size_t) i] = -1;
                });
        else if (cc == 74)
            forHolding (
                [value] (SampleVoice& v, int)
                {
                    v.timbre = value;
                    v.timbreSeen = true;
                });
    }
}

} // namespace quirkstave
