#pragma once

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>

namespace quirkstave::video
{

/** The decoder's next frame of one stream, into frame: packets of that stream are read and fed
    as the decoder asks for them, the decoder is drained at the file's end, and a frame it refuses
    as damaged is passed over. False at the end, on any other failure, or once stop (when given) is
    set. The thread that owns the decoder. */
inline bool decodeNextFrame (AVFormatContext* format, AVCodecContext* codec, AVPacket* packet, AVFrame* frame,
                             int stream, const std::atomic<bool>* stop = nullptr)
{
    for (;;)
    {
        if (stop != nullptr && stop->load ())
            return false;
        const auto got = avcodec_receive_frame (codec, frame);
        if (got == 0)
            return true;
        if (got != AVERROR (EAGAIN) && got != AVERROR_INVALIDDATA)
            return false;
        if (av_read_frame (format, packet) < 0)
        {
            if (avcodec_send_packet (codec, nullptr) < 0)
                return false;
            continue;
        }
        if (packet->stream_index == stream)
            avcodec_send_packet (codec, packet);
        av_packet_unref (packet);
    }
}

} // namespace quirkstave::video
