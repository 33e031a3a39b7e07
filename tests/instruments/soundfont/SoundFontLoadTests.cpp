/*
 * Feeds generated SoundFonts, whole, damaged or oversized, to the loader and checks what comes
 * back. Tests start from a small valid fixture, change the one thing under test and turn the
 * result into bytes or a scratch file. Those that care about messages and about keeping the loaded
 * font go through SoundFontPlayer; those that care about the parsed presets and regions call the
 * engine's own load, where a null engine means refusal. The tests share no state: players, engines
 * and folders live inside one test, and a valid font has to be loaded first wherever its survival
 * is checked.
 */
#include "instruments/soundfont/SoundFontPlayer.h"
#include "tests/support/SoundFontFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

using namespace quirkstave;
using test::SoundFontFixture;

namespace
{
// Compared word for word with the player's error, so the two texts must change together. It covers
// the wrong version, unsupported sample types and broken structure alike, as distinct from an
// unreadable file, which has a message of its own.
const char* const notAFont = "not a SoundFont 2 file (.sf2; compressed .sf3 is not supported)";

// Each instance gets a folder with a random name, so tests running at the same time do not meet.
// The destructor removes it with everything inside, also when a failed ASSERT leaves the test
// early.
struct Scratch
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quirkstave-sf-test-" + juce::Uuid ().toString ());
    Scratch () { folder.createDirectory (); }
    ~Scratch () { folder.deleteRecursively (); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }
};

SoundFontFixture basic ()
{
    // A period of 100 samples at 44000 Hz gives 440 Hz, the pitch of key 69, so the root key
    // agrees with the wave.
    return SoundFontFixture::single (SoundFontFixture::sine (100, 4, 44000, 69));
}

// Returns null when the font is refused. The source is a local, and callers often pass a temporary
// vector, so the engine must hold its own copy of whatever it needs once load returns.
std::unique_ptr<SoundFontEngine> parse (const std::vector<char>& bytes)
{
    SoundFontMemorySource source (bytes.data (), bytes.size ());
    return SoundFontEngine::load (source);
}

/** Says it holds the whole font but gives out only its first bytes. */
struct CutShort final : juce::InputStream
{
    juce::MemoryBlock bytes;
    // The count of readable bytes, which stays 0 until a test sets it. Both read and setPosition
    // keep position from passing it, while getTotalLength goes on reporting the full size; that
    // gap is what the loader has to notice.
    juce::int64 given = 0, position = 0;
    juce::int64 getTotalLength () override { return (juce::int64) bytes.getSize (); }
    bool isExhausted () override { return position >= given; }
    int read (void* dest, int n) override
    {
        // Hands out what is left, then 0. With 100 bytes given and position at 90, a read of 64
        // returns 10 and the next returns 0.
        const auto got = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, given - position);
        std::memcpy (dest, static_cast<const char*> (bytes.getData ()) + position, (size_t) got);
        position += got;
        return got;
    }
    juce::int64 getPosition () override { return position; }
    bool setPosition (juce::int64 p) override
    {
        // Seeking stops at the readable end too and reports failure beyond it, so skipping over a
        // chunk cannot hide the missing bytes.
        position = juce::jlimit ((juce::int64) 0, given, p);
        return p <= given;
    }
};
} // namespace

TEST (SoundFontLoad, EachFailureHasItsMessageAndKeepsTheLoadedFont)
{
    Scratch s;
    SoundFontPlayer player;
    juce::String error;
    // This font must be in place before the failures below, as each of them is checked to leave it
    // loaded and its path unchanged.
    ASSERT_TRUE (player.loadFont (basic ().write (s.file ("good.sf2")), error)) << error;
    player.selectPreset (0);

    auto sf3 = basic ();
    sf3.versionMajor = 3;
    auto compressed = basic ();
    compressed.samples[0].type = 0x11;
    auto rom = basic ();
    rom.samples[0].type = 0x8001;
    auto noPresets = basic ();
    noPresets.presets.clear ();
    s.file ("empty.sf2").create ();
    // RIFF and sfbk stand at bytes 0 and 8, just where a real header has them, so looking at the
    // tags alone would let this text through.
    s.file ("text.sf2").replaceWithText ("RIFF....sfbk but not really");
    s.file ("dir.sf2").createDirectory ();

    struct Case
    {
        const char* what;
        juce::File file;
        const char* message;
    };
    // Filling the table also writes the fixtures, since write returns the file it made. The folder
    // row shows that existing is not enough: the path has to lead to a file.
    const Case cases[] = {
        {"no path", juce::File (), "file not found"},
        {"missing file", s.file ("gone.sf2"), "file not found"},
        {"a folder", s.file ("dir.sf2"), "file not found"},
        {"empty file", s.file ("empty.sf2"), "file is empty or over 1 GB"},
        {"text", s.file ("text.sf2"), notAFont},
        {"ifil 3", sf3.write (s.file ("sf3.sf2")), notAFont},
        {"compressed samples", compressed.write (s.file ("vorbis.sf2")), notAFont},
        {"ROM samples", rom.write (s.file ("rom.sf2")), notAFont},
        {"no presets", noPresets.write (s.file ("none.sf2")), "the font has no presets"},
    };
    for (const auto& c : cases)
    {
        // A fresh string for each case, so the message of an earlier failure cannot satisfy the
        // comparison for this one.
        juce::String message;
        EXPECT_FALSE (player.loadFont (c.file, message)) << c.what;
        EXPECT_EQ (message, c.message) << c.what;
        EXPECT_TRUE (player.isFontLoaded ()) << c.what << ": the loaded font stays";
        EXPECT_EQ (player.getLoadedFilePath (), s.file ("good.sf2").getFullPathName ()) << c.what;
    }
}

// A file that cannot be read whole (a disk error, a file cut short while it is read) is not a
// file of the wrong kind: the user is told it could not be read, and the loaded font stays.
TEST (SoundFontLoad, AReadThatComesShortOfTheFilesSizeSaysTheFileCannotBeRead)
{
    Scratch s;
    const auto good = basic ().write (s.file ("good.sf2"));
    SoundFontPlayer player;
    juce::String error;
    ASSERT_TRUE (player.loadFont (good, error)) << error;

    const auto other = basic ().write (s.file ("other.sf2"));
    for (const auto fraction : {0.1, 0.5, 0.99})
    {
        // A stream is used up by one load, so each fraction gets its own, starting at position 0.
        CutShort stream;
        ASSERT_TRUE (other.loadFileAsData (stream.bytes));
        // The cast rounds down, so even 0.99 leaves at least one byte missing. The file on disk is
        // whole, which means the failure can come only from the stream.
        stream.given = (juce::int64) ((double) stream.bytes.getSize () * fraction);
        EXPECT_FALSE (player.loadFontFrom (stream, other, error)) << fraction;
        EXPECT_EQ (error, "cannot read file") << fraction;
        EXPECT_EQ (player.getLoadedFilePath (), good.getFullPathName ()) << "the loaded font stays";
    }
    // The same bytes, the stream honest about its length: a font cut short is not a font.
    const auto cut = s.file ("cut.sf2");
    juce::MemoryBlock whole;
    ASSERT_TRUE (other.loadFileAsData (whole));
    ASSERT_TRUE (cut.replaceWithData (whole.getData (), whole.getSize () / 2));
    EXPECT_FALSE (player.loadFont (cut, error));
    EXPECT_EQ (error, notAFont);
}

// The file's bytes are all read before they are judged: a file whose last bytes cannot be read
// says so, also where the font needs none of them or the bytes before are no font at all.
TEST (SoundFontLoad, AnUnreadableTailSaysTheFileCannotBeReadWhateverTheParseMakesOfIt)
{
    Scratch s;
    juce::MemoryBlock font;
    ASSERT_TRUE (basic ().write (s.file ("font.sf2")).loadFileAsData (font));
    // Appends a chunk of 72 bytes, an 8-byte header and a 64-byte body of zeros. With
    // insideTheRiff the RIFF size grows to take it in; without, the chunk lies past the end that
    // the header declares.
    const auto withJunk = [&font] (bool insideTheRiff)
    {
        juce::MemoryBlock bytes (font);
        const char junk[8] = {'J', 'U', 'N', 'K', 64, 0, 0, 0};
        bytes.append (junk, 8);
        bytes.ensureSize (bytes.getSize () + 64, true);
        if (insideTheRiff)
        {
            // Fetched only after the block has grown, because growing may move its memory and
            // leave an earlier pointer dangling.
            auto* riffSize = static_cast<unsigned char*> (bytes.getData ()) + 4;
            // RIFF sizes are little-endian, so the value is put together and taken apart byte by
            // byte, whatever the host's order. A size of 1000, bytes E8 03 00 00, becomes 1072,
            // bytes 30 04 00 00.
            const uint32_t grown = ((uint32_t) riffSize[0] | (uint32_t) riffSize[1] << 8 | (uint32_t) riffSize[2] << 16
                                    | (uint32_t) riffSize[3] << 24)
                                   + 72u;
            for (int i = 0; i < 4; ++i)
                riffSize[i] = (unsigned char) (grown >> (8 * i));
        }
        return bytes;
    };
    juce::MemoryBlock text;
    const char notAFontAtAll[] = "RIFF\x10\0\0\0not a font at all";
    // The length comes from sizeof, as the text holds zero bytes and strlen would stop after five
    // characters. The 1 taken off is the closing terminator.
    text.append (notAFontAtAll, sizeof (notAFontAtAll) - 1);
    text.ensureSize (4096, true);
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::int64 given;
    } cases[] = {
        {"a chunk after the font's lists, its body unreadable", withJunk (true), (juce::int64) font.getSize () + 8},
        {"bytes past the font's RIFF chunk, unreadable", withJunk (false), (juce::int64) font.getSize ()},
        {"no font, its later bytes unreadable", text, 100},
    };
    for (const auto& c : cases)
    {
        CutShort stream;
        stream.bytes = c.bytes;
        stream.given = c.given;
        SoundFontPlayer player;
        juce::String error;
        EXPECT_FALSE (player.loadFontFrom (stream, s.file ("font.sf2"), error)) << c.what;
        EXPECT_EQ (error, "cannot read file") << c.what;
    }
}

TEST (SoundFontLoad, SizeLimitIsOneGibibyteInclusive)
{
    Scratch s;
    const auto exact = s.file ("exact.sf2"), over = s.file ("over.sf2");
    for (auto [file, size] : {std::pair{exact, 1073741824LL}, std::pair{over, 1073741825LL}})
    {
        ASSERT_TRUE (file.create ());
        // Growing an empty file this way makes a gibibyte that reads as zeros without writing it.
        // Zeros are no font, so the exact size fails too, and only the message tells which check
        // stopped it.
        ASSERT_EQ (::truncate (file.getFullPathName ().toRawUTF8 (), size), 0); // sparse
    }
    SoundFontPlayer player;
    juce::String error;
    EXPECT_FALSE (player.loadFont (exact, error));
    EXPECT_EQ (error, notAFont) << "exactly 1 GiB passes the size check";
    EXPECT_FALSE (player.loadFont (over, error));
    EXPECT_EQ (error, "file is empty or over 1 GB");
}

TEST (SoundFontLoad, PresetsAreSortedByBankThenProgramKeepingFileOrder)
{
    auto f = basic ();
    // Each entry gives the program and then the bank. Bank 0 comes first with programs 1, 1 and 5,
    // and bank 128 last although its program is 0. The two equal entries need a stable sort to
    // stay in file order.
    f.presets = {{"five", 5, 0, {{{}, 0}}},
                 {"one", 1, 0, {{{}, 0}}},
                 {"drums", 0, 128, {{{}, 0}}},
                 {"one again", 1, 0, {{{}, 0}}}};
    auto engine = parse (f.bytes ());
    ASSERT_NE (engine, nullptr);
    ASSERT_EQ (engine->presetCount (), 4);
    const char* expected[] = {"one", "one again", "five", "drums"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ (engine->presetAt (i)->name, expected[i]);
    EXPECT_EQ (engine->presetAt (4), nullptr);
}

TEST (SoundFontLoad, StructureCasesAsATable)
{
    auto noInfo = basic ();
    noInfo.withInfo = false;
    auto sm24 = basic ();
    sm24.withSm24 = true;
    auto pmod15 = basic ();
    pmod15.pmodBytes = 15;
    auto missingSample = basic ();
    // A zone naming a missing sample refuses the whole font, whereas the preset zone below that
    // names a missing instrument is dropped and the font still loads, with no regions.
    missingSample.instruments[0].zones[0].target = 7;
    auto badRate = basic ();
    badRate.samples[0].rate = 0;
    auto noInstrument = basic ();
    noInstrument.presets[0].zones[0].target = 9; // names no instrument: ignored

    struct Case
    {
        const char* what;
        std::vector<char> bytes;
        bool loads;
        size_t regions;
    };
    const Case cases[] = {
        {"plain", basic ().bytes (), true, 1},
        {"no INFO list", noInfo.bytes (), true, 1},
        {"sm24 is ignored", sm24.bytes (), true, 1},
        {"pmod of 15 bytes", pmod15.bytes (), false, 0},
        {"sample index beyond the headers", missingSample.bytes (), false, 0},
        {"sample rate 0 is skipped", badRate.bytes (), true, 0},
        {"instrument index beyond the list", noInstrument.bytes (), true, 0},
    };
    for (const auto& c : cases)
    {
        auto engine = parse (c.bytes);
        EXPECT_EQ (engine != nullptr, c.loads) << c.what;
        // The region count means something only for a loaded font; zero regions is a valid outcome
        // and not the same as a refusal.
        if (engine != nullptr)
        {
            EXPECT_EQ (engine->presetAt (0)->regions.size (), c.regions) << c.what;
        }
    }
}

TEST (SoundFontLoad, HostileHydrasAreRefused)
{
    // Decreasing bag indices: preset 1 starts before preset 0.
    auto bytes = basic ();
    bytes.presets.push_back ({"second", 1, 0, {{{}, 0}}});
    auto raw = bytes.bytes ();
    const std::string phdr = "phdr";
    const auto at = std::search (raw.begin (), raw.end (), phdr.begin (), phdr.end ()) - raw.begin ();
    // The 8 skips the chunk's tag and size, 38 is the length of one preset record and 24 the place
    // of the bag index in it. Writing the low byte is enough, as these indices are tiny.
    raw[(size_t) at + 8 + 38 + 24] = 0; // second preset's bag index
    raw[(size_t) at + 8 + 24] = 1;      // first preset's bag index
    EXPECT_EQ (parse (raw), nullptr) << "bag indices that run backwards";

    // A chunk size larger than the file is not trusted.
    auto big = basic ().bytes ();
    const std::string smpl = "smpl";
    const auto s = std::search (big.begin (), big.end (), smpl.begin (), smpl.end ()) - big.begin ();
    // The size follows the tag at bytes 4 to 7, lowest byte first, so this sets its top byte. The
    // chunk then claims over two billion bytes, yet the value stays positive in a signed 32-bit
    // integer.
    big[(size_t) s + 7] = 0x7f;
    EXPECT_EQ (parse (big), nullptr);

    // Zones times zones: 300 preset zones over an instrument of 800 zones asks for 240,000 regions.
    SoundFontFixture many;
    many.samples.push_back (SoundFontFixture::sine (100, 2, 44000, 60, false));
    SoundFontFixture::Instrument inst{"wide", {}};
    for (int i = 0; i < 800; ++i)
        inst.zones.push_back ({{}, 0});
    many.instruments.push_back (inst);
    SoundFontFixture::Preset preset{"wide", 0, 0, {}};
    for (int i = 0; i < 300; ++i)
        preset.zones.push_back ({{}, 0});
    many.presets.push_back (preset);
    EXPECT_EQ (parse (many.bytes ()), nullptr) << "more regions than the cap";

    // Truncations and bit flips of a good font never crash.
    const auto good = basic ().bytes ();
    // The results are dropped, as only a crash would fail here. Steps of 7 keep the loop short and
    // still cut at every offset within a four-byte word, beginning with an empty input.
    for (size_t n = 0; n < good.size (); n += 7)
        parse (std::vector<char> (good.begin (), good.begin () + (long) n));
    // The fixed seed makes the same 400 flips on every run, so a crash can be repeated.
    juce::Random random (7);
    for (int i = 0; i < 400; ++i)
    {
        auto damaged = good;
        damaged[(size_t) random.nextInt ((int) damaged.size ())] ^= (char) (1 << random.nextInt (8));
        // One flipped bit often leaves a font that loads, and a bad value may do harm only once it
        // is played. So a survivor also strikes a note and renders a block, two floats per frame.
        if (auto e = parse (damaged))
        {
            e->setVoicePoolSize (8);
            for (int c = 0; c < 16; ++c)
                e->channel (c);
            e->noteOn (0, 60, 100);
            std::vector<float> out (2 * 256);
            e->render (out.data (), 256);
        }
    }
}

TEST (SoundFontLoad, AttenuationIsCentibelsTimesAHundredthClampedAt14Point4)
{
    auto f = basic ();
    f.instruments[0].zones[0].gens.push_back ({test::genAttenuation, 960});
    auto engine = parse (f.bytes ());
    ASSERT_NE (engine, nullptr);
    EXPECT_FLOAT_EQ (engine->presetAt (0)->regions[0].attenuation, 9.6f);
    // The preset's value adds to the instrument's: 960 + 600 = 1560, or 15.6, which the limit
    // brings down to 14.4.
    f.presets[0].zones[0].gens.push_back ({test::genAttenuation, 600});
    engine = parse (f.bytes ());
    ASSERT_NE (engine, nullptr);
    EXPECT_FLOAT_EQ (engine->presetAt (0)->regions[0].attenuation, 14.4f);
}

TEST (SoundFontLoad, ZonesThatNeverOverlapAreBoundedByThePairsLookedAt)
{
    // Global zones give every preset zone key 0 and every instrument zone key 1: no pair overlaps,
    // so the region cap never counts, yet each preset zone names the instrument of all the zones.
    auto font = [] (int presetZones, int instrumentZones)
    {
        SoundFontFixture f;
        f.samples.push_back (SoundFontFixture::sine (100, 2, 44000, 60, false));
        // The first zone has -1 for its target and so names no sample; its key range then holds
        // for the zones after it. The preset below does the same with key 0.
        SoundFontFixture::Instrument inst{"apart", {{{SoundFontFixture::range (test::genKeyRange, 1, 1)}, -1}}};
        for (int i = 0; i < instrumentZones; ++i)
            inst.zones.push_back ({{}, 0});
        f.instruments.push_back (inst);
        SoundFontFixture::Preset preset{"apart", 0, 0, {{{SoundFontFixture::range (test::genKeyRange, 0, 0)}, -1}}};
        for (int i = 0; i < presetZones; ++i)
            preset.zones.push_back ({{}, 0});
        f.presets.push_back (preset);
        return f;
    };

    Scratch s;
    SoundFontPlayer player;
    juce::String error;
    ASSERT_TRUE (player.loadFont (basic ().write (s.file ("good.sf2")), error)) << error;
    // Makes 3.6 billion pairs, more than a signed 32-bit counter can hold. The zone counts
    // themselves stay under 65,536, the reach of the format's 16-bit indices.
    const auto hostile = font (60000, 60000).write (s.file ("apart.sf2"));
    // Proves that the zones were really written: 120,000 of them at 8 bytes each, 4 for the bag
    // and 4 for the generator, make 960,000 bytes.
    EXPECT_GT (hostile.getSize (), 900000);
    EXPECT_FALSE (player.loadFont (hostile, error));
    EXPECT_EQ (error, notAFont);
    EXPECT_EQ (player.getLoadedFilePath (), s.file ("good.sf2").getFullPathName ()) << "the loaded font stays";

    // Below the cap the same shape loads, flattened into no regions.
    auto engine = parse (font (1000, 1000).bytes ());
    ASSERT_NE (engine, nullptr);
    EXPECT_TRUE (engine->presetAt (0)->regions.empty ());
}
