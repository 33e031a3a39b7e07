/*
 * Turns MIDI into stereo audio: each block is rendered in spans between events, passed through the
 * master effects, then scaled and soft clipped. The message thread edits plain records (LFOs,
 * routes, effect chains) and hands them over as whole snapshots, which a block holds until it
 * ends. Single settings cross as separate values that the voices read from a shared settings
 * object. Wavetables cross through one pending pointer per oscillator, adopted at the start of a
 * block, and a sequence counter tells the message thread when unused tables may be freed. Voices
 * serve channel 1 as a pool and the other channels one by one, so the two uses overlap.
 */
#include "instruments/BuiltInSynth.h"
#include "base/BendRange.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quirkstave
{

namespace
{
// Used for values that stand alone. The wavetable and reverb pointers use stronger orders, because
// whoever reads the pointer must also see the finished object behind it.
constexpr auto relaxed = std::memory_order_relaxed;
constexpr double pi = 3.14159265358979323846;

// Converts decibels to a linear factor, with -59 dB and below treated as full silence. For
// example, 0 dB gives 1.0, -8 dB gives about 0.398, and -59 dB gives 0 instead of about 0.001.
float gainOfDb (float dB) noexcept
{
    return dB <= -59.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}
} // namespace

// Leaves samples up to 0.8 untouched and bends the rest towards 1.0 with tanh. The factors 0.2 and
// 5 multiply to a slope of 1 at the knee, so the curve has no corner there. An input of 1.0 gives
// 0.8 + 0.2 * tanh (1), about 0.952, and the sign is kept.
float BuiltInSynth::softClip (float x) noexcept
{
    const float m = std::abs (x);
    if (m <= 0.8f)
        return x;
    return std::copysign (0.8f + 0.2f * std::tanh ((m - 0.8f) * 5.0f), x);
}

// Gives every voice its settings and sub tables before any wavetable is installed, then adopts the
// tables itself, since no block has run yet that could do so. The LFO rates and the first
// modulation snapshot follow, so the first block already finds both.
BuiltInSynth::BuiltInSynth ()
    : basicTables{makeSineTable (), makeSawTable (), makeTriangleTable (), makeSquareTable (), makePulseTable (0.25)}
{
    channel1Note.fill (-1);
    sendLeft.assign ((size_t) sendCapacity, 0.0f);
    sendRight.assign ((size_t) sendCapacity, 0.0f);
    for (auto& r : reverbs)
        r.store (nullptr);
    // The points live in the message-side records; the audio thread only sees the tables
    // pushModRoutes builds from them.
    for (auto& lfo : lfoRecords)
        lfo.points = SynthLfoSettings::defaultPoints ();

    settings.osc[0].phaseRandom = 1.0;
    settings.osc[1].enabled = false;
    settings.osc[1].waveform = 1;

    // Four of the five basic tables serve the sub oscillator, which matches the 0 to 3 range that
    // setSub allows for its shape.
    const std::array<const Wavetable*, 4> subTables{&basicTables[0], &basicTables[1], &basicTables[2], &basicTables[3]};
    // Each voice gets another number from this recurrence, whose unsigned overflow wraps by
    // definition. prepareToPlay starts from the same value, so a voice receives the same identity
    // each time.
    std::uint32_t identity = 0x9e3779b9u;
    for (auto& v : voices)
    {
        v.bind (&settings, subTables);
        v.prepare (sampleRate, identity);
        identity = identity * 2654435761u + 12345u;
    }
    fxSmoothing = effectSmoothingCoefficients (sampleRate);

    installWavetable (0, &basicTables[0], nullptr);
    loadFactoryWavetable (9, 0);
    settings.osc[0].wtPosition = 0.0;
    installWavetable (1, &basicTables[1], nullptr);
    // Passes the tables to the voices now instead of waiting for renderBlock, so they have one
    // before the first note.
    adoptPendingWavetables ();
    rebuildLfos ();
    pushModRoutes ();
}

BuiltInSynth::~BuiltInSynth () = default;

// Resets the playing state for a new rate, with 44100 standing in for a rate that is zero,
// negative or not finite. It writes voices, reverbs and plain members that renderBlock uses, so it
// must not overlap a block.
void BuiltInSynth::prepareToPlay (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    fxSmoothing = effectSmoothingCoefficients (sampleRate);
    // Reverbs made earlier survive a rate change and are only prepared again; positions that never
    // held one are still null.
    for (auto& owner : reverbOwners)
        if (owner != nullptr)
            owner->prepare (sampleRate);
    std::uint32_t identity = 0x9e3779b9u;
    for (auto& v : voices)
    {
        v.prepare (sampleRate, identity);
        identity = identity * 2654435761u + 12345u;
    }
    channel1Note.fill (-1);
    heldNotes.fill (0);
    // Clearing the slot states together with masterRanBefore keeps effect offsets held from before
    // the reset out of the next block.
    for (auto& m : master)
        m = MasterSlotState{};
    masterRanBefore = false;
    adoptPendingWavetables ();
}

//==============================================================================
void BuiltInSynth::setPitchBendRange (int semitones) noexcept
{
    // Read when a bend message arrives on channels 2 to 16, so a bend already applied keeps its
    // old size until the next message. Channel 1 uses channel1BendRange instead.
    mpeBendRange.store ((double) clampBendRange (semitones), relaxed);
}

// A tempo that is not finite or not positive leaves the previous one in force. Only the number is
// stored here; synced LFO speeds follow when rebuildLfos runs.
void BuiltInSynth::setTempoBpm (double bpm) noexcept
{
    if (std::isfinite (bpm) && bpm > 0.0)
        settings.tempoBpm.store (bpm, relaxed);
}

// Works out each LFO's speed in cycles per second, either from its own rate or from tempo and
// division. At 120 bpm, a division lasting 4 beats per cycle gives (120 / 60) / 4 = 0.5.
void BuiltInSynth::rebuildLfos () noexcept
{
    const double tempo = settings.tempoBpm.load (relaxed);
    for (auto& l : settings.lfos)
    {
        double rate = l.sync.load (relaxed) ? (tempo / 60.0) / lfoBeatsPerCycle (l.division.load (relaxed))
                                            : l.rateHz.load (relaxed);
        // The negated comparison also catches NaN, which a plain rate <= 0.0 would let through.
        // Such an LFO stands still.
        if (! (rate > 0.0) || ! std::isfinite (rate))
            rate = 0.0;
        l.cyclesPerSecond.store (rate, relaxed);
    }
}

//==============================================================================
void BuiltInSynth::adoptPendingWavetables () noexcept
{
    // Odd while a taken table is on its way to the voices: it is then neither pending nor live,
    // and the message thread must not free it.
    adoptSequence.fetch_add (1);
    for (int o = 0; o < 2; ++o)
    {
        auto& slot = tables[(size_t) o];
        // The exchange empties the slot, so a table is adopted once and a null means nothing new
        // was installed since the last block.
        if (const auto* t = slot.pending.exchange (nullptr))
        {
            // An optional hook that runs at the one moment when the table is in neither pending
            // nor live, the state that the odd sequence number announces.
            if (handOverSeam != nullptr)
                handOverSeam (*this);
            for (auto& v : voices)
                v.setTable (o, t);
            // Blends kept from the former table must not be used with the new one.
            blendedFrames.clear ();
            // Stored after the voices have switched. Until then the old table is still marked live
            // and therefore kept.
            slot.live.store (t);
        }
    }
    // Back to an even number: from here, each table in use can be found again through installed,
    // pending or live.
    adoptSequence.fetch_add (1);
}

// Message-side entry for every table change. Any oscillator number above 0 means the second one.
// Basic tables come with a null owner because they are members of the synth; all others must bring
// their owner so they outlive their use by the voices.
void BuiltInSynth::installWavetable (int oscillator, const Wavetable* table, std::shared_ptr<const Wavetable> owned)
{
    auto& slot = tables[(size_t) (oscillator > 0 ? 1 : 0)];
    // The owner is stored before the pointer is published below, so the audio thread cannot pick
    // up a table nobody holds. The search avoids a second entry when a cached factory table is
    // installed again.
    if (owned != nullptr
        && std::find (retainedWavetables.begin (), retainedWavetables.end (), owned) == retainedWavetables.end ())
        retainedWavetables.push_back (std::move (owned));
    slot.installed = table;
    // Replaces a table still waiting for adoption. That one never reached the voices and can be
    // freed by the release that follows.
    slot.pending.exchange (table);
    releaseRetainedWavetables ();
}

// Drops the owners of tables that no oscillator has installed, pending or live. Called after every
// install, so a table passed over now gets another chance at the next one.
void BuiltInSynth::releaseRetainedWavetables ()
{
    // A table the voices may read is installed, pending or live, except while the audio thread
    // hands one over; a hand-over during these reads leaves everything for the next install.
    // Tables never adopted still go at once, so installs without a running block do not pile up.
    const auto before = adoptSequence.load ();
    const auto* liveA = tables[0].live.load ();
    const auto* liveB = tables[1].live.load ();
    const auto* pendingA = tables[0].pending.load ();
    const auto* pendingB = tables[1].pending.load ();
    // An odd start means a hand-over was under way, and a changed number means one began or ended
    // during the reads. If the count goes from 4 to 5 meanwhile, the pointers above may miss the
    // moving table, so nothing is freed.
    if ((before & 1u) != 0 || adoptSequence.load () != before)
        return;
    retainedWavetables.erase (std::remove_if (retainedWavetables.begin (), retainedWavetables.end (),
                                              [&] (const std::shared_ptr<const Wavetable>& t)
                                              {
                                                  // Only the reference held here is dropped. A factory
                                                  // table lives on while its slot still caches it.
                                                  const auto* p = t.get ();
                                                  return p != tables[0].installed && p != tables[1].installed
                                                         && p != liveA && p != liveB && p != pendingA && p != pendingB;
                                              }),
                              retainedWavetables.end ());
}

// Selects a factory table by a clamped index and marks the source as kind 1; kind 0 is a basic
// shape and kind 2 a user table.
void BuiltInSynth::loadFactoryWavetable (int index, int oscillator)
{
    index = juce::jlimit (0, numFactoryWavetables - 1, index);
    auto& o = osc (oscillator);
    o.sourceKind = 1;
    o.factoryIndex = index;
    auto& slot = tables[(size_t) (oscillator > 0 ? 1 : 0)];

    // Each oscillator remembers its last factory table, so returning to it from a basic shape
    // needs no rebuild. Overwriting the cache does not free a table still being played, because
    // retainedWavetables has its own reference.
    if (slot.factory == nullptr || slot.factoryIndex != index)
    {
        slot.factory = makeSharedWavetable (buildFactoryWavetable (index));
        slot.factoryIndex = index;
    }

    installWavetable (oscillator, slot.factory.get (), slot.factory);
}

// Input shorter than one frame is ignored before anything changes, so the previous table and
// source kind remain.
void BuiltInSynth::setUserWavetable (const std::vector<float>& samples, const std::string& name, int oscillator)
{
    if (samples.size () < (size_t) Wavetable::frameSize)
        return;
    osc (oscillator).sourceKind = 2;
    auto table = makeSharedWavetable (buildWavetableFromFrames (samples, name));
    // Taken before the move on purpose: argument evaluation order is not fixed, so calling get ()
    // beside std::move in the same call could yield null.
    const auto* raw = table.get ();
    installWavetable (oscillator, raw, std::move (table));
}

// Reports what the message thread chose last, which the voices may not have adopted yet.
const Wavetable* BuiltInSynth::installedWavetable (int oscillator) const noexcept
{
    return tables[(size_t) (oscillator > 0 ? 1 : 0)].installed;
}

std::string BuiltInSynth::waveName (int oscillator) const
{
    const auto& o = osc (oscillator);
    const int kind = o.sourceKind.load (relaxed);
    if (kind == 1 || kind == 2)
    {
        const auto* t = installedWavetable (oscillator);
        return t != nullptr ? t->name : std::string ();
    }
    return basicShapeName (o.waveform.load (relaxed));
}

// The reference points into the installed table, so it should not be kept across a later install.
// For other sources it refers to a static empty vector, which makes returning a reference
// possible.
const std::vector<float>& BuiltInSynth::userWavetableFrames (int oscillator) const
{
    static const std::vector<float> none;
    const auto* t = installedWavetable (oscillator);
    if (osc (oscillator).sourceKind.load (relaxed) == 2 && t != nullptr)
        return t->sourceFrames;
    return none;
}

//==============================================================================
void BuiltInSynth::setWaveform (int shape, int oscillator)
{
    auto& o = osc (oscillator);
    o.waveform = shape;
    o.sourceKind = 0;
    // Shapes outside 1 to 4 play table 0, while the stored waveform keeps the number as it was
    // given.
    const int index = shape >= 1 && shape <= 4 ? shape : 0;
    installWavetable (oscillator, &basicTables[(size_t) index], nullptr);
}

void BuiltInSynth::setWavetablePosition (double v, int o) noexcept
{
    osc (o).wtPosition = clampedOr (v, 0.0, 1.0, 0.0);
}
void BuiltInSynth::setWavetableSpread (double v, int o) noexcept
{
    osc (o).wtSpread = clampedOr (v, 0.0, 1.0, 0.0);
}

// Like the setters below that also end in requestLayout, this stores the value first and asks
// second, so whoever answers the request finds the new value.
void BuiltInSynth::setUnison (int count, int o) noexcept
{
    osc (o).unisonCount = juce::jlimit (1, 16, count);
    osc (o).requestLayout ();
}

void BuiltInSynth::setDetune (double cents, int o) noexcept
{
    // Only finiteness is checked here; the number of cents has no upper or lower limit.
    osc (o).detuneCents = std::isfinite (cents) ? cents : 25.0;
    osc (o).requestLayout ();
}

void BuiltInSynth::setBlend (double v, int o) noexcept
{
    osc (o).blend = clampedOr (v, 0.0, 1.0, 0.75);
    osc (o).requestLayout ();
}

void BuiltInSynth::setWidth (double v, int o) noexcept
{
    osc (o).width = clampedOr (v, 0.0, 1.0, 1.0);
    osc (o).requestLayout ();
}

void BuiltInSynth::setUnisonMode (int mode, int o) noexcept
{
    osc (o).unisonMode = juce::jlimit (0, 3, mode);
    osc (o).requestLayout ();
}

void BuiltInSynth::setUnisonStack (int stack, int o) noexcept
{
    osc (o).stackMode = juce::jlimit (0, 8, stack);
    osc (o).requestLayout ();
}

void BuiltInSynth::setOscillatorPhaseRandom (double v, int o) noexcept
{
    // The fallback differs by oscillator: 1.0 for the first, as the constructor sets it, and 0.0
    // for the second.
    osc (o).phaseRandom = clampedOr (v, 0.0, 1.0, o > 0 ? 0.0 : 1.0);
    osc (o).requestLayout ();
}

void BuiltInSynth::setOscillatorPhase (double v, int o) noexcept
{
    osc (o).phase = clampedOr (v, 0.0, 1.0, 0.0);
    osc (o).requestLayout ();
}

void BuiltInSynth::setOscillatorFalloff (double v, int o) noexcept
{
    osc (o).falloff = clampedOr (v, 0.0, 1.0, 0.0);
    osc (o).requestLayout ();
}

void BuiltInSynth::setOscillatorEnabled (bool on, int o) noexcept
{
    osc (o).enabled = on;
}
void BuiltInSynth::setOscillatorLevel (double v, int o) noexcept
{
    osc (o).level = clampedOr (v, 0.0, 1.0, 1.0);
}
void BuiltInSynth::setOscillatorPan (double v, int o) noexcept
{
    osc (o).pan = clampedOr (v, -1.0, 1.0, 0.0);
}

// Sets the three tuning parts together, each with its own limit. The fine part is in cents:
// soundingOffsetSemitones divides it by 100, so 50 counts as half a semitone.
void BuiltInSynth::setOscillatorTuning (int o, int octaves, int semitones, double fine) noexcept
{
    osc (o).octave = juce::jlimit (-4, 4, octaves);
    osc (o).semitone = juce::jlimit (-12, 12, semitones);
    osc (o).fine = clampedOr (fine, -100.0, 100.0, 0.0);
}

void BuiltInSynth::setShapeMode (int mode, int o) noexcept
{
    osc (o).shapeMode = juce::jlimit (0, 6, mode);
}
void BuiltInSynth::setShapeAmount (double v, int o) noexcept
{
    osc (o).shapeAmount = clampedOr (v, 0.0, 1.0, 0.0);
}
void BuiltInSynth::setCrossMode (int mode, int o) noexcept
{
    osc (o).crossMode = juce::jlimit (0, 4, mode);
}
void BuiltInSynth::setCrossAmount (double v, int o) noexcept
{
    osc (o).crossAmount = clampedOr (v, 0.0, 1.0, 0.0);
}

void BuiltInSynth::setSub (bool on, int shape, int octaveNumber, double level) noexcept
{
    settings.subShape = juce::jlimit (0, 3, shape);
    settings.subOctave = juce::jlimit (-4, 2, octaveNumber);
    settings.subLevel = clampedOr (level, 0.0, 1.0, 0.5);
    // Written last, so that switching the sub on comes after the shape, octave and level it is to
    // sound with. setNoise keeps the same order.
    settings.subEnabled = on;
}

void BuiltInSynth::setSubPan (double v) noexcept
{
    settings.subPan = clampedOr (v, -1.0, 1.0, 0.0);
}

void BuiltInSynth::setNoise (bool on, int colour, double level) noexcept
{
    settings.noiseColour = juce::jlimit (0, 3, colour);
    settings.noiseLevel = clampedOr (level, 0.0, 1.0, 0.3);
    settings.noiseEnabled = on;
}

void BuiltInSynth::setNoisePan (double v) noexcept
{
    settings.noisePan = clampedOr (v, -1.0, 1.0, 0.0);
}
void BuiltInSynth::setFilterRoute (int mask) noexcept
{
    // Keeps the lowest four bits and drops the rest, so 18 becomes 2.
    settings.filterRoute = mask & 15;
}

void BuiltInSynth::setPhase (double v) noexcept
{
    settings.phase = clampedOr (v, 0.0, 1.0, 0.0);
}
void BuiltInSynth::setPhaseRandom (double v) noexcept
{
    settings.phaseRandom = clampedOr (v, 0.0, 1.0, 1.0);
}
void BuiltInSynth::setOctave (int v) noexcept
{
    settings.octave = juce::jlimit (-3, 3, v);
}
void BuiltInSynth::setSemitone (int v) noexcept
{
    settings.semitone = juce::jlimit (-24, 24, v);
}
void BuiltInSynth::setTuning (double hz) noexcept
{
    settings.tuning = clampedOr (hz, 400.0, 480.0, 440.0);
}
void BuiltInSynth::setGlide (double s) noexcept
{
    settings.glide = clampedOr (s, 0.0, 2.0, 0.0);
}
void BuiltInSynth::setPan (double v) noexcept
{
    settings.pan = clampedOr (v, -1.0, 1.0, 0.0);
}

// Sets the target that renderBlock glides towards, so a change does not jump. A level that is not
// finite becomes -8 dB; a finite one is stored without limits, though gainOfDb turns -59 and below
// into silence.
void BuiltInSynth::setLevel (float dB) noexcept
{
    if (! std::isfinite (dB))
        dB = -8.0f;
    outputLevelDb.store (dB, relaxed);
    targetGain.exchange (gainOfDb (dB));
}

namespace
{
// Replaces NaN and infinities but does not limit the range. The amplitude envelope setters below
// therefore pass on negative or very large values as given, while the filter envelope times are
// also clamped at 0.
double finiteOr (double v, double fallback) noexcept
{
    return std::isfinite (v) ? v : fallback;
}
} // namespace

void BuiltInSynth::setAttack (double s) noexcept
{
    settings.attack = finiteOr (s, 0.005);
}
void BuiltInSynth::setHold (double s) noexcept
{
    settings.hold = finiteOr (s, 0.0);
}
void BuiltInSynth::setDecay (double s) noexcept
{
    settings.decay = finiteOr (s, 0.1);
}
void BuiltInSynth::setSustain (double v) noexcept
{
    settings.sustain = finiteOr (v, 0.7);
}
void BuiltInSynth::setRelease (double s) noexcept
{
    settings.release = finiteOr (s, 0.05);
}
void BuiltInSynth::setReleaseCurve (double e) noexcept
{
    settings.releaseCurve = clampedOr (e, 0.5, 8.0, 5.0);
}
void BuiltInSynth::setFilterEnabled (bool on) noexcept
{
    settings.filterEnabled = on;
}
void BuiltInSynth::setFilterType (int type) noexcept
{
    settings.filterType = type;
}
void BuiltInSynth::setFilterCutoff (double hz) noexcept
{
    settings.cutoff = clampedOr (hz, 20.0, 20000.0, 20000.0);
}
void BuiltInSynth::setFilterResonance (double v) noexcept
{
    settings.resonance = clampedOr (v, 0.0, 1.0, 0.0);
}
void BuiltInSynth::setFilterDrive (double v) noexcept
{
    settings.drive = clampedOr (v, 0.0, 1.0, 0.0);
}
void BuiltInSynth::setFilterMix (double v) noexcept
{
    settings.filterMix = clampedOr (v, 0.0, 1.0, 1.0);
}
void BuiltInSynth::setFilterKeyTrack (double v) noexcept
{
    settings.keyTrack = clampedOr (v, 0.0, 1.0, 0.0);
}
void BuiltInSynth::setPressureToCutoff (double v) noexcept
{
    settings.pressureToCutoff = clampedOr (v, 0.0, 1.0, 0.0);
}
void BuiltInSynth::setSlideToCutoff (double v) noexcept
{
    settings.slideToCutoff = clampedOr (v, 0.0, 1.0, 0.0);
}
void BuiltInSynth::setVelocityToCutoff (double v) noexcept
{
    settings.velocityToCutoff = clampedOr (v, 0.0, 4.0, 0.0);
}
void BuiltInSynth::setVelocityAmount (double v) noexcept
{
    settings.velocityAmount = clampedOr (v, 0.0, 1.0, 1.0);
}
void BuiltInSynth::setVelocityCurve (double e) noexcept
{
    settings.velocityCurve = clampedOr (e, 0.3, 3.5, 1.0);
}
void BuiltInSynth::setPressureCurve (double e) noexcept
{
    settings.pressureCurve = clampedOr (e, 0.3, 3.5, 1.0);
}
void BuiltInSynth::setSlideCurve (double e) noexcept
{
    settings.slideCurve = clampedOr (e, 0.3, 3.5, 1.0);
}
void BuiltInSynth::setFilterEnvAmount (double v) noexcept
{
    settings.filterEnvAmount = clampedOr (v, -4.0, 4.0, 0.0);
}
void BuiltInSynth::setFilterEnvAttack (double s) noexcept
{
    settings.filterEnvAttack = clampedOr (s, 0.0, 1.0e9, 0.005);
}
void BuiltInSynth::setFilterEnvDecay (double s) noexcept
{
    settings.filterEnvDecay = clampedOr (s, 0.0, 1.0e9, 0.2);
}
void BuiltInSynth::setFilterEnvSustain (double v) noexcept
{
    settings.filterEnvSustain = clampedOr (v, 0.0, 1.0, 0.0);
}
void BuiltInSynth::setFilterEnvRelease (double s) noexcept
{
    settings.filterEnvRelease = clampedOr (s, 0.0, 1.0e9, 0.1);
}

// Tells how far the lowest sounding pitch lies from the played key. With one oscillator at 0, the
// sub an octave down and the global octave at +1, the result is -12 + 12 = 0. Tuning adds its
// share: 432 Hz gives about -0.32 semitones. Noise has no pitch and is not considered.
double BuiltInSynth::soundingOffsetSemitones () const noexcept
{
    double lowest = std::numeric_limits<double>::infinity ();
    for (int o = 0; o < 2; ++o)
        if (isOscillatorOn (o))
            lowest =
                std::min (lowest, oscillatorOctave (o) * 12.0 + oscillatorSemitone (o) + oscillatorFine (o) / 100.0);
    if (isSubOn ())
        lowest = std::min (lowest, subOctave () * 12.0);
    if (! std::isfinite (lowest))
        lowest = 0.0; // nothing sounds; the played note is shown as it is
    return lowest + 12.0 * std::log2 (tuning () / 440.0) + semitone () + octave () * 12.0;
}

//==============================================================================
void BuiltInSynth::setLfoRate (double hz, int lfo)
{
    // All the LFO setters below clamp the number, so -1 edits the first LFO and 9 the last. They
    // write the message-side record first and then copy it into the settings the audio thread
    // reads.
    lfo = juce::jlimit (0, 3, lfo);
    lfoRecords[(size_t) lfo].rateHz = clampedOr (hz, 0.01, 40.0, 2.0);
    settings.lfos[(size_t) lfo].rateHz = lfoRecords[(size_t) lfo].rateHz;
    // Needed because the voices use cyclesPerSecond, not the rate itself; without it the new rate
    // would have no effect.
    rebuildLfos ();
}

void BuiltInSynth::setLfoPhase (double phase, int lfo)
{
    lfo = juce::jlimit (0, 3, lfo);
    lfoRecords[(size_t) lfo].phase = clampedOr (phase, 0.0, 1.0, 0.0);
    settings.lfos[(size_t) lfo].phase = lfoRecords[(size_t) lfo].phase;
    rebuildLfos ();
}

void BuiltInSynth::setLfoShape (int shape, int lfo)
{
    lfo = juce::jlimit (0, 3, lfo);
    lfoRecords[(size_t) lfo].shape = juce::jlimit (0, 7, shape);
    settings.lfos[(size_t) lfo].shape = lfoRecords[(size_t) lfo].shape;
    rebuildLfos ();
}

void BuiltInSynth::setLfoDivision (int division, int lfo)
{
    lfo = juce::jlimit (0, 3, lfo);
    lfoRecords[(size_t) lfo].division = juce::jlimit (0, 10, division);
    settings.lfos[(size_t) lfo].division = lfoRecords[(size_t) lfo].division;
    rebuildLfos ();
}

void BuiltInSynth::setLfoMode (int mode, int lfo)
{
    lfo = juce::jlimit (0, 3, lfo);
    lfoRecords[(size_t) lfo].mode = mode > 0 ? 1 : 0;
    settings.lfos[(size_t) lfo].mode = lfoRecords[(size_t) lfo].mode;
    rebuildLfos ();
}

void BuiltInSynth::setLfoSync (bool on, int lfo)
{
    lfo = juce::jlimit (0, 3, lfo);
    lfoRecords[(size_t) lfo].sync = on;
    settings.lfos[(size_t) lfo].sync = on;
    rebuildLfos ();
}

void BuiltInSynth::setLfoRetrigger (bool on, int lfo)
{
    lfo = juce::jlimit (0, 3, lfo);
    lfoRecords[(size_t) lfo].retrigger = on;
    settings.lfos[(size_t) lfo].retrigger = on;
    rebuildLfos ();
}

void BuiltInSynth::setLfoSmooth (double amount, int lfo)
{
    lfo = juce::jlimit (0, 3, lfo);
    lfoRecords[(size_t) lfo].smooth = clampedOr (amount, 0.0, 1.0, 0.0);
    settings.lfos[(size_t) lfo].smooth = lfoRecords[(size_t) lfo].smooth;
    rebuildLfos ();
}

// Refuses a curve with too many points and keeps the old one. Points travel inside the modulation
// snapshot, so this ends in pushModRoutes, where the other LFO setters end in rebuildLfos.
bool BuiltInSynth::setLfoShapePoints (const std::vector<PitchPoint>& points, int lfo)
{
    if (points.size () > (size_t) maxCurvePoints)
        return false;
    lfoRecords[(size_t) juce::jlimit (0, 3, lfo)].points = points;
    pushModRoutes ();
    return true;
}

// Unlike the LFO setters, a wrong index is refused and not clamped, so it cannot overwrite another
// curve.
bool BuiltInSynth::setExpressionCurve (int index, const std::vector<PitchPoint>& points)
{
    if (index < 0 || index > 3 || points.size () > (size_t) maxCurvePoints)
        return false;
    expressionPoints[(size_t) index] = points;
    pushModRoutes ();
    return true;
}

void BuiltInSynth::setMacro (int index, double value) noexcept
{
    if (index < 0 || index > 3)
        return;
    settings.macros[(size_t) index].store (clampedOr (value, 0.0, 1.0, 0.0), relaxed);
    // Layout values may depend on a macro through a route, so both oscillators are asked to lay
    // out again.
    settings.osc[0].requestLayout ();
    settings.osc[1].requestLayout ();
}

void BuiltInSynth::setMacroName (int index, const juce::String& name)
{
    // Trimmed first and cut to 24 characters afterwards, so leading spaces do not use up the
    // length.
    if (index >= 0 && index < 4)
        macroNames[(size_t) index] = name.trim ().substring (0, 24);
}

// An index out of range gives an empty string, and a macro without a name gets a counted one:
// index 0 reads "Macro 1".
juce::String BuiltInSynth::macroName (int index) const
{
    if (index < 0 || index > 3)
        return {};
    return macroNames[(size_t) index].isNotEmpty () ? macroNames[(size_t) index] : "Macro " + juce::String (index + 1);
}

// Keeps one route per pair of source and target. Adding an existing pair updates its depth and
// polarity, leaves its curve and enabled state alone, and returns its index. A new pair returns
// the new index, or -1 when the list is full.
int BuiltInSynth::addModRoute (int source, int target, double depth, bool bipolar)
{
    if (! std::isfinite (depth))
        depth = 0.0;
    for (size_t i = 0; i < routes.size (); ++i)
        if (routes[i].source == source && routes[i].target == target)
        {
            routes[i].depth = depth;
            routes[i].bipolar = bipolar;
            pushModRoutes ();
            return (int) i;
        }
    // Checked after the search, so an existing route can still be updated when the list is full.
    if ((int) routes.size () >= maxRoutes)
        return -1;
    SynthModRoute r;
    r.source = source;
    r.target = target;
    r.depth = depth;
    r.bipolar = bipolar;
    routes.push_back (r);
    // routeCurves runs parallel to routes: the same index holds the curve points for that route.
    // Adding and removing must touch both.
    routeCurves.emplace_back ();
    pushModRoutes ();
    return (int) routes.size () - 1;
}

void BuiltInSynth::setModRouteEnabled (int index, bool on)
{
    if (index < 0 || index >= (int) routes.size ())
        return;
    routes[(size_t) index].enabled = on;
    pushModRoutes ();
}

void BuiltInSynth::setModRouteDepth (int index, double depth)
{
    if (index < 0 || index >= (int) routes.size ())
        return;
    routes[(size_t) index].depth = clampedOr (depth, -1.0, 1.0, 0.0);
    pushModRoutes ();
}

void BuiltInSynth::setModRouteBipolar (int index, bool bipolar)
{
    if (index < 0 || index >= (int) routes.size ())
        return;
    routes[(size_t) index].bipolar = bipolar;
    pushModRoutes ();
}

// Keeps the curve twice: the points as given, for modRouteCurve, and the built form inside the
// route, which is what travels to the audio thread.
bool BuiltInSynth::setModRouteCurve (int index, const std::vector<PitchPoint>& points)
{
    if (index < 0 || index >= (int) routes.size () || points.size () > (size_t) maxCurvePoints)
        return false;
    if (routeCurves.size () < routes.size ())
        routeCurves.resize (routes.size ());
    routeCurves[(size_t) index] = points;
    routes[(size_t) index].hasCurve = buildRouteCurve (points, routes[(size_t) index].curve);
    pushModRoutes ();
    return true;
}

const std::vector<PitchPoint>& BuiltInSynth::modRouteCurve (int index) const
{
    static const std::vector<PitchPoint> none;
    return index >= 0 && index < (int) routeCurves.size () ? routeCurves[(size_t) index] : none;
}

// Removing a route shifts the later ones down, so indices held by a caller change: after removing
// 1, the former route 3 is route 2.
void BuiltInSynth::removeModRoute (int index)
{
    if (index < 0 || index >= (int) routes.size ())
        return;
    routes.erase (routes.begin () + index);
    // The curve goes with its route; otherwise every later route would be paired with its
    // neighbour's points.
    if (index < (int) routeCurves.size ())
        routeCurves.erase (routeCurves.begin () + index);
    pushModRoutes ();
}

void BuiltInSynth::clearModRoutes ()
{
    routes.clear ();
    routeCurves.clear ();
    pushModRoutes ();
}

// Copies all routes and rebuilds all LFO and expression tables into a fresh snapshot, then
// publishes it whole. A published snapshot is not edited again, so a running block keeps a
// consistent set and the change is heard from a later block on.
void BuiltInSynth::pushModRoutes ()
{
    auto snapshot = std::make_shared<SynthModSnapshot> ();
    snapshot->routeCount = std::min ((int) routes.size (), maxRoutes);
    for (int i = 0; i < snapshot->routeCount; ++i)
    {
        snapshot->routes[(size_t) i] = routes[(size_t) i];
        // Set as soon as one route names the filter envelope as its source, even if that route is
        // disabled.
        snapshot->readsFilterEnvelope =
            snapshot->readsFilterEnvelope || routes[(size_t) i].source == modsource::filterEnvelope;
    }
    for (int i = 0; i < 4; ++i)
    {
        buildLfoTable (lfoRecords[(size_t) i].points, snapshot->lfoTables[(size_t) i]);
        snapshot->hasExpressionTable[(size_t) i] =
            buildExpressionTable (expressionPoints[(size_t) i], snapshot->expressionTables[(size_t) i]);
    }
    // Every snapshot gets a new number, which lets a reader tell it from the one before.
    snapshot->version = ++modulationVersion;
    modulation.publish (std::move (snapshot));
    // Requested after publishing, so that a layout made in answer can already use the new routes.
    settings.osc[0].requestLayout ();
    settings.osc[1].requestLayout ();
}

//==============================================================================
void BuiltInSynth::clearEffects ()
{
    chains[0].clear ();
    chains[1].clear ();
}

int BuiltInSynth::addEffect (int chain, int type)
{
    if (chain != 0 && chain != 1)
        return -1;
    const auto t = (unsigned int) type;
    // The first chain takes types 0 and 2, the second 0 to 4. The unsigned conversion turns a
    // negative type into a huge number, so both tests reject it without a separate check.
    const bool accepted = chain == 0 ? (t == 0 || t == 2) : t <= 4;
    if (! accepted || (int) chains[(size_t) chain].size () >= FxSnapshot::slotsPerChain)
        return -1;
    FxSlot slot;
    slot.resetToDefaults (type);
    chains[(size_t) chain].push_back (std::move (slot));
    return (int) chains[(size_t) chain].size () - 1;
}

// Gives direct access for editing, or null for a position that does not exist. The pointer leads
// into a vector, so adding or clearing effects can invalidate it.
FxSlot* BuiltInSynth::effectSlot (int chain, int index) noexcept
{
    if ((chain != 0 && chain != 1) || index < 0 || index >= (int) chains[(size_t) chain].size ())
        return nullptr;
    return &chains[(size_t) chain][(size_t) index];
}

void BuiltInSynth::publishEffects ()
{
    // Null stands for no effects at all, which lets renderBlock skip both the send buffers and the
    // master chain.
    if (chains[0].empty () && chains[1].empty ())
    {
        effects.publish (nullptr);
        return;
    }
    auto snapshot = std::make_shared<FxSnapshot> ();
    FxSnapshot::build (*snapshot, chains);
    snapshot->version = ++effectsVersion;
    // Reverbs are made here, never on the audio thread, and kept for the engine's life: a slot
    // position that once held a reverb keeps its object, so a later snapshot can never pull
    // one out from under a running block.
    for (int i = 0; i < snapshot->slotCount[1]; ++i)
        if (snapshot->masterSlot (i).marker == FxSnapshot::reverbMarker && reverbOwners[(size_t) i] == nullptr)
        {
            auto reverb = std::make_unique<SynthReverb> ();
            reverb->prepare (sampleRate);
            // The release store comes after prepare and pairs with the acquire load in
            // renderMasterEffects, so the audio thread sees a finished reverb. It also comes
            // before the snapshot that refers to it is published.
            reverbs[(size_t) i].store (reverb.get (), std::memory_order_release);
            reverbOwners[(size_t) i] = std::move (reverb);
        }
    effects.publish (std::move (snapshot));
}

//==============================================================================
void BuiltInSynth::touchAge (int v) noexcept
{
    if (v >= 0 && v < numPolyVoices)
        voiceAge[(size_t) v] = ++ageCounter;
}

// Takes the first idle voice, or steals one in rotation when all are busy. The rotation counter
// advances with every note, including those that found an idle voice.
void BuiltInSynth::startChannelOneNote (int key, int velocity) noexcept
{
    int chosen = -1;
    for (int v = 0; v < numPolyVoices; ++v)
        if (! voices[(size_t) v].isActive ())
        {
            chosen = v;
            break;
        }
    // The doubled remainder keeps the index in range even for a negative counter, since % keeps
    // the sign in C++: with N voices, -3 becomes N - 3.
    if (chosen < 0)
        chosen = ((stealCounter % numPolyVoices) + numPolyVoices) % numPolyVoices;
    ++stealCounter;
    auto& voice = voices[(size_t) chosen];
    if (voice.isActive ())
        voice.release (); // the start below then retriggers it from its current level
    voice.start (key, velocity);
    touchAge (chosen);
    // Bend on channel 1 belongs to the whole channel, so a new note takes over the wheel's present
    // position.
    voice.setBend (channel1Bend);
    // Overwrites the key of a stolen note, so the later note-off for that key no longer reaches
    // this voice.
    channel1Note[(size_t) chosen] = key;
    heldNotes[(size_t) key] = 1;
}

void BuiltInSynth::handleMidiMessage (const juce::uint8* d, int size) noexcept
{
    // Drops data without a status byte in front and all system messages, leaving the channel
    // messages 0x80 to 0xEF.
    if (size < 1 || d[0] < 0x80 || d[0] >= 0xf0)
        return;
    const int status = d[0] & 0xf0;
    const int channel = (d[0] & 0x0f) + 1;
    // Missing data bytes count as 0, and the mask holds both values within 0 to 127, which keeps
    // b1 within the range of MIDI keys when it indexes heldNotes.
    const int b1 = size > 1 ? (d[1] & 0x7f) : 0;
    const int b2 = size > 2 ? (d[2] & 0x7f) : 0;

    if (channel == 1)
    {
        switch (status)
        {
            case 0x90:
                if (b2 > 0)
                {
                    startChannelOneNote (b1, b2);
                    return;
                }
                // By MIDI convention, a note-on with velocity 0 is a note-off.
                [[fallthrough]];
            case 0x80:
                // Visits every voice, because a key struck again before its release can sound on
                // more than one.
                for (int v = 0; v < numPolyVoices; ++v)
                    if (channel1Note[(size_t) v] == b1 && voices[(size_t) v].isActive ())
                    {
                        voices[(size_t) v].release ();
                        // Forgetting the key at release means that later bend, pressure, slide and
                        // pan on channel 1 leave the fading note alone.
                        channel1Note[(size_t) v] = -1;
                    }
                heldNotes[(size_t) b1] = 0;
                return;
            case 0xd0:
                for (int v = 0; v < numPolyVoices; ++v)
                    if (channel1Note[(size_t) v] >= 0)
                        voices[(size_t) v].setPressure (b1 / 127.0);
                return;
            case 0xa0:
                for (int v = 0; v < numPolyVoices; ++v)
                    if (channel1Note[(size_t) v] == b1)
                        voices[(size_t) v].setPressure (b2 / 127.0);
                return;
            case 0xe0:
                // Joins the two 7-bit halves and centres them on 8192. With b2 = 96, b1 = 0 and a
                // range of 2, (12288 - 8192) / 8192 * 2 gives 1 semitone. The top value, 16383,
                // falls just short of the full range.
                channel1Bend = ((b2 * 128 + b1) - 8192) / 8192.0 * channel1BendRange;
                for (int v = 0; v < numPolyVoices; ++v)
                    if (channel1Note[(size_t) v] >= 0)
                        voices[(size_t) v].setBend (channel1Bend);
                return;
            case 0xb0:
                switch (b1)
                {
                    case 10:
                    case 74:
                        for (int v = 0; v < numPolyVoices; ++v)
                            if (channel1Note[(size_t) v] >= 0)
                            {
                                if (b1 == 10)
                                    voices[(size_t) v].setPanExpression (b2 / 127.0);
                                else
                                    voices[(size_t) v].setSlide (b2 / 127.0);
                            }
                        return;
                    case 101:
                        rpnMsb = b2;
                        return;
                    case 100:
                        rpnLsb = b2;
                        return;
                    case 6:
                        // Data entry is taken as the bend range in semitones only while registered
                        // parameter 0/0 is selected, so controllers 101 and 100 must come first.
                        // The selection stays until changed, and the current bend is not rescaled.
                        if (rpnMsb == 0 && rpnLsb == 0)
                            channel1BendRange = b2;
                        return;
                    case 120:
                        // All sound off reaches every voice, including those started by other
                        // channels. All notes off, below, only releases voices that hold a channel
                        // 1 key.
                        for (int v = 0; v < numVoices; ++v)
                            voices[(size_t) v].stop ();
                        channel1Note.fill (-1);
                        heldNotes.fill (0);
                        return;
                    case 123:
                        for (int v = 0; v < numPolyVoices; ++v)
                            if (channel1Note[(size_t) v] >= 0)
                            {
                                voices[(size_t) v].release ();
                                channel1Note[(size_t) v] = -1;
                            }
                        heldNotes.fill (0);
                        return;
                    default:
                        return;
                }
            default:
                return;
        }
    }

    // Channel 2 plays voice 0 and channel 16 voice 14. Each of these channels has a single voice,
    // so its messages need no search.
    const int v = channel - 2;
    auto& voice = voices[(size_t) v];
    switch (status)
    {
        case 0x90:
            if (b2 > 0)
            {
                voice.start (b1, b2);
                touchAge (v);
                return;
            }
            [[fallthrough]];
        case 0x80:
            // The key is not compared: any note-off on the channel releases its one voice.
            voice.release ();
            return;
        case 0xe0:
            voice.setBend (((b2 * 128 + b1) - 8192) / 8192.0 * mpeBendRange.load (relaxed));
            return;
        case 0xd0:
        {
            const double value = b1 / 127.0;
            // Must run before the new value is set, as it compares with the old one. A single
            // controller step is 1 / 127, about 0.008, and does not count as movement; two steps
            // at once, about 0.016, do. Slide and pan below follow the same rule.
            if (std::abs (value - voice.getPressure ()) > 0.01)
                touchAge (v);
            voice.setPressure (value);
            return;
        }
        case 0xb0:
        {
            const double value = b2 / 127.0;
            if (b1 == 74)
            {
                if (std::abs (value - voice.getSlide ()) > 0.01)
                    touchAge (v);
                voice.setSlide (value);
            }
            else if (b1 == 10)
            {
                if (std::abs (value - voice.getPanExpression ()) > 0.01)
                    touchAge (v);
                voice.setPanExpression (value);
            }
            else if (b1 == 120)
                voice.stop ();
            else if (b1 == 123)
                voice.release ();
            return;
        }
        default:
            return;
    }
}

//==============================================================================
void BuiltInSynth::renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept
{
    renderCount.fetch_add (1, relaxed);
    lastEventCount = midi.getNumEvents ();
    if (! buffer.hasBeenCleared ())
        buffer.clear ();
    // Comes before the early return, so new tables are taken over and old ones can be freed even
    // when there is nothing to render.
    adoptPendingWavetables ();
    blendedFrames.beginBlock ();
    const int numSamples = buffer.getNumSamples ();
    if (buffer.getNumChannels () < 2 || numSamples <= 0)
        return;

    juce::ScopedNoDenormals noDenormals;
    // Both guards live until the function returns, so the raw pointers taken from them stay valid
    // for the block while the message thread publishes newer snapshots.
    auto modGuard = modulation.acquire ();
    auto fxGuard = effects.acquire ();
    const FxSnapshot* fx = fxGuard.get ();

    // The send is used only when the chain has a reverb and the block fits the buffers allocated
    // by the constructor. In a larger block the reverb takes the main signal instead, which avoids
    // allocating here.
    sendActive = fx != nullptr && fx->firstReverbSlot >= 0 && numSamples <= sendCapacity;
    if (sendActive)
    {
        std::fill (sendLeft.begin (), sendLeft.begin () + numSamples, 0.0f);
        std::fill (sendRight.begin (), sendRight.begin () + numSamples, 0.0f);
    }

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    blockModulation = modGuard.get ();
    blockEffects = fx;
    spanStart = 0;
    int cursor = 0;
    auto renderTo = [&] (int end)
    {
        if (end > cursor)
            renderVoices (left + cursor, right + cursor, end - cursor);
        cursor = std::max (cursor, end);
    };

    for (const auto metadata : midi)
    {
        // Events are never placed before audio already rendered or beyond the block. In a block of
        // 512 with events at 100, 100 and 600, samples 0 to 99 are rendered, both first events
        // handled, the rest rendered, and the last event acts from the next block on.
        const int position = juce::jlimit (cursor, numSamples, metadata.samplePosition);
        renderTo (position);
        handleMidiMessage (metadata.data, metadata.numBytes);
    }
    renderTo (numSamples);
    // Must come before the pointer is cleared, since the source values are computed from this
    // snapshot.
    publishVoiceDisplay (blockModulation);
    blockModulation = nullptr;

    if (fx != nullptr && fx->hasMasterSlots ())
        renderMasterEffects (left, right, numSamples, *fx);

    const double target = targetGain.load (relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        // Closes about 0.5 % of the remaining distance per sample, a time constant of about 200
        // samples or 4.2 ms at 48 kHz. The factor is per sample and does not follow the sample
        // rate.
        currentGain += (target - currentGain) * 0.004999995;
        // With denormals flushed the glide would stall just above its target: land on it.
        if (std::abs (target - currentGain) < 1.0e-9)
            currentGain = target;
        const auto g = (float) currentGain;
        left[i] = softClip (left[i] * g);
        right[i] = softClip (right[i] * g);
    }
}

// Copies the state of each voice into atomics that other threads can read without touching the
// voices. An idle voice only clears its active flag and leaves its other values stale, so readers
// must test that flag first.
void BuiltInSynth::publishVoiceDisplay (const SynthModSnapshot* m) noexcept
{
    for (size_t i = 0; i < voices.size (); ++i)
    {
        const auto& v = voices[i];
        auto& d = display[i];
        const bool on = v.isActive ();
        d.active.store (on, relaxed);
        if (! on)
            continue;
        d.ampStage.store (v.getAmpStage (), relaxed);
        d.cutOff.store (v.isCutOff (), relaxed);
        d.ampLevel.store ((float) v.getAmplitudeLevel (), relaxed);
        d.releaseProgress.store ((float) v.getReleaseProgress (), relaxed);
        d.cutoff.store (v.getSmoothedCutoff (), relaxed);
        d.velocity.store (v.getVelocity (), relaxed);
        d.panInput.store ((float) v.getPanExpression (), relaxed);
        // Starts at 4 because sources 0 to 3 are the macros, which collectModSourceValues reads
        // straight from the settings.
        for (int s = 4; s < (int) d.sources.size (); ++s)
            d.sources[(size_t) s].store ((float) v.modSourceValue (s, m), relaxed);
    }
}

// Fills values from the front and returns how many are valid: one for a macro, otherwise one per
// sounding voice up to the array's 16. Idle voices are skipped, so a position in the array is not
// a voice number.
int BuiltInSynth::collectModSourceValues (int source, std::array<double, 16>& values) const noexcept
{
    if (source >= 0 && source < 4)
    {
        values[0] = settings.macros[(size_t) source].load (relaxed);
        return 1;
    }
    // A source the voices do not know (a sketch may name one) still gives each sounding voice a value: 0.
    const bool known = source >= 4 && source < 14;
    int count = 0;
    for (const auto& d : display)
        if (count < 16 && d.active.load (relaxed))
            values[(size_t) count++] = known ? d.sources[(size_t) source].load (relaxed) : 0.0;
    return count;
}

// Chooses by position and not by voiceAge: the highest active voice of the pool, then the one just
// past the pool, and -1 when all are idle.
int BuiltInSynth::newestEnvelopeVoice () const noexcept
{
    for (int i = numPolyVoices - 1; i >= 0; --i)
        if (display[(size_t) i].active.load (relaxed))
            return i;
    return display[(size_t) numPolyVoices].active.load (relaxed) ? numPolyVoices : -1;
}

int BuiltInSynth::newestEnvelopeStage () const noexcept
{
    const int v = newestEnvelopeVoice ();
    return v < 0 ? 0 : display[(size_t) v].ampStage.load (relaxed);
}

// Goes through the ordinary setters, so the records, the audio settings and the modulation
// snapshot all follow. An empty list replaces each expression curve.
void BuiltInSynth::resetLfosAndExpressionCurves ()
{
    const SynthLfoSettings fresh;
    for (int i = 0; i < 4; ++i)
    {
        setLfoShape (fresh.shape, i);
        setLfoDivision (fresh.division, i);
        setLfoMode (fresh.mode, i);
        setLfoSync (fresh.sync, i);
        setLfoRetrigger (fresh.retrigger, i);
        setLfoRate (fresh.rateHz, i);
        setLfoPhase (fresh.phase, i);
        setLfoSmooth (fresh.smooth, i);
        setLfoShapePoints (SynthLfoSettings::defaultPoints (), i);
        setExpressionCurve (i, {});
    }
}

// Renders one stretch without MIDI events. The output pointers already start at the stretch, while
// the send buffers cover the whole block and need spanStart as an offset.
void BuiltInSynth::renderVoices (float* left, float* right, int count) noexcept
{
    if (count <= 0)
        return;
    SynthSpanContext ctx;
    ctx.modulation = blockModulation;
    ctx.effects = blockEffects;
    ctx.blendedFrames = &blendedFrames;
    const bool send = sendActive && spanStart + count <= sendCapacity;
    ctx.sendLeft = send ? sendLeft.data () + spanStart : nullptr;
    ctx.sendRight = send ? sendRight.data () + spanStart : nullptr;
    for (int i = 0; i < 4; ++i)
    {
        const auto& l = settings.lfos[(size_t) i];
        const bool perVoice = l.retrigger.load (relaxed) || l.mode.load (relaxed) == 1;
        // Taken before the accumulator advances, so the voices receive the phase at the start of
        // the stretch.
        ctx.sharedLfoPhase[(size_t) i] = lfoAccumulator[(size_t) i] + l.phase.load (relaxed);
        if (! perVoice)
        {
            // An LFO at 2 cycles per second moves 480 * 2 / 48000 = 0.02 cycles over 480 samples.
            // One that retriggers or runs in mode 1 leaves this shared accumulator where it is.
            lfoAccumulator[(size_t) i] += count * l.cyclesPerSecond.load (relaxed) / sampleRate;
            // Removes whole cycles once the count is large, so precision does not fade over long
            // sessions; the fraction, and with it the place in the cycle, is kept.
            if (lfoAccumulator[(size_t) i] > 1.0e6)
                lfoAccumulator[(size_t) i] -= std::floor (lfoAccumulator[(size_t) i]);
        }
    }
    for (auto& v : voices)
        if (v.isActive ())
            v.render (left, right, count, ctx);
    spanStart += count;
}

// First fixes the targets of each slot for the block, then runs the samples through the slots in
// order. Per-voice modulation cannot apply to a mix, so the offsets of the active pool voice with
// the highest age stamp stand for all.
void BuiltInSynth::renderMasterEffects (float* left, float* right, int n, const FxSnapshot& fx) noexcept
{
    int recent = -1;
    for (int v = 0; v < numPolyVoices; ++v)
        if (voices[(size_t) v].isActive () && (recent < 0 || voiceAge[(size_t) v] > voiceAge[(size_t) recent]))
            recent = v;

    const int slots = fx.slotCount[1];
    std::array<SynthReverb*, FxSnapshot::slotsPerChain> reverbOf{};
    for (int i = 0; i < slots; ++i)
    {
        auto& state = master[(size_t) i];
        const auto& slot = fx.masterSlot (i);
        std::array<float, 8> offsets{};
        bool haveOffsets = false;
        if (recent >= 0)
        {
            const auto& voice = voices[(size_t) recent];
            // The offsets of both chains lie in one array, with the master chain after the first
            // slotsPerChain entries. A voice that has written none leaves them at zero.
            if (voice.wroteEffectOffsets ())
                offsets = voice.effectOffsets ()[(size_t) (FxSnapshot::slotsPerChain + i)];
            state.heldOffsets = offsets;
            haveOffsets = true;
        }
        else if (masterRanBefore)
        {
            // With no active voice left in the pool, the last offsets continue, so a ringing tail
            // does not jump back to unmodulated settings.
            offsets = state.heldOffsets;
            haveOffsets = true;
        }
        if (slot.marker == FxSnapshot::shaperMarker)
        {
            state.target = shaperCoefficientsFor (slot, haveOffsets ? offsets.data () : nullptr);
            // A slot running for the first time starts at its target and does not glide there from
            // initial values.
            if (! state.ran)
                state.current = state.sendCurrent = state.target;
        }
        else if (slot.marker == FxSnapshot::reverbMarker)
        {
            // Without a reverb object the slot passes the signal through unchanged, and the
            // continue leaves ran unset.
            auto* reverb = reverbs[(size_t) i].load (std::memory_order_acquire);
            reverbOf[(size_t) i] = reverb;
            if (reverb == nullptr)
                continue;
            const auto& p = slot.params;
            auto value = [&] (int k) { return std::clamp (p[(size_t) k] + offsets[(size_t) k], 0.0f, 1.0f); };
            // The second value is spread exponentially: 0 gives 0.1, 0.5 about 1.73 and 1 gives
            // 30. The fourth is squared, so 0.5 gives 125 out of 500, leaving finer control at the
            // low end.
            reverb->setParameters (slot.preset, value (0), 0.1 * std::pow (300.0, (double) value (1)), value (2),
                                   500.0 * value (3) * value (3), value (4));
            // Maps the mix to a quarter circle so that the squares of dry and wet add up to 1. At
            // 0.5 both are about 0.707, which avoids the dip in level of a linear fade.
            const double a = value (5) * pi / 2.0;
            state.dryTarget = (float) std::cos (a);
            state.wetTarget = (float) std::sin (a);
            if (! state.ran)
            {
                state.dry = state.dryTarget;
                state.wet = state.wetTarget;
            }
        }
        if (slot.marker != FxSnapshot::inactive)
            state.ran = true;
    }
    masterRanBefore = true;

    const float k = fxSmoothing.parameter, crossover = fxSmoothing.crossover;
    const int sendSlot = sendActive ? fx.firstReverbSlot : -1;
    for (int s = 0; s < n; ++s)
    {
        float L = left[s], R = right[s];
        float sL = sendActive ? sendLeft[(size_t) s] : 0.0f, sR = sendActive ? sendRight[(size_t) s] : 0.0f;
        for (int i = 0; i < slots; ++i)
        {
            const auto& slot = fx.masterSlot (i);
            auto& state = master[(size_t) i];
            if (slot.marker == FxSnapshot::shaperMarker)
            {
                smoothShaperCoefficients (state.current, state.target, k);
                L = shaperProcess (slot, state.current, state.shaper[0], L, crossover);
                R = shaperProcess (slot, state.current, state.shaper[1], R, crossover);
                // Shapers ahead of the first reverb also process the send, so it arrives there
                // treated like the main signal. It needs filter states 2 and 3 and coefficients of
                // its own, because sharing them would mix two signals' histories and advance the
                // smoothing twice per sample.
                if (sendSlot >= 0 && i < sendSlot)
                {
                    smoothShaperCoefficients (state.sendCurrent, state.target, k);
                    sL = shaperProcess (slot, state.sendCurrent, state.shaper[2], sL, crossover);
                    sR = shaperProcess (slot, state.sendCurrent, state.shaper[3], sR, crossover);
                }
            }
            else if (slot.marker == FxSnapshot::reverbMarker && reverbOf[(size_t) i] != nullptr)
            {
                // Only the first reverb listens to the send; later ones take the running mix. The
                // dry part is the main signal in both cases, so the send is heard only through the
                // reverb.
                const bool fromSend = sendSlot == i;
                const auto [wl, wr] = reverbOf[(size_t) i]->process (fromSend ? sL : L, fromSend ? sR : R);
                state.dry += (state.dryTarget - state.dry) * k;
                state.wet += (state.wetTarget - state.wet) * k;
                L = state.wet * wl + state.dry * L;
                R = state.wet * wr + state.dry * R;
            }
        }
        left[s] = L;
        right[s] = R;
    }
}

} // namespace quirkstave
