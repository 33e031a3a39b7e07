#pragma once

#include "gui/kit/HouseModal.h"

#include <functional>

namespace quirkstave
{

/** The guide card over the window: a title and numbered steps, given as one comma-separated
    text. It closes by its button, Escape or a click beside the card, and then calls onClose once;
    its owner removes and deletes it. Message thread. */
class MpeGuideDialog : public HouseModal
{
public:
    MpeGuideDialog (juce::String heading, const juce::String& stepText);

    /** The steps of a comma-separated text: trimmed, empty ones left out. Any thread. */
    static juce::StringArray splitSteps (const juce::String& text);

    const juce::StringArray& getSteps () const noexcept { return steps; }

    std::function<void ()> onClose;

private:
    juce::StringArray steps;
};

} // namespace quirkstave
