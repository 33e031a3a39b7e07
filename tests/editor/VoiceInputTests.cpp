#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace quirkstave;

namespace
{
// Sings a 440 Hz tone into a plug-in's recorder as the block would, and waits for the analysis.
void sing (QuirkstaveAudioProcessor& p, double seconds)
{
    std::vector<float> x ((size_t) (seconds * 48000.0));
    for (size_t i = 0; i < x.size (); ++i)
        x[i] = 0.4f * (float) std::sin (2.0 * M_PI * 440.0 * (double) i / 48000.0);
    for (size_t i = 0; i + 512 <= x.size (); i += 512)
    {
        const float* channels[] = {x.data () + i};
        p.getInputRecorder ().processPluginInput (channels, 1, 512);
    }
    // Every sample fed is analysed: wait for the frame that ends within the last hop.
    auto& recorder = p.getInputRecorder ();
    const auto target = recorder.inputSampleCount.load () - recorder.tracker.getHop ();
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (5);
    while (recorder.newestFrameEnd.load () < target && std::chrono::steady_clock::now () < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
}
} // namespace

TEST (VoiceInput, APluginsVoiceInputPlaysNotesUntilSwitchedOff)
{
    QuirkstaveAudioProcessor p; // a plug-in: its prepare arms the recorder
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    QuirkstaveAudioProcessorEditor editor (p);
    auto& engine = p.getVoiceEngine ();

    sing (p, 0.3);
    EXPECT_EQ (engine.getCurrentNote (), -1) << "voice input off: frames reach no engine";
    EXPECT_NEAR (editor.getLastVoicePitch (), 69.0f, 0.05f) << "but the pitch is still shown";

    editor.checkVoiceInput (true, false);
    EXPECT_TRUE (editor.isVoiceInputOn ());
    EXPECT_TRUE (editor.isVoicePreviewOn ());
    EXPECT_EQ (engine.getFramePeriodMs (), p.getInputRecorder ().tracker.getHop () * 1000.0 / 48000.0)
        << "the engine counts frames at the hop the tracker runs";
    sing (p, 0.5);
    EXPECT_EQ (engine.getCurrentNote (), 69) << "A4 sung, A4 played";

    editor.checkVoiceInput (false, false);
    EXPECT_EQ (engine.getCurrentNote (), -1) << "switching off releases the note";
    sing (p, 0.3);
    EXPECT_EQ (engine.getCurrentNote (), -1);

    editor.setVoiceInputActive (true);
    editor.setVoiceInputActive (true); // twice: the listener is replaced, nothing dangles
    sing (p, 0.5);
    EXPECT_EQ (engine.getCurrentNote (), 69);
    editor.releaseVoiceNote ();
    EXPECT_EQ (engine.getCurrentNote (), -1);
    editor.releaseVoiceNote (); // nothing sounds: nothing is sent
}
