#include "processor/QuirkstaveAudioProcessor.h"
#include "model/ThreadContract.h"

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
    savedDesigns = steps.designs;
    savedExprGradients = steps.gradients;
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

bool QuirkstaveAudioProcessor::synthPatchDiffers (const juce::XmlElement& saved) const
{
    // The synth's own writer names what its patch is made of; a sketch that holds the same again
    // (a host restoring what it just saved) needs no rebuild under the processing lock.
    juce::XmlElement live (saved.getTagName ());
    builtInSynth.writeParamsXml (live);
    for (int i = 0; i < live.getNumAttributes (); ++i)
        if (saved.getStringAttribute (live.getAttributeName (i), "\x01") != live.getAttributeValue (i))
            return true;
    for (const auto* child : live.getChildIterator ())
    {
        const auto* restored = saved.getChildByName (child->getTagName ());
        if (restored == nullptr || ! restored->isEquivalentTo (child, false))
            return true;
    }
    return false;
}

juce::StringArray QuirkstaveAudioProcessor::midiInputsAfter (const RestoreSteps& steps) const
{
    // The standalone takes the sketch's list as it is; a plug-in opens the listed devices beside
    // the open ones, and the ones not present stay closed.
    if (wrapperType == wrapperType_Standalone)
        return steps.midiInputs;
    auto ids = enabledMidiInputs;
    for (const auto& id : steps.midiInputs)
        if (isMidiInputPresent (id))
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
