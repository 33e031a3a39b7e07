#pragma once

#include "gui/paint/PitchRows.h"
#include "gui/roll/TimelineLength.h"
#include "model/SharedNotes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace quirkstave
{

/** What the piano roll keeps for itself between frames: the bookkeeping of its copy of the model,
    the first layout, the timeline's base, the follow camera's saved scroll and the delete pops'
    vblank. Only the roll's own code reads it. Message thread. */
struct RollFrameState
{
    // What the notes were copied from, to copy only the changed ones.
    NoteList notePieces;
    std::uint64_t noteCopies = 0; // the last stamp given to a copied note
    std::uint64_t syncedLanesVersion = 0;
    bool lanesSynced = false;
    PitchMask usedPitches;
    // How often the copied notes touch each pitch; complete once a sync copied every note, so
    // that the next one counts only the notes it copies.
    PitchUseCounts pitchUse;
    bool pitchUseComplete = false;
    int tuningSyncs = 0;
    bool initialLayoutDone = false;
    int baseBeats = 64;
    // The last restored view: its zoom, the beats it showed and the content's timeline then.
    // While they stand, the view is stored with the very zoom it was restored with.
    float restoredZoomX = 0.0f;
    double restoredVisibleBeats = -1.0;
    int restoredContentBeats = 0;
    float savedScrollX = 0.0f, savedScrollY = 0.0f;
    bool cameraScrollRestored = true;
    std::unique_ptr<juce::VBlankAttachment> deletePopVBlank;
    bool insideChildBoundsChanged = false;
};

} // namespace quirkstave
