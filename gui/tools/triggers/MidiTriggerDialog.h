#pragma once

#include "gui/tools/triggers/ModCurveEditor.h"
#include "gui/tools/triggers/TriggerCueEdits.h"
#include "gui/tools/triggers/TriggerRouteEdits.h"
#include "model/KeySpelling.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quirkstave
{

/** What the trigger setup window reads of the processor and the few values it writes there
    directly (the learn cue and MONO/POLY); everything else reaches the processor through the
    owner's change handler. Message thread. */
struct TriggerDialogProcessor
{
    virtual ~TriggerDialogProcessor () = default;
    virtual std::pair<int, int> timeSignature () const = 0;
    /** The bar number where the timeline starts. */
    virtual double loopStartBar () const = 0;
    virtual KeySpelling keySpelling () const = 0;
    /** The processor's learn cue: -1 once a learned key was stored. */
    virtual int triggerLearnSlot () const = 0;
    virtual void setTriggerLearnSlot (int cue) = 0;
    virtual std::vector<TriggerCueRecord> triggerCues () const = 0;
    virtual int triggerPolyMode () const = 0;
    virtual void setTriggerPolyMode (int mode) = 0;
    virtual bool isCuePlaying (int cue) const = 0;
    /** A copy of the current pattern's notes. */
    virtual std::vector<NoteData> notesCopy () const = 0;
    /** Whether the MOD MATRIX section is open; kept by the processor across windows. */
    virtual bool modMatrixExpanded () const { return false; }
    virtual void setModMatrixExpanded (bool) {}
    /** Route source learn: armed, the next control moved on the input is learned; the window takes
        it once (cc is the controller of source 5). Arming forgets an earlier one. */
    virtual bool modSourceLearnArmed () const { return false; }
    virtual void setModSourceLearnArmed (bool) {}
    virtual bool takeLearnedModSource (int& /*source*/, int& /*cc*/) { return false; }
    /** A route source's raw live value on the input (14-bit bends, 7-bit for the rest; source 5
        reads controller cc); negative for none. */
    virtual int liveModInput (int /*source*/, int /*cc*/) const { return -1; }
};

/** Draws a line icon on its 24-unit grid inside bounds inset by 22 % of their width, white on a
    faint rounded backdrop while hovered, else grey. */
void drawIconButton (juce::Graphics& g, const juce::String& iconPath, juce::Rectangle<float> bounds, bool hovered);

/** The "MIDI Trigger Setup" window: the cue list with its keys, ranges, loop backs and bar sync,
    and the global switches. It paints every control itself and keeps the rectangles of the last
    paint for presses, help texts and the cursor. Edits go to its working list and are reported
    through onChange at once. Message thread. */
class MidiTriggerDialog : public juce::Component, public juce::TooltipClient, private juce::Timer
{
public:
    MidiTriggerDialog ();
    ~MidiTriggerDialog () override;

    //==================================================================== editing state
    triggersetup::SetupState state;
    std::vector<TriggerCueRecord>& cues = state.cues;
    /** The modulation routes the window edits; the owner copies them in and out. */
    std::vector<TriggerRouteRecord> localRoutes;
    std::vector<TriggerRouteRecord>& routes = localRoutes;
    float listScroll = 0.0f, routeScroll = 0.0f;
    int anchorDragRoute = -1;
    /** The route a source learn fills in, -1 none (a learned source then becomes a new route). */
    int sourceLearnRoute = -1;
    /** The open curve editor of one route, or none; it sits in the window's parent. */
    std::unique_ptr<ModCurveEditor> curveEditor;
    double barOffsetBeats = 0.0;
    bool isPoppedOut = false;
    /** Not owned; may be null (a window of its own: sharps, 4/4, no timer work). */
    TriggerDialogProcessor* processor = nullptr;
    /** The millisecond clock of the key box's pulse; replaceable in tests. */
    std::function<double ()> clock;

    std::function<void ()> onClose, onPopOut, onChange;
    std::function<std::pair<double, double> ()> rangeProvider;

    /** Width 492 and the height rule, at the current UI scale; the position is kept. */
    void updateSize ();
    triggersetup::Meter meter () const;
    juce::String formatBarBeat (double beat) const;
    juce::String keyName (const TriggerCueRecord& cue) const;
    float scale () const noexcept { return uiScale; }

    //==================================================================== operations
    void setLearnSlot (int row);
    void showKeyMenu (int row);
    void applyKeyChoice (int row, int id);
    void applyEndChoice (int row, int id);
    void applyLoopBackChoice (int row, int id);
    void applySyncChoice (int row, int id);
    /** Text entries' results: result 1 is OK. */
    void applyStartEntry (int row, int result, const juce::String& text);
    void applyEndEntry (int row, int result, const juce::String& text);
    void applyLoopBackEntry (int row, int result, const juce::String& text);
    void applyRenameEntry (int row, int result, const juce::String& text);
    juce::PopupMenu buildKeyMenu (int row) const;
    juce::PopupMenu buildEndMenu (int row) const;
    juce::PopupMenu buildLoopBackMenu (int row) const;
    juce::PopupMenu buildSyncMenu (int row) const;
    bool isMatrixOpen () const { return processor != nullptr && processor->modMatrixExpanded (); }
    void showSourceMenu (int route);
    void showTargetMenu (int route);
    void applySourceChoice (int route, int id);
    /** The route's source as the input moves it now, 0..1; 0 without a processor, a source or
        such a route. */
    double liveInputValue (int route) const;
    void applyTargetChoice (int route, int id);
    /** Opens the curve editor on a route, replacing an open one; Cancel restores the curve and
        range the route had when it opened. */
    void openCurveEditor (int route);
    void closeCurveEditor ();
    /** The effective end of the row's cue (its end, else the pattern's bar after the last note). */
    double effectiveLoopEnd (int row) const;

    /** The timer's work, callable from tests. */
    void timerTick ();

    //==================================================================== what the last paint left
    struct RowAreas
    {
        juce::Rectangle<float> row, status, oct, del, key, start, dot, end, loopBack, sync, name;
    };
    struct RouteAreas
    {
        juce::Rectangle<float> source, target, curve, mode, anchor, del;
    };
    struct Areas
    {
        juce::Rectangle<float> close, popOut, loopWhileHeld, tieAtLoop, monoPoly, addTrigger, list, matrixHeader,
            addRoute, routeList;
        std::vector<RowAreas> rows;
        std::vector<RouteAreas> routes;
    };
    const Areas& areas () const noexcept { return paintedAreas; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    juce::String getTooltip () override;

    /** The press rules at a point of the window (right is a popup-menu press). */
    void pressAt (juce::Point<float> p, bool right, bool docked);
    /** The help text at a point, empty where there is none. */
    juce::String tooltipAt (juce::Point<float> p) const;

    /** The icon paths of the pop-out button. */
    static const char* const popOutIcon;
    static const char* const dockIcon;

private:
    void timerCallback () override { timerTick (); }
    void changed ();
    bool rowVisible (int row) const;
    int rowAt (juce::Point<float> p, juce::Rectangle<float> RowAreas::*area, float grow) const;
    void showMenu (juce::PopupMenu menu, std::function<void (int)> apply);
    void askNumber (const juce::String& title, const juce::String& message, const juce::String& field,
                    const juce::String& value, void (MidiTriggerDialog::*apply) (int, int, const juce::String&),
                    int row);
    void updateHoverCursor (juce::Point<float> p);
    void paintRow (juce::Graphics& g, int row, float y0);
    void paintMatrix (juce::Graphics& g, float top);
    void paintRoute (juce::Graphics& g, int route, float y);
    int routeAt (juce::Point<float> p, juce::Rectangle<float> RouteAreas::*area) const;
    void setAnchorFrom (int route, juce::Point<float> p, bool snap);

    float uiScale = 1.0f;
    /** This window armed the source learn and has not had its source yet. */
    bool sourceLearnWaiting = false;
    int curveRoute = -1;
    std::vector<AutomationPoint> keptCurve;
    double keptMin = 0.0, keptMax = 0.0;
    Areas paintedAreas;
    juce::Point<float> hoverPoint{-1.0f, -1.0f};
    juce::ComponentDragger dragger;
    bool dragging = false;
    std::unique_ptr<juce::TooltipWindow> tips;
    std::unique_ptr<juce::LookAndFeel> tipLook;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiTriggerDialog)
    JUCE_DECLARE_NON_COPYABLE (MidiTriggerDialog)
};

/** The desktop window a popped-out trigger setup window sits in: its close button docks the
    window back through onCloseButton. Message thread. */
class TriggerPopoutWindow : public juce::DocumentWindow
{
public:
    TriggerPopoutWindow ();
    ~TriggerPopoutWindow () override;
    std::function<void ()> onCloseButton;
    void closeButtonPressed () override;
};

} // namespace quirkstave
