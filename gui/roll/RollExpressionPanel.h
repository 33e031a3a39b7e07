#pragma once

#include "gui/tools/expression/ExpressionChips.h"
#include "gui/tools/expression/ExpressionToolDialog.h"
#include "tools/expression/ExpressionGroups.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quirkstave
{

class ExpressionPanelCalls;
class RollEditCommands;
class RollGestures;
class RollLanePanel;
class RollMenus;
class RollPitchOps;
class RollTick;
class RollToolWindows;
class RollViewCalls;
class StampSound;
struct RollPointerContext;

/** The controllers the Expression panel reads and hands work to. */
struct RollExpressionParts
{
    RollToolWindows& toolWindows;
    RollLanePanel& lanePanel;
    RollTick& tick;
    StampSound& stampSound;
    RollGestures& gestures;
    RollEditCommands& editCommands;
    RollPitchOps& pitchOps;
    RollMenus& menus;
};

/** The roll's side of the Expression tool: the open panel and its session (the notes it shapes,
    their unshaped copies and what the live preview wrote), its undo tags while open, the group
    operations its buttons end in, the add and cut chips and the group menu. While the panel is
    open every change of its shape is written into the model at once (no undo step); Apply takes
    one step, Cancel puts the notes back. Message thread. */
class RollExpressionPanel
{
public:
    /** All are held: the panel is made before the context and most of the parts. */
    RollExpressionPanel (RollPointerContext& context, RollExpressionParts p, ExpressionPanelCalls& c,
                         RollViewCalls& v) noexcept
        : ctx (context), parts (p), calls (c), viewCalls (v)
    {
    }
    ~RollExpressionPanel ();

    //==================================================================== session state
    std::unique_ptr<ExpressionToolDialog> exprPanel;
    ExpressionSessionNotes session; // the unshaped copies, shaped ids, group ids, preview maps
    ExpressionLayer exprLastShape;
    bool exprLastShapeValid = false;
    std::unique_ptr<ExprAddChip> exprAddChip;
    std::uint64_t exprAddChipKey = 0;
    std::vector<char> exprUndoTags, exprRedoTags; // 'P' panel step, 'A' add step, 'R' model step
    std::uint64_t exprTaggedUndoCount = 0;
    int exprSelectionKey = 0;
    bool exprFlushing = false;
    int exprClearCountAtOpen = 0;
    struct ExprAddStep
    {
        std::vector<int> ids, copiedIds;
    };
    std::vector<ExprAddStep> exprAddUndo, exprAddRedo;
    /** The scope status last reported to the panel. */
    ExpressionPreviewStatus scope;
    std::unique_ptr<ExprCutChip> exprCutChip;
    std::vector<NoteData> exprCutPieces;
    /** Where the panel was last placed and where the user last dragged it, for the program run. */
    static std::optional<juce::Point<int>>& placedPosition () noexcept;
    static std::optional<juce::Point<int>>& draggedPosition () noexcept;
    /** The cut chip's last mode, for the program run. */
    static int& lastCutMode () noexcept;
    static constexpr size_t maxTags = 400;

    bool isOpen () const noexcept { return exprPanel != nullptr; }
    bool isVisible () const noexcept { return exprPanel != nullptr && exprPanel->isVisible (); }

    //==================================================================== lifecycle
    void showExpressionPanel ();
    /** False when refused (unapplied changes on the current lane). */
    bool switchExpressionLane (int lane);
    void closeExpressionPanel ();
    void cancelExpressionPanel ();
    void syncExpressionUndoTags ();
    bool undoRedoExpression (bool redo);
    void addNotesToExpressionPanel (const std::vector<int>& ids, bool recordUndo);
    void rebuildExpressionSession ();
    bool dropExpressionSessionIfCleared ();
    void discardExpressionSession ();
    std::set<int> selectionOrFocusedIds () const;
    int expressionGroupOnLane (int lane) const;
    /** The Expression key: a visible panel comes to the front, else it opens. */
    void expressionShortcut ();

    //==================================================================== the preview and the groups
    bool reshapeExpressionGroups ();
    void applyExpressionPanel ();
    void bakeExpressionGroup ();
    void removeExpressionGroup ();
    bool unlinkWouldChangeShape ();
    void unlinkExpressionNotes (bool keepSound);
    void joinExpressionGroup (int groupId);
    void loadExpressionLane (int lane);
    void showExpressionLane (int lane);
    void logExpressionDialogStep ();

    //==================================================================== chips and the group menu
    void updateExpressionAddChip ();
    void showCutShapeChip (const std::vector<std::pair<int, int>>& pieces, juce::Point<float> at);
    /** The cut stays as the chip shows it: the chip goes and its saved pieces are dropped. True
        when a chip was shown. Message thread. */
    bool settleCutShapeChip ();
    void applyCutShapeMode (int mode);
    void showJoinGroupMenu (juce::Component* anchor);
    /** The group menu's entries as it would show them: (group id, title, lane, replace). */
    struct GroupEntry
    {
        int groupId = 0;
        juce::String title;
        ExpressionLayer firstLayer;
    };
    std::vector<GroupEntry> groupMenuEntries ();

private:
    RollPointerContext& ctx;
    RollExpressionParts parts;
    ExpressionPanelCalls& calls;
    RollViewCalls& viewCalls;

    void wireCallbacks (ExpressionToolDialog&);
    void placePanel (ExpressionToolDialog&);
    void chooseLaneAndShape ();
    void refillUnshaped (const std::set<int>& groups);
    void collectSessionNotes (const std::set<int>& selected);
    void resetHistoryAfterActionDoneAtOnce ();
    void pushTag (char tag);
    void closeAddChip ();

    JUCE_DECLARE_NON_COPYABLE (RollExpressionPanel)
};

/** Panel lane (0 Pressure .. 3 Velocity) to the lane panel's tab and back; -1 for no lane. */
int expressionLaneToTab (int lane) noexcept;
int expressionTabToLane (int tab) noexcept;

} // namespace quirkstave
