#pragma once

#include "gui/tools/kit/GeneratorWidgets.h"

namespace quirkstave
{

/** The tool panel's button: the glowing button with an optional icon before its words, a primary
    face for the panel's main action and a quiet, text-only style. Message thread. */
class ExtButton : public GlowButton
{
public:
    ExtButton ();
    ~ExtButton () override;

    juce::String icon; // one of the known names, or empty
    juce::String words;
    bool quiet = false;

    /** The glowing face draws a plain button's words itself; with an icon or quiet this does. */
    void setButtonText (const juce::String& newWords);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
};

/** Exactly one of "dice", "undo", "redo", "play", "plus", "minus", "clear", "copy", "paste", "star". */
bool isKnownButtonIcon (const juce::String& name);

/** Draws a known icon into a 12 x 12 box at its top-left corner. */
void drawButtonIcon (juce::Graphics&, const juce::String& name, juce::Point<float> topLeft, juce::Colour);

} // namespace quirkstave
