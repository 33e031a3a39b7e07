#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** The six embedded faces (SIL Open Font License 1.1; the licence travels in each file's name
    table and in gui/kit/fonts). */
enum class UiFace
{
    juraMedium,
    juraSemiBold,
    juraBold,
    sairaRegular,
    sairaSemiBold,
    sairaBold
};

struct EmbeddedBytes
{
    const void* data = nullptr;
    size_t size = 0;
};

/** The face's file as compiled into the program. Any thread. */
EmbeddedBytes uiFaceBytes (UiFace face) noexcept;

/** The face's typeface, made on first use and kept until the process ends. Message thread (the
    first use is safe from any thread). */
juce::Typeface::Ptr uiTypeface (UiFace face);
/** Jura Medium, the face of appFont. */
juce::Typeface::Ptr appTypeface ();

/** Fonts at a design height (100 % scale) multiplied by the UI scale (settings/UiScale.h). The Saira faces are in
    addition multiplied by 1.14, which brings the condensed face to the Jura faces' visual size.
    Message thread. */
juce::Font appFont (float height);     // Jura Medium
juce::Font appBoldFont (float height); // Jura SemiBold
juce::Font uiFont (float height);      // Jura Bold
juce::Font readoutFont (float height); // Saira SemiCondensed Regular
juce::Font makeUiFont (float height);  // Saira SemiCondensed SemiBold
juce::Font displayFont (float height); // Saira SemiCondensed Bold

} // namespace quirkstave
