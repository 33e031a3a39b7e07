/*
 * Decodes one clip on a thread of its own and shows its frames in step with a clock that callers
 * start, stop and move. The engine's methods change the state in Shared under lock and wake the
 * thread; the decoder's loop picks the change up, seeks or decodes, and publishes BGRA pixels that
 * copyFrame hands out by serial number. The position comes from the clock, not from the frames, so
 * late frames are dropped instead of slowing it. Nothing is decoded before load, which starts the
 * thread. Events reach the sink with lock held, so a sink must not call back into methods that
 * take it.
 */
#include "video/VideoBackend.h"
#include "video/ffmpeg/FfmpegSound.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace quirkstave::video
{
namespace
{

std::atomic<int> threadsRunning{0};

using Clock = std::chrono::steady_clock;

// Seconds of the steady clock, which changes of the system time do not move. Only differences mean
// anything; clockBase is in these seconds, also where it is passed to the sound track.
double secondsNow ()
{
    return std::chrono::duration<double> (Clock::now ().time_since_epoch ()).count ();
}

// Folds FFmpeg's codes into the engine's few: a missing file (ENOENT) becomes engineNetwork, and
// whatever is not listed ends as engineSourceNotSupported.
int errorCodeFor (int averror)
{
    if (averror == AVERROR_EXIT)
        return engineAborted;
    if (averror == AVERROR (ENOENT) || averror == AVERROR (EIO) || averror == AVERROR (EACCES)
        || averror == AVERROR_EOF)
        return engineNetwork;
    if (averror == AVERROR_DECODER_NOT_FOUND)
        return engineDecode;
    return engineSourceNotSupported;
}

// FFmpeg's free functions take the address of the pointer and null it. Here that clears just the
// deleter's own copy, which is enough because unique_ptr drops its pointer itself.
struct FormatCloser
{
    void operator() (AVFormatContext* c) const { avformat_close_input (&c); }
};
struct CodecCloser
{
    void operator() (AVCodecContext* c) const { avcodec_free_context (&c); }
};
struct FrameFree
{
    void operator() (AVFrame* f) const { av_frame_free (&f); }
};
struct PacketFree
{
    void operator() (AVPacket* p) const { av_packet_free (&p); }
};
struct SwsFree
{
    void operator() (SwsContext* s) const { sws_freeContext (s); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

/** Everything the decode thread and the callers share, held by both. Destroying the engine waits
    for the frame being decoded at most: stop also breaks off a read (interrupted ()). */
struct Shared
{
    // lock and frameLock are never held together here: publish lets go of one before it takes the
    // other, so they need no order between them and copying a frame does not hold up the clock.
    std::mutex lock;
    // The decode thread waits on this in two places: idle in loop, and in playOneFrame until a
    // frame is due. A change to playing or hasSeek by a caller has to be followed by a notify, or
    // the thread reacts late or not at all.
    std::condition_variable wake;
    std::atomic<bool> stop{false};

    // Under lock.
    EngineEventSink* sink = nullptr;
    std::string path;
    bool loadRequested = false;
    bool playing = false;
    bool ended = false;
    bool hasSeek = false;
    double seekTarget = 0.0;
    // Outlasts hasSeek: the decoder clears hasSeek as soon as it takes the target, while seeking
    // stays true until the frame search is over and no newer seek waits.
    bool seeking = false;
    double pausedPosition = 0.0; // engine seconds while paused
    double clockPosition = 0.0;  // engine seconds at clockBase while playing
    double clockBase = 0.0;
    double durationSeconds = 0.0;
    // Starts at 0, becomes 1 when the size and duration are known and 4 after the first frame has
    // been tried.
    int readyState = 0;
    int nativeWidth = 0, nativeHeight = 0;
    int outputWidth = 0, outputHeight = 0;
    double frameDuration = 1.0 / 30.0;
    double framesRendered = 0, framesDropped = 0, jitter = 0, totalDelay = 0;
    /** The sound track, made by load before the decode thread starts and told of every change of
        the clock (under lock). */
    std::unique_ptr<ClipSoundTrack> sound;

    // The shown frame, under frameLock (held only to write or copy it).
    std::mutex frameLock;
    std::vector<std::uint8_t> pixels;
    int frameWidth = 0, frameHeight = 0;
    // Goes up by one with each published frame; a caller passes back the last value it saw to
    // learn whether there is a new one.
    std::uint64_t frameSerial = 0;
    double frameTime = -1.0;

    // The sink is read and called under the same lock that the engine's destructor takes to clear
    // it, so after that no event is still running and none can follow.
    void notify (EngineEvent event, int p1 = 0)
    {
        // Called without lock held by the decode thread.
        std::lock_guard<std::mutex> g (lock);
        if (sink != nullptr)
            sink->eventNotify (static_cast<int> (event), p1, 0);
    }

    // Played from 5.0 at base 100.0, the position at 102.5 is 7.5. A known duration caps it, so
    // with a 7 s clip it stays at 7.0 until the decoder reports the end.
    double clockNow () const // under lock
    {
        if (! playing)
            return pausedPosition;
        auto t = clockPosition + (secondsNow () - clockBase);
        return durationSeconds > 0.0 ? std::min (t, durationSeconds) : t;
    }
};

// The FFmpeg objects in here are touched by the decode thread alone and need no lock; only what
// lies in Shared does. An object is built, run once and destroyed on that thread.
class Decoder
{
public:
    explicit Decoder (std::shared_ptr<Shared> s) : shared (std::move (s)) {}

    void run ()
    {
        if (! openFile ())
            return;
        decodeFirstFrame ();
        loop ();
    }

private:
    // FFmpeg polls this during blocking reads; a result of 1 makes the read give up, so closing
    // the engine need not wait for slow storage.
    static int interrupted (void* opaque) { return static_cast<Shared*> (opaque)->stop.load () ? 1 : 0; }

    void fail (int averror)
    {
        // Once stop is set, a failure is most likely the interrupted read itself, so it is not
        // reported as an error of the file.
        if (shared->stop.load ())
            return;
        shared->notify (EngineEvent::error, errorCodeFor (averror));
    }

    bool openFile ()
    {
        std::string path;
        {
            std::lock_guard<std::mutex> g (shared->lock);
            path = shared->path;
        }
        auto* ctx = avformat_alloc_context ();
        if (ctx == nullptr)
            return fail (AVERROR (ENOMEM)), false;
        ctx->interrupt_callback.callback = &Decoder::interrupted;
        ctx->interrupt_callback.opaque = shared.get ();
        AVDictionary* options = nullptr;
        // Our timeline is the file's own: the edit list's start is applied by the caller.
        av_dict_set (&options, "ignore_editlist", "1", 0);
        auto result = avformat_open_input (&ctx, path.c_str (), nullptr, &options);
        av_dict_free (&options);
        if (result < 0)
            return fail (result), false;
        // avformat_open_input frees the context itself when it fails, so format takes ownership
        // only after it has succeeded; taking it earlier would free it twice.
        format.reset (ctx);
        if ((result = avformat_find_stream_info (ctx, nullptr)) < 0)
            return fail (result), false;
        const AVCodec* codec = nullptr;
        streamIndex = av_find_best_stream (ctx, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (streamIndex < 0)
            return fail (streamIndex), false;
        auto* stream = ctx->streams[streamIndex];
        timeBase = av_q2d (stream->time_base);
        codecContext.reset (avcodec_alloc_context3 (codec));
        if (codecContext == nullptr)
            return fail (AVERROR (ENOMEM)), false;
        avcodec_parameters_to_context (codecContext.get (), stream->codecpar);
        codecContext->thread_count = 2;
        if ((result = avcodec_open2 (codecContext.get (), codec, nullptr)) < 0)
            return fail (result), false;
        packet.reset (av_packet_alloc ());
        frame.reset (av_frame_alloc ());
        held.reset (av_frame_alloc ());
        previous.reset (av_frame_alloc ());

        double duration = 0.0;
        // The stream's own duration comes first, then the container's, which is in AV_TIME_BASE
        // units instead of the stream's. If neither is known the value stays 0, which clockNow and
        // playOneFrame take as no upper limit.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            duration = (double) stream->duration * timeBase;
        else if (ctx->duration > 0)
            duration = (double) ctx->duration / AV_TIME_BASE;
        // The timeline is the file's own, so the end lies after the first frame's own start.
        if (duration > 0.0 && stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0)
            duration += (double) stream->start_time * timeBase;
        const auto rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        {
            std::lock_guard<std::mutex> g (shared->lock);
            shared->durationSeconds = duration;
            shared->nativeWidth = codecContext->width;
            shared->nativeHeight = codecContext->height;
            // A rate of 25/1 is inverted to 0.04 s. Without a usable rate the default of 1/30 s
            // stays, and it sets how late a frame may be before it is dropped.
            if (rate.num > 0 && rate.den > 0)
                shared->frameDuration = av_q2d (av_inv_q (rate));
            shared->readyState = 1;
        }
        // Sent after the block above has released lock, since notify takes it again and the mutex
        // is not recursive. The size and duration are already stored when the sink hears of them.
        shared->notify (EngineEvent::loadedMetadata);
        return true;
    }

    double framePts (const AVFrame* f) const
    {
        // The best-effort timestamp also covers frames whose own one is missing. With neither, the
        // frame counts as lying at 0.
        auto pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        return pts == AV_NOPTS_VALUE ? 0.0 : (double) pts * timeBase;
    }

    // Decodes the next frame into out; false at the end of the stream or on stop.
    bool nextFrame (AVFrame* out)
    {
        for (;;)
        {
            if (shared->stop.load ())
                return false;
            const auto got = avcodec_receive_frame (codecContext.get (), out);
            if (got == 0)
                return true;
            if (got == AVERROR_EOF)
                return false;
            // A broken frame is skipped; the stream goes on after it.
            if (got != AVERROR (EAGAIN) && got != AVERROR_INVALIDDATA)
                return false;
            if (draining)
                return false;
            const auto read = av_read_frame (format.get (), packet.get ());
            if (read < 0)
            {
                // A failed read, the file's end included, switches the decoder to draining: the
                // null packet makes it give out the frames it still holds back for reordering. It
                // takes packets again only after the flush in seekTo.
                draining = true;
                avcodec_send_packet (codecContext.get (), nullptr);
                continue;
            }
            if (packet->stream_index == streamIndex)
                avcodec_send_packet (codecContext.get (), packet.get ());
            // The packet is reused for every read, so its data is released here even when it
            // belonged to another stream.
            av_packet_unref (packet.get ());
        }
    }

    // Scales f to the output size and makes it the shown frame. The caller keeps ownership of f.
    void publish (const AVFrame* f)
    {
        int outW, outH;
        {
            std::lock_guard<std::mutex> g (shared->lock);
            outW = shared->outputWidth;
            outH = shared->outputHeight;
        }
        // An output size of 0 in either direction means the frame's own size.
        if (outW <= 0 || outH <= 0)
            outW = f->width, outH = f->height;
        outW = std::clamp (outW, 1, 8192);
        outH = std::clamp (outH, 1, 8192);
        // The old scaler is handed over by release, because the call either returns that same one
        // or frees it and makes another; keeping it in the unique_ptr as well would free it twice.
        scaler.reset (sws_getCachedContext (scaler.release (), f->width, f->height, (AVPixelFormat) f->format, outW,
                                            outH, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (scaler == nullptr)
            return;
        scratch.resize ((size_t) outW * (size_t) outH * 4);
        std::uint8_t* dst[4] = {scratch.data (), nullptr, nullptr, nullptr};
        int dstStride[4] = {outW * 4, 0, 0, 0};
        sws_scale (scaler.get (), f->data, f->linesize, 0, f->height, dst, dstStride);
        {
            std::lock_guard<std::mutex> g (shared->frameLock);
            // The slow scaling has run on scratch without frameLock, so readers wait only for this
            // swap. scratch gets the old buffer back and reuses its memory for the next frame.
            shared->pixels.swap (scratch);
            shared->frameWidth = outW;
            shared->frameHeight = outH;
            shared->frameTime = framePts (f);
            ++shared->frameSerial;
        }
        std::lock_guard<std::mutex> g (shared->lock);
        // Frames shown by load or by a seek are counted too, not just played ones.
        shared->framesRendered += 1;
    }

    void decodeFirstFrame ()
    {
        if (nextFrame (frame.get ()))
        {
            publish (frame.get ());
            av_frame_unref (frame.get ());
        }
        {
            std::lock_guard<std::mutex> g (shared->lock);
            shared->readyState = 4;
        }
        shared->notify (EngineEvent::canPlay);
    }

    // Decodes to the last frame at or before target (the first frame when target lies before it).
    // Seeks land on key frames by decode time, which with B-frames can lie after target: then look
    // further back.
    void seekTo (double target)
    {
        // Absorbs rounding between the caller's seconds and the stream's ticks: a frame at
        // 0.033367 still counts as at or before a target of 0.03336. Without it the frame before
        // would be shown.
        const double slack = 1e-4;
        double back = 0.0;
        // The step back grows 0, 1, 2, 4, 8, 16 s: for a target of 10 s the tries start at 10, 9,
        // 8, 6, 2 and 0. Most seeks need just the first.
        for (int attempt = 0; attempt < 6; ++attempt)
        {
            const auto from = std::max (0.0, target - back);
            av_seek_frame (format.get (), streamIndex, (int64_t) std::floor (from / timeBase), AVSEEK_FLAG_BACKWARD);
            // The flush drops frames from the old position and ends draining. The held frame
            // belongs to the old position too and has to go with them, or playback would show it
            // after the seek.
            avcodec_flush_buffers (codecContext.get ());
            draining = false;
            av_frame_unref (held.get ());
            hasHeld = false;
            if (! nextFrame (frame.get ()))
                return;
            if (framePts (frame.get ()) <= target + slack || from <= 0.0)
                break;
            av_frame_unref (frame.get ());
            back = std::max (1.0, back * 2.0);
        }
        av_frame_unref (previous.get ());
        av_frame_move_ref (previous.get (), frame.get ());
        // If even the first frame lies after the target, it is shown as it is. Otherwise decoding
        // goes on, with previous keeping the best frame so far, until one passes the target or the
        // stream ends.
        if (framePts (previous.get ()) <= target + slack)
        {
            while (nextFrame (frame.get ()))
            {
                if (framePts (frame.get ()) > target + slack)
                {
                    // This frame is already out of the decoder and cannot be fetched again without
                    // a seek, so it is kept for playOneFrame to show next.
                    av_frame_move_ref (held.get (), frame.get ());
                    hasHeld = true;
                    break;
                }
                av_frame_unref (previous.get ());
                av_frame_move_ref (previous.get (), frame.get ());
                // While a slider is dragged new targets arrive faster than long stretches decode;
                // giving up here lets loop start on the newest one at once.
                if (hasNewerSeek ())
                    return;
            }
        }
        publish (previous.get ());
        av_frame_unref (previous.get ());
    }

    bool hasNewerSeek ()
    {
        std::lock_guard<std::mutex> g (shared->lock);
        return shared->hasSeek;
    }

    void loop ()
    {
        for (;;)
        {
            std::unique_lock<std::mutex> g (shared->lock);
            shared->wake.wait (
                g, [this] { return shared->stop.load () || shared->hasSeek || (shared->playing && ! shared->ended); });
            if (shared->stop.load ())
                return;
            if (shared->hasSeek)
            {
                // There is one slot for the target, so several seeks made while the thread is busy
                // shrink to the last. hasSeek is cleared before unlocking so that a seek arriving
                // during seekTo sets it anew and is noticed below.
                const auto target = shared->seekTarget;
                shared->hasSeek = false;
                g.unlock ();
                seekTo (target);
                g.lock ();
                // With a newer seek waiting, seeking stays true and no seeked event goes out; the
                // event comes once, after the last seek.
                if (! shared->hasSeek)
                {
                    shared->seeking = false;
                    g.unlock ();
                    shared->notify (EngineEvent::seeked);
                }
                continue;
            }
            g.unlock ();
            playOneFrame ();
        }
    }

    // Takes the next frame, waits until the clock reaches it, then shows or drops it. It returns
    // without showing it when a seek, a pause or stop comes first, and loop decides what follows.
    void playOneFrame ()
    {
        AVFrame* next = frame.get ();
        if (hasHeld)
        {
            av_frame_move_ref (frame.get (), held.get ());
            hasHeld = false;
        }
        else if (! nextFrame (frame.get ()))
        {
            if (shared->stop.load ())
                return;
            {
                std::lock_guard<std::mutex> g (shared->lock);
                // The position has to be read before playing is cleared, because clockNow then
                // returns pausedPosition, still the value from before playback.
                shared->pausedPosition = shared->clockNow ();
                shared->playing = false;
                shared->ended = true;
                if (shared->sound != nullptr)
                    shared->sound->follow (false, shared->pausedPosition, 0.0);
            }
            shared->notify (EngineEvent::ended);
            return;
        }
        const auto pts = framePts (next);
        std::unique_lock<std::mutex> g (shared->lock);
        // Wait (woken by a seek, a pause or stop) until the frame is due.
        for (;;)
        {
            if (shared->stop.load () || shared->hasSeek || ! shared->playing)
            {
                av_frame_unref (next);
                return;
            }
            // The clock stops at the duration, so a frame stamped 10.02 in a clip of 10.0 s would
            // never come due; the cap makes it due at 10.0.
            const auto due = shared->durationSeconds > 0.0 ? std::min (pts, shared->durationSeconds) : pts;
            const auto early = due - shared->clockNow ();
            if (early <= 0.0)
                break;
            // Gives up lock while it sleeps. It may wake early, so the loop works out the
            // remaining time again each round.
            shared->wake.wait_for (g, std::chrono::duration<double> (early));
        }
        const auto late = shared->clockNow () - pts;
        const auto frameDuration = shared->frameDuration;
        g.unlock ();
        // With frames of 0.04 s, a frame at 2.00 is shown when the clock reads 2.03 and dropped at
        // 2.05. Dropping saves the scaling, which helps decoding catch up.
        if (late > frameDuration)
        {
            std::lock_guard<std::mutex> lg (shared->lock);
            shared->framesDropped += 1;
            shared->totalDelay += late;
        }
        else
        {
            publish (next);
            std::lock_guard<std::mutex> lg (shared->lock);
            shared->jitter = late;
            shared->totalDelay += late;
        }
        av_frame_unref (next);
    }

    // Declared first and so destroyed last: format's interrupt callback holds a plain pointer into
    // it and may still be called while the file is closed.
    std::shared_ptr<Shared> shared;
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> codecContext;
    std::unique_ptr<AVPacket, PacketFree> packet;
    // frame is the one being decoded into, held the first frame after a seek's target, previous
    // the best candidate during a seek.
    FramePtr frame, held, previous;
    bool hasHeld = false;
    bool draining = false;
    std::unique_ptr<SwsContext, SwsFree> scaler;
    std::vector<std::uint8_t> scratch;
    int streamIndex = -1;
    double timeBase = 1.0;
};

// The callers' side: apart from load and the destructor, its methods only read or change Shared
// and return without waiting for decoding.
class FfmpegEngine final : public VideoEngine
{
public:
    explicit FfmpegEngine (EngineEventSink* sink) : shared (std::make_shared<Shared> ()) { shared->sink = sink; }

    ~FfmpegEngine () override
    {
        {
            std::lock_guard<std::mutex> g (shared->lock);
            // Cleared before stop is set, so the sink gets no event while the thread winds down
            // and may be destroyed once this engine is gone.
            shared->sink = nullptr;
        }
        shared->stop.store (true);
        shared->wake.notify_all ();
        // The decoder finishes its frame and ends: nothing of it may outlive the module.
        if (thread.joinable ())
            thread.join ();
    }

    int load (const std::string& path) override
    {
        {
            std::lock_guard<std::mutex> g (shared->lock);
            // One engine plays one file: a second load is refused with -1, and another file needs
            // another engine.
            if (shared->loadRequested)
                return -1;
            shared->loadRequested = true;
            shared->path = path;
            shared->sound = std::make_unique<ClipSoundTrack> (path);
        }
        // Counted before the thread exists, so liveEngineThreads includes it from the start. It is
        // taken off only after the Decoder, a temporary, has been destroyed and its FFmpeg objects
        // freed.
        ++threadsRunning;
        // Outside the pool: it decodes in step with playback for the video's whole life, and this
        // module, loaded apart at run time, links nothing of the process's.
        thread = std::thread (
            [s = shared]
            {
                Decoder (s).run ();
                --threadsRunning;
            });
        return 0;
    }

    int play () override
    {
        {
            std::lock_guard<std::mutex> g (shared->lock);
            // A second play must not set the clock again: pausedPosition is out of date during
            // playback, and the position would jump back to it.
            if (shared->playing)
                return 0;
            if (shared->ended)
                shared->ended = false;
            shared->clockPosition = shared->pausedPosition;
            shared->clockBase = secondsNow ();
            shared->playing = true;
            if (shared->sound != nullptr)
                shared->sound->follow (true, shared->clockPosition, shared->clockBase);
            if (shared->sink != nullptr)
                shared->sink->eventNotify ((int) EngineEvent::playing, 0, 0);
        }
        shared->wake.notify_all ();
        return 0;
    }

    int pause () override
    {
        {
            std::lock_guard<std::mutex> g (shared->lock);
            // Read only while playing, and before playing is cleared, since that is when clockNow
            // gives the running position; a second pause keeps the first one's.
            if (shared->playing)
                shared->pausedPosition = shared->clockNow ();
            shared->playing = false;
            if (shared->sound != nullptr)
                shared->sound->follow (false, shared->pausedPosition, 0.0);
        }
        shared->wake.notify_all ();
        return 0;
    }

    // Only notes the target and returns; the decode thread does the work and seeked tells when it
    // is done. Negative times become 0, and infinite or NaN ones are refused because they have no
    // timestamp to convert to.
    int setCurrentTime (double seconds) override
    {
        if (! std::isfinite (seconds))
            return AVERROR (EINVAL);
        {
            std::lock_guard<std::mutex> g (shared->lock);
            seconds = std::max (0.0, seconds);
            shared->hasSeek = true;
            shared->seeking = true;
            shared->seekTarget = seconds;
            // Both positions take the target at once, so currentTime reports it before the frame
            // is found, playing or paused. During playback the clock already runs on from there.
            shared->pausedPosition = seconds;
            shared->clockPosition = seconds;
            shared->clockBase = secondsNow ();
            shared->ended = false;
            if (shared->sound != nullptr)
                shared->sound->follow (shared->playing, seconds, shared->clockBase);
            if (shared->sink != nullptr)
                shared->sink->eventNotify ((int) EngineEvent::seeking, 0, 0);
        }
        shared->wake.notify_all ();
        return 0;
    }

    double currentTime () override
    {
        std::lock_guard<std::mutex> g (shared->lock);
        return shared->clockNow ();
    }
    double duration () override
    {
        std::lock_guard<std::mutex> g (shared->lock);
        return shared->durationSeconds;
    }
    bool isPaused () override
    {
        std::lock_guard<std::mutex> g (shared->lock);
        return ! shared->playing;
    }
    bool isEnded () override
    {
        std::lock_guard<std::mutex> g (shared->lock);
        return shared->ended;
    }
    bool isSeeking () override
    {
        std::lock_guard<std::mutex> g (shared->lock);
        return shared->seeking;
    }
    int readyState () override
    {
        std::lock_guard<std::mutex> g (shared->lock);
        return shared->readyState;
    }
    void setMuted (bool muted) override
    {
        std::lock_guard<std::mutex> g (shared->lock);
        if (shared->sound != nullptr)
            shared->sound->setMuted (muted);
    }
    bool nativeVideoSize (int& width, int& height) override
    {
        std::lock_guard<std::mutex> g (shared->lock);
        width = shared->nativeWidth;
        height = shared->nativeHeight;
        return width > 0 && height > 0;
    }
    // Gives false and leaves value alone for an index it does not keep. Index 5 is the lateness of
    // the last played frame, index 7 the sum over shown and dropped ones.
    bool statistic (int index, double& value) override
    {
        std::lock_guard<std::mutex> g (shared->lock);
        switch (index)
        {
            case 0:
                value = shared->framesRendered;
                return true;
            case 1:
                value = shared->framesDropped;
                return true;
            case 5:
                value = shared->jitter;
                return true;
            case 7:
                value = shared->totalDelay;
                return true;
            default:
                return false;
        }
    }
    // Takes effect with the next published frame; the one already shown keeps its size.
    void setOutputSize (int width, int height) override
    {
        std::lock_guard<std::mutex> g (shared->lock);
        shared->outputWidth = std::max (0, width);
        shared->outputHeight = std::max (0, height);
    }
    bool copyFrame (std::uint8_t* dst, int stride, int maxWidth, int maxHeight, int& width, int& height,
                    std::uint64_t& serial) override
    {
        std::lock_guard<std::mutex> g (shared->frameLock);
        if (shared->frameSerial == serial || shared->frameWidth <= 0)
            return false;
        // The size is written even when the frame does not fit, while serial stays as it was, so
        // the caller can enlarge its buffer and ask again for the same frame.
        width = shared->frameWidth;
        height = shared->frameHeight;
        if (width > maxWidth || height > maxHeight || stride < width * 4)
            return false;
        // Row by row, because the target's stride may be wider than the tightly packed source.
        for (int y = 0; y < shared->frameHeight; ++y)
            std::memcpy (dst + (size_t) y * (size_t) stride,
                         shared->pixels.data () + (size_t) y * shared->frameWidth * 4, (size_t) shared->frameWidth * 4);
        width = shared->frameWidth;
        height = shared->frameHeight;
        serial = shared->frameSerial;
        return true;
    }
    // Media seconds of the shown frame, -1 until the first one is published. It can lag behind
    // currentTime, which follows the clock.
    double shownFrameTime () override
    {
        std::lock_guard<std::mutex> g (shared->frameLock);
        return shared->frameTime;
    }
    int readAudio (float* left, float* right, int frames, double rate) noexcept override
    {
        // No lock: the sound is made before any caller can reach the engine and lives as long.
        if (auto* sound = shared->sound.get ())
            return sound->read (left, right, frames, rate);
        // Without a sound track the buffers are filled with silence; a negative count is taken as
        // 0 so that the range cannot run backwards.
        std::fill (left, left + std::max (0, frames), 0.0f);
        std::fill (right, right + std::max (0, frames), 0.0f);
        return 0;
    }

private:
    std::shared_ptr<Shared> shared;
    std::thread thread;
};

} // namespace

VideoEngine* createFfmpegEngine (EngineEventSink* sink)
{
    return new FfmpegEngine (sink);
}

// Deletes in the module that allocated, and blocks until the decode thread has ended.
void destroyFfmpegEngine (VideoEngine* engine)
{
    delete engine;
}

int liveEngineThreads ()
{
    return threadsRunning.load () + liveSoundThreads ();
}

} // namespace quirkstave::video
