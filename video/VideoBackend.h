#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

/** The face of the video decoding module: a shared object linked to FFmpeg that the program loads
    at run time (loadMediaFoundation), so the plug-ins and the program start without the FFmpeg
    libraries. It uses no JUCE: frames leave as BGRA bytes, texts as std::string. */
namespace quirkstave::video
{

/** Events an engine reports, in the media engine's numbering. */
enum class EngineEvent : int
{
    error = 5,
    stalled = 7,
    loadedMetadata = 10,
    waiting = 12,
    playing = 13,
    canPlay = 14,
    seeking = 16,
    seeked = 17,
    ended = 19,
    rateChange = 20
};

/** Engine error codes (the error event's first value). */
enum EngineErrorCode : int
{
    engineAborted = 1,
    engineNetwork = 2,
    engineDecode = 3,
    engineSourceNotSupported = 4
};

/** Receives an engine's events on the engine's own thread. It must only set atomics. */
struct EngineEventSink
{
    virtual ~EngineEventSink () = default;
    virtual void eventNotify (int event, int param1, int param2) noexcept = 0;
};

/** One open video: loads asynchronously on a thread of its own, which decodes only while the video
    plays or a seek is pending and sleeps otherwise. Every call returns at once (none waits for a
    decode); any thread, though the player calls from the message thread only. */
struct VideoEngine
{
    virtual ~VideoEngine () = default;
    /** Starts loading path; the sink hears loadedMetadata and canPlay, or error. 0 when started. */
    virtual int load (const std::string& path) = 0;
    virtual int play () = 0;
    virtual int pause () = 0;
    /** Coalesced: only the newest target of seeks issued while one decodes is decoded. */
    virtual int setCurrentTime (double seconds) = 0;
    virtual double currentTime () = 0;
    /** Seconds; 0 before the metadata. */
    virtual double duration () = 0;
    virtual bool isPaused () = 0;
    virtual bool isEnded () = 0;
    virtual bool isSeeking () = 0;
    /** 0 nothing, 1 metadata, 4 enough data (a frame is shown). */
    virtual int readyState () = 0;
    virtual void setMuted (bool muted) = 0;
    virtual bool nativeVideoSize (int& width, int& height) = 0;
    /** 0 frames rendered, 1 frames dropped, 5 jitter (s), 7 total frame delay (s); false for others. */
    virtual bool statistic (int index, double& value) = 0;
    /** The size frames are scaled to (on the decode thread); 0 x 0 keeps the native size. */
    virtual void setOutputSize (int width, int height) = 0;
    /** Copies the newest frame when its serial differs from serial (then updates it); the size is
        the frame's. False when there is no newer frame, or when dst is too small (width and height then
        give the size needed). Holds a lock only for
        the copy. */
    virtual bool copyFrame (std::uint8_t* dst, int stride, int maxWidth, int maxHeight, int& width, int& height,
                            std::uint64_t& serial) = 0;
    /** The presentation time (engine seconds) of the frame copyFrame gives now; -1 without one. */
    virtual double shownFrameTime () = 0;
    /** The clip's own sound due now, frames samples of each channel at rate: silence while muted
        (engines start muted), paused or seeking, and without a sound track. Returns the samples
        that came from the track. The one audio thread that plays the clip: it never waits or
        allocates. */
    virtual int readAudio (float* left, float* right, int frames, double rate) noexcept = 0;
};

/** The result of an audio envelope decode. */
struct EnvelopeResult
{
    std::vector<float> envelope; // 1200 peaks 0..1, or empty
    double duration = 0.0;
    std::string error;
    double fps = 0.0; // 0 when not asked for, not read or out of range
};

/** The module's table of functions (one per process, never unloaded). */
struct VideoModule
{
    int version;
    /** sink must outlive the engine's destroyEngine call; no event arrives after it returns. */
    VideoEngine* (*createEngine) (EngineEventSink* sink);
    /** Returns at once: the engine's thread finishes its current frame and ends by itself. */
    void (*destroyEngine) (VideoEngine* engine);
    /** The audio track's peak envelope (and the video's frame rate when fpsWanted). Runs on the
        calling thread; stops at cancel. */
    void (*decodeAudioTrack) (const std::string& path, const std::atomic<bool>* cancel, bool fpsWanted,
                              EnvelopeResult& result);
    /** Engine threads still running (tests wait for 0 before they end). */
    int (*liveThreads) ();
};

constexpr int videoModuleVersion = 2;

} // namespace quirkstave::video

extern "C" const quirkstave::video::VideoModule* quirkstaveVideoModule ();
