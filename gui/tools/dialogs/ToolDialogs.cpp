/*
 * Gives the roll's tool windows their common behaviour: keyboard focus, a plain titled panel and a
 * history that only counts requests until a subclass overrides it.
 */
#include "gui/tools/dialogs/ToolDialogs.h"

#include <algorithm>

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

void ToolDialog::detachFromOwner ()
{
    // Retiring keeps a callback alive if it is the one running.
    retire (onPreview);
    retire (onApply);
    retire (onCancel);
}

void ToolDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xF0181C24));
    g.setColour (juce::Colour (0xFF3A4150));
    g.drawRect (getLocalBounds ());
    g.setColour (juce::Colours::white);
    g.drawText (label, getLocalBounds ().removeFromTop (28), juce::Justification::centred);
}

} // namespace quirkstave
