#pragma once

#include "model/KeySpelling.h"
#include "processor/EditorViewState.h"

#include <atomic>
#include <functional>

namespace quirkstave
{

/** What the processor keeps for its editors while none shows it, and what passes between a
    closing window and the next one. The processor holds one (getParts ().getEditorHandOver ()); each member
    names its threads. */
struct EditorHandOver
{
    /** The editor's view state while no editor shows it. Any thread, under sketchDoc.viewStateLock:
        a host thread saves and restores it while an editor opens and closes. */
    EditorViewState editorViewState;
    /** Taken by exchange: only the first editor of this processor finds them clear. Message thread. */
    std::atomic<bool> firstEditorTaken{false}, defaultTemplateTaken{false};
    /** The state-loaded flag: set by every state load whose document was accepted (a host's
        restore, the standalone's saved state, any sketch open), never cleared. Any thread. */
    std::atomic<bool> sketchStateRestored{false};
    /** How many state loads were accepted; an open window compares it to take a new sketch's
        view. Counted before the load writes the view state. Any thread. */
    std::atomic<juce::uint32> sketchStateLoads{0};
    /** The first-run output-mode chooser was answered for this processor. Message thread. */
    std::atomic<bool> outputModeChosen{false};
    /** Takes are recorded at the device's own high rate ("mpeHighSampleRecording"). Any thread. */
    std::atomic<bool> highSampleRateRecording{false};
    /** The song-mode value the editor last saw: 1 song, 0 pattern, negative never set. Any thread. */
    std::atomic<int> rememberedSongMode{-1};
    /** Asked by the processor whether a modal is open (a state switch waits for none); empty while
        no editor exists. Message thread. */
    std::function<bool ()> modalQuery;
    /** The roll's key spelling, copied whole whenever the roll rebuilds it, with the packed key it
        was built from (-1 before the first copy). Message thread. */
    KeySpelling processorNaming;
    int processorNamingKey = -1;
};

} // namespace quirkstave
