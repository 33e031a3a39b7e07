/*
 * Supplies the processor with a copy of its preferences, the model's hook functions, a raised
 * process priority and the two metronome clicks, which are computed rather than read from files.
 */
#include "processor/ProcessorServices.h"
#include "model/LayerGroupRefit.h"
#include "model/LayerRendering.h"
#include "model/ModelHooks.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace quirkstave
{

namespace services
{
ProcessorPreferences processorPreferences ()
{
    const auto& settings = AppSettings::instance ();
    ProcessorPreferences prefs;
    prefs.clapNoteExpressions = settings.clapNoteExpressions;
    // Values outside the range are pulled to its nearest end: 5 becomes 2 and -1 becomes 0.
    prefs.previewsToMidiOut = juce::jlimit (0, 2, settings.previewsToMidiOut);
    prefs.recordOffsetMs = settings.recordOffsetMs;
    prefs.highSampleCapture = settings.mpeHighSampleRecording;
    return prefs;
}

void installModelHooks ()
{
    quirkstave::setLayerRegenerator (&quirkstave::regenerateExpressionLayer);
    quirkstave::setNotePositionsFunction (&quirkstave::notePositionsInSelection);
}
void raiseProcessPriorityOnce ()
{
    // The static's initialiser runs on the first call only, even when several threads arrive
    // together.
    static const bool once = []
    {
        juce::Process::setPriority (juce::Process::HighPriority);
        return true;
    }();
    juce::ignoreUnused (once);
}

namespace
{
juce::MemoryBlock makeClickWav (bool accent)
{
    // 16-bit mono at 44100 Hz: 44 header bytes and 4586 samples make 9216 bytes.
    constexpr int numSamples = 4586;
    juce::AudioBuffer<float> click (1, numSamples);
    const double freq = accent ? 2000.0 : 1500.0;
    // A decaying sine: the peak level of 0.8 has fallen to about 0.29 at sample 300 and to
    // practically nothing at the last, so the click ends without a step.
    for (int i = 0; i < numSamples; ++i)
        click.setSample (
            0, i,
            (float) (std::sin (juce::MathConstants<double>::twoPi * freq * i / 44100.0) * std::exp (-i / 300.0) * 0.8));
    juce::MemoryBlock data;
    {
        // The inner scope destroys the writer, and with it the stream, so the WAV is complete in
        // data before it is returned.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (data, false), 44100.0, 1, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (click, 0, numSamples);
    }
    return data;
}
} // namespace

const juce::MemoryBlock& clickWavData (bool accent)
{
    // The first call renders both clicks, whichever was asked for; later calls return references
    // to the same blocks.
    static const juce::MemoryBlock accentData = makeClickWav (true), normalData = makeClickWav (false);
    return accent ? accentData : normalData;
}
} // namespace services

} // namespace quirkstave
