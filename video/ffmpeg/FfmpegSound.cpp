#include "video/ffmpeg/FfmpegSound.h"
#include "video/ffmpeg/FfmpegDecode.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace quirkstave::video
{

namespace
{
std::atomic<int> soundThreads{0};

double steadySeconds () noexcept
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now ().time_since_epoch ()).count ();
}
} // namespace

/** A piece of decoded sound: which start it belongs to, the engine time of its first sample, the
    rate it was made at, and its samples. */
struct SoundChunk
{
    static constexpr int frames = 512;
    std::uint32_t generation = 0;
    double time = 0.0, rate = 0.0;
    int count = 0;
    float left[frames], right[frames];
};

struct SoundState
{
    static constexpr std::uint32_t ringChunks = 64; // about 0.7 s at 48 kHz

    std::string path;
    std::atomic<bool> stop{false}, muted{true}, playing{false};
    // The clock (position at base while playing); each start bumps the generation after writing it.
    std::atomic<double> position{0.0}, base{0.0};
    std::atomic<std::uint32_t> generation{1};
    std::atomic<double> rate{0.0}; // asked for by the audio thread

    // Single producer (the sound thread), single consumer (the audio thread).
    std::array<SoundChunk, ringChunks> ring;
    std::atomic<std::uint32_t> written{0}, taken{0};

    // The consumer's own.
    std::uint32_t readGeneration = 0;
    int offset = 0;
    bool aligned = false;

    std::mutex lock;
    std::condition_variable wake;

    void restart ()
    {
        generation.fetch_add (1, std::memory_order_release);
        wakeUp ();
    }

    // Taking the lock between the change and the call means the sound thread, which checks under
    // it, is either about to see the change or already waiting for this call.
    void wakeUp ()
    {
        {
            const std::lock_guard<std::mutex> g (lock);
        }
        wake.notify_all ();
    }
};

namespace
{

struct Track
{
    explicit Track (std::shared_ptr<SoundState> s) : state (std::move (s)) {}

    ~Track ()
    {
        swr_free (&resampler);
        avcodec_free_context (&codec);
        avformat_close_input (&format);
        av_packet_free (&packet);
        av_frame_free (&frame);
    }

    static int interrupted (void* opaque) { return static_cast<SoundState*> (opaque)->stop.load () ? 1 : 0; }

    bool open ()
    {
        format = avformat_alloc_context ();
        packet = av_packet_alloc ();
        frame = av_frame_alloc ();
        if (format == nullptr || packet == nullptr || frame == nullptr)
            return false;
        format->interrupt_callback.callback = &Track::interrupted;
        format->interrupt_callback.opaque = state.get ();
        AVDictionary* options = nullptr;
        // The video's timeline is the file's own; so is the sound's.
        av_dict_set (&options, "ignore_editlist", "1", 0);
        const auto opened = avformat_open_input (&format, state->path.c_str (), nullptr, &options);
        av_dict_free (&options);
        if (opened < 0 || avformat_find_stream_info (format, nullptr) < 0)
            return false;
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream (format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0)
            return false;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if ((int) i != stream)
                format->streams[i]->discard = AVDISCARD_ALL;
        codec = avcodec_alloc_context3 (decoder);
        if (codec == nullptr)
            return false;
        avcodec_parameters_to_context (codec, format->streams[stream]->codecpar);
        if (avcodec_open2 (codec, decoder, nullptr) < 0 || codec->sample_rate <= 0)
            return false;
        timeBase = av_q2d (format->streams[stream]->time_base);
        return true;
    }

    bool startAt (double seconds, double rate)
    {
        av_seek_frame (format, stream, (int64_t) std::floor (std::max (0.0, seconds - 0.05) / timeBase),
                       AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers (codec);
        ended = false;
        skipUntil = seconds;
        swr_free (&resampler);
        // A mono track plays at its own level on both sides (a stereo mix would lower it by 3 dB).
        mono = codec->ch_layout.nb_channels == 1;
        AVChannelLayout layout{};
        av_channel_layout_default (&layout, mono ? 1 : 2);
        if (swr_alloc_set_opts2 (&resampler, &layout, AV_SAMPLE_FMT_FLTP, (int) std::lround (rate), &codec->ch_layout,
                                 codec->sample_fmt, codec->sample_rate, 0, nullptr)
                < 0
            || swr_init (resampler) < 0)
        {
            swr_free (&resampler);
            return false;
        }
        return true;
    }

    // The next frame of the track, or false at its end (or on a failure).
    bool decode () { return decodeNextFrame (format, codec, packet, frame, stream, &state->stop); }

    // Nobody will take what is being made: stopped, restarted elsewhere, muted or paused.
    bool stale (std::uint32_t generation) const
    {
        return state->stop.load () || state->generation.load (std::memory_order_acquire) != generation
               || state->muted.load () || ! state->playing.load ();
    }

    // Hands one decoded frame to the ring in pieces, waiting for room; stops when a newer start
    // makes it stale.
    void push (std::uint32_t generation, double rate)
    {
        const auto pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        const double time = pts == AV_NOPTS_VALUE ? next : (double) pts * timeBase;
        const int room = swr_get_out_samples (resampler, frame->nb_samples);
        if (room <= 0)
            return;
        left.resize ((size_t) room);
        right.resize ((size_t) room);
        std::uint8_t* out[2] = {reinterpret_cast<std::uint8_t*> (left.data ()),
                                reinterpret_cast<std::uint8_t*> (right.data ())};
        const int made = swr_convert (resampler, out, room, const_cast<const std::uint8_t**> (frame->extended_data),
                                      frame->nb_samples);
        av_frame_unref (frame);
        if (made <= 0)
            return;
        // A float track may carry NaN or infinity, and one in the mix spoils everything after it.
        for (int i = 0; i < made; ++i)
        {
            if (! std::isfinite (left[(size_t) i]))
                left[(size_t) i] = 0.0f;
            if (! std::isfinite (right[(size_t) i]))
                right[(size_t) i] = 0.0f;
        }
        if (mono)
            std::copy (left.begin (), left.begin () + made, right.begin ());
        next = time + made / rate;
        int from = std::clamp ((int) std::floor ((skipUntil - time) * rate), 0, made);
        while (from < made)
        {
            while (state->written.load () - state->taken.load (std::memory_order_acquire) >= SoundState::ringChunks)
            {
                if (stale (generation))
                    return;
                std::unique_lock<std::mutex> g (state->lock);
                state->wake.wait_for (g, std::chrono::milliseconds (5));
            }
            if (stale (generation))
                return;
            const auto index = state->written.load ();
            auto& chunk = state->ring[index % SoundState::ringChunks];
            const int count = std::min (SoundChunk::frames, made - from);
            chunk.generation = generation;
            chunk.time = time + from / rate;
            chunk.rate = rate;
            chunk.count = count;
            std::memcpy (chunk.left, left.data () + from, sizeof (float) * (size_t) count);
            std::memcpy (chunk.right, right.data () + from, sizeof (float) * (size_t) count);
            state->written.store (index + 1, std::memory_order_release);
            from += count;
        }
    }

    void run ()
    {
        if (! open ())
            return; // no sound track, or none that decodes: the clip stays silent
        std::uint32_t generation = 0;
        double rate = 0.0;
        while (! state->stop.load ())
        {
            const auto now = state->generation.load (std::memory_order_acquire);
            {
                std::unique_lock<std::mutex> g (state->lock);
                if (state->stop.load ())
                    return;
                const bool audible = state->playing.load () && ! state->muted.load ();
                if (audible && state->rate.load () <= 0.0)
                {
                    // The device has not asked yet: it does so from its own thread, which never wakes us.
                    state->wake.wait_for (g, std::chrono::milliseconds (20));
                    continue;
                }
                if (! audible || (ended && now == generation && state->rate.load () == rate))
                {
                    state->wake.wait (g); // until a start, a stop or an unmute: nothing wakes while idle
                    continue;
                }
            }
            if (now != generation || state->rate.load () != rate)
            {
                // A new start, or a new device rate (the reader drops what was made at the old one).
                generation = now;
                rate = state->rate.load ();
                const auto from =
                    state->position.load () + (state->playing.load () ? steadySeconds () - state->base.load () : 0.0);
                if (! startAt (from, rate))
                    return;
                next = from;
            }
            if (! decode ())
            {
                ended = true;
                continue;
            }
            push (generation, rate);
        }
    }

    std::shared_ptr<SoundState> state;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    double timeBase = 1.0, skipUntil = 0.0, next = 0.0;
    bool ended = false, mono = false;
    std::vector<float> left, right;
};

} // namespace

ClipSoundTrack::ClipSoundTrack (const std::string& path) : state (std::make_shared<SoundState> ())
{
    state->path = path;
    ++soundThreads;
    // Outside the pool: it decodes ahead of playback for the clip's whole life, and this module,
    // loaded apart at run time, links nothing of the process's.
    thread = std::thread (
        [s = state]
        {
            Track (s).run ();
            --soundThreads;
        });
}

ClipSoundTrack::~ClipSoundTrack ()
{
    state->stop.store (true);
    state->wakeUp ();
    if (thread.joinable ())
        thread.join ();
}

void ClipSoundTrack::follow (bool playing, double position, double base)
{
    state->position.store (position);
    state->base.store (base);
    state->playing.store (playing);
    state->restart ();
}

void ClipSoundTrack::setMuted (bool muted)
{
    if (state->muted.exchange (muted) != muted && ! muted)
        state->restart ();
}

int ClipSoundTrack::read (float* left, float* right, int frames, double rate) noexcept
{
    std::fill (left, left + frames, 0.0f);
    std::fill (right, right + frames, 0.0f);
    auto& s = *state;
    // The sound thread polls while it waits, so nothing here wakes it (no call into the kernel).
    if (rate > 0.0 && s.rate.load (std::memory_order_relaxed) != rate)
        s.rate.store (rate);
    if (frames < 1 || rate <= 0.0 || s.muted.load (std::memory_order_relaxed) || ! s.playing.load ())
    {
        s.aligned = false;
        return 0;
    }
    const auto generation = s.generation.load (std::memory_order_acquire);
    if (generation != s.readGeneration)
    {
        s.readGeneration = generation;
        s.aligned = false;
        s.offset = 0;
    }
    // Where the video's clock stands at the start of this block.
    double due = s.position.load () + (steadySeconds () - s.base.load ());
    int out = 0, heard = 0;
    while (out < frames)
    {
        const auto taken = s.taken.load (std::memory_order_relaxed);
        if (taken == s.written.load (std::memory_order_acquire))
        {
            s.aligned = false; // ran dry: the next piece is placed by the clock again
            break;
        }
        const auto& chunk = s.ring[taken % SoundState::ringChunks];
        if (chunk.generation != generation || chunk.rate != rate)
        {
            s.offset = 0;
            s.taken.store (taken + 1, std::memory_order_release);
            continue;
        }
        if (! s.aligned)
        {
            // The first piece after a start (or a gap) goes where the clock says: its past is
            // skipped, a piece still to come waits behind silence.
            const double at = chunk.time + s.offset / rate, end = chunk.time + chunk.count / rate;
            if (end <= due)
            {
                s.offset = 0;
                s.taken.store (taken + 1, std::memory_order_release);
                continue;
            }
            if (at < due)
                s.offset += std::min (chunk.count - s.offset, (int) ((due - at) * rate));
            else
            {
                const auto gap = (int) ((at - due) * rate);
                if (gap >= frames - out)
                    break;
                out += gap;
            }
            s.aligned = true;
        }
        const int n = std::min (chunk.count - s.offset, frames - out);
        std::memcpy (left + out, chunk.left + s.offset, sizeof (float) * (size_t) n);
        std::memcpy (right + out, chunk.right + s.offset, sizeof (float) * (size_t) n);
        out += n;
        heard += n;
        s.offset += n;
        due += n / rate;
        if (s.offset >= chunk.count)
        {
            s.offset = 0;
            s.taken.store (taken + 1, std::memory_order_release);
        }
    }
    return heard;
}

int liveSoundThreads ()
{
    return soundThreads.load ();
}

} // namespace quirkstave::video
