#pragma once

#include <memory>
#include <string>
#include <thread>

namespace quirkstave::video
{

struct SoundState;

/** The clip's own sound: a thread of its own decodes the file's sound track from where the video
    plays, as stereo at the rate the audio thread asks for, into a ring that the audio thread
    reads without waiting. It decodes only while the video plays unmuted and sleeps otherwise. */
class ClipSoundTrack
{
public:
    /** Starts muted and paused. */
    explicit ClipSoundTrack (const std::string& path);
    /** Waits for the thread to finish the frame it decodes and end: nothing of it may outlive the
        module. */
    ~ClipSoundTrack ();

    /** The video's clock: while playing, position (engine seconds) at base (steady-clock seconds);
        paused at position. Every call restarts the sound there. Any thread. */
    void follow (bool playing, double position, double base);
    /** Unmuting restarts the sound at the clock's position. Any thread. */
    void setMuted (bool muted);
    /** Fills frames samples of each channel with the sound due now, silence where there is none
        (muted, paused, not decoded yet, no sound track); never waits or allocates. Returns the
        samples taken from the track. The one audio thread that plays the clip. */
    int read (float* left, float* right, int frames, double rate) noexcept;

private:
    std::shared_ptr<SoundState> state;
    std::thread thread;
};

/** Sound threads still running. Any thread. */
int liveSoundThreads ();

} // namespace quirkstave::video
