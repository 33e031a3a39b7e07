/*
 * Plays a kit of sampled pads. Edits go to the pads under padLock, and publishPads turns them into
 * a snapshot that renderBlock picks up through an atomic pointer, so rendering need not wait for
 * an edit. Replaced snapshots and sounds are kept until the block counter shows that no block can
 * still be reading them. Pad triggers reach renderBlock through a ring buffer, while MIDI comes
 * with the block; both start voices through startPadVoice. Voices are rendered piecewise between
 * events, then the master gain and soft clip are applied.
 */
#include "instruments/BuiltInKit.h"
#include "base/BendRange.h"
#include "instruments/BuiltInSampler.h"
#include "settings/RegularFile.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

int roundHalfAway (double x) noexcept
{
    // std::round takes halves away from zero: 0.5 gives 1 and -0.5 gives -1. startPadVoice and
    // applyVoiceModulation must round the tune alike, or the whole semitones and the remainder no
    // longer add up.
    return (int) std::round (x);
}

// Leaves samples up to 0.8 untouched and bends the rest towards 1.0. The factor 5 cancels the 0.2,
// so the slope at the knee is still 1 and there is no corner. An input of 1.0 becomes 0.8 + 0.2 *
// tanh (1), about 0.952.
float softClip (float x) noexcept
{
    const float a = std::abs (x);
    if (a <= 0.8f)
        return x;
    return std::copysign (0.8f + 0.2f * std::tanh ((a - 0.8f) * 5.0f), x);
}

// A target's value moved by a route sum along its scale; a sum of 0 leaves it as it is.
double modulated (int target, double value, double sum) noexcept
{
    if (sum == 0.0)
        return value;
    // The sum is added to the value's 0..1 position on the target's scale, so routes can reach the
    // ends of the scale but not pass them.
    return kitTargetValue (target, (float) std::clamp (kitTargetPosition (target, value) + sum, 0.0, 1.0));
}
} // namespace

// Returns null for every failure. tooLarge, when given, tells a sound over the byte limit from the
// other failures, and it is reset first so an early return leaves it false.
std::shared_ptr<SampleData> loadKitSound (const juce::String& path, juce::int64 maxBytes, bool* tooLarge)
{
    if (tooLarge != nullptr)
        *tooLarge = false;
    // juce::File expects an absolute path, so others are turned away before one is built.
    if (! juce::File::isAbsolutePath (path))
        return {};
    const juce::File file (path);
    if (! file.existsAsFile ())
        return {};
    // Ten minutes at the file's own rate; the kit's byte budget bounds what is held.
    auto decoded = decodeSoundFile (file, std::numeric_limits<int>::max (), std::max<juce::int64> (maxBytes, 0));
    if (tooLarge != nullptr)
        *tooLarge = decoded.tooLarge;
    if (decoded.audio == nullptr || decoded.audio->getNumSamples () == 0)
        return {};
    auto data = std::make_shared<SampleData> ();
    data->setAudio (std::move (decoded.audio));
    data->sourceSampleRate = decoded.sampleRate;
    // Root 60 is also the note startPadVoice plays for a one-note pad, so such a pad sounds at the
    // recorded pitch plus its own tuning.
    data->rootNote = 60;
    data->name = sampleNameFromPath (path);
    data->loopMode = SampleData::noLoop;
    data->loopEnd = data->numSamples;
    return data;
}

// Size of the float samples in memory: 48000 stereo samples take 2 * 48000 * 4 = 384000 bytes. The
// first factor is widened so the product is worked out in 64 bits.
juce::int64 decodedBytesOf (const SampleData& sound) noexcept
{
    return sound.audio != nullptr ? (juce::int64) sound.audio->getNumChannels () * sound.audio->getNumSamples ()
                                        * (juce::int64) sizeof (float)
                                  : 0;
}

// Names the first file and counts the rest: a count of 1 reads "was not loaded", a count of 3
// reads "and 2 more sounds were not loaded".
juce::String kitBudgetNotice (const juce::String& firstFile, int count)
{
    const auto megabytes = juce::String (BuiltInKit::maxDecodedBytes >> 20);
    const auto leaf = firstFile.fromLastOccurrenceOf ("/", false, false);
    return "\"" + leaf + "\"" + (count > 1 ? " and " + juce::String (count - 1) + " more sounds were" : " was")
           + " not loaded: a kit's sounds may take at most " + megabytes + " MB.";
}

//==============================================================================
BuiltInKit::BuiltInKit ()
{
    for (int i = 0; i < numPads; ++i)
        resetPad (i);
    publishPads ();
}

// Deletes the published kit that the atomic pointer owns, so no block may be rendering by now.
BuiltInKit::~BuiltInKit ()
{
    retired.clear ();
    delete published.exchange (nullptr);
}

// Call with padLock held. An item stamped 10 may still be read by block 10, and the voices are
// given new sounds during block 11. Once the counter shows 12, block 11 is over and the item can
// go.
void BuiltInKit::collectRetired ()
{
    const auto now = blockCounter.load ();
    retired.erase (
        std::remove_if (retired.begin (), retired.end (), [now] (const RetiredItem& r) { return now >= r.stamp + 2; }),
        retired.end ());
}

// Call with padLock held. The sound only waits here, because the kit now published may still point
// at it; publishPads stamps it once that kit has been replaced.
void BuiltInKit::retireSound (std::shared_ptr<SampleData> sound)
{
    if (sound != nullptr)
        awaitingPublication.push_back (std::move (sound));
}

size_t BuiltInKit::getRetiredCount () const
{
    const juce::ScopedLock sl (padLock);
    return retired.size () + awaitingPublication.size ();
}

// Does not publish, so a caller can reset many pads and publish once. Until then the audio side
// goes on with the old pad.
void BuiltInKit::resetPad (int index)
{
    if (! padInRange (index))
        return;
    const juce::ScopedLock sl (padLock);
    auto& p = pads[(size_t) index];
    retireSound (std::move (p.sound));
    p = defaultKitPad (index);
}

void BuiltInKit::clearToNewKit ()
{
    // resetPad and publishPads take padLock again, which works because a JUCE CriticalSection can
    // be re-entered by the thread that holds it.
    const juce::ScopedLock sl (padLock);
    for (int i = 0; i < numPads; ++i)
        resetPad (i);
    kitName = "New kit";
    kitFile.clear ();
    publishPads ();
}

// Builds a complete new snapshot, swaps it in with one atomic exchange and retires what it
// replaced. Anything changed in pads is unheard until this runs.
void BuiltInKit::publishPads ()
{
    const juce::ScopedLock sl (padLock);
    auto next = std::make_unique<PublishedKit> ();
    const bool anySolo = std::any_of (pads.begin (), pads.end (), [] (const KitPad& p) { return p.solo; });
    for (size_t i = 0; i < pads.size (); ++i)
    {
        auto& p = pads[i];
        auto& e = next->pads[i];
        if (p.hasSound ())
        {
            // The sound being played is never edited in place. Region and loop settings go into a
            // fresh copy, and the former object is retired since voices may still be reading it.
            auto copy = std::make_shared<SampleData> (*p.sound);
            copy->rootNote = 60;
            copy->rootCents = -roundHalfAway (p.fine);
            const auto region = padRegionFor (copy->numSamples, p.regionStart, p.regionEnd);
            copy->playStart = region.start;
            copy->playEnd = region.end;
            if (p.playMode == KitPad::loop)
            {
                copy->loopMode = SampleData::forwardLoop;
                copy->loopStart = copy->playStart;
                copy->crossfadeLength = 0;
                // A playEnd of 0 stands for the end of the sample, so the loop needs the real
                // length here.
                copy->loopEnd = copy->playEnd > 0 ? copy->playEnd : copy->numSamples;
            }
            else
            {
                copy->loopMode = SampleData::noLoop;
                copy->loopStart = 0;
                copy->loopEnd = copy->numSamples;
            }
            copy->rebuildCrossfade ();
            retireSound (std::move (p.sound));
            p.sound = copy;
            // The snapshot holds a bare pointer; ownership stays with the pad, and later with the
            // retired list.
            e.sound = copy.get ();
        }
        e.note = p.note;
        e.level = p.level;
        e.pan = std::clamp (p.pan, -1.0f, 1.0f);
        e.tune = p.tune;
        e.attack = p.attack;
        e.hold = p.hold;
        e.decay = p.decay;
        e.sustain = p.sustain;
        e.release = p.release;
        e.velocityAmount = p.velocityAmount;
        e.playMode = p.playMode;
        e.chokeGroup = p.chokeGroup;
        e.keyMode = p.keyMode;
        e.routeCount = (int) std::min (p.routes.size (), (size_t) KitPad::maxRoutes);
        bool routesFilter = false;
        for (int r = 0; r < e.routeCount; ++r)
        {
            e.routes[(size_t) r] = p.routes[(size_t) r];
            const int t = p.routes[(size_t) r].target;
            routesFilter = routesFilter || t == KitRoute::cutoffTarget || t == KitRoute::resonanceTarget;
        }
        e.filterType = p.filterType;
        e.cutoff = p.cutoff;
        e.resonance = p.resonance;
        // A route to cutoff or resonance turns the filter on even when the pad's own switch is
        // off; otherwise the route would have nothing to act on.
        e.filterActive = p.filterOn || routesFilter;
        // Mute beats solo: a pad with both is silent. With any pad soloed, the pads without solo
        // are silent too.
        e.audible = ! p.mute && (! anySolo || p.solo);
    }
    auto* old = published.exchange (next.release ());
    // Stamped after the exchange: a block that started before it may still read the old ones.
    const auto stamp = blockCounter.load ();
    collectRetired ();
    if (old != nullptr)
        retired.push_back ({nullptr, std::unique_ptr<PublishedKit> (old), stamp});
    // The waiting sounds get the same stamp as the kit that pointed at them, so neither is freed
    // while the other can still be in use.
    for (auto& sound : awaitingPublication)
        retired.push_back ({std::move (sound), nullptr, stamp});
    awaitingPublication.clear ();
}

// An index out of range gives the nearest pad instead of failing. The reference comes without the
// lock, and changes made through it need publishPads to be heard.
KitPad& BuiltInKit::pad (int index) noexcept
{
    return pads[(size_t) std::clamp (index, 0, numPads - 1)];
}

void BuiltInKit::setMasterLevel (float dB)
{
    const juce::ScopedLock sl (padLock);
    // A level that is not finite becomes 0 dB. From -59 dB down the gain is exactly 0, so the
    // bottom of the range is true silence; -6 dB gives about 0.5.
    masterLevel = std::isfinite (dB) ? std::clamp (dB, -60.0f, 12.0f) : 0.0f;
    masterGain = masterLevel <= -59.0f ? 0.0f : std::pow (10.0f, masterLevel / 20.0f);
}

float BuiltInKit::getMasterLevel () const
{
    const juce::ScopedLock sl (padLock);
    return masterLevel;
}

int BuiltInKit::findRoute (int p, int source, int target) const
{
    if (! padInRange (p))
        return -1;
    const juce::ScopedLock sl (padLock);
    const auto& routes = pads[(size_t) p].routes;
    for (size_t i = 0; i < routes.size (); ++i)
        if (routes[i].source == source && routes[i].target == target)
            return (int) i;
    return -1;
}

// Keeps one route per pair of source and target: an existing pair is overwritten, even when the
// list is full, and only a new pair can fail for lack of room. A depth that is not finite is
// stored as 0.
bool BuiltInKit::setRoute (int p, int source, int target, float depth, bool bipolar)
{
    if (! padInRange (p))
        return false;
    const juce::ScopedLock sl (padLock);
    const float d = std::isfinite (depth) ? std::clamp (depth, -1.0f, 1.0f) : 0.0f;
    auto& routes = pads[(size_t) p].routes;
    const int existing = findRoute (p, source, target);
    if (existing >= 0)
        routes[(size_t) existing] = {source, target, d, bipolar};
    else if ((int) routes.size () < KitPad::maxRoutes)
        routes.push_back ({source, target, d, bipolar});
    else
        return false;
    sanitiseRegion (p);
    publishPads ();
    return true;
}

// Without a sound there is no length to check against, so the end is left as it is until one is
// loaded.
void BuiltInKit::sanitiseRegion (int p)
{
    if (! padInRange (p))
        return;
    const juce::ScopedLock sl (padLock);
    auto& pd = pads[(size_t) p];
    if (pd.regionStart < 1)
        pd.regionStart = 0;
    if (! pd.hasSound ())
        return;
    const auto r = padRegionFor (pd.sound->numSamples, pd.regionStart, pd.regionEnd);
    pd.regionStart = r.start;
    pd.regionEnd = r.end;
}

// Counts what the other pads hold, leaving out pad p because its sound is about to be replaced.
// Pads that share one audio buffer count it once.
juce::int64 BuiltInKit::decodedBytesBesides (int p) const
{
    const juce::ScopedLock sl (padLock);
    std::vector<const juce::AudioBuffer<float>*> counted;
    juce::int64 bytes = 0;
    for (int i = 0; i < numPads; ++i)
    {
        const auto& sound = pads[(size_t) i].sound;
        if (i == p || sound == nullptr || sound->audio == nullptr)
            continue;
        if (std::find (counted.begin (), counted.end (), sound->audio.get ()) != counted.end ())
            continue;
        counted.push_back (sound->audio.get ());
        bytes += decodedBytesOf (*sound);
    }
    return bytes;
}

// A failed load leaves the pad and its sound as they were; only the notice may change. A
// successful one clears the region, since the old limits belonged to another sound.
bool BuiltInKit::loadPadSound (int p, const juce::String& path)
{
    if (! padInRange (p) || path.isEmpty ())
        return false;
    bool tooLarge = false;
    // Decoding runs before the lock is taken, so a long file does not hold up other users of
    // padLock. The limit is whatever the other pads leave of the budget.
    auto sound = loadKitSound (path, maxDecodedBytes - decodedBytesBesides (p), &tooLarge);
    const juce::ScopedLock sl (padLock);
    // Set before the null test, so a sound that was too large leaves its notice and any other
    // result clears an old one.
    loadNotice = tooLarge ? kitBudgetNotice (path, 1) : juce::String ();
    if (sound == nullptr)
        return false;
    auto& pd = pads[(size_t) p];
    retireSound (std::move (pd.sound));
    pd.sound = std::move (sound);
    pd.soundFile = path;
    pd.missingSoundPath.clear ();
    pd.regionStart = pd.regionEnd = 0;
    publishPads ();
    return true;
}

void BuiltInKit::clearPadSound (int p)
{
    if (! padInRange (p))
        return;
    const juce::ScopedLock sl (padLock);
    auto& pd = pads[(size_t) p];
    retireSound (std::move (pd.sound));
    pd.soundFile.clear ();
    pd.missingSoundPath.clear ();
    pd.regionStart = pd.regionEnd = 0;
    publishPads ();
}

// Loads the file as the pad's sound but keeps its region. loadPadSound resets the region to 0, so
// both ends are read first, put back afterwards and published again, which fits them to the new
// length.
bool BuiltInKit::relinkPadSound (int p, const juce::File& file)
{
    if (! padInRange (p))
        return false;
    int start = 0, end = 0;
    {
        const juce::ScopedLock sl (padLock);
        start = pads[(size_t) p].regionStart;
        end = pads[(size_t) p].regionEnd;
    }
    if (! loadPadSound (p, file.getFullPathName ()))
        return false;
    const juce::ScopedLock sl (padLock);
    pads[(size_t) p].regionStart = start;
    pads[(size_t) p].regionEnd = end;
    publishPads ();
    return true;
}

// Looks for each missing sound by file name, in the folder itself and then one level of
// subfolders, and returns how many pads were relinked.
int BuiltInKit::relinkMissingSounds (const juce::File& folder)
{
    if (! folder.isDirectory ())
        return 0;
    // The paths are taken under the lock and the folder is searched without it.
    std::array<juce::String, numPads> missingPaths;
    {
        const juce::ScopedLock sl (padLock);
        for (int p = 0; p < numPads; ++p)
            if (! pads[(size_t) p].hasSound ())
                missingPaths[(size_t) p] = pads[(size_t) p].missingSoundPath;
    }
    int found = 0;
    for (int p = 0; p < numPads; ++p)
    {
        const auto& missing = missingPaths[(size_t) p];
        if (missing.isEmpty ())
            continue;
        // Both separators count, so a path saved on another platform still yields its file name.
        // With neither, lastIndexOfChar gives -1 and the whole text is used.
        const auto leaf =
            missing.substring (std::max (missing.lastIndexOfChar ('\\'), missing.lastIndexOfChar ('/')) + 1);
        if (leaf.isEmpty ())
            continue;
        auto candidate = folder.getChildFile (leaf);
        if (! isRegularFile (candidate))
        {
            // The empty file marks "not found" for the test after the search; the first subfolder
            // with a match wins.
            candidate = juce::File ();
            for (const auto& sub : folder.findChildFiles (juce::File::findDirectories, false))
                if (isRegularFile (sub.getChildFile (leaf)))
                {
                    candidate = sub.getChildFile (leaf);
                    break;
                }
        }
        if (candidate != juce::File () && relinkPadSound (p, candidate))
            ++found;
    }
    return found;
}

juce::String BuiltInKit::getLoadNotice () const
{
    const juce::ScopedLock sl (padLock);
    return loadNotice;
}

int BuiltInKit::countLoadedSounds () const
{
    const juce::ScopedLock sl (padLock);
    return (int) std::count_if (pads.begin (), pads.end (), [] (const KitPad& p) { return p.hasSound (); });
}

int BuiltInKit::countMissingSounds () const
{
    const juce::ScopedLock sl (padLock);
    return (int) std::count_if (pads.begin (), pads.end (),
                                [] (const KitPad& p) { return ! p.hasSound () && p.missingSoundPath.isNotEmpty (); });
}

juce::String BuiltInKit::getKitName () const
{
    const juce::ScopedLock sl (padLock);
    return kitName;
}

void BuiltInKit::setKitName (const juce::String& name)
{
    const juce::ScopedLock sl (padLock);
    kitName = name.trim ();
    // A name of nothing but spaces is empty after the trim and becomes "Kit".
    if (kitName.isEmpty ())
        kitName = "Kit";
}

juce::String BuiltInKit::getKitFile () const
{
    const juce::ScopedLock sl (padLock);
    return kitFile;
}

void BuiltInKit::setKitFile (const juce::String& path)
{
    const juce::ScopedLock sl (padLock);
    kitFile = path;
}

// Adds to a ring buffer with one writer and one reader, so it must not be called from two threads
// at once. The indices keep growing and only the slot is taken modulo the size. When the ring is
// full the trigger is refused with false. The pad number is checked later, in renderBlock.
bool BuiltInKit::queuePadTrigger (int p, bool on, float velocity)
{
    const int write = queueWrite.load (std::memory_order_relaxed);
    if (write - queueRead.load (std::memory_order_acquire) >= triggerQueueSize)
        return false;
    triggerQueue[(size_t) (write % triggerQueueSize)] = {p, on, velocity};
    // The release store comes after the slot is filled, so a reader that sees the new index also
    // sees the trigger.
    queueWrite.store (write + 1, std::memory_order_release);
    return true;
}

//==============================================================================
void BuiltInKit::prepareToPlay (double newRate, int)
{
    sampleRate = newRate;
    for (auto& v : voices)
    {
        v.voice.sampleRate = newRate;
        v.voice.level = 0.0;
        v.voice.stage = SampleVoice::idle;
        v.voice.active = false;
        v.voice.filter.prepare (newRate);
        // With no pad, the voice is passed over by renderBlock's sound update and by the
        // modulation pass.
        v.pad = -1;
        v.playedNote = -1;
        v.channel = 0;
    }
}

void BuiltInKit::setPitchBendRange (double semitones) noexcept
{
    bendRange.store (clampBendRange (semitones), std::memory_order_relaxed);
}

void BuiltInKit::setChannelOneBendRange (double semitones, bool on) noexcept
{
    channelOneBendRange.store (clampBendRange (semitones), std::memory_order_relaxed);
    channelOneRangeOn.store (on, std::memory_order_relaxed);
}

int BuiltInKit::getPadTriggerCount (int p) const noexcept
{
    return padInRange (p) ? padTriggerCounts[(size_t) p].load (std::memory_order_relaxed) : 0;
}

bool BuiltInKit::isPadActive (int p) const noexcept
{
    return padInRange (p) && padActive[(size_t) p].load (std::memory_order_relaxed);
}

// Four values are stored per pad, so pad 2, source 1 is at index 9. They are refreshed once per
// block while the pad has an active voice, and keep their last value after that.
float BuiltInKit::getPadSourceValue (int p, int source) const noexcept
{
    if (! padInRange (p) || source < 0 || source > 3)
        return 0.0f;
    return padSourceValues[(size_t) (p * 4 + source)].load (std::memory_order_relaxed);
}

int BuiltInKit::countActiveVoices () const noexcept
{
    return (int) std::count_if (voices.begin (), voices.end (), [] (const KitVoice& v) { return v.voice.active; });
}

// Channel 1 can have a range of its own; all other channels, and channel 1 while its switch is
// off, share the common one.
double BuiltInKit::bendRangeFor (int channel) const noexcept
{
    return channel == 1 && channelOneRangeOn.load (std::memory_order_relaxed)
               ? channelOneBendRange.load (std::memory_order_relaxed)
               : bendRange.load (std::memory_order_relaxed);
}

double BuiltInKit::sourceValue (const KitVoice& v, int source) const noexcept
{
    switch (source)
    {
        case KitRoute::velocitySource:
            return v.noteVelocity;
        case KitRoute::pressureSource:
            return v.voice.pressure;
        case KitRoute::slideSource:
            return v.voice.timbre;
        case KitRoute::bendSource:
        {
            const int ch = std::clamp (v.channel, 0, 16);
            // Turns semitones back into a share of the range: a bend of 24 with a range of 48
            // gives 0.5. The floor of 1 keeps a tiny range from blowing up the division.
            return std::clamp (channelBend[(size_t) ch] / std::max (bendRangeFor (ch), 1.0), -1.0, 1.0);
        }
        default:
            return 0.0;
    }
}

BuiltInKit::RouteSums BuiltInKit::sumRoutes (const KitVoice& v, const PublishedPad& e) const noexcept
{
    RouteSums sums{};
    for (int i = 0; i < e.routeCount; ++i)
    {
        const auto& r = e.routes[(size_t) i];
        double value = sourceValue (v, r.source);
        // Bipolar stretches 0..1 to -1..1, so the middle of the source has no effect: pressure
        // 0.25 becomes -0.5, and a depth of 0.5 adds -0.25. Bend already has a sign and is left
        // alone.
        if (r.bipolar && r.source != KitRoute::bendSource && r.source >= 0 && r.source <= 2)
            value = 2.0 * value - 1.0;
        // Routes to the same target add up. The total is not limited here; applyVoiceModulation
        // and startPadVoice clamp the results.
        sums[(size_t) std::clamp (r.target, 0, KitRoute::numTargets - 1)] += value * r.depth;
    }
    return sums;
}

// Turns the route sums into gains, tuning and filter settings for one voice. With immediate set,
// at the start of a note, the current gains jump to their targets so the note does not fade in
// from those of the voice's last note.
void BuiltInKit::applyVoiceModulation (KitVoice& kv, const PublishedPad& e, const RouteSums& sums,
                                       bool immediate) noexcept
{
    auto& v = kv.voice;
    const double dB = modulated (KitRoute::levelTarget, e.level, sums[KitRoute::levelTarget]);
    // A pad that became muted gets gain 0 here, which also reaches voices already sounding.
    const double g = e.audible && dB > -59.0 ? std::pow (10.0, dB / 20.0) : 0.0;
    const double p = std::clamp (modulated (KitRoute::panTarget, e.pan, sums[KitRoute::panTarget]), -1.0, 1.0);
    // Equal-power pan, scaled by the root of 2 so the centre is unity: pan 0 gives 1 on both
    // sides, pan -1 gives about 1.414 left and 0 right.
    const double angle = (p + 1.0) * pi / 4.0;
    v.gainTarget[0] = (float) (std::cos (angle) * g * std::sqrt (2.0));
    v.gainTarget[1] = (float) (std::sin (angle) * g * std::sqrt (2.0));
    if (immediate)
    {
        v.gainCurrent[0] = v.gainTarget[0];
        v.gainCurrent[1] = v.gainTarget[1];
    }
    // Whole semitones were fixed in the voice at its start, so only the rest goes here. With a
    // tune of 3.4 the voice has 3 and the offset is 0.4; if a route raises the tune to 5.4, the
    // offset is 2.4.
    v.tuneOffset = modulated (KitRoute::tuneTarget, e.tune, sums[KitRoute::tuneTarget]) - roundHalfAway (e.tune);
    if (e.filterActive)
    {
        const double c = modulated (KitRoute::cutoffTarget, e.cutoff, sums[KitRoute::cutoffTarget]);
        if (immediate)
        {
            // The voice's own smoothing starts where the modulated cutoff is, not at the pad's.
            v.setCutoff (c);
            v.smoothedCutoff = c;
        }
        else
            v.cutoff = c;
        // Resonance is already 0..1, so the sum is added directly.
        v.filter.setResonance (std::clamp (e.resonance + sums[KitRoute::resonanceTarget], 0.0, 1.0));
    }
}

// Starts a voice on the pad as inUse describes it, so it may only run inside a block, after inUse
// is set.
void BuiltInKit::startPadVoice (int p, int channel, int note, float velocity, bool force) noexcept
{
    const auto& e = inUse->pads[(size_t) p];
    if (e.sound == nullptr || (! e.audible && ! force))
        return;
    padTriggerCounts[(size_t) p].fetch_add (1, std::memory_order_relaxed);

    // Group 0 chokes nothing. Voices of the same pad are spared, so repeated hits on one pad
    // overlap.
    if (e.chokeGroup > 0)
        for (auto& other : voices)
            if (other.voice.active && other.pad >= 0 && other.pad != p
                && inUse->pads[(size_t) other.pad].chokeGroup == e.chokeGroup)
            {
                other.voice.fastRelease = true;
                other.voice.stage = SampleVoice::releaseStage;
            }

    KitVoice* chosen = nullptr;
    for (auto& v : voices)
        if (! v.voice.active)
        {
            chosen = &v;
            break;
        }
    // No voice is free, so the one with the lowest startOrder, the oldest, is taken over.
    if (chosen == nullptr)
        for (auto& v : voices)
            if (chosen == nullptr || v.startOrder < chosen->startOrder)
                chosen = &v;

    auto& kv = *chosen;
    auto& v = kv.voice;
    kv.pad = p;
    kv.channel = channel;
    kv.playedNote = note;
    kv.startOrder = ++startCounter;
    kv.oneShot = e.playMode == KitPad::oneShot;
    kv.noteVelocity = std::clamp (velocity, 0.0f, 1.0f);
    v.sample = e.sound;

    v.filter.enabled = e.filterActive;
    v.filter.type = e.filterType;
    v.filter.setResonance (std::clamp (e.resonance, 0.0, 1.0));
    v.setCutoff (e.cutoff);

    v.filterMix = 1.0;
    v.pressureToCutoff = 0.0;
    v.timbreToCutoff = 0.0;
    v.octave = 0;
    v.tuneOffset = 0.0;
    v.semitone = std::clamp (roundHalfAway (e.tune), -24, 24);

    // velocityAmount blends between full level and the played velocity: at 0.5 a velocity of 0.5
    // gives 0.75, or 95 of 127. The result is at least 1.
    const double a = std::clamp (e.velocityAmount * velocity + (1.0 - e.velocityAmount), 0.0, 1.0);
    const int midiVelocity = std::clamp (roundHalfAway (a * 127.0), 1, 127);
    // Across keys, the pad's own note maps to root 60: with a pad note of 36, key 43 plays 67,
    // seven semitones up.
    const int pitchNote = e.keyMode == KitPad::acrossKeys ? std::clamp (note - e.note + 60, 0, 127) : 60;
    v.start (pitchNote, midiVelocity);

    // The new note takes up the channel's last bend, pressure and slide. sumRoutes reads them from
    // the voice and the channel, so they have to be in place before it runs.
    const int ch = std::clamp (channel, 0, 16);
    v.bend = channelBend[(size_t) ch];
    v.pressure = channelPressure[(size_t) ch];
    v.pressureSeen = true;
    v.timbre = channelSlide[(size_t) ch];
    v.timbreSeen = true;
    v.pan = 0.5;

    const auto sums = sumRoutes (kv, e);
    // Routed times move along a cubic scale, which gives short times finer steps. An attack of
    // 0.25 s is cbrt (0.125) = 0.5 on the 2 s scale; a sum of 0.25 makes it 0.75, and 2 * 0.75
    // cubed is about 0.84 s. Times without a route skip this and keep their exact value. These
    // sums are applied only at the start of the note.
    const auto cube = [] (double x) { return std::cbrt (std::max (x, 0.0)); };
    const auto cubed = [] (double x) { return x * x * x; };
    double attack = e.attack, hold = e.hold, decay = e.decay, sustain = e.sustain, release = e.release;
    if (sums[KitRoute::attackTarget] != 0.0)
        attack = 2.0 * cubed (std::clamp (cube (attack / 2.0) + sums[KitRoute::attackTarget], 0.0, 1.0));
    if (sums[KitRoute::holdTarget] != 0.0)
        hold = 2.0 * cubed (std::clamp (cube (hold / 2.0) + sums[KitRoute::holdTarget], 0.0, 1.0));
    if (sums[KitRoute::decayTarget] != 0.0)
        decay =
            std::max (10.0 * cubed (std::clamp (cube (decay / 10.0) + sums[KitRoute::decayTarget], 0.0, 1.0)), 0.005);
    if (sums[KitRoute::sustainTarget] != 0.0)
        sustain = std::clamp (sustain + sums[KitRoute::sustainTarget], 0.0, 1.0);
    if (sums[KitRoute::releaseTarget] != 0.0)
        release =
            std::max (5.0 * cubed (std::clamp (cube (release / 5.0) + sums[KitRoute::releaseTarget], 0.0, 1.0)), 0.002);
    // The floors apply to the pad's own settings too, so attack, decay and release are never zero.
    v.attack = std::max (attack, 0.0005);
    v.hold = std::max (hold, 0.0);
    v.decay = std::max (decay, 0.001);
    v.sustain = std::clamp (sustain, 0.0, 1.0);
    v.release = std::max (release, 0.002);

    applyVoiceModulation (kv, e, sums, true);
}

// Runs at the start of a block over the active voices, and also publishes each pad's activity and
// source values for other threads to read. A voice started later in the block shows up in the next
// one.
void BuiltInKit::updateVoiceModulation () noexcept
{
    std::array<bool, numPads> working{};
    for (auto& kv : voices)
    {
        if (! kv.voice.active || kv.pad < 0)
            continue;
        const auto& e = inUse->pads[(size_t) kv.pad];
        applyVoiceModulation (kv, e, sumRoutes (kv, e), false);
        const auto p = (size_t) kv.pad;
        // When a pad has several voices, the newest one supplies its source values. The first
        // voice seen in this pass counts regardless of the stored order, which may be left over
        // from an earlier block.
        if (! working[p] || kv.startOrder > padNewestStart[p])
        {
            working[p] = true;
            padNewestStart[p] = kv.startOrder;
            for (int s = 0; s < 4; ++s)
                padSourceValues[p * 4 + (size_t) s].store ((float) sourceValue (kv, s), std::memory_order_relaxed);
        }
    }
    for (size_t p = 0; p < working.size (); ++p)
        padActive[p].store (working[p], std::memory_order_relaxed);
}

void BuiltInKit::renderVoiceTo (juce::AudioBuffer<float>& output, KitVoice& kv, int to) noexcept
{
    if (kv.renderedTo >= to)
        return;
    if (kv.voice.active)
        kv.voice.render (output.getWritePointer (0) + kv.renderedTo, output.getWritePointer (1) + kv.renderedTo,
                         to - kv.renderedTo);
    // The position advances for idle voices too. A voice started by an event at sample 100
    // therefore begins at 100 and not at the top of the block.
    kv.renderedTo = to;
}

void BuiltInKit::renderBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi) noexcept
{
    output.clear ();
    // Counted before the kit is loaded. In the other order, a publish in between could stamp the
    // old kit too low and free it while this block still reads it.
    blockCounter.fetch_add (1);
    inUse = published.load ();
    if (inUse == nullptr)
        return;
    // Voices still hold sounds of the previous kit, which will be freed soon, so each is pointed
    // at its pad's present sound before anything is rendered.
    for (auto& kv : voices)
        if (kv.pad >= 0)
            kv.voice.sample = inUse->pads[(size_t) kv.pad].sound;
    // Routes are worked out once per block: pressure or slide arriving in this block moves routed
    // targets from the next one on.
    updateVoiceModulation ();

    const int length = output.getNumSamples ();
    // Returning here leaves the queued triggers in the ring for a later block.
    if (output.getNumChannels () < 2 || length <= 0)
        return;

    const int write = queueWrite.load (std::memory_order_acquire);
    for (int i = queueRead.load (std::memory_order_relaxed); i < write; ++i)
    {
        const auto t = triggerQueue[(size_t) (i % triggerQueueSize)];
        if (! padInRange (t.pad))
            continue;
        // Pad triggers use channel 0, which no MIDI message has, so note-offs and controllers from
        // a keyboard do not touch their voices. They take effect at the first sample of the block.
        if (t.on)
            startPadVoice (t.pad, 0, inUse->pads[(size_t) t.pad].note, t.velocity, true);
        else
            for (auto& kv : voices)
                if (kv.channel == 0 && kv.pad == t.pad && ! kv.oneShot)
                {
                    kv.voice.pressureSeen = kv.voice.timbreSeen = false;
                    if (kv.voice.active)
                        kv.voice.stage = SampleVoice::releaseStage;
                    kv.playedNote = -1;
                }
    }
    // Hands the slots back to queuePadTrigger, and only after the last one has been read.
    queueRead.store (write, std::memory_order_release);

    // A voice renders on until an event that can change it: expression and note-offs reach only
    // the voices of their channel, while a note-on may choke or steal any voice.
    for (auto& kv : voices)
        kv.renderedTo = 0;
    int position = 0;
    for (const auto metadata : midi)
    {
        // Keeps event times in order and inside the block. In a block of 512, an event at 600
        // counts as 512: it is still handled, and its effect is heard from the next block.
        const int end = std::min (length, std::max (metadata.samplePosition, position));
        const auto message = metadata.getMessage ();
        const int status = message.getRawDataSize () > 0 ? message.getRawData ()[0] : 0xf0;
        if (status >= 0x80 && status < 0xf0)
        {
            const bool everyVoice = message.isNoteOn ();
            const int channel = (status & 0x0f) + 1;
            for (auto& kv : voices)
                if (everyVoice || kv.channel == channel)
                    renderVoiceTo (output, kv, end);
        }
        position = end;
        // Comes after the rendering, so the samples before the event are made with the old state.
        handleMidi (message);
    }
    for (auto& kv : voices)
        renderVoiceTo (output, kv, length);

    const float target = masterGain.load (std::memory_order_relaxed);
    auto* l = output.getWritePointer (0);
    auto* r = output.getWritePointer (1);
    for (int i = 0; i < length; ++i)
    {
        // Each sample closes 0.5 % of the gap to the target, about 63 % after 200 samples, so a
        // change of level does not click.
        smoothedGain += (target - smoothedGain) * 0.005f;
        // The clip comes after the gain, so it also catches what the master level adds.
        l[i] = softClip (l[i] * smoothedGain);
        r[i] = softClip (r[i] * smoothedGain);
    }
}

void BuiltInKit::handleMidi (const juce::MidiMessage& m) noexcept
{
    if (m.getRawDataSize () < 1)
        return;
    const int status = m.getRawData ()[0];
    if (status >= 0xf0)
        return;
    const int channel = (status & 0x0f) + 1;
    const auto onChannel = [this, channel] (auto&& fn)
    {
        for (auto& kv : voices)
            if (kv.voice.active && kv.channel == channel)
                fn (kv);
    };

    if (m.isNoteOn ())
    {
        const int note = m.getNoteNumber ();
        lastNote.store (note, std::memory_order_relaxed);
        noteOnCount.fetch_add (1, std::memory_order_relaxed);
        // One-note pads on this key first; otherwise the across-keys pad whose range holds it.
        bool anyOneNote = false;
        for (int p = 0; p < numPads; ++p)
        {
            const auto& e = inUse->pads[(size_t) p];
            // Several pads may share a key, and each of them starts.
            if (e.keyMode == KitPad::oneNote && e.note == note && e.sound != nullptr)
            {
                anyOneNote = true;
                startPadVoice (p, channel, note, m.getVelocity () / 127.0f, false);
            }
        }
        if (anyOneNote)
            return;
        int below = -1, lowest = -1;
        for (int p = 0; p < numPads; ++p)
        {
            const auto& e = inUse->pads[(size_t) p];
            if (e.keyMode != KitPad::acrossKeys || e.sound == nullptr)
                continue;
            // Finds the highest pad note at or below the key. With pads at 36 and 60, key 50 plays
            // the first and 72 the second; key 30 lies below both and falls back to the lowest
            // pad, pitched down. If two pads have the same note, the lower pad index wins.
            if (e.note <= note && (below < 0 || e.note > inUse->pads[(size_t) below].note))
                below = p;
            if (lowest < 0 || e.note < inUse->pads[(size_t) lowest].note)
                lowest = p;
        }
        const int chosen = below >= 0 ? below : lowest;
        if (chosen >= 0)
            startPadVoice (chosen, channel, note, m.getVelocity () / 127.0f, false);
    }
    else if (m.isNoteOff ())
    {
        // JUCE also reports a note-on with velocity 0 as a note-off, so those end up here.
        const int note = m.getNoteNumber ();
        for (auto& kv : voices)
            if (kv.channel == channel && kv.playedNote == note)
            {
                if (! kv.oneShot)
                {
                    kv.voice.pressureSeen = kv.voice.timbreSeen = false;
                    if (kv.voice.active)
                        kv.voice.stage = SampleVoice::releaseStage;
                }
                // Cleared for one-shots as well, which play on. A later note-off for the same key
                // then no longer matches this voice.
                kv.playedNote = -1;
            }
    }
    else if (m.isPitchWheel ())
    {
        // 8192 is the centre: a wheel value of 12288 with a range of 48 gives 24 semitones.
        const double semitones = (m.getPitchWheelValue () - 8192) / 8192.0 * bendRangeFor (channel);
        channelBend[(size_t) channel] = semitones;
        onChannel ([semitones] (KitVoice& kv) { kv.voice.bend = semitones; });
    }
    else if (m.isChannelPressure ())
    {
        const double value = m.getChannelPressureValue () / 127.0;
        // Stored even if no voice is sounding, since the next note on the channel starts from it.
        channelPressure[(size_t) channel] = value;
        onChannel (
            [value] (KitVoice& kv)
            {
                kv.voice.pressure = value;
                kv.voice.pressureSeen = true;
            });
    }
    else if (m.isController ())
    {
        const int cc = m.getControllerNumber ();
        const double value = m.getControllerValue () / 127.0;
        if (cc == 74)
        {
            channelSlide[(size_t) channel] = value;
            onChannel (
                [value] (KitVoice& kv)
                {
                    kv.voice.timbre = value;
                    kv.voice.timbreSeen = true;
                });
        }
        else if (cc == 10)
            onChannel ([value] (KitVoice& kv) { kv.voice.pan = value; });
        else if (cc == 123)
            onChannel (
                [] (KitVoice& kv)
                {
                    // All notes off acts like releasing the keys, so one-shots play to their end.
                    if (! kv.oneShot)
                    {
                        kv.voice.pressureSeen = kv.voice.timbreSeen = false;
                        kv.voice.stage = SampleVoice::releaseStage;
                    }
                    kv.playedNote = -1;
                });
        else if (cc == 120)
            onChannel (
                [] (KitVoice& kv)
                {
                    // All sound off spares nothing on the channel: one-shots are released too, by
                    // the fast release that choking uses.
                    kv.voice.fastRelease = true;
                    kv.voice.stage = SampleVoice::releaseStage;
                    kv.playedNote = -1;
                });
    }
}

} // namespace quirkstave
