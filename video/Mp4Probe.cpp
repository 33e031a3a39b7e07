/*
 * Finds a video's frame rate and start offset by following the nested boxes of an MP4 or MOV file.
 * probeMp4 sets a budget, and walk descends through the container boxes, collecting one
 * Mp4TrackInfo per track with readTrackBox. The same fps, timeOffset and budget are passed by
 * reference or pointer through every level. fps is also the stop signal: it must come in as 0, and
 * once it is above 0 the loops at all levels end.
 */
#include "video/Mp4Probe.h"
#include "settings/RegularFile.h"

namespace quirkstave
{
namespace
{

// One allowance for a whole probe, shared by all nesting levels.
constexpr int maxBoxesWalked = 100000;

// Reads past the end give zeros, which end the walk.
juce::uint32 readU32 (juce::InputStream& in)
{
    // Numbers in these files are big-endian: the bytes 00 00 03 E8 read as 1000.
    juce::uint8 b[4] = {};
    in.read (b, 4);
    return (juce::uint32 (b[0]) << 24) | (juce::uint32 (b[1]) << 16) | (juce::uint32 (b[2]) << 8) | juce::uint32 (b[3]);
}

juce::uint64 readU64 (juce::InputStream& in)
{
    // The high half is read in a statement of its own, because the order of two reads within one
    // expression would not be fixed.
    const auto high = (juce::uint64) readU32 (in);
    return (high << 32) | readU32 (in);
}

juce::uint8 readU8 (juce::InputStream& in)
{
    juce::uint8 b = 0;
    in.read (&b, 1);
    return b;
}

juce::String readType (juce::InputStream& in)
{
    char t[5] = {};
    in.read (t, 4);
    return juce::String (juce::CharPointer_ASCII (t), 4);
}

void readTrackBox (juce::InputStream& in, const juce::String& type, juce::int64 payload, Mp4TrackInfo& track)
{
    in.setPosition (payload);
    if (type == "hdlr")
    {
        // The handler type follows four bytes of version and flags and four more bytes.
        in.setPosition (payload + 8);
        // A MOV has a second handler (the data handler) after the media one: it must not clear it.
        if (readType (in) == "vide")
            track.isVideo = true;
    }
    else if (type == "mdhd")
    {
        const auto version = readU8 (in);
        // Version 1 stores two 64-bit times before the time scale (4 + 8 + 8 = 20), version 0 two
        // 32-bit ones (4 + 4 + 4 = 12).
        in.setPosition (payload + (version == 1 ? 20 : 12));
        track.timescale = readU32 (in);
    }
    else if (type == "stts")
    {
        in.setPosition (payload + 4);
        // An empty table leaves the delta at 0, and walk then passes over this track.
        if (readU32 (in) != 0)
        {
            readU32 (in); // sample count
            track.firstSampleDelta = readU32 (in);
        }
    }
    else if (type == "elst")
    {
        const auto version = readU8 (in);
        in.setPosition (payload + 4);
        if (readU32 (in) != 0)
        {
            if (version == 1)
            {
                readU64 (in);
                track.mediaTime = (juce::int64) readU64 (in);
            }
            else
            {
                readU32 (in);
                // The step through a signed 32-bit value keeps the sign: FFFFFFFF, which marks an
                // empty edit, becomes -1 and not 4294967295, so walk sets no offset from it.
                track.mediaTime = (juce::int64) (juce::int32) readU32 (in);
            }
        }
    }
}

void walk (juce::InputStream& in, juce::int64 start, juce::int64 end, int depth, double& fps, Mp4TrackInfo* track,
           double* timeOffset, int& budget)
{
    if (depth > 8 || start + 8 > end)
        return;
    while (fps <= 0.0)
    {
        // A file of millions of empty boxes must not keep the caller for minutes.
        if (--budget < 0)
            return;
        in.setPosition (start);
        auto size = (juce::uint64) readU32 (in);
        const auto type = readType (in);
        juce::int64 header = 8;
        // Size 1 means that a 64-bit size follows the type; size 0 means that the box runs to the
        // end of its range. The size includes the header.
        if (size == 1)
        {
            size = readU64 (in);
            header = 16;
        }
        else if (size == 0)
        {
            size = (juce::uint64) (end - start);
        }
        // A size beyond any file ends the range rather than overflowing the sums below.
        if (size < (juce::uint64) header || size > (juce::uint64) std::numeric_limits<juce::int64>::max () / 2)
            return;
        const auto boxEnd = start + (juce::int64) size;
        const auto payloadStart = start + header;
        // A child is cut to its parent's range, so a damaged size cannot lead the inner walk
        // beyond it.
        const auto payloadEnd = std::min (end, boxEnd);
        if (type == "moov" || type == "mdia" || type == "minf" || type == "stbl" || type == "edts")
        {
            walk (in, payloadStart, payloadEnd, depth + 1, fps, track, timeOffset, budget);
        }
        else if (type == "trak")
        {
            // Each track starts from a fresh record, so one track's time scale is not combined
            // with another's sample delta.
            Mp4TrackInfo info;
            walk (in, payloadStart, payloadEnd, depth + 1, fps, &info, timeOffset, budget);
            if (fps <= 0.0 && info.isVideo && info.timescale > 0 && info.firstSampleDelta > 0)
            {
                // A time scale of 30000 with a delta of 1001 gives 29.97 frames per second; a
                // media time of 2002 would then be an offset of 0.067 s.
                fps = (double) info.timescale / (double) info.firstSampleDelta;
                if (timeOffset != nullptr && info.mediaTime > 0)
                    *timeOffset = (double) info.mediaTime / (double) info.timescale;
            }
        }
        else if (track != nullptr)
        {
            readTrackBox (in, type, payloadStart, *track);
        }
        // Ends the range when the box does not advance or when no room is left for another 8-byte
        // header.
        if (boxEnd <= start || boxEnd + 8 > end)
            return;
        start = boxEnd;
    }
}

} // namespace

void probeMp4 (juce::InputStream& in, juce::int64 start, juce::int64 end, int depth, double& fps, Mp4TrackInfo* track,
               double* timeOffset)
{
    int budget = maxBoxesWalked;
    walk (in, start, end, depth, fps, track, timeOffset, budget);
}

double probeVideoFile (const juce::File& path, double* timeOffset)
{
    const auto in = openRegularFile (path);
    if (in == nullptr)
        return 0.0;
    double fps = 0.0;
    probeMp4 (*in, 0, in->getTotalLength (), 0, fps, nullptr, timeOffset);
    return fps;
}

} // namespace quirkstave
