/*
 * Builds a SoundFont 2 file in memory from plain lists of samples, instruments and presets. bytes
 * () fills one buffer per record table, then wraps the buffers in chunks, the chunks in lists and
 * the lists in a RIFF file; write () saves the result. Records point to each other by index, and a
 * record's range ends where the next one's starts, which is why each table is closed by a terminal
 * record. sine () and single () make the common contents.
 */
#include "tests/support/SoundFontFixtures.h"

#include <cmath>
#include <cstring>

namespace quirkstave::test
{
namespace
{
// Appends little-endian values byte by byte, whatever the machine's own order: u16 (0x1234) adds
// 0x34, then 0x12.
struct Writer
{
    std::vector<char> out;

    void u8 (uint8_t v) { out.push_back ((char) v); }
    void u16 (uint16_t v)
    {
        u8 ((uint8_t) v);
        u8 ((uint8_t) (v >> 8));
    }
    void u32 (uint32_t v)
    {
        u16 ((uint16_t) v);
        u16 ((uint16_t) (v >> 16));
    }
    void id (const char* s) { out.insert (out.end (), s, s + 4); }
    void name (const std::string& s)
    {
        // Names fill exactly 20 bytes: at most 19 characters are copied, so at least one zero
        // always ends them.
        char n[20] = {};
        std::strncpy (n, s.c_str (), 19);
        out.insert (out.end (), n, n + 20);
    }
    void chunk (const char* chunkId, const std::vector<char>& body)
    {
        id (chunkId);
        u32 ((uint32_t) body.size ());
        out.insert (out.end (), body.begin (), body.end ());
    }
    void list (const char* type, const std::vector<char>& body)
    {
        id ("LIST");
        // The size also covers the four letters of the list type: a body of 12 bytes is stored as
        // 16.
        u32 ((uint32_t) body.size () + 4);
        id (type);
        out.insert (out.end (), body.begin (), body.end ());
    }
};

// Writes one bag record per zone, holding the index of the zone's first generator. The counts run
// on across calls, so each preset or instrument continues the shared tables. Two zones with 1 and
// 2 generators, both with a target, start at 0 and 2 and leave genCount at 5.
template <typename ZoneList, typename Target>
void writeZones (const ZoneList& zones, uint16_t targetGen, Writer& bag, Writer& gen, int& bagCount, int& genCount,
                 Target)
{
    for (const auto& z : zones)
    {
        bag.u16 ((uint16_t) genCount);
        bag.u16 (0);
        ++bagCount;
        for (const auto& g : z.gens)
        {
            gen.u16 (g.oper);
            gen.u16 ((uint16_t) g.amount);
            ++genCount;
        }
        // The link to the instrument or sample must be the zone's last generator; a global zone
        // has none.
        if (z.target >= 0)
        {
            gen.u16 (targetGen);
            gen.u16 ((uint16_t) z.target);
            ++genCount;
        }
    }
}
} // namespace

std::vector<char> SoundFontFixture::bytes () const
{
    Writer info, sdta, pdta;
    {
        Writer ifil;
        ifil.u16 ((uint16_t) versionMajor);
        ifil.u16 (1);
        info.chunk ("ifil", ifil.out);
    }

    Writer smpl;
    std::vector<uint32_t> offsets;
    for (const auto& s : samples)
    {
        // Offsets count frames, not bytes, hence the halving. With the 46 silent frames that
        // follow each sample, a first sample of 100 frames puts the second at 146.
        offsets.push_back ((uint32_t) (smpl.out.size () / 2));
        for (auto v : s.data)
            smpl.u16 ((uint16_t) v);
        for (int i = 0; i < 46; ++i)
            smpl.u16 (0);
    }
    sdta.chunk ("smpl", smpl.out);
    if (withSm24)
        sdta.chunk ("sm24", std::vector<char> (smpl.out.size () / 2, 0));

    Writer phdr, pbag, pgen, inst, ibag, igen, shdr;
    int bags = 0, gens = 0;
    for (const auto& p : presets)
    {
        phdr.name (p.name);
        phdr.u16 (p.program);
        phdr.u16 (p.bank);
        phdr.u16 ((uint16_t) bags);
        phdr.u32 (0);
        phdr.u32 (0);
        phdr.u32 (0);
        writeZones (p.zones, 41, pbag, pgen, bags, gens, 0);
    }
    phdr.name ("EOP");
    for (int i = 0; i < 3; ++i)
        phdr.u16 (i == 2 ? (uint16_t) bags : 0);
    for (int i = 0; i < 3; ++i)
        phdr.u32 (0);
    pbag.u16 ((uint16_t) gens);
    pbag.u16 (0);
    pgen.u32 (0);

    // Instruments index their own bag and generator tables, so counting restarts, but only after
    // the preset tables have stored their final counts.
    bags = 0;
    gens = 0;
    for (const auto& in : instruments)
    {
        inst.name (in.name);
        inst.u16 ((uint16_t) bags);
        writeZones (in.zones, 53, ibag, igen, bags, gens, 0);
    }
    inst.name ("EOI");
    inst.u16 ((uint16_t) bags);
    ibag.u16 ((uint16_t) gens);
    ibag.u16 (0);
    igen.u32 (0);

    for (size_t i = 0; i < samples.size (); ++i)
    {
        const auto& s = samples[i];
        shdr.name ("sample" + std::to_string (i));
        shdr.u32 (offsets[i]);
        shdr.u32 (offsets[i] + (uint32_t) s.data.size ());
        // Loop points are stored from the start of the whole sample chunk: a loop start of 10 in a
        // sample at offset 146 becomes 156.
        shdr.u32 (offsets[i] + s.loopStart);
        shdr.u32 (offsets[i] + s.loopEnd);
        shdr.u32 (s.rate);
        shdr.u8 (s.rootKey);
        shdr.u8 ((uint8_t) s.correction);
        shdr.u16 (0);
        shdr.u16 (s.type);
    }
    shdr.name ("EOS");
    for (int i = 0; i < 5; ++i)
        shdr.u32 (0);
    shdr.u8 (0);
    shdr.u8 (0);
    shdr.u16 (0);
    shdr.u16 (0);

    // One all-zero record of 10 bytes is the terminal record of an otherwise empty modulator
    // table.
    const std::vector<char> mod (10, 0);
    pdta.chunk ("phdr", phdr.out);
    pdta.chunk ("pbag", pbag.out);
    pdta.chunk ("pmod", pmodBytes >= 0 ? std::vector<char> ((size_t) pmodBytes, 0) : mod);
    pdta.chunk ("pgen", pgen.out);
    pdta.chunk ("inst", inst.out);
    pdta.chunk ("ibag", ibag.out);
    pdta.chunk ("imod", mod);
    pdta.chunk ("igen", igen.out);
    pdta.chunk ("shdr", shdr.out);

    Writer body;
    if (withInfo)
        body.list ("INFO", info.out);
    body.list ("sdta", sdta.out);
    body.list ("pdta", pdta.out);

    Writer file;
    file.id ("RIFF");
    file.u32 ((uint32_t) body.out.size () + 4);
    file.id ("sfbk");
    file.out.insert (file.out.end (), body.out.begin (), body.out.end ());
    return file.out;
}

juce::File SoundFontFixture::write (const juce::File& file) const
{
    const auto b = bytes ();
    // juce's FileOutputStream appends to an existing file, so the old one has to go first.
    file.deleteFile ();
    juce::FileOutputStream out (file);
    out.write (b.data (), b.size ());
    out.flush ();
    return file;
}

SoundFontFixture::Sample SoundFontFixture::sine (int period, int cycles, uint32_t rate, uint8_t root, bool looped)
{
    Sample s;
    s.rate = rate;
    s.rootKey = root;
    for (int i = 0; i < period * cycles; ++i)
        s.data.push_back ((int16_t) std::lround (16000.0 * std::sin (2.0 * 3.14159265358979323846 * i / period)));
    if (looped)
    {
        // Loops the last cycle, with the end one past the last frame: period 100 and 4 cycles give
        // 300 to 400. `cycles` must be at least 1.
        s.loopStart = (uint32_t) (period * (cycles - 1));
        s.loopEnd = (uint32_t) (period * cycles);
    }
    return s;
}

SoundFontFixture SoundFontFixture::single (const Sample& s, std::vector<Gen> instrumentGens)
{
    SoundFontFixture f;
    f.samples.push_back (s);
    // Added after the caller's generators, so a key range given first stays first.
    if (s.loopEnd > s.loopStart)
        instrumentGens.push_back ({genSampleModes, 1});
    f.instruments.push_back ({"inst", {{instrumentGens, 0}}});
    f.presets.push_back ({"preset", 0, 0, {{{}, 0}}});
    return f;
}
} // namespace quirkstave::test
