/*
 * Builds the popup that edits the audio device setup and, separately, makes sure the current
 * device has an input switched on. showAudioSettingsDialog gets its scaled dimensions from
 * audioSettingsPopupSize, dresses JUCE's own device selector in one shared dark look and hands it
 * to a dialog window, which owns it from then on. ensureStandaloneInputChannels works on the
 * device manager alone and opens no window. Both accept a null manager and then change nothing.
 */
#include "gui/editor/AudioSettingsPopup.h"

#include "appearance/Theme.h"
#include "gui/kit/VoiceStyle.h"
#include "settings/AppSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace quirkstave
{

AudioSettingsPopupSize audioSettingsPopupSize (int uiScalePercent, juce::Rectangle<int> usableArea)
{
    // 150 % gives k = 1.5, so 960 x 840 with 36-px rows; 80 % is raised to 1 and 300 % is held at
    // 2.
    const float k = juce::jlimit (1.0f, 2.0f, (float) uiScalePercent / 100.0f);
    AudioSettingsPopupSize s{juce::roundToInt (640.0f * k), juce::roundToInt (560.0f * k),
                             juce::roundToInt (24.0f * k)};
    // An empty area means that no display was found, and the scaled size then stands as it is.
    // With 1366 x 728 usable at 150 %, the width stays 960 but the height drops from 840 to 648.
    // The rows keep their height either way.
    if (! usableArea.isEmpty ())
    {
        s.width = std::min (s.width, usableArea.getWidth () - 80);
        s.height = std::min (s.height, usableArea.getHeight () - 80);
    }
    return s;
}

namespace
{
VoiceStyle::AudioSetupLnF& sharedLook ()
{
    // Static because a component keeps just a pointer to its look: this one has to outlive the
    // popup it is set on.
    static VoiceStyle::AudioSetupLnF look;
    static bool coloured = false;
    if (! coloured)
    {
        coloured = true;
        const auto accent = Theme::get ().accent ();
        const std::pair<int, juce::uint32> colours[] = {
            {juce::ResizableWindow::backgroundColourId, 0xff0a0a10},
            {juce::Label::textColourId, 0xffcbd5e1},
            {juce::ComboBox::backgroundColourId, 0xff0f0f14},
            {juce::ComboBox::buttonColourId, 0xff0f0f14},
            {juce::ComboBox::textColourId, 0xffcbd5e1},
            {juce::ComboBox::outlineColourId, 0xff252530},
            {juce::ComboBox::arrowColourId, 0xff555568},
            {juce::ListBox::backgroundColourId, 0xff07070c},
            {juce::ListBox::outlineColourId, 0xff252530},
            {juce::ListBox::textColourId, 0xffcbd5e1},
            {juce::TextButton::buttonColourId, 0xff0f0f14},
            {juce::TextButton::textColourOffId, 0xffcbd5e1},
            {juce::TextButton::textColourOnId, 0xffffffff},
            {juce::ToggleButton::textColourId, 0xffcbd5e1},
            {juce::ToggleButton::tickDisabledColourId, 0xff555568},
            {juce::PopupMenu::backgroundColourId, 0xff0f0f14},
            {juce::PopupMenu::textColourId, 0xffcbd5e1},
            {juce::PopupMenu::highlightedTextColourId, 0xffffffff},
            {juce::ScrollBar::thumbColourId, 0xff3a3a48},
            {juce::ScrollBar::trackColourId, 0xff07070c},
        };
        // The fixed colours go in first; the three that follow the theme's accent are added below,
        // with the accent as it was on the first call.
        for (const auto& [id, colour] : colours)
            look.setColour (id, juce::Colour (colour));
        look.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x33));
        look.setColour (juce::ToggleButton::tickColourId, accent);
        look.setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha ((juce::uint8) 0x38));
    }
    return look;
}
} // namespace

void showAudioSettingsDialog (juce::AudioDeviceManager* devices)
{
    if (devices == nullptr)
        return;
    // Offers 0 to 8 inputs and outputs, no MIDI inputs or MIDI output, channels as stereo pairs,
    // and the advanced settings in view.
    auto selector =
        std::make_unique<juce::AudioDeviceSelectorComponent> (*devices, 0, 8, 0, 8, false, false, true, false);
    juce::Rectangle<int> usable;
    if (auto* display = juce::Desktop::getInstance ().getDisplays ().getPrimaryDisplay ())
        usable = display->userArea;
    const auto size = audioSettingsPopupSize (AppSettings::instance ().uiScalePercent (), usable);
    selector->setItemHeight (size.itemHeight);
    selector->setSize (size.width, size.height);
    auto& look = sharedLook ();
    if (&selector->getLookAndFeel () != &look)
        selector->setLookAndFeel (&look);
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Audio Settings  (MIDI: gear > MIDI Settings)";
    options.dialogBackgroundColour = look.findColour (juce::ResizableWindow::backgroundColourId);
    // The window takes the selector over here, so its size and look have to be set before this.
    options.content.setOwned (selector.release ());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    options.componentToCentreAround = nullptr;
    options.launchAsync ();
}

bool ensureStandaloneInputChannels (juce::AudioDeviceManager* devices)
{
    if (devices == nullptr)
        return false;
    auto* device = devices->getCurrentAudioDevice ();
    if (device != nullptr && ! device->getActiveInputChannels ().isZero ())
        return true;
    auto setup = devices->getAudioDeviceSetup ();
    // With the default flag left on, the manager would put its own default inputs in place of the
    // two set below.
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear ();
    setup.inputChannels.setRange (0, 2, true);
    // An empty string means success. The true marks the setup as the user's own choice of device.
    if (devices->setAudioDeviceSetup (setup, true).isNotEmpty ())
        return false;
    // Asked for again, since applying a setup can close the old device and leave the earlier
    // pointer stale.
    device = devices->getCurrentAudioDevice ();
    return device != nullptr && ! device->getActiveInputChannels ().isZero ();
}

} // namespace quirkstave
