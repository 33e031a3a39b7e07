#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** The "Note Settings" card of one pitch row: a custom name and an automatic colour for the notes
    drawn on it. The roll owns it while it is open and closes it when asked to. For now it holds
    the row's values and reports them; its controls are not drawn yet. Message thread. */
class CustomNoteSettingsDialog : public juce::Component
{
public:
    struct Result
    {
        juce::String name;
        bool autoColour = false;
        juce::uint32 colour = 0xFF22C55Eu;
        bool clear = false;
    };

    CustomNoteSettingsDialog (int noteNumber, const juce::String& spelledName, const juce::String& currentName,
                              bool autoColour, juce::uint32 colour);

    /** The card's height at a UI scale factor: taller while the colour section shows. */
    static int heightFor (float scale, bool colourShown) noexcept;

    /** Sends the values as they stand, or the cleared row. */
    void apply ();
    void clearRow ();
    void cancel ();
    /** Shows or hides the colour section ("Auto Color") and reports the new height. */
    void setAutoColour (bool on);

    void paint (juce::Graphics&) override;

    const int noteNumber;
    const juce::String spelledName;
    juce::String name;
    bool autoColour;
    juce::uint32 colour;

    std::function<void (const Result&)> onApply;
    std::function<void ()> onCancel;
    std::function<void (bool colourShown)> onResize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomNoteSettingsDialog)
};

} // namespace quirkstave
