#include "instruments/SamplerXml.h"
#include "processor/ProcessorState.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/Folders.h"

#include <cmath>
#include <limits>

namespace quirkstave
{

namespace
{
// Read as a number first, so that a damaged or huge value cannot overflow on its way to an int.
int clampedInt (const juce::XmlElement& e, const char* key, int fallback, int lo, int hi)
{
    const double v = e.getDoubleAttribute (key, (double) fallback);
    if (! std::isfinite (v))
        return fallback;
    return (int) juce::jlimit ((double) lo, (double) hi, v);
}
} // namespace

namespace state
{
void writeSampler (QuirkstaveAudioProcessor& p, juce::XmlElement& root)
{
    BuiltInSampler::Snapshot snap;
    bool pending = false;
    // The sampler is read under the record's lock, so a job cannot finish between the two looks.
    p.pendingSampler.inspect (
        [&] (bool active, const QuirkstaveAudioProcessor::SamplerRequest& r)
        {
            snap = p.getBuiltInSampler ().snapshot ();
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
        root.setAttribute ("bisSmpFile", snap.path);
    else
        snap.settings = {};
    const auto& s = snap.settings;
    root.setAttribute ("bisSmpRoot", s.rootNote);
    root.setAttribute ("bisSmpLoopMode", s.loopMode);
    root.setAttribute ("bisSmpLoopStart", s.loopStart);
    root.setAttribute ("bisSmpLoopEnd", s.loopEnd);
    root.setAttribute ("bisSmpStart", s.playStart);
    root.setAttribute ("bisSmpEnd", s.playEnd);
    writeSamplerSoundXml (snap.sound, root);
    root.setAttribute ("bisSmpXfade", s.loopCrossfade);
}

void readSampler (QuirkstaveAudioProcessor& p, const juce::XmlElement& root)
{
    auto& sampler = p.getBuiltInSampler ();
    // The sound settings do not depend on the sample; an older sketch without them keeps the current ones.
    readSamplerSoundXml (sampler, root);

    const auto path = root.getStringAttribute ("bisSmpFile");
    BuiltInSampler::Settings s;
    if (path.isNotEmpty ())
    {
        constexpr int most = std::numeric_limits<int>::max ();
        const BuiltInSampler::Settings defaults;
        s.rootNote = clampedInt (root, "bisSmpRoot", defaults.rootNote, 0, 127);
        s.loopMode = clampedInt (root, "bisSmpLoopMode", defaults.loopMode, 0, most);
        s.loopStart = clampedInt (root, "bisSmpLoopStart", defaults.loopStart, 0, most);
        s.loopEnd = clampedInt (root, "bisSmpLoopEnd", defaults.loopEnd, 0, most);
        s.playStart = clampedInt (root, "bisSmpStart", defaults.playStart, 0, most);
        s.playEnd = clampedInt (root, "bisSmpEnd", defaults.playEnd, 0, most);
        s.loopCrossfade = clampedInt (root, "bisSmpXfade", -1, -1, most); // -1: keep the sample's own
    }

    // Decoding waits for the message thread; a later restore makes this one's job stale. Until
    // the job has run, state saving writes what this restore asked for.
    const int token = p.pendingSampler.begin (p.samplerLoadToken, true, {path, s});

    if (juce::MessageManager::existsAndIsCurrentThread ())
    {
        p.runSamplerJob (path, s, token);
        return;
    }
    juce::WeakReference<QuirkstaveAudioProcessor> weak (&p);
    const bool posted = juce::MessageManager::callAsync (
        [weak, path, s, token]
        {
            if (auto* q = weak.get ())
                q->runSamplerJob (path, s, token);
        });
    if (! posted)
        p.pendingSampler.settle (token); // no message loop: nothing will run it, so save what plays
}
} // namespace state

void QuirkstaveAudioProcessor::restoreSamplerOnMessageThread (const juce::String& path,
                                                              const BuiltInSampler::Settings& settings, int token)
{
    if (samplerLoadToken.load () != token)
        return;
    const auto mapped = relocateLegacyPath (path);
    auto& sampler = builtInSampler;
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

void QuirkstaveAudioProcessor::clearSamplerOnMessageThread (int token)
{
    if (samplerLoadToken.load () != token)
        return;
    builtInSampler.unloadSample ();
    pendingSampler.settle (token);
}

void QuirkstaveAudioProcessor::runSamplerJob (const juce::String& path, const BuiltInSampler::Settings& settings,
                                              int token)
{
    if (path.isEmpty ())
        clearSamplerOnMessageThread (token);
    else
        restoreSamplerOnMessageThread (path, settings, token);
}

} // namespace quirkstave
