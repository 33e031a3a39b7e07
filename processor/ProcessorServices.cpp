#include "processor/ProcessorServices.h"
#include "model/LayerGroupRefit.h"
#include "model/LayerRendering.h"
#include "model/ModelHooks.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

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
    prefs.previewsToMidiOut = juce::jlimit (0, 2, settings.previewsToMidiOut);
    prefs.recordOffsetMs = settings.recordOffsetMs;
    return prefs;
}

void installModelHooks ()
{
    quirkstave::setLayerRegenerator (&quirkstave::regenerateExpressionLayer);
    quirkstave::setNotePositionsFunction (&quirkstave::notePositionsInSelection);
}
void raiseProcessPriorityOnce ()
{
    static const bool once = []
    {
        juce::Process::setPriority (juce::Process::HighPriority);
        return true;
    }();
    juce::ignoreUnused (once);
}

int recommendedUiScaleFor (double widthMm, double heightMm, juce::Rectangle<int> totalArea,
                           juce::Rectangle<int> userArea) noexcept
{
    if (userArea.getWidth () < 200 || userArea.getHeight () < 200)
        return 100;
    double factor = 1.0;
    if (widthMm >= 100.0 && heightMm >= 60.0 && totalArea.getWidth () >= 200)
    {
        const double mmPerPixel = widthMm / totalArea.getWidth ();
        if (mmPerPixel > 0.05 && mmPerPixel < 1.5)
        {
            const double inches = std::sqrt (widthMm * widthMm + heightMm * heightMm) / 25.4;
            const double distance = inches <= 17.5 ? 550.0 : (inches <= 34.0 ? 650.0 : 900.0);
            factor = (0.3 / mmPerPixel) * (distance / 650.0);
        }
    }
    const int candidate = (int) std::lround (factor * 4.0) * 25;
    const double fit = juce::jmin ((userArea.getHeight () - 40) / 600.0, userArea.getWidth () / 960.0) + 1.0e-6;
    if (candidate < 100)
        return 100;
    int percent = juce::jmin (candidate, 200);
    while (percent > 100 && percent / 100.0 > fit)
        percent -= 25;
    return percent;
}

int recommendedUiScalePercent ()
{
    if (! juce::MessageManager::existsAndIsCurrentThread ())
        return 100;
    const auto* main = juce::Desktop::getInstance ().getDisplays ().getPrimaryDisplay ();
    if (main == nullptr)
        return 100;
    // X11 reports no physical size through JUCE; the display's dots per inch stand in for it.
    double widthMm = 0.0, heightMm = 0.0;
    if (main->dpi > 1.0)
    {
        const double physicalPerLogical = main->scale / main->dpi * 25.4;
        widthMm = main->totalArea.getWidth () * physicalPerLogical;
        heightMm = main->totalArea.getHeight () * physicalPerLogical;
    }
    return recommendedUiScaleFor (widthMm, heightMm, main->totalArea, main->userArea);
}

const juce::Displays::Display* displayUnderMouse ()
{
    if (! juce::MessageManager::existsAndIsCurrentThread ())
        return nullptr;
    auto& desktop = juce::Desktop::getInstance ();
    const auto& displays = desktop.getDisplays ();
    const auto mouse = desktop.getMainMouseSource ().getScreenPosition ().roundToInt ();
    for (const auto& d : displays.displays)
        if (d.totalArea.contains (mouse))
            return &d;
    return displays.getPrimaryDisplay ();
}

std::optional<juce::Rectangle<int>> displayUnderMouseArea ()
{
    if (const auto* d = displayUnderMouse ())
        return d->userArea;
    return std::nullopt;
}

void applyStandaloneUiScale (int percent)
{
    auto& settings = AppSettings::instance ();
    settings.pluginContext = false;
    if (! settings.uiScaleChosen)
        settings.uiScale = percent;
}

void applyPluginUiScale (int fit, int defaultPercent)
{
    auto& settings = AppSettings::instance ();
    settings.pluginContext = true;
    settings.uiScaleFit = fit;
    settings.uiScaleDefault = defaultPercent;
}

namespace
{
juce::MemoryBlock makeClickWav (bool accent)
{
    // 16-bit mono at 44100 Hz: 44 header bytes and 4586 samples make 9216 bytes.
    constexpr int numSamples = 4586;
    juce::AudioBuffer<float> click (1, numSamples);
    const double freq = accent ? 2000.0 : 1500.0;
    for (int i = 0; i < numSamples; ++i)
        click.setSample (
            0, i,
            (float) (std::sin (juce::MathConstants<double>::twoPi * freq * i / 44100.0) * std::exp (-i / 300.0) * 0.8));
    juce::MemoryBlock data;
    {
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
    static const juce::MemoryBlock accentData = makeClickWav (true), normalData = makeClickWav (false);
    return accent ? accentData : normalData;
}
} // namespace services

} // namespace quirkstave
