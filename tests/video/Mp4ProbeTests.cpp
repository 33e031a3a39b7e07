/*
 * Builds small MP4 files in memory, box by box, and checks the frame rate and edit offset that the
 * probe reads from them. The helpers nest as the format does: number writers fill payloads, box ()
 * puts a header on them, and track () joins the pieces into one track. Further tests feed it
 * damaged data, which must give zeros, and real files, whose values must agree with ffprobe's.
 */
#include "VideoFixtures.h"
#include "video/Mp4Probe.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{

using Bytes = juce::MemoryBlock;

// MP4 numbers are big-endian: 1001 is written as 00 00 03 e9, whatever the byte order of the
// machine.
void put32 (Bytes& b, juce::uint32 v)
{
    const juce::uint8 x[4] = {juce::uint8 (v >> 24), juce::uint8 (v >> 16), juce::uint8 (v >> 8), juce::uint8 (v)};
    b.append (x, 4);
}

void put64 (Bytes& b, juce::uint64 v)
{
    put32 (b, juce::uint32 (v >> 32));
    put32 (b, juce::uint32 (v));
}

// The size counts the 8 header bytes too: a 16-byte payload makes a box of size 24. The type must
// have four characters, as exactly four are copied.
Bytes box (const char* type, const Bytes& payload)
{
    Bytes b;
    put32 (b, juce::uint32 (payload.getSize () + 8));
    b.append (type, 4);
    b.append (payload.getData (), payload.getSize ());
    return b;
}

Bytes join (std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const auto& p : parts)
        b.append (p.getData (), p.getSize ());
    return b;
}

// The handler type comes 8 bytes into the payload, after the version word and one unused word. It
// tells a video track ("vide") from a sound track ("soun").
Bytes hdlr (const char* handler)
{
    Bytes p;
    put32 (p, 0);
    put32 (p, 0);
    p.append (handler, 4);
    put32 (p, 0);
    return box ("hdlr", p);
}

// The version sits in the top byte of the first word. Version 1 has 64-bit times, which move the
// timescale from byte 12 of the payload to byte 20, so a reader that overlooks the version takes a
// zero for it.
Bytes mdhd (juce::uint32 timescale, int version = 0)
{
    Bytes p;
    put32 (p, juce::uint32 (version) << 24);
    if (version == 1)
    {
        put64 (p, 0);
        put64 (p, 0);
    }
    else
    {
        put32 (p, 0);
        put32 (p, 0);
    }
    put32 (p, timescale);
    put32 (p, 0);
    return box ("mdhd", p);
}

// One run of 10 samples, each lasting delta units of the track's timescale. The run is written
// even when entries is 0, so a test can have a count that denies the data after it.
Bytes stts (juce::uint32 delta, juce::uint32 entries = 1)
{
    Bytes p;
    put32 (p, 0);
    put32 (p, entries);
    put32 (p, 10);
    put32 (p, delta);
    return box ("stts", p);
}

// A version-0 edit list of one entry; 0x10000 is a playing rate of 1.0 in 16.16 fixed point. The
// media time counts in the track's own timescale, so 1024 at 12800 is 0.08 s, and 0xffffffff is
// -1, the mark of an empty edit.
Bytes elst0 (juce::uint32 mediaTime)
{
    Bytes p;
    put32 (p, 0);
    put32 (p, 1);
    put32 (p, 1000);
    put32 (p, mediaTime);
    put32 (p, 0x10000);
    return box ("edts", box ("elst", p));
}

Bytes elst1 (juce::int64 mediaTime)
{
    Bytes p;
    put32 (p, 1u << 24);
    put32 (p, 1);
    put64 (p, 1000);
    put64 (p, (juce::uint64) mediaTime);
    put32 (p, 0x10000);
    return box ("edts", box ("elst", p));
}

// The edit list comes before the media box, so its media time is met before the timescale needed
// to turn it into seconds. Empty edits add no bytes.
Bytes track (const char* handler, juce::uint32 timescale, juce::uint32 delta, const Bytes& edits = {},
             int mdhdVersion = 0)
{
    auto stbl = box ("stbl", stts (delta));
    auto minf = box ("minf", stbl);
    auto mdia = box ("mdia", join ({mdhd (timescale, mdhdVersion), hdlr (handler), minf}));
    return box ("trak", join ({edits, mdia}));
}

Bytes ftyp ()
{
    Bytes p;
    p.append ("isom", 4);
    put32 (p, 0);
    return box ("ftyp", p);
}

struct Probed
{
    double fps = 0.0, offset = 0.0;
};

Probed probe (const Bytes& file)
{
    // The stream reads the block in place (false: no copy), so the block must outlive it, as it
    // does here.
    juce::MemoryInputStream in (file, false);
    // Both values start at 0, which is what the tests expect where nothing usable is found.
    Probed r;
    probeMp4 (in, 0, (juce::int64) file.getSize (), 0, r.fps, nullptr, &r.offset);
    return r;
}

// A track inside adds trak, mdia, minf and stbl above its stts, so 4 levels put the stts eight
// down and 5 put it nine down.
Bytes nestedDeep (int levels, const Bytes& inner)
{
    auto b = inner;
    for (int i = 0; i < levels; ++i)
        b = box ("moov", b);
    return b;
}

TEST (Mp4Probe, ReadsFrameRateAndEditOffsetFromCraftedBoxes)
{
    const auto video2997 = track ("vide", 30000, 1001);
    Bytes largeBox; // a size-1 box with a 64-bit size, before the movie
    put32 (largeBox, 1);
    largeBox.append ("free", 4);
    // 24 bytes in all: 4 of size, 4 of type, 8 of long size and 8 of payload.
    put64 (largeBox, 24);
    put64 (largeBox, 0);
    // It has to be the last box in its file, since it takes in whatever follows.
    Bytes sizeZeroMoov; // a size-0 movie box running to the end of the file
    put32 (sizeZeroMoov, 0);
    sizeZeroMoov.append ("moov", 4);
    const auto t25 = track ("vide", 12800, 512);
    sizeZeroMoov.append (t25.getData (), t25.getSize ());

    struct Case
    {
        const char* name;
        Bytes file;
        double fps, offset;
    };
    // The rate is timescale over delta: 12800 / 512 = 25. The offset must come from the track that
    // gives the rate: the edits of 2048 on a sound track, or on a video track without a delta,
    // leave it at 0.
    const Case cases[] = {
        {"29.97", join ({ftyp (), box ("moov", video2997)}), 30000.0 / 1001.0, 0.0},
        {"edit offset 1024/12800", box ("moov", track ("vide", 12800, 512, elst0 (1024))), 25.0, 0.08},
        {"version-1 edit list", box ("moov", track ("vide", 12800, 512, elst1 (2048))), 25.0, 0.16},
        {"empty first edit", box ("moov", track ("vide", 12800, 512, elst0 (0xffffffffu))), 25.0, 0.0},
        {"zero media time", box ("moov", track ("vide", 12800, 512, elst0 (0))), 25.0, 0.0},
        {"audio track first", box ("moov", join ({track ("soun", 48000, 1024, elst0 (2048)), video2997})),
         30000.0 / 1001.0, 0.0},
        {"version-1 media header", box ("moov", track ("vide", 90000, 3000, {}, 1)), 30.0, 0.0},
        {"64-bit box size stepped over", join ({largeBox, box ("moov", video2997)}), 30000.0 / 1001.0, 0.0},
        {"size 0 runs to the end", join ({ftyp (), sizeZeroMoov}), 25.0, 0.0},
        {"a track four levels down is read to its stts", nestedDeep (4, video2997), 30000.0 / 1001.0, 0.0},
        {"its stts nine levels down is not", nestedDeep (5, video2997), 0.0, 0.0},
        {"no video track", box ("moov", track ("soun", 48000, 1024)), 0.0, 0.0},
        // Slow and fast videos keep the rate their boxes give, however far from the usual.
        {"one frame a second", box ("moov", track ("vide", 600, 600)), 1.0, 0.0},
        {"one frame every two seconds", box ("moov", track ("vide", 600, 1200)), 0.5, 0.0},
        {"1000 frames a second", box ("moov", track ("vide", 1000, 1)), 1000.0, 0.0},
        {"4.29e9 frames a second", box ("moov", track ("vide", 0xffffffffu, 1)), 4294967295.0, 0.0},
        // A track with no sample delta gives no rate; a later track may give one.
        {"no delta, then a true track",
         box ("moov", join ({track ("vide", 12800, 0, elst0 (2048)), track ("vide", 12800, 512)})), 25.0, 0.0},
    };
    for (const auto& c : cases)
    {
        const auto r = probe (c.file);
        EXPECT_NEAR (r.fps, c.fps, 1e-9) << c.name;
        EXPECT_NEAR (r.offset, c.offset, 1e-12) << c.name;
    }
}

TEST (Mp4Probe, DamagedBoxesEndTheWalkQuietly)
{
    const auto good = box ("moov", track ("vide", 30000, 1001));
    // The movie has 116 bytes, so the cut at 58 falls in the header of hdlr, before any stts,
    // while the outer boxes still claim their full size.
    auto truncated = good;
    truncated.setSize (good.getSize () / 2);
    Bytes tooSmall; // size below its header
    put32 (tooSmall, 4);
    tooSmall.append ("moov", 4);
    // A whole movie follows the bad header, so a walk that skipped ahead and went on would find a
    // rate and fail the test.
    tooSmall.append (good.getData (), good.getSize ());
    Bytes huge; // claims far more than any file
    put32 (huge, 1);
    huge.append ("moov", 4);
    // Read as a signed number this size is -256, which would send a careless walk backwards.
    put64 (huge, 0xffffffffffffff00ull);
    huge.append (good.getData (), good.getSize ());
    // The delta of 1001 is there in the bytes but must not be used, as the entry count is 0.
    Bytes zeroStts = box ("moov", box ("trak", join ({hdlr ("vide"), mdhd (30000), stts (1001, 0)})));
    Bytes manyEmpty; // a million empty boxes: the walk gives up after its budget
    // At 8 bytes a box, the good movie starts 1,600,000 bytes in, and the expected 0 means it is
    // not reached.
    for (int i = 0; i < 200000; ++i)
    {
        put32 (manyEmpty, 8);
        manyEmpty.append ("free", 4);
    }
    manyEmpty.append (good.getData (), good.getSize ());
    // A fixed seed gives the same noise in each run.
    juce::Random random (7);
    Bytes noise;
    for (int i = 0; i < 4096; ++i)
    {
        const auto v = (juce::uint8) random.nextInt (256);
        noise.append (&v, 1);
    }

    struct Case
    {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {{"empty", {}},
                          {"truncated movie", truncated},
                          {"size below header", tooSmall},
                          {"huge 64-bit size", huge},
                          {"no time-to-sample entries", zeroStts},
                          {"too many boxes", manyEmpty},
                          {"noise", noise}};
    for (const auto& c : cases)
    {
        const auto r = probe (c.file);
        EXPECT_EQ (r.fps, 0.0) << c.name;
        EXPECT_EQ (r.offset, 0.0) << c.name;
    }
    // A file that cannot be opened gives a rate and an offset of 0 as well.
    double offset = 0.0;
    EXPECT_EQ (probeVideoFile (juce::File ("/nonexistent/clip.mp4"), &offset), 0.0);
    EXPECT_EQ (offset, 0.0);
}

TEST (Mp4Probe, AgreesWithFfprobeOnMadeFiles)
{
    const auto ntsc = test::videoFixture (
        "ntsc-bframes.mov", {"-f", "lavfi", "-i", "testsrc=s=64x48:r=30000/1001:d=1", "-c:v", "libx264", "-bf", "2"});
    const auto pal = test::numberedFrames ();
    ASSERT_TRUE (ntsc.existsAsFile ());
    ASSERT_TRUE (pal.existsAsFile ());
    for (const auto& file : {ntsc, pal})
    {
        const auto rate = test::runForOutput ({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                               "stream=r_frame_rate", "-of", "csv=p=0", file.getFullPathName ()})
                              .trim ();
        // ffprobe prints the rate as a fraction, such as 30000/1001. Without a slash the divisor
        // would be 0 and the comparison would fail.
        const auto expected = rate.upToFirstOccurrenceOf ("/", false, false).getDoubleValue ()
                              / rate.fromFirstOccurrenceOf ("/", false, false).getDoubleValue ();
        // With the edit list ignored, the first frame shown starts where the edit list says.
        const auto firstPts = test::runForOutput ({"ffprobe", "-v", "error", "-ignore_editlist", "1", "-select_streams",
                                                   "v", "-show_entries", "frame=pts_time", "-read_intervals", "%+#1",
                                                   "-of", "csv=p=0", file.getFullPathName ()})
                                  .trim ()
                                  .getDoubleValue ();
        double offset = 0.0;
        EXPECT_NEAR (probeVideoFile (file, &offset), expected, 1e-9) << file.getFileName ();
        // Looser than the rate's tolerance, because ffprobe prints times with six decimals.
        EXPECT_NEAR (offset, firstPts, 1e-6) << file.getFileName ();
        EXPECT_GT (offset, 0.0) << "B-frames give the file an edit offset";
    }
}

} // namespace
} // namespace quirkstave
