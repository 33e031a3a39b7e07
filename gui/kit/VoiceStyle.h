#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave::VoiceStyle
{

/** The small dark design language of the voice, trigger, metronome, mapping and audio-setup
    panels. Stateless painting code; message thread. */
juce::Colour surfaceColour ();
juce::Colour surfaceRaisedColour ();
juce::Colour textColour ();
juce::Colour textSecondaryColour ();
juce::Colour textMutedColour ();

/** A card; an accent with alpha 0 stands for the theme accent. */
void drawCard (juce::Graphics&, juce::Rectangle<float> bounds, bool active, bool hovered, juce::Colour accent);
/** An inset well; a tint with alpha 0 stands for no tint. */
void drawInset (juce::Graphics&, juce::Rectangle<float> bounds, juce::Colour tint);
/** A letter-spaced heading with a rule to its right. */
void drawHeading (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, float sizeFactor);
/** A centred label between two rules. */
void drawLabel (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, float sizeFactor);
/** The chain-link icon. */
void drawGridIcon (juce::Graphics&, juce::Rectangle<float> bounds, juce::Colour colour);
/** The chain-link icon's path on its 24-unit grid. */
juce::Path gridIconPath ();

/** Link toggle buttons: the chain icon, green when on. */
class LinkLnF : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
};

/** The audio device settings pop-up: every size follows the component, so it scales with its window. */
class AudioSetupLnF : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                               bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool enabled,
                      bool highlighted, bool down) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int bx, int by, int bw, int bh,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    /** The design heights asked of the font factories, before they scale them. */
    static float comboFontHeight (int boxHeight, float scale);
    static float textButtonFontHeight (int buttonHeight, float scale);
    static float labelFontHeight (int labelHeight, float scale);
};

/** Buttons inside modal panels: a cut-corner outline, optionally in an accent colour. */
class ModalBtnLF : public juce::LookAndFeel_V4
{
public:
    ModalBtnLF (juce::Colour accentColour, bool useAccentColour);
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    /** The text colour for a button state. */
    juce::Colour textColourFor (bool highlighted, bool disabled) const;

    juce::Colour accent;
    bool useAccent;
    float fontHeight = 11.0f;
};

/** Tooltips of the tool windows, laid out line by line: a line starting "TIP:" is a tip, drawn
    below a rule in amber; a line with a ':' among its first 14 characters is a key and its value;
    any other line is a title. A window owns one and gives it to its own juce::TooltipWindow.
    Message thread. */
class TipLnF : public juce::LookAndFeel_V4
{
public:
    enum class LineKind
    {
        title,
        key,
        tip
    };
    /** Both prefix tests ignore case. Pure. */
    static LineKind classify (const juce::String& line);
    /** The styled text of one line, left- and top-aligned with word wrap. */
    static juce::AttributedString tooltipLineText (const juce::String& line, LineKind kind);

    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> pointer,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
};

} // namespace quirkstave::VoiceStyle
