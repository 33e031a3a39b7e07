#pragma once

#include "appearance/PictureSlot.h"
#include "gui/roll/GamepadInput.h"
#include "gui/roll/GifFrames.h"
#include "model/NoteData.h"
#include "tools/equation/EquationGen.h"
#include "tools/harmony/CustomChords.h"
#include "tools/timing/Groove.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quirkstave
{

/** The Detune tool's state: the note it detunes, its voices and the depth rail. */
struct DetuneToolState
{
    bool armed = false, pulling = false, pullUp = true;
    NoteData sourceNote;
    int sourceNoteId = -1;
    std::vector<int> previewIds;
    int voices = 3;
    double spread = 0.0;
    std::vector<AutomationPoint> depthRail;
    int draggedPoint = -1, hoveredPoint = -1;
    double builtSpread = -1.0;
    int builtVoices = -1;
    juce::Rectangle<float> railRect, panelRect, minusRect, plusRect, applyRect, cancelRect;
    std::vector<juce::Point<float>> railPoints;
    /** The undo step the start took: Cancel reverts only that one. */
    std::uint64_t undoSerial = 0;
    /** What the tool tells the user about its gestures now; empty when idle. */
    juce::String statusHint;

    /** Back to idle; pullUp, sourceNote and voices stay. */
    void reset ()
    {
        armed = pulling = false;
        sourceNoteId = -1;
        previewIds.clear ();
        spread = 0.0;
        depthRail.clear ();
        draggedPoint = hoveredPoint = -1;
        builtSpread = -1.0;
        builtVoices = -1;
        railRect = panelRect = minusRect = plusRect = applyRect = cancelRect = {};
        railPoints.clear ();
        undoSerial = 0;
        statusHint = {};
    }
};

/** What the roll keeps for its tools while they are not open. Message thread. */
struct RollToolState
{
    std::vector<CustomChord> customChords;
    EquationGen::Settings equationSettings;
    GamepadCursor gamepadCursor;
    DetuneToolState detune;
    /** The picture behind the notes (the IMAGE panel's). */
    PictureSlot backgroundPicture;
    /** The frames of an animated GIF dropped as the picture behind the notes, and when its clock
        started (ms); empty for a still. */
    GifFrameList backgroundFrames;
    double backgroundFramesStartMs = 0.0;
    /** The frame shown, how long it has shown (ms) and the millisecond counter at the last step
        (0: not stepped yet). */
    int overlayFrameIndex = 0;
    double overlayFrameElapsed = 0.0;
    juce::uint32 overlayLastTick = 0;
};

} // namespace quirkstave
