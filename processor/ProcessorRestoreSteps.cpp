#include "appearance/Theme.h"
#include "model/ThreadContract.h"
#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

void QuirkstaveAudioProcessor::runRestoreSteps (std::shared_ptr<const RestoreSteps> steps)
{
    const int token = pendingSteps.begin (restoreStepsToken, true, steps);
    if (threads::onMessageThreadOrNone ())
    {
        applyRestoreSteps (*steps, token);
        return;
    }
    juce::WeakReference<QuirkstaveAudioProcessor> weak (this);
    const bool posted = juce::MessageManager::callAsync (
        [weak, steps, token]
        {
            if (auto* p = weak.get ())
                p->applyRestoreSteps (*steps, token);
        });
    if (! posted)
        pendingSteps.settle (token); // the message loop has ended: nothing will apply them
}

void QuirkstaveAudioProcessor::applyRestoreSteps (const RestoreSteps& steps, int token)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (restoreStepsToken.load () != token)
        return; // a later restore replaced this one
    if (steps.theme != nullptr)
        Theme::get ().fromXml (*steps.theme); // the theme is the process's: every window follows
    {
        const juce::ScopedLock sl (sketchDoc.viewStateLock);
        savedDesigns = steps.designs;
        savedExprGradients = steps.gradients;
        ++sketchStateLoads; // an open window takes the lists again
    }
    for (auto& route : triggerModRoutes)
        route.ensureDefaultCurve ();

    if (wrapperType == wrapperType_Standalone)
        setEnabledMidiInputIds (steps.midiInputs);
    else
        for (const auto& id : steps.midiInputs)
            setMidiInputEnabled (id, true); // a device that is not present stays closed
    sketch.midiOutDev = steps.midiOutput;
    if (steps.midiOutput.isNotEmpty () && steps.midiOutput != midiBridge->currentOutputId ())
        midiBridge->openOutput (steps.midiOutput);

    if (steps.hostedPlugin != nullptr)
        synthHost.restoreStateXml (*steps.hostedPlugin);
    if (steps.generator != nullptr)
        fxChain.readGeneratorXml (*steps.generator, synthHost.getFormatManager (), {});
    if (steps.fxChain != nullptr)
    {
        juce::WeakReference<QuirkstaveAudioProcessor> weak (this);
        fxChain.readXml (*steps.fxChain, synthHost.getFormatManager (),
                         [weak]
                         {
                             if (auto* p = weak.get ())
                                 p->updateReportedLatency ();
                         });
    }
    pendingSteps.settle (token);
}

juce::StringArray QuirkstaveAudioProcessor::midiInputsAfter (const RestoreSteps& steps) const
{
    // The standalone takes the sketch's list as it is; a plug-in opens the listed devices beside
    // the open ones, and the ones not present stay closed.
    if (wrapperType == wrapperType_Standalone)
        return steps.midiInputs;
    auto ids = hardwareInput.getEnabledIds ();
    for (const auto& id : steps.midiInputs)
        if (HardwareMidiInput::isPresent (id))
            ids.addIfNotAlreadyThere (id);
    return ids;
}

juce::String QuirkstaveAudioProcessor::midiOutputAfter (const RestoreSteps& steps) const
{
    const auto current = midiBridge->currentOutputId ();
    if (steps.midiOutput.isEmpty () || steps.midiOutput == current)
        return current;
    // Opening closes the current port first; a device that is not present leaves none open.
    for (const auto& d : juce::MidiOutput::getAvailableDevices ())
        if (d.identifier == steps.midiOutput)
            return steps.midiOutput;
    return {};
}

} // namespace quirkstave
