#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** A row of equally wide pills of which one is selected. Message thread. */
class PillRow : public juce::Component, public juce::SettableTooltipClient
{
public:
    PillRow ();
    ~PillRow () override;

    juce::StringArray labels;
    int selected = 0; // not clamped: an index beyond the labels selects none
    std::function<void ()> onChange;

    /** Stores the index as given, repaints and reports it. */
    void setSelected (int index);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
};

/** Every label's bold width + 12 (at 100 %) fits its share of the width. Message thread (fonts). */
bool pillLabelsFit (const juce::StringArray& labels, float width);

} // namespace quirkstave
