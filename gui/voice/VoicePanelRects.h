#pragma once

#include "voice/VoiceEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <utility>
#include <vector>

namespace quirkstave
{

/** Rectangles the layout publishes and painting and the pointer use (empty when not shown). Message thread only. */
struct VoicePanelRects
{
    juce::Rectangle<int> presetRow, sourceSwitch, monitorSegment, recordSegment, inputRow, busStatus, fileStrip;
    juce::Rectangle<int> cardStrip, audioCard, vowelCard, pitchCard, audioBody, vowelBody, pitchBody;
    std::array<juce::Rectangle<int>, 2> splitters;
    juce::Rectangle<int> grip, levelBar, tabRow, page, pageInner, content, trackDisplay, gateDragArea;
    juce::Rectangle<int> keyChips, tunePitchView, takeTrash;
    std::array<juce::Rectangle<int>, 3> keyChipCells, captureCells;
    juce::Rectangle<int> statusLine, routeList, emptyRoutes, trigInactive, dynamicsPad, routeDetail;
    std::array<juce::Rectangle<int>, VoiceEngine::numRoutes> routeRows, routeNameCells, routeValueBars,
        routeMenuButtons, routeInvertBoxes;
    std::vector<std::pair<juce::Rectangle<int>, juce::String>> captions, sections;
    // TRIG: the grid's cells row by row (pads, then "+", then "+ REJECT" while no Reject pad
    // exists), the status line over the pad editor, its INPUT and OUTPUT boxes, the take
    // strip and its twelve slots as last painted.
    std::array<juce::Rectangle<int>, 8> trigPadCells;
    std::array<juce::Rectangle<int>, 12> trigTakeSlots;
    juce::Rectangle<int> trigNewPadCell, trigRejectCell;
    juce::Rectangle<int> trigPadStatus, trigInputBox, trigOutputBox, trigTakeStrip;
    // The guided setup on CAL: the walk's status beside EXIT, the warning line, each group's
    // block and header, the open group's step rows, the current step's card, bar and readout.
    juce::Rectangle<int> walkStatus, setupWarning, vowelSummary, vowelGrid, setupStepCard;
    std::array<juce::Rectangle<int>, 3> setupGroups, setupGroupHeaders;
    std::array<juce::Rectangle<int>, 6> setupStepRows, setupStepBars, setupStepResults;
    int availableCardWidth = 0;
    int contentHeight = 0;
};

} // namespace quirkstave
