/*
 * Reduces a file's audio track to 1200 peak levels from 0 to 1 and, on request, reads the video's
 * average frame rate. A Reader owns the FFmpeg handles for one pass: open comes first, then
 * openAudio, then repeated read calls, each leaving one frame's samples for the caller to measure.
 * Tracks over 180 seconds are sampled by seeking to each bucket, shorter ones are decoded from end
 * to end. The cancel flag is polled between steps and also by FFmpeg itself, so it must be
 * non-null and outlive the call.
 */
#include "video/VideoBackend.h"
#include "video/ffmpeg/FfmpegDecode.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace quirkstave::video
{
namespace
{

constexpr int buckets = 1200;

std::string hexCode (int code)
{
    char text[16];
    // The cast prints a negative code as its 32-bit pattern: -2 becomes fffffffe, eight digits
    // that fit with room to spare.
    std::snprintf (text, sizeof (text), "%x", (unsigned) code);
    return text;
}

int interrupted (void* opaque)
{
    // A nonzero return makes FFmpeg abandon the blocking operation it is in.
    return static_cast<const std::atomic<bool>*> (opaque)->load () ? 1 : 0;
}

struct Reader
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = av_packet_alloc ();
    AVFrame* frame = av_frame_alloc ();
    int stream = -1;
    int channels = 2;
    std::vector<std::int16_t> samples;

    ~Reader ()
    {
        // These calls accept null handles, so a Reader whose opening stopped halfway is still
        // released correctly.
        swr_free (&resampler);
        avcodec_free_context (&codec);
        avformat_close_input (&format);
        av_packet_free (&packet);
        av_frame_free (&frame);
    }

    // Opens path with the cancel flag as its interrupt; 0 or an AVERROR.
    int open (const std::string& path, const std::atomic<bool>* cancel)
    {
        format = avformat_alloc_context ();
        if (format == nullptr)
            return AVERROR (ENOMEM);
        format->interrupt_callback.callback = &interrupted;
        format->interrupt_callback.opaque = const_cast<std::atomic<bool>*> (cancel);
        // On failure FFmpeg frees the context and nulls the pointer, so the destructor does not
        // free it again.
        if (const auto r = avformat_open_input (&format, path.c_str (), nullptr, nullptr); r < 0)
            return r;
        return avformat_find_stream_info (format, nullptr);
    }

    // Opens the first audio stream with 16-bit interleaved output; 0 or an AVERROR.
    int openAudio ()
    {
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream (format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0)
            return stream;
        codec = avcodec_alloc_context3 (decoder);
        if (codec == nullptr)
            return AVERROR (ENOMEM);
        avcodec_parameters_to_context (codec, format->streams[stream]->codecpar);
        if (const auto r = avcodec_open2 (codec, decoder, nullptr); r < 0)
            return r;
        // Never zero, because fillEnvelope divides by it.
        channels = codec->ch_layout.nb_channels > 0 ? codec->ch_layout.nb_channels : 1;
        // Layout and rate match on both sides, so only the sample format changes and the sample
        // count stays the same.
        if (const auto r = swr_alloc_set_opts2 (&resampler, &codec->ch_layout, AV_SAMPLE_FMT_S16, codec->sample_rate,
                                                &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0, nullptr);
            r < 0)
            return r;
        return swr_init (resampler);
    }

    // Decodes the next audio frame into samples (interleaved); false at the end or on a failure.
    bool read (double& start, double& length)
    {
        if (! decodeNextFrame (format, codec, packet, frame, stream))
            return false;
        const auto tb = av_q2d (format->streams[stream]->time_base);
        start = frame->pts == AV_NOPTS_VALUE ? 0.0 : (double) frame->pts * tb;
        length = codec->sample_rate > 0 ? (double) frame->nb_samples / codec->sample_rate : 0.0;
        // Sized before conversion because swr_convert writes straight into it: 1024 stereo frames
        // need 2048 values.
        samples.resize ((size_t) frame->nb_samples * (size_t) channels);
        auto* out = reinterpret_cast<std::uint8_t*> (samples.data ());
        const auto n = swr_convert (resampler, &out, frame->nb_samples,
                                    const_cast<const std::uint8_t**> (frame->extended_data), frame->nb_samples);
        // A failed conversion leaves samples empty, yet read still returns true and the frame
        // counts as silence.
        samples.resize ((size_t) std::max (0, n) * (size_t) channels);
        return true;
    }

    float peak () const
    {
        int top = 0;
        // Widening to int first lets -32768 become 32768, which then scales to exactly 1.0.
        for (const auto v : samples)
            top = std::max (top, std::abs ((int) v));
        return (float) top / 32768.0f;
    }
};

void fillEnvelope (const std::string& path, const std::atomic<bool>* cancel, EnvelopeResult& result)
{
    Reader reader;
    if (const auto r = reader.open (path, cancel); r < 0)
    {
        // The flag interrupts the open too; a job stopped there was cancelled, not refused.
        result.error = cancel->load () ? std::string ("cancelled") : "source reader failed (0x" + hexCode (r) + ")";
        return;
    }
    if (reader.format->duration > 0)
        result.duration = (double) reader.format->duration / AV_TIME_BASE;
    if (const auto r = reader.openAudio (); r < 0)
    {
        result.error = "audio output type refused (0x" + hexCode (r) + ")";
        return;
    }
    // Bucket positions are computed from the duration, so nothing can be placed without one.
    if (result.duration <= 0.0)
    {
        result.error = "no duration from the source";
        return;
    }
    auto& envelope = result.envelope;
    envelope.assign (buckets, 0.0f);
    const auto duration = result.duration;
    double start = 0, length = 0;
    if (duration > 180.0)
    {
        // Long files: one short read at each bucket's position keeps the cost bounded.
        for (int i = 0; i < buckets; ++i)
        {
            if (cancel->load ())
            {
                result.error = "cancelled";
                envelope.clear ();
                return;
            }
            // On the audio stream itself: the video's sparse key frames would land far too early.
            const auto tb = av_q2d (reader.format->streams[reader.stream]->time_base);
            // The target sits 0.05 s early to leave room for the skipped frame. In a 600 s file,
            // bucket 600 aims at 299.95 s; bucket 0 is held at zero.
            const auto at = (int64_t) (std::max (0.0, (double) i / buckets * duration - 0.05) / tb);
            if (avformat_seek_file (reader.format, reader.stream, INT64_MIN, at, at, 0) < 0)
                break;
            // The decoder still holds state from the previous position, which must not leak into
            // this bucket.
            avcodec_flush_buffers (reader.codec);
            // A frame decoded without its predecessor lacks its overlap and can overshoot: skip it.
            if (i > 0 && ! reader.read (start, length))
                continue;
            // Keeps the loudest of up to three frames; a bucket that yields none stays at zero.
            for (int k = 0; k < 3 && reader.read (start, length); ++k)
                envelope[(size_t) i] = std::max (envelope[(size_t) i], reader.peak ());
        }
        return;
    }
    const auto channels = reader.channels;
    for (int reads = 0; reads < 2000000; ++reads)
    {
        if (cancel->load ())
        {
            result.error = "cancelled";
            envelope.clear ();
            return;
        }
        if (! reader.read (start, length))
            break;
        const auto frames = reader.samples.size () / (size_t) channels;
        for (size_t j = 0; j < frames; ++j)
        {
            // Spreads the frame's length over its samples, so one frame can feed two neighbouring
            // buckets.
            const auto t = frames > 1 ? start + (double) j * length / (double) frames : start;
            int top = 0;
            for (int c = 0; c < channels; ++c)
                top = std::max (top, std::abs ((int) reader.samples[j * (size_t) channels + (size_t) c]));
            // In a 120 s file, 30 s falls in bucket 300; a time at or past the end would give 1200
            // or more and is held at 1199.
            const auto bucket = std::clamp ((int) (t / duration * buckets), 0, buckets - 1);
            envelope[(size_t) bucket] = std::max (envelope[(size_t) bucket], (float) top / 32768.0f);
        }
    }
}

double readFrameRate (const std::string& path, const std::atomic<bool>* cancel)
{
    // Uses its own Reader and needs no decoder, so openAudio is not called.
    Reader reader;
    if (reader.open (path, cancel) < 0)
        return 0.0;
    const auto index = av_find_best_stream (reader.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return 0.0;
    const auto rate = reader.format->streams[index]->avg_frame_rate;
    const auto fps = rate.num > 0 && rate.den != 0 ? (double) rate.num / rate.den : 0.0;
    // Zero means no usable rate; 30000/1001 passes as about 29.97.
    return fps > 1.0 && fps < 1000.0 ? fps : 0.0;
}

} // namespace

void decodeFfmpegAudioTrack (const std::string& path, const std::atomic<bool>* cancel, bool fpsWanted,
                             EnvelopeResult& result)
{
    result = {};
    fillEnvelope (path, cancel, result);
    // The threshold is about 16.4 steps of 16-bit audio, so a peak of 17 counts as heard. An empty
    // envelope does not.
    const bool heard =
        std::any_of (result.envelope.begin (), result.envelope.end (), [] (float v) { return v > 0.0005f; });
    if (! heard)
    {
        // An earlier error, such as a cancellation, is kept.
        if (result.error.empty ())
            result.error = "audio decoded but silent";
        result.envelope.clear ();
    }
    // Runs even when the audio failed, so a silent video still gets its rate.
    if (fpsWanted && ! cancel->load ())
        result.fps = readFrameRate (path, cancel);
}

} // namespace quirkstave::video
