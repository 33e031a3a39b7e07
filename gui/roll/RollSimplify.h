#pragma once

#include "model/CCAutomationLane.h"
#include "model/CurvePoints.h"
#include "tools/simplify/PitchSimplify.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

class RollLanePanel;
class RollMenus;
class RollPitchOps;
class RollToolWindows;
struct RollPointerContext;
class PitchSimplifyDialog;
class SimplifyDialog;

/** The roll's simplify panels: it keeps the untouched curves aside when a panel opens (one undo
    step), previews every change of the panel straight into the model from those copies, keeps
    the last preview on Apply and writes the copies back on Cancel. Message thread. */
class RollSimplify
{
public:
    RollSimplify (const RollPointerContext& c, RollToolWindows& w, RollLanePanel& l, RollMenus& m,
                  RollPitchOps& p) noexcept
        : ctx (c), toolWindows (w), bottomLanes (l), menus (m), pitchOps (p)
    {
    }

    /** The pitch points of every selected note; with nothing to simplify a toast says why, or
        the shown expression lane is offered instead. */
    void simplifyPitchPoints ();
    /** A selected run of three or more pitch points of one note. */
    void showPitchSimplifyDialog (int noteId, const std::set<std::pair<int, int>>& selectedPoints);
    /** The shown pressure, slide or pan lane of the selected notes. */
    void showSimplifyDialog ();
    /** The points of the shown CC lane. */
    void showCCLaneSimplifyDialog ();
    /** The lane strip's simplify chip: the shown lane's panel. */
    void simplifyShownLane ();

    void removePitchSimplifyDialog ();
    void removeSimplifyDialog ();
    /** Both panels go without Apply or Cancel: the previewed curves stay in the model, and the
        undo step taken at opening still holds the curves as they were (another pattern shown). */
    void dropPanels ();
    /** Both panels go as their Cancel goes: the previewed curves are put back (the roll's teardown). */
    void cancelPanels ();

    juce::Rectangle<int> pitchSimplifyDialogBounds () const;
    juce::Rectangle<int> simplifyDialogBounds () const;

    /** 1 pressure, 2 slide, 3 pan, 4 a CC lane, 0 none: what the lane strip shows. */
    int shownLane () const;

    std::map<int, PitchCurve> pitchSimplifyBackup;
    std::map<int, std::vector<AutomationPoint>> laneSimplifyBackup;
    std::vector<AutomationPoint> ccLaneSimplifyBackup;
    std::vector<LaneLfo> ccLaneLfoBackup;
    int ccLaneSimplifyLaneId = -1;
    struct LastPitchSettings
    {
        PitchSimplifySettings settings;
        bool valid = false;
    };
    LastPitchSettings lastPitchSimplifySettings;
    int lastSimplifyTarget = -1;
    bool lastSimplifyRemoveBeziers = false, lastSimplifyRoundToSemitone = false;

private:
    const RollPointerContext& ctx;
    RollToolWindows& toolWindows;
    RollLanePanel& bottomLanes;
    RollMenus& menus;
    RollPitchOps& pitchOps;

    PitchSimplifyDialog* pitchPanel () const;
    SimplifyDialog* lanePanel () const;
    /** Builds and places the pitch panel with the remembered settings and the roll's tuning. */
    PitchSimplifyDialog& openPitchPanel ();
    void previewWholeNotes (int noteCount);
    void previewRun (int noteId, int first, int last);
    void finishPitch (bool keep, bool run, int runNoteId);
    SimplifyDialog& openLanePanel (int maxPoints, int noteCount, int totalPoints);
    void previewLane (int lane, int target);
    void writeLane (int id, int lane, const std::vector<AutomationPoint>& points);
    void previewCcLane (int target);
    void finishCcLane (bool keep);
    void refreshLfoNotes (const std::set<int>& ids);
};

} // namespace quirkstave
