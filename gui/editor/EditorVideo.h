#pragma once

#include "gui/video/VideoWindow.h"

#include <cmath>
#include <memory>
#include <optional>

namespace quirkstave
{

class QuirkstaveAudioProcessorEditor;

/** What the editor keeps for its video window: the window (at most one) and the memory of the
    host's cursor that decides whether the video follows it while stopped. Message thread. */
struct EditorVideoState
{
    std::unique_ptr<VideoWindow> window;
    bool hostCursorMoved = false;
    double lastHostPosition = std::nan ("");
};

/** What the tick knows when it chooses the beat the video follows. */
struct VideoClockInput
{
    bool plugin = false, ownPlaying = false, hostPlaying = false, songMode = false;
    bool hasHostPosition = false, hostCursorMoved = false;
    double ownBeat = 0.0, hostPosition = 0.0, rollMarker = 0.0;
    /** While the song plays: the beat of the roll's pattern under the song position, none while
        no clip of it sounds there. */
    std::optional<double> patternBeat;
    /** The bar the host's bar 1 plays (the sketch's start bar) and the bar's length in beats. */
    double hostStartBar = 1.0, beatsPerBar = 4.0;
};

/** The beat, the playing flag and the clock's name; hold: the video must not follow (the
    playlist plays, but not the roll's pattern). */
struct VideoClock
{
    double beat = 0.0;
    bool playing = false, hold = false;
    juce::String label;
};

VideoClock chooseVideoClock (const VideoClockInput& in);

/** "Video..." (import true) asks for a file first; "Video Window" (false) opens or raises the
    window. Message thread. */
void showVideoWindow (QuirkstaveAudioProcessorEditor& editor, bool import);
/** "Close Video" (forget true) also clears the sketch's path and alignment. */
void closeVideoWindow (QuirkstaveAudioProcessorEditor& editor, bool forget);
VideoWindow::HostCallbacks makeVideoHostCallbacks (QuirkstaveAudioProcessorEditor& editor);
VideoWindow::RememberedVideo readRememberedVideo (QuirkstaveAudioProcessorEditor& editor);
/** After a sketch state loaded: closes the window or re-applies the sketch's video to it. */
void pollVideoWindow (QuirkstaveAudioProcessorEditor& editor);
/** Whether the host's cursor moved since the window opened: the window takes the first reading
    when it is made, the video step the later ones. The host's position in beats (none in the
    standalone or without one). Message thread. */
std::optional<double> followHostCursor (QuirkstaveAudioProcessorEditor& editor);
/** The tick's video step, from the window's second tick on; true while a video window exists
    (the tick stays quick). Whether the host's cursor moved is followed with or without one. */
bool videoTick (QuirkstaveAudioProcessorEditor& editor);
/** Whether the sketch remembers a video or a window exists (the File menu's two entries). */
bool hasVideo (QuirkstaveAudioProcessorEditor& editor);
/** The window's palette from the current theme. */
VideoWindow::Palette themeVideoPalette ();

} // namespace quirkstave
