#pragma once

#include "roll/RollTuningSnap.h"
#include "tools/tuning/TuningPreset.h"

#include <memory>
#include <utility>
#include <vector>

namespace quirkstave
{

class PianoRollEditor;

/** The TUNING SNAP modal's own state and the rectangles of its last paint, in roll coordinates;
    presses are tested only against these. Message thread. */
struct RollTuningSnap::Modal
{
    bool open = false;
    bool staleCountTaken = false;
    int staleTunedNoteCount = 0;
    float listScroll = 0.0f, panelScroll = 0.0f;
    bool overflow = false;
    juce::Rectangle<float> panel, close, reference, mts, toggle, import, retune, bassAuto, scaleKey, list;
    std::vector<std::pair<juce::Rectangle<float>, int>> edoPills; // divisions -1: CUSTOM
    std::vector<juce::Rectangle<float>> presetRows;               // one per combined index
    juce::Point<float> mouse;
    juce::String retuneText, statusText;
    /** The built-ins, then the saved tunings, read when the modal opens and at each load: a
        paint never reads the disk. */
    std::vector<TuningPreset> presets;
    int builtInCount = 0;
    bool listRead = false;
    std::unique_ptr<juce::FileChooser> scalaChooser;
    std::unique_ptr<juce::Component> divisionDialog;
};

namespace tuningsnap
{
/** IMPORT .SCL/.KBM: a scale becomes a saved tuning, a keyboard map is laid on the loaded tuning
    and saved; either is selected with Tuning Snap on. Untrusted files: size-capped readers. */
void showScalaImportChooser (PianoRollEditor& roll, RollTuningSnap& snap);
void importScalaOrKeyboardMap (PianoRollEditor& roll, RollTuningSnap& snap, const juce::File& file);
/** With Tuning Snap on: the note drawn or moved lands on the loaded tuning, then the notes sounding
    with it follow their new bass. The gesture took the undo step. */
void retuneForRootChange (PianoRollEditor& roll, int noteId);
/** The CUSTOM pill: the division typed in its own dialog over the roll. */
void showPitchDivisionDialog (PianoRollEditor& roll, RollTuningSnap& snap);
} // namespace tuningsnap

} // namespace quirkstave
