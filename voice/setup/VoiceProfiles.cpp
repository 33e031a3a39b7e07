/*
 * Turns a singer's measured or built-in vowel data into tracker and engine settings, and keeps
 * profiles on disk as XML. Ranges are first derived from the five vowels, then pushed into the
 * recorder's tracker settings, its running tracker and the engine's atomics. The store wraps this
 * around one profile it holds by reference: loading replaces that profile, applies it, then writes
 * the kept copy that the next start reads. File reads go into a copy first, so a failed read
 * leaves the profile in use as it was.
 */
#include "voice/setup/VoiceProfiles.h"
#include "settings/Folders.h"
#include "voice/setup/VoicePresetFile.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace
{
// One built-in voice: F1 and F2 in Hz per vowel, in the profile's vowel order rather than the
// engine's, and the note range that becomes pitchLoNote and pitchHiNote.
struct FactoryVoice
{
    const char* name;
    float formants[VoiceProfile::numVowels][2]; // OO, OH, AH, EH, EE: F1, F2
    float low, high;
};
// A voice's id is its index plus one, so reordering the rows changes which voice an id selects.
constexpr FactoryVoice factoryVoices[5] = {
    {"Adult male", {{300, 870}, {497, 910}, {730, 1090}, {530, 1840}, {270, 2290}}, 38, 72},
    {"Adult female", {{370, 950}, {555, 1035}, {850, 1220}, {610, 2330}, {310, 2790}}, 48, 84},
    {"Deep male (bass)", {{280, 800}, {460, 840}, {670, 1000}, {490, 1690}, {250, 2100}}, 33, 64},
    {"High female (soprano)", {{400, 1030}, {600, 1120}, {920, 1320}, {660, 2520}, {335, 3020}}, 53, 89},
    {"Child", {{430, 1170}, {600, 1410}, {1030, 1370}, {690, 2610}, {370, 3200}}, 55, 86},
};

// The engine's vowel slots run OO, EE, EH, AH, OH; the profile's OO, OH, AH, EH, EE.
constexpr int engineVowelSlot[VoiceProfile::numVowels] = {0, 4, 3, 2, 1};

// A vowel counts only with at least one repetition and both formants above zero. This also keeps
// zero out of the logarithm and the divisions in the range calculation.
bool measured (const VoiceProfile::Vowel& v) noexcept
{
    return v.reps > 0 && v.f1 > 0.0f && v.f2 > 0.0f;
}

// Converts decibels to amplitude: -40 gives 0.01. From -100 down the result is exactly 0 instead
// of a tiny positive level.
float dbToLinearGate (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

juce::File folderIn (const char* name)
{
    const auto documents = documentsDataFolder ();
    // Without a documents folder the empty File is passed on, and callers test for it before
    // building a child path.
    if (documents == juce::File ())
        return {};
    auto folder = documents.getChildFile (name);
    folder.createDirectory ();
    return folder;
}
} // namespace

juce::File voicePresetsFolder ()
{
    return folderIn ("Voice Presets");
}

juce::File voiceProfilesFolder ()
{
    return folderIn ("Voice Profiles");
}

juce::File currentVoiceProfileFile ()
{
    const auto folder = voicePresetsFolder ();
    return folder == juce::File () ? juce::File () : folder.getChildFile ("VoiceProfile.xml");
}

juce::StringArray listVoiceProfiles (const juce::File& folder)
{
    juce::StringArray names;
    if (folder == juce::File () || ! folder.isDirectory ())
        return names;
    // Both extensions feed one list, so a voice stored as both ".qvc" and ".xml" appears once.
    for (const char* pattern : {"*.qvc", "*.xml"})
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, pattern))
            names.addIfNotAlreadyThere (file.getFileNameWithoutExtension ());
    names.sortNatural ();
    return names;
}

juce::File voiceProfileFile (const juce::File& folder, const juce::String& name)
{
    // Only a plain name stays inside the folder.
    if (folder == juce::File () || name.isEmpty () || name == "." || name == ".." || name.containsAnyOf ("/\\")
        || name.containsChar (0))
        return {};
    // Checks the built path as well as the name: the result must sit directly in the folder.
    const auto qvc = folder.getChildFile (name + ".qvc");
    if (qvc.getParentDirectory () != folder)
        return {};
    const auto xml = folder.getChildFile (name + ".xml");
    // The ".xml" is chosen only when it exists and the ".qvc" does not. With neither present the
    // ".qvc" path comes back, so callers that read or delete must check that the file exists.
    return ! qvc.existsAsFile () && xml.existsAsFile () ? xml : qvc;
}

juce::String cleanVoiceProfileName (const juce::String& name)
{
    // Trimming comes last because removing characters can expose blanks: ": Anna" becomes " Anna",
    // then "Anna". A name made only of removed characters ends up empty, which saveAs refuses.
    return juce::File::createLegalFileName (name.removeCharacters ("\"#@,;:<>*^|?\\/")).trim ();
}

const char* factoryVoiceName (int id) noexcept
{
    return factoryVoices[juce::jlimit (1, 5, id) - 1].name;
}

int factoryVoiceId (const juce::String& name) noexcept
{
    // The match is exact, including case: "Child" gives 5, "child" gives 0.
    for (int i = 0; i < 5; ++i)
        if (name == factoryVoices[i].name)
            return i + 1;
    return 0;
}

VoiceProfile factoryVoiceProfile (int id)
{
    const auto& voice = factoryVoices[juce::jlimit (1, 5, id) - 1];
    VoiceProfile profile;
    profile.name = voice.name;
    for (int v = 0; v < VoiceProfile::numVowels; ++v)
    {
        profile.vowels[(size_t) v].f1 = voice.formants[v][0];
        profile.vowels[(size_t) v].f2 = voice.formants[v][1];
        // One repetition is enough for measured() to accept the vowel; with 0 the built-in
        // formants would be ignored.
        profile.vowels[(size_t) v].reps = 1;
    }
    profile.pitchLoNote = voice.low;
    profile.pitchHiNote = voice.high;
    return profile;
}

bool readVoiceProfileFile (const juce::File& file, VoiceProfile& profile)
{
    const auto tree = readVoiceSetupXml (file);
    if (tree == nullptr)
        return false;
    profile.fromXml (*tree);
    return true;
}

bool writeVoiceProfileFile (const juce::File& file, const VoiceProfile& profile)
{
    const auto xml = profile.toXml ();
    // Evaluated left to right: the parent folder is created before the write, and nothing is
    // touched when there is no XML or no target path.
    return xml != nullptr && file != juce::File () && file.getParentDirectory ().createDirectory ().wasOk ()
           && writeVoiceSetupXml (file, *xml);
}

// Works out formant limits and the brightness-to-F2 map. One unmeasured vowel is enough to return
// the struct's defaults, since limits taken from a partial set would be too narrow for the rest.
VoiceProfileRanges voiceProfileRanges (const VoiceProfile& profile) noexcept
{
    VoiceProfileRanges r;
    bool all = true;
    for (const auto& v : profile.vowels)
        all = all && measured (v);
    if (! all)
        return r;

    float f1Lo = 1e9f, f1Hi = 0.0f, fLo = 1e9f, fHi = 0.0f, bLo = 1e9f, bHi = -1e9f;
    for (const auto& v : profile.vowels)
    {
        f1Lo = std::min (f1Lo, v.f1), f1Hi = std::max (f1Hi, v.f1);
        fLo = std::min (fLo, v.f2), fHi = std::max (fHi, v.f2);
        bLo = std::min (bLo, v.brightness), bHi = std::max (bHi, v.brightness);
    }
    // Widens the measured extremes by 12 percent each way. For "Adult male", F1 270..730 becomes
    // about 241..818 and F2 870..2290 becomes about 777..2565.
    r.f1Low = f1Lo / 1.12f, r.f1High = f1Hi * 1.12f, r.f2Low = fLo / 1.12f, r.f2High = fHi * 1.12f;

    // With enough spread in brightness, fits a least-squares line of log F2 against brightness
    // over the five vowels, hence the factor 5.0. Below 0.05 the points lie too close together to
    // give a dependable slope.
    if (bHi - bLo >= 0.05f)
    {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto& v : profile.vowels)
        {
            const double x = juce::jlimit (0.0f, 1.0f, v.brightness), y = std::log ((double) v.f2);
            sx += x, sy += y, sxx += x * x, sxy += x * y;
        }
        const double denominator = 5.0 * sxx - sx * sx;
        // Clamping can make all x equal although the raw spread passed the test: brightness 1.0 to
        // 1.2 clamps to 1 throughout, giving 0 here. Dividing would fail, so only the brightness
        // limits are taken and the F2 limits keep their defaults.
        if (std::abs (denominator) < 1e-9)
        {
            r.mapLowBrightness = bLo, r.mapHighBrightness = bHi;
            return r;
        }
        const double slope = (5.0 * sxy - sx * sy) / denominator;
        const double intercept = (sy - slope * sx) / 5.0;
        // The fitted ends may widen the measured F2 range but never narrow it.
        const auto lowF2 = (float) std::min ((double) fLo, std::exp (slope * bLo + intercept));
        const auto highF2 = (float) std::max ((double) fHi, std::exp (slope * bHi + intercept));
        // The map is taken whole or not at all. Ends of 800 and 2400 pass, as 1200 is below 2400;
        // 1800 and 2400 fail, as 2700 is not, and all four map defaults stay.
        if (lowF2 * 1.5f < highF2 && lowF2 > 200.0f && highF2 < 4500.0f)
            r.mapLowF2 = lowF2, r.mapHighF2 = highF2, r.mapLowBrightness = bLo, r.mapHighBrightness = bHi;
    }
    else if (fHi > 1.5f * fLo)
    {
        // With nearly equal brightness, the measured F2 range is spread over the full 0..1.
        // Formants of 870..2290 qualify because 2290 exceeds 1305.
        r.mapLowF2 = fLo, r.mapHighF2 = fHi, r.mapLowBrightness = 0.0f, r.mapHighBrightness = 1.0f;
    }
    return r;
}

void applyVoiceProfile (const VoiceProfile& profile, InputRecorder& recorder, VoiceEngine& engine)
{
    const auto r = voiceProfileRanges (profile);
    auto& c = recorder.trackerSettings;
    c.f1LowHz = r.f1Low, c.f1HighHz = r.f1High, c.f2LowHz = r.f2Low, c.f2HighHz = r.f2High;
    c.f2PriorLowHz = r.mapLowF2, c.f2PriorHighHz = r.mapHighF2;
    c.brightnessLow = r.mapLowBrightness, c.brightnessHigh = r.mapHighBrightness;

    // The range must span more than one note, otherwise 36..84 is used: 38..72 is kept, 60..61 is
    // not.
    const bool range = profile.pitchHiNote > profile.pitchLoNote + 1.0f;
    engine.voiceRangeLow.store (range ? profile.pitchLoNote : 36.0f);
    engine.voiceRangeHigh.store (range ? profile.pitchHiNote : 84.0f);

    // The vowel map moves only with all five vowels: positions measured against default bounds
    // would pull a few targets away from the others.
    // The panel's map still shows every measured vowel where those bounds put it.
    const bool allVowels = profile.hasAllVowels ();
    PitchTracker::CalibrationSlot table;
    for (int i = 0; i < VoiceProfile::numVowels; ++i)
    {
        const auto& v = profile.vowels[(size_t) i];
        auto& shown = engine.shownVowels[(size_t) engineVowelSlot[i]];
        if (! measured (v))
        {
            // Overwrites the position an earlier profile may have left. The vowel's shapes are
            // skipped too, as they would have no jaw and tongue position.
            shown[0].store (-1.0f);
            shown[1].store (-1.0f);
            continue;
        }
        const float jaw = logPosition (v.f1, r.f1Low, r.f1High);
        const float tongue = logPosition (v.f2, r.f2Low, r.f2High);
        shown[0].store (jaw);
        shown[1].store (tongue);
        if (allVowels)
        {
            auto& slot = engine.vowelTargets[(size_t) engineVowelSlot[i]];
            slot[0].store (jaw);
            slot[1].store (tongue);
        }
        for (const auto& shape : v.shapes)
        {
            // The table holds 16 templates, filled in the profile's vowel order, so once it is
            // full the shapes of later vowels are dropped.
            if (shape.reps <= 0 || shape.f0 <= 0.0f || table.count >= 16)
                continue;
            const auto k = (size_t) table.count++;
            table.templates[k] = shape.v;
            table.pitch[k] = shape.f0;
            table.tongue[k] = tongue;
            table.jaw[k] = jaw;
            // The class is the profile's vowel index, not the engine slot used for the targets
            // above.
            table.classId[k] = i;
        }
    }
    // Kept in the recorder's copy too, so that every tracker it starts later matches the same
    // templates; an empty table retires those matched before.
    c.pending = table;
    // Comes after the ranges and the table are in c, because this call hands them to the running
    // tracker.
    recorder.tracker.loadCalibration (c, recorder.getSampleRate ());

    // Without a measured chain, the gates, level limits and input gain stay as they were.
    if (profile.haveChain)
    {
        engine.gateOn.store (dbToLinearGate (profile.gateOnDb));
        engine.gateOff.store (dbToLinearGate (profile.gateOffDb));
        engine.levelFloorDb.store (profile.loudFloorDb);
        engine.levelCeilDb.store (0.0f);
        // A gain of 900 or more leaves the recorder's gain alone, and so does auto-gain when it is
        // on.
        if (profile.inputGainDb < 900.0f && ! recorder.conditioning.autoGain.load ())
            recorder.conditioning.inputGainDb.store (profile.inputGainDb);
    }
}

// Profile, recorder and engine are held by reference, so they must outlive the store.
VoiceProfileStore::VoiceProfileStore (VoiceProfile& current, InputRecorder& r, VoiceEngine& e, juce::File profiles,
                                      juce::File currentFile)
    : profile (current), recorder (r), engine (e), folder (std::move (profiles)), keptFile (std::move (currentFile))
{
}

bool VoiceProfileStore::load (const juce::String& name)
{
    const auto file = voiceProfileFile (folder, name);
    if (file == juce::File () || ! file.existsAsFile ())
        return false;
    VoiceProfile read = profile;
    if (! readVoiceProfileFile (file, read))
        return false;
    // An unnamed profile takes the name it was opened by, so that loadStartup can find it in the
    // list again.
    if (read.name.isEmpty ())
        read.name = name;
    // Assigned before the next two calls, since both work on the member and not on the copy.
    profile = read;
    apply ();
    keepCurrent ();
    return true;
}

bool VoiceProfileStore::saveAs (const juce::String& name)
{
    const auto clean = cleanVoiceProfileName (name);
    if (clean.isEmpty () || folder == juce::File ())
        return false;
    profile.name = clean;
    if (! writeVoiceProfileFile (folder.getChildFile (clean + ".qvc"), profile))
        return false;
    // Removed only after the new file is written, so a failed save leaves the older one in place.
    const auto older = folder.getChildFile (clean + ".xml");
    if (older.existsAsFile ())
        older.deleteFile ();
    keepCurrent ();
    return true;
}

bool VoiceProfileStore::remove (const juce::String& name)
{
    // Only an exact, case-sensitive match with a listed name goes on to deletion.
    if (! list ().contains (name))
        return false;
    const auto file = voiceProfileFile (folder, name);
    return file.existsAsFile () && file.deleteFile ();
}

bool VoiceProfileStore::keepCurrent ()
{
    return writeVoiceProfileFile (keptFile, profile);
}

void VoiceProfileStore::apply ()
{
    applyVoiceProfile (profile, recorder, engine);
}

void VoiceProfileStore::loadStartup ()
{
    // On a first start nothing is applied, and the recorder and engine keep their own settings.
    if (! keptFile.existsAsFile ())
        return;
    VoiceProfile kept = profile;
    if (! readVoiceProfileFile (keptFile, kept))
        return;
    // Set before the named load is tried: if that fails, the kept values are still in place for
    // apply(). If it succeeds, the named file's values win and the kept copy is rewritten from
    // them.
    profile = kept;
    // The kept name is text from a file: only a profile the folder lists may be opened by it.
    if (profile.name.isNotEmpty () && list ().contains (profile.name) && load (profile.name))
        return;
    apply ();
}

} // namespace quirkstave
