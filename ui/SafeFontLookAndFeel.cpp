#include "ui/SafeFontLookAndFeel.h"
#include "ui/UiFonts.h"

namespace quirkstave
{

juce::Typeface::Ptr SafeFontLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName () == juce::Font::getDefaultSansSerifFontName ())
        return font.isBold () ? uiTypeface (UiFace::juraBold) : appTypeface ();
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

SafeFontLookAndFeel& SafeFontLookAndFeel::installAsDefault ()
{
    // Never destroyed: components of a host that outlive our last editor may still point at it.
    static auto* lookAndFeel = new SafeFontLookAndFeel ();
    static const bool installed = (juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel), true);
    juce::ignoreUnused (installed);
    return *lookAndFeel;
}

} // namespace quirkstave
