#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace quirkstave
{

struct RollPointerContext;

/** The small controls at the roll's edges and in its panels that keep their state beside the
    roll (in its component properties) rather than in its members: the playback box at the
    bottom centre, the ruler's sound switch above the keys, and the Design panel's bar groups
    switch. Message thread unless said. */
struct RollEdgeControls : juce::ReferenceCountedObject
{
    /** The playback box: a strip that opens it, and while open the AUTO and TRIGGER buttons,
        which choose the mode but leave the output switch alone. As last painted; the buttons
        are empty while the box is collapsed. */
    bool boxExpanded = false;
    juce::Rectangle<float> boxFrame, boxStrip;
    std::array<juce::Rectangle<float>, 2> boxModes; // AUTO, TRIGGER
    /** The ruler's sound switch (empty when not drawn). */
    juce::Rectangle<float> rulerSound;
    /** The Design panel's fourth ROLL switch, as its MORE tab last drew it. */
    juce::Rectangle<float> barGroupsSwitch;
};

/** The roll's record, kept in its component properties and made on first use. */
RollEdgeControls& edgeControls (juce::Component& roll);
const RollEdgeControls& edgeControls (const juce::Component& roll);

/** The box's frame in a roll of this size: the header helpers' playback strip (280 px wide, centred
    on whole pixels, expanded 100 px tall with its top 108 px above the bottom, collapsed 22 px tall
    with its top 30 px above it). Any thread. */
juce::Rectangle<float> playbackBoxFrame (int width, int height, bool expanded) noexcept;
/** The box's frame on this roll as it stands: expanded or not, at the roll's bottom, above the lane
    tab row while the lane panel shows. Message thread. */
juce::Rectangle<float> playbackBoxFrameOf (const juce::Component& roll);
/** The two mode buttons of the expanded box (AUTO, TRIGGER), each 65 by 20 px. Any thread. */
std::array<juce::Rectangle<float>, 2> playbackBoxModeButtons (juce::Rectangle<float> frame) noexcept;

enum class BoxPress
{
    missed,  // not on the box
    took,    // the strip or a mode button acted; the press ends
    passedOn // inside the expanded box on neither: the later stages may still take it
};
BoxPress playbackBoxPress (const RollPointerContext& roll, juce::Point<float> p);
void paintPlaybackBox (const RollPointerContext& roll, juce::Graphics& g);

/** A press on the ruler's sound switch: without the right button it flips "rulerSound" (saved)
    and ends a drag audition when the sound turns off. True when the press was the switch's. */
bool rulerSoundPress (const RollPointerContext& roll, juce::Point<float> p, const juce::ModifierKeys& mods);
/** The switch, left of the ruler above the keys: a speaker with its waves in the accent while
    "rulerSound" is on, grey and crossed while off. */
void paintRulerSoundButton (const RollPointerContext& roll, juce::Graphics& g);

} // namespace quirkstave
