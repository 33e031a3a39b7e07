#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quirkstave
{

/** The "Note Settings" card of one pitch row: a custom name, and a colour that the notes drawn on
    the row take automatically. The roll owns it while it is open, places it and deletes it after a
    result or a cancel; the card stores nothing itself. Message thread. */
class CustomNoteSettingsDialog : public juce::Component
{
public:
    struct Result
    {
        juce::String name;
        bool autoColour = false;
        juce::uint32 colour = 0xFF22C55Eu;
        bool cleared = false;
    };

    /** The colour is the given one only while the automatic colour is on. */
    CustomNoteSettingsDialog (int midiNote, const juce::String& noteLabel, const juce::String& customName,
                              bool autoColour, juce::uint32 colour);

    static constexpr std::array<juce::uint32, 12> swatches{0xff22c55eu, 0xff3b82f6u, 0xffef4444u, 0xfff59e0bu,
                                                           0xff8b5cf6u, 0xff06b6d4u, 0xffec4899u, 0xfff97316u,
                                                           0xfffbbf24u, 0xffa855f7u, 0xff14b8a6u, 0xffe11d48u};

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;

    /** What a click at a point of the card does; the mouse handler and tests go through it. */
    void clickAt (juce::Point<float> position);

    const int midiNote;
    const juce::String noteLabel;
    juce::uint32 colour;
    bool autoColour;
    juce::TextEditor nameEditor;

    std::function<void (const Result&)> onResult;
    std::function<void ()> onCancel;
    std::function<void (bool autoColour)> onAutoColourChanged;

    // Recomputed by every layout.
    juce::Rectangle<float> toggleRect, applyRect, cancelRect, clearRect;
    std::array<juce::Rectangle<float>, 12> swatchRects{};

private:
    void layout ();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomNoteSettingsDialog)
};

/** The card's height: 260 with the automatic colour on, 190 off, times the UI scale. */
int noteSettingsDialogHeight (bool autoColour);

} // namespace quirkstave
