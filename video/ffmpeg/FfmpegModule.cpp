/*
 * Exports one C-linkage entry point that returns a table of function pointers, through which the
 * host creates and destroys engines, decodes audio and counts live threads.
 */
#include "video/VideoBackend.h"

extern "C"
{
#include <libavutil/log.h>
}

namespace quirkstave::video
{
VideoEngine* createFfmpegEngine (EngineEventSink* sink);
void destroyFfmpegEngine (VideoEngine* engine);
int liveEngineThreads ();
void decodeFfmpegAudioTrack (const std::string& path, const std::atomic<bool>* cancel, bool fpsWanted,
                             EnvelopeResult& result);
} // namespace quirkstave::video

extern "C" __attribute__ ((visibility ("default"))) const quirkstave::video::VideoModule* quirkstaveVideoModule ()
{
    using namespace quirkstave::video;
    // Damaged files are expected: FFmpeg's complaints must not fill the host's console.
    static const bool quiet = []
    {
        // Runs once, on the first call; the level applies to the whole FFmpeg library.
        av_log_set_level (AV_LOG_FATAL);
        return true;
    }();
    (void) quiet;
    // Static, so the returned pointer stays valid while the module is loaded.
    static const VideoModule module{videoModuleVersion, &createFfmpegEngine, &destroyFfmpegEngine,
                                    &decodeFfmpegAudioTrack, &liveEngineThreads};
    return &module;
}
