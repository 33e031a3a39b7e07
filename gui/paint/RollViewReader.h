#pragma once

#include "gui/paint/NoteGeometry.h"
#include "gui/paint/RollPass.h"
#include "gui/paint/RollView.h"
#include "gui/paint/ToolBarLayout.h"

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

struct PaintedAreas;

/** The view as the roll's painters read it, under their own names for its parts, and the layout
    several passes share, worked out from the view alone. Everything here is for the message
    thread unless a comment says otherwise. */
class RollViewReader
{
public:
    explicit RollViewReader (const RollView& v) noexcept : view (v) {}

    /** The status strip's and the corner stack's bottom line, and the corner stack's top. */
    float noteAreaBottom () const noexcept;
    float cornerButtonsTop () const noexcept;
    /** Grid lines per beat for the division and the zoom: 0 for bar lines only. */
    int gridSubdivisions () const noexcept;
    /** The tool buttons as painted, hovered and pressed. */
    ToolButtonLayout toolButtonLayout () const;
    /** Where a note lies at the current view. Any thread that may read the view. */
    NoteGeometry noteGeometry (const NoteData& note) const noexcept;

protected:
    const RollView& view;

    // What the frame paints, read from the view and never written.
    const std::vector<NoteData>& notes = view.notes;
    const std::vector<CCAutomationLane>& lanes = view.lanes;
    RollGeometry& geometry = view.geometry;
    RollNaming& naming = view.naming;
    const std::set<int>& selectedNoteIds = view.selectedNoteIds;
    const std::set<std::pair<int, int>>& selectedPoints = view.selectedPoints;
    const int& focusedNoteId = view.focusedNoteId;
    const std::int64_t& syncedVersion = view.notesVersion;
    const PaintSettings& settings = view.settings;
    const RollFonts& fonts = view.fonts;
    const std::atomic<bool>& isPlaying = view.isPlaying;
    const bool &cleanMode = view.cleanMode, &revealMode = view.revealMode,
               &editingTriggerPattern = view.editingTriggerPattern, &pitchPointsHidden = view.pitchPointsHidden;
    const float& curveThickness = view.curveThickness;
    const int& currentTool = view.currentTool;
    const std::vector<GradientPreset>& gradientPresets = view.gradientPresets;
    bool isNoteSelected (int id) const { return view.isNoteSelected (id); }
    bool soloInForce () const noexcept { return view.soloInForce; }
    bool monoBendOutput () const noexcept { return view.monoBendOutput; }
    double nowMs () const noexcept { return view.frameMs; }
    int getWidth () const noexcept { return view.geometry.width; }
    int getHeight () const noexcept { return view.geometry.height; }

    /** While the help bar, a modal or the Perform tool has the grid's corner, its chrome hides. */
    bool chromeHidden () const noexcept;
    /** The y of a fractional pitch's row centre. */
    float rowCentreOf (double pitch) const noexcept;
    /** The note area from the keys to the roll's right edge, the header to the note area's bottom. */
    juce::Rectangle<float> visibleNoteArea () const noexcept;
    /** In Reveal mode while playing, clips to the beats left of the playhead (to nothing while the
        playhead is left of the note area); false otherwise. */
    bool clipToRevealedBeats (juce::Graphics& g) const;
    /** The y of a curve offset (semitones) from a note's row centre. Any thread that may read the view. */
    float offsetY (const NoteGeometry& ng, double offset) const noexcept;
};

/** A pass of the painter's own, over the view: it keeps the frame it paints into, so its drawing
    settles the held rows and sets the areas a click may hit as the painter's own drawing does. */
class ViewPass : public RollPass, protected RollViewReader
{
public:
    ViewPass (const RollView& v, RollFrame& f) noexcept : RollViewReader (v), paintFrame (f), painted (f.areas ()) {}

protected:
    RollFrame& paintFrame;
    PaintedAreas& painted;
    void settleBackground () { paintFrame.settleBackground (); }
    void settleRowsOf (juce::Graphics& g, juce::Rectangle<float> area) { paintFrame.settleRowsOf (g, area); }
    void fillHeldOrNow (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
    {
        paintFrame.fillHeldOrNow (g, r, colour);
    }
    void markPaintStage (const char* label) { paintFrame.markStage (label); }
};

} // namespace quirkstave
