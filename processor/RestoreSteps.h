#pragma once

#include "model/KeySpelling.h"
#include "processor/SketchRecords.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace quirkstave
{

/** The parts of a restored sketch that only the message thread may apply: the MIDI devices to
    open, the saved designs the interface reads, the theme, and the hosted plug-in and FX-chain
    restores.
    setStateInformation fills one and applies it at once on the message thread; a host thread
    hands it over instead, and until it has run a save writes these values. Immutable once made,
    so both threads may read it. */
struct RestoreSteps
{
    juce::StringArray midiInputs;
    juce::String midiOutput; // empty: the open output stays
    std::vector<SavedDesign> designs;
    std::vector<SavedExprGradient> gradients;
    // A missing element restores nothing, so the live part is saved in its place.
    std::shared_ptr<const juce::XmlElement> hostedPlugin, generator, fxChain;
    std::shared_ptr<const juce::XmlElement> theme; // null: the theme stays
    KeySpelling naming;                            // the sketch's key, in which the processor names notes
    int namingKey = -1;
};

} // namespace quirkstave
