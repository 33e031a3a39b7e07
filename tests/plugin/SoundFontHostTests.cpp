#include "instruments/BuiltInInstruments.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchRecords.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/SoundFontFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quirkstave;
using quirkstave::test::PluginTestHost;
using quirkstave::test::SoundFontFixture;

namespace
{
double zeroCrossingHz (const juce::AudioBuffer<float>& audio, int from, int to, double rate)
{
    const float* x = audio.getReadPointer (0);
    double first = -1.0, last = -1.0;
    int count = 0;
    for (int i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
            first = first < 0.0 ? t : first;
            last = t;
            ++count;
        }
    return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}
} // namespace

TEST (SoundFontHost, TheBundlePlaysASketchNoteThroughTheFontAtItsPitchAndCurve)
{
    const auto font = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("quirkstave-host-" + juce::Uuid ().toString () + ".sf2");
    SoundFontFixture::single (SoundFontFixture::sine (100, 40, 44000, 69)).write (font);

    // One 2-beat note at the root; its curve reaches +2 semitones a tenth of the way in.
    juce::MemoryBlock sketch;
    {
        QuirkstaveAudioProcessor local;
        NoteData n;
        n.nn = 69;
        n.start = 0.0;
        n.len = 2.0;
        n.PP = {{0.0, 0.0}, {0.1, 2.0}, {1.0, 2.0}};
        local.getParts ().getMainSequence ().setNotes ({n});
        local.getParts ().getSketchSettings ().midiOutputMode = 0;
        local.setLoopRange (0.0, 4.0);
        local.setInstrumentMode (InstrumentMode::soundFont);
        juce::String error;
        ASSERT_TRUE (local.getParts ().getSoundFontPlayer ().loadFont (font, error)) << error;
        local.getStateInformation (sketch);
    }

    PluginTestHost host;
    juce::String error;
    ASSERT_TRUE (host.load (test::builtInstrumentBundle (), 48000.0, 256, error)) << error;
    auto* plugin = host.instance ();
    juce::MemoryBlock hostBlock;
    plugin->getStateInformation (hostBlock);
    const auto state = PluginTestHost::withProcessorState (hostBlock, sketch);
    plugin->setStateInformation (state.getData (), (int) state.getSize ());
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (100); // the font loads on the message thread

    for (auto* p : plugin->getParameters ())
        if (p->getName (100) == "Play Trigger")
            p->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> audio (2, 48000);
    for (int b = 0; b < 48000 / 256; ++b)
    {
        auto block = host.process ({});
        audio.copyFrom (0, b * 256, block.audio, 0, 0, 256);
    }
    font.deleteFile ();

    EXPECT_GT (audio.getMagnitude (0, 0, 48000), 0.05f) << "the note sounds";
    // At 120 bpm the note lasts the whole second; the first 4,800 samples hold the rising part.
    EXPECT_NEAR (zeroCrossingHz (audio, 12000, 47000, 48000.0), 440.0 * std::pow (2.0, 2.0 / 12.0), 0.5);
}

// A state naming a font of 60,000 preset zones over 60,000 instrument zones, none overlapping:
// the plug-in's own thread refuses it at once (it once spent a minute walking the pairs), and
// the plug-in plays on, silent and finite.
TEST (SoundFontHost, AStateNamingAFontOfZonesApartIsRefusedWithoutHoldingTheHost)
{
    const auto font = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("quirkstave-host-" + juce::Uuid ().toString () + ".sf2");
    SoundFontFixture::single (SoundFontFixture::sine (100, 40, 44000, 69)).write (font);
    juce::MemoryBlock sketch;
    {
        QuirkstaveAudioProcessor local;
        NoteData n;
        n.nn = 60;
        n.start = 0.0;
        n.len = 2.0;
        local.getParts ().getMainSequence ().setNotes ({n});
        local.setLoopRange (0.0, 4.0);
        local.setInstrumentMode (InstrumentMode::soundFont);
        juce::String error;
        ASSERT_TRUE (local.getParts ().getSoundFontPlayer ().loadFont (font, error)) << error;
        local.getStateInformation (sketch);
    }
    // The file the state names is now the hostile one.
    SoundFontFixture apart;
    apart.samples.push_back (SoundFontFixture::sine (100, 2, 44000, 60, false));
    SoundFontFixture::Instrument inst{"apart", {{{SoundFontFixture::range (test::genKeyRange, 1, 1)}, -1}}};
    SoundFontFixture::Preset preset{"apart", 0, 0, {{{SoundFontFixture::range (test::genKeyRange, 0, 0)}, -1}}};
    for (int i = 0; i < 60000; ++i)
    {
        inst.zones.push_back ({{}, 0});
        preset.zones.push_back ({{}, 0});
    }
    apart.instruments.push_back (inst);
    apart.presets.push_back (preset);
    apart.write (font);

    double started = 0.0;
    float peak = 0.0f;
    {
        PluginTestHost host;
        juce::String error;
        ASSERT_TRUE (host.load (test::builtInstrumentBundle (), 48000.0, 256, error)) << error;
        auto* plugin = host.instance ();
        juce::MemoryBlock hostBlock;
        plugin->getStateInformation (hostBlock);
        const auto state = PluginTestHost::withProcessorState (hostBlock, sketch);
        started = juce::Time::getMillisecondCounterHiRes ();
        plugin->setStateInformation (state.getData (), (int) state.getSize ());
        // The font loads on the plug-in's message thread, as a host would give it time to.
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (1500);

        for (auto* p : plugin->getParameters ())
            if (p->getName (100) == "Play Trigger")
                p->setValueNotifyingHost (1.0f);
        for (int b = 0; b < 40; ++b)
        {
            const auto block = host.process ({});
            for (int i = 0; i < 256; ++i)
            {
                ASSERT_TRUE (std::isfinite (block.audio.getSample (0, i)));
                peak = std::max (peak, std::abs (block.audio.getSample (0, i)));
            }
        }
    }
    // A liveness bound, not a speed goal: from the restore to the unload, which waits for the
    // load; the walk it guards took 51 s here.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes () - started, 20000.0) << "the restore held the host";
    font.deleteFile ();
    EXPECT_EQ (peak, 0.0f) << "no font, no sound";
}
