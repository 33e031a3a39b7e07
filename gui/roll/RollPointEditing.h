#pragma once

#include "gui/roll/PitchPointMenuAction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>
#include <utility>

namespace quirkstave
{

class RollAdjustTiming;
class RollLaunchers;
class RollLfoWindow;
class RollMenus;
class RollPitchOps;
class RollTuningSnap;
struct RollPointerContext;
struct PitchNameGrid;
class RollNaming;

/** The names a typed pitch is read against: the roll's pitch grid and its note naming, which must
    outlive the result. Message thread. */
PitchNameGrid pitchNameGridOf (const RollNaming& naming);

/** The roll's editing of pitch points: the point menu with its pitch clipboard, and the Set Pitch
    panel drawn over the roll (its fields, its hit rectangles of the last paint, its apply).
    Message thread. */
class RollPointEditing
{
public:
    using PointSet = PitchPointMenuHost::PointSet;

    RollPointEditing (const RollPointerContext& c, RollMenus& m, RollPitchOps& p, RollLaunchers& l, RollLfoWindow& w,
                      RollAdjustTiming& a, RollTuningSnap& t);
    ~RollPointEditing ();

    //==================================================================== the point menu
    /** Builds the menu for the point and hands it to the roll's menus, placed at the screen area
        (empty: at the pointer); the action runs later with what it takes now. Message thread. */
    void showPitchPointMenu (int noteId, int pointIndex, juce::Rectangle<int> targetScreenArea = {});
    juce::PopupMenu buildPitchPointMenu (int noteId, int pointIndex, PitchPointMenuAction& action) const;

    /** An absolute pitch (note number plus point offset), negative when empty. */
    double pitchClipboard = -1.0;
    int tuneRequests = 0, adjustTimingRequests = 0;

    //==================================================================== Set Pitch
    void showSetPitchPanel (const PointSet& points, const std::set<int>& notes);
    void closeSetPitchPanel ();
    void applySetPitch ();
    bool isSetPitchOpen () const noexcept;
    /** While open it takes every press: its controls act, a press outside closes it. */
    void pressSetPitchPanel (juce::Point<float> p);
    void drawSetPitchPanel (juce::Graphics& g);
    /** Escape closes the panel. True when it took the key. */
    bool key (const juce::KeyPress& key);

    int setPitchMode = 0; // 0 note and cents, 1 frequency
    double setPitchReference = 440.0;
    double setPitchCurrent = 60.0;
    PointSet setPitchPoints;
    std::set<int> setPitchNotes;
    std::unique_ptr<juce::TextEditor> pitchField, frequencyField, referenceField;
    struct Rects
    {
        juce::Rectangle<float> panel, close, apply, cancel, noteToggle, frequencyToggle;
    };
    Rects rects;

    PitchNameGrid nameGrid () const;

private:
    const RollPointerContext& ctx;
    RollMenus& menus;
    RollPitchOps& pitchOps;
    RollLaunchers& launchers;
    RollLfoWindow& lfoWindow;
    RollAdjustTiming& adjustTiming;
    RollTuningSnap& tuningSnap;
    struct Host;
    std::shared_ptr<Host> host;

    std::unique_ptr<juce::TextEditor> makeSetPitchField (const juce::String& text);
    juce::String formatHz (double hz) const;
};

} // namespace quirkstave
