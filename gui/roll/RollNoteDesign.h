#pragma once

#include "appearance/ThemeColourEditor.h"
#include "gui/roll/Eyedropper.h"
#include "model/NoteData.h"
#include "sketch/SketchDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>
#include <vector>

namespace quirkstave
{

class NoteSequence;
class RollToolWindows;
class RollViewCalls;
struct RollPointerContext;

/** The Note Design panels' current design, which new and picked notes take. Message thread. */
struct CurrentNoteDesign
{
    bool inUse = false;
    bool hasCustomColours = false;
    juce::uint32 colA = 0xFF22C55Eu, colB = 0xFF16A34Au;
    std::vector<ColourStop> colStops;
    float lineW = -1.0f;
    bool hasPointColour = false;
    juce::uint32 ptCol = 0xFFFBBF24u;
    int exprCol = 0, exprGrad = 0;
    std::vector<ColourStop> exprStops; // the expression gradient's own stops ("ExprGS")
    int exprCCLane = -1, wCC = -1;
    int wSrc = 0, wRng = 0;
    bool wInv = false;
    int outputChannel = 0;
};

/** Pressure, slide and pan that new notes start with as flat curves. */
struct ExpressionDefaults
{
    int mode = 0; // 0 Auto: the last edited values; 1 Manual: the fixed values
    double manualPressure = 1.0, manualSlide = 0.5, manualPan = 0.5;
    double lastPressure = 1.0, lastSlide = 0.5, lastPan = 0.5;
};

/** A note gradient as text, one "position:colour," per stop (3 decimals, lower-case hex). */
juce::String gradientSignature (const std::vector<ColourStop>& stops);

/** The roll's note design: the design new notes take, the note whose design they copy, the
    expression defaults, and the colour entry and picker of the design panels. The panels keep
    their state and hit areas here. Message thread. */

class RollNoteDesign
{
public:
    RollNoteDesign (const RollPointerContext& c, RollToolWindows& w, RollViewCalls& v) noexcept
        : ctx (c), toolWindows (w), viewCalls (v)
    {
    }
    ~RollNoteDesign ();

    CurrentNoteDesign currentNoteDesign;
    /** While set, the design leaves each note's output channel as it is: only a single note's
        application hands it the design's channel. */
    bool keepChannel = false;
    ExpressionDefaults expressionDefaults;
    int designSourceId = -1;
    const NoteSequence* designSourceSequence = nullptr;
    std::int32_t designSourceStamp = 0;
    NoteData designSourceSnapshot;
    bool designSourceValid = false;
    /** Picks the note whose design new notes copy (-1 forgets it). */
    void setDesignSource (int noteId);
    /** The design source's note as the roll copied it anew. */
    void sourceCopied (const NoteData& note);
    /** Before a frame: a new primary selected note becomes the design source once, and the
        current design takes its output channel. */
    void followPrimarySelection (int primaryId);
    int primarySeenId = -1;
    /** The current design written to each note, as one undo step. */
    void applyCurrentDesignToNotes (const std::set<int>& noteIds);
    /** The current design written to one note, or the theme's look when no default design is in
        use. It takes no undo step: its callers do. */
    void applyCurrentDesignToNote (int noteId);
    /** A new note takes the current design, then the design source's. */
    void copySourceDesignToNote (int noteId);
    /** A new note on a row with an automatic custom colour takes that colour. */
    void applyRowColourToNote (int noteId, int noteNumber);
    /** Flat pressure, slide and pan curves from the expression defaults. */
    void applyExpressionDefaults (int noteId);
    /** A press that can drag a note: Auto mode's values become the note's first point on each
        lane (pressure 1, slide and pan 0.5 on a lane without points). Message thread. */
    void inheritExpressionFrom (const NoteData& note);

    /** The "designHex" entry field while it is open. */
    std::unique_ptr<juce::TextEditor> hexColourEntry;
    /** The Design panel's colour editor: the selected row, what the picker writes, the picker. */
    ThemeColourEditor themeColours;
    /** Takes a screen colour for the edited Custom colour: on lays the eyedropper over the whole
        window (once), off takes it away. */
    void startEyedropper (bool on);
    bool eyedropperActive = false;
    std::unique_ptr<EyedropperOverlay> eyedropper;
    /** Lays the hex field over the picker's code, holding "#RRGGBB" of the picker colour, all of it
        selected; a field already open stays as it is. Message thread. */
    void showDesignHexEntry (juce::Rectangle<int> bounds);
    /** Closes the entry; with apply a valid colour goes to the picker and the edited theme colour. */
    void closeHexColourEntry (bool apply);
    /** Writes a colour from the picker, the hex entry or the eyedropper into the edited Custom
        colour or gradient stop; the playhead's own colour follows its slot at once. */
    void applyPickedThemeColour (juce::Colour colour);
    /** After a theme change: the notes that followed the old theme's note colours take the new
        ones (the first call only records the theme). */
    void syncThemeNoteGradient ();
    /** Re-colours the notes with no colours of their own, in the old theme colours, or keeping
        the design default; the design that follows the theme takes the new colours too. */
    void applyThemeDesignToNotes (juce::uint32 oldColourB, juce::uint32 oldColourA);
    juce::uint32 themeColourA = 0, themeColourB = 0;
    juce::String themeGradientSignature;
    /** The user's saved designs and expression gradients, as the sketch stores them. */
    std::vector<SavedDesign> savedDesigns;
    std::vector<SavedExprGradient> savedExprGradients;

private:
    const RollPointerContext& ctx;
    RollToolWindows& toolWindows;
    RollViewCalls& viewCalls;
    JUCE_DECLARE_NON_COPYABLE (RollNoteDesign)
};

} // namespace quirkstave
