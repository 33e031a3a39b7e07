#pragma once

#include "gui/paint/LfoGeometry.h"
#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollViewReader.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <utility>

namespace quirkstave
{

/** The LFO controls over the notes: chain links of smart-linked notes, the brackets a click turns
    into a new LFO, and each LFO's band, speed panel, buttons, readouts, handles and points. */
class LfoOverlayPass final : public ViewPass
{
public:
    /** bandTops: where the notes layer found each LFO's band top, which the controls sit on (and add to). */
    LfoOverlayPass (const RollView& v, RollFrame& f, std::map<std::pair<int, int>, float>& bandTops) noexcept
        : ViewPass (v, f), lfoBandTops (bandTops)
    {
    }
    void paint (juce::Graphics& g, const RollView&, RollFrame&) override;
    /** Where the LFO controls sit at the current view (the pointer hits them there). */
    LfoGeometry lfoGeometry () const;

private:
    // What the LFO stage runs first: chain links left of smart-linked notes, and the brackets a
    // click turns into a new LFO (from point k to point e; e -1 or past the last: the note's end).
    void drawLinkIcons (juce::Graphics& g);
    void drawLfoGenesisBrackets (juce::Graphics& g);
    void drawLfoGenesisBracket (juce::Graphics& g, const NoteData& note, int k, int e);
    // The controls of a note's LFO w: band, speed panel, buttons, readouts, handles, points.
    void drawLfoControls (juce::Graphics& g, const NoteData& note, int w);
    void drawLfoSpeedPanel (juce::Graphics& g, const PitchLfo& lfo, float x0, float x1, float bandTop);
    std::map<std::pair<int, int>, float>& lfoBandTops;
};

} // namespace quirkstave
