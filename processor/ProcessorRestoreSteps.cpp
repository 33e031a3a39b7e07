/*
 * Applies the parts of a restored sketch that belong on the message thread: theme, saved lists,
 * note naming, MIDI devices, hosted synth, generator and effects. runRestoreSteps takes a token
 * for each restore and either applies the steps at once or posts them, and applyRestoreSteps drops
 * any set whose token is no longer the newest. The two "After" methods work out which devices a
 * set of steps will leave open without opening anything, so they must follow the same rules as the
 * code that applies them.
 */
#include "appearance/Theme.h"
#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "processor/EditorHandOver.h"
#include "processor/FxChain.h"
#include "processor/HardwareMidiInput.h"
#include "processor/MidiBridgeOut.h"
#include "processor/ProcessorCore.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RestorePart.h"
#include "processor/SketchLists.h"

namespace quirkstave
{

void RestorePart::runRestoreSteps (std::shared_ptr<const RestoreSteps> steps)
{
    // Registered before the thread check, so the steps count as pending from here on, whether they
    // run now or later.
    const int token = pendingSteps.begin (restoreStepsToken, true, steps);
    if (threads::onMessageThreadOrNone ())
    {
        applyRestoreSteps (*steps, token);
        return;
    }
    // The processor may be deleted before the posted call runs. The weak reference then reads
    // null, while the captured shared pointer keeps the steps alive.
    juce::WeakReference<QuirkstaveAudioProcessor> weak (&processor);
    const bool posted = juce::MessageManager::callAsync (
        [weak, steps, token]
        {
            if (auto* p = weak.get ())
                p->core->restores->applyRestoreSteps (*steps, token);
        });
    if (! posted)
        pendingSteps.settle (token); // the message loop has ended: nothing will apply them
}

void RestorePart::applyRestoreSteps (const RestoreSteps& steps, int token)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // If restore 4 is posted and restore 5 begins before it runs, 4 stops here and changes
    // nothing.
    if (restoreStepsToken.load () != token)
        return; // a later restore replaced this one
    if (steps.theme != nullptr)
        Theme::get ().fromXml (*steps.theme); // the theme is the process's: every window follows
    {
        const juce::ScopedLock sl (processor.sketchDoc.viewStateLock);
        processor.getParts ().getSketchLists ().savedDesigns = steps.designs;
        processor.getParts ().getSketchLists ().savedExprGradients = steps.gradients;
        // Raised under the same lock as the lists, so whoever holds the lock sees the new count
        // and the new lists together.
        ++processor.core->handOver->sketchStateLoads; // an open window takes the lists again
    }
    processor.core->handOver->processorNaming = steps.naming;
    processor.core->handOver->processorNamingKey = steps.namingKey;
    for (auto& route : processor.getParts ().getSketchLists ().triggerModRoutes)
        route.ensureDefaultCurve ();

    // The standalone replaces its set of inputs, a plug-in only adds to it. midiInputsAfter
    // mirrors this choice, so change both together.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        processor.setEnabledMidiInputIds (steps.midiInputs);
    else
        for (const auto& kept : steps.midiInputs)
            if (const auto id = HardwareMidiInput::presentIdentifier (kept); id.isNotEmpty ())
                processor.setMidiInputEnabled (id, true); // a device that is not present stays closed
    processor.core->sketch.midiOutDev = steps.midiOutput;
    // An empty identifier leaves the current port as it is, and a port that is already in use is
    // not reopened.
    if (steps.midiOutput.isNotEmpty () && steps.midiOutput != processor.core->midiBridge->currentOutputId ())
        processor.core->midiBridge->openOutput (steps.midiOutput);

    // A null part means the sketch carries none, and what is loaded stays untouched.
    if (steps.hostedPlugin != nullptr)
        processor.core->synthHost->restoreStateXml (*steps.hostedPlugin);
    if (steps.generator != nullptr)
        processor.core->fxChain->readGeneratorXml (*steps.generator, processor.core->synthHost->getFormatManager (),
                                                   {});
    if (steps.fxChain != nullptr)
    {
        // The callback holds no plain pointer, so it does nothing if the processor has gone by the
        // time it is called.
        juce::WeakReference<QuirkstaveAudioProcessor> weak (&processor);
        processor.core->fxChain->readXml (*steps.fxChain, processor.core->synthHost->getFormatManager (),
                                          [weak]
                                          {
                                              if (auto* p = weak.get ())
                                                  p->updateReportedLatency ();
                                          });
    }
    pendingSteps.settle (token);
}

juce::StringArray RestorePart::midiInputsAfter (const RestoreSteps& steps) const
{
    // The standalone takes the sketch's list as it is; a plug-in opens the listed devices beside
    // the open ones, and the ones not present stay closed.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        return steps.midiInputs;
    // With A open and A, B and C listed, C not being present, the result is A and B.
    auto ids = processor.core->hardwareInput->getEnabledIds ();
    for (const auto& kept : steps.midiInputs)
        if (const auto id = HardwareMidiInput::presentIdentifier (kept); id.isNotEmpty ())
            ids.addIfNotAlreadyThere (id);
    return ids;
}

juce::String RestorePart::midiOutputAfter (const RestoreSteps& steps) const
{
    const auto current = processor.core->midiBridge->currentOutputId ();
    // The same two cases in which applyRestoreSteps opens nothing.
    if (steps.midiOutput.isEmpty () || steps.midiOutput == current)
        return current;
    // Opening closes the current port first; a device that is not present leaves none open.
    for (const auto& d : juce::MidiOutput::getAvailableDevices ())
        if (d.identifier == steps.midiOutput)
            return steps.midiOutput;
    return {};
}

} // namespace quirkstave
