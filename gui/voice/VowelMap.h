#pragma once

#include "gui/voice/VoicePanelHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

namespace quirkstave
{

/** A live chart of the mouth shape the engine reads: jaw left to right, tongue bottom to top, with
    the five vowel templates, a fading trail, the matched vowel and the JAW and TONGUE outputs, and
    three toggles (OUT, MEAS, TMPL) for those layers. It reads engine state only. Message thread. */
class VowelMap : public juce::Component, private juce::Timer
{
public:
    explicit VowelMap (VoicePanelHost& host);

    juce::Point<float> pixelOf (float x, float y) const noexcept;
    const std::array<juce::Rectangle<int>, 3>& getToggleBoxes () const noexcept { return toggleBoxes; }
    int getTrailCount () const noexcept { return trailCount; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void timerCallback () override;
    std::atomic<bool>& flag (int toggle) noexcept;

    VoicePanelHost& host;
    std::array<juce::Rectangle<int>, 3> toggleBoxes;
    std::array<juce::Point<float>, 24> trail;
    int trailCount = 0;
};

} // namespace quirkstave
