#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** What the box walk learns of one track. */
struct Mp4TrackInfo
{
    bool isVideo = false;
    juce::uint32 timescale = 0;
    juce::uint32 firstSampleDelta = 0;
    juce::int64 mediaTime = -1; // first edit's media time; -1 none
};

/** Walks the boxes of [start, end) of an MP4/MOV stream (at most 8 levels deep) until fps is found:
    the first video track with a time scale and a first sample delta above 0 decides fps (the one
    over the other) and, when its first edit starts later than 0, timeOffset (seconds). Reads
    headers and a few fields only; damaged boxes end the walk of their range, and at most 100000 boxes are read. Any
   thread (its own stream). */
void probeMp4 (juce::InputStream& in, juce::int64 start, juce::int64 end, int depth, double& fps, Mp4TrackInfo* track,
               double* timeOffset);

/** The frame rate of the video file at path, 0 when none was found; sets *timeOffset (which the
    caller sets to 0) only when the file opens and has an edit offset. Any thread. */
double probeVideoFile (const juce::File& path, double* timeOffset);

} // namespace quirkstave
