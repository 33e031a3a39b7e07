/*
 * Feeds damaged, extreme and ordinary saved data into the loaders and checks what is held
 * afterwards. Sketch blobs go in through setStateInformation, and the result is read back as a
 * whole new state or field by field from the settings and the transport. Refused input must leave
 * the earlier state as it was, while readable input with odd numbers loads with those numbers
 * clamped or replaced.
 */
#include "processor/FxChain.h"
#include "processor/ProcessorParts.h"
#include "processor/ProcessorState.h"
#include "processor/SketchRecords.h"
#include "tests/processor/ProcessorTestSupport.h"

#include <climits>

using namespace quirkstave;

using quirkstave::test::sketchWith;
using quirkstave::test::stateOf;

namespace
{
// Writes the header by hand, so a test can pair the text with a wrong magic or a length that does
// not match it. The flush trims the block to the bytes written, since the stream grows it ahead of
// the data.
juce::MemoryBlock rawBlob (juce::uint32 magic, juce::uint32 length, const std::string& text)
{
    juce::MemoryBlock b;
    juce::MemoryOutputStream out (b, false);
    out.writeInt ((int) magic);
    out.writeInt ((int) length);
    out.write (text.data (), text.size ());
    out.writeByte (0);
    out.flush ();
    return b;
}

// The bend range sits on the root element, so a blob that gets through shows up as 9 in the
// settings, however deep the rest goes.
std::string nested (int depth, const std::string& open, const std::string& close)
{
    std::string text = "<Quirkstave mpeManagerBendRange=\"9\">";
    for (int i = 0; i < depth; ++i)
        text += open;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text + "</Quirkstave>";
}
} // namespace

TEST (ProcessorStateInput, DeepOversizedOrGarbageBlobsChangeNothing)
{
    QuirkstaveAudioProcessor p;
    const auto before = stateOf (p);
    constexpr juce::uint32 magic = 0x21324356;
    const auto deep = nested (200000, "<a>", "</a>");
    // A depth count that took the quoted characters for the end of an element would see each one
    // closed at once and never get deep.
    const auto hidden = nested (200000, "<a x=\"/>\">", "</a>"); // a self-close that is really a value
    // The last text escapes its second question mark because two in a row before a closing angle
    // bracket form a trigraph. Its 8 characters, the 8 header bytes and the zero byte make the 17.
    const juce::MemoryBlock blobs[] = {
        rawBlob (magic, (juce::uint32) deep.size (), deep),
        rawBlob (magic, (juce::uint32) hidden.size (), hidden),
        rawBlob (magic, 0, "<Quirkstave mpeManagerBendRange=\"9\"/>"),
        rawBlob (magic, 40, "\x01\xff garbage that is not xml at all \xfe\x02"),
        rawBlob (0x12345678, 27, "<Quirkstave mpeManagerBendRange=\"9\"/>"),
        rawBlob (magic, 60, "<!DOCTYPE x [<!ENTITY e \"<a>\">]><Quirkstave mpeManagerBendRange=\"9\"/>"),
        rawBlob (magic, 8, "<s><?\?>r"), // 17 bytes that JUCE's reader would never finish
    };
    for (const auto& b : blobs)
    {
        p.setStateInformation (b.getData (), (int) b.getSize ());
        EXPECT_EQ (stateOf (p), before);
    }
    // The same builder and magic load at depth 100, so the deep blobs are refused for their depth
    // and not for nesting as such.
    const auto fine = nested (100, "<a>", "</a>");
    const auto ok = rawBlob (magic, (juce::uint32) fine.size (), fine);
    p.setStateInformation (ok.getData (), (int) ok.getSize ());
    EXPECT_EQ (p.getParts ().getSketchSettings ().mpeManagerBendRange.load (), 9) << "moderate nesting still loads";
}

TEST (ProcessorStateInput, StoredPluginStateSizeMustFitItsText)
{
    juce::MemoryBlock good ("abcdefgh", 8), block;
    const auto text = good.toBase64Encoding ();
    ASSERT_TRUE (FxChain::decodeStoredState (text, block));
    EXPECT_EQ (block, good);
    // The size before the dot has to agree with the characters after it, which carry six bits
    // each: 12 bytes would need 16 characters, not 3. On the first pass the block still holds the
    // 8 good bytes, so a failed decode must also empty it.
    for (const char* bad : {"-1.abcdef", "2000000000.abc", "0.abc", "12.abc", "x.abc", "", "99999999999999999999.a"})
    {
        EXPECT_FALSE (FxChain::decodeStoredState (bad, block)) << bad;
        EXPECT_EQ (block.getSize (), 0u) << bad;
    }
}

TEST (ProcessorStateInput, ExtremeLoopValuesAreClamped)
{
    struct Case
    {
        const char* attributes;
        double loopStart, loopEnd;
        double startBar, count;
    };
    // Finite values outside the range move to its edge, while nan and inf give way to a default.
    // The loop count shows the difference: -2147483648 becomes -1, but inf becomes 0. Fractions
    // such as 1.25 are kept.
    const Case cases[] = {
        {"loopStartBar=\"-2147483648\" loopCount=\"-2147483648\" loopWrapStart=\"-5\" loopEndEffective=\"1e300\"", 0.0,
         1.0e6, 1, -1},
        {"loopStartBar=\"2147483647\" loopCount=\"2147483647\" loopWrapStart=\"nan\" loopEndEffective=\"inf\"", 0.0,
         16.0, 2147483647, 2147483647},
        {"loopStartBar=\"3\" loopCount=\"2\" loopWrapStart=\"4\" loopEndEffective=\"8\"", 4.0, 8.0, 3, 2},
        {"loopStartBar=\"1.25\" loopCount=\"2.5\" loopWrapStart=\"4\" loopEndEffective=\"8\"", 4.0, 8.0, 1.25, 2.5},
        {"loopStartBar=\"nan\" loopCount=\"inf\"", 0.0, 16.0, 1, 0},
        {"loopStartBar=\"-inf\" loopCount=\"nan\"", 0.0, 16.0, 1, 0},
    };
    for (const auto& c : cases)
    {
        QuirkstaveAudioProcessor p;
        const auto b = sketchWith (juce::String ("<Quirkstave ") + c.attributes + "/>");
        p.setStateInformation (b.getData (), (int) b.getSize ());
        EXPECT_EQ (p.getTransport ().read ().loopStart, c.loopStart) << c.attributes;
        EXPECT_EQ (p.getTransport ().read ().loopEnd, c.loopEnd) << c.attributes;
        EXPECT_DOUBLE_EQ (p.getParts ().getSketchSettings ().loopStartBar.load (), c.startBar) << c.attributes;
        EXPECT_DOUBLE_EQ (p.getParts ().getSketchSettings ().loopCount.load (), c.count) << c.attributes;
    }
}

TEST (ProcessorStateInput, PlaybackAndMetronomeSettingsRoundTrip)
{
    QuirkstaveAudioProcessor a;
    auto& s = a.getParts ().getSketchSettings ();
    s.playOffsetMs = -120;
    s.stateAutoTiming = 2;
    s.metroVol = 0.25f;
    s.midiClickCh = 3;
    s.midiClickNote = 50;
    s.mpeWheelEnabled = false;
    s.midiInIgnoreHost = true;
    a.setInstrumentMode (InstrumentMode::soundFont);
    const auto first = stateOf (a);
    auto xml = juce::AudioProcessor::getXmlFromBinary (first.getData (), (int) first.getSize ());
    EXPECT_TRUE (xml->getBoolAttribute ("useBuiltInSynth"));
    EXPECT_TRUE (xml->getBoolAttribute ("useSoundFontMode"));
    EXPECT_FALSE (xml->getBoolAttribute ("useSamplerMode"));
    EXPECT_FALSE (xml->getBoolAttribute ("useKitMode"));
    EXPECT_FALSE (xml->hasAttribute ("instrumentMode"));

    QuirkstaveAudioProcessor b;
    // Set on both sides, so the false expected below can come neither from the saved value nor
    // from what b held before.
    b.getParts ().getSketchSettings ().midiInIgnoreHost = true;
    b.setStateInformation (first.getData (), (int) first.getSize ());
    const auto& t = b.getParts ().getSketchSettings ();
    EXPECT_EQ (t.playOffsetMs.load (), -120);
    EXPECT_EQ (t.stateAutoTiming.load (), 2);
    EXPECT_EQ (t.metroVol.load (), 0.25f);
    EXPECT_EQ (t.midiClickCh.load (), 3);
    EXPECT_EQ (t.midiClickNote.load (), 50);
    EXPECT_FALSE (t.mpeWheelEnabled.load ());
    EXPECT_FALSE (t.midiInIgnoreHost.load ()) << "never restored";
    EXPECT_EQ (b.getInstrumentMode (), InstrumentMode::soundFont);

    // Both processors are reused, so each load has to replace the mode that the previous one left
    // in b.
    for (const auto mode : {InstrumentMode::hostedPlugin, InstrumentMode::synth, InstrumentMode::sampler,
                            InstrumentMode::soundFont, InstrumentMode::kit})
    {
        a.setInstrumentMode (mode);
        const auto m = stateOf (a);
        b.setStateInformation (m.getData (), (int) m.getSize ());
        EXPECT_EQ (b.getInstrumentMode (), mode);
    }
    const auto wild =
        sketchWith ("<Quirkstave playOffsetMs=\"400\" midiClickNote=\"127\" midiClickCh=\"0\" metroVol=\"nan\"/>");
    // The reference t still points at b's settings, so the checks below see the values after this
    // load.
    b.setStateInformation (wild.getData (), (int) wild.getSize ());
    EXPECT_EQ (t.playOffsetMs.load (), 250);
    EXPECT_EQ (t.midiClickNote.load (), 120);
    EXPECT_EQ (t.midiClickCh.load (), 1);
    EXPECT_TRUE (std::isfinite (t.metroVol.load ()));
}
