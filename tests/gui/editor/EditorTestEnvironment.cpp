#include "gui/editor/RecordingDrain.h"
#include "model/NoteSequence.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/TransportAndPreview.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Hosts and the standalone frame set up JUCE's message manager before any editor exists.
class EditorTestEnvironment : public ::testing::Environment
{
public:
    void SetUp () override
    {
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI> ();
        // As a host does: without a window manager (Xvfb) some window properties fail with
        // BadAtom, which Xlib's default handler turns into an exit. JUCE installs a lenient
        // handler only in standalone applications.
        quirkstave::test::makeXErrorsLenient ();
    }
    void TearDown () override { gui.reset (); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new EditorTestEnvironment ());
} // namespace

namespace quirkstave::test
{
juce::File buildFolder ()
{
    return juce::File (QUIRKSTAVE_BUILD_DIR);
}

std::vector<NoteData> recordBendTake (QuirkstaveAudioProcessor& processor, RecordingDrain& drain)
{
    processor.recordArmed = true;
    processor.getTransportAndPreview ().start (0.0);
    juce::AudioBuffer<float> audio (2, 256);
    for (int b = 0; b < 42; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0);
        else if (b <= 40)
            midi.addEvent (juce::MidiMessage::pitchWheel (2, 8192 + (int) (1500.0 * std::sin (b * 0.9))), 0);
        else
            midi.addEvent (juce::MidiMessage::noteOff (2, 60), 0);
        audio.clear ();
        processor.processBlock (audio, midi);
    }
    drain.tick (juce::Time::getMillisecondCounter ());
    processor.recordArmed = false;
    return processor.getParts ().getMainSequence ().getNotesCopy ();
}

} // namespace quirkstave::test
