#include "tools/dialogs/ToolDialogs.h"
#include "tools/generators/Unison.h"

namespace quirkstave
{

ToolDialog::ToolDialog (const juce::String& labelInNotices) : label (labelInNotices)
{
    setWantsKeyboardFocus (true);
}

bool ToolDialog::stepHistory (bool)
{
    ++historyRequests;
    return false;
}

void ToolDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xF0181C24));
    g.setColour (juce::Colour (0xFF3A4150));
    g.drawRect (getLocalBounds ());
    g.setColour (juce::Colours::white);
    g.drawText (label, getLocalBounds ().removeFromTop (28), juce::Justification::centred);
}

Oscilloscope::~Oscilloscope () = default;

void ArpDialog::updatePreview ()
{
    if (onPreviewNotes && ! sourceNotes.empty ())
        onPreviewNotes (buildArpeggio (sourceNotes, settings));
}

void UnisonDialog::updatePreview ()
{
    if (onPreviewVoices)
        onPreviewVoices (buildUnisonVoices (source, (int) voices, detuneSemitones (), depth));
}

std::vector<double> ChopDialog::sliceBoundaries () const
{
    const int n = juce::jlimit (1, 256, (int) slices);
    std::vector<double> boundaries;

    for (int k = 0; k <= n; ++k)
        boundaries.push_back ((double) k / n);

    return boundaries;
}

} // namespace quirkstave
