/*
 * Follows a value from host automation of a mappable parameter to the target its mapping names: a
 * knob of the built-in synth, a parameter of a hosted instrument, or a parameter or the mix of an
 * effect slot. A mapping consists of a target number, a name and a slot, where slot -1 means the
 * instrument and target -2 means the mix of the slot. The cases set a mapping, move the parameter
 * through automate and read the target directly. They also check where a value must go nowhere: an
 * unsuitable instrument mode, a target out of range, a busy effect chain or a sketch being loaded.
 */
#include "hosting/SynthHost.h"
#include "instruments/BuiltInInstruments.h"
#include "processor/FxChain.h"
#include "processor/ProcessorParameters.h"
#include "processor/ProcessorParts.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/FakePluginInstance.h"

#include <cmath>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
/** Moves the parameter as host automation does. */
void automate (QuirkstaveAudioProcessor& p, int index, float value)
{
    // The value is normalised to 0 to 1; converting it to the range of the target is left to the
    // mapping.
    p.getMappableParameter (index)->setValueNotifyingHost (value);
}

// The host takes ownership, and the returned pointer is only for reading values. It is valid until
// the instrument is unloaded or replaced.
FakePluginInstance* loadFake (QuirkstaveAudioProcessor& p, int parameterCount)
{
    auto fake = std::make_unique<FakePluginInstance> (parameterCount);
    auto* raw = fake.get ();
    EXPECT_TRUE (p.getParts ().getSynthHost ().adoptInstance (std::move (fake)));
    return raw;
}

// The slot owns the effect, so the returned pointer is good only as long as the slot keeps it. The
// slot number must exist, as it is used as an index unchecked.
FakePluginInstance* putIntoFxSlot (QuirkstaveAudioProcessor& p, int slot, int parameterCount)
{
    auto fake = std::make_unique<FakePluginInstance> (parameterCount, "Fake Effect");
    auto* raw = fake.get ();
    auto& chain = p.getParts ().getFxChain ();
    // The lock is held while the slot changes, as automation reaches the effects under the same
    // lock.
    const juce::SpinLock::ScopedLockType sl (chain.lock);
    chain.slots[(std::size_t) slot].instance = std::move (fake);
    return raw;
}
} // namespace

TEST (MappedParameters, EveryBuiltInControlGetsItsConvertedValue)
{
    // One row is a control number, the normalised input, the value expected in the synth's own
    // unit and a function that reads it back.
    struct Case
    {
        int control;
        float x;
        double expected;
        double (*read) (const BuiltInSynth&);
    };
    // The cutoff runs exponentially from 20 to 20000, so 0.5 gives 20 * sqrt(1000), about 632.456.
    // Attack, decay and release lie on 32 * x * x: 0.25 gives 2, 0.5 gives 8 and 1 gives 32. The
    // times of the filter envelope lie on 4 * x * x.
    const Case cases[] = {
        {0, 0.5f, 20.0 * std::sqrt (1000.0), [] (const BuiltInSynth& s) { return s.getSettings ().cutoff.load (); }},
        {1, 0.25f, 0.25, [] (const BuiltInSynth& s) { return s.getSettings ().resonance.load (); }},
        {2, 0.5f, 8.0, [] (const BuiltInSynth& s) { return s.getSettings ().attack.load (); }},
        {3, 0.25f, 2.0, [] (const BuiltInSynth& s) { return s.getSettings ().decay.load (); }},
        {4, 0.5f, 0.5, [] (const BuiltInSynth& s) { return s.getSettings ().sustain.load (); }},
        {5, 1.0f, 32.0, [] (const BuiltInSynth& s) { return s.getSettings ().release.load (); }},
        {6, 0.5f, 50.0, [] (const BuiltInSynth& s) { return s.getSettings ().osc[0].detuneCents.load (); }},
        {7, 1.0f, 6.0, [] (const BuiltInSynth& s) { return (double) s.getLevelDb (); }},
        {8, 0.5f, 0.5, [] (const BuiltInSynth& s) { return s.getSettings ().macros[0].load (); }},
        {11, 0.75f, 0.75, [] (const BuiltInSynth& s) { return s.getSettings ().macros[3].load (); }},
        {12, 0.5f, 0.5, [] (const BuiltInSynth& s) { return s.getSettings ().glide.load (); }},
        {13, 0.25f, -2.0, [] (const BuiltInSynth& s) { return s.getSettings ().filterEnvAmount.load (); }},
        {14, 0.5f, 1.0, [] (const BuiltInSynth& s) { return s.getSettings ().filterEnvAttack.load (); }},
        {15, 0.5f, 1.0, [] (const BuiltInSynth& s) { return s.getSettings ().filterEnvDecay.load (); }},
        {16, 0.5f, 0.5, [] (const BuiltInSynth& s) { return s.getSettings ().filterEnvSustain.load (); }},
        {17, 1.0f, 4.0, [] (const BuiltInSynth& s) { return s.getSettings ().filterEnvRelease.load (); }},
        {18, 0.5f, 0.5, [] (const BuiltInSynth& s) { return s.getSettings ().velocityAmount.load (); }},
        {19, 0.5f, 1.5, [] (const BuiltInSynth& s) { return s.getSettings ().velocityToCutoff.load (); }},
    };
    QuirkstaveAudioProcessor p;
    p.setInstrumentMode (InstrumentMode::sampler); // the sampler plays; the synth still takes its knobs
    for (const auto& c : cases)
    {
        // The same parameter is mapped anew for each row, so a mapping that kept its former target
        // would fail the next row.
        p.setParamMapping (20, c.control, "Knob", -1);
        automate (p, 20, c.x);
        EXPECT_NEAR (c.read (p.getParts ().getBuiltInSynth ()), c.expected, 1.0e-4) << "control " << c.control;
    }
}

TEST (MappedParameters, DefaultMappingsNameTheKnobsAndDriveTheSynth)
{
    QuirkstaveAudioProcessor p;
    p.setParamMapping (40, -2, "Mix 1", 0); // FX mix mappings stay through a reset
    p.resetParamMappings ();
    EXPECT_EQ (p.getMappableParameter (0)->getName (100), "Cutoff");
    EXPECT_EQ (p.getMappableParameter (6)->getName (100), "Detune");
    EXPECT_EQ (p.getMappableParameter (14)->getName (100), "Vel > Cutoff");
    // The defaults end before this parameter, so it shows its fallback name, which counts from 1:
    // index 15 is Param 16.
    EXPECT_EQ (p.getMappableParameter (15)->getName (100), "Param 16");
    EXPECT_EQ (p.getMappableParameter (40)->getHostedParam (), -2);

    p.setInstrumentMode (InstrumentMode::synth);
    automate (p, 0, 0.5f);
    EXPECT_NEAR (p.getParts ().getBuiltInSynth ().getSettings ().cutoff.load (), 632.456, 1.0e-3);
    automate (p, 7, 1.0f);
    EXPECT_FLOAT_EQ (p.getParts ().getBuiltInSynth ().getLevelDb (), 6.0f);

    p.clearParamMapping (0);
    EXPECT_EQ (p.getMappableParameter (0)->getName (100), "Param 1");
    // Were the mapping still in place, 0 would take the cutoff down to 20.
    automate (p, 0, 0.0f);
    EXPECT_NEAR (p.getParts ().getBuiltInSynth ().getSettings ().cutoff.load (), 632.456, 1.0e-3) << "no longer mapped";
}

TEST (MappedParameters, HostAutomationOfParam7ReachesTheSynthKnobOrTheHostedParameter)
{
    QuirkstaveAudioProcessor p;
    p.setInstrumentMode (InstrumentMode::hostedPlugin);
    p.setParamMapping (6, 6, "Detune", -1);
    // With this mapping 0.3 means 30 cents, so a detune that still reads 25 shows the value went
    // nowhere.
    automate (p, 6, 0.3f);
    EXPECT_DOUBLE_EQ (p.getParts ().getBuiltInSynth ().getSettings ().osc[0].detuneCents.load (), 25.0)
        << "no built-in instrument selected and nothing hosted";
    p.setInstrumentMode (InstrumentMode::synth);
    // The same 0.3 again: it is passed on even though the parameter already stands at that value.
    automate (p, 6, 0.3f);
    EXPECT_NEAR (p.getParts ().getBuiltInSynth ().getSettings ().osc[0].detuneCents.load (), 30.0, 1.0e-4);

    auto* fake = loadFake (p, 3);
    p.setParamMapping (6, 2, "Fake 3", -1);
    automate (p, 6, 0.75f);
    EXPECT_FLOAT_EQ (fake->valueOf (2), 0.75f);
    EXPECT_NEAR (p.getParts ().getBuiltInSynth ().getSettings ().osc[0].detuneCents.load (), 30.0, 1.0e-4)
        << "a hosted instrument takes the value instead of the synth";

    // Target 5 lies beyond the three parameters of the fake. Parameter 2 has to keep its 0.75 and
    // the other two their 0.
    p.setParamMapping (6, 5, "Beyond", -1);
    automate (p, 6, 0.1f);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ (fake->valueOf (i), i == 2 ? 0.75f : 0.0f) << "parameter 5 of 3 does nothing";

    // This destroys the fake, so the raw pointer must not be used from here on.
    p.getParts ().getSynthHost ().unloadPlugin ();
    p.setParamMapping (6, 2, "Fake 3", -1);
    automate (p, 6, 0.2f); // must not touch the freed instance
    EXPECT_FALSE (p.getParts ().getSynthHost ().hasPushTarget ());
}

TEST (MappedParameters, EffectParametersAndMixesOfTheFxSlots)
{
    QuirkstaveAudioProcessor p;
    auto* effect = putIntoFxSlot (p, 1, 4);
    // Target 3 is the last of the four parameters, counted from 0, and the final argument names
    // slot 1.
    p.setParamMapping (9, 3, "Effect 4", 1);
    automate (p, 9, 0.6f);
    EXPECT_FLOAT_EQ (effect->valueOf (3), 0.6f);

    {
        // This thread holds the lock itself and the spin lock is not re-entrant, so automation
        // that waited for it would hang here. It has to try once and give the value up.
        const juce::SpinLock::ScopedLockType busy (p.getParts ().getFxChain ().lock);
        automate (p, 9, 0.1f);
    }
    EXPECT_FLOAT_EQ (effect->valueOf (3), 0.6f) << "dropped while the chain is being changed";

    p.setParamMapping (10, -2, "Mix 3", 2);
    automate (p, 10, 0.4f);
    EXPECT_FLOAT_EQ (p.getParts ().getFxChain ().slots[2].mix.load (), 0.4f);
    p.setParamMapping (11, -2, "Mix 5", 4);
    automate (p, 11, 0.2f); // no slot 4: nothing, and nothing out of bounds
    // All slots are checked, because a wrong index could have landed on any of them. The 0.4 set
    // above cannot be mistaken for 0.2.
    for (auto& slot : p.getParts ().getFxChain ().slots)
        EXPECT_NE (slot.mix.load (), 0.2f);
}

TEST (MappedParameters, ASketchLoadRestoresMappingsWithoutDrivingTheirTargets)
{
    QuirkstaveAudioProcessor source;
    source.setInstrumentMode (InstrumentMode::hostedPlugin); // its automation reaches no synth
    source.setParamMapping (3, 0, "Cutoff", -1);
    source.setParamMapping (5, -2, "Mix 1", 0); // not stored
    automate (source, 3, 0.25f);
    const auto saved = stateOf (source);

    QuirkstaveAudioProcessor p;
    // The synth is selected before the load so that a value pushed during it would show: 0.25
    // would move the cutoff to about 112 instead of leaving it at 20000.
    p.setInstrumentMode (InstrumentMode::synth);
    // The saved sketch has no mapping for parameter 8, so this one shows what a load does to
    // parameters it does not mention.
    p.setParamMapping (8, 1, "Stale", -1);
    p.setStateInformation (saved.getData (), (int) saved.getSize ());
    auto* restored = p.getMappableParameter (3);
    EXPECT_EQ (restored->getName (100), "Cutoff");
    EXPECT_EQ (restored->getHostedParam (), 0);
    EXPECT_EQ (restored->getFxSlot (), -1);
    EXPECT_NEAR (restored->get (), 0.25f, 1.0e-4);
    EXPECT_DOUBLE_EQ (p.getParts ().getBuiltInSynth ().getSettings ().cutoff.load (), 20000.0)
        << "the load pushed nothing";
    EXPECT_FALSE (p.getMappableParameter (5)->isMapped ());
    EXPECT_EQ (p.getMappableParameter (8)->getHostedParam (), 1)
        << "a parameter the sketch does not name keeps its own";
    // Selected again because the sketch was saved in hosted plug-in mode, in which automation does
    // not reach the synth.
    p.setInstrumentMode (InstrumentMode::synth);
    automate (p, 3, 0.5f);
    EXPECT_NEAR (p.getParts ().getBuiltInSynth ().getSettings ().cutoff.load (), 632.456, 1.0e-3);
}

TEST (MappedParameters, AMappedParameterWithoutATargetNameIsLabelledByItsNumber)
{
    QuirkstaveAudioProcessor p;
    p.setParamMapping (3, 0, "", -1);
    EXPECT_EQ (parameterLaneLabel (p, 3), "Param 4") << "a mapped parameter with an empty name";
    EXPECT_EQ (parameterLaneLabel (p, 5), "") << "an unmapped one";
    // An index of 128 gives an empty label, the same as an unmapped parameter.
    EXPECT_EQ (parameterLaneLabel (p, 128), "");
}
