#pragma once

#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quirkstave
{

/** What the roll asks of the window that holds it. The window sets them; each may be empty and
    is then skipped. Message thread. */
struct RollCallbacks
{
    std::function<void (double)> onPlayFrom;
    /** The ruler's loop flags moved or toggled: the loop start, the pinned end (below 0: as it
        was; 0: none pinned) and whether the loop is off. The window keeps the loop and tells the
        processor. */
    std::function<void (double, double, bool)> onLoopEdited;
    /** The roll chose the playback mode (0 pattern, 1 trigger); the window keeps it and tells the
        processor. */
    std::function<void (int)> onPlaybackModeChosen;
    /** The area the roll offers the window's hint line changed (roll coordinates). */
    std::function<void (juce::Rectangle<int>)> onStatusBarAreaChanged;
    std::function<void ()> onSave, onSaveAs, onExportMidi, onExportAudio;
    std::function<void (const juce::File&)> onSketchFileDropped, onNotesFileDropped;
    /** Note preview through the processor's preview player: the notes, the start beat and the
        pattern's length; false when nothing started. */
    std::function<bool (const std::vector<NoteData>&, double, double)> onStartPreview;
    std::function<void ()> onStopPreview;
    std::function<bool ()> onIsPreviewPlaying;
    std::function<void ()> onClosePluginWindows, onArrangementChanged, onOpenMidiSettings, onLayoutChanged;
    std::function<void (int)> onOpenPattern;
    /** The length and size a render of the current export settings would have. */
    std::function<juce::String ()> renderEstimateText;
    /** The standalone program's full-screen switch and state; empty in a plug-in. */
    std::function<void ()> onToggleFullScreen;
    std::function<bool ()> isFullScreenQuery;
};

} // namespace quirkstave
