/*
 * Implements the shared behaviour of the tool windows and the note and preset handling of the
 * tuning window. The base class only paints a titled panel and counts history requests; setNotes
 * derives the tuning root from the lowest note.
 */
#include "tools/dialogs/ToolDialogs.h"

#include <algorithm>

namespace quirkstave
{

ToolDialog::ToolDialog (const juce::String& labelInNotices) : label (labelInNotices)
{
    setWantsKeyboardFocus (true);
}

bool ToolDialog::stepHistory (bool)
{
    // Counted even though no step is taken here.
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

void TuneDialog::setNotes (std::vector<NoteData> shown)
{
    notes = std::move (shown);
    if (notes.empty ())
        return;
    int lowest = 127;
    for (const auto& n : notes)
        lowest = std::min (lowest, n.nn);
    // Root ids run from 1 to 12: a lowest note of 62 gives 2 + 1 = 3. An empty list leaves the
    // former root.
    rootId = ((lowest % 12) + 12) % 12 + 1;
}

const TuningPreset* TuneDialog::selectedPresetPointer () const noexcept
{
    return presetIndex >= 0 && presetIndex < (int) presets.size () ? &presets[(size_t) presetIndex] : nullptr;
}

TuningPreset TuneDialog::selectedPreset () const
{
    const auto* p = selectedPresetPointer ();
    // An index outside the list yields a default preset, not a failure.
    return p != nullptr ? *p : TuningPreset{};
}

} // namespace quirkstave
