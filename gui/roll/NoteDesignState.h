#pragma once

#include "model/NoteSequence.h"

#include <juce_graphics/juce_graphics.h>

#include <set>
#include <vector>

namespace quirkstave
{

/** The roll's working note design: what the Note Design panel shows and edits for one target note
    (or, for the Brush, the Brush colour), the picker's colour and the panel's own view state.
    Colours are ARGB. Message thread. */
struct NoteDesignState
{
    int designTargetNoteId = -1;
    bool designForBrush = false;
    int designTab = 0; // 0 "Colour", 1 "Shape"
    bool designGradient = false;
    bool designEditingEnd = false; // with no middle stop selected, the picker edits colour B
    std::vector<ColourStop> designMiddleStops;
    int designSelectedStop = -1; // into designMiddleStops
    float designHue = 0.33f, designSaturation = 0.7f, designBrightness = 0.75f;
    juce::uint32 designColourA = 0xff22c55e, designColourB = 0xff16a34a;
    bool designUseDefault = true;
    int designSelectedExprStop = -1;
    float designScroll = 0.0f;
    /** "Pitch mapping": "Global" (true) colours by pitch across MIN..MAX, "Relative" across the
        notes' own range. MIN and MAX are MIDI notes, fractional allowed, in either order; a typed
        frequency may put them past 127. The "Note" / "Hz" choice says how the Range fields read. */
    bool designPitchGlobal = false;
    double designPitchLow = 0.0, designPitchHigh = 127.0;
    bool designRangeInHz = false;
    bool designNamingGradient = false, designNamingDesign = false;
    juce::String designGradientName, designDesignName;
    bool designDraggingSV = false, designDraggingHue = false;

    /** (0, A), the middle stops in order, (1, B): never fewer than two stops. */
    std::vector<ColourStop> gradientStops () const;
    juce::Colour pickerColour () const;
    void setPickerColour (juce::Colour colour);
    /** The inner stops of a note's own colours (all its stops but the first and the last); none
        for a note that has no colours of its own. */
    void loadDesignStops (const NoteData& note);

    /** Where the picker's colour goes after a click or drag in the square or the hue strip: the
        working design, or on the Colour tab with an expression stop selected straight into that
        stop of the target's and the selected notes' colour-by-expression gradient, one publication
        for them all. A press (newGesture) takes one undo step for that; the drag steps after it
        add none. Clears designUseDefault. Returns true when notes changed. */
    bool applyDesignColour (NoteSequence& pattern, const std::vector<NoteData>& cachedNotes,
                            const std::set<int>& selectedNoteIds, bool newGesture);
};

/** The process-wide moment the default design was last saved, and the panel's "Saved" label: shown
    for 1500 ms after a save, never before the first. Message thread. */
void markDesignSaved ();
bool designSavedRecently (juce::uint32 nowMs = juce::Time::getMillisecondCounter ());

} // namespace quirkstave
