/*
 * Checks that a processor's saved state brings its sampler, kit and synth back in another
 * instance, and tests TriggerModRoute on its own at the side. Helpers build a small state from
 * root attributes and restore it either on the test's own thread, which is the message thread, or
 * on a second thread. In the first case the sampler is ready when the restore returns; in the
 * second its work waits as a message until the test runs the loop with pumpUntil. Tests save
 * inside that gap to check that the state written is the restored one and not what the sampler
 * still holds.
 */
#include "instruments/BuiltInInstruments.h"
#include "processor/ProcessorParts.h"
#include "processor/TriggerModRoute.h"
#include "settings/Folders.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/support/TempHome.h"
#include "tests/support/Waits.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace quirkstave;

using quirkstave::test::sketchWith;
using quirkstave::test::stateOf;
using quirkstave::test::TempHome;
using quirkstave::test::textWithoutDirtyMark;
using quirkstave::test::xmlOf;

namespace
{
// Length of every test sample. The ends used below, such as 400, 900 and 950, have to stay under
// it, and an end of 1e12 in a sketch is expected to come back as this value.
constexpr int sampleFrames = 1000;

// Writes a mono 16-bit sine at half scale and returns the same file, so a call can stand inside an
// expression. The path should be a new one, because juce::FileOutputStream starts at the end of a
// file that exists.
juce::File writeWav (const juce::File& file)
{
    file.getParentDirectory ().createDirectory ();
    juce::AudioBuffer<float> tone (1, sampleFrames);
    for (int i = 0; i < sampleFrames; ++i)
        tone.setSample (0, i, 0.5f * (float) std::sin (i * 0.1));
    juce::WavAudioFormat wav;
    // The writer takes over the stream. It is destroyed when the function returns, which completes
    // the WAV header, so the caller can load the file straight away.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    // An ASSERT needs a function returning void, so a missing writer is reported here and then
    // stepped over by the test below.
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (tone, 0, sampleFrames);
    return file;
}

// The attributes go into the XML as they stand, without escaping, so a value must not contain a
// quote, an ampersand or an angle bracket.
juce::MemoryBlock blockOf (const juce::String& rootAttributes)
{
    return sketchWith ("<Quirkstave " + rootAttributes + "/>");
}

// Restores on the calling thread. The tests call it from the message thread, where the sampler's
// work is done before setStateInformation returns.
void restore (QuirkstaveAudioProcessor& p, const juce::String& rootAttributes)
{
    const auto b = blockOf (rootAttributes);
    p.setStateInformation (b.getData (), (int) b.getSize ());
}

// As a host that restores on its own thread: the sampler's job then waits for the message thread.
void restoreFromHostThread (QuirkstaveAudioProcessor& p, const juce::MemoryBlock& b)
{
    std::thread host ([&] { p.setStateInformation (b.getData (), (int) b.getSize ()); });
    // Joining here keeps the message thread blocked for the whole restore, so the sampler's job is
    // still queued when the caller goes on. It also means that setStateInformation must not wait
    // for the message thread, or the two would wait for each other.
    host.join ();
}

void restoreFromHostThread (QuirkstaveAudioProcessor& p, const juce::String& rootAttributes)
{
    restoreFromHostThread (p, blockOf (rootAttributes));
}

juce::String fileAttribute (const juce::String& path)
{
    return "bisSmpFile=\"" + path + "\"";
}

// The sampler jobs arrive as messages: run the loop until they have done their work.
using test::pumpUntil;

// Compares field by field so that a failure names the setting, with the reason telling which case
// it came from.
void expectSettings (const BuiltInSampler::Settings& got, const BuiltInSampler::Settings& want, const juce::String& why)
{
    EXPECT_EQ (got.rootNote, want.rootNote) << why;
    EXPECT_EQ (got.loopStart, want.loopStart) << why;
    EXPECT_EQ (got.loopEnd, want.loopEnd) << why;
    EXPECT_EQ (got.playStart, want.playStart) << why;
    EXPECT_EQ (got.playEnd, want.playEnd) << why;
    EXPECT_EQ (got.loopMode, want.loopMode) << why;
    EXPECT_EQ (got.loopCrossfade, want.loopCrossfade) << why;
}
} // namespace

TEST (SamplerRestore, SampleAndSettingsTravelWithTheSketch)
{
    // Makes this thread the message thread. It stands first in the test so that it is destroyed
    // last, after the processors that use the message loop.
    juce::ScopedJuceInitialiser_GUI gui;
    TempHome home;
    const auto wav = writeWav (home.path ().getChildFile ("one.wav"));

    QuirkstaveAudioProcessor a;
    auto& sa = a.getParts ().getBuiltInSampler ();
    ASSERT_TRUE (sa.loadSample (wav));
    // These settings differ from those of a freshly loaded sample (root 60, loop and play range 0
    // to 1000, mode 0, crossfade 512), so one that is lost on the way shows up. They also lie
    // inside the sample, so nothing is clamped.
    sa.setRootNote (48);
    sa.setOctave (1);
    sa.setSemitone (-3);
    sa.setLevel (-6.0);
    sa.setLoopPoints (100, 900);
    sa.setPlayRange (50, 950);
    sa.setLoopMode (1);
    sa.setCrossfade (32);
    const auto first = stateOf (a);

    // On the message thread the sample is there as soon as the restore returns.
    QuirkstaveAudioProcessor b;
    b.setStateInformation (first.getData (), (int) first.getSize ());
    auto& sb = b.getParts ().getBuiltInSampler ();
    ASSERT_TRUE (sb.hasSample ());
    EXPECT_EQ (sb.getSamplePath (), wav.getFullPathName ());
    expectSettings (sb.getSettings (), sa.getSettings (), "round trip");
    EXPECT_EQ (sb.getSound ().octave, 1);
    EXPECT_EQ (sb.getSound ().semitone, -3);
    EXPECT_EQ (sb.getSound ().levelDb, -6.0);
    // Saving the restored instance must give the same text, which also covers attributes not
    // compared one by one above. The dirty mark is left out of the comparison.
    EXPECT_EQ (textWithoutDirtyMark (stateOf (b)), textWithoutDirtyMark (first));

    // From a host thread the file loads later, and a save before that writes what was restored.
    QuirkstaveAudioProcessor c;
    restoreFromHostThread (c, first);
    // The message loop has not run since the restore, so the file cannot have been loaded yet.
    EXPECT_FALSE (c.getParts ().getBuiltInSampler ().hasSample ());
    EXPECT_EQ (textWithoutDirtyMark (stateOf (c)), textWithoutDirtyMark (first))
        << "a save before the job runs keeps the restored sample";
    ASSERT_TRUE (pumpUntil ([&] { return c.getParts ().getBuiltInSampler ().hasSample (); }));
    EXPECT_EQ (textWithoutDirtyMark (stateOf (c)), textWithoutDirtyMark (first));

    // Once the job has run, saving follows the sampler again.
    c.getParts ().getBuiltInSampler ().setRootNote (40);
    const auto edited = xmlOf (c);
    ASSERT_NE (edited, nullptr);
    EXPECT_EQ (edited->getIntAttribute ("bisSmpRoot"), 40);
}

// The sampler starts with a sample and the restored sketch has none. After a host-thread restore
// the old sample is still loaded until the job runs, and a save in that gap must not write its
// path into the new sketch.
TEST (SamplerRestore, ASaveRightAfterALoadNamesTheLoadedSketchsSample)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TempHome home;
    const auto one = writeWav (home.path ().getChildFile ("one.wav"));

    for (const bool fromHostThread : {false, true})
    {
        QuirkstaveAudioProcessor p;
        ASSERT_TRUE (p.getParts ().getBuiltInSampler ().loadSample (one));
        if (fromHostThread)
            restoreFromHostThread (p, juce::String ("bisSmpRoot=\"50\""));
        else
            restore (p, "bisSmpRoot=\"50\"");
        const auto saved = xmlOf (p);
        ASSERT_NE (saved, nullptr);
        EXPECT_FALSE (saved->hasAttribute ("bisSmpFile")) << "the sketch had no sample; host thread " << fromHostThread;
        // Only now does the job of the host-thread restore get to run and clear the sampler. The
        // message-thread round passes at once if the sampler is already empty.
        ASSERT_TRUE (pumpUntil ([&] { return ! p.getParts ().getBuiltInSampler ().hasSample (); }));
    }

    // A host-thread restore overtaken by one on the message thread: the newer one is saved.
    QuirkstaveAudioProcessor p;
    restoreFromHostThread (p, fileAttribute (one.getFullPathName ()) + " bisSmpRoot=\"50\"");
    restore (p, "bisSmpRoot=\"70\"");
    const auto saved = xmlOf (p);
    ASSERT_NE (saved, nullptr);
    EXPECT_FALSE (saved->hasAttribute ("bisSmpFile"));
    // A root note belongs to a sample. The newer sketch asks for 70 but names no file, so the save
    // has the 60 of an empty sampler, neither the 70 nor the 50 of the older restore.
    EXPECT_EQ (saved->getIntAttribute ("bisSmpRoot"), 60);
    // Gives the older job, still in the queue, time to run. Without this the next check would pass
    // before that job had its chance to load the file.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_FALSE (p.getParts ().getBuiltInSampler ().hasSample ()) << "the older job found its token moved on";
}

TEST (SamplerRestore, AHostSavingOnItsOwnThreadSeesWholeSketches)
{
    // Saves race restores that run on the message thread; each save must name one restored sketch's
    // sample with its own root note, or none, never a mix.
    juce::ScopedJuceInitialiser_GUI gui;
    TempHome home;
    const auto one = writeWav (home.path ().getChildFile ("one.wav"));
    const auto two = writeWav (home.path ().getChildFile ("two.wav"));
    const auto fontA = home.path ().getChildFile ("a.sf2"), fontB = home.path ().getChildFile ("b.sf2");
    ASSERT_TRUE (fontA.replaceWithText ("a") && fontB.replaceWithText ("b"));
    const auto sketch = [] (const juce::File& sample, int root, const juce::File& font)
    {
        return fileAttribute (sample.getFullPathName ()) + " bisSmpRoot=\"" + juce::String (root) + "\" bisSfFile=\""
               + font.getFullPathName () + "\" bisSfPreset=\"0\"";
    };
    // Each sketch pairs its file with its own root note, 50 for the first and 70 for the second,
    // so a file from one with a root from the other can be told apart.
    const juce::String sketches[] = {sketch (one, 50, fontA), sketch (two, 70, fontB)};

    QuirkstaveAudioProcessor p;
    std::atomic<bool> done{false};
    std::atomic<int> saves{0}, torn{0};
    // The lambda uses the locals above by reference. No ASSERT may stand between here and the
    // join: it would return from the test and destroy a thread that is still joinable, which ends
    // the process.
    std::thread host (
        [&]
        {
            while (! done.load ())
            {
                const auto xml = xmlOf (p);
                const auto file = xml != nullptr ? xml->getStringAttribute ("bisSmpFile") : juce::String ("?");
                const auto font = xml != nullptr ? xml->getStringAttribute ("bisSfFile") : juce::String ("?");
                const int root = xml != nullptr ? xml->getIntAttribute ("bisSmpRoot") : -1;
                // With no sample the root has to be 60, as in a save made before the first
                // restore. The first file with root 70 counts as torn, and so does a save that
                // gave no XML, through the "?" and -1 above.
                const bool whole = (file.isEmpty () && root == 60) || (file == one.getFullPathName () && root == 50)
                                   || (file == two.getFullPathName () && root == 70);
                // The font is checked on its own: none or one of the two known paths, whichever
                // sample the save names.
                if (! whole
                    || ! (font.isEmpty () || font == fontA.getFullPathName () || font == fontB.getFullPathName ()))
                    ++torn;
                ++saves;
            }
        });
    // At least 200 restores, and more if the other thread has not reached 50 saves by then, so a
    // slow machine still gets a real overlap.
    for (int i = 0; i < 200 || saves.load () < 50; ++i)
    {
        restore (p, sketches[i % 2]);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (1);
    }
    done = true;
    host.join ();
    EXPECT_EQ (torn.load (), 0) << "of " << saves.load () << " saves";
}

TEST (SamplerRestore, ValuesFromTheSketchAreClamped)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TempHome home;
    const auto file = fileAttribute (writeWav (home.path ().getChildFile ("one.wav")).getFullPathName ());
    struct Case
    {
        const char* attributes;
        BuiltInSampler::Settings expected; // root, loop start and end, play start and end, loop mode, crossfade;
                                           // a fresh sample loops over its whole length once a mode is set
    };
    // Out of range and unusable values are treated differently. A root of 300 is held at 127, but
    // "nan" gives 60. A loop start of -5 becomes 0 and an end of 1e12 becomes 1000, while a
    // reversed pair such as 500 and 200 is dropped for the whole sample. A crossfade of -7 or
    // "inf" gives 512, not 0.
    const Case cases[] = {
        {"bisSmpRoot=\"300\" bisSmpLoopStart=\"-5\" bisSmpLoopEnd=\"400\"", {127, 0, 400, 0, sampleFrames, 0, 512}},
        {"bisSmpRoot=\"nan\" bisSmpLoopStart=\"500\" bisSmpLoopEnd=\"200\"",
         {60, 0, sampleFrames, 0, sampleFrames, 0, 512}},
        {"bisSmpLoopStart=\"100\" bisSmpLoopEnd=\"1e12\" bisSmpXfade=\"-7\"",
         {60, 100, sampleFrames, 0, sampleFrames, 0, 512}},
        {"bisSmpStart=\"20\" bisSmpEnd=\"1e12\" bisSmpLoopMode=\"-2\" bisSmpXfade=\"inf\"",
         {60, 0, sampleFrames, 20, sampleFrames, 0, 512}},
        {"bisSmpStart=\"700\" bisSmpEnd=\"300\"", {60, 0, sampleFrames, 0, sampleFrames, 0, 512}},
    };
    // One processor takes all the cases in turn, so a value left over from the case before would
    // show as well.
    QuirkstaveAudioProcessor p;
    auto& sampler = p.getParts ().getBuiltInSampler ();
    for (const auto& c : cases)
    {
        // The same file is loaded each time and a sample is already there from the second case on,
        // so only the load count proves that this restore did its own load.
        const int loads = sampler.getLoadCount ();
        restore (p, file + " " + c.attributes);
        ASSERT_GT (sampler.getLoadCount (), loads) << c.attributes;
        expectSettings (sampler.getSettings (), c.expected, c.attributes);
    }

    // The sound settings apply with or without a sample, and only from a sketch that has them.
    struct SoundCase
    {
        const char* attributes;
        int octave, semitone;
        double level;
    };
    // The order of the rows matters: the last one has no level, so its 5 and 5 are ignored and the
    // -2, 7 and 0.0 of the row before must remain. Octave 99 is held at 3 and semitone -1e9 at
    // -24, whereas a finite level is kept as given, even 1e300.
    const SoundCase sounds[] = {
        {"bisSmpLevel=\"1e300\" bisSmpOct=\"1\" bisSmpSemi=\"1\"", 1, 1, 1e300},
        {"bisSmpLevel=\"-3\" bisSmpOct=\"99\" bisSmpSemi=\"-1e9\"", 3, -24, -3.0},
        {"bisSmpLevel=\"nan\" bisSmpOct=\"-2\" bisSmpSemi=\"7\"", -2, 7, 0.0},
        {"bisSmpOct=\"5\" bisSmpSemi=\"5\"", -2, 7, 0.0}, // no level: an older sketch keeps the current ones
    };
    for (const auto& c : sounds)
    {
        restore (p, c.attributes);
        const auto sound = sampler.getSound ();
        EXPECT_EQ (sound.octave, c.octave) << c.attributes;
        EXPECT_EQ (sound.semitone, c.semitone) << c.attributes;
        EXPECT_EQ (sound.levelDb, c.level) << c.attributes;
    }
}

TEST (SamplerRestore, OnlyTheLatestRestoreActsAndAGoneProcessorIsLeftAlone)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TempHome home;
    const auto one = writeWav (home.path ().getChildFile ("one.wav"));
    const auto two = writeWav (home.path ().getChildFile ("two.wav"));

    QuirkstaveAudioProcessor p;
    restoreFromHostThread (p, fileAttribute (one.getFullPathName ()) + " bisSmpRoot=\"50\"");
    restoreFromHostThread (p, fileAttribute (two.getFullPathName ()) + " bisSmpRoot=\"70\"");
    auto& sampler = p.getParts ().getBuiltInSampler ();
    ASSERT_TRUE (pumpUntil ([&] { return sampler.hasSample (); }));
    EXPECT_EQ (sampler.getSamplePath (), two.getFullPathName ());
    EXPECT_EQ (sampler.getSettings ().rootNote, 70);
    // Both jobs were queued before the loop ran. A count of 1 shows that the first was skipped,
    // not that it loaded its file and was then replaced.
    EXPECT_EQ (sampler.getLoadCount (), 1) << "the first restore's job found its token moved on";

    // A restore that clears, overtaken by one that loads: the sample stays.
    restoreFromHostThread (p, juce::String ());
    restoreFromHostThread (p, fileAttribute (one.getFullPathName ()));
    ASSERT_TRUE (pumpUntil ([&] { return sampler.getSamplePath () == one.getFullPathName (); }));
    // Runs whatever is still queued, so that a late clearing job would be caught by the check
    // below.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_TRUE (sampler.hasSample ());

    // The processor is deleted while its job is still queued, and the loop then delivers that job.
    // There is no value to check afterwards; the test is that the run gets through it.
    auto gone = std::make_unique<QuirkstaveAudioProcessor> ();
    restoreFromHostThread (*gone, fileAttribute (one.getFullPathName ()));
    gone.reset ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50); // must not touch the deleted processor
}

TEST (SamplerRestore, ASketchWithoutAUsableSampleLeavesTheSamplerEmpty)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TempHome home;
    const auto wav = writeWav (home.path ().getChildFile ("one.wav"));
    const auto notAudio = home.path ().getChildFile ("notes.txt");
    ASSERT_TRUE (notAudio.replaceWithText ("not a sound"));
    const juce::String cases[] = {
        fileAttribute (home.path ().getChildFile ("gone.wav").getFullPathName ()),
        fileAttribute (home.path ().getFullPathName ()), // a folder
        fileAttribute (notAudio.getFullPathName ()),
        fileAttribute ("relative/one.wav"),
        "",
    };
    QuirkstaveAudioProcessor p;
    auto& sampler = p.getParts ().getBuiltInSampler ();
    for (const auto& c : cases)
    {
        // Each case starts from a loaded sample with root 40, so an untouched sampler would be
        // noticed. The sketch asks for 50, and the expected 60 shows that neither value stays when
        // no sample can be loaded.
        ASSERT_TRUE (sampler.loadSample (wav));
        sampler.setRootNote (40);
        restore (p, c + " bisSmpRoot=\"50\"");
        ASSERT_TRUE (pumpUntil ([&] { return ! sampler.hasSample (); })) << c;
        EXPECT_TRUE (sampler.getSamplePath ().isEmpty ()) << c;
        EXPECT_EQ (sampler.getSettings ().rootNote, 60) << c;
        const auto saved = xmlOf (p);
        ASSERT_NE (saved, nullptr) << c;
        EXPECT_FALSE (saved->hasAttribute ("bisSmpFile")) << c;
    }
}

TEST (SamplerRestore, ASampleWhoseFileWentAwaySavesAsNoSample)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TempHome home;
    const auto wav = writeWav (home.path ().getChildFile ("one.wav"));
    QuirkstaveAudioProcessor p;
    auto& sampler = p.getParts ().getBuiltInSampler ();
    ASSERT_TRUE (sampler.loadSample (wav));
    sampler.setRootNote (48);
    sampler.setLoopPoints (100, 900);
    // The sampler still has its sample and the settings 48 and 100 to 900 here. Only the file is
    // gone, and the save is expected to go by that.
    ASSERT_TRUE (wav.deleteFile ());

    // Loading such a sketch clears the sampler, so saving it again gives the same document.
    const auto first = stateOf (p);
    const auto xml = xmlOf (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("bisSmpFile"));
    // The settings leave together with the sample. Writing 48 and 900 without a file would give a
    // document that changes on the next load and save, which the last check would catch.
    EXPECT_EQ (xml->getIntAttribute ("bisSmpRoot"), 60);
    EXPECT_EQ (xml->getIntAttribute ("bisSmpLoopEnd"), 0);
    p.setStateInformation (first.getData (), (int) first.getSize ());
    EXPECT_EQ (textWithoutDirtyMark (stateOf (p)), textWithoutDirtyMark (first));
}

TEST (SamplerRestore, ASampleFromTheOldFolderLayoutIsFoundInTheNewOne)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TempHome home;
    documentsDataFolder (); // the process's one-time documents move runs before the file exists
    const auto moved = writeWav (documentsFolder ().getChildFile ("Samples/kick.wav"));
    const auto legacy = oldDocumentsFolder ().getChildFile ("Samples/kick.wav").getFullPathName ();
    // Checks the path mapping alone first, so that a failure further down points to the restore.
    // Nothing is written at the old path; only the new one has a file.
    ASSERT_EQ (relocateLegacyPath (legacy), moved.getFullPathName ());

    QuirkstaveAudioProcessor p;
    restore (p, fileAttribute (legacy));
    ASSERT_TRUE (pumpUntil ([&] { return p.getParts ().getBuiltInSampler ().hasSample (); }));
    EXPECT_EQ (p.getParts ().getBuiltInSampler ().getSamplePath (), moved.getFullPathName ());
}

TEST (TriggerModRouteTest, DefaultCurveAndFourteenBitSources)
{
    quirkstave::AutomationPoint bent;
    bent.t = 0.5;
    bent.v = 0.25;
    bent.hox = 0.1;
    TriggerModRoute route;
    // A single point already counts as a curve. Its hox of 0.1 is there to show that the point is
    // not replaced or reset.
    route.curve = {bent};
    route.ensureDefaultCurve ();
    ASSERT_EQ (route.curve.size (), 1u) << "a curve with points is left alone";
    EXPECT_EQ (route.curve[0].hox, 0.1);

    route.curve.clear ();
    route.ensureDefaultCurve ();
    ASSERT_EQ (route.curve.size (), 2u);
    // The default curve runs from (0, 0) to (1, 1), so the one number t serves as the expected
    // value of both t and v.
    for (const auto& [point, t] : {std::pair{route.curve[0], 0.0}, std::pair{route.curve[1], 1.0}})
    {
        EXPECT_EQ (point.t, t);
        EXPECT_EQ (point.v, t);
        EXPECT_EQ (point.hix, 0.0);
        EXPECT_EQ (point.hiy, 0.0);
        EXPECT_EQ (point.hox, 0.0);
        EXPECT_EQ (point.hoy, 0.0);
        EXPECT_FALSE (point.broken);
    }

    // Of the sources from -1 to 6, 1 and 4 alone may answer true.
    for (int kind = -1; kind <= 6; ++kind)
    {
        route.source = kind;
        EXPECT_EQ (route.isFourteenBitSource (), kind == 1 || kind == 4) << kind;
    }
}

TEST (KitRestore, TheKitTravelsWithTheSketchOnlyWhenItMatters)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TempHome home;
    const auto wav = writeWav (home.path ().getChildFile ("kick.wav"));

    QuirkstaveAudioProcessor a;
    const auto empty = xmlOf (a);
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->getChildByName ("BisKit"), nullptr) << "no sounds and another instrument: no kit";
    a.setInstrumentMode (InstrumentMode::kit);
    const auto kitMode = xmlOf (a);
    ASSERT_NE (kitMode, nullptr);
    EXPECT_NE (kitMode->getChildByName ("BisKit"), nullptr);
    // Leaves kit mode again, so that the kit in the next save is there because of its sound and
    // not because of the mode.
    a.setInstrumentMode (InstrumentMode::hostedPlugin);

    auto& kit = a.getParts ().getBuiltInKit ();
    ASSERT_TRUE (kit.loadPadSound (3, wav.getFullPathName ()));
    kit.setKitName ("Travelling");
    // The tune is written straight into the pad, so publishPads comes after it and before the
    // state is taken.
    kit.pad (3).tune = 5.0f;
    kit.publishPads ();
    const auto saved = stateOf (a);
    const auto xml = xmlOf (a);
    ASSERT_NE (xml, nullptr);
    const auto* element = xml->getChildByName ("BisKit");
    ASSERT_NE (element, nullptr);
    // Takes the child at index 3 for pad 3. This holds as long as the pads are written in order
    // from 0 and the empty ones before it have an element too.
    EXPECT_FALSE (element->getChildElement (3)->hasAttribute ("relPath")) << "the sketch keeps absolute paths";

    QuirkstaveAudioProcessor b;
    b.setStateInformation (saved.getData (), (int) saved.getSize ());
    EXPECT_EQ (b.getParts ().getBuiltInKit ().getKitName (), "Travelling");
    EXPECT_TRUE (b.getParts ().getBuiltInKit ().pad (3).hasSound ());
    EXPECT_EQ (b.getParts ().getBuiltInKit ().pad (3).tune, 5.0f);
    EXPECT_EQ (textWithoutDirtyMark (stateOf (b)), textWithoutDirtyMark (saved));

    // A sketch without a kit resets it.
    restore (b, "");
    // This instance held the "Travelling" kit a moment ago, so a restore that merely skipped a
    // missing kit would leave the old name and sound here.
    EXPECT_EQ (b.getParts ().getBuiltInKit ().getKitName (), "New kit");
    EXPECT_EQ (b.getParts ().getBuiltInKit ().countLoadedSounds (), 0);
}

// The synth's whole patch leaves with the saved sketch and comes back into another instance.
TEST (SynthRestore, ThePatchTravelsWithTheSketch)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TempHome home;
    QuirkstaveAudioProcessor a;
    auto& sa = a.getParts ().getBuiltInSynth ();
    // Mind the argument order: setWaveform and setLfoRate take the value first and the index
    // second, as the checks on osc[0] and lfoSettings (2) show, while the macro setters take the
    // index first.
    sa.setWaveform (2, 0);
    sa.setLevel (-3.5f);
    sa.setFilterEnabled (true);
    sa.setFilterType (5);
    sa.setFilterCutoff (1234.5);
    sa.setMacro (1, 0.25);
    sa.setMacroName (1, "Growl");
    sa.setLfoRate (3.5, 2);
    // The returned index is used for the curve below, and the checks on the second instance read
    // route 0, so the test stops if the first route lands elsewhere.
    const int route = sa.addModRoute (5, 0, -0.4, true);
    ASSERT_EQ (route, 0);
    sa.setModRouteCurve (route, {PitchPoint{0.0, 0.0}, PitchPoint{1.0, 0.8}});
    ASSERT_EQ (sa.addEffect (1, 4), 0);
    // The parameter is written directly into the slot, and publishEffects follows before anything
    // is saved. The slot index 0 is the one addEffect has just returned.
    sa.effectSlot (1, 0)->params[1] = 0.75f;
    sa.publishEffects ();
    const auto first = xmlOf (a);
    ASSERT_NE (first, nullptr);

    QuirkstaveAudioProcessor b;
    const auto block = stateOf (a);
    b.setStateInformation (block.getData (), (int) block.getSize ());
    auto& sb = b.getParts ().getBuiltInSynth ();
    EXPECT_EQ (sb.getSettings ().osc[0].waveform.load (), 2);
    EXPECT_EQ (sb.getLevelDb (), -3.5f);
    EXPECT_EQ (sb.getSettings ().filterType.load (), 5);
    EXPECT_DOUBLE_EQ (sb.getSettings ().cutoff.load (), 1234.5);
    EXPECT_EQ (sb.macroName (1), "Growl");
    EXPECT_DOUBLE_EQ (sb.lfoSettings (2).rateHz, 3.5);
    ASSERT_EQ (sb.modRoutes ().size (), 1u);
    EXPECT_DOUBLE_EQ (sb.modRoutes ()[0].depth, -0.4);
    EXPECT_TRUE (sb.modRoutes ()[0].bipolar);
    EXPECT_EQ (sb.modRouteCurve (0).size (), 2u);
    ASSERT_NE (sb.effectSlot (1, 0), nullptr);
    EXPECT_EQ (sb.effectSlot (1, 0)->type, 4);
    EXPECT_FLOAT_EQ (sb.effectSlot (1, 0)->params[1], 0.75f);
    const auto second = xmlOf (b);
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->getChildByName ("BisModRoutes") != nullptr);
    // Comparing the whole element as text covers the effect parameters that are not checked singly
    // above.
    EXPECT_EQ (second->getChildByName ("BisFx")->toString (), first->getChildByName ("BisFx")->toString ());
}
