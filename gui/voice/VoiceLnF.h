#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

/** The voice panel's dark look, installed on the panel so that every child inherits it. Tab
    buttons carry the property "vsTab" (and "vsTabOn" when selected); a one-symbol button carries
    "vsGlyph". Multi-line tooltips style "TIP:", keyword and heading lines. Message thread. */
class VoiceLnF : public juce::LookAndFeel_V4
{
public:
    VoiceLnF ();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted,
                               bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool enabled,
                      bool highlighted, bool down) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::Font getPopupMenuFont () override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int bx, int by, int bw, int bh,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float position, float minPos,
                           float maxPos, juce::Slider::SliderStyle, juce::Slider&) override;
    /** Every slider of the panel draws as the horizontal bar, rotary ones included. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The button gradient's two colours for a background, state and press (exposed for tests). */
    struct Gradient
    {
        juce::Colour top, bottom;
        bool custom;
    };
    static Gradient buttonGradient (juce::Colour background, bool highlighted, bool down);
    /** A tooltip line's styled text and its height at a wrap width. */
    juce::AttributedString tooltipLine (const juce::String& line) const;
    int tooltipLineHeight (const juce::String& line, int textWidth) const;

    float scale = 1.0f; // the panel's scale, copied on every layout pass; the tooltips use it
};

/** The panel's small icon button: 0 play, 1 pause, 2 speaker with waves, else speaker with a slash.
    Message thread. */
class GlyphButton : public juce::TextButton
{
public:
    GlyphButton () : juce::TextButton (juce::String ()) {}
    void setGlyph (int g);
    int getGlyph () const noexcept { return glyph; }
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    int glyph = 0;
};

} // namespace quirkstave
