#pragma once

#include "gui/tools/dialogs/ToolDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>

namespace quirkstave
{

/** The Computer Keyboard panel: keyboard MIDI on and off, the layout, the octave and both letter
    rows as piano keys, the held ones lit. The roll owns the switch, the octave and the held keys:
    the panel reads them through the pointers and changes them only through the callbacks. The
    layout is the one setting it writes itself. Message thread. */
class KeyboardMidiDialog : public ToolDialog
{
public:
    KeyboardMidiDialog () : ToolDialog ("Keyboard MIDI") {}
    ~KeyboardMidiDialog () override;

    std::function<void (bool)> onToggle;
    std::function<void ()> onClose;
    std::function<void (int)> onOctaveChange;
    /** The roll's values are forgotten too: the panel then reads off, octave 3, nothing held. */
    void detachFromOwner () override;

    /** The roll's values; null reads as off, octave 3 and nothing held. */
    const bool* keyboardMidiOn = nullptr;
    const int* keyboardOctave = nullptr;
    const std::map<int, int>* heldKeys = nullptr; // key code to note

    juce::Rectangle<float> toggleArea, closeArea, octaveDownArea, octaveUpArea;
    std::array<juce::Rectangle<float>, 3> layoutTabAreas;

    struct Key
    {
        char label;
        int offset; // semitones above the octave's C; -1 an empty slot
        bool black;
    };
    using Row = std::array<Key, 10>;
    /** The four rows (upper blacks, upper whites, lower blacks, lower whites) of a layout (0
        QWERTY, 1 AZERTY, 2 QWERTZ, anything else QWERTY). Any thread. */
    static std::array<Row, 4> rowsFor (int layout) noexcept;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::ComponentDragger dragger;
    bool dragging = false;

    int octave () const noexcept { return keyboardOctave != nullptr ? *keyboardOctave : 3; }
    bool on () const noexcept { return keyboardMidiOn != nullptr && *keyboardMidiOn; }
};

/** "C4" for 60; empty outside 0..127. Any thread. */
juce::String noteNameWithOctave (int note);

} // namespace quirkstave
