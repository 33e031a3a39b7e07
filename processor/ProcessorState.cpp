#include "processor/ProcessorState.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/Folders.h"

#include <cmath>

namespace quirkstave
{

std::unique_ptr<juce::XmlElement> writeVoiceRoutes (QuirkstaveAudioProcessor& p)
{
    auto e = std::make_unique<juce::XmlElement> ("VoiceRoutes");
    for (auto& r : p.getVoiceEngine ().routes)
    {
        auto* c = e->createNewChildElement ("R");
        c->setAttribute ("n", r.name);
        c->setAttribute ("on", r.on.load () ? 1 : 0);
        c->setAttribute ("t", r.target.load ());
        c->setAttribute ("s", juce::String (r.smoothing.load ()));
    }
    e->setAttribute ("slots", p.voiceRouteTexts.slots);
    e->setAttribute ("spacing", p.voiceRouteTexts.spacing);
    return e;
}

void readVoiceRoutes (QuirkstaveAudioProcessor& p, const juce::XmlElement& e)
{
    for (auto& r : p.getVoiceEngine ().routes)
    {
        const juce::XmlElement* found = nullptr;
        for (auto* c : e.getChildWithTagNameIterator ("R"))
            if (c->getStringAttribute ("n") == r.name)
            {
                found = c;
                break;
            }
        if (found == nullptr)
            continue;
        if (found->hasAttribute ("on"))
            r.on = found->getIntAttribute ("on") != 0;
        if (found->hasAttribute ("t"))
            r.target = juce::jlimit (-1, 127, found->getIntAttribute ("t"));
        if (found->hasAttribute ("s"))
        {
            // A damaged value must not reach the voice thread's smoothing filter.
            const float s = (float) found->getDoubleAttribute ("s");
            r.smoothing = std::isfinite (s) ? juce::jlimit (0.0f, 1.0f, s) : VoiceEngine::defaultSmoothing (r.name);
        }
    }
    if (e.hasAttribute ("slots"))
        p.voiceRouteTexts.slots = e.getStringAttribute ("slots");
    if (e.hasAttribute ("spacing"))
        p.voiceRouteTexts.spacing = e.getStringAttribute ("spacing");
    p.voiceRoutesLoaded = true;
}

namespace
{
template <typename T>
void setAtomic (std::atomic<T>& target, const juce::XmlElement& e, const char* key, T fallback)
{
    if constexpr (std::is_same_v<T, bool>)
        target = e.getBoolAttribute (key, fallback);
    else if constexpr (std::is_same_v<T, int>)
        target = e.getIntAttribute (key, fallback);
    else
        target = (T) e.getDoubleAttribute (key, (double) fallback);
}
} // namespace

juce::String QuirkstaveAudioProcessor::getSketchId ()
{
    const juce::SpinLock::ScopedLockType sl (sketchIdLock);
    if (sketchId.isEmpty ())
        sketchId = juce::Uuid ().toDashedString ();
    return sketchId;
}

void QuirkstaveAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root ("Quirkstave");
    root.setAttribute ("sketchId", getSketchId ());

    // Until a host thread's restore has had its message-thread steps, the sketch is what was restored.
    std::shared_ptr<const RestoreSteps> steps;
    pendingSteps.inspect ([&steps] (bool active, const std::shared_ptr<const RestoreSteps>& r)
                          { steps = active ? r : nullptr; });

    auto& s = sketch;
    root.setAttribute ("outputEnabled", s.outputEnabled.load ());
    root.setAttribute ("midiOutputEnabled", s.midiOutputEnabled.load ());
    root.setAttribute ("internalAudioEnabled", s.internalAudioEnabled.load ());
    root.setAttribute ("mpePitchBendRange", s.mpePitchBendRange.load ());
    root.setAttribute ("mpeManagerBendRange", s.mpeManagerBendRange.load ());
    root.setAttribute ("midiOutputMode", s.midiOutputMode.load ());
    root.setAttribute ("multiChannelOut", s.multiChannelOut.load ());
    root.setAttribute ("multiChLo", s.multiChLo.load ());
    root.setAttribute ("multiChHi", s.multiChHi.load ());
    root.setAttribute ("monoBendRange", s.monoBendRange.load ());
    root.setAttribute ("pwPressureMode", s.pwPressureMode.load ());
    root.setAttribute ("playbackMode", s.playbackMode.load ());
    root.setAttribute ("metroSound", s.metroSound.load ());
    root.setAttribute ("bitwigPerNote", bitwigPerNote.load ());
    root.setAttribute ("iaOffBitwig", s.iaOffBitwig.load ());
    root.setAttribute ("triggerEnabled", s.triggerEnabled.load ());
    root.setAttribute ("triggerLoopWhileHeld", s.triggerLoopWhileHeld.load ());
    root.setAttribute ("triggerTieAtLoop", s.triggerTieAtLoop.load ());
    root.setAttribute ("tempoBpm", s.tempoBpm.load ());
    const auto [num, den] = getTimeSignature ();
    root.setAttribute ("timeSigNum", num);
    root.setAttribute ("timeSigDen", den);
    const auto loop = transport.readCurrent ();
    root.setAttribute ("loopStart", loop.loopStart);
    root.setAttribute ("loopEnd", loop.loopEnd);
    root.setAttribute ("loopStartBar", s.loopStartBar.load ());
    root.setAttribute ("loopCount", s.loopCount.load ());
    root.setAttribute ("playOffsetMs", s.playOffsetMs.load ());
    root.setAttribute ("stateAutoTiming", s.stateAutoTiming.load ());
    root.setAttribute ("metronomeOn", s.metronomeOn.load ());
    root.setAttribute ("metroVol", (double) s.metroVol.load ());
    root.setAttribute ("midiClickCh", s.midiClickCh.load ());
    root.setAttribute ("midiClickNote", s.midiClickNote.load ());
    root.setAttribute ("midiInIgnoreHost", s.midiInIgnoreHost.load ());
    root.setAttribute ("mpeWheelEnabled", s.mpeWheelEnabled.load ());
    const int mode = getInstrumentMode ();
    root.setAttribute ("useBuiltInSynth", mode != 0);
    root.setAttribute ("useSamplerMode", mode == 2);
    root.setAttribute ("useSoundFontMode", mode == 3);
    root.setAttribute ("useKitMode", mode == 4);
    root.setAttribute ("voiceBus", voiceBusIndex.load ());
    root.setAttribute ("midiInDev", (steps != nullptr ? midiInputsAfter (*steps) : hardwareInput.getEnabledIds ()).joinIntoString ("|"));
    root.setAttribute ("midiOutDev", steps != nullptr ? midiOutputAfter (*steps) : midiBridge->currentOutputId ());
    root.setAttribute ("midiOutRate", midiBridge->getMaxRate ());
    {
        // Until a restore's SoundFont job has run, the sketch is what was restored.
        juce::String fontPath;
        bool hasFont = false;
        int preset = 0;
        pendingSoundFont.inspect (
            [&] (bool active, const SoundFontRequest& r)
            {
                fontPath = active ? r.file : soundFontPlayer.getSavedFilePath ();
                hasFont = fontPath.isNotEmpty ();
                preset = active ? juce::jmax (0, r.preset) : soundFontPlayer.getPresetIndex ();
            });
        if (hasFont)
        {
            root.setAttribute ("bisSfFile", fontPath);
            root.setAttribute ("bisSfPreset", preset);
        }
    }
    quirkstave::state::writeSampler (*this, root);
    builtInSynth.writeParamsXml (root);
    if (builtInKit.countLoadedSounds () > 0 || builtInKit.countMissingSounds () > 0 || getInstrumentMode () == 4)
    {
        auto kit = builtInKit.writeKitXml ();
        kit->setTagName ("BisKit");
        root.addChildElement (kit.release ());
    }

    if (auto notes = quirkstave::state::writeNotes (*this))
        root.addChildElement (notes.release ());
    root.addChildElement (writeVoiceRoutes (*this).release ());
    {
        auto* custom = root.createNewChildElement ("CustomNoteSettings");
        const juce::ScopedLock sl (customNoteLock);
        for (const auto& [note, setting] : customNoteSettings)
        {
            auto* c = custom->createNewChildElement ("N");
            c->setAttribute ("nn", note);
            c->setAttribute ("name", setting.name);
            c->setAttribute ("autoCol", setting.autoColour ? 1 : 0);
            c->setAttribute ("col", juce::String::toHexString ((int) setting.colour));
        }
    }
    const auto writeStops = [] (juce::XmlElement& e, const std::vector<std::pair<float, juce::uint32>>& stops)
    {
        for (const auto& [pos, col] : stops)
        {
            auto* st = e.createNewChildElement ("S");
            st->setAttribute ("p", pos);
            st->setAttribute ("c", juce::String::toHexString ((int) col));
        }
    };
    auto* designs = root.createNewChildElement ("SavedDesigns");
    for (const auto& d : steps != nullptr ? steps->designs : savedDesigns)
    {
        auto* e = designs->createNewChildElement ("D");
        e->setAttribute ("name", d.name);
        e->setAttribute ("colA", juce::String::toHexString ((int) d.colourA));
        e->setAttribute ("colB", juce::String::toHexString ((int) d.colourB));
        e->setAttribute ("grad", (int) d.gradient);
        writeStops (*e, d.stops);
    }
    auto* gradients = root.createNewChildElement ("SavedExprGrads");
    for (const auto& g : steps != nullptr ? steps->gradients : savedExprGradients)
    {
        auto* e = gradients->createNewChildElement ("G");
        e->setAttribute ("name", g.name);
        writeStops (*e, g.stops);
    }
    const auto pendingOr = [&steps] (const std::shared_ptr<const juce::XmlElement> RestoreSteps::*part, auto&& live)
    {
        if (steps != nullptr && (*steps.*part) != nullptr)
            return std::make_unique<juce::XmlElement> (*(*steps.*part));
        return live ();
    };
    root.addChildElement (pendingOr (&RestoreSteps::hostedPlugin, [this] { return synthHost.getStateXml (); }).release ());
    root.addChildElement (pendingOr (&RestoreSteps::fxChain, [this] { return fxChain.writeXml (); }).release ());
    root.addChildElement (pendingOr (&RestoreSteps::generator, [this] { return fxChain.writeGeneratorXml (); }).release ());

    destData.reset ();
    copyXmlToBinary (root, destData);
}

void QuirkstaveAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Loading takes no lock: every value the block reads is atomic or published.
    auto root = readStateBlob (data, sizeInBytes);
    if (root == nullptr || ! root->hasTagName ("Quirkstave"))
        return;
    sketchStateRestored = true;

    auto& s = sketch;
    if (root->hasAttribute ("sketchId"))
    {
        const auto id = root->getStringAttribute ("sketchId");
        const juce::SpinLock::ScopedLockType sl (sketchIdLock);
        sketchId = id;
    }
    setAtomic (s.outputEnabled, *root, "outputEnabled", true);
    if (edition != Edition::midiEffect)
    {
        setAtomic (s.midiOutputEnabled, *root, "midiOutputEnabled", true);
        setAtomic (s.internalAudioEnabled, *root, "internalAudioEnabled", true);
    }
    s.mpePitchBendRange = juce::jlimit (1, 96, root->getIntAttribute ("mpePitchBendRange", 48));
    s.mpeManagerBendRange = juce::jlimit (1, 96, root->getIntAttribute ("mpeManagerBendRange", 2));
    s.midiOutputMode = juce::jlimit (0, 1, root->getIntAttribute ("midiOutputMode", s.midiOutputMode.load ()));
    setAtomic (s.multiChannelOut, *root, "multiChannelOut", false);
    s.multiChLo = juce::jlimit (1, 15, root->getIntAttribute ("multiChLo", s.multiChLo.load ()));
    s.multiChHi = juce::jlimit (s.multiChLo.load (), 15, root->getIntAttribute ("multiChHi", 8));
    s.monoBendRange = juce::jlimit (1, 96, root->getIntAttribute ("monoBendRange", 12));
    s.pwPressureMode = juce::jlimit (0, 1, root->getIntAttribute ("pwPressureMode", 0));
    s.playbackMode = juce::jlimit (0, 1, root->getIntAttribute ("playbackMode", s.playbackMode.load ()));
    s.metroSound = juce::jlimit (0, 2, root->getIntAttribute ("metroSound", s.metroSound.load ()));
    if (root->hasAttribute ("bitwigPerNote"))
    {
        bitwigPerNote = root->getBoolAttribute ("bitwigPerNote");
        setBitwigPerNote (bitwigPerNote.load ());
    }
    setAtomic (s.iaOffBitwig, *root, "iaOffBitwig", false);
    setAtomic (s.triggerEnabled, *root, "triggerEnabled", false);
    setAtomic (s.triggerLoopWhileHeld, *root, "triggerLoopWhileHeld", true);
    setAtomic (s.triggerTieAtLoop, *root, "triggerTieAtLoop", false);
    const double tempo = root->getDoubleAttribute ("tempoBpm", 120.0);
    s.tempoBpm = std::isfinite (tempo) ? juce::jlimit (10.0, 999.0, tempo) : 120.0;
    setTimeSignature (root->getIntAttribute ("timeSigNum", 4), root->getIntAttribute ("timeSigDen", 4));
    const auto finiteOr = [] (double v, double fallback) { return std::isfinite (v) ? v : fallback; };
    const double loopStart = juce::jlimit (0.0, 1.0e6, finiteOr (root->getDoubleAttribute ("loopStart", 0.0), 0.0));
    const double loopEnd = juce::jlimit (0.0, 1.0e6, finiteOr (root->getDoubleAttribute ("loopEnd", 16.0), 16.0));
    transport.setLoopRange (loopStart, loopEnd);
    s.loopStartBar = juce::jlimit (1, 9999, root->getIntAttribute ("loopStartBar", 1));
    s.loopCount = juce::jlimit (-1, 9999, root->getIntAttribute ("loopCount", 0));
    s.playOffsetMs = juce::jlimit (-250, 250, root->getIntAttribute ("playOffsetMs", 0));
    s.stateAutoTiming = juce::jlimit (0, 2, root->getIntAttribute ("stateAutoTiming", 0));
    setAtomic (s.metronomeOn, *root, "metronomeOn", false);
    const double metroVol = root->getDoubleAttribute ("metroVol", 0.7);
    s.metroVol = std::isfinite (metroVol) ? juce::jlimit (0.0f, 1.0f, (float) metroVol) : 0.7f;
    s.midiClickCh = juce::jlimit (1, 16, root->getIntAttribute ("midiClickCh", 10));
    s.midiClickNote = juce::jlimit (0, 120, root->getIntAttribute ("midiClickNote", 37));
    s.midiInIgnoreHost = false; // never restored: a sketch must not silence the host's MIDI
    setAtomic (s.mpeWheelEnabled, *root, "mpeWheelEnabled", true);
    {
        // The kit has no reader flag of its own elsewhere; honouring it keeps the mode round trip exact.
        int mode = 0;
        if (root->getBoolAttribute ("useBuiltInSynth", true))
            mode = root->getBoolAttribute ("useSamplerMode")     ? 2
                   : root->getBoolAttribute ("useSoundFontMode") ? 3
                   : root->getBoolAttribute ("useKitMode")       ? 4
                                                                 : 1;
        setInstrumentMode (mode);
    }
    midiBridge->setMaxRate (juce::jmax (0, root->getIntAttribute ("midiOutRate", 0)));
    auto steps = std::make_shared<RestoreSteps> ();
    steps->midiOutput = root->getStringAttribute ("midiOutDev");

    quirkstave::state::readNotes (*this, *root);

    if (auto* routes = root->getChildByName ("VoiceRoutes"))
        readVoiceRoutes (*this, *routes);
    {
        std::map<int, CustomNoteSetting> custom;
        if (auto* e = root->getChildByName ("CustomNoteSettings"))
            for (auto* c : e->getChildWithTagNameIterator ("N"))
            {
                const int nn = c->getIntAttribute ("nn", -1);
                if (nn < 0 || nn > 127)
                    continue; // outside the keyboard: not stored
                CustomNoteSetting setting;
                setting.name = c->getStringAttribute ("name");
                setting.autoColour = c->getIntAttribute ("autoCol") != 0;
                setting.colour = (juce::uint32) c->getStringAttribute ("col", "ff22c55e").getHexValue32 ();
                custom[nn] = setting;
            }
        const juce::ScopedLock sl (customNoteLock);
        customNoteSettings = std::move (custom);
    }
    const auto readStops = [] (const juce::XmlElement& e)
    {
        std::vector<std::pair<float, juce::uint32>> stops;
        for (auto* st : e.getChildWithTagNameIterator ("S"))
        {
            const auto pos = (float) st->getDoubleAttribute ("p");
            stops.emplace_back (std::isfinite (pos) ? juce::jlimit (0.0f, 1.0f, pos) : 0.0f,
                                (juce::uint32) st->getStringAttribute ("c").getHexValue32 ());
        }
        return stops;
    };
    if (auto* e = root->getChildByName ("SavedDesigns"))
        for (auto* d : e->getChildWithTagNameIterator ("D"))
            steps->designs.push_back ({d->getStringAttribute ("name"),
                                       (juce::uint32) d->getStringAttribute ("colA").getHexValue32 (),
                                       (juce::uint32) d->getStringAttribute ("colB").getHexValue32 (),
                                       (juce::uint8) (d->getIntAttribute ("grad") != 0), readStops (*d)});
    if (auto* e = root->getChildByName ("SavedExprGrads"))
        for (auto* g : e->getChildWithTagNameIterator ("G"))
            steps->gradients.push_back ({g->getStringAttribute ("name"), readStops (*g)});
    clearRequestedStateNotes ();
    setSoloCount (quirkstave::state::mainSoloCount (*this), false);
    ensurePatternExists ();
    setVoiceBus (root->getIntAttribute ("voiceBus", voiceBusIndex.load ()));

    steps->midiInputs.addTokens (root->getStringAttribute ("midiInDev"), "|", "");
    steps->midiInputs.removeEmptyStrings ();
    const auto copyOf = [&root] (const char* name) -> std::shared_ptr<const juce::XmlElement>
    {
        if (auto* e = root->getChildByName (name))
            return std::make_shared<const juce::XmlElement> (*e);
        return nullptr;
    };
    steps->hostedPlugin = copyOf ("HostedPlugin");
    steps->generator = copyOf ("MidiGenerator");
    steps->fxChain = copyOf ("FxChain");
    runRestoreSteps (std::move (steps));

    // Instrument files load on the message thread, guarded against later restores.
    const int kitToken = ++kitLoadToken;
    std::unique_ptr<juce::XmlElement> kit;
    if (auto* k = root->getChildByName ("BisKit"))
        kit = std::make_unique<juce::XmlElement> (*k);
    if (juce::MessageManager::existsAndIsCurrentThread ())
        restoreKitOnMessageThread (std::move (kit), kitToken);
    else
    {
        juce::WeakReference<QuirkstaveAudioProcessor> weak (this);
        auto* owned = kit.release ();
        juce::MessageManager::callAsync (
            [weak, owned, kitToken]
            {
                std::unique_ptr<juce::XmlElement> element (owned);
                if (auto* p = weak.get ())
                    p->restoreKitOnMessageThread (std::move (element), kitToken);
            });
    }

    const bool hasSoundFont = root->hasAttribute ("bisSfPreset");
    const auto sfFile = root->getStringAttribute ("bisSfFile");
    const int sfPreset = root->getIntAttribute ("bisSfPreset");
    const int sfToken = pendingSoundFont.begin (soundFontLoadToken, hasSoundFont, {sfFile, sfPreset});
    if (hasSoundFont)
    {
        // Like the kit: at once on the message thread, so a save straight after names this font.
        if (juce::MessageManager::existsAndIsCurrentThread ())
        {
            runSoundFontJob (sfFile, sfPreset, sfToken);
        }
        else
        {
            juce::WeakReference<QuirkstaveAudioProcessor> weak (this);
            const bool posted = juce::MessageManager::callAsync (
                [weak, sfFile, sfPreset, sfToken]
                {
                    if (auto* p = weak.get ())
                        p->runSoundFontJob (sfFile, sfPreset, sfToken);
                });
            if (! posted)
                pendingSoundFont.settle (sfToken);
        }
    }
    // No lock: every synth setting is a single store and its tables, routes and effects are
    // published whole, so the live blocks keep sounding while the patch arrives.
    builtInSynth.readParamsXml (*root);
    quirkstave::state::readSampler (*this, *root);

    nudgeUndoGuard ();
}

void QuirkstaveAudioProcessor::restoreKitOnMessageThread (std::unique_ptr<juce::XmlElement> kit, int token)
{
    if (kitLoadToken.load () != token)
        return;
    if (kit != nullptr)
        builtInKit.readKitXml (*kit);
    else
        builtInKit.clearToNewKit ();
}

void QuirkstaveAudioProcessor::restoreSoundFontOnMessageThread (const juce::String& path, int preset, int token)
{
    if (soundFontLoadToken.load () != token)
        return;
    const auto mapped = relocateLegacyPath (path);
    const bool exists = juce::File::isAbsolutePath (mapped) && juce::File (mapped).existsAsFile ();
    auto& sf = soundFontPlayer;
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

void QuirkstaveAudioProcessor::runSoundFontJob (const juce::String& file, int preset, int token)
{
    if (file.isNotEmpty ())
        restoreSoundFontOnMessageThread (file, preset, token);
    else
        clearSoundFontOnMessageThread (preset, token);
    pendingSoundFont.settle (token);
}

void QuirkstaveAudioProcessor::clearSoundFontOnMessageThread (int preset, int token)
{
    if (soundFontLoadToken.load () != token)
        return;
    soundFontPlayer.unloadFont ();
    soundFontPlayer.setFilePath ({});
    soundFontPlayer.selectPreset (preset);
}

void QuirkstaveAudioProcessor::ensurePatternExists ()
{
    if (arrangement.getPatterns ().empty ())
        arrangement.resetToDefault (16.0);

    for (const auto& pattern : arrangement.getPatterns ())
        if (pattern->isLive ())
        {
            arrangement.songDirty = true;
            return;
        }

    auto& first = *arrangement.getPatterns ().front ();
    if (first.getOwnSequence () != nullptr && first.getOwnSequence ()->getNoteCount () > 0)
        arrangement.addPattern ("Pattern " + juce::String (arrangement.nextPatternId ()), 16.0)
            .bindSequence (mainSequence);
    else
        first.bindSequence (mainSequence);
    arrangement.songDirty = true;
}

void QuirkstaveAudioProcessor::markNotesSaved () noexcept
{
    savedNotesVersion = mainSequence.getVersion ();
}

std::vector<quirkstave::AutomationPoint> curvePointsFromSamples (const std::vector<std::pair<double, double>>& samples,
                                                                 double noteStart, double noteLength)
{
    std::vector<quirkstave::AutomationPoint> points;
    points.reserve (samples.size ());
    for (const auto& [beat, value] : samples)
    {
        quirkstave::AutomationPoint p;
        p.t = noteLength > 0.0 ? juce::jlimit (0.0, 1.0, (beat - noteStart) / noteLength) : 0.0;
        p.v = value;
        points.push_back (p);
    }
    return points;
}

} // namespace quirkstave
