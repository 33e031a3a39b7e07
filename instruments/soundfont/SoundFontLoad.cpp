/*
 * Parses a SoundFont 2 font from a byte source and turns it into an engine ready to play, or gives
 * null. The top-level function checks the outer chunk and hands each list to a walker, which
 * writes sample words and window levels straight into the engine and gathers the preset,
 * instrument and sample records in a Hydra. Once the lists are read, a builder checks that the
 * records' indices fit together, then pairs preset zones with the instrument zones they overlap
 * and makes one region per pair. The builder has to run last, because regions are clamped to the
 * number of samples loaded.
 */
#include "instruments/soundfont/SoundFontEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace quirkstave
{
size_t SoundFontMemorySource::read (void* dest, size_t n)
{
    // position never passes total, so the subtraction cannot wrap. Near the end the copy is cut
    // short, and callers compare the returned count with what they asked for.
    const size_t count = std::min (n, total - position);
    std::memcpy (dest, bytes + position, count);
    position += count;
    return count;
}

bool SoundFontMemorySource::skip (size_t n)
{
    // Compares n with what is left instead of adding it to position, since that sum could wrap for
    // a huge n. A refused skip leaves the position where it was.
    if (n > total - position)
        return false;
    position += n;
    return true;
}

namespace
{
uint16_t u16 (const unsigned char* p) noexcept
{
    return (uint16_t) (p[0] | (p[1] << 8));
}

uint32_t u32 (const unsigned char* p) noexcept
{
    // Each byte is widened before its shift: p[3] << 24 on a plain int could run into the sign
    // bit. Building the value bytewise also makes the result independent of the host's byte order.
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

struct ChunkHeader
{
    // Four characters plus a terminator. The readers fill the first four, so the id can also be
    // handed to strcmp as a list type.
    char id[5] = {};
    uint32_t size = 0;

    bool is (const char* name) const noexcept { return std::memcmp (id, name, 4) == 0; }
};

bool readable (const char* id) noexcept
{
    // Looks at the first character alone, which is enough to stop a walk that has run into zero
    // bytes or spaces where a header should be.
    return id[0] >= '!' && id[0] <= 'y';
}

bool readHeader (SoundFontByteSource& in, ChunkHeader& h)
{
    unsigned char raw[8];
    if (in.read (raw, 8) != 8)
        return false;
    std::memcpy (h.id, raw, 4);
    h.size = u32 (raw + 4);
    return readable (h.id);
}

bool readId (SoundFontByteSource& in, char* id)
{
    unsigned char raw[4];
    if (in.read (raw, 4) != 4)
        return false;
    std::memcpy (id, raw, 4);
    id[4] = 0;
    return readable (id);
}

struct PresetHeader
{
    // May fill all 20 bytes without a terminator; build() adds one when it copies the name.
    char name[20];
    uint16_t preset, bank, bag;
};

struct Bag
{
    uint16_t gen, mod;
};

struct Generator
{
    uint16_t oper;
    uint8_t lo, hi;
    // The amount as a signed word: bytes FF FF give -1. Key and velocity ranges use lo and hi as
    // two separate bytes instead, and indices cast the result back to unsigned.
    int16_t amount () const noexcept { return (int16_t) (lo | (hi << 8)); }
};

struct Instrument
{
    uint16_t bag;
};

struct SampleHeader
{
    uint32_t start, end, loopStart, loopEnd, sampleRate;
    uint8_t originalPitch;
    int8_t correction;
    uint16_t type;
};

/** What the nine hydra chunks and the sample data hold, as read. */
struct Hydra
{
    std::vector<PresetHeader> phdr;
    std::vector<Bag> pbag, ibag;
    // Modulators are counted, not stored. The counts serve as the upper limit for the modulator
    // indices in the bags.
    size_t pmod = 0, imod = 0;
    std::vector<Generator> pgen, igen;
    std::vector<Instrument> inst;
    std::vector<SampleHeader> shdr;
    // One flag per entry of the table in readHydraChunk, in the same order. load() refuses a font
    // with any flag unset.
    bool seen[9] = {};
    bool samplesRead = false;
    // Stays 2 when the font has no usable "ifil" chunk, so such a font still passes the version
    // check in build().
    int versionMajor = 2;
};

// Reads a whole chunk into a temporary buffer and parses it record by record. The size is held
// against the bytes left before the buffer is made, so a false size field cannot cause a giant
// allocation. out is replaced, not appended to, and stays untouched when the read fails.
template <typename Record, typename Parse>
bool readRecords (SoundFontByteSource& in, uint32_t size, size_t recordBytes, std::vector<Record>& out, Parse parse)
{
    const size_t count = size / recordBytes;
    if (size > in.bytesLeft ())
        return false;
    std::vector<unsigned char> raw (size);
    if (in.read (raw.data (), size) != size)
        return false;
    out.resize (count);
    for (size_t i = 0; i < count; ++i)
        out[i] = parse (raw.data () + i * recordBytes);
    return true;
}

/** Reads one known "pdta" chunk. False ends the walk of that list. */
bool readHydraChunk (SoundFontByteSource& in, const ChunkHeader& h, Hydra& hy)
{
    struct Known
    {
        const char* id;
        size_t bytes;
    };
    static const Known known[] = {{"phdr", 38}, {"pbag", 4},  {"pmod", 10}, {"pgen", 4}, {"inst", 22},
                                  {"ibag", 4},  {"imod", 10}, {"igen", 4},  {"shdr", 46}};
    int which = -1;
    for (int i = 0; i < 9; ++i)
        if (h.is (known[i].id))
            which = i;
    // Unknown chunks and ones that do not divide into whole records are passed over without
    // setting a flag. A "phdr" of 77 bytes is two records of 38 and one byte over, so it is
    // skipped, and the font is refused later unless another "phdr" is read.
    if (which < 0 || h.size % known[which].bytes != 0)
        return in.skip (h.size);

    bool ok = true;
    switch (which)
    {
        case 0:
            ok = readRecords (in, h.size, 38, hy.phdr,
                              [] (const unsigned char* p)
                              {
                                  PresetHeader r{};
                                  std::memcpy (r.name, p, 20);
                                  r.preset = u16 (p + 20);
                                  r.bank = u16 (p + 22);
                                  r.bag = u16 (p + 24);
                                  return r;
                              });
            break;
        case 1:
        case 5:
            ok = readRecords (in, h.size, 4, which == 1 ? hy.pbag : hy.ibag,
                              [] (const unsigned char* p) {
                                  return Bag{u16 (p), u16 (p + 2)};
                              });
            break;
        case 2:
        case 6:
            (which == 2 ? hy.pmod : hy.imod) = h.size / 10;
            ok = in.skip (h.size);
            break;
        case 3:
        case 7:
            ok = readRecords (in, h.size, 4, which == 3 ? hy.pgen : hy.igen,
                              [] (const unsigned char* p) {
                                  return Generator{u16 (p), p[2], p[3]};
                              });
            break;
        case 4:
            ok =
                readRecords (in, h.size, 22, hy.inst, [] (const unsigned char* p) { return Instrument{u16 (p + 20)}; });
            break;
        case 8:
            ok = readRecords (in, h.size, 46, hy.shdr,
                              [] (const unsigned char* p)
                              {
                                  // The name in the first 20 bytes and the word at offset 42 are
                                  // not kept, as nothing in the parsing uses them.
                                  SampleHeader s{};
                                  s.start = u32 (p + 20);
                                  s.end = u32 (p + 24);
                                  s.loopStart = u32 (p + 28);
                                  s.loopEnd = u32 (p + 32);
                                  s.sampleRate = u32 (p + 36);
                                  s.originalPitch = p[40];
                                  s.correction = (int8_t) p[41];
                                  s.type = u16 (p + 44);
                                  return s;
                              });
            break;
        default:
            break;
    }
    if (ok)
        hy.seen[which] = true;
    return ok;
}

/** Walks the sub-chunks of one list of `remaining` bytes. */
using SampleStore = std::vector<int16_t, UninitialisedAllocator<int16_t>>;

// False means the whole load must fail: the sample data is cut short or does not fit in memory.
// True also covers a list that ended early; load() then finds out from the flags in hy whether
// something essential is absent.
bool walkList (SoundFontByteSource& in, const char* listType, uint32_t remaining, Hydra& hy, SampleStore& samples,
               std::vector<float>& loudness)
{
    while (remaining > 7)
    {
        ChunkHeader h;
        // The sum is made in 64 bits because a size of 0xFFFFFFFF plus 8 would wrap to 7 in 32
        // bits and pass the test. Passing it also guarantees that the subtraction from remaining
        // below cannot go under zero.
        if (! readHeader (in, h) || (uint64_t) h.size + 8 > remaining || h.is ("RIFF"))
            return true; // a truncated list ends here; what was read counts
        remaining -= 8 + h.size;
        if (h.is ("LIST"))
        {
            // A list inside a list stands for the chunk its type names.
            if (h.size < 4 || ! readId (in, h.id))
                return true;
            // remaining has already been lowered by the full size, so just the body shrinks by the
            // four bytes of the type that were read.
            h.size -= 4;
        }
        const uint32_t body = h.size;
        if (std::strcmp (listType, "pdta") == 0)
        {
            if (! readHydraChunk (in, h, hy))
                return true;
        }
        else if (std::strcmp (listType, "sdta") == 0 && h.is ("smpl") && ! hy.samplesRead && body >= 2)
        {
            // A body of 5 bytes holds 2 samples; the odd byte is skipped after the loop so that
            // the next header is read from the right place. A second "smpl" chunk is skipped
            // whole, as samplesRead is set by then.
            const size_t count = body / 2;
            if (body > in.bytesLeft ())
                return false;
            try
            {
                samples.resize (count);
                // One entry per 240 samples and one more for a remainder. With 500 samples there
                // are three entries, the last covering 20 samples; with 480 the third has no
                // samples and stays at -100 dB.
                loudness.assign (count / 240 + 1, -100.0f);
            }
            catch (const std::bad_alloc&)
            {
                return false;
            }
            // Read in pieces, so a large font never holds its bytes twice; each window's level is
            // taken while its samples are still in the cache.
            unsigned char piece[1 << 16];
            size_t done = 0, window = 0;
            while (done < count)
            {
                const size_t n = std::min (count - done, sizeof (piece) / 2);
                if (in.read (piece, n * 2) != n * 2)
                    return false;
                for (size_t i = 0; i < n; ++i)
                    samples[done + i] = (int16_t) u16 (piece + 2 * i);
                done += n;
                // Measures the windows that are now complete, and the short last one once
                // everything is read. A full piece is 32768 samples, so the first completes 136
                // windows and leaves 128 samples; window 136 waits until the next piece supplies
                // the rest.
                for (; (window + 1) * 240 <= done || (done == count && window * 240 < count); ++window)
                {
                    const size_t from = window * 240;
                    loudness[window] =
                        SoundFontEngine::windowLoudnessDb (samples.data () + from, std::min (from + 240, count) - from);
                }
            }
            if ((body & 1u) != 0 && ! in.skip (1))
                return true;
            hy.samplesRead = true;
        }
        else if (std::strcmp (listType, "INFO") == 0 && h.is ("ifil") && body == 4)
        {
            unsigned char v[4];
            if (in.read (v, 4) != 4)
                return true;
            hy.versionMajor = u16 (v);
        }
        else if (! in.skip (body))
            return true;
    }
    return true;
}

// Generator numbers used below.
enum Gen : uint16_t
{
    startAddrsOffset = 0,
    endAddrsOffset = 1,
    startloopAddrsOffset = 2,
    endloopAddrsOffset = 3,
    startAddrsCoarseOffset = 4,
    modLfoToPitch = 5,
    vibLfoToPitch = 6,
    modEnvToPitch = 7,
    initialFilterFc = 8,
    initialFilterQ = 9,
    modLfoToFilterFc = 10,
    modEnvToFilterFc = 11,
    endAddrsCoarseOffset = 12,
    modLfoToVolume = 13,
    pan = 17,
    delayModLFO = 21,
    freqModLFO = 22,
    delayVibLFO = 23,
    freqVibLFO = 24,
    delayModEnv = 25,
    attackModEnv = 26,
    holdModEnv = 27,
    decayModEnv = 28,
    sustainModEnv = 29,
    releaseModEnv = 30,
    keynumToModEnvHold = 31,
    keynumToModEnvDecay = 32,
    delayVolEnv = 33,
    attackVolEnv = 34,
    holdVolEnv = 35,
    decayVolEnv = 36,
    sustainVolEnv = 37,
    releaseVolEnv = 38,
    keynumToVolEnvHold = 39,
    keynumToVolEnvDecay = 40,
    instrumentGen = 41,
    keyRange = 43,
    velRange = 44,
    startloopAddrsCoarseOffset = 45,
    initialAttenuation = 48,
    endloopAddrsCoarseOffset = 50,
    coarseTune = 51,
    fineTune = 52,
    sampleID = 53,
    sampleModes = 54,
    scaleTuning = 56,
    exclusiveClass = 57,
    overridingRootKey = 58,
    // Length of Zone::value. Generator numbers from here up are ignored by apply(), which keeps
    // its writes inside the array.
    generatorSlots = 61
};

/** One zone's generators in their file units. */
struct Zone
{
    // Indexed by generator number. In an instrument zone these are absolute settings, in a preset
    // zone they are amounts added to them, so the two kinds start from different defaults.
    int value[generatorSlots] = {};
    // Both ends are inclusive. A zone without a range generator answers to every key and velocity.
    int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;

    // All zeros, so a preset zone that sets nothing changes nothing when makeRegion() adds it to
    // an instrument zone.
    static Zone presetTemplate () noexcept { return {}; }

    static Zone instrumentDefaults () noexcept
    {
        Zone z;
        // Marks the root key as not set, since 0 is a real key. makeRegion() then takes the key
        // from the sample header.
        z.value[overridingRootKey] = -1;
        z.value[scaleTuning] = 100;
        // -12000 timecents lies below the cutoff in timecentsToSeconds(), so an unset time comes
        // out as exactly 0 seconds.
        for (auto g : {delayModEnv, attackModEnv, holdModEnv, decayModEnv, releaseModEnv, delayVolEnv, attackVolEnv,
                       holdVolEnv, decayVolEnv, releaseVolEnv, delayModLFO, delayVibLFO})
            z.value[g] = -12000;
        z.value[initialFilterFc] = 13500;
        return z;
    }

    // Most generators overwrite their slot, so a zone's own value replaces the one copied from its
    // global zone. The address offsets add up instead, because the fine and coarse generators
    // share one slot: fine 100 and coarse 2 make 100 + 2 * 32768 = 65636 in either order.
    void apply (const Generator& g) noexcept
    {
        const int a = g.amount ();
        switch (g.oper)
        {
            case startAddrsOffset:
            case endAddrsOffset:
            case startloopAddrsOffset:
            case endloopAddrsOffset:
                value[g.oper] += a;
                break;
            case startAddrsCoarseOffset:
                value[startAddrsOffset] += a * 32768;
                break;
            case endAddrsCoarseOffset:
                value[endAddrsOffset] += a * 32768;
                break;
            case startloopAddrsCoarseOffset:
                value[startloopAddrsOffset] += a * 32768;
                break;
            case endloopAddrsCoarseOffset:
                value[endloopAddrsOffset] += a * 32768;
                break;
            case keyRange:
                keyLo = g.lo;
                keyHi = g.hi;
                break;
            case velRange:
                velLo = g.lo;
                velHi = g.hi;
                break;
            case sampleModes:
                value[sampleModes] = g.lo & 3;
                break;
            case exclusiveClass:
                // Read as unsigned, so class numbers above 32767 do not turn negative.
                value[exclusiveClass] = (int) (uint16_t) a;
                break;
            case 14:
            case 15:
            case 16:
            case 18:
            case 19:
            case 20:
            case 42:
            case 46:
            case 47:
            case 49:
            case 55:
            case instrumentGen:
            case sampleID:
                break;
            default:
                if (g.oper < generatorSlots)
                    value[g.oper] = a;
                break;
        }
    }
};

bool overlaps (const Zone& p, const Zone& i) noexcept
{
    // Two inclusive ranges meet when each ends no earlier than the other starts, so 60..72 and
    // 72..84 share key 72. Key and velocity must both meet.
    return i.keyHi >= p.keyLo && p.keyHi >= i.keyLo && i.velHi >= p.velLo && p.velHi >= i.velLo;
}

float timecentsToSeconds (double tc) noexcept
{
    // 1200 timecents are one octave of time: 0 gives 1 s, 1200 gives 2 s and -1200 gives 0.5 s.
    // Near the format's minimum the result is a true zero instead of about a millisecond.
    return tc < -11950.0 ? 0.0f : (float) std::exp2 (tc / 1200.0);
}

int clampInt (long v, long lo, long hi) noexcept
{
    return (int) std::clamp (v, lo, hi);
}

} // namespace

/** Flattens presets and instruments into regions. */
struct SoundFontBuilder
{
    const Hydra& hy;
    SoundFontEngine& engine;
    // Counts regions over all presets of the font, not per preset.
    size_t regionTotal = 0;

    // The build loops read record [i + 1] to find where a range ends and do no bounds checks of
    // their own, so this must pass first. Ascending order plus a last index within the limit
    // bounds all the indices before it. The bag limit is size - 1 because the final bag just
    // closes the one before: with 6 bags, a last index of 5 leaves zones 0..4. For an empty bag
    // list that limit wraps to a huge number, which is why emptiness is tested as well.
    bool indicesConsistent () const
    {
        // Every bag, generator and modulator range must run forwards and stay inside its chunk.
        auto forwards = [] (auto& records, auto index, size_t limit)
        {
            for (size_t i = 0; i + 1 < records.size (); ++i)
                if (index (records[i]) > index (records[i + 1]))
                    return false;
            return records.empty () || (size_t) index (records.back ()) <= limit;
        };
        return hy.phdr.size () >= 1 && hy.inst.size () >= 1 && hy.shdr.size () >= 1
               && forwards (
                   hy.phdr, [] (const PresetHeader& p) { return p.bag; }, hy.pbag.size () - 1)
               && forwards (
                   hy.inst, [] (const Instrument& p) { return p.bag; }, hy.ibag.size () - 1)
               && ! hy.pbag.empty () && ! hy.ibag.empty ()
               && forwards (
                   hy.pbag, [] (const Bag& b) { return b.gen; }, hy.pgen.size ())
               && forwards (
                   hy.ibag, [] (const Bag& b) { return b.gen; }, hy.igen.size ())
               && forwards (
                   hy.pbag, [] (const Bag& b) { return b.mod; }, hy.pmod)
               && forwards (
                   hy.ibag, [] (const Bag& b) { return b.mod; }, hy.imod);
    }

    bool samplesPlayable () const
    {
        // One flagged header refuses the whole font, even if no zone uses that sample.
        for (const auto& s : hy.shdr)
            if ((s.type & 0x10) != 0 || (s.type & 0x8000) != 0)
                return false; // compressed (SF3) or ROM samples
        return true;
    }

    bool build ()
    {
        if (hy.versionMajor >= 3 || ! indicesConsistent () || ! samplesPlayable ())
            return false;
        // The final preset header is a terminator whose bag index ends the last real preset. A
        // font with nothing but the terminator builds with no presets.
        const size_t count = hy.phdr.size () - 1;
        engine.presets.resize (count);
        for (size_t p = 0; p < count; ++p)
        {
            auto& preset = engine.presets[p];
            std::memcpy (preset.name, hy.phdr[p].name, 19);
            preset.name[19] = 0;
            preset.preset = hy.phdr[p].preset;
            preset.bank = hy.phdr[p].bank;
            if (! buildPreset (p, preset))
                return false;
        }
        // Sorted by bank, then program; equal ones keep file order.
        std::stable_sort (engine.presets.begin (), engine.presets.end (),
                          [] (const auto& a, const auto& b)
                          { return a.bank != b.bank ? a.bank < b.bank : a.preset < b.preset; });
        return true;
    }

    bool buildPreset (size_t p, SoundFontPreset& preset)
    {
        // Holds the defaults until the first zone turns out to name no instrument; from then on it
        // holds that zone's settings, and later zones start as copies of it.
        Zone global = Zone::presetTemplate ();
        const size_t first = hy.phdr[p].bag, last = hy.phdr[p + 1].bag;
        for (size_t b = first; b < last; ++b)
        {
            Zone zone = global;
            int instrument = -1;
            for (size_t g = hy.pbag[b].gen; g < hy.pbag[b + 1].gen; ++g)
            {
                const auto& gen = hy.pgen[g];
                if (gen.oper == instrumentGen)
                {
                    // Through unsigned, so that index 40000 does not become negative and look like
                    // a zone without an instrument.
                    instrument = (int) (uint16_t) gen.amount ();
                    break; // the instrument generator ends a zone
                }
                zone.apply (gen);
            }
            if (instrument < 0)
            {
                // Just the first zone can be the global one. A later zone without an instrument
                // has no effect.
                if (b == first)
                    global = zone;
                continue;
            }
            // The last instrument record is a terminator too, and zonesOf() reads the record after
            // the one it is given, so the last index is refused along with those past the end.
            if ((size_t) instrument + 1 >= hy.inst.size ())
                continue; // names no instrument
            if (! emitInstrument ((size_t) instrument, zone, preset))
                return false;
        }
        return true;
    }

    /** One instrument zone that names a sample, its generators applied over the global zone. */
    struct InstrumentZone
    {
        Zone zone;
        size_t sample;
    };

    /** Each instrument's zones, walked once however many preset zones name it. */
    std::vector<std::vector<InstrumentZone>> instrumentZones;
    // Kept apart from the lists because an instrument with no playable zones has an empty list
    // that still counts as read.
    std::vector<bool> instrumentRead;
    size_t pairsVisited = 0;

    // Returns the cached zones of instrument i, reading them on first use. The outer vector is
    // sized once, so a returned pointer stays valid during later calls. Null means a zone names a
    // sample past the end of the headers; that refuses the whole font, so the half-filled list is
    // never used again.
    const std::vector<InstrumentZone>* zonesOf (size_t i)
    {
        if (instrumentZones.empty ())
        {
            instrumentZones.resize (hy.inst.size ());
            instrumentRead.assign (hy.inst.size (), false);
        }
        if (instrumentRead[i])
            return &instrumentZones[i];
        auto& zones = instrumentZones[i];
        Zone global = Zone::instrumentDefaults ();
        const size_t first = hy.inst[i].bag, last = hy.inst[i + 1].bag;
        for (size_t b = first; b < last; ++b)
        {
            Zone zone = global;
            int sample = -1;
            for (size_t g = hy.ibag[b].gen; g < hy.ibag[b + 1].gen; ++g)
            {
                const auto& gen = hy.igen[g];
                if (gen.oper == sampleID)
                {
                    sample = (int) (uint16_t) gen.amount ();
                    break;
                }
                zone.apply (gen);
            }
            if (sample < 0)
            {
                if (b == first)
                    global = zone;
                continue;
            }
            if ((size_t) sample >= hy.shdr.size ())
                return nullptr; // a sample that is not in the font: not a font we trust
            zones.push_back ({zone, (size_t) sample});
        }
        instrumentRead[i] = true;
        return &zones;
    }

    bool emitInstrument (size_t i, const Zone& presetZone, SoundFontPreset& preset)
    {
        const auto* zones = zonesOf (i);
        if (zones == nullptr)
            return false;
        // Zones that never overlap flatten into nothing, yet a crafted font pairs tens of
        // thousands of each: the pairs looked at are capped as the regions are.
        pairsVisited += zones->size ();
        if (pairsVisited > SoundFontEngine::maxZonePairs)
            return false;
        for (const auto& z : *zones)
        {
            if (! overlaps (presetZone, z.zone))
                continue;
            const auto& sh = hy.shdr[z.sample];
            if (sh.sampleRate < 400 || sh.sampleRate > 384000)
                continue; // no usable pitch can be computed from it
            // Counted after the overlap and rate tests, so pairs that produce nothing do not use
            // up the limit.
            if (++regionTotal > SoundFontEngine::maxRegions)
                return false;
            preset.regions.push_back (makeRegion (presetZone, z.zone, sh));
        }
        return true;
    }

    SoundFontRegion makeRegion (const Zone& pz, const Zone& iz, const SampleHeader& sh) const
    {
        // Instrument value plus preset amount: a cutoff of 13500 with a preset amount of -1500
        // gives 12000. Limits are applied to the sum, not to the parts. Loop mode, exclusive class
        // and root key are read from the instrument zone alone.
        auto merged = [&] (int g) { return (long) iz.value[g] + (long) pz.value[g]; };
        SoundFontRegion r;
        // The region covers the intersection of the two zones: preset keys 40..80 and instrument
        // keys 60..127 give 60..80.
        r.keyLow = (uint8_t) std::max (pz.keyLo, iz.keyLo);
        r.keyHigh = (uint8_t) std::min (pz.keyHi, iz.keyHi);
        r.velLow = (uint8_t) std::max (pz.velLo, iz.velLo);
        r.velHigh = (uint8_t) std::min (pz.velHi, iz.velHi);
        r.loopMode = iz.value[sampleModes] == 1
                         ? SoundFontRegion::continuous
                         : (iz.value[sampleModes] == 3 ? SoundFontRegion::untilRelease : SoundFontRegion::noLoop);
        r.exclusiveClass = (uint32_t) iz.value[exclusiveClass];
        r.transpose = (int) merged (coarseTune);
        r.tune = (int) merged (fineTune);
        r.rootKey = iz.value[overridingRootKey];
        r.keyTracking = (int) merged (scaleTuning);
        // A sum of 100 becomes 1.0. Negative sums become 0, so a region is never louder than
        // unattenuated, and sums above 1440 stay at 14.4.
        r.attenuation = std::clamp ((float) merged (initialAttenuation) * 0.01f, 0.0f, 14.4f);
        r.pan = std::clamp ((float) merged (pan) * 0.001f, -0.5f, 0.5f);
        r.filterQ = clampInt (merged (initialFilterQ), 0, 960);
        r.filterCutoff = clampInt (merged (initialFilterFc), 1500, 13500);
        r.modEnvToPitch = clampInt (merged (modEnvToPitch), -12000, 12000);
        r.modEnvToCutoff = clampInt (merged (modEnvToFilterFc), -12000, 12000);
        r.modLfoToCutoff = clampInt (merged (modLfoToFilterFc), -12000, 12000);
        r.modLfoToVolume = clampInt (merged (modLfoToVolume), -960, 960);
        r.modLfoToPitch = clampInt (merged (modLfoToPitch), -12000, 12000);
        r.vibLfoToPitch = clampInt (merged (vibLfoToPitch), -12000, 12000);
        r.modLfoDelay = timecentsToSeconds (clampInt (merged (delayModLFO), -12000, 5000));
        r.vibLfoDelay = timecentsToSeconds (clampInt (merged (delayVibLFO), -12000, 5000));
        r.modLfoFrequency = clampInt (merged (freqModLFO), -16000, 4500);
        r.vibLfoFrequency = clampInt (merged (freqVibLFO), -16000, 4500);

        auto envelope = [&] (Gen delay, Gen attack, Gen hold, Gen decay, Gen sustain, Gen release, Gen keyHold,
                             Gen keyDecay, bool volume)
        {
            SoundFontEnvelopeParams e;
            e.delay = timecentsToSeconds (clampInt (merged (delay), -12000, 5000));
            e.attack = timecentsToSeconds (clampInt (merged (attack), -12000, 8000));
            e.release = timecentsToSeconds (clampInt (merged (release), -12000, 8000));
            e.keyToHold = (float) clampInt (merged (keyHold), -1200, 1200);
            e.keyToDecay = (float) clampInt (merged (keyDecay), -1200, 1200);
            const int holdTc = clampInt (merged (hold), -12000, 5000);
            const int decayTc = clampInt (merged (decay), -12000, 8000);
            // Hold and decay have two units. Without key scaling they are stored in seconds; with
            // it they stay in timecents, because the length then depends on the key and can be
            // worked out once a note is known. Code reading them must check keyToHold or
            // keyToDecay first.
            e.hold = e.keyToHold == 0.0f ? timecentsToSeconds (holdTc) : (float) holdTc;
            e.decay = e.keyToDecay == 0.0f ? timecentsToSeconds (decayTc) : (float) decayTc;
            if (volume)
            {
                const int cb = clampInt (merged (sustain), 0, 1440);
                // The volume sustain is an attenuation in centibels turned into a linear gain: 200
                // gives 10^-1 = 0.1, and from 1000 (100 dB) on it is zero. The modulation
                // envelope's sustain is a linear decrease in tenths of a percent, so 250 gives
                // 0.75.
                e.sustain = -cb / 10.0 <= -100.0 ? 0.0f : (float) std::pow (10.0, -cb / 200.0);
            }
            else
                e.sustain = 1.0f - clampInt (merged (sustain), 0, 1000) / 1000.0f;
            return e;
        };
        r.volumeEnvelope = envelope (delayVolEnv, attackVolEnv, holdVolEnv, decayVolEnv, sustainVolEnv, releaseVolEnv,
                                     keynumToVolEnvHold, keynumToVolEnvDecay, true);
        r.modEnvelope = envelope (delayModEnv, attackModEnv, holdModEnv, decayModEnv, sustainModEnv, releaseModEnv,
                                  keynumToModEnvHold, keynumToModEnvDecay, false);

        // The sample header, with every index kept inside the font's samples.
        const long count = (long) engine.samples.size ();
        r.start = (uint32_t) std::clamp ((long) sh.start + merged (startAddrsOffset), 0L, count);
        r.loopStart = (uint32_t) std::clamp ((long) sh.loopStart + merged (startloopAddrsOffset), 0L, count);
        const long e = merged (endAddrsOffset) + (long) sh.end;
        // Stored as one past the header's end after offsets. With 1000 samples, 500 gives 501,
        // while 0, a negative sum or anything from 1000 up falls back to 1000, the end of the
        // data.
        r.end = (uint32_t) ((e != 0 && e < count && e >= 0) ? e + 1 : count);
        // Stored one lower than the header's value, so 400 becomes 399. A header value of 0 is not
        // lowered, which keeps an added offset from coming out one short.
        const long loopEnd = merged (endloopAddrsOffset) + (long) sh.loopEnd - (sh.loopEnd != 0 ? 1 : 0);
        r.loopEnd = (uint32_t) std::clamp (loopEnd, 0L, count);
        // Without an override the sample header's pitch is used, and key 60 when that is no MIDI
        // key, such as 255.
        if (r.rootKey < 0)
            r.rootKey = sh.originalPitch <= 127 ? sh.originalPitch : 60;
        r.tune += sh.correction;
        r.sampleRate = sh.sampleRate;
        return r;
    }
};

std::unique_ptr<SoundFontEngine> SoundFontEngine::load (SoundFontByteSource& in)
{
    try
    {
        ChunkHeader top;
        if (! readHeader (in, top))
            return nullptr;
        // Counts the bytes of the outer chunk still to be walked. After the form type is read it
        // loses those four, in step with the source.
        uint32_t remaining = top.size;
        if (top.is ("RIFF") || top.is ("LIST"))
        {
            if (remaining < 4 || ! readId (in, top.id))
                return nullptr;
            remaining -= 4;
        }
        if (! top.is ("sfbk"))
            return nullptr;

        auto engine = std::make_unique<SoundFontEngine> ();
        Hydra hy;
        while (remaining > 7)
        {
            ChunkHeader h;
            if (! readHeader (in, h) || (uint64_t) h.size + 8 > remaining || h.is ("RIFF"))
                break;
            remaining -= 8 + h.size;
            if (h.is ("LIST"))
            {
                char type[5];
                // A list too short for its type ends the walk but not the load: the checks after
                // the loop decide whether enough was read.
                if (h.size < 4 || ! readId (in, type))
                    break;
                if (! walkList (in, type, h.size - 4, hy, engine->samples, engine->loudnessTable))
                    return nullptr;
            }
            else if (! in.skip (h.size))
                break;
        }

        for (bool seen : hy.seen)
            if (! seen)
                return nullptr;
        // Without sample data there is nothing to play, and makeRegion() would clamp every index
        // to 0.
        if (! hy.samplesRead)
            return nullptr;
        SoundFontBuilder builder{hy, *engine};
        if (! builder.build ())
            return nullptr;
        engine->outputSampleRate = 44100.0;
        return engine;
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory while reading records or building regions gives null like a
        // malformed font. The partly built engine is freed as the stack unwinds.
        return nullptr;
    }
}
} // namespace quirkstave
