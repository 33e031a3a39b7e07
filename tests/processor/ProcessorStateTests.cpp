#include "processor/ProcessorState.h"
#include "tests/processor/ProcessorTestSupport.h"

using Edition = QuirkstaveAudioProcessor::Edition;

namespace
{
juce::MemoryBlock stateOf (QuirkstaveAudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

juce::MemoryBlock sketchWith (const juce::String& xmlText)
{
    auto xml = juce::parseXML (xmlText);
    juce::MemoryBlock b;
    juce::AudioProcessor::copyXmlToBinary (*xml, b);
    return b;
}
} // namespace

TEST (ProcessorState, RoundTripIsByteIdenticalAndCarriesTheSettings)
{
    QuirkstaveAudioProcessor a;
    auto& s = a.getSketchSettings();
    s.midiOutputMode = 1;
    s.monoBendRange = 24;
    s.multiChannelOut = true;
    a.setLoopRange (2.0, 10.0);
    a.getVoiceEngine().routes[1].on = false;
    a.voiceRouteTexts.slots = "a,b";
    a.getFxChain().masterGain = 0.5f;
    std::vector<quirkstave::NoteData> notes (3);
    for (int i = 0; i < 3; ++i)
    {
        notes[(size_t) i].nn = 60 + i;
        notes[(size_t) i].start = i;
        notes[(size_t) i].PP = { { 0.0, 0.0 }, { 1.0, 0.5 * i } };
    }
    a.getMainSequence().setNotes (notes);

    const auto first = stateOf (a);
    QuirkstaveAudioProcessor b;
    b.setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (stateOf (b), first);
    EXPECT_EQ (b.getSketchSettings().midiOutputMode.load(), 1);
    EXPECT_EQ (b.getSketchSettings().monoBendRange.load(), 24);
    EXPECT_TRUE (b.getSketchSettings().multiChannelOut.load());
    EXPECT_EQ (b.readTransportSnapshot().loopStart, 2.0);
    EXPECT_FALSE (b.getVoiceEngine().routes[1].on.load());
    EXPECT_EQ (b.voiceRouteTexts.slots, "a,b");
    EXPECT_EQ (b.getFxChain().masterGain.load(), 0.5f);
    EXPECT_EQ (b.getSketchId(), a.getSketchId());
    const auto back = b.getMainSequence().getNotesCopy();
    ASSERT_EQ (back.size(), 3u);
    EXPECT_EQ (back[2].nn, 62);
    EXPECT_EQ (back[2].PP.back().p, 1.0);
    EXPECT_TRUE (juce::Uuid (a.getSketchId()).toDashedString() == a.getSketchId());
}

TEST (ProcessorState, DamagedInputChangesNothing)
{
    QuirkstaveAudioProcessor p;
    const auto before = stateOf (p);
    const char junk[] = "not a sketch at all";
    p.setStateInformation (junk, (int) sizeof (junk));
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (p), before);
}

TEST (ProcessorState, VoiceRoutesApplyOnlyWhatTheyHoldAndAreClamped)
{
    QuirkstaveAudioProcessor p;
    p.voiceRouteTexts.spacing = "keep";
    auto xml = juce::parseXML ("<VoiceRoutes slots=\"\">"
                               "<R n=\"mouth\" on=\"0\"/>"
                               "<R n=\"loud\" t=\"500\" s=\"nan\"/><R n=\"loud\" t=\"3\"/>"
                               "<R n=\"jaw\" t=\"-9\" s=\"7\"/></VoiceRoutes>");
    readVoiceRoutes (p, *xml);
    auto& r = p.getVoiceEngine().routes;
    EXPECT_FALSE (r[1].on.load());
    EXPECT_EQ (r[1].target.load(), 74);
    EXPECT_EQ (r[0].target.load(), 127) << "the first loud applies, clamped";
    EXPECT_FLOAT_EQ (r[0].smoothing.load(), 0.35f) << "not a number keeps the value";
    EXPECT_EQ (r[2].target.load(), -1);
    EXPECT_FLOAT_EQ (r[2].smoothing.load(), 1.0f);
    EXPECT_FALSE (r[4].on.load());
    EXPECT_EQ (p.voiceRouteTexts.slots, "");
    EXPECT_EQ (p.voiceRouteTexts.spacing, "keep");
    EXPECT_TRUE (p.voiceRoutesLoaded.load());
}

TEST (ProcessorState, FxChainValuesFromASketchAreSane)
{
    QuirkstaveAudioProcessor p;
    const auto b = sketchWith ("<Quirkstave><FxChain masterGain=\"1e300\" generatorGain=\"nan\">"
                               "<Slot index=\"1\" file=\"/nowhere/Gone.vst3\" name=\"\" mix=\"4\" gain=\"-3\" state=\"12.abc\"/>"
                               "<Slot index=\"7\" file=\"/x.vst3\"/><Slot file=\"/y.vst3\"/></FxChain></Quirkstave>");
    juce::String missingName;
    p.getFxChain().onMissingPlugin = [&] (int slot, const juce::String& name) { missingName = juce::String (slot) + ":" + name; };
    p.setStateInformation (b.getData(), (int) b.getSize());
    auto& fx = p.getFxChain();
    EXPECT_EQ (fx.masterGain.load(), 16.0f);
    EXPECT_EQ (fx.generatorGain.load(), 1.0f);
    EXPECT_TRUE (fx.slots[1].missing);
    EXPECT_EQ (fx.slots[1].mix.load(), 1.0f);
    EXPECT_EQ (fx.slots[1].gain.load(), 0.0f);
    EXPECT_EQ (fx.slots[1].savedState, "12.abc");
    EXPECT_EQ (missingName, "1:Gone");
    EXPECT_FALSE (fx.slots[0].missing);

    auto again = juce::AudioProcessor::getXmlFromBinary (stateOf (p).getData(), (int) stateOf (p).getSize());
    auto* slot = again->getChildByName ("FxChain")->getChildByName ("Slot");
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (slot->getStringAttribute ("state"), "12.abc") << "a placeholder writes its state back";
}

TEST (ProcessorState, MidiEffectEditionKeepsItsOutputSwitches)
{
    QuirkstaveAudioProcessor fx (Edition::midiEffect);
    const auto b = sketchWith ("<Quirkstave internalAudioEnabled=\"1\" midiOutputEnabled=\"0\"/>");
    fx.setStateInformation (b.getData(), (int) b.getSize());
    EXPECT_FALSE (fx.getSketchSettings().internalAudioEnabled.load());
    EXPECT_TRUE (fx.getSketchSettings().midiOutputEnabled.load());
}

TEST (ProcessorState, RestoreNudgesTheUndoGuardAndClearsTheStateMarker)
{
    QuirkstaveAudioProcessor p;
    const auto b = stateOf (p);
    p.setStateInformation (b.getData(), (int) b.getSize());
    EXPECT_NEAR (p.getUndoGuardParameter()->get(), 0.51f, 1e-6);
    EXPECT_EQ (p.getRequestedStateNotes(), 0);
}

TEST (ProcessorState, SoundFontRestoreKeepsAMissingPathAndHonoursTokens)
{
    QuirkstaveAudioProcessor p;
    const int token = ++p.soundFontLoadToken;
    p.restoreSoundFontOnMessageThread ("/gone/font.sf2", 5, token);
    EXPECT_EQ (p.getSoundFontPlayer().filePath, "/gone/font.sf2");
    EXPECT_EQ (p.getSoundFontPlayer().presetCount, 0);
    EXPECT_EQ (p.getSoundFontPlayer().selectedPreset, 5);

    p.restoreSoundFontOnMessageThread ("/other.sf2", 1, token - 1);
    EXPECT_EQ (p.getSoundFontPlayer().filePath, "/gone/font.sf2") << "a stale restore does nothing";

    ++p.kitLoadToken;
    p.restoreKitOnMessageThread (juce::parseXML ("<BisKit name=\"Old\"/>"), p.kitLoadToken.load() - 1);
    EXPECT_EQ (p.getBuiltInKit().kitName, "New kit");
}

TEST (SelfTest, PassesOnAnHonestRoundTripAndFailsOnACorruptOne)
{
    const auto report = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qs-selftest-" + juce::Uuid().toString() + ".txt");
    {
        QuirkstaveAudioProcessor p;
        juce::StringArray lines;
        EXPECT_EQ (p.runSelfTestChecks ({ "--selftest", "--selftest-out=\"" + report.getFullPathName() + "\"" }, lines), 0);
        ASSERT_EQ (lines.size(), 3);
        EXPECT_EQ (lines[0], "PASS version - 0.9.106");
        EXPECT_TRUE (lines[1].startsWith ("PASS state save / load - "));
        EXPECT_EQ (lines[2], "SELFTEST PASS");
        EXPECT_TRUE (report.existsAsFile());
        EXPECT_TRUE (report.loadFileAsString().contains ("SELFTEST PASS\r\n"));
    }
    {
        QuirkstaveAudioProcessor p;
        p.corruptStateReadForTest = true;
        juce::StringArray lines;
        EXPECT_EQ (p.runSelfTestChecks ({ "--selftest-out=" + report.getFullPathName() }, lines), 1);
        EXPECT_TRUE (lines[1].startsWith ("FAIL state save / load - "));
        EXPECT_EQ (lines[2], "SELFTEST FAIL");
    }
    report.deleteFile();
}
