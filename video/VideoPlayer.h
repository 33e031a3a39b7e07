#pragma once

#include "video/VideoBackend.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace quirkstave
{

/** True once the video module (linked to FFmpeg) has loaded; tried once per process. The module is
    QUIRKSTAVE_VIDEO_MODULE when set, else the one beside this program, else the build's own. Any
    thread. */
bool loadMediaFoundation ();
/** The loaded module's table, null without one. Any thread. */
const video::VideoModule* videoModule ();

/** The text shown when the video module does not load. */
juce::String videoModuleMissingText ();
/** The text of an engine error code. */
juce::String videoErrorText (int code);
/** code as lower-case hexadecimal of its 32 bits, without leading zeros. */
juce::String hexResult (int code);

/** Plays the clip's own sound on an audio device: the standalone program's, summed with the
    processor's output as the device manager sums its callbacks, or the plug-in's own (as a system
    media engine would play it). It registers itself for its lifetime; removing it waits for a running callback, so
    the engine it reads outlives every read. Made and deleted on the message thread; the device's
    thread calls the callbacks. */
class ClipSoundOutput final : public juce::AudioIODeviceCallback
{
public:
    ClipSoundOutput (juce::AudioDeviceManager& device, video::VideoEngine& engine);
    ~ClipSoundOutput () override;

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}

private:
    juce::AudioDeviceManager& manager;
    video::VideoEngine& engine;
    std::atomic<double> rate{0.0};
    std::vector<float> spare; // the right channel of a one-channel device, sized before it starts
    JUCE_DECLARE_NON_COPYABLE (ClipSoundOutput)
};

/** Plays one video file for the video window: owns the engine, counts its events and keeps the
    results of its last commands for the sync step and the trace. Message thread, but for the
    notify, which the engine's thread calls. */
class VideoPlayerWin
{
public:
    static constexpr int notIssued = 2147483647;
    static constexpr int eventCount = 10;

    /** Receives the engine's events; the player pointer is cleared before the engine goes, so a
        late event is dropped. */
    struct Notify final : video::EngineEventSink
    {
        std::atomic<VideoPlayerWin*> player{nullptr};
        void eventNotify (int event, int param1, int param2) noexcept override;
    };

    VideoPlayerWin ();
    ~VideoPlayerWin ();

    /** The event table's index of a media engine event, -1 for others. */
    static int eventIndex (int event) noexcept;

    /** Creates an engine and starts loading path; the error text, empty on success. Message thread. */
    juce::String openEngine (const juce::String& path);
    void releaseEngine ();
    bool isPlaying () const;
    void seek (double t);
    void pause ();
    /** Play at rate 1 (lastPlayResult). */
    void play ();
    double duration () const;
    double statistic (int index, int& result, int& variantType) const;
    int updateVideoStream ();
    /** Unmuting starts opening the system's output when the player opens its own (opensOwnSoundDevice). */
    void setMuted (bool shouldMute);

    /** Copies the newest decoded frame into frame (made or remade to its size); true when it changed. */
    bool takeFrame (juce::Image& frame);
    /** The size of the frame takeFrame last copied (its top-left part of the image). */
    int shownWidth = 0, shownHeight = 0;

    video::VideoEngine* engine = nullptr;
    std::unique_ptr<Notify> notify;
    bool muted = false;
    /** The standalone program's audio device, where the clip's own sound plays. Set before the
        first open; null in the plug-ins, whose host owns their own sound. */
    juce::AudioDeviceManager* soundDevice = nullptr;
    /** Without a device given: the first unmuting opens the system's default output for the clip's
        own sound, as a system media engine plays it beside the host (the plug-ins). */
    bool opensOwnSoundDevice = false;
    /** Why the last try to open that output failed; empty once it is open. */
    juce::String soundDeviceError;
    /** A helper is opening that output; it plays once opened when the clip is still unmuted. */
    bool openingSoundDevice = false;
    std::unique_ptr<juce::AudioDeviceManager> ownSoundDevice; // outlives the sound that reads into it
    std::unique_ptr<ClipSoundOutput> sound;
    int surfaceWidth = 0, surfaceHeight = 0;
    bool surfaceVisible = false;
    bool surfaceAttached = false;
    std::atomic<bool> metadataReady{false}, errorFlag{false};
    std::atomic<int> errorCode{0};
    std::array<std::atomic<juce::uint16>, eventCount> events{};
    int lastSeekResult = notIssued, lastPlayResult = notIssued, lastPauseResult = notIssued;
    juce::String lastError;

private:
    void openOwnSoundDevice ();
    // Lets the helper's answer find the player, or know it went.
    std::shared_ptr<std::atomic<VideoPlayerWin*>> selfToken;
    std::uint64_t frameSerial = 0;
    JUCE_DECLARE_NON_COPYABLE (VideoPlayerWin)
};

} // namespace quirkstave
