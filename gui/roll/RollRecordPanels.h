#pragma once

#include "gui/paint/RollPass.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

class RecordArmClicks;
class RollPainter;
class SettingsModalClicks;
struct RollPointerContext;

/** What the record panels show of the processor; the editor fills it. Without a processor the
    defaults hold: the standalone lines, no inputs, Auto at 48, not armed. */
struct RecordPanelFacts
{
    bool hasProcessor = false, isPlugin = false, ignoreHostMidi = false, recordArmed = false;
    bool mpeOutput = true;          // false: one-channel pitch-wheel output
    double msSinceMidiInput = -1.0; // negative: no input yet
    juce::StringArray directInputNames;
    int bendRangeChoice = 0, effectiveBendRange = 48;
};

/** The painters of the "Recording" modal and of the "Armed for recording" panel under the REC
    ARMED chip. They paint as a function of the settings, the roll's arming and the processor's
    facts, and leave their rectangles where the roll's press handlers find them. Message thread. */
class RollRecordPanels
{
public:
    /** Installs the two painters into the roll's paint pipeline. */
    RollRecordPanels (RollPainter& painter, const RollPointerContext& c, SettingsModalClicks& modals,
                      RecordArmClicks& arm);

    std::function<RecordPanelFacts ()> facts;
    /** The editor's facts; without them what the roll's host tells. */
    RecordPanelFacts currentFacts () const;

    /** The record modal's offset from its centred place (dragged by its top strip) and the height
        its last paint needed; both outlive closing. */
    juce::Point<float> offset;
    float mpeRecordPanelHeight = 0.0f;

    void paintRecordModal (juce::Graphics& g);
    /** The wheel over the open record modal: lifts a modal taller than the roll through it. */
    void wheel (float deltaY);
    /** Shift+wheel or a sideways wheel over the open record modal: moves a modal wider than the
        roll sideways through it; false when it fits across (nothing moved). Message thread. */
    bool wheelSideways (float delta);
    void paintArmPanel (juce::Graphics& g);

private:
    const RollPointerContext& ctx;
    SettingsModalClicks& settingsModals;
    RecordArmClicks& recordArm;
    juce::Rectangle<float> lastFrame;
    juce::Point<float> mouse; // where the pointer is, for the hovered looks

private:
    OwnerPass<RollRecordPanels, &RollRecordPanels::paintArmPanel> armPanelPass{*this};
    OwnerPass<RollRecordPanels, &RollRecordPanels::paintRecordModal> recordModalPass{*this};

    JUCE_DECLARE_NON_COPYABLE (RollRecordPanels)
};

} // namespace quirkstave
