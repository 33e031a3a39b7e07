#pragma once

#include "model/CurvePoints.h"
#include "processor/EditorViewState.h"
#include "tools/timing/Groove.h"

#include <array>
#include <vector>

namespace quirkstave
{

/** The settings the window hands the roll that the roll keeps and reads, each as the window's
    view state stores it. The roll's gestures, tools and paint read them. Message
    thread. */
struct RollViewSettings
{
    using Scale = EditorViewState::Scale;
    using View = EditorViewState::View;
    using Grid = EditorViewState::Grid;
    using Join = EditorViewState::Join;
    using Ramp = EditorViewState::Ramp;
    using Strum = EditorViewState::Strum;
    using NoteLook = EditorViewState::NoteLook;
    using ExprPitch = EditorViewState::ExprPitch;
    using TuneSnap = EditorViewState::TuneSnap;

    void setJoin (const Join& j) { join = j; }
    const Join& getJoin () const noexcept { return join; }
    void setRamp (const Ramp& r) { ramp = r; }
    const Ramp& getRamp () const noexcept { return ramp; }
    void setStrum (const Strum& s) { strum = s; }
    const Strum& getStrum () const noexcept { return strum; }
    void setNoteLength (double beats) { noteLength = beats; }
    double getNoteLength () const noexcept { return noteLength; }
    void setExprPitch (const ExprPitch& e) { exprPitch = e; }
    const ExprPitch& getExprPitch () const noexcept { return exprPitch; }
    void setTuneSnap (const TuneSnap& t) { tuneSnap = t; }
    const TuneSnap& getTuneSnap () const noexcept { return tuneSnap; }
    const GrooveSettings& grooveSettings () const noexcept { return groove; }
    // Set through the roll, which applies them (PianoRollEditor::setScale, setGrid, setNoteLook, setTool).
    const Scale& getScale () const noexcept { return scaleView; }
    const Grid& getGrid () const noexcept { return gridView; }
    const NoteLook& getNoteLook () const noexcept { return look; }
    int getSecondaryTool () const noexcept { return secondaryTool; }

    int timeSigNumerator = 4, timeSigDenominator = 4;
    double firstBarNumber = 1.0;
    int followNoteId = -1;                   // the note follow mode 3 follows
    std::vector<AutomationPoint> cameraPath; // follow mode 2: t in beats, v in rows
    bool exprPanelOpen = false, autoColour = false, timeSnapping = true, pitchSnapping = true;
    double playheadMarker = 0; // beats
    int exprAreaHeight = 200;  // pixels, at least 150
    bool quickStartPending = false, quickBarCollapsed = false, scanAnchorSnap = true;

protected:
    Join join;
    Ramp ramp;
    Strum strum;
    ExprPitch exprPitch;
    TuneSnap tuneSnap;
    GrooveSettings groove;
    double noteLength = 1.0;
    Scale scaleView;
    Grid gridView;
    NoteLook look;
    int secondaryTool = 0;
};

} // namespace quirkstave
