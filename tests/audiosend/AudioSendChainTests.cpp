// The Audio Send bundle and our instrument's bundle in one host process, as a DAW holds them on a
// mic track and an instrument track: what the send hears comes out of the instrument as its voice
// note, once the instrument's mic button is pressed.
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/ScreenText.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

using namespace quirkstave;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int busIndex = 6; // "G": the bundle test has "H"

void pump (int milliseconds)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (milliseconds);
}

/** A sung A3: a steady 220 Hz sine, one host block at a time, on both channels. */
struct SungTone
{
    juce::AudioBuffer<float> next ()
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = 0.4f * (float) std::sin (2.0 * M_PI * 220.0 * (double) (sample++) / rate);
            block.setSample (0, i, x);
            block.setSample (1, i, x);
        }
        return block;
    }
    juce::int64 sample = 0;
};

/** The first note-on in a block's MIDI out, or nothing. */
std::optional<int> noteOnIn (const juce::MidiBuffer& midi)
{
    for (const auto m : midi)
        if (const auto msg = m.getMessage (); msg.isNoteOn ())
            return msg.getNoteNumber ();
    return std::nullopt;
}
} // namespace

TEST (AudioSendChainWindow, ASungToneSentOnTheInstancesBusLeavesItAsTheVoiceNote)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    if (! test::screenToolsPresent ())
        GTEST_SKIP () << "needs xdotool, ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui;
    test::makeXErrorsLenient ();

    // The instrument's project: a sketch that listens on the bus, so no output-mode question covers
    // the header. Our own processor writes it, and our own editor of the same size says where the
    // hosted one puts its mic button.
    // The plug-in reads the settings this process writes: no What's New over the window.
    AppSettings::instance ().showWhatsNewOnStartup = false;
    ASSERT_TRUE (AppSettings::instance ().save ());
    QuirkstaveAudioProcessor own;
    own.setVoiceBus (busIndex);
    juce::MemoryBlock sketch;
    own.getStateInformation (sketch);

    test::PluginTestHost instrument, send;
    juce::String error;
    ASSERT_TRUE (instrument.load (test::builtInstrumentBundle (), rate, blockSize, error)) << error;
    ASSERT_TRUE (
        send.load (test::builtInstrumentBundle ().getParentDirectory ().getChildFile ("Quirkstave Audio Send.vst3"),
                   rate, blockSize, error))
        << error;
    {
        juce::MemoryBlock hostState;
        instrument.instance ()->getStateInformation (hostState);
        const auto project = test::PluginTestHost::withProcessorState (hostState, sketch);
        ASSERT_GT (project.getSize (), 0u);
        instrument.instance ()->setStateInformation (project.getData (), (int) project.getSize ());
    }
    {
        juce::MemoryBlock hostState;
        send.instance ()->getStateInformation (hostState);
        juce::XmlElement xml ("QuirkstaveFX");
        xml.setAttribute ("bus", busIndex);
        juce::MemoryBlock ownState;
        juce::AudioProcessor::copyXmlToBinary (xml, ownState);
        const auto track = test::PluginTestHost::withProcessorState (hostState, ownState);
        ASSERT_GT (track.getSize (), 0u);
        send.instance ()->setStateInformation (track.getData (), (int) track.getSize ());
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (instrument.instance ()->createEditorIfNeeded ());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);
    pump (500);

    SungTone tone;
    std::optional<int> played;
    const auto singFor = [&] (int milliseconds)
    {
        played.reset ();
        const auto end = juce::Time::getMillisecondCounter () + (juce::uint32) milliseconds;
        while (! played && juce::Time::getMillisecondCounter () < end)
        {
            send.process (tone.next (), {});
            played = noteOnIn (instrument.process ({}).midi);
            pump (2); // about the blocks' own pace, so the analysis keeps up
        }
    };

    singFor (1500);
    EXPECT_FALSE (played.has_value ()) << "voice input is off until the mic button is pressed";

    QuirkstaveAudioProcessorEditor layout (own);
    layout.setSize (editor->getWidth (), editor->getHeight ());
    {
        // The header makes room for the product mark once it has painted it.
        juce::Image picture (juce::Image::ARGB, layout.getWidth (), layout.getHeight (), true);
        juce::Graphics g (picture);
        layout.paintEntireComponent (g, true);
    }
    pump (100);
    const auto& mic = layout.getHeader ().micButton;
    const auto micCentre =
        editor->getScreenPosition () + layout.getLocalArea (&mic, mic.getLocalBounds ()).getCentre ();
    // The pointer there in a run of its own, then the click, the host's loop turning around each.
    screen.setPace (300, 300);
    ASSERT_TRUE (screen.click (juce::Desktop::getInstance ().getDisplays ().logicalToPhysical (micCentre)));

    singFor (30000);
    ASSERT_TRUE (played.has_value ()) << "the sung tone reached the instance's voice input and left as a note";
    EXPECT_EQ (*played, 57) << "A3 sung, A3 played";

    editor->setVisible (false);
    editor->removeFromDesktop ();
    pump (80);
    editor.reset ();
}
