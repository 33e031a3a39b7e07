/*
 * Loads the video decoding module at run time and runs one of its engines for the player, along
 * with the output of the clip's sound. openEngine connects a Notify and starts an asynchronous
 * load; the engine's events then set atomics from its own thread, and metadataReady opens the way
 * for play, seek and duration. releaseEngine takes the parts down in the reverse of their
 * dependence. A sound device of the player's own is opened by a helper and handed over on the
 * message thread, with selfToken telling whether the player still exists.
 */
#include "video/VideoPlayer.h"
#include "model/WorkerPool.h"

#include <cmath>
#include <dlfcn.h>
#include <mutex>

namespace quirkstave
{
namespace
{

// Written inside the call_once of loadMediaFoundation and left alone afterwards, so readers that
// go through that function need no lock.
const video::VideoModule* loadedModule = nullptr;

const video::VideoModule* tryModule (const juce::String& path)
{
    if (path.isEmpty ())
        return nullptr;
    // RTLD_NOW resolves the symbols here, so a missing FFmpeg library shows up as a null handle
    // and not in the middle of playback. RTLD_LOCAL keeps the module's symbols from being used by
    // libraries loaded later.
    auto* handle = dlopen (path.toRawUTF8 (), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    using Entry = const video::VideoModule* (*) ();
    auto entry = reinterpret_cast<Entry> (dlsym (handle, "quirkstaveVideoModule"));
    const auto* module = entry != nullptr ? entry () : nullptr;
    // The rest of the table is used after the version matches, because another version may lay it
    // out differently. Such a module counts as not found.
    if (module == nullptr || module->version != video::videoModuleVersion)
    {
        dlclose (handle);
        return nullptr;
    }
    return module; // stays loaded
}

juce::String besideThisProgram ()
{
    // Asking for the address of a function in this code gives the binary that contains it, which
    // for a plug-in is the plug-in's own file and not the host's. The module is looked for in the
    // same folder.
    Dl_info info{};
    if (dladdr (reinterpret_cast<void*> (&tryModule), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return juce::File (juce::String (info.dli_fname))
        .getSiblingFile ("libquirkstave_video_ffmpeg.so")
        .getFullPathName ();
}

} // namespace

bool loadMediaFoundation ()
{
    static std::once_flag once;
    // Callers that arrive during the first load wait for it to finish and then share its result.
    std::call_once (once,
                    []
                    {
                        const auto chosen = juce::SystemStats::getEnvironmentVariable ("QUIRKSTAVE_VIDEO_MODULE", {});
                        // A path set in the environment is final: if it does not load, the other
                        // places are not tried.
                        if (chosen.isNotEmpty ())
                        {
                            loadedModule = tryModule (chosen);
                            return;
                        }
                        loadedModule = tryModule (besideThisProgram ());
#ifdef QUIRKSTAVE_VIDEO_MODULE_BUILT
                        if (loadedModule == nullptr)
                            loadedModule = tryModule (QUIRKSTAVE_VIDEO_MODULE_BUILT);
#endif
                    });
    return loadedModule != nullptr;
}

const video::VideoModule* videoModule ()
{
    return loadMediaFoundation () ? loadedModule : nullptr;
}

juce::String videoModuleMissingText ()
{
    return "Video needs the FFmpeg libraries (libavformat, libavcodec, libswscale, libswresample). Install them, "
           "then reopen the window.";
}

juce::String videoErrorText (int code)
{
    // The cases are the values of video::EngineErrorCode, which reach this text through the error
    // event's first parameter.
    switch (code)
    {
        case 1:
            return "Loading was aborted.";
        case 2:
            return "The file could not be read.";
        case 3:
            return "Windows could not decode this video - the codec is missing. HEVC (iPhone default) needs "
                   "Microsoft's free 'HEVC Video Extensions' from the Store, or export the clip as H.264.";
        case 4:
            return "Windows cannot play this format. H.264 MP4 / MOV always works; HEVC (iPhone default) needs "
                   "Microsoft's free 'HEVC Video Extensions' from the Store; ProRes does not decode on Windows.";
        default:
            return "Video error " + juce::String (code);
    }
}

juce::String hexResult (int code)
{
    // Going through the unsigned 32-bit type first stops the sign from spreading: -1 prints as
    // ffffffff and not as sixteen digits.
    return juce::String::toHexString ((juce::int64) (juce::uint32) code);
}

int VideoPlayerWin::eventIndex (int event) noexcept
{
    // Positions in this list are the indices of the events array and follow the ev_ columns of the
    // sync trace, so a new order must be made in both. Event 13 (playing) gives 2; an unlisted
    // number gives -1, which is not counted.
    static constexpr int order[eventCount] = {10, 14, 13, 12, 16, 17, 5, 20, 7, 19};
    for (int i = 0; i < eventCount; ++i)
        if (order[i] == event)
            return i;
    return -1;
}

void VideoPlayerWin::Notify::eventNotify (int event, int param1, int) noexcept
{
    // Runs on the engine's thread and touches nothing but atomics of the player. The pointer is
    // null once releaseEngine has begun, and late events are dropped.
    auto* p = player.load ();
    if (p == nullptr)
        return;
    if (const auto i = eventIndex (event); i >= 0)
        p->events[(size_t) i].fetch_add (1);
    if (event == (int) video::EngineEvent::error)
    {
        // The code is stored before the flag, so whoever sees the flag finds the code that belongs
        // to it.
        p->errorCode.store (param1);
        p->errorFlag.store (true);
    }
    if (event == (int) video::EngineEvent::loadedMetadata || event == (int) video::EngineEvent::canPlay)
        p->metadataReady.store (true);
}

ClipSoundOutput::ClipSoundOutput (juce::AudioDeviceManager& device, video::VideoEngine& e)
    : manager (device), engine (e)
{
    // JUCE may call audioDeviceAboutToStart from within this call if a device is running, so the
    // members must be ready by now. The engine is held by reference and must outlive this object.
    manager.addAudioCallback (this);
}

ClipSoundOutput::~ClipSoundOutput ()
{
    // Once this returns, the device no longer calls in, so the engine may be destroyed afterwards.
    manager.removeAudioCallback (this);
}

void ClipSoundOutput::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    rate.store (device != nullptr ? device->getCurrentSampleRate () : 0.0);
    // Memory is taken here so that the audio callback need not allocate.
    spare.assign ((size_t) juce::jmax (4096, device != nullptr ? device->getDefaultBufferSize () : 0), 0.0f);
}

void ClipSoundOutput::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                        int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // Channels past the first two are cleared, or they would play whatever the buffers held.
    for (int c = 2; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);
    if (numOutputs < 1 || outputs[0] == nullptr)
        return;
    const auto r = rate.load (std::memory_order_relaxed);
    if (numOutputs >= 2 && outputs[1] != nullptr)
    {
        engine.readAudio (outputs[0], outputs[1], numSamples, r);
        return;
    }
    // One channel: both halves summed into it, in pieces the spare channel holds.
    for (int done = 0; done < numSamples && ! spare.empty ();)
    {
        // A block larger than the spare channel is split: 10000 samples with room for 4096 go as
        // 4096, 4096 and 1808.
        const int n = juce::jmin (numSamples - done, (int) spare.size ());
        engine.readAudio (outputs[0] + done, spare.data (), n, r);
        juce::FloatVectorOperations::add (outputs[0] + done, spare.data (), n);
        // Halving the sum keeps two full-scale channels within full scale.
        juce::FloatVectorOperations::multiply (outputs[0] + done, 0.5f, n);
        done += n;
    }
}

// The token is shared with background work and can outlive the player; such work holds the token
// and not a bare pointer to the player.
VideoPlayerWin::VideoPlayerWin () : selfToken (std::make_shared<std::atomic<VideoPlayerWin*>> (this)) {}

VideoPlayerWin::~VideoPlayerWin ()
{
    // Cleared before anything is taken down, so a sound device that arrives later finds no player
    // and is dropped.
    selfToken->store (nullptr);
    releaseEngine ();
}

juce::String VideoPlayerWin::openEngine (const juce::String& path)
{
    // An empty return value means that loading was started; whether the clip can be played is
    // learned later, from the events.
    const auto* module = videoModule ();
    if (module == nullptr)
        return lastError = videoModuleMissingText ();
    if (notify == nullptr)
        notify = std::make_unique<Notify> ();
    // Set before the engine exists, so that no early event is missed.
    notify->player.store (this);
    engine = module->createEngine (notify.get ());
    if (engine == nullptr)
        return lastError = "could not create the video engine";
    // These are reset before load, because its events may come at once from another thread and a
    // later reset would wipe them out.
    metadataReady = false;
    errorFlag = false;
    errorCode = 0;
    lastError = {};
    engine->setOutputSize (surfaceWidth, surfaceHeight);
    if (const auto r = engine->load (path.toStdString ()); r != 0)
        return "Load failed (0x" + hexResult (r) + ")";
    // The device opens in the background, so soundDevice is usually still null below when the
    // player has none yet. The engine then starts muted, and setMuted connects the sound once the
    // device is there.
    if (! muted)
        openOwnSoundDevice ();
    // Without a device nobody reads the sound: the engine keeps it muted and its sound thread asleep.
    engine->setMuted (muted || soundDevice == nullptr);
    if (soundDevice != nullptr)
        sound = std::make_unique<ClipSoundOutput> (*soundDevice, *engine);
    return {};
}

void VideoPlayerWin::releaseEngine ()
{
    // Detached first, so that events caused by the pause below no longer reach the player.
    if (notify != nullptr)
        notify->player.store (nullptr);
    // The device lets go of the engine's sound before the engine goes.
    sound.reset ();
    if (engine != nullptr)
    {
        engine->pause ();
        // No event reaches the notify once this returns; its threads have ended (a frame being
        // decoded is broken off).
        videoModule ()->destroyEngine (engine);
        engine = nullptr;
    }
    // The engine reports to this object, so it must stay alive until destroyEngine has returned.
    notify.reset ();
    metadataReady = false;
    errorFlag = false;
    // The next clip's frames must not be compared with the serial of this one.
    frameSerial = 0;
}

bool VideoPlayerWin::isPlaying () const
{
    return engine != nullptr && metadataReady.load () && ! engine->isPaused () && ! engine->isEnded ();
}

void VideoPlayerWin::seek (double t)
{
    // Before the metadata no seek is sent, and notIssued records that in place of a result.
    // Negative times become 0.
    lastSeekResult =
        engine != nullptr && metadataReady.load () ? engine->setCurrentTime (std::max (t, 0.0)) : notIssued;
}

void VideoPlayerWin::pause ()
{
    // Unlike play and seek, this does not wait for the metadata, so a clip that is still loading
    // can be paused.
    lastPauseResult = engine != nullptr ? engine->pause () : notIssued;
}

void VideoPlayerWin::play ()
{
    lastPlayResult = engine != nullptr && metadataReady.load () ? engine->play () : notIssued;
}

double VideoPlayerWin::duration () const
{
    if (engine == nullptr || ! metadataReady.load ())
        return 0.0;
    const auto d = engine->duration ();
    // An infinite or undefined length is reported as 0, the same as an unknown one.
    return std::isfinite (d) ? d : 0.0;
}

double VideoPlayerWin::statistic (int index, int& result, int& variantType) const
{
    double value = 0.0;
    if (engine == nullptr || ! engine->statistic (index, value))
    {
        // A value that cannot be had gives -1, type 0 and NaN, so callers can tell it from a real
        // 0.
        result = -1;
        variantType = 0;
        return std::nan ("");
    }
    result = 0;
    variantType = 5; // a double
    return value;
}

int VideoPlayerWin::updateVideoStream ()
{
    // Sizes below 1 are refused, as 0 x 0 would ask the engine for the native size. The result is
    // 1 when nothing was passed on, otherwise 0.
    if (engine == nullptr || ! metadataReady.load () || surfaceWidth < 1 || surfaceHeight < 1)
        return 1;
    engine->setOutputSize (surfaceWidth, surfaceHeight);
    return 0;
}

void VideoPlayerWin::setMuted (bool shouldMute)
{
    muted = shouldMute;
    if (! muted)
        openOwnSoundDevice ();
    else if (ownSoundDevice != nullptr)
    {
        // An output of its own would only wake the machine for silence while muted.
        if (engine != nullptr)
            engine->setMuted (true);
        // The order matters: the sound output refers to the device, and soundDevice is a plain
        // pointer into ownSoundDevice, so the owner goes last. A device the player does not own
        // stays connected, and just the engine is muted.
        sound.reset ();
        soundDevice = nullptr;
        ownSoundDevice.reset ();
    }
    // Without an engine the choice is still remembered, and openEngine applies it.
    if (engine == nullptr)
        return;
    if (soundDevice != nullptr && sound == nullptr)
        sound = std::make_unique<ClipSoundOutput> (*soundDevice, *engine);
    engine->setMuted (muted || soundDevice == nullptr);
}

void VideoPlayerWin::openOwnSoundDevice ()
{
    // One attempt at a time: the flag stays set until the message thread has handled the result.
    if (soundDevice != nullptr || ! opensOwnSoundDevice || openingSoundDevice)
        return;
    // Opening a device takes the better part of 100 ms or more: a helper opens it and the message
    // thread takes it, unless the player went or was muted meanwhile. Tried again at every
    // unmuting while it fails: the user may start a sound server meanwhile.
    openingSoundDevice = true;
    auto self = selfToken;
    WorkerPool::process ().submit (
        [self]
        {
            // The callbacks are copied, which a unique_ptr forbids; the shared wrapper allows it
            // and still lets the message thread move the manager out. If nobody takes it, it goes
            // with the last copy.
            auto device = std::make_shared<std::unique_ptr<juce::AudioDeviceManager>> (
                std::make_unique<juce::AudioDeviceManager> ());
            auto error = (*device)->initialiseWithDefaultDevices (0, 2);
            // JUCE can report no error and still have no device, so that case is given a text of
            // its own.
            if (error.isEmpty () && (*device)->getCurrentAudioDevice () == nullptr)
                error = "no audio output device";
            juce::MessageManager::callAsync (
                [self, device, error]
                {
                    // Valid for the whole callback provided that the player is destroyed on this
                    // same thread.
                    auto* player = self->load ();
                    if (player == nullptr)
                        return;
                    // Cleared before the early return below, so that a later unmuting can try
                    // again.
                    player->openingSoundDevice = false;
                    player->soundDeviceError = error;
                    if (error.isNotEmpty () || player->muted)
                        return;
                    player->ownSoundDevice = std::move (*device);
                    player->soundDevice = player->ownSoundDevice.get ();
                    // Enters setMuted with the device in place: it skips the opening, creates the
                    // sound output if an engine exists, and unmutes that engine.
                    player->setMuted (false);
                });
        });
}
bool VideoPlayerWin::takeFrame (juce::Image& frame)
{
    if (engine == nullptr)
        return false;
    // The first pass uses the image as it is, the second one of the right size. If the engine has
    // moved from 640 x 360 to 1280 x 720, the first copy fails but reports the new size, the image
    // is replaced, and the second pass fills it.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        int gotW = 0, gotH = 0;
        // A copy, so that a refused frame does not count as shown.
        auto serial = frameSerial;
        bool copied = false;
        if (frame.isValid ())
        {
            // The inner block ends this access to the pixels before the image may be replaced
            // below.
            juce::Image::BitmapData data (frame, juce::Image::BitmapData::writeOnly);
            copied = engine->copyFrame (data.data, data.lineStride, frame.getWidth (), frame.getHeight (), gotW, gotH,
                                        serial);
        }
        if (copied)
        {
            frameSerial = serial;
            shownWidth = gotW;
            shownHeight = gotH;
            return true;
        }
        // The reported size fits, so the image was not too small and there is simply no new frame.
        if (frame.isValid () && (gotW <= frame.getWidth () && gotH <= frame.getHeight ()))
            return false; // nothing newer
        // With no image yet no copy was tried, so the size comes from the surface or, where that
        // is unset, from the video itself.
        if (! frame.isValid () && gotW == 0)
        {
            int w = 0, h = 0;
            if (! engine->nativeVideoSize (w, h))
                return false;
            gotW = surfaceWidth > 0 ? surfaceWidth : w;
            gotH = surfaceHeight > 0 ? surfaceHeight : h;
        }
        // The new image starts cleared. If the second pass finds no frame, the caller gets false
        // along with this blank image.
        frame = juce::Image (juce::Image::ARGB, std::max (1, gotW), std::max (1, gotH), true);
    }
    return false;
}

} // namespace quirkstave
