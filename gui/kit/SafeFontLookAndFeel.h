#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

/** The process's default look-and-feel: JUCE's own, with the embedded Jura face for every default
    sans-serif font, so that no text depends on the fonts a machine happens to have. JUCE asks it
    for typefaces where text is laid out: the message thread. */
class SafeFontLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
};

/** The one SafeFontLookAndFeel, made on first use and set as the default again whenever another
    took its place (windows on the desktop are told); lives until the process ends. Every editor's
    constructor calls it. Message thread. */
SafeFontLookAndFeel& installSafeFontLookAndFeel ();

} // namespace quirkstave
