#include "hosting/SynthHost.h"
#include "model/ThreadContract.h"
#include "processor/FxChain.h"
#include "processor/InstrumentPart.h"
#include "processor/ProcessorCore.h"
#include "processor/ProcessorParameters.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SavedStateWatch.h"

#include <cmath>

namespace quirkstave
{

namespace
{
struct DefaultMapping
{
    int control;
    const char* name;
};

constexpr DefaultMapping defaultMappings[] = {
    {0, "Cutoff"},   {1, "Resonance"}, {2, "Attack"}, {3, "Decay"},      {4, "Sustain"},
    {5, "Release"},  {6, "Detune"},    {7, "Level"},  {8, "Macro 1"},    {9, "Macro 2"},
    {10, "Macro 3"}, {11, "Macro 4"},  {12, "Glide"}, {18, "Vel Range"}, {19, "Vel > Cutoff"},
};

// Built-in synth control 0..19 of a mapped parameter, with the value 0..1 converted to the control's own
// range. Any thread: the synth's mapped setters store single values.
void applyBuiltInSynthControl (BuiltInSynth& synth, int control, float value) noexcept
{
    const double x = value;
    switch (control)
    {
        case 0:
            synth.setFilterCutoff (20.0 * std::pow (1000.0, x));
            break;
        case 1:
            synth.setFilterResonance (x);
            break;
        case 2:
            synth.setAttack (32.0 * x * x);
            break;
        case 3:
            synth.setDecay (32.0 * x * x);
            break;
        case 4:
            synth.setSustain (x);
            break;
        case 5:
            synth.setRelease (32.0 * x * x);
            break;
        case 6:
            synth.setDetune (100.0 * x, 0);
            break;
        case 7:
            synth.setLevel (66.0f * value - 60.0f);
            break;
        case 8:
        case 9:
        case 10:
        case 11:
            synth.setMacro (control - 8, x);
            break;
        case 12:
            synth.setGlide (2.0 * x * x);
            break;
        case 13:
            synth.setFilterEnvAmount (4.0 * (2.0 * x - 1.0));
            break;
        case 14:
            synth.setFilterEnvAttack (4.0 * x * x);
            break;
        case 15:
            synth.setFilterEnvDecay (4.0 * x * x);
            break;
        case 16:
            synth.setFilterEnvSustain (x);
            break;
        case 17:
            synth.setFilterEnvRelease (4.0 * x * x);
            break;
        case 18:
            synth.setVelocityAmount (x);
            break;
        case 19:
            synth.setVelocityToCutoff (3.0 * x);
            break;
        default:
            break;
    }
}
} // namespace

void ProcessorCore::notifyMappingChanged (MappableParameter& parameter)
{
    auto& asParameter = static_cast<juce::AudioProcessorParameter&> (parameter);
    asParameter.sendValueChangedMessageToListeners (asParameter.getValue ());
    owner.updateHostDisplay (juce::AudioProcessor::ChangeDetails ().withParameterInfoChanged (true));
}

// Maps "Param index + 1" onto a target (see MappableParameter) and tells the host its new name. An index outside
// 0..127 does nothing. Message thread.
void QuirkstaveAudioProcessor::setParamMapping (int index, int hostedParam, const juce::String& name, int fxSlot)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (auto* parameter = getMappableParameter (index))
    {
        parameter->setMapping (hostedParam, name, fxSlot);
        core->notifyMappingChanged (*parameter);
    }
}

void QuirkstaveAudioProcessor::clearParamMapping (int index)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (auto* parameter = getMappableParameter (index))
    {
        parameter->clearMapping ();
        core->notifyMappingChanged (*parameter);
    }
}

// Clears every mapping but the FX mixes and installs the fifteen built-in synth defaults. Message thread.
void QuirkstaveAudioProcessor::resetParamMappings ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    for (auto* parameter : core->mappable)
        if (parameter != nullptr && parameter->isMapped ())
            parameter->clearMapping ();
    for (int i = 0; i < (int) std::size (defaultMappings); ++i)
        setParamMapping (i, defaultMappings[i].control, defaultMappings[i].name, -1);
}

// Pushes a value 0..1 to the parameter's target. Any thread (host automation, the audio thread's lanes); never
// waits: a value for an effect finds the chain busy and is dropped.
void QuirkstaveAudioProcessor::applyMappedParameter (int index, float value) noexcept
{
    auto* parameter = getMappableParameter (index);
    if (parameter == nullptr)
        return;
    const auto [hosted, slot] = parameter->getTarget ();
    if (hosted == -1 || hosted < -2 || ! std::isfinite (value))
        return;

    if (slot < 0)
    {
        if (hosted < 0)
            return;
        // The host's unload clears what pushes reach before the instance goes (see SynthHost).
        if (core->synthHost->hasPushTarget ())
        {
            core->synthHost->setHostedParameter (hosted, value);
            return;
        }
        if (core->instrumentMode.load () != InstrumentMode::hostedPlugin)
        {
            applyBuiltInSynthControl (core->instruments->builtInSynth, hosted, value);
            core->savedStateWatch->noteParameterMove ();
        }
        return;
    }

    if (hosted == -2)
    {
        if (slot < FxChain::numSlots)
            core->fxChain->slots[(std::size_t) slot].mix.exchange (juce::jlimit (0.0f, 1.0f, value));
        return;
    }

    // The mixer may be changing the chain: a value that finds the lock busy is dropped, never waited for.
    if (! core->fxChain->lock.tryEnter ())
        return;
    if (slot < FxChain::numSlots)
        if (auto* instance = core->fxChain->slots[(std::size_t) slot].instance.get ())
        {
            const auto& params = instance->getParameters ();
            if (hosted < params.size ())
                params[hosted]->setValue (value);
        }
    core->fxChain->lock.exit ();
}

juce::String parameterLaneLabel (const QuirkstaveAudioProcessor& processor, int parameterIndex)
{
    if (auto* parameter = processor.getMappableParameter (parameterIndex);
        parameter != nullptr && parameter->isMapped ())
    {
        // A target without a name still needs a label, or the lane chooser would leave it out.
        const auto name = parameter->getMappedName ();
        return name.isNotEmpty () ? name : "Param " + juce::String (parameterIndex + 1);
    }
    return {};
}

} // namespace quirkstave
