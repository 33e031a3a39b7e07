#pragma once

#include "visual/video/window/VideoWindow.h"

#include <cmath>
#include <memory>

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

/** "Video..." (import true) asks for a file first; "Video Window" (false) opens or raises the
    window. Message thread. */
void showVideoWindow (QuirkstaveAudioProcessorEditor& editor, bool import);
/** "Close Video" (forget true) also clears the sketch's path and alignment. */
void closeVideoWindow (QuirkstaveAudioProcessorEditor& editor, bool forget);
VideoWindow::HostCallbacks makeVideoHostCallbacks (QuirkstaveAudioProcessorEditor& editor);
VideoWindow::RememberedVideo readRememberedVideo (QuirkstaveAudioProcessorEditor& editor);
/** After a sketch state loaded: closes the window or re-applies the sketch's video to it. */
void pollVideoWindow (QuirkstaveAudioProcessorEditor& editor);
/** The tick's video step; true while a video window exists (the tick stays quick). */
bool videoTick (QuirkstaveAudioProcessorEditor& editor);
/** Whether the sketch remembers a video or a window exists (the File menu's two entries). */
bool hasVideo (QuirkstaveAudioProcessorEditor& editor);
/** The window's palette from the current theme. */
VideoWindow::Palette themeVideoPalette ();

} // namespace quirkstave
