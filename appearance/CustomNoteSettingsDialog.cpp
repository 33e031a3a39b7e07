/*
 * Holds the values of one pitch row and hands them to its owner through callbacks, each of which
 * may be left unset. Applying sends the current members, while clearing sends fixed defaults with
 * the clear flag and leaves the members as they are.
 */
#include "appearance/CustomNoteSettingsDialog.h"

#include "appearance/Theme.h"

namespace quirkstave
{

CustomNoteSettingsDialog::CustomNoteSettingsDialog (int n, const juce::String& spelled, const juce::String& current,
                                                    bool autoOn, juce::uint32 c)
    : noteNumber (n), spelledName (spelled), name (current), autoColour (autoOn), colour (c)
{
    setWantsKeyboardFocus (true);
}

int CustomNoteSettingsDialog::heightFor (float scale, bool colourShown) noexcept
{
    // The fraction is dropped: at scale 1.5 the heights are 390 and 285.
    return (int) (scale * (colourShown ? 260.0f : 190.0f));
}

void CustomNoteSettingsDialog::apply ()
{
    if (onApply)
        onApply ({ name, autoColour, colour, false });
}

void CustomNoteSettingsDialog::clearRow ()
{
    if (onApply)
        onApply ({ {}, false, 0xFF22C55Eu, true });
}

void CustomNoteSettingsDialog::cancel ()
{
    if (onCancel)
        onCancel ();
}

void CustomNoteSettingsDialog::setAutoColour (bool on)
{
    // An unchanged value stops here, so onResize runs on a real change only.
    if (on == autoColour)
        return;
    autoColour = on;
    if (onResize)
        onResize (on);
}

void CustomNoteSettingsDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (Theme::get ().currentSkin ().background).brighter (0.15f));
}

} // namespace quirkstave
