#include "gui/kit/SafeFontLookAndFeel.h"
#include "gui/kit/UiFonts.h"

namespace quirkstave
{

juce::Typeface::Ptr SafeFontLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // JUCE's own rule: the default typeface when one is set, else the machine's face.
    const auto face = juce::LookAndFeel_V4::getTypefaceForFont (font);
    // A machine without the asked-for face must still draw text.
    return face != nullptr ? face : appTypeface ();
}

SafeFontLookAndFeel& installSafeFontLookAndFeel ()
{
    // Never destroyed: components of a host that outlive our last editor may still point at it.
    static auto* lookAndFeel = new SafeFontLookAndFeel ();
    // Another plug-in in the same process may have made its own look-and-feel the default since:
    // ours comes back (the desktop tells every window on it).
    if (&juce::LookAndFeel::getDefaultLookAndFeel () != lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel);
    return *lookAndFeel;
}

} // namespace quirkstave
