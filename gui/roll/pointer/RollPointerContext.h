#pragma once

#include "gui/roles/RollHostSlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class RollCallbacks;
class RollEditSink;
class RollPanels;
struct ExportOverlayLayout;
struct ExportRangeFacts;
struct NoteData;
struct PaintedAreas;
struct RollView;
struct RollViewSettings;

/** The roll's own entry points a pointer handler calls that are neither edits nor another
    controller's: each forwards to the roll. Message thread. */
class RollPointerCalls
{
public:
    virtual ~RollPointerCalls () = default;

    /** The row settings card of pitch row n, at y. */
    virtual void openRowSettings (int n, float y) = 0;
    /** The keys column's width follows the row names or the user's width again. */
    virtual void updateKeysWidth () = 0;
    /** The bend (0..16383) that sounds key n in the snapped tuning. */
    virtual int tuningBendForKey (int n) = 0;
    /** Throws the running delete pops away at once. */
    virtual void clearHoverGhosts () = 0;
    /** What the roll asks of the window that holds it, and what it keeps of the window's view. */
    virtual RollCallbacks& windowCallbacks () noexcept = 0;
    virtual RollViewSettings& viewSettings () noexcept = 0;
    /** numerator x 4 / denominator of the roll's time signature. */
    virtual double beatsPerBar () const noexcept = 0;
    virtual bool isLoopOn () const noexcept = 0;
    virtual void stopDragAudition () = 0;
    /** A press on the STATES panel; true when it lay inside and is taken. */
    virtual bool handleStatesPanelClick (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount) = 0;
    virtual void repeatLastStrum () = 0;
    virtual void showExpressionPanel () = 0;
    virtual void closeChordsPalette () = 0;
    /** The Stamp palette's held pattern follows the pointer. */
    virtual void moveHeldPatternGhost (float x, float y) = 0;
    /** A press on the ruler's sound switch; true when the press was the switch's. */
    virtual bool rulerSoundPress (juce::Point<float> p, const juce::ModifierKeys& mods) = 0;
    /** The last applied LFO on every selected note; false without selected notes or an applied LFO. */
    virtual bool repeatLastLfo () = 0;
    /** A note of fewer than two pitch points gets its first and last so an LFO can span it; false when not. */
    virtual bool ensureWholeNoteSpan (int id, NoteData& note) = 0;
    /** The export overlay's facts and layout as its painter works them out. */
    virtual ExportRangeFacts exportRangeFacts () const = 0;
    virtual ExportOverlayLayout exportOverlayTables () const = 0;
    virtual int exportOverlayChannelMode () const = 0;
    virtual bool audioRangeAvailable (int kind) const = 0;
    /** Notes that follow the theme take its note colours after a theme change. */
    virtual void syncThemeNoteGradient () = 0;
};

/** What a pointer handler is given instead of the roll: the view it reads (and marks: hover,
    selection, geometry), the host slot, the roll as a component (repaint, cursor, coordinates),
    where edits go, the panels' state, what the last frame painted where, and the roll's few
    entry points of its own. A handler that needs another controller is given that one too.
    Message thread. */
struct RollPointerContext
{
    RollView& view;
    const RollHostSlot& hostSlot;
    juce::Component& surface;
    RollEditSink& edits;
    RollPanels& panels;
    PaintedAreas& painted;
    RollPointerCalls& calls;

    /** The host in force (null: none). */
    RollHost* host () const noexcept { return hostSlot.host; }
};

} // namespace quirkstave
