#pragma once

#include "gui/tools/kit/GeneratorWidgets.h"
#include "tools/equation/EquationGen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace quirkstave
{

/** The equation panel: an equation, how its curve lies over the bars and becomes notes, a small
    preview with the note count, and Place, Cancel and Play. It edits one EquationGen::Settings and
    reports each change; it never touches the notes. Message thread. */
class EquationDialog : public juce::Component,
                       private juce::TextEditor::Listener,
                       private juce::KeyListener,
                       private juce::Timer
{
public:
    /** A number field that never takes a space: Space goes to onSpace (the roll's play key). */
    class NumberEditor : public juce::TextEditor
    {
    public:
        std::function<void ()> onSpace;
        bool keyPressed (const juce::KeyPress&) override;
        void insertTextAtCaret (const juce::String&) override;
    };

    explicit EquationDialog (const EquationGen::Settings& start);
    ~EquationDialog () override;

    std::function<void (const EquationGen::Settings&)> onChange;
    std::function<void ()> onPlace, onCancel, onPlayToggle, onLayoutChanged, onReturnFocus, onSpaceKey;
    std::function<bool ()> isPlaying;
    std::function<double (const juce::String&)> parseCentre;
    std::function<juce::String (double)> formatCentre;
    double beatsPerBar = 4.0;

    EquationGen::Settings settings;
    std::vector<NoteData> previewNotes;
    juce::String previewError;
    bool moreOpen = false, snapTouched = false;

    juce::TextEditor editor;
    /** Start bar, Length (bars), span, x from, x to, semitones per unit, Break at jumps, Clip. */
    enum Field
    {
        startField,
        lengthField,
        spanField,
        xFromField,
        xToField,
        unitField,
        jumpField,
        clipField,
        numberFieldCount
    };
    std::array<NumberEditor, numberFieldCount> fields;
    juce::TextEditor centreField;
    std::array<juce::Slider, 4> sliders;
    GlowButton placeButton{"Place"}, cancelButton{"Cancel"}, playButton{"Play"};

    void syncFields ();
    void layoutControls ();
    int editorHeight () const;
    int presetAreaHeight () const;
    /** The height the roll gives the panel. */
    int wantedHeight () const;
    void notifyChanged ();
    void applyPreset (int index);
    /** "4", "0.25", "-6.283". */
    static juce::String formatFieldNumber (double v);
    /** The count line: "16 notes", or the error. */
    juce::String countText () const;

    // Hit rectangles of the last layout (the mode pills and the preset chips of the last paint).
    juce::Rectangle<int> closeRect, titleRect, glideRect, notesRect, beatsRect, moreRect, fitRect, unitRect,
        previewRect, countRect, presetArea, modeRow, mappingLabel, stepLabel, snapLabel, helpRect;
    std::array<juce::Rectangle<int>, 4> stepRects;
    std::array<juce::Rectangle<int>, 3> snapRects;
    std::vector<juce::Rectangle<int>> chipRects;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

    using juce::Component::keyPressed;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void timerCallback () override;
    void fieldEdited (juce::TextEditor&);
    juce::String fieldText (int field) const;

    juce::ComponentDragger dragger;
    bool draggingTitle = false, lastPlaying = false;
    juce::Point<int> pointer{-1, -1}; // for the hovered pills and toggles
    void drawPill (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& label, bool selected) const;
    /** The preset chips and the mode row's pills: laid out with the rest, and again by each paint. */
    void placeChipsAndModePills ();
    std::array<bool, 4> sliderShown{};
};

} // namespace quirkstave
