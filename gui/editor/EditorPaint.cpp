// The window's own paint: its background below the header; the header paints its band itself.
#include "appearance/Theme.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/kit/UiFonts.h"
#include "model/ThreadContract.h"
#include "settings/UiScale.h"

namespace quirkstave
{

void QuirkstaveAudioProcessorEditor::paint (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& skin = Theme::get ().currentSkin ();
    const float s = currentUiScale ();
    const int W = getWidth (), H = getHeight ();
    const float headerH = (float) juce::jmin (H, (int) (48.0f * s));
    const auto field = skin.topBarBg != 0 ? juce::Colour (skin.topBarBg) : juce::Colour (skin.background);
    g.setColour (scaledChannels (field, 0.952381f));
    g.fillRect (juce::Rectangle<float> (0.0f, headerH, (float) W, juce::jmax (0.0f, (float) H - headerH)));
    header.paint (g);
}

} // namespace quirkstave
