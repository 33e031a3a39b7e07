/*
 * Applies voice profiles to a recorder and an engine and checks what arrives there: formant
 * ranges, vowel targets, pitch range, gates, gain and templates. Tones at both ends of the
 * built-in voices' ranges go through the live input and through a sound file, and the frames from
 * both paths are judged alike. The profile store is driven over temporary folders to show how
 * names become files and how the current profile is kept, loaded and chosen at start-up. The last
 * test replaces templates on one thread while another matches against them.
 */
#include "voice/setup/VoiceProfiles.h"

#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

using namespace quirkstave;

namespace
{
// Profiles and presets are siblings under one random root, so a name such as "../Voice
// Presets/VoiceProfile" would really lead from one to the other if the store let it through.
// Removing the root clears both.
struct Folders
{
    Folders ()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("voice-profiles-" + juce::String::toHexString (juce::Random ().nextInt64 ())))
    {
        profiles = root.getChildFile ("Voice Profiles");
        presets = root.getChildFile ("Voice Presets");
        profiles.createDirectory ();
        presets.createDirectory ();
    }
    ~Folders () { root.deleteRecursively (); }
    juce::File root, profiles, presets;
};

// Takes the complete factory voice 2 and sets reps to 0 from the given index on, which marks those
// vowels as not measured. With 4, the vowels 0 to 3 stay and the last one, EE, drops out.
VoiceProfile measuredProfile (const char* name, int vowels)
{
    auto p = factoryVoiceProfile (2);
    p.name = name;
    for (int v = vowels; v < VoiceProfile::numVowels; ++v)
        p.vowels[(size_t) v].reps = 0;
    return p;
}
} // namespace

TEST (VoiceProfiles, AFactoryVoiceSetsItsRangesMapAndPitchButNoTemplatesOrLevels)
{
    InputRecorder recorder;
    VoiceEngine engine;
    engine.gateOn = 0.2f;
    recorder.conditioning.inputGainDb = 4.0f;
    // A template matched before goes away with a voice that has none.
    PitchTracker::Calibration old;
    old.pending.count = 1;
    // One template is enough to make a slot active; the check before applying proves that there is
    // something to clear.
    recorder.tracker.loadCalibration (old, 48000.0);
    ASSERT_GE (recorder.tracker.getActiveSlot (), 0);

    applyVoiceProfile (factoryVoiceProfile (1), recorder, engine);
    const auto& c = recorder.trackerSettings;
    // The ranges reach a factor of 1.12 past the outermost vowels: 270 / 1.12 is about 241 Hz and
    // 730 * 1.12 about 818 Hz. The prior further down uses the bare 870 and 2290 Hz.
    EXPECT_NEAR (c.f1LowHz, 270.0f / 1.12f, 1e-3);
    EXPECT_NEAR (c.f1HighHz, 730.0f * 1.12f, 1e-3);
    EXPECT_NEAR (c.f2LowHz, 870.0f / 1.12f, 1e-3);
    EXPECT_NEAR (c.f2HighHz, 2290.0f * 1.12f, 1e-2);
    EXPECT_EQ (c.f2PriorLowHz, 870.0f) << "all brightness 0: the lowest and highest F2";
    EXPECT_EQ (c.f2PriorHighHz, 2290.0f);
    EXPECT_EQ (c.brightnessLow, 0.0f);
    EXPECT_EQ (c.brightnessHigh, 1.0f);
    EXPECT_EQ (engine.voiceRangeLow.load (), 38.0f);
    EXPECT_EQ (engine.voiceRangeHigh.load (), 72.0f);
    EXPECT_EQ (recorder.tracker.getActiveSlot (), -1);
    EXPECT_EQ (engine.gateOn.load (), 0.2f) << "no chain: gates stay";
    EXPECT_EQ (recorder.conditioning.inputGainDb.load (), 4.0f);
    // EE (profile index 4) goes to engine slot 1, with the largest F2: tongue near 1 - log(1.12)/span.
    EXPECT_GT (engine.vowelTargets[1][1].load (), 0.85f);
    // On the logarithmic scale the margin is log(1.12) / log(2564.8 / 776.8), about 0.095. OO with
    // the lowest F2 therefore sits near 0.095 and EE with the highest near 0.905.
    EXPECT_LT (engine.vowelTargets[0][1].load (), 0.15f) << "OO";
}

namespace
{
std::vector<float> toneAt (float note, double rate, int count)
{
    std::vector<float> x ((size_t) count);
    const double hz = 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = 0.4f * (float) std::sin (2.0 * M_PI * hz * i / rate);
    return x;
}

/** The share of a tone's frames (after the first ten) that read its note within a tenth of a semitone. */
double shareHeard (const std::vector<PitchTracker::Frame>& frames, float note)
{
    // Ten frames or fewer give 0, so a run that yielded nothing cannot pass as heard. A reading
    // without pitch counts against the share.
    int near = 0, all = 0;
    for (size_t i = 10; i < frames.size (); ++i, ++all)
        near += std::abs (frames[i].pitchNote - note) < 0.1f ? 1 : 0;
    return all > 0 ? (double) near / all : 0.0;
}

// Sends the samples through the recorder's live input and collects the frames its listener gets.
// Frames may still arrive after the last block has gone in, so it waits for a count or a deadline;
// a failed prepare returns an empty list.
std::vector<PitchTracker::Frame> liveFrames (const VoiceProfile& profile, const std::vector<float>& x)
{
    // The listener holds references to these two, so they are declared before the recorder and
    // outlive it.
    std::mutex lock;
    std::vector<PitchTracker::Frame> frames;
    VoiceEngine engine;
    InputRecorder r;
    r.hopSize = 128;
    if (! r.prepare (48000.0, true))
        return frames;
    applyVoiceProfile (profile, r, engine);
    r.setFrameListener (
        [&] (const PitchTracker::Frame& f)
        {
            const std::lock_guard<std::mutex> l (lock);
            frames.push_back (f);
        });
    for (size_t i = 0; i < x.size (); i += 512)
    {
        const float* channels[] = {x.data () + i};
        r.processPluginInput (channels, 1, (int) std::min<size_t> (512, x.size () - i));
    }
    // 24000 / 128 is 187 whole hops, and ten fewer are waited for, 177, in case the last ones do
    // not come out. The subtraction is unsigned, so x must hold at least 1280 samples.
    const size_t expected = x.size () / 128 - 10;
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (10);
    for (;;)
    {
        {
            // The lock covers the test and not the sleep, or the listener could not add frames
            // while this loop waits.
            const std::lock_guard<std::mutex> l (lock);
            if (frames.size () >= expected || std::chrono::steady_clock::now () > until)
                break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    // Detached before the locals go, because the lambda writes into them.
    r.setFrameListener (nullptr);
    const std::lock_guard<std::mutex> l (lock);
    return frames;
}

// Writes the samples as a 24-bit mono WAV file, decodes it again and analyses it at the same hop
// of 128 as the live path. If preparing or decoding fails, the list comes back empty.
std::vector<PitchTracker::Frame> fileFrames (const VoiceProfile& profile, const std::vector<float>& x)
{
    std::vector<PitchTracker::Frame> frames;
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("voice-range-" + juce::String::toHexString (juce::Random ().nextInt64 ()) + ".wav");
    {
        // The inner block ends the writer's life before decoding, since the WAV header is
        // completed when the writer is destroyed.
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get (), 48000.0, 1, 24, {}, 0));
        if (writer == nullptr)
            return frames;
        // The writer owns the stream once it has been created, and releasing it here prevents a
        // second delete. If no writer came back, the unique_ptr still frees the stream.
        stream.release ();
        const float* channels[] = {x.data ()};
        writer->writeFromFloatArrays (channels, 1, (int) x.size ());
    }
    VoiceEngine engine;
    InputRecorder r;
    juce::String message;
    if (r.prepare (48000.0, false) && r.decodeFile (file, 48000.0, message))
    {
        applyVoiceProfile (profile, r, engine);
        r.analyseLoadedFile (frames, 128);
    }
    file.deleteFile ();
    return frames;
}
} // namespace

// A built-in voice brings its own range, as published, to the engine; where that range reaches past
// what the trackers hear (a soprano's F6, a bass's A1), the tone there reads as no pitch or as its
// own note, never as another one.
TEST (VoiceProfiles, EveryBuiltInVoiceBringsItsRangeAndItsEndsReadNoWrongPitch)
{
    struct Case
    {
        int id;
        const char* name;
        float low, high;
    };
    for (const auto& c :
         {Case{1, "Adult male", 38, 72}, Case{2, "Adult female", 48, 84}, Case{3, "Deep male (bass)", 33, 64},
          Case{4, "High female (soprano)", 53, 89}, Case{5, "Child", 55, 86}})
    {
        const auto profile = factoryVoiceProfile (c.id);
        EXPECT_EQ (profile.name, c.name);
        EXPECT_EQ (profile.pitchLoNote, c.low) << c.name;
        EXPECT_EQ (profile.pitchHiNote, c.high) << c.name;
        InputRecorder recorder;
        VoiceEngine engine;
        applyVoiceProfile (profile, recorder, engine);
        EXPECT_EQ (engine.voiceRangeLow.load (), c.low) << c.name;
        EXPECT_EQ (engine.voiceRangeHigh.load (), c.high) << c.name;
        for (const float note : {c.low, c.high})
        {
            const auto tone = toneAt (note, 48000.0, 24000);
            for (const auto& [where, frames] :
                 {std::pair<const char*, std::vector<PitchTracker::Frame>> ("live", liveFrames (profile, tone)),
                  {"file", fileFrames (profile, tone)}})
            {
                int wrong = 0;
                // A pitchNote of 0 or less means no pitch and is not counted as wrong; a reading
                // more than half a semitone away is.
                for (size_t i = 10; i < frames.size (); ++i)
                    wrong += frames[i].pitchNote > 0.0f && std::abs (frames[i].pitchNote - note) > 0.5f ? 1 : 0;
                EXPECT_EQ (wrong, 0) << c.name << ", " << where << ", note " << note;
                // Between 43 and 82 silence is not enough, and over three quarters of the frames
                // must hit the note. Of the adult male's 38 and 72, for example, just the 72 gets
                // this check.
                if (note >= 43.0f && note <= 82.0f)
                {
                    EXPECT_GT (shareHeard (frames, note), 0.75) << c.name << ", " << where << ", note " << note;
                }
            }
        }
    }
}

TEST (VoiceProfiles, ApplyingFollowsTheEdgeCases)
{
    // setUp alters a copy of factory voice 2 and the recorder before the profile is applied; check
    // then looks at the result. The objects are new for each row.
    struct Case
    {
        const char* name;
        std::function<void (VoiceProfile&, InputRecorder&)> setUp;
        std::function<void (const InputRecorder&, const VoiceEngine&)> check;
    };
    const std::vector<Case> cases{
        {"four vowels keep the default ranges and every vowel target",
         [] (VoiceProfile& p, InputRecorder&) { p = measuredProfile ("x", 4); },
         [] (const InputRecorder& r, const VoiceEngine& e)
         {
             EXPECT_EQ (r.trackerSettings.f1LowHz, 250.0f);
             EXPECT_EQ (r.trackerSettings.f2HighHz, 2500.0f);
             for (const auto& target : e.vowelTargets)
             {
                 EXPECT_EQ (target[0].load (), 0.5f);
                 EXPECT_EQ (target[1].load (), 0.5f);
             }
             // The panel's map still places the four measured vowels, with the default ranges.
             const auto voice = factoryVoiceProfile (2);
             // Position on a logarithmic scale, held to 0..1: with 250 to 900 Hz, 250 gives 0, 900
             // gives 1 and 474, their geometric mean, gives 0.5.
             const auto at = [] (float f, float low, float high)
             { return std::clamp (std::log (f / low) / std::log (high / low), 0.0f, 1.0f); };
             const size_t mapSlot[] = {0, 4, 3, 2}; // OO, OH, AH, EH on the map's oo ee eh ah oh
             for (size_t i = 0; i < 4; ++i)
             {
                 EXPECT_NEAR (e.shownVowels[mapSlot[i]][0].load (), at (voice.vowels[i].f1, 250.0f, 900.0f), 1e-5f);
                 EXPECT_NEAR (e.shownVowels[mapSlot[i]][1].load (), at (voice.vowels[i].f2, 700.0f, 2500.0f), 1e-5f);
             }
             EXPECT_EQ (e.shownVowels[1][0].load (), -1.0f) << "EE, not measured, shows at its target";
         }},
        {"pitch 60..61 gives 36..84", [] (VoiceProfile& p, InputRecorder&) { p.pitchLoNote = 60, p.pitchHiNote = 61; },
         [] (const InputRecorder&, const VoiceEngine& e)
         {
             // A range one semitone wide is not used; the engine gets this default in its place.
             EXPECT_EQ (e.voiceRangeLow.load (), 36.0f);
             EXPECT_EQ (e.voiceRangeHigh.load (), 84.0f);
         }},
        {"a measured chain with a -100 dB gate",
         [] (VoiceProfile& p, InputRecorder&)
         {
             p.haveChain = true, p.gateOnDb = -100.0f, p.gateOffDb = -20.0f, p.loudFloorDb = -40.0f;
             p.inputGainDb = 6.0f;
         },
         [] (const InputRecorder& r, const VoiceEngine& e)
         {
             // -100 dB would be 0.00001 as a plain ratio, yet the gate is exactly 0. The other
             // gate follows 10^(-20/20) = 0.1.
             EXPECT_EQ (e.gateOn.load (), 0.0f);
             EXPECT_NEAR (e.gateOff.load (), 0.1f, 1e-6);
             EXPECT_EQ (e.levelFloorDb.load (), -40.0f);
             EXPECT_EQ (e.levelCeilDb.load (), 0.0f);
             EXPECT_EQ (r.conditioning.inputGainDb.load (), 6.0f);
         }},
        {"gain 999 is no gain", [] (VoiceProfile& p, InputRecorder&) { p.haveChain = true, p.inputGainDb = 999.0f; },
         [] (const InputRecorder& r, const VoiceEngine&) { EXPECT_EQ (r.conditioning.inputGainDb.load (), 3.0f); }},
        {"auto-gain keeps its gain",
         [] (VoiceProfile& p, InputRecorder& r)
         {
             // 6 dB would be taken over as in the measured chain above, but with auto-gain on the
             // recorder stays at the 3 dB set in the loop.
             p.haveChain = true, p.inputGainDb = 6.0f;
             r.conditioning.autoGain = true;
         },
         [] (const InputRecorder& r, const VoiceEngine&) { EXPECT_EQ (r.conditioning.inputGainDb.load (), 3.0f); }},
        {"measured shapes become templates",
         [] (VoiceProfile& p, InputRecorder&)
         {
             p.vowels[2].shapes[1].reps = 2, p.vowels[2].shapes[1].f0 = 220.0f;
             p.vowels[2].shapes[1].v[3] = 0.5f;
         },
         [] (const InputRecorder& r, const VoiceEngine&) { EXPECT_GE (r.tracker.getActiveSlot (), 0); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InputRecorder recorder;
        VoiceEngine engine;
        for (auto& slot : engine.vowelTargets)
            slot[0] = 0.5f, slot[1] = 0.5f;
        recorder.conditioning.inputGainDb = 3.0f;
        auto profile = factoryVoiceProfile (2);
        c.setUp (profile, recorder);
        applyVoiceProfile (profile, recorder, engine);
        c.check (recorder, engine);
    }
}

TEST (VoiceProfiles, ListingNamesFilesAndCleaning)
{
    Folders f;
    for (const char* name : {"Take 10.qvc", "Take 9.qvc", "bass.xml", "Alto.qvc", "Both.qvc", "Both.xml", "notes.txt"})
        f.profiles.getChildFile (name).replaceWithText ("<VoiceProfile/>");
    f.profiles.getChildFile ("Sub").createDirectory ();
    f.profiles.getChildFile ("Sub/Hidden.qvc").replaceWithText ("<VoiceProfile/>");
    // Case is ignored, so bass stands between Alto and Both, and numbers count as numbers, so 9
    // comes before 10. Both has two files but one entry; the .txt file and the subfolder are left
    // out.
    EXPECT_EQ (listVoiceProfiles (f.profiles), (juce::StringArray{"Alto", "bass", "Both", "Take 9", "Take 10"}));
    EXPECT_EQ (voiceProfileFile (f.profiles, "Both").getFileName (), "Both.qvc");
    EXPECT_EQ (voiceProfileFile (f.profiles, "bass").getFileName (), "bass.xml");
    EXPECT_EQ (voiceProfileFile (f.profiles, "New").getFileName (), "New.qvc") << "the .qvc path when neither exists";
    // An empty File stands for a refused name. Sub/Hidden.qvc exists on disk, so it is the name
    // with its separator that rules it out.
    for (const char* hostile : {"../VoiceProfile", "..", ".", "Sub/Hidden", "a\\b", ""})
        EXPECT_EQ (voiceProfileFile (f.profiles, hostile), juce::File ()) << hostile;
    EXPECT_EQ (cleanVoiceProfileName (" my/voice: take?2 "), "myvoice take2");
    EXPECT_EQ (cleanVoiceProfileName ("//::"), "");
    EXPECT_EQ (cleanVoiceProfileName (juce::String::repeatedString ("x", 300)).length (), 128);
}

TEST (VoiceProfiles, TheStoreLoadsSavesDeletesAndKeepsTheCurrentProfile)
{
    Folders f;
    InputRecorder recorder;
    VoiceEngine engine;
    VoiceProfile current;
    // The store works on this very profile, not on a copy: the test assigns current and then saves
    // it, and load changes it. It has to outlive the store, as do the recorder and the engine.
    VoiceProfileStore store (current, recorder, engine, f.profiles, f.presets.getChildFile ("VoiceProfile.xml"));

    // Saving under a name with slashes and colons; the older .xml of the same name goes.
    f.profiles.getChildFile ("Mine Now.xml").replaceWithText ("<VoiceProfile/>");
    current = factoryVoiceProfile (3);
    EXPECT_TRUE (store.saveAs ("Mine/ Now:"));
    EXPECT_EQ (current.name, "Mine Now");
    EXPECT_TRUE (f.profiles.getChildFile ("Mine Now.qvc").existsAsFile ());
    EXPECT_FALSE (f.profiles.getChildFile ("Mine Now.xml").existsAsFile ());
    EXPECT_TRUE (f.presets.getChildFile ("VoiceProfile.xml").existsAsFile ()) << "kept as the current profile";
    EXPECT_FALSE (store.saveAs ("/:?"));
    EXPECT_EQ (current.name, "Mine Now") << "an empty cleaned name changes nothing";

    // A saved profile that lacks a vowel leaves the vowel map as it was when it loads.
    for (auto& target : engine.vowelTargets)
        target[0] = 0.5f, target[1] = 0.5f;
    current = measuredProfile ("Four", 4);
    ASSERT_TRUE (store.saveAs ("Four"));
    current = factoryVoiceProfile (1);
    ASSERT_TRUE (store.load ("Four"));
    ASSERT_FALSE (current.hasAllVowels ());
    for (const auto& target : engine.vowelTargets)
        EXPECT_EQ (target[1].load (), 0.5f) << "no vowel target moves";
    // With all five, they do: EE (slot 1) has the largest F2.
    current = factoryVoiceProfile (3);
    ASSERT_TRUE (store.saveAs ("Five"));
    ASSERT_TRUE (store.load ("Five"));
    EXPECT_GT (engine.vowelTargets[1][1].load (), 0.85f);

    // Loading: a missing or broken file changes nothing.
    current = factoryVoiceProfile (1);
    EXPECT_FALSE (store.load ("Nobody"));
    f.profiles.getChildFile ("Broken.qvc").replaceWithText ("<VoiceProfile");
    EXPECT_FALSE (store.load ("Broken"));
    EXPECT_EQ (current.name, "Adult male");
    EXPECT_TRUE (store.load ("Mine Now"));
    EXPECT_EQ (current.name, "Mine Now");
    EXPECT_EQ (engine.voiceRangeLow.load (), 33.0f) << "the deep voice's range applied";
    // A profile file without a name takes the name asked for.
    f.profiles.getChildFile ("Plain.qvc").replaceWithText ("<VoiceProfile pitchLoNote=\"40\" pitchHiNote=\"70\"/>");
    EXPECT_TRUE (store.load ("Plain"));
    EXPECT_EQ (current.name, "Plain");

    // The path points at a file that exists, as the next line confirms, so the name itself must be
    // refused.
    EXPECT_FALSE (store.remove ("../Voice Presets/VoiceProfile"));
    EXPECT_TRUE (f.presets.getChildFile ("VoiceProfile.xml").existsAsFile ());
    EXPECT_TRUE (store.remove ("Plain"));
    EXPECT_FALSE (f.profiles.getChildFile ("Plain.qvc").existsAsFile ());
    EXPECT_EQ (current.name, "Plain") << "deleting leaves the current profile";
}

TEST (VoiceProfiles, StartUpOpensOnlyAListedProfileByTheKeptName)
{
    // The kept copy supplies a name; a profile file listed under that name wins, and otherwise the
    // kept copy itself is applied. The low notes 45 and 50 tell which of the two was used.
    struct Case
    {
        const char* keptName;
        bool namedFileExists;
        float expectedLow; // the kept copy says 50, the named file 45
    };
    const std::vector<Case> cases{
        {"Alto", true, 45.0f},
        {"Alto", false, 50.0f},
        {"../Voice Profiles/Alto", true, 50.0f}, // a path in the kept name never opens a file
        {"", true, 50.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keptName);
        Folders f;
        if (c.namedFileExists)
            f.profiles.getChildFile ("Alto.qvc")
                .replaceWithText ("<VoiceProfile name=\"Alto\" pitchLoNote=\"45\" pitchHiNote=\"75\"/>");
        f.presets.getChildFile ("VoiceProfile.xml")
            .replaceWithText (juce::String ("<VoiceProfile name=\"") + c.keptName
                              + "\" pitchLoNote=\"50\" pitchHiNote=\"75\"/>");
        InputRecorder recorder;
        VoiceEngine engine;
        VoiceProfile current;
        VoiceProfileStore store (current, recorder, engine, f.profiles, f.presets.getChildFile ("VoiceProfile.xml"));
        store.loadStartup ();
        EXPECT_EQ (engine.voiceRangeLow.load (), c.expectedLow);
    }
    // Missing or broken: nothing applied.
    Folders f;
    f.presets.getChildFile ("VoiceProfile.xml").replaceWithText ("<VoiceProfile pitchLoNote=");
    InputRecorder recorder;
    VoiceEngine engine;
    // Set beforehand, so finding it unchanged means the cut-off text set no range.
    engine.voiceRangeLow = 41.0f;
    VoiceProfile current;
    VoiceProfileStore store (current, recorder, engine, f.profiles, f.presets.getChildFile ("VoiceProfile.xml"));
    store.loadStartup ();
    EXPECT_EQ (engine.voiceRangeLow.load (), 41.0f);
}

TEST (VoiceProfiles, QuickSuccessiveCalibrationsNeverTearTheTemplatesBeingMatched)
{
    constexpr double rate = 48000.0;
    PitchTracker tracker;
    tracker.prepare (rate, 256);
    // Every entry of a table says which table it belongs to: a torn read would mix them. A plain
    // build rarely catches the moment; under the thread sanitizer an unguarded slot shows at once.
    PitchTracker::Calibration tables[2];
    for (int t = 0; t < 2; ++t)
    {
        // The sixteen templates of a table share one class, jaw and tongue, so whichever template
        // matches, class 0 goes with 0.1 and class 1 with 0.9.
        auto& slot = tables[t].pending;
        slot.count = 16;
        for (int j = 0; j < 16; ++j)
        {
            slot.templates[(size_t) j].fill (0.25f);
            slot.classId[(size_t) j] = t;
            slot.jaw[(size_t) j] = slot.tongue[(size_t) j] = t == 0 ? 0.1f : 0.9f;
        }
    }
    // An impulse every 320 samples is a 150 Hz pulse train at 48000 Hz; two resonators turn it
    // into a vowel-like sound for the matcher.
    std::vector<float> x (24000, 0.0f);
    for (size_t i = 0; i < x.size (); i += 320)
        x[i] = 1.0f;
    for (const double f : {700.0, 1200.0})
    {
        // Pole radius for a bandwidth of 90 Hz, about 0.994. It stays below 1, which keeps the
        // recursion from growing without bound.
        const double r = std::exp (-juce::MathConstants<double>::pi * 90.0 / rate);
        const double c = 2.0 * r * std::cos (2.0 * juce::MathConstants<double>::pi * f / rate);
        double y1 = 0.0, y2 = 0.0;
        for (auto& v : x)
        {
            const double y = v + c * y1 - r * r * y2;
            y2 = y1;
            y1 = y;
            v = (float) (y * 0.02);
        }
    }
    std::atomic<bool> stop{false};
    std::thread writer (
        [&]
        {
            // Alternates the two tables without pause until stop is set, so that replacements can
            // fall into the middle of matching.
            for (int i = 0; ! stop.load (); ++i)
                tracker.loadCalibration (tables[i & 1], rate);
        });
    int matched = 0;
    for (int round = 0; round < 40; ++round)
    {
        std::vector<PitchTracker::Frame> frames;
        tracker.processSamples (x.data (), (int) x.size (), frames);
        for (const auto& f : frames)
            if (f.vowelClass >= 0)
            {
                ++matched;
                // A mixed read would pair one table's class with the other's jaw, or blend the two
                // into a value between 0.1 and 0.9.
                EXPECT_NEAR (f.vowelJaw, f.vowelClass == 0 ? 0.1f : 0.9f, 1e-4f);
            }
    }
    // Set before join, since the writer loops until it sees the flag.
    stop = true;
    writer.join ();
    // Without a matched frame the loop above would have compared nothing.
    EXPECT_GT (matched, 0);
}
