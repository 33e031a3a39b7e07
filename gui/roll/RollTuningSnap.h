#pragma once

#include "gui/paint/RollPass.h"
#include "tools/tuning/TuningPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace quirkstave
{

class RollMenus;
class RollPainter;
class RollTick;
class RollToolWindows;
class TuningSnapCalls;
struct RollPointerContext;
struct RollViewSettings;

/** What the Tuning Snap is given instead of the roll: the pointer context (the view, the
    settings, the edits, the panels' flags, the roll as a component), the tool windows that hold
    its dialogs, the menus it opens and records its frame in, the tick that keeps the MTS-ESP
    signature, and the roll's own calls. Message thread. */
struct TuningSnapParts
{
    RollPointerContext& ctx;
    RollToolWindows& toolWindows;
    RollMenus& menus;
    RollTick& tick;
    TuningSnapCalls& calls;
};

/** Tuning Snap: the loaded tuning the roll's snapping lands notes on, the count of notes that still
    carry an older tuning, RETUNE and RESET, the reference A, and the TUNING SNAP modal that the
    roll paints over itself and feeds its presses, moves and wheel. The persisted choice lives in
    the roll's TuneSnap record and pitch division; the loaded tuning in loadedPreset.
    Message thread. */
class RollTuningSnap
{
public:
    /** Registers the modal's pass with the painter. */
    RollTuningSnap (RollPainter& painter, const TuningSnapParts& parts);
    ~RollTuningSnap ();

    /** The index that follows the MTS-ESP master instead of a list entry. */
    static constexpr int mtsEspTuningIndex = 900000;

    /** Loads the chosen tuning (built-ins, then the saved tunings) or the master's table. */
    void syncTuning ();
    /** Notes RETUNE (snap on) or RESET (snap off) would change. */
    int countStaleTunedNotes ();
    /** Recounts the stale notes; with the modal closed a toast tells of them. */
    void updateTuningFollowHint ();
    /** Clamped to 380..480 Hz. Every A4 the roll shows follows it. */
    void setReferencePitch (double hz);
    void showReferencePitchMenu ();
    /** "Type a value...": a field over the modal's REFERENCE box; Return or a click away sets A
        (clamped), Escape leaves it. */
    void showReferenceEntry ();
    /** The field the reference A is typed into while it is open, else null. */
    std::unique_ptr<juce::TextEditor> referenceEntry;
    /** RETUNE brings stale notes onto the loaded tuning; RESET (snap off, or a grid the tuning
        does not fit) returns them to the plain grid. One undo step. */
    void retuneToGrid ();
    void selectTuning (int index);
    void setSnapOn (bool on);
    void setRootSource (int source);
    /** The pitch division, stale notes counted afresh. */
    void changePitchDivision (int divisions);
    /** Every note onto the nearest step of the pitch grid, its micro-offset the rest (within half a
        semitone); pitch curves, timing and velocity stay. One undo step. */
    void conformNotesToDivision ();
    /** The tuning applies to the grid: a 12-tone grid, or a loaded tuning with exactly the grid's
        number of degrees. */
    bool tuningFitsPitchDivision () const;
    /** Tuning Snap is on and its tuning fits the grid: the grid's rows sound in the loaded tuning. */
    bool tuningApplies () const;

    void open ();
    void close ();
    bool isOpen () const noexcept;

    /** The modal over the whole roll; records the hit rectangles. */
    void paintModal (juce::Graphics&);
    /** A press while the modal is open; always taken. */
    bool press (juce::Point<float> p);
    /** Cursor and hover repaint. */
    void mouseMove (juce::Point<float> p);
    /** The wheel inside the panel scrolls the list or the panel; true when taken. */
    bool wheel (juce::Point<float> p, float deltaY);

    struct Modal;
    /** The modal's state and the rectangles of its last paint (tests read them). */
    Modal& modal () noexcept { return *modalState; }
    /** The loaded tuning, if any; with Tuning Snap on and a root-dependent tuning the keys column
        reserves room for ratio labels. */
    std::optional<TuningPreset> loadedPreset;
    /** What it acts on; the tuning functions of tuningsnap reach the roll's parts through it. */
    const TuningSnapParts parts;
    /** The settings that keep the persisted choice (its TuneSnap record), the scale and the edit cursor. */
    RollViewSettings& settings () const noexcept;
    /** The divisions of the octave of the pitch grid; below 2 or 12 is the plain grid. */
    int pitchDivision () const noexcept;

private:
    std::unique_ptr<Modal> modalState;
    std::shared_ptr<bool> referenceEntryDone;
    /** Reads the field once (its done flag), then removes it; a commit sets A when above 0. */
    void finishReferenceEntry (const std::shared_ptr<bool>& done, bool commit);
    void mirrorReferencePitch ();

private:
    OwnerPass<RollTuningSnap, &RollTuningSnap::paintModal> modalPass{*this};
};

} // namespace quirkstave
