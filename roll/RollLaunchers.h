#pragma once

#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <set>
#include <vector>

namespace quirkstave
{

class PianoRollEditor;

/** The roll's launchers of tools with a live preview (join, strum, chop) and their repeat
    commands. A previewing tool saves copies of the notes it may change when its window opens;
    each preview writes them back and applies the window's settings without an undo step; Apply is
    one undo step; Cancel leaves the notes as they were. Message thread. */
class RollLaunchers
{
public:
    explicit RollLaunchers (PianoRollEditor& r) noexcept : roll (r) {}

    //==================================================================== join
    /** Joins the selected notes as one undo step (one note, or one per voice). */
    void joinSelection ();
    /** Joins the selected pitch points (a bridge, a merge, or the notes as a selection). */
    void quickJoin ();
    std::uint32_t joinSeed = 0;
    bool joinPreviewRunning = false;

    //==================================================================== strum
    void showStrumDialog ();
    void previewStrum ();
    void applyStrumDialog ();
    void cancelStrum ();
    /** Strums the selection again with the last applied settings (a new seed when random); opens
        the window while none was applied. */
    void repeatStrum ();
    struct LastStrum
    {
        double amount = 0.05;
        int direction = 0;
        bool maintainEnd = true;
        PitchCurve curve;
        int seed = 0;
        bool valid = false;
    };
    LastStrum lastStrum;
    std::vector<NoteData> strumOriginals;

    //==================================================================== chop
    /** Opens the Chop window for the selection; a point range first..last of one selected note
        (or -1, -1) limits the chop. */
    void showChopDialog (int firstPoint, int lastPoint);
    void previewChop (bool skipChopped);
    void saveChop ();
    void bakeChop ();
    void cancelChop ();
    /** The Chop command: the last settings on every selected note, baked, as one undo step. */
    void quickChop ();
    /** Thins the pitch and lane curves of freshly baked notes. */
    void thinBakedCurves (const std::set<int>& ids);
    struct LastChop
    {
        int slices = 4;
        bool xw = true;
        double gap = 0.1;
        std::vector<AutomationPoint> speed, velocity, gapCurve;
    };
    LastChop lastChop;
    bool hasLastChop = false;
    struct ChopRangeAtLaunch
    {
        double rs = 0.0, re = 1.0;
        int ra0 = -1, ra1 = -1;
    };
    ChopRangeAtLaunch chopRange;

    /** Cancels every previewing tool; the roll's teardown calls it. */
    void cancelAllPreviews ();

private:
    PianoRollEditor& roll;

    void restoreSaved (const std::vector<NoteData>& saved);
    void placeDialog (juce::Component& dialog, int width, int height);
    void rememberChop ();
};

} // namespace quirkstave
