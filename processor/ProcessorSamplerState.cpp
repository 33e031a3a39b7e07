#include "processor/ProcessorState.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/Folders.h"

#include <cmath>
#include <limits>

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

namespace quirkstave::state
{
void writeSampler (QuirkstaveAudioProcessor& p, juce::XmlElement& root)
{
    const auto& sampler = p.getBuiltInSampler ();
    const auto& path = sampler.getSamplePath ();
    if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile ())
        root.setAttribute ("bisSmpFile", path);
    const auto& s = sampler.getSettings ();
    root.setAttribute ("bisSmpRoot", s.rootNote);
    root.setAttribute ("bisSmpOct", s.octave);
    root.setAttribute ("bisSmpSemi", s.semitone);
    root.setAttribute ("bisSmpLoopStart", s.loopStart);
    root.setAttribute ("bisSmpLoopEnd", s.loopEnd);
    root.setAttribute ("bisSmpLoopMode", s.loopMode);
    root.setAttribute ("bisSmpXfade", s.loopCrossfade);
}

void readSampler (QuirkstaveAudioProcessor& p, const juce::XmlElement& root)
{
    // Decoding waits for the message thread; a later restore makes this one's job stale.
    const int token = ++p.samplerLoadToken;
    juce::WeakReference<QuirkstaveAudioProcessor> weak (&p);
    const auto path = root.getStringAttribute ("bisSmpFile");
    if (path.isEmpty ())
    {
        juce::MessageManager::callAsync (
            [weak, token]
            {
                if (auto* q = weak.get ())
                    q->clearSamplerOnMessageThread (token);
            });
        return;
    }

    constexpr int most = std::numeric_limits<int>::max ();
    const BuiltInSampler::Settings defaults;
    BuiltInSampler::Settings s;
    s.rootNote = clampedInt (root, "bisSmpRoot", defaults.rootNote, 0, 127);
    s.octave = clampedInt (root, "bisSmpOct", defaults.octave, -8, 8);
    s.semitone = clampedInt (root, "bisSmpSemi", defaults.semitone, -48, 48);
    s.loopStart = clampedInt (root, "bisSmpLoopStart", defaults.loopStart, 0, most);
    s.loopEnd = clampedInt (root, "bisSmpLoopEnd", defaults.loopEnd, 0, most);
    s.loopMode = clampedInt (root, "bisSmpLoopMode", defaults.loopMode, 0, most);
    s.loopCrossfade = clampedInt (root, "bisSmpXfade", defaults.loopCrossfade, -1, most);
    juce::MessageManager::callAsync (
        [weak, path, s, token]
        {
            if (auto* q = weak.get ())
                q->restoreSamplerOnMessageThread (path, s, token);
        });
}
} // namespace quirkstave::state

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
        sampler.setOctave (settings.octave);
        sampler.setSemitone (settings.semitone);
        if (settings.loopStart < settings.loopEnd)
            sampler.setLoopStart (settings.loopStart, settings.loopEnd);
        sampler.setLoopMode (settings.loopMode);
        if (settings.loopCrossfade >= 0)
            sampler.setLoopCrossfade (settings.loopCrossfade);
        return;
    }
    // A sketch whose sample is gone must not keep playing the previous sketch's sample.
    sampler.clear ();
}

void QuirkstaveAudioProcessor::clearSamplerOnMessageThread (int token)
{
    if (samplerLoadToken.load () == token)
        builtInSampler.clear ();
}
