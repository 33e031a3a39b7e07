/*
 * Exports one unmangled C function that hands out a constant table: a version number first, then
 * the functions that create and destroy an engine, decode an audio track and count live engine
 * threads. The table stays valid while the module is loaded.
 */
#include "visual/video/VideoBackend.h"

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
    static const VideoModule module{videoModuleVersion, &createFfmpegEngine, &destroyFfmpegEngine,
                                    &decodeFfmpegAudioTrack, &liveEngineThreads};
    return &module;
}
