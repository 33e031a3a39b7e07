/*
 * Feeds audio blocks to a voice-send processor and reads back, through a separate VoiceBus reader,
 * what it put on the bus. Settings reach the processor through its public members or through state
 * blobs built here byte by byte. The tests then look at three outputs: the samples the reader
 * receives, the peak meter, and the sender's block counter. A processor and its reader live for a
 * whole test, so trim, meter and counter carry over from one block to the next and the order of
 * the steps matters.
 */
#include "audiosend/VoiceSendProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
// The reader opens bus 0 because a fresh processor sends there; a test that moves the processor to
// another bus gets nothing through this reader.
struct Rig
{
    Rig ()
    {
        p = std::make_unique<VoiceSendProcessor> ();
        p->prepareToPlay (48000.0, 256);
        // ASSERT macros return from the function and cannot be used in a constructor, so a failed
        // open is only recorded and the test runs on.
        EXPECT_TRUE (reader.open (0));
    }

    // One block of the given channels; returns what the reader receives.
    std::vector<float> block (std::vector<std::vector<float>> channels)
    {
        // Needs at least one channel, and all channels as long as the first, which sets the
        // buffer's length.
        juce::AudioBuffer<float> audio ((int) channels.size (), (int) channels[0].size ());
        for (size_t c = 0; c < channels.size (); ++c)
            audio.copyFrom ((int) c, 0, channels[c].data (), (int) channels[c].size ());
        juce::MidiBuffer midi;
        p->processBlock (audio, midi);
        // The processor worked on the copy in the buffer, so the parameter still holds the input
        // to compare with, sample for sample.
        for (size_t c = 0; c < channels.size (); ++c)
            for (int i = 0; i < audio.getNumSamples (); ++i)
                EXPECT_EQ (audio.getSample ((int) c, i), channels[c][(size_t) i]) << "the track passes untouched";
        // Takes everything waiting, so the next call returns its own block alone. An empty result
        // means that nothing was sent.
        std::vector<float> got ((size_t) reader.available ());
        reader.read (got.data (), (int) got.size ());
        return got;
    }

    std::unique_ptr<VoiceSendProcessor> p;
    VoiceBus reader;
};

// Builds a state blob: four magic bytes, a length, the text and one closing byte, nine bytes more
// than the text. A lengthField other than -1 is written in place of the true length, so -1 itself
// cannot serve as a false one; the refusal test uses -5.
juce::MemoryBlock blobOf (const juce::String& xml, int lengthField = -1)
{
    juce::MemoryBlock b;
    const auto text = xml.toRawUTF8 ();
    const auto n = (std::int32_t) std::strlen (text);
    b.append ("VC2!", 4);
    // The length is stored little-endian whatever the machine.
    const auto length = juce::ByteOrder::swapIfBigEndian (lengthField == -1 ? n : (std::int32_t) lengthField);
    b.append (&length, 4);
    b.append (text, (size_t) n);
    b.append ("", 1);
    return b;
}
} // namespace

TEST (VoiceSendProcessor, MixesToMonoTrimsAndSendsWithoutTouchingTheTrack)
{
    Rig rig;
    EXPECT_EQ (rig.block ({{0.25f, -0.5f, 1.0f}}), (std::vector<float>{0.25f, -0.5f, 1.0f})) << "mono at 0 dB";
    // Opposite channels cancel whether the mix sums or averages, so this shows that both channels
    // count, not how they are scaled.
    EXPECT_EQ (rig.block ({{1.0f, 1.0f}, {-1.0f, -1.0f}}), (std::vector<float>{0.0f, 0.0f})) << "opposite channels";

    // 24 dB is a factor of 10^(24/20) = 15.8489, so 0.1 leaves as about 1.585: samples above 1 are
    // not clipped.
    rig.p->gainDb = 24.0f;
    const auto loud = rig.block ({{0.1f}});
    ASSERT_EQ (loud.size (), 1u);
    EXPECT_NEAR (loud[0], 0.1f * 15.8489f, 1e-4f);
    // The meter reads the level after the trim, not the track's own 0.1.
    EXPECT_NEAR (rig.p->peakLevel.load (), 0.1f * 15.8489f, 1e-4f);

    // Silent trims, and ones so loud that no float holds the gain: nothing but zeros is sent.
    for (float muting : {-100.0f, -150.0f, -std::numeric_limits<float>::infinity (),
                         std::numeric_limits<float>::quiet_NaN (), std::numeric_limits<float>::infinity (), 800.0f})
    {
        rig.p->gainDb = muting;
        // A muted block is still sent at full length. Plain arithmetic would turn 0.5 at -100 dB
        // into 0.000005, so the exact zeros show that -100 already counts as silence; 800 dB would
        // be 10^40, beyond the largest float.
        EXPECT_EQ (rig.block ({{0.5f, 0.5f}}), (std::vector<float>{0.0f, 0.0f})) << muting;
        EXPECT_EQ (rig.p->peakLevel.load (), 0.0f);
    }

    // Paused: metered, not sent, and the block counter stands still.
    rig.p->gainDb = 0.0f;
    rig.p->enabled = false;
    // Read before the paused block, since every block sent so far has moved it.
    const auto counter = rig.reader.senderCounter ();
    EXPECT_TRUE (rig.block ({{0.75f}}).empty ());
    EXPECT_EQ (rig.p->peakLevel.load (), 0.75f);
    EXPECT_EQ (rig.reader.senderCounter (), counter);
    EXPECT_EQ (rig.reader.getHeader ()->sampleRate (), 48000.0);
}

TEST (VoiceSendProcessor, TheScratchIsTwiceTheLargestBlock)
{
    Rig rig;
    EXPECT_EQ (rig.p->getScratchCapacity (), 512);
    rig.p->prepareToPlay (44100.0, 20);
    // Twice 20 would be 40, but the scratch never goes below 128 samples.
    EXPECT_EQ (rig.p->getScratchCapacity (), 128);
    rig.p->prepareToPlay (44100.0, 300);
    EXPECT_EQ (rig.p->getScratchCapacity (), 600);
}

TEST (VoiceSendProcessor, BusesAreClampedAndTheSameBusIsNotReopened)
{
    Rig rig;
    rig.p->setBus (9);
    // Valid buses run from 0 to 7; a number outside goes to the nearer end.
    EXPECT_EQ (rig.p->getBusIndex (), 7);
    EXPECT_EQ (rig.p->getVoiceBus ().getOpenIndex (), 7);
    rig.p->setBus (-3);
    EXPECT_EQ (rig.p->getBusIndex (), 0);
    // The header's address serves as the sign that the bus stayed open as it was.
    const auto* before = rig.p->getVoiceBus ().getHeader ();
    rig.p->setBus (0);
    EXPECT_EQ (rig.p->getVoiceBus ().getHeader (), before);
}

TEST (VoiceSendProcessor, OnlyMatchingMonoOrStereoLayoutsAreTaken)
{
    VoiceSendProcessor p;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool ok;
    };
    // Equal layouts are not enough: disabled and 5.1 match on both sides and are still refused.
    for (const auto& c :
         {Case{Set::mono (), Set::mono (), true}, Case{Set::stereo (), Set::stereo (), true},
          Case{Set::mono (), Set::stereo (), false}, Case{Set::stereo (), Set::mono (), false},
          Case{Set::disabled (), Set::disabled (), false}, Case{Set::create5point1 (), Set::create5point1 (), false}})
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.ok)
            << c.in.getDescription () << " -> " << c.out.getDescription ();
    }
    EXPECT_EQ (p.getName (), "Quirkstave Audio Send");
    EXPECT_FALSE (p.acceptsMidi () || p.producesMidi () || p.isMidiEffect ());
    EXPECT_EQ (p.getNumPrograms (), 1);
    EXPECT_TRUE (p.getParameters ().isEmpty ());
}

TEST (VoiceSendProcessor, AFreshStateIsBusZeroEnabledAtZeroDecibels)
{
    VoiceSendProcessor p;
    juce::MemoryBlock b;
    p.getStateInformation (b);
    // Nine bytes are the frame without text; the subtraction and the indexing below rely on more
    // than that.
    ASSERT_GT (b.getSize (), 9u);
    const auto* bytes = static_cast<const char*> (b.getData ());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    std::int32_t length;
    std::memcpy (&length, bytes + 4, 4);
    EXPECT_EQ ((size_t) length, b.getSize () - 9);
    EXPECT_EQ (bytes[b.getSize () - 1], 0);
    EXPECT_EQ (juce::String::fromUTF8 (bytes + 8, length),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QuirkstaveFX bus=\"0\" enabled=\"1\" gainDb=\"0.0\"/>");

    struct Gain
    {
        float value;
        const char* text;
    };
    // The text is the shortest that reads back as the same float, with at least one decimal: 0.1f
    // gives 0.1 and a third needs eight digits.
    for (const auto& g : {Gain{0.0f, "0.0"}, Gain{-12.0f, "-12.0"}, Gain{0.5f, "0.5"}, Gain{0.1f, "0.1"},
                          Gain{1.0f / 3.0f, "0.33333334"}})
    {
        EXPECT_EQ (formatGainDb (g.value), juce::String (g.text));
        EXPECT_EQ ((float) juce::String (g.text).getDoubleValue (), g.value);
    }
}

TEST (VoiceSendProcessor, StatesAreReadAsTheyComeAndBadOnesChangeNothing)
{
    struct Case
    {
        const char* what;
        juce::String xml;
        int bus;
        bool enabled;
        float gain;
    };
    // A missing attribute takes its default: bus 0, enabled, 0 dB. An enabled attribute that is
    // present but empty means off.
    const Case cases[] = {
        {"lower-case tag, only a bus", "<quirkstavefx bus=\"3\"/>", 3, true, 0.0f},
        {"bus 12", "<QuirkstaveFX bus=\"12\"/>", 7, true, 0.0f},
        {"bus -3", "<QuirkstaveFX bus=\"-3\"/>", 0, true, 0.0f},
        {"bus with no number", "<QuirkstaveFX bus=\"x5\"/>", 0, true, 0.0f},
        {"yes with blanks", "<QuirkstaveFX bus=\"1\" enabled=\"  yes\" gainDb=\"30\"/>", 1, true, 30.0f},
        {"T", "<QuirkstaveFX enabled=\"T\"/>", 0, true, 0.0f},
        {"no", "<QuirkstaveFX enabled=\"no\"/>", 0, false, 0.0f},
        {"empty", "<QuirkstaveFX enabled=\"\" gainDb=\"-4.5\"/>", 0, false, -4.5f},
        // Stored as given, however loud or quiet: a block mutes what no float can raise.
        {"huge trim", "<QuirkstaveFX gainDb=\"1e30\"/>", 0, true, 1e30f},
        {"infinite trim", "<QuirkstaveFX gainDb=\"1e400\"/>", 0, true, std::numeric_limits<float>::infinity ()},
        {"minus infinity", "<QuirkstaveFX gainDb=\"-1e400\"/>", 0, true, -std::numeric_limits<float>::infinity ()},
        {"very quiet trim", "<QuirkstaveFX gainDb=\"-1e30\"/>", 0, true, -1e30f},
    };
    for (const auto& c : cases)
    {
        VoiceSendProcessor p;
        // Starts away from bus 0, so a row without a bus shows that the default is written and not
        // that the old bus stayed.
        p.setBus (5);
        const auto blob = blobOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + c.xml);
        p.setStateInformation (blob.getData (), (int) blob.getSize ());
        EXPECT_EQ (p.getBusIndex (), c.bus) << c.what;
        EXPECT_EQ (p.enabled.load (), c.enabled) << c.what;
        EXPECT_EQ (p.gainDb.load (), c.gain) << c.what;
    }

    // Refused whole: eight bytes, a wrong magic, a length of 0 or below, a foreign element, a
    // document the reader could not finish.
    VoiceSendProcessor p;
    // These values differ from the defaults and from those in the blobs, so even a partly applied
    // state would show.
    p.setBus (2);
    p.gainDb = 3.0f;
    auto good = blobOf ("<QuirkstaveFX bus=\"6\" gainDb=\"-1\"/>");
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData ())[0] = 'X';
    // The backslash in the last text keeps two question marks and a bracket from being read as a
    // trigraph.
    const juce::MemoryBlock refused[] = {
        juce::MemoryBlock (good.getData (), 8),  wrongMagic,
        blobOf ("<QuirkstaveFX bus=\"6\"/>", 0), blobOf ("<QuirkstaveFX bus=\"6\"/>", -5),
        blobOf ("<Other bus=\"6\"/>"),           blobOf ("<s><?\?>r")};
    for (const auto& b : refused)
    {
        p.setStateInformation (b.getData (), (int) b.getSize ());
        EXPECT_EQ (p.getBusIndex (), 2);
        EXPECT_EQ (p.gainDb.load (), 3.0f);
    }

    // A length beyond the data reads what is there.
    const auto longer = blobOf ("<QuirkstaveFX bus=\"6\"/>", 4000);
    p.setStateInformation (longer.getData (), (int) longer.getSize ());
    EXPECT_EQ (p.getBusIndex (), 6);

    // A host's bytes that are not UTF-8: the lone lead byte reads as U+FFFD, not as the start of a
    // character that runs over the quote and the end.
    const auto damaged = blobOf (juce::String (juce::CharPointer_UTF8 ("<QuirkstaveFX bus=\"7\" x=\"\xf0\"/>")));
    p.setStateInformation (damaged.getData (), (int) damaged.getSize ());
    EXPECT_EQ (p.getBusIndex (), 7);
}

TEST (VoiceSendProcessor, ABlockLongerThanTheScratchIsNeitherMeteredNorSent)
{
    Rig rig;
    ASSERT_EQ (rig.p->getScratchCapacity (), 512);
    // A block of exactly the scratch size still goes through; one sample more does not.
    EXPECT_EQ (rig.block ({std::vector<float> (512, 0.5f)}).size (), 512u);
    const auto counter = rig.reader.senderCounter ();
    EXPECT_TRUE (rig.block ({std::vector<float> (513, 0.25f)}).empty ());
    EXPECT_TRUE (rig.block ({std::vector<float> (1300, 0.75f), std::vector<float> (1300, 0.75f)}).empty ());
    EXPECT_EQ (rig.reader.senderCounter (), counter);
    EXPECT_EQ (rig.p->peakLevel.load (), 0.5f) << "the meter keeps the last block it took";
}

TEST (VoiceSendProcessor, ATrimIsAppliedAsStoredWithoutACap)
{
    Rig rig;
    rig.p->gainDb = 60.0f;
    const auto loud = rig.block ({{0.001f}});
    ASSERT_EQ (loud.size (), 1u);
    EXPECT_NEAR (loud[0], 1.0f, 1e-3f) << "+60 dB multiplies by 1000";

    struct Case
    {
        const char* xml;
        float gain; // NaN: not a number
        bool mutes;
    };
    for (const auto& c : {Case{"<QuirkstaveFX gainDb=\"60\"/>", 60.0f, false},
                          Case{"<QuirkstaveFX gainDb=\"-1e400\"/>", -std::numeric_limits<float>::infinity (), true},
                          Case{"<QuirkstaveFX gainDb=\"1e400\"/>", std::numeric_limits<float>::infinity (), true},
                          Case{"<QuirkstaveFX gainDb=\"nan\"/>", std::numeric_limits<float>::quiet_NaN (), true}})
    {
        const auto blob = blobOf (c.xml);
        rig.p->setStateInformation (blob.getData (), (int) blob.getSize ());
        const auto stored = rig.p->gainDb.load ();
        // NaN is unequal even to itself, so it needs its own check.
        if (std::isnan (c.gain))
        {
            EXPECT_TRUE (std::isnan (stored)) << c.xml << " read as " << stored;
        }
        else
        {
            EXPECT_EQ (stored, c.gain) << c.xml;
        }
        const auto sent = rig.block ({{0.5f}});
        ASSERT_EQ (sent.size (), 1u);
        if (c.mutes)
        {
            EXPECT_EQ (sent[0], 0.0f) << c.xml << " mutes";
        }
    }
}
