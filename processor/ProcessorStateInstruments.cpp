#include "instruments/SamplerXml.h"
#include "model/ThreadContract.h"
#include "processor/InstrumentPart.h"
#include "processor/ProcessorCore.h"
#include "processor/ProcessorState.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RestorePart.h"
#include "settings/Folders.h"

#include <limits>

namespace quirkstave
{

// The built-in instruments' part of the sketch: each instrument writes and reads its own part, the
// document places it; file loads wait for the message thread.

void ProcessorState::captureInstruments (QuirkstaveAudioProcessor& p, SketchDocument& d)
{
    auto& v = d.settings;

    // Until a restore's SoundFont job has run, the sketch is what was restored.
    p.core->restores->pendingSoundFont.inspect (
        [&] (bool active, const RestorePart::SoundFontRequest& r)
        {
            v.bisSfFile = active ? r.file : p.core->instruments->soundFontPlayer.getSavedFilePath ();
            v.bisSfPreset = active ? juce::jmax (0, r.preset) : p.core->instruments->soundFontPlayer.getPresetIndex ();
        });
    const auto& sf = p.core->instruments->soundFontPlayer;
    v.bisSfLevel = sf.getLevelDb ();
    v.bisSfPress = sf.getPressureToVolume ();
    v.bisSfBendAuto = sf.getBendAuto ();
    v.bisSfBend = sf.getManualBendRange ();
    v.bisSfPitch = sf.getPitchMode ();
    v.bisSfXfadeMs = sf.getCrossfadeMs ();
    v.bisSfBends = sf.getBendMode ();

    BuiltInSampler::Snapshot snap;
    bool pending = false;
    // The sampler is read under the record's lock, so a job cannot finish between the two looks.
    p.core->restores->pendingSampler.inspect (
        [&] (bool active, const RestorePart::SamplerRequest& r)
        {
            snap = p.core->instruments->builtInSampler.snapshot ();
            if (active)
            {
                pending = true;
                snap.path = r.path;
                snap.settings = r.settings;
            }
        });
    if (pending)
        snap.path = relocateLegacyPath (snap.path); // may look at the disk: not under the lock
    // Like a restore, a file that is not there is not kept, nor are the settings of its sample.
    if (juce::File::isAbsolutePath (snap.path) && juce::File (snap.path).existsAsFile ())
        v.bisSmpFile = snap.path;
    else
    {
        v.bisSmpFile = {};
        snap.settings = {};
    }
    const auto& s = snap.settings;
    v.bisSmpRoot = s.rootNote;
    v.bisSmpLoopMode = s.loopMode;
    v.bisSmpLoopStart = s.loopStart;
    v.bisSmpLoopEnd = s.loopEnd;
    v.bisSmpStart = s.playStart;
    v.bisSmpEnd = s.playEnd;
    v.bisSmpXfade = s.loopCrossfade;
    const auto& sound = snap.sound;
    v.bisSmpOct = sound.octave;
    v.bisSmpSemi = sound.semitone;
    v.bisSmpLevel = (float) sound.levelDb;
    v.bisSmpInterp = sound.interpolation;
    v.bisSmpAtk = sound.attack;
    v.bisSmpHold = sound.hold;
    v.bisSmpDec = sound.decay;
    v.bisSmpSus = sound.sustain;
    v.bisSmpRel = sound.release;
    v.bisSmpFiltOn = sound.filterEnabled;
    v.bisSmpFiltType = sound.filterType;
    v.bisSmpFiltCut = sound.filterCutoff;
    v.bisSmpFiltRes = sound.filterResonance;
    v.bisSmpFiltDrv = sound.filterDrive;
    v.bisSmpFiltMix = sound.filterMix;

    // The synth writes its own attributes and children; the document places them.
    juce::XmlElement synth ("Quirkstave");
    p.core->instruments->builtInSynth.writeParamsXml (synth);
    d.synthAttributes.clear ();
    for (int i = 0; i < synth.getNumAttributes (); ++i)
        d.synthAttributes.emplace_back (synth.getAttributeName (i), synth.getAttributeValue (i));
    d.synthChildren.clear ();
    for (auto* child : synth.getChildIterator ())
        d.synthChildren.push_back (std::make_shared<const juce::XmlElement> (*child));

    auto& kit = p.core->instruments->builtInKit;
    if (kit.countLoadedSounds () > 0 || kit.countMissingSounds () > 0 || p.getInstrumentMode () == InstrumentMode::kit)
    {
        auto element = kit.writeKitXml ();
        element->setTagName ("BisKit");
        d.kit = std::shared_ptr<const juce::XmlElement> (element.release ());
    }
}

namespace
{
int clampedInt (int v, int lo, int hi)
{
    return juce::jlimit (lo, hi, v);
}
} // namespace

void ProcessorState::loadInstruments (QuirkstaveAudioProcessor& p, const SketchDocument& d,
                                      const juce::XmlElement& root)
{
    const auto& v = d.settings;
    // A kit sketch reopens as a kit: without its own flag its pads would stay silent.
    p.setInstrumentMode (v.instrumentMode ());

    // Instrument files load on the message thread, guarded against later restores.
    const int kitToken = ++p.core->restores->kitLoadToken;
    std::unique_ptr<juce::XmlElement> kit;
    if (d.kit != nullptr)
        kit = std::make_unique<juce::XmlElement> (*d.kit);
    if (juce::MessageManager::existsAndIsCurrentThread ())
        p.core->restores->restoreKitOnMessageThread (std::move (kit), kitToken);
    else
    {
        juce::WeakReference<QuirkstaveAudioProcessor> weak (&p);
        std::shared_ptr<juce::XmlElement> owned (kit.release ());
        juce::MessageManager::callAsync (
            [weak, owned, kitToken]
            {
                if (auto* q = weak.get ())
                    q->core->restores->restoreKitOnMessageThread (
                        owned != nullptr ? std::make_unique<juce::XmlElement> (*owned) : nullptr, kitToken);
            });
    }

    const bool hasSoundFont = v.soundFontGroupPresent;
    const auto sfFile = v.bisSfFile;
    const int sfPreset = v.bisSfPreset;
    const int sfToken = p.core->restores->pendingSoundFont.begin (p.core->restores->soundFontLoadToken, hasSoundFont,
                                                                  {sfFile, sfPreset});
    if (hasSoundFont)
    {
        auto& sf = p.core->instruments->soundFontPlayer;
        sf.setLevelDb (v.bisSfLevel);
        sf.setPressureToVolume (v.bisSfPress);
        sf.setBendAuto (v.bisSfBendAuto);
        sf.setManualBendRange (v.bisSfBend);
        sf.setPitchMode (v.bisSfPitch == 1 ? 1 : 0);
        sf.setCrossfadeMs (v.bisSfXfadeMs);
        sf.setBendMode (v.bisSfBends);

        // Posted even on the message thread, so a font never decodes inside the load; until it runs,
        // a save names the pending font.
        juce::WeakReference<QuirkstaveAudioProcessor> weak (&p);
        const bool posted = juce::MessageManager::callAsync (
            [weak, sfFile, sfPreset, sfToken]
            {
                if (auto* q = weak.get ())
                    q->core->restores->runSoundFontJob (sfFile, sfPreset, sfToken);
            });
        if (! posted)
            p.core->restores->pendingSoundFont.settle (sfToken);
    }

    // No lock: every synth setting is a single store and its tables, routes and effects are
    // published whole, so the live blocks keep sounding while the patch arrives.
    p.core->instruments->builtInSynth.readParamsXml (root);
    // The sound settings do not depend on the sample; a sketch without them keeps the current ones.
    readSamplerSoundXml (p.core->instruments->builtInSampler, root);

    const auto path = v.bisSmpFile;
    BuiltInSampler::Settings s;
    if (path.isNotEmpty ())
    {
        constexpr int most = std::numeric_limits<int>::max ();
        s.rootNote = clampedInt (v.bisSmpRoot, 0, 127);
        s.loopMode = clampedInt (v.bisSmpLoopMode, 0, most);
        s.loopStart = clampedInt (v.bisSmpLoopStart, 0, most);
        s.loopEnd = clampedInt (v.bisSmpLoopEnd, 0, most);
        s.playStart = clampedInt (v.bisSmpStart, 0, most);
        s.playEnd = clampedInt (v.bisSmpEnd, 0, most);
        s.loopCrossfade = clampedInt (v.bisSmpXfade, -1, most); // -1: keep the sample's own
    }

    // Decoding waits for the message thread; a later restore makes this one's job stale. Until
    // the job has run, state saving writes what this restore asked for.
    const int token = p.core->restores->pendingSampler.begin (p.core->restores->samplerLoadToken, true, {path, s});
    if (juce::MessageManager::existsAndIsCurrentThread ())
    {
        p.core->restores->runSamplerJob (path, s, token);
        return;
    }
    juce::WeakReference<QuirkstaveAudioProcessor> weak (&p);
    const bool posted = juce::MessageManager::callAsync (
        [weak, path, s, token]
        {
            if (auto* q = weak.get ())
                q->core->restores->runSamplerJob (path, s, token);
        });
    if (! posted)
        p.core->restores->pendingSampler.settle (token); // no message loop: nothing will run it, so save what plays
}

void RestorePart::restoreKitOnMessageThread (std::unique_ptr<juce::XmlElement> kit, int token)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (kitLoadToken.load () != token)
        return;
    if (kit != nullptr)
        processor.core->instruments->builtInKit.readKitXml (*kit);
    else
        processor.core->instruments->builtInKit.clearToNewKit ();
}

void RestorePart::restoreSoundFontOnMessageThread (const juce::String& path, int preset, int token)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (soundFontLoadToken.load () != token)
        return;
    const auto mapped = relocateLegacyPath (path);
    const bool exists = juce::File::isAbsolutePath (mapped) && juce::File (mapped).existsAsFile ();
    auto& sf = processor.core->instruments->soundFontPlayer;
    if (exists && mapped == sf.getLoadedFilePath () && sf.isFontLoaded ())
    {
        sf.selectPreset (preset);
        return;
    }
    juce::String error;
    if (exists && sf.loadFont (juce::File (mapped), error))
    {
        sf.selectPreset (preset);
        return;
    }
    sf.unloadFont ();
    sf.setFilePath (path);
    sf.selectPreset (preset);
}

void RestorePart::runSoundFontJob (const juce::String& file, int preset, int token)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (file.isNotEmpty ())
        restoreSoundFontOnMessageThread (file, preset, token);
    else
        clearSoundFontOnMessageThread (preset, token);
    pendingSoundFont.settle (token);
}

void RestorePart::clearSoundFontOnMessageThread (int preset, int token)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (soundFontLoadToken.load () != token)
        return;
    processor.core->instruments->soundFontPlayer.unloadFont ();
    processor.core->instruments->soundFontPlayer.setFilePath ({});
    processor.core->instruments->soundFontPlayer.selectPreset (preset);
}

void RestorePart::restoreSamplerOnMessageThread (const juce::String& path, const BuiltInSampler::Settings& settings,
                                                 int token)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (samplerLoadToken.load () != token)
        return;
    const auto mapped = relocateLegacyPath (path);
    auto& sampler = processor.core->instruments->builtInSampler;
    if (juce::File::isAbsolutePath (mapped) && juce::File (mapped).existsAsFile ()
        && sampler.loadSample (juce::File (mapped)))
    {
        sampler.setRootNote (settings.rootNote);
        sampler.setLoopMode (settings.loopMode);
        if (settings.loopStart < settings.loopEnd)
            sampler.setLoopPoints (settings.loopStart, settings.loopEnd);
        if (settings.playStart < settings.playEnd)
            sampler.setPlayRange (settings.playStart, settings.playEnd);
        if (settings.loopCrossfade >= 0)
            sampler.setCrossfade (settings.loopCrossfade);
    }
    else
    {
        // A sketch whose sample is gone must not keep playing the previous sketch's sample.
        sampler.unloadSample ();
    }
    pendingSampler.settle (token);
}

void RestorePart::clearSamplerOnMessageThread (int token)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (samplerLoadToken.load () != token)
        return;
    processor.core->instruments->builtInSampler.unloadSample ();
    pendingSampler.settle (token);
}

void RestorePart::runSamplerJob (const juce::String& path, const BuiltInSampler::Settings& settings, int token)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (path.isEmpty ())
        clearSamplerOnMessageThread (token);
    else
        restoreSamplerOnMessageThread (path, settings, token);
}

} // namespace quirkstave
