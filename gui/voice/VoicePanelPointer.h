#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace quirkstave
{
class VoiceSettingsComponent;

/** The panel's pointer: presses, drags, hovering and the wheel over what the panel paints, and
    files dropped on it, with the state of the drag under way. Message thread only. */
class VoicePanelPointer
{
public:
    explicit VoicePanelPointer (VoiceSettingsComponent& owner) : panel (owner) {}

    VoiceSettingsComponent& panel;

    void mouseMove (const juce::MouseEvent&);
    void mouseExit (const juce::MouseEvent&);
    void mouseDown (const juce::MouseEvent&);
    void mouseDrag (const juce::MouseEvent&);
    void mouseUp (const juce::MouseEvent&);
    void mouseDoubleClick (const juce::MouseEvent&);
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&);
    bool isInterestedInFileDrag (const juce::StringArray& files);
    void filesDropped (const juce::StringArray& files, int x, int y);
    int gateDrag = 0, filterDrag = 0;
    void setGateFromDb (int which, float db);
    // Pointer state.
    bool gripHover = false, gripDragging = false, fileSeeking = false, fileLooping = false, filePanning = false;
    bool waveGateDrag = false, waveGateRight = false, trackScrubbing = false;
    int scrubLastX = 0;
    int splitterHover = -1, splitterDrag = -1, hoverBand = -1;
    int dragStartScreen = 0, dragStartExtra = 0, fileDragX = 0;
    double fileLoopFrom = 0.0;
    std::array<float, 2> splitterStartWeights{};

    JUCE_DECLARE_NON_COPYABLE (VoicePanelPointer)
};

} // namespace quirkstave
