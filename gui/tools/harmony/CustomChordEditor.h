#pragma once

#include "tools/harmony/CustomChords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** The panel that makes or edits a custom chord: a name, intervals picked on a two-octave
    keyboard and the inversions flag. It covers the whole roll (dimming it) and takes every click
    while open; a click outside the panel closes it without saving. Message thread. */
class CustomChordEditor : public juce::Component
{
public:
    CustomChordEditor ();
    ~CustomChordEditor () override;

    /** Starts editing: a new chord (index -1) or a copy of an existing one. Resets the drag. */
    void open (int index, const CustomChord& chord);

    juce::String name;
    std::vector<int> intervals{0};
    bool allowInversions = true;
    int index = -1;
    juce::Point<float> offset;

    /** The floating panel area's top and right edge in this component's coordinates. */
    float areaTop = 0.0f, areaRight = 0.0f;

    /** Save was pressed on a complete chord: the chord and the index it replaces (-1: a new one). */
    std::function<void (const CustomChord&, int index)> onSave;
    /** Cancel or a click outside: the roll deletes the editor. */
    std::function<void ()> onClose;
    /** Asks for the name, starting from the current one, and hands over the confirmed answer;
        the roll puts up its text prompt. Without it the name field does nothing. */
    std::function<void (const juce::String& current, std::function<void (const juce::String&)>)> askName;

    /** The panel's rectangle for the current size and offset. */
    juce::Rectangle<float> panelBounds () const;
    bool canSave () const noexcept;

    /** The keys of the two octaves (panel coordinates) and their intervals. */
    struct Key
    {
        juce::Rectangle<float> area;
        int interval = 0;
        bool black = false;
    };
    static std::vector<Key> keys ();

    void paint (juce::Graphics&) override;
    /** Message thread: the panel over the palette, as a function of its state. */
    void drawCustomChordEditor (juce::Graphics&);
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void close ();

    bool dragging = false;
    juce::Point<float> lastDrag;
    juce::WeakReference<CustomChordEditor>::Master masterReference;
    friend class juce::WeakReference<CustomChordEditor>;
};

} // namespace quirkstave
