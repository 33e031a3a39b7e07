#pragma once

#include "gui/roll/NoteDesignState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

class NoteDesignCalls;
class RollNoteDesign;
struct RollPointerContext;

/** The rectangles the Note Design card drew in its last paint, in roll coordinates. Every paint
    empties them first, so a control that was not drawn cannot be hit. */
struct NoteDesignLayout
{
    using Rect = juce::Rectangle<float>;
    using Rects = std::vector<Rect>;

    Rect card, header, useDefaultRow, saveDefaultButton;
    std::array<Rect, 2> tabs;
    Rect svSquare, hueStrip, fillSolid, fillGradient;
    std::array<Rect, 6> quickSwatches;
    Rect stopBar;
    Rects stopMarkers;
    Rect contentViewport;
    float scrollLimit = 0.0f;
    std::array<Rect, 6> presetTiles;
    Rect saveDesignButton, saveDesignOk;
    Rects savedDesignRows, savedDesignDeletes;
    Rect thicknessHit, thicknessTrack, thicknessGlobal;
    Rect pointAuto, pointCustom;
    std::array<Rect, 8> pointSwatches;
    Rect fillByExpression;
    std::array<Rect, 6> exprSources;
    Rect pitchRelative, pitchGlobal, rangeLow, rangeHigh, rangeNote, rangeHz;
    Rect exprLaneButton, exprReset, exprBar;
    Rect saveGradientButton, saveGradientOk;
    Rects presetGradientTiles, exprStopMarkers, savedGradientRows, savedGradientDeletes;
    Rect widthFixed, widthByExpression;
    std::array<Rect, 6> widthSources;
    Rect widthLaneButton;
    std::array<Rect, 3> widthAmounts;
    Rect widthInvert;
    Rect cancelButton, applyButton;
};

/** A colour pair the Note Design card offers: colour A, colour B and its name. */
struct NamedColourPair
{
    const char* name;
    juce::uint32 a, b;
};
extern const std::array<NamedColourPair, 6> namedColourPairs;
/** The colours a pitch point may take. */
extern const std::array<juce::uint32, 8> pointColours;

/** The Note Design card: the roll paints it over its canvas while it is open and hands it the
    presses, drags, wheel movements and keys that fall on it. It edits the working design for one
    target note and the selected notes (or, for the Brush, the Brush colour), previews colours on
    those notes while open and commits them on "Apply" as one undo step; the Shape and
    colour-by-expression controls write the notes at once, one undo step per click. Message
    thread. */
class NoteDesignPanel
{
public:
    /** Both are held: the card is made before the context. */
    NoteDesignPanel (RollPointerContext& context, RollNoteDesign& noteDesign, NoteDesignCalls& calls);
    ~NoteDesignPanel ();

    /** The working design the card shows and edits. */
    NoteDesignState design;
    bool open = false;
    juce::Point<float> offset; // the user's drag away from the centred place
    NoteDesignLayout layout;
    /** The pitch colour guide being dragged across the note area: 0 none, 1 MIN, 2 MAX. */
    int pitchRangeGrab = 0;

    /** Opens the card for a note: the working design is filled from the note's design. */
    void openForNote (int noteId);
    /** Opens the card on the Brush colour. */
    void openBrushColourDesign ();
    /** Ends a live preview by restoring the notes' designs and closes the card. */
    void close ();
    /** The picker's colour given to the notes, the stop or the end being edited; the first step
        of a pick takes the undo step. */
    void applyDesignColour ();
    /** Shows the working design on the target and the selected notes; the first preview keeps
        their designs to put back. */
    void livePreview ();
    /** Puts the previewed notes back as they were, unless the notes were cleared or replaced
        meanwhile: then they are left as they are. */
    void revertPreview ();

    /** Paints the card (when open) with the pitch-range handles across the note area, and
        records its rectangles. */
    void paint (juce::Graphics& g);

    /** A press anywhere in the roll while the card is open; false when it is closed. A press
        outside the card closes it, except one on a pitch-range handle. */
    bool press (juce::Point<float> position, const juce::ModifierKeys& mods);
    /** Continues what the press started; false when nothing was started. */
    bool drag (juce::Point<float> position, const juce::ModifierKeys& mods);
    void release ();
    /** Scrolls the content; false when the card is closed or the pointer is not over it. */
    bool wheel (juce::Point<float> position, float deltaY);
    /** Typed keys while a name entry is open; false when not taken. */
    bool key (const juce::KeyPress& key);
    /** The pointer moved over the roll (for the hovered controls). */
    void hover (juce::Point<float> position);
    /** The point lies on one of the open card's controls as last painted: its buttons, fields,
        option cells and chips (a cell of the scrolling content only inside its viewport). */
    bool isOnDesignPanelControl (juce::Point<float> position) const;
    /** The pointer's cursor over the open card: a crosshair on the colour areas, a pointing hand
        on a control, a dragging hand on the title strip (it moves the card), else the arrow. */
    juce::MouseCursor::StandardCursorType cursorAt (juce::Point<float> position) const;

    /** Whether the MIN and MAX guides show: the card is open on a note that still exists, coloured
        by pitch, in "Global" mapping. */
    bool isPitchRangeShown () const;
    /** The two guides with their chips, clipped to the note area's columns. */
    void paintPitchRangeGuides (juce::Graphics& g);
    /** 1 for the MIN, 2 for the MAX guide under a roll position, 0 for none (MIN wins a tie). */
    int hitPitchRangeHandle (juce::Point<float> position) const;
    /** The vertical centre of a pitch's row in the roll. */
    float pitchRowCentreY (double pitch) const;
    /** Opens the in-place field over a Range box to type that bound (0 MIN, 1 MAX); nothing while
        the box was not painted. */
    void openPitchRangeEditor (int which);
    /** Ends the field: commit reads it (a text that does not parse keeps the value), else it is
        dropped; the field closes either way. */
    void commitPitchRangeEditor (int which, bool commit);
    std::unique_ptr<juce::TextEditor> pitchRangeEditor;
    /** The mapping, MIN, MAX and "Hz" choice to the roll's kept view state (which the sketch
        stores and the painters read), and back when the card opens. */
    void storePitchColourRange ();
    void loadPitchColourRange ();

    /** The target note as the roll copied it, or null. */
    const NoteData* targetNote () const;
    /** Whether the target is coloured by an expression (never in brush mode). */
    bool targetColouredByExpression () const;
    /** The target's colour-by-expression gradient: its own stops, else its preset's. */
    std::vector<ColourStop> effectiveExprGradient () const;
    /** A lane chosen from a CC lane menu: the width source of the target and the selected notes
        becomes that lane (forWidth), or their colour-by-expression lane does. One undo step. */
    void chooseLane (bool forWidth, int laneId);

private:
    RollPointerContext& ctx;
    RollNoteDesign& noteDesign;
    NoteDesignCalls& calls;
    enum class Drag
    {
        none,
        card,
        sv,
        hue,
        thickness,
        exprStop,
        fillStop,
        range
    };
    Drag dragging = Drag::none;
    juce::Point<float> grab;
    juce::Point<float> hoverPoint{-1.0e6f, -1.0e6f};
    bool pickerPressed = false; // the first pick of a gesture takes the undo step
    int brushRestoreTab = 0;
    bool brushRestoreDefault = true;

    struct PreviewEntry
    {
        int id = -1;
        bool hasCustomColours = false, desDef = false;
        juce::uint32 colA = 0, colB = 0;
        std::vector<ColourStop> colStops;
    };
    const void* previewSequence = nullptr;
    std::int32_t previewClearCount = 0; // the sequence's clear count when the designs were kept
    bool previewActive = false;
    std::vector<PreviewEntry> preview;

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    /** Repaints once when the "Saved" label is due to go; stops with the card's roll. */
    struct SavedLabelRepaint : juce::Timer
    {
        explicit SavedLabelRepaint (NoteDesignPanel& p) noexcept : panel (p) {}
        void timerCallback () override;
        NoteDesignPanel& panel;
    };
    SavedLabelRepaint savedLabelRepaint{*this};

    bool hovered (juce::Rectangle<float> r) const { return r.contains (hoverPoint); }
    // Painting (NoteDesignPanel.cpp, NoteDesignSections.cpp).
    void paintPill (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool active,
                    const juce::Font& font, bool first = true, bool last = true) const;
    float paintColourSections (juce::Graphics& g, float y);
    float paintShapeSections (juce::Graphics& g, float y);
    float paintSavedList (juce::Graphics& g, float y, bool designs);
    // Presses (NoteDesignSections.cpp for the content).
    bool pressContent (juce::Point<float> p, const juce::ModifierKeys& mods);
    /** The target and the selected notes, ascending. */
    std::vector<int> affectedNotes () const;
    /** Hands every affected note (as it is now) to the change, which writes it through the
        sequence's design setters; an undo step first when asked, one publication, then syncs. */
    void editNotes (bool undoStep, const std::function<void (NoteSequence&, const NoteData&)>& change);
    /** Before an editing control while the default design is in use: one undo step that clears it. */
    void leaveDefaultDesign ();
    void setPickerFromEdited ();
    void pickAt (juce::Point<float> p, bool square);
    void setThicknessAt (float x);
    void dragExprStop (float x);
    /** The selected middle stop of the fill follows the pointer across the stop bar. */
    void dragFillStop (float x);
    void dragRangeHandle (juce::Point<float> p, const juce::ModifierKeys& mods);
    void showLaneMenu (bool forWidth, juce::Rectangle<float> anchor);
    void writeWorkingDesign (NoteData& note) const;
    /** Every previewed note already shows the working design, which uses no stops. */
    bool notesShowWorkingDesign (const NoteSequence& sequence) const;
    /** The same through the colour setters: two colours, or the full stop list with inner stops. */
    void applyWorkingDesign (NoteSequence& sequence, int id) const;
    void saveAsDefault ();
    void toggleUseDefault ();
    void apply ();
    void finishNaming (bool designs, bool keep);
};

/** Whether a note has nothing for its width to follow: no bend, no points in its CC lane, no
    drawn pressure, slide or pan. Any thread. */
bool widthHasNothingToFollow (const NoteData& note, const std::vector<CCAutomationLane>& lanes);

} // namespace quirkstave
